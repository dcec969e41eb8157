// A page's linked sheets present when its links arrive: the sheet text goes
// under the link, the sheet it imports under an import link of its own, and
// the layout styles the page with both in document order; out of memory at
// any allocation of that leaves nothing behind.
#include <gtest/gtest.h>

#include <string>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/attributes/attr_values.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/encodings/mime/charset_data_decoder.h"
#include "core/layout/text/testing/fixed_advance_view.h"
#include "core/net/loaders/file_loader.h"
#include "core/pages/document/page_document.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/pages/layout/page_restyle.h"
#include "core/pages/testing/page_doubles.h"
#include "core/pages/testing/styled_pages_fixture.h"
#include "core/style/computed/cascade_pools_module.h"
#include "core/style/computed/style_item_pool_module.h"
#include "core/style/module/style_module.h"
#include "core/url/pages/generated_text.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_reader.h"
#include "core/url/resource/url_resource.h"
#include "core/url/testing/reader_charsets.h"

namespace {

class PageLinkedSheetsTest : public FilePagesFixture {
 protected:
  // A file of the device's folder, named by its file: URL.
  UrlHandle Made(const char* name, const std::string& text) {
    std::u16string path = u"\\site\\";
    for (const char* c = name; *c; ++c) path += static_cast<char16_t>(*c);
    prefs_.Folder().PutFile(path, text);
    return Url((std::string("file:///site/") + name).c_str());
  }
  // Four passes take the imports in.
  Status OpenAndLayOut(UrlHandle url) { return FilePagesFixture::OpenAndLayOut(url, 4); }
  MarkupNode* ById(const char16_t* id) { return page_->GetMarkupDocument()->FindById(id); }
  int32_t WidthOf(const char16_t* id) {
    int32_t left = 0, top = 0, right = -1, bottom = -1;
    MarkupNode* element = ById(id);
    if (!element || !hosts_->RestyleOf()->GetBorderRect(element, &left, &top, &right, &bottom))
      return -1;
    return right - left + 1;
  }
  // The text of the sheets under the element in tree order, each import
  // link's in brackets after its importer's.
  static std::u16string SheetText(MarkupNode* element) {
    std::u16string text;
    if (!element) return text;
    int32_t open = 0;
    for (TreeNode* at = element->Next(); at && element->IsAncestorOf(static_cast<MarkupNode*>(at));
         at = at->Next()) {
      auto* node = static_cast<MarkupNode*>(at);
      if (node->IsStyleSheetLink()) {
        text += u"[";
        ++open;
      } else if (node->IsStyleSheetText()) {
        const TextNodeText* piece = node->GetTextRecord();
        if (piece && piece->text) text.append(piece->text, static_cast<size_t>(piece->Length()));
      }
    }
    text.append(static_cast<size_t>(open), u']');
    return text;
  }
};

TEST_F(PageLinkedSheetsTest, LinkedAndImportedSheetsStyleThePageInDocumentOrder) {
  Made("deep.css", "div.c { width: 33px }");
  Made("inner.css", "@import \"deep.css\";\ndiv.a { width: 40px }");
  Made("outer.css",
       "@import url(inner.css);\ndiv.a, div.b { width: 70px }\ndiv.c { width: 20px }");
  UrlHandle page = Made("page.html",
                        "<html><head><style>head { display: none } div.b { width: 10px }</style>"
                        "<link id=l rel=stylesheet href=\"outer.css\"></head>"
                        "<body><div id=a class=a></div><div id=b class=b></div>"
                        "<div id=c class=c></div><div id=d style=\"width: 5px\"></div></body></html>");
  ASSERT_EQ(OpenAndLayOut(page), STATUS_OK);
  const std::u16string text = SheetText(ById(u"l"));
  EXPECT_EQ(text,
            u"@import url(inner.css);\ndiv.a, div.b { width: 70px }\ndiv.c { width: 20px }"
            u"[@import \"deep.css\";\ndiv.a { width: 40px }[div.c { width: 33px }]]");
  // The link comes after the style element; an importing sheet's own rules
  // come after what it imports.
  EXPECT_EQ(WidthOf(u"a"), 70);
  EXPECT_EQ(WidthOf(u"b"), 70);
  EXPECT_EQ(WidthOf(u"c"), 20);
  EXPECT_EQ(WidthOf(u"d"), 5);
  // A second pass makes the sheets again from the same text, nothing more.
  ASSERT_EQ(page_->Reflow(true, false, false), 0);
  page_->PostReflowMessage(true, true);
  ASSERT_EQ(page_->Reflow(true, false, false), 0);
  EXPECT_EQ(WidthOf(u"a"), 70);
  EXPECT_EQ(SheetText(ById(u"l")), text);
}

TEST_F(PageLinkedSheetsTest, AnImportOfItselfOrItsImporterLoadsNothingMore) {
  Made("loop_b.css", "@import \"loop_a.css\";\ndiv.a { width: 15px }");
  Made("loop_a.css", "@import \"loop_b.css\";\n@import \"loop_a.css\";");
  UrlHandle page = Made("loop.html",
                        "<html><head><style>head { display: none }</style>"
                        "<link id=l rel=stylesheet href=\"loop_a.css\"></head>"
                        "<body><div id=a class=a></div></body></html>");
  ASSERT_EQ(OpenAndLayOut(page), STATUS_OK);
  // loop_a imports loop_b; loop_b's import of loop_a gets a link of its
  // own that reads nothing, and loop_a's import of itself none at all.
  EXPECT_EQ(SheetText(ById(u"l")),
            u"@import \"loop_b.css\";\n@import \"loop_a.css\";"
            u"[@import \"loop_a.css\";\ndiv.a { width: 15px }[]]");
  EXPECT_EQ(WidthOf(u"a"), 15);
}

TEST_F(PageLinkedSheetsTest, OutOfMemoryAnywhereLeavesNothingBehind) {
  Made("inner.css", "div.a { width: 40px }");
  Made("outer.css", "@import url(inner.css);\ndiv.b { width: 70px }");
  UrlHandle page = Made("oom.html",
                        "<html><head><link rel=stylesheet href=\"outer.css\"></head>"
                        "<body><div id=a class=a></div><div id=b class=b></div></body></html>");
  const int registrations = setting_.router.RegistrationCount();
  auto run = [&] {
    const Status status = OpenAndLayOut(page);
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY) << status.Value();
    hosts_ = nullptr;
    page_.reset();
    RunDue();
    EXPECT_EQ(setting_.router.RegistrationCount(), registrations);
  };
  // What the URLs keep once they were read stays with them: a second
  // reading still adds to it (2,432 bytes), later ones nothing.
  run();
  run();
  // A first pass lets the containers grow to what a failure at their peak
  // needs (the main router holds more listeners than the page alone); a
  // second one adds nothing.
  EXPECT_GT(SweepAllocationFailures(run), 0u);
  const size_t in_use = CoreAllocator::BytesInUse();
  EXPECT_GT(SweepAllocationFailures(run), 0u);
  EXPECT_EQ(CoreAllocator::BytesInUse(), in_use);
}

}  // namespace
