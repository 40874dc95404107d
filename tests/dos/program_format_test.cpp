// Which files are DOS programs, by their first bytes and, for an MZ file,
// its header against the file; and the command tail DOS gives a program.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/dos_runner.h"
#include "dos/mz_header.h"
#include "dos/program_format.h"
#include "support/bytes.h"
#include "support/case_names.h"
#include "support/dos_program.h"
#include "support/fake_platform.h"

namespace zk {
namespace {

namespace fs = std::filesystem;
using dos_detail::is_loadable_mz;
using dos_detail::mz_header_fields;

using zk::testing::bytes;

// ---- Which files are DOS programs ---------------------------------------------

struct FormatCase {
  const char* name;
  // The whole content written to the file, so its length counts as well as its first bytes: 65280
  // bytes without a mark still pass as a COM image and 65281 do not, because 256 of a segment's
  // 65536 bytes go to the prefix DOS puts before the program.
  std::string start;  // the file's first bytes
  ProgramFormat format;
  // GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
  // bytes, which can run to more than 65000.
  friend void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }
};

class ProgramFormatOfFile : public ::testing::TestWithParam<FormatCase> {
 protected:
  testing::TemporaryDirectory directory;
};

// The file name has no extension, so the content alone can decide the result. The path is relative
// and works because the temporary directory is the current one during the test.
TEST_P(ProgramFormatOfFile, ComesFromItsFirstBytes) {
  directory.write("program", GetParam().start);
  EXPECT_EQ(program_format("./program"), GetParam().format);
}

// DOS runs a file without the MZ mark as a COM image, whatever it holds.
INSTANTIATE_TEST_SUITE_P(
    Files, ProgramFormatOfFile,
    ::testing::Values(FormatCase{"MzExecutable", testing::smallest_dos_program(), ProgramFormat::dos},
                      FormatCase{"ZmExecutable", "ZM" + testing::smallest_dos_program().substr(2), ProgramFormat::dos},
                      FormatCase{"MarkAlone", "MZ", ProgramFormat::unloadable},
                      FormatCase{"ZmAndSixtyZeros", "ZM" + std::string(60, '\0'), ProgramFormat::unloadable},
                      FormatCase{"Elf", "\x7F" "ELF\x02\x01", ProgramFormat::native},
                      FormatCase{"Script", "#!/bin/sh\n", ProgramFormat::native},
                      FormatCase{"ComImage", bytes({0xB4, 0x4C, 0xCD, 0x21}), ProgramFormat::dos},
                      FormatCase{"LowerCaseMarkIsACom", "mz\x90", ProgramFormat::dos},
                      FormatCase{"OneByteCom", "M", ProgramFormat::dos},
                      FormatCase{"LargestCom", std::string(65280, '\x90'), ProgramFormat::dos},
                      FormatCase{"ComTooBigForItsSegment", std::string(65281, '\x90'), ProgramFormat::unloadable},
                      FormatCase{"StartsWithZerosOnly", std::string(28, '\0') + "\xCD\x20", ProgramFormat::unloadable},
                      FormatCase{"ShortFileOfZeros", std::string(3, '\0'), ProgramFormat::unloadable},
                      FormatCase{"Empty", "", ProgramFormat::unloadable}),
    zk::testing::by_name<FormatCase>);

// ---- The MZ header against its file ------------------------------------------------

// The header's fields, as a linker writes them.
struct MzFields {
  // Bytes used in the last 512-byte page; 0 means that page is full. The smallest program needs
  // 37: the 32-byte header and five bytes of code.
  int last_page_bytes = 0;
  // Counts 512-byte pages with the header included. In the table 1279 pages still load, while
  // 1280, which make 655360 bytes or 640K, do not.
  int pages = 1;
  // Each entry takes four bytes, so the case with 4 entries from offset 28 needs 44 bytes of a
  // 37-byte file, and is still expected to load.
  int relocations = 0;
  // In units of 16 bytes, so 2 matches the 32 bytes that exe() writes. A case that sets 3 claims
  // 48 bytes, more than its 37-byte file has.
  int header_paragraphs = 2;
  int ip = 0;
  // Counted in paragraphs from the start of the loaded image and wrapping at 16 bits. 0xFFF0 is
  // therefore 16 paragraphs, or 256 bytes, before the image, and with an ip of 0x100 the entry is
  // the image's first byte.
  int cs = 0;
  int relocation_table = 0x1C;
};

// The low byte goes first, as the header stores its words: 0x0801 becomes 01 08. Bits above the
// sixteenth are dropped.
std::string word(int value) { return bytes({value & 0xFF, (value >> 8) & 0xFF}); }

// A 32-byte header with these fields and `body` after it.
std::string exe(const MzFields& f, std::string_view body) {
  // The order of these words is the header's layout, so none may be moved or left out. The mark
  // and 13 words make 28 bytes, which is why the relocation table's default offset is 0x1C.
  std::string header = "MZ" + word(f.last_page_bytes) + word(f.pages) + word(f.relocations) +
                       word(f.header_paragraphs) + word(0) + word(0xFFFF) + word(0) + word(0x100) +
                       word(0) + word(f.ip) + word(f.cs) + word(f.relocation_table) + word(0);
  // Four zeros fill the 28 bytes up to 32. The count is unsigned, so a header grown past 32 bytes
  // would make it wrap to a huge number.
  return header + std::string(32 - header.size(), '\0') + std::string(body);
}

// The length matters to the tables: 32 + 5 is the 37 that many cases give as last_page_bytes, and
// 38 is then one byte past the file.
const std::string five_bytes_of_code = bytes({0xB8, 0x00, 0x4C, 0xCD, 0x21});

// A PE file's DOS stub as Microsoft's and GRUB's tools write it: a whole
// small program that prints "This program cannot be run in DOS mode."
std::string pe_with_dos_stub() {
  std::string file = bytes({'M', 'Z', 0x90, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xB8, 0, 0, 0, 0, 0,
                            0, 0, 0x40, 0, 0, 0});
  // Zeros up to 0x3C, where a PE file keeps the offset of its PE header. The offset added next is
  // 0x80 and ends the first 64 bytes.
  file.resize(0x3C, '\0');
  file += bytes({0x80, 0, 0, 0});
  file += bytes({0x0E, 0x1F, 0xBA, 0x0E, 0x00, 0xB4, 0x09, 0xCD, 0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21});
  // DOS prints a string up to its "$", so that character must stay at the end.
  file += "This program cannot be run in DOS mode.\r\r\n$";
  // Code and text end before 0x80, so this pads and cuts nothing, and "PE" lands at the offset
  // stored at 0x3C. A longer text would be cut here.
  file.resize(0x80, '\0');
  file += "PE";
  file.resize(4096, '\0');
  return file;
}

// A Linux kernel with its EFI stub: "MZ", zeros, the PE header's offset.
std::string kernel_efi_stub() {
  // Two bytes of mark and 0x3A zeros reach 0x3C, where the offset 0x40 is stored, and "PE" follows
  // at just that place. The page count and the header length are thus both zero.
  std::string file = "MZ" + std::string(0x3A, '\0') + bytes({0x40, 0, 0, 0}) + "PE";
  // The file is far longer than any header, so its refusal cannot come from a lack of bytes.
  file.resize(8192, '\0');
  return file;
}

struct HeaderCase {
  const char* name;
  std::string file;
  bool loadable;
  friend void PrintTo(const HeaderCase& c, std::ostream* out) { *out << c.name; }
};

class MzHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(MzHeader, IsCheckedAgainstItsFile) {
  const std::string& file = GetParam().file;
  // The check gets the leading bytes and the file's size separately, and does not see the rest of
  // the file. For a shorter file substr gives what there is, so "MZ" alone arrives as two bytes.
  EXPECT_EQ(is_loadable_mz(std::string_view(file).substr(0, mz_header_fields), file.size()), GetParam().loadable);
}

// DOS's loader reads as many pages as the header says, whatever the file
// holds, and starts wherever CS:IP points: it fails only where the image
// finds no memory.
INSTANTIATE_TEST_SUITE_P(
    Headers, MzHeader,
    ::testing::Values(
        HeaderCase{"SmallestProgram", exe({.last_page_bytes = 37}, five_bytes_of_code), true},
        HeaderCase{"WholeLastPage", exe({.last_page_bytes = 0}, std::string(480, '\x90')), true},
        HeaderCase{"MoreAfterTheImage", exe({.last_page_bytes = 37}, five_bytes_of_code + "overlay data"), true},
        HeaderCase{"CutCopy", exe({.last_page_bytes = 0, .pages = 40}, five_bytes_of_code), true},
        HeaderCase{"LastPageBytesPastTheFile", exe({.last_page_bytes = 38}, five_bytes_of_code), true},
        HeaderCase{"LastPageBytesOverAPage", exe({.last_page_bytes = 513}, std::string(600, '\x90')), true},
        HeaderCase{"NoPagesLoadsOnePage", exe({.last_page_bytes = 37, .pages = 0}, five_bytes_of_code), true},
        HeaderCase{"ComToExeEntry", exe({.last_page_bytes = 37, .ip = 0x100, .cs = 0xFFF0}, five_bytes_of_code), true},
        HeaderCase{"EntryPastTheImage", exe({.last_page_bytes = 37, .ip = 5, .cs = 1}, five_bytes_of_code), true},
        HeaderCase{"RelocationsPastTheFile",
                   exe({.last_page_bytes = 37, .relocations = 4, .relocation_table = 0x1C}, five_bytes_of_code), true},
        HeaderCase{"PageCountPastOneMegabyteWraps", exe({.pages = 0x0801}, five_bytes_of_code), true},
        HeaderCase{"ImageThatJustFits640K", exe({.pages = 1279}, five_bytes_of_code), true},
        HeaderCase{"ImageOver640K", exe({.pages = 1280}, five_bytes_of_code), false},
        HeaderCase{"FileShorterThanItsHeader", exe({.last_page_bytes = 37, .header_paragraphs = 3}, five_bytes_of_code),
                   false},
        HeaderCase{"HeaderPastThePages", exe({.pages = 1, .header_paragraphs = 40}, std::string(700, '\x90')), false},
        HeaderCase{"MarkAlone", "MZ", false},
        HeaderCase{"SixByteHeader", bytes({'M', 'Z', 0x90, 0, 3, 0}), false},
        HeaderCase{"ZmAndSixtyZeros", "ZM" + std::string(60, '\0'), false},
        HeaderCase{"PeWithDosStub", pe_with_dos_stub(), true},
        HeaderCase{"KernelEfiStub", kernel_efi_stub(), false},
        HeaderCase{"OldKernelBootSector",
                   bytes({'M', 'Z', 0xEA, 0x07, 0x00, 0xC0, 0x07, 0x8E, 0xD8, 0x8E, 0xC0, 0x8E, 0xD0, 0x31, 0xE4,
                          0xFB, 0xFC, 0x31, 0xC0, 0xEB, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}) +
                       std::string(4096, '\0'),
                   false}),
    zk::testing::by_name<HeaderCase>);

// What spawnl handed to the DOS runner, caught instead of being run.
std::vector<std::string> dos_runs;
DosRunEnd catch_dos_run(std::string_view program, std::string_view tail) {
  // No separator is added, because a tail that is not empty starts with its own blank:
  // "ZANDORIK.EXE" and " -e x" give "ZANDORIK.EXE -e x". The strings are copied, as the views need
  // not outlive the call.
  dos_runs.push_back(std::string(program) + std::string(tail));
  return {0, true};
}

class DosRunnerCaught : public ::testing::Test {
 protected:
  // set_dos_runner returns the runner it replaces, so one call both installs the catcher and saves
  // what the destructor must put back.
  DosRunnerCaught() : previous_(set_dos_runner(catch_dos_run)) { dos_runs.clear(); }
  ~DosRunnerCaught() override { set_dos_runner(previous_); }

