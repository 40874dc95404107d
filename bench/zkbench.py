#!/usr/bin/env python3
"""zkmenu against dialog and whiptail, side by side in one run.

Every program runs in a pseudo-terminal of 80x25 with TERM=xterm-256color
(tmux-256color and screen too for the bytes of the first frame) and
LANG=C.UTF-8; what it sends is time-stamped as it arrives and read back
through pyte's terminal emulator (terminal.py).  Each figure is the median
of --runs runs after one warm-up run.  The peers show a menu of the same six
choices (`--menu` with our title as its text, in a box of 15x69, the size
whiptail picks for itself); a static program that writes zkmenu's first
frame in one write (static_frame.cpp) is the yardstick for the start.
bench/README.md tells how each figure is made.

Run it through bench/run, which builds zkmenu first (or measures --zkmenu PATH).
"""

import argparse
import datetime
import json
import os
import re
import shutil
import signal
import statistics
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from ptyrun import Program, now_ns, total_bytes  # noqa: E402
from terminal import Terminal  # noqa: E402
from least import least_frame, least_change, changed_cells  # noqa: E402
import dos_link  # noqa: E402
import dos_end  # noqa: E402

TITLE = "* * * Z A N D O R I K   v 3 . 3   M A S T E R   M E N U * * *"
CHOICES = [("1", "Select Tile Set and Load Zandorik"), ("2", "List Tile Sets"),
           ("3", "Load Vindrel"), ("4", "Load Kalvimo"), ("5", "Change Parameters"),
           ("X", "Exit to DOS")]
QUIET_MS = 60
KEY_DOWN, KEY_UP = b"\x1bOB", b"\x1bOA"

# The goals, as the project has set them.
START_VS_WHIPTAIL = 0.9
START_VS_WRITER = 1.5
# The first frame in a directory of many other files against an empty one:
# the start looks at zkmenu.cfg alone, never at the whole directory.
CROWDED_START_VS_EMPTY = 1.2
BYTES_VS_WHIPTAIL = 0.6
BYTES_XTERM = 922
BYTES_VS_LEAST = 1.25
RESIZE_MS = 5.0
PEAK_MEMORY_BYTES = 1_500_000
WRITES_PER_FRAME = 1
# Terminals without background-colour erase, where every blank is sent.
OTHER_TERMS = ("tmux-256color", "screen")
# Keys that change no cell at the tile-set prompt (choice "1"): a control
# character and a function key, both ignored by a line prompt.
QUIET_KEYS = (("Ctrl-A", b"\x01"), ("F1", b"\x1bOP"))
QUIET_KEY_WAIT_MS = 200
# Rounds of the steps counted under strace (each step is one new screen).
WRITE_ROUNDS = 3
TRACED_CALLS = "trace=write,writev,pwrite64,pwritev,pwritev2"
# A write call in strace's log (-f -y): pid, call, descriptor<file>.
WRITE_CALL = re.compile(rb"^(\d+) +(?:write|writev|pwrite64|pwritev2?)\(\d+<([^>]*)>")
TERMINAL_FILE = re.compile(rb"^/dev/(?:pts/\d+|tty\w*)$")
# A pass may print over a few unchanged cells where that is cheaper than
# moving over them; a repaint of the screen prints over hundreds.
OVERDRAW_ALLOWANCE = 0.25


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


# ----- the programs ------------------------------------------------------

class Subject:
    """A program measured: how to start it, how to tell its menu is drawn,
    how to leave it."""

    # Whether the program finds the terminal's output processing on, as a
    # shell leaves it (full-screen programs switch it off themselves).
    output_processing = True

    def __init__(self, name, argv, exit_key):
        self.name, self.argv, self.exit_key = name, argv, exit_key

    def menu_drawn(self, term):
        raise NotImplementedError


class Zkmenu(Subject):
    def __init__(self, path):
        super().__init__("zkmenu", [path], b"x")

    def menu_drawn(self, term):
        if term.rows < 25 or term.cols < 80:
            return False
        glyph = lambda x, y: term.cell(x, y).data  # noqa: E731
        return (term.row_text(20)[19:22] == "-> "
                and glyph(58, 18) == "╝" and glyph(17, 4) == "╔"
                and glyph(66, 23) != " " and glyph(79, 23) != " "
                and TITLE in term.row_text(2)
                and term.row_text(20)[22:].strip() == "")

    @staticmethod
    def listing_drawn(term):
        return "*.TIL files that you have in" in term.row_text(0)

    @staticmethod
    def tile_set_prompt_drawn(term):
        return term.row_text(0)[29:46] == "Select a tile set" and term.row_text(1)[29:32] == "-> "


class StaticFrame(Subject):
    """The static program that writes zkmenu's first frame in one write
    (with terminfo loaded first, or not): its screen is zkmenu's. It does
    nothing but that write, so it is given the terminal with output
    processing already off, as zkmenu leaves it for its frame."""

    output_processing = False

    def __init__(self, path, frame_file, terminfo, zkmenu):
        argv = [path] + (["--terminfo"] if terminfo else []) + [frame_file]
        super().__init__("static writer + terminfo" if terminfo else "static writer", argv, b"\r")
        self.zkmenu = zkmenu

    def menu_drawn(self, term):
        return self.zkmenu.menu_drawn(term)


