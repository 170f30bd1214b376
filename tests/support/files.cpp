/*
 * Whole-file helpers for tests, plus RunTool, which runs a program through the POSIX shell and
 * gets back its exit status, stdout and stderr through files in a scratch TempDir. ReadAll returns
 * whatever bytes the stream yields.
 */
#include "support/files.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "support/tempdir.h"

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

#ifndef _WIN32
namespace {

std::string Quote(const std::string& argument) {
  std::string quoted = "'";
  // Each argument becomes one single-quoted shell word; an embedded ' closes the quote, adds an
  // escaped quote and reopens, so it's becomes 'it'\''s'.
  for (char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

ToolRun RunTool(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  TempDir scratch;
  std::string command = Quote(program.string());
  for (const std::string& argument : arguments) command += " " + Quote(argument);
  command += " >" + Quote((scratch.path() / "out").string()) + " 2>" +
             Quote((scratch.path() / "err").string());
  const int raw = std::system(command.c_str());
  ToolRun run;
  // A program ended by a signal reports -1 instead of an exit code.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = ReadAll(scratch.path() / "out");
  run.err = ReadAll(scratch.path() / "err");
  return run;
}
#endif
