"""Amounts, names, hashes and base58 through Python."""
import hashlib
from decimal import Decimal
from fractions import Fraction

import pytest

import vorn
from vorn import FixedReal


def test_fixed_real_arithmetic_text_and_decimal():
    price = FixedReal("19.99")
    assert price * 3 == FixedReal("59.97") and str(price * 3) == "59.97"
    assert str(FixedReal(7)) == "7." and str(FixedReal()) == "0." and repr(price) == "FixedReal('19.99')"
    assert str(FixedReal(2) / 3) == "0.666666666666666666"
    assert FixedReal(Decimal("1.5")) + 1 == FixedReal("2.5") == 1 + FixedReal("1.5")
    assert FixedReal("0.000000000000000001").to_decimal() == Decimal("1E-18")
    assert FixedReal("12.5").to_decimal() == Decimal("12.5")
    assert FixedReal("1.1234567890123456789").raw == 1123456789012345678  # truncated
    assert FixedReal.from_raw(5).raw == 5 and int(FixedReal("3.99")) == 3
    assert FixedReal(1) < FixedReal("1.000000000000000001") <= 2 and not FixedReal(0)
    assert FixedReal(0) > -1 and FixedReal(5) < 2**200 and FixedReal(1) != "1"
    with pytest.raises(TypeError):
        FixedReal(1) + "1"
    with pytest.raises(TypeError):
        FixedReal(1) * 1.5
    # Every text the type writes parses back.
    for text in ["340282366920938463463.374607431768211455", "0.5", "18446744073709551616."]:
        assert str(FixedReal(text)) == text and FixedReal(FixedReal(text).to_decimal()) == FixedReal(text)


def test_fixed_real_wraps_and_overflows_as_in_cpp():
    assert (FixedReal(1) - 2).raw == 2**128 - 10**18
    with pytest.raises(vorn.DivisionByZero) as e:
        FixedReal(1) / 0
    assert e.value.messages[0] == "o.fixed > uint128(0): Divide by Zero"
    with pytest.raises(vorn.Overflow):
        FixedReal("340282366920938463463") * 2
    with pytest.raises(vorn.InputError, match="above the largest"):
        FixedReal("340282366920938463464")


@pytest.mark.parametrize("value, error", [
    (1.5, TypeError), (None, TypeError), (True, TypeError), (-1, vorn.InputError),
    (Decimal("-0.5"), vorn.InputError), (Decimal("NaN"), vorn.InputError),
    (Decimal("Infinity"), vorn.InputError), (2**128, vorn.InputError),
])
def test_fixed_real_refuses(value, error):
    with pytest.raises(error):
        FixedReal(value)


@pytest.mark.parametrize("text", ["1e3", "1,5", "1.5x", " 1", "1 ", "", ".", "-1", "+1",
                                  "1.2.3", "1_000", "\u0661", "1\x005", "\ud800"])
def test_fixed_real_reads_text_whole_or_refuses_it(text):
    with pytest.raises(vorn.InputError):
        FixedReal(text)


@pytest.mark.parametrize("text, raw", [
    ("1e3", 10**18), ("1,5", 10**18), ("1.5x", 15 * 10**17), ("1.2.3", 12 * 10**17),
    (".5 ", 5 * 10**17), ("7", 7 * 10**18),
])
def test_the_chains_lenient_reading_has_a_name_of_its_own(text, raw):
    assert FixedReal.parse_lenient(text).raw == raw
    with pytest.raises(vorn.InputError, match="neither a digit nor"):
        FixedReal.parse_lenient(" 1")


def test_fixed_real_mixes_exactly_with_int_and_decimal():
    half = FixedReal("1.5")
    assert half + Decimal(1) == FixedReal("2.5") == Decimal("1") + half
    assert half * Decimal("0.1") == FixedReal("0.15") and half - 1 == FixedReal("0.5")
    assert Decimal("3") / FixedReal(2) == half
    assert isinstance(half + Decimal(1), FixedReal) and isinstance(2 * half, FixedReal)
    with pytest.raises(vorn.InputError, match="below 10"):
        half + Decimal("1e-19")
    with pytest.raises(vorn.InputError, match="negative"):
        half + Decimal("-1")
    with pytest.raises(TypeError):
        half + 1.5


