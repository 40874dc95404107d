"""Runs a program in a pseudo-terminal and records what it sends, each read
with the time it arrived.

Recording does nothing but read and time-stamp, so the figures are not
coloured by the emulator: the bytes are fed to the emulator afterwards.
"""

import fcntl
import os
import select
import signal
import struct
import termios
import time


def now_ns():
    return time.perf_counter_ns()


class Program:
    """One run of a program on a fresh pty of its own."""

    def __init__(self, argv, env, cwd=None, cols=80, rows=25, output_processing=True):
        self.master, slave = os.openpty()
        self.set_size(cols, rows)
        slave_name = os.ttyname(slave)
        attrs = termios.tcgetattr(slave)
        # A terminal as a user's shell leaves it: cooked, echoing, CR-NL.
        attrs[0] |= termios.ICRNL
        attrs[1] |= termios.OPOST | termios.ONLCR
        if not output_processing:
            # Output as a full-screen program sets it for itself: bytes
            # go out as written.
            attrs[1] &= ~termios.OPOST
        attrs[3] |= termios.ICANON | termios.ECHO | termios.ISIG
        termios.tcsetattr(slave, termios.TCSANOW, attrs)
        os.close(slave)
        path = argv[0] if "/" in argv[0] else _which(argv[0], env)
        actions = [
            (os.POSIX_SPAWN_OPEN, 0, slave_name, os.O_RDWR, 0),
            (os.POSIX_SPAWN_DUP2, 0, 1),
            (os.POSIX_SPAWN_DUP2, 0, 2),
        ]
        if cwd is not None:
            old = os.getcwd()
            os.chdir(cwd)
        try:
            # A new session, whose first terminal opened becomes its
            # controlling terminal: the program gets SIGWINCH like any
            # program started from a shell.
            self.started_ns = now_ns()
            self.pid = os.posix_spawn(
                path, argv, env, file_actions=actions, setsid=True,
                setsigdef=(signal.SIGPIPE, signal.SIGINT, signal.SIGQUIT,
                           signal.SIGXFSZ, signal.SIGTERM),
                setsigmask=())
        finally:
            if cwd is not None:
                os.chdir(old)
        self.chunks = []  # (arrival ns, bytes)
        self.status = None
        self.rusage = None

    # ----- pty -----------------------------------------------------------
    def set_size(self, cols, rows):
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))

    def send(self, data: bytes):
        os.write(self.master, data)
        return now_ns()

    def read_quiet(self, quiet_ms, timeout_ms, first_timeout_ms=None):
        """Reads until nothing has come for quiet_ms. Waits up to
        first_timeout_ms (default timeout_ms) for the first byte; never
        longer than timeout_ms in all. Returns the chunks read."""
        start = now_ns()
        got = []
        first_deadline = start + (first_timeout_ms or timeout_ms) * 1_000_000
        deadline = start + timeout_ms * 1_000_000
        poller = select.poll()
        poller.register(self.master, select.POLLIN)
        while True:
            t = now_ns()
            if t >= deadline:
                break
            if got:
                wait_ns = min(quiet_ms * 1_000_000, deadline - t)
            else:
                wait_ns = min(first_deadline, deadline) - t
                if wait_ns <= 0:
                    break
            if not poller.poll(max(0, wait_ns) / 1e6):
                break
            try:
                data = os.read(self.master, 1 << 16)
            except OSError:  # the program has gone and the pty hung up
                break
            if not data:
                break
            t = now_ns()
            got.append((t, data))
            self.chunks.append((t, data))
        return got

    def read_until(self, done, quiet_ms, timeout_ms):
        """Reads in quiet-separated bursts until done(all chunks of this
        call) holds after a burst, or the time is up."""
        start = now_ns()
        got = []
        while True:
            left_ms = timeout_ms - (now_ns() - start) / 1e6
            if left_ms <= 0:
                return got, False
            burst = self.read_quiet(quiet_ms, left_ms)
            got.extend(burst)
            if done(got):
                return got, True
            if not burst and left_ms <= quiet_ms:
                return got, False

    # ----- process -------------------------------------------------------
    def peak_memory_kb(self):
        """VmHWM of the running program, in kB."""
        try:
            with open(f"/proc/{self.pid}/status") as status:
                for line in status:
                    if line.startswith("VmHWM:"):
                        return int(line.split()[1])
        except OSError:
            pass
        return None

    def wait(self, timeout_ms=3000):
        deadline = now_ns() + timeout_ms * 1_000_000
        while now_ns() < deadline:
            # Keep the pty drained, or a program writing its last screen
            # could block on a full buffer.
            self.read_quiet(5, 5)
            pid, status, rusage = os.wait4(self.pid, os.WNOHANG)
            if pid:
                self.status, self.rusage = status, rusage
                return os.waitstatus_to_exitcode(status)
        return None

    def close(self):
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
                _, self.status, self.rusage = os.wait4(self.pid, 0)
            except ProcessLookupError:
                pass
        try:
            os.close(self.master)
        except OSError:
            pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def _which(name, env):
    for d in env.get("PATH", "/usr/bin:/bin").split(":"):
        p = os.path.join(d, name)
        if os.access(p, os.X_OK):
            return p
    raise FileNotFoundError(name)


def total_bytes(chunks):
    return sum(len(d) for _, d in chunks)
