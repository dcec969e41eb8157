// Inline-load records over real images of the scripted test format: the
// painted rectangle and its repaints as rows arrive, load and error events,
// URL changes, synchronous decoding bounds, and the URL record's loads,
// listeners, pins and feeder references.
#include "core/doctree/loads/inline_load_record.h"

#include <gtest/gtest.h>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/document/element_hooks.h"
#include "core/doctree/loads/inline_url_record.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/scripts/script_queue.h"
#include "core/doctree/testing/inline_load_doubles.h"
#include "core/doctree/tests/meta_url_fixture.h"
#include "core/graphics/images/image_decode_scheduler.h"
#include "core/graphics/images/image_manager.h"
#include "core/graphics/testing/memory_bitmap.h"
#include "core/net/http_info.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"
#include "core/xml/xml_ns_registry.h"

namespace {

using doctree_test::RecordingLoadDocument;
using doctree_test::TestFeed;
using doctree_test::TestImageFeeds;
using doctree_test::WideScriptedFactory;

// The results have to be namespace constants, because the script tables below keep pointers to
// them rather than copies.
ImageFrameInfo Frame(int32_t width, int32_t height) {
  ImageFrameInfo info;
  info.width = width;
  info.height = height;
  info.bitsPerPixel = 24;
  return info;
}

const ImageFrameInfo FRAME_10X100 = Frame(10, 100);
// 40 rows with the ninth byte, the other 60 and the end with the tenth.
const ScriptStep TALL_IMAGE[] = {
    {8, ScriptKind::SIZE, 10, 100},
    {8, ScriptKind::FRAME, 0, 0, 0, &FRAME_10X100},
    {9, ScriptKind::ROW, 0, 40, 0x7F},
    {10, ScriptKind::ROW, 40, 60, 0x7F},
    {10, ScriptKind::DONE},
};
// One row a byte, to show how far synchronous decoding went.
// Narrow enough for the scripted rows; only one side is over 500.
const ImageFrameInfo FRAME_TALL = Frame(200, 600);
// Bytes 9 to 14 bring one row each, so a header with six extra bytes decodes six rows. There is no
// DONE step, so the image stays unfinished and the last decoded line tells how far a run got.
const ScriptStep ROW_A_BYTE[] = {
    {8, ScriptKind::SIZE, 200, 600}, {8, ScriptKind::FRAME, 0, 0, 0, &FRAME_TALL},
    {9, ScriptKind::ROW, 0, 1, 1},   {10, ScriptKind::ROW, 1, 1, 1},
    {11, ScriptKind::ROW, 2, 1, 1},  {12, ScriptKind::ROW, 3, 1, 1},
    {13, ScriptKind::ROW, 4, 1, 1},  {14, ScriptKind::ROW, 5, 1, 1},
};
// The size is accepted with the eighth byte and decoding breaks with the ninth, so a header with
// one extra byte is the shortest input that reaches the failure.
const ScriptStep FAILS[] = {
    {8, ScriptKind::SIZE, 10, 100},
    {9, ScriptKind::FAIL, -1},
};

// Builds the eight-byte header, a four-byte signature and then width and height as 16-bit values,
// low byte first: 600 is 0x0258 and is written as 0x58, 0x02. The scripts step by the total number
// of bytes arrived, so extra picks the step reached: with TALL_IMAGE, 0 gives only the size and
// frame, 1 the first 40 rows, 2 the whole image.
std::vector<uint8_t> Header(int32_t width, int32_t height, int32_t extra) {
  std::vector<uint8_t> bytes = {'S',
                                'C',
                                'R',
                                '2',
                                uint8_t(width),
                                uint8_t(width >> 8),
                                uint8_t(height),
                                uint8_t(height >> 8)};
  bytes.resize(bytes.size() + size_t(extra), 0);
  return bytes;
}

// Keeps one image manager, one set of feeds and one img element for each test. The tests hold
// their URL records in locals, which are gone before TearDown runs; that is what lets TearDown
// demand that no feeder is left.
class InlineLoadRecordTest : public tree_builder_test::MarkupUrlFixture {
 protected:
  void SetUp() override {
    MarkupUrlFixture::SetUp();
    MemoryBitmap::Install();
    Own<ImageDecodeScheduler> scheduler = ImageDecodeScheduler::Create(g_core.MainRouter());
    ASSERT_NE(scheduler, nullptr);
    manager_.reset(ImageManagerImpl::Create(scheduler));
    ASSERT_NE(manager_, nullptr);
    Own<ImageDecoderFactory> factory = MakeOwn<WideScriptedFactory>();
    // The plain pointer is taken before the owner is passed to RegisterFactory, so that a test can
    // still switch scripts later. It does not own the factory.
    factory_ = static_cast<WideScriptedFactory*>(factory.get());
    // The count must match the table's length. TALL_IMAGE is the script for tests that do not set
    // their own.
    factory_->SetScript(TALL_IMAGE, 5);
    ASSERT_EQ(manager_->RegisterFactory(factory, WideScriptedFactory::CONTENT_TYPE, true),
              STATUS_OK);
    manager_->SetCacheLimit(1 << 24, 0);
    feeds_ = MakeOwn<TestImageFeeds>(manager_.get());
    SetInlineImageFeeds(feeds_.get());
    ASSERT_EQ(urls_.Facade()->GetUrl(&url_, u"http://example.com/a.png"), STATUS_OK);
    ASSERT_EQ(urls_.Facade()->GetUrl(&other_url_, u"http://example.com/b.png"), STATUS_OK);
    img_ = Element(HTML_ELEMENT_IMG);
  }
  // Undoes SetUp from the users down to what they use: the element first, then the feeds, then the
  // manager the feeds were built on. The global feeds pointer is cleared before the feeds are
  // destroyed so that it never points to a dead object, and the URL handles are let go before the
  // base fixture ends.
  void TearDown() override {
    if (img_) MarkupNode::DeleteSubtree(img_);
    EXPECT_TRUE(feeds_->feeds.empty()) << "a feeder reference was kept";
    SetInlineImageFeeds(nullptr);
    feeds_.reset();
    url_ = UrlHandle();
    other_url_ = UrlHandle();
    manager_.reset();
    MarkupUrlFixture::TearDown();
  }
  // The node has no parent, so the caller must delete it; only img_ is deleted by TearDown. Null
  // means that the allocation failed, which the allocation sweep at the end provokes.
  MarkupNode* Element(int32_t type) {
    MarkupNode* node = MarkupNode::Create();
    if (!node) return nullptr;
    node->SetType(type);
    node->SetNamespaceIndex(XML_NS_INDEX_HTML);
    return node;
  }
  // Stores the bytes under the URL's id for the feeder to start with. Call it before AddLoad with
  // a last argument of true, since that call is what makes the feeder; later bytes go through the
  // feed's provider.
  void ArriveFor(const UrlHandle& url, const std::vector<uint8_t>& bytes) {
    feeds_->pending_bytes[url.GetOtherAttribute(URL_PTR_ID)] = bytes;
  }
  // Reads the record pointer kept on the element itself, not the URL record's list, so a test can
  // check that the two agree. It gives null when the attribute is absent. Use it only for kinds
  // whose attribute code is not -1.
  InlineLoadRecord* AttachedRecord(MarkupNode* element, int32_t kind) {
    return reinterpret_cast<InlineLoadRecord*>(element->GetAttribute(
        InlineLoadAttributeCode(kind), ATTR_INLINE_LOAD, 0, ATTR_GROUP_MARKUP, true));
  }

