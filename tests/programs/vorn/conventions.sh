# What scripts rely on: '-' for standard streams, private files, --, -V, JSON errors, the
# exit-code table, and the boundaries of the number and secret readers.
. "$(dirname "$0")/lib.sh"
cd "$TMP"

secret=5f3a9c0e7b1d2468ace13579bdf02468ace13579bdf02468ace13579bdf0a1b2
nonce=7777777777777777777777777777777777777777777777777777777777777777
digest=$(printf 'payload' | "$VORN" hash sha256)
c=$(echo $secret | "$VORN" commit --value 42)

# --out: '-' is standard output; a secret file is 0600 and never overwritten without --force.
printf '%s\n%s\n' $secret $nonce >proof.secrets
"$VORN" proof sign --commitment $c --value 42 --secret-file proof.secrets --out - >proof.bin
expect_eq "proof sign --out - writes binary to standard output" "$(xxd -p proof.bin | tr -d '\n')" \
  "$("$VORN" proof sign --commitment $c --value 42 --secret-file proof.secrets)"
if [ -e ./- ]; then bad "proof sign --out - made a file named -"; else ok; fi
umask 022
vorn key new --out fresh.key
expect_status "key new --out" 0
expect_eq "key new --out mode" "$(stat -c %a fresh.key)" 600
before=$(cat fresh.key)
vorn key new --out fresh.key
expect_status "key new --out over a file" 2
expect_eq "its message" "$err" "vorn: key new: --out: the file exists; give --force to overwrite it"
expect_eq "the file is untouched" "$(cat fresh.key)" "$before"
chmod 644 fresh.key
vorn key new --out fresh.key --force
expect_status "key new --out --force" 0
expect_eq "--force leaves it private" "$(stat -c %a fresh.key)" 600
"$VORN" key new >open.key 2>warning
expect_eq "a key on a readable standard output warns" "$(cat warning)" "vorn: warning: standard output is a file others can read (mode 0644); --out FILE creates it with mode 600"
umask 077

# --, -V, the version.
vorn -V
expect_eq "-V" "$out" "vorn $(sed -n 's/^project(vorn VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../../CMakeLists.txt")"
vorn hash sha256 -- --key
expect_status "after --, --key is a file name" 2
expect_eq "after --, --key is not refused as a secret option" "$err" "vorn: hash: FILE: cannot open it: No such file or directory"
printf 'x' >./--key
vorn hash sha256 -- --key
expect_eq "hash -- --key hashes the file" "$out" "$(printf x | sha256sum | cut -c1-64)"

# --json wherever the help shows it; errors are then one JSON object on standard error.
for args in "--json key new" "key --json new" "key new --json"; do
  eval "argv=($args)"
  vorn "${argv[@]}"
  expect_eq "vorn $args" "$(printf '%s' "$out" | grep -c '^{"curve":"k1","private":')" 1
done
vorn key --json frob
expect_eq "JSON error" "$err" '{"error":"unknown command; see vorn key --help","exit":2,"command":"key","input":"frob"}'
vorn verify --json --public "$(echo $secret | "$VORN" key public)" --digest $digest --signature 00
expect_eq "JSON error of a command" "$err" '{"error":"a compact signature is 65 bytes (130 hex digits), got 1 bytes","exit":2,"command":"verify","input":"--signature"}'

# The exit-code table: the help states 0 to 3, and each row holds for its cases; sibling
# commands agree, since the rule is one: input that cannot be what it claims to be is 2, a
# well-formed check that fails is 1.
expect_eq "the help's exit statuses" \
  "$("$VORN" --help | sed -n '/^Exit status:$/,$p' | grep -oE '^  [0-9] ' | tr -d ' ' | tr '\n' ' ')" "0 1 2 3 "
