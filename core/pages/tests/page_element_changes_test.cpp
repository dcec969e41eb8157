// Attribute changes made through the tree's setting service on a shown page
// (as a script's or the host's edit would make them) reach the page: an
// iframe's new source opens in its frame, an image's new source loads as
// the page's inline load, and a renamed radio button moves to its new
// group.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/doctree/loads/inline_load_record.h"
#include "core/doctree/loads/inline_url_record.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/forms/radio_group.h"
#include "core/pages/document/page_document.h"
#include "core/pages/forms/page_form_document.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/frames/page_inline_frames.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/pages/testing/window_pages_fixture.h"
#include "core/pages/tests/page_display_doubles.h"
#include "core/security/origin/origin_checker.h"
#include "core/url/resource/url_resource.h"

namespace {

class PageElementChangesTest : public WindowPagesFixture {
 protected:
  // The change as the page's own edits make it: the context of the shown
  // markup document.
  Status SetText(PageDocument* page, MarkupNode* element, int32_t code, const char16_t* text) {
    DocumentContext context;
    DocumentContext::InitFromMarkupDocument(&context, page->GetMarkupDocument());
    return element->SetAttributeTextFromScript(context, code, nullptr, 0, text);
  }
  struct ShownFrame {
    PageDocument* page = nullptr;
    MarkupNode* iframe = nullptr;
    FrameNode* frame = nullptr;
  };
  // Opens the page, lays it out and finds the frame of its iframe "f"; the
  // frame is null when any step fails.
  ShownFrame OpenFrame(const char* path) {
    ShownFrame shown;
    Open(path);
    shown.page = manager_->CurrentPage();
    if (!shown.page || !shown.page->IsShown() || shown.page->Reflow(true, false, false) != 0) {
      ADD_FAILURE() << "the page at " << path << " is not shown and laid out";
      return shown;
    }
    shown.iframe = ById(shown.page, u"f");
    if (shown.iframe) shown.frame = shown.page->GetInlineFrames()->FindFrame(shown.iframe);
    if (!shown.frame) ADD_FAILURE() << "no frame for the iframe";
    return shown;
  }
  static bool HasImageLoad(PageDocument* page, const UrlHandle& url, MarkupNode* element) {
    InlineUrlRecord* record = page->InlineWork().FindInlineUrlRecord(url.Record(), true);
    if (!record) return false;
    for (InlineLoadRecord* load = record->Loads().FirstRecord(); load;
         load = static_cast<InlineLoadRecord*>(load->Next()))
      if (load->Element() == element) return true;
    return false;
  }
};

TEST_F(PageElementChangesTest, TheShownPageFollowsChangedSources) {
  ASSERT_TRUE(Serve({{"outer.html",
                      "<html><body><iframe id=f src=\"/inner.html\" width=100 height=50></iframe>"
                      "<img id=i src=\"/one.gif\"></body></html>"},
                     {"inner.html", "<html><body><p>inner</p></body></html>"},
                     {"other.html", "<html><body><p>other</p></body></html>"},
                     {"one.gif", "GIF89a-one"},
                     {"two.gif", "GIF89a-two"}}))
      << nginx_.Error();
  const ShownFrame shown = OpenFrame("/outer.html");
  ASSERT_NE(shown.frame, nullptr);
  PageDocument* page = shown.page;
  MarkupNode* iframe = shown.iframe;
  FrameNode* frame = shown.frame;
  MarkupNode* img = ById(page, u"i");
  ASSERT_NE(img, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return page->IsLoadComplete(); }));
  ASSERT_NE(frame->GetPageDocument(), nullptr);
  ASSERT_EQ(frame->GetPageDocument()->GetUrl().Record(), Url("/inner.html").Record());

  // The image's load starts with the change itself, before any layout.
  const UrlHandle two = Url("/two.gif");
  ASSERT_FALSE(HasImageLoad(page, two, img));
  ASSERT_EQ(SetText(page, img, HTML_ATTRIBUTE_SRC, u"/two.gif"), STATUS_OK);
  EXPECT_TRUE(HasImageLoad(page, two, img));
  ASSERT_EQ(SetText(page, iframe, HTML_ATTRIBUTE_SRC, u"/other.html"), STATUS_OK);

  ASSERT_TRUE(PumpUntil([&] {
    PageDocument* inner = frame->GetPageDocument();
    return inner && inner->GetUrl().Record() == Url("/other.html").Record() &&
           inner->IsLoadComplete();
  }));
  EXPECT_EQ(page->GetInlineFrames()->FindFrame(iframe), frame);
  ASSERT_TRUE(
      PumpUntil([&] { return two.GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADED; }));
  EXPECT_TRUE(HasImageLoad(page, two, img));
}

