// Well-formed pages written back by SerializeMarkup against python3
// html5lib's serializer of the same pages (values always quoted, no
// omitted tags, no minimized attributes, "<" escaped in values, and ">"
// too, as ours writes it), with our element names folded to lower case:
// the pages use lower-case letters only, so the whole text is folded.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/base/strings/text_buffer.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/tree_builder_feeder.h"

namespace {

using tree_builder_test::TreeFeeder;
using tree_builder_test::Wide;

// Pages of nested elements with every end tag, attributes whose values
// hold both quotes, "<", ">" and references, text with references, and
// script and xmp with raw text.
class PageGenerator {
 public:
  explicit PageGenerator(uint32_t seed) : random_(seed) {}

  // Each call goes on from where the last left the random sequence, so a second call would give
  // another page. The test makes a new generator per seed, which ties each page to its seed alone.
  std::string Page() {
    std::string body;
    Content(&body, 0);
    return "<html><head><title>t &amp; u</title></head><body>" + body + "</body></html>";
  }

 private:
  // Needs n above zero. The standard fixes the output of mt19937, and a plain remainder keeps the
  // pages the same with any library, which std::uniform_int_distribution would not promise.
  int Pick(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }

  // Joins zero to four pieces, so empty attribute values and empty text runs occur too. The count
  // must not exceed the length of the array.
  std::string Piece(const char* const* pieces, int count) {
    std::string out;
    for (int n = Pick(5); n > 0; --n) out += pieces[Pick(count)];
    return out;
  }

  // Appends one to four items and calls itself for the inside of an element. The pages stay plain
  // ASCII, with é present only as a reference, so both parsers start from the same characters.
  void Content(std::string* out, int depth) {
    static const char* const TEXT[] = {"a", " ", "&amp;", "&lt;", "&gt;", "\"", "'", "&#233;", "x y"};
    // No white space at either end: the value parsing trims some.
    static const char* const VALUE[] = {"v", "v v", "&amp;", "<", ">", "&quot;", "'", "&#233;"};
    // None of these is closed by the start tag of another, as an open p would be by a div, so the
    // nesting written is the nesting parsed.
    static const char* const ELEMENTS[] = {"div", "span", "b", "em", "u", "ul"};
    static const char* const ATTRIBUTES[] = {"title", "class", "lang", "dir"};
    for (int n = 1 + Pick(4); n > 0; --n) {
      const int kind = Pick(10);
      // Kinds 0 to 3 open an element at depths 0 to 5. At depth 6 they match no branch below and
      // end up as text, which bounds the recursion.
      if (kind < 4 && depth < 6) {
        std::string name = ELEMENTS[Pick(6)];
        *out += "<" + name;
        std::vector<int> used;
        for (int a = Pick(3); a > 0; --a) {
          const int which = Pick(4);
          bool seen = false;
          for (int u : used) seen |= u == which;
          // A parser keeps just the first of two attributes with the same name, so a repeat is
          // dropped here: drawing 2 twice writes one lang.
          if (seen) continue;
          used.push_back(which);
          *out += std::string(" ") + ATTRIBUTES[which] + "=\"" + Piece(VALUE, 8) + "\"";
        }
        *out += ">";
        if (name == "ul") {
          *out += "<li>";
          Content(out, depth + 1);
          *out += "</li>";
        } else {
          Content(out, depth + 1);
        }
        *out += "</" + name + ">";
      } else if (kind == 4) {
        *out += "<br>";
      } else if (kind == 5) {
        *out += Pick(2) ? "<script>if (a && b > c) x = \"y\";</script>" : "<xmp>a & b > c</xmp>";
      } else if (kind == 6) {
        *out += "<img alt=\"" + Piece(VALUE, 8) + "\">";
      } else {
        *out += Piece(TEXT, 9);
      }
    }
  }

