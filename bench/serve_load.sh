#!/usr/bin/env bash
# Load on zarnex-serve with wrk over loopback: throughput and latency
# percentiles of POST /v1/encode and /v1/decode at 1, 16 and 256 keep-alive
# connections, each beside the tool's bulk throughput (zarnex --lines) with
# the same number of worker threads on the same documents.
#
# Two layouts, on a machine of two processors or more:
#   pinned: the server on one thread pinned to processor 1, wrk pinned to
#           processor 0, so that the generator takes nothing from the
#           server; compared with the tool on one thread on processor 1;
#   shared: the server on two threads and wrk unpinned (they share the
#           processors); compared with the tool on two threads.
# wrk's own processor use is printed beside each figure (100 % is one
# processor), and the server's. wrk's p99 is a lower bound: it measures
# from the moment it sends, not from when the request was due.
#
# The machine's own ceiling comes first, in the pinned layout: a bare
# responder (bench/loopback_ceiling.cc) that encodes or decodes each body
# with the library, as the server does, and does no other HTTP work than
# finding where requests end. What it reaches over the tool is the most a
# server on one thread could reach here; the rest is the kernel's loopback
# traffic and what it does to the caches.
#
#   bench/serve_load.sh            (about four minutes)
#   DURATION=3s DOCS=2000 bench/serve_load.sh     a quick look
# Settings: DURATION (10s) of each wrk run, DOCS (20000) generated
# documents, SEED (1), BUILD (build-bench) the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
duration=${DURATION:-10s}
docs=${DOCS:-20000}
seed=${SEED:-1}
build=${BUILD:-$root/build-bench}

