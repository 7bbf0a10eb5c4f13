# Runs the README's walkthrough of the tool and checks what each command prints. Keys, the
# digests and signatures of random keys, and commitments are checked by their form; every
# other line must be as the README shows it.
# Usage: readme.sh VORN README
. "$(dirname "$0")/lib.sh"
readme=${2:?README.md}
cd "$TMP"
export PATH=$(cd "$(dirname "$VORN")" && pwd):$PATH

awk '/^## The `vorn` tool/ {f = 1} f && /^```console/ {b = 1; next} b && /^```/ {exit} b' \
  "$readme" >walkthrough
expect_eq "the README has a walkthrough" "$([ -s walkthrough ] && echo yes)" yes

run_walkthrough "the README" walkthrough
# What the walkthrough claims beyond the form: recovery gives the signer, import the key.
expect_eq "recover and key import give the key of alice.key" \
  "$(grep -cxF "$("$VORN" key public --secret-file alice.key)" actual)" 3
expect_eq "the digest is sha256sum's" "$(grep -c "$(printf 'transfer 10 tokens to bob' | sha256sum | cut -c1-64)" actual)" 1

# The exit-status tables of the README and of docs/cli.md are the help's, row for row.
squeeze() { tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }
# exit_table FILE HEADER: the rows of the first table after the line that starts with HEADER.
exit_table() {
  awk -v h="$2" 'index($0, h) == 1 {t = 1; next} t && /^\|---/ {next} t && /^\|/ {print}
                 t && !/^\|/ {exit}' "$1" | sed -E 's/^\| ([0-9]) \| (.*) \|$/\1 \2/' | squeeze
}
help_table=$("$VORN" --help | sed -n '/^Exit status:$/,$p' | tail -n +2 | squeeze)
expect_eq "the README's exit statuses are the help's" "$(exit_table "$readme" '| Exit status |')" "$help_table"
expect_eq "docs/cli.md's exit statuses are the help's" \
  "$(exit_table "$(dirname "$readme")/docs/cli.md" '| Status |')" "$help_table"

finish
