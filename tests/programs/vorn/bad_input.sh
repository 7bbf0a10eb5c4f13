# Bad usage and bad input: exit status 2, one line on standard error that names the input,
# and never a secret or the committed value in it.
. "$(dirname "$0")/lib.sh"

secret=5f3a9c0e7b1d2468ace13579bdf02468ace13579bdf02468ace13579bdf0a1b2
nonce=7777777777777777777777777777777777777777777777777777777777777777
value=987654321
digest=$(printf 'payload' | "$VORN" hash sha256)
commitment=$(echo $secret | "$VORN" commit --value $value)
proof=$(printf '%s\n%s\n' $secret $nonce | "$VORN" proof sign --commitment $commitment --value $value)
k1_sig=$(echo $secret | "$VORN" sign --digest $digest)
printf '%s' "${proof:0:200}" >"$TMP/truncated.hex"
printf 'xyz' >"$TMP/short.sig"
order=fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141

# STATUS | STANDARD INPUT (\n between lines) | WHAT STDERR SAYS (a grep -E pattern) | ARGUMENTS
while IFS='|' read -r want input pattern args; do
  eval "argv=($args)"
  eval "stdin=\"$input\""
  stdin=$(printf '%b' "$stdin")
  vorn "${argv[@]}" <<<"$stdin"
  what="vorn $args"
  expect_status "$what" "$want"
  if [ "$(printf '%s\n' "$err" | wc -l)" == 1 ] && [[ "$err" == "vorn: "* ]]; then ok; else
    bad "$what: stderr is not one 'vorn: ' line: $err"
  fi
  if printf '%s' "$err" | grep -qE -- "$pattern"; then ok; else
    bad "$what: stderr does not match '$pattern': $err"
  fi
  if printf '%s' "$err" | grep -qiE "$secret|$nonce|$value|${secret:10:16}"; then
    bad "$what: stderr repeats a secret: $err"
  else ok; fi
