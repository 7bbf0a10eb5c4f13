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
    assert (pa < pb) == (bytes(pa) < bytes(pb))
    assert a == vorn.k1.PrivateKey(a.secret()) and a != b
    with pytest.raises(TypeError):
        hash(a)
