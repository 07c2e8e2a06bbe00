// The window's picture of the 80 x 25 grid, kept in memory: the console font turned into
// cell-sized glyphs, and the pixels of every cell as it was last drawn. The window shows
// (parts of) this picture; the magnifier and scrolling by copy work on it too.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/fonts.h"

namespace platform {

struct CellMetrics {
  int width = 0;   // pixels of one cell (the font's average character width)
  int height = 0;  // character height plus leading
  int ascent = 0;  // from the top of the cell to the base line
};

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool Empty() const { return w <= 0 || h <= 0; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};
PixelRect Union(const PixelRect& a, const PixelRect& b);
PixelRect Intersection(const PixelRect& a, const PixelRect& b);

// Cells stay within these sizes whatever the settings ask for, so a stray LARGURALETRA or
// ALTURALETRA cannot ask for a picture of gigabytes.
constexpr int kMaxCellWidth = 64;
constexpr int kMaxCellHeight = 128;

// The console font: a face found with fontconfig, sized so that its characters fill a cell
// of the asked width and height.
class CellFont {
 public:
  CellFont();
  ~CellFont();
  CellFont(const CellFont&) = delete;
  CellFont& operator=(const CellFont&) = delete;

  // Opens the face of the look at its size; false when no font can be opened at all.
  // Height 0 takes a default size, a negative height is the size of the letters alone;
  // width 0 keeps the face's own width.
  bool Open(const ConsoleLook& look);
  const CellMetrics& Metrics() const { return metrics_; }
  const FontFile& File() const { return file_; }
  // Coverage 0-255 of each pixel of the cell (row-major) for a Windows-1252 byte.
  const uint8_t* Coverage(uint8_t character);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  CellMetrics metrics_;
  FontFile file_;
};

// Pixels are 0x00RRGGBB, row-major, Width() pixels per row.
class CellPicture {
 public:
  static constexpr int kCols = 80;
  static constexpr int kRows = 25;

  explicit CellPicture(CellFont& font);

  int Width() const { return width_; }
  int Height() const { return height_; }
  const CellMetrics& Metrics() const { return metrics_; }
  const uint32_t* Pixels() const { return pixels_.data(); }
  uint32_t* Pixels() { return pixels_.data(); }
  uint32_t Pixel(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }

  // Cells are Windows-1252 bytes; fg and bg palette indexes 0-15. Cells off the grid are
  // left out.
  void DrawRun(int column, int row, std::string_view cells, uint8_t fg, uint8_t bg);
  // Rows 1-24 move up one row; the last row becomes palette colour bg.
  void ScrollUp(uint8_t bg);

  // What changed since the last call, and forget it.
  PixelRect TakeDirty();
  PixelRect Dirty() const { return dirty_; }
  // The pixel rectangle of a cell.
  PixelRect CellRect(int column, int row) const;
  // Number of (character, colours) cells made ready for copying.
  size_t PreparedCells() const { return preparedCount_; }

  static uint32_t Colour(uint8_t paletteIndex);

 private:
  const uint32_t* PreparedCell(uint8_t character, uint8_t fg, uint8_t bg);
  void MarkDirty(const PixelRect& rect) { dirty_ = Union(dirty_, rect); }

  CellFont& font_;
  CellMetrics metrics_;
  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;
  // One entry per character and colour pair, made on first use.
  std::vector<std::vector<uint32_t>> prepared_;
  size_t preparedCount_ = 0;
  PixelRect dirty_;
};

// The magnifier's source for the pointer at (x, y) of a picture width x height shown factor
// times as large: the point under the pointer stays where it is.
PixelRect MagnifierSource(int x, int y, int width, int height, int factor);

}  // namespace platform