proof=$("$VORN" proof sign --commitment $c --value 42 --secret-file proof.secrets)
other=$(echo $nonce | "$VORN" commit --value 42)
last=$(( ${#proof} - 2 ))
flipped=${proof:0:$last}$(printf '%02x' $(( 0x${proof:$last:2} ^ 1 )))
public=$(echo $secret | "$VORN" key public)
sig=$(echo $secret | "$VORN" sign --digest $digest)
k1n=fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141
r1n=ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551
# The same signature with s replaced by n - s and the recovery id's parity flipped: it still
# holds for ECDSA, but its s is high.
high_s() {
  python3 -c 'import sys
sig = bytes.fromhex(sys.argv[1]); n = int(sys.argv[2], 16); s = int.from_bytes(sig[33:], "big")
print((bytes([((sig[0] - 27) ^ 1) + 27]) + sig[1:33] + (n - s).to_bytes(32, "big")).hex())' "$1" "$2"
}
k1_high=$(high_s $sig $k1n)
r1_public=$(echo $secret | "$VORN" key public --curve r1)
r1_high=$(high_s "$(echo $secret | "$VORN" sign --curve r1 --digest $digest)" $r1n)
while IFS='|' read -r want input args; do
  eval "argv=($args)"
  vorn "${argv[@]}" <<<"$input"
  expect_status "$want: vorn $args" "$want"
done <<TABLE
0||proof verify --commitment $c $proof
0|$nonce|proof rewind --commitment $c $proof
0||balance --positive $c --negative $c
0||verify --public $public --digest $digest --signature $sig
0||recover --digest $digest --signature $sig
1||balance --positive $c --excess 1
1||proof verify --commitment $other $proof
1|$nonce|proof rewind --commitment $other $proof
1||proof verify --commitment $c $flipped
1|$nonce|proof rewind --commitment $c $flipped
1|$secret|proof rewind --commitment $c $proof
1||verify --public $public --digest $digest --signature $k1_high
1||recover --digest $digest --signature $k1_high
1||verify --curve r1 --public $r1_public --digest $digest --signature $r1_high
1||recover --curve r1 --digest $digest --signature $r1_high
1||verify --public $public --digest ${digest%?}0 --signature $sig
2||proof verify --commitment $c ff${proof:2}
2|$nonce|proof rewind --commitment $c ff${proof:2}
2||proof verify --commitment $c ${proof:0:100}
2|$nonce|proof rewind --commitment $c ${proof:0:100}
2||verify --public $public --digest $digest --signature 1a${sig:2}
2||recover --digest $digest --signature 1a${sig:2}
2||verify --public $public --digest $digest --signature ${sig:2}
2||recover --digest $digest --signature ${sig:2}
2||sign --digest 12
TABLE
# What a failed check says, as text and as the JSON reason.
while IFS='|' read -r reason args; do
  eval "argv=($args)"
  vorn "${argv[@]}"
  expect_eq "vorn $args says why" "$status: $out" "1: invalid: $reason"
  vorn "${argv[@]}" --json
  expect_eq "vorn $args --json says why" "$out" "{\"curve\":\"${argv[2]}\",\"valid\":false,\"reason\":\"$reason\"}"
done <<TABLE
the signature is not canonical (r and s must lie in [2^247, 2^255))|verify --curve k1 --public $public --digest $digest --signature $k1_high
s is above half the group order|verify --curve r1 --public $r1_public --digest $digest --signature $r1_high
the signature recovers another key|verify --curve k1 --public $public --digest ${digest%?}0 --signature $sig
the signature does not match this key and digest|verify --curve r1 --public $r1_public --digest $digest --signature $(echo $secret | "$VORN" sign --curve r1 --der --digest ${digest%?}0)
TABLE
vorn recover --digest $digest --signature $k1_high
expect_eq "recover of a high s says why" "$err" "vorn: recover: --signature: the signature is not canonical (r and s must lie in [2^247, 2^255))"
vorn proof rewind --commitment $other $proof <<<"$nonce"
expect_eq "proof rewind of a proof that does not hold" "$out" "invalid: the proof does not hold for this commitment"
# An OpenSSL without its default provider cannot hash: an internal error.
printf 'openssl_conf = conf\n[conf]\nproviders = p\n[p]\nnull = n\n[n]\nactivate = 1\n' >null.cnf
vorn hash sha512 <<<x
expect_status "0: hash sha512" 0
OPENSSL_CONF=$TMP/null.cnf vorn hash sha512 <<<x
expect_status "3: an internal error" 3
expect_eq "3 says so" "$err" "vorn: hash: internal error: OpenSSL failed to fetch the digest"

# Boundaries of the readers.
vorn commit --value 18446744073709551615 <<<"$secret"
expect_status "2^64 - 1 is a value" 0
vorn commit --value 18446744073709551616 <<<"$secret"
expect_status "2^64 is not" 2
vorn balance --positive $c --excess -9223372036854775808
expect_status "INT64_MIN is an excess" 1
vorn balance --positive $c --excess -9223372036854775809
expect_status "INT64_MIN - 1 is not" 2
vorn balance --positive $c --excess 9223372036854775808
expect_status "INT64_MAX + 1 is not" 2
printf '%s\r\n' $secret >crlf.key
vorn key public --secret-file crlf.key
expect_eq "a CRLF key file" "$out" "$(echo $secret | "$VORN" key public)"
# Keys next to the order: n - 1 and a top byte below the order's are keys, n and 0 are not.
k1n=fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141
r1n=ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551
for row in "k1 ${k1n%?}0 0" "k1 fe${k1n:2} 0" "k1 $k1n 2" "k1 $ZERO 2" \
  "r1 ${r1n%?}0 0" "r1 fe${r1n:2} 0" "r1 $r1n 2" "r1 $ZERO 2"; do
  set -- $row
  vorn key public --curve $1 <<<"$2"
  expect_status "$1 key public of $2" $3
done
vorn commit --value 0 <<<"$ZERO"
expect_status "zero under a zero blind" 2
expect_eq "its message" "$err" "vorn: commit: --value: zero under a zero blinding factor has no commitment"
vorn commit --value 1 <<<"$ZERO"
expect_status "one under a zero blind" 0
vorn sign --file - <<<"$secret"
expect_eq "--file - while the key is on standard input" "$err" "vorn: sign: --file: standard input carries the private key; put the key in --secret-file to hash standard input"
# verify and recover refuse it too while standard input carries their signature or key,
# rather than hashing what is left of it.
pub=$("$VORN" key public <<<"$secret")
sig=$("$VORN" sign --digest $digest <<<"$secret")
for row in "verify --public $pub --signature-file -|signature" \
  "verify --public - --signature $sig|public key" "recover --signature-file -|signature"; do
  eval "argv=(${row%|*})"
  vorn "${argv[@]}" --file - <<<"$sig"
  expect_status "${row%|*} --file -" 2
  expect_eq "its message" "$err" \
    "vorn: ${argv[0]}: --file: standard input carries the ${row#*|}; put it in a file to hash standard input"
done
vorn verify --public - --signature-file - --digest $digest <<<"$sig"
expect_eq "verify with its key and signature both on standard input" "$status: $err" \
  "2: vorn: verify: --public: standard input carries the signature; put the key in a file"

# Secret-shaped words are never echoed, whatever option they came in.
letters=abcdefabcdefabcdefabcdefabcdefabcdefabcdefabcdefabcdefabcdefabcd
for args in "key public $letters" "key public --secret-file $secret" "hash sha256 $secret" \
  "base58 decode --frob $letters" "sign --digest $digest --file PVT_K1_abc"; do
  eval "argv=($args)"
  vorn "${argv[@]}" </dev/null
  if printf '%s' "$err" | grep -qE "$secret|$letters|PVT_K1"; then bad "vorn $args echoes it: $err"; else ok; fi
done
vorn key public $letters
expect_eq "a secret-shaped argument" "$err" "vorn: key public: unexpected argument (not repeated: it may be a secret); see vorn key public --help"
vorn proof rewind --commitment $c --nonce $nonce $proof
expect_eq "--nonce is refused" "$err" "vorn: proof rewind: --nonce: secrets are not taken on the command line, where other users can read them; pass it on standard input or with --secret-file PATH"

# Base58 refuses more than its limit before any work.
head -c 65536 /dev/zero >64k
vorn base58 encode 64k
expect_status "base58 of 64 KiB" 0
head -c 65537 /dev/zero >big
vorn base58 encode big
expect_status "base58 of 64 KiB + 1" 2
expect_eq "its message" "$err" "vorn: base58 encode: FILE: more than 64 KiB, the most base58 takes (it is quadratic in the length)"

finish
