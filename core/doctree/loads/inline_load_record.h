// InlineLoadRecord: one resource an element loads into its document (an
// image, background image, script, style sheet or embedded object). It ties
// the element to the URL, to the URL's image feeder when the resource is an
// image, and to the rectangle the image was last painted in, so decoding
// repaints only what changed and the element gets its load and error
// events. The records of one URL hang in that URL's InlineUrlRecord, which
// owns them; the element points to its record through a private attribute
// of group 23 (kind 12).
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/status/status.h"
#include "core/doctree/loads/inline_load_host.h"
#include "core/graphics/images/image_listener.h"
#include "core/url/resource/url_handle.h"

class ImageAnimationDriver;
class InlineUrlRecord;
class MarkupNode;
class UrlImageFeeder;

// Load kinds (powers of two; style sheets are INLINE_KIND_STYLE_SHEET of
// the element hooks).
inline constexpr int32_t INLINE_KIND_IMAGE = 1;
inline constexpr int32_t INLINE_KIND_SCRIPT_SOURCE = 32;
inline constexpr int32_t INLINE_KIND_EMBED = 128;
inline constexpr int32_t INLINE_KIND_TABLE_ONLY = 256;
inline constexpr int32_t INLINE_KIND_BACKGROUND = 2048;

// The private attribute (group 23) through which an element points to its
// record of a kind; -1 for kinds found only through the URL's record.
int32_t InlineLoadAttributeCode(int32_t kind) noexcept;

// The y of a record that is not painted.
inline constexpr int32_t INLINE_Y_HIDDEN = INT32_MIN;
inline constexpr int16_t INLINE_X_UNSET = INT16_MIN;

class InlineLoadRecord : public ListItem, public ImageListener {
 public:
  // Flags.
  static constexpr uint32_t FLAG_LOADED = 1;           // the data has fully arrived
  static constexpr uint32_t FLAG_SHARE_ANIMATION = 2;  // the driver may be shared
  static constexpr uint32_t FLAG_EVENT_SENT = 4;       // load or error was sent
  static constexpr uint32_t FLAG_COLOR_FILL = 8;       // a tv: URL's colour-fill image

  // Construct: links and feeder null, empty URL, flags 2, x unset, y
  // hidden; points the element's attribute of the kind at the record and
  // takes its sent-event mark. Null when out of memory (also when the
  // element cannot take the attribute).
  static InlineLoadRecord* Create(MarkupNode* element, int32_t kind,
                                  InlineLoadDocument* document) noexcept;
  // A record of no element (its owner sets one).
  InlineLoadRecord() noexcept = default;
  // Destroy: hidden, the element's attribute cleared, the feeder let go.
  ~InlineLoadRecord() override;

  // 1 on success, 0 when no feeder can be made or decoding runs out of
  // memory.
  int32_t SetUrl(const UrlHandle& url) noexcept;
  // Nothing (0) for a URL of the feeder's own URL id; a tv: URL is set
  // and 0 answered; else SetUrl's answer.
  int32_t ChangeUrl(const UrlHandle& url) noexcept;
  // The feeder's image; without one the colour-fill image when flagged,
  // else empty.
  ImageHandle GetImage() const noexcept;
  // The painted rectangle (document coordinates); with unite it grows to
  // hold the new one. flag_element marks the element as holding a painted
  // load (state bit 19).
  void SetPaintedRect(InlineLoadDocument* document, int32_t x, int32_t y, int32_t width,
                      int32_t height, bool flag_element, bool unite) noexcept;
  void Hide() noexcept;
  // Decodes before layout so the image's size is known: with all
  // everything that arrived, else only a loaded URL, for at most 100 ms,
  // nothing for an animated image or one larger than 500 x 500.
  void DecodeNow(bool all) noexcept;
  void DecodeArrivedData() noexcept;
  [[nodiscard]] Status SendLoadEventIfReady() noexcept;
  // The feeder's owner calls: the URL's data changed.
  void ResetPaintedLines() noexcept { painted_lines_ = 0; }
  // Hide plus the feeder's decoded frames dropped; the record stays.
  void ReleaseContent() noexcept;
  // The feeder hands each owner the URL it left after a redirect; the
  // record only lets it go.
  void ReleaseUrl(UrlHandle url) noexcept { (void)url; }
  bool BelongsTo(const InlineUrlRecord* record) const noexcept;
  // The URL record whose load list holds this record, or null.
  InlineUrlRecord* UrlRecord() const noexcept;

  // ImageListener: more rows decoded; decoding failed.
  void OnImageChanged() override { OnPortionDecoded(); }
  void OnImageFailed(Status status) override { OnDecodeFailed(status); }
  void OnPortionDecoded() noexcept;
  void OnDecodeFailed(Status status) noexcept;

  const UrlHandle& Url() const noexcept { return url_; }
  MarkupNode* Element() const noexcept { return element_; }
  // The element is going: the record no longer touches it.
  void SetElement(MarkupNode* element) noexcept { element_ = element; }
  ImageAnimationDriver* AnimationDriver() const noexcept { return animation_driver_; }
  UrlImageFeeder* Feeder() const noexcept { return feeder_; }
  InlineLoadDocument* Document() const noexcept { return document_; }
  int32_t X() const noexcept { return x_; }
  int32_t Width() const noexcept { return width_; }
  int32_t Y() const noexcept { return y_; }
  int32_t Height() const noexcept { return height_; }
  bool IsHidden() const noexcept { return y_ == INLINE_Y_HIDDEN; }
  int32_t PaintedLines() const noexcept { return painted_lines_; }
  int32_t Kind() const noexcept { return kind_; }
  uint32_t Flags() const noexcept { return flags_; }
  bool HasFlag(uint32_t flag) const noexcept { return (flags_ & flag) != 0; }
  void SetFlag(uint32_t flag, bool on) noexcept { flags_ = on ? flags_ | flag : flags_ & ~flag; }
  InlineLoadRecord* NextRecord() const noexcept { return static_cast<InlineLoadRecord*>(Next()); }

 private:
  InlineLoadRecord(MarkupNode* element, int32_t kind, InlineLoadDocument* document) noexcept;
  bool IsImageKind() const noexcept;
  // The element, or its parent for a generated pseudo-element wrapper.
  MarkupNode* EventTarget() const noexcept;
  void RecordError(Status status) noexcept;
  void DetachAnimation() noexcept;
  void DropFeeder() noexcept;

  UrlHandle url_;
  MarkupNode* element_ = nullptr;
  ImageAnimationDriver* animation_driver_ = nullptr;
  UrlImageFeeder* feeder_ = nullptr;
  InlineLoadDocument* document_ = nullptr;
  int16_t x_ = INLINE_X_UNSET;
  int16_t width_ = 0;
  int32_t y_ = INLINE_Y_HIDDEN;
  int32_t height_ = 0;
  int32_t painted_lines_ = 0;
  int32_t kind_ = 0;
  uint32_t flags_ = FLAG_SHARE_ANIMATION;
};
