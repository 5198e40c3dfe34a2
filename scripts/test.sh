#!/usr/bin/env bash
# Checks the sources' formatting, builds everything and runs the whole test suite: every
# GoogleTest and `node --test` file under ctest, then the native unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/check-format.sh
scripts/build.sh default
ctest --preset default
scripts/build.sh sanitize
ctest --preset sanitize
