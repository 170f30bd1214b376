// GIF89a layout written here:
//   "GIF89a" width:u16 height:u16 0xF7 background:u8 aspect:u8
//   palette: 256 x (r g b)
//   application extension 21 FF 0B "NETSCAPE2.0" 03 01 loop:u16=0 00
//   per frame: graphic control 21 F9 04 flags:u8 delay:u16 transparent:u8 00
//              image 2C x:u16 y:u16 width:u16 height:u16 00
//              minimum code size 08, LZW codes (LSB first) in sub-blocks of
//              at most 255 bytes, 00
//   trailer 3B
#include "gifwriter.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace {

// Encodes frames of palette indices as a GIF89a file, built in memory and written in one go.
// BitWriter packs codes of 9 to 12 bits least significant bit first. Compress runs LZW over one
// frame's indices with it, starting with a clear code and emitting a new one whenever the code
// table fills. WriteGif joins the header, the 256-entry palette, a loop block when there is more
// than one frame, and each frame's control block, descriptor and compressed sub-blocks. It returns
// false without opening a file for a palette not of 256 entries or a frame of the wrong size, and
// also returns false when opening, writing or closing fails.
class BitWriter {
 public:
  void Write(uint32_t code, int size) {
    // New bits go above the bits already held. bits_ is below 8 before each call and size is at
    // most 12, so the buffer needs at most 19 bits; writing 256 in 9 bits emits byte 0x00 and
    // leaves one pending bit.
    buffer_ |= code << bits_;
    bits_ += size;
    while (bits_ >= 8) {
      bytes_.push_back(static_cast<uint8_t>(buffer_ & 0xFF));
      buffer_ >>= 8;
      bits_ -= 8;
    }
  }
  std::vector<uint8_t> Finish() {
    // Pads a partial last byte with zero bits and leaves the writer empty for reuse.
    if (bits_ > 0) bytes_.push_back(static_cast<uint8_t>(buffer_ & 0xFF));
    buffer_ = 0;
    bits_ = 0;
    return std::move(bytes_);
  }

 private:
  uint32_t buffer_ = 0;
  int bits_ = 0;
  std::vector<uint8_t> bytes_;
};

std::vector<uint8_t> Compress(const std::vector<uint8_t>& indices) {
  constexpr int kMinCodeSize = 8;
  constexpr uint32_t kClear = 1u << kMinCodeSize;
  constexpr uint32_t kEnd = kClear + 1;
  BitWriter out;
  std::unordered_map<uint32_t, uint32_t> table;
  int codeSize = kMinCodeSize + 1;
  uint32_t maxCode = kEnd;
  out.Write(kClear, codeSize);
  if (indices.empty()) {
    out.Write(kEnd, codeSize);
    return out.Finish();
  }
  // current holds the code of the longest run matched so far; a single index is its own code.
  uint32_t current = indices[0];
  for (size_t i = 1; i < indices.size(); ++i) {
    // A run code of at most 4095 (12 bits) and the next index fit together in one key of at most
    // 20 bits.
    const uint32_t key = (current << 8) | indices[i];
    const auto found = table.find(key);
    if (found != table.end()) {
      current = found->second;
      continue;
    }
    out.Write(current, codeSize);
    table[key] = ++maxCode;
    // Widens the codes once the newest code no longer fits; with 9 bits, adding code 512 switches
    // to 10.
    if (maxCode >= (1u << codeSize) && codeSize < 12) ++codeSize;
    // At 4095 the 12-bit table is full, so a clear code resets it and the code width starts again
    // at 9.
    if (maxCode == 4095) {
      out.Write(kClear, codeSize);
      table.clear();
      codeSize = kMinCodeSize + 1;
      maxCode = kEnd;
    }
    current = indices[i];
  }
  out.Write(current, codeSize);
  out.Write(kEnd, codeSize);
  return out.Finish();
}

void Put16(std::vector<uint8_t>& out, int value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

}  // namespace

bool WriteGif(const std::string& path, int width, int height, const std::vector<uint32_t>& palette,
              const std::vector<GifFrame>& frames) {
  if (palette.size() != 256) return false;
  std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(out, width);
  Put16(out, height);
  out.insert(out.end(), {0xF7, 0, 0});
  for (uint32_t colour : palette) {
    out.push_back(static_cast<uint8_t>(colour >> 16));
    out.push_back(static_cast<uint8_t>(colour >> 8));
    out.push_back(static_cast<uint8_t>(colour));
  }
  if (frames.size() > 1) {
    const char* name = "NETSCAPE2.0";
    out.insert(out.end(), {0x21, 0xFF, 0x0B});
    out.insert(out.end(), name, name + 11);
    out.insert(out.end(), {0x03, 0x01, 0x00, 0x00, 0x00});
  }
  for (const GifFrame& frame : frames) {
    // A frame of the wrong size stops the write while the buffer is half built, and the file is
    // never opened.
    if (frame.indices.size() != static_cast<size_t>(width) * height) return false;
    out.insert(out.end(), {0x21, 0xF9, 0x04, 0x00});
    Put16(out, frame.delayCentiseconds);
    out.insert(out.end(), {0x00, 0x00});
    out.push_back(0x2C);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, width);
    Put16(out, height);
    out.push_back(0x00);
    out.push_back(8);
    const std::vector<uint8_t> data = Compress(frame.indices);
    // Compressed data goes out in blocks of at most 255 bytes, each preceded by its length; the 0
    // pushed after the loop ends the frame.
    for (size_t i = 0; i < data.size(); i += 255) {
      const size_t n = std::min<size_t>(255, data.size() - i);
      out.push_back(static_cast<uint8_t>(n));
      out.insert(out.end(), data.begin() + static_cast<long>(i),
                 data.begin() + static_cast<long>(i + n));
    }
    out.push_back(0x00);
  }
  out.push_back(0x3B);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  return std::fclose(file) == 0 && ok;
}
