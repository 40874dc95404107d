"""A small terminal emulator: enough of xterm to read back what a curses
program draws, cell by cell with its colours.

It understands what ncurses, slang (whiptail) and dialog send for
TERM=xterm-256color: UTF-8 text, the DEC line-drawing set, cursor moves,
erasures, scroll regions, insert/delete, SGR colours, the alternate screen
and cursor visibility.  Anything else is parsed and ignored, so an unknown
sequence never turns into garbage on the screen.
"""

import codecs

# DEC special graphics (ESC ( 0), the set curses uses for frames when it
# does not send Unicode box characters itself.
DEC_GRAPHICS = dict(zip(
    "`abcdefghijklmnopqrstuvwxyz{|}~_",
    "◆▒␉␌␍␊°±␤␋┘┐┌└┼⎺⎻─⎼⎽├┤┴┬│≤≥π≠£· "))

BOLD, DIM, ITALIC, UNDERLINE, BLINK, REVERSE, HIDDEN = (1 << i for i in range(7))
# Attributes that show on a blank cell; the others only change glyphs.
VISIBLE_ON_BLANK = UNDERLINE | REVERSE


class Cell:
    __slots__ = ("ch", "fg", "bg", "attrs")

    def __init__(self, ch=" ", fg=None, bg=None, attrs=0):
        self.ch, self.fg, self.bg, self.attrs = ch, fg, bg, attrs

    def key(self):
        """What a person sees: a blank shows only its background (and
        underline/reverse), whatever foreground or boldness it carries."""
        if self.ch == " " and not self.attrs & VISIBLE_ON_BLANK:
            return (" ", None, self.bg, 0)
        return (self.ch, self.fg, self.bg, self.attrs)

    def copy(self):
        return Cell(self.ch, self.fg, self.bg, self.attrs)


class Pen:
    __slots__ = ("fg", "bg", "attrs")

    def __init__(self, fg=None, bg=None, attrs=0):
        self.fg, self.bg, self.attrs = fg, bg, attrs

    def copy(self):
        return Pen(self.fg, self.bg, self.attrs)

    def blank(self):
        # Erasing fills with the current background (xterm's bce).
        return Cell(" ", None, self.bg, 0)


