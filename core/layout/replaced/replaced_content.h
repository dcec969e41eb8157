// The replaced family: contents that show one thing of their own (an image,
// a canvas, an SVG image, a plug-in or ActiveX control, a frame, a form
// control) instead of laying out children. The layer turns the object's
// own size and the element's style into the used border-box size (see
// replaced_size.h), keeps it in a size word (15-bit height with the
// percentage-height bit above it, 15-bit width with the laid-out bit above
// it), and keeps the widths it reports to shrink-to-fit and tables.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"
#include "core/layout/content/box_content.h"
#include "core/layout/content/container_content.h"
#include "core/layout/replaced/plugin_content_host.h"
#include "core/layout/replaced/replaced_size.h"

// The narrow-shrinking limits of an element (group ATTR_GROUP_IMAGE): low
// 16 bits the width from which shrinking starts, high 16 bits the amount
// that may be removed.
inline constexpr int32_t ATTR_PRIVATE_NARROW_LIMITS = 8;

class LineItem;

// Where a line holds a replaced element, and what the walk asks.
struct ReplacedLinePlace {
  // The element's offset from the line's start edge, the line's width and
  // direction, and the line's baseline in the traversal's coordinates.
  int32_t offset = 0;
  int32_t line_width = 0;
  bool right_to_left = false;
  int32_t baseline = 0;
  int32_t margin_bottom = 0;
  // The walk has ended; the walk wants elements that are not visible.
  bool stopped = false;
  bool wants_invisible = false;
  // The style the walk computed for the element, when the box keeps none:
  // a node pushed bare answers what stood there last.
  const ComputedStyle* style = nullptr;
};

class ReplacedContent : public BoxContent {
 public:
  // The object's size is known (or CSS fixes both dimensions).
  static constexpr uint32_t FLAG_REFLOW_PENDING = 1;
  static constexpr uint32_t FLAG_SIZE_KNOWN = 2;
  static constexpr uint32_t FLAG_SHOW_ALT_TEXT = 4;

  bool IsReflowPending() const noexcept override { return (flags_ & FLAG_REFLOW_PENDING) != 0; }
  void SetReflowPending(bool pending) noexcept override {
    SetFlagBit(FLAG_REFLOW_PENDING, pending);
  }
  int32_t FinishLayout(LayoutContext* context) noexcept override;
  int32_t GetWidth() const noexcept override { return (size_ >> 16) & SIZE_MASK; }
  int32_t GetHeight() const noexcept override { return size_ & SIZE_MASK; }
  int32_t Layout(CascadeNode* node, LayoutContext* context) noexcept override;
  // Always from the first child: a resume point at the element itself is
  // none.
  int32_t LayoutChildren(CascadeNode* node, LayoutContext* context, MarkupNode* start,
                         int32_t position) noexcept override;
  bool IsReplaced() const noexcept override { return true; }
  bool IsAtomic() const noexcept override { return true; }
  // Its first baseline is its bottom.
  int32_t GetBaseline() noexcept override { return GetHeight(); }
  void Traverse(BoxTraversal* traversal, CascadeNode* node) noexcept override;
  // The visit of the element where a line placed it: the traversal's
  // origin moves to the element for the two entries and back.
  void TraverseOnLine(BoxTraversal* traversal, CascadeNode* node, LineItem* line,
                      const ReplacedLinePlace& place) noexcept;
  bool GetNarrowWidths(int32_t layout_mode, int16_t* narrow_minimum, int16_t* minimum,
                       int32_t* maximum) noexcept override;
  bool IsHeightPercentage() const noexcept override { return GetFlag(); }
  bool ShrinksPaddingInNarrowMode() const noexcept override { return !IsFormControl(); }