class Peer(Subject):
    def __init__(self, name):
        argv = [name, "--menu", TITLE, "15", "69", "6"]
        for tag, item in CHOICES:
            argv += [tag, item]
        super().__init__(name, argv, b"\r")

    def menu_drawn(self, term):
        screen = "\n".join(term.text())
        return all(item in screen for _, item in CHOICES) and "Cancel" in screen


class Traced(Subject):
    """A program run under strace, which logs each of its write calls with
    the file it went to."""

    def __init__(self, subject, log):
        argv = ["strace", "-f", "-qq", "-y", "-e", TRACED_CALLS, "-e", "signal=none", "-o", log, "--"]
        super().__init__(subject.name, argv + subject.argv, subject.exit_key)
        self.subject, self.log, self.read_to = subject, log, 0
        self.output_processing = subject.output_processing
        self.pids = set()

    def menu_drawn(self, term):
        return self.subject.menu_drawn(term)

    def writes(self):
        """Write calls since the last call: (to the terminal, to other files)."""
        with open(self.log, "rb") as log:
            log.seek(self.read_to)
            text = log.read()
        complete = text[:text.rfind(b"\n") + 1]
        self.read_to += len(complete)
        terminal = other = 0
        for line in complete.splitlines():
            call = WRITE_CALL.match(line)
            if call:
                self.pids.add(int(call.group(1)))
                if TERMINAL_FILE.match(call.group(2)):
                    terminal += 1
                else:
                    other += 1
        return terminal, other

    def kill_traced(self):
        """Ends what strace traced, should strace have gone first."""
        for pid in self.pids:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass


# ----- one run of a program ----------------------------------------------

class Session:
    """A program on its pty with the emulator that reads it back."""

    def __init__(self, subject, env, cwd, cols=80, rows=25):
        self.subject = subject
        self.term = Terminal(cols, rows)
        self.program = Program(subject.argv, env, cwd, cols, rows, subject.output_processing)

    def replay(self, chunks, term=None):
        term = term or self.term
        for _, data in chunks:
            term.feed(data)

    def read_until_drawn(self, drawn, timeout_ms=4000, quiet_ms=QUIET_MS):
        """Reads until the screen satisfies drawn() and output has gone
        quiet. The emulator is fed only between bursts, so it never delays
        a time stamp."""
        fed = [0]

        def done(chunks):
            self.replay(chunks[fed[0]:])
            fed[0] = len(chunks)
            return drawn(self.term)

        chunks, ok = self.program.read_until(done, quiet_ms, timeout_ms)
        return chunks, ok

    def completed_at(self, start_term, chunks):
        """Arrival time of the read after which the screen first looked as
        it does once settled."""
        final = self.term.snapshot()
        term = start_term
        for t, data in chunks:
            term.feed(data)
            if term.snapshot() == final:
                return t
        return None

    def close(self):
        self.program.close()


def invalid_shown(term):
    return term.row_text(20)[22:36] == "Invalid Choice"


# ----- the measurements --------------------------------------------------

# The measurements by the names --steps takes, in the order they run.
STEPS = {"start": "first_frame", "crowded": "crowded_start", "terms": "other_terms", "passes": "passes",
         "writes": "writes", "resize": "resize", "listing": "directory", "dos": "dos_programs",
         "dos-end": "dos_ending"}


