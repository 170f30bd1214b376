// UTF-16 to code points and UTF-16 to UTF-8, each in a strict mode (a surrogate
// that is not part of a pair stops the conversion) and a lenient mode (such a
// surrogate stands for a character of its own value).
#include "text/codeconverter.h"

#include <cstddef>

#include <new>
#include <stdexcept>

namespace {

constexpr char32_t kHighFirst = 0xD800;
constexpr char32_t kHighLast = 0xDBFF;
constexpr char32_t kLowFirst = 0xDC00;
constexpr char32_t kLowLast = 0xDFFF;
constexpr char32_t kReplacement = 0xFFFD;

bool IsHigh(char32_t u) { return u >= kHighFirst && u <= kHighLast; }
bool IsLow(char32_t u) { return u >= kLowFirst && u <= kLowLast; }

// Reads the character at source: its code point and the units it takes.
// Returns conversionOK, sourceExhausted or sourceIllegal (nothing read then).
ConversionResult ReadCharacter(const char16_t* source, const char16_t* sourceEnd,
                               ConversionMode mode, char32_t& codePoint, int& units) {
  const char32_t u = source[0];
  if (IsHigh(u)) {
    if (source + 1 == sourceEnd) return sourceExhausted;
    const char32_t v = source[1];
    if (IsLow(v)) {
      codePoint = (u - kHighFirst) * 1024 + (v - kLowFirst) + 0x10000;
      units = 2;
      return conversionOK;
    }
    if (mode == ConversionMode::strict) return sourceIllegal;
  } else if (IsLow(u) && mode == ConversionMode::strict) {
    return sourceIllegal;
  }
  codePoint = u;
  units = 1;
  return conversionOK;
}

// The UTF-8 bytes of one code point; returns their number.
int EncodeUtf8(char32_t x, char (&out)[4]) {
  if (x > 0x10FFFF) x = kReplacement;
  if (x < 0x80) {
    out[0] = static_cast<char>(x);
    return 1;
  }
  if (x < 0x800) {
    out[0] = static_cast<char>(0xC0 + (x >> 6));
    out[1] = static_cast<char>(0x80 + (x & 0x3F));
    return 2;
  }
  if (x < 0x10000) {
    out[0] = static_cast<char>(0xE0 + (x >> 12));
    out[1] = static_cast<char>(0x80 + ((x >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 + (x & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 + (x >> 18));
  out[1] = static_cast<char>(0x80 + ((x >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 + ((x >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 + (x & 0x3F));
  return 4;
}

// Writes codePoint's one or two UTF-16 units at out; returns the end.
char16_t* PutUtf16(char32_t codePoint, char16_t* out) {
  if (codePoint >= 0x10000) {
    const char32_t v = codePoint - 0x10000;
    *out++ = static_cast<char16_t>(0xD800 + (v >> 10));
    *out++ = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
  } else {
    *out++ = static_cast<char16_t>(codePoint);
  }
  return out;
}

}  // namespace

ConversionResult Utf16ToCodePoints(const char16_t*& source, const char16_t* sourceEnd,
                                   char32_t*& target, char32_t* targetEnd, ConversionMode mode) {
  while (source < sourceEnd) {
    char32_t codePoint = 0;
    int units = 0;
    const ConversionResult read = ReadCharacter(source, sourceEnd, mode, codePoint, units);
    if (read != conversionOK) return read;
    if (target >= targetEnd) return targetExhausted;
    *target++ = codePoint;
    source += units;
  }
  return conversionOK;
}

ConversionResult AppendUtf8(std::u16string_view text, std::string& bytes, ConversionMode mode) {
  // Room for four bytes per unit; when that much cannot be had the bytes are
  // appended as they come and only a failure to grow stops the conversion.
  if (text.size() <= (bytes.max_size() - bytes.size()) / 4) {
    try {
      bytes.reserve(bytes.size() + 4 * text.size());
    } catch (const std::exception&) {
    }
  }
  const char16_t* source = text.data();
  const char16_t* const sourceEnd = source + text.size();
  while (source < sourceEnd) {
    char32_t codePoint = 0;
    int units = 0;
    const ConversionResult read = ReadCharacter(source, sourceEnd, mode, codePoint, units);
    if (read != conversionOK) return read;
    char encoded[4];
    const int count = EncodeUtf8(codePoint, encoded);
    try {
      bytes.append(encoded, static_cast<size_t>(count));
    } catch (const std::exception&) {  // bad_alloc or length_error: no room
      return targetExhausted;
    }
    source += units;
  }
  return conversionOK;
}

std::string Utf16ToUtf8Replacing(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

void AppendUtf16(char32_t codePoint, std::u16string& text) {
  char16_t units[2];
  text.append(units, PutUtf16(codePoint, units));
}

bool Utf8ToUtf16(std::string_view bytes, std::u16string& text) {
  // Written through a pointer into a buffer sized for the worst case (one
  // unit per byte), then cut to length: a push_back per unit was most of
  // the cost of decoding a page.
  text.resize(bytes.size());
  char16_t* const begin = text.data();
  char16_t* out = begin;
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = in + bytes.size();
  while (in < end) {
    const unsigned char first = *in;
    if (first < 0x80) {
      *out++ = first;
      ++in;
      continue;
    }
    // Three bytes, the length of nearly every character of a page.
    if ((first & 0xF0) == 0xE0 && end - in >= 3 && (in[1] & 0xC0) == 0x80 &&
        (in[2] & 0xC0) == 0x80) {
      const char32_t c3 = (char32_t{first & 0x0Fu} << 12) | (char32_t{in[1] & 0x3Fu} << 6) |
                          char32_t{in[2] & 0x3Fu};
      if (c3 >= 0x800 && (c3 < 0xD800 || c3 > 0xDFFF)) {
        *out++ = static_cast<char16_t>(c3);
        in += 3;
        continue;
      }
    }
    char32_t c = 0;
    size_t length = 0;
    char32_t minimum = 0;
    if (first >= 0xC2 && first <= 0xDF) {
      c = first & 0x1F;
      length = 2;
      minimum = 0x80;
    } else if (first >= 0xE0 && first <= 0xEF) {
      c = first & 0x0F;
      length = 3;
      minimum = 0x800;
    } else if (first >= 0xF0 && first <= 0xF4) {
      c = first & 0x07;
      length = 4;
      minimum = 0x10000;
    } else {
      text.clear();
      return false;
    }
    bool good = length <= static_cast<size_t>(end - in);
    for (size_t k = 1; good && k < length; ++k) {
      const unsigned char next = in[k];
      good = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    if (!good || c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      text.clear();
      return false;
    }
    // Four bytes give two units: never more units than bytes.
    out = PutUtf16(c, out);
    in += length;
  }
  text.resize(static_cast<size_t>(out - begin));
  return true;
}
