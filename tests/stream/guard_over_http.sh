#!/usr/bin/env bash
# Vorrak guarding an HTTP MJPEG camera (ffmpeg's server on loopback) that
# goes away for a while: a still picture, the server gone, the same still
# picture back, then a moving one. Only the moving picture may raise events,
# each stored by Histran; the loss and the return are told once each.
#   guard_over_http.sh BIN_DIR
set -euo pipefail
bin=$1
tmp=$(mktemp -d)
servers=()
cleanup() {
    for s in "${servers[@]}"; do kill -- -"$s" 2>/dev/null || true; done
    rm -rf "$tmp"
}
trap cleanup EXIT
export ZELKOR_REGISTRY=$tmp/registry.reg ZELKOR_WINDIR=$tmp XDG_RUNTIME_DIR=$tmp/runtime
export QT_QPA_PLATFORM=offscreen ZELKOR_UI=console ZELKOR_VCARD=$tmp/vcard.ini
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

# ffmpeg's server takes one client and ends: a loop of them, in a process
# group of its own so the camera goes away as a whole.
serve() {  # lavfi source
    setsid bash -c "while :; do ffmpeg -loglevel quiet -re -f lavfi -i '$1' -t 120 \
        -f mpjpeg -listen 1 http://127.0.0.1:$port/cam.mjpg; sleep 0.2; done" &
    servers+=($!)
    sleep 1
}
stop_server() {
    kill -- -"${servers[-1]}" 2>/dev/null || true
    wait "${servers[-1]}" 2>/dev/null || true
}
events() { find "$tmp/work" -name 'error*.bmp' | wc -l; }
expect_events() {  # when, test
    local n
    n=$(events)
    if ! [ "$n" $2 ]; then
        echo "FAIL: $n events $1, expected $2" >&2
        cat "$tmp/vorrak.log" >&2
        exit 1
    fi
}

serve color=c=gray:size=352x288:rate=25
printf '[composite]\nsource = stream:http://user:secret@127.0.0.1:%s/cam.mjpg\nrate = 50\ntimeout = 2\n' \
    "$port" >"$ZELKOR_VCARD"
"$bin/VrakSetup" --workdir "$tmp/work" --no-password VIDEOSTANDARD=3 USEACCESS=1 RUNSTARTUP=1 \
    PROCESSSTYLE=3 STOPSTYLE=2 >/dev/null
"$bin/Vorrak" 2>"$tmp/vorrak.log" &
vorrak=$!
sleep 5
expect_events "on a still picture" "-eq 0"
stop_server
sleep 6
expect_events "while the camera was gone" "-eq 0"
serve color=c=gray:size=352x288:rate=25
sleep 5
expect_events "after the camera came back" "-eq 0"
stop_server
serve testsrc2=size=352x288:rate=25
sleep 8
expect_events "on a moving picture" "-gt 0"
"$bin/sendcommand" ZelkorVorrak 40004
wait "$vorrak"
# Histran claims its class before it takes History.Log over, and gives it
# up only when it has stored everything.
for _ in $(seq 1 50); do
    if [ ! -e "$tmp/work/History.Log" ] && ! "$bin/sendcommand" ZelkorHistran 0 2>/dev/null; then
        break
    fi
    sleep 0.2
done
stored=$(sqlite3 "$tmp/work/Vrak.mdb" 'SELECT count(*) FROM History')
[ "$stored" -eq "$(events)" ] || { echo "FAIL: $stored rows for $(events) pictures" >&2; exit 1; }
[ "$(grep -c 'Vorrak: no video signal' "$tmp/vorrak.log")" -ge 1 ] || { echo "FAIL: loss not told" >&2; exit 1; }
[ "$(grep -c 'Vorrak: video signal back' "$tmp/vorrak.log")" -ge 1 ] || { echo "FAIL: return not told" >&2; exit 1; }
if grep -q secret "$tmp/vorrak.log"; then
    echo "FAIL: the camera's password was printed" >&2
    exit 1
fi
echo "ok: $(events) events, all stored"
