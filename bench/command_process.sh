#!/usr/bin/env bash
# Whole-process cost of one DovranexCommand call to the local emulator, next to curl posting the
# same request bytes, in one hyperfine run; then the peak memory of each (GNU time).
# Usage: bench/command_process.sh BUILD_DIR
set -euo pipefail
build=$1
client=$build/src/client/DovranexCommand
server=$build/src/server/dovranex-server
for tool in hyperfine curl /usr/bin/time; do
  command -v "$tool" > /dev/null || { echo "missing: $tool (apt-get install hyperfine curl time)" >&2; exit 1; }
done
unset http_proxy https_proxy no_proxy HTTP_PROXY HTTPS_PROXY NO_PROXY

work=$(mktemp -d)
"$server" --port 0 > "$work/server.log" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/server.log" ] && break; sleep 0.05; done
url=$(head -n 1 "$work/server.log" | sed -n 's/^listening on //p')

# The request DovranexCommand sends for "faderstart 1" (any client identifier will do).
python3 - "$work/request.bin" <<'PY'
import struct, sys
def counted(b): return struct.pack("<i", len(b)) + b
body = counted(b"DovranexCommandService") + counted(b"ExecuteCommand") + counted(b"faderstart 1")
open(sys.argv[1], "wb").write(b"RO107" + bytes(7) + bytes(range(16)) + body)
PY

hyperfine --warmup 10 --runs 200 -N --export-json "$work/times.json" \
  -n DovranexCommand "$client $url faderstart 1" \
  -n curl "curl -s -o /dev/null --data-binary @$work/request.bin -H 'Content-Type: application/binary' $url"

python3 - "$work/times.json" <<'PY'
import json, sys
results = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
ours, peer = results["DovranexCommand"], results["curl"]
print(f"median: DovranexCommand {ours * 1000:.2f} ms, curl {peer * 1000:.2f} ms, ratio {ours / peer:.2f}")
PY

peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
echo "peak RSS (KiB): DovranexCommand $(peak "$client" "$url" faderstart 1)," \
  "curl $(peak curl -s -o /dev/null --data-binary @"$work/request.bin" -H 'Content-Type: application/binary' "$url")"
