"""DOS graphics in the terminal (bench/graphics): zkmenu runs a DOS program
in EGA graphics through DOSBox on its private X server (Xvfb), and
zkpicture's picture reaches the terminal. The bench is the terminal: it
reads the pty and answers the terminal's questions as xterm with sixel
graphics does (device attributes with 4, a cell of 10x20 pixels) or as
tmux does (no sixel: character cells in 256 colours). Times are taken
where the terminal gets the bytes; the terminal's own drawing is not in
them.

The DOS programs (tests/dosbox): INVERT.EXE inverts a 64x64 square at each
key; FLIP.EXE redraws the whole 640x350 screen every other vertical
retrace (about 35 times a second), in two colours by turns, and leaves the
count of its frames in FLIP.LOG; PROMPT.EXE is a text program, for the
start of a run with and without Xvfb.

Usage: graphics.py ZKMENU PROGRAMS_DIR [--keys N]
"""

import os
import re
import select
import shutil
import statistics
import struct
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
from ptyrun import Program, now_ns  # noqa: E402

KEY_MEDIAN_MS, KEY_P95_MS = 50, 100
FLIP_FPS, FLIP_CPU = 25, 0.50
REST_CPU = 0.01
START_EXTRA_MS = 100

QUESTIONS = {
    b"\x1b[c": None,  # the answer depends on the terminal
    b"\x1b[16t": b"\x1b[6;20;10t",
    b"\x1b[6n": b"\x1b[1;1R",
}


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def cpu_seconds(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return 0.0
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def processes_with(text):
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        for part in ("cmdline", "environ"):
            try:
                with open(f"/proc/{name}/{part}", "rb") as f:
                    if text.encode() in f.read():
                        found.append(int(name))
                        break
            except OSError:
                pass
    return found


def command_of(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().split(b"\0")[0].decode(errors="replace")
    except OSError:
        return ""


class Terminal:
    """The pty's far end: reads what zkmenu writes and answers its questions."""

    def __init__(self, zkmenu, game, env, sixel):
        self.sixel = sixel
        self.program = Program([zkmenu], env, cwd=game, output_processing=False)
        self.tail = b""

    def answer(self, data):
        """Answers each question in the order asked, as a terminal does."""
        seen = self.tail + data
        asked = []
        for question, reply in QUESTIONS.items():
            at = seen.find(question, max(0, len(self.tail) - len(question) + 1))
            while at >= 0:
                if reply is None:
                    reply = b"\x1b[?62;4;22c" if self.sixel else b"\x1b[?62;22c"
                asked.append((at, reply))
                at = seen.find(question, at + 1)
        for _, reply in sorted(asked):
            os.write(self.program.master, reply)
        self.tail = seen[-8:]

    def read(self, timeout_s):
        """One read within timeout_s: (arrival ns, bytes), or None."""
        ready, _, _ = select.select([self.program.master], [], [], timeout_s)
        if not ready:
            return None
        try:
            data = os.read(self.program.master, 1 << 20)
        except OSError:
            return None
        if not data:
            return None
        self.answer(data)
        return now_ns(), data

    def read_until(self, done, timeout_s=20.0):
        deadline = time.monotonic() + timeout_s
        got = b""
        while time.monotonic() < deadline:
            chunk = self.read(0.05)
            if chunk:
                got += chunk[1]
                if done(got):
                    return chunk[0], got
        raise RuntimeError(f"timed out; last bytes: {got[-300:]!r}")

    def quiet(self, quiet_s, timeout_s=10.0):
        """Reads until nothing came for quiet_s; returns the bytes and the last arrival."""
        deadline = time.monotonic() + timeout_s
        got, last = b"", None
        while time.monotonic() < deadline:
            chunk = self.read(quiet_s)
            if chunk is None:
                return got, last
            got += chunk[1]
            last = chunk[0]
        return got, last

    def send(self, data):
        return self.program.send(data)

    def close(self):
        self.program.close()


class Graphics:
    def __init__(self, zkmenu, programs, keys):
        self.zkmenu, self.programs, self.keys = zkmenu, programs, keys
        self.root = tempfile.mkdtemp(prefix="zkbench-graphics-")
        self.tmp = os.path.join(self.root, "tmp")
        home = os.path.join(self.root, "home")
        os.makedirs(self.tmp)
        os.makedirs(home)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "TMPDIR": self.tmp,
            "LANG": "C.UTF-8",
            "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        }
        self.results = {}

    def game(self, program):
        path = os.path.join(self.root, program.lower())
        if not os.path.isdir(path):
            os.mkdir(path)
            with open(os.path.join(path, "zkmenu.cfg"), "w") as cfg:
                cfg.write("-e -f ")
            shutil.copyfile(os.path.join(self.programs, program), os.path.join(path, "kalvimo.exe"))
        for leftover in ("RUNNING", "FLIP.LOG", "KEYS.LOG"):
            if os.path.exists(os.path.join(path, leftover)):
                os.remove(os.path.join(path, leftover))
        return path

    def start_run(self, program, term_name, sixel, env_extra=None):
        """zkmenu with `program` as choice 4, up to the program running."""
        game = self.game(program)
        env = dict(self.env, TERM=term_name, **(env_extra or {}))
        term = Terminal(self.zkmenu, game, env, sixel)
        term.read_until(lambda got: b"ZKMENU v" in got)
        term.quiet(0.1)
        term.send(b"4")
        term.quiet(0.1)
        sent = term.send(b"stats\r")
        return term, game, sent

    def wait_running(self, term, game, timeout_s=20.0):
        deadline = time.monotonic() + timeout_s
        while not os.path.exists(os.path.join(game, "RUNNING")):
            if time.monotonic() > deadline:
                raise RuntimeError("the program did not start")
            term.read(0.01)

    def run_processes(self):
        """zkmenu's helpers for the run: Xvfb and zkpicture."""
        return [pid for pid in processes_with(self.tmp + "/zkmenu-dos-") if "dosbox" not in command_of(pid)]

    def end_menu(self, term):
        term.send(b"\x1b")
        term.quiet(0.3)
        term.send(b" ")
        term.quiet(0.3)
        self.leave_menu(term)

    def leave_menu(self, term):
        term.send(b"x")
        term.quiet(0.3)
        term.close()

    # ----- key to the changed picture -------------------------------------

    def key_latency(self, label, term_name, sixel):
        term, game, _ = self.start_run("INVERT.EXE", term_name, sixel)
        self.wait_running(term, game)
        term.quiet(0.5)
        times, sizes = [], []
        for _ in range(self.keys):
            sent = term.send(b"a")
            first = term.read(2.0)
            if first is None:
                raise RuntimeError("no picture after a key")
            data, last = term.quiet(0.04)
            arrival = last if last is not None else first[0]
            times.append((arrival - sent) / 1e6)
            sizes.append(len(first[1]) + len(data))
            time.sleep(0.05)
        self.end_menu(term)
        self.results[f"key_{label}"] = {
            "median_ms": statistics.median(times),
            "p95_ms": percentile(times, 0.95),
            "bytes": statistics.median(sizes),
        }

    # ----- a whole screen 35 times a second, and a screen at rest ---------

    def flip(self, label, term_name, sixel):
        term, game, _ = self.start_run("FLIP.EXE", term_name, sixel)
        self.wait_running(term, game)
        program_start = time.monotonic()
        term.quiet(0.01, timeout_s=1.0)
        helpers = self.run_processes() + [term.program.pid]
        cpu_before = sum(cpu_seconds(pid) for pid in helpers)
        each_before = [cpu_seconds(pid) for pid in helpers]
        start = time.monotonic()
        frames, total, last = 0, 0, 0
        while time.monotonic() - start < 4.0:
            chunk = term.read(0.2)
            if chunk is None:
                continue
            # A frame comes as one write; reads more than 8 ms apart are
            # different frames.
            if chunk[0] - last > 8_000_000:
                frames += 1
            last = chunk[0]
            total += len(chunk[1])
        wall = time.monotonic() - start
        cpu = sum(cpu_seconds(pid) for pid in helpers) - cpu_before
        program_time = time.monotonic() - program_start
        term.send(b" ")
        deadline = time.monotonic() + 10
        log = os.path.join(game, "FLIP.LOG")
        while not (os.path.exists(log) and os.path.getsize(log) == 2) and time.monotonic() < deadline:
            term.read(0.05)
        with open(log, "rb") as f:
            drawn = struct.unpack("<H", f.read(2))[0]
        self.results[f"flip_{label}"] = {
            "fps": frames / wall,
            "program_fps": drawn / program_time,
            "bytes_per_frame": total / max(frames, 1),
            "cpu": cpu / wall,
            "each": {command_of(pid).rsplit("/", 1)[-1]: round(100 * (cpu_seconds(pid) - before) / wall)
                     for pid, before in zip(helpers, each_before)},
        }
        term.quiet(0.3)
        self.leave_menu(term)

    def rest(self, label, term_name, sixel):
        term, game, _ = self.start_run("INVERT.EXE", term_name, sixel)
        self.wait_running(term, game)
        term.quiet(0.5)
        helpers = self.run_processes() + [term.program.pid]
        cpu_before = sum(cpu_seconds(pid) for pid in helpers)
        start = time.monotonic()
        total = 0
        while time.monotonic() - start < 3.0:
            chunk = term.read(0.2)
            if chunk:
                total += len(chunk[1])
        wall = time.monotonic() - start
        cpu = sum(cpu_seconds(pid) for pid in helpers) - cpu_before
        self.end_menu(term)
        self.results[f"rest_{label}"] = {"bytes": total, "cpu": cpu / wall}

    # ----- the private server's cost at a run's start ---------------------

    def start_cost(self, runs=8):
        figures = {}
        for label, extra in (("with_xvfb", {}), ("without_xvfb", {"ZKMENU_XVFB": "/nonexistent/Xvfb"})):
            times = []
            for _ in range(runs):
                term, game, sent = self.start_run("PROMPT.EXE", "xterm-256color", True, extra)
                arrival, _ = term.read_until(lambda got: b"Keys (Esc ends):" in got)
                times.append((arrival - sent) / 1e6)
                self.end_menu(term)
            figures[label] = statistics.median(times)
        figures["extra_ms"] = figures["with_xvfb"] - figures["without_xvfb"]
        self.results["start"] = figures

    def run(self):
        for label, term_name, sixel in (("xterm_sixel", "xterm-256color", True), ("tmux_cells", "tmux-256color", False)):
            self.key_latency(label, term_name, sixel)
            self.flip(label, term_name, sixel)
            self.rest(label, term_name, sixel)
        self.start_cost()
        shutil.rmtree(self.root, ignore_errors=True)
        return self.results


def report(r):
    rows, failed = [], False

    def row(goal, value, target, ok):
        nonlocal failed
        failed |= not ok
        rows.append(f"| {goal} | {value} | {target} | {'PASS' if ok else 'FAIL'} |")

    for label, name in (("xterm_sixel", "xterm (sixel)"), ("tmux_cells", "tmux (cells)")):
        k = r[f"key_{label}"]
        row(f"key to changed picture, {name}: median / p95 (ms), bytes",
            f"{k['median_ms']:.1f} / {k['p95_ms']:.1f}, {k['bytes']:.0f} B",
            f"<= {KEY_MEDIAN_MS} / <= {KEY_P95_MS}",
            k["median_ms"] <= KEY_MEDIAN_MS and k["p95_ms"] <= KEY_P95_MS)
        f = r[f"flip_{label}"]
        row(f"whole-screen redraw, {name}: frames/s drawn by the program / reaching the terminal, "
            "bytes/frame, CPU of zkmenu+zkpicture+Xvfb",
            f"{f['program_fps']:.1f} / {f['fps']:.1f}, {f['bytes_per_frame']:.0f} B, {100 * f['cpu']:.0f}%",
            f">= {FLIP_FPS}, <= {100 * FLIP_CPU:.0f}%", f["fps"] >= FLIP_FPS and f["cpu"] <= FLIP_CPU)
        s = r[f"rest_{label}"]
        row(f"screen at rest 3 s, {name}: bytes, CPU", f"{s['bytes']} B, {100 * s['cpu']:.2f}%",
            f"0 B, <= {100 * REST_CPU:.0f}%", s["bytes"] == 0 and s["cpu"] <= REST_CPU)
    print("CPU of each, whole-screen redraw (% of a core):",
          {label: r[f"flip_{label}"]["each"] for label in ("xterm_sixel", "tmux_cells")})
    st = r["start"]
    row("run start to first screen (ms): with Xvfb / without, extra",
        f"{st['with_xvfb']:.0f} / {st['without_xvfb']:.0f}, +{st['extra_ms']:.0f}",
        f"<= +{START_EXTRA_MS}", st["extra_ms"] <= START_EXTRA_MS)
    print("| Goal | zkmenu | Target | Result |")
    print("|---|---|---|---|")
    print("\n".join(rows))
    return 1 if failed else 0


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    keys = 40
    if "--keys" in sys.argv:
        keys = int(sys.argv[sys.argv.index("--keys") + 1])
    r = Graphics(sys.argv[1], sys.argv[2], keys).run()
    return report(r)


if __name__ == "__main__":
    sys.exit(main())