// Links that target the frame by name find it under its new name.
TEST_F(PageElementChangesTest, AFrameTakesItsElementsNewNameAndResizing) {
  ASSERT_TRUE(Serve({{"outer.html",
                      "<html><body><iframe id=f name=old src=\"/inner.html\"></iframe>"
                      "</body></html>"},
                     {"inner.html", "<html><body><p>inner</p></body></html>"}}))
      << nginx_.Error();
  const ShownFrame shown = OpenFrame("/outer.html");
  ASSERT_NE(shown.frame, nullptr);
  PageDocument* page = shown.page;
  MarkupNode* iframe = shown.iframe;
  FrameNode* frame = shown.frame;
  ASSERT_EQ(std::u16string(frame->GetName().CStr()), u"old");

  ASSERT_EQ(SetText(page, iframe, HTML_ATTRIBUTE_NAME, u"new"), STATUS_OK);
  EXPECT_EQ(std::u16string(frame->GetName().CStr()), u"new");
  ASSERT_EQ(SetText(page, iframe, HTML_ATTRIBUTE_NORESIZE, u""), STATUS_OK);
  EXPECT_NE(frame->GetFlags() & FrameNode::FLAG_NO_RESIZE, 0u);
  DocumentContext context;
  DocumentContext::InitFromMarkupDocument(&context, page->GetMarkupDocument());
  ASSERT_EQ(iframe->SetAttributeFromScript(context, HTML_ATTRIBUTE_NORESIZE, nullptr, 0, false),
            STATUS_OK);
  EXPECT_EQ(frame->GetFlags() & FrameNode::FLAG_NO_RESIZE, 0u);
}

// The frame's page sets its body off by the frame's margins, before and
// after a script changes them; its other settings stay.
TEST_F(PageElementChangesTest, AFramesPageFollowsTheFramesNewMargins) {
  ASSERT_TRUE(Serve({{"outer.html",
                      "<html><body><iframe id=f src=\"/inner.html\" frameborder=0 width=200 "
                      "height=100></iframe></body></html>"},
                     {"inner.html",
                      "<html><head><style>html, body, div { display: block }</style></head>"
                      "<body><div id=d>inner</div></body></html>"}}))
      << nginx_.Error();
  const ShownFrame shown = OpenFrame("/outer.html");
  ASSERT_NE(shown.frame, nullptr);
  PageDocument* page = shown.page;
  MarkupNode* iframe = shown.iframe;
  FrameNode* frame = shown.frame;
  ASSERT_TRUE(PumpUntil([&] {
    PageDocument* inner = frame->GetPageDocument();
    return inner && inner->IsLoadComplete();
  }));
  PageDocument* inner = frame->GetPageDocument();
  auto* hosts = dynamic_cast<PageLayoutHosts*>(inner->GetLayoutHost());
  ASSERT_NE(hosts, nullptr);
  auto div_at = [&] {
    EXPECT_GE(inner->Reflow(true, false, false), 0);
    int32_t left = -1, top = -1, right = -1, bottom = -1;
    EXPECT_TRUE(hosts->RestyleOf()->GetBorderRect(ById(inner, u"d"), &left, &top, &right, &bottom));
    return std::pair(left, top);
  };
  EXPECT_EQ(div_at(), std::pair(5, 5));
  const auto settings = [&] {
    return std::tuple(frame->GetWidth(), frame->GetHeight(), frame->GetBorderWidth(),
                      frame->GetFlags() & (FrameNode::FLAG_BORDER | FrameNode::FLAG_NO_RESIZE));
  };
  const auto before = settings();

  ASSERT_EQ(SetText(page, iframe, HTML_ATTRIBUTE_MARGINWIDTH, u"20"), STATUS_OK);
  EXPECT_EQ(frame->GetMarginWidth(), 20);
  EXPECT_EQ(div_at(), std::pair(20, 5));
  ASSERT_EQ(SetText(page, iframe, HTML_ATTRIBUTE_MARGINHEIGHT, u"0"), STATUS_OK);
  EXPECT_EQ(div_at(), std::pair(20, 1)) << "a margin of 0 counts as 1";
  EXPECT_EQ(settings(), before) << "size, border and resizing stay";
}

