// The XML tree builder in its three modes: trees compared node for node
// with python3-lxml over the XML corpus, the WML and SVG defaults, feed
// states, extraction by id, attribute counts, unknown names, style-sheet
// instructions, the node sink's order, and allocation failures.
#include "core/doctree/xml/xml_tree_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/attributes/attr_value_object.h"
#include "core/doctree/document/link_records.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/document/markup_document_xml.h"
#include "core/doctree/names/markup_names.h"
#include "core/doctree/nodes/node_blocks.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/document_page_doubles.h"
#include "core/doctree/xml/doc_tree_xml_view.h"
#include "core/url/resource/content_codes.h"
#include "core/xml/testing/xml_test_url.h"
#include "core/xml/testing/xml_xmllint_support.h"
#include "core/xml/xml_error_messages.h"
#include "core/xml/xml_ns_registry.h"
#include "core/xml/xml_reader.h"
#include "testing/one_shot_oracle.h"

namespace {

using document_test::KindPage;

class XmlTreeBuilderTest : public doctree_test::DoctreeFixture {};

std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string Narrow(const uni_char* text) { return text ? Utf8(std::u16string(text)) : std::string(); }

std::string NameOf(const XmlPrefixedName& name) {
  std::string out = name.Uri() && *name.Uri() ? "{" + Narrow(name.Uri()) + "}" : "";
  if (name.Prefix() && *name.Prefix()) out += Narrow(name.Prefix()) + ":";
  return out + Narrow(name.Local());
}

// One line a node below the document element's level, indented by depth:
// "E name @attr=value..." (attributes sorted, defaults included,
// declarations left out), "T text" (adjacent texts and CDATA joined),
// "C comment", "P target data". Text beside the document element and the
// doctype are left out, as lxml keeps neither.
class TreeDump {
 public:
  explicit TreeDump(XmlTreeView* view) : view_(view) {}

  std::string Run(XmlTreeNode root) {
    view_->ClearFilters();
    for (XmlTreeNode node = view_->GetNextInDocument(root); node; node = view_->GetNextInDocument(node)) {
      int32_t depth = -1;
      for (XmlTreeNode up = view_->GetParent(node); up; up = view_->GetParent(up)) ++depth;
      Add(node, depth);
    }
    Flush();
    return out_;
  }

 private:
  void Add(XmlTreeNode node, int32_t depth) {
    TextBuffer scratch;
    const uni_char* text = nullptr;
    const int32_t type = view_->GetNodeType(node);
    if (type == XML_TREE_TEXT || type == XML_TREE_CDATA) {
      if (depth == 0) return;
      EXPECT_EQ(view_->GetText(&text, node, &scratch), STATUS_OK);
      if (text_depth_ != depth) Flush();
      text_depth_ = depth;
      text_ += Narrow(text);
      return;
    }
    Flush();
    const std::string indent(static_cast<size_t>(depth), ' ');
    if (type == XML_TREE_ELEMENT) {
      XmlPrefixedName name;
      view_->GetName(&name, node);
      std::vector<std::string> attributes;
      XmlTreeAttributeList* list = view_->GetAttributes(node, false, true);
      for (int32_t i = 0; i < list->Count(); ++i) {
        XmlPrefixedName attribute;
        const uni_char* value = nullptr;
        EXPECT_EQ(list->Get(i, &attribute, &value, nullptr, nullptr, &scratch), STATUS_OK);
        XmlPrefixedName bare;
        std::string key = attribute.Uri() && *attribute.Uri() ? "{" + Narrow(attribute.Uri()) + "}" : "";
        attributes.push_back(key + Narrow(attribute.Local()) + "=" + Escape(Narrow(value)));
      }
      std::sort(attributes.begin(), attributes.end());
      out_ += indent + "E " + NameOf(name);
      for (const std::string& each : attributes) out_ += " @" + each;
      out_ += "\n";
    } else if (type == XML_TREE_COMMENT) {
      EXPECT_EQ(view_->GetText(&text, node, &scratch), STATUS_OK);
      out_ += indent + "C " + Escape(Narrow(text)) + "\n";
    } else if (type == XML_TREE_PROCESSING_INSTRUCTION) {
      EXPECT_EQ(view_->GetText(&text, node, &scratch), STATUS_OK);
      out_ += indent + "P " + Narrow(view_->GetPiTarget(node)) + " " + Escape(Narrow(text)) + "\n";
    }
  }

  void Flush() {
    if (text_depth_ >= 0 && !text_.empty())
      out_ += std::string(static_cast<size_t>(text_depth_), ' ') + "T " + Escape(text_) + "\n";
    text_.clear();
    text_depth_ = -1;
  }

