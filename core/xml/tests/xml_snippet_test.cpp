/*
 * Builds, parses and reads small XML trees with XmlSnippet and compares what comes back with
 * expected strings. Snippets are filled by the building calls or by one of the Parse variants,
 * then ReadAll or ReadSorted walks the cursor and prints the tree as one line. Building leaves the
 * cursor behind what was added, so those tests set positions[0] back to 0 before reading from the
 * top, while a parsed snippet is read at once. Two tests take the expected line from a Python
 * script run over the same XML, so the scripts and the two printers must agree character for
 * character.
 */
#include "core/xml/xml_snippet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/records/chunked_buffer.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/xml/testing/xml_test_url.h"
#include "testing/one_shot_oracle.h"

namespace {

// Keeps the low byte of each unit, so U+00E9 comes out as the single byte E9 and not as UTF-8, and
// the expected strings are written that way. Null gives an empty string, so a caller that must
// tell an absent value from an empty one has to test the pointer itself.
std::string Narrow(const uni_char* text) {
  std::string out;
  for (; text && *text; ++text) out.push_back(static_cast<char>(*text));
  return out;
}

// Names that borrow the literals, for passing in place.
struct Name : XmlPrefixedName {
  // The local name comes first here so that the other two can be left out, while SetShallow takes
  // it last.
  explicit Name(const uni_char* local, const uni_char* uri = nullptr, const uni_char* prefix = nullptr) {
    SetShallow(uri, prefix, local);
  }
};

struct NsName : XmlNsName {
  explicit NsName(const uni_char* local, const uni_char* uri = nullptr) { SetUriAndLocal(uri, local); }
};

// The snippet as the cursor reads it: each element as <{uri}local ...>, each
// text between them in quotes.
std::string ReadAll(XmlSnippet* snippet) {
  // Each pass prints the text at the cursor, then goes down into the next element or, when there
  // is none, up one level. The text behind a child is therefore picked up by the pass after
  // LeaveElement.
  std::string out;
  int depth = 0;
  for (;;) {
    const std::string text = Narrow(snippet->GetText());
    if (!text.empty()) out += "'" + text + "'";
    if (snippet->EnterNextElement()) {
      ++depth;
      const XmlSnippetContent* content = snippet->Content();
      const XmlPrefixedName& name = content->current->name;
      out += "<" + (name.Uri() ? "{" + Narrow(name.Uri()) + "}" : std::string()) + Narrow(name.Local());
      const XmlPrefixedName* attribute = nullptr;
      const uni_char* value = nullptr;
      while (snippet->NextAttribute(&attribute, &value))
        out += " " + Narrow(attribute->Local()) + "=" + Narrow(value);
      out += ">";
      continue;
    }
    // Depth counts the elements entered by this walk, so it ends at the level where it began and
    // does not leave an element the caller had entered before.
    if (depth == 0) break;
    snippet->LeaveElement();
    --depth;
    out += "</>";
  }
  return out;
}

// Checks that b and the text land inside a, because a is still open, and that c lands beside a,
// because a was closed by then.
TEST(XmlSnippetTest, BuildingPlacesElementsAndTextsAtTheCursor) {
  XmlSnippet snippet;
  ASSERT_EQ(snippet.OpenElement(Name(u"a")), STATUS_OK);
  ASSERT_EQ(snippet.OpenElement(Name(u"b")), STATUS_OK);
  snippet.CloseElement();
  ASSERT_EQ(snippet.AddText(u"x", -1, XmlSnippet::MODE_COLLAPSE), STATUS_OK);
  ASSERT_EQ(snippet.SetAttribute(Name(u"k"), u"  two \n words ", XmlSnippet::MODE_COLLAPSE), STATUS_OK);
  ASSERT_EQ(snippet.SetAttribute(Name(u"e"), u"", XmlSnippet::MODE_COLLAPSE), STATUS_OK);
  // Setting k again replaces its value but keeps its place: the expected line still shows k ahead
  // of e. The later mode counts too, so the spaces collapsed the first time are now kept.
  ASSERT_EQ(snippet.SetAttribute(Name(u"k"), u" kept  as is ", XmlSnippet::MODE_PRESERVE), STATUS_OK);
  snippet.CloseElement();
  // Closing at the root does nothing.
  snippet.CloseElement();
  ASSERT_EQ(snippet.AddTextElement(NsName(u"c", u"urn:c"), u"in c", -1, XmlSnippet::MODE_COLLAPSE), STATUS_OK);
  EXPECT_EQ(snippet.Content()->root.ChildCount(), 2);

  // Reading starts again from the top once the cursor is put back there.
  XmlSnippet read;
  // Inserting moves the nodes instead of copying them, which is why the source's root has no
  // children afterwards.
  ASSERT_EQ(read.InsertSnippet(&snippet), STATUS_OK);
  EXPECT_EQ(snippet.Content()->root.ChildCount(), 0);
  // Entry 0 is the cursor's place among the root's children. Insertion left it behind the new
  // nodes, so without this step ReadAll would find nothing to enter.
  const_cast<XmlSnippetContent*>(read.Content())->positions[0] = 0;
  EXPECT_EQ(ReadAll(&read), "<a k= kept  as is  e=><b></>'x'</><{urn:c}c>'in c'</>");
}

TEST(XmlSnippetTest, TextIsCollapsedOrKeptByMode) {
  struct Row {
    const char* what;
    std::u16string first;
    std::u16string second;
    int32_t mode;
    std::string text;
  };
  // Each row adds two texts to one element. Collapsing drops the space at the end of "one ", so
  // "more" joins it as "onemore", while white space at the start of the second text survives as
  // one joining space.
  const Row rows[] = {
      {"white space only adds nothing", u" \n\t ", u"", XmlSnippet::MODE_COLLAPSE, ""},
      {"runs become one space", u"  two \n\t words  ", u"", XmlSnippet::MODE_COLLAPSE, "two words"},
      {"a second text after white space joins with one space", u"one", u"  more", XmlSnippet::MODE_COLLAPSE,
       "one more"},
      {"a second text without white space joins directly", u"one ", u"more", XmlSnippet::MODE_COLLAPSE, "onemore"},
      {"kept text is exact", u" a  b ", u"\n", XmlSnippet::MODE_PRESERVE, " a  b \n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    XmlSnippet snippet;
    ASSERT_EQ(snippet.OpenElement(Name(u"e")), STATUS_OK);
    // The two calls cover both ways to give a length: -1 reads up to the terminator, and the
    // second passes an exact count, which is 0 for the empty texts.
    ASSERT_EQ(snippet.AddText(row.first.c_str(), -1, row.mode), STATUS_OK);
    ASSERT_EQ(snippet.AddText(row.second.c_str(), static_cast<int32_t>(row.second.size()), row.mode), STATUS_OK);
    TextBuffer all;
    ASSERT_EQ(snippet.GetAllText(&all), STATUS_OK);
    EXPECT_EQ(Narrow(all.CStr()), row.text);
    EXPECT_EQ(snippet.Content()->current->preserve_space, row.mode == XmlSnippet::MODE_PRESERVE);
    // Texts added one after the other share a single node. The row with white space alone may
    // leave no node, so the limit is an upper bound.
    EXPECT_LE(snippet.Content()->current->ChildCount(), 1);
  }
}

// Checks that EnterElement succeeds when the named element is the very next one and otherwise
// leaves the cursor alone, so a wrong guess costs the caller nothing.
TEST(XmlSnippetTest, ReadingIsSequentialByName) {
  XmlSnippet snippet;
  ASSERT_EQ(snippet.Parse(u"<?xml version='1.0'?><m id='1'><a x='' y='v'>t1<i/>t2</a><b>bee</b></m>", -1), STATUS_OK);
  EXPECT_TRUE(snippet.HasNextElement());
  EXPECT_FALSE(snippet.EnterElement(NsName(u"a")));
  ASSERT_TRUE(snippet.EnterElement(NsName(u"m")));
  EXPECT_EQ(Narrow(snippet.GetAttribute(NsName(u"id"))), "1");
  // Not next: the cursor stays.
  EXPECT_FALSE(snippet.EnterElement(NsName(u"b")));
  ASSERT_TRUE(snippet.EnterElement(NsName(u"a")));
  // The pointer has to be tested as well: Narrow turns both null and an empty value into "", and x
  // is present but empty while z is absent.
  EXPECT_NE(snippet.GetAttribute(NsName(u"x")), nullptr);
  EXPECT_EQ(Narrow(snippet.GetAttribute(NsName(u"x"))), "");
  EXPECT_EQ(snippet.GetAttribute(NsName(u"z")), nullptr);
  EXPECT_EQ(Narrow(snippet.GetAttributeOr(NsName(u"z"), u"d")), "d");
  // GetText stops at the next child element and gives "t1", while GetAllText also takes what
  // follows <i/> and gives "t1t2" without moving the cursor off a.
  EXPECT_EQ(Narrow(snippet.GetText()), "t1");
  TextBuffer all;
  ASSERT_EQ(snippet.GetAllText(&all), STATUS_OK);
  EXPECT_EQ(Narrow(all.CStr()), "t1t2");
  // Leaving a passes over the child i, which was not entered, and puts the cursor in front of b.
  snippet.LeaveElement();
  TextBuffer bee;
  // GetElementText enters b, collects its text and leaves it again, so the cursor ends up behind
  // b, still inside m, where no element follows.
  ASSERT_EQ(snippet.GetElementText(&bee, NsName(u"b")), STATUS_OK);
  EXPECT_EQ(Narrow(bee.CStr()), "bee");
  EXPECT_FALSE(snippet.HasNextElement());
  snippet.LeaveElement();
  EXPECT_FALSE(snippet.HasNextElement());
}

// The line break around p and the space behind it collapse to nothing, but everything within p is
// kept, including the two spaces in q, which inherits the setting. The setting ends with p: s is
// back to collapsing and gives 'a b'.
TEST(XmlSnippetTest, ParsingKeepsWhiteSpaceOnlyUnderXmlSpacePreserve) {
  XmlSnippet snippet;
  ASSERT_EQ(snippet.Parse(u"<r>\n <p xml:space='preserve'> <q>  </q>\n</p> <s>  a   b </s>\n</r>", -1), STATUS_OK);
  EXPECT_EQ(ReadAll(&snippet), "<r><p space=preserve>' '<q>'  '</>'\n'</><s>'a b'</></>");
}

TEST(XmlSnippetTest, MalformedTextLeavesNoContent) {
  XmlSnippet snippet;
  // Content is put in first so that the null checks below show a failed parse dropping the old
  // tree and not just adding nothing to it.
  ASSERT_EQ(snippet.OpenElement(Name(u"old")), STATUS_OK);
  for (const char16_t* text : {u"<r><a></r>", u"", u"<r>", u"text"}) {
    EXPECT_EQ(snippet.Parse(text, -1), STATUS_ERROR);
    EXPECT_EQ(snippet.Content(), nullptr);
  }
  // A snippet without content can still be built on, and the tree it then gets holds the new
  // element alone.
  ASSERT_EQ(snippet.OpenElement(Name(u"new")), STATUS_OK);
  EXPECT_EQ(snippet.Content()->root.ChildCount(), 1);
}

// Nests 4000 elements around one word. Parsing, collecting the text and destroying the snippet at
// the end of the test each have to cope with that depth, which could use up the stack if they
// called themselves per level.
TEST(XmlSnippetTest, DeepSnippetsParseReadAndFreeWithoutRecursion) {
  constexpr int DEPTH = 4000;
  std::u16string text;
  for (int i = 0; i < DEPTH; ++i) text += u"<e>";
  text += u"deep";
  for (int i = 0; i < DEPTH; ++i) text += u"</e>";
  XmlSnippet snippet;
  ASSERT_EQ(snippet.Parse(text.c_str(), static_cast<int32_t>(text.size())), STATUS_OK);
  EXPECT_GE(snippet.Content()->capacity, DEPTH);
  TextBuffer all;
  ASSERT_EQ(snippet.GetAllText(&all), STATUS_OK);
  EXPECT_EQ(Narrow(all.CStr()), "deep");
  // Elements are entered and not left, so the loop ends inside the innermost one, and the text
  // read there must be the word in the middle.
  int entered = 0;
  while (snippet.EnterNextElement()) ++entered;
  EXPECT_EQ(entered, DEPTH);
  EXPECT_EQ(Narrow(snippet.GetText()), "deep");
}

// The inner snippet begins and ends with text. On insertion its first text must melt into the text
// before the cursor, while its last one has no neighbour and stays a node of its own.
TEST(XmlSnippetTest, InsertedSnippetsJoinTextsAtTheirEnds) {
  XmlSnippet inner;
  ASSERT_EQ(inner.AddText(u"tail", -1, XmlSnippet::MODE_PRESERVE), STATUS_OK);
  ASSERT_EQ(inner.OpenElement(Name(u"i")), STATUS_OK);
  inner.CloseElement();
  ASSERT_EQ(inner.AddText(u"head", -1, XmlSnippet::MODE_PRESERVE), STATUS_OK);
  XmlSnippet outer;
  ASSERT_EQ(outer.OpenElement(Name(u"o")), STATUS_OK);
  ASSERT_EQ(outer.AddText(u"before-", -1, XmlSnippet::MODE_PRESERVE), STATUS_OK);
  // An empty text must not start a node, or "before-" and "tail" would no longer be neighbours and
  // the child count would be off.
  ASSERT_EQ(outer.AddText(u"", 0, XmlSnippet::MODE_PRESERVE), STATUS_OK);
  ASSERT_EQ(outer.InsertSnippet(&inner), STATUS_OK);
  EXPECT_EQ(inner.Content()->root.ChildCount(), 0);
  const XmlSnippetNode* o = outer.Content()->current;
  // The three children are the joined text, the element i and the closing text. The element o was
  // not closed, so it is still the current node.
  ASSERT_EQ(o->ChildCount(), 3);
  EXPECT_EQ(Narrow(o->Child(0)->text.CStr()), "before-tail");
  EXPECT_EQ(Narrow(o->Child(2)->text.CStr()), "head");
}

// Writes bytes as base64 text and reads them back. In the hand-written form AAEC stands for 0, 1,
// 2, then +vv8 for 250, 251, 252, and /Q== for the single 253, so "lines" must decode to the same
// seven bytes despite the line break inside it.
TEST(XmlSnippetTest, BinaryElementsCarryBase64) {
  XmlSnippet snippet;
  const uint8_t bytes[] = {0, 1, 2, 250, 251, 252, 253};
  ASSERT_EQ(snippet.AddBinaryElement(NsName(u"data"), bytes, sizeof bytes), STATUS_OK);
  ASSERT_EQ(snippet.AddBinaryElement(NsName(u"none"), bytes, 0), STATUS_OK);
  ASSERT_EQ(snippet.AddTextElement(NsName(u"lines"), u"AAEC\n  +vv8/Q==", -1, XmlSnippet::MODE_PRESERVE), STATUS_OK);
  ASSERT_EQ(snippet.AddTextElement(NsName(u"bad"), u"AA!C", -1, XmlSnippet::MODE_COLLAPSE), STATUS_OK);
  ASSERT_EQ(snippet.AddTextElement(NsName(u"short"), u"AAE", -1, XmlSnippet::MODE_COLLAPSE), STATUS_OK);
  const_cast<XmlSnippetContent*>(snippet.Content())->positions[0] = 0;
  uint8_t* got = nullptr;
  size_t count = 0;
  // The next element is data, so this reports BINARY_NOT_NEXT and leaves the cursor in place for
  // the loop below, which reads the elements in the order they were added.
  EXPECT_EQ(snippet.GetBinaryElement(NsName(u"missing"), &got, &count), XmlSnippet::BINARY_NOT_NEXT);
  const std::string wanted(reinterpret_cast<const char*>(bytes), sizeof bytes);
  for (const char16_t* name : {u"data", u"none", u"lines"}) {
    SCOPED_TRACE(Narrow(name));
    ASSERT_EQ(snippet.GetBinaryElement(NsName(name), &got, &count), XmlSnippet::BINARY_DECODED);
    // The row named "none" was written with a count of 0 and must come back with a count of 0,
    // still reported as decoded and not as an error.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(got), count), name[0] == u'n' ? "" : wanted);
    // The decoded block belongs to the caller and is freed with CoreFree.
    CoreFree(got);
  }
  for (const char16_t* name : {u"bad", u"short"}) {
    // The return value is an integer that holds either a BINARY_ code or a status's value, hence
    // the comparison with Value(). A character outside the alphabet and a group of three without
    // padding both fail, and each bad element is still stepped over, so "short" is next after
    // "bad".
    EXPECT_EQ(snippet.GetBinaryElement(NsName(name), &got, &count), STATUS_ERROR.Value());
    // On the first pass got still holds the pointer freed in the loop above, so finding null shows
    // that the failing call wrote it.
    EXPECT_EQ(got, nullptr);
  }
  // The same through chunked buffers, across a chunk's end.
  ChunkedBuffer large;
  std::string many;
  // Stepping by 7 runs through all 256 byte values before it repeats, because 7 and 256 share no
  // factor. Bytes that were lost or swapped around a chunk's end would therefore show up in the
  // comparison.
  for (size_t i = 0; i < 3 * ChunkedBuffer::CHUNK_SIZE; ++i) many.push_back(static_cast<char>(i * 7));
  ASSERT_EQ(large.Append(reinterpret_cast<const uint8_t*>(many.data()), many.size()), STATUS_OK);
  XmlSnippet carried;
  ASSERT_EQ(carried.AddBinaryElementFromBuffer(NsName(u"big"), large), STATUS_OK);
  const_cast<XmlSnippetContent*>(carried.Content())->positions[0] = 0;
  ChunkedBuffer back;
  ASSERT_EQ(carried.GetBinaryElementInto(NsName(u"big"), &back), XmlSnippet::BINARY_DECODED);
  // Flatten hands over one contiguous block that the test has to free. Its size comes from
  // Length(), as the data contains zero bytes.
  uint8_t* flat = back.Flatten(false);
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(flat), back.Length()), many);
  CoreFree(flat);
}