done <<'TABLE'
2||--key: secrets are not taken on the command line|sign --key $secret --digest $digest
2||--seed: .*standard input|key seed --seed=$secret --offset $digest
2||--blind: .*--secret-file|commit --blind $secret --value 1
2||--nonce: secrets are not taken|proof rewind --commitment $commitment --nonce $nonce $proof
2|$secret|unexpected argument \(not repeated|key public $secret
2|$secret|unknown option|sign --digest $digest --frob=$secret
2|$secret|--public: this is a private key|shared --public $secret
2|$secret|--public: not a point of P-256; is it a K1 key|shared --curve r1 --public $K1_PUB5
2||--public: not a point of secp256k1; is it an R1 key|key child --public $R1_PUB5 --offset $digest
2||--public: not a public key text \(checksum|key child --public ${K1_PUB5%?}4 --offset $digest
2|$secret|--curve: must be k1 or r1|key public --curve p256
2|$secret|--digest: not hex: .*non-hex character at position 2|sign --digest 12zz${digest:4}
2|$secret|--digest: expected 64 hex digits|sign --digest ${digest:2}
2|${secret:1}|standard input line 1: the private key is not 64 hex digits|key public
2|${secret%?}g|standard input line 1: the private key is not 64 hex digits|key public
2|$order|standard input line 1: not a secp256k1 private key|key public
2|$ZERO|standard input line 1: not a P-256 private key|key public --curve r1
2||standard input: ends before the private key|key public
2|$secret|--low-s: applies to --der signatures|sign --low-s --digest $digest
2||--signature: a compact signature is 65 bytes|recover --digest $digest --signature ${k1_sig:0:128}
2||--signature: header byte 26 |recover --digest $digest --signature 1a${k1_sig:2}
2||--signature: header byte 35 is not that of a compact signature \(27 to 34\)|recover --digest $digest --signature 23${k1_sig:2}
2||--signature: header byte 35 |verify --public $K1_PUB5 --digest $digest --signature 23${k1_sig:2}
2||--signature-file: the signature is empty|verify --public $K1_PUB5 --digest $digest --signature-file /dev/null
2||--signature-file: a compact signature is 65 bytes \(130 hex digits\), got 3 bytes|recover --digest $digest --signature-file $TMP/short.sig
2||--signature-file: cannot open it: No such file|verify --public $K1_PUB5 --digest $digest --signature-file $TMP/missing
2||--signature: cannot be given with --signature-file|verify --public $K1_PUB5 --digest $digest --signature 00 --signature-file $TMP/short.sig
2||--signature: give --signature HEX or --signature-file PATH|verify --public $K1_PUB5 --digest $digest
2||--signature: not a DER signature|verify --public $K1_PUB5 --digest $digest --signature 300602010102010100
2||PROOF: not a well-formed range proof \(100 bytes\)|proof verify --commitment $commitment ${proof:0:200}
2||PROOF: not a well-formed range proof|proof info $TMP/truncated.hex
2||PROOF: .*No such file|proof info $TMP/missing
2||--commitment: a commitment starts with 08 or 09|proof verify --commitment 02${commitment:2} $proof
2|$secret|--value: not a whole number|commit --value ${value}x
2|$secret|--value: not a whole number|commit --value -$value
2|$secret|standard input: ends before the nonce|proof sign --commitment $commitment --value $value
2|$secret\n$nonce|--commitment: is not the commitment to --value|proof sign --commitment $commitment --value 1$value
2|$secret\n$nonce|--value: is below --min|proof sign --commitment $commitment --value $value --min 1$value
2|$secret\n$nonce|--exp: must be from -1 to 18|proof sign --commitment $commitment --value $value --exp 19
1|$secret|standard input line 1: this nonce does not open the proof|proof rewind --commitment $commitment $proof
2|$secret\n$order|line 2: the blinding factor is not below|blind-sum --positive 1
2|$secret|--positive: is more than the 1 blinding factors|blind-sum --positive 2
2||--excess: not a whole number|balance --positive $commitment --excess 1.5
2||^vorn: frob: unknown command|frob
2||^vorn: sign: unknown option \(not repeated|sign --$secret
2||^vorn: sign: unknown option \(not repeated|sign --${secret^^}=1
2||^vorn: sign: unknown option \(not repeated|sign --PVT_K1_abcdef
2||^vorn: sign: unknown option \(not repeated|sign --frob$'\e'
2|$order|^vorn: commit: standard input line 1: the blinding factor is not below the secp256k1 group order$|commit --value 1
2|$order\n$nonce|^vorn: proof sign: standard input line 1: the blinding factor is not below the secp256k1 group order$|proof sign --commitment $commitment --value 1
2|$secret|^vorn: key new: --out: cannot create \\x1b\[31m/x: No such file or directory$|key new --out $'\e[31m/x'
2||^vorn: key export: --passphrase: passphrases are not taken on the command line|key export --format pem --passphrase=hunter2
2||^vorn: key import: --passin: passphrases are not taken|key import --passin pass:hunter2
2||^vorn: key: a command is required|key
2||^vorn: sign: -x: unknown option; see vorn sign --help$|sign --digest $digest -x
2||^vorn: name: TEXT: character 4 is not one of \. 1-5 a-z$|name 'zzz!'
2||^vorn: name: TEXT: the 13th character must be one of \. 1-5 a-j$|name aaaaaaaaaaaaz
2||^vorn: name: TEXT: longer than 13 characters$|name aaaaaaaaaaaaaa
TABLE

# JSON errors are JSON whatever the input held, and hold no secret.
for args in "sign --$secret --json" "key new --json --out $'\xff\e/x'" "commit --json --value 1"; do
  eval "argv=($args)"
  vorn "${argv[@]}" <<<"$order"
  if printf '%s' "$err" | python3 -c 'import json, sys; json.loads(sys.stdin.read())'; then ok; else
    bad "vorn $args: not JSON: $err"
  fi
  if printf '%s' "$err" | grep -qiE "$secret|"$'\e'; then bad "vorn $args: repeats it: $err"; else ok; fi
done
vorn commit --json --value 1 <<<"$order"
expect_eq "a blind's error names its line" "$err" '{"error":"the blinding factor is not below the secp256k1 group order","exit":2,"command":"commit","input":"standard input line 1"}'

# Commands whose output is not a secret never print the one they read.
for args in "key public" "key child --offset $digest" "sign --digest $digest" \
  "shared --public $K1_PUB5" "commit --value 1" "key public --json"; do
  eval "argv=($args)"
  vorn "${argv[@]}" <<<"$secret"
  expect_status "vorn $args" 0
  if printf '%s' "$out$err" | grep -qi "$secret"; then bad "vorn $args prints the secret"; else ok; fi
done

# A secret file that others can read is used, with a warning.
echo $secret >"$TMP/open.key"
chmod 644 "$TMP/open.key"
vorn key public --secret-file "$TMP/open.key"
expect_status "key public from a mode 644 file" 0
expect_eq "its warning" "$err" "vorn: warning: --secret-file $TMP/open.key: readable by others (mode 0644); chmod 600 it"
chmod 600 "$TMP/open.key"
vorn key public --secret-file "$TMP/open.key"
expect_eq "no warning at mode 600" "$err" ""

finish
