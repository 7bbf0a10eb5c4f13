# Key files and DER signatures against the openssl command, on both curves: what openssl
# writes, vorn reads (encrypted and with EC PARAMETERS included), what vorn writes, openssl
# reads (encrypted too), and signatures cross over both ways. Every command's exit status is
# checked.
. "$(dirname "$0")/lib.sh"
cd "$TMP"

printf 'pay 10 to carol' >message
digest=$(sha256sum message | cut -c1-64)
printf 'correct horse battery staple\n' >passphrase

# run WHAT COMMAND...: runs a command that must succeed.
run() {
  local what=$1
  shift
  if "$@" >run.out 2>run.err; then ok; else bad "$what: exit $? ($(cat run.err))"; fi
}

for curve in k1 r1; do
  group=$([ $curve == k1 ] && echo secp256k1 || echo prime256v1)

  # A key exported by vorn signs with openssl and verifies with vorn.
  run "$curve key new" "$VORN" key new --curve $curve --out $curve.key
  secret=$(line 1 "$(cat $curve.key)")
  public=$(line 2 "$(cat $curve.key)")
  for type in pkcs8 sec1; do
    vorn key export --curve $curve --format pem --type $type --secret-file $curve.key --out $curve.$type.pem
    expect_status "$curve key export $type" 0
    expect_eq "$curve $type file mode" "$(stat -c %a $curve.$type.pem)" 600
    header=$([ $type == pkcs8 ] && echo "PRIVATE KEY" || echo "EC PRIVATE KEY")
    expect_eq "$curve $type header" "$(head -1 $curve.$type.pem)" "-----BEGIN $header-----"
    run "$curve openssl signs with vorn's $type key" \
      openssl pkeyutl -sign -inkey $curve.$type.pem -in <(printf '%s' "$digest" | xxd -r -p) -out sig.der
    vorn verify --curve $curve --public "$public" --digest "$digest" --signature-file sig.der
    expect_eq "$curve openssl signs with vorn's $type key, vorn verifies" "$status $out" "0 valid"
  done

  # DER exports read back through openssl as the same key.
  run "$curve key export --format der" "$VORN" key export --curve $curve --format der --secret-file $curve.key --out $curve.der
  expect_eq "$curve key export --format der" "$(openssl pkey -inform DER -in $curve.der -pubout)" \
    "$(openssl pkey -in $curve.pkcs8.pem -pubout)"
  # A vorn public key in PEM is byte-identical to openssl's of the same key, and imports back.
  vorn key public --curve $curve --format pem --secret-file $curve.key
  openssl ec -in $curve.pkcs8.pem -pubout -out openssl.pub 2>/dev/null
  expect_eq "$curve key public --format pem is openssl ec -pubout" "$out" "$(cat openssl.pub)"
  vorn key export --curve $curve --format pem --public "$public"
  expect_eq "$curve key export --public is openssl ec -pubout" "$out" "$(cat openssl.pub)"
  vorn key export --curve $curve --format pem --public openssl.pub
  expect_eq "$curve key export --public of a PEM file" "$out" "$(cat openssl.pub)"
  vorn key import <openssl.pub
  expect_eq "$curve key import of openssl's public key" "$status $out" "0 $public"
  "$VORN" key public --curve $curve --format der --secret-file $curve.key >vorn.pub.der
  openssl ec -in $curve.pkcs8.pem -pubout -outform DER -out openssl.pub.der 2>/dev/null
  if cmp -s vorn.pub.der openssl.pub.der; then ok; else bad "$curve key public --format der differs from openssl's"; fi
  vorn key public --curve $curve --format hex65 --secret-file $curve.key
  expect_eq "$curve hex65 is the DER key's point" "$out" "$(tail -c 65 openssl.pub.der | xxd -p -c 200)"

  # Encrypted: openssl opens what vorn exports with the same passphrase, PEM and DER, and
  # vorn reads it back with the passphrase from a file or from the environment.
  for form in pem der; do
    vorn key export --curve $curve --format $form --encrypt --passphrase-file passphrase \
      --secret-file $curve.key --out $curve.encrypted.$form
    expect_status "$curve key export --encrypt --format $form" 0
    [ $form == pem ] && expect_eq "$curve encrypted header" "$(head -1 $curve.encrypted.pem)" "-----BEGIN ENCRYPTED PRIVATE KEY-----"
    expect_eq "openssl opens vorn's encrypted $curve $form key" \
      "$(openssl pkey -inform $form -in $curve.encrypted.$form -passin file:passphrase -pubout 2>&1)" "$(cat openssl.pub)"
    vorn key import $curve.encrypted.$form --passphrase-file passphrase
    expect_eq "$curve key import of its encrypted $form key" "$status $out" "0 $secret