TEST(XmlSnippetTest, FormattedAttributesAreCollapsed) {
  XmlSnippet snippet;
  ASSERT_EQ(snippet.OpenElement(Name(u"e")), STATUS_OK);
  // The format yields "3  of ten" with two spaces, and the stored value has one, so collapsing
  // works on the finished text and not on the arguments.
  ASSERT_EQ(snippet.SetAttributeFormat(Name(u"n"), u"%d  of %s", 3, u"ten"), STATUS_OK);
  EXPECT_EQ(Narrow(snippet.GetAttribute(NsName(u"n"))), "3 of ten");
}

TEST(XmlSnippetTest, AUrlsLoadedDataIsParsed) {
  XmlTestCharsets charsets;
  XmlTestUrlService service;
  MessageRouter router;
  service.ServeText(u"http://a.test/m.xml", "<?xml version='1.0' encoding='utf-8'?><m>caf\xC3\xA9</m>");
  service.SetFetchLimit(3);
  const XmlUrl url = service.Get(u"http://a.test/m.xml");
  XmlSnippet snippet;
  // Nothing loaded yet: nothing to read.
  EXPECT_EQ(snippet.ParseUrl(url), STATUS_ERROR);
  EXPECT_EQ(snippet.ParseUrl(XmlUrl()), STATUS_ERROR);
  ASSERT_EQ(url->LoadDocument(&router, XmlUrl()), 1);
  service.RunAll();
  ASSERT_EQ(snippet.ParseUrl(url), STATUS_OK);
  EXPECT_EQ(ReadAll(&snippet), "<m>'caf\xE9'</>");
}

