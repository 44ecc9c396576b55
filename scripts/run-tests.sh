#!/usr/bin/env bash
# Configures, builds and runs the whole test suite with the "ci" preset.
# Prints how long each step took, so their growth stays visible.
set -euo pipefail
cd "$(dirname "$0")/.."

# ORVANE_JOBS caps parallel compiles when several builds share one machine.
jobs=${ORVANE_JOBS:-$(nproc)}
# Wall times swing with the machine's load; the CPU time (user and system, of every
# process the step ran) shows what the step itself costs.
cpu_file=$(mktemp)
trap 'rm -f "$cpu_file"' EXIT
record_cpu() { times >"$cpu_file"; }  # not in a subshell: it reports this shell's children
cpu_centiseconds() {
  awk 'NR == 2 { split($0, t, /[ms ]+/); printf "%d\n", (t[1] * 60 + t[2] + t[3] * 60 + t[4]) * 100 }' "$cpu_file"
}
step() {
  local name=$1
  shift
  local start=$SECONDS cpu_start
  record_cpu
  cpu_start=$(cpu_centiseconds)
  "$@"
  record_cpu
  echo "== ${name}: $((SECONDS - start)) s, CPU $((($(cpu_centiseconds) - cpu_start + 50) / 100)) s"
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
    "orvane_scene_tests ^(ParticleDeterminism|TerrainCache)\."
    "orvane_assets_tests ^Asset(Library|LibraryMaterials|Requests|Slot)\."
    "orvane_launcher_tests ^EditorInstallThreads\."
    "orvane_renderer_tests ^RenderGraph\."
    "orvane_renderer_tests ^Environment(Prefilter|Preparation|CacheTest)\."
    "orvane_renderer_tests ^DrawGatheringTest\."
    "orvane_renderer_tests ^ShadowCasterCullingTest\."
    "orvane_runtime_tests ^LuaWatchdog\."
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

# The suites of the libraries that read outside input (files, images, scenes, feeds,
# session frames) and of the editor, whose undo history keeps and replays scene
# changes, again under AddressSanitizer and UndefinedBehaviorSanitizer. Only their
# test programs are built; their tests are picked by label. A library joins with its
# label and targets.
asan_targets=(orvane_core_tests orvane_core_exit_with_running_job orvane_assets_tests orvane_scene_tests orvane_project_tests
              orvane_runtime_tests orvane_launcher_tests orvane_launcher_release_key_tests orvane_collab_tests
              orvane_editor_tests)
asan_labels='^orvane_(core|assets|scene|project|runtime|launcher|collab|editor)$'
step asan-configure cmake --preset asan
step asan-build cmake --build --preset asan -j "$jobs" --target "${asan_targets[@]}"
step asan-test ctest --preset asan -j "$jobs" --output-on-failure -L "$asan_labels"

# The libFuzzer programs under fuzz/, each for a fixed number of inputs under ASan and
# UBSan, when clang 16 and its libFuzzer are installed.
if command -v clang++-16 >/dev/null && [ -e "$(clang++-16 -print-file-name=libclang_rt.fuzzer-x86_64.a)" ]; then
    step fuzz-configure cmake --preset fuzz
    step fuzz-build cmake --build --preset fuzz -j "$jobs"
    step fuzz-test ctest --preset fuzz -j "$jobs" --output-on-failure
else
    echo "== fuzz: skipped (clang++-16 with libFuzzer is not installed)"
fi
