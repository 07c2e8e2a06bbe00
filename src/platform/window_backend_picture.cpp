/*
 * Builds the picture in three steps: a glyph becomes a cell of coverage values, coverage becomes a
 * cell blended in two colours, and that cell is copied into one large pixel array. Both kinds of
 * cell are made on first use and kept. Drawing and scrolling widen one dirty rectangle, which the
 * window's side takes and clears. The picture copies the font's metrics when constructed, so the
 * font must have been opened first, and opening it again at another size needs a new picture.
 */
#include "platform/window_backend_picture.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/text_encoding.h"

namespace platform {
namespace {

constexpr int kDefaultCellHeight = 16;
constexpr int kMinCellHeight = 4;
// Prepared cells are dropped all at once when they would take more than this.
constexpr size_t kPreparedBudgetBytes = size_t{48} << 20;

// Decodes the UTF-8 form of one byte by its length. Byte 0x80, the euro sign, becomes E2 82 AC and
// so 0x20AC. Windows-1252 needs at most three bytes; other lengths give 0, which Coverage draws as
// blank.
char32_t CodePointOf(uint8_t character) {
  const std::string utf8 = Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(&character), 1));
  const auto* b = reinterpret_cast<const unsigned char*>(utf8.data());
  if (utf8.size() == 1) return b[0];
  if (utf8.size() == 2) return static_cast<char32_t>(((b[0] & 0x1F) << 6) | (b[1] & 0x3F));
  if (utf8.size() == 3) return static_cast<char32_t>(((b[0] & 0x0F) << 12) | ((b[1] & 0x3F) << 6) | (b[2] & 0x3F));
  return 0;
}

}  // namespace

PixelRect Union(const PixelRect& a, const PixelRect& b) {
  // An empty rectangle must not take part: the default one lies at (0, 0) and would stretch the
  // first dirty area to the top left corner.
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  const int right = std::max(a.x + a.w, b.x + b.w), bottom = std::max(a.y + a.h, b.y + b.h);
  return {left, top, right - left, bottom - top};
}

