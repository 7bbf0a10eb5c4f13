"""K1 keys and signatures against python-ecdsa, an independent implementation."""
import hashlib

import ecdsa
import pytest
from ecdsa import rfc6979
from ecdsa.util import sigdecode_string, sigencode_string

import vorn
from conftest import K1_ORDER

CURVE = ecdsa.SECP256k1


def ecdsa_key(secret):
    return ecdsa.SigningKey.from_string(bytes(secret), curve=CURVE)


def test_public_key_matches_ecdsa_in_both_forms(rng):
    for _ in range(8):
        secret = rng.scalar()
        key = vorn.k1.PrivateKey(secret)
        theirs = ecdsa_key(secret).get_verifying_key()
        assert bytes(key.public_key) == theirs.to_string("compressed")
        assert key.public_key.to_bytes(compressed=False) == theirs.to_string("uncompressed")


def test_signatures_verify_in_ecdsa_and_recover_its_key(rng):
    for _ in range(8):
        secret, digest = rng.scalar(), rng.bytes(32)
        key = vorn.k1.PrivateKey(secret)
        sig = key.sign(digest)
        assert len(sig) == 65 and 31 <= sig[0] <= 34
        theirs = ecdsa_key(secret).get_verifying_key()
        assert theirs.verify_digest(sig[1:], digest, sigdecode=sigdecode_string)
        # ecdsa's recovery lists the candidates by recovery id; ours picks the header's one.
        candidates = ecdsa.VerifyingKey.from_public_key_recovery_with_digest(
            sig[1:], digest, CURVE, sigdecode=sigdecode_string)
        recovered = vorn.k1.PublicKey.recover(sig, digest)
        assert recovered == key.public_key
        assert candidates[sig[0] - 31].to_string("compressed") == bytes(recovered)


def test_signing_is_rfc6979_with_low_s(rng):
    # The first signature uses the second RFC 6979 nonce: every attempt, canonical retries
    # included, draws the next one.
    for _ in range(8):
        secret, digest = rng.scalar(), rng.bytes(32)
        ours = vorn.k1.PrivateKey(secret).sign(digest, canonical=False)
        k = rfc6979.generate_k(K1_ORDER, int.from_bytes(secret, "big"), hashlib.sha256, digest,
                               retry_gen=1)
        theirs = ecdsa_key(secret).sign_digest(digest, k=k, sigencode=sigencode_string)
        r, s = int.from_bytes(theirs[:32], "big"), int.from_bytes(theirs[32:], "big")
        assert ours[1:33] == r.to_bytes(32, "big")
        assert ours[33:] == min(s, K1_ORDER - s).to_bytes(32, "big")


def test_recovers_ecdsa_signatures(rng):
    for _ in range(8):
        secret, digest = rng.scalar(), rng.bytes(32)
        sk = ecdsa_key(secret)
        rs = sk.sign_digest_deterministic(digest, hashfunc=hashlib.sha256,
                                          sigencode=sigencode_string)
        want = sk.get_verifying_key().to_string("compressed")
        candidates = ecdsa.VerifyingKey.from_public_key_recovery_with_digest(
            rs, digest, CURVE, sigdecode=sigdecode_string)
        recid = [c.to_string("compressed") for c in candidates].index(want)
        sig = bytes([31 + recid]) + rs
        assert bytes(vorn.k1.PublicKey.recover(sig, digest, canonical=False)) == want


def test_shared_secret_is_sha512_of_the_ecdh_x(rng):
    a, b = rng.scalar(), rng.scalar()
    ours = vorn.k1.PrivateKey(a).shared_secret(vorn.k1.PrivateKey(b).public_key)
    point = ecdsa_key(b).get_verifying_key().pubkey.point * int.from_bytes(a, "big")
    assert isinstance(ours, bytearray)
    assert bytes(ours) == hashlib.sha512(point.x().to_bytes(32, "big")).digest()
    assert ours == vorn.k1.PrivateKey(b).shared_secret(vorn.k1.PrivateKey(a).public_key)


def test_child_keys_add_the_hash_of_key_and_offset(rng):
    secret, offset = rng.scalar(), rng.bytes(32)
    key = vorn.k1.PrivateKey(secret)
    tweak = int.from_bytes(hashlib.sha256(bytes(key.public_key) + offset).digest(), "big")
    want = (int.from_bytes(secret, "big") + tweak) % K1_ORDER
    child = key.child(offset)
    assert bytes(child.secret()) == want.to_bytes(32, "big")
    assert child.public_key == key.public_key.child(offset)


def test_formats_round_trip(rng):
    key = vorn.k1.PrivateKey(rng.scalar())
    pub = key.public_key
    assert vorn.k1.PrivateKey(key.secret()) == key
    assert vorn.k1.PrivateKey.from_hex(key.secret_hex()) == key
    assert vorn.k1.PublicKey(bytes(pub)) == pub
    assert vorn.k1.PublicKey(pub.to_bytes(compressed=False)) == pub
    assert vorn.k1.PublicKey.from_text(pub.to_text()) == pub
    assert str(pub) == pub.to_text() and repr(pub) == f"vorn.k1.PublicKey('{pub}')"
    # The text is the base58 of the key and the first four bytes of its SHA-256.
    assert vorn.from_base58(pub.to_text()) == bytes(pub) + hashlib.sha256(bytes(pub)).digest()[:4]
    assert pub.fingerprint == int.from_bytes(
        vorn.ripemd160(hashlib.sha256(bytes(pub)).digest())[:4], "big")
    seed, offset = rng.scalar(), rng.bytes(32)
    assert vorn.k1.PrivateKey.from_seed(seed, offset).secret() == (
        (int.from_bytes(seed, "big") + int.from_bytes(offset, "big")) % K1_ORDER).to_bytes(32, "big")


