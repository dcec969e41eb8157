// The cascade chain's layout side: the part every CascadeNode carries (its
// computed style, the alternate style its children inherit, the container
// its in-flow content is laid out in and the two contexts), the node pool,
// the functions that build a chain, and what the chain asks of boxes.
//
// CascadeNode itself is the tree builder's record
// (core/doctree/parse/builder/cascade_node.h); its layout members are
// defined in this area: the chain in cascade_chain.cpp and
// cascade_queries.cpp, the pool in cascade_pool.cpp, the builder's and box
// layout's hosts in cascade_hosts.cpp, one style in compute_style.cpp,
// the defaults, fix-ups and render modes in html_defaults.cpp,
// style_fixups.cpp and render_mode.cpp.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/status/status.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/doctree/parse/builder/tree_builder.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/style_query_scope.h"

class CascadeDocument;
class ContainerContent;
class FormattingContextLists;
class StyleDocumentView;
class LayoutNode;
class MarkupDocState;
class MarkupNode;
class TableContent;
class ZOrderList;
struct LayoutContext;

// The fields of a node typed by layout; made with the node by the pool.
class CascadeNodePart final : public CascadePartBase {
 public:
  explicit CascadeNodePart(bool in_block) noexcept : in_block_(in_block) {}
  ~CascadeNodePart() override;

  void Clear() noexcept override;
  void Destroy() noexcept override;

  // A fresh style holds no sub-objects.
  ComputedStyle style;
  // From the style pool; null unless it differs from style.
  ComputedStyle* alt_style = nullptr;
  ContainerContent* container = nullptr;
  FormattingContextLists* formatting_context = nullptr;
  ZOrderList* stacking_context = nullptr;
  ComputedStyle* marker_style = nullptr;

 private:
  bool in_block_;
};

inline CascadeNodePart* PartOf(const CascadeNode* node) noexcept {
  return static_cast<CascadeNodePart*>(node->Part());
}

inline ComputedStyle* CascadeNode::Style() const noexcept { return &PartOf(this)->style; }
inline ComputedStyle* CascadeNode::AltStyle() const noexcept { return PartOf(this)->alt_style; }
inline ComputedStyle* CascadeNode::StyleInEffect() const noexcept {
  CascadeNodePart* part = PartOf(this);
  return part->alt_style ? part->alt_style : &part->style;
}
inline ContainerContent* CascadeNode::Container() const noexcept { return PartOf(this)->container; }
inline void CascadeNode::SetContainer(ContainerContent* container) noexcept {
  PartOf(this)->container = container;
}
inline FormattingContextLists* CascadeNode::FormattingContext() const noexcept {
  return PartOf(this)->formatting_context;
}
inline void CascadeNode::SetFormattingContext(FormattingContextLists* context) noexcept {
  PartOf(this)->formatting_context = context;
}
inline ZOrderList* CascadeNode::StackingContext() const noexcept {
  return PartOf(this)->stacking_context;
}
inline void CascadeNode::SetStackingContext(ZOrderList* context) noexcept {
  PartOf(this)->stacking_context = context;
}
inline ComputedStyle* CascadeNode::MarkerStyle() const noexcept {
  return PartOf(this)->marker_style;
}
inline void CascadeNode::SetMarkerStyle(ComputedStyle* style) noexcept {
  PartOf(this)->marker_style = style;
}

// What one ComputeStyle run has decided before the items, read by the
// defaults, the fix-ups and the render-mode steps.
struct StyleComputation {
  // The parent level after generated elements were passed over.
  CascadeNode* parent_node = nullptr;
  const ComputedStyle* parent_style = nullptr;
  // 1 HTML, 2 WML, 5 SVG.
  int32_t namespace_type = 0;
  int32_t element_type = 0;
  // 0 to 4; adaptation is off in mode 0 and in presentation modes that
  // suppress it. Modes 1 and 2 are the narrow ones.
  int32_t render_mode = 0;
  bool adapting = false;
  bool narrow = false;
  // "fxf" as remapped (3 off), "mds" and "aif".
  int32_t sizing_kind = 3;
  int32_t mds = 2;
  int32_t aif = 0;
  // The document's place in its mode's width band, 0 to 100.
  int32_t band_percent = 0;
  bool replaced = false;
  bool form_control = false;
  // Generated kind not 0: before, after, inner copy or first letter.
  bool pseudo = false;
  // The pool's scratch element, borrowed by the first-line computation.
  bool scratch = false;
  bool keep_units = false;
  ContainerContent* container = nullptr;
};

