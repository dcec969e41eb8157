/*
 * Ties an element to a URL it loads and, for images, carries the shared feeder's decoding progress
 * to the screen. SetUrl finds or creates the feeder and takes an owner reference, SetPaintedRect
 * and Hide take and return the image's visible count, and OnPortionDecoded and OnDecodeFailed turn
 * progress into repaints and a load or error event. The hidden mark in y_ tells whether the record
 * is painted, and one flag keeps load and error events from both being sent for the same resource.
 * The feeder service is a global pointer that is tested for null before use.
 */
#include "core/doctree/loads/inline_load_record.h"

#include <algorithm>
#include <new>

#include "core/base/module/core.h"
#include "core/doctree/document/element_hooks.h"
#include "core/doctree/loads/inline_url_record.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/scripts/script_queue.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// Not owned here: the setter only stores the pointer, and nothing in the records deletes the
// service.
InlineImageFeeds* g_inline_image_feeds = nullptr;

// Both limits apply to DecodeNow without all. The time is checked after a decoding step, so one
// long step can overrun it.
constexpr int64_t DECODE_NOW_BUDGET_MS = 100;
constexpr int32_t DECODE_NOW_MAX_SIDE = 500;

// Clamps instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536 and move
// the rectangle to the other side.
int16_t SaturateToInt16(int64_t value) noexcept {
  return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

// INT32_MIN stays the hidden mark, so a painted y never reaches it.
int32_t SaturateToInt32(int64_t value) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN + 1, INT32_MAX));
}

}  // namespace

InlineLoadDocument::~InlineLoadDocument() = default;
InlineImageFeeds::~InlineImageFeeds() = default;

InlineImageFeeds* GetInlineImageFeeds() noexcept { return g_inline_image_feeds; }
void SetInlineImageFeeds(InlineImageFeeds* feeds) noexcept { g_inline_image_feeds = feeds; }

// The code names the element's slot that holds the record: Create fills it and the destructor
// looks it up, so both must get the same answer for a kind. With -1 the record has no slot and
// both leave the element alone.
int32_t InlineLoadAttributeCode(int32_t kind) noexcept {
  switch (kind) {
    case INLINE_KIND_IMAGE:
      return 23;
    case INLINE_KIND_BACKGROUND:
      return 24;
    case INLINE_KIND_SCRIPT_SOURCE:
      return 25;
    case INLINE_KIND_STYLE_SHEET:
      return 26;
    case INLINE_KIND_EMBED:
      return 27;
    default:
      return -1;
  }
}

InlineLoadRecord::InlineLoadRecord(MarkupNode* element, int32_t kind,
                                   InlineLoadDocument* document) noexcept
    : element_(element), document_(document), kind_(kind) {}

// Returns null when memory runs out or the slot can't be set. Without an element the record is
// still created, but gets no slot.
InlineLoadRecord* InlineLoadRecord::Create(MarkupNode* element, int32_t kind,
                                           InlineLoadDocument* document) noexcept {
  auto* record = new (std::nothrow) InlineLoadRecord(element, kind, document);
  if (!record || !element) return record;
  const int32_t code = InlineLoadAttributeCode(kind);
  // The element owns the slot, so its end lets the record go first.
  if (code >= 0 &&
      element->SetAttribute(code, ATTR_INLINE_LOAD, reinterpret_cast<uintptr_t>(record), true,
                            ATTR_GROUP_MARKUP, true, false, false, false, false) < 0) {
    // With the element cleared, the destructor doesn't search for a slot that was never set.
    record->element_ = nullptr;
    delete record;
    return nullptr;
  }
  // An element already marked as having raised its event starts with the event counted as sent. It
  // stays silent until SetUrl replaces a feeder and clears the flag.
  if (element->GetAttribute(ATTR_PRIVATE_EVENT_RAISED, ATTR_NUMBER, 0, ATTR_GROUP_MARKUP, true) !=
      0)
    record->flags_ |= FLAG_EVENT_SENT;
  return record;
}

InlineLoadRecord::~InlineLoadRecord() {
  // Must come before DropFeeder, because Hide reaches the image through feeder_ to return the
  // visible count.
  Hide();
  // Out of the list first: the element's slot deletes a listed record.
  Unlink();
  MarkupNode* element = element_;
  element_ = nullptr;
  const int32_t code = InlineLoadAttributeCode(kind_);
  if (element && code >= 0) {
    // The slot may by now hold another record of the same kind, so it is removed only if its value
    // is this very record.
    const int32_t index =
        element->FindAttributeIndex(code, nullptr, ATTR_GROUP_MARKUP, false, true, false);
    if (index >= 0 && element->Slots()[index].value == reinterpret_cast<uintptr_t>(this))
      element->RemoveAttributeAt(index);
  }
  DropFeeder();
}

