#!/usr/bin/env bash
# Installs the Debian packages the build and tests need (only those missing),
# then configures and builds the project into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

# shellcheck source=scripts/packages.sh
source scripts/packages.sh
install_missing_packages "${build_packages[@]}" "${test_packages[@]}"

build_type="${BUILD_TYPE:-RelWithDebInfo}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$build_type" >/dev/null
cmake --build build -j"$(nproc)"