  std::mt19937 random_;
};

// Runs all pages through one python3 process and returns their texts in page order. The byte 1,
// which no page contains, ends each page and each text. A failure to create the file or run the
// script gives an empty list.
std::vector<std::string> PeerSerializations(const std::vector<std::string>& pages) {
  char path[] = "/tmp/markup_serialize_peer_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  std::string joined;
  for (const std::string& page : pages) joined += page + '\x01';
  FILE* file = fdopen(fd, "w");
  fwrite(joined.data(), 1, joined.size(), file);
  // Closing flushes the buffered pages, which must be on disk before python opens the file by
  // name.
  fclose(file);
  // The shell gets the script in single quotes, so it can't contain one itself. html5lib leaves
  // ">" bare in values, hence the detour through U+E000: "v>" is serialized with the placeholder,
  // which then becomes "v&gt;".
  const std::string command = std::string(
                                  "/usr/bin/python3 -c '\n"
                                  "import sys, html5lib\n"
                                  "for page in open(sys.argv[1], encoding=\"latin-1\").read().split(\"\\x01\")[:-1]:\n"
                                  "    tree = html5lib.parse(page, namespaceHTMLElements=False)\n"
                                  "    for e in tree.iter():\n"
                                  "        for k, v in e.attrib.items(): e.attrib[k] = v.replace(\">\", \"\\ue000\")\n"
                                  "    text = html5lib.serialize(tree, tree=\"etree\", quote_attr_values=\"always\",\n"
                                  "        omit_optional_tags=False, minimize_boolean_attributes=False,\n"
                                  "        escape_lt_in_attrs=True)\n"
                                  "    text = text.replace(\"\\ue000\", \"&gt;\")\n"
                                  "    sys.stdout.buffer.write(text.encode(\"latin-1\") + b\"\\x01\")\n"
                                  "' ") +
                              path;
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  if (pipe) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    // A script that stops halfway has already written some texts. Dropping them makes the caller's
    // size check fail.
    if (pclose(pipe) != 0) output.clear();
  }
  remove(path);
  std::vector<std::string> texts;
  size_t start = 0;
  for (size_t at; (at = output.find('\x01', start)) != std::string::npos; start = at + 1)
    texts.push_back(output.substr(start, at - start));
  return texts;
}

// Our text, Latin-1, with ASCII letters folded to lower case.
std::string Folded(const TextBuffer& buffer) {
  std::string out;
  for (int i = 0; i < buffer.Length(); ++i) {
    const uni_char c = buffer.CStr()[i];
    // é becomes the single byte 0xE9, just as the peer encodes it. The pages hold no "?", so a
    // character above 0xFF shows up as a mismatch.
    out += static_cast<char>(c >= u'A' && c <= u'Z' ? c + 32 : c <= 0xFF ? c : '?');
  }
  return out;
}

class MarkupSerializationPeerTest : public doctree_test::DoctreeFixture {};

TEST_F(MarkupSerializationPeerTest, WellFormedPagesAreWrittenAsThePeerWritesThem) {
  std::vector<std::string> pages;
  for (uint32_t seed = 1; seed <= 80; ++seed) pages.push_back(PageGenerator(seed).Page());
  const std::vector<std::string> expected = PeerSerializations(pages);
  // Also guards the indexing of expected in the loop below.
  ASSERT_EQ(expected.size(), pages.size()) << "python3 with html5lib did not run";
  for (size_t i = 0; i < pages.size(); ++i) {
    TreeFeeder feeder;
    feeder.Feed(Wide(pages[i]), false);
    ASSERT_TRUE(feeder.Finished());
    TextBuffer buffer;
    feeder.Root()->SerializeMarkup(&buffer, false, false, nullptr, false);
    EXPECT_EQ(Folded(buffer), expected[i]) << pages[i];
  }
  // The feeders and buffers live inside the loop body, so they are all destroyed by now.
  ExpectAllReturned();
}

}  // namespace
