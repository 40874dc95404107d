"""The live link of a DOS program (`--steps dos`): zkmenu runs a DOS program
through DOSBox without a window (no DISPLAY: SDL's dummy drivers), the
program's screen in the terminal, the terminal's keys to the program.
DOSBox started alone on the same program, without zkmenu and its link, is
the yardstick. bench/README.md tells how each figure is made.

The DOS programs: PROMPT.EXE of the tests (it writes "Keys (Esc ends):",
then echoes each key with int 10h as it reads it with int 16h; it creates
KEYS.LOG when it starts, and logs each key in it), its PROMPTP.EXE (it
polls with int 16h AH=01h), PROMPTD.EXE (it reads through DOS) and
MODESET.EXE (it sets mode 3 first); FLOODEND.EXE, the tests' flood.asm
assembled with -DMARK_END (500 lines as fast as DOS takes them, then
FLOOD.END is created, then a key is awaited) and FLOODMIX.EXE (5,000 lines
through DOS, int 10h and video memory between FLOOD.BEG and FLOOD.END);
REDRAW.EXE (every one of its 2,000 cells other at each key).
"""

import os
import re
import select
import shutil
import signal
import statistics
import subprocess

from ptyrun import Program, now_ns
from terminal import Terminal

KEY_PROMPT = "Keys (Esc ends):"
FLOOD_LINES = 500
# Lines scrolled by the flood on a cleared 25-row screen: the first 24 fit.
FLOOD_SCROLLS = FLOOD_LINES - 24
LINE_BYTES = 160  # a row of 80 cells, character and attribute each
KEYS_TYPED = 40
IDLE_SECONDS = 3.0
REDRAWS = 20
PASTED_KEYS = 1000
MIX_LINES = 5000

# The goals of the live link.
ECHO_MEDIAN_MS = 8
ECHO_P95_MS = 15
FLOOD_FINAL_MS = 500
FLOOD_BYTES_PER_LINE = 2 * LINE_BYTES
START_EXTRA_MS = 50
CPU_EXTRA_POINTS = 1
REDRAW_MS = 100
MIX_SLOWER = 1.05
MIX_FINAL_MS = 100

TCP_READ = re.compile(rb"^(?:read|recvfrom|recvmsg)\(\d+<TCP:[^>]*>.*\) = (\d+)$")
FILE_READ = re.compile(rb"^pread64\(\d+</[^>]*ZKLINK\.DAT>.*\) = (\d+)$")


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def cpu_seconds(pid):
    """utime + stime of a process, in seconds."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def processes_naming(text):
    """The processes whose command line holds `text`."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/cmdline", "rb") as f:
                if text.encode() in f.read():
                    found.append(int(name))
        except OSError:
            pass
    return found


class Prefixed:
    """zkmenu started through another program (strace)."""

    def __init__(self, subject, prefix):
        self.name, self.exit_key = subject.name, subject.exit_key
        self.argv = list(prefix) + subject.argv
        self.output_processing = subject.output_processing
        self.menu_drawn = subject.menu_drawn


