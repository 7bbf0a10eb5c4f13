#!/usr/bin/env python3
"""Converts the public test suites into the data files under tests/vectors/.

    scripts/convert-vectors.py [--source DIR] [--dest DIR] [--check]

DIR defaults to ../shared/testdata (beside the work tree) and tests/vectors. The source
holds wycheproof/ and wasm-spec/, each with its LICENSE and SOURCE (the commit). --check
writes nothing: it converts in memory and exits 1, listing the files, when the committed
data differs from what the sources give.

Wycheproof files keep their JSON structure with the fields the tests read; the prose
(header, notes, comments) and the other key encodings are left out. Each .wast script
becomes a table with one row per assertion the intrinsics answer: the script's line, the
invoked operation, the operands' bits and the expected bits or trap.
"""

import argparse
import json
import re
import sys
from fractions import Fraction
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# --- Wycheproof ----------------------------------------------------------------------------

# File -> (group fields kept, test fields kept), in the order they are written.
ECDSA = (["publicKey", "sha"], ["tcId", "flags", "msg", "sig", "result"])
ECDH = (["curve", "encoding"], ["tcId", "flags", "public", "private", "shared", "result"])
WYCHEPROOF = {
    "ecdsa_secp256k1_sha256_p1363_test.json": ECDSA,
    "ecdh_secp256k1_test.json": ECDH,
    "ecdsa_secp256r1_sha256_test.json": ECDSA,
    "ecdsa_secp256r1_sha256_p1363_test.json": ECDSA,
    "ecdh_secp256r1_ecpoint_test.json": ECDH,
}
PUBLIC_KEY_FIELDS = ["curve", "uncompressed"]


def dump(value):
    return json.dumps(value, ensure_ascii=True, separators=(", ", ": "))


def convert_wycheproof(text, group_fields, test_fields):
    suite = json.loads(text)
    groups = []
    for g in suite["testGroups"]:
        parts = []
        for f in group_fields:
            v = g[f]
            if f == "publicKey":
                v = {k: v[k] for k in PUBLIC_KEY_FIELDS}
            parts.append(f"{dump(f)}: {dump(v)}")
        tests = []
        for t in g["tests"]:
            tests.append("{" + ", ".join(f"{dump(f)}: {dump(t[f])}" for f in test_fields) + "}")
        parts.append('"tests": [\n' + ",\n".join(tests) + "\n]")
        groups.append("{" + ", ".join(parts) + "}")
    count = sum(len(g["tests"]) for g in suite["testGroups"])
    if count != suite["numberOfTests"]:
        raise ValueError(f"{suite['numberOfTests']} tests announced, {count} present")
    return (
        "{\n"
        f'"algorithm": {dump(suite["algorithm"])},\n'
        f'"numberOfTests": {suite["numberOfTests"]},\n'
        '"testGroups": [\n' + ",\n".join(groups) + "\n]\n}\n"
    )


# --- WebAssembly scripts -------------------------------------------------------------------


class Sexpr:
    def __init__(self, line, atom=None, items=None, string=False):
        self.line = line
        self.atom = atom
        self.items = items
        self.string = string

    @property
    def is_list(self):
        return self.items is not None


def read_sexprs(text):
    """The top-level forms of a script, each with the line it starts on."""
    i, line, n = 0, 1, len(text)

    def skip():
        nonlocal i, line
        while i < n:
            c = text[i]
            if c.isspace():
                line += c == "\n"
                i += 1
            elif text.startswith(";;", i):
                while i < n and text[i] != "\n":
                    i += 1
            elif text.startswith("(;", i):
                depth = 0
                while True:
                    if i + 1 >= n:
                        raise ValueError(f"line {line}: unterminated block comment")
                    if text.startswith("(;", i):
                        depth, i = depth + 1, i + 2
                    elif text.startswith(";)", i):
                        depth, i = depth - 1, i + 2
                    else:
                        line += text[i] == "\n"
                        i += 1
                    if depth == 0:
                        break
            else:
                return

    def read():
        nonlocal i, line
        start = line
        if text[i] == "(":
            i += 1
            items = []
            skip()
            while i < n and text[i] != ")":
                items.append(read())
                skip()
            if i >= n:
                raise ValueError(f"line {line}: unclosed list")
            i += 1
            return Sexpr(start, items=items)
        if text[i] == ")":
            raise ValueError(f"line {line}: unexpected )")
        if text[i] == '"':
            i += 1
            out = []
            while i < n and text[i] != '"':
                if text[i] == "\\":
                    i += 1
                out.append(text[i])
                i += 1
            if i >= n:
                raise ValueError(f"line {line}: unterminated string")
            i += 1
            return Sexpr(start, atom="".join(out), string=True)
        j = i
        while i < n and not text[i].isspace() and text[i] not in "();":
            i += 1
        return Sexpr(start, atom=text[j:i])

    forms = []
    skip()
    while i < n:
        forms.append(read())
        skip()
    return forms


