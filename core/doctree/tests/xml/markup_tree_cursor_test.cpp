// The document tree written as XML, replayed and read into snippets through
// its cursor: what the cursor visits (no generated nodes, joined text
// groups, the virtual document, the doctype), and the serialized text of
// the project's XML corpus against python3-lxml and xmllint --format.
#include "core/doctree/xml/markup_tree_cursor.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/strings/utf_convert.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/document/markup_document_xml.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/document_page_doubles.h"
#include "core/doctree/tests/xml/xml_tree_sink.h"
#include "core/url/resource/content_codes.h"
#include "core/xml/serialize/xml_tree_replayer.h"
#include "core/xml/serialize/xml_tree_serializer.h"
#include "core/xml/testing/xml_test_url.h"
#include "core/xml/xml_snippet.h"
#include "testing/one_shot_oracle.h"

namespace {

using doctree_xml_test::XmlTreeSink;
using document_test::KindPage;

// The length helper sizes the string and the encoder then fills it in place, so the two must agree
// on the byte count. The length is passed in rather than found by a terminator, which lets a 0
// inside the text through.
std::string Utf8(const uni_char* text, size_t length) {
  std::string out(static_cast<size_t>(Utf8LengthOfUtf16(text, static_cast<int>(length))), 0);
  EncodeUtf8(text, static_cast<int>(length), out.data());
  return out;
}

// The inverse of Utf8 for well-formed input. Nothing is validated: a stray continuation byte comes
// out as a unit of its own value, and a sequence cut off by the end of the input yields the bits
// gathered so far.
std::u16string FromUtf8(const std::string& bytes) {
  std::u16string out;
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    uint32_t c = b;
    // The lead byte tells how many bytes follow, and the mask below drops its length bits. For C3
    // A9, extra is 1, C3 & 1F leaves 3, and (3 << 6) | 29 hex gives U+00E9.
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    if (extra) c = b & (0x3F >> extra);
    ++i;
    for (; extra > 0 && i < bytes.size(); --extra, ++i)
      c = (c << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
    // Code points past the 16-bit range become a surrogate pair. U+1F600 less 10000 hex is F600;
    // its upper bits, 3D, give D83D and its lower ten, 200, give DE00.
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

class MarkupTreeCursorTest : public doctree_test::DoctreeFixture {
 protected:
  // Writes node and returns whatever text reached the buffer, also after a failure. A caller that
  // passes status judges the outcome itself; without it, anything but STATUS_OK fails the test.
  // The checks are EXPECT because gtest's ASSERT macros cannot be used in a function that returns
  // a value.
  std::string Serialize(MarkupNode* node, XmlSerializerOptions options = {},
                        MarkupNode* top = nullptr, Status* status = nullptr) {
    // Declared before the serializer, which is given its address, so that it is destroyed after
    // it.
    TextBuffer buffer;
    Own<XmlTreeSerializer> serializer;
    EXPECT_EQ(XmlTreeSerializer::Create(&serializer, &buffer), STATUS_OK);
    EXPECT_EQ(serializer->Configure(options), STATUS_OK);
    const Status done = SerializeNode(serializer.get(), nullptr, nullptr, node, top, nullptr);
    if (status) {
      *status = done;
    } else {
      EXPECT_EQ(done, STATUS_OK);
    }
    return Utf8(buffer.CStr(), static_cast<size_t>(buffer.Length()));
  }

  // Makes a text node that hangs nowhere yet; the caller puts it into a tree. The length is
  // measured up to the first 0, so a text that holds a 0 has to be built with InitText and an
  // explicit length.
  MarkupNode* Text(const uni_char* text, bool cdata = false) {
    MarkupNode* node = MarkupNode::Create();
    EXPECT_EQ(
        node->InitText(text, static_cast<int32_t>(std::u16string_view(text).size()), false, cdata),
        STATUS_OK);
    return node;
  }
};

// An XML page: the reader's tokens made into the tree.
struct XmlPage {
  // The load runs in the constructor's body, when all three members exist. The cuts are the
  // offsets at which the text is split into pieces; with none given it is not split.
  explicit XmlPage(const std::u16string& text, std::vector<size_t> cuts = {})
      : kind(CONTENT_XML, &maker) {
    kind.Load(text, std::move(cuts));
  }
  MarkupDocument& Document() { return kind.document; }
  // Top-level comments and processing instructions are passed over. The result is null when the
  // document has no element, which the tests check before they go on or rule out by their source.
  MarkupNode* DocumentElement() {
    for (MarkupNode* child = Document().Root()->FirstChildNode(); child;
         child = child->NextSiblingNode())
      if (child->IsElement()) return child;
    return nullptr;
  }
  // The order of these members matters. The sink is initialised first and gets the address of a
  // document that is not constructed yet, so its constructor may do no more than keep the pointer.
  // The maker needs the sink, and kind needs the maker. Destruction runs the other way, so kind
  // goes while the other two still stand.
  XmlTreeSink sink{&kind.document};
  XmlReaderParserMaker maker{&sink};
  KindPage kind;
};

// Each event as a word: "<name" with "*" for the top element, texts with
// their kind, ">" for an element's end.
struct EventLog : XmlContentSink {
  EventLog() : XmlContentSink(nullptr) {}
  Status StartEntity(const XmlUrl&, const XmlDeclInfo*, bool) override { return Log("doc"); }
  Status StartElement(const XmlQName& name, bool top, bool*) override {
    return Log("<" + Utf8(name.local, static_cast<size_t>(name.local_length)) + (top ? "*" : ""));
  }
  // The units are counted apart from the logged text, so a test can check that a text came through
  // in full without comparing a string with a 0 in it.
  Status Characters(CharactersKind kind, const uni_char* text, int32_t length) override {
    characters += length;
    return Log((kind == CHARACTERS_CDATA ? "cdata:" : "") +
               Utf8(text, static_cast<size_t>(length)));
  }
  Status EndElement(bool*, bool*) override { return Log(">"); }
  Status EndEntity() override { return Log("end"); }
  // A space follows each event, so expected strings end in one, and a text handed over in two
  // calls shows an additional space. Returning STATUS_OK keeps the replay going.
  Status Log(const std::string& line) {
    events += line + " ";
    return STATUS_OK;
  }
  std::string events;
  int32_t characters = 0;
};

TEST_F(MarkupTreeCursorTest, AnElementStandsUnderADocumentOfItsOwn) {
  {
    XmlPage page(u"<r xmlns:p='urn:p'><p:a k='1'>x &amp; y</p:a><!--c--><?t d?><b/></r>");
    MarkupNode* r = page.DocumentElement();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Serialize(page.Document().Root()),
              "<r xmlns:p=\"urn:p\"><p:a k=\"1\">x &amp; y</p:a><!--c--><?t d?><b/></r>");
    // The subtree alone carries the declarations it needs.
    MarkupNode* a = r->FirstChildNode();
    // The prefix p is declared on r, above the starting point, so the writer has to add the
    // declaration to a, where it follows the element's own attribute.
    EXPECT_EQ(Serialize(a), "<p:a k=\"1\" xmlns:p=\"urn:p\">x &amp; y</p:a>");

    // Replayed, the element comes between a start and an end of document.
    EventLog sink;
    Own<XmlTreeReplayer> replayer;
    ASSERT_EQ(XmlTreeReplayer::Create(&replayer, &sink), STATUS_OK);
    ASSERT_EQ(ReplayNode(replayer.get(), nullptr, nullptr, a, nullptr, nullptr), STATUS_OK);
    // The star shows that a counts as the top element although it has a parent in the tree. The
    // log holds local names, so the prefix is absent, and the text arrives unescaped in one call.
    EXPECT_EQ(sink.events, "doc <a* x & y > end ");

    XmlSnippet snippet;
    // The snippet is read from the same r, yet its text lacks the comment and the processing
    // instruction that the serializer wrote above.
    ASSERT_EQ(ParseNode(&snippet, r), STATUS_OK);
    TextBuffer text;
    ASSERT_EQ(snippet.ToXmlText(&text, false, nullptr, false), STATUS_OK);
    EXPECT_EQ(Utf8(text.CStr(), static_cast<size_t>(text.Length())),
              "<r xmlns:p=\"urn:p\"><p:a k=\"1\">x &amp; y</p:a><b/></r>");
  }
  ExpectAllReturned();
}

TEST_F(MarkupTreeCursorTest, GeneratedNodesAreSeenThroughAndTextGroupsJoined) {
  {
    XmlPage page(u"<r><c/></r>");
    MarkupNode* r = page.DocumentElement();
    ASSERT_NE(r, nullptr);
    MarkupNode* c = r->FirstChildNode();
    // The tree built here is r with three children: a group of two texts, a generated element that
    // holds c, and a CDATA text.
    MarkupNode* group = Element(NODE_TYPE_TEXT_GROUP, 0);
    Text(u"one ")->TreeNode::AppendTo(group);
    Text(u"<two>")->TreeNode::AppendTo(group);
    group->TreeNode::InsertBefore(c);
    // A box of the layout's own stands between r and c.
    MarkupNode* generated = Element(NODE_TYPE_UNKNOWN_ELEMENT, 0);
    generated->SetOrigin(NODE_ORIGIN_LAYOUT);
    // The generated element goes in while c still marks the place; after that c is detached and
    // moved below it.
    generated->TreeNode::InsertBefore(c);
    c->TreeNode::Detach();
    c->TreeNode::AppendTo(generated);
    Text(u"a]]>b", true)->TreeNode::AppendTo(r);
    // The group's texts run together and the generated element leaves no tag. A CDATA section
    // cannot contain its own end mark, so "a]]>b" is split: the first section holds "a", one "]"
    // stands between as plain text, and the second section holds "]>b". Read back, that is the
    // same text.
    EXPECT_EQ(Serialize(r), "<r>one &lt;two><c/><![CDATA[a]]>]<![CDATA[]>b]]></r>");
    EventLog sink;
    Own<XmlTreeReplayer> replayer;
    ASSERT_EQ(XmlTreeReplayer::Create(&replayer, &sink), STATUS_OK);
    ASSERT_EQ(ReplayNode(replayer.get(), nullptr, nullptr, r, nullptr, nullptr), STATUS_OK);
    // One space between "one" and "<two>" shows that the group came as a single text; two calls
    // would have left two. The CDATA text comes unsplit, since the split belongs to the written
    // form.
    EXPECT_EQ(sink.events, "doc <r* one <two> <c > cdata:a]]>b > end ");
  }
  ExpectAllReturned();
}

// A text is taken whole: a 0 inside it, which no reader would give back,
// fails the write with the character error rather than cutting it short.
TEST_F(MarkupTreeCursorTest, ATextHoldingANulFailsTheWriteInsteadOfLosingItsEnd) {
  // Three units with no terminator, so the length 3 has to go along with them.
  const uni_char held[] = {u'a', 0, u'b'};
  // Alone, and as the second text of a joined group.
  for (const bool grouped : {false, true}) {
    SCOPED_TRACE(grouped ? "group" : "text");
    {
      XmlPage page(u"<r/>");
      MarkupNode* r = page.DocumentElement();
      ASSERT_NE(r, nullptr);
      MarkupNode* text = MarkupNode::Create();
      ASSERT_EQ(text->InitText(held, 3, false, false), STATUS_OK);
      if (grouped) {
        MarkupNode* group = Element(NODE_TYPE_TEXT_GROUP, 0);
        Text(u"x")->TreeNode::AppendTo(group);
        text->TreeNode::AppendTo(group);
        group->TreeNode::AppendTo(r);
      } else {
        text->TreeNode::AppendTo(r);
      }
      TextBuffer buffer;
      Own<XmlTreeSerializer> serializer;
      ASSERT_EQ(XmlTreeSerializer::Create(&serializer, &buffer), STATUS_OK);
      ASSERT_EQ(serializer->Configure(XmlSerializerOptions()), STATUS_OK);
      EXPECT_EQ(SerializeNode(serializer.get(), nullptr, nullptr, r, nullptr, nullptr),
                STATUS_ERROR);
      // STATUS_ERROR is general; the serializer's own code tells that a character was the cause.
      EXPECT_EQ(serializer->GetErrorCode(), XmlTreeSerializer::ERROR_CHARACTER);
      // What precedes the 0 has already been written and stays in the buffer. The b after it is
      // missing, and r is left without an end tag.
      EXPECT_EQ(Utf8(buffer.CStr(), static_cast<size_t>(buffer.Length())),
                grouped ? "<r>xa" : "<r>a");
      // The replay hands the whole text on, its end past the 0 included.
      EventLog sink;
      Own<XmlTreeReplayer> replayer;
      ASSERT_EQ(XmlTreeReplayer::Create(&replayer, &sink), STATUS_OK);
      ASSERT_EQ(ReplayNode(replayer.get(), nullptr, nullptr, r, nullptr, nullptr), STATUS_OK);
      // In the group, the 1 unit of "x" and the 3 held units make 4; alone there are 3.
      EXPECT_EQ(sink.characters, grouped ? 4 : 3);
    }
    ExpectAllReturned();
  }
}

TEST_F(MarkupTreeCursorTest, XmlSpaceAboveTheStartCountsAndPrettyPrintingKeepsIt) {
  {
    XmlPage page(u"<r xml:space='preserve'><a><b> x </b></a><c xml:space='default'><d/></c></r>");
    MarkupNode* r = page.DocumentElement();
    MarkupNode* a = r->FirstChildNode();
    XmlSerializerOptions options;
    options.pretty_print = true;
    // Under r's preserve, no line breaks are put around a, b or c. Inside c the default value
    // turns indentation on again: d gets four spaces for its two levels and the end tag of c gets
    // two. The end tag of r follows directly, as r itself preserves its content.
    EXPECT_EQ(Serialize(page.Document().Root(), options),
              "<r xml:space=\"preserve\"><a><b> x </b></a><c xml:space=\"default\">\n    <d/>\n  "
              "</c></r>\n");
    // The subtree of a inherits preserve from r: written with xml:space,
    // not pretty-printed.
    options.write_xml_space = true;
    // pretty_print is still set from above, which accounts for the line feed after the element.
    EXPECT_EQ(Serialize(a, options), "<a xml:space=\"preserve\"><b> x </b></a>\n");
  }
  ExpectAllReturned();
}

// The tree is deep enough that a walk calling itself once per level would be likely to run out of
// stack. Elements are appended by hand below a small parsed page, and the expected sizes are
// worked out from the depth.
TEST_F(MarkupTreeCursorTest, AHundredThousandLevelsAreWrittenReplayedAndReadWithoutRecursion) {
  constexpr int32_t DEPTH = 100000;
  {
    XmlPage page(u"<r><e/></r>");
    MarkupNode* deepest = page.DocumentElement()->FirstChildNode();
    // The parsed e is the first level, so the loop adds DEPTH - 1 elements, 99,999 of them.
    for (int32_t i = 1; i < DEPTH; ++i) {
      // The namespace differs from that of e, so the first p carries a declaration; those below
      // inherit it and are written as a plain "<p>".
      MarkupNode* e = Element(HTML_ELEMENT_P, XML_NS_INDEX_XHTML);
      ASSERT_NE(e, nullptr);
      e->TreeNode::AppendTo(deepest);
      deepest = e;
    }
    Text(u"deep")->TreeNode::AppendTo(deepest);
    const std::string text = Serialize(page.Document().Root());
    const std::string first = "<r><e><p xmlns=\"http://www.w3.org/1999/xhtml\">";
    ASSERT_EQ(text.substr(0, first.size()), first);
    const std::string last = "deep</p></p>";
    // The opening string already holds the first p, so DEPTH - 2 start tags of 3 characters follow
    // before the text: 299,994 characters.
    EXPECT_EQ(text.find(last), first.size() + 3 * size_t(DEPTH - 2));
    // After the start tags come the 4 characters of "deep", an end tag of 4 characters for each of
    // the DEPTH - 1 p elements, and 8 for the end tags of e and r.
    EXPECT_EQ(text.size(), first.size() + 3 * size_t(DEPTH - 2) + 4 + 4 * size_t(DEPTH - 1) + 8);
    // Counts rather than logs, as a log of this tree would be long and tell no more.
    struct Counter : XmlContentSink {
      Counter() : XmlContentSink(nullptr) {}
      Status StartElement(const XmlQName&, bool, bool*) override {
        ++starts;
        return STATUS_OK;
      }
      Status EndElement(bool*, bool*) override {
        ++ends;
        return STATUS_OK;
      }
      int starts = 0, ends = 0;
    } counter;
    Own<XmlTreeReplayer> replayer;
    ASSERT_EQ(XmlTreeReplayer::Create(&replayer, &counter), STATUS_OK);
    ASSERT_EQ(
        ReplayNode(replayer.get(), nullptr, nullptr, page.Document().Root(), nullptr, nullptr),
        STATUS_OK);
    // The elements are r, e and 99,999 of p, 100,001 in all.
    EXPECT_EQ(counter.starts, DEPTH + 1);
    EXPECT_EQ(counter.ends, DEPTH + 1);
  }
  ExpectAllReturned();
}

// The document mixes an attribute, a text and a CDATA section outside ASCII with a comment, a
// processing instruction and namespaces, so that allocations fail in varied parts of the writer.
TEST_F(MarkupTreeCursorTest, OutOfMemoryWithACharsetAndPrettyPrintingReturnsMinusTwo) {
  {
    XmlTestCharsets charsets;
    XmlPage page(
        u"<r xmlns='urn:r' xmlns:p='urn:p' p:k='\u00e9'><a>t\u00e9xt</a><!--c--><?p d?><b/>"
        u"<![CDATA[c\u00e9]]></r>");
    XmlSerializerOptions options;
    options.pretty_print = true;
    options.encoding_name = "us-ascii";
    // The yardstick, written before the sweep starts. It is turned back into UTF-16 to be compared
    // with the buffer's own units.
    const std::u16string whole = FromUtf8(Serialize(page.Document().Root(), options));
    // Nothing here allocates but the run, so every failure is the run's.
    const uint64_t runs = SweepAllocationFailures([&] {
      TextBuffer buffer;
      Own<XmlTreeSerializer> serializer;
      // Creating or configuring may be what fails in a given run. Such a run ends here, as there
      // is no written text to judge.
      if (XmlTreeSerializer::Create(&serializer, &buffer) != STATUS_OK) return;
      if (serializer->Configure(options) != STATUS_OK) return;
      const Status status = SerializeNode(serializer.get(), nullptr, nullptr,
                                          page.Document().Root(), nullptr, nullptr);
      // A view compares the buffer where it lies, without building a string inside the swept run.
      const std::u16string_view text(buffer.CStr(), static_cast<size_t>(buffer.Length()));
      if (status == STATUS_OK) {
        EXPECT_TRUE(text == whole);
      } else {
        EXPECT_EQ(status, STATUS_NO_MEMORY);
        // A failed write may stop early but must not have written anything else: what is in the
        // buffer has to be a beginning of the whole text.
        EXPECT_TRUE(std::u16string_view(whole).substr(0, text.size()) == text);
      }
    });
    // Guards against a sweep that ended almost at once and so proved little.
    EXPECT_GT(runs, 3u);
  }
  ExpectAllReturned();
}

// The corpus the XML reader issues built, read into our tree (the test's
// tree maker keeps no doctype), written back, and compared with lxml.
std::vector<std::string> CorpusFiles() {
  // A folder that cannot be opened gives an empty list, which the corpus test's check on the
  // number of names turns into a failure.
  std::vector<std::string> names;
  const std::string folder = std::string(NIMBO_SOURCE_DIR) + "/core/xml/tests/data/xmllint";
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      // The size check keeps out a file named just ".xml". Searching backwards from position 0
      // matches the prefix alone, so "bad-a.xml" is left out while "not-bad-a.xml" would be kept.
      if (name.size() > 4 && name.substr(name.size() - 4) == ".xml" && name.rfind("bad-", 0) != 0)
        names.push_back(name);
    }
    closedir(dir);
  }
  // readdir promises no order; sorting keeps the numbering of the documents the same from run to
  // run.
  std::sort(names.begin(), names.end());
  return names;
}

