"""R1 keys and signatures against the cryptography package, each checking the other."""
import hashlib

import pytest
from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.hazmat.primitives.asymmetric.utils import (Prehashed, decode_dss_signature,
                                                             encode_dss_signature)

import vorn
from conftest import R1_ORDER

PREHASHED = ec.ECDSA(Prehashed(hashes.SHA256()))


def theirs(secret):
    return ec.derive_private_key(int.from_bytes(bytes(secret), "big"), ec.SECP256R1())


def point_bytes(public, fmt):
    return public.public_bytes(serialization.Encoding.X962, fmt)


def test_public_key_matches_cryptography_in_both_forms(rng):
    secret = rng.scalar(R1_ORDER)
    key = vorn.r1.PrivateKey(secret)
    pub = theirs(secret).public_key()
    assert bytes(key.public_key) == point_bytes(pub, serialization.PublicFormat.CompressedPoint)
    assert key.public_key.to_bytes(compressed=False) == point_bytes(
        pub, serialization.PublicFormat.UncompressedPoint)


def test_each_verifies_the_others_signatures(rng):
    for _ in range(6):
        secret, digest = rng.scalar(R1_ORDER), rng.bytes(32)
        key, other = vorn.r1.PrivateKey(secret), theirs(secret)
        der = key.sign(digest)
        other.public_key().verify(der, digest, PREHASHED)
        assert key.public_key.verify(other.sign(digest, PREHASHED), digest)
        assert not key.public_key.verify(der, bytes(32))
        with pytest.raises(InvalidSignature):
            other.public_key().verify(der, bytes(32), PREHASHED)


def test_compact_signatures_recover_and_verify_in_cryptography(rng):
    secret, digest = rng.scalar(R1_ORDER), rng.bytes(32)
    key = vorn.r1.PrivateKey(secret)
    sig = key.sign_compact(digest)
    assert len(sig) == 65 and 31 <= sig[0] <= 34
    r, s = int.from_bytes(sig[1:33], "big"), int.from_bytes(sig[33:], "big")
    assert s <= R1_ORDER // 2
    theirs(secret).public_key().verify(encode_dss_signature(r, s), digest, PREHASHED)
    assert bytes(vorn.r1.PublicKey.recover(sig, digest)) == bytes(key.public_key)
    # A DER signature from cryptography, made low-s and given its recovery header by trying.
    r, s = decode_dss_signature(theirs(secret).sign(digest, PREHASHED))
    rs = r.to_bytes(32, "big") + min(s, R1_ORDER - s).to_bytes(32, "big")
    found = [h for h in range(31, 35)
             if _recovers(bytes([h]) + rs, digest) == bytes(key.public_key)]
    assert found


def _recovers(sig, digest):
    try:
        return bytes(vorn.r1.PublicKey.recover(sig, digest))
    except vorn.Error:
        return None


def test_shared_secret_is_sha512_of_the_ecdh_x(rng):
    a, b = rng.scalar(R1_ORDER), rng.scalar(R1_ORDER)
    ours = vorn.r1.PrivateKey(a).shared_secret(vorn.r1.PrivateKey(b).public_key)
    x = theirs(a).exchange(ec.ECDH(), theirs(b).public_key())
    assert isinstance(ours, bytearray) and bytes(ours) == hashlib.sha512(x).digest()


def test_formats_round_trip(rng):
    key = vorn.r1.PrivateKey(rng.scalar(R1_ORDER))
    pub = key.public_key
    assert bytes(vorn.r1.PrivateKey(key.secret()).public_key) == bytes(pub)
    assert vorn.r1.PrivateKey.from_hex(key.secret_hex()).secret() == key.secret()
    assert bytes(vorn.r1.PublicKey(bytes(pub))) == bytes(pub)
    assert bytes(vorn.r1.PublicKey(pub.to_bytes(compressed=False))) == bytes(pub)
    assert bytes(vorn.r1.PublicKey.from_text(pub.to_text())) == bytes(pub)
    assert repr(pub) == f"vorn.r1.PublicKey('{pub}')"
    # No comparison in C++, none here: two objects of one key are different objects.
    assert vorn.r1.PublicKey(bytes(pub)) != pub
    seed, offset = rng.scalar(R1_ORDER), rng.bytes(32)
    assert vorn.r1.PrivateKey.from_seed(seed, offset).secret() == (
        (int.from_bytes(seed, "big") + int.from_bytes(offset, "big")) % R1_ORDER).to_bytes(32, "big")
    # The empty key is all zeros in both forms.
    empty = vorn.r1.PublicKey(bytes(33))
    assert not empty.valid and bytes(empty) == bytes(33)
