/*
 * Builds the peer benchmark's inputs from a JSON Lines source. WriteReplicaSource repeats the
 * non-blank lines, the first copy as is and later copies with each category renamed. WritePageText
 * reads the source through ReadSource and writes one line per page, the page's indexed runs
 * joined, repeated copies times. Both return false with a message in error when the source will
 * not open, a line does not parse, or the output stream has failed once closed.
 */
#include "corpus.h"

#include <fstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "pagehtml.h"
#include "source.h"
#include "textutil.h"

bool WriteReplicaSource(const std::filesystem::path& source, int copies,
                        const std::filesystem::path& out, std::string& error) {
  std::ifstream in(source, std::ios::binary);
  if (!in) {
    error = "cannot open " + source.string();
    return false;
  }
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // Lines holding only spaces, tabs or CR are dropped, so every kept line is a page.
    if (line.find_first_not_of(" \t\r") != std::string::npos) lines.push_back(line);
  }
  std::ofstream o(out, std::ios::binary | std::ios::trunc);
  for (int copy = 1; copy <= copies; ++copy) {
    for (const std::string& line : lines) {
      // The first copy is written as read, without parsing.
      if (copy == 1) {
        o << line << '\n';
        continue;
      }
      // With no callback and exceptions off, a bad line yields a discarded value instead of
      // throwing.
      nlohmann::ordered_json page = nlohmann::ordered_json::parse(line, nullptr, false);
      if (page.is_discarded() || !page.contains("category") || !page["category"].is_string()) {
        error = "a source line is not a page object";
        return false;
      }
      // For example, category 經 in copy 3 becomes 經・3; ordered_json keeps the keys in their
      // original order.
      page["category"] = page["category"].get<std::string>() + "・" + std::to_string(copy);
      o << page.dump() << '\n';
    }
  }
  // Closing first flushes the buffer, so a failed write shows in the check below.
  o.close();
  if (!o) {
    error = "cannot write " + out.string();
    return false;
  }
  return true;
}

bool WritePageText(const std::filesystem::path& source, int copies,
                   const std::filesystem::path& out, std::string& error) {
  std::ifstream in(source, std::ios::binary);
  if (!in) {
    error = "cannot open " + source.string();
    return false;
  }
  std::vector<SourceCategory> categories;
  if (!ReadSource(in, categories, error)) return false;
  std::string text;
  for (const SourceCategory& c : categories) {
    for (const SourceBook& b : c.books) {
      for (const SourceVolume& v : b.volumes) {
        for (const SourcePage& page : v.pages) {
          for (const IndexedRun& run : IndexRuns(page)) {
            std::string bytes = ToUtf8(run.text);
            for (char& b : bytes) {
              // Turning newlines into spaces keeps the line count equal to the page count.
              if (b == '\n' || b == '\r') b = ' ';  // one page, one line
            }
            text += bytes;
          }
          text += '\n';
        }
      }
    }
  }
  std::ofstream o(out, std::ios::binary | std::ios::trunc);
  // The text is built once in memory and written copies times.
  for (int copy = 0; copy < copies; ++copy)
    o.write(text.data(), static_cast<std::streamsize>(text.size()));
  o.close();
  if (!o) {
    error = "cannot write " + out.string();
    return false;
  }
  return true;
}
