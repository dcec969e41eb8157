// The URL loading fixture with a load run to its end and the text of a
// generated page, for the loaders that finish in the core itself.
#pragma once

#include <string>

#include "core/url/testing/url_loader_double.h"

// Generated pages are UTF-16 after a byte order mark: the low bytes, "?"
// for anything outside ASCII.
inline std::string Narrow(const std::string& data) {
  std::string out;
  for (size_t i = 2; i + 1 < data.size(); i += 2) out += data[i + 1] ? '?' : data[i];
  return out;
}

class LocalLoadFixture : public UrlLoadFixture {
 protected:
  // Starts the load with the messages forgotten and runs the core until
  // nothing is due.
  UrlHandle Load(const char* name) {
    UrlHandle url = Url(name);
    recorder_.ids.clear();
    recorder_.seconds.clear();
    Start(url);
    while (RunDue() > 0) {
    }
    return url;
  }
};