  Own<ImageManagerImpl> manager_;
  WideScriptedFactory* factory_ = nullptr;
  Own<TestImageFeeds> feeds_;
  RecordingLoadDocument document_;
  UrlHandle url_, other_url_;
  MarkupNode* img_ = nullptr;
};

TEST_F(InlineLoadRecordTest, ANewRecordIsHiddenAndTheElementPointsToIt) {
  Own<InlineUrlRecord> owner = InlineUrlRecord::Create(url_, INLINE_KIND_IMAGE);
  ASSERT_NE(owner, nullptr);
  // With false as the last argument the record is only attached and listed.
  InlineLoadRecord* record = owner->AddLoad(img_, INLINE_KIND_IMAGE, &document_, url_, false);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Y(), INT32_MIN);  // not 0
  // The lowest 16-bit value, as x is kept in 16 bits while y has 32. A real painted position may
  // be 0 or negative, so zero could not stand for hidden.
  EXPECT_EQ(record->X(), -32768);
  // Compares the whole flag word, so this also proves that no other flag is set at the start.
  EXPECT_EQ(record->Flags(), InlineLoadRecord::FLAG_SHARE_ANIMATION);
  EXPECT_EQ(AttachedRecord(img_, INLINE_KIND_IMAGE), record);
  EXPECT_EQ(record->UrlRecord(), owner.get());
  record->Hide();  // nothing to hide
  EXPECT_TRUE(record->IsHidden());
  EXPECT_TRUE(document_.overlays.empty());