  XmlTreeView* view_;
  std::string out_;
  std::string text_;
  int32_t text_depth_ = -1;
};

constexpr char LXML_DUMP[] = R"(import os, sys
from lxml import etree

def esc(s):
    return s.replace('\\', '\\\\').replace('\n', '\\n').replace('\r', '\\r').replace('\t', '\\t')

def name(node):
    q = etree.QName(node)
    out = '{' + q.namespace + '}' if q.namespace else ''
    if node.prefix:
        out += node.prefix + ':'
    return out + q.localname

def dump(node, depth, out):
    indent = ' ' * depth
    if node.tag is etree.Comment:
        out.append(indent + 'C ' + esc(node.text or ''))
    elif node.tag is etree.PI:
        out.append(indent + 'P ' + node.target + ' ' + esc(node.text or ''))
    else:
        attributes = sorted(k + '=' + esc(v) for k, v in node.attrib.items())
        out.append(indent + 'E ' + name(node) + ''.join(' @' + a for a in attributes))
        if node.text:
            out.append(indent + ' T ' + esc(node.text))
        for child in node:
            dump(child, depth + 1, out)
            if child.tail:
                out.append(indent + ' T ' + esc(child.tail))

parser = etree.XMLParser(resolve_entities=True, attribute_defaults=True, load_dtd=True, no_network=True)
folder = sys.argv[1]
for file in sorted(os.listdir(folder)):
    if file == 'oracle.py':
        continue
    print('== ' + file)
    try:
        root = etree.parse(os.path.join(folder, file), parser).getroot()
    except etree.XMLSyntaxError:
        print('REFUSED')
        continue
    out = []
    for node in reversed(list(root.itersiblings(preceding=True))):
        dump(node, 0, out)
    dump(root, 0, out)
    for node in root.itersiblings():
        dump(node, 0, out)
    for line in out:
        print(line)
)";

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The corpus: the reader's well-formed fixtures, the XHTML, SVG, WML, RSS
// and Atom samples, and the MIME database Debian ships.
std::map<std::string, std::string> Corpus() {
  std::map<std::string, std::string> files;
  const std::filesystem::path fixtures = std::filesystem::path(NIMBO_SOURCE_DIR) / "core/xml/tests/data/xmllint";
  for (const auto& entry : std::filesystem::directory_iterator(fixtures)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("bad-", 0) == 0 || entry.path().extension() != ".xml") continue;
    files[name] = ReadFile(entry.path());
  }
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(NIMBO_TEST_DATA) / "xml_corpus"))
    files[entry.path().filename().string()] = ReadFile(entry.path());
  files["freedesktop.org.xml"] = ReadFile("/usr/share/mime/packages/freedesktop.org.xml");
  return files;
}

// lxml's dump of each file, by name; "REFUSED" for what it does not parse.
std::map<std::string, std::string> LxmlDumps(const std::map<std::string, std::string>& files) {
  nimbo_testing::OneShotOracle oracle;
  EXPECT_TRUE(oracle.RunPython(LXML_DUMP, files, {"{dir}"}, 120000)) << oracle.Error();
  std::map<std::string, std::string> dumps;
  std::istringstream lines(oracle.Output());
  std::string line;
  std::string* current = nullptr;
  while (std::getline(lines, line)) {
    if (line.rfind("== ", 0) == 0) {
      current = &dumps[line.substr(3)];
      continue;
    }
    if (current) *current += line + "\n";
  }
  return dumps;
}

// Empty when both dumps agree, else their first differing lines: whole
// dumps of large files would bury the difference.
std::string FirstDifference(const std::string& ours, const std::string& theirs) {
  std::istringstream a(ours);
  std::istringstream b(theirs);
  std::string line_a;
  std::string line_b;
  for (int32_t line = 1;; ++line) {
    const bool more_a = static_cast<bool>(std::getline(a, line_a));
    const bool more_b = static_cast<bool>(std::getline(b, line_b));
    if (!more_a && !more_b) return "";
    if (more_a != more_b || line_a != line_b)
      return "line " + std::to_string(line) + ": ours \"" + (more_a ? line_a : "(end)") + "\", lxml's \"" +
             (more_b ? line_b : "(end)") + "\"";
  }
}

// A document page whose XML goes through the reader into the document's
// own tree builder.
struct BuiltPage {
  explicit BuiltPage(const std::u16string& text, int32_t kind = CONTENT_XML, std::vector<size_t> cuts = {})
      : page(kind, &maker) {
    page.Load(text, std::move(cuts));
  }
  MarkupDocument& Document() { return page.document; }
  std::string Dump() {
    Own<XmlTreeView> view;
    XmlTreeNode start = 0;
    EXPECT_EQ(DocTreeXmlView::Create(&page.document, &view, &start, nullptr, nullptr, nullptr), STATUS_OK);
    return view ? TreeDump(view.get()).Run(view->GetRoot(0)) : std::string();
  }
  XmlReaderParserMaker maker;
  KindPage page;
};

// Keeps what a target-mode builder delivers.
class KeptTarget : public XmlBuildTarget {
 public:
  ~KeptTarget() override {
    if (tree) MarkupNode::DeleteSubtree(tree);
  }
  Status Deliver(MarkupNode* node) override {
    ++delivered;
    tree = node;
    return answer;
  }
  Status NotFound() override {
    ++not_found;
    return answer;
  }
  MarkupNode* tree = nullptr;
  int32_t delivered = 0;
  int32_t not_found = 0;
  Status answer = STATUS_OK;
};