class Terminal:
    def __init__(self, cols=80, rows=25):
        self.cols, self.rows = cols, rows
        self.decoder = codecs.getincrementaldecoder("utf-8")("replace")
        self.state = "ground"
        self.params = ""
        self.intermediate = ""
        self.main = None
        self.reset()

    # ----- state ---------------------------------------------------------
    def reset(self):
        self.pen = Pen()
        self.grid = [[Cell() for _ in range(self.cols)] for _ in range(self.rows)]
        self.x = self.y = 0
        self.pending_wrap = False
        self.autowrap = True
        self.top, self.bottom = 0, self.rows - 1
        self.cursor_visible = True
        self.charsets = ["B", "B"]
        self.shift = 0
        self.saved = (0, 0, Pen(), ["B", "B"], 0)
        self.printed = set()  # cells a glyph was printed in, since the caller last emptied it
        self.last_char = " "

    def resize(self, cols, rows):
        """As xterm does: keep the top-left part, fill the rest with blanks."""
        grid = [[Cell() for _ in range(cols)] for _ in range(rows)]
        for y in range(min(rows, self.rows)):
            for x in range(min(cols, self.cols)):
                grid[y][x] = self.grid[y][x]
        self.grid, self.cols, self.rows = grid, cols, rows
        if self.main is not None:
            main = [[Cell() for _ in range(cols)] for _ in range(rows)]
            for y in range(min(rows, len(self.main))):
                for x in range(min(cols, len(self.main[0]))):
                    main[y][x] = self.main[y][x]
            self.main = main
        self.top, self.bottom = 0, rows - 1
        self.x = min(self.x, cols - 1)
        self.y = min(self.y, rows - 1)
        self.pending_wrap = False

    def snapshot(self):
        """The screen as a person sees it, with the cursor."""
        cells = tuple(tuple(c.key() for c in row) for row in self.grid)
        cursor = (self.x, self.y) if self.cursor_visible else None
        return (cells, cursor)

    def position(self):
        return (self.x, self.y)

    def pen_state(self):
        return (self.pen.fg, self.pen.bg, self.pen.attrs)

    def text(self, strip=True):
        lines = ["".join(c.ch for c in row) for row in self.grid]
        return [l.rstrip() for l in lines] if strip else lines

    def row_text(self, y):
        return "".join(c.ch for c in self.grid[y])

    # ----- input ---------------------------------------------------------
    def feed(self, data: bytes):
        for ch in self.decoder.decode(data):
            self._char(ch)

    def _char(self, ch):
        o = ord(ch)
        st = self.state
        if st == "ground":
            if o == 0x1B:
                self.state = "esc"
            elif o < 0x20 or o == 0x7F:
                self._control(o)
            else:
                self._print(ch)
        elif st == "esc":
            self._escape(ch)
        elif st == "csi":
            if 0x30 <= o <= 0x3F:
                self.params += ch
            elif 0x20 <= o <= 0x2F:
                self.intermediate += ch
            elif 0x40 <= o <= 0x7E:
                self.state = "ground"
                self._csi(ch)
            elif o == 0x1B:
                self.state = "esc"
            elif o < 0x20:
                self._control(o)
            else:
                self.state = "ground"
        elif st == "charset":
            self.charsets[self.charset_slot] = ch
            self.state = "ground"
        elif st == "string":  # OSC, DCS, APC, PM: skip to BEL or ST
            if o == 0x07:
                self.state = "ground"
            elif o == 0x1B:
                self.state = "string_esc"
        elif st == "string_esc":
            self.state = "ground" if ch == "\\" else "string"
        elif st == "esc_intermediate":
            if not 0x20 <= o <= 0x2F:
                self.state = "ground"

    def _control(self, o):
        if o == 0x0D:
            self.x = 0
            self.pending_wrap = False
        elif o in (0x0A, 0x0B, 0x0C):
            self._linefeed()
        elif o == 0x08:
            if self.x > 0:
                self.x -= 1
            self.pending_wrap = False
        elif o == 0x09:
            self.x = min(self.cols - 1, (self.x // 8 + 1) * 8)
            self.pending_wrap = False
        elif o == 0x0E:
            self.shift = 1
        elif o == 0x0F:
            self.shift = 0

    def _escape(self, ch):
        self.state = "ground"
        if ch == "[":
            self.state, self.params, self.intermediate = "csi", "", ""
        elif ch in "()*+":
            self.charset_slot = 0 if ch == "(" else 1
            self.state = "charset"
        elif ch in "]PX^_":
            self.state = "string"
        elif ch == "7":
            self.saved = (self.x, self.y, self.pen.copy(), list(self.charsets), self.shift)
        elif ch == "8":
            self.x, self.y, pen, charsets, self.shift = self.saved
            self.pen, self.charsets = pen.copy(), list(charsets)
            self.pending_wrap = False
        elif ch == "D":
            self._linefeed()
        elif ch == "E":
            self.x = 0
            self._linefeed()
        elif ch == "M":
            self._reverse_index()
        elif ch == "c":
            self.reset()
        elif ch in " #%":
            self.state = "esc_intermediate"
        # ESC = and ESC > (keypad modes) and the rest: nothing to draw.

    # ----- drawing -------------------------------------------------------
    def _print(self, ch):
        charset = self.charsets[self.shift]
        if charset == "0" and ch in DEC_GRAPHICS:
            ch = DEC_GRAPHICS[ch]
        if self.pending_wrap and self.autowrap:
            self.x = 0
            self._linefeed()
        self.pending_wrap = False
        self.grid[self.y][self.x] = Cell(ch, self.pen.fg, self.pen.bg, self.pen.attrs)
        self.printed.add((self.x, self.y))
        self.last_char = ch
        if self.x == self.cols - 1:
            self.pending_wrap = True
        else:
            self.x += 1

    def _linefeed(self):
        self.pending_wrap = False
        if self.y == self.bottom:
            self._scroll_up(self.top, self.bottom, 1)
        elif self.y < self.rows - 1:
            self.y += 1

    def _reverse_index(self):
        self.pending_wrap = False
        if self.y == self.top:
            self._scroll_down(self.top, self.bottom, 1)
        elif self.y > 0:
            self.y -= 1

    def _scroll_up(self, top, bottom, n):
        for _ in range(min(n, bottom - top + 1)):
            del self.grid[top]
            self.grid.insert(bottom, [self.pen.blank() for _ in range(self.cols)])

    def _scroll_down(self, top, bottom, n):
        for _ in range(min(n, bottom - top + 1)):
            del self.grid[bottom]
            self.grid.insert(top, [self.pen.blank() for _ in range(self.cols)])

    def _erase(self, y, x0, x1):
        row = self.grid[y]
        for x in range(max(0, x0), min(self.cols, x1)):
            row[x] = self.pen.blank()

    # ----- control sequences --------------------------------------------
    def _nums(self, default=0):
        out = []
        for p in self.params.lstrip("?>=<").split(";"):
            p = p.split(":")[0]
            out.append(int(p) if p.isdigit() else default)
        return out

    def _csi(self, final):
        private = self.params[:1] in ("?", ">", "=", "<")
        if self.intermediate:
            return  # DECSCUSR, DECSTR ... nothing to draw
        if private:
            if self.params[0] == "?" and final in "hl":
                self._dec_mode(self._nums(), final == "h")
            return
        p = self._nums()
        n = max(1, p[0]) if p else 1
        if final in "Hf":
            row = p[0] if p and p[0] else 1
            col = p[1] if len(p) > 1 and p[1] else 1
            self._goto(col - 1, row - 1)
        elif final == "A":
            self._goto(self.x, max(self.top if self.y >= self.top else 0, self.y - n))
        elif final in "Be":
            self._goto(self.x, min(self.bottom if self.y <= self.bottom else self.rows - 1, self.y + n))
        elif final in "Ca":
            self._goto(self.x + n, self.y)
        elif final == "D":
            self._goto(self.x - n, self.y)
        elif final == "E":
            self._goto(0, self.y + n)
        elif final == "F":
            self._goto(0, self.y - n)
        elif final in "G`":
            self._goto(n - 1, self.y)
        elif final == "d":
            self._goto(self.x, n - 1)
        elif final == "J":
            mode = p[0] if p else 0
            if mode == 0:
                self._erase(self.y, self.x, self.cols)
                for y in range(self.y + 1, self.rows):
                    self._erase(y, 0, self.cols)
            elif mode == 1:
                self._erase(self.y, 0, self.x + 1)
                for y in range(0, self.y):
                    self._erase(y, 0, self.cols)
            elif mode in (2, 3):
                for y in range(self.rows):
                    self._erase(y, 0, self.cols)
        elif final == "K":
            mode = p[0] if p else 0
            if mode == 0:
                self._erase(self.y, self.x, self.cols)
            elif mode == 1:
                self._erase(self.y, 0, self.x + 1)
            elif mode == 2:
                self._erase(self.y, 0, self.cols)
        elif final == "X":
            self._erase(self.y, self.x, self.x + n)
        elif final == "@":
            row = self.grid[self.y]
            for _ in range(min(n, self.cols - self.x)):
                row.insert(self.x, self.pen.blank())
                row.pop()
        elif final == "P":
            row = self.grid[self.y]
            for _ in range(min(n, self.cols - self.x)):
                row.pop(self.x)
                row.append(self.pen.blank())
        elif final == "L":
            if self.top <= self.y <= self.bottom:
                self._scroll_down(self.y, self.bottom, n)
        elif final == "M":
            if self.top <= self.y <= self.bottom:
                self._scroll_up(self.y, self.bottom, n)
        elif final == "S":
            self._scroll_up(self.top, self.bottom, n)
        elif final == "T":
            self._scroll_down(self.top, self.bottom, n)
        elif final == "b":
            for _ in range(n):
                self._print(self.last_char)
        elif final == "m":
            self._sgr(p if p else [0])
        elif final == "r":
            top = (p[0] if p and p[0] else 1) - 1
            bottom = (p[1] if len(p) > 1 and p[1] else self.rows) - 1
            if top < bottom < self.rows:
                self.top, self.bottom = top, bottom
                self._goto(0, 0)
        elif final == "s":
            self.saved = (self.x, self.y, self.pen.copy(), list(self.charsets), self.shift)
        elif final == "u":
            self.x, self.y, pen, charsets, self.shift = self.saved
            self.pen, self.charsets = pen.copy(), list(charsets)
        # t (window ops), n (reports), h/l (ANSI modes) and the rest: ignored.

    def _goto(self, x, y):
        self.x = max(0, min(self.cols - 1, x))
        self.y = max(0, min(self.rows - 1, y))
        self.pending_wrap = False

    def _dec_mode(self, modes, on):
        for mode in modes:
            if mode == 25:
                self.cursor_visible = on
            elif mode == 7:
                self.autowrap = on
            elif mode in (47, 1047, 1049):
                self._alternate_screen(on, save_cursor=(mode == 1049))

    def _alternate_screen(self, on, save_cursor):
        if on and self.main is None:
            if save_cursor:
                self.saved = (self.x, self.y, self.pen.copy(), list(self.charsets), self.shift)
            self.main = self.grid
            self.grid = [[self.pen.blank() for _ in range(self.cols)] for _ in range(self.rows)]
        elif not on and self.main is not None:
            self.grid, self.main = self.main, None
            if save_cursor:
                self.x, self.y, pen, charsets, self.shift = self.saved
                self.pen, self.charsets = pen.copy(), list(charsets)
        self.pending_wrap = False

    def _sgr(self, p):
        i = 0
        pen = self.pen
        while i < len(p):
            v = p[i]
            if v == 0:
                pen.fg = pen.bg = None
                pen.attrs = 0
            elif v == 1:
                pen.attrs |= BOLD
            elif v == 2:
                pen.attrs |= DIM
            elif v == 3:
                pen.attrs |= ITALIC
            elif v == 4:
                pen.attrs |= UNDERLINE
            elif v == 5:
                pen.attrs |= BLINK
            elif v == 7:
                pen.attrs |= REVERSE
            elif v == 8:
                pen.attrs |= HIDDEN
            elif v == 22:
                pen.attrs &= ~(BOLD | DIM)
            elif v == 23:
                pen.attrs &= ~ITALIC
            elif v == 24:
                pen.attrs &= ~UNDERLINE
            elif v == 25:
                pen.attrs &= ~BLINK
            elif v == 27:
                pen.attrs &= ~REVERSE
            elif v == 28:
                pen.attrs &= ~HIDDEN
            elif 30 <= v <= 37:
                pen.fg = v - 30
            elif v == 39:
                pen.fg = None
            elif 40 <= v <= 47:
                pen.bg = v - 40
            elif v == 49:
                pen.bg = None
            elif 90 <= v <= 97:
                pen.fg = v - 90 + 8
            elif 100 <= v <= 107:
                pen.bg = v - 100 + 8
            elif v in (38, 48) and i + 2 < len(p) and p[i + 1] == 5:
                if v == 38:
                    pen.fg = p[i + 2]
                else:
                    pen.bg = p[i + 2]
                i += 2
            elif v in (38, 48) and i + 4 < len(p) and p[i + 1] == 2:
                i += 4  # direct colour: not used by the programs measured
            i += 1


def colour_name(index):
    names = ["black", "red", "green", "yellow", "blue", "magenta", "cyan", "white"]
    if index is None:
        return "default"
    if index < 8:
        return names[index]
    if index < 16:
        return "bright " + names[index - 8]
    return str(index)