  // An element that had its event already starts with it sent.
  MarkupNode* seen = Element(HTML_ELEMENT_IMG);
  // The mark has to be on the element before AddLoad, because the new record takes its sent flag
  // from it when it is added.
  ASSERT_GE(seen->SetAttribute(ATTR_PRIVATE_EVENT_RAISED, ATTR_NUMBER, 1, false, ATTR_GROUP_MARKUP,
                               true, false, false, false, false),
            0);
  InlineLoadRecord* second = owner->AddLoad(seen, INLINE_KIND_IMAGE, &document_, url_, false);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->HasFlag(InlineLoadRecord::FLAG_EVENT_SENT));

  // The element's end takes its record out of the URL's list; removing a
  // record clears the element's pointer.
  MarkupNode::DeleteSubtree(seen);
  EXPECT_EQ(owner->Loads().Count(), 1);
  EXPECT_TRUE(owner->HasLoadFor(img_, INLINE_KIND_IMAGE));
  // The result tells how many records went: 1 here, and 0 for the repeated call below, which finds
  // nothing and is harmless.
  EXPECT_EQ(owner->RemoveLoad(img_, INLINE_KIND_IMAGE), 1);
  EXPECT_EQ(AttachedRecord(img_, INLINE_KIND_IMAGE), nullptr);
  EXPECT_TRUE(owner->HasNoLoads());
  EXPECT_EQ(owner->RemoveLoad(img_, INLINE_KIND_IMAGE), 0);
}

// Kinds with an attribute code can be found through the element; those with -1 have no attribute
// and can be found only in the URL record's list. All the kinds are put on one element at once, so
// a lookup that mixed them up would show.
TEST_F(InlineLoadRecordTest, LoadKindsFindTheirRecordsByAttributeOrByTheList) {
  struct Row {
    int32_t kind;
    int32_t code;
  };
  const Row rows[] = {{INLINE_KIND_IMAGE, 23},
                      {INLINE_KIND_BACKGROUND, 24},
                      {INLINE_KIND_SCRIPT_SOURCE, 25},
                      {INLINE_KIND_STYLE_SHEET, 26},
                      {INLINE_KIND_EMBED, 27},
                      {INLINE_KIND_TABLE_ONLY, -1},
                      {4, -1}};
  Own<InlineUrlRecord> owner = InlineUrlRecord::Create(url_, INLINE_KIND_TABLE_ONLY);
  ASSERT_NE(owner, nullptr);
  EXPECT_TRUE(owner->HasFlag(InlineUrlRecord::FLAG_TABLE_ONLY));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    EXPECT_EQ(InlineLoadAttributeCode(row.kind), row.code);
    // Checked before this kind is added but after the earlier rows were, so records of other kinds
    // must not count as a match.
    EXPECT_FALSE(owner->HasLoadOfKind(row.kind));
    ASSERT_NE(owner->AddLoad(img_, row.kind, &document_, url_, false), nullptr);
    EXPECT_TRUE(owner->HasLoadFor(img_, row.kind));
    EXPECT_TRUE(owner->HasLoadOfKind(row.kind));
  }
  // A record of another URL's list on the same element is not this one's.
  Own<InlineUrlRecord> other = InlineUrlRecord::Create(other_url_, INLINE_KIND_IMAGE);
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(other->HasLoadFor(img_, INLINE_KIND_IMAGE));
  owner->RemoveLoadsOf(img_);
  EXPECT_TRUE(owner->HasNoLoads());
  for (const Row& row : rows) {
    // With -1 there is no attribute to ask for; HasNoLoads above already covers those records.
    if (row.code >= 0) {
      EXPECT_EQ(AttachedRecord(img_, row.kind), nullptr);
    }
  }
}

// The image is 100 rows high but painted 50 high, so two image rows share one pixel row. Data is
// fed a byte at a time to get one repaint for each part of the image.
TEST_F(InlineLoadRecordTest, RowsRepaintScaledToThePaintedHeightAndOneLoadEventFollows) {
  std::vector<uint8_t> bytes = Header(10, 100, 2);
  ArriveFor(url_, {bytes.begin(), bytes.begin() + 8});
  Own<InlineUrlRecord> owner = InlineUrlRecord::Create(url_, INLINE_KIND_IMAGE);
  InlineLoadRecord* record = owner->AddLoad(img_, INLINE_KIND_IMAGE, &document_, url_, true);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(owner->Feeder(), record->Feeder());
  EXPECT_EQ(TestImageFeeds::Feed(record->Feeder())->references,
            2);  // the record's and the URL record's
  record->SetPaintedRect(&document_, 5, 1000, 20, 50, true, false);
  EXPECT_TRUE(img_->HoldsPaintedInlineLoad());
  TestFeed* feed = feeds_->FeedOf(url_);
  // The ninth byte brings image rows 0 to 40. Scaled, that ends at 40 * 50 / 100 = 20, and one
  // more pixel row is repainted for the edge, which gives 21.
  feed->provider.Arrive(&bytes[8], 1);
  record->DecodeArrivedData();
  ASSERT_EQ(record->GetImage().GetLastDecodedLine(), 40);
  // Rows 0-40 of 100 painted 50 high: the top 21 pixel rows.
  ASSERT_FALSE(document_.invalidated.empty());
  const InlinePaintRect first = document_.invalidated.back();
  EXPECT_EQ(first.x, 5);
  EXPECT_EQ(first.y, 1000);
  EXPECT_EQ(first.width, 20);
  EXPECT_EQ(first.height, 21);
  EXPECT_TRUE(document_.events.empty());

  feed->provider.Arrive(&bytes[9], 1);
  feed->provider.SetLoaded();
  record->DecodeArrivedData();
  const InlinePaintRect second = document_.invalidated.back();
  // The rest starts at scaled row 20, so y is 1000 + 20. The height is the remaining 50 - 20 = 30
  // plus the extra edge row. The two repaints overlap, so rounding leaves no unpainted line
  // between them.
  EXPECT_EQ(second.y, 1020);
  EXPECT_EQ(second.height, 31);
  EXPECT_TRUE(document_.all_now);
  ASSERT_EQ(document_.events.size(), 1u);
  EXPECT_EQ(document_.events[0].element, img_);
  EXPECT_EQ(document_.events[0].type, EVENT_TYPE_LOAD);
  // Both calls find the image finished again, yet the count must stay at one: an event once sent
  // is not repeated for the same URL.
  record->DecodeArrivedData();
  (void)record->SendLoadEventIfReady();
  EXPECT_EQ(document_.events.size(), 1u);
  RunDue();
}

