# Amounts, chain names, hashes and base58 against known results.
. "$(dirname "$0")/lib.sh"

# A OP B = RESULT, or A OP B ! when the operation is refused (exit 2).
while read -r a op b eq want; do
  vorn amount "$a" "$op" "$b"
  if [ "$eq" == "!" ]; then
    expect_status "amount $a $op $b is refused" 2
  else
    expect_eq "amount $a $op $b" "$out" "$want"
  fi
done <<'TABLE'
19.99 * 3 = 59.97
19.99 x 3 = 59.97
1 / 3 = 0.333333333333333333
2 / 3 = 0.666666666666666666
1.5 + .5 = 2.
0.1 - 0.1 = 0.
5. - 0.000000000000000001 = 4.999999999999999999
0.000000000000000001 * 0.5 = 0.
18446744073709551615 * 10 = 184467440737095516150.
340282366920938463463.374607431768211455 + 0 = 340282366920938463463.374607431768211455
340282366920938463463.374607431768211455 + 0.000000000000000001 !
200000000000000000000 * 2 !
1 / 0 !
2 - 3 !
12abc + 1 !
1.2.3 + 1 !
-1 + 1 !
0.0000000000000000001 + 1 !
1 % 2 !
TABLE

# Chain names both ways.
while read -r name value; do
  vorn name "$name"
  expect_eq "name $name" "$out" "$value"
  vorn name "$value"
  expect_eq "name $value" "$out" "$name"
done <<'TABLE'
velqa 0xdaa3630000000000
velqa.prods 0xdaa36302b7a27000
active 0x3232eda800000000
owner 0xa726ab8000000000
zzzzzzzzzzzzj 0xffffffffffffffff
TABLE
vorn name a...
expect_eq "trailing dots do not count" "$out" 0x3000000000000000
vorn name 0x0000000000000000
expect_eq "the zero value is the empty name" "$out" ""
for name in aaaaaaaaaaaaak Velqa velqa-x aaaaaaaaaaaaaa; do
  vorn name "$name"
  expect_status "name $name is refused" 2
done

printf 'abc' >"$TMP/abc"
# Digests of "abc" (FIPS 180-2 and the RIPEMD-160 paper).
while read -r algorithm digest; do
  vorn hash "$algorithm" "$TMP/abc"
  expect_eq "hash $algorithm" "$out" "$digest"
done <<'TABLE'
sha256 ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad
sha512 ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f
ripemd160 8eb208f7e05d987a9b044a8e98c6b087f15a0bfc
TABLE
vorn hash sha256 <"$TMP/abc"
expect_eq "hash of standard input" "$out" ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad
# A file of many chunks, and the empty one, as the system's tools hash them.
head -c 300001 /dev/urandom >"$TMP/big"
: >"$TMP/empty"
for file in big empty; do
  expect_eq "hash sha256 $file" "$("$VORN" hash sha256 "$TMP/$file")" "$(sha256sum <"$TMP/$file" | cut -d' ' -f1)"
  expect_eq "hash sha512 $file" "$("$VORN" hash sha512 - <"$TMP/$file")" "$(sha512sum <"$TMP/$file" | cut -d' ' -f1)"
  expect_eq "hash ripemd160 $file" "$("$VORN" hash ripemd160 "$TMP/$file")" \
    "$(openssl dgst -ripemd160 -r "$TMP/$file" | cut -d' ' -f1)"
done
vorn hash md5 "$TMP/abc"
expect_eq "hash md5" "$status: $err" "2: vorn: hash: ALGORITHM: must be sha256, sha512 or ripemd160"

# base58: leading zero bytes are 1s; decode gives the bytes back.
vorn base58 encode --hex 00000000287fb4cd
expect_eq "base58 encode --hex" "$out" 1111233QC4
printf 'hello world' >"$TMP/hello"
vorn base58 encode <"$TMP/hello"
expect_eq "base58 encode of standard input" "$out" StV1DL6CwTryKyV
vorn base58 decode 1111233QC4
expect_eq "base58 decode" "$out" 00000000287fb4cd
vorn base58 decode --raw <<<"StV1DL6CwTryKyV"
expect_eq "base58 decode --raw" "$out" "hello world"
vorn base58 decode 0OIl
expect_status "base58 decode refuses 0" 2

# Round trips at each size where the encoder's 64-bit limbs or its leading zeros change,
# and on both sides of it, with and without leading zero bytes, as an argument, a file and
# standard input.
for size in 0 1 2 7 8 9 15 16 17 23 24 25 31 32 33 36 37 38 39 40 41 47 48 49 63 64 65 255 256 257 4096; do
  head -c $size /dev/urandom >"$TMP/bytes"
  for zeros in 0 2; do
    { head -c $zeros /dev/zero; cat "$TMP/bytes"; } >"$TMP/in"
    hex=$(xxd -p "$TMP/in" | tr -d '\n')
    text=$("$VORN" base58 encode "$TMP/in")
    ones=$(printf '%s' "$text" | grep -oE '^1*' | tr -d '\n')
    lead=$(xxd -p "$TMP/in" | tr -d '\n' | grep -oE '^(00)*' | tr -d '\n')
    if [ "${#ones}" == $((${#lead} / 2)) ] && [ "$("$VORN" base58 encode --hex "$hex")" == "$text" ] &&
      [ "$("$VORN" base58 decode "$text")" == "$hex" ] &&
      [ "$(printf '%s\n' "$text" | "$VORN" base58 decode --raw | xxd -p | tr -d '\n')" == "$hex" ]; then
      ok
    else
      bad "base58 round trip of $zeros zero bytes and $size more: $text"
    fi
  done
done
# The size limits, on both sides of each.
ones=$(head -c 90112 /dev/zero | tr '\0' 1)
vorn base58 decode "$ones"
expect_eq "base58 decode of 88 KiB of text" "$status ${#out}" "0 180224"
vorn base58 decode "${ones}1"
expect_eq "base58 decode of 88 KiB + 1" "$status: $err" "2: vorn: base58 decode: TEXT: more than 88 KiB of text, the most base58 takes (it is quadratic in the length)"
vorn base58 decode <<<"${ones}1"
expect_eq "base58 decode of 88 KiB + 1 on standard input" "$status: $err" "2: vorn: base58 decode: standard input: more than 88 KiB of text, the most base58 takes (it is quadratic in the length)"

finish
