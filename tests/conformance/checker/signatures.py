"""Compact signatures: K1 deterministic signing with the canonical rule and its retries, R1
signing with a given nonce and its recovery id, and recovery on both curves
(k1_signatures.json, r1_signatures.json)."""

import hashlib
import hmac

from curves import K1, R1, affine, compressed
from keys import public_of
from vectors import accepted, expect


def header_of(recovery_id):
    return 27 + 4 + recovery_id


def compact(recovery_id, r, s):
    return bytes([header_of(recovery_id)]) + r.to_bytes(32, "big") + s.to_bytes(32, "big")


def split(signature):
    expect(len(signature) == 65, "a compact signature is 65 bytes")
    return (signature[0], int.from_bytes(signature[1:33], "big"),
            int.from_bytes(signature[33:], "big"))


def is_canonical(signature):
    """r and s both in [2^247, 2^255), read from bytes 1, 2, 33 and 34 alone."""
    return (signature[1] < 0x80 and (signature[1] != 0 or signature[2] >= 0x80)
            and signature[33] < 0x80 and (signature[33] != 0 or signature[34] >= 0x80))


def recover_point(curve, r, s, z, recovery_id):
    """Q = r⁻¹·(s·R − e·G) for the R of that id; None when x is no point's X or Q is O.
    The caller checks r and s."""
    x = r + (curve.n if recovery_id >= 2 else 0)
    R = curve.lift_x(x, recovery_id & 1)  # None also when x is not below p
    if R is None:
        return None
    r_inverse = pow(r % curve.n, -1, curve.n)
    e = z % curve.n
    return curve.base_add(-e * r_inverse, R, s * r_inverse)


# K1


def nonce_outputs(secret, digest):
    """The RFC 6979 generator (HMAC-SHA256, no additional data): outputs 0, 1, …"""
    def mac(key, data):
        return hmac.new(key, data, hashlib.sha256).digest()

    x = secret
    h1 = (int.from_bytes(digest, "big") % K1.n).to_bytes(32, "big")
    V = b"\x01" * 32
    K = b"\x00" * 32
    K = mac(K, V + b"\x00" + x + h1)
    V = mac(K, V)
    K = mac(K, V + b"\x01" + x + h1)
    V = mac(K, V)
    V = mac(K, V)
    yield V
    while True:
        K = mac(K, V + b"\x00")
        V = mac(K, V)
        V = mac(K, V)
        yield V


def k1_sign(secret, digest, canonical):
    """(signature, recovery id, attempt, the generator's outputs 0 to attempt)."""
    d = int.from_bytes(secret, "big")
    expect(0 < d < K1.n, "the secret must lie in [1, n)")
    e = int.from_bytes(digest, "big") % K1.n
    outputs = nonce_outputs(secret, digest)
    used = [next(outputs)]  # output 0 is never a nonce
    attempt = 0
    while True:
        attempt += 1
        used.append(next(outputs))
        k = int.from_bytes(used[-1], "big")
        if not 0 < k < K1.n:
            continue
        x, y = affine(K1.base(k))
        r = x % K1.n
        recovery_id = (y & 1) | (2 if x >= K1.n else 0)
        if r == 0:
            continue
        s = pow(k, -1, K1.n) * (e + r * d) % K1.n
        if s == 0:
            continue
        if s > K1.half_n:
            s = K1.n - s
            recovery_id ^= 1
        signature = compact(recovery_id, r, s)
        if not canonical or is_canonical(signature):
            return signature, recovery_id, attempt, used


def k1_recover(signature, digest, check_canonical):
    """(refusal, the key's 33 bytes)."""
    header, r, s = split(signature)
    if header < 27 or header > 34:
        return "header", None
    if check_canonical and not is_canonical(signature):
        return "canonical", None
    recovery_id = (header - 27) & 3
    if not (0 < r < K1.n and 0 < s < K1.n):
        return "recovery", None
    Q = recover_point(K1, r, s, int.from_bytes(digest, "big"), recovery_id)
    if Q is None:
        return "recovery", None
    return None, compressed(Q)


