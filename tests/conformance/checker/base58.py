"""Base58 with the alphabet in digit order 0 to 57, leading zero bytes as leading '1's."""

ALPHABET = b"123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"
_DIGIT = {c: i for i, c in enumerate(ALPHABET)}


def encode(data):
    zeros = len(data) - len(data.lstrip(b"\0"))
    number = int.from_bytes(data, "big")
    digits = bytearray()
    while number:
        number, digit = divmod(number, 58)
        digits.append(ALPHABET[digit])
    return b"1" * zeros + bytes(reversed(digits))


def decode(text):
    """The bytes of a text; None when a character is not in the alphabet."""
    if any(c not in _DIGIT for c in text):
        return None
    ones = len(text) - len(text.lstrip(b"1"))
    number = 0
    for c in text[ones:]:
        number = number * 58 + _DIGIT[c]
    return bytes(ones) + number.to_bytes((number.bit_length() + 7) // 8, "big")
