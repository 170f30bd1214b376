/*
 * Writes document stores for tests. WriteStore goes through CFileListWriter in Create, Add, Finish
 * order and stops at the first error. RawHeader, Scramble and WriteFile build and place bytes
 * directly, so headers the writer would never produce can be laid out.
 */
#include "support/storefixture.h"

#include <fstream>

#include <gtest/gtest.h>

#include "store/filelist.h"
#include "store/filelistwriter.h"

namespace {

// Least significant byte first: 0x01020304 is appended as 04 03 02 01.
void AppendLittleEndian32(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift));
}

}  // namespace

bool WriteStore(const std::filesystem::path& dir,
                const std::vector<std::pair<std::string, std::string>>& nameAndDocument,
                int32_t headerValue, int32_t nameWidth) {
  CFileListWriter writer;
  std::string error;
  if (!writer.Create(dir, kFixtureBase, nameWidth, error)) {
    ADD_FAILURE() << "WriteStore: " << error;
    return false;
  }
  for (const auto& [name, document] : nameAndDocument) {
    if (!writer.Add(name, document, error)) {
      ADD_FAILURE() << "WriteStore: " << error;
      return false;
    }
  }
  if (!writer.Finish(headerValue, error)) {
    ADD_FAILURE() << "WriteStore: " << error;
    return false;
  }
  return true;
}

std::string RawHeader(int32_t headerValue, int32_t nameWidth,
                      const std::vector<RawRecord>& records) {
  std::string bytes;
  AppendLittleEndian32(bytes, static_cast<uint32_t>(headerValue));
  AppendLittleEndian32(bytes, static_cast<uint32_t>(nameWidth));
  // After the two 32-bit fields and these zeros, the first record starts at byte offset 268.
  bytes.append(260, '\0');
  // A zero or negative width gives the records no name bytes, while the header still states the
  // width passed.
  const size_t width = nameWidth > 0 ? static_cast<size_t>(nameWidth) : 0;
  for (const RawRecord& record : records) {
    std::string name = record.name.substr(0, width);
    // Longer names are cut and shorter ones padded with NULs: width 4 turns "ab" into "ab\0\0".
    name.resize(width, '\0');
    bytes += name;
    AppendLittleEndian32(bytes, record.end);
    AppendLittleEndian32(bytes, record.length);
  }
  return bytes;
}

std::string Scramble(std::string_view bytes) {
  std::string out(bytes);
  // XOR with one constant undoes itself, so scrambling scrambled bytes restores them.
  for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(c) ^ kScrambleConstant);
  return out;
}

bool WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes first, so a failure in the final write also shows in the stream state checked
  // next.
  out.close();
  if (!out) {
    ADD_FAILURE() << "WriteFile: cannot write " << path;
    return false;
  }
  return true;
}

std::filesystem::path HeaderPath(const std::filesystem::path& dir) { return dir / "Index-fl.h"; }
std::filesystem::path ContentPath(const std::filesystem::path& dir) { return dir / "Index-fl.cnt"; }