// Binary mode keeps line ends and encoding as they are on disk. A file that cannot be opened reads
// as empty, so callers have to check for that.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Prints, for each pair, "same" or "differs" for the canonical forms, then
// lxml's text of the top-level nodes with the listed rows applied: "&#10;",
// "&#9;" and "&#13;" as hexadecimal references, ">" unescaped but after
// "]]", a space after every PI target, and namespace declarations after the
// other attributes (where the test's tree keeps them).
constexpr const char* LXML_SCRIPT = R"PY(
import sys, os, re
from lxml import etree
folder = sys.argv[1]
def c14n(data):
    parser = etree.XMLParser(resolve_entities=True, no_network=True, huge_tree=True)
    return etree.tostring(etree.fromstring(data, parser).getroottree(), method='c14n')
def rows(text):
    text = text.replace('&#10;', '&#xa;').replace('&#9;', '&#x9;').replace('&#13;', '&#xd;')
    text = re.sub(r'(?<!\]\])&gt;', '>', text)
    text = re.sub(r'<\?([^\s?>]+)\?>', r'<?\1 ?>', text)
    def order(tag):
        attributes = re.findall(r'\s+([^\s=]+)="([^"]*)"', tag.group(2))
        plain = [a for a in attributes if not (a[0] == 'xmlns' or a[0].startswith('xmlns:'))]
        declared = [a for a in attributes if a not in plain]
        return '<' + tag.group(1) + ''.join(' %s="%s"' % a for a in plain + declared) + tag.group(3)
    return re.sub(r'<([^\s/>!?]+)((?:\s+[^\s=]+="[^"]*")*)\s*(/?>)', order, text)
