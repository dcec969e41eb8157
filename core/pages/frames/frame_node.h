// FrameNode: one rectangle of a page that shows a document of its own: a
// frame or nested frameset of the page's frameset, or an inline frame.
// A node is an item of its parent's child list and heads the list of its
// own children; a page owns two trees of them, the frameset root and the
// inline-frame root. The node keeps the element's settings, the size its
// parent's rows or cols list gave it, its rectangle in screen pixels and
// document units, and whether everything below it has loaded. Core
// thread only.
#pragma once

#include <cstdint>
#include <utility>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"
#include "core/display/view/document_view.h"
#include "core/pages/frames/frame_view_node.h"
#include "core/pages/interactive/page_view_input.h"
#include "core/pages/spatial/spatial_hosts.h"
#include "core/port/pixel_rect.h"

class BaseDocument;
class FrameOwner;
struct FramesetLists;
class MarkupNode;
class NavigationManager;
class PageDocument;

class FrameNode : public ListItem, public ListHead {
 public:
  // Flag bits.
  static constexpr uint32_t FLAG_ROWS = 1u << 0;
  static constexpr uint32_t FLAG_FRAMESET = 1u << 1;
  static constexpr uint32_t FLAG_INLINE = 1u << 2;
  static constexpr uint32_t FLAG_NO_ELEMENT = 1u << 3;
  static constexpr uint32_t FLAG_BORDER = 1u << 4;
  static constexpr uint32_t FLAG_BORDER_TOP = 1u << 5;
  static constexpr uint32_t FLAG_BORDER_LEFT = 1u << 6;
  static constexpr uint32_t FLAG_BORDER_RIGHT = 1u << 7;
  static constexpr uint32_t FLAG_BORDER_BOTTOM = 1u << 8;
  static constexpr uint32_t FLAG_BORDER_SIDES = 0xFu << 5;
  static constexpr uint32_t FLAG_NO_RESIZE = 1u << 9;
  static constexpr uint32_t FLAG_DELETING = 1u << 12;
  static constexpr int SIZE_TYPE_SHIFT = 13;
  static constexpr uint32_t FLAG_SIZE_TYPE = 3u << SIZE_TYPE_SHIFT;
  static constexpr uint32_t FLAG_ROWS_AS_GIVEN = 1u << 16;
  static constexpr uint32_t FLAG_OWN_LAYOUT_MODE = 1u << 17;
  static constexpr int LAYOUT_MODE_SHIFT = 18;
  static constexpr uint32_t FLAG_LAYOUT_MODE = 7u << LAYOUT_MODE_SHIFT;
  static constexpr uint32_t FLAG_LOADED = 1u << 21;
  static constexpr uint32_t FLAG_ROOT = 1u << 22;
  // The frame is laid out inside its parent's document.
  static constexpr uint32_t FLAG_LAID_OUT_IN_PARENT = FLAG_INLINE;

  // Answers of the builds and layouts beside STATUS_OK and
  // STATUS_NO_MEMORY.
  static constexpr Status RESULT_LEAF{7};
  static constexpr Status RESULT_URL_NO_MEMORY{6};
  static constexpr Status RESULT_NOT_FRAMESET{-4090};

  // Defaults of the element settings.
  static constexpr int32_t DEFAULT_MARGIN = 5;
  static constexpr int32_t DEFAULT_BORDER_WIDTH = 2;
  static constexpr int32_t DEFAULT_SCROLLING = 2;
  // Percent frames are not squeezed below this many pixels while an
  // absolute frame can give way.
  static constexpr int32_t PERCENT_MINIMUM = 25;
  // Layout sizes of a rendering mode are given for a desktop screen.
  static constexpr int32_t DESKTOP_WIDTH = 800;
  static constexpr int32_t DESKTOP_HEIGHT = 600;

  // A bare node for loaders and tests that set the fields they need.
  FrameNode() noexcept = default;
  FrameNode(int32_t frame_id, int32_t x, int32_t y, int32_t width, int32_t height,
            FrameOwner* owner, MarkupNode* element, int32_t size_type, int32_t size_value,
            bool inline_frame, FrameNode* settings_parent, bool no_element) noexcept;
  // Deletes the children and forgets the element's link to the node.
  ~FrameNode() override;
  FrameNode(const FrameNode&) = delete;
  FrameNode& operator=(const FrameNode&) = delete;

