// The serializer over a tree double: escaping per context, CDATA and
// comment splitting, processing instructions, references for what the
// version or the charset cannot hold, namespaces, declarations, pretty
// printing, the error codes and out of memory.
#include "core/xml/serialize/xml_tree_serializer.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/utf_convert.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/xml/testing/xml_test_url.h"
#include "core/xml/testing/xml_tree_double.h"
#include "core/xml/xml_snippet.h"

namespace {

using xml_tree_double::Cursor;
using xml_tree_double::Node;

// The namespace that the XML standard binds to the prefix xmlns. An attribute node with this URI
// is a declaration in the tree. It stands at namespace scope so that the lambdas in the row table
// below can use it without a capture.
const std::u16string kXmlnsUri = u"http://www.w3.org/2000/xmlns/";

// Measures first and then encodes into a string of just that size, so the results can be compared
// with the narrow literals of the tests.
std::string Utf8(const std::u16string& text) {
  std::string out(
      static_cast<size_t>(Utf8LengthOfUtf16(text.data(), static_cast<int>(text.size()))), 0);
  EncodeUtf8(text.data(), static_cast<int>(text.size()), out.data());
  return out;
}

struct Result {
  Status status = STATUS_OK;
  int32_t error = 0;
  std::string text;
};

class Completion : public XmlTreeCompletion {
 public:
  void TreeProcessed(int32_t result) override { results.push_back(result); }
  std::vector<int32_t> results;
};

class XmlTreeSerializerTest : public ::testing::Test {
 protected:
  // Runs one tree through a new serializer and gives back status, error code and text. A failing
  // run is no test failure here: its text is what was written before it stopped, and the rows
  // compare that too. The version is passed to the cursor; the tests use 1 for XML 1.1 and leave 0
  // for 1.0.
  Result Serialize(Node* root, XmlSerializerOptions options = {}, int32_t version = 0) {
    Result result;
    TextBuffer buffer;
    Own<XmlTreeSerializer> serializer;
    EXPECT_EQ(XmlTreeSerializer::Create(&serializer, &buffer), STATUS_OK);
    EXPECT_EQ(serializer->Configure(options), STATUS_OK);
    result.status =
        serializer->SerializeNode(nullptr, nullptr, MakeOwn<Cursor>(root, version), &completion_);
    result.error = serializer->GetErrorCode();
    result.text = Utf8(std::u16string(buffer.CStr(), static_cast<size_t>(buffer.Length())));
    return result;
  }

