// Step timings of morvane-search, printed to stderr with --timing, one line
// a step:
//
//   timing: <step> <cpu ms> ms cpu, <wall ms> ms
//
// Each figure is the time since the previous step, the first one since
// main() began (the start-up before it is not included: measure it from
// outside, e.g. perf stat of --help). Processor time is std::clock(): the
// process's CPU time on Linux, wall time on Windows.
#pragma once

#include <chrono>
#include <cstdio>
#include <ctime>

class StepClock {
 public:
  StepClock() : cpu_(std::clock()), wall_(std::chrono::steady_clock::now()) {}

  void Enable() { enabled_ = true; }
  bool Enabled() const { return enabled_; }

  // Prints the time since the previous step (or since Enable) under step.
  void Mark(const char* step) {
    if (!enabled_) return;
    const std::clock_t cpu = std::clock();
    const auto wall = std::chrono::steady_clock::now();
    Print(step, CpuMs(cpu, cpu_), std::chrono::duration<double, std::milli>(wall - wall_).count());
    cpu_ = cpu;
    wall_ = wall;
  }

 private:
  static double CpuMs(std::clock_t to, std::clock_t from) {
    return 1000.0 * static_cast<double>(to - from) / CLOCKS_PER_SEC;
  }
  static void Print(const char* step, double cpu, double wall) {
    std::fprintf(stderr, "timing: %s %.3f ms cpu, %.3f ms\n", step, cpu, wall);
  }

  bool enabled_ = false;
  std::clock_t cpu_;
  std::chrono::steady_clock::time_point wall_;
};
