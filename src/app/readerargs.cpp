/*
 * Checks the reader's command line without touching Qt. The first --help or --version wins at
 * once, and the reader's own flags and --data with its folder are skipped. Any other word that
 * starts with a dash loses one or two dashes and is matched against Qt's own options. The first
 * unknown option, bare word or option missing its value ends the check with a one-line usage
 * error.
 */
#include "app/readerargs.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Qt's own options that take a value, and those that do not; either may be
// written with one dash or two.
constexpr std::array<std::string_view, 12> kQtOptionsWithValue = {
    "platform", "platformpluginpath", "platformtheme", "plugin",         "style",    "stylesheet",
    "session",  "qwindowgeometry",    "qwindowtitle",  "qwindowicon",    "display",  "geometry"};
constexpr std::array<std::string_view, 4> kQtFlags = {"reverse", "nograb", "dograb", "widgetcount"};

bool Contains(const auto& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

ReaderArgumentCheck CheckReaderArguments(const std::vector<std::string>& arguments) {
  ReaderArgumentCheck check;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Arguments are checked in order, so "--bogus --help" gives a usage error while "--help
    // --bogus" gives help.
    if (argument == "--help" || argument == "-h") return {ReaderArgumentAction::help, {}};
    if (argument == "--version") return {ReaderArgumentAction::version, {}};
    if (argument == "--no-splash" || argument == "--verbose" || argument == "--timing") continue;
    if (argument == "--data") {
      // A trailing --data with no folder is refused; the folder itself is skipped by ++i and never
      // checked.
      if (i + 1 >= arguments.size()) return {ReaderArgumentAction::usageError, "--data needs a folder"};
      ++i;
      continue;
    }
    if (argument.rfind("--data=", 0) == 0) continue;
    std::string_view name(argument);
    // A lone "-" has size 1 and falls to the unexpected-argument case; "--style" and "-style" both
    // become "style".
    if (name.size() > 1 && name[0] == '-') {
      name.remove_prefix(name.size() > 2 && name[1] == '-' ? 2 : 1);
      if (Contains(kQtFlags, name)) continue;
      if (Contains(kQtOptionsWithValue, name)) {
        if (i + 1 >= arguments.size()) {
          return {ReaderArgumentAction::usageError, argument + " needs a value"};
        }
        ++i;
        continue;
      }
      return {ReaderArgumentAction::usageError, "unknown option " + argument};
    }
    return {ReaderArgumentAction::usageError, "unexpected argument " + argument};
  }
  return check;
}

// The text ends with a newline, so callers can print it as is.
std::string ReaderUsage() {
  return "Usage: morvane [--data DIR] [--no-splash] [--verbose] [--timing]\n"
         "       morvane --help | --version\n"
         "\n"
         "The Morvane reader: browse and search a collection of classical Chinese texts.\n"
         "\n"
         "  --data DIR    read the collection from DIR (otherwise the folder picked\n"
         "                with File > Open, the program's folder, the user's data\n"
         "                folder and the source checkout's demo are tried in order)\n"
         "  --no-splash   start without the start-up animation\n"
         "  --verbose     show Qt's and Chromium's log\n"
         "  --timing      print how long each step takes to stderr\n"
         "  --help        print this text and exit\n"
         "  --version     print the version and exit\n";
}
