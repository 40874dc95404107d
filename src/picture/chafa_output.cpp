#include "picture/chafa_output.h"

#include <chafa.h>

#include <string>

namespace zk::picture {

namespace {

// The frames' 0xAARRGGBB words, as bytes in memory on this little-endian
// machine.
constexpr ChafaPixelType pixel_type = CHAFA_PIXEL_BGRA8_UNASSOCIATED;

std::string take_string(GString* printed) {
  std::string bytes(printed->str, printed->len);
  g_string_free(printed, TRUE);
  return bytes;
}

struct ConfigDeleter {
  void operator()(ChafaCanvasConfig* config) const { chafa_canvas_config_unref(config); }
};
struct CanvasDeleter {
  void operator()(ChafaCanvas* canvas) const { chafa_canvas_unref(canvas); }
};
using Config = std::unique_ptr<ChafaCanvasConfig, ConfigDeleter>;
using Canvas = std::unique_ptr<ChafaCanvas, CanvasDeleter>;

// A canvas of columns x rows cells of cell_width x cell_height pixels. The
// picture is given pixel for pixel, so nothing is dithered or changed.
Config pixel_config(ChafaPixelMode mode, int columns, int rows, int cell_width, int cell_height) {
  Config config{chafa_canvas_config_new()};
  chafa_canvas_config_set_pixel_mode(config.get(), mode);
  chafa_canvas_config_set_geometry(config.get(), columns, rows);
  chafa_canvas_config_set_cell_geometry(config.get(), cell_width, cell_height);
  chafa_canvas_config_set_dither_mode(config.get(), CHAFA_DITHER_MODE_NONE);
  chafa_canvas_config_set_preprocessing_enabled(config.get(), FALSE);
  return config;
}

std::string print(const Config& config, const Image& image, ChafaTermInfo* term_info) {
  Canvas canvas{chafa_canvas_new(config.get())};
  chafa_canvas_draw_all_pixels(canvas.get(), pixel_type,
                               reinterpret_cast<const guint8*>(image.pixels), image.width,
                               image.height, image.width * 4);
  return take_string(chafa_canvas_print(canvas.get(), term_info));
}

ChafaCanvasMode canvas_mode(Colours colours) {
  switch (colours) {
    case Colours::direct: return CHAFA_CANVAS_MODE_TRUECOLOR;
    case Colours::indexed256: return CHAFA_CANVAS_MODE_INDEXED_256;
    case Colours::indexed16: return CHAFA_CANVAS_MODE_INDEXED_16;
  }
  return CHAFA_CANVAS_MODE_INDEXED_16;
}

// Half and quarter blocks are in every font that has box drawing; the
// sextants only in newer ones.
int symbol_tags(Glyphs glyphs) {
  switch (glyphs) {
    case Glyphs::sextants:
      return CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID | CHAFA_SYMBOL_TAG_HALF |
             CHAFA_SYMBOL_TAG_QUAD | CHAFA_SYMBOL_TAG_SEXTANT;
    case Glyphs::blocks:
      return CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID | CHAFA_SYMBOL_TAG_HALF;
    case Glyphs::spaces: return CHAFA_SYMBOL_TAG_SPACE;
  }
  return CHAFA_SYMBOL_TAG_SPACE;
}

}  // namespace

struct ChafaOutput::Chafa {
  ChafaTermInfo* term_info = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
  ~Chafa() { chafa_term_info_unref(term_info); }
};

ChafaOutput::ChafaOutput() : chafa_(std::make_unique<Chafa>()) {}
ChafaOutput::~ChafaOutput() = default;

std::string ChafaOutput::sixel(const Image& image) {
  // One cell the size of the image: sixel knows no cells.
  const Config config = pixel_config(CHAFA_PIXEL_MODE_SIXELS, 1, 1, image.width, image.height);
  return print(config, image, chafa_->term_info);
}

std::string ChafaOutput::kitty(const Image& image, int columns, int rows, std::uint32_t id) {
  // chafa's command with our image id, no reply (q=2), and the cursor kept
  // where it is (C=1), so an image in the last row scrolls nothing.
  const std::string begin = "\033_Ga=T,q=2,C=1,i=" + std::to_string(id) +
                            ",f=%1,s=%2,v=%3,c=%4,r=%5,m=1\033\\";
  chafa_term_info_set_seq(chafa_->term_info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1,
                          begin.c_str(), nullptr);
  const Config config = pixel_config(CHAFA_PIXEL_MODE_KITTY, columns, rows,
                                     image.width / columns, image.height / rows);
  return print(config, image, chafa_->term_info);
}

struct CellCanvas::Chafa {
  Canvas canvas;
  Colours colours;
};

CellCanvas::CellCanvas(int columns, int rows, Colours colours, Glyphs glyphs)
    : chafa_(std::make_unique<Chafa>()) {
  Config config{chafa_canvas_config_new()};
  chafa_canvas_config_set_pixel_mode(config.get(), CHAFA_PIXEL_MODE_SYMBOLS);
  chafa_canvas_config_set_geometry(config.get(), columns, rows);
  chafa_canvas_config_set_canvas_mode(config.get(), canvas_mode(colours));
  chafa_canvas_config_set_dither_mode(config.get(), CHAFA_DITHER_MODE_NONE);
  // The DOS palette's colours are few and far apart: no contrast or
  // saturation boost, which would move them.
  chafa_canvas_config_set_preprocessing_enabled(config.get(), FALSE);
  ChafaSymbolMap* symbols = chafa_symbol_map_new();
  chafa_symbol_map_add_by_tags(symbols, static_cast<ChafaSymbolTags>(symbol_tags(glyphs)));
  chafa_canvas_config_set_symbol_map(config.get(), symbols);
  chafa_symbol_map_unref(symbols);
  chafa_->canvas.reset(chafa_canvas_new(config.get()));
  chafa_->colours = colours;
}

CellCanvas::~CellCanvas() = default;

void CellCanvas::draw(const Image& image) {
  chafa_canvas_draw_all_pixels(chafa_->canvas.get(), pixel_type,
                               reinterpret_cast<const guint8*>(image.pixels), image.width,
                               image.height, image.width * 4);
}

void CellCanvas::draw_on_one_thread(const Image& image) {
  const gint threads = chafa_get_n_threads();
  chafa_set_n_threads(1);
  draw(image);
  chafa_set_n_threads(threads);
}

CellCanvas::Cell CellCanvas::cell(int column, int row) const {
  Cell cell;
  cell.glyph = static_cast<char32_t>(chafa_canvas_get_char_at(chafa_->canvas.get(), column, row));
  gint fg = 0;
  gint bg = 0;
  chafa_canvas_get_raw_colors_at(chafa_->canvas.get(), column, row, &fg, &bg);
  // A space shows no foreground: any will do.
  cell.fg = cell.glyph == U' ' ? CellCanvas::any_colour : fg;
  cell.bg = bg;
  return cell;
}

}  // namespace zk::picture
