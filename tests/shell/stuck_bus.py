#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# A session bus that is there and never serves: listens on a unix socket, notes each
# connection in a file beside it, and then answers nothing ("silent"), or only a bare AUTH
# asking for the mechanisms ("stall": a prober sees an answer, a client that goes on to
# authenticate waits for ever).
import os, socket, sys, threading

path, mode = sys.argv[1], sys.argv[2]
log = path + ".connections"
srv = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
srv.bind(path)
srv.listen(16)
held = []

def serve(conn):
    with open(log, "a") as f:
        f.write("connected\n")
    if mode != "stall":
        return
    data = b""
    while b"\r\n" not in data:
        chunk = conn.recv(256)
        if not chunk:
            return
        data += chunk
    if data.strip(b"\0\r\n") != b"AUTH":
        with open(log, "a") as f:
            f.write("stalled\n")
        return
    conn.sendall(b"REJECTED EXTERNAL\r\n")
    with open(log, "a") as f:
        f.write("answered\n")

while True:
    conn, _ = srv.accept()
    held.append(conn)  # never closed: the client waits
    threading.Thread(target=serve, args=(conn,), daemon=True).start()
