"""Pedersen commitments on K1: the generator H, commitments, blind sums and balance
(commitments.json)."""

import hashlib

from curves import K1, affine
from vectors import accepted, expect

SEED_TEXT = b"vorn Pedersen commitment generator H"


def find_generator():
    """(counter, X, Y) of H by try-and-increment from the seed text."""
    for counter in range(256):
        x = int.from_bytes(hashlib.sha256(SEED_TEXT + bytes([counter])).digest(), "big")
        P = K1.lift_x(x, 0)
        if P is not None:
            return counter, x, affine(P)[1]
    raise AssertionError("no generator below counter 256")


COUNTER, H_X, H_Y = find_generator()
H = K1.point(H_X, H_Y, generator=True)  # a table for its many multiplications


def encode(P):
    """0x08 for an even Y, 0x09 for an odd one, then X; None for O, which has no encoding."""
    if P is None:
        return None
    x, y = affine(P)
    return bytes([8 | (y & 1)]) + x.to_bytes(32, "big")


def read(data):
    """The point of a commitment; None when it is not well formed."""
    if len(data) != 33 or data[0] not in (8, 9):
        return None
    return K1.lift_x(int.from_bytes(data[1:], "big"), data[0] & 1)


def value_point(value):
    return K1.mul(H, value)


def commit_point(blind, value):
    return K1.add(K1.base(blind), value_point(value))


def commit(blind, value):
    """(refusal, the commitment's 33 bytes)."""
    expect(0 <= value < 2**64, "a committed value lies in [0, 2^64)")
    if blind >= K1.n:
        return "blind-range", None
    encoded = encode(commit_point(blind, value))
    return ("infinity", None) if encoded is None else (None, encoded)


def blind_sum(blinds, non_neg):
    """(refusal, the sum as a number)."""
    if non_neg > len(blinds):
        return "count", None
    if any(b >= K1.n for b in blinds):
        return "blind-range", None
    return None, (sum(blinds[:non_neg]) - sum(blinds[non_neg:])) % K1.n


def balanced(positive, negative, excess):
    points = [read(c) for c in positive + negative]
    if any(P is None for P in points):
        return False
    total = None
    for P in points[: len(positive)]:
        total = K1.add(total, P)
    for P in points[len(positive):]:
        total = K1.sub(total, P)
    return K1.sub(total, value_point(excess)) is None  # a negative excess adds |excess|·H


def check_generator(v):
    v.expect("seed_text", SEED_TEXT.decode("ascii"))
    v.expect("counter", COUNTER)
    v.expect_bytes("x", H_X.to_bytes(32, "big"))
    v.expect_bytes("y", H_Y.to_bytes(32, "big"))
    expect(H_Y % 2 == 0, "H has an odd Y")
    expect(commit(0, 1) == (None, encode(H)), "the commitment of 1 with blind 0 is not H")
    v.expect_bytes("commitment_to_1", encode(H))


def check_commit(v):
    refusal, commitment = commit(v.scalar("blind"), v.decimal("value"))
    if accepted(v, refusal):
        v.expect_bytes("commitment", commitment)


def check_blind_sum(v):
    blinds = [int.from_bytes(b, "big") for b in v.bytes_list("blinds", 32)]
    refusal, total = blind_sum(blinds, v.number("non_neg"))
    if accepted(v, refusal):
        v.expect_bytes("sum", total.to_bytes(32, "big"))


def check_balance(v):
    excess = v.decimal("excess")
    expect(-(2**63) <= excess < 2**63, "the excess is a signed 64-bit number")
    v.expect("balanced", balanced(v.bytes_list("positive", 33), v.bytes_list("negative", 33),
                                  excess))


REFUSALS = {"commit": {"blind-range", "infinity"}, "blind_sum": {"count", "blind-range"}}
CHECKS = {
    "generator": check_generator,
    "commit": check_commit,
    "blind_sum": check_blind_sum,
    "balance": check_balance,
}
