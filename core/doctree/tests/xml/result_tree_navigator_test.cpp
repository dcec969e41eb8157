// The result tree's navigator against the document tree's own view: the
// same document parsed into both, every derived operation of every node
// answers alike (node for node in document order), but where the two are
// ruled apart: a node precedes itself in the result tree, and its
// namespace list puts the default declaration last.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/strings/utf_convert.h"
#include "core/doctree/document/markup_document_xml.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/document_page_doubles.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "core/doctree/tests/xml/xml_tree_sink.h"
#include "core/doctree/xml/doc_tree_xml_view.h"
#include "core/url/resource/content_codes.h"
#include "core/xml/output/xslt_result_tree.h"
#include "core/xml/xml_reader.h"

namespace {

using document_test::KindPage;
using doctree_xml_test::XmlTreeSink;

class ResultTreeNavigatorTest : public doctree_test::DoctreeFixture {};

struct XmlPage {
  explicit XmlPage(const std::u16string& text) : kind(CONTENT_XML, &maker) { kind.Load(text, {}); }
  XmlTreeSink sink{&kind.document};
  XmlReaderParserMaker maker{&sink};
  KindPage kind;
};

std::vector<XmlTreeNode> Order(XmlTreeView* view, XmlTreeNode root) {
  std::vector<XmlTreeNode> order;
  for (XmlTreeNode node = root; node; node = view->GetNextInDocument(node))
    if (view->GetNodeType(node) != XML_TREE_DOCTYPE) order.push_back(node);
  return order;
}

std::u16string Str(const uni_char* text) { return text ? text : u"(null)"; }

std::set<std::u16string> Namespaces(XmlTreeView* view, XmlTreeNode node) {
  std::set<std::u16string> entries;
  XmlTreeNamespaceList* list = nullptr;
  if (view->GetNamespaces(&list, node) != STATUS_OK || !list) return entries;
  for (int32_t i = 0; i < list->Count(); ++i) {
    const uni_char *uri = nullptr, *prefix = nullptr;
    list->Get(i, &uri, &prefix);
    entries.insert(Str(prefix && *prefix ? prefix : nullptr) + u"=" + Str(uri));
  }
  return entries;
}

const char16_t* const DOCUMENTS[] = {
    u"<r><a>x<b>y</b>z</a><!--c--><?p d?><a><b/><b>w</b></a>t</r>",
    u"<r xmlns='urn:1' xmlns:p='urn:2'><p:e p:a='1' b='2'>one<f xmlns='urn:3'><g xmlns:p='urn:4'>two</g></f></p:e>"
    u"<e xml:id='i1'>three</e><e xml:id='i2'/></r>",
    u"<!DOCTYPE r [<!ATTLIST e k ID #IMPLIED>]><r><e k='one'>a</e><e k='two'><e k='one'/>b</e></r>",
    u"<a><b><c><d><e>deep</e></d></c></b><b><c/></b></a>",
};

// The parser corpus, decoded.
std::vector<std::u16string> Corpus() {
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(NIMBO_SOURCE_DIR "/core/xml/tests/data/xmllint"))
    if (entry.path().extension() == ".xml") paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  std::vector<std::u16string> documents;
  for (const std::filesystem::path& path : paths) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    std::u16string wide(static_cast<size_t>(Utf16LengthOfUtf8(text.data(), static_cast<int>(text.size()))), u'\0');
    DecodeUtf8(text.data(), static_cast<int>(text.size()), wide.data());
    documents.push_back(std::move(wide));
  }
  return documents;
}

