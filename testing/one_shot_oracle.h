// OneShotOracle: a program a test runs once to compare results with, such
// as a python3 library over the same input or a headless browser. It runs
// through the peer launcher: its files go into a temporary folder of its
// own, it has a time limit, its standard output is captured, and a program
// that cannot start or does not finish in time is a failure of the test.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace nimbo_testing {

class OneShotOracle {
 public:
  // Runs the program with the arguments ("{dir}" stands for the folder)
  // inside a new folder holding the files, and waits for it to end. False
  // when it could not start, ran past the limit or ended with a status
  // other than 0; Error says why, with what it wrote to standard error.
  bool Run(const std::vector<std::string>& argv, const std::map<std::string, std::string>& files,
           int timeout_ms = 60000);
  // A python3 script, run by Debian's python3 as "oracle.py {dir}" with
  // more arguments.
  bool RunPython(const std::string& script, const std::map<std::string, std::string>& files,
                 const std::vector<std::string>& arguments = {}, int timeout_ms = 60000);

  // Debian's headless chromium over the page with the script put before
  // its "</head>", its DOM after the script as the output; in a window of
  // the size ("800,600") when one is given.
  bool RunChromiumDom(const std::string& page, const std::string& script,
                      const std::string& window_size = "", int timeout_ms = 120000);

  const std::string& Output() const { return output_; }
  const std::string& Error() const { return error_; }

 private:
  std::string output_;
  std::string error_;
};

}  // namespace nimbo_testing
