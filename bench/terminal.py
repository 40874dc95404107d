"""The terminal the benchmark reads screens through: pyte's VT emulator,
set up to behave as the xterm the programs are told they run on.

pyte parses the stream and keeps the cells; this module adds what an xterm
does and pyte does not, where the programs measured depend on it:

* the line-drawing set (ESC ( 0, SO/SI) also when the text is UTF-8;
* colours as the programs chose them: the 16 colours kept apart (pyte folds
  90-97 into 30-37), 256-colour indexes kept as indexes, faint, blink and
  hidden kept;
* background-colour erase everywhere: ED, EL, ECH, ICH, DCH, IL, DL and
  scrolling fill with the current background, cells never written too;
* REP (CSI b), the alternate screen (47, 1047, 1049);
* sequences pyte cannot parse (CSI with intermediates or a private marker
  other than "?", DCS/APC/PM/SOS strings) are taken out before it sees
  them, so that they never show as text; SGR with colon sub-parameters is
  given to it in semicolons.

It also remembers which cells a glyph was printed in (`printed`), so that
the benchmark can tell cells printed again with what they already showed.
"""

import codecs
import copy
import re
from collections import defaultdict, namedtuple

import pyte
from pyte import modes
from pyte.screens import Margins, StaticDefaultDict
from wcwidth import wcwidth

BOLD, DIM, ITALIC, UNDERLINE, BLINK, REVERSE, HIDDEN = (1 << i for i in range(7))
# Attributes that show on a blank cell; the others only change glyphs.
VISIBLE_ON_BLANK = UNDERLINE | REVERSE

# A cell as the screen keeps it: fg and bg are colour indexes (None for the
# terminal's default), attrs the bits above. The field of the glyph is named
# as pyte names it, which fills cells through _replace(data=...).
Cell = namedtuple("Cell", "data fg bg attrs")
BLANK = Cell(" ", None, None, 0)

_SGR_ON = {1: BOLD, 2: DIM, 3: ITALIC, 4: UNDERLINE, 5: BLINK, 7: REVERSE, 8: HIDDEN}
_SGR_OFF = {22: BOLD | DIM, 23: ITALIC, 24: UNDERLINE, 25: BLINK, 27: REVERSE, 28: HIDDEN}
_ALTERNATE_SCREEN = {47, 1047, 1049}

# Everything that can follow ESC up to its end, for the filter in front of
# pyte; an escape still open at the end of a read waits for the next.
_ESCAPE = re.compile(r"\x1b(?:\[([0-?]*)([ -/]*)[@-~]|[PX^_][^\x07\x1b]*(?:\x07|\x1b\\)|[^\[PX^_])", re.S)
_OPEN_ESCAPE = re.compile(r"\x1b(?:\[[0-?]*[ -/]*|[PX^_][^\x07]*)?\Z", re.S)


def cell_key(cell):
    """What a person sees: a blank shows only its background (and
    underline/reverse), whatever foreground or boldness it carries."""
    if cell.data == " " and not cell.attrs & VISIBLE_ON_BLANK:
        return (" ", None, cell.bg, 0)
    return (cell.data, cell.fg, cell.bg, cell.attrs)


