#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarking need.
# Idempotent: prints nothing and changes nothing when every package is present.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  libssl-dev openssl
  libsecp256k1-dev
  libboost-dev
  libgtest-dev libgmock-dev
  libbenchmark-dev
  valgrind clang-format
  libcli11-dev nlohmann-json3-dev help2man
  # The tool's tests: man renders its page, xxd writes binary signatures.
  man-db groff-base xxd
  clang libclang-rt-14-dev
  python3 python3-dev pybind11-dev python3-pytest python3-ecdsa python3-cryptography
  python3-setuptools python3-wheel python3-pip python3-build python3-venv mypy
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq >/dev/null
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
