# SPDX-License-Identifier: MIT
# What the checks that a facility has one home share (sourced by x11_home_test.sh and
# procfs_home_test.sh).

# home_check ROOT SKIP PATTERN ALLOWED NOTE: prints each line matching PATTERN (grep -E) in the
# C and C++ sources of the program's folders below ROOT (not the build trees, the tests, the
# benchmarks, hidden folders, nor the folder SKIP when it is not empty) unless its
# "file:line:text" matches ALLOWED, followed by NOTE; exit 1 when it printed any.
home_check() {
    local root=$1 skip=$2 pattern=$3 allowed=$4 note=$5 found dir
    local dirs=()
    for dir in "$root"/*/; do
        dir=$(basename "$dir")
        case $dir in build* | tests | bench) continue ;; esac
        [ "$dir" = "$skip" ] && continue
        dirs+=("$dir")
    done
    [ ${#dirs[@]} -gt 0 ] || return 0
    found=$(cd "$root" && grep -rnE "$pattern" \
                --include='*.cpp' --include='*.h' --include='*.c' "${dirs[@]}" |
            grep -vE "$allowed")
    if [ -n "$found" ]; then
        echo "$found" | sed "s|\$|  ($note)|"
        return 1
    fi
    return 0
}

# reported_alone OUT WHERE: OUT, a check's report on a planted tree, is exactly one line, at
# WHERE ("file:line:"); else says so and exits 1.
reported_alone() {
    local out=$1 where=$2
    [ "$(printf '%s\n' "$out" | grep -c .)" = 1 ] && [[ $out == "$where"* ]] && return 0
    echo "the planted breach was not reported alone:"
    echo "$out"
    return 1
}
