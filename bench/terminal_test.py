"""Checks of the benchmark's emulator where it does what pyte alone does
not: run by hand with `/usr/bin/python3 -m unittest bench/terminal_test.py`
(the benchmarks are not part of the test command)."""

import os
import sys
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from terminal import BOLD, DIM, Terminal  # noqa: E402


def fed(*chunks):
    term = Terminal()
    for chunk in chunks:
        term.feed(chunk)
    return term


class Glyphs(unittest.TestCase):
    def test_line_drawing_set_in_utf8_text(self):
        cases = [("G0 designated", b"\x1b(0lqk\x1b(Bx", "┌─┐x"),
                 ("G1 shifted in and out", b"\x1b)0\x0elqk\x0fx", "┌─┐x"),
                 ("UTF-8 box characters", "╔═╗x".encode(), "╔═╗x")]
        for name, data, shown in cases:
            with self.subTest(name):
                self.assertEqual(fed(data).row_text(0)[:4], shown)

    def test_repeat_prints_the_last_glyph_again(self):
        self.assertEqual(fed(b"ab\x1b[3b|").row_text(0)[:6], "abbbb|")

    def test_escapes_pyte_cannot_parse_never_show_as_text(self):
        cases = [("intermediate", b"a\x1b[!pb"), ("private marker", b"a\x1b[>4;1mb"),
                 ("DCS string", b"a\x1bP1$r0m\x1b\\b"), ("cursor shape", b"a\x1b[2 qb")]
        for name, data in cases:
            with self.subTest(name):
                term = fed(data)
                self.assertEqual(term.row_text(0)[:3], "ab ")
                self.assertEqual(term.cell(1, 0).attrs, 0)

    def test_an_escape_split_between_reads_is_kept_whole(self):
        whole = b"\x1bP+q\x1b\\\x1b[38;5;200mX\x1b[!pY\x1bP+q\x1b\\Z"
        for cut in range(1, len(whole)):
            with self.subTest(cut=cut):
                term = fed(whole[:cut], whole[cut:])
                self.assertEqual(term.row_text(0)[:3], "XYZ")
                self.assertEqual(term.cell(0, 0).fg, 200)


class Colours(unittest.TestCase):
    def test_colours_are_kept_as_sent(self):
        cases = [("normal", b"\x1b[31;42m", (1, 2, 0)), ("bright", b"\x1b[91;102m", (9, 10, 0)),
                 ("256 colours", b"\x1b[38;5;200;48;5;17m", (200, 17, 0)),
                 ("colons", b"\x1b[38:5:200;4:3m", (200, None, 8)),
                 ("faint, then normal intensity", b"\x1b[1;2m\x1b[22;1m", (None, None, BOLD)),
                 ("faint", b"\x1b[2m", (None, None, DIM)), ("reset", b"\x1b[1;31m\x1b[m", (None, None, 0))]
        for name, data, pen in cases:
            with self.subTest(name):
                self.assertEqual(fed(data + b"x").cell(0, 0)[1:], pen)

    def test_erasing_and_scrolling_fill_with_the_background(self):
        cases = [("ED 2 on a fresh screen", b"\x1b[44m\x1b[2J", [(0, 0), (79, 24)]),
                 ("EL", b"\x1b[5;10H\x1b[44m\x1b[K", [(9, 4), (79, 4)]),
                 ("ECH", b"\x1b[5;10H\x1b[44m\x1b[3X", [(9, 4), (11, 4)]),
                 ("scroll up", b"\x1b[25;1H\x1b[44m\n", [(0, 24), (79, 24)]),
                 ("scroll region down", b"\x1b[3;6r\x1b[3;1H\x1b[44m\x1bM", [(0, 2), (79, 2)]),
                 ("insert line", b"\x1b[7;1H\x1b[44m\x1b[L", [(0, 6)]),
                 ("delete line", b"\x1b[7;1H\x1b[44m\x1b[M", [(0, 24)]),
                 ("insert character", b"\x1b[1;5H\x1b[44m\x1b[@", [(4, 0)]),
                 ("delete character", b"\x1b[1;5H\x1b[44m\x1b[P", [(79, 0)])]
        for name, data, cells in cases:
            with self.subTest(name):
                term = fed(data)
                for x, y in cells:
                    self.assertEqual(term.cell(x, y).bg, 4, (x, y))

    def test_characters_move_with_their_colours_on_insert_and_delete(self):
        term = fed(b"\x1b[31mABC\x1b[1;1H\x1b[m\x1b[@")
        self.assertEqual(term.row_text(0)[:4], " ABC")
        self.assertEqual(term.cell(1, 0).fg, 1)
        term.feed(b"\x1b[2P")
        self.assertEqual(term.row_text(0)[:3], "BC ")


class Screens(unittest.TestCase):
    def test_alternate_screen_keeps_the_main_one(self):
        term = fed(b"main\x1b[?1049h\x1b[2Jalt")
        self.assertEqual(term.row_text(0)[:7], "    alt")
        term.feed(b"\x1b[?1049l")
        self.assertEqual(term.row_text(0)[:4], "main")
        self.assertEqual(term.position(), (4, 0))

    def test_a_copy_goes_on_by_itself(self):
        term = fed(b"one")
        clone = term.copy()
        clone.feed(b"\x1b[Htwo")
        self.assertEqual((term.row_text(0)[:3], clone.row_text(0)[:3]), ("one", "two"))

    def test_printed_cells_and_the_cursor_in_the_last_column(self):
        term = fed(b"\x1b[1;79Hab")
        self.assertEqual(term.printed, {(78, 0), (79, 0)})
        self.assertEqual(term.position(), (79, 0))
        term.feed(b"c")
        self.assertEqual(term.row_text(1)[:1], "c")

    def test_hidden_cursor_is_left_out_of_the_snapshot(self):
        self.assertIsNone(fed(b"\x1b[?25l").snapshot()[1])
        self.assertEqual(fed(b"\x1b[3;4H").snapshot()[1], (3, 2))


if __name__ == "__main__":
    unittest.main()
