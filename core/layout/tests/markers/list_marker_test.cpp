// List markers: the ordinals items take from their list and their value
// attribute, the size of every list-style type, and marker images from the
// skin and from URLs.
#include "core/layout/markers/list_marker.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/base/console/console_module.h"
#include "core/base/strings/byte_string.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/graphics/images/image_module.h"
#include "core/graphics/testing/memory_bitmap.h"
#include "core/layout/tests/cascade_double.h"
#include "core/layout/tests/layout_doubles.h"
#include "core/layout/text/testing/fixed_advance_view.h"
#include "core/modules/module_slots.h"
#include "core/style/computed/list_marker.h"
#include "core/url/service/url_module.h"
#include "core/xml/xml_ns_registry.h"

namespace layout_test {
namespace {

// Registers itself as the list counter host for its lifetime, so it must exist before the first
// Compute call. Node and context are ignored: there is a single counter, which a test can preset
// or read through count.
class CounterDouble : public ListCounterHost {
 public:
  CounterDouble() { ListCounterHost::Install(this); }
  ~CounterDouble() override { ListCounterHost::Install(nullptr); }
  // Hands out the counter's address, so the marker code updates the count in place and a test sees
  // the new value afterwards.
  int32_t* GetListCounter(CascadeNode*, LayoutContext*) override { return &count; }
  int32_t count = 0;
};

// Answers the marker code's image lookups from plain fields and records what was asked, so a test
// can check both the result and the route taken to it.
class ImagesDouble : public ListMarkerImages {
 public:
  ImagesDouble() { ListMarkerImages::Install(this); }
  ~ImagesDouble() override { ListMarkerImages::Install(nullptr); }
  // An unknown reference gives an empty view. A known one gives a view into the map's own string,
  // so the entry must stay in place while the view is in use.
  std::u16string_view GetReferenceText(uint32_t reference) override {
    auto found = references.find(reference);
    return found == references.end() ? std::u16string_view() : found->second;
  }
  // The name is copied because it arrives as a view, whose text need not outlive the call.
  ImageHandle GetSkinElementImage(std::u16string_view name) override {
    skin_asked = std::u16string(name);
    return skin_image;
  }
  ImageHandle GetImageForUrl(const UrlHandle& url) override {
    ++url_asks;
    last_url = url;
    return url_image;
  }
  // The font size is recorded even when the call fails, but width and height are written only when
  // svg is set, so a refusal leaves the caller's values alone.
  bool RenderSvgImage(const UrlHandle&, int32_t font_size, int32_t* width,
                      int32_t* height) override {
    svg_font_size = font_size;
    if (!svg) return false;
    *width = 40;
    *height = 20;
    return true;
  }

  std::map<uint32_t, std::u16string> references;
  ImageHandle skin_image;
  ImageHandle url_image;
  std::u16string skin_asked;
  UrlHandle last_url;
  int url_asks = 0;
  bool svg = false;
  int32_t svg_font_size = 0;
};

// Sets up one li under a parent, with a decimal style at 16 px, in a standards-mode document that
// shows images. Tests change single fields from there and call Compute.
class ListMarkerTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    // The four modules go into their slots before InitCore is called, and the nodes, URLs and
    // bitmaps used below are made after it.
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &markup_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(MODULE_SLOT_IMAGES, &images_module_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    item_ = MarkupNode::Create();
    ASSERT_NE(item_, nullptr);
    item_->SetType(HTML_ELEMENT_LI);
    item_->SetNamespaceIndex(XML_NS_INDEX_HTML);
    parent_.PushChild(item_);
    // The cascade node comes from pushing item_ onto parent_, so the push has to happen before
    // node_ can be used as the key for the style.
    node_ = parent_.Next();
    cascade_.styles[node_] = &style_;
    style_.listStyleType = LIST_MARKER_DECIMAL;
    // With 105 the marker stands outside and its width is positive; the tests for inside markers
    // switch to 104.
    style_.listStylePosition = 105;
    style_.fontSize = 16;
    style_.lineHeight = ComputedStyle::LINE_HEIGHT_NORMAL;
    document_.view = &view_;
    document_.parse_state = &state_;
    document_.flags = DOCUMENT_FLAG_SHOWS_IMAGES;
    context_.document = &document_;
    context_.view = &view_;
    context_.parse_state = &state_;
    state_.SetStandardsMode(true);
    UrlHandle base;
    ASSERT_EQ(urls_.Facade()->GetUrl(&base, u"http://example.com/list/page.html"), STATUS_OK);
    state_.SetBaseUrl(base);
  }
  void TearDown() override {
    MarkupNode::DeleteSubtree(item_);
    // Fixture members are destroyed after TearDown returns, so these handles are emptied by hand;
    // otherwise they would still hold their images and URLs once CoreFixture::TearDown has run.
    images_.skin_image = ImageHandle();
    images_.url_image = ImageHandle();
    images_.last_url = UrlHandle();
    state_.SetBaseUrl(UrlHandle());
    CoreFixture::TearDown();
  }

