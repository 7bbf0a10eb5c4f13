"""How the binding handles errors, misuse, secrets and threads, and its type stubs."""
import ast
import importlib
import os
import threading

import pytest

import vorn
from conftest import K1_ORDER, R1_ORDER


@pytest.mark.parametrize("call, error, code, first_message", [
    (lambda: vorn.k1.PublicKey.from_text("1111"), vorn.AssertError, 10, "s == sizeof(data): "),
    (lambda: vorn.k1.PrivateKey(bytes(32)).public_key, vorn.AssertError, 10,
     "my->_key != empty_priv: "),
    (lambda: vorn.commit(K1_ORDER.to_bytes(32, "big"), 1), vorn.AssertError, 10, None),
    (lambda: vorn.k1.PublicKey.recover(bytes([26]) + bytes(64), bytes(32)), vorn.Error, 0,
     "unable to reconstruct public key from signature"),
    (lambda: vorn.r1.PublicKey(b"\x02" + b"\xff" * 32), vorn.Error, 0, "error decoding public key"),
    (lambda: vorn.k1.PrivateKey.from_hex("xyz"), vorn.Error, 0, None),
])
def test_library_errors_carry_code_kind_and_messages(call, error, code, first_message):
    with pytest.raises(error) as e:
        call()
    assert e.value.code == code and isinstance(e.value, vorn.Error)
    assert e.value.kind == {10: "assert_exception", 0: "exception"}[code]
    assert e.value.messages and str(e.value).startswith(e.value.messages[0])
    if first_message is not None:
        assert e.value.messages[0] == first_message


def test_secret_from_hex_never_appears_in_its_error():
    text = "ab" * 31 + "zz"
    with pytest.raises(vorn.Error) as e:
        vorn.k1.PrivateKey.from_hex(text)
    assert "ab" * 4 not in str(e.value) and all("abab" not in m for m in e.value.messages)


@pytest.mark.parametrize("call, error", [
    (lambda: vorn.k1.PrivateKey("00" * 32), TypeError),
    (lambda: vorn.k1.PrivateKey(bytes(31)), ValueError),
    (lambda: vorn.k1.PrivateKey(memoryview(bytes(32))), TypeError),
    (lambda: vorn.k1.PublicKey(bytes(34)), ValueError),
    (lambda: vorn.k1.PrivateKey.generate().sign(bytes(31)), ValueError),
    (lambda: vorn.k1.PrivateKey.generate().sign("digest"), TypeError),
    (lambda: vorn.commit(bytes(32), -1), ValueError),
    (lambda: vorn.commit(bytes(32), 2**64), ValueError),
    (lambda: vorn.commit(bytes(32), 1.0), TypeError),
    (lambda: vorn.range_proof_sign(bytes(33), bytes(32), 1, bytes(32), exp=200), ValueError),
    (lambda: vorn.verify_sum([bytes(32)]), ValueError),
    (lambda: vorn.r1.PublicKey(bytes(33)).verify(bytes(73), bytes(32)), ValueError),
    (lambda: vorn.name.decode(-1), ValueError),
])
def test_python_misuse_raises_type_or_value_error(call, error):
    with pytest.raises(error):
        call()


def test_wipe_zeroes_a_bytearray_after_use_and_refuses_bytes(rng):
    secret = bytearray(rng.scalar())
    key = vorn.k1.PrivateKey(bytes(secret))
    given = bytearray(secret)
    assert vorn.k1.PrivateKey(given, wipe=True) == key and given == bytes(32)
    blind, nonce = bytearray(rng.scalar()), bytearray(rng.scalar())
    c = vorn.commit(bytes(blind), 9)
    proof = vorn.range_proof_sign(c, bytes(blind), 9, bytes(nonce))
    kept = bytes(nonce)
    assert vorn.rewind(c, proof, nonce, wipe=True).value == 9 and nonce == bytes(32)
    vorn.range_proof_sign(c, blind, 9, bytearray(kept), wipe=True)
    assert blind == bytes(32)
    parts = [bytearray(rng.scalar()), bytearray(rng.scalar())]
    vorn.blind_sum(parts[:1], parts[1:], wipe=True)
    assert parts == [bytes(32)] * 2
    # Wiped even when the call fails.
    bad = bytearray(K1_ORDER.to_bytes(32, "big"))
    with pytest.raises(vorn.AssertError):
        vorn.commit(bad, 1, wipe=True)
    assert bad == bytes(32)
    with pytest.raises(TypeError, match="bytes object cannot be wiped"):
        vorn.k1.PrivateKey(bytes(secret), wipe=True)
    # Without wipe, the caller's buffer is left alone.
    untouched = bytearray(secret)
    vorn.k1.PrivateKey(untouched)
    assert untouched == secret


def test_repr_never_shows_a_secret(rng):
    secret = rng.scalar()
    for key in (vorn.k1.PrivateKey(secret), vorn.r1.PrivateKey(secret)):
        text = repr(key) + str(key)
        assert secret.hex() not in text and key.secret_hex() not in text and "hidden" in text


def test_threads_share_keys(rng):
    k1_key = vorn.k1.PrivateKey(rng.scalar())
    r1_key = vorn.r1.PrivateKey(rng.scalar(R1_ORDER))
    r1_pub = r1_key.public_key
    digests = [rng.bytes(32) for _ in range(64)]
    failures = []

    def work(part):
        for d in digests[part::4]:
            if vorn.k1.PublicKey.recover(k1_key.sign(d), d) != k1_key.public_key:
                failures.append(("k1", d))
            if not r1_pub.verify(r1_key.sign(d), d):
                failures.append(("r1", d))

    threads = [threading.Thread(target=work, args=(i,)) for i in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == []


@pytest.mark.parametrize("module", ["vorn", "vorn.k1", "vorn.r1", "vorn.name"])
def test_stubs_name_what_the_module_has(module):
    # The same public names as the module (the submodules aside), and classes with the same
    # public members.
    mod = importlib.import_module(module)
    with open(os.path.splitext(mod.__file__)[0] + ".pyi") as f:
        stub = ast.parse(f.read())
    declared = {n.name: n for n in stub.body if isinstance(n, (ast.FunctionDef, ast.ClassDef))}
    submodules = {"k1", "r1", "name"}
    public = {n for n in dir(mod) if not n.startswith("_")} - submodules
    assert public == {n for n in declared if not n.startswith("_")}
    for name, node in declared.items():
        if isinstance(node, ast.ClassDef):
            members = {f.name for f in node.body if isinstance(f, ast.FunctionDef)}
            cls = getattr(mod, name)
            assert {m for m in members if not m.startswith("_")} == {
                m for m in dir(cls) if not m.startswith("_") and m not in dir(Exception)}
            assert all(hasattr(cls, m) for m in members), name
