/*
 * Two pixel passes over Dib24 strips: MakeGray turns each three-byte pixel into one weighted grey,
 * and FillMaskFromBackground replaces mask-coloured picture pixels with the tool bar background
 * that lies behind each button.
 */
#include "controls/buttonimages.h"

void MakeGray(Dib24& bitmap) {
  // The test i + 2 < size stops before a trailing pixel of fewer than three bytes; the weights add
  // up to 1024, so white 255,255,255 gives 261120 >> 10 = 255.
  for (std::size_t i = 0; i + 2 < bitmap.bits.size(); i += 3) {
    const unsigned b = bitmap.bits[i], g = bitmap.bits[i + 1], r = bitmap.bits[i + 2];
    const auto y = static_cast<uint8_t>((b * 117 + g * 601 + r * 306) >> 10);
    bitmap.bits[i] = bitmap.bits[i + 1] = bitmap.bits[i + 2] = y;
  }
}

void FillMaskFromBackground(Dib24& strip, const Dib24* background,
                            const std::vector<ToolBarSlot>& buttons, int imageCount, int imageWidth,
                            int imageHeight, Rgb mask, Rgb buttonFace) {
  if (background == nullptr) return;
  int x = 3;
  int n = 0;
  for (const ToolBarSlot& slot : buttons) {
    if (slot.separator) {
      x += 6;
      continue;
    }
    // Buttons beyond the strip's pictures are skipped without moving x or n.
    if (n >= imageCount) continue;
    for (int j = 0; j < imageWidth; ++j) {
      for (int k = 0; k < imageHeight; ++k) {
        const int column = n * imageWidth + j;
        if (!strip.Contains(column, k)) continue;
        uint8_t* p = strip.Pixel(column, k);
        if (p[0] != mask.blue || p[1] != mask.green || p[2] != mask.red) continue;
        if (background->Contains(x + j, k + 4)) {
          const uint8_t* q = background->Pixel(x + j, k + 4);
          p[0] = q[0];
          p[1] = q[1];
          p[2] = q[2];
        } else {
          p[0] = buttonFace.blue;
          p[1] = buttonFace.green;
          p[2] = buttonFace.red;
        }
      }
    }
    x += imageWidth + 7;
    ++n;
  }
}
