// Test support: runs a peer program (node, python3) over input lines and
// answers its output lines, so that results can be compared with the peer
// case by case. tools/setup installs both peers.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

struct PeerRun {
  bool ok = false;
  std::vector<std::string> lines;
};

// `command` is the interpreter with its options ("node", "python3", or with
// an environment: "TZ=... node"); the program reads the file named by its
// first argument and prints one line per input line.
inline PeerRun RunPeer(std::string_view command, std::string_view program, const std::vector<std::string>& input,
                       std::string_view program_suffix = ".js") {
  PeerRun run;
  char folder[] = "/tmp/nimbo-peer-XXXXXX";
  if (mkdtemp(folder) == nullptr) return run;
  const std::string base = folder;
  const std::string program_path = base + "/program" + std::string(program_suffix);
  const std::string input_path = base + "/input.txt";
  const std::string output_path = base + "/output.txt";
  {
    std::ofstream out(program_path);
    out << program;
    std::ofstream in(input_path);
    for (const std::string& line : input) in << line << '\n';
  }
  const std::string shell =
      std::string(command) + " " + program_path + " " + input_path + " > " + output_path + " 2>&1";
  run.ok = std::system(shell.c_str()) == 0;
  std::ifstream result(output_path);
  for (std::string line; std::getline(result, line);) run.lines.push_back(line);
  std::remove(program_path.c_str());
  std::remove(input_path.c_str());
  std::remove(output_path.c_str());
  rmdir(folder);
  return run;
}
