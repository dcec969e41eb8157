// Doubles for the inline-load records: a page document that records what
// it is asked (repaints, events, overlay, animation drivers, errors) and a
// feeder service whose feeders hold their bytes in memory and decode them
// with the scripted test format through a real image manager.
#pragma once

#include <cstring>
#include <map>
#include <vector>

#include "core/base/memory/own.h"
#include "core/doctree/loads/inline_load_host.h"
#include "core/graphics/images/image_manager.h"
#include "core/graphics/testing/scripted_image_decoder.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"

namespace doctree_test {

// Stands in for the page around inline image loads, while a feed service further down supplies the
// images. Document calls are logged in public vectors and counters, and answers come from public
// fields a test sets beforehand. On the feed side, a feeder is a disguised pointer to a heap-held
// feed, created with a count of zero and destroyed when its count drops back to zero. Bytes
// registered for a URL id must be in place before the feeder is created, because creation is the
// one moment they are looked up. The scripted decoder factory recognises those bytes and replays
// preset steps.
class RecordingLoadDocument final : public InlineLoadDocument {
 public:
  struct SentEvent {
    MarkupNode* element;
    int32_t type;
  };
  struct Overlay {
    InlinePaintRect rect;
    bool visible;
  };

  bool HasView() override { return has_view; }
  void GetViewPosition(int32_t* x, int32_t* y) override {
    *x = view_x;
    *y = view_y;
  }
  void Invalidate(const InlinePaintRect& rect, bool now) override {
    invalidated.push_back(rect);
    // Once one repaint is not immediate this stays false, so a test that reuses the document has
    // to set it back to true. It is also true when nothing was invalidated.
    all_now = all_now && now;
  }
  Status SendLoadEvent(MarkupNode* element, int32_t type) override {
    // The event is logged before the answer is given, so a failing send_answer still leaves its
    // entry.
    events.push_back({element, type});
    return send_answer;
  }
  bool RaiseErrorStatus(Status status) override {
    // Without a window the status is refused and not logged, so raised holds just the accepted
    // ones.
    if (!has_window) return false;
    raised.push_back(status);
    return true;
  }
  ImageAnimationDriver* AttachAnimationDriver(InlineLoadRecord*, bool share) override {
    ++attached;
    last_share = share;
    // The address of a private int serves as a non-null token. It must not be dereferenced as a
    // driver, and each attach returns the same one, so count attached rather than compare
    // pointers.
    return reinterpret_cast<ImageAnimationDriver*>(&driver_token_);
  }
  void DetachAnimationDriver(ImageAnimationDriver*, InlineLoadRecord*) override { ++detached; }
  void OnRecordDecoded(ImageAnimationDriver*, InlineLoadRecord*) override { ++driver_notices; }
  void SetColorKeyOverlay(const InlinePaintRect& rect, bool visible) override {
    overlays.push_back({rect, visible});
  }

  bool has_view = true;
  bool has_window = true;
  int32_t view_x = 0, view_y = 0;
  Status send_answer = STATUS_OK;
  std::vector<InlinePaintRect> invalidated;
  bool all_now = true;
  std::vector<SentEvent> events;
  std::vector<Status> raised;
  std::vector<Overlay> overlays;
  int attached = 0, detached = 0, driver_notices = 0;
  bool last_share = false;

 private:
  int driver_token_ = 0;
};

// The scripted format with 16-bit sizes: "SCR2", width and height low byte
// first. The steps say what decoding reports.
class WideScriptedFactory final : public ImageDecoderFactory {
 public:
  static constexpr int32_t CONTENT_TYPE = 91;

  // The step array is borrowed, not copied, and must outlive its use here. A new script reaches
  // only decoders created afterwards.
  void SetScript(const ScriptStep* steps, int32_t count) {
    steps_ = steps;
    count_ = count;
  }
  ImageDecoder* CreateDecoder(ImageDecoderListener* listener) override {
    auto* decoder = new (std::nothrow) ScriptedImageDecoder(steps_, count_);
    // The non-throwing new can yield null, which is passed on to the caller.
    if (decoder) decoder->SetListener(listener);
    return decoder;
  }
  // Answers -1 while fewer than 8 bytes are there, even if the first four already mismatch, 0 for
  // another format and 1 with the sizes set. Width bytes 0x2C 0x01 give 44 + 256 = 300.
  int32_t PeekSize(const uint8_t* data, int32_t length, int32_t* width, int32_t* height) override {
    if (length < 8) return -1;
    if (CheckType(data, length) != 1) return 0;
    *width = data[4] | (data[5] << 8);
    *height = data[6] | (data[7] << 8);
    return 1;
  }
  int32_t CheckType(const uint8_t* data, int32_t length) override {
    if (length < 4) return -1;
    return std::memcmp(data, "SCR2", 4) == 0;
  }