WIDTH = {"i32": 32, "i64": 64, "f32": 32, "f64": 64}
# Significand bits without the hidden one, exponent bits.
FLOAT_FORMAT = {"f32": (23, 8), "f64": (52, 11)}

DECIMAL = re.compile(r"(\d+)(?:\.(\d*))?(?:[eE]([+-]?\d+))?")
HEXADECIMAL = re.compile(r"0[xX]([0-9a-fA-F]+)(?:\.([0-9a-fA-F]*))?(?:[pP]([+-]?\d+))?")


def parse_int(literal, width):
    s = literal.replace("_", "")
    negative = s[:1] == "-"
    if s[:1] in ("+", "-"):
        s = s[1:]
    try:
        v = int(s[2:], 16) if s.lower().startswith("0x") else int(s, 10)
    except ValueError:
        raise ValueError(f"bad integer {literal}") from None
    if v >= 1 << 64:
        raise ValueError(f"bad integer {literal}")
    if negative:
        v = -v
    return v & ((1 << width) - 1)


def exact_value(s):
    """The exact rational value of an unsigned decimal or hexadecimal float literal."""
    m = HEXADECIMAL.fullmatch(s)
    if m:
        whole, frac, exp = m.group(1), m.group(2) or "", int(m.group(3) or 0)
        return Fraction(int(whole + frac, 16)) * Fraction(2) ** (exp - 4 * len(frac))
    m = DECIMAL.fullmatch(s)
    if m:
        whole, frac, exp = m.group(1), m.group(2) or "", int(m.group(3) or 0)
        return Fraction(int(whole + frac)) * Fraction(10) ** (exp - len(frac))
    return None


def round_to_float(x, mantissa_bits, exponent_bits):
    """The bits of the non-negative `x` rounded to nearest, ties to even."""
    bias = (1 << (exponent_bits - 1)) - 1
    infinity = ((1 << exponent_bits) - 1) << mantissa_bits
    if x == 0:
        return 0
    e = x.numerator.bit_length() - x.denominator.bit_length()
    if Fraction(2) ** e > x:
        e -= 1  # now 2^e <= x < 2^(e+1)
    e = max(e, 1 - bias)
    scaled = x / Fraction(2) ** (e - mantissa_bits)
    n, rest = divmod(scaled.numerator, scaled.denominator)
    twice = 2 * rest
    if twice > scaled.denominator or (twice == scaled.denominator and n & 1):
        n += 1
    if n == 1 << (mantissa_bits + 1):
        n, e = n >> 1, e + 1
    if e > bias:
        return infinity
    if n < 1 << mantissa_bits:
        return n  # subnormal
    return ((e + bias) << mantissa_bits) | (n - (1 << mantissa_bits))


def parse_float(literal, type_):
    mantissa_bits, exponent_bits = FLOAT_FORMAT[type_]
    width = WIDTH[type_]
    s = literal.replace("_", "")
    negative = s[:1] == "-"
    if s[:1] in ("+", "-"):
        s = s[1:]
    exponent = ((1 << exponent_bits) - 1) << mantissa_bits
    quiet = 1 << (mantissa_bits - 1)
    if s == "inf":
        bits = exponent
    elif s == "nan":
        bits = exponent | quiet
    elif s.startswith("nan:0x"):
        payload = int(s[6:], 16)
        if payload == 0 or payload >= quiet * 2:
            raise ValueError(f"bad NaN {literal}")
        bits = exponent | payload
    else:
        x = exact_value(s)
        if x is None:
            raise ValueError(f"bad float {literal}")
        bits = round_to_float(x, mantissa_bits, exponent_bits)
    return bits | (1 << (width - 1)) if negative else bits