  testing::FakePlatform fake;
  testing::TemporaryDirectory directory;

 private:
  // Declared after the platform and the directory, so both exist before the runner is swapped.
  DosRunner previous_;
};

struct RunCase {
  const char* name;
  std::string file;
  friend void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }
};

// DosRunnerCaught is already a Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class WhatDosRuns : public DosRunnerCaught, public ::testing::WithParamInterface<RunCase> {};

TEST_P(WhatDosRuns, GoesToTheDosRunnerWithItsTail) {
  // Written in lower case and started in upper case, so the run also depends on the file being
  // found in any case.
  directory.write("zandorik.exe", GetParam().file);
  EXPECT_EQ(spawnl(P_WAIT, "ZANDORIK.EXE", {"ZANDORIK.EXE", "-e", "x"}), 0);
  EXPECT_EQ(dos_runs, std::vector<std::string>{"ZANDORIK.EXE -e x"});
  EXPECT_TRUE(fake.clock.sleeps.empty()) << "nothing said";
}

// The name ending in .exe does not decide: a COM image under it is run too. CutCopy claims 40
// pages, or 20480 bytes, in a file of 37, and still reaches the runner.
INSTANTIATE_TEST_SUITE_P(
    Programs, WhatDosRuns,
    ::testing::Values(RunCase{"Exe", testing::smallest_dos_program()},
                      RunCase{"ComImageNamedExe", bytes({0xB8, 0x00, 0x4C, 0xCD, 0x21})},
                      RunCase{"ComToExeHeader", exe({.last_page_bytes = 37, .ip = 0x100, .cs = 0xFFF0}, five_bytes_of_code)},
                      RunCase{"CutCopy", exe({.last_page_bytes = 0, .pages = 40}, five_bytes_of_code)}),
    zk::testing::by_name<RunCase>);

