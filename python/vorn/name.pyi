def encode(text: str) -> int:
    """The 64-bit value of a name. Raises ValueError for an invalid name."""
def decode(value: int) -> str:
    """The text, without trailing dots. Raises ValueError outside 0..2**64 - 1."""
def is_valid(text: str) -> bool: ...
