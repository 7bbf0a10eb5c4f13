#!/usr/bin/env bash
# Writes the help2man include file $3 for the vorn binary $1: a COMMANDS section with the
# help of every command, the EXIT STATUS section from the binary's own table, and the
# sections of $2 (EXAMPLES, FILES, ENVIRONMENT).
set -euo pipefail
vorn=$1
here=$(dirname "$0")
exec >"$3"
# Roff reads a leading dot or quote as a request; a backslash as an escape.
roff() { sed -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"; }
echo "[COMMANDS]"
while read -r command; do
  echo ".SS \"vorn $command\""
  echo ".nf"
  "$vorn" $command --help | roff
  echo ".fi"
done < <(bash "$here/commands.sh" "$vorn")
echo "[EXIT STATUS]"
# The table at the end of the help: "  N  meaning", continued on indented lines.
"$vorn" --help | sed -n '/^Exit status:$/,$p' | tail -n +2 | roff |
  awk '/^  [0-9] / { print ".TP"; print ".B " $1; sub(/^  [0-9]  /, ""); print; next }
       { sub(/^ +/, ""); print }'
cat "$2"
