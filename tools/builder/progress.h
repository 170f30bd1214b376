// A progress bar on the terminal: items, bytes, rate and time left. It draws
// on stderr only when stderr is a terminal and is silent otherwise.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

class Progress {
 public:
  // totalItems or totalBytes 0: unknown (no bar, no time left for it).
  Progress(std::string label, uint64_t totalItems, uint64_t totalBytes);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Update(uint64_t items, uint64_t bytes);
  // Draws the final state and ends the line.
  void Finish();

  static bool Enabled();

 private:
  void Draw(bool final);

  std::string label_;
  uint64_t totalItems_;
  uint64_t totalBytes_;
  uint64_t items_ = 0;
  uint64_t bytes_ = 0;
  bool enabled_;
  bool finished_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_;
};
