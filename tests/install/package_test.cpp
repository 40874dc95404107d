// The Debian package as `cpack -G DEB` makes it from a Release build (the
// test's setup, build_package.cmake, makes it): its name, its control
// fields, its files and their owners, the program in it, and lintian's
// verdict. Without dpkg-deb there is nothing to look into: the tests skip.

#include <elf.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "vterm_harness.h"
#include "zkmenu_e2e.h"

namespace zk::e2e {
namespace {

namespace fs = std::filesystem;

const std::string dpkg_deb = ZK_PACKAGE_DPKG_DEB;
const std::string lintian = ZK_PACKAGE_LINTIAN;
const std::string version = ZK_PACKAGE_VERSION;

std::string without_final_newline(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// A control file's fields by name; a continued field keeps its lines,
// each with its leading space, after a newline.
std::map<std::string, std::string> control_fields(const std::string& control) {
  std::map<std::string, std::string> fields;
  std::string current;
  std::istringstream lines(control);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] == ' ' && !current.empty()) {
      fields[current] += "\n" + line;
      continue;
    }
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    current = line.substr(0, colon);
    std::size_t value = line.find_first_not_of(' ', colon + 1);
    fields[current] = value == std::string::npos ? "" : line.substr(value);
  }
  return fields;
}

struct Entry {
  std::string mode;
  std::string owner;
  std::string path;
};

// `dpkg-deb -c`: "drwxr-xr-x root/root 0 2026-12-24 13:03 ./usr/".
std::vector<Entry> listing(const std::string& text) {
  std::vector<Entry> entries;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    Entry entry;
    std::string size, date, time;
    words >> entry.mode >> entry.owner >> size >> date >> time >> entry.path;
    entries.push_back(entry);
  }
  return entries;
}

// What the program's ELF headers say about how it was linked and stripped.
struct ElfFacts {
  bool readable = false;
  bool has_interpreter = false;  // PT_INTERP: a dynamic loader is needed
  bool has_dynamic = false;      // PT_DYNAMIC: shared libraries are mapped
  std::vector<std::string> sections;
};

template <typename Header, typename ProgramHeader, typename SectionHeader>
ElfFacts elf_facts_of(const std::string& bytes) {
  ElfFacts facts;
  auto fits = [&bytes](std::size_t offset, std::size_t size) {
    return offset <= bytes.size() && size <= bytes.size() - offset;
  };
  if (!fits(0, sizeof(Header))) return facts;
  Header header;
  std::memcpy(&header, bytes.data(), sizeof header);
  for (std::size_t i = 0; i < header.e_phnum; ++i) {
    std::size_t at = static_cast<std::size_t>(header.e_phoff) + i * header.e_phentsize;
    if (!fits(at, sizeof(ProgramHeader))) return facts;
    ProgramHeader program;
    std::memcpy(&program, bytes.data() + at, sizeof program);
    facts.has_interpreter = facts.has_interpreter || program.p_type == PT_INTERP;
    facts.has_dynamic = facts.has_dynamic || program.p_type == PT_DYNAMIC;
  }
  std::vector<SectionHeader> sections(header.e_shnum);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    std::size_t at = static_cast<std::size_t>(header.e_shoff) + i * header.e_shentsize;
    if (!fits(at, sizeof(SectionHeader))) return facts;
    std::memcpy(&sections[i], bytes.data() + at, sizeof(SectionHeader));
  }
  if (header.e_shstrndx >= sections.size()) return facts;
  const SectionHeader& names = sections[header.e_shstrndx];
  for (const SectionHeader& section : sections) {
    std::size_t at = static_cast<std::size_t>(names.sh_offset) + section.sh_name;
    if (!fits(at, 1)) return facts;
    facts.sections.emplace_back(bytes.c_str() + at);
  }
  facts.readable = true;
  return facts;
}

ElfFacts elf_facts(const std::string& bytes) {
  if (bytes.size() < EI_NIDENT || bytes.compare(0, SELFMAG, ELFMAG) != 0) return {};
  if (bytes[EI_CLASS] == ELFCLASS64) return elf_facts_of<Elf64_Ehdr, Elf64_Phdr, Elf64_Shdr>(bytes);
  return elf_facts_of<Elf32_Ehdr, Elf32_Phdr, Elf32_Shdr>(bytes);
}