TEST(XmlSnippetTest, BytesAreDecodedByNameMarkOrDeclaration) {
  XmlTestCharsets charsets;
  struct Row {
    const char* what;
    std::string bytes;
    const char* charset;
    Status status;
    std::string read;
  };
  // A charset given by the caller wins over the declaration: C3 A9 read as latin-1 would be two
  // characters, but as utf-8 it is the single U+00E9. The utf-16 row passes its length, 10,
  // because the literal contains zero bytes that would otherwise end the string early: two for the
  // mark and eight for four characters.
  const Row rows[] = {
      {"utf-8 without a word", "<m>caf\xC3\xA9</m>", nullptr, STATUS_OK, "<m>'caf\xE9'</>"},
      {"declared latin-1", "<?xml version='1.0' encoding='iso-8859-1'?><m>caf\xE9</m>", nullptr, STATUS_OK,
       "<m>'caf\xE9'</>"},
      {"named beats declared", "<?xml version='1.0' encoding='iso-8859-1'?><m>caf\xC3\xA9</m>", "utf-8",
       STATUS_OK, "<m>'caf\xE9'</>"},
      {"a utf-16 mark", std::string("\xFF\xFE<\0m\0/\0>\0", 10), nullptr, STATUS_OK, "<m></>"},
      {"a charset without a decoder", "<m/>", "no-such-charset", STATUS_ERROR, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ChunkedBuffer buffer;
    ASSERT_EQ(buffer.Append(reinterpret_cast<const uint8_t*>(row.bytes.data()), row.bytes.size()), STATUS_OK);
    XmlSnippet snippet;
    ASSERT_EQ(snippet.ParseBytes(buffer, row.charset), row.status);
    if (row.status == STATUS_OK) {
      EXPECT_EQ(ReadAll(&snippet), row.read);
    }
  }
}

// Prints the tree in ReadAll's format. Namespace declarations are listed as attributes, since
// minidom and the cursor both report them, and splitting at white space does what the parser's
// collapsing does.
constexpr const char* MINIDOM_READ = R"PY(
import sys, re, xml.dom.minidom as m
doc = m.parse(sys.argv[1] + '/page.xml')
out = []
def visit(e):
    for c in e.childNodes:
        if c.nodeType == c.ELEMENT_NODE:
            out.append('<' + ('{%s}' % c.namespaceURI if c.namespaceURI else '') + c.localName)
            for a in c.attributes.values():
                out.append(' ' + (a.localName or a.name) + '=' + (a.value or ''))
            out.append('>')
            visit(c)
            out.append('</>')
        elif c.nodeType in (c.TEXT_NODE, c.CDATA_SECTION_NODE):
            words = c.data.split()
            if words: out.append("'" + ' '.join(words) + "'")
visit(doc)
sys.stdout.write(''.join(out))
)PY";