  // Computing has a side effect: without a value attribute it moves counter_ on by one, so
  // repeated calls on the same item behave like successive items of a list.
  ListMarker Compute() {
    ListMarker marker;
    ListMarker::Compute(&marker, node_, &context_);
    return marker;
  }
  // The number is stored in a pointer-sized value. A negative one is sign-extended by the cast and
  // comes back unchanged, as the test with -7 relies on.
  void SetValue(int32_t value) {
    ASSERT_GE(item_->SetAttribute(HTML_ATTRIBUTE_VALUE, ATTR_NUMBER, static_cast<uintptr_t>(value),
                                  false, XML_NS_INDEX_HTML, false, false, false, true, false),
              0);
  }
  ImageHandle Image(int32_t width, int32_t height) {
    Own<PortBitmap> bitmap = MemoryBitmap::Make(width, height, false, false, 0, false);
    return images_module_.Manager()->CreateImageFromBitmap(bitmap);
  }

  ConsoleModule console_;
  UrlModule urls_;
  MarkupModule markup_;
  ImageModule images_module_;
  CascadeDouble cascade_;
  CounterDouble counter_;
  ImagesDouble images_;
  // Owned by the fixture and deleted in TearDown, whereas node_ is merely a pointer obtained from
  // parent_.
  MarkupNode* item_ = nullptr;
  CascadeNode parent_;
  CascadeNode* node_ = nullptr;
  ComputedStyle style_;
  FixedAdvanceView view_;
  MarkupDocState state_;
  PageDocumentDouble document_;
  PageLayoutStateDouble layout_state_{&document_};
  // Members are initialised in declaration order, and this one takes the address of layout_state_,
  // which takes that of document_, so the three must stay in this order.
  LayoutContext context_{&layout_state_};
};

TEST_F(ListMarkerTest, ItemsCountOnFromTheListAndAValueRestartsTheCount) {
  EXPECT_EQ(Compute().GetOrdinal(), 1);
  EXPECT_EQ(Compute().GetOrdinal(), 2);
  EXPECT_EQ(Compute().GetOrdinal(), 3);
  SetValue(10);
  // The value replaces the count instead of adding to it: after 3 the ordinal is 10, the counter
  // is left at 10, and the next item without a value gets 11.
  EXPECT_EQ(Compute().GetOrdinal(), 10);
  EXPECT_EQ(counter_.count, 10);
  item_->RemoveAttribute(HTML_ATTRIBUTE_VALUE, XML_NS_INDEX_HTML, false);
  EXPECT_EQ(Compute().GetOrdinal(), 11);
  SetValue(-7);
  EXPECT_EQ(Compute().GetOrdinal(), -7);
  // While the attribute stays on the item the count is overwritten on each pass, so a second pass
  // gives -7 again and not -6.
  EXPECT_EQ(Compute().GetOrdinal(), -7);
}

TEST_F(ListMarkerTest, OrdinalsStayWithinThirtyBits) {
  SetValue(INT32_MAX);
  EXPECT_EQ(Compute().GetOrdinal(), ListMarker::ORDINAL_MAX);
  SetValue(INT32_MIN);
  ListMarker marker = Compute();
  EXPECT_EQ(marker.GetOrdinal(), ListMarker::ORDINAL_MIN);
  // Ordinal and flags share one word. A negative ordinal has its high bits set, and this checks
  // that they do not spill into the flag bits.
  EXPECT_EQ(marker.ordinal_and_flags & ~ListMarker::ORDINAL_MASK, 0u);
  // The count after the largest ordinal stays the largest.
  item_->RemoveAttribute(HTML_ATTRIBUTE_VALUE, XML_NS_INDEX_HTML, false);
  // Starting from the maximum, one more step would leave the range; the ordinal has to stick there
  // instead of wrapping to a negative number.
  counter_.count = ListMarker::ORDINAL_MAX;
  EXPECT_EQ(Compute().GetOrdinal(), ListMarker::ORDINAL_MAX);
}

// One style type with the mode it is measured in. A width of -1 means that the expected width is
// measured from the formatted text instead of being listed.
struct SizeCase {
  const char* what;
  int32_t type;
  int32_t layout_mode;
  bool quirks;
  int32_t width;
  int32_t height;
};

TEST_F(ListMarkerTest, EveryListStyleTypeHasItsSize) {
  // Numbers: "12." is three characters of 6, plus 8; the height centres the
  // font in a normal line (ascent 10, descent 3).
  counter_.count = 11;
  const int32_t line = style_.GetLineHeight(&view_);
  const int32_t number_height = (10 + line - 3) / 2;
  // Quirks mode sizes the circle from the font, 16 / 3 + 8 = 13, while layout modes 1 and 2 give
  // 10 whether quirks is on or not. Twelve is "XII." in roman, 4 * 6 + 8 = 32, and "l." in
  // letters, 2 * 6 + 8 = 20. Types 95, 200 and 369 lie just outside or between the known ranges
  // and take no room.
  const SizeCase cases[] = {
      {"none", LIST_MARKER_NONE, 0, false, 0, 0},
      {"below the bullets", 95, 0, false, 0, 0},
      {"disc", LIST_MARKER_DISC, 0, false, 15, 15},
      {"circle in quirks mode", LIST_MARKER_CIRCLE, 0, true, 16 / 3 + 8, 16 / 3 + 8},
      {"square in layout mode 1", LIST_MARKER_SQUARE, 1, true, 10, 10},
      {"box in layout mode 2", LIST_MARKER_BOX, 2, false, 10, 10},
      {"disc in layout mode 3", LIST_MARKER_DISC, 3, false, 15, 15},
      {"between bullets and numbers", 200, 0, false, 0, 0},
      {"decimal 12", LIST_MARKER_DECIMAL, 0, false, 3 * 6 + 8, number_height},
      {"upper roman 12", LIST_MARKER_UPPER_ROMAN, 0, false, 4 * 6 + 8, number_height},
      {"lower alpha 12", LIST_MARKER_LOWER_ALPHA, 0, false, 2 * 6 + 8, number_height},
      {"katakana-iroha", 368, 0, false, -1, number_height},
      {"above the numbers", 369, 0, false, 0, 0},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Compute advances the counter, so it is put back to 11 in each round to keep the ordinal at
    // 12.
    counter_.count = 11;
    style_.listStyleType = static_cast<int16_t>(c.type);
    document_.layout_mode = c.layout_mode;
    state_.SetStandardsMode(!c.quirks);
    const ListMarker marker = Compute();
    // The ordinal is counted even for types without a marker of any size.
    EXPECT_EQ(marker.GetOrdinal(), 12);
    if (c.width >= 0) {
      EXPECT_EQ(marker.width, c.width);
    } else {
      uni_char text[100];
      // Uses the same suffix as the marker, so the text measured here includes the full stop; the
      // 8 is the gap that the other numbers have too.
      const int32_t length = FormatListMarker(12, c.type, u".", text, 100, false);
      EXPECT_EQ(marker.width, view_.Measure(text, length) + 8);
    }
    EXPECT_EQ(marker.height, c.height);
    EXPECT_EQ(marker.ordinal_and_flags & ~ListMarker::ORDINAL_MASK, 0u);
  }
}

TEST_F(ListMarkerTest, InsideMarkersReportANegativeWidth) {
  style_.listStylePosition = 104;
  style_.listStyleType = LIST_MARKER_DISC;
  // The sign tells that the marker is inside, and the magnitude is still the disc's 15.
  EXPECT_EQ(Compute().width, -15);
}

TEST_F(ListMarkerTest, ASkinImageGivesItsSizeWidenedTo15) {
  style_.listStyleType = LIST_MARKER_DISC;
  style_.listStyleImage = 8;
  // The prefix "s:" selects the skin; what follows it, spaces included, is the name asked for.
  images_.references[8] = u"s:Bullet Skin";
  images_.skin_image = Image(9, 7);
  ListMarker marker = Compute();
  EXPECT_EQ(images_.skin_asked, u"Bullet Skin");
  EXPECT_EQ(marker.ordinal_and_flags & ~ListMarker::ORDINAL_MASK,
            ListMarker::HAS_IMAGE | ListMarker::IMAGE_SIZE_KNOWN);
  // The width of 9 is raised to the minimum of 15, while the height of 7 is kept.
  EXPECT_EQ(marker.width, 15);
  EXPECT_EQ(marker.height, 7);
  images_.skin_image = Image(30, 12);
  style_.listStylePosition = 104;
  marker = Compute();
  // Being wider than 15, this image keeps its 30, which then turns negative for the inside
  // position.
  EXPECT_EQ(marker.width, -30);
  EXPECT_EQ(marker.height, 12);
  EXPECT_EQ(images_.url_asks, 0);
}

TEST_F(ListMarkerTest, AnImageThatCannotBeLoadedLeavesTheTypesSize) {
  style_.listStyleType = LIST_MARKER_DISC;
  style_.listStyleImage = 8;
  images_.references[8] = u"bullet.png";
  ListMarker marker = Compute();
  // The double returns an empty image handle, so the marker is known to have an image but not its
  // size, and the disc's 15 by 15 stands in.
  EXPECT_EQ(marker.ordinal_and_flags & ~ListMarker::ORDINAL_MASK, ListMarker::HAS_IMAGE);
  EXPECT_EQ(marker.width, 15);
  EXPECT_EQ(marker.height, 15);
  ASSERT_EQ(images_.url_asks, 1);
  // The reference was resolved against the document's base.
  ByteString name;
  ASSERT_EQ(images_.last_url.BuildName(1, false, &name), STATUS_OK);
  EXPECT_STREQ(name.CStr(), "http://example.com/list/bullet.png");
}

TEST_F(ListMarkerTest, AURLImageOrSvgGivesItsSize) {
  style_.listStyleType = LIST_MARKER_DISC;
  style_.listStyleImage = 8;
  images_.references[8] = u"/img/dot.gif";
  images_.url_image = Image(20, 5);
  int32_t width = 0;
  int32_t height = 0;
  EXPECT_TRUE(ListMarker::GetImageSize(&document_, &style_, &width, &height));
  EXPECT_EQ(width, 20);
  EXPECT_EQ(height, 5);
  // The URL image is still set to 20 by 5, so getting 40 by 20 shows that the SVG size takes
  // precedence.
  images_.svg = true;
  EXPECT_TRUE(ListMarker::GetImageSize(&document_, &style_, &width, &height));
  EXPECT_EQ(width, 40);
  EXPECT_EQ(height, 20);
  EXPECT_EQ(images_.svg_font_size, 16);
}

TEST_F(ListMarkerTest, NoImageIsLookedUpWhereNoneCanBeShown) {
  int32_t width = -1;
  int32_t height = -1;
  // The skin image and reference 8 are both available, so the refusals below come from the
  // condition being tested and not from a missing image.
  images_.skin_image = Image(20, 20);
  images_.references[8] = u"s:Bullet";
  style_.listStyleImage = 0;
  EXPECT_FALSE(ListMarker::GetImageSize(&document_, &style_, &width, &height));
  style_.listStyleImage = 8;
  document_.flags = 0;
  EXPECT_FALSE(ListMarker::GetImageSize(&document_, &style_, &width, &height));
  document_.flags = DOCUMENT_FLAG_SHOWS_IMAGES;
  style_.listStyleImage = 9;  // a reference that names nothing
  EXPECT_FALSE(ListMarker::GetImageSize(&document_, &style_, &width, &height));
  EXPECT_FALSE(ListMarker::GetImageSize(nullptr, &style_, &width, &height));
  // The starting -1 must survive the four refusals: on failure the outputs are left unwritten.
  EXPECT_EQ(width, -1);
  EXPECT_EQ(height, -1);
}

TEST_F(ListMarkerTest, WithoutAStyleTheMarkerIsEmptyButCounted) {
  // With no style for the node there is no type to size, yet the item still takes its place in the
  // count.
  cascade_.styles.clear();
  const ListMarker marker = Compute();
  EXPECT_EQ(marker.GetOrdinal(), 1);
  EXPECT_EQ(marker.width, 0);
  EXPECT_EQ(marker.height, 0);
}

}  // namespace
}  // namespace layout_test
