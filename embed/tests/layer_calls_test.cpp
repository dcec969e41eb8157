// The host's layer calls: trees of plain, group and image nodes, their
// places composed down the tree, opacity and mode, messages, and image
// nodes over a recording double of the view animation's image object.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "embed/layers/druv_layer_calls.h"
#include "embed/layers/image_handler_node.h"
#include "embed/layers/layer_image.h"
#include "embed/node_transform.h"

namespace {

// What the host hands as an image here: its size.
struct TestImage {
  int32_t width;
  int32_t height;
};

struct Drawn {
  int32_t x, y, opacity, mode;
};
std::vector<Drawn>* g_drawn = nullptr;

class RecordingImage final : public LayerImage {
 public:
  int32_t TakeImage(void* image) override {
    if (!image) return -1;
    image_ = static_cast<TestImage*>(image);
    return 0;
  }
  void GetImageSize(int32_t* w, int32_t* h) const override {
    *w = image_ ? image_->width : 0;
    *h = image_ ? image_->height : 0;
  }
  void SetSize(int32_t w, int32_t h) override {
    width_ = w;
    height_ = h;
  }
  void GetSize(int32_t* w, int32_t* h) const override {
    *w = width_;
    *h = height_;
  }
  void SetSourceRect(int32_t x, int32_t y, int32_t w, int32_t h) override {
    source_ = {x, y, w, h};
  }
  void SetData(void* data) override { data_ = data; }
  int32_t Draw(void*, const NodeTransform& transform, int32_t opacity, int32_t mode) override {
    Drawn drawn{0, 0, opacity, mode};
    transform.GetPoint(&drawn.x, &drawn.y);
    if (g_drawn) g_drawn->push_back(drawn);
    return 7;
  }

  std::vector<int32_t> source_;
  void* data_ = nullptr;

 private:
  TestImage* image_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

// The last image object made, to see what reached it.
RecordingImage* g_last_image = nullptr;

Own<LayerImage> MakeRecordingImage() {
  Own<RecordingImage> image = MakeOwn<RecordingImage>();
  g_last_image = image.get();
  return image;
}

class StoppingListener final : public HandlerTickListener {
 public:
  void FillTransform(NodeTransform*, uint32_t) override {}
  int32_t RunForPaint(uint32_t) override { return 0; }
};

class LayerCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LayerImage::SetMaker(&MakeRecordingImage);
    g_drawn = &drawn_;
  }
  void TearDown() override {
    for (void* node : nodes_) DRUV_DestroyLayer(node);
    LayerImage::SetMaker(nullptr);
    g_drawn = nullptr;
  }
  void* Layer(intptr_t kind, const uni_char* name = nullptr) {
    void* node = nullptr;
    EXPECT_EQ(DRUV_CreateLayer(&node, kind, name), 0);
    nodes_.push_back(node);
    return node;
  }
  static DruvPair Position(void* node, bool on_screen = false) {
    DruvPair point{};
    (on_screen ? DRUV_LayerGetScreenPosition : DRUV_LayerGetPosition)(&point, node);
    return point;
  }
  static DruvPair ImageSize(void* node) {
    DruvPair size{};
    DRUV_LayerGetImageSize(&size, node);
    return size;
  }

  std::vector<void*> nodes_;
  std::vector<Drawn> drawn_;
};

bool Same(DruvPair a, DruvPair b) { return a.first == b.first && a.second == b.second; }

