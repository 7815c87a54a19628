# SPDX-License-Identifier: MIT
# Helpers of the korvane scripts in bench/: an Xvfb display with openbox, and a start
# directory whose settings turn every monitor on. Source it; it needs KORVANE (the program).

# apt_need PACKAGE...: installs the Debian packages that are missing.
apt_need() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if ((${#missing[@]})); then
        DEBIAN_FRONTEND=noninteractive apt-get update -qq -o DPkg::Lock::Timeout=300
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
            -o DPkg::Lock::Timeout=300 "${missing[@]}" >/dev/null
    fi
}

# start_wm: openbox on the current display, ready to manage windows.
start_wm() {
    openbox --sm-disable >/dev/null 2>&1 &
    WM_PID=$!
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break
        sleep 0.1
    done
    sleep 0.5
}

# settings_all_on DIR: korvane.ini and korvane.pgm in DIR, every monitor on.
settings_all_on() {
    local dir=$1
    mkdir -p "$dir/run"
    chmod 700 "$dir/run"
    (cd "$dir" && XDG_RUNTIME_DIR=$dir/run KORVANE_DRIVES="C=$dir;D=/" exec "$KORVANE") \
        >/dev/null 2>&1 &
    local pid=$!
    for _ in $(seq 100); do [ -s "$dir/korvane.pgm" ] && break; sleep 0.1; done
    sleep 0.5
    kill -TERM "$pid"
    wait "$pid" || true
    # The first 60 bytes of the settings record are the 15 monitor flags.
    sed -i "s/^MainProf=.\{120\}/MainProf=$(printf '01000000%.0s' $(seq 15))/" "$dir/korvane.ini"
}

# start_korvane DIR: korvane from DIR in the background, behind KORVANE_PIN (a command such
# as "taskset -c 0" that execs it) when set; KORVANE_PID.
start_korvane() {
    local dir=$1
    (cd "$dir" && XDG_RUNTIME_DIR=$dir/run KORVANE_DRIVES="C=$dir;D=/" exec ${KORVANE_PIN:-} "$KORVANE") \
        >"$dir/korvane.out" 2>&1 &
    KORVANE_PID=$!
}
