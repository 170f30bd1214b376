/*
 * Formats a search's hits either as tab-separated lines or as one JSON object, appending
 * everything to buffer_ and writing it to the stream each time the buffer reaches kFlushSize
 * bytes, at End and on destruction. The calls must come in order: Begin, then one Add per result,
 * then End. first_ decides whether a comma goes before each JSON result. Plain output keeps the
 * spellings line from Begin until End prints it after the results. Catalog names are converted
 * from UTF-16 only when they differ from the previous result's, through LastName.
 */
#include "hitwriter.h"

#include <charconv>

#include "text/codeconverter.h"

namespace {

// Length of the valid UTF-8 sequence at the start of text, 0 when none.
size_t ValidSequenceLength(std::string_view text) {
  // text is never empty here: AppendJsonString passes a suffix that starts at an unconsumed byte,
  // so b(0) is in range, and b(i) for i ≥ 1 is read only after the size check.
  const auto b = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = b(0);
  size_t length;
  char32_t value;
  if (first < 0x80) return 1;
  // Lead bytes 0xC0 and 0xC1 fall through to the invalid case, since they could only start
  // overlong two-byte forms; 0xF5 and above would pass U+10FFFF.
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
    value = first & 0x1F;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    value = first & 0x0F;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    value = first & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as invalid, so its lead byte becomes one
  // U+FFFD.
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (b(i) & 0x3F);
  }
  // Rejects overlong three- and four-byte forms and UTF-16 surrogates; for example E0 80 80
  // decodes to 0, which is below 0x800, so the result is 0.
  if ((length == 3 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) ||
      (length == 4 && (value < 0x10000 || value > 0x10FFFF))) {
    return 0;
  }
  return length;
}

}  // namespace

void AppendJsonString(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  size_t i = 0;
  while (i < text.size()) {
    // A run of bytes that stand for themselves is copied at once.
    size_t plain = i;
    while (plain < text.size()) {
      const unsigned char c = static_cast<unsigned char>(text[plain]);
      if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') break;
      ++plain;
    }
    out.append(text.data() + i, plain - i);
    i = plain;
    if (i == text.size()) break;
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const size_t length = ValidSequenceLength(text.substr(i));
      // Only the lead byte is consumed, and each following continuation byte starts no valid
      // sequence either; a lone E2 82 thus gives two U+FFFD.
      if (length == 0) {
        out += "\xEF\xBF\xBD";
        ++i;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
    }
    ++i;
  }
  out.push_back('"');
}

// Converts only when the name differs from the last call's; the returned reference holds until a
// later call with another name reassigns utf8_.
const std::string& HitWriter::LastName::Of(const std::u16string& name) {
  if (!valid_ || name != from_) {
    from_ = name;
    utf8_ = Utf16ToUtf8Replacing(name);
    valid_ = true;
  }
  return utf8_;
}

void HitWriter::Number(uint64_t value) {
  // 24 bytes are enough: the largest uint64_t has 20 decimal digits.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  buffer_.append(digits, result.ptr);
}

void HitWriter::Begin(std::string_view keyword, uint64_t documents, uint64_t places,
                      const Query& query, const SpellingReport& spellings) {
  // Plain output writes nothing before the results; an empty SpellingSummary leaves spellingLine_
  // empty, so End prints no line for it.
  if (!json_) {
    const std::u16string line = SpellingSummary(query, spellings);
    spellingLine_ = line.empty() ? std::string() : Utf16ToUtf8Replacing(u"異体字：" + line);
    return;
  }
  buffer_ += "{\"keyword\":";
  AppendJsonString(keyword, buffer_);
  buffer_ += ",\"documents\":";
  Number(documents);
  buffer_ += ",\"places\":";
  Number(places);
  buffer_ += ",\"spellings\":[";
  bool firstSpelling = true;
  for (const Spelling& spelling : spellings.spellings) {
    buffer_ += firstSpelling ? "{\"term\":" : ",{\"term\":";
    firstSpelling = false;
    Number(spelling.term);
    buffer_ += ",\"spelling\":";
    AppendJsonString(Utf16ToUtf8Replacing(spelling.text), buffer_);
    buffer_ += ",\"documents\":";
    Number(spelling.documents.size());
    buffer_ += ",\"hits\":";
    Number(spelling.hits);
    buffer_ += '}';
  }
  buffer_ += "],\"results\":[";
}