def check_k1_sign(v):
    secret = v.bytes("secret", 32)
    digest = v.bytes("digest", 32)
    public = compressed(public_of(K1, int.from_bytes(secret, "big")))
    v.expect_bytes("public", public)
    first, _, first_attempt, _ = k1_sign(secret, digest, canonical=False)
    v.expect_bytes("first_signature", first)
    expect(first_attempt == 1, f"signing without the canonical rule used attempt {first_attempt}")
    signature, recovery_id, attempt, outputs = k1_sign(secret, digest, canonical=True)
    v.expect("nonces", [o.hex() for o in outputs])
    v.expect("attempt", attempt)
    v.expect_bytes("signature", signature)
    v.expect("recovery_id", recovery_id)
    for what, sig, rule in (("signature", signature, True), ("first_signature", first, False)):
        expect(k1_recover(sig, digest, rule) == (None, public),
               f"the {what} does not recover the signer's key")


def check_k1_recover(v):
    refusal, key = k1_recover(v.bytes("signature", 65), v.bytes("digest", 32),
                              v.flag("check_canonical"))
    if accepted(v, refusal):
        v.expect_bytes("public", key)


# R1


def r1_recover(signature, digest):
    """(refusal, the key's 33 bytes)."""
    header, r, s = split(signature)
    if header < 27 or header > 34:
        return "header", None
    if s > R1.half_n:
        return "high-s", None
    recovery_id = header - 27 - (4 if header >= 31 else 0)
    if s == 0 or r % R1.n == 0:  # r itself may be n or more
        return "recovery", None
    Q = recover_point(R1, r, s, int.from_bytes(digest, "big"), recovery_id)
    if Q is None:
        return "recovery", None
    return None, compressed(Q)


def r1_sign(d, digest, k):
    """(raw s, signature, recovery id) of ECDSA with the nonce k, low s."""
    expect(0 < k < R1.n, "the nonce must lie in [1, n)")
    e = int.from_bytes(digest, "big") % R1.n
    r = affine(R1.base(k))[0] % R1.n
    raw_s = pow(k, -1, R1.n) * (e + r * d) % R1.n
    expect(r != 0 and raw_s != 0, "r or s is 0: the documents say nothing of a retry")
    s = R1.n - raw_s if raw_s > R1.half_n else raw_s
    public = compressed(R1.base(d))
    found = [i for i in range(4) if r1_recover(compact(i, r, s), digest) == (None, public)]
    expect(found, "no recovery id recovers the signer's key")
    recovery_id = found[0]
    # The same id from R' = s⁻¹·(e·G + r·Q).
    s_inverse = pow(s, -1, R1.n)
    x, y = affine(R1.base_add(e * s_inverse, R1.base(d), r * s_inverse))
    expect(recovery_id == (y & 1) | (2 if x >= R1.n else 0),
           "the first recovering id is not the id of R'")
    return raw_s, compact(recovery_id, r, s), recovery_id


def check_r1_sign(v):
    d = v.scalar("secret")
    digest = v.bytes("digest", 32)
    v.expect_bytes("public", compressed(public_of(R1, d)))
    raw_s, signature, recovery_id = r1_sign(d, digest, v.scalar("nonce"))
    v.expect_bytes("raw_s", raw_s.to_bytes(32, "big"))
    v.expect_bytes("signature", signature)
    v.expect("recovery_id", recovery_id)


def check_r1_recover(v):
    refusal, key = r1_recover(v.bytes("signature", 65), v.bytes("digest", 32))
    if accepted(v, refusal):
        v.expect_bytes("public", key)


K1_REFUSALS = {"recover": {"header", "canonical", "recovery"}}
R1_REFUSALS = {"recover": {"header", "high-s", "recovery"}}
K1_CHECKS = {"sign": check_k1_sign, "recover": check_k1_recover}
R1_CHECKS = {"sign": check_r1_sign, "recover": check_r1_recover}
