/*
 * The constructor tries up to 100 names under the system temporary folder. Each name joins the
 * process id, a process-wide counter and a random number, and the first directory it creates is
 * kept. The destructor removes that tree.
 */
#include "support/tempdir.h"

#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#include <unistd.h>

TempDir::TempDir() {
  // Atomic, so objects built at once on several threads still draw distinct serials.
  static std::atomic<unsigned> serial{0};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = "morvane-test-" + std::to_string(::getpid()) + "-" +
                             std::to_string(serial++) + "-" + std::to_string(random());
    std::error_code error;
    // create_directory returns false (without error) when the name exists.
    if (std::filesystem::create_directory(base / name, error) && !error) {
      path_ = base / name;
      return;
    }
  }
  throw std::runtime_error("TempDir: cannot create a temporary directory under " + base.string());
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing; a failed removal is ignored.
  std::filesystem::remove_all(path_, ignored);
}