index = 0
while os.path.exists(os.path.join(folder, 'src%d.xml' % index)):
    src = open(os.path.join(folder, 'src%d.xml' % index), 'rb').read()
    ours = open(os.path.join(folder, 'ours%d.xml' % index), 'rb').read()
    index += 1
    try:
        tree = etree.fromstring(src, etree.XMLParser(resolve_entities=True, no_network=True, strip_cdata=False, huge_tree=True)).getroottree()
    except etree.XMLSyntaxError:
        print('refused')
        print('')
        continue
    try:
        same = c14n(src) == c14n(ours)
    except Exception as error:
        same = False
    root = tree.getroot()
    nodes = list(reversed(list(root.itersiblings(preceding=True)))) + [root] + list(root.itersiblings())
    text = ''.join(etree.tostring(n, with_tail=False, encoding='unicode') for n in nodes)
    print('same' if same else 'differs')
    print(rows(text).encode('unicode_escape').decode('ascii'))
)PY";

// The script prints a document's text as one line, which is read with getline, so our text needs
// the same escapes before the two can be compared.
std::string Escaped(const std::string& utf8) {
  // As python's unicode_escape writes it.
  std::string out;
  const std::u16string wide = FromUtf8(utf8);
  for (size_t i = 0; i < wide.size(); ++i) {
    uint32_t c = wide[i];
    // Python escapes code points, not UTF-16 units, so a pair is joined first and its second half
    // skipped. D83D DE00 becomes 1F600 and is written as \U0001f600.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size())
      c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
    // The longest escape, a backslash, U and eight digits, takes 10 characters and the terminator.
    char buffer[16];
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || (c >= 0x7F && c < 0x100)) {
      snprintf(buffer, sizeof buffer, "\\x%02x", c);
      out += buffer;
    } else if (c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x10000) {
      snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      snprintf(buffer, sizeof buffer, "\\U%08x", c);
      out += buffer;
    }
  }
  return out;
}

