"""Type stubs of the vorn package. Every secret accepted is bytes or bytearray; wipe=True
zeroes a bytearray after the call. Every secret returned is a new bytearray."""
from decimal import Decimal
from typing import Iterable, Optional, Tuple, Union

from . import k1 as k1, name as name, r1 as r1

Buffer = Union[bytes, bytearray, memoryview]
SecretBytes = Union[bytes, bytearray]

__version__: str

class Error(Exception):
    """A library error. code and kind name its class; messages is its log."""
    code: int
    kind: str
    messages: list[str]

class AssertError(Error):
    """A failed check of the library (code 10)."""

class UnhandledError(Error):
    """A foreign error wrapped by the library (code 1)."""

def commit(blind: SecretBytes, value: int, *, wipe: bool = False) -> bytes:
    """The 33-byte commitment to value under blind. Raises AssertError for a blind not below
    n or blind and value both 0; TypeError/ValueError for a wrong type, length or range."""

def blind_sum(positive: Iterable[SecretBytes], negative: Iterable[SecretBytes] = (), *,
              wipe: bool = False) -> bytearray:
    """Σ positive - Σ negative mod n, 32 bytes. Raises AssertError for a factor not below n."""

def verify_sum(positive: Iterable[Buffer], negative: Iterable[Buffer] = (),
               excess: int = 0) -> bool:
    """True when the commitments balance with excess; False otherwise or when malformed."""

def range_proof_sign(commitment: Buffer, blind: SecretBytes, value: int, nonce: SecretBytes, *,
                     min_value: int = 0, exp: int = 0, min_bits: int = 0,
                     wipe: bool = False) -> bytes:
    """A range proof for commitment. Raises AssertError when the value is below min_value, an
    argument is out of range, the range would pass 2**64 - 1 or the commitment does not
    match; TypeError/ValueError for a wrong type, length or range of an argument."""

def verify_range(commitment: Buffer, proof: Buffer) -> Optional[Tuple[int, int]]:
    """(min, max) proven by a valid proof; None for an invalid or malformed one."""

class Rewound:
    """What rewind recovers. blind is a bytearray (wipe it); value is secret too."""
    @property
    def blind(self) -> bytearray: ...
    @property
    def value(self) -> int: ...
    @property
    def message(self) -> bytes: ...
    @property
    def min_value(self) -> int: ...
    @property
    def max_value(self) -> int: ...

def rewind(commitment: Buffer, proof: Buffer, nonce: SecretBytes, *,
           wipe: bool = False) -> Rewound:
    """Opens a proof with its nonce. Raises AssertError when the proof is invalid or the
    nonce does not open it."""

class RangeInfo:
    @property
    def exp(self) -> int: ...
    @property
    def mantissa(self) -> int: ...
    @property
    def min_value(self) -> int: ...
    @property
    def max_value(self) -> int: ...

def range_info(proof: Buffer) -> RangeInfo:
    """What the proof states. Raises AssertError for a malformed proof."""

_Operand = Union["FixedReal", int]

class FixedReal:
    """Unsigned decimal with 18 fractional digits. + and - wrap modulo 2**128 units; * and /
    truncate and raise Error on overflow; / by zero raises AssertError. The operators take a
    FixedReal or an int (ValueError when negative or too large); comparisons with any int are
    exact. No hash."""
    def __init__(self, value: Union[FixedReal, int, str, Decimal] = 0) -> None:
        """Raises TypeError for a float or another type, ValueError for a negative int or
        Decimal, AssertError for a text that starts with neither a digit nor '.', Error for a
        value above the largest FixedReal."""
    @staticmethod
    def from_raw(raw: int) -> FixedReal:
        """The value of raw units of 10**-18. Raises ValueError outside 0..2**128 - 1."""
    @property
    def raw(self) -> int: ...
    def to_decimal(self) -> Decimal: ...
    def __int__(self) -> int: ...
    def __bool__(self) -> bool: ...
    def __add__(self, other: _Operand) -> FixedReal: ...
    def __radd__(self, other: _Operand) -> FixedReal: ...
    def __sub__(self, other: _Operand) -> FixedReal: ...
    def __rsub__(self, other: _Operand) -> FixedReal: ...
    def __mul__(self, other: _Operand) -> FixedReal: ...
    def __rmul__(self, other: _Operand) -> FixedReal: ...
    def __truediv__(self, other: _Operand) -> FixedReal: ...
    def __rtruediv__(self, other: _Operand) -> FixedReal: ...
    def __eq__(self, other: object) -> bool: ...
    def __ne__(self, other: object) -> bool: ...
    def __lt__(self, other: _Operand) -> bool: ...
    def __le__(self, other: _Operand) -> bool: ...
    def __gt__(self, other: _Operand) -> bool: ...
    def __ge__(self, other: _Operand) -> bool: ...

def sha256(data: Buffer) -> bytes: ...
def sha512(data: Buffer) -> bytes: ...
def ripemd160(data: Buffer) -> bytes: ...
def to_base58(data: Buffer) -> str: ...
def from_base58(text: str) -> bytes:
    """Raises Error for a character outside the alphabet."""
