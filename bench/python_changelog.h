// The Python 3.11 changelog (whatsnew/changelog.html of python3.11-doc,
// about 59,000 elements) as the layout benchmarks lay it out: unpacked from
// its gzip, its theme's style sheets (imports followed) set in a style
// element and its scripts taken out, since the geometry harness reads no
// linked sheets and runs no scripts; chromium is given the same page.
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace bench_support {

inline constexpr char kDocs[] = "/usr/share/doc/python3.11/html/";

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string Unzipped(const std::string& path) {
  std::string text;
  const std::string command = "gzip -dc '" + path + "'";
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0) text.append(buffer, got);
    if (pclose(pipe) != 0) text.clear();
  }
  return text;
}

// A sheet of the theme's folder with its imports set in their place.
inline std::string SheetWithImports(const std::string& name, int depth) {
  std::string sheet = ReadWhole(std::string(kDocs) + "_static/" + name);
  for (size_t at = sheet.find("@import url(\""); at != std::string::npos && depth < 4;
       at = sheet.find("@import url(\"", at)) {
    const size_t start = at + 13;
    const size_t quote = sheet.find('"', start);
    const size_t end = sheet.find(';', quote);
    if (quote == std::string::npos || end == std::string::npos) break;
    const std::string imported = SheetWithImports(sheet.substr(start, quote - start), depth + 1);
    sheet.replace(at, end + 1 - at, imported);
    at += imported.size();
  }
  return sheet;
}

// The changelog with its style sheets in a style element and no scripts;
// empty when python3.11-doc is not installed.
inline std::string PythonChangelogPage() {
  std::string page = Unzipped(std::string(kDocs) + "whatsnew/changelog.html.gz");
  if (page.empty()) return page;
  for (size_t at = page.find("<script"); at != std::string::npos; at = page.find("<script", at)) {
    const size_t end = page.find("</script>", at);
    if (end == std::string::npos) break;
    page.erase(at, end + 9 - at);
  }
  std::string sheets;
  const std::string link = "<link rel=\"stylesheet\" type=\"text/css\" href=\"../_static/";
  for (size_t at = page.find(link); at != std::string::npos; at = page.find(link, at)) {
    const size_t start = at + link.size();
    const size_t end = page.find('"', start);
    const size_t close = page.find('>', end);
    if (end == std::string::npos || close == std::string::npos) break;
    std::string name = page.substr(start, end - start);
    name = name.substr(0, name.find('?'));
    sheets += SheetWithImports(name, 0);
    page.erase(at, close + 1 - at);
  }
  const size_t head = page.find("</head>");
  if (head == std::string::npos) return std::string();
  page.insert(head, "<style>" + sheets + "</style>");
  return page;
}

}  // namespace bench_support
