#!/usr/bin/env bash
# Measures zarnex against the floor of its two dependencies and prints a
# table: bulk encoding and decoding of generated documents (the tool and the
# floor program in turn, several times, medians), the same documents encoded
# from and decoded to JSON lines, bulk runs on one and two threads, peak
# memory of bulk encoding for 1,000 and 100,000 lines, and the wall time of a
# one-document run against empty programs. A code decodes about five times
# faster than its document encodes, so the decoding runs take the codes
# DECODE_REPEAT times over: a run of a tenth of a second is at the mercy of
# every pause of a virtual machine, one of half a second much less. Builds
# everything in build-bench/ first.
#
#   bench/run.sh            the whole measurement (a few minutes)
#   bench/run.sh --smoke    build, then only a smoke run on a few documents
#
# Settings through the environment: RUNS (default 5) alternating runs of
# each bulk measurement, DOCS (10000) documents, DECODE_REPEAT (5) times the
# codes of the documents are decoded in one run, SINGLE_RUNS (300) runs of
# each one-document measurement, SEED (1) of the generator, INSTRUCTIONS
# (1; 0 skips the instruction counts, which need valgrind), CPU (0): the
# processor every timed run is pinned to, so that the tool and the floor
# always run on the same one (on a virtual machine the processors can differ
# by a fifth in speed); "none" leaves the runs unpinned. The runs with
# --threads are never pinned: they compare one thread with two. REALTIME
# (0; 1 needs root): every timed run at real-time priority (chrt -f 10), so
# that builds and other work on the machine do not take its processors
# away in the middle; a run with two threads on two processors needs both.
# The kernel gives real-time work at most 0.95 s of each second of a
# processor (sched_rt_runtime_us) and holds it for the rest: each timed run
# then starts after half a second's pause, so that runs one after the other
# stay within that.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${RUNS:-5}
docs=${DOCS:-10000}
decode_repeat=${DECODE_REPEAT:-5}
decode_lines=$((docs * decode_repeat))
single_runs=${SINGLE_RUNS:-300}
seed=${SEED:-1}

scripts/setup.sh
if [ ! -x /usr/bin/time ]; then  # GNU time, for the peak memory
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq time
fi