// Hands out its bytes a few at a time, then fails or ends as told.
class TrickleBytes : public XmlByteSource {
 public:
  // At most step bytes are given per call. Once they are used up, each further call returns end: 0
  // for a normal end, or a status's value for a failed read.
  TrickleBytes(std::string bytes, int32_t step, int32_t end)
      : bytes_(std::move(bytes)), step_(step), end_(end) {}
  int32_t Read(uint8_t* block, int32_t room) noexcept override {
    largest_room = std::max(largest_room, room);
    if (at_ == bytes_.size()) return end_;
    const size_t n =
        std::min({static_cast<size_t>(step_), static_cast<size_t>(room), bytes_.size() - at_});
    std::memcpy(block, bytes_.data() + at_, n);
    at_ += n;
    // Claims one byte more than there was room for while copying no more than fits, so the reader
    // sees an impossible count but its block is not overrun.
    return claim_over_room ? room + 1 : static_cast<int32_t>(n);
  }
  // The largest room asked for so far, kept so that a test can check the reader's block size.
  int32_t largest_room = 0;
  bool claim_over_room = false;

 private:
  std::string bytes_;
  size_t at_ = 0;
  int32_t step_;
  int32_t end_;
};

// Each row first gives the snippet an old tree, so a failing stream has something to drop. Content
// must then be null, and a read's own status, such as STATUS_NO_MEMORY, must reach the caller
// unchanged.
TEST(XmlSnippetTest, StreamsAreReadInBlocksToTheirEnd) {
  XmlTestCharsets charsets;
  std::string long_text = "<m>";
  for (int i = 0; i < 2000; ++i) long_text += "<i>" + std::to_string(i % 10) + "</i>";
  long_text += "</m>";
  std::string expected_long = "<m>";
  for (int i = 0; i < 2000; ++i) expected_long += "<i>'" + std::to_string(i % 10) + "'</>";
  expected_long += "</>";
  struct Row {
    const char* what;
    std::string bytes;
    int32_t step;
    int32_t end;
    Status status;
    std::string read;
  };
  // With a step of 1 the two mark bytes, and both halves of every utf-16 unit, arrive in separate
  // reads. A step of 100000 is more than the whole long text, so there the room offered sets the
  // size of each read. The two failing reads come after a complete document, so the failure is the
  // source's and not the parser's.
  const Row rows[] = {
      {"a byte-order mark split over reads", std::string("\xFF\xFE<\0m\0>\0x\0<\0/\0m\0>\0", 18), 1,
       0, STATUS_OK, "<m>'x'</>"},
      {"a declaration's charset", "<?xml version='1.0' encoding='iso-8859-1'?><m>caf\xE9</m>", 7, 0,
       STATUS_OK, "<m>'caf\xE9'</>"},
      {"more than a block", long_text, 100000, 0, STATUS_OK, expected_long},
      {"a read that fails", "<m>a</m>", 3, STATUS_ERROR.Value(), STATUS_ERROR, ""},
      {"a read out of memory", "<m>a</m>", 3, STATUS_NO_MEMORY.Value(), STATUS_NO_MEMORY, ""},
      {"cut short", "<m><i>", 4, 0, STATUS_ERROR, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    XmlSnippet snippet;
    ASSERT_EQ(snippet.Parse(u"<old/>", -1), STATUS_OK);
    TrickleBytes source(row.bytes, row.step, row.end);
    ASSERT_EQ(snippet.ParseStream(&source, nullptr), row.status);
    EXPECT_LE(source.largest_room, XmlSnippet::STREAM_BLOCK);
    if (row.status == STATUS_OK) {
      EXPECT_EQ(ReadAll(&snippet), row.read);
    } else {
      EXPECT_EQ(snippet.Content(), nullptr);
    }
  }
  XmlSnippet snippet;
  TrickleBytes boasting("<m/>", 4, 0);
  // The document itself is well formed and fits in one read, so the error can come from the count
  // alone.
  boasting.claim_over_room = true;
  EXPECT_EQ(snippet.ParseStream(&boasting, nullptr), STATUS_ERROR);
}

TEST(XmlSnippetTest, TheCursorReadsWhatMinidomReads) {
  const std::u16string text = uR"(<?xml version="1.0"?>
<reply xmlns="urn:debugger" xmlns:x="urn:x" id="7">
  <frames count="2">
    <frame x:at="1">  main   loop </frame>
    <frame x:at="2"><![CDATA[a  <b>]]></frame>
  </frames>
  <x:empty/>
</reply>)";
  XmlSnippet snippet;
  ASSERT_EQ(snippet.Parse(text.c_str(), -1), STATUS_OK);
  nimbo_testing::OneShotOracle oracle;
  // Narrowing each unit to a byte is enough to make the file, because the text is plain ASCII.
  std::string bytes(text.begin(), text.end());
  ASSERT_TRUE(oracle.RunPython(MINIDOM_READ, {{"page.xml", bytes}})) << oracle.Error();
  EXPECT_EQ(ReadAll(&snippet), oracle.Output());
}

