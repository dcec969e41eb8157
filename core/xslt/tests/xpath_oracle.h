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

// libxml2's answers through xmllint, one per XPath text over the document.
// A text that names one of the prefixes goes to xmllint's shell, where they
// are bound, and its answer is "number V" (printf's %g, the sign of zero
// dropped), "string S" (S as the shell shows it: white space as spaces, and
// past 39 bytes its first 40 and "..."), "boolean true" or "boolean false";
// any other text goes to `xmllint --xpath`, and its answer is "xpath " and
// what that prints (numbers as %g). What xmllint says instead stands as the
// answer. Empty with the failure in *error when xmllint could not run.
std::vector<std::string> AskXmllint(const std::string& xml, const std::vector<std::string>& xpaths,
                                    const std::vector<std::pair<std::string, std::string>>& prefixes,
                                    std::string* error);
bool XmllintNeedsShell(const std::string& xpath,
                       const std::vector<std::pair<std::string, std::string>>& prefixes);

}  // namespace xpath_test
