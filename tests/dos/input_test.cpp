/*
 * Checks how gets builds a line, from keys typed on an emulated 80 by 25 screen or from redirected
 * bytes, and how sscanf and toupper treat text. The gets tests queue their keys in a fake platform
 * first and then call gets, so a read never waits. They compare what it returned with what it left
 * behind: screen cells, cursor, bells, unread keys and the lines_ended flag that one read leaves
 * for later ones. The scanning tests need no platform and run from tables of text, result and
 * target value.
 */
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

#include "dos/dos.h"
#include "screen/console.h"
#include "support/case_names.h"
#include "support/fake_platform.h"
#include "support/utf8_locale.h"

namespace zk {
namespace {

using namespace std::string_literals;

// Counts repeats of the text, not bytes: 130 times a two-byte character gives 260 bytes. Zero or
// fewer repeats give an empty string.
std::string repeated(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// ---- gets at the keyboard ------------------------------------------------------

class GetsTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so queued keys and screen contents start afresh. The
  // console calls don't name this object, yet their effects are read back through it.
  testing::FakePlatform fake;
  Screen& screen() { return fake.screen(); }
  // A prompt like the program's: the echo starts at column 4 of row 3.
  void prompt() {
    // Column comes first and both count from 1, so the three characters of the prompt fill columns
    // 1 to 3.
    gotoxy(1, 3);
    cprintf("-> ");
  }
};

// The length of `shown` also sets how many cells are compared. Its trailing blanks prove that
// erased echo is gone: after "abc", two backspaces and "X", the cells read "aX" and two blanks.
struct EditCase {
  const char* name;
  // A std::string because a function key arrives as a zero byte and a second byte. Cases holding
  // one need the s suffix, or the text would stop at the zero.
  std::string keys;
  std::string line;   // what gets returns
  std::string shown;  // row 3 from column 4, as many cells as this holds
  friend void PrintTo(const EditCase& edit, std::ostream* out) { *out << edit.name; }
};

// The code-page-437 bytes of `length` cells from (column, row).
std::string glyphs_at(const Screen& screen, int column, int row, std::size_t length) {
  // The loop runs until enough bytes are gathered and stays on one row, so column + length - 1
  // must not pass column 80.
  std::string glyphs;
  for (int c = column; glyphs.size() < length; ++c) {
    glyphs += static_cast<char>(screen.cell(c, row).glyph);
  }
  return glyphs;
}

// Takes WithParamInterface rather than TestWithParam, since GetsTest already derives from
// ::testing::Test and a second such base would clash.
class LineEditing : public GetsTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(LineEditing, GivesTheLineAndLeavesItsEchoOnTheScreen) {
  const EditCase& edit = GetParam();
  prompt();
  fake.keys.type(edit.keys);
  std::optional<std::string> line = gets();
  // Must be an ASSERT: the next check dereferences the optional.
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(*line, edit.line);
  EXPECT_EQ(glyphs_at(screen(), 4, 3, edit.shown.size()), edit.shown);
  // Enter puts the cursor at the start of the next row. Row 4 is right just for echoes that fit on
  // row 3, as those of the table do.
  EXPECT_EQ(screen().cursor_column(), 1);
  EXPECT_EQ(screen().cursor_row(), 4);
  EXPECT_TRUE(fake.keys.empty());
  EXPECT_FALSE(platform().lines_ended);
}

// Some literals are split, as in "\x1b" "e", because a hex escape takes in every hex digit that
// follows. In the function key case the bytes after the zeros, ";" and "H", vanish along with
// them, leaving "abc".
INSTANTIATE_TEST_SUITE_P(
    Keys, LineEditing,
    ::testing::Values(
        EditCase{"Plain", "abc\r", "abc", "abc "},
        EditCase{"Empty", "\r", "", "   "},
        EditCase{"BlanksKept", "  e x\r", "  e x", "  e x "},
        EditCase{"BackspaceErasesItsEcho", "abc\b\bX\r", "aX", "aX  "},
        EditCase{"BackspaceOnNothing", "\b\bab\r", "ab", "ab "},
        // The terminal's Delete comes as 8; a 127 is "⌂" typed.
        EditCase{"HouseGlyphIsACharacter", "ab\x7f\r", "ab\x7f", "ab\x7f "},
        EditCase{"HouseGlyphErasedByBackspace", "\x7f\x7f\b\r", "\x7f", "\x7f  "},
        EditCase{"EscClearsTheLine", "wrong\x1bok\r", "ok", "ok    "},
        EditCase{"EscOnNothing", "\x1b" "e\r", "e", "e "},
        EditCase{"OtherControlKeysIgnored", "a\x01\x02\x07\x0a\x0b\x1f" "b\r", "ab", "ab "},
        EditCase{"TabTakenShownAsBlank", "a\tb\r", "a\tb", "a b "},
        EditCase{"FunctionKeyIgnoredWhole", "a\0;b\0Hc\r"s, "abc", "abc "},
        EditCase{"CodePage437Character", "caf\x82\r", "caf\x82", "caf\x82 "}),
    zk::testing::by_name<EditCase>);

TEST_F(GetsTest, TakesAt126CharactersAndBeepsPastThem) {
  prompt();
  fake.keys.type(std::string(130, 'x') + "\r");
  std::optional<std::string> line = gets();
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, std::string(dos_line_limit, 'x'));
  // 130 keys less the 126 taken leaves 4 refused, with one bell for each.
  EXPECT_EQ(screen().bells(), 4u);
  // 77 characters fill row 3 from column 4, the other 49 start row 4.
  EXPECT_EQ(screen().text_at(4, 3, 77), std::string(77, 'x'));
  // Compares one cell past the 49, so an echo of a refused key would show up here.
  EXPECT_EQ(screen().text_at(1, 4, 50), std::string(49, 'x') + " ");
  EXPECT_EQ(screen().cursor_column(), 1);
  EXPECT_EQ(screen().cursor_row(), 5);
}

TEST_F(GetsTest, RoomFreedByBackspaceCanBeTypedAgain) {
  prompt();
  // The 127th "x" is refused with the one bell, the backspace removes the 126th, and "y" takes its
  // place without a second bell.
  fake.keys.type(std::string(127, 'x') + "\by\r");
  EXPECT_EQ(gets(), std::string(125, 'x') + "y");
  EXPECT_EQ(screen().bells(), 1u);
}

TEST_F(GetsTest, BackspaceFollowsAnEchoBackAcrossTheWrap) {
  gotoxy(78, 3);
  // "abc" fills columns 78 to 80 and "d" lands on row 4. The first backspace erases "d", the
  // second has to step back to column 80 of row 3 to erase "c".
  fake.keys.type("abcd\b\bZ\r");
  EXPECT_EQ(gets(), "abZ");
  EXPECT_EQ(screen().text_at(78, 3, 3), "abZ");
  EXPECT_EQ(screen().cell(1, 4).glyph, ' ');
  // "Z" in column 80 put the cursor on row 4; Enter goes one row further.
  EXPECT_EQ(screen().cursor_column(), 1);
  EXPECT_EQ(screen().cursor_row(), 5);
}

TEST_F(GetsTest, EchoThatScrollsTheScreenIsStillErasedWhereItWent) {
  gotoxy(79, 25);
  // The three calls queue a single run of keys. The backspace erases "c" at the start of row 25;
  // Esc must then find "a" and "b" on row 24, one row above where they were typed.
  fake.keys.type("abc\b");
  fake.keys.type("\x1b");
  fake.keys.type("k\r");
  EXPECT_EQ(gets(), "k");
  // "b" in the bottom-right cell scrolled the line up to row 24.
  EXPECT_EQ(screen().text_at(79, 24, 2), "k ");
  // A fully blank row shows that "c" was erased. Enter then moves from row 24 to 25 without
  // another scroll.
  EXPECT_EQ(screen().row_text(25), std::string(80, ' '));
  EXPECT_EQ(screen().cursor_column(), 1);
  EXPECT_EQ(screen().cursor_row(), 25);
}

TEST_F(GetsTest, EnterOnTheLastRowScrolls) {
  gotoxy(1, 25);
  cprintf("-> ");
  fake.keys.type("last\r");
  EXPECT_EQ(gets(), "last");
  // Enter on row 25 moves the text up instead of the cursor down, so the prompt and its answer are
  // found on row 24.
  EXPECT_EQ(screen().text_at(1, 24, 7), "-> last");
  EXPECT_EQ(screen().cursor_row(), 25);
  EXPECT_EQ(screen().cursor_column(), 1);
}

TEST_F(GetsTest, CtrlZEndsInputForEveryLaterLineButNotForKeys) {
  prompt();
  fake.keys.type("\x1a" "more\r");
  EXPECT_EQ(gets(), std::nullopt);
  EXPECT_EQ(screen().text_at(4, 3, 3), "^Z ");
  EXPECT_EQ(screen().cursor_column(), 1);
  EXPECT_EQ(screen().cursor_row(), 4);
  EXPECT_TRUE(platform().lines_ended);

  // This read is stopped by the lines_ended flag that the first one set, before it looks at the
  // queue.
  EXPECT_EQ(gets(), std::nullopt);
  EXPECT_EQ(fake.keys.pending(), 5u);  // later line reads take no keys
  EXPECT_EQ(getch(), 'm');
  // Separate from lines_ended: "ore" and Enter still wait here, so key input has not ended.
  EXPECT_FALSE(input_ended());
}

// A line is what Enter ends: text that Ctrl-Z cuts short stays on the
// screen, but no caller takes it for a line the user gave.
TEST_F(GetsTest, TextTypedBeforeCtrlZIsNoLine) {
  prompt();
  fake.keys.type("ab\x1a" "cd\r");
  EXPECT_EQ(gets(), std::nullopt);
  EXPECT_EQ(screen().text_at(4, 3, 5), "ab^Z ");
  EXPECT_EQ(screen().cursor_column(), 1);
  EXPECT_EQ(screen().cursor_row(), 4);
  EXPECT_TRUE(platform().lines_ended);
  EXPECT_EQ(gets(), std::nullopt);
  EXPECT_EQ(fake.keys.pending(), 3u);
}

TEST_F(GetsTest, CtrlCBreaksOffTheProgram) {
  prompt();
  fake.keys.type("ab\x03" "cd\r");
  // The fake platform throws ProgramEnded in place of ending the process, which lets the test look
  // at the screen afterwards. FAIL catches a gets that returns normally.
  try {
    gets();
    FAIL() << "Ctrl-C did not end the program";
  } catch (const testing::ProgramEnded& ended) {
    EXPECT_EQ(ended.status, 130);
  }
  // The mark is shown and the row ended before the program is, so whatever is printed next starts
  // on a row of its own.
  EXPECT_EQ(screen().text_at(4, 3, 5), "ab^C ");
  EXPECT_EQ(screen().cursor_column(), 1);
  EXPECT_EQ(screen().cursor_row(), 4);
  EXPECT_EQ(fake.keys.pending(), 3u);
}

// The half-typed line is still shown, ended on the screen as Enter would.
TEST_F(GetsTest, KeysEndingMidLineGiveNoLine) {
  prompt();
  fake.keys.type("half");
  EXPECT_EQ(gets(), std::nullopt);
  EXPECT_EQ(screen().text_at(1, 3, 8), "-> half ");
  EXPECT_EQ(screen().cursor_column(), 1);
  EXPECT_EQ(screen().cursor_row(), 4);
  EXPECT_TRUE(platform().lines_ended);
  EXPECT_EQ(gets(), std::nullopt);
}

TEST_F(GetsTest, KeysEndingOnAnEmptyLineGiveNothing) {
  prompt();
  EXPECT_EQ(gets(), std::nullopt);
  // With nothing typed there is no echo to finish, so the cursor stays right after the prompt. A
  // half-typed line or a Ctrl-Z moves it to the next row.
  EXPECT_EQ(screen().cursor_column(), 4);
  EXPECT_EQ(screen().cursor_row(), 3);
}

TEST_F(GetsTest, KeysEndingInsideAFunctionKeyGiveNoLine) {
  prompt();
  // The zero opens a two-byte key whose second byte never comes. The s suffix keeps that zero in
  // the string.
  fake.keys.type("ab\0"s);
  EXPECT_EQ(gets(), std::nullopt);
  EXPECT_EQ(screen().text_at(4, 3, 3), "ab ");
  EXPECT_EQ(screen().cursor_row(), 4);
  EXPECT_TRUE(platform().lines_ended);
}

TEST_F(GetsTest, LinesEndedBeforeGivesNothingAndReadsNoKey) {
  platform().lines_ended = true;
  fake.keys.type("x\r");
  EXPECT_EQ(gets(), std::nullopt);
  EXPECT_EQ(fake.keys.pending(), 2u);
}

// ---- gets from redirected input ---------------------------------------------------

class RedirectedGetsTest : public GetsTest {
 protected:
  // Set in the constructor so that gets takes the redirected path from the first read of each
  // test.
  RedirectedGetsTest() { fake.keys.set_interactive(false); }
};

TEST_F(RedirectedGetsTest, ReadsLinesAsTheyStandAndShowsThemAsTyped) {
  // Covers both line ends, "\r\n" and "\n", and an empty line between two others. Leading blanks
  // belong to the line.
  fake.keys.type("first\r\n  second word\n\nlast\nend\x1aunread");
  prompt();
  EXPECT_EQ(gets(), "first");
  cprintf("-> ");
  EXPECT_EQ(gets(), "  second word");
  EXPECT_EQ(gets(), "");
  EXPECT_EQ(gets(), "last");
  EXPECT_EQ(gets(), std::nullopt);  // "end" has no line end before the Ctrl-Z
  // Ends at once because of lines_ended; the six bytes of "unread" stay queued.
  EXPECT_EQ(gets(), std::nullopt);
  EXPECT_TRUE(platform().lines_ended);
  EXPECT_EQ(screen().text_at(1, 3, 9), "-> first ");
  EXPECT_EQ(screen().text_at(1, 4, 17), "->   second word ");
  EXPECT_EQ(screen().row_text(5), std::string(80, ' '));
  EXPECT_EQ(screen().text_at(1, 6, 5), "last ");
  // Unlike at the keyboard, the Ctrl-Z leaves no "^Z" behind the text.
  EXPECT_EQ(screen().text_at(1, 7, 4), "end ");
  EXPECT_EQ(screen().cursor_row(), 8);
  EXPECT_EQ(fake.keys.pending(), 6u);  // what follows Ctrl-Z stays for key reads
}

TEST_F(RedirectedGetsTest, KeepsRoomFor126AndDropsTheRestOfTheLine) {
  // The 74 characters past the limit are read and discarded up to the line end. Left in the queue,
  // they would come back as the next line. No bell sounds for them, as it would for typed keys.
  fake.keys.type(std::string(200, 'y') + "\nnext\n");
  EXPECT_EQ(gets(), std::string(dos_line_limit, 'y'));
  EXPECT_EQ(gets(), "next");
  EXPECT_EQ(screen().bells(), 0u);
}

TEST_F(RedirectedGetsTest, ControlBytesAreDroppedTabsKept) {
  // A zero byte is dropped alone here: the "d" after it is kept, whereas at the keyboard the pair
  // would be one function key.
  fake.keys.type("a\x07" "b\x08" "c\x1b\x7f\0d\te\n"s);
  EXPECT_EQ(gets(), "abcd\te");
  EXPECT_EQ(screen().bells(), 0u);
  EXPECT_EQ(screen().text_at(1, 1, 7), "abcd e ");
}

// Redirected text is in the locale's character set; the line holds code
// page 437, as a typed one does.
struct LocaleLineCase {
  const char* name;
  // Without its line end, which the test appends.
  std::string input;
  std::string line;
  friend void PrintTo(const LocaleLineCase& c, std::ostream* out) { *out << c.name; }
};

class RedirectedUtf8Lines : public RedirectedGetsTest,
                            public ::testing::WithParamInterface<LocaleLineCase> {};

TEST_P(RedirectedUtf8Lines, ComeInCodePage437) {
  testing::Utf8Locale utf8;
  // The expected lines hold only in a UTF-8 locale, so the test stops if none took effect.
  ASSERT_TRUE(utf8.active());
  // The second line shows that a sequence cut short by the line end does not swallow that line end
  // or the text after it.
  fake.keys.type(GetParam().input + "\nnext\n");
  EXPECT_EQ(gets(), GetParam().line);
  EXPECT_EQ(gets(), "next");
}

INSTANTIATE_TEST_SUITE_P(
    Text, RedirectedUtf8Lines,
    ::testing::Values(
        LocaleLineCase{"Ascii", "/home/anna/stats", "/home/anna/stats"},
        LocaleLineCase{"UmlautIsOneCharacter", "/home/j\xC3\xBCrgen/stats", "/home/j\x81rgen/stats"},
        LocaleLineCase{"HouseGlyph", "\xE2\x8C\x82", "\x7f"},
        LocaleLineCase{"NoSuchGlyph", "a\xE2\x82\xAC" "b", "a?b"},
        LocaleLineCase{"StrayContinuationByte", "a\x80" "b", "a?b"},
        LocaleLineCase{"SurrogateIsNoCharacter", "a\xED\xA0\x80" "b", "a???b"},
        LocaleLineCase{"CutShortByALetter", "a\xC3" "b", "a?b"},
        LocaleLineCase{"CutShortByTheLineEnd", "a\xE2\x8C", "a??"},
        LocaleLineCase{"CutShortByAControlByte", "a\xC3\x07" "b", "a?b"},
        LocaleLineCase{"TabKept", "a\tb", "a\tb"},
        LocaleLineCase{"DelDropped", "a\x7f" "b", "ab"},
        LocaleLineCase{"RoomCountsCharacters", repeated("\xC3\xBC", 130), std::string(126, '\x81')}),
    zk::testing::by_name<LocaleLineCase>);

// Outside a UTF-8 locale the bytes are the menu's own, as they stand.
TEST_F(RedirectedGetsTest, OtherLocalesGiveTheBytesAsTheyStand) {
  // No Utf8Locale is set up here, so the last two bytes stay two characters instead of becoming
  // one.
  fake.keys.type("j\x81rgen \xC3\xBC\n");
  EXPECT_EQ(gets(), "j\x81rgen \xC3\xBC");
}

// A last line without its line end is no line, as for the shell's read.
TEST_F(RedirectedGetsTest, InputEndingWithoutALineEndGivesNoLastLine) {
  fake.keys.type("whole\ntail");
  EXPECT_EQ(gets(), "whole");
  EXPECT_EQ(gets(), std::nullopt);
  EXPECT_EQ(screen().text_at(1, 2, 5), "tail ");
  // "whole" took row 1 and "tail" row 2. The unfinished row is still ended, though its text is not
  // returned.
  EXPECT_EQ(screen().cursor_row(), 3);
  EXPECT_TRUE(platform().lines_ended);
  EXPECT_EQ(gets(), std::nullopt);
}

TEST_F(RedirectedGetsTest, EmptyInputGivesNothing) {
  EXPECT_EQ(gets(), std::nullopt);
  EXPECT_TRUE(platform().lines_ended);
  // Unlike after a Ctrl-Z with keys behind it, nothing is left for key reads either.
  EXPECT_TRUE(input_ended());
}

// ---- sscanf "%i" ---------------------------------------------------------------------

struct NumberCase {
  std::string text;
  // 1 when a number was read, 0 when the text starts with something else, -1 when it ends before
  // anything but white space.
  int result;
  long long number;  // what the target holds afterwards (it starts at -777)
  friend void PrintTo(const NumberCase& c, std::ostream* out) { *out << testing::shown(c.text); }
};

// A scanned row's test name, made of the text it scans.
template <typename Row>
std::string by_text(const ::testing::TestParamInfo<Row>& info) {
  // gtest wants unique names of letters, digits and underscores, which texts such as "-" and "+"
  // can't supply by themselves; hence the index as well.
  return testing::case_name(info.param.text, info.index);
}

class ScanNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ScanNumber, ReadsTheNumberAtTheStart) {
  const NumberCase& scan = GetParam();
  // No case scans to -777, so finding it afterwards means the target was left alone.
  long long number = -777;
  EXPECT_EQ(sscanf(scan.text, "%i", number), scan.result) << '"' << scan.text << '"';
  EXPECT_EQ(number, scan.number) << '"' << scan.text << '"';
}

