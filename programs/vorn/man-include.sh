#!/usr/bin/env bash
# Writes the help2man include file $2 for the vorn binary $1: a COMMANDS section with the
# help of every command, so that vorn(1) describes each one.
set -euo pipefail
vorn=$1
here=$(dirname "$0")
exec >"$2"
echo "[COMMANDS]"
while read -r command; do
  echo ".SS \"vorn $command\""
  echo ".nf"
  # Roff reads a leading dot or quote as a request; a backslash as an escape.
  "$vorn" $command --help | sed -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
  echo ".fi"
done < <(bash "$here/commands.sh" "$vorn")