@pytest.mark.parametrize("other, relation", [
    (1, "<"), (2, ">"), (Decimal("1.5"), "=="), (Decimal("1.500000000000000000001"), ">"),
    (Decimal("1.499999999999999999999"), "<"), (1.5, "=="), (Fraction(3, 2), "=="),
    (Fraction(1, 3), "<"), (-10**40, "<"), (10**40, ">"), (Decimal("Infinity"), ">"),
    (Decimal("-Infinity"), "<"), (float("inf"), ">"), (Decimal("NaN"), "nan"),
    (float("nan"), "nan"),
])
def test_fixed_real_compares_exactly(other, relation):
    # relation: how `other` stands to 1.5.
    half = FixedReal("1.5")
    if relation == "nan":
        assert not (half == other or half < other or half > other or half <= other)
        assert half != other
        return
    eq, lt, gt = relation == "==", relation == ">", relation == "<"
    assert (half == other, half < other, half > other) == (eq, lt, gt)
    assert (half <= other, half >= other, half != other) == (eq or lt, eq or gt, not eq)


@pytest.mark.parametrize("text", ["0", "1", "1.5", "0.000000000000000001", "12345678901234567890",
                                  "340282366920938463463.374607431768211455"])
def test_fixed_real_hashes_as_the_equal_number(text):
    v = FixedReal(text)
    assert hash(v) == hash(Decimal(text)) == hash(Fraction(Decimal(text)))
    if v == int(v):
        assert hash(v) == hash(int(v))
    assert len({v, Decimal(text)}) == 1


def test_fixed_real_is_an_immutable_value():
    import copy

    v = FixedReal("2.5")
    assert copy.copy(v) is v and copy.deepcopy(v) is v
    v.__init__(7)
    assert v == FixedReal("2.5")


@pytest.mark.parametrize("text, value", [
    ("velqa", 0xdaa3630000000000),
    ("velqa.null", 0xdaa363027a8c4000),
    ("active", 0x3232eda800000000),
    ("", 0),
    ("zzzzzzzzzzzzj", 0xFFFFFFFFFFFFFFFF),
])
def test_names_round_trip(text, value):
    assert vorn.name.encode(text) == value and vorn.name.decode(value) == text


@pytest.mark.parametrize("text", ["Upper", "a-b", "toolongname123", "zzzzzzzzzzzzk"])
def test_invalid_names_raise_value_error(text):
    assert not vorn.name.is_valid(text)
    with pytest.raises(vorn.InputError, match="is not a chain name"):
        vorn.name.encode(text)


def test_hashes_and_base58(rng):
    data = rng.bytes(100)
    assert vorn.sha256(data) == hashlib.sha256(data).digest()
    assert vorn.sha512(bytearray(data)) == hashlib.sha512(data).digest()
    assert len(vorn.ripemd160(memoryview(data))) == 20
    for blob in [b"", b"\x00\x00\x01", data]:
        assert vorn.from_base58(vorn.to_base58(blob)) == blob
    assert vorn.to_base58(b"\x00\x00\x01") == "112"
    with pytest.raises(vorn.InputError, match="'0' at position 0 is not in its alphabet"):
        vorn.from_base58("0OIl")


def test_base58_has_the_tools_caps():
    full = vorn.to_base58(b"\xff" * 65536)
    assert len(full) <= 88 * 1024 and vorn.from_base58(full) == b"\xff" * 65536
    with pytest.raises(vorn.InputError, match="at most 65536"):
        vorn.to_base58(bytes(65537))
    assert vorn.from_base58("1" * 90112) == bytes(90112)
    with pytest.raises(vorn.InputError, match="at most 90112"):
        vorn.from_base58("1" * 90113)