class _Screen(pyte.Screen):
    @property
    def default_char(self):
        return BLANK

    def reset(self):
        super().reset()
        self.cursor.attrs = BLANK
        self.printed = set()
        self.last_char = " "
        self.main_buffer = None

    # ----- cells that erasing and scrolling leave --------------------------
    def erased(self):
        """A blank in the current background, as xterm erases."""
        return Cell(" ", None, self.cursor.attrs.bg, 0)

    def blank_line(self):
        return StaticDefaultDict(self.erased())

    def scroll_region(self):
        return self.margins or Margins(0, self.lines - 1)

    def erase_in_display(self, how=0, private=False):
        rows = {0: range(self.cursor.y + 1, self.lines), 1: range(self.cursor.y)}.get(how, range(self.lines))
        for y in rows:
            self.buffer[y] = self.blank_line()
        self.dirty.update(rows)
        if how in (0, 1):
            self.erase_in_line(how)

    def erase_in_line(self, how=0, private=False):
        columns = {0: range(self.cursor.x, self.columns), 1: range(self.cursor.x + 1)}.get(how, range(self.columns))
        line = self.buffer[self.cursor.y]
        for x in columns:
            line[x] = self.erased()
        self.dirty.add(self.cursor.y)

    def erase_characters(self, count=None):
        line = self.buffer[self.cursor.y]
        for x in range(self.cursor.x, min(self.cursor.x + (count or 1), self.columns)):
            line[x] = self.erased()
        self.dirty.add(self.cursor.y)

    def _shift_cells(self, start, count, right):
        line = self.buffer[self.cursor.y]
        cells = [line[x] for x in range(start, self.columns)]
        fill = [self.erased()] * min(count, len(cells))
        cells = (fill + cells)[:len(cells)] if right else (cells[count:] + fill)[:len(cells)]
        for x, cell in zip(range(start, self.columns), cells):
            line[x] = cell
        self.dirty.add(self.cursor.y)

    def insert_characters(self, count=None):
        self._shift_cells(min(self.cursor.x, self.columns - 1), count or 1, right=True)

    def delete_characters(self, count=None):
        self._shift_cells(min(self.cursor.x, self.columns - 1), count or 1, right=False)

    def index(self):
        top, bottom = self.scroll_region()
        scrolls = self.cursor.y == bottom
        super().index()
        if scrolls:
            self.buffer[bottom] = self.blank_line()

    def reverse_index(self):
        top, bottom = self.scroll_region()
        scrolls = self.cursor.y == top
        super().reverse_index()
        if scrolls:
            self.buffer[top] = self.blank_line()

    def insert_lines(self, count=None):
        top, bottom = self.scroll_region()
        y = self.cursor.y
        super().insert_lines(count)
        if top <= y <= bottom:
            for row in range(y, min(y + (count or 1), bottom + 1)):
                self.buffer[row] = self.blank_line()

    def delete_lines(self, count=None):
        top, bottom = self.scroll_region()
        y = self.cursor.y
        super().delete_lines(count)
        if top <= y <= bottom:
            for row in range(max(y, bottom + 1 - (count or 1)), bottom + 1):
                self.buffer[row] = self.blank_line()

    # ----- glyphs ----------------------------------------------------------
    def draw(self, data):
        for char in data:
            super().draw(char)
            width = wcwidth(char)
            if width > 0:
                self.printed.add((max(0, self.cursor.x - width), self.cursor.y))
                self.last_char = char

    def repeat_last(self, count=None):
        self.draw(self.last_char * (count or 1))

    # ----- modes -----------------------------------------------------------
    def set_mode(self, *given, **kwargs):
        self._modes(given, True, **kwargs)

    def reset_mode(self, *given, **kwargs):
        self._modes(given, False, **kwargs)

    def _modes(self, given, on, private=False):
        rest = []
        for mode in given:
            if private and mode in _ALTERNATE_SCREEN:
                self._alternate_screen(on, save_cursor=mode == 1049)
            elif private and mode << 5 in (modes.DECCOLM, modes.DECSCNM):
                pass  # xterm does not switch to 132 columns unless told to allow it
            else:
                rest.append(mode)
        if rest:
            (super().set_mode if on else super().reset_mode)(*rest, private=private)

    def _alternate_screen(self, on, save_cursor):
        if on and self.main_buffer is None:
            if save_cursor:
                self.save_cursor()
            self.main_buffer = self.buffer
            self.buffer = defaultdict(lambda: StaticDefaultDict(BLANK))
        elif not on and self.main_buffer is not None:
            self.buffer, self.main_buffer = self.main_buffer, None
            if save_cursor:
                self.restore_cursor()
        self.dirty.update(range(self.lines))

    # ----- colours ---------------------------------------------------------
    def select_graphic_rendition(self, *params):
        pen = self.cursor.attrs
        fg, bg, attrs = pen.fg, pen.bg, pen.attrs
        params = list(params) or [0]
        i = 0
        while i < len(params):
            p = params[i]
            if p == 0:
                fg, bg, attrs = None, None, 0
            elif p in _SGR_ON:
                attrs |= _SGR_ON[p]
            elif p in _SGR_OFF:
                attrs &= ~_SGR_OFF[p]
            elif 30 <= p <= 37:
                fg = p - 30
            elif p == 39:
                fg = None
            elif 40 <= p <= 47:
                bg = p - 40
            elif p == 49:
                bg = None
            elif 90 <= p <= 97:
                fg = p - 90 + 8
            elif 100 <= p <= 107:
                bg = p - 100 + 8
            elif p in (38, 48) and i + 2 < len(params) and params[i + 1] == 5:
                if p == 38:
                    fg = params[i + 2]
                else:
                    bg = params[i + 2]
                i += 2
            elif p in (38, 48) and i + 1 < len(params) and params[i + 1] == 2:
                i += 4  # direct colour: none of the programs measured sends it
            i += 1
        self.cursor.attrs = Cell(" ", fg, bg, attrs)


