"""Runs a shell command on a terminal of its own and answers its prompts, as a user types.

Usage: terminal.py COMMAND [PROMPT INPUT]...

COMMAND runs under /bin/sh on a new pseudo-terminal, which is its controlling terminal (so
that /dev/tty is it). Each time the text it has written ends with the next PROMPT, the next
INPUT is typed and Enter pressed. Everything the terminal showed is then printed, with the
carriage returns the terminal adds removed, and the command's exit status is this program's.
A prompt that does not come within five seconds ends the run with status 99.
"""
import os
import pty
import select
import sys
import time


def main():
    command, answers = sys.argv[1], sys.argv[2:]
    pid, fd = pty.fork()
    if pid == 0:
        os.execv("/bin/sh", ["sh", "-c", command])
    shown = b""
    pending = [(answers[i].encode(), answers[i + 1].encode()) for i in range(0, len(answers), 2)]
    deadline = time.monotonic() + 5
    while True:
        if pending and shown.endswith(pending[0][0]):
            # Typed once the prompt is there, as a user would: echo is off by then.
            os.write(fd, pending.pop(0)[1] + b"\n")
            deadline = time.monotonic() + 5
        ready, _, _ = select.select([fd], [], [], max(0.0, deadline - time.monotonic()))
        if not ready:
            if pending:
                sys.stdout.write(shown.decode(errors="replace").replace("\r", ""))
                sys.stdout.write("\n[no prompt %r within 5 s]\n" % pending[0][0].decode())
                os.kill(pid, 9)
                sys.exit(99)
            deadline = time.monotonic() + 5
            continue
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            chunk = b""
        if not chunk:
            break
        shown += chunk
    _, status = os.waitpid(pid, 0)
    sys.stdout.write(shown.decode(errors="replace").replace("\r", ""))
    sys.exit(os.waitstatus_to_exitcode(status))


if __name__ == "__main__":
    main()
