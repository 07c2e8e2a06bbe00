// The console font and the cell picture, without a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/fonts.h"
#include "platform/window_backend_picture.h"

namespace {

using platform::CellFont;
using platform::CellPicture;
using platform::ConsoleLook;
using platform::PixelRect;

ConsoleLook Look(const std::string& face, int width, int height) {
  ConsoleLook look;
  look.fontFace = face;
  look.fontWidth = width;
  look.fontHeight = height;
  return look;
}

TEST(ConsoleFont, AnAbsentFaceGivesTheSystemsMonospaceFace) {
  const platform::FontFile absent = platform::FindConsoleFont("Lucida Console");
  ASSERT_FALSE(absent.path.empty());
  EXPECT_FALSE(absent.requestedFace);
  EXPECT_TRUE(absent.monospace) << absent.family;
  // The same file as asking for any monospace face at all.
  EXPECT_EQ(platform::FindConsoleFont("").path, absent.path);

  const platform::FontFile present = platform::FindConsoleFont("dejavu sans");  // any case
  EXPECT_TRUE(present.requestedFace);
  EXPECT_EQ(present.family, "DejaVu Sans");
}

TEST(ConsoleFont, CellSizesFollowTheSettingsWithinBounds) {
  struct Case {
    int width, height;
    int cellWidth, cellHeight;  // 0: the face's own width
  } cases[] = {
      {13, 28, 13, 28}, {8, 16, 8, 16}, {20, 20, 20, 20}, {100000, 100000, 64, 128}, {-9, 18, 9, 18},
  };
  for (const Case& c : cases) {
    CellFont font;
    ASSERT_TRUE(font.Open(Look("", c.width, c.height)));
    EXPECT_EQ(font.Metrics().width, c.cellWidth) << c.width << "x" << c.height;
    EXPECT_EQ(font.Metrics().height, c.cellHeight) << c.width << "x" << c.height;
    EXPECT_GT(font.Metrics().ascent, c.cellHeight / 2);
    EXPECT_LT(font.Metrics().ascent, c.cellHeight);
  }
  // Width 0 keeps the face's proportions: a fixed-pitch face is about 0.6 as wide as high.
  CellFont natural;
  ASSERT_TRUE(natural.Open(Look("", 0, 30)));
  EXPECT_NEAR(natural.Metrics().width, 15, 3);
}

class CellPictureTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(font_.Open(Look("", 10, 20))); }
  // The pixels of a cell, row-major.
  static std::vector<uint32_t> CellPixels(const CellPicture& picture, int column, int row) {
    const PixelRect r = picture.CellRect(column, row);
    std::vector<uint32_t> pixels;
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x) pixels.push_back(picture.Pixel(x, y));
    return pixels;
  }
  CellFont font_;
};

TEST_F(CellPictureTest, ARunPaintsItsCellsInItsColoursAndNothingElse) {
  CellPicture picture(font_);
  EXPECT_EQ(picture.Width(), 800);
  EXPECT_EQ(picture.Height(), 500);
  picture.DrawRun(5, 3, "W \xE9", 14, 4);  // yellow on red
  EXPECT_EQ(picture.TakeDirty(), (PixelRect{50, 60, 30, 20}));
  EXPECT_TRUE(picture.TakeDirty().Empty());

  // The letter in its colours: every pixel between the red ground and the yellow letter, and
  // its strokes close to yellow, however thin the machine's monospace face (DejaVu, Noto,
  // Liberation...) draws them.
  const std::vector<uint32_t> letter = CellPixels(picture, 5, 3);
  uint32_t strongest = 0;
  int inked = 0;
  for (uint32_t p : letter) {
    ASSERT_EQ(p >> 16, 0xFFu);         // red stays full between red and yellow
    ASSERT_EQ(p & 0xFF, 0u);
    strongest = std::max(strongest, (p >> 8) & 0xFF);
    inked += ((p >> 8) & 0xFF) >= 0x80;
  }
  EXPECT_GE(strongest, 0xC0u);
  EXPECT_GE(inked, 8) << "a W has strokes";
  for (uint32_t p : CellPixels(picture, 6, 3)) ASSERT_EQ(p, 0xFF0000u);  // the space
  EXPECT_NE(CellPixels(picture, 7, 3), CellPixels(picture, 6, 3));     // é is drawn
  for (uint32_t p : CellPixels(picture, 8, 3)) ASSERT_EQ(p, 0u);        // untouched
  for (uint32_t p : CellPixels(picture, 5, 4)) ASSERT_EQ(p, 0u);

  // The same character and colours drawn again elsewhere look the same.
  picture.DrawRun(70, 24, "W", 14, 4);
  EXPECT_EQ(CellPixels(picture, 70, 24), letter);
  // Cells off the grid are left out.
  picture.TakeDirty();
  picture.DrawRun(78, 0, "abcd", 7, 0);
  picture.DrawRun(-2, 1, "abc", 7, 0);
  picture.DrawRun(0, 25, "abc", 7, 0);
  EXPECT_EQ(picture.TakeDirty(), (PixelRect{0, 0, 800, 40}));
}

TEST_F(CellPictureTest, ScrollingMovesEveryRowUpAndFillsTheLast) {
  CellPicture picture(font_);
  for (int row = 0; row < 25; ++row) picture.DrawRun(row, row, "Xy", static_cast<uint8_t>(row % 16), 1);
  const std::vector<uint32_t> row7 = CellPixels(picture, 7, 7);
  picture.TakeDirty();
  picture.ScrollUp(2);
  EXPECT_EQ(CellPixels(picture, 7, 6), row7);
  for (int column = 0; column < 80; column += 9)
    for (uint32_t p : CellPixels(picture, column, 24)) ASSERT_EQ(p, 0x00FF00u);
  EXPECT_EQ(picture.TakeDirty(), (PixelRect{0, 0, 800, 500}));
}

TEST(Magnifier, SourceKeepsThePointUnderThePointerInPlace) {
  struct Case {
    int x, y, factor;
    PixelRect source;
  } cases[] = {
      {100, 20, 2, {50, 10, 520, 362}},   {0, 0, 2, {0, 0, 520, 362}},
      {1040, 725, 2, {520, 363, 520, 362}}, {300, 300, 4, {225, 225, 260, 181}},
      {300, 300, 1, {0, 0, 1040, 725}},    {300, 300, 0, {0, 0, 1040, 725}},  // factor 0 acts as 1
      {-40, -8, 2, {0, 0, 520, 362}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::MagnifierSource(c.x, c.y, 1040, 725, c.factor), c.source) << c.x << "," << c.y << " x" << c.factor;
  }
}

}  // namespace
