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
    seed, offset = rng.scalar(R1_ORDER), rng.bytes(32)
    assert vorn.r1.PrivateKey.from_seed(seed, offset).secret() == (
        (int.from_bytes(seed, "big") + int.from_bytes(offset, "big")) % R1_ORDER).to_bytes(32, "big")
    assert vorn.r1.PublicKey.from_hex(bytes(pub).hex()) == pub


def test_keys_compare_and_hash_by_their_bytes(rng):
    import copy

    a, b = (vorn.r1.PrivateKey(rng.scalar(R1_ORDER)) for _ in range(2))
    pa, pb = a.public_key, b.public_key
    assert vorn.r1.PublicKey(bytes(pa)) == pa and pa != pb
    assert len({pa, vorn.r1.PublicKey(pa.to_bytes(compressed=False)), pb}) == 2
    low, high = sorted([pa, pb], key=bytes)
    assert low < high <= high and high > low >= low
    assert a == vorn.r1.PrivateKey(a.secret()) and a != b and a == a
    with pytest.raises(TypeError):
        hash(a)
    for k in (a, pa):
        assert copy.copy(k) is k and copy.deepcopy(k) is k


GX = 0x6B17D1F2E12C4247F8BCE6E563A440F277037D812DEB33A0F4A13945D898C296


@pytest.mark.parametrize("data, words", [
    (bytes(33), "start with 0x02 or 0x03"),
    (b"\x05" + GX.to_bytes(32, "big"), "start with 0x02 or 0x03"),
    (b"\x02" + b"\xff" * 32, "no point of P-256"),
    (b"\x06" + GX.to_bytes(32, "big") + bytes(32), "start with 0x04"),
    (b"\x04" + GX.to_bytes(32, "big") + bytes(32), "not on P-256"),
    (bytes(64), "not 64"),
], ids=["zeros", "prefix 05", "x above p", "hybrid", "off the curve", "64 bytes"])
def test_public_keys_are_checked_when_made(data, words):
    with pytest.raises(vorn.InputError, match=words):
        vorn.r1.PublicKey(data)


@pytest.mark.parametrize("secret", [0, 1, R1_ORDER - 1, R1_ORDER, 2**256 - 1])
def test_private_keys_are_checked_when_made(secret):
    data = secret.to_bytes(32, "big")
    if 1 <= secret < R1_ORDER:
        assert vorn.r1.PrivateKey(data).secret() == data
        return
    with pytest.raises(vorn.InputError, match=r"in \[1, n\)"):
        vorn.r1.PrivateKey(data)
    with pytest.raises(vorn.InputError):
        vorn.r1.PrivateKey.from_hex(data.hex())


def test_compact_signatures_verify(rng):
    key = vorn.r1.PrivateKey(rng.scalar(R1_ORDER))
    digest = rng.bytes(32)
    sig = key.sign_compact(digest)
    assert key.public_key.verify(sig, digest)
    assert not key.public_key.verify(sig, rng.bytes(32))
    assert not vorn.r1.PrivateKey(rng.scalar(R1_ORDER)).public_key.verify(sig, digest)
    assert not key.public_key.verify(bytes([sig[0] ^ 1]) + sig[1:], digest)
    # The same r and s in DER verify too.
    r, s = int.from_bytes(sig[1:33], "big"), int.from_bytes(sig[33:], "big")
    assert key.public_key.verify(encode_dss_signature(r, s), digest)
