#!/usr/bin/env bash
# Vorrak guarding footage of a person walking, recorded from the card's
# walker scene: once as a video file, once from an HTTP MJPEG camera
# (ffmpeg's server on loopback) that goes away for 15 seconds and comes
# back. Every event's picture must hold two frames the block rule calls an
# event, every event must reach the database, the camera's loss and return
# must raise none and be told once each, and detection must come back
# without a restart.
#   guard_over_http.sh BIN_DIR CHECKER
set -euo pipefail
bin=$1
check=$2
tmp=$(mktemp -d)
servers=()
vorrak=
cleanup() {
    for s in "${servers[@]}"; do kill -- -"$s" 2>/dev/null || true; done
    [ -z "$vorrak" ] || kill "$vorrak" 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT
source "$(dirname "$0")/../support/headless_env.sh"
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
fail() {
    echo "FAIL: $1" >&2
    [ ! -e "$tmp/vorrak.log" ] || cat "$tmp/vorrak.log" >&2
    exit 1
}

# The footage: the walker crosses the room twice in 8 seconds.
printf '[composite]\nsource = scene:walker\nrate = 50\nperiod = 4000\n' >"$ZELKOR_VCARD"
"$bin/cardtool" record "$tmp/walk.avi" 8 --fps 25 >/dev/null 2>&1 || fail "no footage recorded"

# ffmpeg's server takes one client and ends: a loop of them, in a process
# group of its own so the camera goes away as a whole.
serve() {  # ffmpeg input options
    setsid bash -c "while :; do ffmpeg -loglevel quiet -re $1 -t 120 -c:v mjpeg -q:v 3 \
        -f mpjpeg -listen 1 http://127.0.0.1:$port/cam.mjpg; sleep 0.2; done" &
    servers+=($!)
    sleep 1
}
stop_server() {
    kill -- -"${servers[-1]}" 2>/dev/null || true
    wait "${servers[-1]}" 2>/dev/null || true
}
events() { find "$work" -name 'error*.bmp' | wc -l; }
expect_events() {  # when, test
    local n
    n=$(events)
    [ "$n" $2 ] || fail "$n events $1, expected $2"
}
wait_events() {  # when, more than this many, seconds
    for _ in $(seq 1 $(($3 * 5))); do
        [ "$(events)" -le "$2" ] || return 0
        sleep 0.2
    done
    fail "no event $1 within $3 s"
}
guard() {  # work folder, card source
    work=$1
    printf '[composite]\nsource = %s\nrate = 50\ntimeout = 2\n' "$2" >"$ZELKOR_VCARD"
    "$bin/VrakSetup" --workdir "$work" --no-password VIDEOSTANDARD=3 USEACCESS=1 RUNSTARTUP=1 \
        PROCESSSTYLE=3 STOPSTYLE=2 SENSIBILITY=90 >/dev/null
    "$bin/Vorrak" 2>"$tmp/vorrak.log" &
    vorrak=$!
}
end_guard() {  # the events must all be stored, and all be events
    "$bin/sendcommand" ZelkorVorrak 40004
    wait "$vorrak"
    vorrak=
    # Histran takes the history file over and deletes it once stored.
    for _ in $(seq 1 100); do
        compgen -G "$work/History.Log*" >/dev/null || break
        sleep 0.2
    done
    local stored
    stored=$(sqlite3 "$work/Vrak.mdb" 'SELECT count(*) FROM History')
    [ "$stored" -eq "$(events)" ] || fail "$stored rows for $(events) pictures"
    find "$work" -name 'error*.bmp' -print0 | xargs -0 "$check" 90 352 288 ||
        fail "an event picture breaks the block rule"
}

# The footage as a file.
guard "$tmp/file" "stream:$tmp/walk.avi"
wait_events "from the file" 0 15
end_guard
file_events=$(events)

# The same footage from a camera that goes away and comes back.
serve "-stream_loop -1 -i $tmp/walk.avi"
guard "$tmp/http" "stream:http://user:secret@127.0.0.1:$port/cam.mjpg"
wait_events "from the camera" 0 15
stop_server
sleep 1
before=$(events)
sleep 15
expect_events "while the camera was gone" "-eq $before"
# Back with a still picture: its return must raise nothing either.
serve "-f lavfi -i color=c=gray:size=352x288:rate=25"
sleep 5
expect_events "after the camera came back" "-eq $before"
stop_server
serve "-stream_loop -1 -i $tmp/walk.avi"
wait_events "after the camera came back" "$before" 20
end_guard
# Told once per loss, however often the camera is tried meanwhile: the
# 15-second loss surely, the quick change of footage perhaps.
told() { grep -c "$1" "$tmp/vorrak.log" || true; }
case "$(told 'Vorrak: no video signal')/$(told 'Vorrak: video signal back')" in
1/1 | 2/2) ;;
*) fail "the losses and returns were not told once each" ;;
esac
if grep -q secret "$tmp/vorrak.log"; then
    fail "the camera's password was printed"
fi
echo "ok: $file_events events from the file, $(events) from the camera, all stored"