PixelRect Intersection(const PixelRect& a, const PixelRect& b) {
  const int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
  const int right = std::min(a.x + a.w, b.x + b.w), bottom = std::min(a.y + a.h, b.y + b.h);
  // Rectangles that only touch along an edge share no pixels and give the empty rectangle.
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

struct CellFont::Impl {
  TTF_Font* font = nullptr;
  int advance = 0;  // the face's own width of a character at the chosen size
  std::vector<uint8_t> coverage[256];
  // Set once a glyph has been tried, whether or not it could be drawn.
  bool made[256] = {};

  ~Impl() {
    if (font) TTF_CloseFont(font);
  }
};

CellFont::CellFont() : impl_(std::make_unique<Impl>()) {}
CellFont::~CellFont() = default;

bool CellFont::Open(const ConsoleLook& look) {
  // A fresh Impl closes the earlier font and drops its glyphs, so pointers from Coverage do not
  // outlive a new Open.
  impl_ = std::make_unique<Impl>();
  metrics_ = {};
  if (!TTF_WasInit() && TTF_Init() != 0) return false;
  file_ = FindConsoleFont(look.fontFace);
  if (file_.path.empty()) return false;

  long height = look.fontHeight;
  const bool lettersOnly = height < 0;
  if (lettersOnly) height = -height;
  if (height == 0) height = kDefaultCellHeight;
  height = std::clamp<long>(height, kMinCellHeight, kMaxCellHeight);

  TTF_Font* font = TTF_OpenFontIndex(file_.path.c_str(), static_cast<int>(height), file_.index);
  if (!font) return false;
  impl_->font = font;
  int cellHeight = static_cast<int>(height);
  if (lettersOnly) {
    // Here the asked height went to the font as its size, and the cell takes whatever height the
    // face reports for it, within the limits.
    cellHeight = std::clamp(TTF_FontHeight(font), kMinCellHeight, kMaxCellHeight);
  } else {
    // The largest size whose characters fit the asked height.
    int low = 1, high = static_cast<int>(height) * 2, best = 1;
    // Binary search that relies on the font's height growing with its size. For a height of 16 it
    // starts with sizes 1 to 32 and tries 16 first; if that is too tall, it goes on with 1 to 15.
    while (low <= high) {
      const int size = (low + high) / 2;
      if (TTF_SetFontSize(font, size) != 0) break;
      if (TTF_FontHeight(font) <= cellHeight) {
        best = size;
        low = size + 1;
      } else {
        high = size - 1;
      }
    }
    // The last size tried may have been too tall, so the best one is set again.
    TTF_SetFontSize(font, best);
  }

  int minX, maxX, minY, maxY, advance = 0;
  if (TTF_GlyphMetrics32(font, 'x', &minX, &maxX, &minY, &maxY, &advance) != 0 || advance <= 0) {
    // Without usable metrics for 'x', a cell is taken as half as wide as it is high.
    advance = std::max(1, cellHeight / 2);
  }
  impl_->advance = advance;
  const long width = std::labs(static_cast<long>(look.fontWidth));
  // The sign of the asked width is ignored. Zero takes the width of 'x', which then also selects
  // the unscaled path in Coverage unless the limit changes it.
  metrics_.width = static_cast<int>(std::clamp<long>(width > 0 ? width : advance, 1, kMaxCellWidth));
  metrics_.height = cellHeight;
  metrics_.ascent = std::clamp(TTF_FontAscent(font), 0, cellHeight - 1);
  return true;
}

const uint8_t* CellFont::Coverage(uint8_t character) {
  const int w = metrics_.width, h = metrics_.height;
  std::vector<uint8_t>& cell = impl_->coverage[character];
  if (impl_->made[character]) return cell.data();
  // Marked before drawing, so each early return below leaves a blank cell that is kept and not
  // tried again.
  impl_->made[character] = true;
  cell.assign(static_cast<size_t>(w) * h, 0);
  const char32_t code = CodePointOf(character);
  if (!impl_->font || character < 32 || code == 0 || code == ' ' || code == 0xA0) return cell.data();

  SDL_Surface* rendered = TTF_RenderGlyph32_Blended(impl_->font, static_cast<Uint32>(code), SDL_Color{255, 255, 255, 255});
  if (!rendered) return cell.data();
  SDL_Surface* glyph = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(rendered);
  if (!glyph) return cell.data();
  SDL_LockSurface(glyph);
  // A glyph taller than the cell loses its bottom rows; a shorter one leaves the zeros already
  // there.
  const int rows = std::min(h, glyph->h);
  const int advance = impl_->advance;
  auto alphaAt = [&](int x, int y) -> int {
    // Columns outside the glyph's surface count as uncovered, since the surface can be narrower
    // than the advance.
    if (x < 0 || x >= glyph->w) return 0;
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(glyph->pixels) + y * glyph->pitch);
    return static_cast<int>(row[x] >> 24);
  };
  for (int y = 0; y < rows; ++y) {
    uint8_t* out = &cell[static_cast<size_t>(y) * w];
    if (advance == w) {
      for (int x = 0; x < w; ++x) out[x] = static_cast<uint8_t>(alphaAt(x, y));
      continue;
    }
    // The face drawn narrower or wider than it is: each cell column averages the part of
    // the glyph that falls on it.
    const double step = static_cast<double>(advance) / w;
    for (int x = 0; x < w; ++x) {
      const double from = x * step, to = (x + 1) * step;
      double sum = 0;
      for (int sx = static_cast<int>(from); sx < to; ++sx) {
        const double overlap = std::min<double>(sx + 1, to) - std::max<double>(sx, from);
        if (overlap > 0) sum += overlap * alphaAt(sx, y);
      }
      out[x] = static_cast<uint8_t>(std::clamp(sum / step + 0.5, 0.0, 255.0));
    }
  }
  SDL_UnlockSurface(glyph);
  SDL_FreeSurface(glyph);
  return cell.data();
}

CellPicture::CellPicture(CellFont& font) : font_(font), metrics_(font.Metrics()) {
  width_ = kCols * metrics_.width;
  height_ = kRows * metrics_.height;
  pixels_.assign(static_cast<size_t>(width_) * height_, 0);
  // One slot for each byte with 16 text and 16 background colours; slots stay empty until used.
  prepared_.resize(256 * 16 * 16);
}

uint32_t CellPicture::Colour(uint8_t paletteIndex) {
  const Rgb& c = kPalette[paletteIndex & 15];
  return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
}

