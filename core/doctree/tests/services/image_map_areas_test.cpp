// Image-map areas under a point: the three shapes, the image's scale, too
// few coordinates, values that would overflow 32 bits, and the href given
// only for a linking area.
#include <gtest/gtest.h>

#include <string>

#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/meta_url_fixture.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "core/url/resource/url_handle.h"

namespace {

using tree_builder_test::TreeFeeder;
using tree_builder_test::Wide;

// Parses an image and a map with one area, then asks the area whether a point lies inside it. The
// image's scale, where a row has one, is stored on the image node first, since the area reads it
// from there. A second fixture with the URL layer covers the link, which the table leaves out by
// passing no handle.
class ImageMapAreasTest : public doctree_test::DoctreeFixture {
 protected:
  void TearDown() override {
    ExpectAllReturned();
    DoctreeFixture::TearDown();
  }
};

TEST_F(ImageMapAreasTest, PointsAreTestedAgainstEachShape) {
  struct Row {
    const char* area;
    int32_t x, y;
    // In thousandths, and divided out of the point: x becomes x * 1000 / scale. With scale 1,
    // 2147483 becomes 2147483000 on both axes; their sum, 4294966000, lies beyond the triangle's
    // long side at 2147483647, so the point is outside.
    int32_t scale;  // 0: none given
    // Circles compare squared distances and include the edge. Around (50,50) with radius 10,
    // (57,57) gives 49 + 49 = 98, within 100, while (58,58) gives 128. In the largest circle,
    // (2147483647,0) is exactly one radius away and counts as inside.
    bool inside;
  } rows[] = {
      {"coords=10,10,20,20", 15, 15, 0, true},
      {"shape=rect coords=20,20,10,10", 15, 15, 0, true},  // either order
      {"coords=10,10,20,20", 21, 15, 0, false},
      {"coords=10,10,20", 15, 15, 0, false},  // a rectangle needs four
      {"shape=circle coords=50,50,10", 57, 57, 0, true},
      {"shape=circle coords=50,50,10", 58, 58, 0, false},
      {"shape=circle coords=50,50", 50, 50, 0, false},  // two coordinates: never
      {"shape=poly coords=0,0,100,0,0,100", 10, 10, 0, true},
      {"shape=poly coords=0,0,100,0,0,100", 60, 60, 0, false},
      {"shape=poly coords=0,0,100,0,0,100,7", 10, 10, 0, true},  // an odd last one is no vertex
      {"shape=poly coords=5,5", 5, 5, 0, false},
      {"coords=15,15,25,25", 10, 10, 500, true},  // half size: (10, 10) is (20, 20)
      {"coords=15,15,25,25", 10, 10, -3, false},  // a factor below 1 counts as 1000
      {"coords=15,15,25,25", 20, 20, 0, true},
      {"shape=circle coords=2147483647,2147483647,2147483647", 0, 0, 0, false},
      {"shape=circle coords=2147483647,2147483647,2147483647", 2147483647, 0, 0, true},
      {"shape=poly coords=0,0,2147483647,0,0,2147483647", 2147483, 2147483, 1, false},
      {"shape=poly coords=0,0,2147483647,0,0,2147483647", 1000000, 1000000, 1000, true},
  };
  for (const Row& row : rows) {
    TreeFeeder feeder;
    feeder.Feed(Wide(std::string("<img id=i><map><area id=a ") + row.area + "></map>"), false);
    MarkupNode* area = feeder.Root()->FindById(u"a");
    MarkupNode* image = feeder.Root()->FindById(u"i");
    ASSERT_TRUE(area && image) << row.area;
    if (row.scale != 0) {
      // Both axes get the same factor. Rows with 0 skip this, so they test an image without the
      // attributes, not a stored zero.
      for (int32_t code : {ATTR_PRIVATE_IMAGE_SCALE_X, ATTR_PRIVATE_IMAGE_SCALE_Y})
        ASSERT_GE(image->SetAttribute(code, ATTR_NUMBER, static_cast<uintptr_t>(static_cast<intptr_t>(row.scale)),
                                      false, ATTR_GROUP_IMAGE, true, false, false, false, false),
                  0);
    }
    EXPECT_EQ(area->AreaContainsPoint(row.x, row.y, image, nullptr, &feeder.State()), row.inside)
        << row.area << " at " << row.x << "," << row.y;
  }
}

// Resolving the href needs the URL layer.
class ImageMapHrefTest : public tree_builder_test::MarkupUrlFixture {};

TEST_F(ImageMapHrefTest, TheHrefIsGivenOnlyByALinkingArea) {
  TreeFeeder feeder;
  feeder.Feed(u"<map><area id=a coords=0,0,9,9 href=http://example.com/x><area id=n coords=0,0,9,9 "
              u"href=http://example.com/y nohref></map>",
              false);
  UrlHandle url;
  // No image is passed, so the point (1,1) is tested unscaled against 0 to 9.
  EXPECT_TRUE(feeder.Root()->FindById(u"a")->AreaContainsPoint(1, 1, nullptr, &url, &feeder.State()));
  EXPECT_FALSE(url.IsEmpty());
  UrlHandle none;
  // A nohref area is still hit. The return value tells only about the point; whether there is a
  // link shows in the handle, which stays empty.
  EXPECT_TRUE(feeder.Root()->FindById(u"n")->AreaContainsPoint(1, 1, nullptr, &none, &feeder.State()));
  EXPECT_TRUE(none.IsEmpty());
}

}  // namespace