// The painted rectangle is larger than the 10 by 100 image, so rows cannot be mapped to one strip
// of it as for an image element. The first 40 rows therefore cause no repaint, and the tenth byte
// causes a single one of the full 300 by 200.
TEST_F(InlineLoadRecordTest, ABackgroundRepaintsWholeOnlyOnceFullyDecoded) {
  std::vector<uint8_t> bytes = Header(10, 100, 2);
  ArriveFor(url_, {bytes.begin(), bytes.begin() + 9});
  Own<InlineUrlRecord> owner = InlineUrlRecord::Create(url_, INLINE_KIND_BACKGROUND);
  InlineLoadRecord* record = owner->AddLoad(img_, INLINE_KIND_BACKGROUND, &document_, url_, true);
  ASSERT_NE(record, nullptr);
  record->SetPaintedRect(&document_, 0, 0, 300, 200, true, false);
  record->DecodeArrivedData();
  EXPECT_TRUE(document_.invalidated.empty());
  feeds_->FeedOf(url_)->provider.Arrive(&bytes[9], 1);
  record->DecodeArrivedData();
  ASSERT_EQ(document_.invalidated.size(), 1u);
  EXPECT_EQ(document_.invalidated[0].width, 300);
  EXPECT_EQ(document_.invalidated[0].height, 200);
  EXPECT_TRUE(document_.events.empty());  // backgrounds send no load
}

TEST_F(InlineLoadRecordTest, AnImageOnTheBodyNeverSendsLoad) {
  MarkupNode* body = Element(HTML_ELEMENT_BODY);
  ArriveFor(url_, Header(10, 100, 2));
  Own<InlineUrlRecord> owner = InlineUrlRecord::Create(url_, INLINE_KIND_IMAGE);
  InlineLoadRecord* record = owner->AddLoad(body, INLINE_KIND_IMAGE, &document_, url_, true);
  ASSERT_NE(record, nullptr);
  // The record is painted, loaded and fully decoded, so only the element being a body can account
  // for the missing event.
  record->SetPaintedRect(&document_, 0, 0, 10, 100, false, false);
  feeds_->FeedOf(url_)->provider.SetLoaded();
  record->DecodeArrivedData();
  EXPECT_TRUE(record->GetImage().IsFullyDecoded());
  EXPECT_TRUE(document_.events.empty());
  owner.reset();
  MarkupNode::DeleteSubtree(body);
}

TEST_F(InlineLoadRecordTest, ACachedDecodedImageSendsLoadWhenItsUrlIsSet) {
  ArriveFor(url_, Header(10, 100, 2));
  Own<InlineUrlRecord> owner = InlineUrlRecord::Create(url_, INLINE_KIND_IMAGE);
  InlineLoadRecord* shown = owner->AddLoad(img_, INLINE_KIND_IMAGE, &document_, url_, true);
  shown->SetPaintedRect(&document_, 0, 0, 10, 100, false, false);
  shown->DecodeArrivedData();
  ASSERT_TRUE(shown->GetImage().IsFullyDecoded());
  ASSERT_EQ(document_.events.size(), 1u);

  MarkupNode* again = Element(HTML_ELEMENT_IMG);
  // This record is never painted and DecodeArrivedData is not called on it. The second event can
  // only come from AddLoad itself, which finds the image already decoded by the first record.
  InlineLoadRecord* record = owner->AddLoad(again, INLINE_KIND_IMAGE, &document_, url_, true);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(feeds_->created, 1);  // one feeder for the URL
  ASSERT_EQ(document_.events.size(), 2u);
  EXPECT_EQ(document_.events[1].element, again);
  EXPECT_TRUE(record->HasFlag(InlineLoadRecord::FLAG_EVENT_SENT));
  owner.reset();
  MarkupNode::DeleteSubtree(again);
}

