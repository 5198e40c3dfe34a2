#!/usr/bin/env bash
# Builds everything and runs the demo host.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh default
exec node demo/main.mjs build/default
