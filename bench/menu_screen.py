#!/usr/bin/env python3
"""Renders zkmenu's master menu as the program draws it: zkmenu runs in an
80x25 pseudo-terminal (TERM=xterm-256color, LANG=C.UTF-8) in a game
directory of its own, and its output is read back through the benchmark's
terminal emulator (pyte). Writes the screen as 25 lines of text and, optionally,
as an SVG picture in its colours.
"""

import argparse
import os
import shutil
import sys
import tempfile
from xml.sax.saxutils import escape

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from ptyrun import Program  # noqa: E402
from terminal import Terminal, BOLD, REVERSE  # noqa: E402
import zkbench  # noqa: E402

# The colours of the PC's text screen, in the terminal's (ANSI) order.
PALETTE = ["#000000", "#AA0000", "#00AA00", "#AA5500", "#0000AA", "#AA00AA", "#00AAAA", "#AAAAAA",
           "#555555", "#FF5555", "#55FF55", "#FFFF55", "#5555FF", "#FF55FF", "#55FFFF", "#FFFFFF"]
CELL_W, CELL_H, FONT = 10, 20, 16


def capture(zkmenu):
    game = tempfile.mkdtemp(prefix="zkmenu-screen-")
    try:
        with open(os.path.join(game, "zkmenu.cfg"), "w") as cfg:
            cfg.write("-e -f ")
        env = {"PATH": "/usr/bin:/bin", "HOME": game, "TERM": "xterm-256color", "LANG": "C.UTF-8"}
        subject = zkbench.Zkmenu(os.path.abspath(zkmenu))
        term = Terminal()
        with Program(subject.argv, env, game) as program:
            def drawn(chunks):
                term.feed(b"".join(d for _, d in chunks[drawn.fed:]))
                drawn.fed = len(chunks)
                return subject.menu_drawn(term)
            drawn.fed = 0
            _, ok = program.read_until(drawn, 200, 5000)
            if not ok:
                sys.exit("menu-screen: zkmenu did not draw its menu:\n" + "\n".join(term.text()))
            program.send(b"x")
            program.wait()
        return term
    finally:
        shutil.rmtree(game, ignore_errors=True)


def colours(cell):
    fg = 7 if cell.fg is None else cell.fg
    bg = 0 if cell.bg is None else cell.bg
    if cell.attrs & BOLD and fg < 8:
        fg += 8
    if cell.attrs & REVERSE:
        fg, bg = bg, fg
    return PALETTE[fg % 16] if fg < 16 else "#AAAAAA", PALETTE[bg % 16] if bg < 16 else "#000000"


def svg(term):
    width, height = term.cols * CELL_W, term.rows * CELL_H
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'viewBox="0 0 {width} {height}" font-family="DejaVu Sans Mono, Consolas, monospace" '
           f'font-size="{FONT}">',
           f'<rect width="{width}" height="{height}" fill="#000000"/>']
    for y in range(term.rows):
        row = term.row(y)
        x = 0
        while x < term.cols:
            fg, bg = colours(row[x])
            end = x
            while end + 1 < term.cols and colours(row[end + 1]) == (fg, bg):
                end += 1
            if bg != "#000000":
                out.append(f'<rect x="{x * CELL_W}" y="{y * CELL_H}" width="{(end - x + 1) * CELL_W}" '
                           f'height="{CELL_H}" fill="{bg}"/>')
            text = "".join(c.data for c in row[x:end + 1])
            if text.strip():
                # Each glyph gets its own cell, whatever the font's widths.
                xs = " ".join(str(i * CELL_W) for i in range(x, end + 1))
                out.append(f'<text x="{xs}" y="{y * CELL_H + 15}" fill="{fg}" '
                           f'xml:space="preserve">{escape(text)}</text>')
            x = end + 1
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--zkmenu", default=os.path.join(here, "..", "build-bench", "src", "zkmenu"))
    ap.add_argument("--text", default="-", help="where the text goes ('-': standard output)")
    ap.add_argument("--svg", help="where the SVG picture goes")
    args = ap.parse_args()
    term = capture(args.zkmenu)
    text = "\n".join(term.text()) + "\n"
    if args.text == "-":
        sys.stdout.write(text)
    else:
        with open(args.text, "w") as f:
            f.write(text)
    if args.svg:
        with open(args.svg, "w") as f:
            f.write(svg(term))


if __name__ == "__main__":
    main()
