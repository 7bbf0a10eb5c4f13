# Secrets and passphrases typed on a terminal: never echoed, the newline the user typed
# shown after each, and the terminal left echoing, as a user at a prompt meets them.
. "$(dirname "$0")/lib.sh"
cd "$TMP"
here=$(dirname "$0")
secret=5f3a9c0e7b1d2468ace13579bdf02468ace13579bdf02468ace13579bdf0a1b2
public=$(echo $secret | "$VORN" key public)

# on_terminal COMMAND [PROMPT INPUT]...: runs COMMAND on a terminal, answering its prompts,
# and then prints whether the terminal echoes; sets out (what the terminal showed) and status.
on_terminal() {
  local command=$1
  shift
  out=$(python3 "$here/terminal.py" "$command; s=\$?; stty -a | tr ' ;' '\n\n' | grep -x -- '-\?echo'; exit \$s" "$@")
  status=$?
}

on_terminal "'$VORN' key public" "vorn: private key: " $secret
expect_eq "a private key typed on the terminal" "$status: $out" "0: vorn: private key: 
$public
echo"
on_terminal "'$VORN' key import" "vorn: private key (64 hex digits): " $secret
expect_eq "key import of a key typed on the terminal" "$status: $out" "0: vorn: private key (64 hex digits): 
$secret
$public
echo"
b2=2222222222222222222222222222222222222222222222222222222222222222
on_terminal "'$VORN' blind-sum --positive 2" \
  "vorn: blinding factor 1 (an empty line ends): " $secret \
  "vorn: blinding factor 2 (an empty line ends): " $b2 \
  "vorn: blinding factor 3 (an empty line ends): " ""
expect_eq "blinds typed up to an empty line" "$status: $out" "0: vorn: blinding factor 1 (an empty line ends): 
vorn: blinding factor 2 (an empty line ends): 
vorn: blinding factor 3 (an empty line ends): 
$(printf '%s\n%s\n' $secret $b2 | "$VORN" blind-sum --positive 2)
echo"
echo $secret >alice.key
on_terminal "'$VORN' key export --format pem --encrypt --secret-file alice.key" \
  "vorn: passphrase for the new key file: " "one passphrase" \
  "vorn: the same passphrase again: " "another passphrase"
expect_eq "a new passphrase typed twice, differently" "$status: $out" "2: vorn: passphrase for the new key file: 
vorn: the same passphrase again: 
vorn: key export: the terminal: the two passphrases differ
echo"
on_terminal "'$VORN' key export --format pem --encrypt --secret-file alice.key --out alice.pem" \
  "vorn: passphrase for the new key file: " "a passphrase" \
  "vorn: the same passphrase again: " "a passphrase"
expect_eq "a new passphrase typed twice" "$status: $out" "0: vorn: passphrase for the new key file: 
vorn: the same passphrase again: 
echo"
expect_eq "openssl opens it with the passphrase typed" \
  "$(openssl pkey -in alice.pem -passin 'pass:a passphrase' -pubout | "$VORN" key import)" "$public"
# The key file on standard input, the passphrase typed on the terminal.
on_terminal "'$VORN' key import <alice.pem" "vorn: passphrase for standard input: " "a passphrase"
expect_eq "an encrypted key file on standard input" "$status: $out" "0: vorn: passphrase for standard input: 
$secret
$public
echo"
on_terminal "'$VORN' key import alice.pem" "vorn: passphrase for alice.pem: " "another"
expect_eq "a wrong passphrase typed" "$status: $out" "2: vorn: passphrase for alice.pem: 
vorn: key import: alice.pem: the passphrase does not open the key
echo"

finish