// With images off a new source starts no load: the page shows none.
TEST_F(PageElementChangesTest, ANewSourceLoadsNothingWhileImagesAreOff) {
  ASSERT_TRUE(Serve({{"image.html", "<html><body><img id=i src=\"/one.gif\"></body></html>"},
                     {"one.gif", "GIF89a-one"},
                     {"two.gif", "GIF89a-two"}}))
      << nginx_.Error();
  window_->SetImageMode(1);
  Open("/image.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  MarkupNode* img = ById(page, u"i");
  ASSERT_NE(img, nullptr);
  ASSERT_EQ(SetText(page, img, HTML_ATTRIBUTE_SRC, u"/two.gif"), STATUS_OK);
  EXPECT_FALSE(HasImageLoad(page, Url("/two.gif"), img));
}

// Renamed and retyped radio buttons leave their group for the one their
// new name says; a button made a check box belongs to none.
TEST_F(PageElementChangesTest, RadioButtonsFollowTheirNewNames) {
  ASSERT_TRUE(Serve({{"form.html",
                      "<html><body><form><input type=radio id=a name=x checked>"
                      "<input type=radio id=b name=x><input type=radio id=c name=x>"
                      "</form></body></html>"}}))
      << nginx_.Error();
  Open("/form.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  PageFormDocument* forms = page->GetFormDocument();
  ASSERT_NE(forms, nullptr);
  RadioGroupRegistry* groups = forms->GetRadioGroups();
  ASSERT_NE(groups, nullptr);
  // The name of the group that holds the button as a member.
  auto group_name = [&](const char16_t* id) -> std::u16string {
    MarkupNode* radio = ById(page, id);
    for (const char16_t* name : {u"x", u"y"}) {
      RadioGroupTable* table = groups->FindTableFor(forms, radio, false);
      RadioGroup* group = table ? table->FindOrAddGroup(name, false) : nullptr;
      if (!group) continue;
      for (MarkupNode* member : group->Members())
        if (member == radio) return name;
    }
    return u"<none>";
  };
  ASSERT_EQ(group_name(u"b"), u"x");

  ASSERT_EQ(SetText(page, ById(page, u"b"), HTML_ATTRIBUTE_NAME, u"y"), STATUS_OK);
  EXPECT_EQ(group_name(u"b"), u"y");
  EXPECT_EQ(group_name(u"a"), u"x");
  ASSERT_EQ(SetText(page, ById(page, u"c"), HTML_ATTRIBUTE_TYPE, u"checkbox"), STATUS_OK);
  EXPECT_EQ(group_name(u"c"), u"<none>");
  RadioGroup* x = groups->FindGroupOf(forms, ById(page, u"a"));
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->Members().GetCount(), 1);
}

// A control a script disables while it handles the user's input is noted
// on the page; other events, or enabling, leave the page's flag alone.
TEST_F(PageElementChangesTest, AControlDisabledDuringAnInputEventIsNoted) {
  ASSERT_TRUE(Serve({{"form.html",
                      "<html><body><form><input id=i><button id=b>b</button>"
                      "</form></body></html>"}}))
      << nginx_.Error();
  Open("/form.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  std::vector<std::string> log;
  ScriptsDouble scripts("page", &log);
  PageScripts* own = page->GetPageScripts();
  page->SetPageScripts(&scripts);
  const struct {
    int32_t event_class;
    int32_t type;
    const char16_t* id;
    bool disable;
    bool noted;
  } rows[] = {
      {0, 0, u"i", true, false},  {3, 7, u"i", true, true},   {3, 25, u"b", true, true},
      {3, 20, u"i", true, true},  {3, 10, u"i", true, false}, {2, 7, u"b", true, false},
      {3, 8, u"i", false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.event_class) + "/" + std::to_string(row.type));
    page->SetControlDisabledDuringInput(false);
    MarkupNode* control = ById(page, row.id);
    ASSERT_NE(control, nullptr);
    // From the other state, so the change is one.
    DocumentContext context;
    DocumentContext::InitFromMarkupDocument(&context, page->GetMarkupDocument());
    scripts.running_event_class = 0;
    ASSERT_EQ(
        control->SetAttributeFromScript(context, HTML_ATTRIBUTE_DISABLED, nullptr, 0, !row.disable),
        STATUS_OK);
    page->SetControlDisabledDuringInput(false);
    scripts.running_event_class = row.event_class;
    scripts.running_event_type = row.type;
    ASSERT_EQ(
        control->SetAttributeFromScript(context, HTML_ATTRIBUTE_DISABLED, nullptr, 0, row.disable),
        STATUS_OK);
    EXPECT_EQ(page->HasControlDisabledDuringInput(), row.noted);
  }
  page->SetPageScripts(own);
}

// A link's charset goes on its URL only within the page's origin, both as
// the page is built and when a script sets it later.
class PageLinkCharsetTest : public PageElementChangesTest {
 protected:
  Status InstallMoreModules() override {
    return g_core.InstallModule(OriginChecker::SLOT, &origins_);
  }
  std::string UrlCharset(PageDocument* page, const char16_t* id) {
    MarkupNode* element = ById(page, id);
    EXPECT_NE(element, nullptr);
    if (!element) return "<none>";
    const UrlHandle* url = element->GetResolvedUrlAttribute(HTML_ATTRIBUTE_HREF, 0, false,
                                                            page->GetMarkupDocument()->State());
    EXPECT_NE(url, nullptr);
    ByteString text;
    if (url) {
      EXPECT_EQ(url->CopyStringAttribute(URL_STR_LOAD_CHARSET, &text), STATUS_OK);
    }
    return text.CStr() ? text.CStr() : "";
  }
  OriginChecker origins_;
};

TEST_F(PageLinkCharsetTest, ALinksCharsetIsKeptOnlyForItsOwnOrigin) {
  ASSERT_TRUE(Serve({{"links.html",
                      "<html><head><link id=own rel=next href=/next.html charset=koi8-r>"
                      "<link id=far rel=next href=http://other.example/next.html charset=koi8-r>"
                      "<link id=own2 rel=prev href=/prev.html>"
                      "<link id=far2 rel=prev href=http://other.example/prev.html>"
                      "</head><body><a id=a href=/a.html charset=gbk>a</a></body></html>"}}))
      << nginx_.Error();
  Open("/links.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(UrlCharset(page, u"own"), "koi8-r");
  EXPECT_EQ(UrlCharset(page, u"a"), "gbk");
  EXPECT_EQ(UrlCharset(page, u"far"), "");

  const struct {
    const char16_t* id;
    const char16_t* charset;
    const char* kept;
  } rows[] = {
      {u"own2", u"shift_jis", "shift_jis"},
      {u"own2", u"utf-7", "shift_jis"},
      {u"far2", u"shift_jis", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.kept));
    ASSERT_EQ(SetText(page, ById(page, row.id), HTML_ATTRIBUTE_CHARSET, row.charset), STATUS_OK);
    EXPECT_EQ(UrlCharset(page, row.id), row.kept);
  }
}

}  // namespace