  // The virtual slots, in their order after the destructor.
  virtual bool IsPlaceholder() const { return false; }
  virtual bool IsLoaded() const { return (flags_ & FLAG_LOADED) != 0; }
  // Sets the loaded flag when the frame's document (or, without one, every
  // child) has finished, and asks the parent the same; at the root the
  // owner hears that its frames are complete. False while something loads.
  virtual bool CheckLoaded();

  // The frame's loader is idle or has shown its document, the document
  // (when a page) has finished, and so has every frame below.
  bool IsLoadComplete() noexcept;

  // Set-up.
  void ReadElementSettings(int32_t size_type, int32_t size_value, FrameNode* settings_parent,
                           MarkupNode* element) noexcept;
  void CheckRenderingMode(MarkupNode* element) noexcept;
  // Only the margins from the element's marginwidth and marginheight, the
  // rest of the settings kept; a margin of 0 or less counts as 1 here.
  void ReadMargins(const MarkupNode* element) noexcept;
  // Name, id and the frame's navigation manager; with a parent view, a
  // frame that shows a document of its own gets its view in the parent's
  // view tree, which its navigation manager paints in. STATUS_NO_MEMORY.
  Status Init(DocumentView* parent_view = nullptr);
  // The children from the frameset element; nodes of old_nodes whose
  // element is still there are taken back. RESULT_LEAF for a frame,
  // RESULT_NOT_FRAMESET without a frameset, STATUS_NO_MEMORY.
  Status BuildFromFrameset(ListHead* old_nodes);
  // The target takes this node's rows flag and a copy of every node below
  // (frame id, element, size type and value, inline flag; no view), each
  // initialised. STATUS_NO_MEMORY leaves the copies made so far in place
  // for the target's owner to delete.
  Status CopyStructure(FrameNode* target) const;
  // Empties the tree below: nodes without element of their own are
  // deleted, the others appended to the list.
  void CollectFrames(ListHead* list) noexcept;
  // The first node of the list for the element, unlinked; null when none.
  static FrameNode* FindAndUnlinkFrameByElement(ListHead* list, const MarkupNode* element) noexcept;

  // Layout. RESULT_LEAF for a leaf, the last child's answer for a
  // frameset, RESULT_NOT_FRAMESET for a frameset without children;
  // RESULT_URL_NO_MEMORY when a leaf's URL could not be made.
  Status Layout(bool rows, bool cols, bool load, bool keep_geometry, FrameNode* old);
  void FitToContent(int32_t mode) noexcept;
  void DistributeExtra(int32_t extra_width, int32_t extra_height) noexcept;
  void ResetLayout(bool stacked) noexcept;
  void SetFittedMode(bool fitted) noexcept;

  // The gaps between frames and the lines around them, in screen pixels
  // of the view, for this node and every node below it in its tree.
  void PaintBorders(DocumentView* view) noexcept;

  // A frameset reloads its frames (one without frames takes stock of its
  // loads); a frame without document loads its URL; one with a document
  // opens that document's URL again as a reload.
  Status Reload();

  // The frame and everything below it entered (active) or left through
  // history: a frame left, or whose document never started, is no longer
  // loaded; the loaders hear their messages or stop hearing them; the
  // leaves' views show or hide (an inline frame shown again waits off
  // screen for the page's layout to place it); the frames' pages are shown
  // or hidden. The worst status of them all.
  Status SetActive(bool active);

  // Border drags, in the node's coordinates: the frame after the border
  // under the point, or null.
  FrameNode* FindResizeBorderAt(int32_t x, int32_t y) noexcept;
  void StartResize(int32_t x, int32_t y) noexcept;
  void MoveResize(int32_t x, int32_t y) noexcept;
  void ApplyResize() noexcept;
  bool IsResizable() const noexcept;