// The reader's parse of the text into a target-mode builder of the
// document (over an empty page), in chunks at the cuts.
struct TargetParse {
  TargetParse(MarkupDocument* document, const std::u16string& text, const uni_char* id,
              std::vector<size_t> cuts = {}) {
    status = XmlTreeBuilder::Make(&builder, document, &target, id);
    if (status != STATUS_OK) return;
    status = XmlReader::Make(&reader, nullptr, nullptr, builder.get(), XmlUrl(), XmlReaderServices());
    if (status != STATUS_OK) return;
    cuts.push_back(text.size());
    size_t at = 0;
    std::u16string pending;
    for (size_t cut : cuts) {
      pending += text.substr(at, cut - at);
      at = cut;
      int32_t consumed = 0;
      const bool more = cut != text.size();
      status = reader->Feed(pending.data(), static_cast<int32_t>(pending.size()), more, &consumed);
      // A run ends after so many tokens: the next feed goes on.
      while (status == STATUS_OK && reader->NeedsContinue()) {
        pending.erase(0, static_cast<size_t>(consumed));
        status = reader->Feed(pending.data(), static_cast<int32_t>(pending.size()), more, &consumed);
      }
      if (status != STATUS_OK) return;
      pending.erase(0, static_cast<size_t>(consumed));
    }
  }
  std::string Dump(MarkupDocument* document) {
    if (!target.tree) return "(none)";
    Own<XmlTreeView> view;
    XmlTreeNode start = 0;
    EXPECT_EQ(DocTreeXmlView::Create(document, &view, &start, target.tree, nullptr, nullptr), STATUS_OK);
    if (!view) return "(no view)";
    return TreeDump(view.get()).Run(view->GetRoot(0));
  }
  KeptTarget target;
  Own<XmlTreeBuilder> builder;
  Own<XmlReader> reader;
  Status status = STATUS_OK;
};

struct EmptyDocument {
  EmptyDocument() : page(CONTENT_XML, &maker) { page.Load(u"<r/>", {}); }
  MarkupDocument* operator->() { return &page.document; }
  MarkupDocument* get() { return &page.document; }
  XmlReaderParserMaker maker;
  KindPage page;
};

// Where lxml reads a document otherwise than the reader does, and the
// reader is right: its line of lxml's dump stands replaced by ours.
struct KnownDifference {
  const char* file;
  const char* lxml;
  const char* ours;
  const char* why;
};
constexpr KnownDifference KNOWN_DIFFERENCES[] = {
    {"dtd-entity-tab-in-attribute.xml", "E a @b=a b c", "E a @b=a b\\tc",
     "a character reference inside an entity's text is kept in an attribute value; lxml makes it a space"},
    {"xml11-nel-line-end.xml", " T x\xC2\x85y\\n\xC2\x85z", " T x\\ny\\nz",
     "XML 1.1 ends lines at U+0085 too; lxml reads XML 1.1 as 1.0"},
};

std::string WithKnownDifferences(const std::string& name, std::string dump) {
  for (const KnownDifference& row : KNOWN_DIFFERENCES) {
    if (name != row.file) continue;
    const size_t at = dump.find(std::string(row.lxml) + "\n");
    EXPECT_NE(at, std::string::npos) << name << ": lxml now reads it as we do (" << row.why << ")";
    if (at != std::string::npos) dump.replace(at, std::strlen(row.lxml), row.ours);
  }
  return dump;
}

TEST_F(XmlTreeBuilderTest, TreesOfTheCorpusMatchLxmlNodeForNode) {
  {
    const std::map<std::string, std::string> files = Corpus();
    const std::map<std::string, std::string> expected = LxmlDumps(files);
    int32_t compared = 0;
    for (const auto& [name, bytes] : files) {
      auto found = expected.find(name);
      ASSERT_NE(found, expected.end()) << name;
      if (found->second == "REFUSED\n") continue;
      const std::string theirs = WithKnownDifferences(name, found->second);
      const std::u16string text = Utf16(bytes);
      BuiltPage page(text);
      EXPECT_EQ(FirstDifference(page.Dump(), theirs), "") << name;
      // The same tree in target mode, and fed in small chunks.
      EmptyDocument owner;
      TargetParse parse(owner.get(), text, nullptr, {text.size() / 3, text.size() / 2});
      EXPECT_EQ(parse.status, STATUS_OK) << name;
      EXPECT_EQ(parse.target.delivered, 1) << name;
      EXPECT_EQ(FirstDifference(parse.Dump(owner.get()), theirs), "") << name;
      ++compared;
    }
    EXPECT_GE(compared, 70);
  }
  ExpectAllReturned();
}