$public"
    PASSPHRASE='correct horse battery staple' vorn key import --passphrase-env PASSPHRASE <$curve.encrypted.$form
    expect_eq "$curve key import --passphrase-env" "$status $(line 1 "$out")" "0 $secret"
  done
  vorn key import $curve.encrypted.pem --passphrase-env PASSPHRASE
  expect_eq "$curve an unset passphrase variable" "$status: $err" "2: vorn: key import: --passphrase-env: the environment variable PASSPHRASE is not set"
  printf 'wrong\n' >wrong
  vorn key import $curve.encrypted.pem --passphrase-file wrong
  expect_eq "$curve a wrong passphrase" "$status: $err" "2: vorn: key import: $curve.encrypted.pem: the passphrase does not open the key"
  vorn key import $curve.encrypted.der
  expect_eq "$curve no passphrase and no terminal" "$status: $err" "2: vorn: key import: $curve.encrypted.der: is encrypted; give --passphrase-file FILE or --passphrase-env VARIABLE: there is no terminal to ask on"
  vorn key export --curve $curve --format pem --type sec1 --encrypt --passphrase-file passphrase --secret-file $curve.key
  expect_eq "$curve SEC1 is not written encrypted" "$status: $err" "2: vorn: key export: --type: sec1 is not written encrypted; give --type pkcs8"

  # What openssl writes, vorn imports: genpkey, genpkey -aes256, ecparam -genkey with its EC
  # PARAMETERS block, and legacy encrypted SEC1; each signs with vorn and verifies with
  # openssl.
  run "$curve openssl genpkey" openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:$group -out theirs.pem
  run "$curve openssl pkey -pubout" openssl pkey -in theirs.pem -pubout -out theirs.pub
  run "$curve openssl genpkey -aes256" openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:$group \
    -aes256 -pass file:passphrase -out theirs.aes.pem
  run "$curve openssl ecparam -genkey" openssl ecparam -name $group -genkey -out theirs.ecparam.pem
  run "$curve openssl ec -aes256" openssl ec -in theirs.pem -aes256 -passout file:passphrase -out theirs.legacy.pem
  run "$curve openssl ec -outform DER" openssl ec -in theirs.pem -outform DER -out theirs.der
  expect_eq "$curve ecparam writes EC PARAMETERS first" "$(head -1 theirs.ecparam.pem)" "-----BEGIN EC PARAMETERS-----"
  for src in theirs.pem theirs.der theirs.aes.pem theirs.legacy.pem theirs.ecparam.pem; do
    vorn key import $src --passphrase-file passphrase --out imported.key
    expect_status "$curve key import $src" 0
    expect_eq "$curve imported key file mode" "$(stat -c %a imported.key)" 600
    openssl pkey -in $src -passin file:passphrase -pubout -out src.pub 2>/dev/null
    expect_eq "$curve $src is openssl's key" "$(line 2 "$(cat imported.key)")" "$("$VORN" key import src.pub)"
    vorn sign --curve $curve --der --digest "$digest" --secret-file imported.key
    printf '%s' "$out" | xxd -r -p >vorn.sig
    [ $src == theirs.pem ] && cp vorn.sig theirs.sig
    if openssl pkeyutl -verify -pubin -inkey src.pub -in <(printf '%s' "$digest" | xxd -r -p) \
      -sigfile vorn.sig >/dev/null 2>&1; then ok; else bad "$curve openssl does not verify vorn's DER signature with $src"; fi
    rm imported.key
  done
  # --format asks for one form and refuses the others.
  vorn key import --format der theirs.der
  expect_status "$curve key import --format der of DER" 0
  vorn key import --format der theirs.pem
  expect_eq "$curve key import --format der of PEM" "$status: $err" "2: vorn: key import: theirs.pem: holds PEM, not der"

  # A public key from a PEM or DER file wherever one is taken; a private key file is not one.
  vorn verify --curve $curve --public theirs.pub --digest "$digest" --signature-file theirs.sig
  expect_eq "$curve verify --public of openssl's PEM file" "$status $out" "0 valid"
  vorn verify --curve $curve --public theirs.pem --digest "$digest" --signature-file vorn.sig
  expect_eq "$curve --public of a private key file" "$status: $err" "2: vorn: verify: --public: holds a private key; give its public key (vorn key public --format pem)"
  vorn verify --curve $curve --public theirs.aes.pem --digest "$digest" --signature-file vorn.sig
  expect_eq "$curve --public of an encrypted private key file" "$status: $err" "2: vorn: verify: --public: holds a private key; give its public key (vorn key public --format pem)"
