// Computed values as chromium gives them: the page is shown headless with
// a script that writes, for each element with a data-p list of properties,
// getComputedStyle's values into a data-cs attribute, and the dumped tree
// is read back by id.
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "testing/one_shot_oracle.h"

namespace layout_test {

inline constexpr char kComputedValueScript[] =
    "<script>document.querySelectorAll('[data-p]').forEach(function(e){"
    "var cs=getComputedStyle(e);"
    "e.setAttribute('data-cs',e.getAttribute('data-p').split(' ').map(function(p){"
    "return cs.getPropertyValue(p);}).join('|'));});</script>";

inline std::string AttributeOf(const std::string& tag, const std::string& name) {
  const std::string key = " " + name + "=\"";
  const size_t at = tag.find(key);
  if (at == std::string::npos) return {};
  const size_t from = at + key.size();
  const size_t to = tag.find('"', from);
  return to == std::string::npos ? std::string() : tag.substr(from, to - from);
}

// Chromium's values by id, in the order of the row's properties.
inline std::map<std::string, std::vector<std::string>> ChromiumComputedValues(
    const std::string& page, std::string* error) {
  nimbo_testing::OneShotOracle chromium;
  std::vector<std::string> argv = {"/usr/bin/chromium", "--headless"};
  if (geteuid() == 0) argv.push_back("--no-sandbox");
  for (const char* flag : {"--disable-gpu", "--no-first-run", "--disable-background-networking",
                           "--disable-component-update", "--disable-sync"}) {
    argv.push_back(flag);
  }
  argv.push_back("--user-data-dir={dir}/profile");
  argv.push_back("--window-size=800,600");
  argv.push_back("--dump-dom");
  argv.push_back("file://{dir}/case.html");
  std::map<std::string, std::vector<std::string>> values;
  std::string scripted = page;
  scripted.insert(scripted.rfind("</body>"), kComputedValueScript);
  if (!chromium.Run(argv, {{"case.html", scripted}}, 120000)) {
    *error = chromium.Error();
    return values;
  }
  const std::string& dom = chromium.Output();
  for (size_t at = dom.find(" data-cs=\""); at != std::string::npos;
       at = dom.find(" data-cs=\"", at + 1)) {
    const size_t open = dom.rfind('<', at);
    const size_t close = dom.find('>', at);
    if (open == std::string::npos || close == std::string::npos) break;
    const std::string tag = dom.substr(open, close - open);
    std::vector<std::string>& row = values[AttributeOf(tag, "id")];
    std::string list = AttributeOf(tag, "data-cs");
    for (size_t from = 0;;) {
      const size_t bar = list.find('|', from);
      row.push_back(list.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
      if (bar == std::string::npos) break;
      from = bar + 1;
    }
  }
  if (values.empty()) *error = "no values in the page";
  return values;
}

// Equal, or both lengths in px within 1 px of each other.
inline bool SameCssValue(const std::string& ours, const std::string& theirs) {
  if (ours == theirs) return true;
  const auto px = [](const std::string& text, double* value) {
    if (text.size() < 3 || text.compare(text.size() - 2, 2, "px") != 0) return false;
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() - 2;
  };
  double a = 0;
  double b = 0;
  return px(ours, &a) && px(theirs, &b) && std::fabs(a - b) <= 1.0;
}

}  // namespace layout_test
