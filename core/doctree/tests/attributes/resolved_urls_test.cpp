/*
 * Checks how URL attributes of markup nodes become full URLs: which base applies, how long a
 * result is kept and what makes it be resolved again. The fixture gives state_ a document URL,
 * Element() builds nodes against it, and Full() turns the resulting handles into comparable text.
 * A resolved URL stays with its attribute, so a changed base shows only after OnAttributeChanged,
 * ForgetResolvedUrls or a substitution has dropped it. The fixture deletes root nodes through
 * made_, and children go with their parents. Owners and environments local to a test are detached
 * from state_ before they go out of scope.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/strings/text_buffer.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/document/link_records.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/tests/markup_environment_double.h"
#include "core/doctree/tests/meta_url_fixture.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/doctree/hooks/text_content_source.h"
#include "core/doctree/attributes/token_attribute.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/service/url_module.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// Meaningful only together with XML_NS_INDEX_XML, which each use passes along.
constexpr int32_t XML_BASE = 10;

struct Attr {
  int32_t code;
  // Must end in a null character: Element() measures it, and SetText() passes on the bare pointer.
  const char16_t* value;
};

// The page's document as the state sees it: its URL, kind and root.
class Owner : public MarkupDocStateOwner {
 public:
  const UrlHandle& GetUrl() const override { return url; }
  bool IsXmlDocument() const override { return false; }
  bool IsWmlDocument() const override { return wml; }
  MarkupNode* GetRoot() const override { return root; }

  // GetUrl returns a reference to this member, so the owner has to stay alive while it is set in
  // state_.
  UrlHandle url;
  bool wml = false;
  // Not owned here; the tree belongs to made_ in the fixture.
  MarkupNode* root = nullptr;
};

class ResolvedUrlsTest : public tree_builder_test::MarkupUrlFixture {
 protected:
  void SetUp() override {
    MarkupUrlFixture::SetUp();
    // A failed ASSERT in the base set-up returns only from that function, so without this check
    // Url() would run on a fixture that is not ready.
    if (HasFatalFailure()) return;
    state_.SetBaseUrl(Url(u"http://example.com/dir/page.html"));
    state_.SetStandardsMode(true);
    // Keeps push_back in Element() from allocating during a sweep, for up to 1000 root nodes.
    made_.reserve(1000);
  }
  void TearDown() override {
    // Nodes are deleted before the base fixture is torn down, as its URL module supplied the
    // handles they may hold.
    for (MarkupNode* node : made_) MarkupNode::DeleteSubtree(node);
    MarkupUrlFixture::TearDown();
  }
  UrlHandle Url(std::u16string_view name) {
    UrlHandle url;
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(urls_.Facade()->GetUrl(&url, name), STATUS_OK);
    return url;
  }
  // Keeps three outcomes apart: "<null>" when there is no handle, an empty text when the handle
  // names no URL, and otherwise the full URL with its fragment.
  static std::u16string Full(const UrlHandle* url) {
    if (!url) return u"<null>";
    if (url->IsEmpty()) return u"";
    UniString name;
    EXPECT_EQ(url->CopyUniStringAttribute(URL_USTR_FULL, &name), STATUS_OK);
    return std::u16string(name.CStr());
  }
  // An HTML element built as the parser builds it; xml:base, when given,
  // set as a text attribute in the XML namespace. Null when out of memory.
  // Allocates nothing of its own, for the allocation sweep.
  MarkupNode* Element(int32_t type, const std::vector<Attr>& attrs, const char16_t* xml_base = nullptr,
                      MarkupNode* parent = nullptr) {
    MarkupNode* node = MarkupNode::Create();
    if (!node) return nullptr;
    TokenAttribute tokens[4];
    // Stops at three so that the fourth token stays untouched and ends the list, as Construct is
    // given no count.
    for (size_t i = 0; i < attrs.size() && i < 3; ++i) {
      tokens[i].code = attrs[i].code;
      tokens[i].value = attrs[i].value;
      tokens[i].value_length = static_cast<int32_t>(std::u16string_view(attrs[i].value).size());
    }
    // The order matters: xml:base is set only on a node that was constructed. Either failure
    // deletes the node, which is not yet in made_ or under a parent.
    if (node->Construct(&state_, XML_NS_INDEX_HTML, type, tokens, 0, false).IsError() ||
        (xml_base && SetText(node, XML_BASE, xml_base, XML_NS_INDEX_XML) < 0)) {
      MarkupNode::DeleteSubtree(node);
      return nullptr;
    }
    // A child is left out of made_, since deleting its root deletes it as well and TearDown would
    // otherwise delete it twice.
    if (parent)
      node->AppendTo(parent);
    else
      made_.push_back(node);
    return node;
  }
  static int32_t SetText(MarkupNode* node, int32_t code, const char16_t* text, int32_t ns = 0) {
    // A string attribute takes its text as a pointer cast to an integer. The result is negative on
    // failure and otherwise a slot index.
    return node->SetAttribute(code, ATTR_STRING, reinterpret_cast<uintptr_t>(text), false, ns, false, false,
                              false, true, false);
  }

  MarkupDocState state_;
  std::vector<MarkupNode*> made_;
};

TEST_F(ResolvedUrlsTest, AttributesResolveAgainstTheElementsBase) {
  struct Row {
    const char* what;
    int32_t type;
    std::vector<Attr> attrs;
    // The attribute asked for, which the "absent" row leaves out of attrs.
    int32_t code;
    const char16_t* base_href;  // the document's base element
    const char16_t* parent_xml_base;
    const char16_t* own_xml_base;
    // An empty text means a handle without a URL, as for data of one space or a link element
    // naming its own document. The same href on an a element, or with a fragment, does give a URL.
    const char16_t* full;  // "<null>" for no handle
  } rows[] = {
      {"relative", HTML_ELEMENT_A, {{HTML_ATTRIBUTE_HREF, u"next.html"}}, HTML_ATTRIBUTE_HREF, nullptr, nullptr,
       nullptr, u"http://example.com/dir/next.html"},
      {"absolute", HTML_ELEMENT_IMG, {{HTML_ATTRIBUTE_SRC, u"http://other.org/i.png"}}, HTML_ATTRIBUTE_SRC,
       u"http://base.net/b/", nullptr, nullptr, u"http://other.org/i.png"},
      {"base element", HTML_ELEMENT_A, {{HTML_ATTRIBUTE_HREF, u"x.html#f"}}, HTML_ATTRIBUTE_HREF,
       u"http://base.net/b/", nullptr, nullptr, u"http://base.net/b/x.html#f"},
      {"a base element's own href against the document", HTML_ELEMENT_BASE, {{HTML_ATTRIBUTE_HREF, u"b/"}},
       HTML_ATTRIBUTE_HREF, u"http://base.net/b/", nullptr, nullptr, u"http://example.com/dir/b/"},
      {"usemap against the document", HTML_ELEMENT_IMG, {{HTML_ATTRIBUTE_USEMAP, u"#map"}}, HTML_ATTRIBUTE_USEMAP,
       u"http://base.net/b/", nullptr, nullptr, u"http://example.com/dir/page.html#map"},
      {"xml:base of the parent", HTML_ELEMENT_IMG, {{HTML_ATTRIBUTE_SRC, u"i.png"}}, HTML_ATTRIBUTE_SRC,
       u"http://base.net/b/", u"http://xb.org/p/", nullptr, u"http://xb.org/p/i.png"},
      {"xml:base chain", HTML_ELEMENT_IMG, {{HTML_ATTRIBUTE_SRC, u"i.png"}}, HTML_ATTRIBUTE_SRC, nullptr,
       u"http://xb.org/p/", u"sub/", u"http://xb.org/p/sub/i.png"},
      {"relative xml:base", HTML_ELEMENT_A, {{HTML_ATTRIBUTE_HREF, u"a.html"}}, HTML_ATTRIBUTE_HREF, nullptr,
       u"../up/", nullptr, u"http://example.com/up/a.html"},
      {"data against the codebase", HTML_ELEMENT_OBJECT,
       {{HTML_ATTRIBUTE_DATA, u"m.swf"}, {HTML_ATTRIBUTE_CODEBASE, u"/media/"}}, HTML_ATTRIBUTE_DATA, nullptr,
       nullptr, nullptr, u"http://example.com/media/m.swf"},
      {"plug-in download codebase", HTML_ELEMENT_OBJECT,
       {{HTML_ATTRIBUTE_DATA, u"m.swf"},
        {HTML_ATTRIBUTE_CODEBASE, u"http://downloads.example.com/PLUGIN-DOWNLOADS/cabs/viewer.cab"}},
       HTML_ATTRIBUTE_DATA, nullptr, nullptr, nullptr, u"http://example.com/dir/m.swf"},
      {"data of one space", HTML_ELEMENT_OBJECT, {{HTML_ATTRIBUTE_DATA, u" "}}, HTML_ATTRIBUTE_DATA, nullptr,
       nullptr, nullptr, u""},
      {"link to its own document", HTML_ELEMENT_LINK, {{HTML_ATTRIBUTE_HREF, u"page.html"}}, HTML_ATTRIBUTE_HREF,
       nullptr, nullptr, nullptr, u""},
      {"link to its own document's fragment", HTML_ELEMENT_LINK, {{HTML_ATTRIBUTE_HREF, u"page.html#t"}},
       HTML_ATTRIBUTE_HREF, nullptr, nullptr, nullptr, u"http://example.com/dir/page.html#t"},
      {"an a to its own document", HTML_ELEMENT_A, {{HTML_ATTRIBUTE_HREF, u"page.html"}}, HTML_ATTRIBUTE_HREF,
       nullptr, nullptr, nullptr, u"http://example.com/dir/page.html"},
      {"absent", HTML_ELEMENT_A, {{HTML_ATTRIBUTE_TITLE, u"t"}}, HTML_ATTRIBUTE_HREF, nullptr, nullptr, nullptr,
       u"<null>"},
      {"a number, not a URL", HTML_ELEMENT_IMG, {{HTML_ATTRIBUTE_WIDTH, u"10"}}, HTML_ATTRIBUTE_WIDTH, nullptr,
       nullptr, nullptr, u"<null>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // An empty handle clears the base left by the row before. It is set before the new nodes are
    // resolved, because a result is kept once made.
    state_.SetBaseHref(row.base_href ? Url(row.base_href) : UrlHandle());
    MarkupNode* parent = Element(HTML_ELEMENT_DIV, {}, row.parent_xml_base);
    ASSERT_NE(parent, nullptr);
    MarkupNode* node = Element(row.type, row.attrs, row.own_xml_base, parent);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(Full(node->GetResolvedUrlAttribute(row.code, 0, false, &state_)), row.full);
  }
}

// Passing a null state leaves no base to resolve against, even though the nodes were built with
// state_. The leading space of the absolute text is dropped, and the relative one gives an empty
// handle, not a null one.
TEST_F(ResolvedUrlsTest, WithoutADocumentOnlyAbsoluteTextsMakeUrls) {
  MarkupNode* absolute = Element(HTML_ELEMENT_A, {{HTML_ATTRIBUTE_HREF, u" http://abs.org/x"}});
  MarkupNode* relative = Element(HTML_ELEMENT_A, {{HTML_ATTRIBUTE_HREF, u"x.html"}});
  ASSERT_NE(absolute, nullptr);
  ASSERT_NE(relative, nullptr);
  EXPECT_EQ(Full(absolute->GetResolvedUrlAttribute(HTML_ATTRIBUTE_HREF, 0, false, nullptr)), u"http://abs.org/x");
  EXPECT_EQ(Full(relative->GetResolvedUrlAttribute(HTML_ATTRIBUTE_HREF, 0, false, nullptr)), u"");
}

TEST_F(ResolvedUrlsTest, TheResolvedUrlIsKeptUntilTheSubtreeForgetsIt) {
  MarkupNode* root = Element(HTML_ELEMENT_DIV, {});
  MarkupNode* a = Element(HTML_ELEMENT_A, {{HTML_ATTRIBUTE_HREF, u"x.html"}}, nullptr, root);
  MarkupNode* img = Element(HTML_ELEMENT_IMG, {}, nullptr, a);
  ASSERT_NE(img, nullptr);
  // Text set by a script becomes a URL value on first use, with its flags.
  ASSERT_GE(SetText(img, HTML_ATTRIBUTE_SRC, u"i.png"), 0);
  // The pointer is kept so that a later call can be shown to return this same handle.
  const UrlHandle* href = a->GetResolvedUrlAttribute(HTML_ATTRIBUTE_HREF, 0, false, &state_);
  const UrlHandle* src = img->GetResolvedUrlAttribute(HTML_ATTRIBUTE_SRC, 0, false, &state_);
  EXPECT_EQ(Full(src), u"http://example.com/dir/i.png");
  // Looked up after resolving, as the first use is what turns the stored text into a URL value.
  const int32_t slot = img->FindAttributeIndex(HTML_ATTRIBUTE_SRC, nullptr, 0, false, false, false);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(img->Slots()[slot].Kind(), static_cast<uint32_t>(ATTR_URL_TEXT));
  EXPECT_TRUE(img->Slots()[slot].IsSpecified());
  // The text as written must still be readable once the value has become a URL.
  EXPECT_EQ(std::u16string(reinterpret_cast<const uni_char*>(
                img->GetAttribute(HTML_ATTRIBUTE_SRC, ATTR_STRING, 0, 0, false))),
            u"i.png");

  state_.SetBaseHref(Url(u"http://base.net/b/"));
  // Setting the base on the state alone drops nothing: the same handle comes back and still names
  // the old directory.
  EXPECT_EQ(a->GetResolvedUrlAttribute(HTML_ATTRIBUTE_HREF, 0, false, &state_), href);
  EXPECT_EQ(Full(href), u"http://example.com/dir/x.html");
  // Called on a, it has to reach the img below as well. The pointers in href and src are not used
  // after this.
  a->ForgetResolvedUrls();
  EXPECT_EQ(Full(a->GetResolvedUrlAttribute(HTML_ATTRIBUTE_HREF, 0, false, &state_)), u"http://base.net/b/x.html");
  EXPECT_EQ(Full(img->GetResolvedUrlAttribute(HTML_ATTRIBUTE_SRC, 0, false, &state_)), u"http://base.net/b/i.png");
}

TEST_F(ResolvedUrlsTest, LinkRecordsAndScriptTextsGoThroughTheElementsBase) {
  MarkupNode* parent = Element(HTML_ELEMENT_DIV, {}, u"http://xb.org/p/");
  MarkupNode* link = Element(HTML_ELEMENT_LINK, {{HTML_ATTRIBUTE_REL, u"stylesheet"}, {HTML_ATTRIBUTE_HREF, u"s.css"}},
                             nullptr, parent);
  ASSERT_NE(link, nullptr);
  Own<LinkRecord> record;
  ASSERT_EQ(LinkRecord::CreateFor(link, &record), STATUS_OK);
  ASSERT_NE(record, nullptr);
  Own<UrlHandle> url = record->GetUrl(&state_);
  ASSERT_NE(url, nullptr);
  EXPECT_EQ(Full(url.get()), u"http://xb.org/p/s.css");

  struct Row {
    int32_t type;
    std::vector<Attr> attrs;
    bool external;
  } rows[] = {
      {HTML_ELEMENT_SCRIPT, {{HTML_ATTRIBUTE_SRC, u"s.js"}}, true},
      {HTML_ELEMENT_SCRIPT, {{HTML_ATTRIBUTE_SRC, u"  "}}, false},
      {HTML_ELEMENT_SCRIPT, {}, false},
      {HTML_ELEMENT_IMG, {{HTML_ATTRIBUTE_SRC, u"s.js"}}, false},
  };
  DocumentTextContentSource source(&state_);
  for (const Row& row : rows) {
    // The rows have no names, so the trace shows the row's index.
    SCOPED_TRACE(&row - rows);
    MarkupNode* node = Element(row.type, row.attrs);
    ASSERT_NE(node, nullptr);
    // Takes a script element whose src is more than spaces; the same src on an image does not
    // count.
    EXPECT_EQ(source.HasExternalSource(node), row.external);
  }
}

TEST_F(ResolvedUrlsTest, WmlVariablesAreReplacedAndAWrapperPagesEmptySourceIsThePage) {
  doctree_test::RecordingEnvironment environment;
  Owner owner;
  owner.url = Url(u"http://example.com/dir/page.html");
  state_.SetEnvironment(&environment);
  state_.SetOwner(&owner);
  struct Row {
    const char* what;
    // The two flags go to different places: wml to the owner, wrapper to the environment.
    bool wml, wrapper;
    int32_t type;
    Attr attr;
    // In a WML document "$(x)" is replaced by "X", which gives /dir/X/c.wml; elsewhere it stays as
    // written. An empty source becomes the page's URL only in a wrapper document and is otherwise
    // an empty handle.
    const char16_t* full;
  } rows[] = {
      {"a WML variable", true, false, HTML_ELEMENT_A, {HTML_ATTRIBUTE_HREF, u"$(x)/c.wml"},
       u"http://example.com/dir/X/c.wml"},
      {"no WML outside a WML document", false, false, HTML_ELEMENT_A, {HTML_ATTRIBUTE_HREF, u"$(x)/c.wml"},
       u"http://example.com/dir/$(x)/c.wml"},
      {"the wrapper's empty src", false, true, HTML_ELEMENT_IMG, {HTML_ATTRIBUTE_SRC, u""},
       u"http://example.com/dir/page.html"},
      {"the wrapper's data of one space", false, true, HTML_ELEMENT_OBJECT, {HTML_ATTRIBUTE_DATA, u" "},
       u"http://example.com/dir/page.html"},
      {"an empty src elsewhere", false, false, HTML_ELEMENT_IMG, {HTML_ATTRIBUTE_SRC, u""}, u""},
      {"the wrapper's written src", false, true, HTML_ELEMENT_IMG, {HTML_ATTRIBUTE_SRC, u"i.png"},
       u"http://example.com/dir/i.png"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Both flags are set before the row's node is resolved, and each row gets a new node, so no
    // kept URL from another row can answer.
    owner.wml = row.wml;
    environment.wrapper_document = row.wrapper;
    MarkupNode* node = Element(row.type, {});
    ASSERT_NE(node, nullptr);
    ASSERT_GE(SetText(node, row.attr.code, row.attr.value), 0);
    EXPECT_EQ(Full(node->GetResolvedUrlAttribute(row.attr.code, 0, false, &state_)), row.full);
  }
  // owner and environment end with this test while state_ lives on into TearDown, so their
  // addresses are taken out first.
  state_.SetOwner(nullptr);
  state_.SetEnvironment(nullptr);
}

TEST_F(ResolvedUrlsTest, AChangedBaseDataCodebaseOrXmlBaseIsResolvedAgain) {
  Owner owner;
  owner.url = Url(u"http://example.com/dir/page.html");
  state_.SetOwner(&owner);
  MarkupNode* root = Element(HTML_ELEMENT_HTML, {});
  owner.root = root;
  MarkupNode* base = Element(HTML_ELEMENT_BASE, {{HTML_ATTRIBUTE_HREF, u"http://base.net/b/"}}, nullptr, root);
  MarkupNode* div = Element(HTML_ELEMENT_DIV, {}, nullptr, root);
  MarkupNode* a = Element(HTML_ELEMENT_A, {{HTML_ATTRIBUTE_HREF, u"x.html"}}, nullptr, div);
  MarkupNode* object =
      Element(HTML_ELEMENT_OBJECT, {{HTML_ATTRIBUTE_DATA, u"m.swf"}, {HTML_ATTRIBUTE_CODEBASE, u"c/"}}, nullptr, root);
  ASSERT_NE(object, nullptr);
  ASSERT_NE(a, nullptr);
  DocumentContext context;
  context.state = &state_;
  // Asks the node anew at each call, so the result shows whether the kept URL was dropped in
  // between.
  auto href = [&] { return Full(a->GetResolvedUrlAttribute(HTML_ATTRIBUTE_HREF, 0, false, &state_)); };
  auto data = [&] { return Full(object->GetResolvedUrlAttribute(HTML_ATTRIBUTE_DATA, 0, false, &state_)); };
  // Puts the base element's href into effect for the state before either URL is first read.
  ASSERT_EQ(base->OnAttributeChanged(context, HTML_ATTRIBUTE_HREF, 0, false), STATUS_OK);
  EXPECT_EQ(href(), u"http://base.net/b/x.html");
  EXPECT_EQ(data(), u"http://base.net/b/c/m.swf");

  // A new href: the base follows it, read against the document, and what
  // the old base resolved resolves again.
  ASSERT_GE(SetText(base, HTML_ATTRIBUTE_HREF, u"other/"), 0);
  ASSERT_EQ(base->OnAttributeChanged(context, HTML_ATTRIBUTE_HREF, 0, false), STATUS_OK);
  EXPECT_EQ(Full(&state_.GetBaseUrl()), u"http://example.com/dir/other/");
  EXPECT_EQ(href(), u"http://example.com/dir/other/x.html");
  EXPECT_EQ(data(), u"http://example.com/dir/other/c/m.swf");

  // The codebase, then the data itself.
  ASSERT_GE(SetText(object, HTML_ATTRIBUTE_CODEBASE, u"/media/"), 0);
  EXPECT_EQ(data(), u"http://example.com/dir/other/c/m.swf");  // kept until told
  ASSERT_EQ(object->OnAttributeChanged(context, HTML_ATTRIBUTE_CODEBASE, 0, false), STATUS_OK);
  // The codebase starts with a slash, so it replaces the whole path of the base and /dir/other/
  // drops out.
  EXPECT_EQ(data(), u"http://example.com/media/m.swf");
  ASSERT_GE(SetText(object, HTML_ATTRIBUTE_DATA, u"n.swf"), 0);
  ASSERT_EQ(object->OnAttributeChanged(context, HTML_ATTRIBUTE_DATA, 0, false), STATUS_OK);
  EXPECT_EQ(data(), u"http://example.com/media/n.swf");

  // An xml:base on an ancestor reaches its subtree only.
  ASSERT_GE(SetText(div, XML_BASE, u"http://xb.org/p/", XML_NS_INDEX_XML), 0);
  // The namespace index has to go along with the code for the change to be taken as one of
  // xml:base.
  ASSERT_EQ(div->OnAttributeChanged(context, XML_BASE, XML_NS_INDEX_XML, false), STATUS_OK);
  EXPECT_EQ(href(), u"http://xb.org/p/x.html");
  // The object is a sibling of the div and not below it, so its URL stays.
  EXPECT_EQ(data(), u"http://example.com/media/n.swf");

  // Another attribute changes nothing resolved.
  ASSERT_GE(SetText(base, HTML_ATTRIBUTE_TITLE, u"t"), 0);
  ASSERT_EQ(base->OnAttributeChanged(context, HTML_ATTRIBUTE_TITLE, 0, false), STATUS_OK);
  EXPECT_EQ(Full(&state_.GetBaseUrl()), u"http://example.com/dir/other/");

  // The href removed: no base element's URL is left.
  ASSERT_EQ(base->RemoveAttribute(HTML_ATTRIBUTE_HREF, 0, false), 0);
  // The last argument is true for this call alone, which reports a removal; the attribute is
  // already gone by then.
  ASSERT_EQ(base->OnAttributeChanged(context, HTML_ATTRIBUTE_HREF, 0, true), STATUS_OK);
  EXPECT_FALSE(state_.HasBaseHref());
  // The result is the same without the base element, as "/media/" takes only the host from its
  // base.
  EXPECT_EQ(data(), u"http://example.com/media/n.swf");
  ASSERT_GE(SetText(div, XML_BASE, u"", XML_NS_INDEX_XML), 0);
  ASSERT_EQ(div->OnAttributeChanged(context, XML_BASE, XML_NS_INDEX_XML, false), STATUS_OK);
  // An empty xml:base contributes nothing, and with the base element's href gone the document's
  // URL is what remains.
  EXPECT_EQ(href(), u"http://example.com/dir/x.html");
  state_.SetOwner(nullptr);
}

TEST_F(ResolvedUrlsTest, AFormTemplatesRewrittenCodebaseResolvesTheDataAgain) {
  MarkupNode* object = Element(HTML_ELEMENT_OBJECT, {{HTML_ATTRIBUTE_DATA, u"m.swf"}, {HTML_ATTRIBUTE_CODEBASE, u"[i]/"}});
  ASSERT_NE(object, nullptr);
  auto data = [&] { return Full(object->GetResolvedUrlAttribute(HTML_ATTRIBUTE_DATA, 0, false, &state_)); };
  // Resolving first is essential: only a URL that is already kept can show that the substitution
  // dropped it.
  EXPECT_EQ(data(), u"http://example.com/dir/[i]/m.swf");
  // The data text holds no placeholder and does not change; rewriting the codebase beside it has
  // to be enough to resolve it again.
  ASSERT_EQ(object->SubstituteInSubtree(&state_, nullptr, u"[i]", u"7"), STATUS_OK);
  EXPECT_EQ(data(), u"http://example.com/dir/7/m.swf");
}

TEST_F(ResolvedUrlsTest, OutOfMemoryInANewBaseLeavesItForALaterChange) {
  Owner owner;
  owner.url = Url(u"http://example.com/dir/page.html");
  state_.SetOwner(&owner);
  MarkupNode* root = Element(HTML_ELEMENT_HTML, {});
  ASSERT_NE(root, nullptr);
  owner.root = root;
  MarkupNode* base = Element(HTML_ELEMENT_BASE, {}, nullptr, root);
  ASSERT_NE(base, nullptr);
  // Made outside the sweep, so that runs can compare records without building a text.
  const UrlHandle expected = Url(u"http://example.com/new/");
  DocumentContext context;
  context.state = &state_;
  bool failed = false;
  const uint64_t runs = SweepAllocationFailures([&] {
    // Clears what an earlier run may have set, so a base found after success comes from this run.
    state_.SetBaseHref(UrlHandle());
    if (SetText(base, HTML_ATTRIBUTE_HREF, u"../new/") < 0) return;
    const Status status = base->OnAttributeChanged(context, HTML_ATTRIBUTE_HREF, 0, false);
    if (status == STATUS_NO_MEMORY) {
      failed = true;
      return;
    }
    EXPECT_EQ(status, STATUS_OK);
    EXPECT_EQ(state_.GetBaseUrl().Record(), expected.Record());
  });
  EXPECT_GT(runs, 0u);
  // Runs could also end early because SetText failed, so at least one failure must have come from
  // the change handler itself.
  EXPECT_TRUE(failed);
  // Reports the same change again without setting the text anew: the href stored earlier is
  // enough, and "../new/" against /dir/page.html gives /new/.
  ASSERT_EQ(base->OnAttributeChanged(context, HTML_ATTRIBUTE_HREF, 0, false), STATUS_OK);
  EXPECT_EQ(Full(&state_.GetBaseUrl()), u"http://example.com/new/");
  state_.SetOwner(nullptr);
}

TEST_F(ResolvedUrlsTest, AttributeTextIsAsWrittenOrResolvedWhenAsked) {
  state_.SetBaseHref(Url(u"http://base.net/b/"));
  MarkupNode* parent = Element(HTML_ELEMENT_DIV, {}, u"../x/");
  struct Row {
    const char* what;
    int32_t type;
    Attr attr;
    int32_t code;
    // Given in one row only, where the code is 1 and the attribute has to be found as "href".
    const char16_t* name;
    // Asks for the full URL, yet text that is no URL, such as a title or a src on a div, comes
    // back as written.
    bool resolve;
    const char16_t* text;  // "<null>" for none
  } rows[] = {
      {"a href as written", HTML_ELEMENT_A, {HTML_ATTRIBUTE_HREF, u"p.html#f"}, HTML_ATTRIBUTE_HREF, nullptr, false,
       u"p.html#f"},
      {"a href resolved", HTML_ELEMENT_A, {HTML_ATTRIBUTE_HREF, u"p.html#f"}, HTML_ATTRIBUTE_HREF, nullptr, true,
       u"http://base.net/x/p.html#f"},
      {"found by name", HTML_ELEMENT_A, {HTML_ATTRIBUTE_HREF, u"p.html"}, 1, u"href", true,
       u"http://base.net/x/p.html"},
      {"cite of q", HTML_ELEMENT_Q, {HTML_ATTRIBUTE_CITE, u"s.html"}, HTML_ATTRIBUTE_CITE, nullptr, true,
       u"http://base.net/x/s.html"},
      {"a src where no URL is resolved", HTML_ELEMENT_DIV, {HTML_ATTRIBUTE_SRC, u"s.png"}, HTML_ATTRIBUTE_SRC,
       nullptr, true, u"s.png"},
      {"a title is no URL", HTML_ELEMENT_A, {HTML_ATTRIBUTE_TITLE, u"t.html"}, HTML_ATTRIBUTE_TITLE, nullptr, true,
       u"t.html"},
      {"an empty link names its base", HTML_ELEMENT_A, {HTML_ATTRIBUTE_HREF, u""}, HTML_ATTRIBUTE_HREF, nullptr,
       true, u"http://base.net/x/"},
      {"an empty image source is no URL", HTML_ELEMENT_IMG, {HTML_ATTRIBUTE_SRC, u""}, HTML_ATTRIBUTE_SRC, nullptr,
       true, u"<null>"},
      {"percent width", HTML_ELEMENT_TD, {HTML_ATTRIBUTE_WIDTH, u"50%"}, HTML_ATTRIBUTE_WIDTH, nullptr, true,
       u"50%"},
      {"absent", HTML_ELEMENT_A, {HTML_ATTRIBUTE_TITLE, u"t"}, HTML_ATTRIBUTE_HREF, nullptr, true, u"<null>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MarkupNode* node = Element(row.type, {row.attr}, nullptr, parent);
    ASSERT_NE(node, nullptr);
    // Declared outside the call because the returned text may lie in it and is read on the next
    // line.
    TextBuffer buffer;
    const uni_char* text = node->GetAttributeAsText(&state_, row.code, row.name, 0, &buffer, row.resolve);
    EXPECT_EQ(text ? std::u16string(text) : u"<null>", row.text);
  }
  // Outside HTML a value reads without its keywords.
  const uni_char* xml = parent->GetAttributeAsText(&state_, XML_BASE, nullptr, XML_NS_INDEX_XML, nullptr, true);
  EXPECT_EQ(xml ? std::u16string(xml) : u"<null>", u"../x/");
}

TEST_F(ResolvedUrlsTest, OutOfMemoryAnswersNullAndALaterCallResolves) {
  std::vector<MarkupNode*> unresolved;
  // Room up front, so that noting an unresolved object does not allocate inside the sweep.
  unresolved.reserve(1000);
  const UrlHandle expected = Url(u"http://xb.org/p/c/m.swf");
  // The attribute lists are built before the sweep, since a braced list in the body would allocate
  // a vector in each run.
  const std::vector<Attr> none;
  const std::vector<Attr> codebase = {{HTML_ATTRIBUTE_CODEBASE, u"c/"}};
  uint64_t runs = SweepAllocationFailures([&] {
    MarkupNode* parent = Element(HTML_ELEMENT_DIV, none, u"http://xb.org/p/");
    // Checked here because Element() takes a null parent as a request for a root, which would lack
    // the xml:base.
    MarkupNode* object = parent ? Element(HTML_ELEMENT_OBJECT, codebase, nullptr, parent) : nullptr;
    // Returning early leaks nothing: a parent that was made is in made_ and is deleted in TearDown
    // with its child.
    if (!object || SetText(object, HTML_ATTRIBUTE_DATA, u"m.swf") < 0) return;
    const UrlHandle* url = object->GetResolvedUrlAttribute(HTML_ATTRIBUTE_DATA, 0, false, &state_);
    // Under failure a null result is accepted, but a handle that is returned must name the right
    // URL; an empty or partly based one fails the comparison.
    if (url)
      EXPECT_EQ(url->Record(), expected.Record());
    else
      unresolved.push_back(object);
  });
  EXPECT_GT(runs, 0u);
  // Makes sure that the loop below has something to check.
  EXPECT_FALSE(unresolved.empty());
  // With memory available again each of these must resolve, so a failed attempt may not be
  // remembered as the attribute's answer.
  for (MarkupNode* object : unresolved)
    EXPECT_EQ(Full(object->GetResolvedUrlAttribute(HTML_ATTRIBUTE_DATA, 0, false, &state_)),
              u"http://xb.org/p/c/m.swf");
}

}  // namespace
