"""Range proofs on K1: signing from the nonce, verifying with every refusal rule in its order,
and rewinding (range_proofs.json, malformed_proofs.json)."""

import hashlib
import hmac

from commitments import commit, commit_point, encode
from commitments import read as read_commitment
from commitments import value_point
from curves import K1, affine, compressed
from vectors import Mismatch, expect

N = K1.n
U64_MAX = 2**64 - 1
STATEMENT_TAG = b"vorn/rangeproof/statement"
GENERATOR_TAG = b"vorn/rangeproof/generator"
MAX_DRAWS = 16


def be32(i):
    return i.to_bytes(4, "big")


def sha256(data):
    return hashlib.sha256(data).digest()


def number(data):
    return int.from_bytes(data, "big")


def scale(e):
    """10^e, and 1 for the exact exponent −1."""
    return 1 if e == -1 else 10**e


def range_top(minimum, m, e):
    return minimum + (2**m - 1) * scale(e)


def ring_sizes(m):
    if m == 0:
        return [1]
    return [4] * ((m + 1) // 2 - 1) + [2 if m % 2 else 4]


class Layout:
    """Where each part of a proof of mantissa m lies."""

    def __init__(self, m):
        self.sizes = ring_sizes(m)
        self.rings = len(self.sizes)
        self.stored = self.rings - 1  # digit commitments with an X in the proof
        self.parity_at = 10
        self.x_at = self.parity_at + (self.stored + 7) // 8
        self.e0_at = self.x_at + 32 * self.stored
        self.s_at = self.e0_at + 32
        self.length = self.s_at + 32 * sum(self.sizes)

    def x(self, proof, i):
        return number(proof[self.x_at + 32 * i : self.x_at + 32 * i + 32])

    def odd(self, proof, i):
        return (proof[self.parity_at + i // 8] >> (i % 8)) & 1

    def scalars(self, proof):
        """s_{i,j}, ring by ring."""
        at = self.s_at
        rings = []
        for size in self.sizes:
            rings.append([number(proof[at + 32 * j : at + 32 * j + 32]) for j in range(size)])
            at += 32 * size
        return rings


def members(C, multiplier, size):
    """P_j = C − j·M·H, j = 0 … size − 1 (any of them may be O)."""
    points = [C]
    step = value_point(multiplier) if size > 1 else None
    for _ in range(1, size):
        points.append(K1.sub(points[-1], step))
    return points


def implied_commitment(C, minimum, digit_points):
    """C_{r−1} = C − min·H − Σ C_i, which the proof does not store (it may be O)."""
    implied = K1.sub(C, value_point(minimum))
    for P in digit_points:
        implied = K1.sub(implied, P)
    return implied


def member_r(s, e, P):
    """R = s·G − e·P."""
    return K1.base_add(s, P, -e)


def challenge(data):
    """A ring start or chain step: the hash as a number, None when not in [1, n)."""
    e = number(sha256(data))
    return e if 0 < e < N else None


def ring_start(statement, e0, i):
    return challenge(b"\x01" + statement + e0 + be32(i) + be32(0))


def chain_step(statement, R, i, j):
    return challenge(b"\x02" + statement + compressed(R) + be32(i) + be32(j))


def closing(statement, last_points):
    return sha256(b"\x00" + statement + b"".join(compressed(R) for R in last_points))


def statement_of(commitment, proof_prefix):
    """Mh: the commitment and the proof up to e_0."""
    return sha256(STATEMENT_TAG + commitment + proof_prefix)


class Draws:
    """The deterministic generator keyed by the nonce, the commitment and the header."""

    def __init__(self, nonce, commitment, header):
        self.key = hmac.new(nonce, GENERATOR_TAG + commitment + header, hashlib.sha256).digest()

    def __call__(self, label, i, j):
        for attempt in range(MAX_DRAWS):
            data = label + be32(i) + be32(j) + be32(attempt)
            x = number(hmac.new(self.key, data, hashlib.sha256).digest())
            if 0 < x < N:
                return x
        raise Mismatch(f"draw({label!r}, {i}, {j}) rejected {MAX_DRAWS} times")


class Verified:
    """What verifying a proof found: its header, the points and the challenge of each member."""

    def __init__(self, e, m, minimum, layout, scalars, challenges, statement):
        self.e = e
        self.m = m
        self.minimum = minimum
        self.layout = layout
        self.scalars = scalars
        self.challenges = challenges
        self.statement = statement


def verify(commitment, proof):
    """(refusal, Verified): the first rule, in the documents' order, that the proof breaks."""
    C = read_commitment(commitment)
    if C is None:
        return "commitment", None
    if len(proof) < 10:
        return "short", None
    e = proof[0] - 256 if proof[0] >= 128 else proof[0]
    if not -1 <= e <= 18:
        return "exponent", None
    m = proof[1]
    if m > 64:
        return "mantissa", None
    if e == -1 and m != 0:
        return "exact-mantissa", None
    minimum = number(proof[2:10])
    if range_top(minimum, m, e) > U64_MAX:
        return "range", None
    layout = Layout(m)
    if len(proof) != layout.length:
        return "length", None
    used = layout.stored % 8
    if used and proof[layout.x_at - 1] >> used:
        return "parity-padding", None
    digit_points = []
    for i in range(layout.stored):
        P = K1.lift_x(layout.x(proof, i), layout.odd(proof, i))
        if P is None:
            return "digit-point", None
        digit_points.append(P)
    scalars = layout.scalars(proof)
    if any(s >= N for ring in scalars for s in ring):
        return "scalar", None

    digit_points.append(implied_commitment(C, minimum, digit_points))
    statement = statement_of(commitment, proof[: layout.e0_at])
    e0 = proof[layout.e0_at : layout.s_at]
    challenges = []
    last_points = []
    for i, size in enumerate(layout.sizes):
        ring = members(digit_points[i], scale(e) * 4**i, size)
        ring_challenges = []
        ch = ring_start(statement, e0, i)
        for j in range(size):
            if ch is None:
                return "challenge", None
            ring_challenges.append(ch)
            R = member_r(scalars[i][j], ch, ring[j])
            if j + 1 < size:
                ch = chain_step(statement, R, i, j + 1)
        challenges.append(ring_challenges)
        last_points.append(R)
    if closing(statement, last_points) != e0:
        return "closing", None
    return None, Verified(e, m, minimum, layout, scalars, challenges, statement)


def choose_range(value, min0, e, min_bits):
    """(min, m) that the signer states; None when no mantissa covers the value and fits."""
    if e == -1:
        return value, 0
    unit = 10**e
    minimum = min0 + (value - min0) % unit
    needed = ((value - minimum) // unit).bit_length()
    m = max(min_bits, needed)
    if range_top(minimum, m, e) > U64_MAX:
        m = max(w for w in range(65) if range_top(minimum, w, e) <= U64_MAX)  # w = 0 fits
        if m < needed:
            return None
    return minimum, m


def sign(value, min0, e, min_bits, blind, nonce, commitment):
    """(refusal, proof) as the signer writes it."""
    C = read_commitment(commitment)
    if C is None:
        return "commitment", None
    if blind >= N:
        return "blind", None
    if commit(blind, value) != (None, commitment):
        return "commitment", None
    if not -1 <= e <= 18:
        return "exp", None
    if min_bits > 64:
        return "min-bits", None
    if value < min0:
        return "value-below-min", None
    chosen = choose_range(value, min0, e, min_bits)
    if chosen is None:
        return "no-range", None
    minimum, m = chosen
    layout = Layout(m)
    u = (value - minimum) // scale(e)
    digits = [(u >> (2 * i)) & 3 for i in range(layout.rings)]
    expect(u >> (2 * layout.rings) == 0 and digits[-1] < layout.sizes[-1], "u does not fit m")

    header = bytes([e & 0xFF, m]) + minimum.to_bytes(8, "big")
    draw = Draws(nonce, commitment, header)
    blinds = [draw(b"b", i, 0) for i in range(layout.stored)]
    blinds.append((blind - sum(blinds)) % N)
    ring_nonces = [draw(b"k", i, 0) for i in range(layout.rings)]
    scalars = [[draw(b"s", i, j) for j in range(size)] for i, size in enumerate(layout.sizes)]

    multipliers = [scale(e) * 4**i for i in range(layout.rings)]
    digit_points = [commit_point(blinds[i], digits[i] * multipliers[i])
                    for i in range(layout.stored)]
    expect(all(P is not None for P in digit_points), "a digit commitment is O: signing fails")
    implied = implied_commitment(C, minimum, digit_points)
    parities = bytearray(layout.x_at - layout.parity_at)
    xs = b""
    for i, P in enumerate(digit_points):
        x, y = affine(P)
        parities[i // 8] |= (y & 1) << (i % 8)
        xs += x.to_bytes(32, "big")
    prefix = header + bytes(parities) + xs
    statement = statement_of(commitment, prefix)
    rings = [members(P, multipliers[i], layout.sizes[i])
             for i, P in enumerate(digit_points + [implied])]

    def step(ch, what):
        expect(ch is not None, f"a {what} hashes out of range: signing fails")
        return ch

    # From the true member's R = k·G to the end of each ring, then around from the start.
    last_points = []
    for i, size in enumerate(layout.sizes):
        R = K1.base(ring_nonces[i])
        for j in range(digits[i] + 1, size):
            R = member_r(scalars[i][j], step(chain_step(statement, R, i, j), "chain step"),
                         rings[i][j])
        last_points.append(R)
    e0 = closing(statement, last_points)
    for i in range(layout.rings):
        ch = step(ring_start(statement, e0, i), "ring start")
        for j in range(digits[i]):
            R = member_r(scalars[i][j], ch, rings[i][j])
            ch = step(chain_step(statement, R, i, j + 1), "chain step")
        scalars[i][digits[i]] = (ring_nonces[i] + ch * blinds[i]) % N
    body = b"".join(s.to_bytes(32, "big") for ring in scalars for s in ring)
    return None, prefix + e0 + body


def rewind(commitment, proof, nonce, verified=None):
    """(refusal, (value, blind, message)) of opening a proof with a nonce."""
    if verified is None:
        refusal, verified = verify(commitment, proof)
        if refusal is not None:
            return "invalid", None
    layout = verified.layout
    draw = Draws(nonce, commitment, proof[:10])
    value = verified.minimum
    blind = 0
    for i, size in enumerate(layout.sizes):
        stored = verified.scalars[i]
        differing = [j for j in range(size) if stored[j] != draw(b"s", i, j)]
        if len(differing) != 1:
            return "nonce", None
        digit = differing[0]
        k = draw(b"k", i, 0)
        e = verified.challenges[i][digit]
        if i < layout.stored:
            b = draw(b"b", i, 0)
            if stored[digit] != (k + e * b) % N:
                return "nonce", None
        else:
            b = (stored[digit] - k) * pow(e, -1, N) % N
        value += digit * scale(verified.e) * 4**i
        blind = (blind + b) % N
    if encode(commit_point(blind, value)) != commitment:
        return "nonce", None
    return None, (value, blind, b"")


def signing_inputs(v):
    return (v.decimal("value"), v.decimal("min_value"), v.number("exp"), v.number("min_bits"),
            v.scalar("blind"), v.bytes("nonce", 32))


def check_proof(v):
    value, min0, e, min_bits, blind, nonce = signing_inputs(v)
    refusal, commitment = commit(blind, value)
    expect(refusal is None, f"the commitment is refused ({refusal})")
    v.expect_bytes("commitment", commitment)
    refusal, proof = sign(value, min0, e, min_bits, blind, nonce, commitment)
    expect(refusal is None, f"signing is refused ({refusal})")
    given = v.bytes("proof")
    if given != proof:
        own = verify(commitment, given)[0]
        verdict = "verifies" if own is None else f"is refused ({own})"
        v.expect_bytes("proof", proof, note=f"the vector's proof itself {verdict}")
    v.expect("length", len(proof))

    refusal, verified = verify(commitment, proof)
    expect(refusal is None, f"the proof is refused ({refusal})")
    proven = v.object("proven")
    proven.expect("exp", verified.e)
    proven.expect("mantissa", verified.m)
    proven.expect_decimal("min", verified.minimum)
    proven.expect_decimal("max", range_top(verified.minimum, verified.m, verified.e))
    expect(verified.minimum <= value <= range_top(verified.minimum, verified.m, verified.e),
           "the value lies outside the proven range")

    refusal, opened = rewind(commitment, proof, nonce, verified)
    expect(refusal is None, f"rewinding is refused ({refusal})")
    opened_value, opened_blind, message = opened
    expect((opened_value, opened_blind) == (value, blind),
           "rewinding opens another value or blind")
    rewound = v.object("rewind")
    rewound.expect_decimal("value", opened_value)
    rewound.expect_bytes("blind", opened_blind.to_bytes(32, "big"))
    rewound.expect_bytes("message", message)


def check_rewind_refused(v):
    refusal, _ = rewind(v.bytes("commitment", 33), v.bytes("proof"), v.bytes("nonce", 32))
    expect(refusal is not None, "rewinding opens the proof")
    v.expect("reason", refusal)


def check_sign_refused(v):
    refusal, _ = sign(*signing_inputs(v), v.bytes("commitment", 33))
    expect(refusal is not None, "signing is not refused")
    v.expect("reason", refusal)


def malformed_checks(files):
    bases = files.get("range_proofs.json", {})

    def check_malformed(v):
        based_on = v.string("based_on")
        base = bases.get(based_on)
        expect(base is not None and base.peek("type") == "proof",
               f"based_on {based_on!r} is no proof of range_proofs.json")
        expect(v.string("change"), "the change is not described")
        commitment = v.bytes("commitment")
        proof = v.bytes("proof")
        same = (commitment.hex() == base.peek("commitment"), proof.hex() == base.peek("proof"))
        expect(any(same) and not all(same), "not one change to the commitment or the proof")
        refusal, _ = verify(commitment, proof)
        expect(refusal is not None, "the proof verifies")
        v.expect("reason", refusal)

    return {"malformed_proof": check_malformed}


# The verifier's rules in their order. No vector can break `challenge`: no input is known whose
# hash is 0 or not below n.
VERIFIER_RULES = ["commitment", "short", "exponent", "mantissa", "exact-mantissa", "range",
                  "length", "parity-padding", "digit-point", "scalar", "challenge", "closing"]
REFUSALS = {
    "rewind_refused": {"nonce", "invalid"},
    "sign_refused": {"commitment", "blind", "exp", "min-bits", "value-below-min", "no-range"},
}
MALFORMED_REFUSALS = {"malformed_proof": set(VERIFIER_RULES) - {"challenge"}}
CHECKS = {
    "proof": check_proof,
    "rewind_refused": check_rewind_refused,
    "sign_refused": check_sign_refused,
}
MALFORMED_CHECKS = malformed_checks
