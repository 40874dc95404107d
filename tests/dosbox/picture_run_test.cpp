// zkpicture on a real private X server with a real DOSBox, without the
// menu: the EGA program's 16 bars come out in pixels (sixel, decoded back
// as a terminal draws them), each bar on its own five columns of cells in
// its exact colour; and the server, zkpicture and DOSBox go with the run.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dosbox/find_dosbox.h"
#include "headless_dosbox.h"
#include "picture/pixel_screen.h"
#include "xserver/helper_process.h"
#include "xserver/picture_reader.h"
#include "xserver/private_display.h"

namespace zk::xserver {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// This size goes both to zkpicture in --cell and to the PixelScreen that decodes its output, so
// the two must agree. 80 by 25 such cells make 640 by 400 pixels.
constexpr int cell_width = 8;
constexpr int cell_height = 16;

// Indexed by bar number from the left, as 0xRRGGBB, the order in which same_colour shifts the
// channels out.
constexpr std::uint32_t ega_colours[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                           0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                           0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Sixel gives colours in percent: each channel within one step of 2.55.
bool same_colour(std::int64_t shown, std::uint32_t wanted) {
  // A negative value is no colour and must go before the cast: the low 24 bits of -1 would
  // otherwise read as 0xFFFFFF and match bar 15.
  if (shown < 0) return false;
  for (unsigned shift : {16U, 8U, 0U}) {
    long a = static_cast<long>((static_cast<std::uint64_t>(shown) >> shift) & 0xFFU);
    long b = static_cast<long>((wanted >> shift) & 0xFFU);
    // 0x55 is 85 of 255, sent as 33 percent, which comes back as 84: off by one, and accepted.
    if (std::labs(a - b) > 2) return false;
  }
  return true;
}

class PictureRun : public ::testing::Test {
 protected:
  // A skip here returns at once and gtest leaves out the test body, but the fixture is still built
  // and destroyed.
  void SetUp() override {
    if (!dos_test::dosbox_installed()) GTEST_SKIP() << "DOSBox is not installed";
    if (!dos_test::installed("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    fs::create_directories(dosbox_.temporary() / "c");
    fs::copy_file(dos_test::dos_test_program("BARS.EXE"), dosbox_.temporary() / "c" / "BARS.EXE");
  }

  // Gives null when no DOSBox is found; otherwise the caller owns the process, and dropping the
  // pointer is how the test ends it.
  std::unique_ptr<HelperProcess> start_dosbox(const PrivateDisplay& display) const {
    std::string c = (dosbox_.temporary() / "c").string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before DOSBox reads it. No scaler and no aspect correction keep the bars' edges on cell
    // borders.
    std::ofstream(dosbox_.temporary() / "display.conf")
        << "[sdl]\nautolock=false\noutput=surface\n[render]\nscaler=none\naspect=false\n";
    ChildSetup setup;
    setup.standard_output = quiet_;
    setup.standard_error = quiet_;
    setup.environment = display.client_environment();
    setup.environment.insert(setup.environment.end(),
                             {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "HOME=" + dosbox_.home().string()});
    setup.working_directory = dosbox_.temporary().string();
    std::optional<std::string> dosbox = dosbox::find_dosbox();
    if (!dosbox) return nullptr;
    // DOSBox runs the -c commands in order, so EXIT is reached only once BARS.EXE has returned.
    return HelperProcess::start({*dosbox, "-conf", (dosbox_.temporary() / "display.conf").string(), "-c",
                                 "MOUNT C " + c, "-c", "C:", "-c", "BARS.EXE", "-c", "EXIT"},
                                setup);
  }

  dos_test::HeadlessDosbox dosbox_;
  int quiet_ = ::open("/dev/null", O_WRONLY | O_CLOEXEC);

 public:
  ~PictureRun() override { ::close(quiet_); }
};

TEST_F(PictureRun, TheBarsComeOutInPixelsInTheirExactColours) {
  std::optional<std::string> xvfb = find_xvfb();
  ASSERT_TRUE(xvfb.has_value());
  std::string directory = dosbox_.temporary().string();
  std::unique_ptr<PrivateDisplay> display = PrivateDisplay::start(*xvfb, directory);
  ASSERT_NE(display, nullptr);
  // The server has to be ready before zkpicture and DOSBox start, since both are its clients.
  ASSERT_TRUE(display->wait_until_ready());
  std::unique_ptr<PictureReader> picture =
      PictureReader::start(ZK_ZKPICTURE, *display,
                           {"--output=sixel", "--colours=direct", "--cell=" + std::to_string(cell_width) + "x" +
                                                                      std::to_string(cell_height)},
                           directory + "/zkpicture.log");
  ASSERT_NE(picture, nullptr);
  std::unique_ptr<HelperProcess> dos = start_dosbox(*display);
  ASSERT_NE(dos, nullptr);
  fs::path running = dosbox_.temporary() / "c" / "RUNNING";
  // One deadline covers both waits: if the program takes 15 seconds to start, the bars have 5 left
  // to appear.
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!fs::exists(running) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(fs::exists(running)) << "BARS.EXE did not run";
  picture->show();

  picture::test::PixelScreen screen(80, 25, cell_width, cell_height);
  // Samples the middle column of each bar at the top and halfway down: bar 3 covers columns 15 to
  // 19 and is read at 17, counting from 0.
  auto all_bars = [&] {
    for (int bar = 0; bar < 16; ++bar) {
      for (int row : {0, 12}) {
        if (!same_colour(screen.cell_centre(5 * bar + 2, row), ega_colours[bar])) return false;
      }
    }
    return true;
  };
  // The 50 ms limit on poll lets the deadline be checked even when nothing arrives. Running out of
  // time fails nothing here; the checks below then name the wrong bars.
  while (!all_bars() && std::chrono::steady_clock::now() < deadline) {
    pollfd watched{picture->descriptor(), POLLIN, 0};
    ::poll(&watched, 1, 50);
    for (const std::string& frame : picture->take_frames()) screen.feed(frame);
  }
  // The outer columns catch a picture shifted sideways. For bar 15 they are 75 and 79, and the
  // last check reads pixel 636, 386, inside the six-pixel band that starts at 384.
  for (int bar = 0; bar < 16; ++bar) {
    EXPECT_TRUE(same_colour(screen.cell_centre(5 * bar + 2, 12), ega_colours[bar])) << "bar " << bar;
    EXPECT_TRUE(same_colour(screen.cell_centre(5 * bar, 0), ega_colours[bar])) << "bar " << bar << ", first column";
    // The last row is drawn one sixel band high (xterm would scroll for a
    // full one): its top pixels.
    EXPECT_TRUE(same_colour(screen.pixel((5 * bar + 4) * cell_width + cell_width / 2, 24 * cell_height + 2),
                            ega_colours[bar]))
        << "bar " << bar << ", last column, last row";
  }
  EXPECT_GT(screen.sixel_images(), 0);

  // Nothing changes: nothing more is sent.
  picture->take_frames();
  // Zero means the whole 300 ms passed with nothing to read; a hangup would also make it nonzero.
  pollfd watched{picture->descriptor(), POLLIN, 0};
  EXPECT_EQ(::poll(&watched, 1, 300), 0) << "a picture at rest still sends";

  // The pids are read first because the resets destroy the objects that hold them. The display
  // goes last, after both of its clients.
  pid_t xvfb_pid = display->pid();
  pid_t dosbox_pid = dos->pid();
  dos.reset();
  picture.reset();
  display.reset();
  EXPECT_TRUE(dos_test::process_ends(xvfb_pid));
  EXPECT_TRUE(dos_test::process_ends(dosbox_pid));
  // Checked while the fixture still holds its temporary directory, so the file's absence is not
  // due to that directory's removal.
  EXPECT_FALSE(fs::exists(directory + "/xauthority"));
}

}  // namespace
}  // namespace zk::xserver
