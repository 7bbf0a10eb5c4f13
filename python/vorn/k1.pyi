"""secp256k1 keys. Signatures are 65-byte bytes: header, r, s."""
from typing import Union

Buffer = Union[bytes, bytearray, memoryview]
SecretBytes = Union[bytes, bytearray]

class PublicKey:
    """33 compressed bytes; compares, orders and hashes by them."""
    def __init__(self, data: Buffer) -> None:
        """From 33 or 65 bytes. Raises ValueError for another length, AssertError for 65
        bytes that are no point."""
    @staticmethod
    def from_text(text: str) -> PublicKey:
        """Raises AssertError for a wrong length or checksum, Error for a bad character."""
    @staticmethod
    def recover(signature: Buffer, digest: Buffer, *, canonical: bool = True) -> PublicKey:
        """Raises Error for a header outside 27..34, AssertError when not canonical or no
        key matches."""
    @staticmethod
    def is_canonical(signature: Buffer) -> bool: ...
    @property
    def valid(self) -> bool: ...
    @property
    def fingerprint(self) -> int: ...
    def to_bytes(self, *, compressed: bool = True) -> bytes:
        """Raises AssertError for the empty key."""
    def __bytes__(self) -> bytes: ...
    def to_text(self) -> str:
        """Raises AssertError for the empty key."""
    def add(self, digest: Buffer) -> PublicKey:
        """P + d*G. Raises AssertError when d is not below n or the sum is infinity."""
    def child(self, offset: Buffer) -> PublicKey: ...
    def __eq__(self, other: object) -> bool: ...
    def __ne__(self, other: object) -> bool: ...
    def __lt__(self, other: PublicKey) -> bool: ...
    def __hash__(self) -> int: ...

class PrivateKey:
    """A 32-byte secret; repr hides it; compares by it, no hash."""
    def __init__(self, secret: SecretBytes, *, wipe: bool = False) -> None:
        """Raises TypeError/ValueError for another type or length."""
    @staticmethod
    def generate() -> PrivateKey: ...
    @staticmethod
    def from_hex(text: str) -> PrivateKey:
        """Raises Error unless text is 64 hex digits."""
    @staticmethod
    def from_seed(seed: SecretBytes, offset: Buffer, *, wipe: bool = False) -> PrivateKey: ...
    def secret(self) -> bytearray: ...
    def secret_hex(self) -> str: ...
    @property
    def public_key(self) -> PublicKey:
        """Raises AssertError for the empty key or a secret not below n."""
    def sign(self, digest: Buffer, *, canonical: bool = True) -> bytes:
        """65 bytes. Raises AssertError for the empty key or a secret not below n."""
    def child(self, offset: Buffer) -> PrivateKey: ...
    def shared_secret(self, other: PublicKey) -> bytearray:
        """64 bytes. Raises AssertError for an empty key or other no point."""
    def __eq__(self, other: object) -> bool: ...
    def __ne__(self, other: object) -> bool: ...
