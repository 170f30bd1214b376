// Fixture helpers that write document stores for tests: a well-formed store
// through CFileListWriter, and raw header/content bytes for damaged stores.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The base name the helpers use when none is given ("Index", as shipped).
inline constexpr std::u16string_view kFixtureBase = u"Index";

// Writes dir/Index-fl.h and dir/Index-fl.cnt holding the given records in
// order (record i is nameAndDocument[i]). Documents are given descrambled.
// Reports a failure through GoogleTest and returns false.
bool WriteStore(const std::filesystem::path& dir,
                const std::vector<std::pair<std::string, std::string>>& nameAndDocument,
                int32_t headerValue = 0, int32_t nameWidth = 100);

// One header record written verbatim: the name field padded with NULs (or cut)
// to the name width, then end and length as little-endian 32-bit values.
struct RawRecord {
  std::string name;
  uint32_t end = 0;
  uint32_t length = 0;
};

// The bytes of a header file: headerValue, nameWidth, 260 zero bytes, then
// the records laid out with that nameWidth (which may be any value here).
std::string RawHeader(int32_t headerValue, int32_t nameWidth,
                      const std::vector<RawRecord>& records);

// Every byte XORed with the scramble constant (the content file form).
std::string Scramble(std::string_view bytes);

// Writes bytes to path verbatim; reports a failure through GoogleTest.
bool WriteFile(const std::filesystem::path& path, std::string_view bytes);

// dir/Index-fl.h and dir/Index-fl.cnt.
std::filesystem::path HeaderPath(const std::filesystem::path& dir);
std::filesystem::path ContentPath(const std::filesystem::path& dir);
