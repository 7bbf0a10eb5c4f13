# Shared by the vorn tool's test scripts: run the binary given as $1, compare, count.
set -u
VORN=${1:?usage: $0 path/to/vorn}
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
umask 077
passed=0
failed=0

# vorn [ARGS...]: runs the tool with standard input as given; sets out, err and status.
vorn() {
  out=$("$VORN" "$@" 2>"$TMP/stderr")
  status=$?
  err=$(cat "$TMP/stderr")
}

ok() { passed=$((passed + 1)); }
bad() {
  failed=$((failed + 1))
  echo "FAIL: $1" >&2
}

# expect_eq WHAT ACTUAL EXPECTED
expect_eq() {
  if [ "$2" == "$3" ]; then ok; else bad "$1: got '$2', expected '$3'"; fi
}

# expect_status WHAT EXPECTED: after vorn, checks its exit status.
expect_status() {
  if [ "$status" == "$2" ]; then ok; else bad "$1: exit $status, expected $2 (stderr: $err)"; fi
}

# line N TEXT: the Nth line of TEXT.
line() { printf '%s\n' "$2" | sed -n "$1p"; }

# pattern LINE: a line of a document's example as an extended regular expression, in which
# long hex and base58 runs stand for any of their form and '…' for anything.
pattern() {
  printf '%s' "$1" | sed -E -e 's/[][\.*^$+?(){}|/]/\\&/g' \
    -e 's/\b[1-9A-HJ-NP-Za-km-z]{49,51}\b/[1-9A-HJ-NP-Za-km-z]{49,51}/g' \
    -e 's/\b[0-9a-f]{16,}/[0-9a-f]+/g' -e 's/…/.*/g'
}

# run_walkthrough WHAT FILE: runs the "$ " lines of FILE in order in the current directory,
# stopping at the first that fails, and checks that each prints what FILE shows under it (as
# a pattern); what they printed is left in ./actual.
run_walkthrough() {
  : >script
  : >expected
  echo 'set -e' >script
  local n=0 text want got
  while IFS= read -r text; do
    if [[ $text == '$ '* ]]; then
      n=$((n + 1))
      printf 'echo "@@ %d"\n%s\n' $n "${text#\$ }" >>script
      printf '@@ %d\n' $n >>expected
    else
      printf '%s\n' "$text" >>expected
    fi
  done <"$2"
  bash script >actual 2>stderr
  expect_eq "$1: the walkthrough ends well and writes no error" "$?: $(cat stderr)" "0: "
  expect_eq "$1: the walkthrough prints as many lines" "$(wc -l <actual)" "$(wc -l <expected)"
  while IFS= read -r want <&3 && IFS= read -r got <&4; do
    if [[ $got =~ ^$(pattern "$want")$ ]]; then ok; else bad "$1 shows '$want', the tool prints '$got'"; fi
  done 3<expected 4<actual
}

finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

# Fixed keys: secret 5 gives a K1 point that is no P-256 point and an R1 point that is no
# secp256k1 point, so that each key text belongs to one curve only.
SECRET5=0000000000000000000000000000000000000000000000000000000000000005
K1_PUB5=5FRrvicUKLns2AzHNHZhpH1snB7JAU6f2wmUzq7th1EFPa1De3
R1_PUB5=5WKGtis6DKePb1cr5vX19BUoefJ1bupKJXwCQ9zzZHL79MxRgf
ZERO=0000000000000000000000000000000000000000000000000000000000000000
