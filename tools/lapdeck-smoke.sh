#!/usr/bin/env bash
# Drives the real lapdeck window under Xvfb and wine:
#   1. choose the replay through the open-file dialog, press Run, and expect
#      the "lapsift output" window;
#   2. open the dialog again and cancel it (which forgets the replay), press
#      Run, and expect the "Command Output" box from lapsift's error;
#   3. close the main window and expect lapdeck to end with exit code 0.
#
# Usage: tools/lapdeck-smoke.sh BIN_DIR REPLAY [SHOT_DIR]
#   BIN_DIR   folder with lapdeck.exe and lapsift.exe (build/windows/bin)
#   REPLAY    the replay file to choose
#   SHOT_DIR  where to leave lapdeck-main.png and lapdeck-output.png (the
#             pictures in docs/ come from here)
# Environment:
#   WINEPREFIX   wine prefix to use (default: BIN_DIR/../wineprefix); it is
#                made when missing
#   LAPSIFT_EXE  program to put beside lapdeck as lapsift.exe instead of
#                BIN_DIR/lapsift.exe
#   SMOKE_WAIT   seconds to wait for each window (default 30)
# Needs: wine, Xvfb, xdotool, ImageMagick (import, convert); fonts-wine for the
# dialog font that the window is laid out for.
set -euo pipefail

if [[ $# -lt 2 ]]; then
    sed -n '2,21p' "$0" >&2
    exit 2
fi
bin=$(cd "$1" && pwd)
replay=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
shots=${3:-}
lapsift=${LAPSIFT_EXE:-$bin/lapsift.exe}
wait_s=${SMOKE_WAIT:-30}

export WINEPREFIX=${WINEPREFIX:-$(dirname "$bin")/wineprefix}
export WINEDEBUG=-all LANG=C.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml="

for f in "$bin/lapdeck.exe" "$lapsift" "$replay"; do
    [[ -f $f ]] || { echo "smoke: missing $f" >&2; exit 2; }
done

# The program folder has a blank in its name on purpose.
work=$(mktemp -d "${TMPDIR:-/tmp}/lapdeck smoke.XXXXXX")
cp "$bin/lapdeck.exe" "$work/lapdeck.exe"
cp "$lapsift" "$work/lapsift.exe"
cp "$replay" "$work/"
replay_win="Z:$(printf '%s' "$work/$(basename "$replay")" | tr / '\\')"

xvfb_pid= deck_pid=
cleanup() {
    set +e
    [[ -n $deck_pid ]] && kill "$deck_pid" 2>/dev/null
    wineserver -k 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'echo "smoke: FAIL: command failed at line $LINENO" >&2' ERR

fail() {
    echo "smoke: FAIL: $*" >&2
    if [[ -n ${DISPLAY:-} ]]; then import -window root "$work/../lapdeck-smoke-failure.png" 2>/dev/null &&
        echo "smoke: screen at failure: $(dirname "$work")/lapdeck-smoke-failure.png" >&2; fi
    exit 1
}

# Xvfb picks a free display and tells it through a pipe.
exec {dfd}<> <(:)
Xvfb -displayfd "$dfd" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 10 -u "$dfd" display || fail "Xvfb did not start"
export DISPLAY=:$display

mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
wine wineboot -i </dev/null >/dev/null 2>&1
# Debian's wine does not look where fonts-wine puts its fonts: without its
# Tahoma the dialog font falls back to a wider face and clips the captions.
ln -sf /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true

# A live window with exactly this title, or nothing.
find_window() {
    local id
    for id in $(xdotool search --name "^$1\$" 2>/dev/null); do
        xdotool getwindowgeometry "$id" >/dev/null 2>&1 && { echo "$id"; return 0; }
    done
    return 1
}
wait_window() {
    local deadline=$((SECONDS + wait_s)) id
    until id=$(find_window "$1"); do
        ((SECONDS < deadline)) || fail "no window \"$1\" within ${wait_s}s"
        sleep 0.2
    done
    sleep 0.3  # let it paint
    echo "$id"
}
wait_gone() {
    local deadline=$((SECONDS + wait_s))
    while find_window "$1" >/dev/null; do
        ((SECONDS < deadline)) || fail "window \"$1\" still open after ${wait_s}s"
        sleep 0.2
    done
}
# Window size as "W H".
window_size() {
    xdotool getwindowgeometry --shell "$1" | awk -F= '/^WIDTH/{w=$2} /^HEIGHT/{h=$2} END{print w, h}'
}
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }
shot() {
    [[ -n $shots ]] || return 0
    mkdir -p "$shots"
    eval "$(xdotool getwindowgeometry --shell "$1")"
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$shots/$2"
}

(cd "$work" && exec wine lapdeck.exe) >"$work/lapdeck.log" 2>&1 &
deck_pid=$!

main=$(wait_window "lapsift GUI")
read -r mw mh < <(window_size "$main")
# Without a window manager the X window is the client area. The bottom rows
# are, from the status bar up: "output to file"/"Run" (48), CST (20), RPY (20).
rpy_x=24 rpy_y=$((mh - 99)) run_x=145 run_y=$((mh - 45))

choose_in_dialog() {  # $1: a path to type, or empty to cancel
    click "$main" $rpy_x $rpy_y
    local dlg dw dh
    dlg=$(wait_window "Open")
    read -r dw dh < <(window_size "$dlg")
    if [[ -n $1 ]]; then
        xdotool type --delay 10 "$1"
        click "$dlg" $((dw - 53)) $((dh - 52))   # "Open"
    else
        click "$dlg" $((dw - 53)) $((dh - 25))   # "Cancel"
    fi
    wait_gone "Open"
}

# 1. The sample replay gives a report window.
choose_in_dialog "$replay_win"
click "$main" $run_x $run_y
out=$(wait_window "lapsift output")
shot "$out" lapdeck-output.png
echo "smoke: report window shown"
xdotool key alt+F4
wait_gone "lapsift output"
sleep 0.3
shot "$main" lapdeck-main.png  # with the replay chosen and the run's status

# 2. No replay: lapsift fails and its message comes in a box.
choose_in_dialog ""
click "$main" $run_x $run_y
box=$(wait_window "Command Output")
echo "smoke: error box shown"
xdotool key Return
wait_gone "Command Output"

# 3. Closing the main window ends the program with 0.
xdotool key alt+F4
deadline=$((SECONDS + wait_s))
while kill -0 "$deck_pid" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "lapdeck still running after its window closed"
    sleep 0.2
done
status=0
wait "$deck_pid" || status=$?
deck_pid=
[[ $status -eq 0 ]] || fail "lapdeck ended with $status"
echo "smoke: PASS"
