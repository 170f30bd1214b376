// Runs a program as a child process and measures it from outside: wall time
// from spawn to exit and the child's peak resident memory.
#pragma once

#include <string>
#include <vector>

struct ChildRun {
  int status = -1;         // exit status, -1 when it did not exit normally
  double seconds = 0;      // wall time
  long peakKilobytes = 0;  // its peak resident memory, when measured
  std::string output;      // its standard output
};

// argv[0] is looked up in PATH. Standard error goes to ours; standard output
// is captured (discarded when capture is false). With measurePeak the peak is
// taken by GNU time (/usr/bin/time) between us and the program: the
// ru_maxrss that wait4 gives for a child we start ourselves includes the
// memory of this process at the moment the child was spawned (the address
// space it left at exec), which here is hundreds of megabytes of page texts.
// The wall time then includes time's own start (about a millisecond).
ChildRun RunChild(const std::vector<std::string>& argv, bool capture = true,
                  bool measurePeak = false);
