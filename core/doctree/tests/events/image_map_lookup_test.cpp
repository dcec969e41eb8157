// The area of a map under a point: document order, anchors with shapes as
// well as areas, the default area remembered but never hit, and a map
// nested 100,000 deep.
#include <gtest/gtest.h>

#include "core/doctree/testing/layout_node_double.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/meta_url_fixture.h"
#include "core/url/resource/url_handle.h"
#include "core/doctree/tests/tree_builder_feeder.h"

namespace {

using tree_builder_test::TreeFeeder;

// Looks up areas in two ways. FindAreaInMap walks a map's subtree in document order and returns
// the first shape that holds the point, reporting a default area separately. FindImageMapArea
// starts from an image, finds the map its usemap names, and chooses by shape if the image has a
// box with image content, otherwise by the href of the enclosing link. The second fixture adds the
// URL service that comparing links needs.
class ImageMapLookupTest : public doctree_test::DoctreeFixture {
 protected:
  void TearDown() override {
    ExpectAllReturned();
    DoctreeFixture::TearDown();
  }
};

TEST_F(ImageMapLookupTest, TheFirstShapeHoldingThePointWins) {
  TreeFeeder feeder;
  feeder.Feed(u"<map id=m><area id=d shape=default><area id=d2 shape=default>"
              u"<div><a id=a coords=0,0,9,9>x</a></div>"
              u"<area id=big coords=0,0,50,50><area id=c shape=circle coords=80,80,5></map>"
              u"<area id=out coords=0,0,99,99>",
              false);
  MarkupNode* root = feeder.Root();
  MarkupNode* map = root->FindById(u"m");
  ASSERT_NE(map, nullptr);
  // The circle has its centre at 80,80 and radius 5; 81,81 is about 1.4 away and so inside. 95,95
  // is about 21 away and beyond the 50 by 50 area as well.
  struct Row {
    int32_t x, y;
    const char16_t* hit;  // null: none
  } rows[] = {
      {5, 5, u"a"},       // inside the smaller and the bigger: the first
      {20, 20, u"big"},
      {81, 81, u"c"},
      {95, 95, nullptr},  // only the area after the map holds it
  };
  for (const Row& row : rows) {
    // Reset for each row, so each search has to find the default area by itself.
    MarkupNode* fallback = nullptr;
    MarkupNode* hit = map->FindAreaInMap(row.x, row.y, nullptr, &fallback, &feeder.State());
    EXPECT_EQ(hit, row.hit ? root->FindById(row.hit) : nullptr) << row.x << "," << row.y;
    // The first of the two default areas is kept, and it is reported whether or not a shape was
    // hit.
    EXPECT_EQ(fallback, root->FindById(u"d"));
  }
  // A caller that does not care about the default area may pass null for it.
  EXPECT_EQ(map->FindAreaInMap(5, 5, nullptr, nullptr, &feeder.State()), root->FindById(u"a"));
  // The node itself is tested first.
  MarkupNode* area = root->FindById(u"big");
  EXPECT_EQ(area->FindAreaInMap(20, 20, nullptr, nullptr, &feeder.State()), area);
}

TEST_F(ImageMapLookupTest, AnAreaDeepInsideTheMapIsFound) {
  constexpr int32_t DEPTH = 100000;
  TreeFeeder feeder;
  feeder.Feed(u"<map id=m></map><area id=a coords=0,0,9,9>", false);
  MarkupNode* map = feeder.Root()->FindById(u"m");
  MarkupNode* area = feeder.Root()->FindById(u"a");
  ASSERT_TRUE(map && area);
  // The area is parsed with its coordinates outside the map and then moved to the bottom of the
  // chain.
  area->Detach();
  MarkupNode* parent = map;
  for (int32_t i = 0; i < DEPTH; ++i) {
    MarkupNode* span = Element(HTML_ELEMENT_SPAN, XML_NS_INDEX_HTML);
    span->TreeNode::AppendTo(parent);
    span->SetClosed(true);
    parent = span;
  }
  area->TreeNode::AppendTo(parent);
  EXPECT_EQ(map->FindAreaInMap(3, 3, nullptr, nullptr, &feeder.State()), area);
  // 30 is outside the shape, so the search goes through the whole chain and must come back with
  // nothing.
  EXPECT_EQ(map->FindAreaInMap(30, 3, nullptr, nullptr, &feeder.State()), nullptr);
  // The area now hangs in the chain, so deleting the chain frees it as well.
  MarkupNode* chain = map->FirstChildNode();
  chain->Detach();
  MarkupNode::DeleteSubtree(chain);
}

}  // namespace

namespace {

// A box that reports image content, which is what makes the search go by the point instead of the
// link.
class MapBox : public LayoutNodeDouble {
 public:
  bool IsImageContent() const noexcept override { return true; }
};

class ImageMapAreaTest : public tree_builder_test::MarkupUrlFixture {};

TEST_F(ImageMapAreaTest, TheImagesMapIsSearchedByShapeOrByTheLinkedHref) {
  UrlHandle page;
  ASSERT_EQ(urls_.Facade()->GetUrl(&page, u"http://example.com/page"), STATUS_OK);
  TreeFeeder feeder;
  // The base is set before feeding, so the relative hrefs and "#m" belong to this page.
  feeder.State().SetBaseUrl(page);
  feeder.Feed(u"<a href=two><img id=i usemap=#m><span id=s>s</span></a>"
              u"<img id=other usemap=http://example.com/elsewhere#m><img id=none usemap=#x><div id=d usemap=#m>"
              u"<map name=m><area id=one href=one coords=0,0,9,9><area id=two href=two coords=20,20,29,29>"
              u"<area id=dflt shape=default href=d></map>",
              false);
  MarkupNode* root = feeder.Root();
  MarkupNode* image = root->FindById(u"i");
  MarkupNode* span = root->FindById(u"s");
  const MarkupDocState* state = &feeder.State();
  // Without a box that lays the map out: the area linking where the
  // enclosing anchor does.
  EXPECT_EQ(image->FindImageMapArea(5, 5, span, state), root->FindById(u"two"));
  EXPECT_EQ(image->FindImageMapArea(5, 5, nullptr, state), nullptr);
  // The fragment matches a map here, but the URL before it names another page. The next two have
  // no map of that name and an element that is not an image.
  EXPECT_EQ(root->FindById(u"other")->FindImageMapArea(5, 5, span, state), nullptr);
  EXPECT_EQ(root->FindById(u"none")->FindImageMapArea(5, 5, span, state), nullptr);
  EXPECT_EQ(root->FindById(u"d")->FindImageMapArea(5, 5, span, state), nullptr);
  MapBox box;
  image->SetLayoutBox(&box);
  // The same call as before, with the box set: the point now decides, and the link is ignored.
  EXPECT_EQ(image->FindImageMapArea(5, 5, span, state), root->FindById(u"one"));
  EXPECT_EQ(image->FindImageMapArea(25, 25, nullptr, state), root->FindById(u"two"));
  // 50,50 is in neither rectangle. Here the default area is the result itself, unlike in
  // FindAreaInMap, which only reports it on the side.
  EXPECT_EQ(image->FindImageMapArea(50, 50, nullptr, state), root->FindById(u"dflt"));
  // The box is a local and is destroyed before the feeder, so the image must let go of it first.
  image->SetLayoutBox(nullptr);
}

}  // namespace
