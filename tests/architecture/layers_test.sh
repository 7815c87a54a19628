#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The layers of the tree (docs/architecture.md), checked on the sources: a file may include a
# header of its own folder or of a folder in a lower layer, never one of its own layer or
# above, and a folder's CMake targets link only targets of lower layers (so no two static
# libraries link each other). The tools and the build's helpers stand on the platform alone;
# tests and benchmarks sit above everything and are not checked.
#
#   layers_test.sh ROOT        checks the tree at ROOT; every breach is one line, exit 1
#   layers_test.sh --planted   checks that the check fails: a small tree with two bad includes
#                              (a window's and a service's) and one bad link must give exactly
#                              those three breaches
#   layers_test.sh --picture ROOT   prints which folder includes which: the include lines
#                              of each pair of folders
set -uo pipefail

# Layer of each folder, lowest first. Folders of one layer may not include one another.
declare -A layer=(
    [platform]=0 [pm]=1 [core]=2 [services]=3 [monitors]=4 [listwin]=5 [utility]=6
    [pstat]=7 [info]=7 [find]=7 [fleet]=7 [shell]=8
)
# Folders beside the layers: they may include the platform (and themselves) only, and no one
# includes them.
declare -A beside=([tools]=1 [cmake]=1)
# Folders above everything, not checked.
declare -A above=([tests]=1 [bench]=1)

may_include() { # from to
    local from=$1 to=$2
    [ "$from" = "$to" ] && return 0
    [ -n "${beside[$to]:-}" ] && return 1
    if [ -n "${beside[$from]:-}" ]; then [ "$to" = platform ]; return; fi
    [ -n "${layer[$to]:-}" ] || return 0 # not a folder of the tree ("gtest/gtest.h")
    [ "${layer[$to]}" -lt "${layer[$from]}" ]
}

