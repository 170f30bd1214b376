// A small GIF89a writer for the artwork generator: frames of palette indices
// sharing one global 256-colour palette, LZW-compressed, looping forever.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GifFrame {
  std::vector<uint8_t> indices;  // width * height palette indices, rows top-down
  int delayCentiseconds = 10;
};

// palette: exactly 256 entries of 0xRRGGBB. False when the file cannot be
// written or a frame has the wrong size.
bool WriteGif(const std::string& path, int width, int height, const std::vector<uint32_t>& palette,
              const std::vector<GifFrame>& frames);
