"""Commitments and range proofs; proofs cross between Python and the C++ `vorn` tool."""
import os
import subprocess
import threading

import pytest

import vorn

CLI = os.environ.get("VORN_CLI")


def cli(*args, stdin=""):
    if not CLI:
        pytest.fail("VORN_CLI names no vorn tool (ctest sets it)")
    done = subprocess.run([CLI, *args], input=stdin, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    return done.stdout


def test_commitments_balance(rng):
    inputs = [(rng.scalar(), 500), (rng.scalar(), 250)]
    change = rng.scalar()
    out_blind = vorn.blind_sum([b for b, _ in inputs], [change])
    assert isinstance(out_blind, bytearray)
    ins = [vorn.commit(b, v) for b, v in inputs]
    outs = [vorn.commit(out_blind, 700), vorn.commit(change, 40)]
    assert vorn.verify_sum(ins, outs, 10)
    assert not vorn.verify_sum(ins, outs, 11)
    assert vorn.verify_sum(ins, [vorn.commit(out_blind, 710), vorn.commit(change, 40)])
    assert not vorn.verify_sum([bytes(33)], [], 0)


@pytest.mark.parametrize("value, min_value, exp, min_bits", [
    (1250, 0, 0, 16),
    (0, 0, 0, 0),
    (2**64 - 1, 0, 0, 64),
    (123456789, 1000, 2, 8),
    (77, 77, -1, 0),
])
def test_sign_verify_rewind_and_info(rng, value, min_value, exp, min_bits):
    blind, nonce = rng.scalar(), rng.scalar()
    c = vorn.commit(blind, value)
    proof = vorn.range_proof_sign(c, blind, value, nonce, min_value=min_value, exp=exp,
                                  min_bits=min_bits)
    low, high = vorn.verify_range(c, proof)
    assert low <= value <= high and low >= min_value
    info = vorn.range_info(proof)
    assert (info.min_value, info.max_value) == (low, high) and info.exp == exp
    opened = vorn.rewind(c, proof, nonce)
    assert (opened.value, bytes(opened.blind)) == (value, blind)
    assert (opened.min_value, opened.max_value) == (low, high)
    assert "hidden" in repr(opened) and str(value) not in repr(opened).replace(str(low), "")


def test_bad_proofs_and_nonces(rng):
    blind, nonce = rng.scalar(), rng.scalar()
    c = vorn.commit(blind, 42)
    proof = bytearray(vorn.range_proof_sign(c, blind, 42, nonce))
    assert vorn.verify_range(vorn.commit(blind, 43), proof) is None
    proof[len(proof) // 2] ^= 1
    assert vorn.verify_range(c, proof) is None
    assert vorn.verify_range(c, b"") is None
    with pytest.raises(vorn.AssertError) as e:
        vorn.rewind(c, bytes(proof), nonce)
    assert e.value.code == 10 and e.value.kind == "assert_exception"
    with pytest.raises(vorn.InputError, match="malformed"):
        vorn.range_info(b"\x00")
    with pytest.raises(vorn.InputError, match="not the commitment to value under blind"):
        vorn.range_proof_sign(vorn.commit(blind, 41), blind, 42, nonce)
    with pytest.raises(vorn.InputError, match="below min_value"):
        vorn.range_proof_sign(c, blind, 42, nonce, min_value=43)
    with pytest.raises(vorn.InputError, match="no range"):
        vorn.range_proof_sign(vorn.commit(blind, 2**64 - 1), blind, 2**64 - 1, nonce, exp=18)


def test_python_proofs_verify_in_the_tool_and_the_tools_in_python(rng, tmp_path):
    blind, nonce = rng.scalar(), rng.scalar()
    value = rng.below(2**40)
    c = vorn.commit(blind, value)
    # The tool makes the same commitment.
    assert cli("commit", "--value", str(value), stdin=blind.hex() + "\n").strip() == c.hex()

    ours = vorn.range_proof_sign(c, blind, value, nonce, min_bits=48)
    (tmp_path / "ours.bin").write_bytes(ours)
    out = cli("proof", "verify", "--commitment", c.hex(), str(tmp_path / "ours.bin"))
    low, high = vorn.verify_range(c, ours)
    assert out.split() == ["valid", "min", str(low), "max", str(high)]

    secrets = tmp_path / "secrets"
    secrets.write_text(f"{blind.hex()}\n{nonce.hex()}\n")
    theirs = bytes.fromhex(cli("proof", "sign", "--commitment", c.hex(), "--value", str(value),
                               "--bits", "48", "--secret-file", str(secrets)).strip())
    assert vorn.verify_range(c, theirs) == (low, high)
    assert vorn.rewind(c, theirs, nonce).value == value
    # Both are deterministic in the nonce: the same proof.
    assert theirs == ours


def test_threads_make_and_check_proofs_at_once(rng):
    jobs = [(rng.scalar(), rng.scalar(), rng.below(2**64)) for _ in range(16)]
    results = [None] * len(jobs)

    def work(i):
        blind, nonce, value = jobs[i]
        c = vorn.commit(blind, value)
        proof = vorn.range_proof_sign(c, blind, value, nonce)
        results[i] = (vorn.verify_range(c, proof), vorn.rewind(c, proof, nonce).value, proof)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(len(jobs))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for (blind, nonce, value), (rng_, opened, proof) in zip(jobs, results):
        assert rng_ is not None and rng_[0] <= value <= rng_[1] and opened == value
        # What one thread made is what a lone call makes.
        assert proof == vorn.range_proof_sign(vorn.commit(blind, value), blind, value, nonce)