build=$root/build-bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZARNEX_BUILD_BENCH=ON \
  -DZARNEX_BUILD_TESTS=OFF > "$build.configure.log" 2>&1 ||
  { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j"$(nproc)" > "$build.build.log" 2>&1 ||
  { tail -50 "$build.build.log"; exit 1; }

zarnex=$build/zarnex
generate=$build/bench/zarnex_generate
floor=$build/bench/zarnex_floor
spawn=$build/bench/zarnex_spawn_time

if [ "${1:-}" = "--smoke" ]; then
  exec bash bench/smoke.sh "$generate" "$zarnex" "$floor"
fi

work=$build/run
mkdir -p "$work"
load_start=$(cut -d' ' -f1-3 /proc/loadavg)
echo "generating documents ..." >&2
"$generate" --seed="$seed" --count="$docs" > "$work/docs.txt"
"$generate" --seed="$seed" --count=1000 > "$work/docs-1k.txt"
"$generate" --seed="$seed" --count=100000 > "$work/docs-100k.txt"
"$generate" --seed="$seed" --count=1 --kind=pay > "$work/one.xml"
"$zarnex" --encode --lines < "$work/docs.txt" > "$work/codes.txt" 2> "$work/encode.err"
if [ -s "$work/encode.err" ] || [ "$(wc -l < "$work/codes.txt")" -ne "$docs" ]; then
  echo "the tool refused generated documents:" >&2
  head -5 "$work/encode.err" >&2
  exit 1
fi
# The same documents as JSON lines, as the tool writes them; they must give
# the same codes, or the two paths would not do the same work.
"$zarnex" --decode --lines --json < "$work/codes.txt" > "$work/docs.json"
"$zarnex" --encode --lines --json < "$work/docs.json" > "$work/codes-json.txt" 2> "$work/encode.err"
if [ -s "$work/encode.err" ] || ! cmp -s "$work/codes.txt" "$work/codes-json.txt"; then
  echo "the JSON lines of the documents do not encode to their codes:" >&2
  head -5 "$work/encode.err" >&2
  exit 1
fi
# The input of the timed decoding runs.
for ((i = 0; i < decode_repeat; ++i)); do cat "$work/codes.txt"; done > "$work/decode.txt"

rt=() priority=""
if [ "${REALTIME:-0}" != 0 ]; then
  if ! chrt -f 10 true 2> /dev/null; then
    echo "REALTIME=1 needs chrt -f, which is not allowed here" >&2
    exit 1
  fi
  # shellcheck disable=SC2016  # expanded by the shell it is given to
  rt=(sh -c 'sleep 0.5; exec chrt -f 10 "$@"' realtime) priority=", real-time priority"
fi
pin=("${rt[@]}")
pinned_cpu=${CPU:-0}
if [ "$pinned_cpu" != none ] && command -v taskset > /dev/null; then
  pin+=(taskset -c "$pinned_cpu")
else
  pinned_cpu=none
fi

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# rounds NAME TOOL_WALLS FLOOR_WALLS: the ratios of each round, whose tool
# and floor runs follow each other within a second, so that a change in
# the machine's speed between rounds (other virtual machines on the same
# host) moves both: their median and range, and the ratio of the fastest
# runs of each, which only slowing down can move.
rounds() {
  awk -v n="$1" -v t="$2" -v f="$3" 'BEGIN {
    k = split(t, tv, " "); split(f, fv, " ")
    tmin = tv[1]; fmin = fv[1]
    for (i = 1; i <= k; ++i) {
      r[i] = fv[i] / tv[i]
      if (tv[i] < tmin) tmin = tv[i]
      if (fv[i] < fmin) fmin = fv[i]
      for (j = i; j > 1 && r[j] < r[j - 1]; --j) { x = r[j]; r[j] = r[j - 1]; r[j - 1] = x }
    }
    printf "  %s: rounds median %.3f (%.3f to %.3f), fastest runs %.3f\n",
      n, r[int((k + 1) / 2)], r[1], r[k], fmin / tmin }'
}
# floor_run MODE FILE: prints "WALL CPU" of the floor's timed loop.
floor_run() {
  "${pin[@]}" "$floor" "$1" "$2" 2>&1 > /dev/null | awk '$1 == "floor" { print $4, $5 }'
}

tool_enc_wall=() tool_enc_cpu=() floor_enc_wall=() floor_enc_cpu=()
tool_dec_wall=() tool_dec_cpu=() floor_dec_wall=() floor_dec_cpu=()
json_enc_wall=() json_enc_cpu=() json_dec_wall=() json_dec_cpu=()
start_wall=() start_cpu=()
for ((run = 1; run <= runs; ++run)); do
  echo "bulk run $run of $runs ..." >&2
  read -r wall _ cpu < <("${pin[@]}" "$spawn" 1 "$work/docs.txt" /dev/null "$zarnex" --encode --lines)
  tool_enc_wall+=("$wall") tool_enc_cpu+=("$cpu")
  read -r wall cpu < <(floor_run --encode "$work/docs.txt")
  floor_enc_wall+=("$wall") floor_enc_cpu+=("$cpu")
  read -r wall _ cpu < <("${pin[@]}" "$spawn" 1 "$work/docs.json" /dev/null "$zarnex" --encode --lines --json)
  json_enc_wall+=("$wall") json_enc_cpu+=("$cpu")
  read -r wall _ cpu < <("${pin[@]}" "$spawn" 1 "$work/decode.txt" /dev/null "$zarnex" --decode --lines)
  tool_dec_wall+=("$wall") tool_dec_cpu+=("$cpu")
  read -r wall cpu < <(floor_run --decode "$work/decode.txt")
  floor_dec_wall+=("$wall") floor_dec_cpu+=("$cpu")
  read -r wall _ cpu < <("${pin[@]}" "$spawn" 1 "$work/decode.txt" /dev/null "$zarnex" --decode --lines --json)
  json_dec_wall+=("$wall") json_dec_cpu+=("$cpu")
  # The tool's fixed cost: a bulk run without input (start-up and exit).
  read -r wall _ cpu < <("${pin[@]}" "$spawn" 50 /dev/null /dev/null "$zarnex" --decode --lines)
  start_wall+=("$wall") start_cpu+=("$cpu")
done

