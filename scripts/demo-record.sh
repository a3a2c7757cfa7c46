#!/usr/bin/env bash
# Records a real MP3 stream served on loopback with grablive, then shows
# what the recorder printed and the recording's path and size.
#   scripts/demo-record.sh [build dir]      (DEMO_SECONDS=10 by default)
#
# The stream: an Icecast 2 server on a free loopback port with a
# configuration of its own, fed by ffmpeg with a 128 kbit/s MP3 tone made
# now. Everything it starts is stopped again on exit; the recording stays.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${DEMO_SECONDS:-10}
work=$(mktemp -d /tmp/vexa-demo-XXXXXX)
# Icecast drops to the user nobody when started as root; it must still
# reach its log folder.
chmod 755 "$work"
mkdir -m 777 "$work/icecast-log"

pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

# True when something accepts connections on 127.0.0.1:$1.
listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
# True when mount $2 on port $1 answers a listener with 200.
mount_live() {
  local line=""
  { exec 3<>"/dev/tcp/127.0.0.1/$1"; } 2>/dev/null || return 1
  printf 'GET %s HTTP/1.0\r\n\r\n' "$2" >&3
  read -r -t 2 line <&3 || true
  exec 3<&-
  [[ $line == "HTTP/1.0 200"* ]]
}

# True once icecast has logged a source in at mount $1.
source_in() {
  grep -qF "Source logging in at mountpoint \"$1\"" "$work/icecast-log/error.log" 2>/dev/null
}

port=""
for _ in $(seq 50); do
  candidate=$((20000 + RANDOM % 30000))
  if ! listening "$candidate"; then port=$candidate; break; fi
done
[ -n "$port" ] || { echo "no free loopback port found"; exit 1; }

password="demo-$RANDOM$RANDOM"
owner=""
[ "$(id -u)" -eq 0 ] && owner="<changeowner><user>nobody</user><group>nogroup</group></changeowner>"
cat >"$work/icecast.xml" <<EOF
<icecast>
  <location>loopback</location><admin>demo@localhost</admin><hostname>127.0.0.1</hostname>
  <limits><clients>10</clients><sources>2</sources><burst-on-connect>0</burst-on-connect></limits>
  <authentication><source-password>$password</source-password><admin-user>admin</admin-user><admin-password>$password</admin-password></authentication>
  <listen-socket><port>$port</port><bind-address>127.0.0.1</bind-address></listen-socket>
  <paths><basedir>/usr/share/icecast2</basedir><logdir>$work/icecast-log</logdir><webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot></paths>
  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>3</loglevel></logging>
  <security><chroot>0</chroot>$owner</security>
</icecast>
EOF

ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i "sine=frequency=440:duration=30" \
  -ar 44100 -ac 2 -c:a libmp3lame -b:a 128k "$work/tone.mp3"

icecast2 -c "$work/icecast.xml" >"$work/icecast.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do listening "$port" && break; sleep 0.05; done
listening "$port" || { echo "icecast2 did not start:"; cat "$work/icecast.out"; exit 1; }

mount=/demo
url="http://127.0.0.1:$port$mount"
for _ in $(seq 5); do
  ffmpeg -nostdin -hide_banner -loglevel error -re -stream_loop -1 -i "$work/tone.mp3" -c copy \
    -content_type audio/mpeg -f mp3 "icecast://source:$password@127.0.0.1:$port$mount" \
    >>"$work/source.out" 2>&1 &
  source_pid=$!
  pids+=("$source_pid")
  for _ in $(seq 50); do
    # Ask for the mount only once the source has logged in: icecast2 2.4.4
    # sometimes crashes on a request for a mount that does not exist yet.
    source_in "$mount" && mount_live "$port" "$mount" && break
    kill -0 "$source_pid" 2>/dev/null || break
    sleep 0.1
  done
  mount_live "$port" "$mount" && break
done
mount_live "$port" "$mount" || { echo "the source did not reach icecast2:"; cat "$work/source.out"; exit 1; }

echo "== Icecast 2 on loopback: $url (ffmpeg source, 128 kbit/s MP3)"
echo "== grablive $url $work/demo $((seconds * 1000))"
"$build/bin/grablive" "$url" "$work/demo" $((seconds * 1000)) | sed 's/^/   | /'
echo "== recording:"
shopt -s nullglob
files=("$work"/demo.*)
if [ ${#files[@]} -eq 0 ]; then
  echo "   no file in $work"
  exit 1
fi
for f in "${files[@]}"; do
  duration=$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$f" || echo 0)
  printf '   %s  %s bytes  (%.1f s by ffprobe)\n' "$f" "$(stat -c %s "$f")" "$duration"
done
