#!/usr/bin/env bash
# Fails when clang-format 16 would change a tracked C++ source, listing each place it
# would change; the style is the .clang-format at the repository's root. Sources are
# the tracked files matching the globs below, wherever they sit (engine, apps, sdk,
# tests, bench, fuzz). The configure templates (*.cpp.in) are not among them: they
# become C++ only once the configure fills their @NAME@ placeholders, which the
# formatter would split.
#
#   scripts/check-format.sh               every tracked source
#   scripts/check-format.sh apps/hub      only the sources under these paths
#
# To bring a file to the style: clang-format-16 -i <file>
set -euo pipefail
cd "$(dirname "$0")/.."

formatter=${CLANG_FORMAT:-clang-format-16}
if ! command -v "$formatter" >/dev/null; then
    echo "check-format: $formatter not found (scripts/install-deps.sh installs it)" >&2
    exit 2
fi

globs=('*.cpp' '*.h' '*.hpp')
paths=("$@")
if [ ${#paths[@]} -eq 0 ]; then
    paths=(.)
fi
pathspecs=()
for path in "${paths[@]}"; do
    for glob in "${globs[@]}"; do
        pathspecs+=(":(glob)${path%/}/**/${glob}")
    done
done

mapfile -d '' files < <(git ls-files -z -- "${pathspecs[@]}")
if [ ${#files[@]} -eq 0 ]; then
    echo "check-format: no C++ sources under ${paths[*]}" >&2
    exit 2
fi

# ORVANE_JOBS caps the parallel runs when several builds share one machine.
jobs=${ORVANE_JOBS:-$(nproc)}
if printf '%s\0' "${files[@]}" |
    xargs -0 -n 50 -P "$jobs" "$formatter" --dry-run --Werror --style=file; then
    echo "check-format: ${#files[@]} files keep the house style"
else
    echo "check-format: the files above differ from the house style (clang-format-16 -i <file> fixes them)" >&2
    exit 1
fi