scripts/setup.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZARNEX_BUILD_BENCH=ON \
  -DZARNEX_BUILD_TESTS=OFF > "$build.configure.log" 2>&1 ||
  { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j"$(nproc)" --target zarnex zarnex-serve zarnex_generate \
  zarnex_loopback_ceiling \
  > "$build.build.log" 2>&1 || { tail -50 "$build.build.log"; exit 1; }
zarnex=$build/zarnex
serve=$build/zarnex-serve
work=$build/serve-load
mkdir -p "$work"

echo "generating $docs documents ..." >&2
"$build/bench/zarnex_generate" --seed="$seed" --count="$docs" > "$work/docs.txt"
"$zarnex" --encode --lines < "$work/docs.txt" > "$work/codes.txt"

cpus=$(nproc)
# tool_rate MODE INPUT THREADS CPUSET: the best of three bulk runs, in
# documents per second.
tool_rate() {
  local best=0 pin=()
  [ -n "$4" ] && pin=(taskset -c "$4")
  for _ in 1 2 3; do
    local start end
    start=$(date +%s.%N)
    "${pin[@]}" "$zarnex" "--$1" --lines --threads="$3" < "$2" > /dev/null
    end=$(date +%s.%N)
    best=$(awk -v n="$(wc -l < "$2")" -v s="$start" -v e="$end" -v b="$best" \
      'BEGIN { r = n / (e - s); print (r > b ? r : b) }')
  done
  echo "$best"
}

# cpu_ticks PID: the user and system ticks of a process so far.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

server_pid=""
stop_server() {
  if [ -n "$server_pid" ]; then
    kill -TERM "$server_pid" 2> /dev/null || true
    wait "$server_pid" 2> /dev/null || true
    server_pid=""
  fi
}
trap stop_server EXIT

# start_server THREADS CPUSET [COMMAND...]: the port in $port; the command is
# the server's unless given.
start_server() {
  local pin=() threads=$1
  [ -n "$2" ] && pin=(taskset -c "$2")
  shift 2
  if [ $# -eq 0 ]; then
    set -- "$serve" --port=0 --threads="$threads" --max_connections=4096 --max_per_address=0
  fi
  "${pin[@]}" "$@" 2> "$work/serve.log" &
  server_pid=$!
  port=""
  for _ in $(seq 100); do
    port=$(grep -o '127\.0\.0\.1:[0-9]\+' "$work/serve.log" | head -1 | cut -d: -f2 || true)
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || { cat "$work/serve.log"; exit 1; }
}

# to_ms TEXT: wrk's "812.00us", "3.21ms" or "1.02s" in milliseconds.
to_ms() {
  awk -v t="$1" 'BEGIN {
    if (t ~ /us$/) printf "%.3f", t / 1000; else if (t ~ /ms$/) printf "%.3f", t + 0;
    else if (t ~ /s$/) printf "%.3f", t * 1000; else printf "-" }'
}

# measure LAYOUT ENDPOINT FILE TYPE THREADS CONNECTIONS WRK_CPUSET TOOL_RATE
measure() {
  local pin=() out ticks_before ticks_after wrk_cpu server_cpu hz
  [ -n "$7" ] && pin=(taskset -c "$7")
  hz=$(getconf CLK_TCK)
  ticks_before=$(cpu_ticks "$server_pid")
  out=$( { /usr/bin/time -f 'wrk-cpu %P' "${pin[@]}" wrk -t"$5" -c"$6" -d"$duration" \
           --latency -s bench/serve_load.lua "http://127.0.0.1:$port" \
           -- "$3" "/v1/$2" "$4"; } 2>&1 )
  ticks_after=$(cpu_ticks "$server_pid")
  echo "$out" > "$work/wrk-$1-$2-$6.txt"
  local seconds rps p50 p90 p99 errors non2xx
  seconds=$(echo "$out" | awk '/requests in/ { sub(/s,$/, "", $4); print $4 + 0 }')
  rps=$(echo "$out" | awk '/^Requests\/sec/ { print $2 }')
  p50=$(to_ms "$(echo "$out" | awk '$1 == "50%" { print $2 }')")
  p90=$(to_ms "$(echo "$out" | awk '$1 == "90%" { print $2 }')")
  p99=$(to_ms "$(echo "$out" | awk '$1 == "99%" { print $2 }')")
  errors=$(echo "$out" | awk '/Socket errors/ { gsub(",", ""); print $4 + $6 + $8 + $10 }')
  non2xx=$(echo "$out" | awk '/Non-2xx/ { print $NF }')
  wrk_cpu=$(echo "$out" | awk '$1 == "wrk-cpu" { print $2 }')
  server_cpu=$(awk -v a="$ticks_before" -v b="$ticks_after" -v hz="$hz" -v s="$seconds" \
    'BEGIN { printf "%.0f%%", (b - a) / hz / s * 100 }')
  printf '%-7s %-7s %5s %10.0f %8s %8s %8s %7s %8s %10s %6.2f\n' "$1" "$2" "$6" "$rps" \
    "$p50" "$p90" "$p99" "$(( ${errors:-0} + ${non2xx:-0} ))" "$wrk_cpu" "$server_cpu" \
    "$(awk -v r="$rps" -v t="$8" 'BEGIN { print r / t }')"
}

layouts=(shared)
[ "$cpus" -ge 2 ] && layouts=(pinned shared)
load_before=$(cut -d" " -f1-3 /proc/loadavg)
echo "measuring the tool's bulk throughput ..." >&2
declare -A rate
rate[pinned-encode]=$(tool_rate encode "$work/docs.txt" 1 1)
rate[pinned-decode]=$(tool_rate decode "$work/codes.txt" 1 1)
rate[shared-encode]=$(tool_rate encode "$work/docs.txt" 2 "")
rate[shared-decode]=$(tool_rate decode "$work/codes.txt" 2 "")

echo
echo "zarnex-serve under wrk $duration per row, $docs generated documents, $cpus processors," \
  "load average before: $load_before"
echo "tool bulk (documents/s): 1 thread encode ${rate[pinned-encode]%.*}, decode ${rate[pinned-decode]%.*};" \
  "2 threads encode ${rate[shared-encode]%.*}, decode ${rate[shared-decode]%.*}"
printf '%-7s %-7s %5s %10s %8s %8s %8s %7s %8s %10s %6s\n' layout call conns "req/s" \
  "p50 ms" "p90 ms" "p99 ms" errors "wrk cpu" "server cpu" "/tool"
if [ "$cpus" -ge 2 ]; then
  for call in encode decode; do
    file=$work/docs.txt type=application/xml
    [ "$call" = decode ] && file=$work/codes.txt type=text/plain
    start_server 1 1 "$build/bench/zarnex_loopback_ceiling" "$call"
    measure ceiling "$call" "$file" "$type" 2 16 0 "${rate[pinned-$call]}"
    stop_server
  done
fi
for layout in "${layouts[@]}"; do
  if [ "$layout" = pinned ]; then start_server 1 1; wrk_pin=0; else start_server 2 ""; wrk_pin=""; fi
  for call in encode decode; do
    file=$work/docs.txt type=application/xml
    [ "$call" = decode ] && file=$work/codes.txt type=text/plain
    for pair in "1 1" "2 16" "2 256"; do
      read -r threads connections <<< "$pair"
      measure "$layout" "$call" "$file" "$type" "$threads" "$connections" "$wrk_pin" \
        "${rate[$layout-$call]}"
    done
  done
  stop_server
done
echo "(errors: socket errors and answers other than 2xx; /tool: requests per second over the"
echo " tool's bulk documents per second with the same server threads; ceiling: a bare responder"
echo " that encodes or decodes with the library and does no other HTTP work, pinned like the"
echo " server; wrk's outputs are in $work)"