def parse_value(e):
    if not e.is_list or len(e.items) != 2:
        raise ValueError(f"line {e.line}: bad constant")
    op, literal = e.items[0].atom, e.items[1].atom
    if op is None or not op.endswith(".const") or op[:3] not in WIDTH:
        raise ValueError(f"line {e.line}: not a constant: {op}")
    type_ = op[:3]
    bits = parse_int(literal, WIDTH[type_]) if type_[0] == "i" else parse_float(literal, type_)
    return type_, bits


def operand(type_, bits):
    return f"{type_}:{bits:0{WIDTH[type_] // 4}x}"


ROUNDING = {"min", "max", "ceil", "floor", "trunc", "nearest"}
TRAPPING = {f"{r}.trunc_{a}_{s}" for r in ("i32", "i64") for a in ("f32", "f64") for s in "su"}
TRAPS = {"integer overflow": "integer_overflow",
         "invalid conversion to integer": "invalid_conversion"}


def is_intrinsic(name, args):
    """Whether the intrinsics carry the invoked operation (the saturating forms and the
    arithmetic are compiled code, not intrinsics)."""
    if name in TRAPPING:
        return True
    op = name[4:] if name[:4] in ("f32.", "f64.") else name
    return op in ROUNDING and bool(args)


def convert_wast(text):
    rows = ["id\top\toperands\texpected"]
    for form in read_sexprs(text):
        if not form.is_list or not form.items:
            continue
        kind = form.items[0].atom
        if kind not in ("assert_return", "assert_trap"):
            continue
        invoke = form.items[1]
        if not invoke.is_list or invoke.items[0].atom != "invoke":
            continue  # a trap while a module is instantiated
        name = invoke.items[1].atom
        args = [parse_value(a) for a in invoke.items[2:]]
        if not is_intrinsic(name, args):
            continue
        if kind == "assert_return":
            if len(form.items) != 3:
                raise ValueError(f"line {form.line}: assert_return without one result")
            result = form.items[2]
            literal = result.items[1].atom if result.is_list and len(result.items) == 2 else None
            if literal in ("nan:canonical", "nan:arithmetic"):
                expected = f"{result.items[0].atom[:3]}:{literal}"
            else:
                expected = operand(*parse_value(result))
        else:
            message = form.items[2].atom
            if message not in TRAPS:
                raise ValueError(f"line {form.line}: unknown trap message {message}")
            expected = "trap:" + TRAPS[message]
        operands = " ".join(operand(t, b) for t, b in args)
        rows.append(f"{form.line}\t{name}\t{operands}\t{expected}")
    if len(rows) == 1:
        raise ValueError("no assertion of the intrinsics' operations")
    return "\n".join(rows) + "\n"


# --- the sets ------------------------------------------------------------------------------


def outputs(source):
    """Every file of tests/vectors/ that the sources give, by path relative to it."""
    out = {}
    for suite in ("wycheproof", "wasm-spec"):
        for meta in ("LICENSE", "SOURCE"):
            out[f"{suite}/{meta}"] = (source / suite / meta).read_text()
    for name, (group_fields, test_fields) in WYCHEPROOF.items():
        text = (source / "wycheproof" / name).read_text()
        out[f"wycheproof/{name}"] = convert_wycheproof(text, group_fields, test_fields)
    for script in sorted((source / "wasm-spec").glob("*.wast")):
        try:
            table = convert_wast(script.read_text())
        except ValueError as e:
            raise ValueError(f"{script.name}: {e}") from None
        out[f"wasm-spec/{script.stem}.tsv"] = table
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--source", type=Path, default=ROOT.parent / "shared" / "testdata")
    parser.add_argument("--dest", type=Path, default=ROOT / "tests" / "vectors")
    parser.add_argument("--check", action="store_true",
                        help="compare with the committed files instead of writing them")
    a = parser.parse_args()

    files = outputs(a.source)
    if a.check:
        stale = [p for p, text in files.items()
                 if not (a.dest / p).is_file() or (a.dest / p).read_text() != text]
        for suite in ("wycheproof", "wasm-spec"):
            for p in sorted((a.dest / suite).glob("*")):
                rel = f"{suite}/{p.name}"
                if rel not in files:
                    stale.append(rel + " (not made by the converter)")
        for p in stale:
            print(f"convert-vectors: {a.dest / p} differs from its source", file=sys.stderr)
        return 1 if stale else 0
    for p, text in files.items():
        (a.dest / p).parent.mkdir(parents=True, exist_ok=True)
        (a.dest / p).write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