class DosLink:
    def __init__(self, bench, programs, session):
        self.bench, self.zk, self.session = bench, bench.zk, session
        self.prompt = os.path.join(programs, "PROMPT.EXE")
        self.flood = os.path.join(programs, "FLOODEND.EXE")
        self.mix = os.path.join(programs, "FLOODMIX.EXE")
        self.redraw = os.path.join(programs, "REDRAW.EXE")
        self.modeset = os.path.join(programs, "MODESET.EXE")
        self.readers = {"reads": self.prompt, "polls": os.path.join(programs, "PROMPTP.EXE"),
                        "reads through DOS": os.path.join(programs, "PROMPTD.EXE"),
                        "reads standard input": os.path.join(programs, "PROMPTF.EXE")}
        for program in (self.prompt, self.flood, self.mix, self.redraw, self.modeset, *self.readers.values()):
            if not os.path.exists(program):
                raise RuntimeError(f"{program} is missing (bench/run builds it)")
        if not shutil.which("dosbox", path=bench.env["PATH"]):
            raise RuntimeError("DOSBox is not installed")
        self.root = os.path.join(bench.workdir, "dos")
        self.tmp = os.path.join(self.root, "tmp")
        os.makedirs(self.tmp)
        # No DISPLAY: zkmenu runs DOSBox without a window.
        self.env = dict(bench.env, TMPDIR=self.tmp)
        self.alone_env = dict(bench.env, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        self.runs = bench.runs

    def log(self, text):
        self.bench.log(text)

    def game(self, name, program):
        path = os.path.join(self.root, name)
        if not os.path.isdir(path):
            os.mkdir(path)
            with open(os.path.join(path, "zkmenu.cfg"), "w") as cfg:
                cfg.write("-e -f ")
            shutil.copyfile(program, os.path.join(path, "kalvimo.exe"))
        for leftover in ("KEYS.LOG", "FLOOD.END", "FLOOD.BEG"):
            if os.path.exists(os.path.join(path, leftover)):
                os.remove(os.path.join(path, leftover))
        return path

    def dosbox_pid(self):
        pids = processes_naming(self.tmp + "/zkmenu-dos-")
        return pids[0] if pids else None

    # ----- zkmenu running a DOS program ---------------------------------

    def start_menu(self, game, argv_prefix=()):
        subject = Prefixed(self.zk, argv_prefix)
        s = self.session(subject, self.env, game)
        _, ok = s.read_until_drawn(subject.menu_drawn)
        if not ok:
            s.close()
            raise RuntimeError("zkmenu: no menu on the screen:\n" + "\n".join(s.term.text()))
        return s

    def to_statistics_question(self, s):
        s.program.send(b"4")
        _, ok = s.read_until_drawn(lambda t: t.position() == (3, 2), quiet_ms=20)
        if not ok:
            raise RuntimeError("zkmenu: no statistics question:\n" + "\n".join(s.term.text()))

    def watch(self, s, drawn, mark=None, timeout_ms=10000, quiet_ms=30):
        """Reads the program's output, feeding the emulator as it comes, until
        drawn(term) holds and output has been quiet for quiet_ms. Returns the
        arrival of the read after which drawn() first held, and the moment
        `mark` (a file) was first seen, looked for at least once a
        millisecond."""
        deadline = now_ns() + timeout_ms * 1_000_000
        drawn_at = mark_at = None
        quiet_since = now_ns()
        poller = select.poll()
        poller.register(s.program.master, select.POLLIN)
        while now_ns() < deadline:
            if poller.poll(1):
                data = os.read(s.program.master, 1 << 16)
                t = now_ns()
                s.program.chunks.append((t, data))
                s.term.feed(data)
                quiet_since = t
                if drawn_at is None and drawn(s.term):
                    drawn_at = t
                elif drawn_at is not None and not drawn(s.term):
                    drawn_at = None
            if mark and mark_at is None and os.path.exists(mark):
                mark_at = now_ns()
            if drawn_at is not None and (mark is None or mark_at) and now_ns() - quiet_since >= quiet_ms * 1e6:
                return drawn_at, mark_at
        raise RuntimeError("zkmenu: the DOS program's screen did not come:\n" + "\n".join(s.term.text()))

    def leave(self, s):
        _, ok = s.read_until_drawn(self.zk.menu_drawn, timeout_ms=10000)
        if not ok:
            raise RuntimeError("zkmenu: no menu after the DOS program:\n" + "\n".join(s.term.text()))
        self.bench.finish(s)

    # ----- DOSBox alone ------------------------------------------------------

    def flood_alone(self, game):
        """DOSBox alone on FLOODMIX: the time from FLOOD.BEG to FLOOD.END."""
        argv = ["dosbox", "-noautoexec", "-c", f"MOUNT C {game} >NUL", "-c", "C:", "-c", "KALVIMO.EXE"]
        begin, end = (os.path.join(game, name) for name in ("FLOOD.BEG", "FLOOD.END"))
        p = subprocess.Popen(argv, env=self.alone_env, cwd=self.root, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            deadline = now_ns() + 60_000_000_000
            began = None
            while not os.path.exists(end):
                if began is None and os.path.exists(begin):
                    began = now_ns()
                if now_ns() > deadline or p.poll() is not None:
                    raise RuntimeError("DOSBox alone: the flood did not end")
                select.select([], [], [], 0.0005)
            return (now_ns() - began) / 1e6
        finally:
            os.killpg(p.pid, signal.SIGKILL)
            p.wait()

    def dosbox_alone(self, game, program, mark):
        """DOSBox started on the program with no zkmenu and no link: the time
        from its spawn to `mark` appearing, and its CPU while the program
        then waits for a key."""
        argv = ["dosbox", "-noautoexec", "-c", f"MOUNT C {game} >NUL", "-c", "C:", "-c", program]
        mark_path = os.path.join(game, mark)
        t0 = now_ns()
        p = subprocess.Popen(argv, env=self.alone_env, cwd=self.root, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            deadline = t0 + 20_000_000_000
            while not os.path.exists(mark_path):
                if now_ns() > deadline or p.poll() is not None:
                    raise RuntimeError(f"DOSBox alone: {program} did not start")
                select.select([], [], [], 0.001)
            started_ms = (now_ns() - t0) / 1e6
            cpu = self.idle_cpu([p.pid])
        finally:
            os.killpg(p.pid, signal.SIGKILL)
            p.wait()
        return started_ms, cpu

    def idle_cpu(self, pids):
        """Percent of one core the processes take together while idle."""
        select.select([], [], [], 0.5)
        before = sum(cpu_seconds(pid) for pid in pids)
        t0 = now_ns()
        select.select([], [], [], IDLE_SECONDS)
        after = sum(cpu_seconds(pid) for pid in pids)
        return 100.0 * (after - before) / ((now_ns() - t0) / 1e9)

    # ----- the measurements ----------------------------------------------------

    def prompt_run(self, out, keys):
        """One run of PROMPT: start to the first mirrored screen, then the
        echo of typed keys, the CPU while it waits, and Esc."""
        game = self.game("prompt", self.prompt)
        s = self.start_menu(game)
        try:
            self.to_statistics_question(s)
            t0 = s.program.send(b"x\r")
            shown_at, started_at = self.watch(
                s, lambda t: any(KEY_PROMPT in t.row_text(y) for y in range(t.rows)),
                mark=os.path.join(game, "KEYS.LOG"))
            out["start_ms"].append((shown_at - t0) / 1e6)
            out["program_started_ms"].append((started_at - t0) / 1e6)
            for i in range(keys):
                before = s.term.snapshot()
                t = s.program.send(bytes([ord("a") + i % 26]))
                echoed_at, _ = self.watch(s, lambda term: term.snapshot() != before, quiet_ms=10)
                out["echo_ms"].append((echoed_at - t) / 1e6)
            # The CPU while it waits for a key, in every run.
            dosbox = self.dosbox_pid()
            if dosbox:
                out["cpu_with_link"].append(self.idle_cpu([dosbox]))
                out["cpu_zkmenu"].append(self.idle_cpu([s.program.pid]))
            s.program.send(b"\x1b")
            self.watch(s, lambda t: "Press any key to continue..." in "".join(t.text()), quiet_ms=30)
            s.program.send(b" ")
            self.leave(s)
        finally:
            s.close()

    def started(self, game, program, s):
        """zkmenu at the statistics question of a game whose kalvimo.exe is
        `program`, then its Enter: the time of the Enter."""
        self.to_statistics_question(s)
        return s.program.send(b"x\r")

    def modeset_run(self, out):
        """MODESET: Enter to its first screen (the cleared screen and the
        prompt on its first row) in the terminal."""
        game = self.game("modeset", self.modeset)
        s = self.start_menu(game)
        try:
            t0 = self.started(game, self.modeset, s)

            def first(term):
                rows = term.text()
                return rows[0].startswith(KEY_PROMPT) and not any(rows[1:])

            shown_at, _ = self.watch(s, first, mark=os.path.join(game, "KEYS.LOG"))
            out["modeset_ms"].append((shown_at - t0) / 1e6)
            s.program.send(b"\x1b")
            self.watch(s, lambda t: "Press any key to continue..." in "".join(t.text()), quiet_ms=30)
            s.program.send(b" ")
            self.leave(s)
        finally:
            s.close()

    def redraw_run(self, out):
        """REDRAW: each key to the last of its 2,000 cells in the terminal."""
        game = self.game("redraw", self.redraw)
        s = self.start_menu(game)
        try:
            self.started(game, self.redraw, s)
            # The first key starts it all (DOSBox is still starting): untimed.
            for key in range(0, REDRAWS + 1):
                rows = ["".join(chr(ord("A") + (y * 80 + x + key + 1) % 26) for x in range(80)) for y in range(25)]
                t = s.program.send(b"r")
                drawn_at, _ = self.watch(s, lambda term: term.text(strip=False) == rows, quiet_ms=10)
                if key:
                    out["redraw_ms"].append((drawn_at - t) / 1e6)
            s.program.send(b"\x1b")
            self.watch(s, lambda t: "Press any key to continue..." in "".join(t.text()), quiet_ms=30)
            s.program.send(b" ")
            self.leave(s)
        finally:
            s.close()

    def paste_run(self, out, how, program):
        """1,000 keys (and Esc) written to the terminal at once: how many of
        them the program logged, in order."""
        game = self.game("paste", program)
        s = self.start_menu(game)
        try:
            self.started(game, program, s)
            self.watch(s, lambda t: any(KEY_PROMPT in t.row_text(y) for y in range(t.rows)))
            keys = bytes(ord("a") + i % 26 for i in range(PASTED_KEYS))
            s.program.send(keys + b"\x1b")
            self.watch(s, lambda t: "Press any key to continue..." in "".join(t.text()), quiet_ms=30,
                       timeout_ms=60000)
            s.program.send(b" ")
            self.leave(s)
        finally:
            s.close()
        with open(os.path.join(game, "KEYS.LOG"), "rb") as f:
            logged = f.read()[1::2]  # (scan code, character) a key
        in_order = 0
        for got, sent in zip(logged, keys):
            if got != sent:
                break
            in_order += 1
        out["paste"][how] = {"arrived": len(logged) - 1 if logged.endswith(b"\x1b") else len(logged),
                             "in_order": in_order}

    def mix_run(self, out):
        """FLOODMIX through zkmenu: its run time and its final screen after
        its last write."""
        game = self.game("mix", self.mix)
        s = self.start_menu(game)
        try:
            self.started(game, self.mix, s)
            begin = os.path.join(game, "FLOOD.BEG")

            def final(term):
                rows = [term.row_text(y) for y in range(term.rows)]
                return (rows[23].startswith(f"Flood line {MIX_LINES} ") and
                        rows[0].startswith(f"Flood line {MIX_LINES - 23} "))

            began = None
            deadline = now_ns() + 60_000_000_000
            while began is None and now_ns() < deadline:
                if os.path.exists(begin):
                    began = now_ns()
                else:
                    select.select([], [], [], 0.0005)
                    self.drain(s)
            final_at, end_at = self.watch(s, final, mark=os.path.join(game, "FLOOD.END"), quiet_ms=300,
                                          timeout_ms=60000)
            out["mix_ms"].append((end_at - began) / 1e6)
            out["mix_final_ms"].append((final_at - end_at) / 1e6)
            s.program.send(b" ")
            self.watch(s, lambda t: "Press any key to continue..." in "".join(t.text()), quiet_ms=30)
            s.program.send(b" ")
            self.leave(s)
        finally:
            s.close()

    def settle(self, s, quiet_ms):
        """Reads until the terminal's output has been quiet for quiet_ms."""
        quiet_since = now_ns()
        while now_ns() - quiet_since < quiet_ms * 1_000_000:
            select.select([], [], [], 0.005)
            before = len(s.program.chunks)
            self.drain(s)
            if len(s.program.chunks) != before:
                quiet_since = now_ns()

    def drain(self, s):
        """What the terminal got meanwhile, into its emulator."""
        poller = select.poll()
        poller.register(s.program.master, select.POLLIN)
        while poller.poll(0):
            data = os.read(s.program.master, 1 << 16)
            s.program.chunks.append((now_ns(), data))
            s.term.feed(data)

    def flood_run(self, out, traced=False):
        game = self.game("flood", self.flood)
        log = os.path.join(self.root, "flood.strace")
        prefix = ["strace", "-qq", "-yy", "-e", "trace=read,recvfrom,recvmsg,pread64", "-e", "signal=none",
                  "-o", log, "--"] if traced else []
        s = self.start_menu(game, prefix)
        try:
            self.to_statistics_question(s)
            s.program.send(b"x\r")

            def final(term):
                rows = [term.row_text(y) for y in range(term.rows)]
                return rows[23].startswith("Flood line 500 ") and rows[0].startswith("Flood line 477 ")

            final_at, mark_at = self.watch(s, final, mark=os.path.join(game, "FLOOD.END"), quiet_ms=300)
            if not traced:
                out["final_after_last_write_ms"].append((final_at - mark_at) / 1e6)
            s.program.send(b" ")
            self.watch(s, lambda t: "Press any key to continue..." in "".join(t.text()), quiet_ms=30)
            s.program.send(b" ")
            self.leave(s)
        finally:
            s.close()
        if traced:
            received = from_file = 0
            with open(log, "rb") as f:
                for line in f:
                    call = TCP_READ.match(line.rstrip())
                    if call:
                        received += int(call.group(1))
                    call = FILE_READ.match(line.rstrip())
                    if call:
                        from_file += int(call.group(1))
            out["link_bytes"] = received
            out["file_bytes"] = from_file

    def measure(self):
        out = {"start_ms": [], "program_started_ms": [], "echo_ms": [], "cpu_with_link": [],
               "cpu_zkmenu": [], "alone_start_ms": [], "cpu_alone": [], "final_after_last_write_ms": [],
               "modeset_ms": [], "alone_modeset_ms": [], "redraw_ms": [], "mix_ms": [], "mix_final_ms": [],
               "alone_mix_ms": [], "paste": {}}
        runs = max(3, min(self.runs, 10))
        prompt_game = self.game("prompt", self.prompt)
        self.log(f"DOS link: PROMPT through zkmenu and DOSBox alone, {runs} runs each, "
                 f"{KEYS_TYPED} keys in the first")
        for i in range(runs + 1):
            self.prompt_run(out, KEYS_TYPED if i == 1 else 0)
            self.game("prompt", self.prompt)
            started_ms, cpu = self.dosbox_alone(prompt_game, "KALVIMO.EXE", "KEYS.LOG")
            if i == 0:  # the warm-up
                for values in out.values():
                    values.clear()
                continue
            out["alone_start_ms"].append(started_ms)
            out["cpu_alone"].append(cpu)
        self.log(f"DOS link: MODESET through zkmenu and DOSBox alone, {runs} runs each")
        modeset_game = self.game("modeset", self.modeset)
        for i in range(runs + 1):
            self.modeset_run(out)
            self.game("modeset", self.modeset)
            started_ms, _ = self.dosbox_alone(modeset_game, "KALVIMO.EXE", "KEYS.LOG")
            if i == 0:
                out["modeset_ms"].clear()
                continue
            out["alone_modeset_ms"].append(started_ms)
        self.log(f"DOS link: REDRAW, {REDRAWS} keys; {PASTED_KEYS} keys pasted into three programs")
        self.redraw_run(out)
        for how, program in self.readers.items():
            self.paste_run(out, how, program)
        self.log(f"DOS link: FLOODMIX through zkmenu and DOSBox alone, {runs} runs each")
        mix_game = self.game("mix", self.mix)
        for i in range(runs + 1):
            self.mix_run(out)
            self.game("mix", self.mix)
            alone = self.flood_alone(mix_game)
            if i == 0:
                out["mix_ms"].clear()
                out["mix_final_ms"].clear()
                continue
            out["alone_mix_ms"].append(alone)
        self.log(f"DOS link: the flood, {runs} runs, and once more under strace")
        for _ in range(runs):
            self.flood_run(out)
        self.flood_run(out, traced=True)
        return {
            "echo_median_ms": statistics.median(out["echo_ms"]),
            "echo_p95_ms": percentile(out["echo_ms"], 0.95),
            "keys": len(out["echo_ms"]),
            "start_ms": statistics.median(out["start_ms"]),
            "program_started_ms": statistics.median(out["program_started_ms"]),
            "alone_start_ms": statistics.median(out["alone_start_ms"]),
            "flood_final_ms": statistics.median(out["final_after_last_write_ms"]),
            "flood_final_worst_ms": max(out["final_after_last_write_ms"]),
            "link_bytes": out.get("link_bytes"),
            "link_bytes_per_line": out["link_bytes"] / FLOOD_SCROLLS if out.get("link_bytes") is not None else None,
            "file_bytes": out.get("file_bytes"),
            "modeset_ms": statistics.median(out["modeset_ms"]),
            "alone_modeset_ms": statistics.median(out["alone_modeset_ms"]),
            "redraw_ms": statistics.median(out["redraw_ms"]),
            "redraw_worst_ms": max(out["redraw_ms"]),
            "paste": out["paste"],
            "mix_ms": statistics.median(out["mix_ms"]),
            "alone_mix_ms": statistics.median(out["alone_mix_ms"]),
            "mix_all_ms": out["mix_ms"],
            "alone_mix_all_ms": out["alone_mix_ms"],
            "mix_final_ms": statistics.median(out["mix_final_ms"]),
            "mix_final_worst_ms": max(out["mix_final_ms"]),
            "cpu_with_link": statistics.median(out["cpu_with_link"]) if out["cpu_with_link"] else None,
            "cpu_zkmenu": statistics.median(out["cpu_zkmenu"]) if out["cpu_zkmenu"] else None,
            "cpu_alone": statistics.median(out["cpu_alone"]) if out["cpu_alone"] else None,
            "cpu_all": list(zip(out["cpu_with_link"], out["cpu_zkmenu"], out["cpu_alone"])),
            "runs": runs,
        }


# The mark of the last write is looked for between reads of the terminal,
# and feeding the emulator takes a few milliseconds: a final screen that
# comes with the last write can be seen before the mark is.
EARLY = " (below 0: the final screen came before the harness saw the mark)"


def evaluate(r, add):
    """The goals of the live link, through the table's add()."""
    d = r.get("dos")
    if not d:
        return
    add("DOS program: whole-screen redraw, key to its last cell drawn (ms)", f"{d['redraw_ms']:.1f}", "",
        f"<= {REDRAW_MS}", d["redraw_ms"] <= REDRAW_MS,
        f"median of {REDRAWS} keys into REDRAW.EXE, 2,000 cells changed at each; the slowest "
        f"{d['redraw_worst_ms']:.1f} ms")
    add("DOS program: key typed to its echo drawn (ms, median / 95th percentile)",
        f"{d['echo_median_ms']:.1f} / {d['echo_p95_ms']:.1f}", "",
        f"<= {ECHO_MEDIAN_MS} / <= {ECHO_P95_MS}",
        d["echo_median_ms"] <= ECHO_MEDIAN_MS and d["echo_p95_ms"] <= ECHO_P95_MS,
        f"{d['keys']} keys typed into PROMPT.EXE, which reads with int 16h and writes with int 10h")
    for how, pasted in d["paste"].items():
        add(f"DOS program that {how}: {PASTED_KEYS} keys pasted, arrived in order",
            f"{pasted['in_order']}", f"{pasted['arrived']} arrived", f"{PASTED_KEYS}",
            pasted["in_order"] == PASTED_KEYS and pasted["arrived"] == PASTED_KEYS,
            f"its KEYS.LOG after {PASTED_KEYS} letters and Esc were written to the terminal at once")
    add("DOS program: final screen of a 500-line flood after its last write (ms)",
        f"{d['flood_final_ms']:.0f}", "", f"<= {FLOOD_FINAL_MS}",
        d["flood_final_worst_ms"] <= FLOOD_FINAL_MS,
        f"median of {d['runs']} runs, the slowest {d['flood_final_worst_ms']:.0f} ms{EARLY}")
    if d["link_bytes_per_line"] is not None:
        add("DOS program: bytes on the serial line per line scrolled", f"{d['link_bytes_per_line']:.1f}", "",
            f"<= {FLOOD_BYTES_PER_LINE}", d["link_bytes_per_line"] <= FLOOD_BYTES_PER_LINE,
            f"{d['link_bytes']} bytes from the start program on the serial line and {d['file_bytes']} "
            f"through the link's file for {FLOOD_SCROLLS} lines scrolled")
    add("DOS program: start to the first mirrored screen (ms)", f"{d['start_ms']:.0f}",
        f"DOSBox alone {d['alone_start_ms']:.0f}", f"<= DOSBox alone + {START_EXTRA_MS}",
        d["start_ms"] <= d["alone_start_ms"] + START_EXTRA_MS,
        f"DOSBox alone: its spawn to the program's first file; through zkmenu: Enter to the "
        f"program's screen in the terminal (its first file after {d['program_started_ms']:.0f} ms)")
    add("DOS program that sets mode 3 first: start to its first screen (ms)", f"{d['modeset_ms']:.0f}",
        f"DOSBox alone {d['alone_modeset_ms']:.0f}", f"<= DOSBox alone + {START_EXTRA_MS}",
        d["modeset_ms"] <= d["alone_modeset_ms"] + START_EXTRA_MS,
        "MODESET.EXE: the cleared screen with its prompt on the first row, measured as above")
    add("DOS program: 5,000-line flood (DOS, int 10h, video memory), run time (ms)", f"{d['mix_ms']:.0f}",
        f"DOSBox alone {d['alone_mix_ms']:.0f}", f"<= {MIX_SLOWER:.2f} x DOSBox alone",
        d["mix_ms"] <= MIX_SLOWER * d["alone_mix_ms"],
        f"FLOODMIX.EXE from FLOOD.BEG to FLOOD.END, median of {d['runs']} runs each, taking turns: "
        f"{d['mix_ms'] / d['alone_mix_ms']:.3f} x; through zkmenu "
        + ", ".join(f"{v:.0f}" for v in d["mix_all_ms"]) + "; alone "
        + ", ".join(f"{v:.0f}" for v in d["alone_mix_all_ms"]))
    add("DOS program: 5,000-line flood's final screen after its last write (ms)", f"{d['mix_final_ms']:.0f}",
        "", f"<= {MIX_FINAL_MS}", d["mix_final_worst_ms"] <= MIX_FINAL_MS,
        f"median of {d['runs']} runs, the slowest {d['mix_final_worst_ms']:.0f} ms{EARLY}")
    if d["cpu_with_link"] is not None and d["cpu_alone"] is not None:
        together = d["cpu_with_link"] + (d["cpu_zkmenu"] or 0)
        add("DOS program idle at int 16h: CPU, % of a core", f"{together:.1f}",
            f"DOSBox alone {d['cpu_alone']:.1f}", f"<= DOSBox alone + {CPU_EXTRA_POINTS}",
            together <= d["cpu_alone"] + CPU_EXTRA_POINTS,
            f"DOSBox {d['cpu_with_link']:.1f} and zkmenu {d['cpu_zkmenu'] or 0:.1f} with the link, "
            f"over {IDLE_SECONDS:g} s, medians of {d['runs']} runs; each run (DOSBox, zkmenu, alone): "
            + ", ".join(f"{a:.1f}/{b:.1f}/{c:.1f}" for a, b, c in d["cpu_all"]))