  XmlTestCharsets charsets_;
  // Collects the results of every Serialize call in a test, so a test that compares the whole list
  // must make just one call.
  Completion completion_;
};

// One element r holding one node of each row.
TEST_F(XmlTreeSerializerTest, EachContextEscapesWhatWouldEndItEarly) {
  struct Row {
    int32_t kind;
    std::u16string text;
    const char* ascii_charset;
    std::string expected;
    int32_t error;
  };
  // A section is split so that its parts still read as the same text: "a]]>b" becomes a section
  // "a", a bare "]" and a section "]>b". A comment can hold no reference and no "--", so it is
  // changed instead: "--" gets a blank between and one after, lest the last hyphen join the
  // closing "-->", and a character that cannot be written becomes "?" without an error.
  const Row rows[] = {
      {XmlTreeCursor::KIND_TEXT, u"x]]>y", nullptr, "<r>x]]&gt;y</r>", 0},
      {XmlTreeCursor::KIND_TEXT, u"a>b", nullptr, "<r>a>b</r>", 0},
      {XmlTreeCursor::KIND_TEXT, u"a & b < c", nullptr, "<r>a &amp; b &lt; c</r>", 0},
      {XmlTreeCursor::KIND_TEXT, u"hello\n   ", nullptr, "<r>hello\n   </r>", 0},
      // A reader would read a raw carriage return as a line feed.
      {XmlTreeCursor::KIND_TEXT, u"a\rb\r\n", nullptr, "<r>a&#xd;b&#xd;\n</r>", 0},
      {XmlTreeCursor::KIND_TEXT, u"\u00e9t\u00e9", "us-ascii", "<r>&#xe9;t&#xe9;</r>", 0},
      {XmlTreeCursor::KIND_TEXT, u"\U0001F600!", "us-ascii", "<r>&#x1f600;!</r>", 0},
      {XmlTreeCursor::KIND_TEXT, u"\u00e9", "iso-8859-1", "<r>\u00e9</r>", 0},
      {XmlTreeCursor::KIND_TEXT, u"a\u00ff\u0152\u00e9]]>", "iso-8859-1",
       "<r>a\u00ff&#x152;\u00e9]]&gt;</r>", 0},
      // Not a character of XML 1.0: no reference can stand for it either,
      // with or without a charset.
      {XmlTreeCursor::KIND_TEXT, u"a\u0001b", nullptr, "<r>a", 2},
      {XmlTreeCursor::KIND_TEXT, u"a\u0001b", "us-ascii", "<r>a", 2},
      {XmlTreeCursor::KIND_TEXT, std::u16string(u"a") + char16_t(0xD800) + u"b", nullptr, "<r>a",
       2},
      {XmlTreeCursor::KIND_TEXT, u"\uFFFE", nullptr, "<r>", 2},
      {XmlTreeCursor::KIND_CDATA, u"", nullptr, "<r><![CDATA[]]></r>", 0},
      // A carriage return in a section would be read as a line feed.
      {XmlTreeCursor::KIND_CDATA, u"a\rb", nullptr, "<r><![CDATA[a]]>&#xd;<![CDATA[b]]></r>", 0},
      {XmlTreeCursor::KIND_CDATA, u"a]]>b", nullptr, "<r><![CDATA[a]]>]<![CDATA[]>b]]></r>", 0},
      {XmlTreeCursor::KIND_CDATA, u"x\u00e9y", "us-ascii",
       "<r><![CDATA[x]]>&#xe9;<![CDATA[y]]></r>", 0},
      {XmlTreeCursor::KIND_COMMENT, u"--", nullptr, "<r><!--- - --></r>", 0},
      {XmlTreeCursor::KIND_COMMENT, u"-", nullptr, "<r><!--- --></r>", 0},
      {XmlTreeCursor::KIND_COMMENT, u"a--b", nullptr, "<r><!--a- -b--></r>", 0},
      {XmlTreeCursor::KIND_COMMENT, u"a---b", nullptr, "<r><!--a- - -b--></r>", 0},
      {XmlTreeCursor::KIND_COMMENT, u"\u00e9\u0001", "us-ascii",
       "<r><!--?"
       "?--></r>",
       0},
  };
  for (const Row& row : rows) {
    // A new tree for each row, so that no text of an earlier row stands next to this one.
    Node document;
    Node* r = document.Element(u"r");
    r->Text(row.text, row.kind);
    XmlSerializerOptions options;
    options.encoding_name = row.ascii_charset;
    const Result result = Serialize(&document, options);
    EXPECT_EQ(result.text, row.expected) << Utf8(row.text);
    EXPECT_EQ(result.error, row.error) << Utf8(row.text);
    // The status follows from the code: a row with error 2 must end in STATUS_ERROR, one with 0 in
    // STATUS_OK.
    EXPECT_EQ(result.status, row.error ? STATUS_ERROR : STATUS_OK) << Utf8(row.text);
  }
}

TEST_F(XmlTreeSerializerTest, ReferencesTakeTheConfiguredFormButWhiteSpaceInValuesIsHexadecimal) {
  Node document;
  Node* r = document.Element(u"r");
  r->Attr(u"q", u"\"hi\" & <'>'")->Attr(u"w", u"a\tb\nc\rd e\u00e9");
  r->Text(u"\u00e9");
  XmlSerializerOptions options;
  options.encoding_name = "us-ascii";
  // Turns &#xe9; into &#233;, in the value and in the text. Tab, line feed and carriage return in
  // a value keep the hexadecimal form. They have to be references there, since a reader turns raw
  // ones into blanks.
  options.decimal_character_references = true;
  EXPECT_EQ(Serialize(&document, options).text,
            "<r q=\"&quot;hi&quot; &amp; &lt;'>'\" w=\"a&#x9;b&#xa;c&#xd;d e&#233;\">&#233;</r>");
  // XML 1.1 keeps its own line ends out of values and text too (a reader
  // would make them line feeds), and writes its restricted characters as
  // references.
  Node eleven;
  eleven.Element(u"r")->Attr(u"v", u"a\u0085b\u2028c")->Text(u"x\u0001\u0085y\u007f\u00a0\u0090");
  EXPECT_EQ(Serialize(&eleven, {}, 1).text,
            "<r v=\"a&#x85;b&#x2028;c\">x&#x1;&#x85;y&#x7f;\u00a0&#x90;</r>");
  Node ten;
  // The same kind of characters under 1.0: U+007F and U+0090 are allowed there and stay raw.
  // U+D7FF is the last one before the surrogates, so it must not be taken for half of a pair.
  ten.Element(u"r")->Text(u"\u007f\u0090\u00a0\ud7ff");
  EXPECT_EQ(Serialize(&ten, {}).text, "<r>\u007f\u0090\u00a0\ud7ff</r>");
  // A section cannot hold a reference: 1.1's line ends leave it for one.
  Node section;
  section.Element(u"r")->Text(u"a\u2028b\u0085c", XmlTreeCursor::KIND_CDATA);
  EXPECT_EQ(Serialize(&section, {}, 1).text,
            "<r><![CDATA[a]]>&#x2028;<![CDATA[b]]>&#x85;<![CDATA[c]]></r>");
  // The tree serialized a second time, now as 1.0, where neither character ends a line and the
  // section stays whole.
  EXPECT_EQ(Serialize(&section, {}).text, "<r><![CDATA[a\u2028b\u0085c]]></r>");
}

// Whether the charset holds a character is asked once and then known: the
// same characters again, in text and in values, get the same answer.
TEST_F(XmlTreeSerializerTest, WhatTheCharsetLacksIsAReferenceEachTimeItComes) {
  struct Row {
    const char* charset;
    bool decimal;
    const char* expected;
  };
  // One character of Latin-1, two from further up the basic plane, one that takes a surrogate pair
  // and must give a single reference, then "x" and "<". The "<" is escaped in every charset, since
  // its reason is markup and not encoding.
  const std::u16string text = u"\u00e9\u4e2d\u20ac\U0001F600x<";
  const Row rows[] = {
      {"iso-8859-1", false,
       "<r v=\"\u00e9&#x4e2d;&#x20ac;&#x1f600;x&lt;\u00e9&#x4e2d;&#x20ac;&#x1f600;x&lt;\">"
       "\u00e9&#x4e2d;&#x20ac;&#x1f600;x&lt;\u00e9&#x4e2d;&#x20ac;&#x1f600;x&lt;</r>"},
      {"us-ascii", true,
       "<r v=\"&#233;&#20013;&#8364;&#128512;x&lt;&#233;&#20013;&#8364;&#128512;x&lt;\">"
       "&#233;&#20013;&#8364;&#128512;x&lt;&#233;&#20013;&#8364;&#128512;x&lt;</r>"},
      {"utf-8", false,
       "<r v=\"\u00e9\u4e2d\u20ac\U0001F600x&lt;\u00e9\u4e2d\u20ac\U0001F600x&lt;\">"
       "\u00e9\u4e2d\u20ac\U0001F600x&lt;\u00e9\u4e2d\u20ac\U0001F600x&lt;</r>"},
  };
  for (const Row& row : rows) {
    Node document;
    Node* r = document.Element(u"r");
    // The text is doubled so that the second half meets characters already looked up; an answer
    // remembered wrongly would make the halves differ.
    r->Attr(u"v", text + text);
    r->Text(text + text);
    XmlSerializerOptions options;
    options.encoding_name = row.charset;
    options.decimal_character_references = row.decimal;
    const Result result = Serialize(&document, options);
    EXPECT_EQ(result.status, STATUS_OK) << row.charset;
    EXPECT_EQ(result.text, row.expected) << row.charset;
  }
}

// Texts next to each other are one text to a reader.
TEST_F(XmlTreeSerializerTest, ACdataEndAcrossTwoTextsIsStillEscaped) {
  Node document;
  Node* r = document.Element(u"r");
  // The "]]" is made of two nodes and the ">" opens a third, so the serializer has to carry the
  // count of brackets from one text to the next. The tag of e breaks the run: the "]]" before it
  // and the ">" after it are harmless and stay as they are.
  r->Text(u"a]");
  r->Text(u"]");
  r->Text(u">b]]");
  r->Element(u"e");
  r->Text(u">");
  EXPECT_EQ(Serialize(&document).text, "<r>a]]&gt;b]]<e/>></r>");
}

TEST_F(XmlTreeSerializerTest, CdataWithoutSplittingFailsOnWhatTheCharsetLacks) {
  Node document;
  document.Element(u"r")->Text(u"\u00e9", XmlTreeCursor::KIND_CDATA);
  XmlSerializerOptions options;
  options.encoding_name = "us-ascii";
  // The section may not be left for a reference now, so a character that us-ascii lacks has no
  // form left and the run fails.
  options.split_cdata_sections = false;
  const Result result = Serialize(&document, options);
  EXPECT_EQ(result.status, STATUS_ERROR);
  EXPECT_EQ(result.error, XmlTreeSerializer::ERROR_CHARACTER);
  // The completion reports RESULT_DONE here although the status is STATUS_ERROR: the character
  // problem is told by the status and GetErrorCode, not by the completion's result.
  EXPECT_EQ(completion_.results, std::vector<int32_t>{XmlTreeCompletion::RESULT_DONE});
}

TEST_F(XmlTreeSerializerTest, ProcessingInstructionsNeedANameAndDataThatCannotEndThem) {
  struct Row {
    std::u16string target, data;
    const char* charset;
    std::string expected;
    int32_t error;
  };
  // The text shows how far each run came. A target that is no name (1) or does not fit the charset
  // (3) stops after "<?"; data holding "?>" or a character the charset lacks (4) stops after the
  // target and its blank. Nothing can be escaped inside an instruction, so failing is the one way
  // out. Empty data still leaves the blank, as in "<?t ?>".
  const Row rows[] = {
      {u"t", u"", nullptr, "<?t ?>", 0},      {u"t", u"a b", nullptr, "<?t a b?>", 0},
      {u"t", u"a?>b", nullptr, "<?t ", 4},    {u"t", u"\u00e9", "us-ascii", "<?t ", 4},
      {u"a:b", u"x", nullptr, "<?", 1},       {u"1a", u"x", nullptr, "<?", 1},
      {u"\u00e9", u"x", "us-ascii", "<?", 3},
  };
  for (const Row& row : rows) {
    Node document;
    document.Pi(row.target, row.data);
    XmlSerializerOptions options;
    options.encoding_name = row.charset;
    const Result result = Serialize(&document, options);
    EXPECT_EQ(result.text, row.expected) << Utf8(row.target) << " " << Utf8(row.data);
    EXPECT_EQ(result.error, row.error) << Utf8(row.target) << " " << Utf8(row.data);
  }
}

TEST_F(XmlTreeSerializerTest, TheDeclarationAndDoctypeComeFromTheOptionsNeverFromTheTree) {
  XmlDeclInfo info;
  ASSERT_EQ(info.SetXmlDeclaration(XmlDeclInfo::VERSION_1_0, XmlDeclInfo::STANDALONE_NO, u"UTF-8"),
            STATUS_OK);
  // The public identifier holds double quotes, so it has to be written between single ones; the
  // system identifier keeps the double ones.
  ASSERT_EQ(info.SetDoctype(u"r", u"-//P//\"q\"", u"r.dtd", u"<!ENTITY e 'x'>"), STATUS_OK);
  XmlSerializerOptions options;
  // The options hold a pointer, so info must outlive the runs. The SetDoctype further down takes
  // effect in the next run without setting this again.
  options.declaration = &info;
  // The element alone still gets both, before it.
  Node document;
  document.Element(u"r");
  EXPECT_EQ(Serialize(&document, options).text,
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?><!DOCTYPE r PUBLIC "
            "'-//P//\"q\"' "
            "\"r.dtd\" [<!ENTITY e 'x'>]><r/>");
  // A doctype node writes it in its place.
  Node placed;
  placed.Add(XmlTreeCursor::KIND_COMMENT)->text = u"c";
  placed.Add(XmlTreeCursor::KIND_DOCTYPE);
  placed.Element(u"r");
  // Replaces the whole doctype: without a public identifier the keyword becomes SYSTEM, and
  // without an internal subset the brackets go.
  ASSERT_EQ(info.SetDoctype(u"r", nullptr, u"r.dtd", nullptr), STATUS_OK);
  EXPECT_EQ(Serialize(&placed, options).text,
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?><!--c--><!DOCTYPE r "
            "SYSTEM \"r.dtd\"><r/>");
  // Without one in the options a doctype node writes nothing.
  XmlDeclInfo bare;
  ASSERT_EQ(bare.SetXmlDeclaration(XmlDeclInfo::VERSION_1_1, XmlDeclInfo::STANDALONE_YES, nullptr),
            STATUS_OK);
  options.declaration = &bare;
  EXPECT_EQ(Serialize(&placed, options).text,
            "<?xml version=\"1.1\" standalone=\"yes\"?><!--c--><r/>");
}

TEST_F(XmlTreeSerializerTest, NamespacesAreDeclaredWhereTheTreeLacksThem) {
  const std::u16string a = u"urn:a", b = u"urn:b";
  Node document;
  Node* r = document.Element(u"p:r", &a);
  // An attribute without prefix takes one bound to its URI.
  r->Attr(u"q:k", u"1", &b)->Attr(u"k", u"2", &a);
  Node* c = r->Element(u"c", &a);
  // d has no namespace but would inherit the default one that c declares, so xmlns="" has to take
  // it back.
  c->Element(u"d");
  // A colon in a name without URI reads as a prefix in scope.
  r->Element(u"p:e");
  const Result result = Serialize(&document);
  EXPECT_EQ(result.text,
            "<p:r q:k=\"1\" p:k=\"2\" xmlns:p=\"urn:a\" xmlns:q=\"urn:b\">"
            "<c xmlns=\"urn:a\"><d xmlns=\"\"/></c><p:e/></p:r>")
      << result.text;
  // Namespaces left as they are: only the declarations of the tree.
  XmlSerializerOptions options;
  // p:r now goes out with a prefix that nothing declares: with this option off, declaring it is
  // left to the tree.
  options.fix_namespaces = false;
  Node plain;
  plain.Element(u"p:r", &a);
  EXPECT_EQ(Serialize(&plain, options).text, "<p:r/>");
}

// Elements whose names and attributes need nothing are written straight
// from the cursor; one that turns out to need the fixer part way through
// its attributes is written again, whole, through it.
TEST_F(XmlTreeSerializerTest, AttributesNeedingTheFixerAfterPlainOnesAreWrittenAsTheFixerHasThem) {
  const std::u16string a = u"urn:a", b = u"urn:b";
  struct Row {
    const char* what;
    // A plain function pointer, which a lambda converts to only when it captures nothing; that is
    // why the two URIs come in as arguments. The returned node is ignored, since the document
    // holds what was built.
    Node* (*build)(Node* document, const std::u16string& a, const std::u16string& b);
    int32_t line_width;
    const char* expected;
  };
  const Row rows[] = {
      {"an unbound prefix after plain attributes",
       [](Node* d, const std::u16string&, const std::u16string& b) {
         return d->Element(u"r")->Attr(u"x", u"1")->Attr(u"y", u"2")->Attr(u"q:k", u"3", &b);
       },
       0, R"(<r x="1" y="2" q:k="3" xmlns:q="urn:b"/>)"},
      {"a prefix bound above stays as it is",
       [](Node* d, const std::u16string& a, const std::u16string&) {
         Node* r = d->Element(u"p:r", &a)->Attr(u"xmlns:p", u"urn:a", &kXmlnsUri);
         r->Element(u"c")->Attr(u"x", u"1")->Attr(u"p:k", u"2", &a);
         return r;
       },
       0, R"(<p:r xmlns:p="urn:a"><c x="1" p:k="2"/></p:r>)"},
      {"a repeated name keeps its first place and its last value",
       [](Node* d, const std::u16string&, const std::u16string&) {
         return d->Element(u"r")->Attr(u"x", u"1")->Attr(u"y", u"2")->Attr(u"x", u"3");
       },
       0, R"(<r x="3" y="2"/>)"},
      {"an element without namespace under a default one, with attributes",
       [](Node* d, const std::u16string& a, const std::u16string&) {
         Node* r = d->Element(u"r", &a);
         r->Element(u"c")->Attr(u"x", u"1");
         return r;
       },
       0, R"(<r xmlns="urn:a"><c x="1" xmlns=""/></r>)"},
      {"a declaration among the attributes",
       [](Node* d, const std::u16string&, const std::u16string&) {
         return d->Element(u"r")->Attr(u"x", u"1")->Attr(u"xmlns:p", u"urn:a", &kXmlnsUri);
       },
       0, R"(<r x="1" xmlns:p="urn:a"/>)"},
      {"wrapped attributes are wrapped again from the same column",
       [](Node* d, const std::u16string&, const std::u16string& b) {
         return d->Element(u"r")
             ->Element(u"elem")
             ->Attr(u"a", u"12345")
             ->Attr(u"b", u"12345")
             ->Attr(u"q:c", u"1", &b);
       },
       20,
       "<r>\n  <elem a=\"12345\"\n        b=\"12345\"\n        q:c=\"1\"\n"
       "        xmlns:q=\"urn:b\"/>\n</r>\n"},
  };
  for (const Row& row : rows) {
    Node document;
    // In the wrapping row the start tag has already gone over a line end when q:c turns out to
    // need a declaration. Writing it again has to go back to the column where the tag began, or
    // the attributes would line up elsewhere.
    row.build(&document, a, b);
    XmlSerializerOptions options;
    // A width of 0 in a row means no pretty printing; line_width then keeps its default.
    options.pretty_print = row.line_width > 0;
    if (row.line_width > 0) options.line_width = row.line_width;
    const Result result = Serialize(&document, options);
    EXPECT_EQ(result.status, STATUS_OK) << row.what;
    EXPECT_EQ(result.text, row.expected) << row.what;
  }
}

// Names are copied into room made for short ones; a longer one goes on
// past it, in start tags, end tags and attributes alike.
TEST_F(XmlTreeSerializerTest, NamesLongerThanShortOnesAreWrittenWhole) {
  const std::u16string a = u"urn:a";
  // The full name is 33 + 1 + 45 = 79 units, and the attribute's is 46. The start tag, the end tag
  // and the declaration of the prefix all have to carry their part uncut.
  const std::u16string local(45, u'n');
  const std::u16string prefix(33, u'p');
  Node document;
  Node* r = document.Element(prefix + u":" + local, &a);
  r->Attr(local + u"x", u"1")->Text(u"t");
  const std::string name = Utf8(prefix + u":" + local);
  EXPECT_EQ(Serialize(&document).text, "<" + name + " " + Utf8(local) + "x=\"1\" xmlns:" +
                                           Utf8(prefix) + "=\"urn:a\">t</" + name + ">");
}

TEST_F(XmlTreeSerializerTest, DefaultedAttributesStayOutUnlessAsked) {
  Node document;
  // The false marks the second attribute as not specified. The default options leave it out, as a
  // reader with the same DTD would supply it again.
  document.Element(u"r")->Attr(u"given", u"1")->Attr(u"defaulted", u"2", nullptr, false);
  EXPECT_EQ(Serialize(&document).text, "<r given=\"1\"/>");
  XmlSerializerOptions options;
  options.discard_default_content = false;
  EXPECT_EQ(Serialize(&document, options).text, "<r given=\"1\" defaulted=\"2\"/>");
}

TEST_F(XmlTreeSerializerTest, PrettyPrintingIndentsElementsAndKeepsPreservedContent) {
  XmlSerializerOptions options;
  options.pretty_print = true;
  Node document;
  Node* root = document.Element(u"root");
  root->Element(u"a")->Text(u"text");
  // An empty text is still a child: b gets both tags on lines of their own and not "<b/>".
  root->Element(u"b")->Text(u"");
  EXPECT_EQ(Serialize(&document, options).text,
            "<root>\n  <a>\n    text\n  </a>\n  <b>\n  </b>\n</root>\n");

  // The trailing indentation of a text goes where the writer indents.
  Node cut;
  // The text's own line feed and three blanks are dropped in favour of the writer's line end.
  // Keeping both would give a blank line and a wrong indent before the end tag.
  cut.Element(u"r")->Text(u"hello\n   ");
  EXPECT_EQ(Serialize(&cut, options).text, "<r>\n  hello\n</r>\n");

  const std::u16string xml = u"http://www.w3.org/XML/1998/namespace";
  Node kept;
  Node* r = kept.Element(u"r");
  Node* pre = r->Element(u"pre");
  // Under "preserve" no white space may be added, so i follows directly. j switches back to
  // "default", and its child k is indented by its real depth, three levels or six blanks. The end
  // of j is followed at once by "</pre>", because that place belongs to pre again.
  pre->Attr(u"xml:space", u"preserve", &xml);
  pre->Element(u"i")->Text(u" x ");
  pre->Element(u"j")->Attr(u"xml:space", u"default", &xml)->Element(u"k");
  EXPECT_EQ(Serialize(&kept, options).text,
            "<r>\n  <pre xml:space=\"preserve\"><i> x </i><j xml:space=\"default\">\n"
            "      <k/>\n    </j></pre>\n</r>\n");
}

TEST_F(XmlTreeSerializerTest, LongStartTagsWrapTheirAttributesUnderTheFirst) {
  XmlSerializerOptions options;
  options.pretty_print = true;
  // "  <elem " takes 8 columns and a="12345" brings the line to 17; b="12345" with its blank would
  // reach 27, past 20, so it wraps to column 8, under the first attribute. At a width of 80 the
  // whole tag ends at 35 and stays on one line.
  options.line_width = 20;
  Node document;
  document.Element(u"r")
      ->Element(u"elem")
      ->Attr(u"a", u"12345")
      ->Attr(u"b", u"12345")
      ->Attr(u"c", u"1");
  EXPECT_EQ(Serialize(&document, options).text,
            "<r>\n  <elem a=\"12345\"\n        b=\"12345\"\n        c=\"1\"/>\n</r>\n");
  options.line_width = 80;
  EXPECT_EQ(Serialize(&document, options).text,
            "<r>\n  <elem a=\"12345\" b=\"12345\" c=\"1\"/>\n</r>\n");
}

TEST_F(XmlTreeSerializerTest, XmlSpaceIsWrittenWhereTheTreeAndTheOutputDiffer) {
  XmlSerializerOptions options;
  options.write_xml_space = true;
  Node document;
  Node* r = document.Element(u"r");
  Node* kept = r->Element(u"k");
  // A flag of the node and not an attribute, so the serializer has to notice the change itself. It
  // writes xml:space at k, where the output is not yet preserving, not at i, which already
  // inherits it, and not at d, which is outside k.
  kept->preserve = 1;
  Node* inner = kept->Element(u"i");
  inner->preserve = 1;
  r->Element(u"d");
  EXPECT_EQ(Serialize(&document, options).text, "<r><k xml:space=\"preserve\"><i/></k><d/></r>");
}

TEST_F(XmlTreeSerializerTest, AnElementWithAnEmptyTextChildKeepsBothTags) {
  Node document;
  // A childless r would be written "<r/>"; the empty text node alone makes the difference, so it
  // must not be passed over as if it were not there.
  document.Element(u"r")->Text(u"");
  EXPECT_EQ(Serialize(&document).text, "<r></r>");
}

TEST_F(XmlTreeSerializerTest, AHundredThousandLevelsAreWrittenWithoutRecursion) {
  constexpr int DEPTH = 100000;
  XmlSnippet snippet;
  XmlPrefixedName name;
  name.SetShallow(nullptr, nullptr, u"e");
  for (int i = 0; i < DEPTH; ++i) ASSERT_EQ(snippet.OpenElement(name), STATUS_OK);
  ASSERT_EQ(snippet.AddText(u"deep", -1, XmlSnippet::MODE_COLLAPSE), STATUS_OK);
  TextBuffer text;
  ASSERT_EQ(snippet.ToXmlText(&text, false, nullptr, false), STATUS_OK);
  std::u16string expected;
  // The end tags are expected although the test closed none of the elements. One stack frame for
  // each level could exhaust the stack at this depth, so the open elements have to be tracked in
  // another way.
  for (int i = 0; i < DEPTH; ++i) expected += u"<e>";
  expected += u"deep";
  for (int i = 0; i < DEPTH; ++i) expected += u"</e>";
  EXPECT_EQ(std::u16string(text.CStr(), static_cast<size_t>(text.Length())), expected);
}

TEST_F(XmlTreeSerializerTest, ACharsetWithoutEncoderFailsConfigure) {
  TextBuffer buffer;
  Own<XmlTreeSerializer> serializer;
  ASSERT_EQ(XmlTreeSerializer::Create(&serializer, &buffer), STATUS_OK);
  XmlSerializerOptions options;
  options.encoding_name = "no-such-charset";
  // An unknown charset must be told apart from lack of memory, since trying again can help only
  // with the latter. It shows in Configure, before any output.
  const Status status = serializer->Configure(options);
  EXPECT_NE(status, STATUS_OK);
  EXPECT_NE(status, STATUS_NO_MEMORY);
}

// Out of memory anywhere, with a charset and pretty printing: -2 and the
// completion told 2, the text written so far a prefix of the whole, the
// serializer usable again, nothing leaked.
TEST_F(XmlTreeSerializerTest, OutOfMemoryAnywhereLeavesAPrefixAndAUsableSerializer) {
  const std::u16string a = u"urn:a";
  Node document;
  Node* r = document.Element(u"p:r", &a);
  // The value needs a reference for the charset and one for white space, and the attribute needs a
  // prefix. With the section to split, the comment and the instruction below, the sweep reaches
  // many different paths.
  r->Attr(u"k", u"v \u00e9\t", &a);
  for (int i = 0; i < 20; ++i)
    r->Element(u"c")->Attr(u"n", u"x")->Text(u"t\u00e9xt & more ]]> here");
  r->Text(u"c\u00e9d]]>ata", XmlTreeCursor::KIND_CDATA);
  r->Add(XmlTreeCursor::KIND_COMMENT)->text = u"a--b";
  r->Pi(u"pi", u"data");
  XmlDeclInfo info;
  ASSERT_EQ(info.SetXmlDeclaration(XmlDeclInfo::VERSION_1_0, XmlDeclInfo::STANDALONE_NOT_GIVEN,
                                   u"us-ascii"),
            STATUS_OK);
  XmlSerializerOptions options;
  options.declaration = &info;
  options.pretty_print = true;
  options.encoding_name = "us-ascii";
  const std::string whole = Serialize(&document, options).text;
  ASSERT_FALSE(whole.empty());
  // Must stay alive and unchanged to the end of the test: expected is a view into it and not a
  // copy.
  TextBuffer reference;
  {
    Own<XmlTreeSerializer> serializer;
    ASSERT_EQ(XmlTreeSerializer::Create(&serializer, &reference), STATUS_OK);
    ASSERT_EQ(serializer->Configure(options), STATUS_OK);
    ASSERT_EQ(serializer->SerializeNode(nullptr, nullptr, MakeOwn<Cursor>(&document), nullptr),
              STATUS_OK);
  }
  const std::u16string_view expected(reference.CStr(), static_cast<size_t>(reference.Length()));
  // Nothing here allocates but the run, so every failure is the run's.
  struct : XmlTreeCompletion {
    void TreeProcessed(int32_t result) override {
      ++count;
      last = result;
    }
    int count = 0;
    int32_t last = -1;
  } completion;
  const uint64_t runs = SweepAllocationFailures([&] {
    // The completion outlives the runs, so its count starts again each time. last needs no reset,
    // as it is read only after the count has shown a call in this run.
    completion.count = 0;
    TextBuffer buffer;
    Own<XmlTreeSerializer> serializer;
    if (XmlTreeSerializer::Create(&serializer, &buffer) != STATUS_OK) return;
    if (serializer->Configure(options) != STATUS_OK) return;
    Own<XmlTreeCursor> cursor = MakeOwn<Cursor>(&document);
    // The failure may hit the cursor's own allocation, which leaves a null pointer; no run has
    // begun then and nothing is checked.
    if (!cursor) return;
    const Status status =
        serializer->SerializeNode(nullptr, nullptr, std::move(cursor), &completion);
    EXPECT_EQ(completion.count, 1);
    const std::u16string_view text(buffer.CStr(), static_cast<size_t>(buffer.Length()));
    if (status == STATUS_OK) {
      EXPECT_TRUE(text == expected);
      return;
    }
    EXPECT_EQ(status, STATUS_NO_MEMORY);
    EXPECT_EQ(completion.last, XmlTreeCompletion::RESULT_NO_MEMORY);
    // Also catches a text longer than the whole: substr gives back at most all of expected, so the
    // two would differ in length.
    EXPECT_TRUE(expected.substr(0, text.size()) == text);
    // Lack of memory is told by the status and the completion; the error code is kept for content
    // that cannot be written.
    EXPECT_EQ(serializer->GetErrorCode(), 0);
  });
  EXPECT_GT(runs, 20u);

  // A serializer whose run failed serializes whole again once memory is
  // back: nothing of the failed run stays in its state.
  for (uint64_t nth = 1; nth < runs; ++nth) {
    TextBuffer buffer;
    Own<XmlTreeSerializer> serializer;
    ASSERT_EQ(XmlTreeSerializer::Create(&serializer, &buffer), STATUS_OK);
    ASSERT_EQ(serializer->Configure(options), STATUS_OK);
    // Both cursors are made before the failure is armed, so that it hits SerializeNode and the
    // second run has its cursor at hand.
    Own<XmlTreeCursor> first = MakeOwn<Cursor>(&document);
    Own<XmlTreeCursor> second = MakeOwn<Cursor>(&document);
    CoreAllocator::FailNthAllocation(nth);
    const Status failed = serializer->SerializeNode(nullptr, nullptr, std::move(first), nullptr);
    // Disarmed before anything else runs; 0 means that no allocation fails. Otherwise a failure
    // not yet used up could strike the second run.
    CoreAllocator::FailNthAllocation(0);
    // runs was counted with Create, Configure and the cursor included, so it is larger than what
    // SerializeNode allocates alone. Once nth passes that number nothing fails, and higher values
    // would only repeat the same run.
    if (failed == STATUS_OK) break;
    // The failed run left a prefix in the buffer, and the second run's text would otherwise follow
    // it.
    buffer.Clear();
    ASSERT_EQ(serializer->SerializeNode(nullptr, nullptr, std::move(second), nullptr), STATUS_OK)
        << nth;
    EXPECT_TRUE(std::u16string_view(buffer.CStr(), static_cast<size_t>(buffer.Length())) ==
                expected)
        << nth;
  }
}

}  // namespace
