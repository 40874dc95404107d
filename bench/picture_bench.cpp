// The picture encoder's figures: the bytes and the time of a whole 640x350
// frame, of a flip to another whole frame, and of a 32x32 piece moving
// across a still screen, for each output and for each encoder tried.
//
//   picture_bench [--frames N] [--cell WxH]
//
// The still screen is a board of 32x32 tiles as a tile game draws them in
// EGA's 16 colours: a frame and a few shapes a tile, no two tiles alike.
// The piece moves 4 pixels a frame, and the damage the X server would
// report (its old and new place) comes with each frame. At rest, the same
// frame comes again without damage, as from a caller that compares frames
// itself: it costs the encoder's compare.

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "picture/picture.h"

using namespace zk::picture;

namespace {

constexpr std::uint32_t ega[16] = {0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa,
                                   0xaa5500, 0xaaaaaa, 0x555555, 0x5555ff, 0x55ff55, 0x55ffff,
                                   0xff5555, 0xff55ff, 0xffff55, 0xffffff};

struct Picture {
  int width = 640;
  int height = 350;
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(640 * 350);
  Frame frame() const { return {width, height, width, pixels.data()}; }
  void fill(int x, int y, int w, int h, std::uint32_t colour) {
    for (int yy = std::max(y, 0); yy < std::min(y + h, height); ++yy)
      for (int xx = std::max(x, 0); xx < std::min(x + w, width); ++xx)
        pixels[static_cast<std::size_t>(yy * width + xx)] = colour;
  }
};

std::uint32_t next_random(std::uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

// A board of tiles: each a frame, a background and a few shapes.
Picture board(std::uint32_t seed) {
  Picture picture;
  picture.fill(0, 0, 640, 350, ega[1]);
  std::uint32_t state = seed;
  for (int ty = 0; ty < 10; ++ty) {
    for (int tx = 0; tx < 20; ++tx) {
      const int x = tx * 32;
      const int y = 15 + ty * 32;
      picture.fill(x, y, 32, 32, ega[8]);
      picture.fill(x + 1, y + 1, 30, 30, ega[15]);
      picture.fill(x + 2, y + 2, 28, 28, ega[7]);
      for (int shape = 0; shape < 4; ++shape) {
        const std::uint32_t colour = ega[next_random(state) % 16];
        const int sx = x + 4 + static_cast<int>(next_random(state) % 18);
        const int sy = y + 4 + static_cast<int>(next_random(state) % 18);
        const int w = 2 + static_cast<int>(next_random(state) % 10);
        const int h = 2 + static_cast<int>(next_random(state) % 10);
        picture.fill(sx, sy, w, h, colour);
      }
    }
  }
  picture.fill(0, 0, 640, 14, ega[3]);  // a status line
  return picture;
}

double now_ms() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// The process's CPU time, chafa's threads included.
double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

struct Figures {
  double whole_bytes = 0;
  double whole_ms = 0;
  double flip_bytes = 0;
  double flip_ms = 0;
  double piece_bytes = 0;
  double piece_ms = 0;
  double still_bytes = 0;
  double still_ms = 0;  // the same frame again, no damage given: all compared
  double new_ms = 0;    // a new encoder's first frame: nothing seen before
  double flip_cpu_ms = 0;  // CPU time of a flip, all threads
  double piece_cpu_ms = 0;
};

Figures measure(const Terminal& terminal, Encoders encoders, int frames) {
  Figures figures;
  const Picture first = board(1);
  const Picture second = board(2);
  std::vector<double> times;
  std::vector<double> bytes;
  for (int i = 0; i < 5; ++i) {
    Encoder fresh(terminal, encoders);
    const double start = now_ms();
    fresh.update(first.frame(), {});
    times.push_back(now_ms() - start);
  }
  figures.new_ms = median(times);
  times.clear();
  Encoder encoder(terminal, encoders);
  // Whole frames: the first, and after forget().
  for (int i = 0; i < 5; ++i) {
    encoder.forget();
    const double start = now_ms();
    bytes.push_back(static_cast<double>(encoder.update(first.frame(), {}).size()));
    times.push_back(now_ms() - start);
  }
  figures.whole_bytes = median(bytes);
  figures.whole_ms = median(times);
  // Flips: every pixel of the screen changes each frame.
  times.clear();
  bytes.clear();
  const double flip_cpu_start = cpu_ms();
  const int flips = std::max(frames / 4, 4);
  for (int i = 0; i < flips; ++i) {
    const Picture& picture = i % 2 ? first : second;
    const double start = now_ms();
    bytes.push_back(static_cast<double>(encoder.update(picture.frame(), {}).size()));
    times.push_back(now_ms() - start);
  }
  figures.flip_cpu_ms = (cpu_ms() - flip_cpu_start) / flips;
  figures.flip_bytes = median(bytes);
  figures.flip_ms = median(times);
  // A piece moving across the still screen.
  encoder.forget();
  Picture picture = first;
  encoder.update(picture.frame(), {});
  times.clear();
  bytes.clear();
  int x = 20;
  const int y = 150;
  const double piece_cpu_start = cpu_ms();
  for (int i = 0; i < frames; ++i) {
    const int old_x = x;
    x += 4;
    if (x > 600) x = 20;
    // What the piece covered comes back; the piece is drawn at its new place.
    for (int yy = y; yy < y + 32; ++yy) {
      std::memcpy(&picture.pixels[static_cast<std::size_t>(yy * 640 + old_x)],
                  &first.pixels[static_cast<std::size_t>(yy * 640 + old_x)], 32 * 4);
    }
    picture.fill(x, y, 32, 32, ega[14]);
    picture.fill(x + 8, y + 8, 16, 16, ega[4]);
    const Rect damage[] = {{old_x, y, 32, 32}, {x, y, 32, 32}};
    const double start = now_ms();
    bytes.push_back(static_cast<double>(encoder.update(picture.frame(), damage).size()));
    times.push_back(now_ms() - start);
  }
  figures.piece_cpu_ms = (cpu_ms() - piece_cpu_start) / frames;
  double total = 0;
  for (double b : bytes) total += b;
  figures.piece_bytes = total / static_cast<double>(bytes.size());
  figures.piece_ms = median(times);
  figures.still_bytes = static_cast<double>(encoder.update(picture.frame(), {}).size());
  times.clear();
  for (int i = 0; i < 21; ++i) {
    const double start = now_ms();
    figures.still_bytes += static_cast<double>(encoder.update(picture.frame(), {}).size());
    times.push_back(now_ms() - start);
  }
  figures.still_ms = median(times);
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 120;
  int cell_width = 10;
  int cell_height = 20;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) frames = std::atoi(argv[++i]);
    if (std::strcmp(argv[i], "--cell") == 0 && i + 1 < argc) {
      std::sscanf(argv[++i], "%dx%d", &cell_width, &cell_height);
    }
  }
  struct Row {
    const char* name;
    Output output;
    Colours colours;
    Encoders encoders;
  };
  const Row rows[] = {
      {"sixel, ours", Output::sixel, Colours::direct, Encoders::ours_first},
      {"sixel, libchafa", Output::sixel, Colours::direct, Encoders::chafa_only},
      {"kitty, ours (zlib)", Output::kitty, Colours::direct, Encoders::ours_first},
      {"kitty, libchafa", Output::kitty, Colours::direct, Encoders::chafa_only},
      {"cells, direct colour", Output::cells, Colours::direct, Encoders::ours_first},
      {"cells, 256 colours", Output::cells, Colours::indexed256, Encoders::ours_first},
      {"cells, 16 colours", Output::cells, Colours::indexed16, Encoders::ours_first},
      {"cells, direct, whole", Output::cells, Colours::direct, Encoders::chafa_only},
      {"cells, 256, whole", Output::cells, Colours::indexed256, Encoders::chafa_only},
      {"cells, 16, whole", Output::cells, Colours::indexed16, Encoders::chafa_only},
  };
  std::printf("640x350 EGA frames on 80x25 cells of %dx%d pixels; %d frames of a moving piece\n\n",
              cell_width, cell_height, frames);
  std::printf("%-22s %12s %9s %12s %9s %11s %9s %8s %6s %9s %8s %8s %8s %9s\n", "output", "whole bytes",
              "whole ms", "flip bytes", "flip ms", "piece bytes", "piece ms", "piece %", "still",
              "still ms", "flip fps", "new ms", "flip cpu", "piece cpu");
  for (const Row& row : rows) {
    Terminal terminal;
    terminal.output = row.output;
    terminal.colours = row.colours;
    terminal.cell_width = cell_width;
    terminal.cell_height = cell_height;
    const Figures f = measure(terminal, row.encoders, frames);
    std::printf("%-22s %12.0f %9.2f %12.0f %9.2f %11.0f %9.3f %7.2f%% %6.0f %9.3f %8.0f %8.2f %8.2f %9.3f\n",
                row.name, f.whole_bytes, f.whole_ms, f.flip_bytes, f.flip_ms, f.piece_bytes,
                f.piece_ms, 100.0 * f.piece_bytes / f.whole_bytes, f.still_bytes, f.still_ms,
                1000.0 / f.flip_ms, f.new_ms, f.flip_cpu_ms, f.piece_cpu_ms);
  }
  return 0;
}
