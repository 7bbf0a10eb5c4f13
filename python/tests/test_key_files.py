"""Key files of both curves against the cryptography package: each reads what the other
writes, and the password rules are cryptography's loaders' own."""
import pytest
from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric import ec, rsa

import vorn
from conftest import K1_ORDER, R1_ORDER

CURVES = [(vorn.k1, ec.SECP256K1(), K1_ORDER), (vorn.r1, ec.SECP256R1(), R1_ORDER)]
IDS = ["k1", "r1"]
ENCODINGS = {"pem": serialization.Encoding.PEM, "der": serialization.Encoding.DER}
FORMATS = {"pkcs8": serialization.PrivateFormat.PKCS8,
           "sec1": serialization.PrivateFormat.TraditionalOpenSSL}


def theirs(secret, curve):
    return ec.derive_private_key(int.from_bytes(bytes(secret), "big"), curve)


def load(module, encoding):
    return getattr(module.PrivateKey, f"from_{encoding}"), getattr(module.PublicKey,
                                                                    f"from_{encoding}")


@pytest.mark.parametrize("module, curve, order", CURVES, ids=IDS)
@pytest.mark.parametrize("encoding", ["pem", "der"])
@pytest.mark.parametrize("fmt, password", [("pkcs8", None), ("sec1", None), ("pkcs8", b"pw")])
def test_private_files_cross_with_cryptography(rng, module, curve, order, encoding, fmt,
                                               password):
    secret = rng.scalar(order)
    key = module.PrivateKey(secret)
    ours = getattr(key, f"to_{encoding}")(fmt, password)
    assert isinstance(ours, bytearray)
    loader = (serialization.load_pem_private_key if encoding == "pem"
              else serialization.load_der_private_key)
    got = loader(bytes(ours), password)
    assert got.private_numbers().private_value == int.from_bytes(secret, "big")
    assert isinstance(got.curve, type(curve))
    encryption = (serialization.BestAvailableEncryption(password) if password
                  else serialization.NoEncryption())
    their_file = theirs(secret, curve).private_bytes(ENCODINGS[encoding], FORMATS[fmt],
                                                     encryption)
    from_private, _ = load(module, encoding)
    assert from_private(their_file, password) == key
    assert from_private(ours, password) == key


@pytest.mark.parametrize("module, curve, order", CURVES, ids=IDS)
@pytest.mark.parametrize("encoding", ["pem", "der"])
def test_public_files_cross_with_cryptography(rng, module, curve, order, encoding):
    key = module.PrivateKey(rng.scalar(order))
    ours = getattr(key.public_key, f"to_{encoding}")()
    assert isinstance(ours, bytes)
    loader = (serialization.load_pem_public_key if encoding == "pem"
              else serialization.load_der_public_key)
    point = loader(ours).public_bytes(serialization.Encoding.X962,
                                      serialization.PublicFormat.CompressedPoint)
    assert point == bytes(key.public_key)
    their_file = theirs(key.secret(), curve).public_key().public_bytes(
        ENCODINGS[encoding], serialization.PublicFormat.SubjectPublicKeyInfo)
    assert their_file == ours
    _, from_public = load(module, encoding)
    assert from_public(their_file) == key.public_key


def test_passwords_as_cryptographys_loaders_take_them(rng):
    key = vorn.k1.PrivateKey(rng.scalar())
    plain, locked = key.to_pem(), key.to_pem(password=b"secret")
    with pytest.raises(TypeError, match="password was not given"):
        vorn.k1.PrivateKey.from_pem(locked)
    with pytest.raises(TypeError, match="password was given"):
        vorn.k1.PrivateKey.from_pem(plain, b"secret")
    with pytest.raises(vorn.InputError, match="does not open"):
        vorn.k1.PrivateKey.from_pem(locked, b"wrong")
    with pytest.raises(TypeError, match="password must be bytes"):
        vorn.k1.PrivateKey.from_pem(locked, "secret")
    assert vorn.k1.PrivateKey.from_pem(locked, bytearray(b"secret")) == key
    assert vorn.k1.PrivateKey.from_pem(plain, None) == key


def test_key_files_refused_in_words(rng):
    k1_key, r1_key = vorn.k1.PrivateKey(rng.scalar()), vorn.r1.PrivateKey(rng.scalar(R1_ORDER))
    rsa_pem = rsa.generate_private_key(65537, 1024).private_bytes(
        serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
        serialization.NoEncryption())
    cases = [
        (lambda: vorn.k1.PrivateKey.from_pem(r1_key.to_pem()), "P-256 key"),
        (lambda: vorn.r1.PublicKey.from_der(k1_key.public_key.to_der()), "secp256k1 key"),
        (lambda: vorn.k1.PrivateKey.from_pem(k1_key.public_key.to_pem()), "holds a public key"),
        (lambda: vorn.k1.PublicKey.from_pem(bytes(k1_key.to_pem())), "holds a private key"),
        (lambda: vorn.k1.PublicKey.from_pem(bytes(k1_key.to_pem(password=b"p"))), "encrypted"),
        (lambda: vorn.k1.PrivateKey.from_pem(k1_key.to_der()), "not PEM"),
        (lambda: vorn.k1.PrivateKey.from_der(k1_key.to_pem()), "PEM, not DER"),
        (lambda: vorn.k1.PrivateKey.from_der(b"\x30\x03\x02\x01\x00"), ""),
        (lambda: vorn.k1.PrivateKey.from_pem(rsa_pem), "RSA"),
        (lambda: vorn.k1.PublicKey.from_der(bytes(65537)), "at most 65536"),
        (lambda: k1_key.to_pem("sec1", b"pw"), ""),
        (lambda: k1_key.to_pem("pkcs1"), "'pkcs8' or 'sec1'"),
        (lambda: k1_key.to_der(password=b""), ""),
    ]
    for call, words in cases:
        with pytest.raises(vorn.InputError, match=words) as e:
            call()
        assert str(e.value) and "==" not in str(e.value)
    with pytest.raises(TypeError):
        k1_key.to_pem(5)


def test_a_key_file_never_appears_in_an_error(rng):
    key = vorn.r1.PrivateKey(rng.scalar(R1_ORDER))
    der = bytes(key.to_der())
    broken = der[:-1] + bytes([der[-1] ^ 1])
    for call in (lambda: vorn.r1.PrivateKey.from_der(broken, wype=1),
                 lambda: vorn.r1.PrivateKey.from_der(broken),
                 lambda: vorn.r1.PrivateKey.from_der(der, b"pw", b"x")):
        with pytest.raises((TypeError, ValueError)) as e:
            call()
        text = str(e.value) + " ".join(getattr(e.value, "messages", []))
        assert der[-16:].hex() not in text and repr(der[-8:])[2:-1] not in text