  // The replaced layer's own operations, after the base's.
  virtual bool AllowsZeroSize() const noexcept { return false; }
  virtual bool IsFormControl() const noexcept { return false; }
  virtual bool KeepsIntrinsicRatio() const noexcept { return false; }
  // The object's own size; negative values are percentages of the available
  // width or height, the ratio width / height in 16.16 (0 none).
  [[nodiscard]] virtual Status GetIntrinsicSize(CascadeNode* node, LayoutContext* context,
                                                int16_t* width, int32_t* height,
                                                int32_t* ratio) noexcept;
  // CONTENT_STOP when the size changed, CONTENT_UNCHANGED when it stayed;
  // the height saturates at 32767.
  virtual int32_t SetBorderBoxSize(CascadeNode* node, LayoutContext* context, int32_t width,
                                   int32_t height) noexcept;

  // Values beyond 15 bits are kept at the largest.
  void SetSize(int32_t width, int32_t height) noexcept;
  // Bit 15: the CSS height is a percentage.
  bool GetFlag() const noexcept { return (size_ & FLAG_BIT) != 0; }
  void SetFlag(bool on) noexcept { size_ = on ? size_ | FLAG_BIT : size_ & ~FLAG_BIT; }
  // Bit 31: laid out at least once.
  bool GetHeightFlag() const noexcept { return (size_ & HEIGHT_FLAG_BIT) != 0; }
  void SetHeightFlag(bool on) noexcept {
    size_ = on ? size_ | HEIGHT_FLAG_BIT : size_ & ~HEIGHT_FLAG_BIT;
  }
  bool WasLaidOut() const noexcept { return GetHeightFlag(); }
  bool IsSizeKnown() const noexcept { return (flags_ & FLAG_SIZE_KNOWN) != 0; }
  bool ShowsAltText() const noexcept { return (flags_ & FLAG_SHOW_ALT_TEXT) != 0; }
  // Border-box widths reported to shrink-to-fit and tables.
  int32_t GetMinimumWidth() const noexcept { return (flags_ >> MINIMUM_SHIFT) & SIZE_MASK; }
  int32_t GetMaximumWidth() const noexcept { return maximum_width_; }

 protected:
  void SetFlagBit(uint32_t bit, bool on) noexcept { flags_ = on ? flags_ | bit : flags_ & ~bit; }
  // The content side's element, or null.
  MarkupNode* Element() const noexcept;

 private:
  static constexpr uint32_t SIZE_MASK = 0x7FFF;
  static constexpr uint32_t FLAG_BIT = 0x8000;
  static constexpr uint32_t HEIGHT_FLAG_BIT = 0x80000000u;
  static constexpr int32_t MINIMUM_SHIFT = 3;

  void StoreWidths(int32_t minimum, int32_t maximum) noexcept;
  // Image maps scale their areas by how far narrowing moved the image.
  void WriteMapScales(MarkupNode* element, const ReplacedSizeRequest& request,
                      const ReplacedUsedSize& used) noexcept;
  void ApplyNarrowShrinking(CascadeNode* node, LayoutContext* context, ReplacedSizeRequest* request,
                            ReplacedUsedSize* used) noexcept;

  uint32_t size_ = 0;
  uint32_t flags_ = 0;
  uint16_t maximum_width_ = 0;
};

// An img element or image input: the picture of its inline-load record
// (through ImageContentHost), or its alternative text in a framed box.
class ImageContent : public ReplacedContent {
 public:
  // Resets the image-map scales, then lays out as every replaced content.
  int32_t Layout(CascadeNode* node, LayoutContext* context) noexcept override;
  int32_t Paint(BoxTraversal* traversal, CascadeNode* node) noexcept override;
  bool IsImage() const noexcept override { return true; }
  int32_t OnLoadProgress(LayoutPageDocument* document) noexcept override;
  bool KeepsIntrinsicRatio() const noexcept override { return IsSizeKnown(); }
  [[nodiscard]] Status GetIntrinsicSize(CascadeNode* node, LayoutContext* context, int16_t* width,
                                        int32_t* height, int32_t* ratio) noexcept override;
  // The paint at the box origin (document coordinates); 0, or -2 when the
  // record could not switch to a loaded URL.
  // The style is the walk's when the box keeps no record of its own.
  int32_t PaintAt(int32_t x, int32_t y, const ComputedStyle* walk_style = nullptr) noexcept;

