"""Calls of the whole public API with the wrong things, run in a child interpreter so that a
crash is seen as the child's signal rather than the end of the test run.

    python3 calls.py members STATE          every member, unbound, with None and wrong objects
    python3 calls.py random STATE SEED SECONDS   random calls with random arguments

Before each call the child writes what it is about to call into the file STATE, so that the
parent can name the call a crash or a hang stopped at. It prints, one a line, each exception
outside the documented set (vorn.Error and its subclasses, TypeError and ValueError), then
the number of calls made; it exits 1 when there were any."""
import array
import mmap
import os
import random
import sys
from decimal import Decimal
from fractions import Fraction

import vorn

ALLOWED = (vorn.Error, TypeError, ValueError)
CLASSES = [vorn.k1.PublicKey, vorn.k1.PrivateKey, vorn.r1.PublicKey, vorn.r1.PrivateKey,
           vorn.FixedReal, vorn.Rewound, vorn.RangeInfo]
MODULES = [vorn, vorn.k1, vorn.r1, vorn.name]


class State:
    """The call in progress, in a shared page the parent reads after a crash."""

    def __init__(self, path):
        with open(path, "wb") as f:
            f.write(bytes(4096))
        self._f = open(path, "r+b")
        self._m = mmap.mmap(self._f.fileno(), 4096)

    def set(self, text):
        data = text.encode("utf-8", "backslashreplace")[:4000]
        self._m[:len(data) + 1] = data + b"\0"


def describe(v):
    if isinstance(v, (bytes, bytearray)):
        return f"{type(v).__name__}[{len(v)}]"
    if isinstance(v, str):
        return f"str[{len(v)}]" if len(v) > 40 else ascii(v)
    if isinstance(v, (list, tuple)):
        return type(v).__name__ + "(" + ", ".join(describe(x) for x in v[:4]) + ")"
    try:
        return type(v).__name__ if isinstance(v, memoryview) else ascii(v)[:60]
    except Exception:  # an object that holds nothing has no repr
        return f"<{type(v).__name__}>"


def functions():
    """(name, callable) of every public function of the modules, class members aside."""
    out = []
    for m in MODULES:
        for name in dir(m):
            f = getattr(m, name)
            if not name.startswith("_") and callable(f) and not isinstance(f, type):
                out.append((f"{m.__name__}.{name}", f))
    return out


def members(cls):
    """(name, kind, raw member) of what the class itself defines."""
    out = []
    for name, raw in vars(cls).items():
        if raw is None or name in ("__doc__", "__module__"):
            continue
        if isinstance(raw, property):
            out.append((name, "property", raw))
        elif isinstance(raw, staticmethod):
            out.append((name, "static", getattr(cls, name)))
        elif callable(raw):
            out.append((name, "method", raw))
    return out


def samples():
    """One valid object of each class, and one that __new__ made without __init__."""
    k1 = vorn.k1.PrivateKey(bytes(31) + b"\x07")
    r1 = vorn.r1.PrivateKey(bytes(31) + b"\x07")
    blind, nonce = bytes(31) + b"\x05", bytes(31) + b"\x09"
    c = vorn.commit(blind, 42)
    proof = vorn.range_proof_sign(c, blind, 42, nonce)
    valid = {vorn.k1.PublicKey: k1.public_key, vorn.k1.PrivateKey: k1,
             vorn.r1.PublicKey: r1.public_key, vorn.r1.PrivateKey: r1,
             vorn.FixedReal: vorn.FixedReal("1.5"), vorn.Rewound: vorn.rewind(c, proof, nonce),
             vorn.RangeInfo: vorn.range_info(proof)}
    unmade = {cls: cls.__new__(cls) for cls in CLASSES}
    return valid, unmade, {"commitment": c, "proof": proof, "blind": blind, "nonce": nonce}


class Runner:
    def __init__(self, state):
        self.state = state
        self.calls = 0
        self.unexpected = []

    def call(self, label, f, *args, **kwargs):
        self.calls += 1
        shown = ", ".join([describe(a) for a in args] +
                          [f"{k}={describe(v)}" for k, v in kwargs.items()])
        self.state.set(f"{label}({shown})")
        try:
            return f(*args, **kwargs)
        except ALLOWED:
            return None
        except BaseException as e:  # what a caller would not expect
            self.unexpected.append(f"{label}({shown}): {type(e).__name__}: {e}")
            return None

    def finish(self):
        for u in self.unexpected:
            print(u)
        print(f"calls: {self.calls}")
        return 1 if self.unexpected else 0


