#!/usr/bin/env bash
# Writes the man page $1 as $2 in plain ASCII: every other character becomes groff's
# \[uXXXX], which man renders in any locale (as the character, or as its ASCII stand-in)
# instead of guessing the file's encoding.
set -euo pipefail
LC_ALL=C.UTF-8 perl -CSD -pe 's/([^\x00-\x7f])/sprintf("\\[u%04X]", ord($1))/ge' "$1" >"$2"
