# Where results go: with --out the file holds the result and --json goes to standard output;
# every failed write is exit 2 naming its destination; --out files are written beside their
# target and renamed, so that a link is replaced and never followed.
. "$(dirname "$0")/lib.sh"
cd "$TMP"

secret=5f3a9c0e7b1d2468ace13579bdf02468ace13579bdf02468ace13579bdf0a1b2
nonce=7777777777777777777777777777777777777777777777777777777777777777
echo $secret >alice.key
public=$("$VORN" key public --secret-file alice.key)
digest=$(printf 'payload' | "$VORN" hash sha256)
sig=$("$VORN" sign --digest $digest --secret-file alice.key)
c=$("$VORN" commit --value 42 --secret-file alice.key)
printf '%s\n%s\n' $secret $nonce >proof.secrets
proof=$("$VORN" proof sign --commitment $c --value 42 --secret-file proof.secrets)

# --json with --out: the key in the file, the JSON without the private key on standard output.
vorn key new --json --out new.key
expect_status "key new --json --out" 0
expect_eq "its JSON" "$(printf '%s' "$out" | grep -cE '^\{"curve":"k1","public":"[1-9A-HJ-NP-Za-km-z]+","out":"new.key"\}$')" 1
expect_eq "its file is a key file" "$("$VORN" key public --secret-file new.key)" "$(line 2 "$(cat new.key)")"
vorn key seed --json --offset $digest --out seed.key <<<"$secret"
expect_eq "key seed --json --out" "$out" "{\"curve\":\"k1\",\"public\":\"$(line 2 "$(cat seed.key)")\",\"out\":\"seed.key\"}"
for form in pem der; do
  vorn key export --json --format $form --secret-file alice.key --out alice.$form
  expect_eq "key export --format $form --json --out" "$out" "{\"curve\":\"k1\",\"format\":\"$form\",\"out\":\"alice.$form\"}"
  expect_eq "openssl reads the $form file written with --json" \
    "$(openssl pkey -inform $form -in alice.$form -pubout -outform DER | tail -c 65 | xxd -p -c 65)" \
    "$("$VORN" key public --format hex65 --secret-file alice.key)"
  vorn key import --json alice.$form --out imported.$form.key
  expect_eq "key import --json --out of $form" "$out" "{\"curve\":\"k1\",\"public\":\"$public\",\"out\":\"imported.$form.key\"}"
  expect_eq "its file" "$(cat imported.$form.key)" "$secret
$public"
done
vorn key public --json --secret-file alice.key --out alice.pub
expect_eq "key public --json --out" "$out" "{\"curve\":\"k1\",\"format\":\"text\",\"public\":\"$public\",\"out\":\"alice.pub\"}"
expect_eq "its file" "$(cat alice.pub)" "$public"
expect_eq "a public key file is mode 644 under umask 022" "$(umask 022; "$VORN" key public --secret-file alice.key --out open.pub; stat -c %a open.pub)" 644

# key public --force: refused over a file without it, replaces the file with it.
echo old >pub.txt
vorn key public --secret-file alice.key --out pub.txt
expect_eq "key public --out over a file" "$status: $err" "2: vorn: key public: --out: the file exists; give --force to overwrite it"
expect_eq "the file is untouched" "$(cat pub.txt)" old
vorn key public --secret-file alice.key --out pub.txt --force
expect_eq "key public --out --force" "$status: $(cat pub.txt)" "0: $public"

# An existing --out is refused before any secret is read: the input is not even looked at.
vorn key public --out pub.txt <<<"not a key"
expect_eq "an existing --out, refused first" "$status: $err" "2: vorn: key public: --out: the file exists; give --force to overwrite it"

# --force replaces a link and never writes through it.
echo "not a key" >victim
ln -s victim link
vorn key new --out link
expect_eq "--out on a link, without --force" "$status: $(cat victim)" "2: not a key"
vorn key new --out link --force
expect_status "--out on a link, with --force" 0
expect_eq "the file the link named is untouched" "$(cat victim)" "not a key"
expect_eq "the link is now the key file" "$(stat -c '%F %a' link)" "regular file 600"
ln -s nowhere dangling
vorn key new --out dangling
expect_eq "--out on a dangling link" "$status: $(stat -c %F dangling)" "2: symbolic link"
# Nothing is left beside the targets.
expect_eq "no temporary file is left" "$(ls -A | grep -c '^\.')" 0

# --out that cannot be written: exit 2, naming the file.
vorn key new --out missing/dir/k.key
expect_eq "--out in a directory that is not there" "$status: $err" "2: vorn: key new: --out: cannot create missing/dir/k.key: No such file or directory"
mkdir adir
vorn key new --out adir
expect_eq "--out on a directory" "$status: $err" "2: vorn: key new: --out: adir is a directory"
vorn proof sign --commitment $c --value 42 --secret-file proof.secrets --out /dev/full
expect_eq "--out on a full device" "$status: $err" "2: vorn: proof sign: --out: cannot write /dev/full: No space left on device"
expect_eq "no temporary file is left after a failure" "$(ls -A | grep -c '^\.')" 0

# Standard output that cannot be written: exit 2 and "cannot write standard output", for
# every command and for --help and --version.
full="cannot write standard output: No space left on device"
while IFS='|' read -r input args; do
  eval "argv=($args)"
  "$VORN" "${argv[@]}" <<<"$(printf '%b' "$input")" >/dev/full 2>stderr
  status=$?
  said=$(cat stderr)
  if [ $status == 2 ] && [[ $said == "vorn: "*"$full" ]] && [ "$(wc -l <stderr)" == 1 ]; then ok; else
    bad "vorn $args >/dev/full: exit $status, $said"
  fi
done <<TABLE
|--help
|--version
|key --help
|hash sha256 alice.key
|amount 1 + 2
|name velqa
|base58 encode --hex 00ff
|base58 decode 1111233QC4
|base58 decode --raw 1111233QC4
|key new
$secret|key public
$secret|key public --format der
$secret|key seed --offset $digest
$secret|key child --offset $digest
|key export --format pem --secret-file alice.key
|key import alice.key
$secret|commit --value 1
$secret\n$secret|blind-sum --positive 1
|balance --positive $c --negative $c
$secret|sign --digest $digest
|recover --digest $digest --signature $sig
|verify --digest $digest --signature $sig --public $public
$secret|shared --public $public
|proof sign --commitment $c --value 42 --secret-file proof.secrets
|proof sign --commitment $c --value 42 --secret-file proof.secrets --out -
|proof verify --commitment $c $proof
|proof info $proof
$nonce|proof rewind --commitment $c $proof
TABLE
"$VORN" hash sha256 alice.key >&- 2>stderr
expect_eq "a closed standard output" "$?: $(cat stderr)" "2: vorn: hash: cannot write standard output: Bad file descriptor"
"$VORN" key new --json --out json.key >/dev/full 2>stderr
expect_eq "--json to a full standard output, the key in --out" "$?: $(cat stderr)" "2: {\"error\":\"$full\",\"exit\":2,\"command\":\"key new\"}"
expect_eq "the key file is there all the same" "$(wc -l <json.key)" 2
"$VORN" hash sha256 alice.key --json >/dev/full 2>stderr
expect_eq "--json: the error is JSON" "$?: $(cat stderr)" "2: {\"error\":\"$full\",\"exit\":2,\"command\":\"hash\"}"

finish
