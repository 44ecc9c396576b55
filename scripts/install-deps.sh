#!/usr/bin/env bash
# Installs every Debian package the engine, its tests and benchmarks need.
# Idempotent: runs apt only for packages that are missing.
set -euo pipefail

packages=(
  # build tools
  cmake ninja-build g++ pkg-config ccache
  # application framework
  qt6-base-dev qt6-svg-dev
  # engine libraries
  libglm-dev nlohmann-json3-dev libfmt-dev liblua5.4-dev librecast-dev
  libstb-dev libtinygltf-dev libbullet-dev libopenal-dev libsndfile1-dev
  libsodium-dev libssl-dev libzip-dev
  # Vulkan and shaders (lavapipe is the software device used by tests)
  libvulkan-dev vulkan-validationlayers mesa-vulkan-drivers glslang-tools spirv-tools
  # tests, benchmarks, fuzzing
  libgtest-dev libgmock-dev libbenchmark-dev libmeshoptimizer-dev libassimp-dev
  xvfb xauth libxcb1-dev fonts-dejavu-core clang-16 libclang-rt-16-dev llvm-16
  # source style (scripts/check-format.sh)
  clang-format-16
)

missing=()
for p in "${packages[@]}"; do
  if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