// A file DOS cannot load is -1 at once, nothing is run, and the user reads
// why on row 25 for 3 seconds.
TEST_F(DosRunnerCaught, NeverSeesAFileDosCannotLoadAndSaysSo) {
  // The first element is spelled as std::string because a braced list in a range-for needs
  // elements of one type.
  for (const std::string& start : {std::string("MZ"), "ZM" + std::string(60, '\0'), kernel_efi_stub(),
                                   std::string(65281, '\x90')}) {
    directory.write("zandorik.exe", start);
    EXPECT_EQ(spawnl(P_WAIT, "zandorik.exe", {"zandorik.exe"}), -1);
  }
  EXPECT_TRUE(dos_runs.empty());
  // One picture for each of the four files, so no refusal goes by without its message.
  ASSERT_EQ(fake.clock.pictures.size(), 4u);
  const std::string message = "zandorik.exe is not a program DOS can load";
  EXPECT_EQ(fake.clock.pictures.back().text_at(1, 25, static_cast<int>(message.size())), message);
  // The pictures hold the screen during the wait; this looks at it afterwards, when the row must
  // be blank again.
  EXPECT_EQ(fake.screen().text_at(1, 25, static_cast<int>(message.size())), std::string(message.size(), ' '));
}

TEST_F(DosRunnerCaught, AFileThatIsNotExecutableIsSaidSo) {
  directory.write("vindrel.exe", "#!/bin/sh\nexit 0\n");
  ::chmod("vindrel.exe", 0644);
  // A "#!" script counts as native, so here the missing execute permission decides, and the
  // message differs from the one for files DOS cannot load.
  EXPECT_EQ(spawnl(P_WAIT, "vindrel.exe", {"vindrel.exe"}), -1);
  ASSERT_EQ(fake.clock.pictures.size(), 1u);
  EXPECT_EQ(fake.clock.pictures.front().text_at(1, 25, 29), "vindrel.exe is not executable");
}

