/*
 * Checks two picture routines on 24-bit bitmaps: MakeGray turns each pixel into one grey value,
 * and FillMaskFromBackground replaces pixels of the exact mask colour in a strip of tool bar
 * pictures with the background pixels behind each button, or with the face colour where the
 * background ends. Pixels are stored blue, green, red, and the Set and Get helpers hide that order
 * so cases read as red, green, blue.
 */
#include "controls/buttonimages.h"

#include <gtest/gtest.h>

namespace {

void Set(Dib24& dib, int column, int row, Rgb c) {
  uint8_t* p = dib.Pixel(column, row);
  p[0] = c.blue;
  p[1] = c.green;
  p[2] = c.red;
}

Rgb Get(const Dib24& dib, int column, int row) {
  const uint8_t* p = dib.Pixel(column, row);
  return {p[2], p[1], p[0]};
}

bool Same(Rgb a, Rgb b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

constexpr Rgb kMask{255, 0, 255};
constexpr Rgb kFace{212, 208, 200};

TEST(ReaderMakeGray, UsesTheWeightedSum) {
  struct {
    Rgb in;
    uint8_t grey;
  } const cases[] = {
      {{255, 255, 255}, 255}, {{255, 0, 0}, 76}, {{0, 255, 0}, 149},
      {{0, 0, 255}, 29},      {{0, 0, 0}, 0},    {{10, 20, 30}, 18},
  };
  // Pure red, green and blue at 255 give 76, 149 and 29, and (10, 20, 30) gives 18, so a fraction
  // such as 149.7 is dropped, not rounded.
  for (const auto& c : cases) {
    Dib24 dib(1, 1);
    Set(dib, 0, 0, c.in);
    MakeGray(dib);
    EXPECT_TRUE(Same(Get(dib, 0, 0), Rgb{c.grey, c.grey, c.grey}))
        << int(c.in.red) << "," << int(c.in.green) << "," << int(c.in.blue);
  }
}

// A background whose every pixel encodes its own position.
Dib24 PositionBackground(int width, int height) {
  Dib24 background(width, height);
  for (int x = 0; x < width; ++x) {
    // Red holds x and green holds y, so a filled strip pixel shows which background pixel it was
    // copied from; every width used here stays below 256.
    for (int y = 0; y < height; ++y) Set(background, x, y, {uint8_t(x), uint8_t(y), 7});
  }
  return background;
}

TEST(ReaderFillMask, TakesTheBackgroundBehindEachButton) {
  // Pictures of 4 x 4: button, separator, button, then a button without picture.
  const std::vector<ToolBarSlot> buttons = {{false}, {true}, {false}, {false}};
  Dib24 strip(8, 4);
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 4; ++y) Set(strip, x, y, kMask);
  }
  // Only an exact match of the mask colour is replaced, so this pixel must survive.
  Set(strip, 1, 1, {255, 0, 254});  // almost the mask colour: kept
  const Dib24 background = PositionBackground(60, 47);
  FillMaskFromBackground(strip, &background, buttons, 2, 4, 4, kMask, kFace);
  // Picture 0 starts at x = 3; picture 1 after 3 + 4 + 7 + 6 = 20.
  EXPECT_TRUE(Same(Get(strip, 0, 0), Rgb{3, 4, 7}));
  EXPECT_TRUE(Same(Get(strip, 3, 2), Rgb{6, 6, 7}));
  EXPECT_TRUE(Same(Get(strip, 1, 1), Rgb{255, 0, 254}));
  // Strip column 4 is column 0 of picture 1, which reads background column 20.
  EXPECT_TRUE(Same(Get(strip, 4, 0), Rgb{20, 4, 7}));
  EXPECT_TRUE(Same(Get(strip, 7, 3), Rgb{23, 7, 7}));
}

TEST(ReaderFillMask, OutsideTheBackgroundTakesTheButtonFace) {
  Dib24 strip(4, 4);
  for (int x = 0; x < 4; ++x) {
    for (int y = 0; y < 4; ++y) Set(strip, x, y, kMask);
  }
  const Dib24 background = PositionBackground(5, 6);  // covers columns 3..4, rows 4..5
  FillMaskFromBackground(strip, &background, {{false}}, 1, 4, 4, kMask, kFace);
  EXPECT_TRUE(Same(Get(strip, 0, 0), Rgb{3, 4, 7}));
  EXPECT_TRUE(Same(Get(strip, 2, 0), kFace));  // column 5 is outside
  EXPECT_TRUE(Same(Get(strip, 0, 2), kFace));  // row 6 is outside
}

TEST(ReaderFillMask, WithoutBackgroundOrBeyondTheStripNothingChanges) {
  Dib24 strip(4, 4);
  Set(strip, 0, 0, kMask);
  FillMaskFromBackground(strip, nullptr, {{false}}, 1, 4, 4, kMask, kFace);
  EXPECT_TRUE(Same(Get(strip, 0, 0), kMask));
  // More pictures claimed than the strip holds: no write outside it.
  const Dib24 background = PositionBackground(100, 47);
  // Three pictures of width 4 would need 12 columns but the strip has 4; the size stays 4 x 4 x 3
  // bytes and the first picture is still filled.
  FillMaskFromBackground(strip, &background, {{false}, {false}, {false}}, 3, 4, 4, kMask, kFace);
  EXPECT_EQ(strip.bits.size(), 4u * 4u * 3u);
  EXPECT_TRUE(Same(Get(strip, 0, 0), Rgb{3, 4, 7}));
}

}  // namespace
