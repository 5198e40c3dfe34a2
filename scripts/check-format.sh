#!/usr/bin/env bash
# Checks that every C and C++ source of the tree is formatted as .clang-format says, naming the
# files that differ. With --fix, formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
format=clang-format-14
if ! command -v "$format" >/dev/null || ! "$format" --dump-config >/dev/null; then
  echo "check-format: $format cannot read .clang-format (scripts/setup.sh installs it)" >&2
  exit 1
fi

sources() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp'
  else
    find . -path ./build -prune -o -type f \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' \
      -o -name '*.h' -o -name '*.hpp' \) -print0
  fi
}

if [ "${1:-}" = "--fix" ]; then
  sources | xargs -0 -r "$format" -i
  exit 0
fi

# clang-format names each file that differs in its "code should be clang-formatted" errors.
mapfile -t differ < <(sources | xargs -0 -r -P "$(nproc)" -n 16 "$format" --dry-run --Werror 2>&1 |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)

if [ ${#differ[@]} -gt 0 ]; then
  echo "check-format: ${#differ[@]} file(s) differ from .clang-format:" >&2
  printf '  %s\n' "${differ[@]}" >&2
  echo "check-format: format them with: scripts/check-format.sh --fix" >&2
  echo "  (or: $format -i FILE...)" >&2
  exit 1
fi