// The first element below the node in document order with the local name.
MarkupNode* FindElement(MarkupNode* from, const char16_t* local) {
  for (TreeNode* walk = from; walk; walk = walk->Next()) {
    auto* node = static_cast<MarkupNode*>(walk);
    if (node->IsElement() && node->GetTagName() && std::u16string(node->GetTagName()) == local) return node;
  }
  return nullptr;
}

TEST_F(XmlTreeBuilderTest, ADocumentWithoutAParserMakerReadsXmlIntoItsOwnTree) {
  {
    KindPage page(CONTENT_XML);
    page.Load(u"<r xmlns='urn:r'><a>t</a></r>", {2});
    ASSERT_NE(page.document.Root(), nullptr);
    MarkupNode* a = FindElement(page.document.Root(), u"a");
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a->NamespaceIndex(), XML_NS_INDEX_NONE);
    EXPECT_TRUE(page.document.IsComplete());
  }
  ExpectAllReturned();
}

TEST_F(XmlTreeBuilderTest, WmlAndSvgPagesWithoutNamespacesTakeTheirVocabulary) {
  {
    BuiltPage deck(u"<wml><card id='c'><b>x</b><p align='center'>y</p></card></wml>", CONTENT_WML);
    MarkupNode* root = deck.Document().Root();
    ASSERT_NE(root, nullptr);
    MarkupNode* wml = FindElement(root, u"wml");
    MarkupNode* card = FindElement(root, u"card");
    MarkupNode* b = FindElement(root, u"b");
    MarkupNode* p = FindElement(root, u"p");
    ASSERT_TRUE(wml && card && b && p);
    EXPECT_EQ(wml->NamespaceIndex(), XML_NS_INDEX_WML);
    EXPECT_EQ(card->NamespaceIndex(), XML_NS_INDEX_WML);
    // b is no WML element: it is HTML's.
    EXPECT_EQ(b->NamespaceIndex(), XML_NS_INDEX_HTML);
    EXPECT_TRUE(b->IsType(HTML_ELEMENT_B, XML_NS_TYPE_HTML));
    // The deck's p is the HTML one the vocabulary shares.
    EXPECT_TRUE(p->IsType(HTML_ELEMENT_P, XML_NS_TYPE_HTML));
    EXPECT_NE(wml->Type(), NODE_TYPE_UNKNOWN_ELEMENT);

    BuiltPage drawing(u"<svg width='4'><rect height='2'/><foo/></svg>", CONTENT_SVG);
    MarkupNode* svg = FindElement(drawing.Document().Root(), u"svg");
    MarkupNode* rect = FindElement(drawing.Document().Root(), u"rect");
    ASSERT_TRUE(svg && rect);
    EXPECT_TRUE(svg->IsType(SVG_ELEMENT_SVG, XML_NS_TYPE_SVG));
    EXPECT_EQ(rect->NamespaceIndex(), XML_NS_INDEX_SVG);
    // A plain XML page keeps names without a namespace in none.
    BuiltPage plain(u"<svg><rect/></svg>", CONTENT_XML);
    EXPECT_EQ(FindElement(plain.Document().Root(), u"svg")->NamespaceIndex(), XML_NS_INDEX_NONE);
  }
  ExpectAllReturned();
}

TEST_F(XmlTreeBuilderTest, TheDocumentElementAndAChannelDecideTheFeedState) {
  struct Row {
    const char16_t* text;
    int32_t state;
  };
  const Row rows[] = {
      {u"<rss version='2.0'><channel><title>t</title></channel></rss>", XML_FEED_FOUND},
      {u"<RSS><x><y><Channel/></y></x></RSS>", XML_FEED_FOUND},
      {u"<rss/>", XML_FEED_RSS_ROOT},
      {u"<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><channel/></rdf:RDF>", XML_FEED_FOUND},
      {u"<x><channel/></x>", XML_FEED_UNKNOWN},
      {u"<rss><channels/></rss>", XML_FEED_RSS_ROOT},
      {u"<rssx><channel/></rssx>", XML_FEED_UNKNOWN},
      {u"<feed xmlns='http://www.w3.org/2005/Atom'/>", XML_FEED_FOUND},
      {u"<a:FEED xmlns:a='http://purl.org/atom/ns#'><a:entry/></a:FEED>", XML_FEED_FOUND},
      {u"<feed/>", XML_FEED_UNKNOWN},
      {u"<feed xmlns='urn:other'/>", XML_FEED_UNKNOWN},
      {u"<x xmlns='http://www.w3.org/2005/Atom'><feed/></x>", XML_FEED_UNKNOWN},
  };
  {
    for (const Row& row : rows) {
      BuiltPage page(row.text);
      EXPECT_EQ(page.Document().FeedState(), row.state) << Utf8(row.text);
    }
  }
  ExpectAllReturned();
}

