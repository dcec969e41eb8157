// ViewNode: a node of the view tree between a document's painting and input
// code and the platform's views. A node has a rectangle in its parent's
// coordinates, children in painting order, an optional paint hook and an
// optional input listener. Invalidation travels up to the nearest container
// (ContainerViewNode), which owns a platform view; painting and pointer
// input come down from it.
//
// No walk recurses on the depth of the tree: the walks follow the parent and
// sibling links, so a deep tree costs neither stack nor allocation.
//
// A node does not own its children; deleting it leaves them without a
// parent. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/graphics/raster/port_painter.h"
#include "core/port/pixel_rect.h"
#include "core/prefs/input/input_target.h"

class ContainerViewNode;
class PortChildView;
class ViewNode;

inline constexpr uint32_t VIEW_VISIBLE = 0x01;
// Left out of child moves, scrolling updates and plug-in rectangle shifts.
inline constexpr uint32_t VIEW_DETACHED = 0x02;
inline constexpr uint32_t VIEW_PAINT_IN_PARENT = 0x04;
inline constexpr uint32_t VIEW_HIT_TESTABLE = 0x08;
// Scrolling the node invalidates it instead of moving pixels.
inline constexpr uint32_t VIEW_NO_SCROLL_COPY = 0x10;
inline constexpr uint32_t VIEW_CONTAINER = 0x20;
// The node shows content embedded in the document around it (a plug-in's
// window): the document, not the order of the nodes, says whether a point
// over it is the content's or the document's own.
inline constexpr uint32_t VIEW_EMBEDDED_CONTENT = 0x40;

class ViewPaintHook {
 public:
  virtual ~ViewPaintHook() = default;
  // True when the hook is ready to paint.
  virtual bool BeforePaint(intptr_t argument) = 0;
  // rect in node coordinates; the painter's clip is the node's rectangle.
  virtual void Paint(const PixelRect& rect, PortPainter* painter, ViewNode* node, int32_t offset_x,
                     int32_t offset_y) = 0;
};

// What a node's owner hears of the pointer; points are in node coordinates.
class ViewNodeInputListener {
 public:
  virtual ~ViewNodeInputListener() = default;
  virtual void OnPointerMove(PainterPoint point, ViewNode* node) = 0;
  virtual void OnPointerDown(PainterPoint point, int32_t button, int32_t click_count,
                             ViewNode* node) = 0;
  virtual void OnPointerUp(PainterPoint point, int32_t button, ViewNode* node) = 0;
  virtual void OnPointerLeave() = 0;
  // Non-zero when handled.
  virtual int32_t OnWheel(int32_t value, int32_t flag, ViewNode* node) = 0;
  virtual void OnPointerEnter() = 0;
  // The node to descend into when a child of node was hit, or null to stop
  // at node.
  virtual ViewNode* RedirectHit(PainterPoint point, ViewNode* node) = 0;
  virtual void OnSubtreeNotice(ViewNode* node) = 0;
};

// Nodes that show content placed inside SVG send their invalidations and
// take their pointer coordinates through here; the SVG area fills it.
class ViewSvgHook {
 public:
  virtual ~ViewSvgHook() = default;
  virtual void InvalidateOwner(uint32_t owner, int32_t owner_id, int32_t flag) = 0;
  virtual PainterPoint TransformPoint(int32_t owner_id, uint32_t owner, PainterPoint point) = 0;
};

class ViewNode : public InputTarget {
 public:
  // Appended as the parent's last child. STATUS_ERROR when memory runs
  // out; out is then null.
  [[nodiscard]] static Status CreateChild(Own<ViewNode>* out, ViewNode* parent);

  ViewNode();
  // Leaves the parent's child list, stops being hovered or captured above
  // and leaves the children without a parent.
  ~ViewNode() override;

  static void SetSvgHook(ViewSvgHook* hook);
  static ViewSvgHook* GetSvgHook();

