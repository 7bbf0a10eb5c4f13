"""NIST P-256 keys, DER and 65-byte compact recoverable signatures."""
from ._vorn import r1 as _r1

PrivateKey = _r1.PrivateKey
PublicKey = _r1.PublicKey

__all__ = ["PrivateKey", "PublicKey"]