TEST_F(ResultTreeNavigatorTest, EveryDerivedOperationAnswersAsTheDocumentView) {
  std::vector<std::u16string> documents(std::begin(DOCUMENTS), std::end(DOCUMENTS));
  for (std::u16string& document : Corpus()) documents.push_back(std::move(document));
  int32_t compared = 0;
  for (const std::u16string& document : documents) {
    SCOPED_TRACE(std::string(document.begin(), document.begin() + std::min<size_t>(document.size(), 60)).c_str());
    XmlPage page(document);
    Own<XmlTreeView> ours;
    XmlTreeNode ours_root = 0;
    ASSERT_EQ(DocTreeXmlView::Create(&page.kind.document, &ours, &ours_root, nullptr, nullptr, nullptr), STATUS_OK);
    Own<XsltResultTree> tree = XsltResultTree::Make();
    Own<XmlReader> reader;
    ASSERT_EQ(XmlReader::Make(&reader, nullptr, nullptr, tree.get(), XmlUrl(), XmlReaderServices()), STATUS_OK);
    const std::u16string& text = document;
    int32_t consumed = 0;
    ASSERT_EQ(reader->Feed(text.data(), static_cast<int32_t>(text.size()), false, &consumed), STATUS_OK);
    // Documents that do not parse, and the largest, which the pairwise
    // checks would make slow.
    if (!reader->IsFinished() || reader->IsFailed()) continue;

    XmlTreeView* view = ours.get();
    const std::vector<XmlTreeNode> a = Order(view, ours_root);
    const std::vector<XmlTreeNode> b = Order(tree.get(), tree->GetRoot(0));
    if (b.size() > 200) continue;
    // The result tree joins adjacent text and CDATA into one text node, as
    // it is built; the document tree keeps them apart.
    if (document.find(u"<![CDATA[") != std::u16string::npos) continue;
    EXPECT_EQ(a.size(), b.size());
    if (a.size() != b.size()) continue;
    ++compared;
    auto counterpart = [&](XmlTreeNode node) -> XmlTreeNode {
      if (!node) return 0;
      auto at = std::find(a.begin(), a.end(), node);
      return at == a.end() ? XmlTreeNode(-1) : b[static_cast<size_t>(at - a.begin())];
    };
    for (size_t i = 0; i < a.size(); ++i) {
      SCOPED_TRACE(i);
      ASSERT_EQ(view->GetNodeType(a[i]), tree->GetNodeType(b[i]));
      EXPECT_EQ(counterpart(view->GetDocumentElement(a[i])), tree->GetDocumentElement(b[i]));
      EXPECT_EQ(counterpart(view->GetAncestor(a[i])), tree->GetAncestor(b[i]));
      EXPECT_EQ(counterpart(view->GetFollowing(a[i])), tree->GetFollowing(b[i]));
      EXPECT_EQ(counterpart(view->GetPreviousInDocument(a[i])), tree->GetPreviousInDocument(b[i]));
      EXPECT_EQ(counterpart(view->GetPreceding(a[i], a[i])), tree->GetPreceding(b[i], b[i]));
      for (size_t j = 0; j < a.size(); ++j) {
        EXPECT_EQ(counterpart(view->GetNextDescendant(a[j], a[i])), tree->GetNextDescendant(b[j], b[i]));
        EXPECT_EQ(view->IsAncestorOrSelf(a[i], a[j]), tree->IsAncestorOrSelf(b[i], b[j]));
        if (i != j) {
          EXPECT_EQ(view->Precedes(a[i], a[j]), tree->Precedes(b[i], b[j]));
        }
      }
      TextBuffer scratch_a, scratch_b;
      const uni_char *value_a = nullptr, *value_b = nullptr;
      ASSERT_EQ(view->GetStringValue(&value_a, a[i], &scratch_a), STATUS_OK);
      ASSERT_EQ(tree->GetStringValue(&value_b, b[i], &scratch_b), STATUS_OK);
      EXPECT_EQ(Str(value_a), Str(value_b));
      if (view->GetNodeType(a[i]) != XML_TREE_ELEMENT) continue;
      EXPECT_EQ(Namespaces(view, a[i]), Namespaces(tree.get(), b[i]));
      XmlTreeAttributeList* list = view->GetAttributes(a[i], false, true);
      for (int32_t k = 0; k < list->Count(); ++k) {
        XmlPrefixedName name;
        const uni_char* value = nullptr;
        bool id = false, specified = false;
        ASSERT_EQ(list->Get(k, &name, &value, &id, &specified, &scratch_a), STATUS_OK);
        const std::u16string wanted = Str(value);
        XmlNsName key;
        key.SetUriAndLocal(name.Uri(), name.Local());
        const uni_char* found = nullptr;
        EXPECT_EQ(tree->FindAttribute(b[i], key, &found, nullptr, nullptr, &scratch_b), 0);
        EXPECT_EQ(Str(found), wanted);
        EXPECT_TRUE(tree->HasAttribute(b[i], key, wanted.c_str()));
        EXPECT_GE(tree->IndexOfAttribute(b[i], key), 0);
        XmlTreeNode by_id_a = 0, by_id_b = 0;
        ASSERT_EQ(view->GetElementById(&by_id_a, wanted.c_str()), STATUS_OK);
        ASSERT_EQ(tree->GetElementById(&by_id_b, wanted.c_str()), STATUS_OK);
        EXPECT_EQ(counterpart(by_id_a), by_id_b);
      }
    }
  }
  EXPECT_GE(compared, 60);
}

}  // namespace
