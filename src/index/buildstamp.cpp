// The build stamp (the format is written down in buildstamp.h).
#include "index/buildstamp.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

#include "file/mappedfile.h"

// XXH3 from Debian's libxxhash-dev, compiled in from its header alone.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kChecksumPrefix = "xxh3:";
// ChecksumFile reads and hashes a file in pieces of 1 MiB, so its memory use stays the same
// whatever the file's size.
constexpr size_t kReadPiece = size_t{1} << 20;

// Accepts only text that is wholly a decimal number fitting uint64_t. from_chars fails on overflow
// or a sign, and the end check refuses trailing text such as "12x".
bool ReadNumber(std::string_view text, uint64_t& value) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// True only for the prefix followed by exactly 16 lowercase hexadecimal digits. Uppercase digits
// are refused, so a checksum compares as text with the form ChecksumFile writes.
bool IsChecksum(std::string_view text) {
  if (text.substr(0, kChecksumPrefix.size()) != kChecksumPrefix) return false;
  const std::string_view digits = text.substr(kChecksumPrefix.size());
  return digits.size() == 16 && std::all_of(digits.begin(), digits.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// The next space-separated field of rest, which moves past it.
std::string_view Field(std::string_view& rest) {
  // With no space left, the whole of rest is the field and rest becomes empty. Two spaces in a row
  // yield an empty field.
  const size_t space = rest.find(' ');
  const std::string_view field = rest.substr(0, space);
  rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
  return field;
}

}  // namespace

bool ParseBuildStamp(std::string_view text, BuildStamp& stamp, std::string& error) {
  // The stamp is reset first, so after a failure it holds only the file lines read before the bad
  // one.
  stamp = BuildStamp{};
  size_t lineNumber = 0;
  while (!text.empty()) {
    const size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    ++lineNumber;
    // A trailing CR is dropped, so a stamp written with CRLF line ends reads the same. An empty
    // line gives an empty key and is passed over.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view rest = line;
    const std::string_view key = Field(rest);
    const auto bad = [&](const char* what) {
      error = std::string(kBuildStampName) + ": line " + std::to_string(lineNumber) + ": " + what;
      return false;
    };
    if (key == "format") {
      uint64_t version = 0;
      // Versions above a million are refused, which keeps the value within int for the cast below.
      if (!ReadNumber(rest, version) || version > 1000000) return bad("not a format version");
      stamp.format = static_cast<int>(version);
    } else if (key == "file") {
      StampedFile file;
      const std::string_view size = Field(rest);
      const std::string_view checksum = Field(rest);
      if (!ReadNumber(size, file.size)) return bad("not a file size");
      if (!IsChecksum(checksum)) return bad("not a checksum");
      // The name is the rest of the line, so it may hold spaces. A name with a path separator, or
      // "." or "..", is not a plain entry of the folder and is refused.
      if (rest.empty() || rest.find('/') != std::string_view::npos ||
          rest.find('\\') != std::string_view::npos || rest == "." || rest == "..") {
        return bad("not a file name");
      }
      file.checksum.assign(checksum);
      file.name.assign(rest);
      stamp.files.push_back(std::move(file));
    }
    // Any other key belongs to a newer or another writer: passed over.
  }
  return true;
}

std::string StampFileLine(const StampedFile& file) {
  return "file " + std::to_string(file.size) + " " + file.checksum + " " + file.name + "\n";
}

bool ChecksumFile(const fs::path& path, StampedFile& file, std::string& error,
                  const std::function<void(uint64_t)>& progress) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path.string() + ": cannot be read";
    return false;
  }
  XXH3_state_t state;
  XXH3_64bits_reset(&state);
  std::string buffer(kReadPiece, '\0');
  uint64_t size = 0;
  // A short final read sets fail but still reports its bytes through gcount, so they are hashed
  // before the loop stops. Only bad() counts as a read error.
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto got = static_cast<size_t>(in.gcount());
    if (got == 0) break;
    XXH3_64bits_update(&state, buffer.data(), got);
    size += got;
    // progress receives the running byte count of this file alone, not of the whole collection.
    if (progress) progress(size);
  }
  if (in.bad()) {
    error = path.string() + ": a read failed";
    return false;
  }
  // The 64-bit digest is written as exactly 16 zero-padded lowercase hexadecimal digits plus the
  // terminating null, which is the form IsChecksum accepts.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx",
                static_cast<unsigned long long>(XXH3_64bits_digest(&state)));
  // Only the last path component is kept, matching the plain names that ParseBuildStamp allows.
  file.name = path.filename().string();
  file.size = size;
  file.checksum = std::string(kChecksumPrefix) + hex;
  return true;
}