const uint32_t* CellPicture::PreparedCell(uint8_t character, uint8_t fg, uint8_t bg) {
  // The index packs character, fg and bg: 0x41 with fg 7 and bg 1 is slot 0x1741. The masks keep
  // it inside the table.
  std::vector<uint32_t>& cell = prepared_[character | ((fg & 15u) << 8) | ((bg & 15u) << 12)];
  if (!cell.empty()) return cell.data();
  const size_t cellPixels = static_cast<size_t>(metrics_.width) * metrics_.height;
  // Cells of 64 x 128 take 32768 bytes, so 1536 of them fit. At 8 x 16 all 65536 combinations take
  // 32 MiB and nothing is ever dropped.
  if ((preparedCount_ + 1) * cellPixels * sizeof(uint32_t) > kPreparedBudgetBytes) {
    // Swapping with an empty vector gives the memory back, which clear() would not. It ends
    // pointers returned earlier, so a caller must finish copying one cell before asking for the
    // next, as DrawRun does.
    for (auto& entry : prepared_) std::vector<uint32_t>().swap(entry);
    preparedCount_ = 0;
  }
  const uint8_t* coverage = font_.Coverage(character);
  const uint32_t f = Colour(fg), b = Colour(bg);
  cell.resize(cellPixels);
  for (size_t i = 0; i < cellPixels; ++i) {
    const uint32_t a = coverage[i];
    uint32_t pixel = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const int from = static_cast<int>((b >> shift) & 0xFF), to = static_cast<int>((f >> shift) & 0xFF);
      // Signed arithmetic, as the text colour may be darker than the background. The 127 rounds to
      // nearest in the direction of change: 0 to 255 at coverage 128 gives 128, and 255 to 0 gives
      // 127. Coverage 0 and 255 give the two colours exactly.
      const int value = from + ((to - from) * static_cast<int>(a) + (to > from ? 127 : -127)) / 255;
      pixel |= static_cast<uint32_t>(value) << shift;
    }
    cell[i] = pixel;
  }
  ++preparedCount_;
  return cell.data();
}

void CellPicture::DrawRun(int column, int row, std::string_view cells, uint8_t fg, uint8_t bg) {
  if (row < 0 || row >= kRows) return;
  const int cw = metrics_.width, ch = metrics_.height;
  int first = -1, last = -1;
  for (size_t i = 0; i < cells.size(); ++i) {
    const int col = column + static_cast<int>(i);
    // A run starting at column -2 loses its first two characters, and the third lands in column 0.
    if (col < 0) continue;
    if (col >= kCols) break;
    const uint32_t* cell = PreparedCell(static_cast<uint8_t>(cells[i]), fg, bg);
    uint32_t* target = &pixels_[static_cast<size_t>(row) * ch * width_ + static_cast<size_t>(col) * cw];
    // The strides differ: a picture row is width_ pixels, a prepared cell's row only cw.
    for (int y = 0; y < ch; ++y) std::memcpy(target + static_cast<size_t>(y) * width_, cell + y * cw, cw * sizeof(uint32_t));
    if (first < 0) first = col;
    last = col;
  }
  if (first >= 0) MarkDirty({first * cw, row * ch, (last - first + 1) * cw, ch});
}

void CellPicture::ScrollUp(uint8_t bg) {
  const size_t rowPixels = static_cast<size_t>(metrics_.height) * width_;
  // Source and target overlap, so this must be memmove and not memcpy.
  std::memmove(pixels_.data(), pixels_.data() + rowPixels, (pixels_.size() - rowPixels) * sizeof(uint32_t));
  std::fill(pixels_.end() - static_cast<std::ptrdiff_t>(rowPixels), pixels_.end(), Colour(bg));
  MarkDirty({0, 0, width_, height_});
}

PixelRect CellPicture::TakeDirty() {
  const PixelRect dirty = dirty_;
  dirty_ = {};
  return dirty;
}

PixelRect CellPicture::CellRect(int column, int row) const {
  return {column * metrics_.width, row * metrics_.height, metrics_.width, metrics_.height};
}

PixelRect MagnifierSource(int x, int y, int width, int height, int factor) {
  if (factor < 1) factor = 1;
  // With factor 2 and x = 400 the source starts at 200. The pointer is then 200 pixels into it,
  // which shows at 400 again.
  return {std::max(0, x - x / factor), std::max(0, y - y / factor), width / factor, height / factor};
}

}  // namespace platform
