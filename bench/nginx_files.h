// The HTTP client issue's 200-file page: 200 distinct 2 KB files from one
// nginx over loopback, a core with the network window beside it, and the
// curl command that fetches the same files in one process (keep-alive, at
// most 4 connections), for the fetch benchmarks.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/network_core.h"
#include "testing/nginx_peer.h"

namespace nginx_files {

inline constexpr int FILES = 200;
inline constexpr size_t FILE_BYTES = 2048;

struct Network {
  Network() {
    nimbo_testing::NginxPeer::Options options;
    for (int i = 0; i < FILES; ++i) {
      std::string text(FILE_BYTES, static_cast<char>('a' + i % 26));
      text.replace(0, 8, std::to_string(100000 + i).substr(0, 6) + "\r\n");
      options.files["f" + std::to_string(i) + ".txt"] = text;
    }
    if (!nginx.Start(options)) {
      std::fprintf(stderr, "nginx: %s\n", nginx.Error().c_str());
      abort();
    }
  }
  ~Network() { nginx.Stop(); }
  NetworkCore core;
  nimbo_testing::NginxPeer nginx;
};

inline std::string FileUrl(int port, int i) {
  return "http://127.0.0.1:" + std::to_string(port) + "/f" + std::to_string(i) + ".txt";
}

// The curl command for every file, its URL list written into nginx's folder.
inline std::string CurlCommand(const Network& network) {
  const std::string list = network.nginx.Dir() + "/urls.txt";
  std::FILE* file = std::fopen(list.c_str(), "w");
  if (!file) abort();
  for (int i = 0; i < FILES; ++i) {
    std::fprintf(file, "url = \"%s\"\noutput = \"/dev/null\"\n", FileUrl(network.nginx.Port(), i).c_str());
  }
  std::fclose(file);
  return "curl -s --no-progress-meter --parallel --parallel-max 4 -K " + list + " 2>/dev/null";
}

}  // namespace nginx_files