TEST(DosProgramWithoutARunner, GivesMinusOne) {
  testing::FakePlatform fake;
  testing::TemporaryDirectory directory;
  directory.write("zandorik.exe", testing::smallest_dos_program());
  DosRunner previous = set_dos_runner(nullptr);
  // EXPECT and not ASSERT, so that a failure still reaches the line that restores the runner for
  // later tests.
  EXPECT_EQ(spawnl(P_WAIT, "zandorik.exe", {"zandorik.exe"}), -1);
  set_dos_runner(previous);
}

TEST(ProgramFormat, OfAFileThatCannotBeReadIsUnloadable) {
  testing::TemporaryDirectory directory;
  EXPECT_EQ(program_format("./missing"), ProgramFormat::unloadable);
  // Unlike a missing file, a folder can be opened for reading on Linux, and it is the read that
  // fails.
  fs::create_directory("folder");
  EXPECT_EQ(program_format("./folder"), ProgramFormat::unloadable);
}

// ---- The command tail ------------------------------------------------------------

struct TailCase {
  const char* name;
  std::vector<std::string> args;  // argument 0 first
  std::string tail;
  friend void PrintTo(const TailCase& c, std::ostream* out) { *out << c.name; }
};

class CommandTail : public ::testing::TestWithParam<TailCase> {};

