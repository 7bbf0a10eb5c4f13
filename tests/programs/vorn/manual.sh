# The man page and the bash completion list every command the binary has.
# Usage: manual.sh VORN MAN_PAGE COMPLETION COMMANDS_SCRIPT
. "$(dirname "$0")/lib.sh"
man=${2:?man page}
completion=${3:?completion script}
commands=$(bash "${4:?commands.sh}" "$VORN")
expect_eq "the binary has commands" "$([ "$(printf '%s\n' "$commands" | wc -l)" -gt 20 ] && echo yes)" yes

while read -r command; do
  if grep -qF ".SS \"vorn $command\"" "$man"; then ok; else bad "vorn(1) lacks vorn $command"; fi
  set -- $command
  if [ $# == 1 ]; then list=top; else list=$1; fi
  word=${2:-$1}
  if grep -E "^ *local $list=\"" "$completion" | grep -qw -- "$word"; then ok; else
    bad "the completion lacks vorn $command"
  fi
done <<<"$commands"

# The completion completes the words and asks the binary for a command's options.
PATH=$(dirname "$VORN"):$PATH
. "$completion"
COMP_WORDS=(vorn key ex)
COMP_CWORD=2
_vorn
expect_eq "completes key ex" "${COMPREPLY[*]}" export
COMP_WORDS=(vorn key export --ty)
COMP_CWORD=3
_vorn
expect_eq "completes key export --ty" "${COMPREPLY[*]}" --type

finish
