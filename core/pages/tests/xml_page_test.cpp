// XML pages opened from file: URLs as a user opens them: the navigation
// manager's page feeds the markup document, whose reader loads the
// document's DTD and external entities through the page's inline loads,
// and the tree equals python3-lxml's of the same files. A broken page shows
// the error page, and its link shows the same text parsed as HTML.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/base/strings/text_buffer.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/xml/doc_tree_xml_view.h"
#include "core/doctree/xml/url_xml_adapter.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/net/loaders/file_loader.h"
#include "core/pages/document/page_document.h"
#include "core/pages/testing/page_doubles.h"
#include "core/pages/testing/pages_fixture.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/url/testing/reader_charsets.h"
#include "core/xml/testing/xml_scan_recorder.h"
#include "core/xml/views/xml_tree_view.h"
#include "core/xml/xml_names.h"
#include "core/xml/xml_reader.h"
#include "testing/one_shot_oracle.h"

namespace {

std::string Narrow(const uni_char* text) {
  std::string out;
  for (; text && *text; ++text) {
    if (*text == u'\n')
      out += "\\n";
    else
      out += *text < 0x80 ? static_cast<char>(*text) : '?';
  }
  return out;
}

// One line a node: "E {uri}local @name=value..." (sorted), "T text" with
// adjacent texts joined; indented by depth below the document element.
std::string Dump(MarkupDocument* document) {
  Own<XmlTreeView> view;
  XmlTreeNode start = 0;
  if (DocTreeXmlView::Create(document, &view, &start, nullptr, nullptr, nullptr) != STATUS_OK ||
      !view)
    return "(no view)";
  std::string out;
  std::string text;
  int32_t text_depth = -1;
  auto flush = [&] {
    if (text_depth >= 0 && !text.empty())
      out += std::string(static_cast<size_t>(text_depth), ' ') + "T " + text + "\n";
    text.clear();
    text_depth = -1;
  };
  TextBuffer scratch;
  for (XmlTreeNode node = view->GetNextInDocument(view->GetRoot(0)); node;
       node = view->GetNextInDocument(node)) {
    int32_t depth = -1;
    for (XmlTreeNode up = view->GetParent(node); up; up = view->GetParent(up)) ++depth;
    const int32_t type = view->GetNodeType(node);
    if (type == XML_TREE_TEXT || type == XML_TREE_CDATA) {
      if (depth == 0) continue;
      const uni_char* value = nullptr;
      EXPECT_EQ(view->GetText(&value, node, &scratch), STATUS_OK);
      if (text_depth != depth) flush();
      text_depth = depth;
      text += Narrow(value);
      continue;
    }
    flush();
    if (type != XML_TREE_ELEMENT) continue;
    XmlPrefixedName name;
    view->GetName(&name, node);
    std::vector<std::string> attributes;
    XmlTreeAttributeList* list = view->GetAttributes(node, false, true);
    for (int32_t i = 0; i < list->Count(); ++i) {
      XmlPrefixedName attribute;
      const uni_char* value = nullptr;
      EXPECT_EQ(list->Get(i, &attribute, &value, nullptr, nullptr, &scratch), STATUS_OK);
      attributes.push_back(Narrow(attribute.Local()) + "=" + Narrow(value));
    }
    std::sort(attributes.begin(), attributes.end());
    std::string line = std::string(static_cast<size_t>(depth), ' ') + "E ";
    if (name.Uri() && *name.Uri()) line += "{" + Narrow(name.Uri()) + "}";
    line += Narrow(name.Local());
    for (const std::string& each : attributes) line += " @" + each;
    out += line + "\n";
  }
  flush();
  return out;
}

constexpr char LXML_DUMP[] = R"(import sys
from lxml import etree
parser = etree.XMLParser(resolve_entities=True, attribute_defaults=True, load_dtd=True, no_network=True)
tree = etree.parse(sys.argv[1] + "/" + sys.argv[2], parser)
out = []
def text(depth, value):
    if value:
        if out and out[-1][0] == depth and out[-1][1] == "T":
            out[-1][2] += value
        else:
            out.append([depth, "T", value])
def walk(element, depth):
    if not isinstance(element.tag, str):
        text(depth, element.tail)
        return
    q = etree.QName(element)
    name = ("{%s}" % q.namespace if q.namespace else "") + q.localname
    attrs = sorted("%s=%s" % (etree.QName(k).localname, v) for k, v in element.attrib.items())
    out.append([depth, "E", " ".join([name] + ["@" + a for a in attrs])])
    text(depth + 1, element.text)
    for child in element:
        walk(child, depth + 1)
    if depth > 0:
        text(depth, element.tail)
walk(tree.getroot(), 0)
for depth, kind, value in out:
    print(" " * depth + kind + " " + value.replace("\n", "\\n"))
)";

