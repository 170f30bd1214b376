/*
 * Reads a request's query string into name and value pairs and turns chosen names into checked
 * search and display options. Parse splits on '&', checks each name, refuses repeats and overlong
 * input, percent-decodes the value and requires valid UTF-8 without control bytes. Find, OnlyThese
 * and the Read functions then work only on the stored pairs. ReadSearch and ReadLayers reset their
 * output first and fill fields only for names present, so absent names keep the struct's defaults.
 * Every failure returns false with a message in error.
 */
#include "params.h"

#include <algorithm>

#include "index/indexformat.h"
#include "index/query.h"
#include "text/codeconverter.h"
#include "collection/catalog.h"
#include "search.h"

namespace {

// Value of one hexadecimal digit in either case; -1 for any other byte, which Decode takes as a
// malformed escape.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A name for messages: what the request gave, cut short and without bytes
// that would break a message line.
std::string Shown(std::string_view text) {
  // At most 32 bytes are shown, and bytes outside printable ASCII become '?', so each byte of a
  // multi-byte UTF-8 character shows as its own '?'.
  std::string shown;
  for (char c : text.substr(0, 32)) {
    const auto b = static_cast<unsigned char>(c);
    shown.push_back(b >= 0x20 && b < 0x7F ? c : '?');
  }
  if (text.size() > 32) shown += "...";
  return shown;
}

// Percent-decodes one value: '+' becomes a space and '%' must be followed by two hex digits, so
// "a%2Bb+c" gives "a+b c". A '%' with fewer than two bytes after it, as in a trailing "%4", fails.
// Decoded bytes may be anything; the caller checks UTF-8 and control bytes afterwards.
bool Decode(std::string_view raw, std::string& out, std::string& error) {
  out.clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%') {
      const int high = i + 2 < raw.size() ? HexDigit(raw[i + 1]) : -1;
      const int low = i + 2 < raw.size() ? HexDigit(raw[i + 2]) : -1;
      if (high < 0 || low < 0) {
        error = "malformed percent escape in the query";
        return false;
      }
      out.push_back(static_cast<char>(high * 16 + low));
      // Skips the two digits just consumed.
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return true;
}

// Names are 1 to 16 lowercase ASCII letters; anything else is refused before lookup, so later
// messages can quote an accepted name unchanged.
bool IsName(std::string_view name) {
  return !name.empty() && name.size() <= 16 &&
         std::all_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

}  // namespace

std::pair<std::string_view, std::string_view> SplitTarget(std::string_view target) {
  // The fragment is cut before the '?' is looked for, so in "/a#x?y" the query is empty.
  const size_t hash = target.find('#');
  if (hash != std::string_view::npos) target = target.substr(0, hash);
  const size_t question = target.find('?');
  if (question == std::string_view::npos) return {target, {}};
  return {target.substr(0, question), target.substr(question + 1)};
}

bool QueryParams::Parse(std::string_view query, std::string& error) {
  // Cleared first so pairs from an earlier call never remain.
  items_.clear();
  if (query.size() > kMaxQueryBytes) {
    error = "the query is longer than " + std::to_string(kMaxQueryBytes) + " bytes";
    return false;
  }
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    // The last pair has no '&' after it; the rest then becomes empty and ends the loop.
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    // Empty pairs, as in "a=1&&b=2" or after a trailing '&', are skipped and do not count toward
    // kMaxParams.
    if (pair.empty()) continue;
    const size_t equals = pair.find('=');
    if (equals == std::string_view::npos) {
      error = "parameter " + Shown(pair) + " has no value (name=value)";
      return false;
    }
    const std::string_view name = pair.substr(0, equals);
    if (!IsName(name)) {
      error = "unknown parameter " + Shown(name);
      return false;
    }
    // A repeated name is refused rather than one value winning, so Find always has a single
    // answer.
    if (Find(name) != nullptr) {
      error = "parameter " + std::string(name) + " is given twice";
      return false;
    }
    // Checked before decoding; with 16 pairs stored, the seventeenth distinct name fails.
    if (items_.size() == kMaxParams) {
      error = "more than " + std::to_string(kMaxParams) + " parameters";
      return false;
    }
    std::string value;
    if (!Decode(pair.substr(equals + 1), value, error)) return false;
    std::u16string wide;
    // Only the validity result is used; the stored value stays the UTF-8 bytes.
    if (!Utf8ToUtf16(value, wide)) {
      error = "parameter " + std::string(name) + " is not valid UTF-8";
      return false;
    }
    // Runs on the decoded bytes, so an escaped %0A is caught too; bytes 0x80 and above are left to
    // the UTF-8 check.
    if (std::any_of(value.begin(), value.end(), [](char c) {
          const auto b = static_cast<unsigned char>(c);
          return b < 0x20 || b == 0x7F;
        })) {
      error = "parameter " + std::string(name) + " holds a control character";
      return false;
    }
    items_.emplace_back(std::string(name), std::move(value));
  }
  return true;
}

const std::string* QueryParams::Find(std::string_view name) const {
  for (const auto& [key, value] : items_) {
    if (key == name) return &value;
  }
  return nullptr;
}