class Bench:
    def __init__(self, args):
        self.args = args
        self.runs = args.runs
        self.workdir = tempfile.mkdtemp(prefix="zkbench-")
        self.home = os.path.join(self.workdir, "home")
        os.mkdir(self.home)
        self.game = self.make_game_dir("game", 0)
        self.env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin",
            "HOME": self.home,
            "TERM": "xterm-256color",
            "LANG": "C.UTF-8",
        }
        self.subjects = []
        if args.zkmenu and os.access(args.zkmenu, os.X_OK):
            self.zk = Zkmenu(os.path.abspath(args.zkmenu))
            self.subjects.append(self.zk)
        else:
            self.zk = None
        self.peers = [Peer(name) for name in ("whiptail", "dialog") if shutil.which(name)]
        self.subjects += self.peers
        self.writers = []
        if self.zk and args.static_frame and os.access(args.static_frame, os.X_OK):
            self.frame_file = os.path.join(self.workdir, "first-frame")
            self.writers = [StaticFrame(os.path.abspath(args.static_frame), self.frame_file, terminfo, self.zk)
                            for terminfo in (False, True)]
        self.results = {}

    def log(self, text):
        if not self.args.quiet:
            print(text, file=sys.stderr, flush=True)

    def make_game_dir(self, name, other_files):
        path = os.path.join(self.workdir, name)
        os.mkdir(path)
        with open(os.path.join(path, "zkmenu.cfg"), "w") as cfg:
            cfg.write("-e -f ")
        for tile in ("CASTLE.TIL", "DUNGEON.TIL", "FOREST.TIL", "HARBOR.TIL", "SWAMP.TIL"):
            open(os.path.join(path, tile), "w").close()
        for i in range(other_files):
            os.close(os.open(os.path.join(path, f"{i:08d}.dat"), os.O_CREAT | os.O_WRONLY, 0o644))
        return path

    def start(self, subject, cwd=None, env=None):
        s = Session(subject, env or self.env, cwd or self.game)
        chunks, ok = s.read_until_drawn(subject.menu_drawn)
        if not ok:
            s.close()
            raise RuntimeError(f"{subject.name}: no menu on the screen:\n" + "\n".join(s.term.text()))
        return s, chunks

    def finish(self, s):
        s.program.send(s.subject.exit_key)
        status = s.program.wait()
        s.close()
        return status

    # 0. What the harness itself takes to see a program's first byte.
    def harness_run(self):
        printf = shutil.which("printf") or "/usr/bin/printf"
        p = Program([printf, "x"], self.env, self.game)
        got = p.read_quiet(QUIET_MS, 2000)
        p.wait()
        p.close()
        return (got[0][0] - p.started_ns) / 1e6 if got else None

    # 1. Start to the first complete menu frame; its bytes; peak memory. The programs take turns run by run, so that a machine
    # that speeds up or slows down during the benchmark does so for all of
    # them. zkmenu goes first: its warm-up run gives the static writers the
    # bytes they send.
    def first_frame(self):
        subjects = self.subjects[:1] + self.writers + self.subjects[1:]
        self.log("first frame: " + ", ".join(["harness"] + [s.name for s in subjects]))
        harness = []
        figures = {s.name: {"times": [], "sizes": [], "hwm": []} for s in subjects}
        least, screen, status = {}, None, {}
        zk_screen = None
        for i in range(self.args.start_runs + 1):
            h = self.harness_run()
            if i:
                harness.append(h)
            for subject in subjects:
                s, chunks = self.start(subject)
                done = s.completed_at(Terminal(), chunks)
                memory = s.program.peak_memory_kb()
                status[subject.name] = self.finish(s)
                if subject is self.zk:
                    zk_screen = s.term.snapshot()
                elif subject in self.writers and s.term.snapshot() != zk_screen:
                    raise RuntimeError(f"{subject.name}: its screen is not zkmenu's:\n" + "\n".join(s.term.text()))
                if i == 0:
                    if subject is self.zk and self.writers:
                        with open(self.frame_file, "wb") as frame:
                            frame.write(b"".join(data for _, data in chunks))
                    continue
                f = figures[subject.name]
                f["times"].append((done - s.program.started_ns) / 1e6)
                f["sizes"].append(total_bytes(chunks))
                f["hwm"].append(memory)
                if subject.name not in least:
                    least[subject.name] = least_frame(*s.term.snapshot())
                    if subject is self.zk:
                        screen = s.term.text()
        self.results["harness_ms"] = median(harness)
        for subject in subjects:
            f = figures[subject.name]
            self.results.setdefault("programs", {})[subject.name] = {
                "first_frame_ms": median(f["times"]),
                "first_frame_bytes": median(f["sizes"]),
                "first_frame_least_bytes": least[subject.name],
                "vmhwm_kb": median(f["hwm"]),
                "exit_status": status[subject.name],
            }
        if screen:
            self.results["zkmenu_screen"] = screen

    # 1b. The first frame with many other files in the game directory,
    # beside the same in a directory of no others: the directories take
    # turns run by run.
    def crowded_start(self):
        if not self.zk:
            return
        sizes = [0] + self.args.dir_sizes
        paths = {n: self.game if n == 0 else self.make_game_dir(f"crowded{n}", n) for n in sizes}
        self.log("first frame with other files: " + ", ".join(str(n) for n in sizes))
        times = {n: [] for n in sizes}
        try:
            for i in range(self.args.start_runs + 1):
                for n in sizes:
                    s, chunks = self.start(self.zk, paths[n])
                    done = s.completed_at(Terminal(), chunks)
                    self.finish(s)
                    if i:
                        times[n].append((done - s.program.started_ns) / 1e6)
            out = self.results.setdefault("crowded_start", {})
            for n in sizes:
                out[str(n)] = {"entries": len(os.listdir(paths[n])), "first_frame_ms": median(times[n])}
        finally:
            for n, path in paths.items():
                if n:
                    shutil.rmtree(path, ignore_errors=True)

    # 1a. The bytes of the first frame on terminals without background-
    # colour erase. The bytes do not vary from run to run: a few runs do.
    def other_terms(self):
        out = self.results.setdefault("other_terms", {})
        for term in OTHER_TERMS:
            self.log(f"first frame on TERM={term}: " + ", ".join(s.name for s in self.subjects))
            env = dict(self.env, TERM=term)
            sizes = {s.name: [] for s in self.subjects}
            for i in range(min(self.runs, 5) + 1):
                for subject in self.subjects:
                    s, chunks = self.start(subject, env=env)
                    self.finish(s)
                    if i:
                        sizes[subject.name].append(total_bytes(chunks))
            out[term] = {name: {"first_frame_bytes": median(v)} for name, v in sizes.items()}

    # 2. Menu passes: only what changed should be sent.
    def pass_of(self, s, steps):
        """Runs one pass: steps is a list of (key to send or None, test of
        the screen that ends the step). Returns the bytes, the changed
        cells, the least bytes for the changes, the time to the first
        step's screen and the unchanged cells printed again."""
        sent = changed = least = overdrawn = 0
        first_ms = None
        for key, drawn in steps:
            before = s.term.snapshot()
            pen, position = s.term.pen_state(), s.term.position()
            start_term = s.term.copy()
            s.term.printed = set()
            t0 = s.program.send(key) if key else now_ns()
            chunks, ok = s.read_until_drawn(drawn)
            if not ok:
                raise RuntimeError(f"{s.subject.name}: the screen did not come:\n" + "\n".join(s.term.text()))
            after = s.term.snapshot()
            sent += total_bytes(chunks)
            changed += changed_cells(before, after)
            least += least_change(before, after, pen, position)
            # Cells printed again with what they already showed.
            overdrawn += sum(1 for x, y in s.term.printed
                             if y < len(after[0]) and x < len(after[0][y]) and before[0][y][x] == after[0][y][x])
            if first_ms is None:
                done = s.completed_at(start_term, chunks)
                first_ms = (done - t0) / 1e6 if done else 0.0
        return sent, changed, least, first_ms, overdrawn

    def passes(self):
        out = self.results.setdefault("passes", {})
        if self.zk:
            zk = self.zk
            self.log("passes: zkmenu, invalid key (2 s each)")
            s, _ = self.start(zk)

            out["zkmenu invalid key"] = self.repeat_pass(
                s, [(b"z", invalid_shown), (None, zk.menu_drawn)])
            self.log("passes: zkmenu, \"2\" and a key")
            out["zkmenu \"2\" + key"] = self.repeat_pass(
                s, [(b"2", zk.listing_drawn), (b" ", zk.menu_drawn)])
            self.results.setdefault("programs", {}).setdefault("zkmenu", {})[
                "vmhwm_after_passes_kb"] = s.program.peak_memory_kb()
            self.finish(s)
        for peer in self.peers:
            self.log(f"passes: {peer.name}, cursor down and up")
            s, _ = self.start(peer)
            out[f"{peer.name} down/up"] = self.repeat_pass(
                s, [(KEY_DOWN, peer.menu_drawn), (KEY_UP, peer.menu_drawn)], each=True)
            self.results.setdefault("programs", {}).setdefault(peer.name, {})[
                "vmhwm_after_passes_kb"] = s.program.peak_memory_kb()
            self.finish(s)

    # 2a. Write calls for each frame, and keys that change nothing, counted
    # under strace: every program's first frame; zkmenu's frames of the
    # menu passes and of resizes, then at the tile-set prompt keys that
    # should send nothing. Tracing slows the programs: no time is taken.
    def writes(self):
        if not shutil.which("strace", path=self.env["PATH"]):
            raise RuntimeError("strace is not installed: no write calls counted")
        out = self.results.setdefault("writes", {})
        for subject in self.subjects:
            self.log(f"write calls: {subject.name}, under strace")
            traced = Traced(subject, os.path.join(self.workdir, f"{subject.name}.strace"))
            try:
                s, _ = self.start(traced)
                frames = {"first frame": [traced.writes()]}
                if subject is self.zk:
                    self.zkmenu_frames(s, traced, frames)
                self.finish(s)
            finally:
                traced.kill_traced()
            out[subject.name] = {step: {"most_to_terminal": max(w[0] for w in counts),
                                        "to_other_files": sum(w[1] for w in counts), "frames": len(counts)}
                                 for step, counts in frames.items()}

    def zkmenu_frames(self, s, traced, frames):
        zk = self.zk

        def step(name, key, drawn):
            if key:
                s.program.send(key)
            _, ok = s.read_until_drawn(drawn)
            if not ok:
                raise RuntimeError(f"zkmenu under strace: no screen for {name}:\n" + "\n".join(s.term.text()))
            frames.setdefault(name, []).append(traced.writes())

        for _ in range(WRITE_ROUNDS):
            step("invalid key", b"z", invalid_shown)
            step("menu after the pause", None, zk.menu_drawn)
            step("listing", b"2", Zkmenu.listing_drawn)
            step("menu after the listing", b" ", zk.menu_drawn)
        for _ in range(WRITE_ROUNDS):
            for cols, rows in ((100, 30), (80, 25)):
                s.term.resize(cols, rows)
                s.program.set_size(cols, rows)
                s.replay(s.program.read_quiet(250, 2000, first_timeout_ms=1000))
                frames.setdefault(f"resize to {cols}x{rows}", []).append(traced.writes())
        step("tile-set prompt", b"1", Zkmenu.tile_set_prompt_drawn)
        quiet = self.results.setdefault("quiet_keys", {})
        for name, key in QUIET_KEYS:
            presses = []
            for _ in range(WRITE_ROUNDS):
                before = s.term.snapshot()
                s.program.send(key)
                chunks = s.program.read_quiet(QUIET_KEY_WAIT_MS, 2000, first_timeout_ms=QUIET_KEY_WAIT_MS)
                s.replay(chunks)
                presses.append((total_bytes(chunks), traced.writes()[0], s.term.snapshot() != before))
            quiet[name] = {"most_bytes": max(p[0] for p in presses), "most_writes": max(p[1] for p in presses),
                           "screen_changed": sum(p[2] for p in presses), "presses": len(presses)}
        # Enter starts the game, which the game directory lacks: the menu
        # comes back, and zkmenu can be left as usual.
        step("menu after the game could not start", b"\r", zk.menu_drawn)
        del frames["menu after the game could not start"]

    def repeat_pass(self, s, steps, each=False):
        """Medians over the runs of one pass (or of each step, alternating,
        when each is set)."""
        rows = []
        for i in range(self.runs + 1):
            if each:
                step = [steps[i % len(steps)]]
            else:
                step = steps
            result = self.pass_of(s, step)
            if i:
                rows.append(result)
        return {
            "bytes": median([r[0] for r in rows]),
            "changed_cells": median([r[1] for r in rows]),
            "least_bytes": median([r[2] for r in rows]),
            "first_screen_ms": median([r[3] for r in rows]),
            "unchanged_cells_drawn": median([r[4] for r in rows]),
        }

    # 3. Redraw after a resize.
    def resize(self):
        out = self.results.setdefault("resize", {})
        for subject in self.subjects:
            self.log(f"resize: {subject.name}")
            s, _ = self.start(subject)
            times, sizes, wrong, first = [], [], 0, None
            for i in range(self.runs + 1):
                cols, rows = (100, 30) if i % 2 == 0 else (80, 25)
                s.term.resize(cols, rows)
                t0 = now_ns()
                s.program.set_size(cols, rows)
                # Some programs answer only after a while (dialog), some at
                # once: wait up to a second for the first byte, then for a
                # quarter second of silence; then, should the menu still
                # be incomplete, for the rest of it.
                chunks = s.program.read_quiet(250, 2000, first_timeout_ms=1000)
                s.replay(chunks)
                ok = subject.menu_drawn(s.term)
                if not ok:
                    more, ok = s.read_until_drawn(subject.menu_drawn, timeout_ms=3000)
                    chunks += more
                if not ok:
                    wrong += 1
                if i == 0:
                    first = (chunks[-1][0] - t0) / 1e6 if chunks else 0.0
                    continue
                sizes.append(total_bytes(chunks))
                times.append((chunks[-1][0] - t0) / 1e6 if chunks else 0.0)
            self.finish(s)
            out[subject.name] = {"redraw_ms": median(times), "bytes": median(sizes),
                                 "slowest_ms": max(times + [first or 0.0]),
                                 "first_resize_ms": first, "menu_missing": wrong}

    # 4. The catalogue scan and the listing with many other files. Every
    # directory has a zkmenu of its own waiting at its menu; run by run,
    # each lists its directory and ls -U lists the same one, so that all
    # the figures share whatever else the machine is doing.
    def directory(self):
        if not self.zk:
            return
        out = self.results.setdefault("directory", {})
        sizes = [0] + self.args.dir_sizes
        paths, sessions = {}, {}
        try:
            for n in sizes:
                self.log(f"directory: {n} other files")
                paths[n] = self.game if n == 0 else self.make_game_dir(f"dir{n}", n)
                sessions[n], _ = self.start(self.zk, paths[n])
            listing = {n: [] for n in sizes}
            ls = {n: [] for n in sizes}
            steps = [(b"2", Zkmenu.listing_drawn), (b" ", self.zk.menu_drawn)]
            for i in range(self.runs + 1):
                for n in sizes:
                    result = self.pass_of(sessions[n], steps)
                    t = self.ls_run(paths[n])
                    if i:
                        listing[n].append(result[3])
                        ls[n].append(t)
            for n in sizes:
                out[str(n)] = {"entries": len(os.listdir(paths[n])), "listing_ms": median(listing[n]),
                               "ls_ms": median(ls[n])}
        finally:
            for s in sessions.values():
                self.finish(s)
            for n, path in paths.items():
                if n:
                    shutil.rmtree(path, ignore_errors=True)

    def ls_run(self, path):
        """Spawn to exit of ls -U on the directory, its output thrown away."""
        t0 = now_ns()
        pid = os.posix_spawn(shutil.which("ls"), ["ls", "-U", path], self.env,
                             file_actions=[(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)],
                             setsigdef=(signal.SIGPIPE,))
        os.waitpid(pid, 0)
        return (now_ns() - t0) / 1e6

    # 5. A DOS program live in the terminal (bench/dos_link.py).
    def dos_programs(self):
        if not self.zk:
            return
        self.results["dos"] = dos_link.DosLink(self, self.args.dos_programs, Session).measure()

    # 6. The end of a DOS run: Ctrl-], and a killed menu (bench/dos_end.py).
    def dos_ending(self):
        if not self.zk:
            return
        self.results["dos_end"] = dos_end.DosEnd(self, self.args.dos_programs, Session).measure()

    def run(self):
        started = time.time()
        try:
            for step in (getattr(self, STEPS[name]) for name in self.args.steps):
                try:
                    step()
                except (RuntimeError, OSError) as e:
                    # One measurement that cannot be made must not lose the others.
                    self.results.setdefault("errors", []).append(f"{step.__name__}: {e}")
                    self.log(f"{step.__name__} failed: {e}")
        finally:
            shutil.rmtree(self.workdir, ignore_errors=True)
        self.results["seconds"] = round(time.time() - started, 1)
        self.results["date"] = datetime.date.today().isoformat()
        self.results["runs"] = self.runs
        self.results["start_runs"] = self.args.start_runs
        self.results["zkmenu"] = self.args.zkmenu
        return self.results