TEST_F(InlineLoadRecordTest, ChangingToTheSameUrlIdDoesNothingAndAnotherReArmsTheEvent) {
  ArriveFor(url_, Header(10, 100, 2));
  // One byte short of complete on purpose: the second image must still be unfinished when
  // ChangeUrl returns, or its load event could already be sent and the cleared flag could not be
  // seen.
  ArriveFor(other_url_, Header(10, 100, 1));
  Own<InlineUrlRecord> owner = InlineUrlRecord::Create(url_, INLINE_KIND_IMAGE);
  InlineLoadRecord* record = owner->AddLoad(img_, INLINE_KIND_IMAGE, &document_, url_, true);
  record->SetPaintedRect(&document_, 0, 0, 10, 100, false, false);
  record->DecodeArrivedData();
  ASSERT_EQ(document_.events.size(), 1u);
  UrlImageFeeder* feeder = record->Feeder();
  // The same URL id gives 0 and keeps the feeder, so no second load event follows. A real change
  // gives 1.
  EXPECT_EQ(record->ChangeUrl(url_), 0);
  EXPECT_EQ(record->Feeder(), feeder);

  EXPECT_EQ(record->ChangeUrl(other_url_), 1);
  EXPECT_NE(record->Feeder(), feeder);
  EXPECT_FALSE(record->HasFlag(InlineLoadRecord::FLAG_EVENT_SENT));
  EXPECT_FALSE(record->HasFlag(InlineLoadRecord::FLAG_SHARE_ANIMATION));
  EXPECT_FALSE(record->IsHidden());  // still painted, now showing the new image
  // The ninth byte of a throwaway header is just a zero to complete the image. The vector lives
  // only until the end of this statement, so the pointer must not be kept past the call.
  feeds_->FeedOf(other_url_)->provider.Arrive(Header(0, 0, 1).data() + 8, 1);
  feeds_->FeedOf(other_url_)->provider.SetLoaded();
  record->DecodeArrivedData();
  ASSERT_EQ(document_.events.size(), 2u);
  EXPECT_EQ(document_.events[1].type, EVENT_TYPE_LOAD);
}

// In the first row the right edges are 40 and 110 and the bottoms 60 and 15, so the union runs
// from 10, 5 to 110, 60, which is 100 by 55. In the last row the distance from -2000000000 to
// 2000000010 does not fit in 32 bits, so the height stops at INT32_MAX.
TEST_F(InlineLoadRecordTest, PaintingInTwoPlacesWithUniteKeepsTheBoundingRectangle) {
  struct Row {
    InlinePaintRect first, second;
    bool unite;
    InlinePaintRect expected;
  };
  const Row rows[] = {
      {{10, 20, 30, 40}, {100, 5, 10, 10}, true, {10, 5, 100, 55}},
      {{10, 20, 30, 40}, {100, 5, 10, 10}, false, {100, 5, 10, 10}},
      {{-5, -7, 10, 10}, {0, 0, 2, 2}, true, {-5, -7, 10, 10}},
      // x and width are 16-bit: far edges saturate instead of wrapping.
      {{0, 0, 10, 10}, {40000, 0, 10, 10}, true, {0, 0, 32767, 10}},
      {{0, 2000000000, 10, 10}, {0, -2000000000, 10, 10}, true, {0, -2000000000, 10, INT32_MAX}},
  };
  // The header alone gives the size and no rows, so no decoded rows play a part in the rectangles.
  ArriveFor(url_, Header(10, 100, 0));
  for (const Row& row : rows) {
    // A new URL record for each row, so that its load record starts hidden and nothing is united
    // with the previous row's rectangle.
    Own<InlineUrlRecord> owner = InlineUrlRecord::Create(url_, INLINE_KIND_IMAGE);
    InlineLoadRecord* record = owner->AddLoad(img_, INLINE_KIND_IMAGE, &document_, url_, true);
    ASSERT_NE(record, nullptr);
    // A hidden record takes the first rectangle whatever unite says.
    record->SetPaintedRect(&document_, row.first.x, row.first.y, row.first.width, row.first.height,
                           false, true);
    record->SetPaintedRect(&document_, row.second.x, row.second.y, row.second.width,
                           row.second.height, false, row.unite);
    EXPECT_EQ(record->X(), row.expected.x);
    EXPECT_EQ(record->Y(), row.expected.y);
    EXPECT_EQ(record->Width(), row.expected.width);
    EXPECT_EQ(record->Height(), row.expected.height);
    record->Hide();
    EXPECT_TRUE(record->IsHidden());
    // Hiding also forgets how many lines were painted, so that a later painting does not count
    // them as already shown.
    EXPECT_EQ(record->PaintedLines(), 0);
  }
}

