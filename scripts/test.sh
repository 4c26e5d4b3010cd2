#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings on and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset default
cmake --build --preset default
ctest --preset default
