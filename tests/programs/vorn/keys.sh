# Keys, signatures and shared secrets on both curves, as shell pipelines.
. "$(dirname "$0")/lib.sh"

digest=$(printf 'transfer 10 tokens to bob' | "$VORN" hash sha256)
other=$(printf 'transfer 99 tokens to bob' | "$VORN" hash sha256)

for curve in k1 r1; do
  # key new -> key public agrees, from a pipe and from a key file.
  vorn key new --curve $curve
  expect_status "$curve key new" 0
  printf '%s\n' "$out" >"$TMP/$curve.key"
  private=$(line 1 "$out")
  public=$(line 2 "$out")
  expect_eq "$curve key new writes 64 hex digits" "$(printf '%s' "$private" | grep -cE '^[0-9a-f]{64}$')" 1
  vorn key public --curve $curve <<<"$private"
  expect_eq "$curve key public of key new" "$out" "$public"
  vorn key public --curve $curve --secret-file "$TMP/$curve.key" </dev/null
  expect_eq "$curve key public from a key file" "$out" "$public"

  # sign -> recover gives the signer; verify holds for the digest and fails for another.
  vorn sign --curve $curve --digest "$digest" --secret-file "$TMP/$curve.key"
  expect_status "$curve sign" 0
  sig=$out
  expect_eq "$curve compact signature length" "${#sig}" 130
  vorn recover --curve $curve --digest "$digest" --signature "$sig"
  expect_eq "$curve recover gives the signer" "$out" "$public"
  vorn verify --curve $curve --public "$public" --digest "$digest" --signature "$sig"
  expect_status "$curve verify compact" 0
  expect_eq "$curve verify says" "$out" valid
  vorn verify --curve $curve --public "$public" --digest "$other" --signature "$sig"
  expect_status "$curve verify compact, another digest" 1
  vorn verify --curve $curve --public "$public" --digest "$other" --signature "$sig" --json
  expect_eq "$curve verify --json" "$(printf '%s' "$out" | grep -c '"valid":false')" 1

  # --file is the SHA-256 of the file's bytes, as sha256sum computes it, over several chunks.
  head -c 200000 /dev/urandom >"$TMP/message"
  file_digest=$(sha256sum "$TMP/message" | cut -c1-64)
  vorn sign --curve $curve --file "$TMP/message" --secret-file "$TMP/$curve.key"
  file_sig=$out
  vorn verify --curve $curve --public "$public" --digest "$file_digest" --signature "$file_sig"
  expect_eq "$curve sign --file signs sha256sum's digest" "$out" valid
  vorn recover --curve $curve --file "$TMP/message" --signature "$file_sig"
  expect_eq "$curve recover --file" "$out" "$public"
  vorn verify --curve $curve --public "$public" --file - --signature "$file_sig" <"$TMP/message"
  expect_eq "$curve verify --file -" "$out" valid

  # A signature from a file, in binary or hex; a public key from a PEM or DER file.
  printf '%s' "$sig" | xxd -r -p >"$TMP/sig.bin"
  printf '%s\n' "$sig" >"$TMP/sig.hex"
  "$VORN" key public --curve $curve --format pem --secret-file "$TMP/$curve.key" --out "$TMP/$curve.pub.pem"
  "$VORN" key public --curve $curve --format der --secret-file "$TMP/$curve.key" --out "$TMP/$curve.pub.der"
  for file in sig.bin sig.hex; do
    for key in "$public" "$TMP/$curve.pub.pem" "$TMP/$curve.pub.der"; do
      vorn verify --curve $curve --public "$key" --digest "$digest" --signature-file "$TMP/$file"
      expect_eq "$curve verify --signature-file $file --public ${key##*/}" "$status $out" "0 valid"
    done
    vorn recover --curve $curve --digest "$digest" --signature-file "$TMP/$file"
    expect_eq "$curve recover --signature-file $file" "$out" "$public"
  done
  vorn verify --curve $curve --public - --digest "$digest" --signature "$sig" <"$TMP/$curve.pub.der"
  expect_eq "$curve verify --public - (DER on standard input)" "$out" valid

  # key seed: (seed + offset) mod n, so 2 and 3 give the key of secret 5.
  vorn key seed --curve $curve --offset "${ZERO%?}3" <<<"${ZERO%?}2"
  expect_eq "$curve key seed 2 + 3" "$out" "$SECRET5
