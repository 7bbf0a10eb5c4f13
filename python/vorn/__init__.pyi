"""Type stubs of the vorn package. Every secret accepted is bytes or bytearray; wipe=True
zeroes a bytearray when the call ends. Every secret returned is a new bytearray."""
from decimal import Decimal
from fractions import Fraction
from typing import Iterable, Optional, Tuple, Union

from . import k1 as k1, name as name, r1 as r1

Buffer = Union[bytes, bytearray, memoryview]
SecretBytes = Union[bytes, bytearray]

__version__: str

class Error(Exception):
    """A library error or a refused value. code and kind name the library's exception class
    (0 and 'exception' when the binding refused the value itself); messages is its log."""
    code: int
    kind: str
    messages: list[str]

class AssertError(Error):
    """A failed check of the library (code 10)."""

class UnhandledError(Error):
    """A foreign error wrapped by the library (code 1)."""

class InputError(Error, ValueError):
    """An argument's value was refused: a wrong length or range, or bytes or text that are not
    what they must be."""

class DivisionByZero(AssertError, ZeroDivisionError):
    """A FixedReal divided by zero."""

class Overflow(Error, OverflowError):
    """A FixedReal product or quotient above the largest FixedReal."""

def commit(blind: SecretBytes, value: int, *, wipe: bool = False) -> bytes:
    """The 33-byte commitment to value under blind. Raises InputError for a blind not below
    n, a value outside 0..2**64 - 1 or blind and value both 0."""

def blind_sum(positive: Iterable[SecretBytes], negative: Iterable[SecretBytes] = (), *,
              wipe: bool = False) -> bytearray:
    """Σ positive - Σ negative mod n, 32 bytes. Raises InputError for a factor not below n."""

def verify_sum(positive: Iterable[Buffer], negative: Iterable[Buffer] = (),
               excess: int = 0) -> bool:
    """True when the commitments balance with excess; False otherwise or when malformed."""

def range_proof_sign(commitment: Buffer, blind: SecretBytes, value: int, nonce: SecretBytes, *,
                     min_value: int = 0, exp: int = 0, min_bits: int = 0,
                     wipe: bool = False) -> bytes:
    """A range proof for commitment. Raises InputError when the value is below min_value, an
    argument is out of range (exp -1..18, min_bits 0..64), the commitment is not that of blind
    and value, or no such range fits below 2**64."""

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
    """Opens a proof with its nonce. Raises AssertError when the proof does not verify or the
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
    def __copy__(self) -> RangeInfo: ...
    def __deepcopy__(self, memo: dict[int, object]) -> RangeInfo: ...

def range_info(proof: Buffer) -> RangeInfo:
    """What the proof states. Raises InputError for a malformed proof."""

_Operand = Union["FixedReal", int, Decimal]
_Number = Union["FixedReal", int, Decimal, float, Fraction]

class FixedReal:
    """Unsigned decimal with 18 fractional digits. + and - wrap modulo 2**128 units; * and /
    truncate and raise Overflow past the largest value; / by zero raises DivisionByZero. The
    operators take a FixedReal, an int or a Decimal, each exactly (InputError otherwise);
    comparisons with int, Decimal, float and Fraction are exact, and equal numbers hash
    alike."""
    def __init__(self, value: Union[FixedReal, int, str, Decimal] = 0) -> None:
        """A str is read whole. Raises TypeError for a float or another type, InputError for
        a negative value, a value above the largest FixedReal, or text that is not one."""
    @staticmethod
    def parse_lenient(text: str) -> FixedReal:
        """The chain's reading: the leading number, the rest ignored ('1e3' is 1)."""
    @staticmethod
    def from_raw(raw: int) -> FixedReal:
        """The value of raw units of 10**-18. Raises InputError outside 0..2**128 - 1."""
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
    def __lt__(self, other: _Number) -> bool: ...
    def __le__(self, other: _Number) -> bool: ...
    def __gt__(self, other: _Number) -> bool: ...
    def __ge__(self, other: _Number) -> bool: ...
    def __hash__(self) -> int: ...
    def __copy__(self) -> FixedReal: ...
    def __deepcopy__(self, memo: dict[int, object]) -> FixedReal: ...

def sha256(data: Buffer) -> bytes: ...
def sha512(data: Buffer) -> bytes: ...
def ripemd160(data: Buffer) -> bytes: ...
def to_base58(data: Buffer) -> str:
    """Raises InputError for more than 64 KiB."""
def from_base58(text: str) -> bytes:
    """Raises InputError for a character outside the alphabet or more than 88 KiB of text."""