// Debian's compressed files come from `gzip -9n`: the same text gives the
// same bytes, with neither the file's name nor a time in the header.
::testing::AssertionResult is_gzip_without_name_or_time(const std::string& bytes) {
  if (bytes.size() < 10 || static_cast<unsigned char>(bytes[0]) != 0x1f ||
      static_cast<unsigned char>(bytes[1]) != 0x8b) {
    return ::testing::AssertionFailure() << "not gzip data";
  }
  constexpr unsigned char name_flag = 0x08;
  if ((static_cast<unsigned char>(bytes[3]) & name_flag) != 0) {
    return ::testing::AssertionFailure() << "the header holds a file name";
  }
  if (bytes.compare(4, 4, std::string(4, '\0')) != 0) {
    return ::testing::AssertionFailure() << "the header holds a time";
  }
  return ::testing::AssertionSuccess();
}

class Package : public ::testing::Test {
 protected:
  void SetUp() override {
    if (dpkg_deb.empty()) GTEST_SKIP() << "dpkg-deb is not installed";
    for (const fs::directory_entry& entry : fs::directory_iterator(ZK_PACKAGE_BUILD_DIR)) {
      if (entry.path().extension() == ".deb") packages_.push_back(entry.path());
    }
    ASSERT_EQ(packages_.size(), 1u) << "cpack -G DEB makes one package in " << ZK_PACKAGE_BUILD_DIR;
    package_ = packages_.front();
    CommandResult control = run(shell_quoted(dpkg_deb) + " -f " + shell_quoted(package_), false);
    ASSERT_EQ(control.status, 0) << control.output;
    fields_ = control_fields(control.output);
  }
  void TearDown() override {
    std::error_code ignored;
    if (!unpacked_.empty()) fs::remove_all(unpacked_, ignored);
  }

  // The package's files, unpacked into a directory of the test's own.
  fs::path unpacked() {
    if (!unpacked_.empty()) return unpacked_;
    std::string pattern = (fs::temp_directory_path() / "zkmenu-package-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    unpacked_ = pattern;
    CommandResult unpack = run(shell_quoted(dpkg_deb) + " -x " + shell_quoted(package_) + " " + shell_quoted(unpacked_));
    EXPECT_EQ(unpack.status, 0) << unpack.output;
    return unpacked_;
  }

  std::string field(const std::string& name) const {
    auto found = fields_.find(name);
    return found == fields_.end() ? std::string() : found->second;
  }

  std::vector<fs::path> packages_;
  fs::path package_;
  std::map<std::string, std::string> fields_;
  fs::path unpacked_;
};

TEST_F(Package, IsNamedAsDebianExpects) {
  CommandResult architecture = run("dpkg --print-architecture", false);
  ASSERT_EQ(architecture.status, 0);
  EXPECT_EQ(field("Architecture"), without_final_newline(architecture.output));
  // The project's version with a Debian revision after it.
  EXPECT_TRUE(std::regex_match(field("Version"), std::regex(std::regex_replace(
                                                     version, std::regex("\\."), "\\.") +
                                                 "-[0-9][0-9A-Za-z.+~]*")))
      << field("Version");
  EXPECT_EQ(package_.filename().string(),
            field("Package") + "_" + field("Version") + "_" + field("Architecture") + ".deb");
}

TEST_F(Package, ControlFieldsAreThoseOfTheProgram) {
  struct Expected {
    std::string_view name;
    std::string_view value;
  };
  // The menu is linked statically; zkpicture, which reads a DOS program's
  // picture from the private X server, needs xcb's libraries. No
  // Pre-Depends.
  const std::vector<Expected> expected = {
      {"Package", "zkmenu"},          {"Section", "misc"},  {"Priority", "optional"},
      {"Recommends", "dosbox, xvfb"}, {"Pre-Depends", ""},
  };
  for (const Expected& each : expected) {
    EXPECT_EQ(field(std::string(each.name)), each.value) << each.name;
  }
  std::set<std::string> depends;
  std::istringstream entries(field("Depends"));
  for (std::string entry; std::getline(entries, entry, ',');) {
    std::istringstream words(entry);
    std::string name;
    words >> name;
    depends.insert(name);
  }
  for (const char* library : {"libxcb1", "libxcb-shm0", "libxcb-damage0", "libxcb-xtest0", "libc6"}) {
    EXPECT_EQ(depends.count(library), 1u) << "Depends: " << field("Depends");
  }
  EXPECT_TRUE(std::regex_match(field("Maintainer"), std::regex("[^<>]*[^<> ] <[^@<> ]+@[^@<> ]+>")))
      << "Maintainer: " << field("Maintainer");
  EXPECT_TRUE(std::regex_match(field("Installed-Size"), std::regex("[1-9][0-9]*")))
      << "Installed-Size: " << field("Installed-Size");
}

TEST_F(Package, DescriptionHasASummaryAndALongText) {
  std::istringstream lines(field("Description"));
  std::string summary;
  std::getline(lines, summary);
  EXPECT_FALSE(summary.empty());
  EXPECT_LE(summary.size(), 80u) << summary;
  EXPECT_NE(summary.rfind("zkmenu", 0), 0u) << "the summary does not begin with the package's name";
  EXPECT_NE(summary.back(), '.') << summary;
  int long_lines = 0;
  for (std::string line; std::getline(lines, line); ++long_lines) {
    EXPECT_TRUE(line.size() >= 2 && line[0] == ' ' && line[1] != ' ') << '"' << line << '"';
    EXPECT_LE(line.size(), 81u) << line;
  }
  EXPECT_GE(long_lines, 2);
}

// The paragraphs of a machine-readable copyright file, blank-line apart,
// each as its fields.
std::vector<std::map<std::string, std::string>> copyright_paragraphs(const std::string& text) {
  std::vector<std::map<std::string, std::string>> paragraphs;
  std::string paragraph;
  std::istringstream lines(text + "\n");
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) {
      paragraph += line + "\n";
      continue;
    }
    if (!paragraph.empty()) paragraphs.push_back(control_fields(paragraph));
    paragraph.clear();
  }
  return paragraphs;
}

