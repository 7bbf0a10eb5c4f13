"""secp256k1 keys and their 65-byte compact, recoverable signatures."""
from ._vorn import k1 as _k1

PrivateKey = _k1.PrivateKey
PublicKey = _k1.PublicKey

__all__ = ["PrivateKey", "PublicKey"]
