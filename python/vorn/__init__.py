"""The vorn library in Python: K1 and R1 keys and signatures, Pedersen commitments and range
proofs, decimal amounts, chain names and hashes.

Every value is checked where it enters: a wrong type raises ``TypeError``, a refused value
:class:`InputError`, which is both :class:`Error` and ``ValueError``. Other failures of the
library raise :class:`Error` or a subclass. Each error's text says what was wrong; ``code``,
``kind`` and ``messages`` keep the library's own account of it.

Secrets (private keys, seeds, blinding factors, nonces, passwords) are taken as ``bytes`` or
``bytearray``. Python cannot wipe a ``bytes`` object: it stays in memory until the
interpreter reuses it. Pass a ``bytearray`` with ``wipe=True`` and the binding zeroes it
when the call ends, whether it returns or raises; every secret the binding hands back is a
new ``bytearray`` for you to wipe (``buf[:] = bytes(len(buf))``). The copies made in C++ are
wiped by the binding.
"""
from ._vorn import (
    AssertError,
    DivisionByZero,
    Error,
    FixedReal,
    InputError,
    Overflow,
    RangeInfo,
    Rewound,
    UnhandledError,
    __version__,
    blind_sum,
    commit,
    from_base58,
    range_info,
    range_proof_sign,
    rewind,
    ripemd160,
    sha256,
    sha512,
    to_base58,
    verify_range,
    verify_sum,
)
from . import k1, name, r1

__all__ = [
    "AssertError",
    "DivisionByZero",
    "Error",
    "FixedReal",
    "InputError",
    "Overflow",
    "RangeInfo",
    "Rewound",
    "UnhandledError",
    "__version__",
    "blind_sum",
    "commit",
    "from_base58",
    "k1",
    "name",
    "r1",
    "range_info",
    "range_proof_sign",
    "rewind",
    "ripemd160",
    "sha256",
    "sha512",
    "to_base58",
    "verify_range",
    "verify_sum",
]
