#include "fuzzinput.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

std::vector<std::string_view> SplitParts(const uint8_t* data, size_t size, size_t count) {
  std::vector<std::string_view> parts(count);
  const char* bytes = reinterpret_cast<const char*>(data);
  size_t at = 0;
  for (size_t i = 0; i < count && at + 4 <= size; ++i) {
    const uint32_t length =
        static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
        static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
    at += 4;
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
  static const bool cleanup = (std::atexit(RemoveFolder), true);
  (void)cleanup;
  return folder;
}

void PutFile(const std::string& name, std::string_view bytes) {
  const fs::path path = FuzzFolder() / name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
      std::fclose(file) != 0) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::abort();
  }
}

void RemoveFile(const std::string& name) {
  std::error_code error;
  fs::remove(FuzzFolder() / name, error);
}

std::u16string CodeUnits(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size() / 2);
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
