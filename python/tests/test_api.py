"""How the binding reports errors, keeps secrets out of them, wipes what it is asked to,
releases the GIL, and what its stubs and signatures say."""
import ast
import importlib
import os
import sys
import threading
import time

import pytest

import vorn
from conftest import K1_ORDER, R1_ORDER, SEED, Source


def _bad_proof():
    blind, nonce = bytes(31) + b"\x05", bytes(31) + b"\x09"
    c = vorn.commit(blind, 3)
    proof = bytearray(vorn.range_proof_sign(c, blind, 3, nonce))
    proof[-1] ^= 1
    return c, bytes(proof), nonce


@pytest.mark.parametrize("call, error, code, words, first_message", [
    (lambda: vorn.k1.PublicKey.from_text("1111"), vorn.InputError, 10,
     "not a K1 public key text", "s == sizeof(data): "),
    (lambda: vorn.commit(K1_ORDER.to_bytes(32, "big"), 1), vorn.InputError, 0,
     "blind is not below the group order", None),
    (lambda: vorn.k1.PublicKey.recover(bytes([26]) + bytes(64), bytes(32)), vorn.InputError, 0,
     "outside 27..34", None),
    (lambda: vorn.r1.PublicKey(b"\x02" + b"\xff" * 32), vorn.InputError, 0,
     "no point of P-256 has this X", "error decoding public key"),
    (lambda: vorn.k1.PrivateKey.from_hex("xyz"), vorn.InputError, 0, "64 hex digits", None),
    (lambda: vorn.FixedReal(1) / 0, vorn.DivisionByZero, 10, "division by zero",
     "o.fixed > uint128(0): Divide by Zero"),
    (lambda: vorn.FixedReal("340282366920938463463") * 2, vorn.Overflow, 0,
     "above the largest FixedReal", None),
    (lambda: vorn.rewind(*_bad_proof()), vorn.AssertError, 10, "does not verify", None),
])
def test_errors_say_in_words_what_was_wrong_and_keep_the_librarys_messages(
        call, error, code, words, first_message):
    with pytest.raises(error) as e:
        call()
    assert isinstance(e.value, vorn.Error) and e.value.code == code
    assert e.value.kind == {10: "assert_exception", 0: "exception"}[code]
    assert words in str(e.value)
    # Words, not the library's source text.
    assert not any(s in str(e.value) for s in ("==", "::", "secp256k1_", "my->"))
    if first_message is not None:
        assert e.value.messages[0] == first_message
    if error is vorn.InputError:
        assert isinstance(e.value, ValueError)


def test_the_errors_mix_in_pythons_own():
    assert issubclass(vorn.InputError, ValueError) and issubclass(vorn.InputError, vorn.Error)
    assert issubclass(vorn.DivisionByZero, ZeroDivisionError)
    assert issubclass(vorn.DivisionByZero, vorn.AssertError)
    assert issubclass(vorn.Overflow, OverflowError) and issubclass(vorn.Overflow, vorn.Error)


def test_messages_are_never_decoded_strictly():
    # The library names the byte it stopped at: half of a UTF-8 character.
    with pytest.raises(vorn.InputError) as e:
        vorn.k1.PublicKey.from_text("é")
    assert "\\xc3" in e.value.messages[0]
    with pytest.raises(vorn.InputError, match="'é' at position 1"):
        vorn.from_base58("1é")
    with pytest.raises(vorn.InputError, match="surrogate"):
        vorn.FixedReal("\ud800")
    assert not vorn.name.is_valid("\ud800")


SECRET = bytes(range(0x41, 0x61))  # a valid K1 and R1 secret, and printable


