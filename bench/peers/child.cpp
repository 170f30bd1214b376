/*
 * Spawns a command with posix_spawnp and waits for it with wait4, filling a ChildRun. With
 * measurePeak the command is prefixed by /usr/bin/time, which writes the peak to a temporary file;
 * that file is read back and removed. Standard output either drains through a pipe into output or
 * goes to /dev/null. Any setup or spawn failure returns the default ChildRun, whose status is -1.
 */
#include "child.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

extern char** environ;

ChildRun RunChild(const std::vector<std::string>& command, bool capture, bool measurePeak) {
  ChildRun run;
  std::vector<std::string> argv = command;
  std::string peakFile;
  if (measurePeak) {
    char name[] = "/tmp/bench-peers-peak-XXXXXX";
    // Only the file's name is needed, for time's -o, so the descriptor is closed at once.
    const int fd = mkstemp(name);
    if (fd < 0) return run;
    close(fd);
    peakFile = name;
    // time becomes argv[0]; %M is its maximum resident set size in kilobytes.
    argv.insert(argv.begin(), {"/usr/bin/time", "-f", "%M", "-o", peakFile});
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  int pipeFds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (capture) {
    // O_CLOEXEC keeps both pipe ends out of the child except the one dup2'd onto its stdout.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end so that read sees end-of-file once the child exits.
  if (capture) close(pipeFds[1]);
  if (spawned != 0) {
    if (capture) close(pipeFds[0]);
    return run;
  }
  if (capture) {
    char buffer[65536];
    while (true) {
      const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
      if (n > 0) {
        run.output.append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
    close(pipeFds[0]);
  }
  int status = 0;
  rusage usage{};
  // Retries wait4 when it is interrupted by a signal.
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A child killed by a signal gets status -1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (measurePeak) {
    // The last line holds the figure (a line about a failed exit may come
    // first).
    std::ifstream in(peakFile);
    std::string line, last;
    while (std::getline(in, line)) {
      if (!line.empty()) last = line;
    }
    run.peakKilobytes = std::atol(last.c_str());
    std::remove(peakFile.c_str());
  }
  return run;
}
