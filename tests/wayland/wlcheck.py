#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# The sway tests' eyes: checks of a grim screenshot (PPM) and of sway's IPC answers.
#   wlcheck.py line SHOT H            the line: rows 0..H-1 one background, row H another,
#                                     ink over a good part of the width
#   wlcheck.py opened SHOT BEFORE X H a surface appeared below the line (H high) reaching into
#                                     it, its left edge at X
#   wlcheck.py same-below SHOT BEFORE H [X]  nothing differs below row H (within 40 columns
#                                     of X)
#   wlcheck.py sharp SHOT H           the line (H device rows) is drawn at a scale of 2: many
#                                     of its 2x2 pixel blocks are not of one colour
#   wlcheck.py above SHOT BEFORE X TOP something differs from BEFORE above row TOP, within
#                                     40 columns of X (a pointer whose hot spot is its bottom)
#   wlcheck.py window-y APP_ID        (sway's get_tree on stdin) the window's top edge
#   wlcheck.py workspace-y [OUTPUT]   (get_workspaces on stdin) the top edge of the first
#                                     workspace (on OUTPUT)
#   wlcheck.py focused NAME           (get_tree on stdin) the window with the focus is NAME
import json
import sys
from collections import Counter


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:  # magic, width, height, maximum
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6":
        sys.exit(f"{path}: not a binary PPM")
    w, h = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:pos + 1 + w * h * 3]
    return w, h, pixels


def row(shot, y):
    w, _, px = shot
    return [px[(y * w + x) * 3:(y * w + x) * 3 + 3] for x in range(w)]


def check_line(shot, height):
    w, _, _ = shot
    top, last, below = row(shot, 0), row(shot, height - 1), row(shot, height)
    bg = Counter(top).most_common(1)[0][0]
    if Counter(last).most_common(1)[0][0] != bg:
        return f"row {height - 1} is not the line's background {bg.hex()}"
    if Counter(below).most_common(1)[0][0] == bg:
        return f"row {height} still shows the line's background {bg.hex()}"
    ink = set()
    for y in range(height):
        for x, p in enumerate(row(shot, y)):
            if p != bg:
                ink.add(x)
    if len(ink) < w // 10:
        return f"ink in {len(ink)} columns of {w}: no text"
    return None


def changed_box(shot, before, first_row):
    w, h, a = shot
    _, _, b = before
    xs, ys = [], []
    for i in range(first_row * w * 3, min(len(a), len(b)), 3):
        if a[i:i + 3] != b[i:i + 3]:
            ys.append(i // 3 // w)
            xs.append(i // 3 % w)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


def main():
    what = sys.argv[1]
    if what in ("window-y", "workspace-y", "focused"):
        j = json.load(sys.stdin)
        if what == "workspace-y":
            on = [w for w in j if len(sys.argv) < 3 or w["output"] == sys.argv[2]]
            if not on:
                return 1
            print(on[0]["rect"]["y"])
            return 0
        stack = [j]
        while stack:
            n = stack.pop()
            if what == "focused" and n.get("focused"):
                if n.get("name") == sys.argv[2]:
                    return 0
                print(f"the focus is on {n.get('name')!r}")
                return 1
            if what == "window-y" and n.get("app_id") == sys.argv[2]:
                print(n["rect"]["y"])
                return 0
            stack += n.get("nodes", []) + n.get("floating_nodes", [])
        return 1
    shot = read_ppm(sys.argv[2])
    if what == "line":
        why = check_line(shot, int(sys.argv[3]))
    elif what == "opened":
        x, height = int(sys.argv[4]), int(sys.argv[5])
        # Only what appeared below the line counts: the clock on it turns meanwhile.
        box = changed_box(shot, read_ppm(sys.argv[3]), height)
        if not box:
            why = "nothing new below the line"
        elif abs(box[0] - x) > 3 or box[1] != height or box[3] < height + 40:
            why = f"new pixels in {box}, not a menu from the line at x={x}"
        else:
            why = None
    elif what == "sharp":
        height = int(sys.argv[3])
        why = check_line(shot, height)
        if not why:
            w = shot[0]
            blocks = mixed = 0
            for y in range(0, height - 1, 2):
                top, bottom = row(shot, y), row(shot, y + 1)
                for x in range(0, w - 1, 2):
                    cells = {top[x], top[x + 1], bottom[x], bottom[x + 1]}
                    if len(cells) > 1 or top[x] != row(shot, 0)[0]:
                        blocks += 1
                        mixed += len(cells) > 1
            why = None if blocks and mixed * 4 > blocks else f"{mixed} of {blocks} inked 2x2 blocks mixed"
    elif what == "above":
        _, _, b = read_ppm(sys.argv[3])
        x, top = int(sys.argv[4]), int(sys.argv[5])
        w, _, a = shot
        rows = [y for y in range(top) for c in range(max(0, x - 40), min(w, x + 40))
                if a[(y * w + c) * 3:(y * w + c) * 3 + 3] != b[(y * w + c) * 3:(y * w + c) * 3 + 3]]
        why = None if rows and max(rows) >= top - 2 else f"nothing changed above row {top}"
    elif what == "same-below":
        height = int(sys.argv[4])
        w, h, a = shot
        _, _, b = read_ppm(sys.argv[3])
        start = (height + 1) * w * 3
        if len(sys.argv) > 5:
            x = int(sys.argv[5])
            cols = slice(max(0, x - 40) * 3, min(w, x + 40) * 3)
            same = all(a[y * w * 3:(y + 1) * w * 3][cols] == b[y * w * 3:(y + 1) * w * 3][cols]
                       for y in range(height + 1, h))
        else:
            same = a[start:] == b[start:]
        why = None if same else "the screen below the line differs"
    else:
        sys.exit(f"wlcheck.py: unknown check {what}")
    if why:
        print(why)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