// lxml's elements and texts of each file, as the cursor reads a snippet:
// namespace declarations are no attributes, attributes sorted, each text
// collapsed (or kept under xml:space="preserve") and dropped when empty.
constexpr const char* LXML_SNIPPET_READ = R"PY(
import os, re, sys
from lxml import etree
SPACE = '{http://www.w3.org/XML/1998/namespace}space'
def text(out, value, keep):
    if not value: return
    words = [w for w in re.split('[ \t\r\n]+', value) if w]
    if keep: out.append("'" + value + "'")
    elif words: out.append("'" + ' '.join(words) + "'")
def visit(e, keep, out):
    q = etree.QName(e)
    out.append('<' + ('{%s}' % q.namespace if q.namespace else '') + q.localname)
    out.extend(sorted(' ' + k + '=' + v for k, v in e.attrib.items()))
    out.append('>')
    if e.get(SPACE) in ('preserve', 'default'): keep = e.get(SPACE) == 'preserve'
    text(out, e.text, keep)
    for c in e:
        if isinstance(c.tag, str): visit(c, keep, out)
        text(out, c.tail, keep)
    out.append('</>')
parser = etree.XMLParser(resolve_entities=True, attribute_defaults=True, load_dtd=False, no_network=True,
                         remove_comments=True, remove_pis=True)
