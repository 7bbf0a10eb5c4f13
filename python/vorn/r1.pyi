"""NIST P-256 keys. sign gives DER bytes (at most 72), sign_compact 65 bytes."""
from typing import Union

Buffer = Union[bytes, bytearray, memoryview]
SecretBytes = Union[bytes, bytearray]

class PublicKey:
    """No comparison, as in C++: compare bytes(key)."""
    def __init__(self, data: Buffer) -> None:
        """From 33 or 65 bytes. Raises ValueError for another length, Error for no point."""
    @staticmethod
    def from_text(text: str) -> PublicKey:
        """Raises AssertError for a wrong length or checksum, Error otherwise."""
    @staticmethod
    def recover(signature: Buffer, digest: Buffer) -> PublicKey:
        """Raises Error when no key recovers or s is above n/2."""
    @property
    def valid(self) -> bool: ...
    def to_bytes(self, *, compressed: bool = True) -> bytes: ...
    def __bytes__(self) -> bytes: ...
    def to_text(self) -> str: ...
    def verify(self, signature: Buffer, digest: Buffer) -> bool:
        """Raises ValueError for a signature longer than 72 bytes; never for a bad one."""
    def add(self, digest: Buffer) -> PublicKey:
        """Raises Error when d exceeds n, the sum is infinity or the key is empty."""

class PrivateKey:
    """No comparison, as in C++; repr hides the secret."""
    def __init__(self, secret: SecretBytes, *, wipe: bool = False) -> None: ...
    @staticmethod
    def generate() -> PrivateKey: ...
    @staticmethod
    def from_hex(text: str) -> PrivateKey: ...
    @staticmethod
    def from_seed(seed: SecretBytes, offset: Buffer, *, wipe: bool = False) -> PrivateKey: ...
    def secret(self) -> bytearray: ...
    def secret_hex(self) -> str: ...
    @property
    def public_key(self) -> PublicKey:
        """Raises Error for the empty key."""
    def sign(self, digest: Buffer) -> bytes: ...
    def sign_compact(self, digest: Buffer) -> bytes: ...
    def shared_secret(self, other: PublicKey) -> bytearray:
        """64 bytes. Raises AssertError for an empty key, Error when OpenSSL refuses."""
