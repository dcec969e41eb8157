/*
 * Reads whole files for the style tests, turns UTF-8 into UTF-16 and groups oracle output by its
 * headings.
 */
#include "core/style/testing/style_test_files.h"

#include <fstream>
#include <sstream>

#include "core/base/strings/utf_convert.h"

std::string ReadStyleTestFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::u16string StyleTextFromUtf8(const std::string& bytes) {
  // The text gets the computed UTF-16 length first and is then cut to the count the decoder
  // returns.
  std::u16string text(Utf16LengthOfUtf8(bytes.data(), static_cast<int>(bytes.size())), u' ');
  text.resize(DecodeUtf8(bytes.data(), static_cast<int>(bytes.size()), text.data()));
  return text;
}

std::map<std::string, std::string> SplitOracleSections(const std::string& output) {
  std::map<std::string, std::string> sections;
  std::string* current = nullptr;
  std::istringstream lines(output);
  std::string text;
  while (std::getline(lines, text)) {
    if (text.rfind("### ", 0) == 0) {
      // A repeated name adds to its earlier section; lines before the first heading are dropped.
      current = &sections[text.substr(4)];
    } else if (current) {
      *current += text + "\n";
    }
  }
  return sections;
}