 private:
  // The alt attribute, else the translation string, else "Image".
  [[nodiscard]] Status GetAltText(UniString* text, bool standby) const noexcept;
};

// A script canvas: the size of its canvas object, 300 x 150 without one;
// its bitmap is painted stretched into the content box.
class CanvasContent : public ReplacedContent {
 public:
  [[nodiscard]] Status GetIntrinsicSize(CascadeNode* node, LayoutContext* context, int16_t* width,
                                        int32_t* height, int32_t* ratio) noexcept override;
  int32_t Paint(BoxTraversal* traversal, CascadeNode* node) noexcept override;
  // The box placed at (x, y) in document coordinates; the style is the
  // walk's when the box keeps none.
  int32_t PaintAt(int32_t x, int32_t y, const ComputedStyle* walk_style = nullptr) noexcept;
};

class SvgImageContent : public ReplacedContent {
 public:
  SvgImageContent* GetSvgImageContent() noexcept override { return this; }
  int32_t GetLastViewScale() const noexcept { return last_view_scale_; }
  int32_t GetLastIntrinsicWidth() const noexcept { return last_intrinsic_width_; }
  int32_t GetLastIntrinsicHeight() const noexcept { return last_intrinsic_height_; }

 private:
  int32_t last_view_scale_ = 100;
  int32_t last_intrinsic_width_ = -100;
  int32_t last_intrinsic_height_ = -100;
};

// What a plug-in or ActiveX control tells its content.
class PluginListener {
 public:
  virtual ~PluginListener();
  // The plug-in wants to be drawn again.
  virtual void OnRepaintWanted() noexcept {}
};

// An embed or object whose data a plug-in library shows in a child window
// of the view (or windowless), or the placeholder naming the player that
// would have been needed.
class PluginContent : public ReplacedContent, public PluginListener {
 public:
  static constexpr int32_t DIMENSION_UNSET = -10000;
  static constexpr uint32_t INITIAL_FLAGS = 4;
  // State bits.
  static constexpr uint32_t FLAG_WINDOWLESS = 1;
  static constexpr uint32_t FLAG_BACKGROUND_SOUND = 2;
  static constexpr uint32_t FLAG_VISIBLE = 4;
  static constexpr uint32_t FLAG_CREATION_FAILED = 8;
  static constexpr uint32_t FLAG_DO_NOT_INSTANTIATE = 16;
  static constexpr int32_t MISSING_SHIFT = 5;
  static constexpr uint32_t MISSING_MASK = 3u << MISSING_SHIFT;
  // Missing-plug-in states.
  static constexpr int32_t MISSING_NONE = 0;
  static constexpr int32_t MISSING_NOT_REGISTERED = 1;
  static constexpr int32_t MISSING_OTHER_HANDLER = 2;
  // Which of GetDimension.
  static constexpr int32_t SCREEN_X = 0;
  static constexpr int32_t SCREEN_Y = 1;
  static constexpr int32_t DOCUMENT_X = 2;
  static constexpr int32_t DOCUMENT_Y = 3;

  PluginContent() noexcept;
  ~PluginContent() override;