# ----- goals and the table -----------------------------------------------

def evaluate(r):
    """The goals, each with our figure, the peers' and PASS/FAIL (None where
    zkmenu was not measured or the figure is only reported)."""
    goals = []
    progs = r.get("programs", {})
    zk, wt, dl, fw, fwt = (progs.get(name) if "first_frame_ms" in progs.get(name, {}) else None
                           for name in ("zkmenu", "whiptail", "dialog", "static writer", "static writer + terminfo"))
    harness = r.get("harness_ms") or 0.0

    def peers(fmt, pairs=(("whiptail", wt), ("dialog", dl))):
        return ", ".join(f"{name} {fmt(p)}" for name, p in pairs if p)

    def add(name, ours, peer_text, target, ok, note=""):
        goals.append({"goal": name, "zkmenu": ours if ours is not None else "n/a",
                      "peers": peer_text, "target": target,
                      "result": None if ok is None else ("PASS" if ok else "FAIL"), "note": note})

    if wt:
        # Spawn to frame, the harness's share in both: the harness's own
        # spawn (a printf) now takes longer than zkmenu's whole start, so a
        # figure net of it says nothing.
        q = zk["first_frame_ms"] / wt["first_frame_ms"] if zk else None
        add("start to first complete menu frame (ms, spawn to frame)",
            zk and f"{zk['first_frame_ms']:.2f}", peers(lambda p: f"{p['first_frame_ms']:.2f}"),
            f"<= {START_VS_WHIPTAIL} x whiptail", None if q is None else q <= START_VS_WHIPTAIL,
            zk and f"ratio {q:.2f}; the harness's own spawn {harness:.2f} ms")
    if zk and fw:
        q = zk["first_frame_ms"] / fw["first_frame_ms"]
        q_terminfo = zk["first_frame_ms"] / fwt["first_frame_ms"] if fwt else None
        add("start to first complete frame against a static program writing the same bytes (ms)",
            f"{zk['first_frame_ms']:.2f}",
            peers(lambda p: f"{p['first_frame_ms']:.2f}", (("static writer", fw), ("with terminfo", fwt))),
            f"<= {START_VS_WRITER} x static writer", q <= START_VS_WRITER,
            f"ratio {q:.2f}" + (f"; against the writer that loads terminfo first {q_terminfo:.2f}"
                                 if q_terminfo else "") + "; spawn to frame, the harness's share included")
    if wt:
        q = zk["first_frame_bytes"] / wt["first_frame_bytes"] if zk else None
        add("bytes sent for the first frame, xterm-256color", zk and f"{zk['first_frame_bytes']:.0f}",
            peers(lambda p: f"{p['first_frame_bytes']:.0f}"),
            f"<= {BYTES_XTERM} and <= {BYTES_VS_WHIPTAIL} x whiptail",
            None if q is None else q <= BYTES_VS_WHIPTAIL and zk["first_frame_bytes"] <= BYTES_XTERM,
            zk and f"ratio {q:.2f}")
        q = zk["first_frame_bytes"] / zk["first_frame_least_bytes"] if zk else None
        add("first frame: bytes / least that draws it",
            zk and f"{zk['first_frame_bytes']:.0f} / {zk['first_frame_least_bytes']}",
            peers(lambda p: f"{p['first_frame_bytes']:.0f} / {p['first_frame_least_bytes']}"),
            f"<= {BYTES_VS_LEAST} x least", None if q is None else q <= BYTES_VS_LEAST,
            zk and f"ratio {q:.2f}")
    crowded = r.get("crowded_start", {})
    empty = crowded.get("0")
    for n in sorted(int(k) for k in crowded if k != "0"):
        v = crowded[str(n)]
        q = v["first_frame_ms"] / empty["first_frame_ms"] if empty else None
        add(f"start to first complete frame, {n} other files in the directory (ms)", f"{v['first_frame_ms']:.2f}",
            empty and f"no other files {empty['first_frame_ms']:.2f}",
            f"<= {CROWDED_START_VS_EMPTY} x no other files", None if q is None else q <= CROWDED_START_VS_EMPTY,
            "" if q is None else f"ratio {q:.2f}; {v['entries']} directory entries")
    for term, figures in r.get("other_terms", {}).items():
        ours, theirs = (figures.get(name, {}).get("first_frame_bytes") for name in ("zkmenu", "whiptail"))
        q = ours / theirs if ours is not None and theirs else None
        add(f"bytes sent for the first frame, {term}", ours and f"{ours:.0f}",
            ", ".join(f"{name} {v['first_frame_bytes']:.0f}" for name, v in figures.items() if name != "zkmenu"),
            f"<= {BYTES_VS_WHIPTAIL} x whiptail", None if q is None else q <= BYTES_VS_WHIPTAIL,
            "" if q is None else f"ratio {q:.2f}")
    passes = r.get("passes", {})
    peer_passes = ", ".join(
        f"{k.split()[0]} {v['bytes']:.0f} B / {v['changed_cells']:.0f} cells"
        for k, v in passes.items() if not k.startswith("zkmenu"))
    for key in ("zkmenu invalid key", 'zkmenu "2" + key'):
        v = passes.get(key)
        ok = None if not v else v["unchanged_cells_drawn"] <= OVERDRAW_ALLOWANCE * v["changed_cells"]
        add(f"menu pass, {key[7:]}: bytes / changed cells",
            v and f"{v['bytes']:.0f} B / {v['changed_cells']:.0f} cells",
            peer_passes + " (a cursor key)" if peer_passes else "",
            "only changed cells drawn", ok,
            v and f"{v['unchanged_cells_drawn']:.0f} unchanged cells drawn again; least {v['least_bytes']:.0f} B, "
                  f"bytes {v['bytes'] / v['least_bytes']:.2f} x least")
    writes = r.get("writes", {})
    frames = writes.get("zkmenu")
    if frames:
        most = max(v["most_to_terminal"] for v in frames.values())
        fewest = min(v["most_to_terminal"] for v in frames.values())
        other = sum(v["to_other_files"] for v in frames.values())
        add("write calls to the terminal per frame (most of any frame)", f"{most}",
            ", ".join(f"{name} {v['first frame']['most_to_terminal']} at the first frame"
                      for name, v in writes.items() if name != "zkmenu"),
            f"{WRITES_PER_FRAME} per frame", most == fewest == WRITES_PER_FRAME,
            "most of one frame: " + ", ".join(f"{k} {v['most_to_terminal']} (x{v['frames']})"
                                              for k, v in frames.items())
            + f"; write calls to other files in all these frames: {other}")
    quiet = r.get("quiet_keys", {})
    if quiet:
        most_bytes = max(v["most_bytes"] for v in quiet.values())
        most_writes = max(v["most_writes"] or 0 for v in quiet.values())
        changed = sum(v["screen_changed"] for v in quiet.values())
        add("a key that changes nothing: bytes / write calls (most of any press)",
            f"{most_bytes} B / {most_writes}", "", "nothing sent",
            most_bytes == 0 and most_writes == 0 and not changed,
            "at the tile-set prompt: " + ", ".join(
                f"{name} x{v['presses']}: at most {v['most_bytes']} B, {v['most_writes']} writes"
                + (f", screen changed {v['screen_changed']} times" if v["screen_changed"] else "")
                for name, v in quiet.items()))
    rs = r.get("resize", {})
    v = rs.get("zkmenu")
    slowest = ", ".join(f"{k} {x['slowest_ms']:.2f} ms" for k, x in rs.items())
    add("redraw after a resize (ms)", v and f"{v['redraw_ms']:.2f} ({v['bytes']:.0f} B)",
        ", ".join(f"{k} {x['redraw_ms']:.2f} ({x['bytes']:.0f} B)" for k, x in rs.items() if k != "zkmenu"),
        f"<= {RESIZE_MS:g} ms", None if not v else v["redraw_ms"] <= RESIZE_MS and v["menu_missing"] == 0,
        (f"slowest of all resizes, the warm-up included: {slowest}" if rs else "")
        + ("" if not v or not v["menu_missing"] else f"; menu incomplete after {v['menu_missing']} resizes"))
    if wt:
        def megabytes(p):
            return f"{p['vmhwm_kb'] * 1024 / 1e6:.2f}"

        add("peak memory VmHWM (MB)", zk and megabytes(zk),
            peers(megabytes, (("whiptail", wt), ("dialog", dl), ("static writer", fw), ("with terminfo", fwt))),
            f"<= {PEAK_MEMORY_BYTES / 1e6:g} MB and <= whiptail",
            None if not zk else zk["vmhwm_kb"] * 1024 <= PEAK_MEMORY_BYTES and zk["vmhwm_kb"] <= wt["vmhwm_kb"],
            "in kB: " + ", ".join(f"{name} {p['vmhwm_kb']:.0f}" for name, p in progs.items() if p.get("vmhwm_kb"))
            + f" (the goal: {PEAK_MEMORY_BYTES // 1024} kB); after their menu passes: " + ", ".join(
                f"{name} {p['vmhwm_after_passes_kb']} kB" for name, p in progs.items()
                if p.get("vmhwm_after_passes_kb")))
    dr = r.get("directory", {})
    sizes = sorted(int(k) for k in dr)
    for n in sizes:
        v = dr[str(n)]
        add(f"scan and listing (\"2\"), {n} other files (ms)", f"{v['listing_ms']:.2f}",
            f"ls -U {v['ls_ms']:.2f}", "reported", None, f"{v['entries']} directory entries")
    big = [n for n in sizes if n]
    if len(big) >= 2:
        lo, hi = dr[str(big[0])], dr[str(big[-1])]
        growth = hi["listing_ms"] / lo["listing_ms"]
        ls_growth = hi["ls_ms"] / lo["ls_ms"]
        dir_growth = hi["entries"] / lo["entries"]
        add(f"scan and listing time growth, {big[0]} -> {big[-1]} other files", f"x {growth:.2f}",
            f"ls -U x {ls_growth:.2f}", f"<= x {dir_growth:.2f} (the directory's)",
            growth <= max(dir_growth, ls_growth),
            "the goal is met too while growth stays within ls -U's")
    dos_link.evaluate(r, add)
    dos_end.evaluate(r, add)
    return goals