  // Geometry.
  int32_t GetAbsoluteX() const noexcept;
  int32_t GetAbsoluteY() const noexcept;
  int32_t GetX() const { return x_; }
  int32_t GetY() const { return y_; }
  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  int32_t GetDocWidth() const { return doc_width_; }
  int32_t GetDocHeight() const { return doc_height_; }
  int32_t GetLayoutWidth() const { return layout_width_; }
  int32_t GetLayoutHeight() const { return layout_height_; }
  void SetPosition(int32_t x, int32_t y) noexcept {
    x_ = x;
    y_ = y;
  }
  void SetGeometry(int32_t x, int32_t y, int32_t width, int32_t height) noexcept;
  void SetLayoutSize(int32_t width, int32_t height) noexcept {
    layout_width_ = width;
    layout_height_ = height;
  }
  // Both units at once; the document units through the owner's scale.
  void SetSize(int32_t width, int32_t height) noexcept;
  int32_t GetBorderWidth() const { return border_width_; }
  int32_t GetScrolling() const { return scrolling_; }
  int32_t GetMarginWidth() const { return margin_width_; }
  int32_t GetMarginHeight() const { return margin_height_; }
  int32_t GetSizeType() const {
    return static_cast<int32_t>((flags_ & FLAG_SIZE_TYPE) >> SIZE_TYPE_SHIFT);
  }
  int32_t GetSizeValue() const { return size_value_; }
  bool IsZeroAbsolute() const noexcept;
  // The frame's own rendering mode when it has one, else the owner's.
  int32_t GetLayoutMode() const noexcept;

  // Queries.
  int32_t GetId() const { return id_; }
  void SetId(int32_t id) { id_ = id; }
  uint32_t GetFlags() const { return flags_; }
  void SetFlags(uint32_t flags) { flags_ = flags; }
  bool IsFrameset() const { return (flags_ & FLAG_FRAMESET) != 0; }
  bool IsInlineFrame() const { return (flags_ & FLAG_INLINE) != 0; }
  // The frame as the keypad navigator steps into it; made on first use.
  SpatialFrame* GetSpatialFrame() const { return spatial_frame_.get(); }
  void SetSpatialFrame(Own<SpatialFrame> frame) { spatial_frame_ = std::move(frame); }
  bool IsRows() const { return (flags_ & FLAG_ROWS) != 0; }
  bool IsBeingDeleted() const { return (flags_ & FLAG_DELETING) != 0; }
  void SetBeingDeleted(bool deleted) { SetFlag(FLAG_DELETING, deleted); }
  void SetRoot(bool root) { SetFlag(FLAG_ROOT, root); }
  // The element of the nearest node with one of its own, below the root.
  MarkupNode* GetFrameElement() const noexcept;
  MarkupNode* GetOwnElement() const { return element_; }
  FrameNode* GetParentFrame() const noexcept;
  FrameNode* FirstChildFrame() const { return static_cast<FrameNode*>(First()); }
  FrameNode* LastChildFrame() const { return static_cast<FrameNode*>(Last()); }
  FrameNode* NextFrame() const;
  FrameNode* PreviousFrame() const;
  const UniString& GetName() const { return name_; }
  Status SetName(const uni_char* name) { return name_.Set(name); }
  const UniString& GetIdText() const { return id_text_; }
  NavigationManager* GetNavigationManager() const { return navigation_manager_.get(); }
  // Null for a frameset, a frame without element or one made without a
  // parent view.
  DocumentView* GetView() const { return view_.get(); }
  // The view takes the frame's place and size, and the frame's page the
  // view's size.
  void PlaceView() noexcept;
  // Where the page's paint in progress placed an inline frame: its content
  // box in the page's document coordinates, and whether it shows.
  void MarkPlaced(const PixelRect& box, bool shown) noexcept {
    placed_box_ = box;
    placed_ = true;
    placed_shown_ = shown;
  }
  void ClearPlaced() noexcept { placed_ = false; }
  bool IsPlaced() const { return placed_; }
  bool IsPlacedShown() const { return placed_shown_; }
  const PixelRect& GetPlacedBox() const { return placed_box_; }
  // The size before a refit, and whether the refit changed it.
  void RememberSize() noexcept {
    remembered_width_ = width_;
    remembered_height_ = height_;
  }
  bool SizeChangedSinceRemembered() const noexcept {
    return width_ != remembered_width_ || height_ != remembered_height_;
  }
  FrameOwner* GetOwner() const { return owner_; }
  void SetOwner(FrameOwner* owner) { owner_ = owner; }
  // The document the frame shows now.
  BaseDocument* GetCurrentDocument() const { return current_document_; }
  void SetCurrentDocument(BaseDocument* document) { current_document_ = document; }
  // The frame's document when it is a page, else null.
  PageDocument* GetPageDocument() const noexcept;

