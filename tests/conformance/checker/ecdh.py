"""Shared secrets: SHA-512 of the X of the secret times the peer's point (ecdh.json)."""

import hashlib

from curves import K1, affine, compressed, curve_of, read_compressed
from keys import EMPTY, public_of, read_public
from vectors import Mismatch, accepted, expect


def shared_secret(curve, d, Q):
    return hashlib.sha512(affine(curve.mul(Q, d))[0].to_bytes(32, "big")).digest()


def peer_point(curve, d, peer):
    """(refusal, the peer's point), each curve's refusals in the order the documents list."""
    if curve is K1:
        if d == 0 or peer == EMPTY:
            return "empty", None
        Q = read_compressed(K1, peer)
        if Q is None:
            return "point", None
        return ("secret", None) if d >= K1.n else (None, Q)
    refusal, key, empty = read_public(curve, peer)
    if refusal:
        raise Mismatch(f"the peer key is refused when it is read ({refusal}), not by ECDH")
    if empty:
        return "empty", None
    # R1 secrets not below n act as d mod n; 0 and n give the point at infinity.
    if d % curve.n == 0:
        return "infinity", None
    return None, read_compressed(curve, key)


def check_shared_secret(v):
    curve = curve_of(v)
    d = v.scalar("secret")
    refusal, Q = peer_point(curve, d, v.bytes("peer_public", 33))
    if accepted(v, refusal):
        peer_secret = v.scalar("peer_secret")
        expect(compressed(public_of(curve, peer_secret)) == compressed(Q),
               "peer_public is not the public key of peer_secret")
        secret = shared_secret(curve, d % curve.n, Q)
        expect(secret == shared_secret(curve, peer_secret, curve.base(d % curve.n)),
               "the other side computes another secret")
        v.expect_bytes("shared_secret", secret)


REFUSALS = {"shared_secret": {"empty", "secret", "point"}}
CHECKS = {"shared_secret": check_shared_secret}
