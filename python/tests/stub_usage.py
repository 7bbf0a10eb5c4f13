"""A typed use of the package, checked by mypy --strict against the stubs (it is not run):
each annotation says what a call must be declared to return."""
import copy
from decimal import Decimal
from typing import Optional, Tuple

import vorn
from vorn import k1, name, r1


def keys(digest: bytes) -> None:
    key: k1.PrivateKey = k1.PrivateKey.generate()
    public: k1.PublicKey = key.public_key
    signature: bytes = key.sign(digest, canonical=True)
    ok: bool = public.verify(signature, digest) and public == k1.PublicKey.recover(signature, digest)
    secret: bytearray = key.secret()
    same: k1.PrivateKey = copy.deepcopy(k1.PrivateKey(secret, wipe=True))
    ordered: bool = public <= k1.PublicKey.from_hex(bytes(public).hex()) and hash(public) > 0
    shared: bytearray = key.shared_secret(public)
    r1_key: r1.PrivateKey = r1.PrivateKey.from_seed(bytes(32), bytes(32))
    r1_public: r1.PublicKey = r1.PublicKey.from_text(r1_key.public_key.to_text())
    verified: bool = r1_public.verify(r1_key.sign_compact(digest), digest)
    print(ok, same == key, ordered, shared, verified, r1_public >= r1_public)


def amounts() -> None:
    price: vorn.FixedReal = vorn.FixedReal("19.99") * 3 + Decimal("0.01") - 1
    lenient: vorn.FixedReal = vorn.FixedReal.parse_lenient("1e3")
    exact: bool = price == Decimal("59.00") and price > 1.5 and hash(price) == hash(Decimal(59))
    text: str = name.decode(name.encode("velqa"))
    print(price.to_decimal(), lenient.raw, exact, text)


def proofs(blind: bytearray, nonce: bytearray) -> None:
    commitment: bytes = vorn.commit(blind, 5)
    proof: bytes = vorn.range_proof_sign(commitment, blind, 5, nonce, min_bits=8)
    proven: Optional[Tuple[int, int]] = vorn.verify_range(commitment, proof)
    opened: vorn.Rewound = vorn.rewind(commitment, proof, nonce, wipe=True)
    total: bytearray = vorn.blind_sum([blind], [opened.blind])
    try:
        vorn.from_base58(vorn.to_base58(total))
    except vorn.InputError as e:
        print(e.code, e.kind, e.messages)
    print(proven, vorn.range_info(proof).mantissa)
