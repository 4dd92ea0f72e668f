#!/usr/bin/env bash
# Whole-process cost of one DovranexCommand call to the local emulator, next to curl and a minimal
# client on a raw socket (bench/raw_post.c) posting the same request bytes, in one hyperfine run;
# then the peak memory of each (GNU time). With a second build folder (the program before the
# light engine), calls of its DovranexCommand that go through libcurl (a proxy, https) are timed
# side by side with this one's.
# Usage: bench/command_process.sh BUILD_DIR [BASELINE_BUILD_DIR]
set -euo pipefail
build=$1
baseline=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
client=$build/src/client/DovranexCommand
server=$build/src/server/dovranex-server
for tool in hyperfine curl /usr/bin/time cc python3 openssl; do
  command -v "$tool" > /dev/null || { echo "missing: $tool (apt-get install hyperfine curl time gcc python3 openssl)" >&2; exit 1; }
done
unset http_proxy https_proxy no_proxy HTTP_PROXY HTTPS_PROXY NO_PROXY

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
"$server" --port 0 > "$work/server.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/server.log" ] && break; sleep 0.05; done
url=$(head -n 1 "$work/server.log" | sed -n 's/^listening on //p')
port=$(echo "$url" | sed -E 's|^http://[^:]+:([0-9]+)/.*|\1|')
path=/$(echo "$url" | sed -E 's|^http://[^/]+/||')

cc -O2 -o "$work/raw_post" "$here/raw_post.c"

# The request DovranexCommand sends for "faderstart 1" (any client identifier will do).
python3 - "$work/request.bin" <<'PY'
import struct, sys
def counted(b): return struct.pack("<i", len(b)) + b
body = counted(b"DovranexCommandService") + counted(b"ExecuteCommand") + counted(b"faderstart 1")
open(sys.argv[1], "wb").write(b"RO107" + bytes(7) + bytes(range(16)) + body)
PY

ours=("$client" "$url" faderstart 1)
peer=(curl -s -o /dev/null --data-binary @"$work/request.bin" -H 'Content-Type: application/binary' "$url")
raw=("$work/raw_post" 127.0.0.1 "$port" "$path" "$work/request.bin")
"${ours[@]}" > /dev/null || { echo "DovranexCommand failed against the emulator" >&2; exit 1; }
"${peer[@]}" > /dev/null || { echo "curl failed against the emulator" >&2; exit 1; }
"${raw[@]}" || { echo "the raw client failed against the emulator" >&2; exit 1; }

hyperfine --warmup 10 --runs 300 -N --export-json "$work/times.json" \
  -n DovranexCommand "$client $url faderstart 1" \
  -n curl "curl -s -o /dev/null --data-binary @$work/request.bin -H 'Content-Type: application/binary' $url" \
  -n raw "$work/raw_post 127.0.0.1 $port $path $work/request.bin" > /dev/null

peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
best_peak() {  # the least of five runs: the process's own need, not the machine's mood
  local least=
  for _ in 1 2 3 4 5; do
    local kib; kib=$(peak "$@")
    if [ -z "$least" ] || [ "$kib" -lt "$least" ]; then least=$kib; fi
  done
  echo "$least"
}
python3 - "$work/times.json" "$(best_peak "${ours[@]}")" "$(best_peak "${peer[@]}")" "$(best_peak "${raw[@]}")" <<'PY'
import json, sys
results = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
ours, peer, raw = results["DovranexCommand"], results["curl"], results["raw"]
print(f"median wall time: DovranexCommand {ours * 1000:.2f} ms, curl {peer * 1000:.2f} ms, raw socket {raw * 1000:.2f} ms")
print(f"  DovranexCommand / curl {ours / peer:.2f} (target <= 0.5), DovranexCommand / raw {ours / raw:.2f} (target <= 2)")
kib = [int(v) for v in sys.argv[2:5]]
print(f"peak RSS: DovranexCommand {kib[0]} KiB, curl {kib[1]} KiB, raw socket {kib[2]} KiB")
print(f"  DovranexCommand / curl {kib[0] / kib[1]:.2f} (target <= 0.5)")
PY

if [ -n "$baseline" ]; then
  # The libcurl road, both ways the command line takes it: a proxy from the environment, and
  # https to a server whose certificate is trusted through CURL_CA_BUNDLE. Both servers are the
  # layer's echo server: its answer is no message, and both programs fail on it alike after the
  # same exchange.
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
    -keyout "$work/key.pem" -out "$work/cert.pem" 2> /dev/null
  echo_server=$here/../tests/transport/http/servers/http_test_server.py
  python3 "$echo_server" > "$work/proxy.log" &
  pids+=($!)
  python3 "$echo_server" --tls "$work/cert.pem" "$work/key.pem" > "$work/tls.log" &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/proxy.log" ] && [ -s "$work/tls.log" ] && break; sleep 0.05; done
  proxy=$(head -n 1 "$work/proxy.log" | sed -n 's/^listening on //p')
  secure=$(head -n 1 "$work/tls.log" | sed -n 's/^listening on //p')BIN
  before=$baseline/src/client/DovranexCommand
  http_proxy=$proxy hyperfine --warmup 5 --runs 200 -N -i --export-json "$work/proxied.json" \
    -n now "$client $url faderstart 1" -n before "$before $url faderstart 1" > /dev/null
  CURL_CA_BUNDLE=$work/cert.pem hyperfine --warmup 5 --runs 200 -N -i --export-json "$work/https.json" \
    -n now "$client $secure faderstart 1" -n before "$before $secure faderstart 1" > /dev/null
  python3 - "$work/proxied.json" "$work/https.json" <<'PY'
import json, sys
for name, path in (("through a proxy", sys.argv[1]), ("https", sys.argv[2])):
    results = {r["command"]: r["median"] for r in json.load(open(path))["results"]}
    now, before = results["now"], results["before"]
    print(f"call {name} (libcurl), median: now {now * 1000:.2f} ms, before {before * 1000:.2f} ms, "
          f"ratio {now / before:.2f} (target: no slower, within noise)")
PY
fi