folder = sys.argv[1]
for name in sorted(os.listdir(folder)):
    if name == 'oracle.py': continue
    print('== ' + name)
    try:
        out = []
        visit(etree.parse(os.path.join(folder, name), parser).getroot(), False, out)
        print(''.join(out).replace('\\', '\\\\').replace('\n', '\\n'))
    except etree.XMLSyntaxError:
        print('REFUSED')
)PY";

// The snippet as LXML_SNIPPET_READ prints lxml's tree, in UTF-8.
std::string ReadSorted(XmlSnippet* snippet) {
  // Turns UTF-16 into UTF-8, since lxml's output is compared byte for byte and Narrow would lose
  // everything above U+00FF.
  auto utf8 = [](const uni_char* text) {
    std::string out;
    for (; text && *text; ++text) {
      uint32_t c = *text;
      // Looking at text[1] stays in bounds, as it is the terminator at worst. For D83D DE00 the
      // sum is 10000 + F400 + 200 = 1F600 in hex, and ++text consumes the second half so that the
      // loop does not encode it again.
      if (c >= 0xD800 && c < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000)
        c = 0x10000 + ((c - 0xD800) << 10) + (*++text - 0xDC00);
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else if (c < 0x800) {
        // U+00E9 becomes C3 A9: E9 shifted right by 6 is 3, and its low six bits are 29 in hex.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    return out;
  };
  std::string out;
  int depth = 0;
  for (;;) {
    const std::string text = utf8(snippet->GetText());
    if (!text.empty()) out += "'" + text + "'";
    if (snippet->EnterNextElement()) {
      ++depth;
      const XmlPrefixedName& name = snippet->Content()->current->name;
      out += "<" + (name.Uri() && *name.Uri() ? "{" + utf8(name.Uri()) + "}" : std::string()) +
             utf8(name.Local());
      std::vector<std::string> attributes;
      const XmlPrefixedName* attribute = nullptr;
      const uni_char* value = nullptr;
      while (snippet->NextAttribute(&attribute, &value)) {
        const std::string uri = utf8(attribute->Uri());
        const std::string prefix = utf8(attribute->Prefix());
        // lxml does not count namespace declarations as attributes, so they are left out, whether
        // recognised by their namespace, by the prefix in xmlns:p or by the bare name xmlns.
        if (uri == "http://www.w3.org/2000/xmlns/" || prefix == "xmlns" ||
            (prefix.empty() && utf8(attribute->Local()) == "xmlns"))
          continue;
        attributes.push_back(" " + (uri.empty() ? std::string() : "{" + uri + "}") +
                             utf8(attribute->Local()) + "=" + utf8(value));
      }
      // The script sorts the same finished strings by code point. Byte order in UTF-8 gives the
      // same sequence, so the two lists line up.
      std::sort(attributes.begin(), attributes.end());
      for (const std::string& each : attributes) out += each;
      out += ">";
      continue;
    }
    if (depth == 0) break;
    snippet->LeaveElement();
    --depth;
    out += "</>";
  }
  // The script prints one line per document, so line breaks in kept text are escaped on both
  // sides, and backslashes too, so that a real "\n" in a text cannot be taken for one.
  std::string escaped;
  for (char c : out) {
    if (c == '\\')
      escaped += "\\\\";
    else if (c == '\n')
      escaped += "\\n";
    else
      escaped += c;
  }
  return escaped;
}

// Binary mode keeps line ends and marks as they are on disk, which the parsers must see. A path
// that cannot be opened gives an empty string.
std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Where lxml reads a document otherwise than the reader does, and the
// reader is right.
struct Difference {
  // The three fields are the document's name, the piece to find in lxml's line and what to put in
  // its place. Both pieces are in the printed form, in UTF-8 and with line breaks escaped.
  const char* file;
  const char* lxml;
  const char* ours;
};
constexpr Difference DIFFERENCES[] = {
    // A character reference inside an entity's text is kept in an attribute
    // value; lxml makes it a space.
    {"dtd-entity-tab-in-attribute.xml", "b=a b c", "b=a b\tc"},
    // XML 1.1 ends lines at U+0085 too; lxml reads XML 1.1 as 1.0.
    {"xml11-nel-line-end.xml", "'x\xC2\x85y \xC2\x85z'", "'x y z'"},
};

// Every document of the XML corpus the tree builder is compared over.
TEST(XmlSnippetTest, SnippetsOfTheCorpusReadAsLxmlsElementsAndTexts) {
  XmlTestCharsets charsets;
  // Keyed by bare file name, so a name found in both folders would keep the bytes read last.
  std::map<std::string, std::string> files;
  const std::filesystem::path source(NIMBO_SOURCE_DIR);
  for (const auto& entry :
       std::filesystem::directory_iterator(source / "core/xml/tests/data/xmllint")) {
    const std::string name = entry.path().filename().string();
    // Names starting with "bad-" and files that are not .xml are left out of the first folder,
    // while the second is taken whole.
    if (name.rfind("bad-", 0) == 0 || entry.path().extension() != ".xml") continue;
    files[name] = FileBytes(entry.path());
  }
  for (const auto& entry :
       std::filesystem::directory_iterator(source / "core/doctree/tests/data/xml_corpus"))
    files[entry.path().filename().string()] = FileBytes(entry.path());
  files["freedesktop.org.xml"] = FileBytes("/usr/share/mime/packages/freedesktop.org.xml");

  nimbo_testing::OneShotOracle oracle;
  ASSERT_TRUE(oracle.RunPython(LXML_SNIPPET_READ, files, {}, 120000)) << oracle.Error();
  std::map<std::string, std::string> theirs;
  std::istringstream lines(oracle.Output());
  std::string line;
  std::string* current = nullptr;
  while (std::getline(lines, line)) {
    // A document's line starts with "<" or is REFUSED, so it cannot be mistaken for a "== "
    // heading.
    if (line.rfind("== ", 0) == 0) {
      // The pointer stays valid while more names are added, because a std::map does not move its
      // values.
      current = &theirs[line.substr(3)];
    } else if (current) {
      *current += line;
    }
  }
  int32_t compared = 0;
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    ChunkedBuffer buffer;
    ASSERT_EQ(buffer.Append(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
              STATUS_OK);
    XmlSnippet snippet;
    const Status status = snippet.ParseBytes(buffer, nullptr);
    // lxml refuses what libxml2 does not read (XML 1.1, its own depth
    // limit, a UTF-16 label on bytes of another form); the reader's
    // tests cover those.
    if (theirs[name] == "REFUSED") continue;
    ASSERT_EQ(status, STATUS_OK);
    // A name for which the script printed nothing is an empty string here and fails the comparison
    // below instead of being passed over.
    std::string expected = theirs[name];
    for (const Difference& row : DIFFERENCES) {
      if (name != row.file) continue;
      // A listed difference that no longer occurs fails the test, so the table cannot keep stale
      // rows. The first occurrence is the one replaced.
      const size_t at = expected.find(row.lxml);
      EXPECT_NE(at, std::string::npos) << "lxml now reads it as we do";
      if (at != std::string::npos) expected.replace(at, std::strlen(row.lxml), row.ours);
    }
    // Only the surroundings of the first difference: whole files would
    // bury it.
    const std::string ours = ReadSorted(&snippet);
    size_t at = 0;
    while (at < ours.size() && at < expected.size() && ours[at] == expected[at]) ++at;
    // Starts 200 bytes before the first difference, or at 0 when it is nearer: a difference at
    // 1000 shows bytes 800 to 1199. For equal strings this compares their last stretch, which
    // passes.
    const size_t from = at > 200 ? at - 200 : 0;
    EXPECT_EQ(ours.substr(from, 400), expected.substr(from, 400));
    ++compared;
  }
  // Refused documents are skipped above, so without a lower bound the test could pass having
  // compared next to nothing.
  EXPECT_GE(compared, 70);
}

TEST(XmlSnippetTest, OutOfMemoryInParseLeavesNothing) {
  const std::u16string text = u"<r xmlns:p='urn:p'><p:a k='v'>one<b/>two</p:a></r>";
  // The snippet is created inside the callback, so every run starts from an empty one. A run may
  // succeed, but one that does not must report STATUS_NO_MEMORY and hold no half-built tree.
  const uint64_t runs = SweepAllocationFailures([&] {
    XmlSnippet snippet;
    const Status status = snippet.Parse(text.c_str(), -1);
    if (status != STATUS_OK) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(snippet.Content(), nullptr);
    }
  });
  EXPECT_GT(runs, 10u);
}

}  // namespace