bool InlineLoadRecord::IsImageKind() const noexcept {
  return kind_ == INLINE_KIND_IMAGE || kind_ == INLINE_KIND_BACKGROUND;
}

InlineUrlRecord* InlineLoadRecord::UrlRecord() const noexcept {
  // The cast relies on the list a record is linked into being an InlineLoadList. An unlinked
  // record gives null.
  auto* list = static_cast<InlineLoadList*>(List());
  return list ? list->Owner() : nullptr;
}

bool InlineLoadRecord::BelongsTo(const InlineUrlRecord* record) const noexcept {
  return record && List() == &record->Loads();
}

void InlineLoadRecord::RecordError(Status status) noexcept {
  if (document_ && document_->RaiseErrorStatus(status)) return;
  (void)RecordErrorCondition(status);
}

void InlineLoadRecord::DetachAnimation() noexcept {
  if (!animation_driver_) return;
  ImageAnimationDriver* driver = animation_driver_;
  // Cleared before the call out, so a nested call finds no driver and can't detach it twice.
  // DropFeeder does the same with its reference.
  animation_driver_ = nullptr;
  if (document_) document_->DetachAnimationDriver(driver, this);
}

void InlineLoadRecord::DropFeeder() noexcept {
  if (!feeder_) return;
  UrlImageFeeder* feeder = feeder_;
  feeder_ = nullptr;
  if (InlineImageFeeds* feeds = GetInlineImageFeeds()) feeds->DecRefOwner(feeder, this);
}

// A feeder takes precedence over the colour-fill flag. Without a service or either of them the
// handle is empty, which callers test for.
ImageHandle InlineLoadRecord::GetImage() const noexcept {
  InlineImageFeeds* feeds = GetInlineImageFeeds();
  if (!feeds) return ImageHandle();
  if (feeder_) return feeds->GetImage(feeder_);
  if (HasFlag(FLAG_COLOR_FILL)) return feeds->ColorFillImage();
  return ImageHandle();
}

// Returns 1 on success and 0 when there is no service, no feeder or no memory for the image. Kinds
// that aren't images only store the URL.
int32_t InlineLoadRecord::SetUrl(const UrlHandle& url) noexcept {
  const bool was_painted = !IsHidden();
  url_ = url;
  InlineImageFeeds* feeds = GetInlineImageFeeds();
  const bool replaced = feeder_ != nullptr;
  if (feeder_) {
    SetFlag(FLAG_SHARE_ANIMATION, false);
    DetachAnimation();
    // The old image gives up its visible count while feeder_ still points to it. y_ keeps its
    // value, so the new image has to take a count below.
    if (was_painted) {
      ImageHandle old_image = GetImage();
      old_image.DecVisible(this);
    }
    DropFeeder();
    // The new resource sends its own event.
    SetFlag(FLAG_EVENT_SENT, false);
  }
  if (!IsImageKind()) return 1;
  if (url.Type() == URL_TYPE_TV) {
    SetFlag(FLAG_COLOR_FILL, true);
    return 1;
  }
  if (!feeds) return 0;
  UrlImageFeeder* feeder = feeds->Find(url);
  if (!feeder) feeder = feeds->Create(url);
  if (!feeder) return 0;
  feeds->IncRefOwner(feeder, this);
  feeder_ = feeder;
  if (InlineUrlRecord* owner = UrlRecord()) owner->SetFeeder(feeder);

  ImageHandle image = feeds->GetImage(feeder);
  // A replacing image takes over the visible count of a painted record and is then handed the data
  // that has already arrived.
  if (replaced) {
    if (was_painted && !image.IsEmpty() && image.IncVisible(this) == STATUS_NO_MEMORY) return 0;
    (void)image.OnLoadAll(feeds->Provider(feeder));
    if (image.IsNoMemory()) return 0;
  }
  // A feeder shared with other records may already be fully decoded, so the load event is sent
  // here. The flag is set first, so a nested call during the event doesn't send a second one.
  if (image.IsFullyDecoded() && kind_ == INLINE_KIND_IMAGE && !HasFlag(FLAG_EVENT_SENT) &&
      element_) {
    SetFlag(FLAG_EVENT_SENT, true);
    if (document_) {
      const Status sent = document_->SendLoadEvent(element_, EVENT_TYPE_LOAD);
      if (sent == STATUS_NO_MEMORY) RecordError(sent);
    }
  }
  return 1;
}

// Returns 0 when the feeder already decodes this URL id and also for tv: URLs, so 0 alone doesn't
// mean failure. Otherwise the result is SetUrl's.
int32_t InlineLoadRecord::ChangeUrl(const UrlHandle& url) noexcept {
  InlineImageFeeds* feeds = GetInlineImageFeeds();
  if (feeder_ && feeds && feeds->UrlId(feeder_) == url.GetOtherAttribute(URL_PTR_ID)) return 0;
  if (url.Type() == URL_TYPE_TV) {
    (void)SetUrl(url);
    return 0;
  }
  return SetUrl(url);
}

