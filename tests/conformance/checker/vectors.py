"""Reading the conformance vectors: the files' layout, each vector's fields and their forms.

Every field a check reads is remembered, so that a field no check looked at fails its vector
instead of passing unverified. Values are compared in the form the files write them (lower-case
hex, decimal strings, JSON numbers), so that a value written in another form fails too.
"""

import json
import os
import re


class Mismatch(Exception):
    """A vector disagrees with what the documents say, or does not have the documented form."""


def expect(condition, message):
    if not condition:
        raise Mismatch(message)


_HEX = re.compile(r"(?:[0-9a-f]{2})*\Z")
_DECIMAL = re.compile(r"-?(?:0|[1-9][0-9]*)\Z")
_NAME_VALUE = re.compile(r"0x[0-9a-f]{16}\Z")


def hex_of(data):
    return data.hex()


def decimal_of(number):
    return str(number)


def name_value_of(number):
    return "0x%016x" % number


class Vector:
    """The fields of one vector (or of an object inside one), with typed readers."""

    def __init__(self, fields, path=""):
        self._fields = fields
        self._path = path
        self._read = set()
        self._children = {}

    def _get(self, key):
        if key not in self._fields:
            raise Mismatch(f"field {self._path}{key!r} is missing")
        self._read.add(key)
        return self._fields[key]

    def peek(self, key):
        """A field's raw value, None when absent; not counted as checked."""
        return self._fields.get(key)

    def unread(self):
        names = [self._path + k for k in self._fields if k not in self._read]
        for child in self._children.values():
            names += child.unread()
        return names

    def _bad(self, key, what):
        return Mismatch(f"field {self._path}{key!r} is {self._fields[key]!r}, not {what}")

    # Readers: each checks the field's documented form and returns its value.

    def _typed(self, key, accept, what):
        value = self._get(key)
        if not accept(value):
            raise self._bad(key, what)
        return value

    def string(self, key):
        return self._typed(key, lambda x: isinstance(x, str), "a string")

    def text(self, key):
        """A text field as the bytes the library reads: its UTF-8 encoding."""
        return self.string(key).encode("utf-8")

    def bytes(self, key, *sizes):
        value = self.string(key)
        if not _HEX.match(value):
            raise self._bad(key, "lower-case hex")
        data = bytes.fromhex(value)
        if sizes and len(data) not in sizes:
            raise self._bad(key, " or ".join(str(s) for s in sizes) + " bytes")
        return data

    def scalar(self, key):
        """A 32-byte big-endian number (secret, digest, blind, nonce)."""
        return int.from_bytes(self.bytes(key, 32), "big")

    def decimal(self, key):
        value = self.string(key)
        if not _DECIMAL.match(value) or value == "-0":
            raise self._bad(key, "a decimal string")
        return int(value)

    def number(self, key):
        return self._typed(key, lambda x: isinstance(x, int) and not isinstance(x, bool),
                           "a JSON number")

    def flag(self, key):
        return self._typed(key, lambda x: isinstance(x, bool), "true or false")

    def name_value(self, key):
        value = self.string(key)
        if not _NAME_VALUE.match(value):
            raise self._bad(key, "0x and 16 lower-case hex digits")
        return int(value, 16)

    def list(self, key):
        return self._typed(key, lambda x: isinstance(x, list), "a list")

    def bytes_list(self, key, size):
        """A list of byte strings of `size` bytes each."""
        items = self.list(key)
        for i, item in enumerate(items):
            if not isinstance(item, str) or not _HEX.match(item) or len(item) != 2 * size:
                raise Mismatch(f"field {self._path}{key}[{i}] is {item!r}, not {size} bytes "
                               "in lower-case hex")
        return [bytes.fromhex(item) for item in items]

    def object(self, key):
        value = self._typed(key, lambda x: isinstance(x, dict), "an object")
        if key not in self._children:
            self._children[key] = Vector(value, f"{self._path}{key}.")
        return self._children[key]

    # Comparisons with what the checker computes, in the files' form.

    def expect(self, key, computed):
        """The field must be exactly `computed` (same JSON type, same value)."""
        value = self._get(key)
        if type(value) is not type(computed) or value != computed:
            raise Mismatch(f"field {self._path}{key!r} is {value!r}, "
                           f"the checker computes {computed!r}")

    def expect_bytes(self, key, data, note=None):
        """Like expect; a long byte string that differs is reported by its first differing byte."""
        value = self._get(key)
        computed = hex_of(data)
        if value == computed:
            return
        if not isinstance(value, str) or not _HEX.match(value) or len(computed) <= 130:
            self.expect(key, computed)
        given = bytes.fromhex(value)
        at = next((i for i, (a, b) in enumerate(zip(given, data)) if a != b),
                  min(len(given), len(data)))

        def shown(b):
            return b[at : at + 8].hex() or "(end)"

        raise Mismatch(f"field {self._path}{key!r} differs from the {len(data)} bytes the checker "
                       f"computes at byte {at} (the vector has {len(given)} bytes; from there "
                       f"{shown(given)}, the checker {shown(data)})"
                       + (f"; {note}" if note else ""))

    def expect_decimal(self, key, number):
        self.expect(key, decimal_of(number))


def accepted(v, refusal):
    """Checks `valid`, and `reason` when the checker refuses; True when the input is accepted.

    refusal is the identifier of the rule that refuses the input, or None when it is accepted;
    the caller then compares the result fields.
    """
    valid = v.flag("valid")
    if refusal is not None:
        expect(not valid, f"valid, but the documents refuse it ({refusal})")
        v.expect("reason", refusal)
        return False
    if not valid:
        reason = v.string("reason")
        raise Mismatch(f"refused ({reason}), but the documents accept it")
    return True


FILE_KEYS = {"description", "vectors"}


def _unique_keys(pairs):
    keys = [k for k, _ in pairs]
    duplicates = sorted({k for k in keys if keys.count(k) > 1})
    if duplicates:
        raise ValueError("field given twice: " + ", ".join(duplicates))
    return dict(pairs)


def load(path):
    """The vectors of one file as (id, type, Vector), after checking the file's layout."""
    with open(path, "rb") as f:
        raw = f.read()
    try:
        document = json.loads(raw.decode("utf-8"), object_pairs_hook=_unique_keys)
    except (UnicodeDecodeError, ValueError) as e:
        raise Mismatch(f"not JSON: {e}") from None
    expect(isinstance(document, dict) and set(document) == FILE_KEYS,
           "the file must be an object with exactly 'description' and 'vectors'")
    expect(isinstance(document["description"], str) and document["description"],
           "'description' must be a text")
    expect(isinstance(document["vectors"], list) and document["vectors"],
           "'vectors' must be a list of at least one vector")
    seen = set()
    vectors = []
    for index, fields in enumerate(document["vectors"]):
        expect(isinstance(fields, dict), f"vector {index} is not an object")
        vid = fields.get("id")
        expect(isinstance(vid, str) and vid, f"vector {index} has no id")
        expect(vid not in seen, f"id {vid!r} appears twice")
        seen.add(vid)
        expect(isinstance(fields.get("type"), str), f"{vid}: no type")
        v = Vector(fields)
        v.string("id")
        v.string("type")
        vectors.append((vid, fields["type"], v))
    return vectors


def default_directory():
    """$VORN_TESTDATA/vorn when set, else the tree's tests/vectors/vorn."""
    root = os.environ.get("VORN_TESTDATA")
    if root:
        return os.path.join(root, "vorn")
    here = os.path.dirname(os.path.abspath(__file__))
    return os.path.normpath(os.path.join(here, "..", "..", "vectors", "vorn"))