TEST_F(MarkupTreeCursorTest, TheCorpusWrittenBackHasLxmlsCanonicalFormAndText) {
  const std::vector<std::string> names = CorpusFiles();
  // A missing or thinned-out corpus would otherwise pass with little or nothing compared.
  ASSERT_GT(names.size(), 40u);
  // Where the test's tree maker, not the writer, loses what lxml keeps.
  const std::map<std::string, std::string> tree_rows = {
      {"encoding-label-utf16.xml", "UTF-16 bytes; the page is given decoded UTF-8 text"},
      {"xml11-control-char-ref.xml",
       "the test's tree keeps no XML version, so U+0001 is no 1.0 character"},
  };
  // Sources lxml does not read at all.
  const std::set<std::string> lxml_refuses = {"pi-target-mixed-case-xml.xml"};
  // Where our reader builds another tree than lxml's: compared neither way.
  const std::map<std::string, std::string> reader_rows = {
      {"dtd-entity-tab-in-attribute.xml",
       "a tab that a reference in the entity brings stays a tab here"},
      {"xhtml-known-doctype.xml",
       "the known XHTML doctype puts the elements in the XHTML namespace"},
      {"xml11-nel-line-end.xml", "XML 1.1 line ends become line feeds here"},
  };
  // Where the writer writes the same tree otherwise than lxml.
  const std::map<std::string, std::string> text_rows = {
      {"ns-xml-prefix.xml", "a declaration of the xml prefix in the tree is written"},
  };
  // Files for the oracle, by name. The position of a name in used is the number in its srcN and
  // oursN files, which ties the output back to the documents.
  std::map<std::string, std::string> files;
  std::vector<std::string> used;
  std::vector<std::string> paths;
  for (const std::string& name : names)
    paths.push_back(std::string(NIMBO_SOURCE_DIR) + "/core/xml/tests/data/xmllint/" + name);
  // A large document Debian ships.
  paths.push_back("/usr/share/mime/packages/freedesktop.org.xml");
  for (const std::string& path : paths) {
    const std::string name = path.substr(path.rfind('/') + 1);
    // Skipped before a number is taken: the script stops at the first srcN that is missing, so a
    // gap would drop the documents after it.
    if (tree_rows.count(name)) continue;
    const std::string source = ReadFile(path);
    ASSERT_FALSE(source.empty()) << path;
    // Fed in pieces, as a load brings it.
    std::vector<size_t> cuts;
    const std::u16string text = FromUtf8(source);
    // Offsets count UTF-16 units and stay below the length. A text of 20,000 units is cut at 8192
    // and 16384; one of 8192 or fewer is not cut.
    for (size_t cut = 8192; cut < text.size(); cut += 8192) cuts.push_back(cut);
    XmlPage page(text, cuts);
    const std::string index = std::to_string(used.size());
    // The bytes go to lxml as read from disk, so it does its own decoding.
    files["src" + index + ".xml"] = source;
    Status status = STATUS_OK;
    // Passing status lets a failure be reported with the document's name, and the loop goes on to
    // the next.
    files["ours" + index + ".xml"] = Serialize(page.Document().Root(), {}, nullptr, &status);
    EXPECT_EQ(status, STATUS_OK) << name;
    used.push_back(name);
  }
  // One Python run takes in the whole corpus; the script gets the folder as its argument.
  nimbo_testing::OneShotOracle oracle;
  ASSERT_TRUE(oracle.RunPython(LXML_SCRIPT, files, {"{dir}"})) << oracle.Error();
  std::istringstream lines(oracle.Output());
  for (size_t i = 0; i < used.size(); ++i) {
    std::string verdict, text;
    // Two lines belong to a document. A refused one still prints an empty second line, so both are
    // read before any case is skipped, or the later pairs would shift.
    ASSERT_TRUE(std::getline(lines, verdict) && std::getline(lines, text)) << used[i];
    if (lxml_refuses.count(used[i])) {
      // Checked rather than skipped, so the list cannot go stale unnoticed. A refusal not listed
      // fails further down, where "same" is expected.
      EXPECT_EQ(verdict, "refused") << used[i];
      continue;
    }
    if (reader_rows.count(used[i])) continue;
    const std::string ours = files["ours" + std::to_string(i) + ".xml"];
    EXPECT_EQ(verdict, "same") << used[i] << ": " << ours.substr(0, 300);
    // These rows are excused from the comparison of text alone; their canonical forms still had to
    // agree above.
    if (!text_rows.count(used[i])) {
      EXPECT_EQ(Escaped(ours), text) << used[i];
    }
  }
}

