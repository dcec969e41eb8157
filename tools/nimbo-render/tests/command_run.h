// Runs a shell command for the tool's tests: its exit status (-1 when it
// did not end normally), with what it wrote to stdout and stderr.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

inline int RunCommand(const std::string& command, std::string* output) {
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char block[4096];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, pipe)) > 0) output->append(block, got);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