// A field's continued lines as plain text: the leading space gone, and a
// line of one "." an empty line, as Debian writes them.
std::string continued_text(const std::string& value) {
  std::string text;
  std::istringstream lines(value);
  std::string first;
  std::getline(lines, first);
  for (std::string line; std::getline(lines, line);) {
    line.erase(0, 1);
    text += (line == "." ? "" : line) + "\n";
  }
  return text;
}

// Every file and directory, with its mode: a file that goes missing, a
// stray one (the plain manual page beside the compressed one, say), a
// program that cannot be run, or a file owned by the builder fails here.
TEST_F(Package, HoldsTheProgramAndItsDocumentsOwnedByRoot) {
  const std::string directory = "drwxr-xr-x", program = "-rwxr-xr-x", file = "-rw-r--r--";
  const std::map<std::string, std::string> expected = {
      {"./usr/", directory},
      {"./usr/bin/", directory},
      {"./usr/bin/zkmenu", program},
      {"./usr/libexec/", directory},
      {"./usr/libexec/zkmenu/", directory},
      {"./usr/libexec/zkmenu/zkpicture", program},
      {"./usr/share/", directory},
      {"./usr/share/doc/", directory},
      {"./usr/share/doc/zkmenu/", directory},
      {"./usr/share/doc/zkmenu/changelog.Debian.gz", file},
      {"./usr/share/doc/zkmenu/copyright", file},
      {"./usr/share/lintian/", directory},
      {"./usr/share/lintian/overrides/", directory},
      {"./usr/share/lintian/overrides/zkmenu", file},
      {"./usr/share/man/", directory},
      {"./usr/share/man/man1/", directory},
      {"./usr/share/man/man1/zkmenu.1.gz", file},
  };
  CommandResult contents = run(shell_quoted(dpkg_deb) + " -c " + shell_quoted(package_), false);
  ASSERT_EQ(contents.status, 0);
  std::map<std::string, std::string> found;
  for (const Entry& entry : listing(contents.output)) {
    found[entry.path] = entry.mode;
    EXPECT_EQ(entry.owner, "root/root") << entry.path;
  }
  EXPECT_EQ(found, expected);
}

