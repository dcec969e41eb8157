// Object elements on a shown page are shown as what their data is: a page
// in a frame of its own, and data that could not be had as the object's
// fallback content. No type is a plug-in's while the page has no plug-in
// host.
#include "core/pages/document/page_object_types.h"

#include <gtest/gtest.h>

#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/pages/document/page_document.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/frames/page_inline_frames.h"
#include "core/pages/mime/mime_handler_module.h"
#include "core/pages/reflow/page_tree_layout.h"
#include "core/pages/testing/window_pages_fixture.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"

namespace {

class PageObjectTypesTest : public WindowPagesFixture {
 protected:
  Status InstallMoreModules() override {
    return g_core.InstallModule(MimeHandlerModule::SLOT, &handlers_);
  }

  MimeHandlerModule handlers_;
};

// Layout asks once the data is in (the object's structure laid out
// again): a page shows in a frame of its own, data that could not be had
// gives the fallback content, and without the page's answer an object has
// no box at all.
TEST_F(PageObjectTypesTest, AnObjectShowsWhatItsDataIs) {
  ASSERT_TRUE(Serve({{"objects.html",
                      "<html><body>"
                      "<object id=page data=\"/inner.html\" width=100 height=50></object>"
                      "<object id=missing data=\"/none.html\"><p id=fallback>fallback</p></object>"
                      "</body></html>"},
                     {"inner.html", "<html><body><p>inner</p></body></html>"}}))
      << nginx_.Error();
  Open("/objects.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  MarkupNode* inner = ById(page, u"page");
  MarkupNode* missing = ById(page, u"missing");
  ASSERT_NE(inner, nullptr);
  ASSERT_NE(missing, nullptr);
  ASSERT_TRUE(PumpUntil([&] {
    return Url("/inner.html").GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADED &&
           Url("/none.html").GetIntAttribute(URL_INT_HTTP_STATUS, true) == 404;
  }));
  PageDocumentView* tree = page->GetLayoutHost()->TreeView();
  ASSERT_NE(tree, nullptr);
  inner->MarkStructureDirty(tree, 0);
  missing->MarkStructureDirty(tree, 0);
  ASSERT_EQ(page->Reflow(true, true, false), 0);

  FrameNode* frame = page->GetInlineFrames()->FindFrame(inner);
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(PumpUntil([&] {
    PageDocument* shown = frame->GetPageDocument();
    return shown && shown->GetUrl().Record() == Url("/inner.html").Record() &&
           shown->IsLoadComplete();
  }));
  ASSERT_NE(missing->GetLayoutBox(), nullptr);
  MarkupNode* fallback = ById(page, u"fallback");
  ASSERT_NE(fallback, nullptr);
  EXPECT_NE(fallback->GetLayoutBox(), nullptr);
}

TEST_F(PageObjectTypesTest, HandlersComeFromTheMimeListAndNoTypeIsAPlugins) {
  ASSERT_TRUE(Serve({{"blank.html", "<html><body></body></html>"}})) << nginx_.Error();
  Open("/blank.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  PageObjectTypes* types = page->GetObjectTypes();
  EXPECT_EQ(types->HandlerContentCode(u"text/html"), 0);
  EXPECT_EQ(types->HandlerContentCode(u"image/svg+xml"), 2);
  EXPECT_EQ(types->HandlerContentCode(u"text/h\u00e9ml"), -1);
  EXPECT_FALSE(types->IsPluginType(u"application/x-shockwave-flash"));
  EXPECT_TRUE(types->AppletClassId().empty());
}

}  // namespace
