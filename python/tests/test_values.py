"""Amounts, names, hashes and base58 through Python."""
import hashlib
from decimal import Decimal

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
    with pytest.raises(vorn.AssertError) as e:
        FixedReal(1) / 0
    assert e.value.messages[0] == "o.fixed > uint128(0): Divide by Zero"
    with pytest.raises(vorn.Error):
        FixedReal("340282366920938463463") * 2
    with pytest.raises(vorn.Error):
        FixedReal("340282366920938463464")
    with pytest.raises(vorn.AssertError):
        FixedReal("-1")


@pytest.mark.parametrize("value, error", [
    (1.5, TypeError), (None, TypeError), (-1, ValueError), (Decimal("-0.5"), ValueError),
    (Decimal("NaN"), ValueError), (2**128, ValueError),
])
def test_fixed_real_refuses(value, error):
    with pytest.raises(error):
        FixedReal(value)


def test_fixed_real_has_no_hash():
    with pytest.raises(TypeError):
        hash(FixedReal(1))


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
    with pytest.raises(ValueError, match="not a valid chain name"):
        vorn.name.encode(text)


def test_hashes_and_base58(rng):
    data = rng.bytes(100)
    assert vorn.sha256(data) == hashlib.sha256(data).digest()
    assert vorn.sha512(bytearray(data)) == hashlib.sha512(data).digest()
    assert len(vorn.ripemd160(memoryview(data))) == 20
    for blob in [b"", b"\x00\x00\x01", data]:
        assert vorn.from_base58(vorn.to_base58(blob)) == blob
    assert vorn.to_base58(b"\x00\x00\x01") == "112"
    with pytest.raises(vorn.Error, match="not in the alphabet"):
        vorn.from_base58("0OIl")