def run_members(state):
    valid, unmade, _ = samples()
    run = Runner(state)
    wrong = [None, 0, "x", b"", 1.5, object()] + list(unmade.values()) + list(valid.values())
    for cls in CLASSES:
        others = [w for w in wrong if type(w) is not cls] + [unmade[cls]]
        run.call(f"{cls.__name__}.__new__", cls.__new__, cls)
        run.call(f"{cls.__name__}.__new__", cls.__new__, None)
        for name, kind, raw in members(cls):
            label = f"{cls.__module__}.{cls.__name__}.{name}"
            if kind == "property":
                for self_ in others:
                    run.call(label + ".fget", raw.fget, self_)
                continue
            if kind == "static":
                for w in wrong:
                    run.call(label, raw, w)
                    run.call(label, raw, w, w)
                continue
            for self_ in others:
                run.call(label, raw, self_)
                run.call(label, raw, self_, None)
                run.call(label, raw, self_, None, None)
            for w in wrong:
                run.call(label, raw, valid[cls], w)
                run.call(label, raw, valid[cls], w, w)
    for label, f in functions():
        for w in wrong:
            run.call(label, f, w)
            run.call(label, f, w, w)
            run.call(label, f, w, w, w, w)
    return run.finish()


def pool(r, valid, unmade, fixtures):
    """The values random calls draw their arguments from."""
    def some_bytes(n):
        return bytes(r.getrandbits(8) for _ in range(n))

    k1_order = 0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364141
    sizes = [0, 1, 2, 20, 31, 32, 33, 34, 64, 65, 66, 71, 72, 73, 130, 1000]
    data = [some_bytes(n) for n in sizes]
    key = valid[vorn.k1.PrivateKey]
    digest = some_bytes(32)
    released = memoryview(b"released")
    released.release()
    values = [
        None, True, False, 0, 1, -1, 7, 2**63, 2**64 - 1, 2**64, 2**128, -2**200, k1_order,
        1.5, float("nan"), float("inf"), Decimal("1.5"), Decimal("NaN"), Decimal("-1"),
        Decimal("1e-30"), Decimal("1e30"), Decimal("Infinity"), Fraction(1, 3),
        "", "abc", "1.5", "1e3", "\ud800", "é", "0" * 64, "f" * 64, "00" * 33,
        key.public_key.to_text(), key.secret_hex(), "1" * 60, "z" * 90113,
        bytes(32), b"\xff" * 32, k1_order.to_bytes(32, "big"), bytes(65536), bytes(65537),
        memoryview(data[9]), memoryview(data[9])[::2], released, array.array("I", [1, 2, 3]),
        bytearray(data[5]), bytearray(32), [data[5], data[5]], (fixtures["blind"],), iter([]),
        [fixtures["commitment"]], {"a": 1}, object(), vorn.Error("x"), int, len,
        key.sign(digest), digest, fixtures["commitment"], fixtures["proof"],
        fixtures["proof"][:100], fixtures["blind"], bytearray(fixtures["nonce"]),
        bytes(valid[vorn.r1.PublicKey]), valid[vorn.r1.PrivateKey].sign(digest),
        bytes(key.to_pem()), bytes(key.to_der("sec1")), key.public_key.to_pem(),
        bytes(valid[vorn.r1.PrivateKey].to_der(password=b"pw")), b"pw", bytearray(b"pw"),
        "pkcs8", "sec1", b"-----BEGIN PUBLIC KEY-----\n",
    ] + data + list(valid.values()) + list(unmade.values())
    return values


def run_random(state, seed, seconds):
    import time

    r = random.Random(seed)
    valid, unmade, fixtures = samples()
    values = pool(r, valid, unmade, fixtures)
    names = ["wipe", "canonical", "compressed", "min_value", "exp", "min_bits", "negative",
             "excess", "memo", "other", "digest", "format", "password", "data", "text", "zz"]
    targets = [(label, None, f) for label, f in functions()]
    for cls in CLASSES:
        targets.append((f"{cls.__name__}()", None, cls))
        for name, kind, raw in members(cls):
            targets.append((f"{cls.__name__}.{name}", cls if kind != "static" else None,
                            raw.fget if kind == "property" else raw))
    def draw():
        # None is what a slip most often passes.
        return None if r.random() < 0.1 else r.choice(values)

    run = Runner(state)
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for _ in range(100):
            label, cls, f = r.choice(targets)
            args = [draw() for _ in range(r.choice([0, 1, 1, 2, 2, 3, 4, 5]))]
            if cls is not None:
                u = r.random()
                args.insert(0, valid[cls] if u < 0.7 else unmade[cls] if u < 0.8 else
                            None if u < 0.9 else draw())
            kwargs = {r.choice(names): draw() for _ in range(r.choice([0, 0, 0, 1, 2]))}
            out = run.call(label, f, *args, **kwargs)
            # What calls make joins what later calls draw from.
            if out is not None and len(values) < 400 and not isinstance(out, (bool, int)):
                values.append(out)
    return run.finish()


def main():
    state = State(sys.argv[2])
    if sys.argv[1] == "members":
        sys.exit(run_members(state))
    sys.exit(run_random(state, sys.argv[3], float(sys.argv[4])))


if __name__ == "__main__":
    main()
