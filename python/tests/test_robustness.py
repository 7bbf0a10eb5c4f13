"""No call crashes the interpreter, and only documented errors escape: every member with the
wrong self and arguments, a seeded sweep of random calls, and buffers released on every
path."""
import os
import signal

import pytest

import vorn
from conftest import SEED, run_child


def last_call(state):
    with open(state, "rb") as f:
        return f.read().split(b"\0", 1)[0].decode("utf-8", "replace")


def check_child(done, state, what):
    if done is None:
        pytest.fail(f"{what}: hung at {last_call(state)}")
    if done.returncode < 0:
        pytest.fail(f"{what}: killed by {signal.Signals(-done.returncode).name} at "
                    f"{last_call(state)}")
    assert done.returncode == 0, f"{what}: exceptions outside the documented set:\n{done.stdout}"


def test_every_member_refuses_none_and_wrong_objects(tmp_path):
    state = tmp_path / "state"
    done = run_child("calls.py", "members", state, timeout=120)
    check_child(done, state, "members")
    assert int(done.stdout.split()[-1]) > 2000


def test_random_calls_raise_only_documented_errors(tmp_path, request):
    # Replays from VORN_TEST_SEED; VORN_SWEEP_SECONDS runs it longer.
    seconds = float(os.environ.get("VORN_SWEEP_SECONDS", "3"))
    seed = f"{SEED}:{request.node.nodeid}"
    state = tmp_path / "state"
    done = run_child("calls.py", "random", state, seed, seconds, timeout=seconds + 120)
    check_child(done, state, f"random calls (VORN_TEST_SEED={SEED})")
    print(f"random calls: {done.stdout.split()[-1]} in {seconds} s")


def test_a_bound_object_made_without_init_is_refused():
    for cls in (vorn.k1.PublicKey, vorn.r1.PrivateKey, vorn.FixedReal):
        empty = cls.__new__(cls)
        with pytest.raises(TypeError, match="made by __new__ without __init__"):
            str(empty)


def test_init_again_changes_nothing(rng):
    a, b = (vorn.k1.PrivateKey(rng.scalar()) for _ in range(2))
    key = vorn.k1.PublicKey(bytes(a.public_key))
    key.__init__(bytes(b.public_key))
    assert key == a.public_key


BUFFER_CALLS = [
    ("sha256", lambda b: vorn.sha256(b)),
    ("to_base58", lambda b: vorn.to_base58(b)),
    ("k1.PublicKey", lambda b: vorn.k1.PublicKey(b)),
    ("r1.PublicKey", lambda b: vorn.r1.PublicKey(b)),
    ("k1.recover", lambda b: vorn.k1.PublicKey.recover(b, b)),
    ("k1.sign", lambda b: vorn.k1.PrivateKey(bytes(31) + b"\x01").sign(b)),
    ("k1.verify", lambda b: vorn.k1.PrivateKey(bytes(31) + b"\x01").public_key.verify(b, b)),
    ("r1.verify", lambda b: vorn.r1.PrivateKey(bytes(31) + b"\x01").public_key.verify(b, b)),
    ("r1.recover", lambda b: vorn.r1.PublicKey.recover(b, b)),
    ("from_seed", lambda b: vorn.k1.PrivateKey.from_seed(bytes(32), b)),
    ("verify_sum", lambda b: vorn.verify_sum([b], [b])),
    ("verify_range", lambda b: vorn.verify_range(b, b)),
    ("range_info", lambda b: vorn.range_info(b)),
    ("rewind", lambda b: vorn.rewind(b, b, bytes(32))),
    ("range_proof_sign", lambda b: vorn.range_proof_sign(b, bytes(32), 1, bytes(32))),
]


@pytest.mark.parametrize("name, call", BUFFER_CALLS, ids=[c[0] for c in BUFFER_CALLS])
@pytest.mark.parametrize("size", [0, 32, 33, 65, 100])
def test_buffers_are_released_on_every_path(name, call, size):
    # A bytearray still exported cannot change size: BufferError.
    data = bytearray(size)
    try:
        call(data)
    except (vorn.Error, ValueError, TypeError):
        pass
    data.append(1)
    view = memoryview(bytearray(size))
    try:
        call(view)
    except (vorn.Error, ValueError, TypeError):
        pass
    view.release()


def test_a_non_contiguous_buffer_is_refused_in_words():
    strided = memoryview(bytes(64))[::2]
    with pytest.raises(TypeError, match="digest must be a contiguous buffer.*not"):
        vorn.k1.PrivateKey.generate().sign(strided)
    with pytest.raises(TypeError, match="contiguous"):
        vorn.sha256(strided)