TEST_F(XmlTreeBuilderTest, TargetModeBuildsTheElementWhoseIdTypedAttributeMatches) {
  constexpr char16_t DECLARED[] =
      u"<!DOCTYPE r [<!ATTLIST e key ID #IMPLIED>]>"
      u"<r><e key='y'><z/></e><e key='x'>in<f id='x'/><!--c--></e><e id='x'/></r>";
  struct Row {
    const char* what;
    const char16_t* text;
    const char16_t* id;
    const char* dump;  // null: not found
  };
  const Row rows[] = {
      {"a DTD-declared ID", DECLARED, u"x", "E e @key=x\n T in\n E f @id=x\n C c\n"},
      {"an id the DTD does not declare", DECLARED, u"nope", nullptr},
      {"xml:id", u"<r><a xml:id='x'>t</a><b id='x'/></r>", u"x",
       "E a @{http://www.w3.org/XML/1998/namespace}id=x\n T t\n"},
      {"id of an XHTML element", u"<h:p xmlns:h='http://www.w3.org/1999/xhtml'><h:b id='x'/></h:p>", u"x",
       "E {http://www.w3.org/1999/xhtml}h:b @id=x\n"},
      {"id of an element of no vocabulary", u"<r><a id='x'/></r>", u"x", nullptr},
      {"the same length and characters only", u"<r><a xml:id='xx'/><b xml:id='X'/></r>", u"x", nullptr},
      {"an empty id builds it all", u"<!--c--><r><a/></r>", u"", "C c\nE r\n E a\n"},
      {"no id builds it all", u"<r>t<?p d?></r>", nullptr, "E r\n T t\n P p d\n"},
  };
  for (const Row& row : rows) {
    {
      EmptyDocument owner;
      TargetParse parse(owner.get(), row.text, row.id, {3});
      ASSERT_EQ(parse.status, STATUS_OK) << row.what;
      EXPECT_FALSE(parse.reader->IsFailed()) << row.what;
      if (!row.dump) {
        EXPECT_EQ(parse.target.not_found, 1) << row.what;
        EXPECT_EQ(parse.target.delivered, 0) << row.what;
        continue;
      }
      EXPECT_EQ(parse.target.not_found, 0) << row.what;
      ASSERT_EQ(parse.target.delivered, 1) << row.what;
      ASSERT_NE(parse.target.tree, nullptr) << row.what;
      EXPECT_EQ(parse.target.tree->ParentNode(), nullptr) << row.what;
      // An extracted element stands alone; the whole document has a root.
      EXPECT_EQ(parse.target.tree->Type() == NODE_TYPE_ROOT, !row.id || !*row.id) << row.what;
      EXPECT_EQ(parse.Dump(owner.get()), row.dump) << row.what;
    }
    ExpectAllReturned();
  }
}

TEST_F(XmlTreeBuilderTest, WithoutAnIdTheReadersUrlFragmentNamesTheElement) {
  constexpr char16_t TEXT[] = u"<r><a xml:id='one'>1</a><b xml:id='two'>2</b></r>";
  struct Row {
    const char16_t* url;
    const uni_char* id;
    const char* dump;
  };
  const Row rows[] = {
      {u"http://example.com/d.xml#two", nullptr, "E b @{http://www.w3.org/XML/1998/namespace}id=two\n T 2\n"},
      // A given id, even empty, wins over the fragment.
      {u"http://example.com/d.xml#two", u"one", "E a @{http://www.w3.org/XML/1998/namespace}id=one\n T 1\n"},
      {u"http://example.com/d.xml#two", u"", "E r\n E a @{http://www.w3.org/XML/1998/namespace}id=one\n  T 1\n "
                                             "E b @{http://www.w3.org/XML/1998/namespace}id=two\n  T 2\n"},
      // An empty fragment builds it all.
      {u"http://example.com/d.xml#", nullptr, "E r\n E a @{http://www.w3.org/XML/1998/namespace}id=one\n  T 1\n "
                                              "E b @{http://www.w3.org/XML/1998/namespace}id=two\n  T 2\n"},
  };
  for (const Row& row : rows) {
    {
      XmlTestUrlService urls;
      EmptyDocument owner;
      KeptTarget target;
      Own<XmlTreeBuilder> builder;
      ASSERT_EQ(XmlTreeBuilder::Make(&builder, owner.get(), &target, row.id), STATUS_OK);
      Own<XmlReader> reader;
      ASSERT_EQ(XmlReader::Make(&reader, nullptr, nullptr, builder.get(), urls.Get(row.url), XmlReaderServices()),
                STATUS_OK);
      int32_t consumed = 0;
      ASSERT_EQ(reader->Feed(TEXT, static_cast<int32_t>(std::size(TEXT) - 1), false, &consumed), STATUS_OK);
      ASSERT_EQ(target.delivered, 1) << Utf8(row.url);
      Own<XmlTreeView> view;
      XmlTreeNode start = 0;
      ASSERT_EQ(DocTreeXmlView::Create(owner.get(), &view, &start, target.tree, nullptr, nullptr), STATUS_OK);
      EXPECT_EQ(TreeDump(view.get()).Run(view->GetRoot(0)), row.dump) << Utf8(row.url);
    }
    ExpectAllReturned();
  }
}