@pytest.mark.parametrize("call", [
    lambda s: vorn.k1.PrivateKey(s, wipe="yes"),
    lambda s: vorn.k1.PrivateKey(s, s),
    lambda s: vorn.k1.PrivateKey(s, wype=True),
    lambda s: vorn.k1.PrivateKey(s, secret=s),
    lambda s: vorn.r1.PrivateKey(s, 1),
    lambda s: vorn.k1.PrivateKey.from_seed(s),
    lambda s: vorn.r1.PrivateKey.from_seed(s, "offset"),
    lambda s: vorn.k1.PrivateKey.from_hex(s.hex(), 1),
    lambda s: vorn.r1.PrivateKey.from_hex(s.hex()[:-1] + "x"),
    lambda s: vorn.commit(s),
    lambda s: vorn.commit(s, "5"),
    lambda s: vorn.blind_sum([s], [s], [s]),
    lambda s: vorn.blind_sum(s),
    lambda s: vorn.range_proof_sign(bytes(33), s, 5, s, exp=99),
    lambda s: vorn.range_proof_sign(s, s, 5),
    lambda s: vorn.rewind(bytes(33), b"", s, wipe=1),
    lambda s: vorn.rewind(bytes(33), b"", s, s),
    lambda s: vorn.k1.PrivateKey.from_pem(s, wype=True),
    lambda s: vorn.k1.PrivateKey.from_pem(b"-----BEGIN PRIVATE KEY-----\n", s),
    lambda s: vorn.r1.PrivateKey(bytes(31) + b"\x01").to_pem("x", s, 1),
])
def test_a_secret_never_appears_in_an_error(call):
    with pytest.raises((TypeError, ValueError, vorn.Error)) as e:
        call(SECRET)
    text = str(e.value) + repr(e.value.args) + " ".join(getattr(e.value, "messages", []))
    for form in (SECRET.decode(), SECRET.hex(), SECRET.hex().upper(), repr(SECRET)[2:-1]):
        assert form[:12] not in text


@pytest.mark.parametrize("call, error", [
    (lambda: vorn.k1.PrivateKey("00" * 32), TypeError),
    (lambda: vorn.k1.PrivateKey(bytes(31)), vorn.InputError),
    (lambda: vorn.k1.PrivateKey(memoryview(bytes(32))), TypeError),
    (lambda: vorn.k1.PublicKey(bytes(34)), vorn.InputError),
    (lambda: vorn.k1.PrivateKey.generate().sign(bytes(31)), vorn.InputError),
    (lambda: vorn.k1.PrivateKey.generate().sign("digest"), TypeError),
    (lambda: vorn.k1.PrivateKey.generate().sign(bytes(32), canonical=1), TypeError),
    (lambda: vorn.k1.PrivateKey.generate().shared_secret(vorn.r1.PrivateKey.generate().public_key),
     TypeError),
    (lambda: vorn.commit(bytes(32), -1), vorn.InputError),
    (lambda: vorn.commit(bytes(32), 2**64), vorn.InputError),
    (lambda: vorn.commit(bytes(32), 1.0), TypeError),
    (lambda: vorn.commit(bytes(32), True), TypeError),
    (lambda: vorn.range_proof_sign(bytes(33), bytes(32), 1, bytes(32), exp=19), vorn.InputError),
    (lambda: vorn.range_proof_sign(bytes(33), bytes(32), 1, bytes(32), min_bits=65),
     vorn.InputError),
    (lambda: vorn.verify_sum([bytes(32)]), vorn.InputError),
    (lambda: vorn.verify_sum(bytes(33)), TypeError),
    (lambda: vorn.blind_sum([bytes(32), 5]), TypeError),
    (lambda: vorn.r1.PublicKey(bytes(33)).verify(bytes(73), bytes(32)), vorn.InputError),
    (lambda: vorn.name.decode(-1), vorn.InputError),
])
def test_python_misuse_raises_type_error_or_input_error(call, error):
    with pytest.raises(error):
        call()


