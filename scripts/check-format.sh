#!/usr/bin/env bash
# Checks that every C++ source of the tree is formatted as .clang-format says, or with --fix
# formats them. The arguments of the assertion and capture macros are left as written (see
# .clang-format): their source text is the message a failure carries.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.hpp' '*.h' ':!:tests/vectors/**')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
else
  clang-format --dry-run -Werror "${files[@]}"
fi