bool StampFolderFiles(const fs::path& folder, std::string& lines, std::string& error) {
  std::error_code ec;
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    if (entry.is_regular_file(ec) && entry.path().filename() != kBuildStampName) {
      files.push_back(entry.path());
    }
  }
  // An error while opening the folder leaves ec set and the loop empty, so the failure is reported
  // here.
  if (ec) {
    error = folder.string() + ": " + ec.message();
    return false;
  }
  // Sorting by path gives the stamp lines the same order on every run, whatever order the
  // directory lists them in.
  std::sort(files.begin(), files.end());
  lines.clear();
  for (const fs::path& path : files) {
    StampedFile file;
    if (!ChecksumFile(path, file, error)) return false;
    lines += StampFileLine(file);
  }
  return true;
}

// Each recorded name is opened inside the held folder rather than by path, so every size comes
// from that same folder. A file that cannot be opened or sized is reported with the same kind as a
// size mismatch.
std::vector<CollectionDamage> CheckStampedSizes(const CFolder& folder, const BuildStamp& stamp) {
  std::vector<CollectionDamage> damage;
  for (const StampedFile& recorded : stamp.files) {
    CMappedFile file;
    std::string error;
    uint64_t size = 0;
    if (!file.Open(folder, fs::path(recorded.name), error) || !file.Size(size, error)) {
      damage.push_back({DamageKind::sizeDiffers, recorded.name,
                        "missing or unreadable (the build stamp records " +
                            std::to_string(recorded.size) + " bytes)"});
    } else if (size != recorded.size) {
      damage.push_back({DamageKind::sizeDiffers, recorded.name,
                        std::to_string(size) + " bytes where the build stamp records " +
                            std::to_string(recorded.size)});
    }
  }
  return damage;
}

bool VerifyCollection(const fs::path& folder, std::vector<CollectionDamage>& damage,
                      std::string& error, const std::function<void(uint64_t, uint64_t)>& progress) {
  damage.clear();
  std::string text;
  {
    std::ifstream in(folder / kBuildStampName, std::ios::binary);
    if (!in) {
      error = (folder / kBuildStampName).string() +
              ": no build stamp (a collection made before stamps records no checksums)";
      return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  BuildStamp stamp;
  // A stamp that does not parse counts as damage of the collection, not as a failure to verify. It
  // becomes one damage entry carrying the parse message, and the call succeeds.
  if (!ParseBuildStamp(text, stamp, error)) {
    damage.push_back({DamageKind::buildStamp, kBuildStampName, error});
    error.clear();
    return true;
  }
  if (stamp.files.empty()) {
    error = (folder / kBuildStampName).string() +
            ": the stamp records no checksums (made by an earlier builder)";
    return false;
  }
  // total is the sum of the recorded sizes, and before is the recorded size of the files already
  // checked. For files of 100 and 50 bytes, total is 150, and 30 bytes read of the second file
  // report 130 of 150.
  uint64_t total = 0, before = 0;
  for (const StampedFile& file : stamp.files) total += file.size;
  for (const StampedFile& recorded : stamp.files) {
    StampedFile found;
    std::string readError;
    const auto tell = [&](uint64_t done) {
      // min keeps the reported count within total when a file has grown past its recorded size.
      if (progress) progress(std::min(before + done, total), total);
    };
    if (!ChecksumFile(folder / recorded.name, found, readError, tell)) {
      damage.push_back({DamageKind::sizeDiffers, recorded.name,
                        "missing or unreadable (the build stamp records " +
                            std::to_string(recorded.size) + " bytes)"});
    } else if (found.size != recorded.size) {
      damage.push_back({DamageKind::sizeDiffers, recorded.name,
                        std::to_string(found.size) + " bytes where the build stamp records " +
                            std::to_string(recorded.size)});
    } else if (found.checksum != recorded.checksum) {
      damage.push_back(
          {DamageKind::checksumDiffers, recorded.name,
           "checksum " + found.checksum + " where the build stamp records " + recorded.checksum});
    }
    // Advances by the recorded size, not by the bytes read, so a short or missing file still moves
    // progress to where the next file starts.
    before += recorded.size;
  }
  // Reports completion even when files were missing or short.
  if (progress) progress(total, total);
  return true;
}
