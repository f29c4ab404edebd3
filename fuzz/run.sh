#!/usr/bin/env bash
# Runs the fuzz targets of a libFuzzer build (TRAKKER_FUZZ=ON) one after
# another, each for the given number of seconds.
#   fuzz/run.sh BUILD_DIR [SECONDS] [TARGET...]
# A target starts from its corpus in BUILD_DIR/corpus/TARGET (kept between
# runs; new inputs go there), the seeds of make_seeds.sh and the inputs of
# fuzz/regressions/TARGET. Whatever it finds (crash, leak, timeout, memory
# limit) is copied to fuzz/regressions/TARGET, where the test suite replays
# it, and the script fails once every target has run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
seconds=${2:-60}
shift $(($# < 2 ? $# : 2))

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in "$here"/*_fuzz.cpp; do
    name=$(basename "$source" .cpp)
    targets+=("${name%_fuzz}")
  done
fi

"$here/make_seeds.sh" "$build/cmd/trakker/trakker" "$build/seeds"
mkdir -p "$build/logs"
failed=()
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  artifacts=$build/artifacts/$target
  regressions=$here/regressions/$target
  log=$build/logs/$target.log
  # A target without seeds of its own starts from its corpus and regressions.
  mkdir -p "$corpus" "$artifacts" "$build/seeds/$target"
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -report_slow_units=1
    -print_final_stats=1 -close_fd_mask=3 -artifact_prefix="$artifacts/")
  [ -f "$here/dicts/$target.dict" ] && options+=(-dict="$here/dicts/$target.dict")
  inputs=("$corpus" "$build/seeds/$target")
  [ -d "$regressions" ] && inputs+=("$regressions")

  status=0
  "$build/fuzz/${target}_fuzz" "${options[@]}" "${inputs[@]}" >"$log" 2>&1 || status=$?
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  coverage=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -n 1 | grep -oE 'cov: [0-9]+ ft: [0-9]+' || true)
  slowest=$(sed -n 's/^Slowest unit: \([0-9]*\) s.*/\1/p' "$log" | sort -n | tail -n 1)
  echo "$target: ${executions:-?} runs, ${coverage:-no coverage figures}, corpus $(ls "$corpus" | wc -l) inputs${slowest:+, slowest input ${slowest} s}"
  if [ "$status" -ne 0 ]; then
    failed+=("$target")
    for found in "$artifacts"/crash-* "$artifacts"/leak-* "$artifacts"/timeout-* "$artifacts"/oom-*; do
      [ -e "$found" ] || continue
      mkdir -p "$regressions"
      cp "$found" "$regressions/"
      echo "  found: fuzz/regressions/$target/$(basename "$found")"
    done
    { grep -E 'ERROR|SUMMARY' "$log" || tail -n 3 "$log"; } | head -n 5 | sed 's/^/  /'
    echo "  log: $log"
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found problems in: ${failed[*]}" >&2
  exit 1
fi
