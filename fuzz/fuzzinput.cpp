/*
 * Splits one fuzz input into length-prefixed parts and joins parts back the same way, keeps a
 * scratch folder per process for the engine's files, and writes files there incrementally. PutFile
 * and RemoveFile share the Written map of the bytes last written under each name. PutFile compares
 * new bytes against that record and writes only the changed span. RemoveFile drops the record, so
 * the next PutFile of that name writes the whole file again.
 */
#include "fuzzinput.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <unordered_map>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

std::vector<std::string_view> SplitParts(const uint8_t* data, size_t size, size_t count) {
  std::vector<std::string_view> parts(count);
  const char* bytes = reinterpret_cast<const char*>(data);
  size_t at = 0;
  // A part needs at least 4 bytes left for its length; once fewer remain, this and every later
  // part stays an empty view.
  for (size_t i = 0; i < count && at + 4 <= size; ++i) {
    const uint32_t length =
        static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
        static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
    at += 4;
    // The length is clamped to what is left: a length of 100 with 10 bytes remaining takes 10, and
    // at then reaches size.
    const size_t taken = length < size - at ? length : size - at;
    parts[i] = std::string_view(bytes + at, taken);
    at += taken;
  }
  return parts;
}

std::string PackParts(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) {
    const auto length = static_cast<uint32_t>(part.size());
    // Low byte first, the order SplitParts reads.
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((length >> shift) & 0xFF);
    out += part;
  }
  return out;
}

namespace {

fs::path MakeFolder() {
  std::error_code error;
  fs::path base = "/dev/shm";
  if (!fs::is_directory(base, error)) base = fs::temp_directory_path();
  // The process id keeps parallel fuzz processes apart; remove_all clears anything left by an
  // earlier process with the same id.
  fs::path folder = base / ("morvane-fuzz-" + std::to_string(::getpid()));
  fs::remove_all(folder, error);
  if (!fs::create_directories(folder, error)) {
    std::fprintf(stderr, "cannot make %s: %s\n", folder.c_str(), error.message().c_str());
    std::abort();
  }
  return folder;
}

void RemoveFolder() {
  std::error_code error;
  fs::remove_all(FuzzFolder(), error);
}

}  // namespace

const fs::path& FuzzFolder() {
  static const fs::path folder = [] {
    fs::path made = MakeFolder();
    return made;
  }();
  // The exit hook is registered once, on the first call, after the folder exists.
  static const bool cleanup = (std::atexit(RemoveFolder), true);
  (void)cleanup;
  return folder;
}

namespace {
constexpr size_t kChunk = 256;

// The bytes each file got from its last PutFile.
std::unordered_map<std::string, std::string>& Written() {
  static std::unordered_map<std::string, std::string> written;
  return written;
}
}  // namespace

void PutFile(const std::string& name, std::string_view bytes) {
  const fs::path path = FuzzFolder() / name;
  // first is true only when the name had no record, which sends it to the full write below.
  auto [last, first] = Written().try_emplace(name);
  std::string& old = last->second;
  if (!first) {
    if (std::string_view(old) == bytes) return;
    // Only the bytes that differ from the last version are written.
    const size_t common = std::min(old.size(), bytes.size());
    size_t from = 0;
    // Skips the common prefix in 256-byte blocks, then byte by byte.
    while (from + kChunk <= common && std::memcmp(old.data() + from, bytes.data() + from, kChunk) == 0)
      from += kChunk;
    while (from < common && old[from] == bytes[from]) ++from;
    size_t to = bytes.size();
    // The common suffix is trimmed only when sizes match. With 1000 bytes differing only at byte
    // 600, from ends at 600 and to at 601, so one byte is written.
    if (old.size() == bytes.size()) {
      while (to >= from + kChunk &&
             std::memcmp(old.data() + to - kChunk, bytes.data() + to - kChunk, kChunk) == 0)
        to -= kChunk;
      while (to > from && old[to - 1] == bytes[to - 1]) --to;
    }
    // No O_CREAT or O_TRUNC: the file must still exist from the earlier write, and its unchanged
    // bytes are kept.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    const bool written =
        descriptor >= 0 &&
        ::pwrite(descriptor, bytes.data() + from, to - from, static_cast<off_t>(from)) ==
            static_cast<ssize_t>(to - from) &&
        (old.size() == bytes.size() || ::ftruncate(descriptor, static_cast<off_t>(bytes.size())) == 0);
    if (descriptor >= 0 && ::close(descriptor) != 0) std::abort();
    if (!written) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      std::abort();
    }
    old.assign(bytes);
    return;
  }
  old.assign(bytes);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
      std::fclose(file) != 0) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::abort();
  }
}

void RemoveFile(const std::string& name) {
  // Without this, a later PutFile of the same bytes would return early and never recreate the
  // removed file.
  Written().erase(name);
  std::error_code error;
  fs::remove(FuzzFolder() / name, error);
}

std::u16string CodeUnits(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size() / 2);
  // The i + 1 < size test drops an odd last byte.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                  static_cast<unsigned char>(bytes[i + 1]) << 8);
  }
  return text;
}

std::string CodeUnitBytes(std::u16string_view text) {
  std::string bytes;
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}
