#!/usr/bin/env bash
# Lists every command of the vorn binary $1, one per line ("key new"), from its own help,
# so that the man page and the completion's test follow the commands without a copy.
set -euo pipefail
vorn=$1
subcommands() { "$vorn" "$@" --help | sed -n '/^Commands:/,/^$/p' | awk 'NR > 1 && NF {print $1}'; }
for word in $(subcommands); do
  inner=$(subcommands "$word")
  if [ -z "$inner" ]; then echo "$word"; else for w in $inner; do echo "$word $w"; done; fi
done