// The prefix picks the base: "017" is 1 * 8 + 7 = 15, while "08" stops at the 8, no octal digit,
// and gives 0. "0x" without a hex digit still counts as the number 0. Values past long long stick
// at its limits. A sign needs its digit directly behind it, so "- 7" fails. A zero byte ends the
// text: "4\0" "5" reads 4, and with the zero in front the text counts as empty.
INSTANTIATE_TEST_SUITE_P(
    Answers, ScanNumber,
    ::testing::Values(NumberCase{"0", 1, 0}, NumberCase{"15", 1, 15}, NumberCase{"0xF", 1, 15},
                      NumberCase{"0XF", 1, 15}, NumberCase{"0xf", 1, 15},
                      NumberCase{"017", 1, 15}, NumberCase{"08", 1, 0}, NumberCase{"09", 1, 0},
                      NumberCase{"+7", 1, 7}, NumberCase{"-1", 1, -1},
                      NumberCase{"-0x10", 1, -16}, NumberCase{"+010", 1, 8},
                      NumberCase{" 7 8", 1, 7}, NumberCase{"\t\r\n\v\f12", 1, 12},
                      NumberCase{"12abc", 1, 12}, NumberCase{"16", 1, 16},
                      NumberCase{"0x", 1, 0}, NumberCase{"0xg", 1, 0}, NumberCase{"0x 5", 1, 0},
                      NumberCase{"65536", 1, 65536}, NumberCase{"65551", 1, 65551},
                      NumberCase{"-65536", 1, -65536}, NumberCase{"0x10000", 1, 65536},
                      NumberCase{"9223372036854775807", 1, LLONG_MAX},
                      NumberCase{"9223372036854775808", 1, LLONG_MAX},
                      NumberCase{"99999999999999999999999999", 1, LLONG_MAX},
                      NumberCase{"0xFFFFFFFFFFFFFFFFFFFF", 1, LLONG_MAX},
                      NumberCase{"-9223372036854775808", 1, LLONG_MIN},
                      NumberCase{"-99999999999999999999999999", 1, LLONG_MIN},
                      NumberCase{"blue", 0, -777}, NumberCase{"-", 0, -777},
                      NumberCase{"+", 0, -777}, NumberCase{"- 7", 0, -777},
                      NumberCase{"x7", 0, -777}, NumberCase{"", -1, -777},
                      NumberCase{"   ", -1, -777}, NumberCase{" \t\r\n\v\f", -1, -777},
                      NumberCase{"\0" "5"s, -1, -777}, NumberCase{"4\0" "5"s, 1, 4}),
    by_text<NumberCase>);