TEST_P(CommandTail, IsEachArgumentAfterABlank) {
  // spawnl's arguments come as a braced list: one call for each length.
  const std::vector<std::string>& a = GetParam().args;
  // Without this a row with no arguments would fall to the default branch and read a[3] past the
  // end of the vector.
  ASSERT_TRUE(a.size() >= 1 && a.size() <= 4) << "a table row this test cannot pass on";
  std::string tail;
  switch (a.size()) {
    case 1: tail = dos_command_tail({a[0]}); break;
    case 2: tail = dos_command_tail({a[0], a[1]}); break;
    case 3: tail = dos_command_tail({a[0], a[1], a[2]}); break;
    default: tail = dos_command_tail({a[0], a[1], a[2], a[3]}); break;
  }
  EXPECT_EQ(tail, GetParam().tail);
}

// With its leading blank this makes a tail of 126 characters, the longest the table accepts. One
// more x makes 127, and the argument is dropped whole, not cut.
const std::string long_125(125, 'x');
const std::string long_126(126, 'x');

// The tail ends at the first empty argument or the first that does not fit, and nothing after it
// is added. In the last row " ab" takes 3 characters and the next argument needs 126 more, so "c"
// is left out although it would fit.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandTail,
    ::testing::Values(
        TailCase{"NoArgument", {"vindrel.exe"}, ""},
        TailCase{"OneArgument", {"kalvimo.exe", "C:\\ZANDORIK\\ZANSTATS"}, " C:\\ZANDORIK\\ZANSTATS"},
        TailCase{"BlanksInsideKept", {"zandorik.exe", "-e -f  -u"}, " -e -f  -u"},
        TailCase{"EmptyArgumentEndsTheList", {"kalvimo.exe", "", "more"}, ""},
        TailCase{"AfterAnEmptyOneNothing", {"p", "a", "", "b"}, " a"},
        TailCase{"FillsDosLimit", {"p", long_125}, " " + long_125},
        TailCase{"LoneLongerOneDropped", {"p", long_126}, ""},
        TailCase{"OneThatDoesNotFitEndsTheTail", {"p", "ab", long_125, "c"}, " ab"}),
    zk::testing::by_name<TailCase>);

}  // namespace
}  // namespace zk
