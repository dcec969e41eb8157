// Every page of the installed python3.11-doc set loaded through the markup
// document as the page document loads it (UTF-8 in 6144-character chunks),
// under the sanitizers of the test build, its elements counted against what
// xmllint --html makes of the same file; pages handed over in chunks
// cut at random places giving the tree of the page in one chunk; and every
// page written back as markup written the same when parsed again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/status/raise.h"
#include "core/base/strings/text_buffer.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_lexer.h"
#include "core/doctree/testing/utf8_page_load.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "core/encodings/charsets/utf8_converters.h"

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

std::u16string DecodeUtf8(const std::string& bytes) {
  Utf8Decoder decoder;
  std::vector<uni_char> block(1 << 16);
  std::u16string text;
  for (size_t at = 0; at < bytes.size();) {
    int consumed = 0;
    const int written = decoder.Convert(bytes.data() + at, static_cast<int>(bytes.size() - at), block.data(),
                                        static_cast<int>(block.size() * sizeof(uni_char)), &consumed);
    if (consumed == 0 && written == 0) break;
    at += static_cast<size_t>(consumed);
    text.append(block.data(), static_cast<size_t>(written) / sizeof(uni_char));
  }
  return text;
}

// The text handed over up to each seam, with whatever the call before left
// unconsumed in front of it, as the page document does.
std::string LoadAtSeams(const std::u16string& text, const std::vector<size_t>& seams,
                        std::u16string* written = nullptr) {
  doctree_testing::QuietPage page;
  MarkupDocument document(&page, nullptr, nullptr, nullptr);
  document.State()->SetRunScripts(false);
  const UrlHandle url;
  std::u16string pending;
  size_t from = 0;
  for (size_t i = 0; i <= seams.size(); ++i) {
    const size_t to = i < seams.size() ? seams[i] : text.size();
    pending.append(text, from, to - from);
    from = to;
    const bool more = i < seams.size();
    const int32_t left = document.LoadData(url, pending.data(), static_cast<int32_t>(pending.size()), nullptr,
                                           more, 0);
    EXPECT_GE(left, 0);
    EXPECT_LE(static_cast<size_t>(left), pending.size());
    // A pushed-back token would point into text the caller moves next.
    EXPECT_EQ(MarkupModule::ActiveLexer()->TakePushedBack().text, nullptr);
    pending.erase(0, pending.size() - static_cast<size_t>(left));
  }
  EXPECT_TRUE(document.IsComplete());
  EXPECT_EQ(document.OutOfMemoryReports(), 0);
  if (written) {
    TextBuffer buffer;
    EXPECT_TRUE(RecoveryFrame::Run([&] { document.Root()->SerializeMarkup(&buffer, false, false, nullptr, false); })
                    .IsOk());
    written->assign(buffer.CStr(), static_cast<size_t>(buffer.Length()));
  }
  return tree_builder_test::Dump(document.Root());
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

// Every seventeenth page, each cut at a handful of random places and at
// many close ones, so that seams fall inside tags, references, comments,
// scripts and long text runs.
TEST_F(HtmlDocPagesTest, PagesCutAtRandomPlacesGiveTheTreeOfTheWholePage) {
  const std::vector<std::string> names = PageNames();
  ASSERT_GE(names.size(), 500u) << kPages << " holds too few pages (tools/setup installs python3.11-doc)";
  std::mt19937 random(28);
  size_t pages = 0;
  for (size_t i = 0; i < names.size(); i += 17, ++pages) {
    std::ifstream file(std::string(kPages) + "/" + names[i], std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    const std::u16string text = DecodeUtf8(bytes.str());
    ASSERT_FALSE(text.empty()) << names[i];
    const std::string whole = LoadAtSeams(text, {});
    ASSERT_NE(whole.find("<body>"), std::string::npos) << names[i];
    for (const size_t most_apart : {text.size() / 3 + 1, size_t{700}, size_t{37}}) {
      std::vector<size_t> seams;
      for (size_t at = 1 + random() % most_apart; at < text.size(); at += 1 + random() % most_apart)
        seams.push_back(at);
      ASSERT_EQ(LoadAtSeams(text, seams), whole) << names[i] << " in " << seams.size() + 1 << " chunks";
    }
  }
  EXPECT_GE(pages, 30u);
  ExpectAllReturned();
}

// Adjacent text nodes (text after the body's end, for one) are one when
// read again, so the pages are compared as written.
TEST_F(HtmlDocPagesTest, PagesWrittenBackAsMarkupAreWrittenTheSameWhenReadAgain) {
  const std::vector<std::string> names = PageNames();
  ASSERT_GE(names.size(), 500u) << kPages << " holds too few pages (tools/setup installs python3.11-doc)";
  std::string differing;
  for (const std::string& name : names) {
    std::ifstream file(std::string(kPages) + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    std::u16string written;
    LoadAtSeams(DecodeUtf8(bytes.str()), {}, &written);
    std::u16string again;
    LoadAtSeams(written, {}, &again);
    if (again != written) differing += name + "\n";
  }
  EXPECT_EQ(differing, "");
  ExpectAllReturned();
}

}  // namespace
}  // namespace html_doc_pages_test
