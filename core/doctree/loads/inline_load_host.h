// What an inline-load record asks of the layers above the tree: the page
// document it belongs to (its view, window and the display's animation
// driver and colour-key overlay) and the image feeders of the URLs. The
// page document implements InlineLoadDocument; the composition fills the
// feeder service. Test doubles stand in until both exist.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/graphics/images/image_handle.h"

class ImageAnimationDriver;
class ImageContentProvider;
class InlineLoadRecord;
class MarkupNode;
class MessageRouter;
class UrlHandle;
class UrlImageFeeder;
class UrlRecord;

// A painted rectangle in document coordinates.
struct InlinePaintRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

class InlineLoadDocument {
 public:
  virtual ~InlineLoadDocument();
  // The document shows in a view (invalidation and the overlay need one).
  virtual bool HasView() = 0;
  // The view's position in document coordinates.
  virtual void GetViewPosition(int32_t* x, int32_t* y) = 0;
  // Repaints the rectangle; with now the view updates at once.
  virtual void Invalidate(const InlinePaintRect& rect, bool now) = 0;
  // Sends the event (19 load, 22 error) to the element.
  [[nodiscard]] virtual Status SendLoadEvent(MarkupNode* element, int32_t event_type) = 0;
  // BrowserWindow::RaiseErrorStatus; false when the document has no
  // window, so the caller records the condition globally.
  virtual bool RaiseErrorStatus(Status status) = 0;
  // The display's animation driver of the record's image, shared with
  // other records of the same image with share; null when out of memory.
  virtual ImageAnimationDriver* AttachAnimationDriver(InlineLoadRecord* record, bool share) = 0;
  virtual void DetachAnimationDriver(ImageAnimationDriver* driver, InlineLoadRecord* record) = 0;
  virtual void OnRecordDecoded(ImageAnimationDriver* driver, InlineLoadRecord* record) = 0;
  // The colour-key overlay takes the rectangle relative to the view (y
  // INLINE_Y_HIDDEN when hidden) and is shown or hidden.
  virtual void SetColorKeyOverlay(const InlinePaintRect& rect, bool visible) = 0;
  // The router the document hears its URLs' messages on; null for none.
  virtual MessageRouter* GetMessageRouter() { return nullptr; }
  // The element's image changed under its box: it is laid out again.
  virtual void ContentChanged(MarkupNode* element) { (void)element; }
};

// The shared decoder of one image URL, as the tree's records reach it.
class InlineImageFeeds {
 public:
  virtual ~InlineImageFeeds();
  // The feeder of the URL's id, or null.
  virtual UrlImageFeeder* Find(const UrlHandle& url) = 0;
  // A new feeder of the URL with no references; null when out of memory.
  virtual UrlImageFeeder* Create(const UrlHandle& url) = 0;
  // One reference per owner; the last DecRef ends the feeder.
  virtual void IncRef(UrlImageFeeder* feeder) = 0;
  virtual void DecRef(UrlImageFeeder* feeder) = 0;
  // The same, for a record that shows the feeder's image: the feeder knows
  // it as an owner to tell of data, moves and changes.
  virtual void IncRefOwner(UrlImageFeeder* feeder, InlineLoadRecord* owner) {
    (void)owner;
    IncRef(feeder);
  }
  virtual void DecRefOwner(UrlImageFeeder* feeder, InlineLoadRecord* owner) {
    (void)owner;
    DecRef(feeder);
  }
  // The URL was redirected: its feeder follows it to the target.
  virtual void FollowRedirect(const UrlHandle& url) { (void)url; }
  // The feeder's owners are laid out and painted again.
  virtual void RepaintOwners(UrlImageFeeder* feeder) { (void)feeder; }
  virtual ImageHandle GetImage(UrlImageFeeder* feeder) = 0;
  // The feeder as its image's content provider.
  virtual ImageContentProvider* Provider(UrlImageFeeder* feeder) = 0;
  // The URL id (URL attribute 3) the feeder decodes.
  virtual uintptr_t UrlId(UrlImageFeeder* feeder) = 0;
  // All data arrived and was handed to the image.
  virtual bool IsFinished(UrlImageFeeder* feeder) = 0;
  // The image of the URL asks for whole repaints as it decodes.
  virtual bool NeedsFullRepaint(UrlImageFeeder* feeder) = 0;
  // The URL's data changed: the records showing its image start over.
  virtual void UrlContentChanged(const UrlHandle& url) = 0;
  // The URL's data restarts: the feeder of that very record drops its
  // image's decoded data and its records start over.
  virtual void ForgetImage(const UrlRecord* record) = 0;
  // The lowest security level of the URL's data as the feeder shows it:
  // the URL's, its redirect steps' and the feeder's own.
  virtual int32_t GetSecurityLevel(UrlImageFeeder* feeder, const UrlHandle& url) = 0;
  // The feeder's decoded frames are dropped (they decode again when shown).
  virtual void DropDecodedFrames(UrlImageFeeder* feeder) = 0;
  // The image manager's colour-fill image (tv: URLs).
  virtual ImageHandle ColorFillImage() = 0;
  // The platform clock in milliseconds.
  virtual int64_t NowMilliseconds() = 0;
};

// The feeder service the records use; null: none (no image gets a feeder).
InlineImageFeeds* GetInlineImageFeeds() noexcept;
void SetInlineImageFeeds(InlineImageFeeds* feeds) noexcept;
