"""The cost of calling the library from Python: the Python call's time beside the C++
benchmark's time for the same work, their ratio and the largest ratio accepted, and the
throughput of threads verifying range proofs at once (which shows that the GIL is released).

Both sides are timed in alternating rounds and each keeps its best repetition, so that load
from other processes on the machine, which only ever adds time, does not decide the ratio.

Run by `make bench-python`: python3 bench/python_overhead.py BUILD/bench/vorn_bench
with PYTHONPATH at the built package."""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import timeit

import vorn

# Each Python figure against its C++ benchmark, with the largest ratio accepted.
GOALS = {"k1/recover": 1.5, "rangeproof/verify_64": 1.10}
REPEATS = 5
ROUNDS = 3


def cpp_best(bench):
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "bench.json")
        subprocess.run([bench, "--benchmark_filter=^(k1/recover|rangeproof/verify_64)$",
                        f"--benchmark_repetitions={REPEATS}", f"--benchmark_out={out}",
                        "--benchmark_report_aggregates_only=false",
                        "--benchmark_out_format=json"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(out) as f:
            runs = json.load(f)["benchmarks"]
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
    best = {}
    for r in runs:
        if r.get("run_type") == "iteration":
            ns = r["real_time"] * scale[r["time_unit"]]
            best[r["run_name"]] = min(ns, best.get(r["run_name"], ns))
    return best


def best_ns(call, number):
    return min(timeit.repeat(call, number=number, repeat=REPEATS)) / number * 1e9


def recover_call():
    # As the C++ benchmark: recovery of signatures made beforehand, cycling through digests.
    key = vorn.k1.PrivateKey(bytes([0x11] * 32))
    digests = [vorn.sha256(bytes([i])) for i in range(64)]
    sigs = [key.sign(d) for d in digests]
    pairs = list(zip(sigs, digests))
    state = {"i": 0}
    recover = vorn.k1.PublicKey.recover

    def call():
        sig, digest = pairs[state["i"] % 64]
        state["i"] += 1
        recover(sig, digest)

    return call


def verify_fixture():
    # The C++ benchmark's proof: the same blind, nonce and value, 64 bits.
    blind, nonce, value = bytes([0x5C] * 32), bytes([0xA3] * 32), 0x0123456789ABCDEF
    commitment = vorn.commit(blind, value)
    proof = vorn.range_proof_sign(commitment, blind, value, nonce, min_bits=64)
    return commitment, proof


def threaded_verifies_per_second(threads, per_thread, commitment, proof):
    def work():
        for _ in range(per_thread):
            vorn.verify_range(commitment, proof)

    pool = [threading.Thread(target=work) for _ in range(threads)]
    start = time.perf_counter()
    for t in pool:
        t.start()
    for t in pool:
        t.join()
    return threads * per_thread / (time.perf_counter() - start)


def human(ns):
    if ns >= 1e6:
        return f"{ns / 1e6:.3f} ms"
    if ns >= 1e3:
        return f"{ns / 1e3:.3f} us"
    return f"{ns:.1f} ns"


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: python_overhead.py PATH/TO/vorn_bench")
    commitment, proof = verify_fixture()
    recover = recover_call()
    cpp, python = {}, {}
    for _ in range(ROUNDS):
        for name, ns in cpp_best(sys.argv[1]).items():
            cpp[name] = min(ns, cpp.get(name, ns))
        for name, ns in (("k1/recover", best_ns(recover, 2000)),
                         ("rangeproof/verify_64",
                          best_ns(lambda: vorn.verify_range(commitment, proof), 40))):
            python[name] = min(ns, python.get(name, ns))
    print(f"\n| Python call | best of {ROUNDS * REPEATS} | C++ benchmark | best of {ROUNDS * REPEATS} "
          "| ratio | limit | |")
    print("|---|---:|---|---:|---:|---:|---|")
    for name, goal in GOALS.items():
        ratio = python[name] / cpp[name]
        print(f"| {name} | {human(python[name])} | {name} | {human(cpp[name])} | {ratio:.2f} "
              f"| {goal:.2f} | {'ok' if ratio <= goal else 'OVER'} |")

    # Threads verifying at once: with the GIL released during verification, n threads do
    # close to n times the work of one. The accepted limit, as for the C++ recovery
    # benchmark: the time per verification with n threads at most 2/n of one thread's.
    n = max(2, min(4, os.cpu_count() or 1))
    one = statistics.median(threaded_verifies_per_second(1, 40, commitment, proof)
                            for _ in range(3))
    many = statistics.median(threaded_verifies_per_second(n, 40, commitment, proof)
                             for _ in range(3))
    ratio, goal = one / many, 2.0 / n
    print(f"| verify_range, {n} threads (per call) | {human(1e9 / many)} | 1 thread (per call) "
          f"| {human(1e9 / one)} | {ratio:.2f} | {goal:.2f} | {'ok' if ratio <= goal else 'OVER'} |")


if __name__ == "__main__":
    main()