void HitWriter::Add(uint32_t recordIndex, uint32_t hits, std::string_view name) {
  if (json_) {
    // Both Add overloads share first_ with AddEntry, so every result except the first is preceded
    // by a comma.
    buffer_ += first_ ? "{\"recordIndex\":" : ",{\"recordIndex\":";
    Number(recordIndex);
    buffer_ += ",\"name\":";
    AppendJsonString(name, buffer_);
    buffer_ += ",\"hits\":";
    Number(hits);
    buffer_ += '}';
  } else {
    Number(recordIndex);
    buffer_ += '\t';
    Number(hits);
    buffer_ += '\t';
    buffer_ += name;
    buffer_ += '\n';
  }
  first_ = false;
  MaybeFlush();
}

void HitWriter::AddEntry(const SearchNodeTag& entry, std::string_view name, std::string_view member,
                         std::string_view collection) {
  // Converted before the format branch so that both formats use the cached UTF-8 names.
  const std::string& category = category_.Of(entry.category);
  const std::string& book = book_.Of(entry.bookTitle);
  const std::string& volume = volume_.Of(entry.volumeName);
  // A negative value is written as '-' and its magnitude, negated in uint64_t after widening, so
  // INT32_MIN gives 2147483648 without signed overflow; -5 gives "-5".
  const auto signedNumber = [&](int32_t value) {
    if (value < 0) buffer_ += '-';
    Number(value < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(value))
                     : static_cast<uint64_t>(value));
  };
  if (json_) {
    buffer_ += first_ ? "{" : ",{";
    if (!member.empty()) {
      buffer_ += "\"member\":";
      AppendJsonString(member, buffer_);
      buffer_ += ",\"collection\":";
      AppendJsonString(collection, buffer_);
      buffer_ += ',';
    }
    buffer_ += "\"recordIndex\":";
    signedNumber(entry.recordIndex);
    buffer_ += ",\"name\":";
    AppendJsonString(name, buffer_);
    buffer_ += ",\"hits\":";
    signedNumber(entry.hits);
    buffer_ += ",\"category\":";
    AppendJsonString(category, buffer_);
    buffer_ += ",\"bookTitle\":";
    AppendJsonString(book, buffer_);
    buffer_ += ",\"volumeName\":";
    AppendJsonString(volume, buffer_);
    buffer_ += ",\"pageNumber\":";
    signedNumber(entry.pageNumber);
    // pageLabel appears only in JSON and only when it is not empty; plain lines never carry it.
    if (!entry.pageLabel.empty()) {
      buffer_ += ",\"pageLabel\":";
      AppendJsonString(Utf16ToUtf8Replacing(entry.pageLabel), buffer_);
    }
    buffer_ += '}';
  } else {
    if (!member.empty()) {
      buffer_ += member;
      buffer_ += '\t';
    }
    signedNumber(entry.recordIndex);
    buffer_ += '\t';
    signedNumber(entry.hits);
    buffer_ += '\t';
    buffer_ += name;
    buffer_ += '\t';
    buffer_ += category;
    buffer_ += '\t';
    buffer_ += book;
    buffer_ += '\t';
    buffer_ += volume;
    buffer_ += '\t';
    signedNumber(entry.pageNumber);
    buffer_ += '\n';
  }
  first_ = false;
  MaybeFlush();
}

void HitWriter::End(std::string_view summary) {
  if (json_) {
    // Closes the results array that Begin opened, then the object.
    buffer_ += "]}\n";
  } else {
    if (!spellingLine_.empty()) {
      buffer_ += spellingLine_;
      buffer_ += '\n';
    }
    buffer_ += summary;
    buffer_ += '\n';
  }
  Flush();
}

void HitWriter::Flush() {
  // An empty buffer writes nothing, so the destructor's Flush after End adds no output.
  if (buffer_.empty()) return;
  out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  buffer_.clear();
}
