#!/usr/bin/env bash
# End to end: the real player under Xvfb on a private session bus plays a
# loopback Icecast stream from its first memory button; the test changes
# the stream's title through Icecast's admin metadata update and the real
# MPRIS client playerctl must show the new title within 5 s. In each of the
# three interface languages a screenshot of the main window with its
# now-playing title is taken.
#   now_playing_e2e.sh RADIOPLAYER SHIPPED_DIR SHOT_DIR   (under dbus-run-session)
set -euo pipefail
player_bin=$1
shipped=$2
shots=$3
mkdir -p "$shots"
fail() { echo "FAIL: $*" >&2; for f in "$work"/*.log; do echo "== $f" >&2; grep -i -E "${VEXA_E2E_GREP:-.}" "$f" | tail -n 20 >&2 || true; done; exit 1; }
wait_for() {   # wait_for SECONDS COMMAND...: until the command succeeds
  local until=$(( $(date +%s%N) / 1000000 + $1 * 1000 ))
  shift
  until "$@"; do
    [ "$(( $(date +%s%N) / 1000000 ))" -lt "$until" ] || return 1
    sleep 0.1
  done
}
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "run under dbus-run-session" >&2; exit 1; }

work=$(mktemp -d /tmp/vexa-np-e2e.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"

# Icecast on a free loopback port, fed by ffmpeg with a tone in a loop.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
password=vexa-np
owner=""
[ "$(id -u)" -eq 0 ] && owner="<changeowner><user>nobody</user><group>nogroup</group></changeowner>"
mkdir -p "$work/icecast" && chmod 777 "$work/icecast"
cat > "$work/icecast.xml" <<XML
<icecast><location>loopback</location><admin>test@localhost</admin><hostname>127.0.0.1</hostname>
<limits><clients>20</clients><sources>4</sources><source-timeout>10</source-timeout></limits>
<authentication><source-password>$password</source-password><admin-user>admin</admin-user>
<admin-password>$password</admin-password></authentication>
<listen-socket><port>$port</port><bind-address>127.0.0.1</bind-address></listen-socket>
<paths><basedir>/usr/share/icecast2</basedir><logdir>$work/icecast</logdir><webroot>/usr/share/icecast2/web</webroot>
<adminroot>/usr/share/icecast2/admin</adminroot></paths>
<logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>3</loglevel></logging>
<security><chroot>0</chroot>$owner</security></icecast>
XML
icecast2 -c "$work/icecast.xml" > "$work/icecast.log" 2>&1 &
pids+=($!)
wait_for 15 curl -s -o /dev/null "http://127.0.0.1:$port/" || fail "icecast did not start"
ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:sample_rate=44100:duration=10 -ac 2 \
  -c:a libmp3lame -b:a 128k "$work/tone.mp3"
ffmpeg -nostdin -v error -re -stream_loop -1 -i "$work/tone.mp3" -c copy -content_type audio/mpeg -f mp3 \
  "icecast://source:$password@127.0.0.1:$port/np.mp3" > "$work/source.log" 2>&1 &
pids+=($!)
stream="http://127.0.0.1:$port/np.mp3"
# A live mount answers 200 and keeps sending: curl stops it after a second.
mount_live() { [ "$(curl -s -o /dev/null --max-time 1 -w '%{http_code}' "$stream")" = 200 ]; }
wait_for 15 mount_live || fail "the mount is not live"
set_title() {
  curl -s -f -u "admin:$password" -G "http://127.0.0.1:$port/admin/metadata" --data-urlencode mount=/np.mp3 \
    --data-urlencode mode=updinfo --data-urlencode "song=$1" > /dev/null
}

# Xvfb.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
pids+=($!)
read -r -t 15 display < "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$display"

# The player in a portable folder of its own, the stream on memory button 1.
program="$work/program"
mkdir -p "$program/radiorecord"
cp "$player_bin" "$program/radioplayer"
cp "$shipped/rd.d" "$program/rd.d"
cp -r "$shipped/pic" "$program/pic"
chmod u+w "$program/rd.d"
sqlite3 "$program/rd.d" "UPDATE myRadio SET name = 'Loopback Jazz', url = '$stream', id = 1 WHERE slot = 1"

playerctl_title() { playerctl --player=vexa_radio_player metadata title 2>/dev/null; }
title_is() { [ "$(playerctl_title)" = "$1" ]; }
status_is() { [ "$(playerctl --player=vexa_radio_player status 2>/dev/null)" = "$1" ]; }

languages=("1 English Now: Miles Davis - So What" "2 Traditional 現正播放：鄧麗君 - 月亮代表我的心"
           "3 Simplified 正在播放：王菲 - 红豆")
for entry in "${languages[@]}"; do
  read -r code name first <<< "$entry"
  title=${entry#* * }
  sqlite3 "$program/rd.d" "UPDATE apsel SET lang1 = $code, lang2 = $code, firstexe = 'N'"
  set_title "before the click"
  QT_QPA_PLATFORM=xcb "$program/radioplayer" --directory http://127.0.0.1:9/ > "$work/player-$code.log" 2>&1 &
  player=$!
  pids+=($player)
  wait_for 30 playerctl --player=vexa_radio_player status > /dev/null 2>&1 || fail "the player is not on the bus"
  window=""
  wait_for 30 xdotool search --onlyvisible --name "Vexa Radio Player" > /dev/null || fail "no main window"
  window=$(xdotool search --onlyvisible --name "Vexa Radio Player" | head -n 1)
  xdotool mousemove --window "$window" 56 134 click 1     # memory button 1
  wait_for 30 status_is Playing || fail "not playing after the memory button"
  wait_for 30 title_is "before the click" || fail "no title while playing: '$(playerctl_title)'"
  # The title change must reach the bus client within 5 s.
  start=$(( $(date +%s%N) / 1000000 ))
  set_title "$title"
  wait_for 5 title_is "$title" || fail "playerctl shows '$(playerctl_title)', not '$title', after 5 s"
  took=$(( $(date +%s%N) / 1000000 - start ))
  echo "language $code ($name): playerctl metadata title -> $(playerctl_title) after ${took} ms"
  echo "  album: $(playerctl --player=vexa_radio_player metadata album)"
  sleep 0.5   # the label repaints on the next frame
  import -window root "$shots/now-playing-$name.png"
  playerctl --player=vexa_radio_player stop
  wait_for 10 status_is Stopped || fail "not stopped"
  [ -z "$(playerctl_title)" ] || fail "the title stays after the stop: '$(playerctl_title)'"
  kill "$player"; wait "$player" 2>/dev/null || true
done
echo "screenshots in $shots"
echo PASS
