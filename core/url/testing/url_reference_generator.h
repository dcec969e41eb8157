// References shaped like those of real pages, made from a seed, for the
// comparisons with another resolver and for the resolution benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace url_testing {

// Bases of the five kinds pages have: a deep path with parameters, a page
// with query and fragment, credentials and a port, ftp, a local file.
inline const std::vector<std::string>& ReferenceBases() {
  static const std::vector<std::string> bases = {
      "http://a/b/c/d;p?q",
      "https://www.example.com/dir/sub/page.html?x=1#top",
      "http://user:pw@Host.Example:8080/a/b/",
      "ftp://ftp.example.org/pub/file.txt",
      "file:///c/docs/readme.txt",
  };
  return bases;
}

struct GeneratedReference {
  std::string text;
  // Names the base's own scheme without "//": read as relative here and as
  // absolute by a resolver that follows the strict rule.
  bool same_scheme_relative = false;
};

class ReferenceGenerator {
 public:
  explicit ReferenceGenerator(uint32_t seed) : state_(seed * 2654435761u + 1) {}

  GeneratedReference Next(const std::string& base) {
    static const char* const kSegments[] = {"a", "b", "g", "..", ".", "g;x", "%7Euser", "x=1", "index.html",
                                            "", "images", "2024", "doc.pdf", "a-b_c", "%41"};
    static const char* const kHosts[] = {"example.com", "WWW.Example.ORG", "h:8080", "h:80", "user@h",
                                         "u:p@h:443", "127.0.0.1", "[::1]:81", "sub.h.example"};
    GeneratedReference out;
    auto path = [&](int min_segments) {
      std::string text;
      const int count = min_segments + static_cast<int>(Below(4));
      for (int i = 0; i < count; ++i) {
        if (i > 0) text += '/';
        text += kSegments[Below(std::size(kSegments))];
      }
      return text;
    };
    switch (Below(10)) {
      case 0: case 1: case 2:
        out.text = (Below(3) == 0 ? "../" : "") + path(1);
        break;
      case 3:
        out.text = "./" + path(0);
        break;
      case 4: case 5:
        out.text = "/" + path(1);
        break;
      case 6:
        out.text = std::string("//") + kHosts[Below(std::size(kHosts))] + "/" + path(0);
        break;
      case 7:
        out.text = std::string(Below(2) ? "https://" : "http://") + kHosts[Below(std::size(kHosts))] + "/" + path(0);
        break;
      case 8:
        out.text = "";
        break;
      default: {
        const std::string scheme = base.substr(0, base.find(':'));
        out.text = scheme + ":" + path(1);
        out.same_scheme_relative = true;
        break;
      }
    }
    if (Below(4) == 0) out.text += "?k=v&x=" + std::to_string(Below(100));
    if (Below(5) == 0) out.text += "#s" + std::to_string(Below(10));
    return out;
  }

 private:
  uint32_t Below(size_t n) {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<uint32_t>((state_ >> 8) % n);
  }
  uint32_t state_;
};

}  // namespace url_testing
