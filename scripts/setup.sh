#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need, and nothing when all are
# present. Safe to run again and again; quick when nothing is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config git
  libssl-dev nlohmann-json3-dev libutf8proc-dev libplist-dev libexpected-dev
  libgtest-dev libgmock-dev
  libespeak-ng-dev
  clang-format-14
  e2fsprogs util-linux
  ca-certificates librsvg2-bin
)
# Node.js with its headers: the machine's own when it has one, Debian's otherwise.
if ! command -v node >/dev/null 2>&1; then
  packages+=(nodejs)
fi
if ! [ -f /usr/include/node/node_api.h ] && ! [ -f /usr/local/include/node/node_api.h ]; then
  packages+=(libnode-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
