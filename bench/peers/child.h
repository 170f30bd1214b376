// Runs a program as a child process and measures it from outside: wall time
// from spawn to exit and the child's peak resident memory.
#pragma once

#include <string>
#include <vector>

struct ChildRun {
  int status = -1;         // exit status, -1 when it did not exit normally
  double seconds = 0;      // wall time
  long peakKilobytes = 0;  // ru_maxrss of the child
  std::string output;      // its standard output
};

// argv[0] is looked up in PATH. Standard error goes to ours; standard output
// is captured (discarded when capture is false).
ChildRun RunChild(const std::vector<std::string>& argv, bool capture = true);