def table(r, goals):
    lines = [f"zkmenu benchmarks, {r['date']}: {r.get('zkmenu', '')}; pty 80x25, TERM=xterm-256color, LANG=C.UTF-8, "
             f"medians of {r['runs']} runs ({r['start_runs']} for the first frame) after a warm-up; "
             f"{r['seconds']} s", ""]
    lines += goal_table(goals)
    notes = [f"- {g['goal']}: {g['note']}" for g in goals if g["note"]]
    if notes:
        lines += ["", "Notes:"] + notes
    return "\n".join(lines)


def goal_table(goals):
    """The goals as a Markdown table, its columns padded."""
    head = ("Goal", "zkmenu", "Peers", "Target", "Result")
    rows = [head] + [(g["goal"], g["zkmenu"], g["peers"], g["target"], g["result"] or "-") for g in goals]
    widths = [max(len(row[i]) for row in rows) for i in range(5)]

    def fmt(row):
        return "| " + " | ".join(str(c).ljust(w) for c, w in zip(row, widths)) + " |"

    return [fmt(head), "|" + "|".join("-" * (w + 2) for w in widths) + "|"] + [fmt(row) for row in rows[1:]]


README_SECTION = """## Benchmarks

`bench/run` (about two minutes; `bench/README.md` tells how each figure is
made) measures zkmenu beside `whiptail` and `dialog` showing the same six
choices, and beside a static program that writes zkmenu's first frame in
one write, in a pseudo-terminal of 80x25 (TERM=xterm-256color, and
tmux-256color and screen for the bytes of the first frame; LANG=C.UTF-8),
medians of {runs} runs ({start_runs} for the start) after a warm-up. It is
not part of the test command. Measured on {date}, on the {cores}-core build
machine (`bench/run --readme README.md` measures again and rewrites this
section):

"""