TEST_F(InlineLoadRecordTest, DecodingNowStopsAtItsSizeAndTimeBounds) {
  factory_->SetScript(ROW_A_BYTE, 8);
  struct Row {
    int32_t width, height;
    int64_t tick;
    // The last decoded line expected once the URL is loaded; before that it is 0 for each row.
    int32_t rows;
  };
  const Row rows[] = {
      {600, 600, 0, 0},    // both sides over 500: nothing now
      {200, 600, 0, 6},    // decodes while data lasts
      {200, 600, 200, 6},  // the clock is read after a step: one is always made
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.height);
    // Six bytes after the header are enough for all six scripted rows, so a lower count would mean
    // that decoding stopped early and not that data ran out.
    ArriveFor(url_, Header(row.width, row.height, 6));
    feeds_->tick = row.tick;
    Own<InlineUrlRecord> owner = InlineUrlRecord::Create(url_, INLINE_KIND_IMAGE);
    InlineLoadRecord* record = owner->AddLoad(img_, INLINE_KIND_IMAGE, &document_, url_, true);
    ASSERT_NE(record, nullptr);
    // Only a shown image decodes; the background decoder is not run here.
    record->SetPaintedRect(&document_, 0, 0, 10, 10, false, false);
    record->DecodeNow(false);  // the URL is not loaded yet
    EXPECT_EQ(record->GetImage().GetLastDecodedLine(), 0);
    // DecodeNow goes by the URL's load state, not by the bytes at hand: the same call did nothing
    // just above with the same data.
    ASSERT_EQ(url_.Record()->SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADED), STATUS_OK);
    record->DecodeNow(false);
    EXPECT_EQ(record->GetImage().GetLastDecodedLine(), row.rows);
    // The URL is shared by all rows, so its state is put back; otherwise the next row's check on
    // an unloaded URL would decode.
    ASSERT_EQ(url_.Record()->SetIntAttribute(URL_INT_LOAD_STATE, 0), STATUS_OK);
    owner.reset();
    feeds_->pending_bytes.clear();
  }
}

TEST_F(InlineLoadRecordTest, AFailedDecodeSendsOneErrorAndMemoryFailuresGoToTheWindowOrTheCore) {
  factory_->SetScript(FAILS, 2);
  ArriveFor(url_, Header(10, 100, 1));
  Own<InlineUrlRecord> owner = InlineUrlRecord::Create(url_, INLINE_KIND_IMAGE);
  InlineLoadRecord* record = owner->AddLoad(img_, INLINE_KIND_IMAGE, &document_, url_, true);
  record->SetPaintedRect(&document_, 0, 0, 10, 100, false, false);
  record->DecodeArrivedData();
  // A second report of the failure. Together with the decode above it must give one error event,
  // as the first one sets the sent flag.
  record->OnDecodeFailed(STATUS_ERROR);
  ASSERT_EQ(document_.events.size(), 1u);
  EXPECT_EQ(document_.events[0].type, EVENT_TYPE_ERROR);
  EXPECT_TRUE(document_.raised.empty());

  struct Row {
    bool window;
    Status send;
    size_t raised;
  };
  // Sending the event itself runs out of memory here. A document with a window is told of it once;
  // without a window the document must hear nothing.
  for (const Row& row : {Row{true, STATUS_NO_MEMORY, 1}, Row{false, STATUS_NO_MEMORY, 0}}) {
    document_.raised.clear();
    document_.has_window = row.window;
    document_.send_answer = row.send;
    // Without clearing the flag the record would take the error as already sent and not try again,
    // so the failing send would not be reached.
    record->SetFlag(InlineLoadRecord::FLAG_EVENT_SENT, false);
    record->OnDecodeFailed(STATUS_ERROR);
    EXPECT_EQ(document_.raised.size(), row.raised);
  }
  // The document outlives the URL record, so it answers normally again before the record is
  // destroyed.
  document_.send_answer = STATUS_OK;
}

TEST_F(InlineLoadRecordTest, ATvUrlShowsTheColourFillThroughTheOverlay) {
  UrlHandle tv;
  ASSERT_EQ(urls_.Facade()->GetUrl(&tv, u"tv:"), STATUS_OK);
  if (tv.Type() != URL_TYPE_TV) GTEST_FAIL() << "tv: URLs are not of their own type";
  Own<InlineUrlRecord> owner = InlineUrlRecord::Create(tv, INLINE_KIND_IMAGE);
  InlineLoadRecord* record = owner->AddLoad(img_, INLINE_KIND_IMAGE, &document_, tv, true);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(record->HasFlag(InlineLoadRecord::FLAG_COLOR_FILL));
  // The colour fill is drawn from no image data, so there is no feeder. Code that uses Feeder()
  // has to allow for null.
  EXPECT_EQ(record->Feeder(), nullptr);
  EXPECT_TRUE(record->GetImage().IsColorFill());
  document_.view_x = 100;
  document_.view_y = 50;
  // The rectangle is given in document coordinates and the overlay gets it relative to the view:
  // 130 - 100 = 30 and 80 - 50 = 30.
  record->SetPaintedRect(&document_, 130, 80, 40, 30, true, false);
  ASSERT_EQ(document_.overlays.size(), 1u);
  EXPECT_EQ(document_.overlays[0].rect.x, 30);
  EXPECT_EQ(document_.overlays[0].rect.y, 30);
  EXPECT_TRUE(document_.overlays[0].visible);
  record->Hide();
  // Hiding a shown overlay is told as a further notice with visible false. A record that was never
  // painted sends none, as the first test checks.
  ASSERT_EQ(document_.overlays.size(), 2u);
  EXPECT_FALSE(document_.overlays[1].visible);
  EXPECT_TRUE(record->IsHidden());
  // There is no feeder to compare here, yet the same URL must still count as no change.
  EXPECT_EQ(record->ChangeUrl(tv), 0);
}