void InlineLoadRecord::SetPaintedRect(InlineLoadDocument* document, int32_t x, int32_t y,
                                      int32_t width, int32_t height, bool flag_element,
                                      bool unite) noexcept {
  ImageHandle image = GetImage();
  if (image.IsColorFill()) {
    if (document) {
      int32_t view_x = 0, view_y = 0;
      document->GetViewPosition(&view_x, &view_y);
      // The overlay gets view coordinates while the record keeps document coordinates: y 500 with
      // the view at 300 is passed on as 200 and stored as 500.
      InlinePaintRect relative{SaturateToInt32(int64_t{x} - view_x),
                               SaturateToInt32(int64_t{y} - view_y), width, height};
      document->SetColorKeyOverlay(relative, true);
    }
    x_ = SaturateToInt16(x);
    y_ = SaturateToInt32(y);
    width_ = SaturateToInt16(width);
    height_ = height;
    return;
  }
  if (IsHidden()) {
    if (!image.IsEmpty()) {
      if (flag_element && element_) element_->SetState(MarkupNode::STATE_PAINTED_INLINE_LOAD, true);
      // On failure the record returns still hidden, so Hide won't return a count that was never
      // taken and the next painting tries again.
      const Status visible = image.IncVisible(this);
      if (visible != STATUS_OK) {
        if (visible == STATUS_NO_MEMORY) RecordError(visible);
        return;
      }
    }
    // A hidden record's y_ is only the mark, so a union with it would stretch the rectangle up to
    // that value.
    unite = false;
  }
  // The union is computed from edges in 64 bits: x 10 width 20 with x 25 width 30 gives left 10,
  // right 55, width 45.
  if (unite) {
    const int64_t left = std::min<int64_t>(x_, x);
    const int64_t top = std::min<int64_t>(y_, y);
    const int64_t right = std::max<int64_t>(int64_t{x_} + width_, int64_t{x} + width);
    const int64_t bottom = std::max<int64_t>(int64_t{y_} + height_, int64_t{y} + height);
    x_ = SaturateToInt16(left);
    y_ = SaturateToInt32(top);
    width_ = SaturateToInt16(right - left);
    height_ = SaturateToInt32(bottom - top);
  } else {
    x_ = SaturateToInt16(x);
    y_ = SaturateToInt32(y);
    width_ = SaturateToInt16(width);
    height_ = height;
  }
  if (document && !animation_driver_ && image.IsAnimated())
    animation_driver_ = document->AttachAnimationDriver(this, HasFlag(FLAG_SHARE_ANIMATION));
}

// Does nothing on a hidden record, so repeated calls return the visible count only once.
void InlineLoadRecord::Hide() noexcept {
  if (IsHidden()) return;
  ImageHandle image = GetImage();
  if (image.IsColorFill()) {
    if (document_) document_->SetColorKeyOverlay(InlinePaintRect{0, INLINE_Y_HIDDEN, 0, 0}, false);
  } else if (!image.IsEmpty()) {
    DetachAnimation();
    // The next showing counts its repainted lines from the top again.
    painted_lines_ = 0;
    image.DecVisible(this);
  }
  y_ = INLINE_Y_HIDDEN;
}

// Hiding comes first, so the record's visible count is returned before the frames go. The feeder
// reference stays, so the image can be shown again.
void InlineLoadRecord::ReleaseContent() noexcept {
  Hide();
  InlineImageFeeds* feeds = GetInlineImageFeeds();
  if (feeder_ && feeds) feeds->DropDecodedFrames(feeder_);
}

void InlineLoadRecord::DecodeNow(bool all) noexcept {
  InlineImageFeeds* feeds = GetInlineImageFeeds();
  if (!feeder_ || !feeds) return;
  ImageHandle image = feeds->GetImage(feeder_);
  ImageContentProvider* provider = feeds->Provider(feeder_);
  if (all) {
    (void)image.OnLoadAll(provider);
    return;
  }
  if (url_.GetIntAttribute(URL_INT_LOAD_STATE) != 2) return;
  const int64_t start = feeds->NowMilliseconds();
  while (!image.IsFullyDecoded()) {
    // The size is known from the header, before the first step.
    if (image.IsFailed() || image.IsAnimated()) return;
    // Both sides must exceed the limit to stop: 501 by 501 is left alone, while 2000 by 500 is
    // still decoded.
    if (image.Width() > DECODE_NOW_MAX_SIDE && image.Height() > DECODE_NOW_MAX_SIDE) return;
    const int32_t before = image.GetLastDecodedLine();
    (void)image.OnMoreData(provider);
    if (feeds->NowMilliseconds() - start >= DECODE_NOW_BUDGET_MS) return;
    // A step that decoded nothing waits for more data.
    if (!image.IsFullyDecoded() && image.GetLastDecodedLine() == before) return;
  }
}