// From now on nodes the tree builder pushes come with their parts.
void InstallCascadeNodeStorage() noexcept;

// A node with its part, from the pool of 100 when it holds one; null when
// out of memory.
CascadeNode* AllocateCascadeNode() noexcept;
void FreeCascadeNode(CascadeNode* node) noexcept;

// The chain from the document down to the element, every style computed;
// the element's node, or null when out of memory (the chain as far as it
// got). *forced is set when the root's style was never computed, and makes
// every element's items be compiled again.
CascadeNode* BuildCascadeChain(MarkupNode* element, MarkupNode* stop, ListHead* chain,
                               MarkupDocState* state, bool* forced, bool with_units) noexcept;
// BuildCascadeChain with the page's declarations brought up to date first;
// on failure every node of the chain is deleted. Links are styled as
// unvisited.
CascadeNode* GetCascadeForElement(MarkupNode* element, MarkupNode* stop, ListHead* chain,
                                  MarkupDocState* state, bool with_units) noexcept;

// Box answers of CascadeBoxes::EndElement.
inline constexpr int32_t END_ELEMENT_DONE = 1;
inline constexpr int32_t END_ELEMENT_AGAIN = 2;
inline constexpr int32_t END_ELEMENT_FAILED = 3;

// What the chain asks of boxes, their contents and the layout context.
// Layout's boxes answer it; the cascade installs the implementation.
class CascadeBoxes {
 public:
  virtual ~CascadeBoxes();

  virtual bool IsRunIn(LayoutNode* box) = 0;
  virtual bool IsBlockBox(LayoutNode* box) = 0;
  virtual bool IsInlineBox(LayoutNode* box) = 0;
  virtual bool IsInlineBlockBox(LayoutNode* box) = 0;
  // The box of a text node.
  virtual bool IsTextBox(LayoutNode* box) = 0;
  // Placeholders and text groups, which parent walks pass over.
  virtual bool IsPassThrough(LayoutNode* box) = 0;
  // A table or a table part.
  virtual bool IsTableObject(LayoutNode* box) = 0;
  virtual bool IsTableRowGroup(LayoutNode* box) = 0;
  virtual bool IsTableCell(LayoutNode* box) = 0;
  virtual bool IsPositioned(LayoutNode* box) = 0;
  virtual bool IsAbsolutePositioned(LayoutNode* box) = 0;
  // A full box, not a light layout node.
  virtual bool IsFullBox(LayoutNode* box) = 0;
  virtual bool IsContainerBox(LayoutNode* box) = 0;

  virtual TableContent* GetTableContent(LayoutNode* box) = 0;
  // The container the box's children are laid out in, or null.
  virtual ContainerContent* GetContainer(LayoutNode* box) = 0;
  virtual FormattingContextLists* GetFormattingContext(LayoutNode* box) = 0;
  virtual ZOrderList* GetStackingContext(LayoutNode* box) = 0;
  virtual int32_t GetWidth(LayoutNode* box) = 0;
  virtual int32_t GetHeight(LayoutNode* box) = 0;
  // The box's flag word (0x80000: a block passed over by offset walks).
  virtual uint32_t GetBoxFlags(LayoutNode* box) = 0;
  // An absolutely positioned box's flag word, position word and stored
  // left value; false for other boxes.
  virtual bool GetAbsoluteRecord(LayoutNode* box, uint32_t* flags, uint32_t* position,
                                 int32_t* left) = 0;
  // A table cell's column, or -1.
  virtual int32_t GetCellColumn(LayoutNode* box) = 0;
  virtual int32_t GetColumnX(TableContent* table, int32_t column, int32_t spacing) = 0;

  // The box's end-of-element step: END_ELEMENT_DONE, END_ELEMENT_AGAIN or
  // END_ELEMENT_FAILED.
  virtual int32_t EndElement(LayoutNode* box, LayoutContext* context) = 0;
  // The box drops its per-reflow records and its content's.
  virtual void DropReflowState(LayoutNode* box) = 0;
  // The box brings its size up to date with what was laid out so far.
  virtual void UpdateOpenLayout(LayoutNode* box, LayoutContext* context) = 0;
  // The container ends its current line, committing pending items.
  virtual void EndLine(ContainerContent* container, LayoutContext* context) = 0;
  // The width the container offers a child of the parent style, and its
  // available height.
  virtual void GetAvailableSize(ContainerContent* container, const ComputedStyle* parent,
                                int32_t* width, int32_t* height) = 0;
  // The container's reflow state is measuring widths.
  virtual bool IsMeasuring(ContainerContent* container) = 0;
  // The container is being laid out (it has a reflow state).
  virtual bool IsBeingLaidOut(ContainerContent* container) = 0;
  // The boxes deferred for elements inside the element go to layout;
  // false when out of memory.
  virtual bool FlushDeferredInside(FormattingContextLists* context, MarkupNode* element,
                                   LayoutContext* layout) = 0;
  virtual bool FlushStackingInside(ZOrderList* context, MarkupNode* element,
                                   LayoutContext* layout) = 0;