class _Stream(pyte.Stream):
    csi = dict(pyte.Stream.csi, b="repeat_last")

    def __init__(self, screen):
        super().__init__(screen)
        # The text is decoded before it reaches the stream, so pyte's own
        # UTF-8 mode, which ignores the line-drawing set, stays off.
        self.use_utf8 = False


class Terminal:
    """An 80x25 (or other) xterm screen fed with a program's bytes."""

    def __init__(self, cols=80, rows=25):
        self.screen = _Screen(cols, rows)
        self.stream = _Stream(self.screen)
        self.decoder = codecs.getincrementaldecoder("utf-8")("replace")
        self.held = ""

    @property
    def cols(self):
        return self.screen.columns

    @property
    def rows(self):
        return self.screen.lines

    @property
    def printed(self):
        """Cells a glyph was printed in since the caller last emptied it."""
        return self.screen.printed

    @printed.setter
    def printed(self, cells):
        self.screen.printed = cells

    def feed(self, data: bytes):
        text, self.held = _split_open_escape(self.held + self.decoder.decode(data))
        self.stream.feed(_ESCAPE.sub(_keep_parseable, text))

    def resize(self, cols, rows):
        self.screen.resize(rows, cols)

    def copy(self):
        """The screen as it stands, to be fed on its own (between reads: an
        escape sequence half received is not copied)."""
        clone = Terminal(self.cols, self.rows)
        clone.screen = copy.deepcopy(self.screen)
        clone.stream = _Stream(clone.screen)
        return clone

    # ----- what the screen shows ---------------------------------------------
    def cell(self, x, y):
        return self.screen.buffer[y][x]

    def row(self, y):
        line = self.screen.buffer[y]
        return [line[x] for x in range(self.cols)]

    def snapshot(self):
        """The screen as a person sees it, with the cursor (None when hidden)."""
        cells = tuple(tuple(cell_key(c) for c in self.row(y)) for y in range(self.rows))
        return (cells, None if self.screen.cursor.hidden else self.position())

    def position(self):
        cursor = self.screen.cursor
        return (min(cursor.x, self.cols - 1), cursor.y)

    def pen_state(self):
        pen = self.screen.cursor.attrs
        return (pen.fg, pen.bg, pen.attrs)

    def row_text(self, y):
        return "".join(c.data for c in self.row(y))

    def text(self, strip=True):
        lines = [self.row_text(y) for y in range(self.rows)]
        return [line.rstrip() for line in lines] if strip else lines


def _split_open_escape(text):
    """(what can be parsed now, an escape sequence still open at the end)."""
    i = text.find("\x1b")
    while i != -1:
        whole = _ESCAPE.match(text, i)
        if whole:
            i = text.find("\x1b", whole.end())
        elif _OPEN_ESCAPE.match(text, i):
            return text[:i], text[i:]
        else:
            i = text.find("\x1b", i + 1)
    return text, ""


def _keep_parseable(match):
    """Drops what pyte would misread; keeps every other escape as it is."""
    sequence = match.group(0)
    params, intermediates = match.group(1), match.group(2)
    if sequence[1] in "PX^_":
        return ""
    if params is None:
        return sequence
    if intermediates or params.startswith(("<", "=", ">")):
        return ""
    if ":" in params:
        return "\x1b[" + _sgr_in_semicolons(params) + "m" if sequence[-1] == "m" else ""
    return sequence


def _sgr_in_semicolons(params):
    """38:5:n and 48:5:n as 38;5;n and 48;5;n; other sub-parameters (the
    underline styles of 4:n, direct colours) are left out."""
    out = []
    for param in params.split(";"):
        parts = param.split(":")
        if parts[0] in ("38", "48") and len(parts) == 3 and parts[1] == "5":
            out += parts
        elif parts[0] not in ("38", "48"):
            out.append(parts[0])
    return ";".join(out)