def test_public_keys_compare_order_and_hash_private_keys_only_compare(rng):
    a, b = (vorn.k1.PrivateKey(rng.scalar()) for _ in range(2))
    pa, pb = a.public_key, b.public_key
    assert len({pa, vorn.k1.PublicKey(bytes(pa)), pb}) == 2
    low, high = sorted([pa, pb], key=bytes)
    assert low < high and low <= high and high > low and high >= low and low <= low
    assert not (low > high or low >= high or high < low) and low != high
    assert (pa == bytes(pa)) is False
    with pytest.raises(TypeError):
        pa < bytes(pb)
    assert a == vorn.k1.PrivateKey(a.secret()) and a != b
    with pytest.raises(TypeError):
        hash(a)


def test_keys_are_immutable_values(rng):
    import copy

    key = vorn.k1.PrivateKey(rng.scalar())
    for k in (key, key.public_key):
        assert copy.copy(k) is k and copy.deepcopy(k) is k
        with pytest.raises(TypeError):
            class Sub(type(k)):
                pass


G = bytes.fromhex("0279BE667EF9DCBBAC55A06295CE870B07029BFCDB2DCE28D959F2815B16F81798")
P = 0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFC2F


@pytest.mark.parametrize("data, words", [
    (b"\x05" + b"\x01" * 32, "start with 0x02 or 0x03"),
    (bytes(33), "start with 0x02 or 0x03"),
    (b"\x02" + b"\xff" * 32, "no point of secp256k1"),             # X above p
    (b"\x02" + (5).to_bytes(32, "big"), "no point of secp256k1"),   # x^3 + 7 not a square
    (b"\x06" + G[1:] + bytes(32), "start with 0x04"),                # hybrid form
    (b"\x04" + G[1:] + bytes(32), "not on secp256k1"),
    (bytes(65), "start with 0x04"),
    (G[:32], r"33 bytes \(compressed\) or 65"),
    (G + b"\x00", r"33 bytes \(compressed\) or 65"),
], ids=["prefix 05", "zeros", "x above p", "no y", "hybrid", "off the curve", "zeros 65",
        "32 bytes", "34 bytes"])
def test_public_keys_are_checked_when_made(data, words):
    with pytest.raises(vorn.InputError, match=words):
        vorn.k1.PublicKey(data)
    with pytest.raises(vorn.InputError):
        vorn.k1.PublicKey.from_hex(data.hex())


def test_texts_and_hex_of_no_point_are_refused():
    # A text with a valid checksum of 33 bytes that are no point.
    no_point = b"\x02" + (5).to_bytes(32, "big")
    text = vorn.to_base58(no_point + hashlib.sha256(no_point).digest()[:4])
    with pytest.raises(vorn.InputError, match="no point"):
        vorn.k1.PublicKey.from_text(text)
    with pytest.raises(vorn.InputError, match="not hex"):
        vorn.k1.PublicKey.from_hex("02xy")
    assert vorn.k1.PublicKey.from_hex(G.hex()) == vorn.k1.PublicKey(G)
    assert vorn.k1.PublicKey.from_hex(" ".join([G.hex()[:10], G.hex()[10:]])) == vorn.k1.PublicKey(G)


@pytest.mark.parametrize("secret", [0, 1, K1_ORDER - 1, K1_ORDER, K1_ORDER + 1, 2**256 - 1])
def test_private_keys_are_checked_when_made(secret):
    data = secret.to_bytes(32, "big")
    if 1 <= secret < K1_ORDER:
        assert vorn.k1.PrivateKey(data).secret() == data
        assert vorn.k1.PrivateKey.from_hex(data.hex()).secret() == data
        return
    for make in (lambda: vorn.k1.PrivateKey(data), lambda: vorn.k1.PrivateKey.from_hex(data.hex())):
        with pytest.raises(vorn.InputError, match=r"in \[1, n\)"):
            make()


def test_seeds_that_sum_to_zero_give_no_key():
    with pytest.raises(vorn.InputError, match="multiple of the group order"):
        vorn.k1.PrivateKey.from_seed((K1_ORDER - 1).to_bytes(32, "big"), (1).to_bytes(32, "big"))


def test_verify_is_recovery_of_this_key(rng):
    key = vorn.k1.PrivateKey(rng.scalar())
    other = vorn.k1.PrivateKey(rng.scalar()).public_key
    digest = rng.bytes(32)
    sig = key.sign(digest)
    assert key.public_key.verify(sig, digest)
    assert not other.verify(sig, digest)
    assert not key.public_key.verify(sig, rng.bytes(32))
    # Another recovery id names another key; a header outside 27..34 names none.
    assert not key.public_key.verify(bytes([sig[0] ^ 1]) + sig[1:], digest)
    assert not key.public_key.verify(bytes([26]) + sig[1:], digest)
    # Not canonical: refused unless asked for.
    loose = key.sign(digest, canonical=False)
    if not vorn.k1.PublicKey.is_canonical(loose):
        assert not key.public_key.verify(loose, digest)
    assert key.public_key.verify(loose, digest, canonical=False)
    with pytest.raises(vorn.InputError, match="65 bytes"):
        key.public_key.verify(sig[:64], digest)


def test_recovery_refuses_in_words(rng):
    key = vorn.k1.PrivateKey(rng.scalar())
    digest = rng.bytes(32)
    sig = bytearray(key.sign(digest))
    sig[1] = 0x80  # r at 2**255 and above: not canonical
    with pytest.raises(vorn.InputError, match="not canonical"):
        vorn.k1.PublicKey.recover(bytes(sig), digest)
    with pytest.raises(vorn.InputError, match="no public key recovers"):
        vorn.k1.PublicKey.recover(bytes([31]) + bytes(64), digest, canonical=False)