TEST_F(LayerCallsTest, NoNodeAndWrongKindsAnswerTheirNoneValues) {
  void* out = &out;
  EXPECT_EQ(DRUV_CreateLayer(&out, 3, nullptr), 1);
  EXPECT_EQ(DRUV_CreateLayer(&out, -1, nullptr), 1);
  EXPECT_EQ(out, &out);
  EXPECT_EQ(DRUV_CreateLayer(nullptr, 0, nullptr), 1);
  EXPECT_TRUE(Same(Position(nullptr), DruvPair{-1, -1}));
  EXPECT_TRUE(Same(Position(nullptr, true), DruvPair{-1, -1}));
  EXPECT_TRUE(Same(ImageSize(nullptr), DruvPair{1, -1}));
  for (intptr_t kind : {0, 1}) {
    void* node = Layer(kind);
    EXPECT_EQ(static_cast<MessageHandlerNode*>(node)->Kind(), kind);
    EXPECT_TRUE(Same(ImageSize(node), DruvPair{1, -1}));
    EXPECT_EQ(DRUV_LayerHitTest(node, 0, 0), 0);
    // Nothing for these kinds to take.
    TestImage image{4, 4};
    EXPECT_EQ(DRUV_LayerSetImage(node, nullptr, &image), 0);
  }
  EXPECT_EQ(DRUV_LayerSetImage(nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(DRUV_LayerPostMessage(nullptr, 1, 2, 3, 0, 0), 1);
  EXPECT_EQ(DRUV_LayerIsActive(nullptr), 0);
  EXPECT_EQ(DRUV_LayerGetOpacity(nullptr), 0);
  EXPECT_EQ(DRUV_LayerGetChildCount(nullptr), 0);
  EXPECT_EQ(DRUV_LayerUpdate(nullptr, 0, nullptr, 255), nullptr);
  void* node = Layer(0);
  EXPECT_EQ(DRUV_LayerAddChild(node, nullptr), reinterpret_cast<intptr_t>(node));
  EXPECT_EQ(DRUV_LayerAddChild(nullptr, node), 0);
}

TEST_F(LayerCallsTest, ChildrenAreOrderedCountedAndPlacedUnderTheirParents) {
  void* root = Layer(1, u"root");
  void* a = Layer(0);
  void* b = Layer(2);
  EXPECT_EQ(std::u16string(static_cast<MessageHandlerNode*>(root)->Name().CStr()), u"root");
  EXPECT_EQ(DRUV_LayerAddChild(root, a), 0);
  EXPECT_EQ(DRUV_LayerAddChild(root, b), 0);
  EXPECT_EQ(DRUV_LayerAddChild(root, b), 1);  // already its child: the index
  EXPECT_EQ(DRUV_LayerGetChildCount(root), 2);
  EXPECT_EQ(DRUV_LayerInsertChildFirst(root, b), 0);
  void* out = &out;
  EXPECT_EQ(DRUV_LayerGetChild(root, 0, &out), b);
  EXPECT_EQ(out, b);
  // An index at the count answers the node and leaves out alone.
  out = &out;
  EXPECT_EQ(DRUV_LayerGetChild(root, 2, &out), root);
  EXPECT_EQ(DRUV_LayerGetChild(root, -1, &out), root);
  EXPECT_EQ(out, &out);

  EXPECT_EQ(DRUV_LayerSetPosition(root, DruvPair{10, 20}), 0);
  EXPECT_EQ(DRUV_LayerSetPosition(a, DruvPair{5, -5}), 0);
  EXPECT_TRUE(Same(Position(a), DruvPair{5, -5}));
  EXPECT_TRUE(Same(Position(a, true), DruvPair{15, 15}));
  EXPECT_TRUE(Same(Position(root, true), DruvPair{10, 20}));

  EXPECT_EQ(DRUV_LayerRemoveChild(root, a), 0);
  EXPECT_TRUE(Same(Position(a, true), DruvPair{5, -5}));
  // A destroyed child leaves its parent's list.
  DRUV_DestroyLayer(b);
  nodes_.erase(nodes_.begin() + 2);
  EXPECT_EQ(DRUV_LayerGetChildCount(root), 0);
  EXPECT_EQ(DRUV_LayerAddChild(root, a), 0);
  EXPECT_EQ(DRUV_LayerRemoveChildren(root), 0);
  EXPECT_EQ(DRUV_LayerGetChildCount(root), 0);
}

TEST_F(LayerCallsTest, OpacityModeActivityAndMessages) {
  void* node = Layer(0);
  EXPECT_EQ(DRUV_LayerIsActive(node), 1);
  DRUV_LayerSetActive(node, 0);
  EXPECT_EQ(DRUV_LayerIsActive(node), 0);
  EXPECT_EQ(DRUV_LayerGetOpacity(node), 255);
  DRUV_LayerSetOpacity(node, 0x1FF);
  EXPECT_EQ(DRUV_LayerGetOpacity(node), 0xFF);
  DRUV_LayerSetOpacity(node, 0x180);
  EXPECT_EQ(DRUV_LayerGetOpacity(node), 0x80);
  struct Case {
    intptr_t flag, override_flag;
    int32_t mode;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 2}, Case{0, 1, 1}, Case{1, 1, 1}}) {
    DRUV_LayerSetMode(node, c.flag, c.override_flag);
    EXPECT_EQ(static_cast<MessageHandlerNode*>(node)->Mode(), c.mode) << c.flag << c.override_flag;
  }
  EXPECT_EQ(DRUV_LayerPostMessage(node, 9, 1, 2, 0, MessageHandlerNode::DISPLAY_KIND), 1);
  EXPECT_EQ(
      static_cast<MessageHandlerNode*>(node)->QueuedMessages(MessageHandlerNode::DISPLAY_KIND), 1);
}

