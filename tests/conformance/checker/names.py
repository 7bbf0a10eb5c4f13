"""The chain's 64-bit names: 12 symbols of 5 bits and a 13th of 4 (names.json)."""

from vectors import accepted, expect, name_value_of

SYMBOLS = b".12345abcdefghijklmnopqrstuvwxyz"


def encode(text):
    """(refusal, value) of a text read as the documents order the rules."""
    if len(text) > 13:
        return "length", None
    value = 0
    for position, c in enumerate(text):
        symbol = SYMBOLS.find(bytes([c]))
        if symbol < 0:
            return "character", None
        if position == 12:
            if symbol > 15:
                return "thirteenth", None
            value |= symbol
        else:
            value |= symbol << (59 - 5 * position)
    return None, value


def decode(value):
    symbols = [(value >> (59 - 5 * position)) & 31 for position in range(12)] + [value & 15]
    return bytes(SYMBOLS[s] for s in symbols).rstrip(b".").decode("ascii")


def check_encode(v):
    refusal, value = encode(v.text("text"))
    if accepted(v, refusal):
        v.expect("value", name_value_of(value))
        v.expect("decoded", decode(value))


def check_decode(v):
    value = v.name_value("value")
    expect(0 <= value < 2**64, "a name is 64 bits")
    text = decode(value)
    v.expect("text", text)
    v.expect("round_trips", encode(text.encode("ascii")) == (None, value))


REFUSALS = {"encode": {"length", "character", "thirteenth"}}
CHECKS = {"encode": check_encode, "decode": check_decode}
