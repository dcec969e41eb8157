// One core with the markup module for a whole benchmark program, and the
// pages the markup benchmarks read.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/doctree/document/markup_module.h"

namespace bench_markup {

// Gives a benchmark program its one core and the HTML pages it parses. Both sit in function-local
// statics, so the first call does the start-up or the disk reads and later calls reuse the result.
// Failure to start the core or to gather enough pages aborts the program.
class CoreSession {
 public:
  CoreSession() {
    // SetCoreClock takes the clock's address, so the clock is static and outlasts this
    // constructor.
    static ManualClock clock{1000, 1.6e12};
    SetCoreClock(&clock);
    if (::Core::Create().IsError()) std::abort();
    if (g_core.InstallModule(MarkupModule::SLOT, &module_).IsError()) std::abort();
    if (RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsError()) std::abort();
  }

 private:
  MarkupModule module_;
};

inline void EnsureCore() { static CoreSession session; }

// The first 10 MB of python3.11-doc's pages in name order, read once; a
// program that cannot have them stops, naming itself.
inline const std::vector<std::string>& DocPages(const char* program) {
  static constexpr size_t kTotalBytes = 10u << 20;
  static constexpr const char* kPages = "/usr/share/doc/python3.11/html";
  // Runs on the first call only, so the error message shows the name which that call passed.
  static const std::vector<std::string> pages = [program] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kPages))
      if (entry.is_regular_file() && entry.path().extension() == ".html") names.push_back(entry.path().string());
    // Directory iteration has no fixed order; sorting makes each run pick the same pages.
    std::sort(names.begin(), names.end());
    std::vector<std::string> out;
    size_t total = 0;
    for (const std::string& name : names) {
      // Tested before a page is read, so pages stay whole and the total can pass 10,485,760 bytes
      // by part of the last one.
      if (total >= kTotalBytes) break;
      std::ifstream file(name, std::ios::binary);
      std::ostringstream bytes;
      bytes << file.rdbuf();
      out.push_back(bytes.str());
      total += out.back().size();
    }
    if (total < kTotalBytes) {
      std::fprintf(stderr, "%s: %s holds only %zu bytes of pages (tools/setup installs python3.11-doc)\n", program,
                   kPages, total);
      std::abort();
    }
    return out;
  }();
  return pages;
}

// Adds up the real sizes, since the set is seldom exactly 10 MB.
inline int64_t DocPagesBytes(const char* program) {
  int64_t total = 0;
  for (const std::string& page : DocPages(program)) total += static_cast<int64_t>(page.size());
  return total;
}

}  // namespace bench_markup
