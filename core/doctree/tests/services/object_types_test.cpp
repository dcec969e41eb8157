// How an object element is shown, from its attributes, its params and what
// is known of its data, and the params it is read from.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/strings/text_buffer.h"
#include "core/doctree/hooks/object_type_host.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/testing/layout_node_double.h"
#include "core/doctree/testing/quiet_page_view.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/document_page_doubles.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"
#include "core/xml/xml_ns_registry.h"

namespace {

std::string Narrow(const uni_char* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}

// The MIME handler list of a page with a plug-in for one type and an
// HTML handler for another.
class HostDouble final : public ObjectTypeHost {
 public:
  bool IsPluginType(std::u16string_view mime) override { return mime == u"application/x-shock"; }
  int32_t HandlerContentCode(std::u16string_view mime) override {
    return mime == u"text/x-page" ? 0 : -1;
  }
  bool ShowsSvgAsFrame() override { return svg_frames; }
  std::u16string_view AppletClassId() override { return u"clsid:8AD9C840"; }
  bool svg_frames = false;
};

class ObjectTypesTest : public doctree_test::DoctreeUrlFixture {
 protected:
  void Load(const std::u16string& markup) {
    page_ = std::make_unique<document_test::KindPage>(CONTENT_HTML);
    page_->Load(markup, {});
  }
  MarkupNode* ById(const char* id) {
    for (TreeNode* walk = page_->document.Root(); walk; walk = walk->Next()) {
      auto* node = static_cast<MarkupNode*>(walk);
      if (node->IsElement() && Narrow(node->GetIdValue()) == id) return node;
    }
    ADD_FAILURE() << id;
    return nullptr;
  }
  UrlHandle Data(const char16_t* name, int32_t load_state, int32_t content, const char* mime) {
    UrlHandle url;
    EXPECT_EQ(UrlModule::Current()->Facade()->GetUrl(&url, name), STATUS_OK);
    EXPECT_EQ(url.SetIntAttribute(URL_INT_LOAD_STATE, load_state), STATUS_OK);
    if (content >= 0) {
      EXPECT_EQ(url.SetIntAttribute(URL_INT_CONTENT_CODE, content), STATUS_OK);
    }
    if (mime) {
      EXPECT_EQ(url.SetStringAttribute(URL_STR_MIME_TYPE, mime), STATUS_OK);
    }
    return url;
  }
  void TearDown() override {
    page_.reset();
    DoctreeUrlFixture::TearDown();
  }