bool QueryParams::OnlyThese(std::initializer_list<std::string_view> allowed,
                            std::string& error) const {
  for (const auto& item : items_) {
    if (std::find(allowed.begin(), allowed.end(), item.first) == allowed.end()) {
      error = "unknown parameter " + item.first;
      return false;
    }
  }
  return true;
}

bool ReadNumber(const QueryParams& params, std::string_view name, int64_t lowest, int64_t highest,
                std::optional<int64_t>& value, std::string& error) {
  value.reset();
  const std::string* text = params.Find(name);
  if (text == nullptr) return true;
  // At most 9 digits keeps stoll far inside int64_t; leading zeros are allowed, so "007" reads as
  // 7. Signs, spaces and an empty value all fail with the same range message.
  const bool digits =
      !text->empty() && text->size() <= 9 &&
      std::all_of(text->begin(), text->end(), [](char c) { return c >= '0' && c <= '9'; });
  const int64_t number = digits ? std::stoll(*text) : 0;
  if (!digits || number < lowest || number > highest) {
    error = "parameter " + std::string(name) + " must be a number from " + std::to_string(lowest) +
            " to " + std::to_string(highest);
    return false;
  }
  value = number;
  return true;
}

bool ReadSearch(const QueryParams& params, SearchParams& search, std::string& error) {
  search = SearchParams();
  const std::string* keyword = params.Find("q");
  if (keyword == nullptr || keyword->empty()) {
    error = "parameter q (the keyword) is missing";
    return false;
  }
  if (keyword->size() > kMaxKeywordBytes) {
    error = "parameter q is longer than " + std::to_string(kMaxKeywordBytes) + " bytes";
    return false;
  }
  search.keyword = *keyword;
  // near stays false unless mode=near, so a near parameter without it is refused below rather than
  // ignored.
  bool near = false;
  if (const std::string* mode = params.Find("mode")) {
    if (*mode != "and" && *mode != "or" && *mode != "near") {
      error = "parameter mode must be and, or or near";
      return false;
    }
    search.any = *mode == "or";
    near = *mode == "near";
  }
  std::optional<int64_t> distance;
  if (!ReadNumber(params, "near", 0, kMaxNear, distance, error)) return false;
  if (distance && !near) {
    error = "parameter near needs mode=near";
    return false;
  }
  // With mode=near and no near parameter the distance is kDefaultNear; in the other modes
  // search.near stays empty.
  if (near) search.near = distance.value_or(kDefaultNear);
  // The pairs point into search so one loop fills both refinement fields; an empty value leaves an
  // empty string, which JsonSearchRequest treats as no refinement.
  for (auto [name, words] :
       {std::pair{"not", &search.excluded}, std::pair{"notpartof", &search.notPartOf}}) {
    if (const std::string* value = params.Find(name)) {
      if (value->size() > kMaxKeywordBytes) {
        error = std::string("parameter ") + name + " is longer than " +
                std::to_string(kMaxKeywordBytes) + " bytes";
        return false;
      }
      *words = *value;
    }
  }
  if (const std::string* target = params.Find("target")) {
    // Both numbers are derived from the same named target, so indexKind and scopeMode always
    // agree.
    if (const std::optional<SearchTarget> named = TargetNamed(*target)) {
      search.indexKind = IndexKindOf(*named);
      search.scopeMode = ScopeModeOf(*named);
    } else {
      error = "parameter target must be full, main or notes";
      return false;
    }
  }
  if (const std::string* variants = params.Find("variants")) {
    if (*variants != "0" && *variants != "1") {
      error = "parameter variants must be 0 or 1";
      return false;
    }
    search.variants = *variants == "1";
  }
  // The range is read last and its result is the function's; without a range parameter
  // search.range stays empty.
  return ReadNumber(params, "range", 1, kMaxCatalogRecords, search.range, error);
}

bool ReadLayers(const QueryParams& params, PageLayers& layers, std::string& error) {
  // Resetting gives vertical off and punctuation and annotations on for any flag not named.
  layers = PageLayers();
  for (auto [name, flag] :
       {std::pair{"vertical", &layers.vertical}, std::pair{"punctuation", &layers.punctuation},
        std::pair{"annotations", &layers.annotations}}) {
    if (const std::string* value = params.Find(name)) {
      if (*value != "0" && *value != "1") {
        error = std::string("parameter ") + name + " must be 0 or 1";
        return false;
      }
      *flag = *value == "1";
    }
  }
  return true;
}

const char* TargetName(int scopeMode) {
  // A scopeMode that maps to no target is named as the full-text target.
  return TargetName(TargetOfScopeMode(scopeMode).value_or(SearchTarget::fullText)).data();
}

SearchRequest JsonSearchRequest(const SearchParams& search) {
  // The range is left for the caller; empty refinements stay absent from the request instead of
  // being sent as an empty word.
  SearchRequest request;
  request.keywords = {search.keyword};
  request.any = search.any;
  request.variants = search.variants;
  request.indexKind = search.indexKind;
  request.scopeMode = search.scopeMode;
  request.json = true;
  if (!search.excluded.empty()) request.excluded = {search.excluded};
  if (!search.notPartOf.empty()) request.notPartOf = {search.notPartOf};
  request.near = search.near;
  return request;
}
