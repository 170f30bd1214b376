/*
 * Draws a one-line progress report on stderr, redrawn in place after a carriage return. Update
 * stores the latest counts and redraws at most every 100 ms. Finish, which the destructor also
 * runs, draws once more with the time taken and ends the line. Nothing is drawn unless stderr was
 * a terminal at construction.
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>

namespace {

std::string Bytes(double bytes) {
  char text[32];
  // From 1 MB up the size is shown in MB with one decimal, so 1,572,864 bytes shows as "1.5 MB".
  if (bytes >= 1024.0 * 1024.0) {
    std::snprintf(text, sizeof text, "%.1f MB", bytes / (1024.0 * 1024.0));
  } else {
    std::snprintf(text, sizeof text, "%.0f kB", bytes / 1024.0);
  }
  return text;
}

std::string Clock(double seconds) {
  // Rounds to whole seconds before splitting, so 125.6 s becomes 126 and is drawn as "2:06".
  const auto s = static_cast<long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

}  // namespace

bool Progress::Enabled() { return isatty(STDERR_FILENO) == 1; }

Progress::Progress(std::string label, uint64_t totalItems, uint64_t totalBytes)
    : label_(std::move(label)),
      totalItems_(totalItems),
      totalBytes_(totalBytes),
      enabled_(Enabled()),
      start_(std::chrono::steady_clock::now()),
      lastDraw_(start_) {}

Progress::~Progress() { Finish(); }

void Progress::Update(uint64_t items, uint64_t bytes) {
  items_ = items;
  bytes_ = bytes;
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  Draw(false);
}

void Progress::Finish() {
  // Keeps the final line from being drawn twice when Finish runs before the destructor.
  if (finished_) return;
  finished_ = true;
  if (enabled_) Draw(true);
}

void Progress::Draw(bool final) {
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  // The fraction done: by bytes when their total is known, else by items.
  double done = -1.0;
  if (totalBytes_ > 0) {
    done = static_cast<double>(bytes_) / static_cast<double>(totalBytes_);
  } else if (totalItems_ > 0) {
    done = static_cast<double>(items_) / static_cast<double>(totalItems_);
  }
  if (done > 1.0) done = 1.0;

  std::string line = "\r" + label_ + " ";
  if (done >= 0.0) {
    constexpr int kWidth = 24;
    const int filled = static_cast<int>(done * kWidth);
    line += "[" + std::string(filled, '#') + std::string(kWidth - filled, ' ') + "] ";
  }
  line += std::to_string(items_);
  if (totalItems_ > 0) line += "/" + std::to_string(totalItems_);
  line += " items  " + Bytes(static_cast<double>(bytes_));
  if (elapsed > 0.0) line += "  " + Bytes(static_cast<double>(bytes_) / elapsed) + "/s";
  if (final) {
    line += "  " + Clock(elapsed) + " taken";
  } else if (done > 0.0) {
    // Assumes the rate so far holds: 20 s elapsed at 0.25 done leaves 20 × 0.75 / 0.25 = 60 s.
    line += "  " + Clock(elapsed * (1.0 - done) / done) + " left";
  }
  // The trailing spaces cover what is left of a longer line drawn before.
  line += "   ";
  if (final) line += "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}
