// The link under a point of a laid-out page: an element inside a link, an
// image map's areas by where the point falls on the image, and targets.
#include "core/pages/interactive/link_at_point.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/layout/testing/bmp_file.h"
#include "core/pages/interactive/interactive_document.h"
#include "core/pages/testing/laid_out_page_fixture.h"

namespace {

// Lays out one page with links and an image map, then asks which link lies under a point or is
// highlighted. The fixture is itself the host that the look-ups question: LinkOver stores an
// element in hit_, ElementAtPoint returns it whatever the coordinates, and GetElementRect gives
// the picture's laid-out box. A test therefore picks the element by id, and the point matters just
// for the image map. Answers are compared as "href target", where "base" is the host's target for
// links that name none.
std::string Narrow(const uni_char* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}

class LinkAtPointTest : public LaidOutPageFixture, public LinkPointHost {
 protected:
  void SetUp() override {
    LaidOutPageFixture::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it has to be checked
    // before harness_ is used.
    if (HasFatalFailure()) return;
    const std::string page =
        "<!DOCTYPE html><html><head><style>html,body,div,p{display:block;margin:0}"
        "img{display:block}body{font-family:\"DejaVu Sans\";font-size:16px;line-height:20px}"
        "</style></head><body>"
        "<p id=plain>no link</p><p><a id=l href=a.html target=side><span id=s>in</span></a></p>"
        "<p><a id=nt href=b.html><b id=b>bold</b></a></p>"
        "<img id=pic src=p.bmp usemap=#m>"
        "<map name=m><area id=a1 shape=rect coords=0,0,50,50 href=left.html>"
        "<area id=a2 shape=rect coords=50,0,100,50 nohref></map></body></html>";
    // The image is 100 by 50, so the map's areas halve it: a1 covers x from 0 to 50 and a2 from 50
    // to 100.
    harness_->SetImages({{"p.bmp", geometry_testing::GreyBmpFile(100, 50)}});
    ASSERT_TRUE(harness_->Load(page, 800)) << harness_->Error();
    ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
    for (const geometry_testing::ElementBox& box : harness_->Boxes()) {
      if (box.id == "pic") picture_ = NavRect{box.x, box.y, box.x + box.width, box.y + box.height};
    }
    // The map tests derive their points from picture_, so stop here if layout gave the picture no
    // width.
    ASSERT_GT(picture_.right - picture_.left, 0);
  }
  MarkupNode* ElementAtPoint(int32_t, int32_t) override { return hit_; }
  bool GetElementRect(MarkupNode* element, NavRect* out) override {
    // Any other element has no rectangle: the answer is false and out stays untouched.
    if (element != harness_->ElementById("pic")) return false;
    *out = picture_;
    return true;
  }
  const uni_char* GetBaseTarget() override { return u"base"; }

  // "href target" of the link under the point over the element.
  std::string LinkOver(const std::string& id, int32_t x = 0, int32_t y = 0) {
    hit_ = harness_->ElementById(id);
    LinkTarget link;
    if (!LinkAtPoint::Find(this, static_cast<MarkupNode*>(harness_->Document()->Root()), x, y,
                           &link)) {
      return "none";
    }
    EXPECT_EQ(link.flag, -1);
    return Narrow(link.href) + " " + Narrow(link.target);
  }

