"""Keys: public keys of secrets, public keys as bytes and as text, private-key texts, seed keys
and K1 child keys (keys.json)."""

import hashlib

import base58
from curves import K1, compressed, curve_of, read_compressed, read_uncompressed, uncompressed
from vectors import Mismatch, accepted, expect

EMPTY = bytes(33)
HEX_DIGITS = b"0123456789abcdefABCDEF"


def sha256(data):
    return hashlib.sha256(data).digest()


def public_of(curve, secret):
    """The public point of a secret, which must lie in [1, n)."""
    expect(0 < secret < curve.n, f"the secret of a {curve.name} key must lie in [1, n)")
    return curve.base(secret)


def read_public(curve, data):
    """A public key read from 33 or 65 bytes: (refusal, its 33 bytes, whether it is empty)."""
    if len(data) == 33 and curve is K1:
        return None, data, data == EMPTY  # any 33 bytes, no point check
    if len(data) not in (33, 65):
        raise Mismatch(f"no rule reads a public key of {len(data)} bytes")
    if data[0] == 0:
        return None, EMPTY, True
    read = read_compressed if len(data) == 33 else read_uncompressed
    P = read(curve, data)
    if P is None:
        return "point", None, None
    return None, compressed(P), False


def key_text(key):
    """The text of a public key's 33 bytes: base58 of them and their 4-byte checksum."""
    return base58.encode(key + sha256(key)[:4])


def read_key_text(curve, text):
    """A public-key text read as the documents order the rules: (refusal, 33 bytes, empty)."""
    if len(text) > 51:
        return "length", None, None
    data = base58.decode(text)
    if data is None:
        return "character", None, None
    if len(data) != 37:
        return "length", None, None
    if data[33:] != sha256(data[:33])[:4]:
        return "checksum", None, None
    return read_public(curve, data[:33])


def fingerprint(key):
    return int.from_bytes(hashlib.new("ripemd160", sha256(key)).digest()[:4], "big")


def read_hex_text(text):
    """(refusal, 32 bytes) of 64 hex digits in either case: the private-key text, and the chain
    identifier's."""
    if len(text) != 64:
        return "length", None
    if any(c not in HEX_DIGITS for c in text):
        return "digit", None
    return None, bytes.fromhex(text.decode("ascii"))


def check_key(v):
    curve = curve_of(v)
    P = public_of(curve, v.scalar("secret"))
    key = compressed(P)
    v.expect_bytes("public", key)
    v.expect_bytes("public_uncompressed", uncompressed(P))
    v.expect("public_text", key_text(key).decode("ascii"))
    if curve is K1:
        v.expect("fingerprint", fingerprint(key))


def expect_read(v, outcome):
    refusal, key, empty = outcome
    if accepted(v, refusal):
        v.expect_bytes("public", key)
        v.expect("empty", empty)


def check_key_bytes(v):
    curve = curve_of(v)
    expect_read(v, read_public(curve, v.bytes("bytes", 33, 65)))


def check_key_text(v):
    curve = curve_of(v)
    expect_read(v, read_key_text(curve, v.text("text")))


def check_private_key_text(v):
    refusal, secret = read_hex_text(v.text("text"))
    if accepted(v, refusal):
        v.expect_bytes("secret", secret)
        v.expect("written", secret.hex())


def check_seed_key(v):
    curve = curve_of(v)
    secret = (v.scalar("seed") + v.scalar("offset")) % curve.n  # the sum may pass 2^256
    # A sum of 0 is the empty key on K1; R1 makes no key of scalar 0.
    refusal = "zero" if curve is not K1 and secret == 0 else None
    if accepted(v, refusal):
        v.expect_bytes("secret", secret.to_bytes(32, "big"))


def check_child_key(v):
    curve = curve_of(v)
    expect(curve is K1, "child keys are K1 keys")
    d = v.scalar("parent_secret")
    P = public_of(K1, d)
    parent = compressed(P)
    v.expect_bytes("parent_public", parent)
    tweak = sha256(parent + v.bytes("offset", 32))
    v.expect_bytes("tweak", tweak)
    h = int.from_bytes(tweak, "big")
    expect(h < K1.n, "the tweak is not below n")
    child_public = K1.add(P, K1.base(h))
    expect(child_public is not None, "the child's public key is O")
    child_secret = (d + h) % K1.n
    v.expect_bytes("child_secret", child_secret.to_bytes(32, "big"))
    v.expect_bytes("child_public", compressed(child_public))
    expect(compressed(K1.base(child_secret)) == compressed(child_public),
           "the public key of the private child is not the public child")


# The rules that refuse each type's inputs: every one must have a vector.
REFUSALS = {
    "key_bytes": {"point"},
    "key_text": {"length", "character", "checksum", "point"},
    "private_key_text": {"length", "digit"},
    "seed_key": {"zero"},
}
CHECKS = {
    "key": check_key,
    "key_bytes": check_key_bytes,
    "key_text": check_key_text,
    "private_key_text": check_private_key_text,
    "seed_key": check_seed_key,
    "child_key": check_child_key,
}