# Thread scaling: the tool without --threads, with --threads=1 and with
# --threads=2 in turn, unpinned (two threads need two processors). The
# measures are wall times: processor time adds up over the threads. Beside
# them, what two processors give at best: two one-thread processes at once,
# each on half of the lines, started and reaped by one shell (whose start-up
# the time includes). Whether one thread costs what the tool without the
# option costs is told by runs of both pinned to one processor, like the
# bulk runs above: unpinned, each could land on a processor of another speed.
thread_options=("" --threads=1 --threads=2 halves pinned pinned--threads=1)
for name in docs decode; do
  half=$(($(wc -l < "$work/$name.txt") / 2))
  head -n "$half" "$work/$name.txt" > "$work/$name-a.txt"
  tail -n +"$((half + 1))" "$work/$name.txt" > "$work/$name-b.txt"
done
# shellcheck disable=SC2016  # expanded by the shell it is given to
both='"$0" "$1" --lines < "$2" > /dev/null & first=$!
"$0" "$1" --lines < "$3" > /dev/null || exit 1
wait "$first"'
declare -A thread_wall=() thread_cpu=()
for ((run = 1; run <= runs; ++run)); do
  echo "thread run $run of $runs ..." >&2
  for mode in encode decode; do
    input=$work/docs.txt
    [ "$mode" = encode ] || input=$work/decode.txt
    for option in "${thread_options[@]}"; do
      if [ "$option" = halves ]; then
        read -r wall _ cpu < <("${rt[@]}" "$spawn" 1 /dev/null /dev/null /bin/sh -c "$both" \
          "$zarnex" "--$mode" "${input%.txt}-a.txt" "${input%.txt}-b.txt")
      elif [ "${option#pinned}" != "$option" ]; then
        one=${option#pinned}
        read -r wall _ cpu < <("${pin[@]}" "$spawn" 1 "$input" /dev/null "$zarnex" "--$mode" --lines \
          ${one:+"$one"})
      else
        read -r wall _ cpu < <("${rt[@]}" "$spawn" 1 "$input" /dev/null "$zarnex" "--$mode" --lines \
          ${option:+"$option"})
      fi
      thread_wall[$mode$option]+="$wall " thread_cpu[$mode$option]+="$cpu "
    done
  done
done

peak_kib() {  # peak_kib FILE: maximum resident set of a bulk encode
  /usr/bin/time -v "$zarnex" --encode --lines < "$1" 2>&1 > /dev/null |
    awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }'
}
echo "peak memory ..." >&2
peak_1k=$(peak_kib "$work/docs-1k.txt")
peak_100k=$(peak_kib "$work/docs-100k.txt")

# Instructions per document on the first 1,000 documents, counted by
# callgrind: unlike times, they do not depend on what else the machine runs.
# The floor is counted in its loop only; the tool both whole (start-up and
# its share of 1,000 documents included) and in its bulk loop only, which is
# what compares with the floor document for document.
instructions() {  # instructions [valgrind options --] PROGRAM ARGUMENTS...
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 > /dev/null |
    awk '/ refs:/ { gsub(/,/, "", $NF); print $NF }'
}
ir_enc_tool="" ir_enc_floor="" ir_dec_tool="" ir_dec_floor=""
ir_enc_loop="" ir_dec_loop="" ir_jenc_loop="" ir_jdec_loop="" ir_enc_one="" ir_dec_one=""
if [ "${INSTRUCTIONS:-1}" != 0 ] && command -v valgrind > /dev/null; then
  echo "instruction counts ..." >&2
  head -1000 "$work/docs.txt" > "$work/docs-ir.txt"
  head -1000 "$work/codes.txt" > "$work/codes-ir.txt"
  loop=(--collect-atstart=no "--toggle-collect=*bulk_loop*")
  ir_enc_tool=$(instructions "$zarnex" --encode --lines < "$work/docs-ir.txt")
  ir_enc_floor=$(instructions "${loop[@]}" "$floor" --encode "$work/docs-ir.txt")
  ir_dec_tool=$(instructions "$zarnex" --decode --lines < "$work/codes-ir.txt")
  ir_dec_floor=$(instructions "${loop[@]}" "$floor" --decode "$work/codes-ir.txt")
  tool_loop=(--collect-atstart=no "--toggle-collect=*run_lines*")
  ir_enc_loop=$(instructions "${tool_loop[@]}" "$zarnex" --encode --lines < "$work/docs-ir.txt")
  ir_dec_loop=$(instructions "${tool_loop[@]}" "$zarnex" --decode --lines < "$work/codes-ir.txt")
  head -1000 "$work/docs.json" > "$work/docs-ir.json"
  ir_jenc_loop=$(instructions "${tool_loop[@]}" "$zarnex" --encode --lines --json < "$work/docs-ir.json")
  ir_jdec_loop=$(instructions "${tool_loop[@]}" "$zarnex" --decode --lines --json < "$work/codes-ir.txt")
  # One thread against no option, whole processes: what the wall times of
  # the two compare, without the machine's noise.
  ir_enc_one=$(instructions "$zarnex" --encode --lines --threads=1 < "$work/docs-ir.txt")
  ir_dec_one=$(instructions "$zarnex" --decode --lines --threads=1 < "$work/codes-ir.txt")