  // Look-ups and walks.
  // The parent, or at a tree root the frame that shows the owner's page;
  // null at the top.
  FrameNode* GetFocusParent() const noexcept;
  int32_t FindFrameIdByName(const uni_char* name) noexcept;
  FrameNode* FindById(int32_t frame_id) noexcept;
  // Frames that can hold focus: a frame's document counts its own frames
  // in its place.
  int32_t CountLeafFrames() noexcept;
  // The frame counter counts down; null when it is not reached.
  FrameNode* GetLeafFrameByIndex(int32_t* counter) noexcept;
  FrameNode* LastDescendant() noexcept;
  FrameNode* FirstLeaf() noexcept;
  FrameNode* NextLeaf() const noexcept;
  FrameNode* PreviousLeaf() const noexcept;
  FrameNode* NextInOrder() noexcept;
  FrameNode* PreviousInOrder() noexcept;
  // Pages of paged media are counted by the documents; frames add none.
  int32_t CountPages() const { return 0; }

 private:
  void SetFlag(uint32_t bit, bool on) { flags_ = on ? flags_ | bit : flags_ & ~bit; }
  void PaintOwnBorders(DocumentView* view) noexcept;
  int32_t FrameMode() const noexcept;
  int32_t ToScreen(int32_t value) const noexcept;
  int32_t ToDoc(int32_t value) const noexcept;
  // One child for the element, made or taken back from the old nodes.
  Status AddChildFor(MarkupNode* element, int32_t size_type, int32_t size_value,
                     FrameNode* settings_parent, ListHead* old_nodes, FrameNode** child);
  Status BuildGrid(ListHead* old_nodes, const FramesetLists& lists);
  Status BuildLine(ListHead* old_nodes, const FramesetLists& lists);
  void NormalizePercents() noexcept;
  Status LayoutFrameset(bool rows, bool cols, bool load, bool keep_geometry, FrameNode* old);
  void DistributeAlongAxis(bool along);
  void PlaceAlongAxis() noexcept;
  int32_t GapWidth() const noexcept;
  Status LayoutLeaf(bool load, FrameNode* old);
  void FindBorderSides() noexcept;
  Status LoadUrl();
  int32_t LengthAlong(bool vertical) const { return vertical ? height_ : width_; }
  void SetLengthAlong(bool vertical, int32_t pixels, int32_t units) noexcept;
  void FitChildren(int32_t mode) noexcept;
  int32_t GapBefore(const FrameNode* child) const noexcept;
  int32_t SmallestFarEdge(bool vertical) const noexcept;

  uint32_t flags_ = 0;
  uint8_t scrolling_ = DEFAULT_SCROLLING;
  int32_t margin_width_ = DEFAULT_MARGIN;
  int32_t margin_height_ = DEFAULT_MARGIN;
  int32_t border_width_ = DEFAULT_BORDER_WIDTH;
  Own<NavigationManager> navigation_manager_;
  // The page's side of the view's pointer input; it outlives the view.
  Own<PageViewInput> view_input_;
  // The node goes after the view that holds on to it.
  Own<FrameViewNode> view_node_;
  Own<DocumentView> view_;
  FrameOwner* owner_ = nullptr;
  MarkupNode* element_ = nullptr;
  int32_t offset_x_ = 0;
  int32_t offset_y_ = 0;
  int32_t x_ = 0;
  int32_t y_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t doc_width_ = 0;
  int32_t doc_height_ = 0;
  int32_t layout_height_ = 0;
  int32_t layout_width_ = 0;
  int32_t id_ = 0;
  int32_t drag_border_position_ = 0;
  int32_t drag_pointer_offset_ = 0;
  int32_t size_value_ = 0;
  UniString name_;
  UniString id_text_;
  Own<SpatialFrame> spatial_frame_;
  BaseDocument* current_document_ = nullptr;
  PixelRect placed_box_;
  bool placed_ = false;
  bool placed_shown_ = false;
  int32_t remembered_width_ = 0;
  int32_t remembered_height_ = 0;
};