  HostDouble host_;
  std::unique_ptr<document_test::KindPage> page_;
};

TEST_F(ObjectTypesTest, ParamsAreReadBelowTheElementButNotInNestedObjects) {
  Load(
      u"<object id=o><param name=Codetype value=ct1><param name=other value=x>"
      u"<object id=inner><param name=type value=nested><param name=SRC value=inner.swf></object>"
      u"<param name=Movie value=m.swf><param name=TYPE value=t1><param name=codetype value=ct2>"
      u"</object><object id=none><param name=other value=y></object>");
  MarkupNode* outer = ById("o");
  ASSERT_NE(outer, nullptr);
  TextBuffer movie;
  EXPECT_EQ(Narrow(outer->GetParamMovieSource(&movie)), "m.swf");
  const uni_char* code_type = nullptr;
  TextBuffer type_buffer, code_buffer;
  EXPECT_EQ(Narrow(outer->FindParamType(&code_type, &type_buffer, &code_buffer)), "t1");
  EXPECT_EQ(Narrow(code_type), "ct1");
  EXPECT_EQ(outer->CountParams(), 5);
  EXPECT_EQ(ById("inner")->CountParams(), 2);
  MarkupNode* none = ById("none");
  EXPECT_EQ(none->GetParamMovieSource(&movie), nullptr);
  code_type = nullptr;
  EXPECT_EQ(none->FindParamType(&code_type, &type_buffer, &code_buffer), nullptr);
  EXPECT_EQ(code_type, nullptr);
  // Collected after what the arrays already hold, nested ones passed over.
  Load(
      u"<object id=c><param name=a value=1><param value=unnamed><param name=b>"
      u"<object><param name=nested value=n></object><param name=A value=3></object>");
  MarkupNode* collecting = ById("c");
  ASSERT_NE(collecting, nullptr);
  const uni_char* names[6] = {u"kept"};
  const uni_char* values[6] = {u"k"};
  int32_t count = 1;
  ASSERT_LE(count + collecting->CountParams(), 6);
  collecting->CollectParams(names, values, &count);
  std::vector<std::string> pairs;
  for (int32_t i = 0; i < count; ++i) pairs.push_back(Narrow(names[i]) + "=" + Narrow(values[i]));
  EXPECT_EQ(pairs, (std::vector<std::string>{"kept=k", "a=1", "b=", "A=3"}));
}

TEST_F(ObjectTypesTest, AParsedObjectIsShownByItsTypeAndData) {
  Load(
      u"<object id=shock type=application/x-shock></object>"
      u"<object id=typeless></object>"
      u"<object id=with_embed type=application/x-shock><embed></object>"
      u"<object id=param_type><param name=type value=application/x-shock></object>"
      u"<object id=java classid='java:Applet.class'></object>"
      u"<object id=control classid='CLSID:8ad9c840'></object>"
      u"<object id=unknown type=text/x-unknown></object>");
  const UrlHandle none;
  struct Row {
    const char* id;
    UrlHandle data;
    int32_t answer;
    int32_t kind;
  } rows[] = {
      // Without data a plug-in's type is an embed; an embed inside or no
      // type keeps the object, as does a type no plug-in shows.
      {"shock", none, 3, HTML_ELEMENT_EMBED},
      {"param_type", none, 3, HTML_ELEMENT_EMBED},
      {"with_embed", none, 3, HTML_ELEMENT_OBJECT},
      {"typeless", none, 3, HTML_ELEMENT_OBJECT},
      {"unknown", none, 3, HTML_ELEMENT_OBJECT},
      // Java never runs: its class id is an object like any other.
      {"java", none, 3, HTML_ELEMENT_OBJECT},
      {"control", none, 3, HTML_ELEMENT_IFRAME},
      // With data: HTML in a frame, failed data the fallback, data not
      // loaded yet undecided, images and plug-in data by their codes.
      {"typeless", Data(u"http://a.test/p.html", URL_LOAD_STATE_LOADED, CONTENT_HTML, "text/html"),
       3, HTML_ELEMENT_IFRAME},
      {"typeless", Data(u"http://a.test/f.html", URL_LOAD_STATE_FAILED, CONTENT_HTML, nullptr), 3,
       HTML_ELEMENT_OBJECT},
      {"typeless", Data(u"http://a.test/later", URL_LOAD_STATE_UNLOADED, -1, nullptr), 2,
       HTML_ELEMENT_OBJECT},
      {"typeless", Data(u"http://a.test/i.png", URL_LOAD_STATE_LOADED, 9, "image/png"), 3,
       HTML_ELEMENT_IMG},
      {"unknown",
       Data(u"http://a.test/s.swf", URL_LOAD_STATE_LOADED, CONTENT_UNDETERMINED,
            "application/x-shock"),
       3, HTML_ELEMENT_EMBED},
      // A type only the handler list knows: its handler's content code.
      {"unknown",
       Data(u"http://a.test/x", URL_LOAD_STATE_LOADED, CONTENT_UNDETERMINED, "text/x-page"), 3,
       HTML_ELEMENT_IFRAME},
      {"unknown", Data(u"http://a.test/y", URL_LOAD_STATE_LOADED, CONTENT_UNDETERMINED, nullptr), 3,
       HTML_ELEMENT_OBJECT},
      {"typeless", Data(u"tv:red", URL_LOAD_STATE_LOADED, -1, nullptr), 3, HTML_ELEMENT_IMG},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.id) + " " + std::to_string(&row - rows));
    MarkupNode* element = ById(row.id);
    ASSERT_NE(element, nullptr);
    ASSERT_TRUE(element->IsClosed());
    int32_t kind = -1;
    EXPECT_EQ(element->ResolveObjectType(row.data, &kind, true, &host_), row.answer);
    EXPECT_EQ(kind, row.kind);
  }
  // SVG data is a frame only where the page shows SVG so.
  const UrlHandle svg = Data(u"http://a.test/d.svg", URL_LOAD_STATE_LOADED, 2, "image/svg+xml");
  int32_t kind = -1;
  EXPECT_EQ(ById("typeless")->ResolveObjectType(svg, &kind, true, &host_), 3);
  EXPECT_EQ(kind, HTML_ELEMENT_OBJECT);
  host_.svg_frames = true;
  EXPECT_EQ(ById("typeless")->ResolveObjectType(svg, &kind, true, &host_), 3);
  EXPECT_EQ(kind, HTML_ELEMENT_IFRAME);
}

