// `morvane-build import-text`: a folder of plain text files, one per volume
// (ROOT/category/book/volume.txt, or ROOT/book/volume.txt), converted into
// the collection source format. The mapping is written down in
// plaintext.cpp and docs/source-format.md.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

struct PlainTextFigures {
  uint64_t pages = 0;
  uint64_t volumes = 0;
  uint64_t books = 0;
  uint64_t characters = 0;
  uint64_t filesRead = 0;
  uint64_t bytesRead = 0;
  uint64_t filesConverted = 0;  // read in an encoding other than UTF-8
};

// A file's bytes as UTF-8: UTF-8 as it is (without a byte order mark),
// UTF-16 with a byte order mark, or text in GB18030, Big5 or Shift_JIS when
// exactly one of them reads it as plausible text. encoding names the
// encoding read ("UTF-8", "GB18030", ...). False with a message naming the
// file when it is none of them or when they cannot be told apart.
bool DecodeTextFile(std::string_view bytes, const std::string& fileName, std::string& utf8,
                    std::string& encoding, std::string& error);

bool ImportPlainText(const std::filesystem::path& root, std::ostream& out,
                     PlainTextFigures& figures, std::vector<std::string>& warnings,
                     std::string& error);