done
vorn shared --curve k1 --public r1.pub.der <k1.key 2>/dev/null
"$VORN" key public --curve r1 --format der --secret-file r1.key --out r1.pub.der
vorn shared --curve k1 --public r1.pub.der <k1.key
expect_eq "--public of the other curve's file" "$status: $err" "2: vorn: shared: --public: a key of P-256, not of secp256k1; is it an R1 key (--curve r1)?"

# R1 DER: --low-s gives s <= n / 2, which openssl verifies; without it a high s comes too.
half=7FFFFFFF800000007FFFFFFFFFFFFFFFDE737D56D38BCF4279DCE5617E3192A8
openssl pkey -in r1.pkcs8.pem -pubout -out r1.pub
high=0
for i in $(seq 1 24); do
  for low in "" --low-s; do
    vorn sign --curve r1 --der $low --digest "$digest" --secret-file r1.key
    expect_status "sign --curve r1 --der $low" 0
    printf '%s' "$out" | xxd -r -p >low.sig
    s=$(openssl asn1parse -inform DER -in low.sig 2>/dev/null | awk -F: '/INTEGER/ {v=$NF} END {print v}')
    s=$(printf '%64s' "$s" | tr ' ' 0)
    if [[ "$s" > "$half" ]]; then
      if [ -n "$low" ]; then bad "sign --der --low-s gave a high s: $s"; else high=$((high + 1)); fi
    fi
    if openssl pkeyutl -verify -pubin -inkey r1.pub -in <(printf '%s' "$digest" | xxd -r -p) \
      -sigfile low.sig >/dev/null 2>&1; then ok; else bad "openssl does not verify sign --der $low"; fi
  done
done
# 24 signatures with a fresh nonce each: all of them low by chance is one in 2^24.
expect_eq "without --low-s some s are high" "$([ $high -gt 0 ] && echo yes)" yes
# K1 DER signatures are canonical: their s is never high.
k1half=7FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF5D576E7357A4501DDFE92F46681B20A0
for i in $(seq 1 12); do
  d=$(echo $i | sha256sum | cut -c1-64)
  vorn sign --der --digest "$d" --secret-file k1.key
  expect_status "K1 sign --der" 0
  s=$(printf '%s' "$out" | xxd -r -p | openssl asn1parse -inform DER 2>/dev/null | awk -F: '/INTEGER/ {v=$NF} END {print v}')
  s=$(printf '%64s' "$s" | tr ' ' 0)
  if [[ "$s" > "$k1half" ]]; then bad "K1 sign --der gave a high s: $s"; else ok; fi
done

# Foreign and malformed key files: exit 2, saying what the file holds, never its bytes.
run "openssl P-384 key" openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:secp384r1 -out p384.pem
vorn key import p384.pem
expect_eq "a P-384 key says why" "$status: $err" "2: vorn: key import: p384.pem: an EC key of curve secp384r1; only secp256k1 and P-256 (prime256v1) keys are read"
run "openssl ED25519 key" openssl genpkey -algorithm ED25519 -out ed.pem
vorn key import ed.pem
expect_eq "an Ed25519 key says why" "$status: $err" "2: vorn: key import: ed.pem: an Ed25519 key, not an EC key"
head -c 100 k1.pkcs8.pem >cut.pem
vorn key import cut.pem
expect_status "a cut PEM file" 2
if printf '%s' "$err" | grep -q "MI"; then bad "key import repeats the file: $err"; else ok; fi
vorn key import missing.pem
expect_eq "a missing file" "$status: $err" "2: vorn: key import: FILE: cannot open it: No such file or directory"
# The option of earlier versions still names the file.
vorn key import --secret-file theirs.pub
expect_eq "key import --secret-file" "$status $out" "0 $("$VORN" key import theirs.pub)"

finish