$(echo $SECRET5 | "$VORN" key public --curve $curve)"
  # A sum of n (the order less 1, plus 1), and of 0, is no key on either curve.
  if [ $curve == k1 ]; then n_less_1=fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364140
  else n_less_1=ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632550; fi
  for sum in "$n_less_1:${ZERO%?}1" "$ZERO:$ZERO"; do
    vorn key seed --curve $curve --offset "${sum#*:}" <<<"${sum%:*}"
    expect_eq "$curve key seed of a multiple of n" "$status $err" "2 vorn: key seed: --offset: the seed and the offset sum to a multiple of the order"
  done

  # key child: the private and the public side give the same child; R1 has no children.
  offset=$(printf 'invoice 1042' | "$VORN" hash sha256)
  vorn key child --curve $curve --offset "$offset" <<<"$private"
  if [ $curve == r1 ]; then
    expect_status "r1 key child" 2
    expect_eq "r1 key child says why" "$err" "vorn: key child: --curve: R1 keys have no child derivation; child keys are K1 (--curve k1) only"
  else
    from_private=$out
    vorn key child --curve $curve --offset "$offset" --public "$public"
    expect_eq "$curve key child on both sides" "$out" "$from_private"
    if [ "$from_private" == "$public" ]; then bad "$curve child equals its parent"; else ok; fi
  fi

  # shared: both peers get the same 64 bytes.
  peer=$("$VORN" key new --curve $curve)
  vorn shared --curve $curve --public "$(line 2 "$peer")" <<<"$private"
  mine=$out
  vorn shared --curve $curve --public "$public" <<<"$(line 1 "$peer")"
  expect_eq "$curve shared secret is symmetric" "$out" "$mine"
  expect_eq "$curve shared secret length" "${#mine}" 128
done

# R1 DER: sign --der -> verify exits 0, and 1 for another digest; from a file too.
vorn sign --curve r1 --der --digest "$digest" --secret-file "$TMP/r1.key"
der=$out
printf '%s' "$der" | xxd -r -p >"$TMP/der.bin"
vorn verify --curve r1 --public "$TMP/r1.pub.pem" --digest "$digest" --signature-file "$TMP/der.bin"
expect_eq "R1 verify --signature-file of binary DER" "$status $out" "0 valid"
printf '%s' "$der" >"$TMP/der.hex"
vorn verify --curve r1 --public "$TMP/r1.pub.der" --digest "$digest" --signature-file "$TMP/der.hex"
expect_eq "R1 verify --signature-file of DER in hex" "$status $out" "0 valid"
expect_eq "DER signature starts a SEQUENCE" "${der:0:2}" 30
public=$(line 2 "$(cat "$TMP/r1.key")")
vorn verify --curve r1 --public "$public" --digest "$digest" --signature "$der"
expect_status "R1 verify DER" 0
vorn verify --curve r1 --public "$public" --digest "$other" --signature "$der"
expect_status "R1 verify DER, another digest" 1
# Another key's text fails as well.
vorn verify --curve r1 --public "$R1_PUB5" --digest "$digest" --signature "$der"
expect_status "R1 verify DER, another key" 1

# K1 signatures are deterministic; the same key and digest sign the same bytes.
a=$(echo $SECRET5 | "$VORN" sign --digest "$digest")
b=$(echo $SECRET5 | "$VORN" sign --digest "$digest")
expect_eq "K1 signing is deterministic" "$a" "$b"

# key import of the text form: line 2, when there, must be the key's own public key.
vorn key import "$TMP/k1.key"
expect_eq "key import of a key file" "$status $out" "0 $(cat "$TMP/k1.key")"
printf '%s\n%s\n' $SECRET5 "$K1_PUB5" >"$TMP/five.key"
vorn key import --curve r1 "$TMP/five.key"
expect_eq "key import of a K1 key file as R1" "$status: $err" "2: vorn: key import: $TMP/five.key line 2: the public key is that of a K1 key (--curve k1)"
printf '%s\n%s\n' $SECRET5 "$R1_PUB5" >"$TMP/five.key"
vorn key import "$TMP/five.key"
expect_eq "key import of an R1 key file as K1" "$status: $err" "2: vorn: key import: $TMP/five.key line 2: the public key is that of an R1 key (--curve r1)"
printf '%s\n%s\n' $SECRET5 "$(line 2 "$(cat "$TMP/k1.key")")" >"$TMP/five.key"
vorn key import "$TMP/five.key"
expect_eq "key import of a key file with another key's public key" "$status: $err" "2: vorn: key import: $TMP/five.key line 2: not the public key of the private key on line 1"

# JSON: one object with the named fields.
vorn key new --json
expect_eq "key new --json" "$(printf '%s' "$out" | grep -cE '^\{"curve":"k1","private":"[0-9a-f]{64}","public":"[1-9A-HJ-NP-Za-km-z]+"\}$')" 1

finish