TEST_F(Package, ManualPageIsTheBuiltOneCompressed) {
  fs::path page = unpacked() / "usr/share/man/man1/zkmenu.1.gz";
  EXPECT_TRUE(is_gzip_without_name_or_time(read_file(page)));
  CommandResult text = run("gzip -dc " + shell_quoted(page), false);
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.output, read_file(ZK_PACKAGE_MANUAL_PAGE));
}

// The changelog's last entry is the package's version: "zkmenu (3.3.0-1)".
TEST_F(Package, ChangelogBeginsWithThisVersion) {
  fs::path changelog = unpacked() / "usr/share/doc/zkmenu/changelog.Debian.gz";
  EXPECT_TRUE(is_gzip_without_name_or_time(read_file(changelog)));
  CommandResult text = run("gzip -dc " + shell_quoted(changelog), false);
  EXPECT_EQ(text.status, 0);
  std::string first_line = text.output.substr(0, text.output.find('\n'));
  EXPECT_EQ(first_line.rfind("zkmenu (" + field("Version") + ") ", 0), 0u) << first_line;
}

// The copyright file in Debian's machine-readable form: every file under
// the MIT licence (Debian's "Expat"), its text the LICENSE file's.
TEST_F(Package, CopyrightFileGivesTheLicenceOfLicense) {
  auto paragraphs = copyright_paragraphs(read_file(unpacked() / "usr/share/doc/zkmenu/copyright"));
  ASSERT_EQ(paragraphs.size(), 3u);
  EXPECT_EQ(paragraphs[0]["Format"], "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/");
  EXPECT_EQ(paragraphs[0]["Upstream-Name"], "zkmenu");
  EXPECT_EQ(paragraphs[1]["Files"], "*");
  EXPECT_EQ(paragraphs[1]["License"], "Expat");

  const std::string licence = read_file(ZK_PACKAGE_LICENSE);
  std::smatch holder;
  ASSERT_TRUE(std::regex_search(licence, holder, std::regex("Copyright \\(c\\) ([^\n]+)")));
  EXPECT_EQ(holder[1], "2026 the zkmenu authors");
  EXPECT_EQ(paragraphs[1]["Copyright"], holder[1]);
  EXPECT_EQ(paragraphs[2]["License"].substr(0, paragraphs[2]["License"].find('\n')), "Expat");
  EXPECT_EQ(continued_text(paragraphs[2]["License"]), licence.substr(licence.find("Permission ")));
}

TEST_F(Package, ProgramIsStaticAndStripped) {
  ElfFacts facts = elf_facts(read_file(unpacked() / "usr/bin/zkmenu"));
  ASSERT_TRUE(facts.readable) << "usr/bin/zkmenu is not an ELF program";
  EXPECT_FALSE(facts.has_interpreter) << "the program wants a dynamic loader";
  EXPECT_FALSE(facts.has_dynamic) << "the program maps shared libraries";
  for (const std::string& section : facts.sections) {
    EXPECT_TRUE(section != ".symtab" && section != ".strtab" && section != ".comment" &&
                section != ".note" && section.rfind(".debug", 0) != 0)
        << "left in by the strip: " << section;
  }
}

TEST_F(Package, ProgramComesUpWithItsMenuAndLeaves) {
  GameDirectory game;
  game.write("zkmenu.cfg", minimal_configuration);
  Options options;
  options.directory = game.path();
  Terminal term(unpacked() / "usr/bin/zkmenu", options);
  ASSERT_TRUE(wait_for_menu(term));
  EXPECT_NE(term.text_at(67, 24, 14).find(version), std::string::npos) << term.dump();
  term.send("x");
  EXPECT_EQ(term.wait_exit(), 0);
  EXPECT_TRUE(term.modes_restored());
}

// Errors, warnings, and the informational and pedantic notes too; what the
// package overrides (packaging/lintian-overrides says why) is not shown.
TEST_F(Package, LintianReportsNothing) {
  if (lintian.empty()) GTEST_SKIP() << "lintian is not installed";
  CommandResult report = run(shell_quoted(lintian) + " --info --pedantic " + shell_quoted(package_));
  EXPECT_EQ(report.status, 0) << report.output;
  // Run as root, lintian says that it had rather not be: not about the
  // package.
  std::string findings =
      std::regex_replace(report.output, std::regex("running with root privileges is not recommended!\n?"), "");
  EXPECT_EQ(findings, "");
}

}  // namespace
}  // namespace zk::e2e
