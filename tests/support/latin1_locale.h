#pragma once
// An 8-bit locale for the tests, en_US.ISO-8859-1, which few systems have
// generated: made once per test program with localedef (from the sources
// in Debian's package `locales`) into a temporary directory of its own,
// which LOCPATH points the C library to. Tests skip themselves where it
// cannot be made.

#include <stdlib.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace zk::testing {

inline constexpr const char* latin1_locale_name = "en_US.ISO-8859-1";

// The directory that holds the locale; nullopt where it cannot be made.
// It goes when the test program ends.
inline const std::optional<std::filesystem::path>& latin1_locale_directory() {
  struct Made {
    Made() {
      std::string pattern = (std::filesystem::temp_directory_path() / "zk-locale-XXXXXX").string();
      if (::mkdtemp(pattern.data()) == nullptr) return;
      std::filesystem::path made = pattern;
      std::string command = "localedef -i en_US -f ISO-8859-1 '" + (made / latin1_locale_name).string() +
                            "' >/dev/null 2>&1";
      if (std::system(command.c_str()) == 0 && std::filesystem::exists(made / latin1_locale_name)) {
        directory = made;
      } else {
        std::error_code ignored;
        std::filesystem::remove_all(made, ignored);
      }
    }
    ~Made() {
      std::error_code ignored;
      if (directory) std::filesystem::remove_all(*directory, ignored);
    }
    std::optional<std::filesystem::path> directory;
  };
  static const Made made;
  return made.directory;
}

// The locale's character set in this process for the life of the object;
// the one before comes back afterwards.
class Latin1Locale {
 public:
  Latin1Locale() : previous_(std::setlocale(LC_CTYPE, nullptr)) {
    const std::optional<std::filesystem::path>& directory = latin1_locale_directory();
    if (!directory) return;
    ::setenv("LOCPATH", directory->c_str(), 1);
    active_ = std::setlocale(LC_CTYPE, latin1_locale_name) != nullptr;
  }
  ~Latin1Locale() {
    std::setlocale(LC_CTYPE, previous_.c_str());
    ::unsetenv("LOCPATH");
  }
  Latin1Locale(const Latin1Locale&) = delete;
  Latin1Locale& operator=(const Latin1Locale&) = delete;

  // False where the locale could not be made.
  bool active() const { return active_; }

 private:
  std::string previous_;
  bool active_ = false;
};

}  // namespace zk::testing
