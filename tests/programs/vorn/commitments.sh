# Commitments, blinding factor sums, balances and range proofs, as shell pipelines.
. "$(dirname "$0")/lib.sh"

b1=1111111111111111111111111111111111111111111111111111111111111111
b2=2222222222222222222222222222222222222222222222222222222222222222
nonce=7777777777777777777777777777777777777777777777777777777777777777

vorn commit --value 30 <<<"$b1"
expect_status "commit" 0
c30=$out
expect_eq "commitment form" "$(printf '%s' "$c30" | grep -cE '^0[89][0-9a-f]{64}$')" 1
c12=$(echo $b2 | "$VORN" commit --value 12)

# blind-sum of both factors commits the sum; the three commitments balance.
vorn blind-sum --positive 2 <<<"$b1
$b2"
expect_status "blind-sum" 0
c42=$(echo "$out" | "$VORN" commit --value 42)
vorn balance --positive "$c30" "$c12" --negative "$c42"
expect_status "30 + 12 - 42 balances" 0
expect_eq "balance says" "$out" balanced
vorn balance --positive "$c30" --negative "$c42" --excess -12 --positive "$c12"
expect_status "with an excess it does not" 1
expect_eq "balance says" "$out" "not balanced"
vorn balance --positive "$c30" --negative "$c12" --excess 18
expect_status "30 - 12 with excess 18 does not balance: the blinds differ" 1
# The blinds differ, so only a blind-sum difference makes 30 - 12 balance.
vorn blind-sum --positive 1 <<<"$b1
$b2"
c18=$(echo "$out" | "$VORN" commit --value 18)
vorn balance --positive "$c30" --negative "$c12" "$c18"
expect_status "30 - 12 - 18 with matched blinds" 0

# Twenty blinds, past any small batch: the sum of the first fifteen minus the other five
# commits, with the values' sum, to what the twenty commitments sum to.
: >"$TMP/blinds"
positives=() negatives=() total=0
for i in $(seq 1 20); do
  blind=$(printf 'blind %d' $i | "$VORN" hash sha256)
  echo $blind >>"$TMP/blinds"
  commitment=$(echo $blind | "$VORN" commit --value $((i * 1000)))
  if [ $i -le 15 ]; then positives+=("$commitment"); total=$((total + i * 1000)); else
    negatives+=("$commitment"); total=$((total - i * 1000)); fi
done
vorn blind-sum --positive 15 --secret-file "$TMP/blinds"
expect_status "blind-sum of twenty" 0
sum=$out
vorn balance --positive "${positives[@]}" --negative "${negatives[@]}" --excess $total
expect_status "twenty commitments sum to their values" 1
c_sum=$(echo $sum | "$VORN" commit --value $total)
vorn balance --positive "${positives[@]}" --negative "${negatives[@]}" "$c_sum"
expect_eq "the sum of twenty blinds balances them" "$out" balanced

# commit -> proof sign -> proof verify covers the value -> proof rewind opens it.
printf '%s\n%s\n' "$b1" "$nonce" >"$TMP/secrets"
vorn proof sign --commitment "$c30" --value 30 --secret-file "$TMP/secrets"
expect_status "proof sign" 0
proof=$out
vorn proof verify --commitment "$c30" "$proof"
expect_status "proof verify" 0
min=$(line 2 "$out" | cut -d' ' -f2)
max=$(line 3 "$out" | cut -d' ' -f2)
if [ "$min" -le 30 ] && [ 30 -le "$max" ]; then ok; else bad "range [$min, $max] misses 30"; fi
vorn proof verify --commitment "$c12" "$proof"
expect_status "proof verify against another commitment" 1
vorn proof rewind --commitment "$c30" "$proof" <<<"$nonce"
expect_status "proof rewind" 0
expect_eq "rewind value" "$(line 1 "$out")" "value 30"
expect_eq "rewind blind" "$(line 2 "$out")" "blind $b1"

# A binary proof file and a hex proof file read alike; info describes the proof.
vorn proof sign --commitment "$c30" --value 30 --min 10 --bits 8 --secret-file "$TMP/secrets" \
  --out "$TMP/proof.bin"
expect_status "proof sign --out" 0
printf '%s\n' "$proof" >"$TMP/proof.hex"
vorn proof info "$TMP/proof.bin"
expect_eq "info of the binary proof" "$out" "exp 0
mantissa 8
min 10
max 265
length 651"
vorn proof verify --commitment "$c30" "$TMP/proof.hex"
expect_status "proof verify of a hex file" 0
vorn proof verify --commitment "$c30" - <"$TMP/proof.bin"
expect_status "proof verify from standard input" 0
echo "$nonce" >"$TMP/nonce"
vorn proof rewind --commitment "$c30" --secret-file "$TMP/nonce" - <"$TMP/proof.bin"
expect_eq "rewind from standard input" "$(line 1 "$out")" "value 30"

# An exact proof (exponent -1) states the value itself.
vorn proof sign --commitment "$c30" --value 30 --exp -1 --secret-file "$TMP/secrets"
vorn proof info --json "$out"
expect_eq "exact proof" "$out" '{"exp":-1,"mantissa":0,"min":"30","max":"30","length":74}'

# A wrong nonce does not open a valid proof: a well-formed check that fails.
vorn proof rewind --commitment "$c30" "$proof" <<<"$b2"
expect_status "rewind with another nonce" 1

finish
