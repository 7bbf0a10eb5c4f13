def encode(text: str) -> int:
    """The 64-bit value of a name. Raises InputError (a ValueError) for an invalid name."""
def decode(value: int) -> str:
    """The text, without trailing dots. Raises InputError outside 0..2**64 - 1."""
def is_valid(text: str) -> bool: ...
