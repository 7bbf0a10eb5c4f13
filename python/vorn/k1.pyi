"""secp256k1 keys. Signatures are 65-byte bytes: header, r, s."""
from typing import ClassVar, Optional, Union

Buffer = Union[bytes, bytearray, memoryview]
SecretBytes = Union[bytes, bytearray]

class PublicKey:
    """A point of the curve, checked when made; compares, orders and hashes by its 33
    compressed bytes; never changes."""
    def __init__(self, data: Buffer) -> None:
        """From 33 or 65 bytes. Raises InputError for another length, a wrong first byte or
        bytes that are no point."""
    @staticmethod
    def from_hex(text: str) -> PublicKey:
        """From 66 or 130 hex digits. Raises InputError for bad hex or no key."""
    @staticmethod
    def from_text(text: str) -> PublicKey:
        """Raises InputError for a bad character, length or checksum, or no point."""
    @staticmethod
    def from_pem(data: Buffer) -> PublicKey:
        """SubjectPublicKeyInfo in PEM. Raises InputError for anything else."""
    @staticmethod
    def from_der(data: Buffer) -> PublicKey:
        """SubjectPublicKeyInfo in DER. Raises InputError for anything else."""
    def to_pem(self) -> bytes: ...
    def to_der(self) -> bytes: ...
    @staticmethod
    def recover(signature: Buffer, digest: Buffer, *, canonical: bool = True) -> PublicKey:
        """Raises InputError for a header outside 27..34, a signature that is not canonical
        or one that no key made."""
    @staticmethod
    def is_canonical(signature: Buffer) -> bool: ...
    @property
    def valid(self) -> bool:
        """Always True."""
    @property
    def fingerprint(self) -> int: ...
    def to_bytes(self, *, compressed: bool = True) -> bytes: ...
    def __bytes__(self) -> bytes: ...
    def to_text(self) -> str: ...
    def verify(self, signature: Buffer, digest: Buffer, *, canonical: bool = True) -> bool:
        """True when the compact signature recovers this key; False otherwise."""
    def add(self, digest: Buffer) -> PublicKey:
        """P + d*G. Raises InputError when d is not below n or the sum is infinity."""
    def child(self, offset: Buffer) -> PublicKey: ...
    def __eq__(self, other: object) -> bool: ...
    def __ne__(self, other: object) -> bool: ...
    def __lt__(self, other: PublicKey) -> bool: ...
    def __le__(self, other: PublicKey) -> bool: ...
    def __gt__(self, other: PublicKey) -> bool: ...
    def __ge__(self, other: PublicKey) -> bool: ...
    def __hash__(self) -> int: ...
    def __copy__(self) -> PublicKey: ...
    def __deepcopy__(self, memo: dict[int, object]) -> PublicKey: ...

class PrivateKey:
    """A secret in [1, n), checked when made; repr hides it; compares by it in constant time;
    no hash; never changes."""
    __hash__: ClassVar[None]  # type: ignore[assignment]
    def __init__(self, secret: SecretBytes, *, wipe: bool = False) -> None:
        """Raises TypeError for another type, InputError for another length or a secret not
        in [1, n)."""
    @staticmethod
    def generate() -> PrivateKey: ...
    @staticmethod
    def from_hex(text: str) -> PrivateKey:
        """Raises InputError unless text is 64 hex digits of a secret in [1, n)."""
    @staticmethod
    def from_seed(seed: SecretBytes, offset: Buffer, *, wipe: bool = False) -> PrivateKey:
        """Raises InputError when seed + offset is a multiple of n."""
    @staticmethod
    def from_pem(data: SecretBytes, password: Optional[SecretBytes] = None, *,
                 wipe: bool = False) -> PrivateKey:
        """PKCS#8 (plain or encrypted) or SEC1 in PEM. Raises TypeError for a missing password
        of an encrypted key or a password for a plain one, InputError for a wrong password or
        anything else."""
    @staticmethod
    def from_der(data: SecretBytes, password: Optional[SecretBytes] = None, *,
                 wipe: bool = False) -> PrivateKey:
        """As from_pem, in DER."""
    def to_pem(self, format: str = "pkcs8", password: Optional[SecretBytes] = None, *,
               wipe: bool = False) -> bytearray:
        """'pkcs8' or 'sec1'; with a password, encrypted PKCS#8. A secret: wipe it."""
    def to_der(self, format: str = "pkcs8", password: Optional[SecretBytes] = None, *,
               wipe: bool = False) -> bytearray: ...
    def secret(self) -> bytearray: ...
    def secret_hex(self) -> str: ...
    @property
    def public_key(self) -> PublicKey: ...
    def sign(self, digest: Buffer, *, canonical: bool = True) -> bytes:
        """65 bytes."""
    def child(self, offset: Buffer) -> PrivateKey: ...
    def shared_secret(self, other: PublicKey) -> bytearray:
        """64 bytes."""
    def __eq__(self, other: object) -> bool: ...
    def __ne__(self, other: object) -> bool: ...
    def __copy__(self) -> PrivateKey: ...
    def __deepcopy__(self, memo: dict[int, object]) -> PrivateKey: ...