def _secret_calls(rng):
    """Calls that take secrets with wipe=True, each with its secret bytearrays, and whether it
    should succeed."""
    blind, nonce = rng.scalar(), rng.scalar()
    c = vorn.commit(blind, 9)
    proof = vorn.range_proof_sign(c, blind, 9, nonce)
    offset = rng.bytes(32)
    calls = []

    def add(name, ok, f, *secrets):
        calls.append(pytest.param(f, [bytearray(s) for s in secrets], ok, id=name))

    add("k1 key", True, lambda s: vorn.k1.PrivateKey(s[0], wipe=True), rng.scalar())
    add("r1 key", True, lambda s: vorn.r1.PrivateKey(wipe=True, secret=s[0]), rng.scalar(R1_ORDER))
    add("k1 seed", True, lambda s: vorn.k1.PrivateKey.from_seed(s[0], offset, wipe=True),
        rng.scalar())
    add("r1 seed", True, lambda s: vorn.r1.PrivateKey.from_seed(s[0], offset, wipe=True),
        rng.scalar())
    add("commit", True, lambda s: vorn.commit(s[0], 9, wipe=True), blind)
    add("blind_sum", True, lambda s: vorn.blind_sum(s[:1], s[1:], wipe=True), blind, nonce)
    add("sign", True, lambda s: vorn.range_proof_sign(c, s[0], 9, s[1], wipe=True), blind, nonce)
    add("rewind", True, lambda s: vorn.rewind(c, proof, s[0], wipe=True), nonce)
    key = vorn.k1.PrivateKey(rng.scalar())
    locked = bytes(key.to_der(password=b"pw"))
    add("from_pem", True, lambda s: vorn.k1.PrivateKey.from_pem(s[0], wipe=True),
        key.to_pem())
    add("from_der, password", True,
        lambda s: vorn.k1.PrivateKey.from_der(s[0], s[1], wipe=True), locked, b"pw")
    add("to_pem, password", True, lambda s: key.to_pem(password=s[0], wipe=True), b"pw")
    # Failing calls, the bad argument before or after the secrets.
    add("k1 key, short", False, lambda s: vorn.k1.PrivateKey(s[0], wipe=True), bytes(31))
    add("k1 key, zero", False, lambda s: vorn.k1.PrivateKey(s[0], wipe=True), bytes(32))
    add("seed, bad offset", False, lambda s: vorn.k1.PrivateKey.from_seed(s[0], 5, wipe=True),
        rng.scalar())
    add("commit, bad value", False, lambda s: vorn.commit(s[0], "5", wipe=True), blind)
    add("commit, too big", False, lambda s: vorn.commit(s[0], 1, wipe=True),
        K1_ORDER.to_bytes(32, "big"))
    add("blind_sum, bad item", False, lambda s: vorn.blind_sum([s[0], b"short"], wipe=True), blind)
    add("blind_sum, bad later", False, lambda s: vorn.blind_sum([s[0]], [s[1], 7], wipe=True),
        blind, nonce)
    add("sign, bad commitment", False,
        lambda s: vorn.range_proof_sign(c[:32], s[0], 9, s[1], wipe=True), blind, nonce)
    add("sign, bad exp", False,
        lambda s: vorn.range_proof_sign(c, s[0], 9, s[1], exp=99, wipe=True), blind, nonce)
    add("sign, bytes blind", False,
        lambda s: vorn.range_proof_sign(c, blind, 9, s[0], wipe=True), nonce)
    add("rewind, bad proof", False, lambda s: vorn.rewind(c, proof[:-1], s[0], wipe=True), nonce)
    add("from_der, wrong password", False,
        lambda s: vorn.k1.PrivateKey.from_der(s[0], s[1], wipe=True), locked, b"wrong")
    add("from_der, no password", False,
        lambda s: vorn.k1.PrivateKey.from_der(s[0], wipe=True), locked)
    add("to_der, bad format", False, lambda s: key.to_der("x", s[0], wipe=True), b"pw")
    return calls


@pytest.mark.parametrize("call, secrets, ok", _secret_calls(Source(f"{SEED}:wipe")))
def test_wipe_zeroes_every_secret_bytearray_when_the_call_ends(call, secrets, ok):
    if ok:
        call(secrets)
    else:
        with pytest.raises((TypeError, ValueError, vorn.Error)):
            call(secrets)
    assert all(s == bytes(len(s)) for s in secrets)


def test_wipe_refuses_bytes_and_leaves_secrets_alone_without_it(rng):
    secret = rng.scalar()
    with pytest.raises(TypeError, match="bytes object cannot be wiped"):
        vorn.k1.PrivateKey(secret, wipe=True)
    untouched = bytearray(secret)
    vorn.k1.PrivateKey(untouched)
    with pytest.raises(vorn.InputError):
        vorn.commit(untouched, -1)
    assert untouched == secret
    # A wipe flag that is no bool is refused before anything is wiped.
    with pytest.raises(TypeError, match="wipe must be True or False"):
        vorn.commit(untouched, 1, wipe="yes")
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