TEST_F(XmlTreeBuilderTest, AttributeCountsUpToTheSlotLimitBuildAndMoreFailTheTag) {
  for (int32_t count : {1, 244, 245, 250, 251, 300}) {
    {
      std::u16string text = u"<r";
      for (int32_t i = 0; i < count; ++i) text += u" a" + Utf16(std::to_string(i)) + u"='" + Utf16(std::to_string(i)) + u"'";
      text += u"/>";
      EmptyDocument owner;
      TargetParse parse(owner.get(), text, nullptr);
      ASSERT_EQ(parse.status, STATUS_OK) << count;
      if (count > XmlTreeBuilder::MAX_ATTRIBUTES) {
        // The parse fails at the tag: no attribute is dropped, no count wraps.
        EXPECT_TRUE(parse.reader->IsFailed()) << count;
        EXPECT_EQ(parse.reader->GetErrorRange().start_line, 0) << count;
        EXPECT_EQ(parse.target.delivered, 0) << count;
        // An invalid start-tag, not a shortage of memory.
        const uni_char* message = nullptr;
        const uni_char* base = nullptr;
        const uni_char* anchor = nullptr;
        EXPECT_GT(parse.reader->GetErrorText(&message, &base, &anchor), 0) << count;
        EXPECT_EQ(std::u16string(message ? message : u""), std::u16string(XmlErrorMessage(32)))
            << count;
        EXPECT_FALSE(parse.reader->IsOutOfMemory()) << count;
        continue;
      }
      EXPECT_FALSE(parse.reader->IsFailed()) << count;
      ASSERT_NE(parse.target.tree, nullptr) << count;
      MarkupNode* r = FindElement(parse.target.tree, u"r");
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->CountElementAttributes(), count) << count;
      EXPECT_TRUE(r->HasAttributeByName(MARKUP_UNKNOWN_ATTRIBUTE, (u"a" + Utf16(std::to_string(count - 1))).c_str(), 0))
          << count;
    }
    ExpectAllReturned();
  }
}

TEST_F(XmlTreeBuilderTest, AFullNamespaceTableFailsTheParseRatherThanDropANamespace) {
  {
    // More new namespaces than the table has room for, each on its own
    // element so that the filter's own bindings hold them all.
    std::u16string text = u"<r>";
    for (int32_t i = 0; i < XmlNsRegistry::CAPACITY; ++i)
      text += u"<p:e xmlns:p='urn:n" + Utf16(std::to_string(i)) + u"'/>";
    text += u"</r>";
    EmptyDocument owner;
    TargetParse parse(owner.get(), text, nullptr);
    ASSERT_EQ(parse.status, STATUS_OK);
    EXPECT_TRUE(parse.reader->IsFailed());
    EXPECT_EQ(parse.target.delivered, 0);
    const uni_char* message = nullptr;
    const uni_char* base = nullptr;
    const uni_char* anchor = nullptr;
    EXPECT_GT(parse.reader->GetErrorText(&message, &base, &anchor), 0);
    EXPECT_EQ(std::u16string(message ? message : u""), std::u16string(XmlErrorMessage(70)));
    EXPECT_FALSE(parse.reader->IsOutOfMemory());
  }
}

TEST_F(XmlTreeBuilderTest, UnknownNamesStylesheetInstructionsAndProlog) {
  {
    BuiltPage page(
        u"<?xml-stylesheet href='a.css' type='text/css' alternate='yes' title='T' media='print' charset='utf-8'?>"
        u"<!-- before --><?other href='b.css'?>"
        u"<foo:bar xmlns:foo='u' foo:at='1'/>");
    MarkupNode* root = page.Document().Root();
    ASSERT_NE(root, nullptr);
    MarkupNode* sheet = root->FirstChildNode();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->Type(), NODE_TYPE_PROCESSING_INSTRUCTION);
    EXPECT_TRUE(sheet->IsStyleSheetLink());
    TextBuffer buffer;
    auto text = [&](MarkupNode* node, int32_t code) {
      const uni_char* value = node->GetAttributeAsString(code, 0, false, false, &buffer);
      return value ? Utf8(value) : std::string("(none)");
    };
    EXPECT_EQ(text(sheet, HTML_ATTRIBUTE_TARGET), "xml-stylesheet");
    EXPECT_EQ(text(sheet, HTML_ATTRIBUTE_HREF), "a.css");
    EXPECT_EQ(text(sheet, HTML_ATTRIBUTE_TYPE), "text/css");
    EXPECT_EQ(text(sheet, HTML_ATTRIBUTE_TITLE), "T");
    EXPECT_EQ(text(sheet, HTML_ATTRIBUTE_MEDIA), "print");
    EXPECT_EQ(text(sheet, HTML_ATTRIBUTE_CHARSET), "utf-8");
    EXPECT_TRUE(sheet->HasAttribute(ATTR_PRIVATE_ALTERNATE_STYLESHEET, ATTR_GROUP_MARKUP, true));
    // The comment before the document element stands under the root.
    MarkupNode* comment = sheet->NextSiblingNode();
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->Type(), NODE_TYPE_COMMENT);
    EXPECT_EQ(text(comment, HTML_ATTRIBUTE_CONTENT), " before ");
    // Only xml-stylesheet has pseudo-attributes.
    MarkupNode* other = comment->NextSiblingNode();
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->IsStyleSheetLink());
    EXPECT_EQ(text(other, HTML_ATTRIBUTE_HREF), "(none)");
    MarkupNode* bar = other->NextSiblingNode();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Type(), NODE_TYPE_UNKNOWN_ELEMENT);
    ASSERT_NE(bar->GetTagName(), nullptr);
    EXPECT_EQ(Utf8(bar->GetTagName()), "bar");
    EXPECT_EQ(page.Dump(), "P xml-stylesheet href='a.css' type='text/css' alternate='yes' title='T' media='print' "
                           "charset='utf-8'\nC  before \nP other href='b.css'\nE {u}foo:bar @{u}at=1\n");
  }
  ExpectAllReturned();
}