  virtual void SetVisible(bool visible);
  virtual void Invalidate(const PixelRect& rect);
  virtual PortPainter* BeginPaint(const PixelRect& rect, int32_t flag);
  virtual void EndPaint(const PixelRect& rect);
  virtual PortChildView* GetPortView();
  virtual bool IsButtonDown(int32_t index);
  virtual void GetPointerPosition(int32_t* x, int32_t* y);
  virtual void OnMoved();
  virtual void OnVisibilityChanged(bool visible);
  virtual void OnResized();
  virtual void SetPosition(int32_t x, int32_t y, bool notify, bool invalidate);
  virtual void GetPosition(int32_t* x, int32_t* y);
  virtual void SetSize(int32_t width, int32_t height);
  virtual void GetSize(int32_t* width, int32_t* height);
  virtual void ScrollRect(const PixelRect& rect, int32_t dx, int32_t dy);
  virtual void Scroll(int32_t dx, int32_t dy);
  virtual void UpdateNow();
  virtual void LockUpdates(bool /*lock*/) {}
  virtual PainterPoint* ToWindowPoint(PainterPoint* out, PainterPoint point);
  virtual uint8_t GetModifierKeys();

  bool IsVisible() const { return (flags_ & VIEW_VISIBLE) != 0; }
  bool IsContainer() const { return (flags_ & VIEW_CONTAINER) != 0; }
  uint32_t GetFlags() const { return flags_; }
  void SetFlag(uint32_t flag, bool on) { flags_ = on ? flags_ | flag : flags_ & ~flag; }
  // Null at a root.
  ViewNode* GetParent() const { return parent_; }
  ViewNode* FirstChild() const;
  ViewNode* LastChild() const;
  ViewNode* NextSibling() const;
  ViewNode* PreviousSibling() const;
  PixelRect GetRect() const { return PixelRect{x_, y_, width_, height_}; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }

  void SetPaintHook(ViewPaintHook* hook) { paintHook_ = hook; }
  ViewPaintHook* GetPaintHook() const { return paintHook_; }
  void SetInputListener(ViewNodeInputListener* listener) { inputListener_ = listener; }
  ViewNodeInputListener* GetInputListener() const { return inputListener_; }
  void SetSvgOwner(uint32_t owner, int32_t owner_id) {
    svgOwner_ = owner;
    svgOwnerId_ = owner_id;
  }
  bool HasSvgOwner() const { return svgOwner_ != 0; }

  // The nearest container at or above this node; null without one.
  ContainerViewNode* FindContainer();
  PainterPoint ToContainerPoint(PainterPoint point) const;
  PainterPoint FromContainerPoint(PainterPoint point) const;
  // Children not VIEW_DETACHED move by the delta without invalidation.
  void MoveChildren(int32_t dx, int32_t dy, bool notify);
  // The part of the node that its ancestors up to the nearest container
  // leave visible, in that container's coordinates; empty when none.
  PixelRect GetVisibleRect() const;
  ViewNode* ChildAt(int32_t x, int32_t y) const;
  ViewNode* HitTest(int32_t x, int32_t y);
  void NotifySubtree();
  static void PaintTree(ViewNode* node, const PixelRect& rect, PortPainter* painter,
                        int32_t offset_x, int32_t offset_y);
  // True only when every hook in the node's windowless subtree is ready.
  bool PrepareTree(intptr_t argument);
  // Ends the container's capture when this node holds it.
  void ReleaseCapture();
  // The point as the SVG module places it for this node's owner.
  PainterPoint TransformBySvgOwner(PainterPoint point) const;

 protected:
  // For a subclass built apart from a parent: links into parent's children.
  void AttachTo(ViewNode* parent);
  // What one node does in the walks of OnMoved and OnResized: before its
  // children and after them.
  virtual void MovedSelf() {}
  virtual void MovedAfterChildren() {}
  virtual void ResizedAfterChildren() {}

  uint32_t flags_ = VIEW_PAINT_IN_PARENT | VIEW_HIT_TESTABLE;
  int32_t x_ = 0;
  int32_t y_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;

 private:
  // The node's link in its parent's child list.
  class SiblingLink : public ListItem {
   public:
    explicit SiblingLink(ViewNode* node) : node(node) {}
    ViewNode* const node;
  };
  static ViewNode* NodeOf(ListItem* item) {
    return item == nullptr ? nullptr : static_cast<SiblingLink*>(item)->node;
  }
  // The next node of a pre-order walk of root's subtree, or null;
  // descend says whether to enter from's children.
  static ViewNode* NextInWalk(ViewNode* from, ViewNode* root, bool descend);
  void VisitVisibility(bool visible);

  SiblingLink link_{this};
  ViewNode* parent_ = nullptr;
  ListHead children_;
  uint32_t svgOwner_ = 0;
  int32_t svgOwnerId_ = 0;
  ViewPaintHook* paintHook_ = nullptr;
  ViewNodeInputListener* inputListener_ = nullptr;
  // The rectangle PaintTree paints at this node while it walks.
  PixelRect paintRect_;
};
