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

# One script that runs the commands in order, with a marker before each one's output.
: >script
: >expected
n=0
while IFS= read -r text; do
  if [[ $text == '$ '* ]]; then
    n=$((n + 1))
    printf 'echo "@@ %d"\n%s\n' $n "${text#\$ }" >>script
    printf '@@ %d\n' $n >>expected
  else
    printf '%s\n' "$text" >>expected
  fi
done <walkthrough
bash script >actual 2>stderr
expect_eq "the walkthrough writes no error" "$(cat stderr)" ""

# A line of the README as a pattern: long hex and base58 runs stand for any of their form,
# and '…' for anything.
pattern() {
  printf '%s' "$1" | sed -E -e 's/[][\.*^$+?(){}|/]/\\&/g' \
    -e 's/\b[1-9A-HJ-NP-Za-km-z]{49,51}\b/[1-9A-HJ-NP-Za-km-z]{49,51}/g' \
    -e 's/\b[0-9a-f]{16,}/[0-9a-f]+/g' -e 's/…/.*/g'
}
expect_eq "the walkthrough prints as many lines" "$(wc -l <actual)" "$(wc -l <expected)"
while IFS= read -r want <&3 && IFS= read -r got <&4; do
  if [[ $got =~ ^$(pattern "$want")$ ]]; then ok; else bad "README shows '$want', the tool prints '$got'"; fi
done 3<expected 4<actual
# What the walkthrough claims beyond the form: recovery gives the signer, import the key.
expect_eq "recover and key import give the key of alice.key" \
  "$(grep -cxF "$("$VORN" key public --secret-file alice.key)" actual)" 3
expect_eq "the digest is sha256sum's" "$(grep -c "$(printf 'transfer 10 tokens to bob' | sha256sum | cut -c1-64)" actual)" 1

finish