fi

echo "one-document runs ..." >&2
# Programs, their option (if any), their input and their names in the
# table. The first is the tool's one-document run that the empty programs
# are compared with; the decoding run shows what a caller that decodes one
# code at a time waits for.
"$zarnex" --encode < "$work/one.xml" > "$work/one.code"
one_programs=("$zarnex" "$zarnex" "$build/bench/zarnex_empty_linked" "$build/bench/zarnex_empty")
one_options=(--encode --decode "" "")
one_inputs=("$work/one.xml" "$work/one.code" "$work/one.xml" "$work/one.xml")
one_names=("zarnex --encode < one.xml" "zarnex --decode < its code"
  "empty program linked with the tool's libraries" "empty C++ program")
one_wall=() one_cpu=() one_ir=()
# Alternating rounds, so that a slow phase of the machine hits all alike.
for ((round = 1; round <= 3; ++round)); do
  for i in "${!one_programs[@]}"; do
    read -r wall _ cpu < <("${pin[@]}" "$spawn" "$single_runs" "${one_inputs[$i]}" /dev/null \
      "${one_programs[$i]}" ${one_options[$i]:+"${one_options[$i]}"})
    one_wall[i]+="$wall " one_cpu[i]+="$cpu "
  done
done
if [ -n "$ir_enc_tool" ]; then
  for i in "${!one_programs[@]}"; do
    one_ir[i]=$(instructions "${one_programs[$i]}" ${one_options[$i]:+"${one_options[$i]}"} \
      < "${one_inputs[$i]}")
  done
fi

