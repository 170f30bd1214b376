// The reader's command line, checked before any window system is touched,
// so that --help and --version work without a display and a mistyped
// option is refused with the usage instead of being passed over:
//
//   morvane [--data DIR] [--no-splash] [--verbose] [--timing]
//   morvane --help | --version
//
// Qt's own options (-platform NAME, -style NAME, -reverse, ...) are let
// through for Qt to take. Window-free.
#pragma once

#include <string>
#include <vector>

enum class ReaderArgumentAction { run, help, version, usageError };

struct ReaderArgumentCheck {
  ReaderArgumentAction action = ReaderArgumentAction::run;
  std::string error;  // for usageError: what is wrong, one line
};

// arguments: the command line without the program's name.
ReaderArgumentCheck CheckReaderArguments(const std::vector<std::string>& arguments);

// The usage text --help prints (and a refused command line, after its error).
std::string ReaderUsage();