TEST_F(LayerCallsTest, AnImageNodeTakesItsImageAtItsOwnOrAGivenSize) {
  void* node = Layer(2);
  TestImage image{40, 30};
  LayerImage::SetMaker(nullptr);
  EXPECT_EQ(DRUV_LayerSetImage(node, nullptr, &image), 1);
  EXPECT_TRUE(Same(ImageSize(node), DruvPair{1, -1}));
  LayerImage::SetMaker(&MakeRecordingImage);
  EXPECT_EQ(DRUV_LayerSetImage(node, nullptr, nullptr), 1);  // refused by the image object
  EXPECT_EQ(DRUV_LayerSetImage(node, nullptr, &image), 0);
  EXPECT_TRUE(Same(ImageSize(node), DruvPair{40, 30}));
  const DruvPair given{12, 8};
  EXPECT_EQ(DRUV_LayerSetImage(node, &given, &image), 0);
  EXPECT_TRUE(Same(ImageSize(node), given));
  DRUV_LayerSetImageSize(node, DruvPair{20, 10});
  EXPECT_TRUE(Same(ImageSize(node), DruvPair{20, 10}));
}

TEST_F(LayerCallsTest, TheSourceRectangleAndDataReachOnlyAnImageNodesImageObject) {
  void* plain = Layer(0);
  void* group = Layer(1);
  void* node = Layer(2);
  int data = 0;
  // Before any image there is no image object to hand them to.
  g_last_image = nullptr;
  DRUV_LayerSetImageRect(node, DruvPair{1, 2}, DruvPair{3, 4});
  DRUV_LayerSetImageData(node, &data);
  EXPECT_EQ(g_last_image, nullptr);
  TestImage image{40, 30};
  ASSERT_EQ(DRUV_LayerSetImage(node, nullptr, &image), 0);
  RecordingImage* object = g_last_image;
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(object->source_.empty());
  EXPECT_EQ(object->data_, nullptr);

  DRUV_LayerSetImageRect(node, DruvPair{5, 6}, DruvPair{20, 10});
  DRUV_LayerSetImageData(node, &data);
  EXPECT_EQ(object->source_, (std::vector<int32_t>{5, 6, 20, 10}));
  EXPECT_EQ(object->data_, &data);
  // The rectangle is the image object's own: the node's size stays.
  EXPECT_TRUE(Same(ImageSize(node), DruvPair{40, 30}));
  DRUV_LayerSetImageRect(node, DruvPair{INT32_MIN, -1}, DruvPair{0, INT32_MAX});
  EXPECT_EQ(object->source_, (std::vector<int32_t>{INT32_MIN, -1, 0, INT32_MAX}));
  DRUV_LayerSetImageData(node, nullptr);
  EXPECT_EQ(object->data_, nullptr);

  // The other kinds and no node take neither, and no image object is made.
  g_last_image = nullptr;
  for (void* other : {plain, group, static_cast<void*>(nullptr)}) {
    DRUV_LayerSetImageRect(other, DruvPair{1, 1}, DruvPair{1, 1});
    DRUV_LayerSetImageData(other, &data);
  }
  EXPECT_EQ(g_last_image, nullptr);
  EXPECT_EQ(object->source_, (std::vector<int32_t>{INT32_MIN, -1, 0, INT32_MAX}));
  EXPECT_EQ(object->data_, nullptr);
}

