# The man page and the bash completion against the binary's own command table: every
# command in both, each command's options and no other in the completion, the values the
# tool takes, files only where it takes a file; a man page that renders every character in
# any locale, with its sections, its exit statuses as the help states them, and examples
# that run as shown.
# Usage: manual.sh VORN MAN_PAGE COMPLETION COMMANDS_SCRIPT
. "$(dirname "$0")/lib.sh"
man=${2:?man page}
completion=${3:?completion script}
commands=$(bash "${4:?commands.sh}" "$VORN")
expect_eq "the binary has commands" "$([ "$(printf '%s\n' "$commands" | wc -l)" -gt 20 ] && echo yes)" yes
cd "$TMP"

# ---- the man page -------------------------------------------------------------------------
render() { LC_ALL=$1 MANWIDTH=200 man -l "$man" 2>&1; }
render C >man.ascii
render C.UTF-8 >man.utf8
for locale in ascii utf8; do
  if grep -q '??' man.$locale; then bad "vorn(1) shows ?? in the $locale rendering: $(grep -m1 '??' man.$locale)"; else ok; fi
  for section in NAME SYNOPSIS DESCRIPTION COMMANDS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES; do
    if grep -qx "$section" man.$locale; then ok; else bad "vorn(1) lacks the section $section"; fi
  done
done
# The page itself is ASCII: its other characters are groff's escapes, so that no reader has
# to guess its encoding.
expect_eq "vorn(1) is ASCII" "$(LC_ALL=C grep -c -P '[^\x00-\x7f]' "$man")" 0
# Each help line with a character beyond ASCII is in the UTF-8 rendering as the help has it.
while read -r command; do
  if grep -qF ".SS \"vorn $command\"" "$man"; then ok; else bad "vorn(1) lacks vorn $command"; fi
  # Every command's help ends with its own words under the options.
  footer=$("$VORN" $command --help | awk 'f && NF {print} /^Options:$/ {o = 1} o && /^$/ {f = 1}')
  if [ "$(printf '%s' "$footer" | wc -w)" -gt 10 ] && [[ $footer != *"Text forms:"* ]]; then ok; else
    bad "vorn $command --help has no words of its own under its options"
  fi
  "$VORN" $command --help | LC_ALL=C.UTF-8 grep -P '[^\x00-\x7f]' | while IFS= read -r text; do
    word=$(printf '%s' "$text" | LC_ALL=C.UTF-8 grep -oP '\S*[^\x00-\x7f]\S*' | head -1)
    grep -qF -- "$word" man.utf8 || echo "vorn(1) renders '$word' of vorn $command --help otherwise"
  done >unrendered
  if [ -s unrendered ]; then bad "$(cat unrendered)"; else ok; fi
done <<<"$commands"
# EXIT STATUS is the help's table.
squeeze() { tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }
expect_eq "vorn(1) EXIT STATUS is the help's" \
  "$(sed -n '/^EXIT STATUS$/,/^[A-Z]/p' man.utf8 | sed '1d;$d' | sed 's/-$//' | squeeze | sed 's/\([a-z]\)- \([a-z]\)/\1\2/g')" \
  "$("$VORN" --help | sed -n '/^Exit status:$/,$p' | tail -n +2 | squeeze)"
# The examples run as shown.
sed -n '/^EXAMPLES$/,/^vorn [0-9]/p' man.utf8 | sed 's/^       //' | grep -v '^EXAMPLES$' |
  awk '/^\$ / {b = 1} b && /^$/ {b = 0} b' >examples
expect_eq "vorn(1) has examples" "$(grep -c '^\$ ' examples)" 11
PATH=$(cd "$(dirname "$VORN")" && pwd):$PATH run_walkthrough "vorn(1)" examples
expect_eq "the example's encrypted file opens with openssl" \
  "$(openssl pkey -in alice.pem -passin file:passphrase -pubout | "$VORN" key import)" \
  "$("$VORN" key public --secret-file alice.key)"

# ---- the completion -----------------------------------------------------------------------
mkdir completing
cd completing
. "$completion"
# complete WORDS...: what the completion offers for the last word, sorted, on one line.
complete_words() {
  COMP_WORDS=(vorn "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _vorn
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}
# The options of a command's help, sorted, on one line; and the type name each takes.
help_options() {
  "$VORN" $1 --help | sed -n '/^Options:$/,/^$/p' | grep -oE '^  -[^ ]+' | tr ',' '\n' |
    sed 's/^ *//' | sort | tr '\n' ' ' | sed 's/ $//'
}
option_type() {
  "$VORN" $1 --help | sed -n '/^Options:$/,/^$/p' | grep -E "^  (-.,)?$2( |$)" |
    awk '{print $2}' | grep -E '^[A-Z]+$'
}

expect_eq "completes the commands" "$(complete_words '')" \
  "$("$VORN" --help | sed -n '/^Commands:$/,/^$/p' | awk 'NR > 1 && NF {print $1}' | sort | tr '\n' ' ' | sed 's/ $//')"
expect_eq "completes key ex" "$(complete_words key ex)" export
touch a-file
while read -r command; do
  set -- $command
  expect_eq "vorn $command: the completion offers its options" "$(complete_words "$@" -)" \
    "$(help_options "$command")"
  # An option's value: its listed values (checked below), a file, or nothing to offer.
  for option in $(help_options "$command"); do
    type=$(option_type "$command" "$option")
    [ -z "$type" ] && continue
    offered=$(complete_words "$@" "$option" '')
    case $type in
      PATH | FILE | KEY) expect_eq "vorn $command $option offers files" "$offered" a-file ;;
      CURVE | FORM | TYPE) [ -n "$offered" ] && ok || bad "vorn $command $option offers no values" ;;
      *) expect_eq "vorn $command $option offers nothing" "$offered" "" ;;
    esac
  done
done <<<"$commands"
# The listed values are the ones the tool takes; each offered value is taken.
secret=0000000000000000000000000000000000000000000000000000000000000005
while IFS='|' read -r words values run; do
  eval "w=($words)"
  expect_eq "vorn $words offers" "$(complete_words "${w[@]}" '')" "$values"
  for v in $values; do
    said=$(printf '%s\n' $secret | eval "\"\$VORN\" ${run//@/$v}" 2>&1 >/dev/null)
    if [[ $said != *"must be"* ]]; then ok; else bad "vorn $words offers $v, which the tool refuses: $said"; fi
  done
done <<'TABLE'
key new --curve|k1 r1|key new --curve @
sign --curve|k1 r1|sign --curve @ --digest $secret
key public --format|der hex hex65 pem text|key public --format @
key export --format|der pem|key export --format @
key export --type|pkcs8 sec1|key export --format pem --type @
key import --format|der pem text|key import --format @ -
hash|ripemd160 sha256 sha512|hash @
TABLE
expect_eq "hash ALGORITHM then a file" "$(complete_words hash sha256 '')" a-file
expect_eq "files after --" "$(complete_words hash sha256 -- '')" a-file
expect_eq "no files for a name" "$(complete_words name '')" ""
expect_eq "no files for a digest" "$(complete_words sign --digest '')" ""
expect_eq "a value after =" "$(complete_words key new --curve = r)" r1
expect_eq "an option's value is not an argument" "$(complete_words hash --json sha256 '')" a-file

finish
