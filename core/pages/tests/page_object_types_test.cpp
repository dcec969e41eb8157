// Object elements on a shown page are shown as what their data is: a page
// in a frame of its own, and data that could not be had as the object's
// fallback content; a type is a plug-in's when a registered plug-in handles
// it.
#include "core/pages/document/page_object_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/names/markup_codes.h"
#include "core/graphics/testing/one_pixel_gif.h"
#include "core/pages/document/page_document.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/frames/page_inline_frames.h"
#include "core/pages/mime/mime_handler_list.h"
#include "core/pages/mime/mime_handler_module.h"
#include "core/pages/testing/window_pages_fixture.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "testing/scripted_server.h"

namespace {

using nimbo_testing::ScriptedServer;
using nimbo_testing::ServerScript;

const char PNG[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00"
    "\x00\x01\x08\x00\x00\x00\x00\x3a\x7e\x9b\x55\x00\x00\x00\x0a\x49\x44\x41\x54\x78\x9c\x63"
    "\x60\x00\x00\x00\x02\x00\x01\x48\xaf\xa4\x71\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60"
    "\x82";

class PageObjectTypesTest : public WindowPagesFixture {
 protected:
  Status InstallMoreModules() override {
    return g_core.InstallModule(MimeHandlerModule::SLOT, &handlers_);
  }

  void TearDown() override {
    late_.Stop();
    late_missing_.Stop();
    WindowPagesFixture::TearDown();
  }
  std::string At(const ScriptedServer& server, const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(server.Port()) + path;
  }

  MimeHandlerModule handlers_;
  ScriptedServer late_;
  ScriptedServer late_missing_;
};

// Layout asks again once the data is in: a page shows in a frame of its
// own, and data that could not be had gives the fallback content.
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
  ASSERT_TRUE(PumpUntil([&] {
    FrameNode* frame = page->GetInlineFrames()->FindFrame(inner);
    PageDocument* shown = frame ? frame->GetPageDocument() : nullptr;
    return shown && shown->GetUrl().Record() == Url("/inner.html").Record() &&
           shown->IsLoadComplete();
  }));
  ASSERT_TRUE(PumpUntil([&] { return missing->GetLayoutBox() != nullptr; }));
  MarkupNode* fallback = ById(page, u"fallback");
  ASSERT_NE(fallback, nullptr);
  EXPECT_NE(fallback->GetLayoutBox(), nullptr);
}

// Content codes and plug-ins come from the MIME handler list: a type is a
// plug-in's only while a registered plug-in is its chosen handler, not when
// an application opens it or the page shows it itself.
TEST_F(PageObjectTypesTest, HandlersAndPluginsComeFromTheMimeList) {
  ASSERT_TRUE(Serve({{"blank.html", "<html><body></body></html>"}})) << nginx_.Error();
  Open("/blank.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  PageObjectTypes* types = page->GetObjectTypes();
  EXPECT_EQ(types->HandlerContentCode(u"text/html"), 0);
  EXPECT_EQ(types->HandlerContentCode(u"image/svg+xml"), 2);
  EXPECT_EQ(types->HandlerContentCode(u"text/h\u00e9ml"), -1);
  EXPECT_TRUE(types->AppletClassId().empty());

  MimeHandlerList* list = MimeHandlerModule::Current();
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(types->IsPluginType(u"application/x-test"));
  ASSERT_EQ(list->RegisterPlugin(u"Test Player", u"application/x-test|text/html", u"tst|htm",
                                 u"Test data|Pages", u"Test plug-in", u"\\Plugins\\test.dll", true,
                                 false),
            STATUS_OK);
  int32_t index = -1;
  ASSERT_EQ(list->AddHandler(MIME_ACTION_APPLICATION, u"application/x-viewed", nullptr, nullptr,
                             u"\\Apps\\viewer.exe", u"Viewer", nullptr, nullptr, 0, &index),
            STATUS_OK);
  ASSERT_GE(index, 0);
  const struct {
    const char16_t* type;
    bool plugin;
  } rows[] = {
      {u"application/x-test", true},
      {u"APPLICATION/X-TEST", true},
      {u"application/x-test; version=2", true},
      {u"application/x-viewed", false},           // an application, no plug-in
      {u"text/html", false},                      // the page shows it
      {u"application/x-shockwave-flash", false},  // nothing registered
      {u"application/x-t\u00e9st", false},
      {u"", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.type, row.type + std::char_traits<char16_t>::length(row.type)));
    EXPECT_EQ(types->IsPluginType(row.type), row.plugin);
  }
}

// The page is laid out before the objects' data answers: each object waits
// without a box, and its data's arrival lays it out again as what it is: a
// page whose headers come before its body in a frame of its own, data that
// cannot be had as the fallback content.
TEST_F(PageObjectTypesTest, AnObjectWhoseDataComesAfterTheFirstLayoutShowsItWhenItArrives) {
  const std::string inner = "<html><body><p>late</p></body></html>";
  ASSERT_TRUE(late_.Start({ServerScript()
                               .ReadRequest()
                               .Sleep(900)
                               .Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                                     "Content-Length: " +
                                     std::to_string(inner.size()) + "\r\n\r\n")
                               .Sleep(300)
                               .Send(inner)}))
      << late_.Error();
  ASSERT_TRUE(late_missing_.Start({ServerScript().ReadRequest().Sleep(900).Send(
      "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 0\r\n\r\n")}))
      << late_missing_.Error();
  const std::string data = At(late_, "/late.html");
  const std::string missing_data = At(late_missing_, "/none.html");
  ASSERT_TRUE(Serve({{"late.html",
                      "<html><body><p id=before>before</p>"
                      "<object id=late data=\"" +
                          data +
                          "\" width=100 height=50></object>"
                          "<object id=missing data=\"" +
                          missing_data +
                          "\"><p id=fallback>fallback</p></object>"
                          "</body></html>"}}))
      << nginx_.Error();
  OpenUrlOptions options;
  options.trusted = true;
  options.user_requested = true;
  ASSERT_EQ(manager_->OpenUrl(Url("/late.html"), UrlHandle(), options), STATUS_OK);
  const UrlHandle late_url = Url(data);
  MarkupNode* object = nullptr;
  MarkupNode* missing = nullptr;
  MarkupNode* fallback = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    PageDocument* page = manager_->CurrentPage();
    MarkupNode* before = ById(page, u"before");
    object = ById(page, u"late");
    missing = ById(page, u"missing");
    fallback = ById(page, u"fallback");
    return before && before->GetLayoutBox() && object && missing && fallback;
  }));
  EXPECT_NE(late_url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
  EXPECT_EQ(object->GetLayoutBox(), nullptr);
  EXPECT_EQ(missing->GetLayoutBox(), nullptr);
  EXPECT_EQ(fallback->GetLayoutBox(), nullptr);

  PageDocument* page = manager_->CurrentPage();
  ASSERT_TRUE(PumpUntil([&] {
    FrameNode* frame = page->GetInlineFrames()->FindFrame(object);
    PageDocument* shown = frame ? frame->GetPageDocument() : nullptr;
    return shown && shown->GetUrl().Record() == late_url.Record() && shown->IsLoadComplete();
  }));
  EXPECT_NE(object->GetLayoutBox(), nullptr);
  EXPECT_TRUE(PumpUntil([&] { return fallback->GetLayoutBox() != nullptr; }));
  EXPECT_NE(missing->GetLayoutBox(), nullptr);
}

