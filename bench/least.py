"""The least output that can draw a screen: the yardstick for the bytes a
program sends.

The count is the bytes of a cheap drawing of the screen for an xterm, made
as follows (and no program needs to do better than this to be "least"):

* A whole frame (nothing known about the terminal beforehand): set the
  background of the blank cells if it is not the default, erase the screen
  with ED 2 ("\\e[2J", 4 bytes), then draw every cell that is not that blank.
* A change (the screen before is known): draw only the cells that change,
  or a whole frame, whichever is cheaper.
* Drawing goes row by row, left to right.  Each glyph costs its UTF-8
  bytes.  Between glyphs the cheapest of these moves is taken: CUP
  ("\\e[r;cH", parameters left out where they are 1), CR, LF, BS, RI,
  CUU/CUD/CUF/CUB ("\\e[nA".."\\e[nD", n left out when 1), CHA
  ("\\e[cG"), VPA ("\\e[rd"), and a vertical and a horizontal one
  together; a gap of unchanged cells is printed over instead where that is
  cheaper than moving; a glyph in column 80 followed by one in column 1 of
  the next row costs no move (autowrap).
* Cells that become blank are printed as spaces, or erased with ECH
  ("\\e[nX") or EL ("\\e[K") where cheaper.
* Colours: the shortest SGR ("\\e[...m") from the colours in effect to those
  of the next glyph: only what differs, or a reset ("\\e[m", or an empty
  first parameter) and what the glyph needs.  Colours 0-7 as 30-37/40-47,
  8-15 as 90-97/100-107, the rest as 38;5;n/48;5;n; a blank needs only its
  background.
* The cursor: moved last to where the program leaves it when it shows;
  "\\e[?25l"/"\\e[?25h" (6 bytes) when it is hidden or shown.

No alternate screen, no keypad mode and no other terminal set-up is
counted: they draw nothing.
"""

from terminal import BOLD, DIM, ITALIC, UNDERLINE, BLINK, REVERSE, HIDDEN, VISIBLE_ON_BLANK

ATTR_ON = [(BOLD, "1"), (DIM, "2"), (ITALIC, "3"), (UNDERLINE, "4"), (BLINK, "5"),
           (REVERSE, "7"), (HIDDEN, "8")]
ATTR_OFF = [(ITALIC, "23"), (UNDERLINE, "24"), (BLINK, "25"), (REVERSE, "27"), (HIDDEN, "28")]


def _colour_param(index, base):
    if index is None:
        return str(base + 9)
    if index < 8:
        return str(base + index)
    if index < 16:
        return str(base + 60 + index - 8)
    return f"{base + 8};5;{index}"


def _attr_params(attrs):
    return [code for bit, code in ATTR_ON if attrs & bit]


def sgr_bytes(pen, fg, bg, attrs):
    """Bytes of the shortest SGR from pen (fg, bg, attrs) to the given one."""
    if pen == (fg, bg, attrs):
        return 0
    pfg, pbg, pattrs = pen
    # Only what differs.
    inc = []
    if pattrs & ~attrs & (BOLD | DIM):
        inc.append("22")
        inc += _attr_params(attrs & (BOLD | DIM))
    else:
        inc += _attr_params(attrs & ~pattrs & (BOLD | DIM))
    for bit, code in ATTR_OFF:
        if pattrs & bit and not attrs & bit:
            inc.append(code)
    inc += _attr_params(attrs & ~pattrs & ~(BOLD | DIM))
    if fg != pfg:
        inc.append(_colour_param(fg, 30))
    if bg != pbg:
        inc.append(_colour_param(bg, 40))
    best = 3 + len(";".join(inc))
    # A reset and then what is needed.
    need = _attr_params(attrs)
    if fg is not None:
        need.append(_colour_param(fg, 30))
    if bg is not None:
        need.append(_colour_param(bg, 40))
    reset = 3 + (1 + len(";".join(need)) if need else 0)
    return min(best, reset)


