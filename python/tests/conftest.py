"""The one random source of the Python tests: seeded from VORN_TEST_SEED when that is set,
from the system's entropy otherwise, and printed in the header of every run so that a
failure replays with VORN_TEST_SEED=<seed>."""
import os
import random

import pytest

_env = os.environ.get("VORN_TEST_SEED", "")
SEED = int(_env) if _env else random.SystemRandom().getrandbits(64)

# secp256k1's group order, for drawing valid secrets.
K1_ORDER = 0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364141
R1_ORDER = 0xFFFFFFFF00000000FFFFFFFFFFFFFFFFBCE6FAADA7179E84F3B9CAC2FC632551


def pytest_report_header(config):
    return f"random tests seeded with VORN_TEST_SEED={SEED}"


class Source:
    """Draws from one seeded generator."""

    def __init__(self, seed):
        self._r = random.Random(seed)

    def bytes(self, n):
        return self._r.getrandbits(8 * n).to_bytes(n, "big")

    def below(self, n):
        return self._r.randrange(n)

    def scalar(self, order=K1_ORDER):
        """32 big-endian bytes of a number in [1, order)."""
        return (1 + self._r.randrange(order - 1)).to_bytes(32, "big")


@pytest.fixture
def rng(request):
    # One stream per test, derived from the seed and the test's name, so that a test replays
    # alone as it ran among the others.
    return Source(f"{SEED}:{request.node.nodeid}")


HERE = os.path.dirname(os.path.abspath(__file__))


def run_child(script, *args, timeout):
    """Runs python/tests/`script` in a child interpreter with the same environment: its
    completed process, or None when it ran past `timeout` seconds and was killed."""
    import subprocess
    import sys

    try:
        return subprocess.run([sys.executable, os.path.join(HERE, script), *map(str, args)],
                              capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None