def rewrite_readme(path, r, goals):
    """Puts the table into the README's benchmark section, which runs from
    its heading to the next heading or the end."""
    with open(path) as f:
        text = f.read()
    start = text.index("\n## Benchmarks\n") + 1
    end = text.find("\n## ", start + 1)
    end = len(text) if end < 0 else end + 1
    section = README_SECTION.format(runs=r["runs"], start_runs=r["start_runs"], date=r["date"],
                                    cores=os.cpu_count()) + "\n".join(goal_table(goals)) + "\n"
    if end < len(text):
        section += "\n"
    with open(path, "w") as f:
        f.write(text[:start] + section + text[end:])


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--zkmenu", default=os.environ.get("ZKMENU", os.path.join(here, "..", "build-bench", "src", "zkmenu")),
                    help="the zkmenu program to measure")
    ap.add_argument("--static-frame", default=os.path.join(here, "..", "build-bench", "bench", "static_frame"),
                    help="the static program that writes a frame in one write (bench/static_frame.cpp)")
    ap.add_argument("--dos-programs", default=os.path.join(here, "..", "build-bench", "bench", "dos"),
                    help="where PROMPT.EXE and FLOODEND.EXE are, for --steps dos")
    ap.add_argument("--runs", type=int, default=20, help="measured runs of each figure (after one warm-up)")
    ap.add_argument("--start-runs", type=int, default=60,
                    help="measured runs of the first frame, which are quick (after one warm-up)")
    ap.add_argument("--dir-sizes", type=lambda s: [int(x) for x in s.split(",")], default=[10_000, 100_000],
                    help="numbers of other files in the directory for the listing (comma-separated)")
    ap.add_argument("--steps", type=lambda s: s.split(","), default=list(STEPS),
                    help="the measurements to make, comma-separated (all of them: " + ",".join(STEPS) + ")")
    ap.add_argument("--json", metavar="FILE", help="also write every figure as JSON to FILE ('-' for standard output)")
    ap.add_argument("--readme", metavar="FILE",
                    help="also rewrite the benchmark section of FILE (the project's README.md) with the table")
    ap.add_argument("--quiet", action="store_true", help="no progress on standard error")
    args = ap.parse_args()
    if args.runs < 1 or args.start_runs < 1:
        ap.error("--runs and --start-runs must be at least 1")
    unknown = [name for name in args.steps if name not in STEPS]
    if unknown:
        ap.error(f"--steps: no measurement {', '.join(unknown)} (there are: {', '.join(STEPS)})")
    args.steps = [name for name in STEPS if name in args.steps]

    bench = Bench(args)
    if not bench.zk:
        print(f"zkmenu not found at {args.zkmenu}: measuring the peers only", file=sys.stderr)
    results = bench.run()
    goals = evaluate(results)
    results["goals"] = goals
    print(table(results, goals))
    if args.json:
        text = json.dumps(results, indent=2, ensure_ascii=False)
        if args.json == "-":
            print(text)
        else:
            with open(args.json, "w") as f:
                f.write(text + "\n")
    for error in results.get("errors", []):
        print(f"error: {error}", file=sys.stderr)
    if args.readme and bench.zk and not results.get("errors") and len(args.steps) == len(STEPS):
        rewrite_readme(args.readme, results, goals)
    failed = [g for g in goals if g["result"] == "FAIL"]
    return 1 if failed or not bench.zk or results.get("errors") else 0


if __name__ == "__main__":
    sys.exit(main())