def _blank_pen(pen, bg):
    """The cheapest pen that prints a blank of background bg, and its cost."""
    pfg, pbg, pattrs = pen
    keep = (pfg, bg, pattrs & ~VISIBLE_ON_BLANK)
    cost_keep = sgr_bytes(pen, *keep)
    cost_reset = sgr_bytes(pen, None, bg, 0)
    if cost_reset < cost_keep:
        return (None, bg, 0), cost_reset
    return keep, cost_keep


def _is_blank(key):
    return key[0] == " " and key[1] is None and key[3] == 0


def _digits(n):
    return "" if n == 1 else str(n)


def _cup(x, y):
    if x == 0 and y == 0:
        return 3
    if x == 0:
        return 3 + len(str(y + 1))
    return 4 + len(_digits(y + 1) if y else "") + len(str(x + 1))


def move_bytes(cur, x, y, rows):
    """Cheapest move of the cursor from cur ((x, y, wrap_pending) or None)
    to (x, y)."""
    if cur is None:
        return _cup(x, y)
    cx, cy, wrap = cur
    if wrap and x == 0 and y == cy + 1 and y < rows:
        return 0
    if (cx, cy) == (x, y) and not wrap:
        return 0
    best = _cup(x, y)
    dy = y - cy
    if dy == 0:
        verticals = [0]
    elif dy > 0:
        verticals = [dy, 3 + len(_digits(dy)), 3 + len(str(y + 1))]
    else:
        verticals = [2 * -dy, 3 + len(_digits(-dy)), 3 + len(str(y + 1))]
    dx = x - cx
    if dx == 0 and not wrap:
        horizontals = [0]
    elif dx == 0:
        horizontals = [4]  # CUF 0 does nothing; CHA to the same column
    else:
        horizontals = [3 + len(_digits(x + 1)) if x else 3]  # CHA
        if x == 0:
            horizontals.append(1)  # CR
        else:
            horizontals.append(1 + 3 + len(_digits(x)))  # CR, CUF
        if dx > 0:
            horizontals.append(3 + len(_digits(dx)))
        else:
            horizontals += [-dx, 3 + len(_digits(-dx))]
    return min(best, min(verticals) + min(horizontals))


class _Drawing:
    def __init__(self, rows, cols, pen, cursor):
        self.rows, self.cols = rows, cols
        self.pen = pen
        self.cur = cursor  # (x, y, wrap pending) or None when unknown
        self.bytes = 0

    def move(self, x, y):
        self.bytes += move_bytes(self.cur, x, y, self.rows)
        self.cur = (x, y, False)

    def print_cell(self, key, x, y, probe=False):
        """Cost of printing key at the cursor (which stands at x, y)."""
        ch, fg, bg, attrs = key
        if _is_blank(key):
            pen, cost = _blank_pen(self.pen, bg)
            cost += 1
        else:
            pen = (fg, bg, attrs)
            cost = sgr_bytes(self.pen, *pen) + len(ch.encode("utf-8"))
        if not probe:
            self.pen = pen
            self.bytes += cost
            wrap = x == self.cols - 1
            self.cur = (x if wrap else x + 1, y, wrap)
        return cost

    def probe_run(self, keys, x, y):
        saved = (self.pen, self.cur, self.bytes)
        for i, key in enumerate(keys):
            self.print_cell(key, x + i, y)
        cost = self.bytes - saved[2]
        self.pen, self.cur, self.bytes = saved
        return cost

    def erase(self, key, count, to_end):
        """Erase count cells from the cursor to the blank key; the cursor stays."""
        pen, cost = _blank_pen(self.pen, key[2])
        self.pen = pen
        self.bytes += cost + (3 if to_end else 3 + len(_digits(count)))


