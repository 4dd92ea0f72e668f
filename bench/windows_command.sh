#!/usr/bin/env bash
# One call of DovranexCommand.exe under Wine next to the Linux DovranexCommand, same request to the
# same local emulator, in one hyperfine run; and the size of the .exe. The Wine figure includes
# Wine's own start of a Windows process, which a real Windows machine does not pay.
# Usage: bench/windows_command.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR
#   (e.g. build/windows from scripts/windows, build/bench from scripts/bench)
set -euo pipefail
windows=$(cd "$1" && pwd)
linux=$(cd "$2" && pwd)
exe=$windows/src/client/DovranexCommand.exe
client=$linux/src/client/DovranexCommand
server=$linux/src/server/dovranex-server
for tool in hyperfine wine wineserver; do
  command -v "$tool" > /dev/null || { echo "missing: $tool (scripts/windows installs Wine)" >&2; exit 1; }
done
unset http_proxy https_proxy no_proxy HTTP_PROXY HTTPS_PROXY NO_PROXY all_proxy ALL_PROXY

export WINEPREFIX="$windows/wineprefix" WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
work=$(mktemp -d)
wineserver -p </dev/null >/dev/null 2>&1 || true  # already running for this prefix
wineboot -i </dev/null >/dev/null 2>&1
# Keeps Wine's desktop process, which each call's dialog check asks for, alive between runs.
wine ping -n 3600 127.0.0.1 </dev/null >/dev/null 2>&1 &
"$server" --port 0 > "$work/server.log" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/server.log" ] && break; sleep 0.05; done
url=$(head -n 1 "$work/server.log" | sed -n 's/^listening on //p')

hyperfine --warmup 5 --runs 40 -N --export-json "$work/times.json" \
  -n "DovranexCommand.exe (Wine)" "wine $exe $url faderstart 1" \
  -n "DovranexCommand (Linux)" "$client $url faderstart 1"

python3 - "$work/times.json" "$exe" <<'PY'
import json, os, sys
results = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
wine, linux = results["DovranexCommand.exe (Wine)"], results["DovranexCommand (Linux)"]
print(f"median: DovranexCommand.exe under Wine {wine * 1000:.1f} ms, Linux DovranexCommand {linux * 1000:.2f} ms,"
      f" ratio {wine / linux:.1f}")
print(f"size: DovranexCommand.exe {os.path.getsize(sys.argv[2])} bytes")
PY