// An object still being parsed waits for its type, its data and a
// plug-in's data; once it may not wait, it decides.
TEST_F(ObjectTypesTest, AnOpenObjectWaitsUntilItMayNot) {
  MarkupNode* object = Element(HTML_ELEMENT_OBJECT, XML_NS_INDEX_HTML);
  ASSERT_NE(object, nullptr);
  ASSERT_FALSE(object->IsClosed());
  const UrlHandle none;
  int32_t kind = -1;
  EXPECT_EQ(object->ResolveObjectType(none, &kind, true, &host_), 2);
  EXPECT_EQ(kind, HTML_ELEMENT_OBJECT);
  EXPECT_EQ(object->ResolveObjectType(none, &kind, false, &host_), 3);
  ASSERT_GE(object->SetAttribute(HTML_ATTRIBUTE_TYPE, ATTR_STRING,
                                 reinterpret_cast<uintptr_t>(u"application/x-shock"), false, 0,
                                 false, false, false, true, false),
            0);
  // A type without data still waits for the data.
  EXPECT_EQ(object->ResolveObjectType(none, &kind, true, &host_), 2);
  const UrlHandle shock = Data(u"http://a.test/m.swf", URL_LOAD_STATE_LOADED, CONTENT_UNDETERMINED,
                               "application/x-shock");
  EXPECT_EQ(object->ResolveObjectType(shock, &kind, true, &host_), 2);
  EXPECT_EQ(kind, HTML_ELEMENT_EMBED);
  EXPECT_EQ(object->ResolveObjectType(shock, &kind, false, &host_), 3);
  EXPECT_EQ(kind, HTML_ELEMENT_EMBED);
  // The maker's control class id waits to be a frame.
  ASSERT_GE(object->SetAttribute(HTML_ATTRIBUTE_CLASSID, ATTR_STRING,
                                 reinterpret_cast<uintptr_t>(u"clsid:8ad9C840"), false, 0, false,
                                 false, false, true, false),
            0);
  EXPECT_EQ(object->ResolveObjectType(shock, &kind, true, &host_), 2);
  EXPECT_EQ(kind, HTML_ELEMENT_IFRAME);
  MarkupNode::DeleteSubtree(object);
}

// A box answering the plug-in setting's queries as set.
class SettingBox final : public LayoutNodeDouble {
 public:
  explicit SettingBox(MarkupNode* element) : LayoutNodeDouble(element) {}
  bool DependsOnDocument() const noexcept override { return depends; }
  bool ShowsInlineDocument() const noexcept override { return inline_document; }
  bool HasBackgroundImage() const noexcept override { return background; }
  bool IsPluginContent() const noexcept override { return plugin; }
  bool IsImageContent() const noexcept override { return image; }
  bool depends = false, inline_document = false, background = false, plugin = false, image = false;
};

// The page told of each box marked dirty, by id.
class MarkedPage final : public doctree_testing::QuietPageView {
 public:
  void TellBoxDirty(MarkupNode* element) override {
    if (element->GetIdValue()) told += Narrow(element->GetIdValue()) + " ";
  }
  std::string told;
};