def _draw_rows(before, after, d):
    rows, cols = len(after), len(after[0])
    for y in range(rows):
        changed = [x for x in range(cols) if after[y][x] != before[y][x]]
        if not changed:
            continue
        # Segments of changed cells, joined over gaps where printing the
        # unchanged cells again is cheaper than moving over them.
        segments = [[changed[0], changed[0]]]
        for x in changed[1:]:
            if x == segments[-1][1] + 1:
                segments[-1][1] = x
            else:
                segments.append([x, x])
        for start, end in segments:
            if d.cur is not None and d.cur[1] == y and not d.cur[2] and start > d.cur[0]:
                gap = list(after[y][d.cur[0]:start])
                hop = move_bytes(d.cur, start, y, rows)
                if d.probe_run(gap, d.cur[0], y) < hop:
                    for key in gap:
                        d.print_cell(key, d.cur[0], y)
            d.move(start, y)
            if _draw_segment(after[y], start, end, y, d):
                break  # the rest of the row is erased


def _draw_segment(row, start, end, y, d):
    """Draws row[start..end]; True when it erased the rest of the row."""
    cols = len(row)
    x = start
    while x <= end:
        key = row[x]
        if not _is_blank(key):
            d.print_cell(key, x, y)
            x += 1
            continue
        # A run of blanks of one background.
        run_end = x
        while run_end + 1 <= end and row[run_end + 1] == key:
            run_end += 1
        count = run_end - x + 1
        to_end = all(row[i] == key for i in range(x, cols))
        more = run_end < end
        spaces = d.probe_run([key] * count, x, y)
        erase = (3 if to_end else 3 + len(_digits(count))) + _blank_pen(d.pen, key[2])[1]
        if more and not to_end:
            erase += move_bytes((x, y, False), run_end + 1, y, d.rows)
        if erase < spaces:
            d.erase(key, count, to_end)
            d.cur = (x, y, False)
            if to_end:
                return True
            if more:
                d.move(run_end + 1, y)
        else:
            for i in range(count):
                d.print_cell(key, x + i, y)
        x = run_end + 1
    return False


def _finish(d, after_cursor, before_visible):
    if after_cursor is not None:
        d.move(after_cursor[0], after_cursor[1])
        if not before_visible:
            d.bytes += 6
    elif before_visible:
        d.bytes += 6


def least_frame(after_cells, after_cursor):
    """Least bytes that draw the screen on a terminal in an unknown state."""
    rows, cols = len(after_cells), len(after_cells[0])
    blanks = {}
    for row in after_cells:
        for key in row:
            if _is_blank(key):
                blanks[key[2]] = blanks.get(key[2], 0) + 1
    bg = max(blanks, key=blanks.get) if blanks else None
    blank = (" ", None, bg, 0)
    d = _Drawing(rows, cols, (None, None, 0), None)
    d.bytes = sgr_bytes((None, None, 0), None, bg, 0) + 4
    d.pen = (None, bg, 0)
    empty = tuple(tuple(blank for _ in range(cols)) for _ in range(rows))
    _draw_rows(empty, after_cells, d)
    # Whether the terminal showed its cursor is not known: count showing it
    # only when the frame hides it.
    _finish(d, after_cursor, True)
    return d.bytes


def least_change(before, after, pen=(None, None, 0), before_position=None):
    """Least bytes that turn the screen `before` into `after`; both are
    (cells, cursor) snapshots of terminal.Terminal, pen the colours in effect and
    before_position the cursor's (x, y) before, shown or not."""
    before_cells, before_cursor = before
    after_cells, after_cursor = after
    rows = len(after_cells)
    position = before_cursor or before_position
    cur = (position[0], position[1], False) if position else None
    d = _Drawing(rows, len(after_cells[0]), pen, cur)
    _draw_rows(before_cells, after_cells, d)
    _finish(d, after_cursor, before_cursor is not None)
    return min(d.bytes, least_frame(after_cells, after_cursor))


def changed_cells(before, after):
    return sum(1 for rb, ra in zip(before[0], after[0]) for a, b in zip(rb, ra) if a != b)
