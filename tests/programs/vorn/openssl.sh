# Key files and DER signatures against the openssl command, on both curves.
. "$(dirname "$0")/lib.sh"
cd "$TMP"

printf 'pay 10 to carol' >message
digest=$(sha256sum message | cut -c1-64)

for curve in k1 r1; do
  group=$([ $curve == k1 ] && echo secp256k1 || echo prime256v1)

  # A key exported by vorn signs with openssl and verifies with vorn.
  "$VORN" key new --curve $curve --out $curve.key
  public=$(line 2 "$(cat $curve.key)")
  for type in pkcs8 sec1; do
    vorn key export --curve $curve --format pem --type $type --secret-file $curve.key --out $curve.$type.pem
    expect_status "$curve key export $type" 0
    expect_eq "$curve $type file mode" "$(stat -c %a $curve.$type.pem)" 600
    header=$([ $type == pkcs8 ] && echo "PRIVATE KEY" || echo "EC PRIVATE KEY")
    expect_eq "$curve $type header" "$(head -1 $curve.$type.pem)" "-----BEGIN $header-----"
    openssl pkeyutl -sign -inkey $curve.$type.pem -in <(printf '%s' "$digest" | xxd -r -p) -out sig.der
    vorn verify --curve $curve --public "$public" --digest "$digest" --signature "$(xxd -p -c 200 sig.der)"
    expect_status "$curve openssl signs with vorn's $type key, vorn verifies" 0
  done

  # DER exports read back through openssl as the same key.
  "$VORN" key export --curve $curve --format der --secret-file $curve.key --out $curve.der
  expect_eq "$curve key export --format der" "$(openssl pkey -inform DER -in $curve.der -pubout)" \
    "$(openssl pkey -in $curve.pkcs8.pem -pubout)"
  # A vorn public key in PEM is byte-identical to openssl's of the same key, and imports back.
  vorn key public --curve $curve --format pem --secret-file $curve.key
  openssl ec -in $curve.pkcs8.pem -pubout -out openssl.pub 2>/dev/null
  expect_eq "$curve key public --format pem is openssl ec -pubout" "$out" "$(cat openssl.pub)"
  vorn key export --curve $curve --format pem --public "$public"
  expect_eq "$curve key export --public is openssl ec -pubout" "$out" "$(cat openssl.pub)"
  vorn key import <openssl.pub
  expect_eq "$curve key import of openssl's public key" "$out" "$public"
  "$VORN" key public --curve $curve --format der --secret-file $curve.key >vorn.pub.der
  openssl ec -in $curve.pkcs8.pem -pubout -outform DER -out openssl.pub.der 2>/dev/null
  if cmp -s vorn.pub.der openssl.pub.der; then ok; else bad "$curve key public --format der differs from openssl's"; fi
  vorn key public --curve $curve --format hex65 --secret-file $curve.key
  expect_eq "$curve hex65 is the DER key's point" "$out" "$(tail -c 65 openssl.pub.der | xxd -p -c 200)"

  # An openssl key imported by vorn signs with vorn and verifies with openssl.
  openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:$group -out theirs.pem 2>/dev/null
  openssl pkey -in theirs.pem -pubout -out theirs.pub
  for form in pem der; do
    if [ $form == pem ]; then src=theirs.pem; else openssl ec -in theirs.pem -outform DER -out theirs.der 2>/dev/null; src=theirs.der; fi
    vorn key import --format $form --secret-file $src --out imported.$curve.$form.key
    expect_status "$curve key import --format $form" 0
    expect_eq "$curve imported key file mode" "$(stat -c %a imported.$curve.$form.key)" 600
    vorn sign --curve $curve --der --digest "$digest" --secret-file imported.$curve.$form.key
    printf '%s' "$out" | xxd -r -p >vorn.sig
    if openssl pkeyutl -verify -pubin -inkey theirs.pub -in <(printf '%s' "$digest" | xxd -r -p) \
      -sigfile vorn.sig >/dev/null 2>&1; then ok; else bad "$curve openssl does not verify vorn's DER signature with an imported $form key"; fi
  done
  # Its public key agrees with openssl's.
  vorn key import <theirs.pub
  expect_eq "$curve imported public key" "$out" "$(line 2 "$(cat imported.$curve.pem.key)")"
done

# R1 DER: --low-s gives s <= n / 2, and openssl still verifies the result.
half=7FFFFFFF800000007FFFFFFFFFFFFFFFDE737D56D38BCF4279DCE5617E3192A8
high=0
for i in 1 2 3 4 5 6 7 8 9 10 11 12; do
  for low in "" --low-s; do
    sig=$("$VORN" sign --curve r1 --der $low --digest "$digest" --secret-file r1.key)
    s=$(printf '%s' "$sig" | xxd -r -p | openssl asn1parse -inform DER 2>/dev/null | awk -F: '/INTEGER/ {v=$NF} END {print v}')
    s=$(printf '%64s' "$s" | tr ' ' 0)
    if [[ "$s" > "$half" ]]; then
      if [ -n "$low" ]; then bad "sign --der --low-s gave a high s: $s"; else high=$((high + 1)); fi
    fi
  done
done
ok
echo "high s without --low-s: $high of 12"
# K1 DER signatures are canonical: their s is never high.
k1half=7FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF5D576E7357A4501DDFE92F46681B20A0
for i in $(seq 1 12); do
  d=$(echo $i | sha256sum | cut -c1-64)
  sig=$("$VORN" sign --der --digest "$d" --secret-file k1.key)
  s=$(printf '%s' "$sig" | xxd -r -p | openssl asn1parse -inform DER 2>/dev/null | awk -F: '/INTEGER/ {v=$NF} END {print v}')
  s=$(printf '%64s' "$s" | tr ' ' 0)
  if [[ "$s" > "$k1half" ]]; then bad "K1 sign --der gave a high s: $s"; else ok; fi
done

# Malformed and foreign key files: exit 2, and the file's bytes are not repeated.
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:secp384r1 -out p384.pem 2>/dev/null
vorn key import --secret-file p384.pem
expect_status "a P-384 key" 2
expect_eq "a P-384 key says why" "$err" "vorn: key import: --secret-file: a key of curve secp384r1; vorn takes secp256k1 (K1) and prime256v1 (R1) keys"
openssl pkey -in k1.pkcs8.pem -aes256 -passout pass:xyz -out encrypted.pem
vorn key import --secret-file encrypted.pem
expect_eq "an encrypted key" "$status: $err" "2: vorn: key import: --secret-file: an encrypted key, which vorn does not take; decrypt it first (openssl pkey -in FILE -out PLAIN, with PLAIN kept at mode 600)"
head -c 100 k1.pkcs8.pem >cut.pem
vorn key import --secret-file cut.pem
expect_status "a cut PEM file" 2
if printf '%s' "$err" | grep -q "MI"; then bad "key import repeats the file: $err"; else ok; fi

finish