folder_of() { # root path -> first component below root
    local rel=${2#"$1"/}
    echo "${rel%%/*}"
}

check() {
    local root=$1 bad=0
    # Every folder holding C++ sources has its place.
    local dir
    for dir in $(find "$root" -mindepth 1 \( -path "$root/build*" -o -name '.*' \) -prune -o \
                     -mindepth 2 -type f \( -name '*.cpp' -o -name '*.h' \) -print |
                 sed "s|^$root/||; s|/.*||" | sort -u); do
        if [ -z "${layer[$dir]:-}${beside[$dir]:-}${above[$dir]:-}" ]; then
            echo "$dir/: a folder of sources with no layer (add it to layers_test.sh and docs/architecture.md)"
            bad=1
        fi
    done

    # Includes.
    local from file num line target to
    for from in "${!layer[@]}" "${!beside[@]}"; do
        [ -d "$root/$from" ] || continue
        while IFS=: read -r file num line; do
            [[ $line =~ \"([^\"]*)\" ]] || continue
            target=${BASH_REMATCH[1]}
            file=${file#"$root"/}
            if [[ $target == ../* || $target == ./* ]]; then
                echo "$file:$num: includes \"$target\" by a relative path (name it from the root)"
                bad=1
                continue
            fi
            [[ $target == */* ]] || continue # the file's own folder
            to=${target%%/*}
            [ -d "$root/$to" ] || continue
            if [ -n "${above[$to]:-}" ]; then
                echo "$file:$num: includes $target, and $to/ is not part of the program"
                bad=1
            elif ! may_include "$from" "$to"; then
                echo "$file:$num: $from/ (layer ${layer[$from]:-beside}) includes $target (layer ${layer[$to]:-beside})"
                bad=1
            fi
        done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$root/$from" \
                     --include='*.cpp' --include='*.h' --include='*.cc' --include='*.hpp' | sort -t: -k1,1 -k2,2n)
    done

    # Links: which folder defines each target, then what each folder's targets link.
    declare -A home=()
    local cml name
    local cmakes
    cmakes=$(for from in "${!layer[@]}" "${!beside[@]}"; do
                 [ -d "$root/$from" ] && find "$root/$from" -name CMakeLists.txt -o -name '*.cmake'
             done | sort)
    flat() { sed 's/#.*//' "$1" | tr '\n' ' '; }
    for cml in $cmakes; do
        from=$(folder_of "$root" "$cml")
        for name in $(flat "$cml" | grep -oE '\badd_(library|executable)\([[:space:]]*[A-Za-z0-9_]+' |
                      sed -E 's/.*\([[:space:]]*//'); do
            home[$name]=$from
        done
    done
    local call args user lib
    for cml in $cmakes; do
        from=$(folder_of "$root" "$cml")
        while IFS= read -r call; do
            args=$(sed -E 's/^target_link_libraries\(//; s/\)$//' <<<"$call")
            user=${args%% *}
            for lib in ${args#* }; do
                to=${home[$lib]:-}
                [ -n "$to" ] || continue # a system library or keyword
                if ! may_include "$from" "$to"; then
                    echo "${cml#"$root"/}: $user ($from/) links $lib ($to/), a target of layer ${layer[$to]:-beside}"
                    bad=1
                fi
            done
        done < <(flat "$cml" | grep -oE 'target_link_libraries\([^)]*\)' | tr -s ' ')
    done
    return $bad
}

picture() { # a row a folder, a column a folder it includes; lower layers to the left
    # platform/linux (the Linux primitives) has a row and a column of its own; "platform" means
    # the rest of platform/ (the service-named calls).
    local root=$1 from to n
    local cols=(platform/linux platform pm core services monitors listwin utility pstat info find fleet shell)
    printf '%-14s' 'from\to'
    for to in "${cols[@]}"; do printf ' %8s' "${to#platform/}"; done
    printf '\n'
    for from in "${cols[@]}" tools cmake bench; do
        [ -d "$root/$from" ] || continue
        printf '%-14s' "$from"
        for to in "${cols[@]}"; do
            n=0
            if [ "$from" != "$to" ] && [ -d "$root/$to" ]; then
                local skip=() want="$to/"
                [ "$from" = platform ] && skip=(--exclude-dir=linux)
                n=$(grep -rhoE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$want[^\"]*\"" \
                        "$root/$from" "${skip[@]}" --include='*.cpp' --include='*.h' |
                    { if [ "$to" = platform ]; then grep -v '"platform/linux/'; else cat; fi; } |
                    wc -l)
            fi
            if [ "$n" -gt 0 ]; then printf ' %8d' "$n"; else printf ' %8s' .; fi
        done
        printf '\n'
    done
}

planted() {
    local out
    planted_tree=$(mktemp -d) || exit 1
    trap 'rm -rf "$planted_tree"' EXIT
    local tmp=$planted_tree
    mkdir -p "$tmp"/{platform,core,services,monitors,shell,find,tools/x}
    printf '#include "platform/a.h"\n' >"$tmp/core/b.h"                    # down: fine
    printf '#include "core/b.h"\n#include "find/f.h"\n' >"$tmp/shell/s.cpp" # down: fine
    printf '#include <cstdint>\n#include "shell/resource.h"\n' >"$tmp/find/f.h" # up: breach
    printf '#include "platform/a.h"\n' >"$tmp/tools/x/t.cpp"               # beside: fine
    printf '#include "services/w.h"\n' >"$tmp/monitors/m.h"                # down: fine
    printf '#include "core/b.h"\n#include "monitors/m.h"\n' >"$tmp/services/w.h" # up: breach
    printf '#pragma once\n' >"$tmp/platform/a.h"
    printf 'add_library(core STATIC b.cpp)\ntarget_link_libraries(core PUBLIC platform_x)\n' \
        >"$tmp/core/CMakeLists.txt"
    printf 'add_library(platform_x STATIC a.cpp)\n' >"$tmp/platform/CMakeLists.txt"
    printf 'add_library(shell_gui STATIC s.cpp)\ntarget_link_libraries(shell_gui PUBLIC core\n  find_window)\n' \
        >"$tmp/shell/CMakeLists.txt"
    printf '# links the shell back: breach\nadd_library(find_window STATIC f.cpp)\ntarget_link_libraries(find_window PUBLIC\n  core shell_gui)\n' \
        >"$tmp/find/CMakeLists.txt"
    out=$(check "$tmp")
    local rc=$?
    echo "$out"
    # The includes are reported folder by folder in the order bash keeps its table: compare
    # them sorted.
    local want
    want=$(printf '%s\n' \
        "find/f.h:2: find/ (layer 7) includes shell/resource.h (layer 8)" \
        "services/w.h:2: services/ (layer 3) includes monitors/m.h (layer 4)" \
        "find/CMakeLists.txt: find_window (find/) links shell_gui (shell/), a target of layer 8" | sort)
    if [ $rc -eq 0 ] || [ "$(sort <<<"$out")" != "$want" ]; then
        echo "layers_test: the planted breaches were not reported as expected"
        return 1
    fi
    echo "layers_test: the planted breaches were caught"
}

case "${1:-}" in
--planted) planted ;;
--picture) picture "${2:?root}" ;;
"") echo "usage: layers_test.sh ROOT | --planted | --picture ROOT" >&2; exit 2 ;;
*)
    root=$(cd "$1" && pwd) || exit 2
    if check "$root"; then
        echo "layers_test: every include and link goes down the layers"
    else
        echo "layers_test: the breaches above go up or across the layers (docs/architecture.md)"
        exit 1
    fi
    ;;
esac