 private:
  const ScriptStep* steps_ = nullptr;
  int32_t count_ = 0;
};

// One feeder: a URL's bytes and its shared image.
struct TestFeed {
  uintptr_t url_id = 0;
  int32_t references = 0;
  TestImageProvider provider;
  // Declared after the provider, so it is destroyed first and the handle is released while the
  // provider still exists.
  ImageHandle image;
  bool finished = false;
  bool full_repaint = false;
  int32_t frames_dropped = 0;
  int32_t security_level = 10;
};

class TestImageFeeds final : public InlineImageFeeds {
 public:
  // The manager is borrowed and must outlive this object.
  explicit TestImageFeeds(ImageManager* manager) : manager_(manager) {
    provider_type = WideScriptedFactory::CONTENT_TYPE;
  }

  UrlImageFeeder* Find(const UrlHandle& url) override {
    for (auto& feed : feeds)
      if (feed->url_id == url.GetOtherAttribute(URL_PTR_ID)) return AsFeeder(feed.get());
    return nullptr;
  }
  // Does not look for an existing feed: a second call for the same URL id adds another, and Find
  // keeps returning the earlier one.
  UrlImageFeeder* Create(const UrlHandle& url) override {
    if (refuse_create) return nullptr;
    Own<TestFeed> feed = MakeOwn<TestFeed>();
    if (!feed) return nullptr;
    feed->url_id = url.GetOtherAttribute(URL_PTR_ID);
    feed->provider.content_type = provider_type;
    const auto it = pending_bytes.find(feed->url_id);
    // Type and bytes are set before the image is requested, so the manager meets a provider that
    // already has its data.
    if (it != pending_bytes.end())
      feed->provider.Arrive(it->second.data(), int32_t(it->second.size()));
    feed->image = manager_->GetImageForProvider(&feed->provider);
    feeds.push_back(std::move(feed));
    ++created;
    // The local owner was emptied by the move, so the pointer is taken from the vector.
    return AsFeeder(feeds.back().get());
  }
  void IncRef(UrlImageFeeder* feeder) override { ++Feed(feeder)->references; }
  void DecRef(UrlImageFeeder* feeder) override {
    TestFeed* feed = Feed(feeder);
    // Creation takes no reference. After two IncRef calls the first DecRef leaves 1 and returns;
    // the second reaches 0 and erases the feed with its provider and image handle, making the
    // feeder pointer invalid.
    if (--feed->references > 0) return;
    for (auto it = feeds.begin(); it != feeds.end(); ++it) {
      if (it->get() == feed) {
        feeds.erase(it);
        return;
      }
    }
  }
  ImageHandle GetImage(UrlImageFeeder* feeder) override { return Feed(feeder)->image; }
  ImageContentProvider* Provider(UrlImageFeeder* feeder) override {
    return &Feed(feeder)->provider;
  }
  uintptr_t UrlId(UrlImageFeeder* feeder) override { return Feed(feeder)->url_id; }
  bool IsFinished(UrlImageFeeder* feeder) override { return Feed(feeder)->finished; }
  bool NeedsFullRepaint(UrlImageFeeder* feeder) override { return Feed(feeder)->full_repaint; }
  void RepaintOwners(UrlImageFeeder* feeder) override { repainted.push_back(Feed(feeder)); }
  void UrlContentChanged(const UrlHandle&) override { ++content_changes; }
  void ForgetImage(const UrlRecord*) override { ++images_forgotten; }
  int32_t GetSecurityLevel(UrlImageFeeder* feeder, const UrlHandle&) override {
    return Feed(feeder)->security_level;
  }
  void DropDecodedFrames(UrlImageFeeder* feeder) override { ++Feed(feeder)->frames_dropped; }
  ImageHandle ColorFillImage() override { return manager_->GetColorFillImage(); }
  // Advances first, then returns: with now 0 and tick 16 the readings are 16, 32, 48. A tick of 0
  // freezes the clock.
  int64_t NowMilliseconds() override { return now += tick; }

  // Valid only for pointers that came from AsFeeder, since it just reverses that cast.
  static TestFeed* Feed(UrlImageFeeder* feeder) { return reinterpret_cast<TestFeed*>(feeder); }
  static UrlImageFeeder* AsFeeder(TestFeed* feed) {
    return reinterpret_cast<UrlImageFeeder*>(feed);
  }
  TestFeed* FeedOf(const UrlHandle& url) {
    UrlImageFeeder* feeder = Find(url);
    return feeder ? Feed(feeder) : nullptr;
  }

  // Feeds are held by pointer, so growth or erasure in the vector does not move the others and
  // their feeder pointers stay good.
  std::vector<Own<TestFeed>> feeds;
  // Bytes a feeder made for the URL id starts with.
  std::map<uintptr_t, std::vector<uint8_t>> pending_bytes;
  int32_t provider_type;
  bool refuse_create = false;
  int32_t created = 0;
  int32_t content_changes = 0;
  int32_t images_forgotten = 0;
  // Borrowed pointers, one per request; an entry dangles once its feed's last reference is
  // dropped.
  std::vector<TestFeed*> repainted;
  // The clock moves by tick at each reading.
  int64_t now = 0;
  int64_t tick = 0;

 private:
  ImageManager* manager_;
};

}  // namespace doctree_test
