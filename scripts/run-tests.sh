#!/usr/bin/env bash
# Configures, builds and runs the whole test suite: the source style check, the
# release build with warnings as errors ("ci" preset), the threaded suites under
# ThreadSanitizer, and in one build under AddressSanitizer and
# UndefinedBehaviorSanitizer the suites of the libraries that read outside input with
# the fuzz programs. Prints how long each step took, so
# their growth stays visible.
#
#   scripts/run-tests.sh                  every group
#   scripts/run-tests.sh asan tsan        only these groups (release, tsan, asan)
set -euo pipefail
cd "$(dirname "$0")/.."

groups=("$@")
if [ ${#groups[@]} -eq 0 ]; then
    groups=(release tsan asan)
fi
for group in "${groups[@]}"; do
    case $group in
    release | tsan | asan) ;;
    *) echo "unknown group '$group' (release, tsan, asan)" >&2; exit 2 ;;
    esac
done
wanted() { [[ " ${groups[*]} " == *" $1 "* ]]; }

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
    local cpu=$((($(cpu_centiseconds) - cpu_start + 50) / 100))
    echo "== ${name}: $((SECONDS - start)) s, CPU ${cpu} s"
    summary+=("$(printf '%-16s %6d s %8d s' "$name" $((SECONDS - start)) "$cpu")")
}
summary=()
run_start=$SECONDS

# The suites that run threads, under ThreadSanitizer. Only their test programs are
# built. One line per suite: "<test target> <regular expression of its test names>".
tsan_suites=(
    "orvane_core_tests ^JobSystem\."
    "orvane_scene_tests ^(Registry|View|StorageWalk|ComponentType)\."
    "orvane_scene_tests ^(ParticleDeterminism|TerrainCache)\."
    "orvane_assets_tests ^Asset(Library|LibraryMaterials|Requests|Slot)\."
    "orvane_launcher_tests ^EditorInstallThreads\."
    "orvane_appcommon_tests ^AppContextTest\."
    "orvane_renderer_tests ^RenderGraph\."
    "orvane_renderer_tests ^RenderContextHandover\."
    "orvane_renderer_tests ^Environment(Prefilter|Preparation|CacheTest)\."
    "orvane_renderer_tests ^DrawGatheringTest\."
    "orvane_renderer_tests ^ShadowCasterCullingTest\."
    "orvane_runtime_tests ^LuaWatchdog\."
)
# The libraries whose THREADED suites all run under ThreadSanitizer, picked by label
# rather than by name: "<library> <its test program>" (the library is also its CTest
# label). A session's hosts and guests run threads of their own in most of its suites.
tsan_libraries=(
    "orvane_collab orvane_collab_tests"
)

# The libraries that read outside input (files, images, scenes, feeds, session
# frames), and the editor, whose undo history keeps and replays scene changes: their
# whole suites run under AddressSanitizer and UndefinedBehaviorSanitizer and only
# there, so the release build leaves their test programs out; and the test that the
# test programs of this build keep their Vulkan drivers loaded, which only it has. One
# line per library: "<library> <its test programs>" (the library is also its CTest
# label), or per program that has a label of its own (orvane_tests' LABEL): "<label>
# <program>".
asan_suites=(
    "orvane_core orvane_core_tests orvane_core_exit_with_running_job"
    "orvane_assets orvane_assets_tests"
    "orvane_scene orvane_scene_tests"
    "orvane_project orvane_project_tests"
    "orvane_runtime orvane_runtime_tests"
    "orvane_launcher orvane_launcher_tests orvane_launcher_release_key_tests"
    "orvane_collab orvane_collab_tests"
    "orvane_editor orvane_editor_tests orvane_editor_key_tests"
    "orvane_appcommon_scripts orvane_appcommon_script_tests"
    "orvane_editor_scripts orvane_editor_script_tests"
    "orvane_test_support orvane_test_vulkan_anchor_tests"
)

tsan_targets=()
tsan_tests=()
for suite in "${tsan_suites[@]}"; do
    read -r target tests <<<"$suite"
    tsan_targets+=("$target")
    tsan_tests+=("$tests")
done
tsan_regex=$(IFS='|'; echo "${tsan_tests[*]}")
tsan_whole=()
for library in "${tsan_libraries[@]}"; do
    read -r label target <<<"$library"
    tsan_whole+=("$label")
    tsan_targets+=("$target")