class XmlPageTest : public PagesFixture {
 protected:
  Status InstallMore() override { return g_core.InstallModule(CharsetModule::SLOT, &charsets_); }
  void SetUp() override {
    PagesFixture::SetUp();
    SetUrlReaderHook(&hook_);
    SetUrlLoaderMaker(URL_TYPE_FILE, &UrlFileLoader::Make);
    ASSERT_EQ(setting_.manager.Subscribe(true), STATUS_OK);
  }
  void TearDown() override {
    setting_.manager.ClearHistory();
    setting_.router.UnsubscribeListener(&setting_.manager);
    RunDue();
    SetUrlLoaderMaker(URL_TYPE_FILE, nullptr);
    SetUrlReaderHook(nullptr);
    PagesFixture::TearDown();
  }
  void Put(const std::string& name, const std::string& text) {
    prefs_.Folder().PutFile(u"\\site\\" + std::u16string(name.begin(), name.end()), text);
    files_[name] = text;
  }
  // The page the manager shows for the file once its parse has ended.
  PageDocument* Open(const std::string& name) {
    UrlHandle url = Url(("file:///site/" + name).c_str());
    OpenUrlOptions options;
    options.trusted = true;
    EXPECT_EQ(setting_.manager.OpenUrl(url, UrlHandle(), options), STATUS_OK);
    return PumpUntilParsed(url);
  }
  PageDocument* PumpUntilParsed(const UrlHandle& url) {
    for (int i = 0; i < 400; ++i) {
      PageDocument* page = setting_.manager.CurrentPage();
      if (page && page->GetUrl().Record() == url.Record() && page->IsParseEndDone() &&
          !page->HasReader())
        return page;
      RunDue();
    }
    return nullptr;
  }
  std::string LxmlDump(const std::string& name) {
    nimbo_testing::OneShotOracle oracle;
    EXPECT_TRUE(oracle.RunPython(LXML_DUMP, files_, {name})) << oracle.Error();
    return oracle.Output();
  }

  CharsetModule charsets_;
  ReaderCharsets hook_;
  PageSetting setting_;
  std::map<std::string, std::string> files_;
};

// lxml leaves the elements of an entity's text outside the namespace in
// force where the entity is referred to; the namespace rules put them in it.
std::string InEntityContext(std::string dump) {
  for (const char* name : {"chapter", "em"}) {
    const std::string plain = std::string("E ") + name;
    const size_t at = dump.find(plain);
    EXPECT_NE(at, std::string::npos) << "lxml now reads " << name << " as we do";
    if (at != std::string::npos)
      dump.replace(at, plain.size(), std::string("E {urn:books}") + name);
  }
  return dump;
}

