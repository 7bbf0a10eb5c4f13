"""The residue check of the Python module: the module's secret calls run in a child
interpreter, which stops itself; its memory is then read through /proc/<pid>/mem and searched
for every secret, in the forms a copy takes (as it is, byte-reversed as little-endian limbs,
in hex). A copy anywhere but in the caller's own objects fails the check.

The child reports each secret to this process over a pipe, written straight from the
bytearray that holds it, and stops twice in each case:
  - right after each call, when only the C stack is searched: no object of the caller lives
    there, so a copy is one that a frame of the binding or the library left behind;
  - at the end of the case, after it has zeroed every object of its own that held a secret
    (its bytearrays, and the str and bytes that Python cannot wipe, through ctypes) and
    dropped its keys: then every readable and writable mapping is searched, the freed heap
    included.
Two deliberate copies, one in a freed object and one on the dead stack, must be found, so
that a search that cannot see is not taken for a clean run.

    python3 residue_check.py            the check; exits 1 on a copy
    python3 residue_check.py --child W  the child, reporting on file descriptor W
"""
import ctypes
import gc
import os
import re
import signal
import subprocess
import sys

# --- the child ---------------------------------------------------------------------------------


class Case:
    def __init__(self, out, name):
        self.out = out
        self.name = name
        self.mine = []  # what of the caller holds a secret, zeroed at the end

    def send(self, kind, label, payload=None):
        n = len(payload) if payload is not None else 0
        os.write(self.out, f"{kind}|{self.name}|{label}|{n}\n".encode())
        if payload is not None:
            os.write(self.out, payload)  # from the caller's buffer itself: no copy made

    def secret(self, label, n):
        """A new secret of n random bytes in a bytearray, filled in place and reported."""
        b = bytearray(n)
        fd = os.open("/dev/urandom", os.O_RDONLY)
        os.readv(fd, [b])
        os.close(fd)
        if n == 32:
            b[0] &= 0x7F  # below both group orders
        self.watch(label, b)
        return b

    def watch(self, label, obj):
        """Reports a secret the caller holds (a bytearray, or bytes or a str) and keeps it to
        be zeroed at the end."""
        self.mine.append(obj)
        if isinstance(obj, bytearray):
            self.send("S", label, obj)

    def called(self, label):
        """Stops for the search of the stack, right after a call."""
        self.send("P", label)
        os.kill(os.getpid(), signal.SIGSTOP)

    def end(self):
        for obj in self.mine:
            zero(obj)
        self.mine.clear()
        gc.collect()
        self.send("E", "end")
        os.kill(os.getpid(), signal.SIGSTOP)


def zero(obj):
    """Zeroes a bytearray, or the characters of a bytes or an ASCII str in place."""
    if isinstance(obj, bytearray):
        obj[:] = bytes(len(obj))
    elif isinstance(obj, (bytes, str)) and obj:
        # Both keep their characters at the end of the object, then one NUL.
        ctypes.memset(id(obj) + sys.getsizeof(obj) - len(obj) - 1, 0, len(obj))


def keys(curve):
    """The secret calls of one curve's keys: made from bytes, hex and a seed and at random,
    the secret and its hex read back, signing, a shared secret, and the curve's own (K1 child
    keys, R1 compact signatures)."""
    def run(case, vorn):
        module = getattr(vorn, curve)
        s = case.secret("secret", 32)
        key = module.PrivateKey(s)
        case.called("PrivateKey")
        case.watch("secret()", key.secret())
        case.called("secret")
        case.watch("secret_hex()", key.secret_hex())
        case.called("secret_hex")
        key.sign(bytes(32))
        case.called("sign")
        if curve == "r1":
            key.sign_compact(bytes(32))
            case.called("sign_compact")
        else:
            child = key.child(bytes(32))
            case.watch("child", child.secret())
            case.called("child")
            del child
        other = module.PrivateKey(case.secret("other", 32))
        case.watch("shared", key.shared_secret(other.public_key))
        case.called("shared_secret")
        text = s.hex()
        case.watch("hex", text)
        again = module.PrivateKey.from_hex(text)
        case.called("from_hex")
        seed = case.secret("seed", 32)
        seeded = module.PrivateKey.from_seed(seed, bytes(31) + b"\x01", wipe=True)
        case.called("from_seed")
        case.watch("seeded", seeded.secret())
        made = module.PrivateKey.generate()
        case.watch("generated", made.secret())
        case.called("generate")
        assert key == again
        del key, other, again, seeded, made
        case.end()
    return run


