#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# deb_test.sh DEB: unpacks the package into a throw-away root (dpkg -x, nothing installed on
# the system) and runs every program from there: --help prints its usage, --version
# "NAME (Korvane) VERSION" with the package's own version, each with exit status 0 and
# nothing on standard error; the private programs and the completions are where they belong.
# scripts/package.sh runs it on the package it has just built.
set -uo pipefail
deb=${1:?usage: deb_test.sh DEB}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

dpkg -x "$deb" "$root" || { echo "FAIL: dpkg -x $deb"; exit 1; }
version=$(dpkg-deb -f "$deb" Version)
completions=$(pkg-config --variable=completionsdir bash-completion 2>/dev/null)
for f in usr/libexec/korvane/korvane-status usr/libexec/korvane/korvane-start \
  usr/share/doc/korvane/copyright "${completions#/}/quibb"; do
  [ -e "$root/$f" ] || fail "not in the package: /$f"
done

# Without a display and with an empty home, as a packager's build machine runs them.
home=$root/home
mkdir -p "$home"
for program in korvane quibb stopko twindle spoolmar; do
  bin=$root/usr/bin/$program
  [ -x "$bin" ] || { fail "not in the package: /usr/bin/$program"; continue; }
  for switch in --help --version; do
    out=$(cd "$home" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$home" \
      XDG_CONFIG_HOME= CUPS_SERVER=/nonexistent "$bin" "$switch" 2>"$root/err")
    rc=$?
    [ $rc -eq 0 ] || fail "$program $switch: exit status $rc"
    [ -s "$root/err" ] && fail "$program $switch wrote to standard error: $(head -3 "$root/err")"
    case $switch in
    --help) grep -qiE "usage|parms" <<<"$out" || fail "$program --help: no usage in: $out" ;;
    --version) [ "$out" = "$program (Korvane) $version" ] || fail "$program --version: '$out', not '$program (Korvane) $version'" ;;
    esac
  done
done
# Answering touched nothing: no settings, no alias table.
[ -z "$(ls -A "$home")" ] || fail "the programs wrote into the home folder: $(ls -A "$home")"

[ $failures -eq 0 ] && echo "deb_test: $(basename "$deb"): every program answers --help and --version $version"
exit $((failures > 0))