TEST_F(XmlTreeBuilderTest, ElementSlotsAndNamesLieInOrderInBlocksOfTheirOwn) {
  Own<AttrValueObject> copy;
  {
    BuiltPage page(u"<p:a xmlns:p='urn:p' x='1'><b y='2'/>text<c/></p:a>");
    std::vector<MarkupNode*> elements;
    for (MarkupNode* node = page.Document().Root(); node; node = node->NextNonGenerated())
      if (node->IsElement()) elements.push_back(node);
    ASSERT_EQ(elements.size(), 3u);
    const char* previous = nullptr;
    for (MarkupNode* element : elements) {
      ASSERT_GT(element->SlotCount(), 0);
      const AttrEntry* slots = element->Slots();
      EXPECT_TRUE(NodeBlocks::InBlock(slots));
      // The parts follow one another, and none sits among the nodes.
      const char* at = reinterpret_cast<const char*>(slots);
      if (previous) {
        EXPECT_GT(at, previous);
      }
      previous = at;
      const char* node = reinterpret_cast<const char*>(element);
      const char* last = reinterpret_cast<const char*>(elements.back());
      EXPECT_FALSE(at > node && at < last);
      ASSERT_EQ(slots[0].Code(), ATTR_PRIVATE_ELEMENT_NAME);
      EXPECT_TRUE(NodeBlocks::InBlock(reinterpret_cast<const void*>(slots[0].value)));
    }
    ASSERT_TRUE(elements[0]->GetTagName() && elements[2]->GetTagName());
    EXPECT_EQ(Utf8(elements[0]->GetTagName()), "a");
    EXPECT_EQ(Utf8(elements[2]->GetTagName()), "c");
    // The name record's copy holds its own texts once the tree is gone.
    auto* name = reinterpret_cast<AttrValueObject*>(elements[0]->Slots()[0].value);
    ASSERT_EQ(name->Copy(&copy), STATUS_OK);
    // Slots that grow past the builder's blocks keep what they held.
    MarkupNode* b = elements[1];
    for (int32_t i = 0; i < 40; ++i)
      ASSERT_GE(
          b->SetAttribute(ATTR_PRIVATE_SCROLL_X + (i % 2), ATTR_NUMBER, static_cast<uintptr_t>(i),
                          false, ATTR_GROUP_MARKUP + i, true, false, false, true, false),
          0);
    ASSERT_NE(b->GetTagName(), nullptr);
    EXPECT_EQ(Utf8(b->GetTagName()), "b");
    EXPECT_EQ(b->GetAttribute(ATTR_PRIVATE_SCROLL_Y, ATTR_NUMBER, 0, ATTR_GROUP_MARKUP + 39, true),
              39u);
    b->RemoveAttributeAt(0);
    EXPECT_EQ(b->GetTagName(), nullptr);
  }
  ASSERT_NE(copy, nullptr);
  const XmlPrefixedName& name = static_cast<QualifiedNameValue*>(copy.get())->Name();
  auto text = [](const uni_char* part) { return part ? Utf8(part) : std::string("(none)"); };
  EXPECT_EQ(text(name.Local()), "a");
  EXPECT_EQ(text(name.Prefix()), "p");
  copy.reset();
  ExpectAllReturned();
}

// Writes down what a node-sink builder hands over, and frees it.
class RecordingSink : public XmlNodeSink {
 public:
  Status AddNode(MarkupNode* node) override {
    std::string entry = "add ";
    if (node->IsElement()) {
      entry += Utf8(node->GetTagName() ? node->GetTagName() : u"?");
      entry += node->IsClosed() ? " closed" : " open";
    } else if (node->IsText()) {
      entry += "text " + Utf8(std::u16string(node->GetTextData() ? node->GetTextData() : u""));
    } else {
      entry += "node " + std::to_string(node->Type());
    }
    EXPECT_EQ(node->ParentNode(), nullptr);
    log.push_back(entry);
    MarkupNode::DeleteSubtree(node);
    return ++calls == fail_at ? STATUS_NO_MEMORY : STATUS_OK;
  }
  Status EndElement() override {
    log.push_back("end");
    return ++calls == fail_at ? STATUS_NO_MEMORY : STATUS_OK;
  }
  std::vector<std::string> log;
  int32_t calls = 0;
  int32_t fail_at = -1;
};