  static CascadeBoxes* Current() noexcept;
  // Null uninstalls.
  static void Install(CascadeBoxes* boxes) noexcept;
};

// What the chain asks of the page document, its view and its layout state
// for a document state. Without one installed a chain computes styles with
// no view, on the screen medium, with no active element and no layout
// mode.
class CascadeChainHost {
 public:
  virtual ~CascadeChainHost();

  // The cascade's view of the document; null when it has none.
  virtual CascadeDocument* GetDocument(MarkupDocState* state) = 0;
  // The view styles apply their fonts to; null when there is none.
  virtual StyleDocumentView* GetView(MarkupDocState* state) = 0;
  virtual void SaveFontState(MarkupDocState* state) = 0;
  virtual void RestoreFontState(MarkupDocState* state) = 0;
  virtual void ResetPaintState(MarkupDocState* state) = 0;
  virtual int32_t GetMediaType(MarkupDocState* state) = 0;
  // The page document's layout is suspended.
  virtual bool IsLayoutSuspended(LayoutContext* context) = 0;
  virtual MarkupNode* GetActiveElement(MarkupDocState* state) = 0;
  // The skin element "Active Element Inside": its padding and border
  // width; false when the skin has none.
  virtual bool GetActiveElementSkin(int32_t* padding, int32_t* border) = 0;

  // The page layout state: whether a layout mode is in effect, the mode
  // set from the top-most document down, and every element's matched
  // declarations brought up to date. False without a layout state.
  virtual bool GetLayoutMode(MarkupDocState* state, bool* in_effect) = 0;
  // The page layout state's viewport, the containing block of fixed
  // boxes; false without a page layout state.
  virtual bool GetViewportSize(MarkupDocState* state, int32_t* width, int32_t* height) = 0;
  virtual void SetModeFromTop(MarkupDocState* state, int32_t mode) = 0;
  virtual void UpdateDeclarations(MarkupDocState* state) = 0;

  // The element and its box-less ancestors get placeholder boxes; false
  // when out of memory.
  virtual bool EnsurePlaceholderBoxes(MarkupNode* element, LayoutContext* context) = 0;
  // The element's ::after content is generated as the element ends (the
  // box factory's BuildClosingAfterNode); false when out of memory.
  virtual bool CreateAfterContent(MarkupNode* element, CascadeNode* node, LayoutContext* context);
  // The element the context stands at; the old one is answered.
  virtual MarkupNode* SetCurrentElement(LayoutContext* context, MarkupNode* element) = 0;

  static CascadeChainHost* Current() noexcept;
  // Null uninstalls.
  static void Install(CascadeChainHost* host) noexcept;
};

// The tree builder's style members over the chain: each pushed element's
// items are compiled when stale and its style computed from the nearest
// open level above. The box members stay layout's.
class CascadeBuilderStyle : public CascadeLayoutHost {
 public:
  // Not owned; null finds each element's document from its tree.
  explicit CascadeBuilderStyle(MarkupDocState* state) noexcept;
  // The state of the document the builder builds.
  void SetState(MarkupDocState* state) noexcept { state_ = state; }

  bool ComputeStyle(CascadeNode* parent, CascadeNode* node, bool box_keeps_style) final;
  bool GivesContent(CascadeNode* node) final;
  void ClearFollowing(CascadeNode* node) final;
  void MarkForRestyle(CascadeNode* node) final;

 protected:
  MarkupDocState* State() const noexcept { return state_; }

 private:
  MarkupDocState* state_;
};

// Box layout's view of the chain: the style in effect, the own copy, the
// measuring test and the container, all from the node itself.
class ChainLayoutCascade final : public LayoutCascade {
 public:
  ComputedStyle* GetStyle(CascadeNode* node) override;
  ComputedStyle* EnsureOwnStyle(CascadeNode* node) override;
  bool DependsOnMeasuringContainer(CascadeNode* node) override;
  ContainerContent* GetContainer(CascadeNode* node) override;
};