done
tsan_labels="^($(IFS='|'; echo "${tsan_whole[*]}"))\$"
# The chosen suites by name, then the whole libraries by label.
tsan_test() {
    ctest --preset tsan -j "$jobs" --output-on-failure -R "$tsan_regex"
    ctest --preset tsan -j "$jobs" --output-on-failure -L "$tsan_labels"
}

asan_libraries=()
asan_targets=()
for suite in "${asan_suites[@]}"; do
    read -r library targets <<<"$suite"
    asan_libraries+=("$library")
    read -r -a targets <<<"$targets"
    asan_targets+=("${targets[@]}")
done
asan_labels="^($(IFS='|'; echo "${asan_libraries[*]}"))\$"
asan_and_fuzz_labels="^($(IFS='|'; echo "${asan_libraries[*]}")|fuzz)\$"

# The sanitizer builds' debug information: their reports need only line tables, and
# -O1 -g1 compiles about 30% faster than the presets' full -g. CI asks for it
# (.ci/run); without the variable, the presets' flags stand.
sanitizer_flags=()
if [ -n "${ORVANE_SANITIZER_DEBUG_FLAGS:-}" ]; then
    sanitizer_flags=("-DCMAKE_CXX_FLAGS_DEBUG=${ORVANE_SANITIZER_DEBUG_FLAGS}" "-DCMAKE_C_FLAGS_DEBUG=${ORVANE_SANITIZER_DEBUG_FLAGS}")
fi

# Release with warnings as errors: every library, program, benchmark (compiled, never
# run here) and header check, and every suite but those left to the ASan build.
# (Given to the build too, in case it configures again.)
release_env=(env ORVANE_TESTS_RUN_ELSEWHERE="${asan_libraries[*]}")

# The release and ASan suites run each test program as two processes that share its
# tests (ORVANE_TEST_PROCESSES), not one process per test: the start-up of a process
# (Qt, the sanitizer's) cost more than most tests. A failure is named in the output.
# The TSan step picks single suites by test name, so their tests keep a process each;
# the libraries it runs whole share two processes per program like the others.
per_program=(-DORVANE_TEST_PROCESSES=2)
tsan_per_program=(-DORVANE_TEST_PROCESSES=2 "-DORVANE_TEST_PROCESS_LABELS=$(IFS=';'; echo "${tsan_whole[*]}")")

if wanted release; then
    # The house style first: a file the formatter would change fails the run at once.
    step format scripts/check-format.sh
    step configure "${release_env[@]}" cmake --preset ci "${per_program[@]}"
    step build "${release_env[@]}" cmake --build --preset ci -j "$jobs"
    step test ctest --preset ci -j "$jobs" --output-on-failure -LE "$asan_labels"
fi

if wanted tsan; then
    step tsan-configure cmake --preset tsan "${sanitizer_flags[@]}" "${tsan_per_program[@]}"
    step tsan-build cmake --build --preset tsan -j "$jobs" --target "${tsan_targets[@]}"
    step tsan-test tsan_test
fi

# The sanitizer suites and the libFuzzer programs under fuzz/ (each run for a fixed
# number of inputs) come from one clang build with ASan and UBSan, so the libraries
# they share compile once. Without clang 16 and its libFuzzer, g++'s sanitizers run
# the suites and no fuzz program runs.
if wanted asan; then
    if command -v clang++-16 >/dev/null && [ -e "$(clang++-16 -print-file-name=libclang_rt.fuzzer-x86_64.a)" ]; then
        step asan-configure cmake --preset asan-fuzz "${sanitizer_flags[@]}" "${per_program[@]}"
        step asan-build cmake --build --preset asan-fuzz -j "$jobs" --target "${asan_targets[@]}" orvane_fuzzers
        step asan-test ctest --preset asan-fuzz -j "$jobs" --output-on-failure -L "$asan_and_fuzz_labels"
    else
        echo "== fuzz: skipped (clang++-16 with libFuzzer is not installed)"
        step asan-configure cmake --preset asan "${sanitizer_flags[@]}" "${per_program[@]}"
        step asan-build cmake --build --preset asan -j "$jobs" --target "${asan_targets[@]}"
        step asan-test ctest --preset asan -j "$jobs" --output-on-failure -L "$asan_labels"
    fi
fi

record_cpu
echo "== steps (wall, CPU), on ${jobs} parallel jobs:"
printf '   %s\n' "${summary[@]}"
echo "== total: $((SECONDS - run_start)) s, CPU $((($(cpu_centiseconds) + 50) / 100)) s"
