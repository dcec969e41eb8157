// Every page of the installed python3.11-doc set loaded through the markup
// document as the page document loads it (UTF-8 in 6144-character chunks),
// under the sanitizers of the test build, its elements counted against what
// xmllint --html makes of the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/doctree/markup_document.h"
#include "core/doctree/markup_node.h"
#include "core/doctree/testing/utf8_page_load.h"
#include "core/doctree/tests/doctree_fixture.h"

namespace html_doc_pages_test {
namespace {

constexpr const char* kPages = "/usr/share/doc/python3.11/html";

// The pages, relative to the folder, in name order.
std::vector<std::string> PageNames() {
  std::vector<std::string> names;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(kPages, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file() && it->path().extension() == ".html")
      names.push_back(std::filesystem::relative(it->path(), kPages).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// xmllint's element count of each page, in the order given; empty when it
// did not run.
std::vector<long> XmllintCounts(const std::vector<std::string>& names) {
  std::string command =
      std::string("cd ") + kPages + " && /usr/bin/xmllint --html --xpath 'count(//*)'";
  for (const std::string& name : names) command += " '" + name + "'";
  command += " 2>/dev/null";
  std::vector<long> counts;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return counts;
  std::string output;
  char block[4096];
  for (size_t got; (got = fread(block, 1, sizeof block, pipe)) > 0;) output.append(block, got);
  pclose(pipe);
  std::istringstream lines(output);
  for (long count; lines >> count;) counts.push_back(count);
  return counts;
}

long CountElements(const MarkupNode* root) {
  long count = 0;
  for (const TreeNode* walk = root->FirstChild(); walk; walk = walk->Next())
    if (static_cast<const MarkupNode*>(walk)->IsElement()) ++count;
  return count;
}

class HtmlDocPagesTest : public doctree_test::DoctreeFixture {};

TEST_F(HtmlDocPagesTest, ElementCountsAgreeWithXmllint) {
  const std::vector<std::string> names = PageNames();
  ASSERT_GE(names.size(), 500u) << kPages
                                << " holds too few pages (tools/setup installs python3.11-doc)";
  const std::vector<long> theirs = XmllintCounts(names);
  ASSERT_EQ(theirs.size(), names.size())
      << "xmllint --html did not run (tools/setup installs libxml2-utils)";
  doctree_testing::Utf8PageLoader loader(6144);
  long total_ours = 0, total_theirs = 0;
  std::string off;
  for (size_t i = 0; i < names.size(); ++i) {
    std::ifstream file(std::string(kPages) + "/" + names[i], std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    doctree_testing::QuietPage page;
    MarkupDocument document(&page, nullptr, nullptr, nullptr);
    ASSERT_TRUE(loader.Load(&document, bytes.str())) << names[i];
    ASSERT_EQ(document.OutOfMemoryReports(), 0) << names[i];
    const long ours = CountElements(document.Root());
    total_ours += ours;
    total_theirs += theirs[i];
    if (std::labs(ours - theirs[i]) * 20 > theirs[i])
      off += names[i] + " ours " + std::to_string(ours) + " xmllint " + std::to_string(theirs[i]) +
             "\n";
  }
  EXPECT_LE(std::labs(total_ours - total_theirs) * 100, total_theirs)
      << total_ours << " against " << total_theirs;
  EXPECT_EQ(off, "");
  ExpectAllReturned();
}

}  // namespace
}  // namespace html_doc_pages_test
