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

# The exit-code table, a row at a time.
proof=$("$VORN" proof sign --commitment $c --value 42 --secret-file proof.secrets)
vorn proof verify --commitment $c $proof
expect_status "0: a proof that holds" 0
vorn balance --positive $c --negative $c
expect_status "0: commitments that balance" 0
vorn balance --positive $c --excess 1
expect_status "1: commitments that do not balance" 1
other=$(echo $nonce | "$VORN" commit --value 42)
vorn proof verify --commitment $other $proof
expect_status "1: a well-formed proof of another commitment" 1
last=$(( ${#proof} - 2 ))
flipped=${proof:0:$last}$(printf '%02x' $(( 0x${proof:$last:2} ^ 1 )))
vorn proof verify --commitment $c $flipped
expect_status "1: a proof whose last signature byte is changed" 1
vorn proof verify --commitment $c ff${proof:2}
expect_status "2: a proof whose header is malformed" 2
vorn proof verify --commitment $c ${proof:0:100}
expect_status "2: a cut proof" 2
vorn proof rewind --commitment $c ff${proof:2} <<<"$nonce"
expect_status "2: proof rewind of a malformed proof" 2
vorn sign --digest 12
expect_status "2: a malformed digest" 2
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