TEST_F(XmlPageTest, ExternalPartsLoadThroughThePageAndTheTreeMatchesLxml) {
  SetPref(PREF_GROUP_UI, "User Prefs", "XML Load External Entities", 1);
  Put("book.dtd",
      "<!ENTITY publisher \"Small &amp; Press\">\n"
      "<!ATTLIST note kind CDATA \"aside\">\n");
  Put("chapter.xml", "<chapter n='1'>Once <em>and</em> again</chapter>");
  Put("book.xml",
      "<?xml version='1.0'?>\n"
      "<!DOCTYPE book SYSTEM 'book.dtd' [\n"
      "  <!ENTITY chapter SYSTEM 'chapter.xml'>\n"
      "]>\n"
      "<book xmlns='urn:books'><title>&publisher;</title>&chapter;<note/></book>\n");
  // The same entity written inside the document gives the same tree.
  Put("inner.xml",
      "<!DOCTYPE book SYSTEM 'book.dtd' [\n"
      "  <!ENTITY chapter \"<chapter n='1'>Once <em>and</em> again</chapter>\">\n"
      "]>\n"
      "<book xmlns='urn:books'><title>&publisher;</title>&chapter;<note/></book>\n");
  for (const char* name : {"book.xml", "inner.xml"}) {
    SCOPED_TRACE(name);
    PageDocument* page = Open(name);
    ASSERT_NE(page, nullptr);
    MarkupDocument* document = page->GetMarkupDocument();
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(document->IsXmlDocument());
    const std::string ours = Dump(document);
    EXPECT_EQ(ours, InEntityContext(LxmlDump(name)));
    // What only the external parts bring is there.
    EXPECT_NE(ours.find("@kind=aside"), std::string::npos) << ours;
    EXPECT_NE(ours.find("T Small & Press"), std::string::npos) << ours;
  }
}

TEST_F(XmlPageTest, WithoutThePreferenceTheEntitiesStayOutside) {
  Put("outside.dtd", "<!ATTLIST r kind CDATA \"given\">\n");
  Put("doc.xml", "<!DOCTYPE r SYSTEM 'outside.dtd'><r><a/></r>");
  PageDocument* page = Open("doc.xml");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Dump(page->GetMarkupDocument()), "E r\n E a\n");
}

// The texts of the tree, each followed by "|".
std::string Texts(MarkupDocument* document) {
  std::string texts;
  for (TreeNode* at = document->Root(); at; at = at->Next()) {
    auto* node = static_cast<MarkupNode*>(at);
    if (node->IsText()) texts += Narrow(node->GetTextData()) + "|";
  }
  return texts;
}

bool LinksTo(MarkupDocument* document, const std::u16string& target) {
  for (TreeNode* at = document->Root(); at; at = at->Next()) {
    auto* node = static_cast<MarkupNode*>(at);
    if (!node->IsElement()) continue;
    TextBuffer buffer;
    const uni_char* href = node->GetAttributeByName(u"href", NAMESPACE_ANY, false, &buffer);
    if (href && target == href) return true;
  }
  return false;
}

TEST_F(XmlPageTest, TheForcedHtmlViewParsesTheBrokenPageAsHtmlWithoutScripts) {
  Put("broken.xml", "<r><p>one<p>two</r>");
  PageDocument* page = Open("broken.xml");
  ASSERT_NE(page, nullptr);
  // The error page offers the view.
  ASSERT_TRUE(LinksTo(page->GetMarkupDocument(), u"nimbo:forcehtml"));
  ASSERT_EQ(page->ReparseAsHtml(false), STATUS_OK);
  // The link runs inside the page: the parse starts on the next turn.
  EXPECT_TRUE(LinksTo(page->GetMarkupDocument(), u"nimbo:forcehtml"));
  RunDue();
  ASSERT_EQ(PumpUntilParsed(page->GetUrl()), page);
  MarkupDocument* document = page->GetMarkupDocument();
  ASSERT_NE(document, nullptr);
  EXPECT_FALSE(document->IsXmlDocument());
  EXPECT_FALSE(LinksTo(document, u"nimbo:forcehtml"));
  EXPECT_FALSE(document->State()->RunScripts());
  EXPECT_EQ(Texts(document), "one|two|");
  // The HTML view is not parsed again, nor is a page that was HTML.
  ASSERT_EQ(page->ReparseAsHtml(true), STATUS_OK);
  EXPECT_EQ(page->GetMarkupDocument(), document);
}