TEST_F(InlineLoadRecordTest, TheUrlRecordKeepsTheFeederPastItsRecordsAndReleasesItsContent) {
  ArriveFor(url_, Header(10, 100, 2));
  Own<InlineUrlRecord> owner = InlineUrlRecord::Create(url_, INLINE_KIND_IMAGE);
  InlineLoadRecord* record = owner->AddLoad(img_, INLINE_KIND_IMAGE, &document_, url_, true);
  record->SetPaintedRect(&document_, 0, 0, 10, 100, false, false);
  // Drops the decoded frames and hides the record but leaves it in the list, which is why
  // RemoveLoad below still finds it.
  record->ReleaseContent();
  EXPECT_TRUE(record->IsHidden());
  EXPECT_EQ(feeds_->FeedOf(url_)->frames_dropped, 1);
  EXPECT_EQ(owner->RemoveLoad(img_, INLINE_KIND_IMAGE), 1);
  ASSERT_NE(feeds_->FeedOf(url_), nullptr);
  // The record's own reference went with it and the URL record's remains, so a later load of this
  // URL can use the same feeder. Only the end of the URL record frees it.
  EXPECT_EQ(feeds_->FeedOf(url_)->references, 1);
  owner.reset();
  EXPECT_TRUE(feeds_->feeds.empty());

  // No feeder can be made: the load is not added.
  feeds_->refuse_create = true;
  owner = InlineUrlRecord::Create(url_, INLINE_KIND_IMAGE);
  EXPECT_EQ(owner->AddLoad(img_, INLINE_KIND_IMAGE, &document_, url_, true), nullptr);
  // A failed add must be undone in both places, the list and the element's attribute, or the
  // element would keep a pointer to a record that no longer exists.
  EXPECT_TRUE(owner->HasNoLoads());
  EXPECT_EQ(AttachedRecord(img_, INLINE_KIND_IMAGE), nullptr);
  // Kinds that are no images need none.
  EXPECT_NE(owner->AddLoad(img_, INLINE_KIND_SCRIPT_SOURCE, &document_, url_, true), nullptr);
}

// Records its notices; one may remove itself or a later listener.
struct RedirectListener : InlineUrlListener {
  // Notes the call before removing anything, so that told is right even for a listener that
  // leaves. The removals run while the owner is still going through its list, which is the case
  // under test.
  void OnRedirect(const UrlHandle& url, const UrlHandle& target) override {
    told_url = url.Record();
    told_target = target.Record();
    ++told;
    if (remove_self) owner->RemoveListener(this);
    if (remove_other) owner->RemoveListener(remove_other);
  }
  // Must be set before a notice arrives if either removal is asked for. None of the pointers here
  // are owned, and the two told records serve only for comparison.
  InlineUrlRecord* owner = nullptr;
  bool remove_self = false;
  InlineUrlListener* remove_other = nullptr;
  UrlRecord* told_url = nullptr;
  UrlRecord* told_target = nullptr;
  int told = 0;
};

