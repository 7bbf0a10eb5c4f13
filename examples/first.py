# A first script: sign with K1 and recover the signer, sign and verify with R1, write a key
# file, commit to an amount and prove its range, multiply two decimal amounts, and read an
# error.
import vorn

digest = vorn.sha256(b"pay 10 to alice")

# K1: a compact signature names its signer; anyone can recover the public key from it.
k1_key = vorn.k1.PrivateKey.generate()
k1_sig = k1_key.sign(digest)
recovered = vorn.k1.PublicKey.recover(k1_sig, digest) == k1_key.public_key
print("K1: the signer", k1_key.public_key, "is recovered from the signature:", recovered)

# R1: a DER signature is checked against the public key.
r1_key = vorn.r1.PrivateKey.generate()
verified = r1_key.public_key.verify(r1_key.sign(digest), digest)
print("R1: the signature verifies:", verified)

# Key files as openssl and cryptography read them; a private key's file is a secret, handed
# back as a bytearray to wipe.
pem = r1_key.to_pem(password=b"a passphrase")
same = vorn.r1.PrivateKey.from_pem(pem, b"a passphrase") == r1_key
print("R1: the key file reads back:", same)
pem[:] = bytes(len(pem))

# A commitment hides 1250 under a blinding factor; the proof shows that it lies in a range
# without telling it. Real blinds and nonces are secret random numbers (secrets.token_bytes).
blind = bytearray(vorn.sha256(b"blinding factor"))
nonce = bytearray(vorn.sha256(b"proof nonce"))
commitment = vorn.commit(blind, 1250)
proof = vorn.range_proof_sign(commitment, blind, 1250, nonce, min_bits=16, wipe=True)
proven = vorn.verify_range(commitment, proof)
print(f"range proof of {len(proof)} bytes: the amount lies in {proven}")
print("the secrets were wiped:", blind == bytes(32) and nonce == bytes(32))

# Decimal amounts with 18 fractional digits, exact; made from text, integers or Decimal.
total = vorn.FixedReal("19.99") * 3
print("19.99 x 3 =", total, "=", repr(total.to_decimal()))

# A refused value raises vorn.InputError, both a vorn.Error and a ValueError; its text says what
# was wrong, and `messages` keeps the library's own account of it.
try:
    vorn.k1.PublicKey.from_text("not a key")
except ValueError as e:
    print(f'from_text("not a key"): {e}')

if not (recovered and verified and same and proven and total == vorn.FixedReal("59.97")):
    raise SystemExit("the first script did not get what it expected")