TEST_F(XmlTreeBuilderTest, ANodeSinkGetsEachNodeAsItIsMadeAndEachEnd) {
  {
    EmptyDocument owner;
    RecordingSink sink;
    Own<XmlTreeBuilder> builder;
    ASSERT_EQ(XmlTreeBuilder::MakeWithNodeSink(&builder, owner.get(), &sink), STATUS_OK);
    Own<XmlReader> reader;
    ASSERT_EQ(XmlReader::Make(&reader, nullptr, nullptr, builder.get(), XmlUrl(), XmlReaderServices()), STATUS_OK);
    const std::u16string text = u"<!--c--><a>t<b/><![CDATA[d]]></a>";
    int32_t consumed = 0;
    ASSERT_EQ(reader->Feed(text.data(), static_cast<int32_t>(text.size()), false, &consumed), STATUS_OK);
    EXPECT_TRUE(reader->IsFinished());
    EXPECT_EQ(sink.log, (std::vector<std::string>{"add node " + std::to_string(NODE_TYPE_COMMENT), "add a closed",
                                                  "add text t", "add b closed", "end", "add text d", "end"}));
    // A sink out of memory fails the parse as out of memory.
    RecordingSink failing;
    failing.fail_at = 3;
    ASSERT_EQ(XmlTreeBuilder::MakeWithNodeSink(&builder, owner.get(), &failing), STATUS_OK);
    ASSERT_EQ(XmlReader::Make(&reader, nullptr, nullptr, builder.get(), XmlUrl(), XmlReaderServices()), STATUS_OK);
    EXPECT_EQ(reader->Feed(text.data(), static_cast<int32_t>(text.size()), false, &consumed), STATUS_NO_MEMORY);
    EXPECT_EQ(failing.log.size(), 3u);
  }
  ExpectAllReturned();
}

TEST_F(XmlTreeBuilderTest, OutOfMemoryInDocumentAndTargetModeLeavesNothingBehind) {
  static constexpr char16_t TEXT[] =
      u"<!DOCTYPE r [<!ATTLIST e key ID #IMPLIED>]><?xml-stylesheet href='a.css'?><!--c-->"
      u"<r xmlns:p='urn:p'><e key='x' p:a='1'>text<![CDATA[more]]><p:u/><?pi d?></e><f/></r>";
  const auto length = static_cast<int32_t>(std::size(TEXT) - 1);
  XmlReaderParserMaker maker;
  // Nothing of the test's own allocates inside the runs.
  const uint64_t document_runs = SweepAllocationFailures([&] {
    {
      MarkupDocument document(nullptr, nullptr, nullptr, nullptr);
      DocumentLoadInfo info;
      info.content_kind = CONTENT_XML;
      document.SetLoadInfo(info);
      document.SetXmlParserMaker(&maker);
      bool needs_more = false;
      document.LoadData(UrlHandle(), TEXT, length, &needs_more, false, 0);
      if (document.OutOfMemoryReports() == 0 && !document.State()->OutOfMemory() && document.Root()) {
        EXPECT_NE(FindElement(document.Root(), u"f"), nullptr);
      }
    }
    ExpectAllReturned();
  });
  EXPECT_GT(document_runs, 20u);
  EmptyDocument owner;
  const int64_t used = DocMemoryBudget::Current()->Used();
  const std::vector<int32_t> counts = Counts();
  const uint64_t target_runs = SweepAllocationFailures([&] {
    {
      KeptTarget target;
      Own<XmlTreeBuilder> builder;
      Own<XmlReader> reader;
      if (XmlTreeBuilder::Make(&builder, owner.get(), &target, u"x") != STATUS_OK) return;
      if (XmlReader::Make(&reader, nullptr, nullptr, builder.get(), XmlUrl(), XmlReaderServices()) != STATUS_OK)
        return;
      int32_t consumed = 0;
      const Status fed = reader->Feed(TEXT, length, false, &consumed);
      if (fed == STATUS_OK && !reader->IsFailed()) {
        ASSERT_EQ(target.delivered, 1);
        ASSERT_NE(target.tree, nullptr);
        // What it delivered is the element, whole.
        EXPECT_EQ(target.tree, FindElement(target.tree, u"e"));
        EXPECT_NE(FindElement(target.tree, u"u"), nullptr);
      } else {
        EXPECT_EQ(fed, STATUS_NO_MEMORY);
      }
    }
    EXPECT_EQ(DocMemoryBudget::Current()->Used(), used);
    for (size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(registry_->GetEntry(static_cast<int32_t>(i))->reference_count, counts[i]);
  });
  EXPECT_GT(target_runs, 20u);
}

}  // namespace