  bool IsEmbeddedObject() const noexcept override { return true; }
  bool IsPlugin() const noexcept override { return true; }
  int32_t Paint(BoxTraversal* traversal, CascadeNode* node) noexcept override;
  int32_t Activate(LayoutPageDocument* document) noexcept override;
  void Deactivate(LayoutPageDocument* document) noexcept override;
  uintptr_t GetPlatformWindow() noexcept override { return reinterpret_cast<uintptr_t>(window_); }
  int32_t OnLoadProgress(LayoutPageDocument* document) noexcept override;
  [[nodiscard]] Status GetIntrinsicSize(CascadeNode* node, LayoutContext* context, int16_t* width,
                                        int32_t* height, int32_t* ratio) noexcept override;
  int32_t SetBorderBoxSize(CascadeNode* node, LayoutContext* context, int32_t width,
                           int32_t height) noexcept override;
  void OnRepaintWanted() noexcept override;

  // Makes the instance for the used size (or repositions it): 0, or -2
  // when out of memory (retried on the next activation).
  int32_t CreateInstance(int32_t width, int32_t height) noexcept;
  // A pointer event on the element; a click on the placeholder puts its
  // message in the status line.
  [[nodiscard]] Status HandleEvent(int32_t event_type, int32_t x, int32_t y, int32_t buttons,
                                   int32_t modifiers) noexcept;
  // The view scrolled: a windowless instance is told where it is now.
  void OnViewScrolled() noexcept;
  // A pass is about to move the box: the window of a running instance is
  // hidden until the box is painted where it went.
  void HideWindow() noexcept;

  int32_t GetDimension(int32_t which) const noexcept {
    return which >= 0 && which < 4 ? dimensions_[which] : DIMENSION_UNSET;
  }
  uint32_t GetPluginFlags() const noexcept { return plugin_flags_; }
  int32_t GetMissingState() const noexcept {
    return static_cast<int32_t>((plugin_flags_ & MISSING_MASK) >> MISSING_SHIFT);
  }
  bool HasInstance() const noexcept { return instance_ != nullptr; }
  PluginInstance* GetInstance() const noexcept { return instance_.get(); }
  const UniString& GetPlayerName() const noexcept { return player_name_; }
  const UniString& GetDataUrl() const noexcept { return data_url_; }
  const UniString& GetMimeType() const noexcept { return mime_type_; }
  const UniString& GetPluginPage() const noexcept { return plugin_page_; }

  // The latest windowless Flash content, or null.
  static PluginContent* GetWindowlessFlash() noexcept;
  // The player that handles the MIME type; empty for none.
  static std::u16string_view PlayerNameFor(std::u16string_view mime_type) noexcept;

 private:
  // Links the content into the view's scroll listeners.
  class ScrollItem : public PluginScrollListener {
   public:
    explicit ScrollItem(PluginContent* owner) noexcept : owner_(owner) {}
    void OnViewScrolled() override { owner_->OnViewScrolled(); }

   private:
    PluginContent* owner_;
  };

  void SetPluginFlag(uint32_t bit, bool on) noexcept {
    plugin_flags_ = on ? plugin_flags_ | bit : plugin_flags_ & ~bit;
  }
  void SetMissingState(int32_t state) noexcept {
    plugin_flags_ =
        (plugin_flags_ & ~MISSING_MASK) | (static_cast<uint32_t>(state & 3) << MISSING_SHIFT);
  }
  void Reposition(PluginDocumentHost* host, int32_t width, int32_t height) noexcept;
  // The new instance is known to scripts and given its data.
  [[nodiscard]] Status StartInstance(PluginDocumentHost* host, MarkupNode* element,
                                     std::u16string_view url, std::u16string_view type) noexcept;
  // The missing-plug-in state 1 with the element's type, data and player.
  [[nodiscard]] Status FillMissingInfo(PluginDocumentHost* host) noexcept;
  int32_t PlayAsSound(PluginDocumentHost* host, std::u16string_view url,
                      int32_t content_type) noexcept;
  void Destroy(PluginDocumentHost* host) noexcept;

