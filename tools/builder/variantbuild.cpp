/*
 * Builds the variant file by choosing the sources and feeding each one's character pairs into a
 * single VariantMerge in a fixed order, reporting one figures line per source. It then checks the
 * group count, reports size statistics and replaces the output file. Any read or format failure
 * returns false before anything is written, and groupCount is set only on success.
 */
#include "variantbuild.h"

#include "collection/collectionwriter.h"
#include "textutil.h"
#include "unihan.h"
#include "variantmerge.h"
#include "variantsources.h"

namespace fs = std::filesystem;

bool BuildVariantFile(const VariantBuildOptions& options,
                      const std::function<void(const std::string&)>& report, size_t& groupCount,
                      std::string& error) {
  VariantBuildOptions chosen = options;
  // Auto-detection runs only when none of Unihan, OpenCC and KANJIDIC2 is named, so extra tables
  // alone still get the installed sources added. The error_code overloads make a failed check
  // count as not installed instead of throwing.
  if (!chosen.unihan && !chosen.opencc && !chosen.kanjidic) {
    std::error_code ec;
    if (fs::exists(kDebianUnihan, ec)) chosen.unihan = kDebianUnihan;
    if (fs::is_directory(kDebianOpenCC, ec)) chosen.opencc = kDebianOpenCC;
    if (fs::exists(kDebianKanjidic, ec)) chosen.kanjidic = kDebianKanjidic;
    // Fails only when nothing was found and no extra table was given either.
    if (!chosen.unihan && !chosen.opencc && !chosen.kanjidic && chosen.extra.empty()) {
      error = std::string("no variant source is installed (") + kDebianUnihan + ", " +
              kDebianOpenCC + ", " + kDebianKanjidic +
              "): install unicode-data, libopencc-data or kanjidic-xml, or name a source";
      return false;
    }
  }

  VariantMerge merge;
  if (chosen.unihan) {
    std::string text;
    if (!ReadMaybeBzip2(*chosen.unihan, text, error)) return false;
    report(SourceFiguresLine(
        merge.Add("unihan " + chosen.unihan->string(), UnihanVariantPairs(text))));
  }
  if (chosen.opencc) {
    size_t tables = 0;
    for (const std::string& name : OpenCCTableNames()) {
      std::vector<VariantPair> pairs;
      bool found = false;
      if (!ReadOpenCCTable(*chosen.opencc, name, pairs, found, error)) return false;
      // A missing table is reported and skipped; only a folder holding none of them is an error.
      if (!found) {
        report("opencc " + name + ": not in " + chosen.opencc->string());
        continue;
      }
      ++tables;
      report(SourceFiguresLine(merge.Add("opencc " + name, pairs)));
    }
    if (tables == 0) {
      error = chosen.opencc->string() + " holds none of OpenCC's character tables (" +
              OpenCCTableNames().front() + ".ocd2 or .txt, …)";
      return false;
    }
  }
  if (chosen.kanjidic) {
    std::string xml;
    if (!ReadMaybeGzip(*chosen.kanjidic, xml, error)) return false;
    size_t unresolved = 0;
    const std::vector<VariantPair> pairs = KanjidicPairs(xml, unresolved);
    // An empty result is treated as a file without usable cross-references rather than as an empty
    // source.
    if (pairs.empty()) {
      error = chosen.kanjidic->string() + " holds no KANJIDIC2 variant cross-references";
      return false;
    }
    report(SourceFiguresLine(merge.Add("kanjidic " + chosen.kanjidic->string(), pairs)) + " (" +
           WithThousands(unresolved) + " references by dictionary number left out)");
  }
  for (const fs::path& extra : chosen.extra) {
    std::string text;
    if (!ReadMaybeGzip(extra, text, error)) return false;
    std::vector<VariantPair> pairs;
    if (!ExtraTablePairs(text, pairs, error)) {
      error = extra.string() + ": " + error;
      return false;
    }
    report(SourceFiguresLine(merge.Add("extra " + extra.string(), pairs)));
  }

  const std::vector<VariantGroup> groups = merge.Groups();
  // Checked before writing, so too many groups leaves the previous file in place.
  if (groups.size() > kMaxVariantGroups) {
    error = "the sources make " + WithThousands(groups.size()) + " variant groups; at most " +
            WithThousands(kMaxVariantGroups) + " are allowed";
    return false;
  }
  report("group sizes: " + GroupSizeSummary(groups));
  std::string largest;
  // At most five groups, largest first, joined by " · " on one report line.
  for (const std::string& group : LargestGroups(groups, 5)) {
    largest += (largest.empty() ? "" : " · ") + group;
  }
  if (!largest.empty()) report("largest groups: " + largest);
  if (!ReplaceFileWith(options.out, VariantLines(groups), error)) return false;
  groupCount = groups.size();
  return true;
}
