"""The chain's 64-bit name encoding."""
from ._vorn import name as _name

encode = _name.encode
decode = _name.decode
is_valid = _name.is_valid

__all__ = ["decode", "encode", "is_valid"]
