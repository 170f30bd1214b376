// Whole-file reading and writing for tests, and running a built program
// with its output caught.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The bytes of path; empty when it cannot be read.
std::string ReadAll(const std::filesystem::path& path);
// Replaces path with bytes (no failure reported: see WriteFile in
// storefixture.h for the checked form).
void WriteAll(const std::filesystem::path& path, std::string_view bytes);

#ifndef _WIN32  // POSIX shell quoting and exit statuses; the tool tests run on POSIX only
// One run of a program: its exit status (-1 when it did not exit) and what
// it wrote.
struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs program with arguments through the shell, each argument quoted, with
// stdout and stderr caught in files of a private scratch folder.
ToolRun RunTool(const std::filesystem::path& program, const std::vector<std::string>& arguments);
#endif
