// Test support shared by the style tests that read files and oracles: a
// whole file, UTF-8 bytes as UTF-16 text, and an oracle's "### name"
// sections.
#pragma once

#include <map>
#include <string>

std::string ReadStyleTestFile(const std::string& path);
std::u16string StyleTextFromUtf8(const std::string& bytes);
// The lines after each "### name" line, by name.
std::map<std::string, std::string> SplitOracleSections(const std::string& output);