// Takes a single step without a time limit, and none once the feeder has finished.
void InlineLoadRecord::DecodeArrivedData() noexcept {
  InlineImageFeeds* feeds = GetInlineImageFeeds();
  if (!feeder_ || !feeds || feeds->IsFinished(feeder_)) return;
  ImageHandle image = feeds->GetImage(feeder_);
  (void)image.OnMoreData(feeds->Provider(feeder_));
}

// A generated first-line node passes its events to its parent.
MarkupNode* InlineLoadRecord::EventTarget() const noexcept {
  if (element_ && element_->GeneratedKind() == MarkupNode::GENERATED_FIRST_LINE)
    return element_->ParentNode();
  return element_;
}

Status InlineLoadRecord::SendLoadEventIfReady() noexcept {
  if (!feeder_ || !document_ || HasFlag(FLAG_EVENT_SENT) || !element_ || kind_ != INLINE_KIND_IMAGE)
    return STATUS_OK;
  if (element_->IsType(HTML_ELEMENT_BODY, XML_NS_TYPE_HTML)) return STATUS_OK;
  if (!GetImage().IsFullyDecoded()) return STATUS_OK;
  // Set before the target is tested, so a node made by layout uses up its event without sending
  // it.
  SetFlag(FLAG_EVENT_SENT, true);
  MarkupNode* target = EventTarget();
  if (!target || target->Origin() >= NODE_ORIGIN_LAYOUT) return STATUS_OK;
  return document_->SendLoadEvent(target, EVENT_TYPE_LOAD);
}

void InlineLoadRecord::OnPortionDecoded() noexcept {
  const Status sent = SendLoadEventIfReady();
  if (sent == STATUS_NO_MEMORY) RecordError(sent);
  if (!IsHidden() && feeder_) {
    InlineImageFeeds* feeds = GetInlineImageFeeds();
    ImageHandle image = GetImage();
    if (document_ && !animation_driver_ && image.IsAnimated())
      animation_driver_ = document_->AttachAnimationDriver(this, HasFlag(FLAG_SHARE_ANIMATION));
    if (document_ && document_->HasView()) {
      const int32_t decoded = image.GetLastDecodedLine();
      // Backgrounds and images that ask for it repaint their whole rectangle. Others repaint only
      // the band of newly decoded lines.
      const bool whole =
          kind_ == INLINE_KIND_BACKGROUND || (feeds && feeds->NeedsFullRepaint(feeder_));
      if (image.IsAnimated() && decoded == painted_lines_) {
        // An animation frame already shown.
      } else if (whole) {
        const bool svg = element_ && element_->GetNamespaceType() == XML_NS_TYPE_SVG;
        // A background waits until it is fully decoded, and elements in the SVG namespace are not
        // invalidated here.
        if ((kind_ != INLINE_KIND_BACKGROUND || image.IsFullyDecoded()) && !svg)
          document_->Invalidate(InlinePaintRect{x_, y_, width_, height_}, true);
      } else if (decoded != painted_lines_) {
        int64_t old_line = painted_lines_;
        int64_t new_line = decoded;
        const int64_t image_height = image.Height();
        if (image_height != 0 && image_height != height_) {
          // 64-bit, as a tall painting of a tall image overflows 32 bits.
          old_line = int64_t{height_} * old_line / image_height;
          new_line = int64_t{height_} * new_line / image_height + 1;
        }
        document_->Invalidate(InlinePaintRect{x_, SaturateToInt32(int64_t{y_} + old_line), width_,
                                              SaturateToInt32(new_line - old_line)},
                              true);
        // Advances only once the band was invalidated, so lines decoded while hidden or without a
        // view stay due.
        painted_lines_ = decoded;
      }
    }
  }
  if (animation_driver_ && document_) document_->OnRecordDecoded(animation_driver_, this);
}

void InlineLoadRecord::OnDecodeFailed(Status status) noexcept {
  if (document_ && !HasFlag(FLAG_EVENT_SENT)) {
    SetFlag(FLAG_EVENT_SENT, true);
    MarkupNode* target = EventTarget();
    if (target && target->Origin() < NODE_ORIGIN_LAYOUT) {
      const Status sent = document_->SendLoadEvent(target, EVENT_TYPE_ERROR);
      // Running out of memory while sending replaces the decoding status, so it is recorded below.
      // Other statuses are not recorded.
      if (sent == STATUS_NO_MEMORY) status = sent;
    }
  }
  if (status == STATUS_NO_MEMORY) RecordError(status);
}
