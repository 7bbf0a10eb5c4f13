"""The fixed-point real: F, the value times 10^18, from 0 to 2^128 − 1; its text both ways and
its arithmetic (fixed_real.json)."""

from vectors import accepted, expect

UNIT = 10**18
LIMIT = 2**128  # F lies below it
LARGEST_INTEGER = (LIMIT - 1) // UNIT  # 340282366920938463463


def _digits(text, start):
    """The end of the run of ASCII digits from start."""
    end = start
    while end < len(text) and 0x30 <= text[end] <= 0x39:
        end += 1
    return end


def parse(text):
    """(refusal, F) of a text read as the documents order the rules."""
    text = text.split(b"\0", 1)[0]
    if not text or not (0x30 <= text[0] <= 0x39 or text[0] == ord(".")):
        return "start", None
    end = _digits(text, 0)
    integer = int(text[:end]) if end else 0
    if integer > LARGEST_INTEGER:
        return "too-large", None
    fixed = integer * UNIT
    if end < len(text) and text[end] == ord("."):
        fraction = text[end + 1 : _digits(text, end + 1)][:18]  # later digits are dropped
        if fraction:
            fixed += int(fraction) * 10 ** (18 - len(fraction))
        if fixed >= LIMIT:
            return "too-large", None
    return None, fixed


def write(fixed):
    """The integer part, a point, and the 18 fractional digits without trailing zeros."""
    return f"{fixed // UNIT}." + f"{fixed % UNIT:018d}".rstrip("0")


def multiply(a, b):
    product = a * b // UNIT
    return ("overflow", None) if product >= LIMIT else (None, product)


def divide(a, b):
    if b == 0:
        return "divide-by-zero", None
    quotient = a * UNIT // b
    return ("overflow", None) if quotient >= LIMIT else (None, quotient)


OPERATIONS = {
    "multiply": multiply,
    "divide": divide,
    "add": lambda a, b: (None, (a + b) % LIMIT),
    "subtract": lambda a, b: (None, (a - b) % LIMIT),
}


def raw(v, key):
    fixed = v.decimal(key)
    expect(0 <= fixed < LIMIT, f"{key} is not a value of the fixed-point real")
    return fixed


def check_parse(v):
    refusal, fixed = parse(v.text("text"))
    if accepted(v, refusal):
        v.expect_decimal("fixed", fixed)
        v.expect("printed", write(fixed))
        expect(parse(write(fixed).encode()) == (None, fixed),
               "the printed text reads back as another value")


def check_print(v):
    v.expect("text", write(raw(v, "fixed")))


def check_operation(v):
    refusal, result = OPERATIONS[v.string("type")](raw(v, "a"), raw(v, "b"))
    if accepted(v, refusal):
        v.expect_decimal("result", result)


def check_integer_part(v):
    integer = raw(v, "fixed") // UNIT
    if accepted(v, "integer-too-large" if integer >= 2**64 else None):
        v.expect_decimal("integer", integer)


REFUSALS = {
    "parse": {"start", "too-large"},
    "multiply": {"overflow"},
    "divide": {"divide-by-zero", "overflow"},
    "integer_part": {"integer-too-large"},
}
CHECKS = {
    "parse": check_parse,
    "print": check_print,
    "integer_part": check_integer_part,
    **{name: check_operation for name in OPERATIONS},
}