TEST_F(InlineLoadRecordTest, ARedirectMovesTheDataPinAndTellsEveryListenerEvenThoseThatLeave) {
  SetUrlHttpInfoFactory(&MakeUrlHttpInfo);
  Own<InlineUrlRecord> owner = InlineUrlRecord::Create(url_, INLINE_KIND_IMAGE);
  // Loading pins the URL's data; the redirect below must move that pin to the target.
  ASSERT_EQ(owner->SetLoading(true), STATUS_OK);
  EXPECT_TRUE(owner->Matches(url_.Record()));
  EXPECT_FALSE(owner->Matches(other_url_.Record()));
  RedirectListener first, second, third;
  for (RedirectListener* listener : {&first, &second, &third}) {
    listener->owner = owner.get();
    EXPECT_EQ(owner->AddListener(listener), 0);
  }
  // All three leave during their own notice. A plain walk by index would skip the second, which
  // moves into the first one's place as that is removed.
  first.remove_self = true;
  second.remove_self = true;
  third.remove_self = true;
  ASSERT_EQ(url_.Record()->SetUrlAttribute(URL_URL_REDIRECT, other_url_), STATUS_OK);
  owner->FollowRedirect();
  for (RedirectListener* listener : {&first, &second, &third}) {
    EXPECT_EQ(listener->told, 1);
    EXPECT_EQ(listener->told_url, url_.Record());
    EXPECT_EQ(listener->told_target, other_url_.Record());
  }
  EXPECT_FALSE(owner->HasListeners());
  EXPECT_EQ(owner->RedirectTarget().Record(), other_url_.Record());
  EXPECT_EQ(owner->KeptData().Url().Record(), other_url_.Record());
  EXPECT_TRUE(owner->Matches(other_url_.Record()));
  ASSERT_EQ(owner->SetLoading(false), STATUS_OK);
  // The target matches only while the record is loading; the remembered redirect alone is not
  // enough.
  EXPECT_FALSE(owner->Matches(other_url_.Record()));

  // Staying listeners stay; one removed by another is not told.
  RedirectListener stays, remover, removed;
  for (RedirectListener* listener : {&stays, &remover, &removed}) {
    listener->owner = owner.get();
    EXPECT_EQ(owner->AddListener(listener), 0);
  }
  // The removed listener was added after the remover, so it is taken out before its turn comes.
  remover.remove_other = &removed;
  owner->FollowRedirect();
  EXPECT_EQ(stays.told, 1);
  EXPECT_EQ(remover.told, 1);
  EXPECT_EQ(removed.told, 0);
  EXPECT_TRUE(owner->HasListeners());
  EXPECT_EQ(owner->RemoveListener(&stays), 1);
  // Cleared while the HTTP info factory is still set, so that url_ no longer refers to the other
  // URL when the fixture lets both go.
  ASSERT_EQ(url_.Record()->SetUrlAttribute(URL_URL_REDIRECT, UrlHandle()), STATUS_OK);
  SetUrlHttpInfoFactory(nullptr);
}

TEST_F(InlineLoadRecordTest, AFileUrlStaysHeldAndAContentChangeIsToldOnce) {
  UrlHandle file;
  ASSERT_EQ(urls_.Facade()->GetUrl(&file, u"file:///tmp/a.png"), STATUS_OK);
  Own<InlineUrlRecord> local = InlineUrlRecord::Create(file, INLINE_KIND_IMAGE);
  Own<InlineUrlRecord> remote = InlineUrlRecord::Create(url_, INLINE_KIND_IMAGE);
  // The counts are taken after Create, so they include the records' own hold on their URLs. That
  // hold is what HoldUrl(false) gives up for the remote URL and keeps for the file.
  const int32_t file_uses = file.Record()->Uses();
  const int32_t remote_uses = url_.Record()->Uses();
  local->HoldUrl(false);
  remote->HoldUrl(false);
  EXPECT_EQ(file.Record()->Uses(), file_uses);
  EXPECT_EQ(url_.Record()->Uses(), remote_uses - 1);
  remote->HoldUrl(true);
  // The repeated hold must not add a second use, or one release would no longer balance it.
  remote->HoldUrl(true);
  EXPECT_EQ(url_.Record()->Uses(), remote_uses);

  remote->AnnounceContentChange();
  EXPECT_EQ(feeds_->content_changes, 0);
  remote->SetFlag(InlineUrlRecord::FLAG_ANNOUNCE_CHANGE, true);
  // The first announcement uses up the flag, so the second tells nobody and the count stays at 1.
  remote->AnnounceContentChange();
  remote->AnnounceContentChange();
  EXPECT_EQ(feeds_->content_changes, 1);
}

TEST_F(InlineLoadRecordTest, OutOfMemoryWhileAddingALoadLeavesNoRecordBehind) {
  ArriveFor(url_, Header(10, 100, 2));
  // Made outside the sweep so that failures hit only the element and AddLoad. It lives through all
  // the runs, so anything a failed run left in its list would show.
  Own<InlineUrlRecord> owner = InlineUrlRecord::Create(url_, INLINE_KIND_IMAGE);
  ASSERT_NE(owner, nullptr);
  const uint64_t runs = SweepAllocationFailures([&] {
    MarkupNode* element = Element(HTML_ELEMENT_IMG);
    if (!element) return;
    InlineLoadRecord* record = owner->AddLoad(element, INLINE_KIND_IMAGE, &document_, url_, true);
    if (record) {
      EXPECT_EQ(AttachedRecord(element, INLINE_KIND_IMAGE), record);
    } else {
      // Failure may come at any allocation within AddLoad, before or after the record was listed
      // or attached; wherever it comes, neither trace may remain.
      EXPECT_TRUE(owner->HasNoLoads());
      EXPECT_EQ(AttachedRecord(element, INLINE_KIND_IMAGE), nullptr);
    }
    // Deleting the element takes a successful record out of the list, so the next run starts from
    // an empty one.
    MarkupNode::DeleteSubtree(element);
    EXPECT_TRUE(owner->HasNoLoads());
  });
  EXPECT_GT(runs, 0u);
  owner.reset();
}

}  // namespace
