// The documents of tests/data/xmllint against xmllint: the same verdict for
// each, and for well-formed ones our tokens written in canonical form (with
// comments) equal to its --c14n output. None has external parts, and xmllint
// runs with --nonet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/utf_convert.h"
#include "core/xml/testing/xml_scan_recorder.h"
#include "core/xml/testing/xml_xmllint_support.h"
#include "core/xml/xml_scanner.h"

namespace {

// Rows where the scanner follows its own rules rather than libxml2's, each
// with the reason.
const std::map<std::string, std::string> kErrata = {
    {"dtd-entity-tab-in-attribute",
     "a character reference in an entity's text keeps its tab in an attribute value; libxml2 makes it a space"},
    {"depth-300", "elements nest up to 4096 deep; libxml2 stops at 256 without its huge option"},
    {"encoding-label-utf16", "the scanner reads decoded text; the declared encoding is the input source's concern"},
    {"xhtml-known-doctype", "a known XHTML doctype supplies the XHTML namespace as a default"},
    {"xml11-control-char-ref", "XML 1.1 allows a reference to U+0001; libxml2 reads 1.1 as 1.0"},
    {"xml11-nel-line-end", "XML 1.1 line ends include NEL; libxml2 reads 1.1 as 1.0"},
};

// The defaults are also the result when the scanner fails to start: not well-formed, error 0 and
// no canonical text.
struct OurResult {
  bool well_formed = false;
  int32_t error = 0;
  std::u16string canonical;
};

// Feeds the document to the scanner piece by piece, cut at the given splits, and runs it again
// after each pause until it reports something else.
OurResult Scan(const std::u16string& document, const std::vector<int32_t>& splits) {
  OurResult result;
  XmlTestInputStack stack(document, splits);
  XmlScanner scanner(nullptr, nullptr);
  CanonicalWriter writer;
  scanner.SetTokenHandler(&writer, false);
  scanner.SetInputStack(&stack, false);
  if (scanner.Start(&stack.Document()) != STATUS_OK) return result;
  Status status = STATUS_OK;
  // The bound keeps a scanner that pauses forever from hanging the test; the status is then still
  // RUN_PAUSED and the document counts as not well-formed.
  for (int32_t guard = 0; guard < 100000; ++guard) {
    stack.Document().DeliverNext();
    status = scanner.Run(stack.Current());
    if (status != Status(XmlScanner::RUN_PAUSED)) break;
  }
  result.well_formed = status == Status(XmlScanner::RUN_ENDED);
  result.error = scanner.GetErrorCode();
  result.canonical = writer.Output();
  return result;
}

std::vector<std::filesystem::path> Fixtures() {
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(NIMBO_TEST_DATA "/xmllint")) {
    if (entry.path().extension() == ".xml") paths.push_back(entry.path());
  }
  // Directory order is unspecified, so sorting keeps failures in the same order from run to run.
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST(XmlXmllintTest, SameVerdictsAndCanonicalFormAsXmllint) {
  ASSERT_EQ(RunCommand("xmllint --version >/dev/null 2>&1").status, 0) << "xmllint comes with tools/setup";
  std::vector<std::filesystem::path> paths = Fixtures();
  // An empty or wrongly placed data directory would otherwise pass with nothing compared.
  EXPECT_GE(paths.size(), 100u);
  int32_t well_formed = 0;
  std::set<std::string> differing;
  for (const std::filesystem::path& path : paths) {
    std::string name = path.stem().string();
    SCOPED_TRACE(name);
    // Binary mode keeps carriage returns as they are in the file, since line ends are part of what
    // is compared.
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::u16string document = Utf16(bytes);

    // The quotes protect spaces in the path, but a fixture path must not contain a single quote
    // itself.
    std::string quoted = "'" + path.string() + "'";
    // No catalog: the DTDs installed with the system would otherwise be read.
    CommandResult check = RunCommand("XML_CATALOG_FILES=/nonexistent xmllint --noout --nonet " + quoted + " 2>&1");
    // Namespace errors leave the exit status at 0.
    bool theirs = check.status == 0 && check.output.find("namespace error") == std::string::npos;
    OurResult ours = Scan(document, {});
    // Where the input is cut must not show in the verdict, the error code or the tokens.
    OurResult split = Scan(document, XmlTestEverySplit(document.size()));
    EXPECT_EQ(split.well_formed, ours.well_formed);
    EXPECT_EQ(split.error, ours.error);
    EXPECT_EQ(split.canonical, ours.canonical);

    std::string canonical;
    if (theirs) canonical = RunCommand("XML_CATALOG_FILES=/nonexistent xmllint --c14n --nonet " + quoted + " 2>/dev/null").output;
    // Two rejections count as the same without looking at the output; two acceptances also need
    // equal canonical text.
    bool same = ours.well_formed == theirs && (!theirs || Utf8(ours.canonical) == canonical);
    if (kErrata.count(name)) {
      // A listed row has to keep differing. Once both sides agree the test fails here, and the row
      // should leave the list.
      EXPECT_FALSE(same) << "listed as differing: " << kErrata.at(name);
      differing.insert(name);
      continue;
    }
    EXPECT_EQ(ours.well_formed, theirs) << "error " << ours.error << "; xmllint: " << check.output;
    if (ours.well_formed && theirs) {
      EXPECT_EQ(Utf8(ours.canonical), canonical);
      ++well_formed;
    }
  }
  // A row whose name matches no fixture is not inserted, so a misspelt or deleted one makes the
  // sizes unequal.
  EXPECT_EQ(differing.size(), kErrata.size());
  // Counts the unlisted documents that both sides accept, so a scanner and a tool that reject
  // nearly everything cannot pass.
  EXPECT_GE(well_formed, 50);
}

}  // namespace