TEST_F(XmlPageTest, AWellFormedPageIsShownAsHtmlOnlyWhenAsked) {
  Put("fine.xml", "<r><p>one</p></r>");
  PageDocument* page = Open("fine.xml");
  ASSERT_NE(page, nullptr);
  MarkupDocument* xml = page->GetMarkupDocument();
  ASSERT_TRUE(xml->IsXmlDocument());
  EXPECT_EQ(Texts(xml), "one|");
  ASSERT_EQ(page->ReparseAsHtml(true), STATUS_OK);
  ASSERT_EQ(PumpUntilParsed(page->GetUrl()), page);
  EXPECT_FALSE(page->GetMarkupDocument()->IsXmlDocument());
  EXPECT_EQ(Texts(page->GetMarkupDocument()), "one|");
}

TEST_F(XmlPageTest, AReaderLoadsAFileOfItsOwnThroughTheUrlLayer) {
  Put("own.xml", "<?xml version='1.0'?>\n<r a='1'>text &amp; more<e/></r>");
  Put("empty.xml", "");
  struct Case {
    const char* name;
    std::vector<std::u16string> tokens;
    bool failed;
  };
  const Case cases[] = {
      {"own.xml", {u"X:", u"<r a=1>", u"T:text & more", u"<e/>", u"</r>", u"EOF"}, false},
      // Loaded with nothing in it: no document element.
      {"empty.xml", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XmlUrl url;
    ASSERT_EQ(UrlXmlRecord::Wrap(Url((std::string("file:///site/") + c.name).c_str()), &url),
              STATUS_OK);
    UrlXmlService urls;
    XmlReaderServices services;
    services.urls = &urls;
    XmlRecordingSink sink;
    Own<XmlReader> reader;
    ASSERT_EQ(XmlReader::Make(&reader, nullptr, &setting_.router, &sink, url, services), STATUS_OK);
    ASSERT_EQ(reader->StartLoad(XmlUrl(), false), STATUS_OK);
    // A failed parse ends without counting as finished.
    auto ended = [&] { return reader->IsFinished() || reader->IsFailed(); };
    for (int i = 0; i < 200 && !ended(); ++i) RunDue();
    ASSERT_TRUE(ended());
    EXPECT_EQ(reader->IsFailed(), c.failed);
    std::vector<std::u16string> tokens = XmlTestWithoutDeclarationText(sink.tokens);
    if (c.failed) tokens.clear();
    EXPECT_EQ(tokens, c.tokens);
  }
}

}  // namespace

namespace {

// An external entity larger than its reader holds at once, in a document
// larger than the page's reader holds: once the entity's load has ended no
// data message comes for what its reader still has, and the parse must
// read it on by itself, then go back to the document's rest.
TEST_F(XmlPageTest, ALargeEntityIsReadToItsEndAndTheDocumentAfterIt) {
  SetPref(PREF_GROUP_UI, "User Prefs", "XML Load External Entities", 1);
  std::string chapter = "<chapter>";
  for (int i = 0; i < 1000; ++i) chapter += "<line n='" + std::to_string(i) + "'>words</line>";
  Put("long.xml", chapter + "</chapter>");
  // More after the entity than the page's reader holds at once.
  std::string rest;
  for (int i = 0; i < 4000; ++i) rest += "<p>" + std::to_string(i) + "</p>";
  Put("late.xml",
      "<!DOCTYPE book [<!ENTITY long SYSTEM 'long.xml'>]>\n"
      "<book><title>t</title>&long;<after>end</after>" +
          rest + "</book>\n");
  PageDocument* page = Open("late.xml");
  ASSERT_NE(page, nullptr);
  const std::string ours = Dump(page->GetMarkupDocument());
  EXPECT_NE(ours.find(" E after\n  T end\n E p\n  T 0\n"), std::string::npos);
  EXPECT_NE(ours.find(" E p\n  T 3999\n"), std::string::npos);
  EXPECT_EQ(ours, LxmlDump("late.xml"));
}

}  // namespace