def commitments(case, vorn):
    blind, other, nonce = (case.secret(n, 32) for n in ("blind", "other", "nonce"))
    v = case.secret("value", 8)
    v[7] |= 0x80  # a value of eight significant bytes
    value = int.from_bytes(v, "little")
    c = vorn.commit(blind, value)
    case.called("commit")
    case.watch("blind_sum", vorn.blind_sum([blind, other], [nonce]))
    case.called("blind_sum")
    proof = vorn.range_proof_sign(c, blind, value, nonce)
    case.called("range_proof_sign")
    opened = vorn.rewind(c, proof, nonce)
    case.called("rewind")
    case.watch("rewound blind", opened.blind)
    assert opened.value == value
    del opened, value
    case.end()


def key_file_case(module, to, fmt, encrypted):
    """One key file written and read back: a case of its own, so that the search follows
    closely on what the two calls freed."""
    def run(case, vorn):
        password = case.secret("password", 16) if encrypted else None
        key = getattr(vorn, module).PrivateKey(case.secret("secret", 32))
        file = getattr(key, to)(fmt, password)
        case.called(to)
        case.mine.append(file)
        if to == "to_pem" and not encrypted:
            case.send("T", "PEM file", file)
        read = getattr(getattr(vorn, module).PrivateKey, "from_" + to[3:])(file, password)
        case.called("from_" + to[3:])
        assert read == key
        del read, key
        case.end()
    return run


def freed_copy(case, vorn):
    s = case.secret("kept on purpose", 32)
    # Large enough for the C heap, where a freed block keeps what it held.
    copy = bytes(s) + bytes(4096)
    del copy
    case.end()


class Secret32(ctypes.Structure):
    _fields_ = [("b", ctypes.c_ubyte * 32)]


def stack_copy(case, vorn):
    s = case.secret("kept on purpose", 32)
    # A structure passed by value is copied onto the stack of the call that takes it.
    callback = ctypes.CFUNCTYPE(None, Secret32)(lambda v: None)
    callback(Secret32.from_buffer(s))
    case.called("a structure passed by value")
    del callback
    case.end()


CASES = {"k1 keys": keys("k1"), "r1 keys": keys("r1"), "commitments": commitments}
for _module in ("k1", "r1"):
    for _to, _fmt, _encrypted in (("to_pem", "pkcs8", False), ("to_der", "sec1", False),
                                  ("to_pem", "pkcs8", True)):
        CASES[f"key files: {_module} {_to} {_fmt}{' encrypted' if _encrypted else ''}"] = \
            key_file_case(_module, _to, _fmt, _encrypted)
BITES = {"bites/heap": freed_copy, "bites/stack": stack_copy}


def run_child(out):
    import vorn

    # A first pass makes the lazy statics, so that what they allocate once is not searched
    # for anything.
    vorn.k1.PrivateKey(bytes(31) + b"\x01").public_key.to_text()
    vorn.r1.PrivateKey(bytes(31) + b"\x01").sign_compact(bytes(32))
    for name, run in {**CASES, **BITES}.items():
        run(Case(out, name), vorn)
    os.write(out, b"D|-|-|0\n")


# --- the search ---------------------------------------------------------------------------------


def needles(label, secret):
    """(form, bytes) to look for: halves of the secret as it is, byte-reversed (the limbs of a
    little-endian number) and in hex of either case; an 8-byte value whole, both ways."""
    if len(secret) == 8:
        return [("as it is", secret), ("reversed", secret[::-1])]
    out = []
    for i in range(0, len(secret), 16):
        part = secret[i:i + 16]
        out += [("as it is", part), ("reversed", secret[::-1][i:i + 16])]
        out += [("hex", part.hex().encode()), ("HEX", part.hex().upper().encode())]
    return out