{
  cpu_model=$(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)
  printf 'zarnex (commit %s), %s mixed documents (generator seed %s), %s alternating runs, medians\n' \
    "$(git rev-parse --short HEAD 2>/dev/null || echo '?')" "$docs" "$seed" "$runs"
  printf 'machine: %s, %s CPUs; libxml2 %s, liblzma %s\n' "$cpu_model" "$(nproc)" \
    "$(dpkg-query -W -f='${Version}' libxml2 2>/dev/null || echo '?')" \
    "$(dpkg-query -W -f='${Version}' liblzma5 2>/dev/null || echo '?')"
  printf 'load average: %s at the start, %s at the end; timed runs on CPU %s%s\n\n' \
    "$load_start" "$(cut -d' ' -f1-3 /proc/loadavg)" "$pinned_cpu" "$priority"
  printf 'bulk runs: %s lines to encode, their codes %s times over (%s lines) to decode\n' \
    "$docs" "$decode_repeat" "$decode_lines"
  printf '%-26s %9s %9s %9s %9s\n' "bulk" "wall s" "docs/s" "us/doc" "cpu s"
  row() {  # row NAME WALL CPU: a NAME that starts with "decode" is of a decoding run
    awk -v n="$1" -v w="$2" -v c="$3" -v d="$docs" -v r="$decode_repeat" 'BEGIN {
      if (n ~ /^decode/) d *= r
      printf "%-26s %9.4f %9.0f %9.1f %9.4f\n", n, w, d / w, w / d * 1e6, c }'
  }
  ratio() {  # ratio NAME TOOL_WALL FLOOR_WALL TOOL_CPU FLOOR_CPU
    awk -v n="$1" -v tw="$2" -v fw="$3" -v tc="$4" -v fc="$5" \
      'BEGIN { printf "%-26s %9.3f (cpu time %.3f)\n", n, fw / tw, fc / tc }'
  }
  te=$(median "${tool_enc_wall[@]}") tec=$(median "${tool_enc_cpu[@]}")
  fe=$(median "${floor_enc_wall[@]}") fec=$(median "${floor_enc_cpu[@]}")
  td=$(median "${tool_dec_wall[@]}") tdc=$(median "${tool_dec_cpu[@]}")
  fd=$(median "${floor_dec_wall[@]}") fdc=$(median "${floor_dec_cpu[@]}")
  row "encode: zarnex --lines" "$te" "$tec"
  row "encode: floor" "$fe" "$fec"
  ratio "encode throughput ratio" "$te" "$fe" "$tec" "$fec"
  row "decode: zarnex --lines" "$td" "$tdc"
  row "decode: floor" "$fd" "$fdc"
  ratio "decode throughput ratio" "$td" "$fd" "$tdc" "$fdc"
  echo "(tool: whole process, start-up included; floor: its timed loop only;"
  echo " ratio = tool throughput / floor throughput)"
  echo "the throughput ratios by round (wall times):"
  rounds encode "${tool_enc_wall[*]}" "${floor_enc_wall[*]}"
  rounds decode "${tool_dec_wall[*]}" "${floor_dec_wall[*]}"
  sw=$(median "${start_wall[@]}") sc=$(median "${start_cpu[@]}")
  awk -v sw="$sw" -v sc="$sc" -v te="$te" -v fe="$fe" -v tec="$tec" -v fec="$fec" \
    -v td="$td" -v fd="$fd" -v tdc="$tdc" -v fdc="$fdc" 'BEGIN {
    printf "tool start-up (a run without input): %.1f ms; ratios with it taken off the tool:\n", sw * 1e3
    printf "  encode %.3f (cpu time %.3f), decode %.3f (cpu time %.3f)\n",
      fe / (te - sw), fec / (tec - sc), fd / (td - sw), fdc / (tdc - sc) }'
  if [ -n "$ir_enc_tool" ]; then
    awk -v et="$ir_enc_tool" -v ef="$ir_enc_floor" -v dt="$ir_dec_tool" -v df="$ir_dec_floor" \
      -v el="$ir_enc_loop" -v dl="$ir_dec_loop" 'BEGIN {
      printf "instructions per document (callgrind, 1,000 documents; floor in its loop):\n"
      printf "  encode: floor %.0f, zarnex bulk loop %.0f (ratio %.3f), whole process %.0f (ratio %.3f)\n", ef / 1000, el / 1000, ef / el, et / 1000, ef / et
      printf "  decode: floor %.0f, zarnex bulk loop %.0f (ratio %.3f), whole process %.0f (ratio %.3f)\n", df / 1000, dl / 1000, df / dl, dt / 1000, df / dt }'
  fi
  echo
  printf '%-26s %9s %9s %9s %9s\n' "JSON lines (pinned)" "wall s" "docs/s" "us/doc" "cpu s"
  je=$(median "${json_enc_wall[@]}") jec=$(median "${json_enc_cpu[@]}")
  jd=$(median "${json_dec_wall[@]}") jdc=$(median "${json_dec_cpu[@]}")
  row "encode: zarnex --json" "$je" "$jec"
  row "decode: zarnex --json" "$jd" "$jdc"
  awk -v je="$je" -v te="$te" -v jec="$jec" -v tec="$tec" \
    -v jd="$jd" -v td="$td" -v jdc="$jdc" -v tdc="$tdc" 'BEGIN {
    printf "JSON / XML throughput: encode %.3f (cpu time %.3f; JSON at least as fast: %s),\n",
      te / je, tec / jec, (te / je >= 1 ? "yes" : "NO")
    printf "  decode %.3f (cpu time %.3f)\n", td / jd, tdc / jdc }'
  if [ -n "$ir_jenc_loop" ]; then
    awk -v el="$ir_enc_loop" -v dl="$ir_dec_loop" -v je="$ir_jenc_loop" -v jd="$ir_jdec_loop" 'BEGIN {
      printf "instructions per document in the bulk loop: encode from JSON %.0f (XML %.0f, ratio %.3f),\n", je / 1000, el / 1000, el / je
      printf "  decode to JSON %.0f (XML %.0f, ratio %.3f)\n", jd / 1000, dl / 1000, dl / jd }'
  fi
  echo
  printf '%-26s %9s %9s %9s %9s\n' "threads (unpinned)" "wall s" "docs/s" "us/doc" "cpu s"
  declare -A tw=()
  for mode in encode decode; do
    for option in "${thread_options[@]}"; do
      # shellcheck disable=SC2086  # the lists of times
      tw[$mode$option]=$(median ${thread_wall[$mode$option]})
      # shellcheck disable=SC2086
      name="$mode: ${option:-no option}"
      [ "$option" != halves ] || name="$mode: two halves at once"
      [ "$option" != pinned ] || name="$mode: no option, pinned"
      [ "$option" != pinned--threads=1 ] || name="$mode: --threads=1, pinned"
      # shellcheck disable=SC2086
      row "$name" "${tw[$mode$option]}" "$(median ${thread_cpu[$mode$option]})"
    done
  done
  awk -v e0="${tw[encodepinned]}" -v e1="${tw[encode--threads=1]}" -v e2="${tw[encode--threads=2]}" \
    -v d0="${tw[decodepinned]}" -v d1="${tw[decode--threads=1]}" -v d2="${tw[decode--threads=2]}" \
    -v ep="${tw[encodepinned--threads=1]}" -v dp="${tw[decodepinned--threads=1]}" \
    -v eh="${tw[encodehalves]}" -v dh="${tw[decodehalves]}" 'BEGIN {
    printf "scaling, 2 threads / 1 thread: encode %.3f (target 1.85), decode %.3f (target 1.6)\n",
      e1 / e2, d1 / d2
    printf "two processes on the halves / 1 thread: encode %.3f, decode %.3f;\n", e1 / eh, d1 / dh
    printf "  2 threads / two processes: encode %.3f, decode %.3f\n", eh / e2, dh / d2
    within = e0 / ep >= 0.98 && e0 / ep <= 1.02 && d0 / dp >= 0.98 && d0 / dp <= 1.02
    printf "--threads=1 / no option, both pinned: encode %.3f, decode %.3f (within 2%%: %s)\n",
      e0 / ep, d0 / dp, within ? "yes" : "NO" }'
  echo "(throughput ratios, from the median wall times)"
  if [ -n "$ir_enc_one" ]; then
    awk -v e0="$ir_enc_tool" -v e1="$ir_enc_one" -v d0="$ir_dec_tool" -v d1="$ir_dec_one" 'BEGIN {
      printf "instructions, --threads=1 / no option (1,000 documents): encode %.4f, decode %.4f\n",
        e1 / e0, d1 / d0 }'
  fi
  echo
  awk -v a="$peak_1k" -v b="$peak_100k" 'BEGIN {
    printf "peak memory, zarnex --encode --lines: 1,000 lines %d KiB, 100,000 lines %d KiB (x%.3f)\n", a, b, b / a }'
  echo
  printf 'one document, median of %s runs x 3 rounds:\n' "$single_runs"
  printf '  %-46s %9s %9s %12s %s\n' "" "wall ms" "cpu ms" "instructions" "(wall ratios)"
  # shellcheck disable=SC2086  # the lists of times
  base_wall=$(median ${one_wall[0]})
  for i in "${!one_programs[@]}"; do
    # shellcheck disable=SC2086
    wall=$(median ${one_wall[$i]}) cpu=$(median ${one_cpu[$i]})
    awk -v n="${one_names[$i]}" -v w="$wall" -v c="$cpu" -v ir="${one_ir[$i]:-}" \
      -v t="$base_wall" -v i="$i" 'BEGIN {
      printf "  %-46s %9.3f %9.3f %12s", n, w * 1e3, c * 1e3, ir == "" ? "-" : ir
      if (i >= 2) printf "   encoding / it = %.2f", t / w
      printf "\n" }'
  done
  awk -v s="$(stat -c %s "$zarnex")" 'BEGIN { printf "  binary size: zarnex %.2f MB\n", s / 1e6 }'
} | tee "$work/results.txt"
