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

finish