def pem_needles(pem, secrets):
    """Pieces of a PEM file's base64 that encode nothing but a watched secret's bytes, each
    within one line, as a copy of the file holds them."""
    import base64

    lines = [l for l in pem.split(b"\n") if l and not l.startswith(b"-----")]
    body = b"".join(lines)
    der = base64.b64decode(body)
    out = []
    for secret in secrets:
        at = der.find(secret)
        if at < 0:
            continue
        first, last = -(-at // 3) * 4, (at + len(secret)) // 3 * 4
        start = 0
        for line in lines:
            lo, hi = max(first, start), min(last, start + len(line))
            if hi - lo >= 12:
                out.append(("base64", body[lo:hi]))
            start += len(line)
    return out


# What OpenSSL leaves when it reads and writes key files, and why it is accepted, as the
# library's own residue check accepts it: the DER decoder copies the file's DER, and the SEC1
# decoder and encoder the key's DER, into heap blocks they free with OPENSSL_free, uncleared.
# From here the freeing call cannot be told, so in that case the secret as it is in the heap is
# listed as accepted; the binding's own copies of a key file are wiped buffers by their type,
# and the stack after each call, the password, the PEM text and every other form still fail.
ACCEPTED = ("secret", "as it is", "[heap]")


def regions(pid, stack_only):
    with open(f"/proc/{pid}/maps") as f:
        for line in f:
            fields = line.split()
            start, end = (int(x, 16) for x in fields[0].split("-"))
            name = fields[5] if len(fields) > 5 else "[anonymous]"
            if fields[1][:2] != "rw" or name in ("[vvar]", "[vsyscall]"):
                continue
            if stack_only and name != "[stack]":
                continue
            yield start, end, name


def search(pid, watched, texts, stack_only, case):
    """What of `watched` (label, secret) and of the PEM `texts` is in the child's memory: the
    stack only, or every readable and writable mapping."""
    found = []
    keys = [s for _, s in watched if len(s) == 32]
    pieces = [("PEM file", form, needle) for t in texts for form, needle in pem_needles(t, keys)]
    forms = [(label, form, n) for label, secret in watched
             for form, n in needles(label, secret)] + pieces
    with open(f"/proc/{pid}/mem", "rb", buffering=0) as mem:
        for start, end, name in regions(pid, stack_only):
            try:
                mem.seek(start)
                data = mem.read(end - start)
            except OSError:
                continue
            for label, form, needle in forms:
                at = data.find(needle)
                if at >= 0:
                    accepted = case.startswith("key files") and ACCEPTED == (label, form, name)
                    found.append(f"{'accepted: ' if accepted else ''}{label} ({form}) in "
                                 f"{name} at +{at:#x}")
    return found


def read_message(stream):
    header = stream.readline().decode()
    if not header:
        return None
    kind, case, label, n = header.rstrip("\n").split("|")
    payload = stream.read(int(n)) if int(n) else b""
    return kind, case, label, payload


def main():
    read_fd, write_fd = os.pipe()
    child = subprocess.Popen([sys.executable, __file__, "--child", str(write_fd)],
                             pass_fds=[write_fd])
    os.close(write_fd)
    stream = os.fdopen(read_fd, "rb")
    watched, texts, results, failures = {}, {}, {}, []
    while True:
        message = read_message(stream)
        if message is None:
            break
        kind, case, label, payload = message
        if kind == "D":
            break
        if kind == "S":
            watched.setdefault(case, []).append((label, payload))
            continue
        if kind == "T":
            texts.setdefault(case, []).append(payload)
            continue
        _, status = os.waitpid(child.pid, os.WUNTRACED)
        if not os.WIFSTOPPED(status):
            print(f"the child ended during {case}")
            return 1
        found = search(child.pid, watched.get(case, []), texts.get(case, []),
                       stack_only=(kind == "P"), case=case)
        where = f"after {label}" if kind == "P" else "at the end"
        results.setdefault(case, []).extend(f"{where}: {f}" for f in found)
        if kind == "E":
            watched.pop(case, None)
            texts.pop(case, None)
        os.kill(child.pid, signal.SIGCONT)
    if child.wait() != 0:
        print(f"the child failed ({child.returncode})")
        return 1
    for case in CASES:
        copies = [r for r in results.get(case, []) if "accepted: " not in r]
        print(f"{case}: {'COPIES LEFT' if copies else 'clean'}")
        for r in results.get(case, []):
            print(f"  {r}")
        if copies:
            failures.append(case)
    for bite in BITES:
        print(f"{bite}: {'found' if results.get(bite) else 'NOT FOUND'}")
        for r in results.get(bite, []):
            print(f"  {r}")
        if not results.get(bite):
            failures.append(bite)
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--child":
        run_child(int(sys.argv[2]))
    else:
        sys.exit(main())