class PluginSettingTest : public ObjectTypesTest {
 protected:
  void TearDown() override {
    for (auto& box : boxes_) box->GetElement()->SetLayoutBox(nullptr);
    boxes_.clear();
    ObjectTypesTest::TearDown();
  }
  SettingBox* Box(const char* id) {
    MarkupNode* element = ById(id);
    boxes_.push_back(std::unique_ptr<SettingBox>(new (std::nothrow) SettingBox(element)));
    element->SetLayoutBox(boxes_.back().get());
    return boxes_.back().get();
  }
  // The ids of the elements now marked for a new structure.
  std::string Structural() {
    std::string out;
    for (TreeNode* walk = page_->document.Root(); walk; walk = walk->Next()) {
      auto* node = static_cast<MarkupNode*>(walk);
      if (node->IsElement() && node->GetIdValue() &&
          node->HasState(MarkupNode::STATE_STRUCTURE_DIRTY))
        out += Narrow(node->GetIdValue()) + " ";
    }
    return out;
  }
  void Clear() {
    for (TreeNode* walk = page_->document.Root(); walk; walk = walk->Next())
      static_cast<MarkupNode*>(walk)->SetState(MarkupNode::STATE_STRUCTURE_DIRTY |
                                                   MarkupNode::STATE_BOX_DIRTY |
                                                   MarkupNode::STATE_BOX_TOLD,
                                               false);
    marked_.told.clear();
  }
  MarkedPage marked_;
  std::vector<std::unique_ptr<SettingBox>> boxes_;
};

TEST_F(PluginSettingTest, EachBoxIsMarkedAsWhatItShowsNeeds) {
  Load(
      u"<div id=bg><span id=plain>t</span><img id=map usemap=#m>"
      u"<span id=nobox><b id=below>u</b></span></div>"
      u"<object id=dep></object><embed id=emb src=http://a.test/a.svg><div id=host><svg id=svg></svg></div>"
      u"<object id=frame></object>");
  MarkupDocState* state = page_->document.State();
  // Boxes that show nothing of the document: the background image is
  // laid out again, a map's image built again, and the subtree visited
  // but below a node without a box.
  Box("bg")->background = true;
  Box("plain");
  Box("map");
  Box("below")->background = true;
  // The parse left every element marked; a laid-out page has none.
  Clear();
  ById("bg")->InvalidateForPluginSetting(&marked_, state, true, nullptr, &host_);
  EXPECT_EQ(marked_.told, "bg ");
  EXPECT_EQ(Structural(), "map ");
  Clear();
  // An object whose box depends on the document: built again without
  // plug-ins, laid out again with them.
  Box("dep")->depends = true;
  ById("dep")->InvalidateForPluginSetting(&marked_, state, false, nullptr, &host_);
  EXPECT_EQ(Structural(), "dep ");
  Clear();
  ById("dep")->InvalidateForPluginSetting(&marked_, state, true, nullptr, &host_);
  EXPECT_EQ(Structural(), "");
  EXPECT_EQ(marked_.told, "dep ");
  Clear();
  // A plug-in showing an SVG image is built again as a frame.
  SettingBox* embed = Box("emb");
  embed->depends = embed->plugin = true;
  const UrlHandle* src = ById("emb")->GetEmbedSrc(state);
  ASSERT_NE(src, nullptr);
  ASSERT_EQ(UrlHandle(*src).SetIntAttribute(URL_INT_CONTENT_CODE, 2), STATUS_OK);
  ById("emb")->InvalidateForPluginSetting(&marked_, state, true, nullptr, &host_);
  EXPECT_EQ(Structural(), "emb ");
  Clear();
  // An svg showing its own document, plug-ins off: the object element of
  // the frame that shows this document is built again.
  // (The page's parser makes no SVG elements: the element is made one.)
  ById("svg")->SetType(SVG_ELEMENT_SVG);
  ById("svg")->SetNamespaceIndex(XML_NS_INDEX_SVG);
  Box("svg")->inline_document = true;
  ById("svg")->InvalidateForPluginSetting(&marked_, state, false, ById("frame"), &host_);
  EXPECT_EQ(Structural(), "frame ");
  EXPECT_EQ(marked_.told, "");
}

}  // namespace
