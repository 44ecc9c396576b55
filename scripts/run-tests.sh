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
