#!/usr/bin/env bash
# Configures, builds and runs the whole test suite with the "ci" preset.
# Prints how long each step took, so their growth stays visible.
set -euo pipefail
cd "$(dirname "$0")/.."

# ORVANE_JOBS caps parallel compiles when several builds share one machine.
jobs=${ORVANE_JOBS:-$(nproc)}
step() {
  local name=$1
  shift
  local start=$SECONDS
  "$@"
  echo "== ${name}: $((SECONDS - start)) s"
}

step configure cmake --preset ci
step build cmake --build --preset ci -j "$jobs"
step test ctest --preset ci -j "$jobs" --output-on-failure

# The suites that run threads, again under ThreadSanitizer. Only their test programs
# are built. One entry per suite: "<test target> <regular expression of its test names>".
# Add a suite by adding its line.
tsan_suites=(
    "orvane_core_tests ^JobSystem\."
    "orvane_scene_tests ^(Registry|View|StorageWalk|ComponentType)\."
)
tsan_targets=()
tsan_tests=()
for suite in "${tsan_suites[@]}"; do
    read -r target tests <<<"$suite"
    tsan_targets+=("$target")
    tsan_tests+=("$tests")
done
tsan_regex=$(IFS='|'; echo "${tsan_tests[*]}")
step tsan-configure cmake --preset tsan
step tsan-build cmake --build --preset tsan -j "$jobs" --target "${tsan_targets[@]}"
step tsan-test ctest --preset tsan -j "$jobs" --output-on-failure -R "$tsan_regex"