TEST(ScanFormat, AnotherFormatScansNothing) {
  long long number = 3;
  std::string word = "kept";
  // Both texts would suit their formats, so the 0 comes from the format alone, and the targets
  // must keep their values.
  EXPECT_EQ(sscanf("12", "%d", number), 0);
  EXPECT_EQ(sscanf("abc", "%c", word), 0);
  EXPECT_EQ(number, 3);
  EXPECT_EQ(word, "kept");
}

// ---- sscanf "%s" ---------------------------------------------------------------------

struct WordCase {
  std::string text;
  // 1 or -1 in this table: any character other than white space starts a word, so a mismatch
  // doesn't arise.
  int result;
  std::string word;  // the target starts as "old"
  friend void PrintTo(const WordCase& c, std::ostream* out) { *out << testing::shown(c.text); }
};

class ScanWord : public ::testing::TestWithParam<WordCase> {};

TEST_P(ScanWord, CopiesTheFirstWord) {
  const WordCase& scan = GetParam();
  std::string word = "old";
  EXPECT_EQ(sscanf(scan.text, "%s", word), scan.result) << '"' << scan.text << '"';
  EXPECT_EQ(word, scan.word);
}

// A word ends at white space or a zero byte; punctuation, backslashes and bytes above 127 belong
// to it. The 10000-character word shows that the 126-character limit of gets does not apply here.
INSTANTIATE_TEST_SUITE_P(
    Answers, ScanWord,
    ::testing::Values(WordCase{"word", 1, "word"}, WordCase{"  two words", 1, "two"},
                      WordCase{"a:\\stats more", 1, "a:\\stats"},
                      WordCase{"\tx\ty", 1, "x"}, WordCase{"\r\n\v\fend\f", 1, "end"},
                      WordCase{"Case Kept", 1, "Case"}, WordCase{"caf\x82!", 1, "caf\x82!"},
                      WordCase{"", -1, "old"}, WordCase{"   ", -1, "old"},
                      WordCase{" \t\r\n\v\f", -1, "old"}, WordCase{"ab\0cd"s, 1, "ab"},
                      WordCase{std::string(10000, 'k'), 1, std::string(10000, 'k')}),
    by_text<WordCase>);

// ---- toupper ------------------------------------------------------------------------

TEST(ToUpper, OnlyLatinSmallLettersChange) {
  // Counts in an int, since a char could never reach 256 and the loop would not end.
  for (int code = 0; code < 256; ++code) {
    char c = static_cast<char>(code);
    // Small letters lie 32 above their capitals, so 'a', 97, becomes 65. Codes from 128 up, which
    // turn negative where char is signed, must come back unchanged, accented letters of code page
    // 437 included.
    char expected = code >= 'a' && code <= 'z' ? static_cast<char>(code - 32) : c;
    EXPECT_EQ(toupper(c), expected) << code;
  }
}

}  // namespace
}  // namespace zk
