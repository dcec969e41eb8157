// The generated page and rule set the matching and cascade benchmarks share:
// nested blocks with classes, ids and titles, and rules of every selector
// kind the matcher treats apart.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline uint32_t StyleBenchNext(uint32_t* seed) {
  *seed = *seed * 1103515245u + 12345u;
  return (*seed >> 8) & 0xFFFFFF;
}

inline const char* const kStyleBenchTags[] = {"div", "p",  "span", "a", "em",
                                              "li",  "ul", "b",    "i", "td"};

// Runs of blocks nested 1 to max_depth deep; head goes between <html> and
// <body>.
inline std::string GeneratedStylePage(int elements, int max_depth, const char* head) {
  uint32_t seed = 7;
  std::string page = std::string("<!DOCTYPE html><html>") + head + "<body>";
  int made = 0;
  while (made < elements) {
    const int depth = 1 + static_cast<int>(StyleBenchNext(&seed) % max_depth);
    std::vector<const char*> open;
    for (int d = 0; d < depth && made < elements; ++d, ++made) {
      const char* tag = kStyleBenchTags[StyleBenchNext(&seed) % 10];
      if (tag[0] == 'l' || tag[0] == 't' || tag[0] == 'u') tag = "div";
      page += std::string("<") + tag + " class=\"c" + std::to_string(StyleBenchNext(&seed) % 50) +
              " k" + std::to_string(StyleBenchNext(&seed) % 7) + "\"";
      if (StyleBenchNext(&seed) % 5 == 0) page += " id=\"i" + std::to_string(made) + "\"";
      if (StyleBenchNext(&seed) % 4 == 0)
        page += " title=\"t" + std::to_string(StyleBenchNext(&seed) % 9) + "\"";
      page += ">x";
      open.push_back(tag);
    }
    while (!open.empty()) {
      page += std::string("</") + open.back() + ">";
      open.pop_back();
    }
  }
  return page + "</body></html>";
}

// One rule a line; declarations(r) gives rule r's block, braces included.
template <typename Declarations>
std::string GeneratedStyleRules(int rules, Declarations declarations) {
  uint32_t seed = 11;
  std::string sheet;
  for (int r = 0; r < rules; ++r) {
    const char* tag = kStyleBenchTags[StyleBenchNext(&seed) % 10];
    switch (StyleBenchNext(&seed) % 8) {
      case 0:
        sheet += tag;
        break;
      case 1:
        sheet += ".c" + std::to_string(StyleBenchNext(&seed) % 50);
        break;
      case 2:
        sheet += "#i" + std::to_string(StyleBenchNext(&seed) % 10000);
        break;
      case 3:
        sheet +=
            std::string(tag) + "[title=\"t" + std::to_string(StyleBenchNext(&seed) % 9) + "\"]";
        break;
      case 4:
        sheet += std::string("div > ") + tag + ".k" + std::to_string(StyleBenchNext(&seed) % 7);
        break;
      case 5:
        sheet += std::string("body ") + tag + " .c" + std::to_string(StyleBenchNext(&seed) % 50);
        break;
      case 6:
        sheet += std::string(tag) + ":hover";
        break;
      default:
        sheet += "*.k" + std::to_string(StyleBenchNext(&seed) % 7);
        break;
    }
    sheet += " " + declarations(r) + "\n";
  }
  return sheet;
}