TEST_F(LayerCallsTest, AnImageNodeIsHitOnItsAreaEdgesIncluded) {
  void* parent = Layer(1);
  void* node = Layer(2);
  TestImage image{20, 10};
  ASSERT_EQ(DRUV_LayerSetImage(node, nullptr, &image), 0);
  ASSERT_EQ(DRUV_LayerAddChild(parent, node), 0);
  DRUV_LayerSetPosition(parent, DruvPair{100, 0});
  DRUV_LayerSetPosition(node, DruvPair{0, 50});
  struct Case {
    intptr_t x, y;
    int32_t hit;
  };
  const Case cases[] = {{100, 50, 1}, {120, 60, 1}, {110, 55, 1}, {99, 55, 0},
                        {121, 55, 0}, {110, 49, 0}, {110, 61, 0}, {INTPTR_MAX, 55, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(DRUV_LayerHitTest(node, c.x, c.y), c.hit) << c.x << ", " << c.y;
  DRUV_LayerSetActive(node, 0);
  EXPECT_EQ(DRUV_LayerHitTest(node, 110, 55), 0);
}

TEST_F(LayerCallsTest, PaintingDrawsEachEnabledImageAtItsComposedPlace) {
  void* bar = Layer(2);
  void* background = Layer(2);
  void* hidden = Layer(2);
  TestImage image{10, 10};
  for (void* node : {bar, background, hidden})
    ASSERT_EQ(DRUV_LayerSetImage(node, nullptr, &image), 0);
  ASSERT_EQ(DRUV_LayerAddChild(background, bar), 0);
  ASSERT_EQ(DRUV_LayerAddChild(background, hidden), 0);
  DRUV_LayerSetPosition(background, DruvPair{0, 300});
  DRUV_LayerSetPosition(bar, DruvPair{4, 2});
  DRUV_LayerSetActive(hidden, 0);
  DRUV_LayerSetOpacity(bar, 128);
  DRUV_LayerSetMode(bar, 1, 0);
  int target = 0;
  EXPECT_EQ(DRUV_LayerPaint(background, &target), 0);  // the disabled last child's answer
  ASSERT_EQ(drawn_.size(), 2u);
  EXPECT_EQ(drawn_[0].x, 0);
  EXPECT_EQ(drawn_[0].y, 300);
  EXPECT_EQ(drawn_[1].x, 4);
  EXPECT_EQ(drawn_[1].y, 302);
  EXPECT_EQ(drawn_[1].opacity, 128);
  EXPECT_EQ(drawn_[1].mode, 2);
  drawn_.clear();
  EXPECT_EQ(DRUV_LayerPaint(bar, &target), 7);  // the image object's answer
  // A work listener that answers 0 ends the painting before any draw.
  static_cast<MessageHandlerNode*>(background)->SetWorkListener(MakeOwn<StoppingListener>());
  drawn_.clear();
  EXPECT_EQ(DRUV_LayerPaint(background, &target), 0);
  EXPECT_TRUE(drawn_.empty());
}

TEST_F(LayerCallsTest, ALayerThatCannotBeMadeLeavesNothing) {
  const size_t before = CoreAllocator::BytesInUse();
  for (intptr_t kind : {0, 1, 2}) {
    const uint64_t failures = SweepAllocationFailures([&] {
      void* node = nullptr;
      const int32_t answer = DRUV_CreateLayer(&node, kind, u"Fullscreen progressbar");
      EXPECT_TRUE(answer == 0 || answer == -1);
      EXPECT_EQ(node != nullptr, answer == 0);
      DRUV_DestroyLayer(node);
    });
    EXPECT_GE(failures, 3u) << kind;
  }
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

TEST(ImageHandlerNode, KeepingOnTheScreenMovesInFiveFromTheEdgeItCrossed) {
  LayerImage::SetMaker(&MakeRecordingImage);
  struct Case {
    int32_t x, width, screen, kept;
  };
  const Case cases[] = {
      {-100, 100, 240, -65},  // left: 50 - 120 + 5
      {100, 100, 240, 65},    // right: 120 - 50 - 5
      {0, 100, 240, 0},      {-70, 100, 240, -70},
      {70, 100, 240, 70},    {-71, 101, 240, -65},  // integer halves
  };
  for (const Case& c : cases) {
    ImageHandlerNode node;
    TestImage image{c.width, 1};
    ASSERT_EQ(node.TakeImage(nullptr, nullptr, &image), 0);
    node.Transform()->SetPoint(c.x, 9);
    node.KeepVisible(c.screen);
    int32_t x = 0;
    int32_t y = 0;
    node.Transform()->GetPoint(&x, &y);
    EXPECT_EQ(x, c.kept) << c.x << " width " << c.width;
    EXPECT_EQ(y, 9);
  }
  LayerImage::SetMaker(nullptr);
}

}  // namespace