// Element-only documents; mixed content, text-only elements and wrapped
// attributes are where the two differ.
TEST_F(MarkupTreeCursorTest, PrettyPrintingOfElementOnlyDocumentsMatchesXmllintFormat) {
  // Between them the documents cover attributes with an escaped character, comments and processing
  // instructions inside and outside the root, and prefixed and default namespaces.
  const std::vector<std::u16string> documents = {
      u"<r><a x='1' y='2'><b/><c k='v &amp; w'/></a><d><e><f/></e></d></r>",
      u"<!--top--><r><!--in--><a/><?pi data?><b><c/><!--deep--></b></r><?after x?>",
      u"<p:r xmlns:p='urn:p' xmlns='urn:d'><a/><p:b p:k='1'><c/></p:b></p:r>",
  };
  // xmllint puts an XML declaration at the head of its output, so ours needs one too. The options
  // keep the address of info, which therefore has to outlive the writes below.
  XmlDeclInfo info;
  ASSERT_EQ(
      info.SetXmlDeclaration(XmlDeclInfo::VERSION_1_0, XmlDeclInfo::STANDALONE_NOT_GIVEN, nullptr),
      STATUS_OK);
  XmlSerializerOptions options;
  options.declaration = &info;
  options.pretty_print = true;
  // Wide enough that the attributes of these short documents stay on one line.
  options.line_width = 1000;
  for (const std::u16string& document : documents) {
    XmlPage page(document);
    const std::string ours = Serialize(page.Document().Root(), options);
    nimbo_testing::OneShotOracle oracle;
    ASSERT_TRUE(oracle.Run({"xmllint", "--format", "{dir}/in.xml"},
                           {{"in.xml", Utf8(document.c_str(), document.size())}}))
        << oracle.Error();
    // Compared as whole strings, so indentation and the final line feed count as well.
    EXPECT_EQ(ours, oracle.Output());
  }
}

}  // namespace
