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

  # sign --file signs the SHA-256 of the file.
  printf 'transfer 10 tokens to bob' >"$TMP/message"
  vorn sign --curve $curve --file "$TMP/message" --secret-file "$TMP/$curve.key"
  vorn recover --curve $curve --file "$TMP/message" --signature "$out"
  expect_eq "$curve sign --file" "$out" "$public"

  # key seed: (seed + offset) mod n, so 2 and 3 give the key of secret 5.
  vorn key seed --curve $curve --offset "${ZERO%?}3" <<<"${ZERO%?}2"
  expect_eq "$curve key seed 2 + 3" "$out" "$SECRET5
$(echo $SECRET5 | "$VORN" key public --curve $curve)"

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

# R1 DER: sign --der -> verify exits 0, and 1 for another digest.
vorn sign --curve r1 --der --digest "$digest" --secret-file "$TMP/r1.key"
der=$out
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

# JSON: one object with the named fields.
vorn key new --json
expect_eq "key new --json" "$(printf '%s' "$out" | grep -cE '^\{"curve":"k1","private":"[0-9a-f]{64}","public":"[1-9A-HJ-NP-Za-km-z]+"\}$')" 1

finish
