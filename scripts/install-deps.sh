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
  doxygen
  # The tool's tests: man renders its page, xxd writes binary signatures.
  man-db groff-base xxd
  clang
  python3 python3-dev pybind11-dev python3-pytest python3-ecdsa python3-cryptography
  python3-setuptools python3-wheel python3-pip python3-build python3-venv mypy
)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
updated=0
install() {
  echo "install-deps: installing $*" >&2
  export DEBIAN_FRONTEND=noninteractive
  if [ $updated -eq 0 ]; then
    "${sudo[@]}" apt-get update -qq >/dev/null
    updated=1
  fi
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}

missing=()
for p in "${packages[@]}"; do installed "$p" || missing+=("$p"); done
[ ${#missing[@]} -eq 0 ] || install "${missing[@]}"

# libFuzzer and the sanitizers' runtime, of the installed clang's own version (Debian packages
# it apart from the compiler, one package per version).
clang_major=$(clang -dumpversion | cut -d. -f1)
installed "libclang-rt-$clang_major-dev" || install "libclang-rt-$clang_major-dev"
