// The oracle of the XPath rows: python3-lxml (libxml2's XPath) evaluates
// each row's XPath text over the same document text and prints the line
// the C++ side prints for its answer.
#pragma once

#include <string>
#include <vector>

namespace xpath_test {

struct OracleRow {
  std::string document;
  // XPath text of the context node ("" for the document).
  std::string context;
  std::string xpath;
  bool unordered = false;
};

struct OracleDocument {
  std::string name;
  std::string xml;
};

// One line per row, or an empty vector with the failure in *error.
std::vector<std::string> AskLxml(const std::vector<OracleDocument>& documents, const std::vector<OracleRow>& rows,
                                 const std::vector<std::pair<std::string, std::string>>& prefixes,
                                 std::string* error);

}  // namespace xpath_test
