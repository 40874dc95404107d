"""The end of a DOS run (`--steps dos-end`): how soon DOSBox is gone when the
user presses Ctrl-], and when the menu is killed (kill -9) while a wrapper
script in ZKMENU_DOSBOX runs DOSBox as its child. The yardstick for Ctrl-]
is DOSBox alone, sent SIGTERM at the same moment of its start: from about
50 ms after its spawn until it first reads its events DOSBox does not hear
SIGTERM. bench/README.md tells how each figure is made.

The DOS program is PROMPT.EXE of the tests, which waits for keys for ever
(it creates KEYS.LOG when it starts).
"""

import os
import select
import shutil
import signal
import stat
import subprocess

from ptyrun import now_ns
import dos_link

# The moments of the run at which Ctrl-] is pressed: in DOSBox's start,
# where it ignores SIGTERM, and once the program runs.
EARLY_SECONDS = 0.2
# The goals.
CTRL_BRACKET_MS = 500
KILLED_MENU_MS = 2000
# How long DOSBox alone is given to end after SIGTERM, and how often.
ALONE_PATIENCE_MS = 3000
ALONE_RUNS = 3


def gone(pid):
    """Whether the process has ended (a zombie counts as ended)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


def pause(seconds):
    select.select([], [], [], seconds)


def until_gone(pids, t0, patience_ms=10000):
    """Milliseconds from t0 until every one of pids has ended; None when
    some outlive the patience."""
    while not all(gone(pid) for pid in pids):
        if (now_ns() - t0) / 1e6 > patience_ms:
            return None
        pause(0.001)
    return (now_ns() - t0) / 1e6


class DosEnd(dos_link.DosLink):
    """The live link's way of starting the menu on a DOS program, in a
    directory of its own."""

    def __init__(self, bench, programs, session):
        self.bench, self.zk, self.session = bench, bench.zk, session
        self.prompt = os.path.join(programs, "PROMPT.EXE")
        if not os.path.exists(self.prompt):
            raise RuntimeError(f"{self.prompt} is missing (bench/run builds it)")
        if not shutil.which("dosbox", path=bench.env["PATH"]):
            raise RuntimeError("DOSBox is not installed")
        self.root = os.path.join(bench.workdir, "dos-end")
        self.tmp = os.path.join(self.root, "tmp")
        os.makedirs(self.tmp)
        self.env = dict(bench.env, TMPDIR=self.tmp)
        self.alone_env = dict(bench.env, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        self.runs = bench.runs

    def run_pids(self):
        return dos_link.processes_naming(self.tmp + "/zkmenu-dos-")

    def wait_for_run(self, s, mark=None):
        """Until DOSBox runs (and `mark` exists, where given); its processes."""
        deadline = now_ns() + 20_000_000_000
        while now_ns() < deadline:
            pids = self.run_pids()
            if pids and (mark is None or os.path.exists(mark)):
                return pids
            s.program.read_quiet(1, 1)
        raise RuntimeError("zkmenu: DOSBox did not start")

    def ctrl_bracket(self, game, early):
        """Ctrl-] early in DOSBox's start or once the program runs: the time
        to DOSBox's end."""
        s = self.start_menu(game)
        try:
            s.program.send(b"4")
            s.read_until_drawn(lambda t: t.position() == (3, 2), quiet_ms=20)
            s.program.send(b"stats\r")
            pids = self.wait_for_run(s, None if early else os.path.join(game, "KEYS.LOG"))
            if early:
                pause(EARLY_SECONDS)
            t0 = now_ns()
            s.program.send(b"\x1d")
            ended_ms = until_gone(pids, t0)
            # The generator's run ends at its "Press any key to continue...".
            s.read_until_drawn(lambda t: "Press any key" in "".join(t.text()), timeout_ms=10000, quiet_ms=20)
            s.program.send(b" ")
            self.leave(s)
        finally:
            s.close()
        if ended_ms is None:
            raise RuntimeError("zkmenu: DOSBox outlived Ctrl-] by 10 s")
        return ended_ms

    def alone_after_sigterm(self, game):
        """DOSBox alone, sent SIGTERM EARLY_SECONDS after its spawn: the time
        to its end, or None when it was still running after the patience."""
        argv = ["dosbox", "-noautoexec", "-c", f"MOUNT C {game} >NUL", "-c", "C:", "-c", "KALVIMO.EXE"]
        p = subprocess.Popen(argv, env=self.alone_env, cwd=self.root, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            pause(EARLY_SECONDS)
            t0 = now_ns()
            p.send_signal(signal.SIGTERM)
            try:
                p.wait(timeout=ALONE_PATIENCE_MS / 1000)
                return (now_ns() - t0) / 1e6
            except subprocess.TimeoutExpired:
                return None
        finally:
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            p.wait()

    def killed_menu(self, game):
        """The menu killed while a wrapper runs DOSBox as its child: the time
        to the end of every process of the run."""
        wrapper = os.path.join(self.root, "wrapper")
        with open(wrapper, "w") as f:
            f.write('#!/bin/sh\ndosbox "$@"\n')
        os.chmod(wrapper, stat.S_IRWXU)
        env = self.env
        self.env = dict(env, ZKMENU_DOSBOX=wrapper)
        try:
            s = self.start_menu(game)
        finally:
            self.env = env
        try:
            s.program.send(b"4")
            s.read_until_drawn(lambda t: t.position() == (3, 2), quiet_ms=20)
            s.program.send(b"stats\r")
            pids = self.wait_for_run(s, os.path.join(game, "KEYS.LOG"))
            t0 = now_ns()
            os.kill(s.program.pid, signal.SIGKILL)
            ended_ms = until_gone(pids, t0)
        finally:
            s.close()
        if ended_ms is None:
            for pid in self.run_pids():
                os.kill(pid, signal.SIGKILL)
            raise RuntimeError("zkmenu: the run outlived the killed menu by 10 s")
        return ended_ms

    def measure(self):
        runs = max(3, min(self.runs, 10))
        self.log(f"DOS end: Ctrl-] early and late and a killed menu, {runs} runs each; "
                 f"DOSBox alone after SIGTERM, {ALONE_RUNS} runs")
        out = {"early": [], "late": [], "alone": [], "killed": []}
        for i in range(runs):
            out["early"].append(self.ctrl_bracket(self.game("end", self.prompt), True))
            out["late"].append(self.ctrl_bracket(self.game("end", self.prompt), False))
            if i < ALONE_RUNS:
                out["alone"].append(self.alone_after_sigterm(self.game("end", self.prompt)))
            out["killed"].append(self.killed_menu(self.game("end", self.prompt)))
        heard = [ms for ms in out["alone"] if ms is not None]
        return {
            "ctrl_bracket_early_worst_ms": max(out["early"]),
            "ctrl_bracket_late_worst_ms": max(out["late"]),
            "alone_deaf_runs": len(out["alone"]) - len(heard),
            "alone_runs": len(out["alone"]),
            "alone_worst_ms": max(heard) if heard else None,
            "killed_menu_worst_ms": max(out["killed"]),
            "runs": runs,
        }


def evaluate(r, add):
    """The goals of a run's end, through the table's add()."""
    d = r.get("dos_end")
    if not d:
        return
    worst = max(d["ctrl_bracket_early_worst_ms"], d["ctrl_bracket_late_worst_ms"])
    alone = (f"DOSBox alone after SIGTERM: still running after {ALONE_PATIENCE_MS / 1000:g} s in "
             f"{d['alone_deaf_runs']} of {d['alone_runs']}")
    add("DOS program: Ctrl-] to DOSBox's end (ms, slowest)", f"{worst:.0f}", alone, f"<= {CTRL_BRACKET_MS}",
        worst <= CTRL_BRACKET_MS,
        f"{d['runs']} runs each {EARLY_SECONDS:g} s into DOSBox's start "
        f"(slowest {d['ctrl_bracket_early_worst_ms']:.0f}) and once the program runs "
        f"(slowest {d['ctrl_bracket_late_worst_ms']:.0f})")
    add("DOS program: menu killed (kill -9), a wrapper's DOSBox to its end (ms, slowest)",
        f"{d['killed_menu_worst_ms']:.0f}", "", f"<= {KILLED_MENU_MS}",
        d["killed_menu_worst_ms"] <= KILLED_MENU_MS,
        f"{d['runs']} runs; ZKMENU_DOSBOX a script that runs dosbox as its child")
