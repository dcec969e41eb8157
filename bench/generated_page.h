// The generated 1 MB page the page-load benchmarks open: headed sections of
// text, a list and a table each, and a picture in each of the first
// `pictures` sections, named image<N><suffix>.
#pragma once

#include <string>
#include <string_view>

namespace bench_support {

inline std::string MakeGeneratedPage(std::string_view picture_suffix, int pictures) {
  std::string page = "<!DOCTYPE html><html><head><title>Generated</title></head><body>";
  for (int section = 0; page.size() < (1u << 20); ++section) {
    page += "<h2>Section " + std::to_string(section) + "</h2><p>";
    for (int word = 0; word < 120; ++word) page += "word" + std::to_string(word % 17) + " ";
    page += "</p><ul>";
    for (int item = 0; item < 8; ++item) page += "<li>item " + std::to_string(item) + "</li>";
    page += "</ul><table><tr><th>a<th>b<th>c</tr>";
    for (int row = 0; row < 6; ++row)
      page += "<tr><td>" + std::to_string(row) + "<td>cell<td>more</tr>";
    page += "</table>";
    if (section < pictures) {
      page += "<img src=\"image" + std::to_string(section);
      page += picture_suffix;
      page += "\" width=40 height=30>";
    }
  }
  return page + "</body></html>";
}

}  // namespace bench_support
