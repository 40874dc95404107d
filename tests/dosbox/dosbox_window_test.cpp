// Whether DOSBox gets a window: only where a graphical display exists, and
// not where the user says ZKMENU_DOSBOX_WINDOW=no.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "dosbox/dosbox_window.h"
#include "support/scoped_environment.h"
#include "support/case_names.h"

namespace zk::dosbox {
namespace {

// Each row of the table sets or removes three environment variables and states whether
// dosbox_gets_window() must then say yes. The fixture hands one row at a time to the parameterized
// test, which applies it to the environment before asking. Two plain tests check the SDL variables
// of a run without a window and the message for a program that uses graphics.
struct WindowCase {
  const char* name;
  // An empty optional removes the variable, while "" sets it to an empty value; the EmptyDisplays
  // row needs that difference.
  std::optional<std::string> display;
  std::optional<std::string> wayland_display;
  std::optional<std::string> window_setting;
  bool window;
  // GoogleTest finds this by argument lookup and prints a row's name instead of its raw bytes.
  friend void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }
};

class DosboxWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(DosboxWindow, OpensOnlyOnADisplayTheUserDidNotRefuse) {
  dos_test::ScopedEnvironment environment;
  auto set = [&environment](const char* name, const std::optional<std::string>& value) {
    if (value) {
      environment.set(name, *value);
    } else {
      // The desktop that runs the tests may have a DISPLAY of its own, which would make NoDisplay
      // fail if it stayed.
      environment.unset(name);
    }
  };
  set("DISPLAY", GetParam().display);
  set("WAYLAND_DISPLAY", GetParam().wayland_display);
  set("ZKMENU_DOSBOX_WINDOW", GetParam().window_setting);
  EXPECT_EQ(dosbox_gets_window(), GetParam().window);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, DosboxWindow,
    ::testing::Values(WindowCase{"X11", ":0", std::nullopt, std::nullopt, true},
                      WindowCase{"Wayland", std::nullopt, "wayland-0", std::nullopt, true},
                      WindowCase{"NoDisplay", std::nullopt, std::nullopt, std::nullopt, false},
                      WindowCase{"EmptyDisplays", "", "", std::nullopt, false},
                      WindowCase{"RefusedOnX11", ":0", std::nullopt, "no", false},
                      WindowCase{"RefusedInCapitals", ":0", "wayland-0", "NO", false},
                      WindowCase{"YesOnX11", ":0", std::nullopt, "yes", true},
                      // No setting brings a window where there is no display.
                      WindowCase{"YesWithoutDisplay", std::nullopt, std::nullopt, "yes", false}),
    zk::testing::by_name<WindowCase>);

// What DOSBox gets without a window is tested where it gets it (the
// stand-in's environment, dosbox_unit_test), and the message for graphics
// where the user reads it (dosbox_e2e_test).

}  // namespace
}  // namespace zk::dosbox
