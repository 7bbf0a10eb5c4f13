# The residue check of the tool: each secret-handling command runs with the residue
# allocator loaded (tool_residue.cpp), which scans every block freed from start-up to exit
# for the command's secrets in every layout the library's check knows (bytes, reversed
# limbs, hex of either case). A block that holds one fails the run, unless libcrypto freed it
# during a call listed below with the reason it is OpenSSL's own: the tool cannot clear what
# OpenSSL allocates and frees inside its calls.
# Usage: residue.sh VORN PRELOAD
. "$(dirname "$0")/lib.sh"
preload=${2:?the residue library}
cd "$TMP"

# CASES|LIBCRYPTO CALL|WHY: the leftovers accepted, the libcrypto function the binary had
# called when the block was freed, and why it is OpenSSL's own. CASES is a pattern of the
# case names. Nothing else is accepted.
accepted=$(cat <<'TABLE'
*key import*|OSSL_DECODER_from_data|OpenSSL's decoders copy the key's DER, and the secret number they read from it, into blocks they free uncleared
*key export*|OSSL_ENCODER_to_bio|OpenSSL's encoders export the secret number into a block they free uncleared
r1 shared|ECDH_compute_key|the P-256 multiplication of the peer's point copies the scalar into a block it allocates and frees uncleared, as the library's residue check lists for get_shared_secret
TABLE
)

# watched NAME WATCH ARGS...: runs vorn ARGS with standard input from ./input, watching the
# secrets of WATCH ("name=hex;..."); every finding fails but those of $accepted for NAME.
watched() {
  local name=$1 watch=$2 secret form call freer size why cases listed reason
  shift 2
  rm -f report
  VORN_RESIDUE_WATCH=$watch VORN_RESIDUE_REPORT=$TMP/report LD_PRELOAD=$preload \
    "$VORN" "$@" <input >output 2>stderr
  local status=$?
  expect_eq "$name runs" "$status: $(cat stderr)" "0: "
  [ -e report ] || { ok; return; }
  while IFS='|' read -r secret form call freer size; do
    why=""
    while IFS='|' read -r cases listed reason; do
      # shellcheck disable=SC2053
      [[ $name == $cases && $call == "$listed" ]] && why=$reason
    done <<<"$accepted"
    if [[ $freer == *libcrypto* ]] && [ -n "$why" ]; then
      ok
      echo "accepted: $name: $secret ($form) in a block of $size bytes freed by libcrypto during $call: $why"
    else
      bad "$name: $secret ($form) in a freed block of $size bytes, freed by $freer during $call"
    fi
  done <report
}

secret=5f3a9c0e7b1d2468ace13579bdf02468ace13579bdf02468ace13579bdf0a1b2
nonce=7777777777777777777777777777777777777777777777777777777777777777
blind2=2222222222222222222222222222222222222222222222222222222222222222
digest=$(printf 'payload' | "$VORN" hash sha256)
echo $secret >key
chmod 600 key

# The check bites: base58 encode keeps the bytes it read in a block it frees unwiped, which
# is sound for what is not a secret and must be found when they are watched.
head -c 64 /dev/urandom >bytes
: >input
VORN_RESIDUE_WATCH="bytes=$(xxd -p bytes | tr -d '\n')" VORN_RESIDUE_REPORT=$TMP/report \
  LD_PRELOAD=$preload "$VORN" base58 encode bytes >/dev/null
expect_eq "the check finds bytes left in a freed block" "$(cut -d'|' -f1 report 2>/dev/null | sort -u)" bytes

for curve in k1 r1; do
  peer=$("$VORN" key new --curve $curve | sed -n 2p)
  echo $secret >input
  watched "$curve key public" "key=$secret" key public --curve $curve
  watched "$curve key public --format pem" "key=$secret" key public --curve $curve --format pem
  watched "$curve sign" "key=$secret" sign --curve $curve --digest $digest
  watched "$curve sign --der" "key=$secret" sign --curve $curve --der --low-s --digest $digest
  shared=$("$VORN" shared --curve $curve --public $peer <input)
  watched "$curve shared" "key=$secret;shared secret=$shared" shared --curve $curve --public $peer
  derived=$("$VORN" key seed --curve $curve --offset $digest <input | head -1)
  watched "$curve key seed" "seed=$secret;key=$derived" key seed --curve $curve --offset $digest --out seed.$curve
  cp key input
  watched "$curve key import (text)" "key=$secret" key import --curve $curve --out text.$curve
done

# Key files, plain and encrypted, written and read; openssl's own files read.
pass='hunter2 hunter2 hunter22'
printf '%s\n' "$pass" >passphrase
watch_pass="passphrase=$(printf '%s' "$pass" | xxd -p | tr -d '\n')"
for curve in k1 r1; do
  group=$([ $curve == k1 ] && echo secp256k1 || echo prime256v1)
  echo $secret >input
  for form in pem der; do
    for type in pkcs8 sec1; do
      echo $secret >input
      watched "$curve key export $form $type" "key=$secret" key export --curve $curve --format $form \
        --type $type --out $curve.$type.$form
      cp $curve.$type.$form input
      watched "$curve key import $form $type" "key=$secret" key import
    done
    echo $secret >input
    watched "$curve key export $form --encrypt" "key=$secret;$watch_pass" key export --curve $curve \
      --format $form --encrypt --passphrase-file passphrase --out $curve.encrypted.$form
    watched "$curve key import $form encrypted" "key=$secret;$watch_pass" key import \
      $curve.encrypted.$form --passphrase-file passphrase
  done
  openssl pkey -in $curve.pkcs8.pem -pubout -out $curve.pub
  openssl ec -in $curve.pkcs8.pem -aes256 -passout file:passphrase -out $curve.legacy.pem 2>/dev/null
  watched "$curve key import legacy encrypted" "key=$secret;$watch_pass" key import \
    $curve.legacy.pem --passphrase-file passphrase
  openssl ecparam -name $group -genkey -out $curve.ecparam.pem
  watched "$curve key import ecparam" "key=$("$VORN" key import $curve.ecparam.pem | head -1)" \
    key import $curve.ecparam.pem
done

echo $secret >input
value=123456789
c=$("$VORN" commit --value $value <input)
watched "commit" "blind=$secret;value=#$value" commit --value $value
printf '%s\n%s\n%s\n' $secret $blind2 $nonce >input
sum=$("$VORN" blind-sum --positive 2 <input)
watched "blind-sum" "blind 1=$secret;blind 2=$blind2;blind 3=$nonce;sum=$sum" blind-sum --positive 2
printf '%s\n%s\n' $secret $nonce >input
proof=$("$VORN" proof sign --commitment $c --value $value <input)
watched "proof sign" "blind=$secret;nonce=$nonce;value=#$value" proof sign --commitment $c --value $value
echo $nonce >input
watched "proof rewind" "blind=$secret;nonce=$nonce;value=#$value" proof rewind --commitment $c $proof
# A value of 16 digits: its decimal text, 16 bytes, would lie in a freed heap block unless
# it is held wiped, so it is watched as text too.
big=1234567890123456
echo $secret >input
c=$("$VORN" commit --value $big <input)
printf '%s\n%s\n' $secret $nonce >input
proof=$("$VORN" proof sign --commitment $c --value $big <input)
echo $nonce >input
watched "proof rewind of a long value" \
  "blind=$secret;nonce=$nonce;value=#$big;value text=$(printf %s $big | od -An -tx1 | tr -d ' \n')" \
  proof rewind --commitment $c $proof

finish
