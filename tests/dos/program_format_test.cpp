// Which files are DOS programs, by their first bytes and, for an MZ file,
// its header against the file; and the command tail DOS gives a program.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/mz_header.h"
#include "dos/program_format.h"
#include "support/scoped_environment.h"
#include "support/case_names.h"
#include "support/dos_program.h"
#include "support/fake_platform.h"

namespace zk {
namespace {

namespace fs = std::filesystem;
using dos_detail::is_loadable_mz;
using dos_detail::mz_header_fields;
using dos_test::ScopedEnvironment;

std::string bytes(std::initializer_list<int> values) {
  std::string text;
  for (int value : values) text += static_cast<char>(value);
  return text;
}

// ---- Which files are DOS programs ---------------------------------------------

struct FormatCase {
  const char* name;
  std::string start;  // the file's first bytes
  ProgramFormat format;
  friend void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }
};

class ProgramFormatOfFile : public ::testing::TestWithParam<FormatCase> {
 protected:
  testing::TemporaryDirectory directory;
};

TEST_P(ProgramFormatOfFile, ComesFromItsFirstBytes) {
  directory.write("program", GetParam().start);
  EXPECT_EQ(program_format("./program"), GetParam().format);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ProgramFormatOfFile,
    ::testing::Values(FormatCase{"MzExecutable", testing::smallest_dos_program(), ProgramFormat::dos},
                      FormatCase{"ZmExecutable", "ZM" + testing::smallest_dos_program().substr(2), ProgramFormat::dos},
                      FormatCase{"MarkAlone", "MZ", ProgramFormat::unloadable},
                      FormatCase{"ZmAndSixtyZeros", "ZM" + std::string(60, '\0'), ProgramFormat::unloadable},
                      FormatCase{"LowerCaseMark", "mz\x90", ProgramFormat::unloadable},
                      FormatCase{"Elf", "\x7F" "ELF\x02\x01", ProgramFormat::native},
                      FormatCase{"Script", "#!/bin/sh\n", ProgramFormat::native},
                      FormatCase{"ComFileBytes", bytes({0xB4, 0x4C, 0xCD, 0x21}),
                                 ProgramFormat::unloadable},
                      FormatCase{"OneByte", "M", ProgramFormat::unloadable},
                      FormatCase{"Empty", "", ProgramFormat::unloadable}),
    zk::testing::by_name<FormatCase>);

// ---- The MZ header against its file ------------------------------------------------

// The header's fields, as a linker writes them.
struct MzFields {
  int last_page_bytes = 0;
  int pages = 1;
  int relocations = 0;
  int header_paragraphs = 2;
  int ip = 0;
  int cs = 0;
  int relocation_table = 0x1C;
};

std::string word(int value) { return bytes({value & 0xFF, (value >> 8) & 0xFF}); }

// A 32-byte header with these fields and `body` after it.
std::string exe(const MzFields& f, std::string_view body) {
  std::string header = "MZ" + word(f.last_page_bytes) + word(f.pages) + word(f.relocations) +
                       word(f.header_paragraphs) + word(0) + word(0xFFFF) + word(0) + word(0x100) +
                       word(0) + word(f.ip) + word(f.cs) + word(f.relocation_table) + word(0);
  return header + std::string(32 - header.size(), '\0') + std::string(body);
}

const std::string five_bytes_of_code = bytes({0xB8, 0x00, 0x4C, 0xCD, 0x21});

// A PE file's DOS stub as Microsoft's and GRUB's tools write it: a whole
// small program that prints "This program cannot be run in DOS mode."
std::string pe_with_dos_stub() {
  std::string file = bytes({'M', 'Z', 0x90, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xB8, 0, 0, 0, 0, 0,
                            0, 0, 0x40, 0, 0, 0});
  file.resize(0x3C, '\0');
  file += bytes({0x80, 0, 0, 0});
  file += bytes({0x0E, 0x1F, 0xBA, 0x0E, 0x00, 0xB4, 0x09, 0xCD, 0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21});
  file += "This program cannot be run in DOS mode.\r\r\n$";
  file.resize(0x80, '\0');
  file += "PE";
  file.resize(4096, '\0');
  return file;
}

// A Linux kernel with its EFI stub: "MZ", zeros, the PE header's offset.
std::string kernel_efi_stub() {
  std::string file = "MZ" + std::string(0x3A, '\0') + bytes({0x40, 0, 0, 0}) + "PE";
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
  EXPECT_EQ(is_loadable_mz(std::string_view(file).substr(0, mz_header_fields), file.size()), GetParam().loadable);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, MzHeader,
    ::testing::Values(
        HeaderCase{"SmallestProgram", exe({.last_page_bytes = 37}, five_bytes_of_code), true},
        HeaderCase{"WholeLastPage", exe({.last_page_bytes = 0}, std::string(480, '\x90')), true},
        HeaderCase{"MoreAfterTheImage", exe({.last_page_bytes = 37}, five_bytes_of_code + "overlay data"), true},
        HeaderCase{"MarkAlone", "MZ", false},
        HeaderCase{"SixByteHeader", bytes({'M', 'Z', 0x90, 0, 3, 0}), false},
        HeaderCase{"ZmAndSixtyZeros", "ZM" + std::string(60, '\0'), false},
        HeaderCase{"NoPages", exe({.last_page_bytes = 37, .pages = 0}, five_bytes_of_code), false},
        HeaderCase{"PagesPastTheFile", exe({.last_page_bytes = 37, .pages = 2}, five_bytes_of_code), false},
        HeaderCase{"LastPageBytesPastTheFile", exe({.last_page_bytes = 38}, five_bytes_of_code), false},
        HeaderCase{"LastPageBytesOverAPage", exe({.last_page_bytes = 513}, std::string(600, '\x90')), false},
        HeaderCase{"WholeFileOfPages", exe({.last_page_bytes = 0}, five_bytes_of_code), false},
        HeaderCase{"HeaderPastTheImage", exe({.last_page_bytes = 37, .header_paragraphs = 3}, five_bytes_of_code),
                   false},
        HeaderCase{"EmptyLoadImage", exe({.last_page_bytes = 32}, ""), false},
        HeaderCase{"EntryAtTheLastByte", exe({.last_page_bytes = 37, .ip = 4}, five_bytes_of_code), true},
        HeaderCase{"EntryPastTheImage", exe({.last_page_bytes = 37, .ip = 5}, five_bytes_of_code), false},
        HeaderCase{"EntrySegmentPastTheImage", exe({.last_page_bytes = 37, .cs = 1}, five_bytes_of_code), false},
        HeaderCase{"RelocationsInTheFile", exe({.last_page_bytes = 37, .relocations = 1, .relocation_table = 0x1C},
                                               five_bytes_of_code),
                   true},
        HeaderCase{"RelocationsPastTheFile",
                   exe({.last_page_bytes = 37, .relocations = 4, .relocation_table = 0x1C}, five_bytes_of_code),
                   false},
        HeaderCase{"PeWithDosStub", pe_with_dos_stub(), true},
        HeaderCase{"KernelEfiStub", kernel_efi_stub(), false},
        HeaderCase{"OldKernelBootSector",
                   bytes({'M', 'Z', 0xEA, 0x07, 0x00, 0xC0, 0x07, 0x8E, 0xD8, 0x8E, 0xC0, 0x8E, 0xD0, 0x31, 0xE4,
                          0xFB, 0xFC, 0x31, 0xC0, 0xEB, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}) +
                       std::string(4096, '\0'),
                   false}),
    zk::testing::by_name<HeaderCase>);

// A file that cannot be a DOS program is -1 at once: no DOSBox is started
// and nothing is said, as DOS says nothing of a program it cannot load.
TEST(MzHeaderOfAProgram, ThatDoesNotFitItsFileStartsNothing) {
  testing::FakePlatform fake;
  testing::TemporaryDirectory tools;
  testing::TemporaryDirectory directory;
  ScopedEnvironment environment;
  tools.write("dosbox", "#!/bin/sh\n: > " + (tools.path() / "started").string() + "\n");
  ::chmod((tools.path() / "dosbox").c_str(), 0755);
  environment.set("ZKMENU_DOSBOX", (tools.path() / "dosbox").string());
  environment.set("DISPLAY", ":0");
  for (const std::string& start : {std::string("MZ"), "ZM" + std::string(60, '\0'), kernel_efi_stub()}) {
    directory.write("zandorik.exe", start);
    EXPECT_EQ(spawnl(P_WAIT, "zandorik.exe", {"zandorik.exe"}), -1);
  }
  EXPECT_FALSE(fs::exists(tools.path() / "started"));
  EXPECT_TRUE(fake.clock.sleeps.empty());
  EXPECT_TRUE(fake.clock.descriptor_waits.empty());
}

TEST(ProgramFormat, OfAFileThatCannotBeReadIsUnloadable) {
  testing::TemporaryDirectory directory;
  EXPECT_EQ(program_format("./missing"), ProgramFormat::unloadable);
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

const std::string long_125(125, 'x');
const std::string long_126(126, 'x');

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
