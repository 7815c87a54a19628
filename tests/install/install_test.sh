#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# install_test.sh BUILD PREFIX WITH_KORVANE MODULE LIBDIR AUTOSTART AUTOSTART_ON PROBE FILE...:
# installs BUILD into a temporary DESTDIR and checks that every FILE (an installed path) is
# there, that the man pages parse, that the installed tools run, that the desktop entries
# start korvane, that the Theseus0 MODULE lies in korvane's private folder (not in LIBDIR),
# has no SONAME and is found there from the installed bin folder (PROBE), and that the
# AUTOSTART entry is installed by default only when AUTOSTART_ON says so, and always as its
# own component.
set -uo pipefail
build=$1 prefix=$2 with_korvane=$3 module=$4 libdir=$5 autostart=$6 autostart_on=$7 probe=$8
shift 8
root=$(mktemp -d)
trap 'kill "${pid:-}" 2>/dev/null; rm -rf "$root"' EXIT
dest=$root/dest
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

if ! DESTDIR=$dest cmake --install "$build" >"$root/install.log" 2>&1; then
  cat "$root/install.log"
  echo "FAIL: cmake --install"
  exit 1
fi

for f in "$@"; do
  [ -s "$dest$f" ] || fail "not installed: $f"
done
for f in "$@"; do
  case $f in
  */bin/* | */korvane-start) [ -x "$dest$f" ] || fail "not executable: $f" ;;
  */man1/*.1)
    # The page renders without complaint and names its program; its .TH date is a date.
    name=$(basename "$f" .1)
    out=$(MANWIDTH=80 man --warnings -l "$dest$f" 2>"$root/man.err" | col -bx)
    grep -q "^NAME" <<<"$out" && grep -qiE "^ *$name +- " <<<"$out" || fail "man page $f has no NAME line for $name"
    [ -s "$root/man.err" ] && fail "man page $f: $(head -3 "$root/man.err")"
    if command -v mandoc >/dev/null; then
      lint=$(mandoc -T lint -W warning "$dest$f" 2>&1)
      [ -z "$lint" ] || fail "man page $f: $lint"
    fi
    ;;
  esac
done

# The module: in LIBDIR/korvane only, a loadable module without a SONAME, found there by the
# platform's search from the installed programs' folder, whatever the environment says not.
if [ -n "$module" ]; then
  [ -e "$dest$libdir/libtheseus0.so" ] && fail "libtheseus0.so installed in the public $libdir"
  [ "$(dirname "$module")" = "$libdir/korvane" ] || fail "module expected in $libdir/korvane: $module"
  if [ -s "$dest$module" ]; then
    readelf -dW "$dest$module" | grep -q SONAME && fail "the module has a SONAME: $(readelf -dW "$dest$module" | grep SONAME)"
    cp "$probe" "$dest$prefix/bin/module-probe"
    found=$(env -u KORVANE_THESEUS -u KORVANE_LIBPATH "$dest$prefix/bin/module-probe")
    [ "$found" = "$(realpath "$dest$module")" ] || fail "the installed programs find Theseus0 at '$found', not $dest$module"
    rm -f "$dest$prefix/bin/module-probe"
  fi
fi

bin=$dest$prefix/bin
if [ -x "$bin/quibb" ]; then
  # The usage text, after the banner: no walk.
  out=$(cd "$root" && "$bin/quibb" '?')
  rc=$?
  [ "$rc" -eq 0 ] || fail "installed quibb ? ended with $rc"
  [ "$(head -1 <<<"$out")" = "QUIBB 2.2, by Dremmox (?=help)" ] || fail "installed quibb printed: $(head -3 <<<"$out")"
  grep -q "^Usage: <filespec>" <<<"$out" || fail "installed quibb printed no usage text"
fi
if [ -x "$bin/stopko" ]; then
  out=$("$bin/stopko")
  rc=$?
  [ "$rc" -eq 1 ] && [ "$(head -1 <<<"$out")" = "STOPKO v2.0, by Dremmox" ] || fail "installed stopko: rc $rc, $out"
fi

if [ "$with_korvane" = 1 ]; then
  # The autostart entry: in the default install only when asked for; always as the component.
  if [ "$autostart_on" = 1 ]; then
    [ -s "$dest$autostart" ] || fail "KORVANE_AUTOSTART=ON but no $autostart"
  else
    [ -e "$dest$autostart" ] && fail "$autostart installed though KORVANE_AUTOSTART is off"
  fi
  if ! DESTDIR=$root/auto cmake --install "$build" --component autostart >"$root/auto.log" 2>&1; then
    fail "cmake --install --component autostart: $(tail -3 "$root/auto.log")"
  fi
  entry=$root/auto$autostart
  if [ -s "$entry" ]; then
    grep -q "^X-GNOME-Autostart-enabled=true" "$entry" || fail "the autostart entry does not say it autostarts"
    grep -q "^Exec=$prefix/" "$entry" || fail "the autostart entry does not start the installed korvane"
    if command -v desktop-file-validate >/dev/null; then
      desktop-file-validate "$entry" || fail "the autostart entry is not valid"
    fi
  else
    fail "the component autostart installs no $autostart"
  fi
  for f in "$@"; do
    case $f in
    *.desktop)
      if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$dest$f" || fail "desktop entry $f is not valid"
      fi
      grep -q "^Exec=$prefix/" "$dest$f" || fail "desktop entry $f does not start the installed korvane"
      ;;
    */korvane-start) start=$dest$f ;;
    esac
  done
  # The launcher starts korvane in the user's settings directory, where its first start saves
  # the settings. A private runtime directory keeps its switch list apart from other tests.
  if [ -n "${start:-}" ]; then
    mkdir -p "$root/home" "$root/run" && chmod 700 "$root/run"
    (cd / && HOME=$root/home XDG_CONFIG_HOME= XDG_RUNTIME_DIR=$root/run \
      QT_QPA_PLATFORM=offscreen KORVANE_ALIASES=$root/aliases exec "$start") \
      >"$root/korvane.log" 2>&1 &
    pid=$!
    for _ in $(seq 1 100); do
      [ -s "$root/home/.config/korvane/korvane.ini" ] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    [ -s "$root/home/.config/korvane/korvane.ini" ] ||
      fail "korvane-start: no korvane.ini in ~/.config/korvane ($(head -5 "$root/korvane.log"))"
    kill -TERM "$pid" 2>/dev/null
    wait "$pid"
    rc=$?
    [ "$rc" -eq 0 ] || fail "korvane started by korvane-start ended with $rc on SIGTERM"
    pid=
  fi
fi

[ "$failures" -eq 0 ] && echo "install: all in place under $prefix"
exit $((failures > 0))
