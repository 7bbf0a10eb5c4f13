"""Chain identifiers: 32 bytes, packed as they are or written as 64 hex digits
(chain_identity.json)."""

from keys import read_hex_text
from vectors import accepted


def read_packed(data):
    if len(data) != 32:
        return "length"
    return "zero" if data == bytes(32) else None


def check_packed(v):
    data = v.bytes("bytes")
    if accepted(v, read_packed(data)):
        v.expect("text", data.hex())


def check_text(v):
    refusal, data = read_hex_text(v.text("text"))  # zero is not refused
    if accepted(v, refusal):
        v.expect_bytes("bytes", data)
        v.expect("written", data.hex())


REFUSALS = {"packed": {"length", "zero"}, "text": {"length", "digit"}}
CHECKS = {"packed": check_packed, "text": check_text}
