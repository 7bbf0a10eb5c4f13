"""The two curves, K1 (secp256k1) and R1 (P-256), and SEC 1 point encodings.

Points are python-ecdsa's Jacobian points, with None for the point at infinity O, so that O is
an ordinary value of every helper here.
"""

from ecdsa import curves as ecdsa_curves
from ecdsa.ellipticcurve import INFINITY, PointJacobi

from vectors import Mismatch


class Curve:
    def __init__(self, name, ecdsa_curve, n, half_n, p):
        self.name = name
        self.fp = ecdsa_curve.curve
        self.G = ecdsa_curve.generator
        self.n = n
        self.half_n = half_n
        self.p = p
        self.a = self.fp.a()
        self.b = self.fp.b()
        # The documents' constants must be the curve's.
        assert n == ecdsa_curve.order and p == self.fp.p() and half_n == n // 2, name
        assert p % 4 == 3, name  # square roots as one exponentiation

    def point(self, x, y, generator=False):
        """The affine point (x, y); None when it is not on the curve."""
        if not (0 <= x < self.p and 0 <= y < self.p):
            return None
        if (y * y - (x * x * x + self.a * x + self.b)) % self.p:
            return None
        return PointJacobi(self.fp, x, y, 1, self.n, generator=generator)

    def lift_x(self, x, odd):
        """The point with that X and a Y of that parity; None when X is not below p or no
        point has it."""
        if not 0 <= x < self.p:
            return None
        rhs = (x * x * x + self.a * x + self.b) % self.p
        y = pow(rhs, (self.p + 1) // 4, self.p)
        if y * y % self.p != rhs:
            return None
        if y & 1 != odd:
            y = self.p - y
        return PointJacobi(self.fp, x, y, 1, self.n)

    # Group operations with O as None.

    def mul(self, P, k):
        k %= self.n
        if P is None or k == 0:
            return None
        return _finite(P * k)

    def base(self, k):
        return self.mul(self.G, k)

    def add(self, P, Q):
        if P is None:
            return Q
        if Q is None:
            return P
        return _finite(P + Q)

    def neg(self, P):
        return None if P is None else -P

    def sub(self, P, Q):
        return self.add(P, self.neg(Q))

    def base_add(self, a, Q, b):
        """a·G + b·Q, as one double multiplication."""
        a %= self.n
        b %= self.n
        if Q is None or b == 0:
            return self.base(a)
        if a == 0:
            return self.mul(Q, b)
        return _finite(self.G.mul_add(a, Q, b))


def _finite(P):
    return None if P is INFINITY or P == INFINITY else P


def affine(P):
    """(x, y) of a point other than O."""
    A = P.to_affine()
    return A.x(), A.y()


def compressed(P):
    """ser(P): 0x02 or 0x03 by Y's parity, then X; 33 zero bytes for O."""
    if P is None:
        return bytes(33)
    x, y = affine(P)
    return bytes([2 | (y & 1)]) + x.to_bytes(32, "big")


def uncompressed(P):
    x, y = affine(P)
    return b"\x04" + x.to_bytes(32, "big") + y.to_bytes(32, "big")


def read_compressed(curve, data):
    """The point of 33 bytes 0x02/0x03 ‖ X; None when they name none."""
    if len(data) != 33 or data[0] not in (2, 3):
        return None
    return curve.lift_x(int.from_bytes(data[1:], "big"), data[0] & 1)


def read_uncompressed(curve, data):
    """The point of 65 bytes 0x04 ‖ X ‖ Y, or hybrid 0x06/0x07 ‖ X ‖ Y with the prefix's low
    bit Y's parity; None when they name none."""
    if len(data) != 65 or data[0] not in (4, 6, 7):
        return None
    x = int.from_bytes(data[1:33], "big")
    y = int.from_bytes(data[33:], "big")
    if data[0] != 4 and (data[0] & 1) != (y & 1):
        return None
    return curve.point(x, y)


K1 = Curve(
    "k1",
    ecdsa_curves.SECP256k1,
    n=0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364141,
    half_n=0x7FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF5D576E7357A4501DDFE92F46681B20A0,
    p=0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFC2F,
)
R1 = Curve(
    "r1",
    ecdsa_curves.NIST256p,
    n=0xFFFFFFFF00000000FFFFFFFFFFFFFFFFBCE6FAADA7179E84F3B9CAC2FC632551,
    half_n=0x7FFFFFFF800000007FFFFFFFFFFFFFFFDE737D56D38BCF4279DCE5617E3192A8,
    p=0xFFFFFFFF00000001000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF,
)
CURVES = {"k1": K1, "r1": R1}


def curve_of(v):
    name = v.string("curve")
    if name not in CURVES:
        raise Mismatch(f"curve {name!r} is neither k1 nor r1")
    return CURVES[name]