  // Set by LinkOver before the look-up; ElementAtPoint hands it back.
  MarkupNode* hit_ = nullptr;
  NavRect picture_;
};

TEST_F(LinkAtPointTest, ElementsAnswerTheLinkAroundThem) {
  // The span and the bold text are no links themselves, so the answer comes from the anchor around
  // them. The second anchor has no target attribute and gets the host's "base".
  EXPECT_EQ(LinkOver("s"), "a.html side");
  EXPECT_EQ(LinkOver("b"), "b.html base");
  EXPECT_EQ(LinkOver("plain"), "none");
}

TEST_F(LinkAtPointTest, AnImageMapAnswersTheAreaUnderThePoint) {
  // 10 below the top edge is inside both areas' 0 to 50, so x alone decides between them; 5 below
  // the bottom edge is outside both.
  const int32_t y = picture_.top + 10;
  EXPECT_EQ(LinkOver("pic", picture_.left + 10, y), "left.html base");
  EXPECT_EQ(LinkOver("pic", picture_.left + 60, y), "none");  // nohref
  EXPECT_EQ(LinkOver("pic", picture_.left + 10, picture_.bottom + 5), "none");
}

TEST_F(LinkAtPointTest, TheAreaUnderAPointIsFoundWithOrWithoutALink) {
  MarkupNode* root = static_cast<MarkupNode*>(harness_->Document()->Root());
  MarkupNode* pic = harness_->ElementById("pic");
  const int32_t y = picture_.top + 10;
  struct Case {
    int32_t x, y;
    const char* area;
  } cases[] = {
      {picture_.left + 10, y, "a1"},
      {picture_.left + 60, y, "a2"},  // nohref: still the area under the pointer
      {picture_.left + 10, picture_.bottom + 5, nullptr},
  };
  for (const Case& c : cases) {
    MarkupNode* expected = c.area ? harness_->ElementById(c.area) : nullptr;
    EXPECT_EQ(LinkAtPoint::MapAreaAt(root, pic, picture_, c.x, c.y), expected) << c.x << "," << c.y;
  }
  // The span uses no map, so it has no area even though the point itself would fall into a1.
  EXPECT_EQ(
      LinkAtPoint::MapAreaAt(root, harness_->ElementById("s"), picture_, picture_.left + 10, y),
      nullptr);
}

TEST_F(LinkAtPointTest, TheHighlightedLinkIsTheAreasOrTheFocusedElements) {
  LinkTarget link;
  // The area is asked first: the focused element passed here is the picture, which has no link
  // around it, and the answer is still the area's.
  ASSERT_TRUE(LinkAtPoint::Highlighted(this, harness_->ElementById("a1"),
                                       harness_->ElementById("pic"), &link));
  EXPECT_EQ(Narrow(link.href), "left.html");
  EXPECT_EQ(Narrow(link.target), "base");
  ASSERT_TRUE(LinkAtPoint::Highlighted(this, nullptr, harness_->ElementById("l"), &link));
  EXPECT_EQ(Narrow(link.href) + " " + Narrow(link.target), "a.html side");
  EXPECT_FALSE(LinkAtPoint::Highlighted(this, nullptr, nullptr, &link));
  EXPECT_FALSE(LinkAtPoint::Highlighted(this, nullptr, harness_->ElementById("plain"), &link));
}

// The document's highlight decides: an area while one is highlighted,
// else the focused element, whatever area was highlighted before.
TEST_F(LinkAtPointTest, TheDocumentsHighlightedLinkFollowsItsHighlight) {
  InteractiveDocument document(nullptr);
  const struct {
    const char* area;
    bool is_area;
    const char* focused;
    const char* link;  // href and target, null for none
  } cases[] = {
      {"a1", true, "l", "left.html base"}, {"a1", false, "l", "a.html side"},
      {nullptr, true, "l", "a.html side"}, {nullptr, false, "plain", nullptr},
      {nullptr, false, nullptr, nullptr},
  };
  // Both the area and the flag are needed for an area's link. With a1 but a false flag the focused
  // "l" answers, and so it does with a true flag but no area.
  for (const auto& c : cases) {
    document.highlightArea = c.area ? harness_->ElementById(c.area) : nullptr;
    document.highlightIsArea = c.is_area;
    document.focusedElement = c.focused ? harness_->ElementById(c.focused) : nullptr;
    LinkTarget link;
    const bool found = GetHighlightedLink(document, this, &link);
    EXPECT_EQ(found, c.link != nullptr) << (c.area ? c.area : "-") << " " << c.is_area;
    // The texts are compared if both sides have a link; a mismatch in that has already been
    // reported above.
    if (found && c.link) {
      EXPECT_EQ(Narrow(link.href) + " " + Narrow(link.target), c.link);
    }
  }
}

}  // namespace
