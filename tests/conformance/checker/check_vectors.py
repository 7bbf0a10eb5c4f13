#!/usr/bin/python3
"""Checks every conformance vector of tests/vectors/vorn/ against the format documents.

An implementation written from docs/formats.md and docs/range_proof.md alone, on python-ecdsa's
curve arithmetic and the standard library's digests: it computes each vector's results itself
and fails, naming the vector, on any disagreement, on a missing file or field, and on a field
it did not check.

    check_vectors.py [DIRECTORY]

DIRECTORY defaults to $VORN_TESTDATA/vorn when VORN_TESTDATA is set, else tests/vectors/vorn.
Exit status: 0 when every vector agrees, 1 otherwise, 2 on bad arguments.
"""

import argparse
import os
import sys
import time
import traceback

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import chain_identity  # noqa: E402
import commitments  # noqa: E402
import ecdh  # noqa: E402
import fixed_real  # noqa: E402
import keys  # noqa: E402
import names  # noqa: E402
import range_proofs  # noqa: E402
import signatures  # noqa: E402
from vectors import Mismatch, default_directory, load  # noqa: E402

# Every file of the set, with the check of each type of vector it holds (a table, or a function
# that makes it from the files read before: the malformed proofs see the proofs they were made
# from) and the rules that refuse each type's inputs, every one of which must have a vector.
FAMILIES = [
    ("keys.json", keys.CHECKS, keys.REFUSALS),
    ("k1_signatures.json", signatures.K1_CHECKS, signatures.K1_REFUSALS),
    ("r1_signatures.json", signatures.R1_CHECKS, signatures.R1_REFUSALS),
    ("ecdh.json", ecdh.CHECKS, ecdh.REFUSALS),
    ("commitments.json", commitments.CHECKS, commitments.REFUSALS),
    ("range_proofs.json", range_proofs.CHECKS, range_proofs.REFUSALS),
    ("malformed_proofs.json", range_proofs.MALFORMED_CHECKS, range_proofs.MALFORMED_REFUSALS),
    ("fixed_real.json", fixed_real.CHECKS, fixed_real.REFUSALS),
    ("names.json", names.CHECKS, names.REFUSALS),
    ("chain_identity.json", chain_identity.CHECKS, chain_identity.REFUSALS),
]


def check_vector(checks, vtype, v):
    if vtype not in checks:
        raise Mismatch(f"type {vtype!r} is not one the documents describe for this file")
    checks[vtype](v)
    unread = v.unread()
    if unread:
        raise Mismatch("field not checked: " + ", ".join(repr(k) for k in unread))


def check_family(directory, filename, checks, refusals, files):
    """(vectors checked, failure messages)."""
    path = os.path.join(directory, filename)
    if not os.path.isfile(path):
        return 0, [f"{filename}: missing"]
    try:
        vectors = load(path)
    except Mismatch as e:
        return 0, [f"{filename}: {e}"]
    files[filename] = {vid: v for vid, _, v in vectors}
    if callable(checks):
        checks = checks(files)
    failures = []
    refused = set()
    for vid, vtype, v in vectors:
        try:
            check_vector(checks, vtype, v)
            refused.add((vtype, v.peek("reason")))
        except Mismatch as e:
            failures.append(f"{filename}: {vid}: {e}")
        except Exception:  # a vector that breaks the checker is a failure, not a crash
            failures.append(f"{filename}: {vid}: error in the check\n{traceback.format_exc()}")
    failures += [f"{filename}: no vector of type {vtype!r} is refused for {reason!r}"
                 for vtype, reasons in refusals.items() for reason in sorted(reasons)
                 if (vtype, reason) not in refused]
    return len(vectors), failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("directory", nargs="?", default=default_directory(),
                        help="the conformance vectors' directory")
    args = parser.parse_args()
    if not os.path.isdir(args.directory):
        print(f"check_vectors: {args.directory}: no such directory", file=sys.stderr)
        return 1

    known = {family[0] for family in FAMILIES}
    failures = [f"{name}: a vector file the checker does not know"
                for name in sorted(os.listdir(args.directory))
                if name.endswith(".json") and name not in known]
    files = {}
    total = 0
    start = time.monotonic()
    for filename, checks, refusals in FAMILIES:
        family_start = time.monotonic()
        count, family_failures = check_family(args.directory, filename, checks, refusals, files)
        total += count
        failures += family_failures
        status = "ok" if not family_failures else f"{len(family_failures)} FAILED"
        print(f"{filename:<24} {count:4} vectors  {status:<10} "
              f"{time.monotonic() - family_start:6.2f} s", flush=True)
    for failure in failures:
        print("FAIL " + failure)
    print(f"{total} vectors in {time.monotonic() - start:.1f} s: "
          + ("all agree with the documents" if not failures else f"{len(failures)} failures"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