  ScrollItem scroll_item_{this};
  Own<PluginInstance> instance_;
  NativeChildWindow* window_ = nullptr;
  UniString player_name_;
  UniString data_url_;
  UniString mime_type_;
  UniString plugin_page_;
  int32_t dimensions_[4] = {DIMENSION_UNSET, DIMENSION_UNSET, DIMENSION_UNSET, DIMENSION_UNSET};
  uint32_t plugin_flags_ = INITIAL_FLAGS;
  // The used size the instance was made for.
  int32_t used_width_ = 0;
  int32_t used_height_ = 0;
};

// An embed or object run by an ActiveX control the permission list allows,
// its window kept over the content box.
class ActiveXContent : public ReplacedContent, public PluginListener {
 public:
  ActiveXContent() noexcept;
  ~ActiveXContent() override;

  bool IsEmbeddedObject() const noexcept override { return true; }
  bool IsActiveX() const noexcept override { return true; }
  int32_t Layout(CascadeNode* node, LayoutContext* context) noexcept override;
  int32_t FinishLayout(LayoutContext* context) noexcept override;
  int32_t Paint(BoxTraversal* traversal, CascadeNode* node) noexcept override;
  int32_t Activate(LayoutPageDocument* document) noexcept override;
  void Deactivate(LayoutPageDocument* document) noexcept override;
  uintptr_t GetPlatformWindow() noexcept override { return reinterpret_cast<uintptr_t>(window_); }
  [[nodiscard]] Status GetIntrinsicSize(CascadeNode* node, LayoutContext* context, int16_t* width,
                                        int32_t* height, int32_t* ratio) noexcept override;

  // The control for the element in the mode (ACTIVEX_MODE_...): 0, -2 when
  // out of memory or without a host, -9 when the permission list refuses
  // the class, else the host's failure.
  int32_t Init(MarkupNode* element, int32_t mode, std::u16string_view class_id) noexcept;
  // The control's window of the content size (document units); 0, or -2
  // when out of memory.
  int32_t CreateWindow(int32_t width, int32_t height) noexcept;

  int32_t GetMode() const noexcept { return mode_; }
  ActiveXHost* GetHost() const noexcept { return host_.get(); }
  NativeChildWindow* GetWindow() const noexcept { return window_; }

  // The braced form of a class id written with or without braces; false
  // for any other text.
  static bool CanonicalClassId(std::u16string_view text, char16_t (&out)[38]) noexcept;
  // The class id of an element: its classid after "CLSID:", else the
  // permission list's class for the handler of its data; empty for none.
  static std::u16string_view FindActiveXClass(MarkupNode* element) noexcept;
  // The permission list allows the class in the mode. An unlisted class
  // runs in no mode.
  static bool IsClassAllowed(std::u16string_view class_id, int32_t mode) noexcept;

 private:
  [[nodiscard]] Status AddParameters(MarkupNode* element, UniString* class_id) noexcept;
  int32_t ContentWidth() const noexcept;
  int32_t ContentHeight() const noexcept;

  Own<ActiveXHost> host_;
  int32_t mode_ = 0;
  int32_t pending_width_ = 0;
  int32_t pending_height_ = 0;
  NativeChildWindow* window_ = nullptr;
};

// An iframe: its size fields are read in quarter units.
class FrameContent : public ReplacedContent {
 public:
  bool IsInlineFrame() const noexcept override { return true; }
  bool AllowsZeroSize() const noexcept override { return true; }
  // 300 x 150; the frame takes the content box through FrameContentHost.
  [[nodiscard]] Status GetIntrinsicSize(CascadeNode* node, LayoutContext* context, int16_t* width,
                                        int32_t* height, int32_t* ratio) noexcept override;
  int32_t SetBorderBoxSize(CascadeNode* node, LayoutContext* context, int32_t width,
                           int32_t height) noexcept override;
  int32_t Paint(BoxTraversal* traversal, CascadeNode* node) noexcept override;
  void Deactivate(LayoutPageDocument* document) noexcept override;
};

// The form-control members of the family live in a file of their own.
#include "core/layout/replaced/form_control_content.h"  // IWYU pragma: export
