// The tool bar's picture algorithms on 24-bit device-independent bitmaps:
// greying a strip for the disabled state and filling the mask colour of the
// button pictures with the tool bar background behind each button.
// Window-free; CXToolBar converts its images to and from Dib24.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A 24-bit bitmap as stored in a bitmap file: rows bottom-up, three bytes per
// pixel in the order blue, green, red, each row exactly width * 3 bytes.
struct Dib24 {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bits;

  Dib24() = default;
  Dib24(int w, int h) : width(w), height(h), bits(static_cast<std::size_t>(w) * h * 3, 0) {}
  bool Contains(int column, int rowFromBottom) const {
    return column >= 0 && column < width && rowFromBottom >= 0 && rowFromBottom < height;
  }
  // The pixel's blue byte; green and red follow. Only for contained pixels.
  uint8_t* Pixel(int column, int rowFromBottom) {
    return bits.data() + (static_cast<std::size_t>(rowFromBottom) * width + column) * 3;
  }
  const uint8_t* Pixel(int column, int rowFromBottom) const {
    return bits.data() + (static_cast<std::size_t>(rowFromBottom) * width + column) * 3;
  }
};

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};

// Every pixel becomes Y = (B*117 + G*601 + R*306) >> 10 in all three bytes.
void MakeGray(Dib24& bitmap);

// One entry of the tool bar's button row: a separator or a button.
struct ToolBarSlot {
  bool separator = false;
};

// Walks the buttons from x = 3 (a separator adds 6; a button with picture
// n < imageCount is processed, then x grows by imageWidth + 7) and replaces
// every pixel of picture n that equals mask in all three bytes by the
// background pixel at column x + j, row k + 4 (rows counted from the
// bottom), or by buttonFace where that lies outside the background. A null
// background changes nothing; pixels outside the strip are never touched.
void FillMaskFromBackground(Dib24& strip, const Dib24* background,
                            const std::vector<ToolBarSlot>& buttons, int imageCount, int imageWidth,
                            int imageHeight, Rgb mask, Rgb buttonFace);