// A picture as an object's data is the object's image: the box shows the
// image content, whether the server names the type or only the name's
// extension tells it.
TEST_F(PageObjectTypesTest, AnObjectWhoseDataIsAPictureShowsThePicture) {
  nimbo_testing::NginxPeer::Options options;
  options.server_directives =
      "location = /pic.gif { types { } default_type image/gif; }"
      "location = /pic.png { types { } default_type image/png; }"
      "location = /untyped.gif { types { } default_type \"\"; }";
  options.files = {{"pictures.html",
                    "<html><body><object id=gif data=\"/pic.gif\"></object>"
                    "<object id=png data=\"/pic.png\"></object>"
                    "<object id=untyped data=\"/untyped.gif\"></object>"
                    "</body></html>"},
                   {"pic.gif", test_images::OnePixelGif()},
                   {"untyped.gif", test_images::OnePixelGif()},
                   {"pic.png", std::string(PNG, sizeof PNG - 1)}};
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  Open("/pictures.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  for (const char* id : {"gif", "png", "untyped"}) {
    MarkupNode* object = ById(page, std::u16string(id, id + strlen(id)));
    ASSERT_NE(object, nullptr) << id;
    EXPECT_TRUE(PumpUntil([&] {
      LayoutNode* box = object->GetLayoutBox();
      return box && box->IsImageContent();
    })) << id;
  }
}

}  // namespace
