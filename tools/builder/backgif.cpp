// A GIF89a image written without compression:
//
//   gif    = "GIF89a" screen palette image ";"
//   screen = width:u16 height:u16 0x81 0 0      ; 4-colour global palette
//   palette= 4 * (r g b)
//   image  = 0x2C 0:u16 0:u16 width:u16 height:u16 0 2 { sub-block } 0
//
// The LZW data uses 3-bit codes only: a clear code before every two pixels
// keeps the code table from growing, so every decoder reads it the same way.
#include "backgif.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 80;
constexpr int kHeight = 16;

void PutU16(std::string& out, int v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

class BitWriter {
 public:
  void Put(unsigned code, int bits) {
    for (int i = 0; i < bits; ++i) {
      if (code & (1u << i)) current_ |= static_cast<uint8_t>(1u << used_);
      if (++used_ == 8) {
        bytes_.push_back(current_);
        current_ = 0;
        used_ = 0;
      }
    }
  }
  std::vector<uint8_t> Take() {
    if (used_ > 0) bytes_.push_back(current_);
    return std::move(bytes_);
  }

 private:
  std::vector<uint8_t> bytes_;
  uint8_t current_ = 0;
  int used_ = 0;
};

}  // namespace

std::string BackGif() {
  // 0 paper, 1 a slightly darker paper, 2 the rule, 3 unused.
  const uint8_t palette[12] = {0xF6, 0xEE, 0xD8, 0xEF, 0xE4, 0xC8,
                               0xC8, 0xA0, 0x64, 0xFF, 0xFF, 0xFF};
  std::vector<uint8_t> pixels(kWidth * kHeight, 0);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      uint8_t colour = ((x * 7 + y * 13) % 29 == 0) ? 1 : 0;  // a faint grain
      if (x == kWidth - 2) colour = 2;
      pixels[y * kWidth + x] = colour;
    }
  }

  constexpr unsigned kClear = 4;
  constexpr unsigned kEnd = 5;
  constexpr int kCodeBits = 3;
  BitWriter bits;
  for (size_t i = 0; i < pixels.size(); ++i) {
    if (i % 2 == 0) bits.Put(kClear, kCodeBits);
    bits.Put(pixels[i], kCodeBits);
  }
  bits.Put(kEnd, kCodeBits);
  const std::vector<uint8_t> data = bits.Take();

  std::string gif = "GIF89a";
  PutU16(gif, kWidth);
  PutU16(gif, kHeight);
  gif.push_back(static_cast<char>(0x81));  // global palette of 2^(1+1) colours
  gif.push_back(0);
  gif.push_back(0);
  gif.append(reinterpret_cast<const char*>(palette), sizeof palette);
  gif.push_back(0x2C);
  PutU16(gif, 0);
  PutU16(gif, 0);
  PutU16(gif, kWidth);
  PutU16(gif, kHeight);
  gif.push_back(0);
  gif.push_back(2);  // LZW minimum code size
  for (size_t at = 0; at < data.size(); at += 255) {
    const size_t n = std::min<size_t>(255, data.size() - at);
    gif.push_back(static_cast<char>(n));
    gif.append(reinterpret_cast<const char*>(data.data() + at), n);
  }
  gif.push_back(0);
  gif.push_back(';');
  return gif;
}
