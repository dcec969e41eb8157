// XPath I's table of rows as their XPath texts, for the parser's tests: the
// documents, the prefixes and each row's text with its own answer where the
// rules here differ from libxml2.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/xslt/tests/xpath_oracle.h"

namespace xpath_test {

struct TextRow {
  std::string document;
  std::string xpath;
  bool unordered = false;
  // Empty: libxml2's answer holds.
  std::string own{};
};

const std::vector<OracleDocument>& RowDocuments();
const std::vector<std::pair<std::string, std::string>>& RowPrefixes();
std::vector<TextRow> RowsAsText();
// The text the C++ side reads for a row document (detached ones are cut
// from a larger document).
std::string RowDocumentText(const OracleDocument& document, bool* detach);

}  // namespace xpath_test
