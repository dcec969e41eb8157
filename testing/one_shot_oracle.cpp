#include "testing/one_shot_oracle.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "testing/test_peer.h"

namespace nimbo_testing {

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the program under timeout(1), so that it ends with its limit even
// when the launcher only stops the shell, leaves its status and marks the
// folder ready; then it waits under the same pid for the launcher to stop
// it, so that the launcher never sees it end before it was ready.
constexpr const char* WRAPPER =
    "limit=$1; shift; timeout -k 2 \"$limit\" \"$@\" >oracle.out 2>oracle.err; "
    "echo $? >oracle.status; touch ready; exec sleep 600";

}  // namespace

bool OneShotOracle::Run(const std::vector<std::string>& argv, const std::map<std::string, std::string>& files,
                        int timeout_ms) {
  output_.clear();
  error_.clear();
  if (argv.empty()) {
    error_ = "no program given";
    return false;
  }
  std::vector<std::string> command = {"sh", "-c", WRAPPER, "sh", std::to_string(timeout_ms / 1000.0)};
  command.insert(command.end(), argv.begin(), argv.end());
  TestPeer peer;
  if (!peer.Start(command, files, TestPeer::Ready::READY_FILE, timeout_ms + 5000)) {
    error_ = peer.Error();
    return false;
  }
  output_ = ReadAll(peer.Dir() + "/oracle.out");
  const std::string status = ReadAll(peer.Dir() + "/oracle.status");
  const std::string errors = ReadAll(peer.Dir() + "/oracle.err");
  peer.Stop();
  if (status != "0\n") {
    error_ = argv[0] + (status == "124\n" ? " ran past its limit" : " ended with status " + status) +
             (errors.empty() ? "" : "; it wrote: " + errors);
    return false;
  }
  return true;
}

bool OneShotOracle::RunPython(const std::string& script, const std::map<std::string, std::string>& files,
                              const std::vector<std::string>& arguments, int timeout_ms) {
  std::map<std::string, std::string> all = files;
  all["oracle.py"] = script;
  // The libraries tools/setup installs belong to Debian's interpreter,
  // whichever python3 comes first on the path.
  std::vector<std::string> argv = {"/usr/bin/python3", "oracle.py", "{dir}"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return Run(argv, all, timeout_ms);
}

bool OneShotOracle::RunChromiumDom(const std::string& page, const std::string& script,
                                   const std::string& window_size, int timeout_ms) {
  std::vector<std::string> argv = {"/usr/bin/chromium", "--headless"};
  if (geteuid() == 0) argv.push_back("--no-sandbox");
  for (const char* flag : {"--disable-gpu", "--no-first-run", "--disable-background-networking",
                           "--disable-component-update", "--disable-sync"}) {
    argv.push_back(flag);
  }
  argv.push_back("--user-data-dir={dir}/profile");
  if (!window_size.empty()) argv.push_back("--window-size=" + window_size);
  argv.push_back("--dump-dom");
  argv.push_back("file://{dir}/case.html");
  std::string scripted = page;
  const size_t head = scripted.find("</head>");
  scripted.insert(head == std::string::npos ? 0 : head, script);
  return Run(argv, {{"case.html", scripted}}, timeout_ms);
}

}  // namespace nimbo_testing