def _long_calls():
    k1_key, r1_key = vorn.k1.PrivateKey(bytes(31) + b"\x03"), vorn.r1.PrivateKey(bytes(31) + b"\x03")
    d = bytes(32)
    k1_sig, r1_sig, r1_compact = k1_key.sign(d), r1_key.sign(d), r1_key.sign_compact(d)
    blind, nonce = bytes(31) + b"\x05", bytes(31) + b"\x09"
    c = vorn.commit(blind, 7)
    proof = vorn.range_proof_sign(c, blind, 7, nonce)
    data = bytes(range(256)) * 256
    text = vorn.to_base58(data)
    locked = bytes(k1_key.to_pem(password=b"pw"))
    return {
        "to_base58": lambda: vorn.to_base58(data),
        "from_base58": lambda: vorn.from_base58(text),
        "k1 sign": lambda: k1_key.sign(d),
        "k1 recover": lambda: vorn.k1.PublicKey.recover(k1_sig, d),
        "k1 verify": lambda: k1_key.public_key.verify(k1_sig, d),
        "k1 shared": lambda: k1_key.shared_secret(k1_key.public_key),
        "r1 sign": lambda: r1_key.sign(d),
        "r1 sign_compact": lambda: r1_key.sign_compact(d),
        "r1 verify": lambda: r1_key.public_key.verify(r1_sig, d),
        "r1 verify compact": lambda: r1_key.public_key.verify(r1_compact, d),
        "r1 recover": lambda: vorn.r1.PublicKey.recover(r1_compact, d),
        "r1 shared": lambda: r1_key.shared_secret(r1_key.public_key),
        "range_proof_sign": lambda: vorn.range_proof_sign(c, blind, 7, nonce),
        "verify_range": lambda: vorn.verify_range(c, proof),
        "rewind": lambda: vorn.rewind(c, proof, nonce),
        "verify_sum": lambda: vorn.verify_sum([c], [c]),
        "to_pem with a password": lambda: k1_key.to_pem(password=b"pw"),
        "from_pem with a password": lambda: vorn.k1.PrivateKey.from_pem(locked, b"pw"),
    }


LONG_CALLS = _long_calls()


@pytest.mark.parametrize("name", sorted(LONG_CALLS))
def test_long_calls_release_the_gil(name):
    # With a switch interval of 1000 s a thread gives up the GIL only when it releases it
    # itself: the main thread gets to run while the worker is still calling only if the call
    # lets it go.
    call = LONG_CALLS[name]
    started, let_go = threading.Event(), threading.Event()
    finished = []

    def worker():
        started.set()
        deadline = time.monotonic() + 5
        while not let_go.is_set() and time.monotonic() < deadline:
            call()
        finished.append(True)

    old = sys.getswitchinterval()
    sys.setswitchinterval(1000)
    try:
        t = threading.Thread(target=worker)
        t.start()
        started.wait()
        ran_meanwhile = not finished
        let_go.set()
        t.join()
    finally:
        sys.setswitchinterval(old)
    assert ran_meanwhile, f"{name} holds the GIL"


@pytest.mark.parametrize("module", ["vorn", "vorn.k1", "vorn.r1", "vorn.name"])
def test_stubs_name_what_the_module_has(module):
    # The same public names as the module (the submodules aside), classes with the same
    # members, and `__hash__: ClassVar[None]` exactly where a class does not hash.
    mod = importlib.import_module(module)
    with open(os.path.splitext(mod.__file__)[0] + ".pyi") as f:
        stub = ast.parse(f.read())
    declared = {n.name: n for n in stub.body if isinstance(n, (ast.FunctionDef, ast.ClassDef))}
    submodules = {"k1", "r1", "name"}
    public = {n for n in dir(mod) if not n.startswith("_")} - submodules
    assert public == {n for n in declared if not n.startswith("_")}
    for name, node in declared.items():
        if not isinstance(node, ast.ClassDef):
            continue
        members = {f.name for f in node.body if isinstance(f, ast.FunctionDef)}
        cls = getattr(mod, name)
        assert {m for m in members if not m.startswith("_")} == {
            m for m in dir(cls) if not m.startswith("_") and m not in dir(Exception)}
        assert all(hasattr(cls, m) for m in members), name
        no_hash = any(isinstance(a, ast.AnnAssign) and a.target.id == "__hash__"
                      for a in node.body)
        if not issubclass(cls, BaseException):
            assert no_hash == (cls.__hash__ is None), name


def _signatures():
    """(name, first line of the docstring, whether it is a property's getter)."""
    for mod in (vorn, vorn.k1, vorn.r1, vorn.name):
        for name in dir(mod):
            f = getattr(mod, name)
            if isinstance(f, type) and not issubclass(f, BaseException):
                for m, raw in vars(f).items():
                    getter = isinstance(raw, property)
                    doc = raw.fget.__doc__ if getter else getattr(raw, "__doc__", None)
                    # pybind11's own __init__ of a class that Python cannot make
                    if doc and m != "__doc__" and not doc.startswith("Initialize self"):
                        yield f"{f.__name__}.{m}", doc.splitlines()[0], getter
            elif callable(f) and not isinstance(f, type):
                yield f"{mod.__name__}.{name}", f.__doc__.splitlines()[0], False


@pytest.mark.parametrize("name, first, getter", list(_signatures()))
def test_help_shows_real_types(name, first, getter):
    assert "->" in first, name
    # A getter's one argument is pybind11's arg0.
    for vague in ("-> object", "handle", "*args", "**kwargs") + (() if getter else ("arg0",)):
        assert vague not in first, f"{name}: {first}"
