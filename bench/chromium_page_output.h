// Runs Debian's headless chromium on a page written to a fresh folder and
// gives the text of the page's <pre id="out"> once its scripts have run:
// the benchmarks time chromium inside the page and read the figures back.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace bench_support {

// False with the reason in error when chromium did not run or wrote no
// output; extra_flags go on its command line as they are.
inline bool ChromiumPageOutput(const std::string& page, int width, int height,
                               const std::string& extra_flags, int timeout_seconds,
                               std::string* out, std::string* error) {
  char folder[] = "/tmp/nimbo_chromium_XXXXXX";
  if (!mkdtemp(folder)) {
    *error = "no temporary folder";
    return false;
  }
  const std::string dir = folder;
  {
    std::ofstream file(dir + "/page.html");
    file << page;
  }
  std::string command =
      "timeout " + std::to_string(timeout_seconds) + " /usr/bin/chromium --headless";
  if (geteuid() == 0) command += " --no-sandbox";
  command +=
      " --disable-gpu --no-first-run --disable-background-networking"
      " --disable-component-update --disable-sync " +
      extra_flags + " --user-data-dir=" + dir + "/profile --window-size=" + std::to_string(width) +
      "," + std::to_string(height) + " --dump-dom file://" + dir + "/page.html 2>/dev/null";
  std::string dom;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0) dom.append(buffer, got);
    if (pclose(pipe) != 0) dom.clear();
  }
  const std::string remove = "rm -rf " + dir;
  if (std::system(remove.c_str()) != 0) *error = "the temporary folder stayed";
  const size_t start = dom.find("<pre id=\"out\">");
  const size_t end = start == std::string::npos ? start : dom.find("</pre>", start);
  if (end == std::string::npos) {
    *error = "chromium gave no output";
    return false;
  }
  *out = dom.substr(start + 14, end - start - 14);
  return true;
}

}  // namespace bench_support
