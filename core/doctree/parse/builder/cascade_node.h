// CascadeNode: one level of a cascade chain, the list of nodes from the
// document down to the element being parsed, laid out or walked. The links,
// the element and the flags live here, where the tree builder reads them; the
// style, the alternate style, the container and the two contexts are typed
// by layout and live in the node's CascadeNodePart, which the cascade's pool
// makes with the node (core/layout/cascade/cascade_node.h). The operations
// that need layout are members declared here and defined by the cascade.
//
// A chain is a ListHead. A first node kept by value outside any list (the
// builder's chain of a document) keeps the nodes after it in a list of its
// own and frees them with itself.
//
// Core thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/status/status.h"

class ComputedStyle;
class ContainerContent;
class FormattingContextLists;
class LayoutView;
class MarkupDocState;
class MarkupNode;
class TableContent;
class ZOrderList;
struct LayoutContext;
struct StyleComputation;

// The layout-typed part of a node; the cascade defines it.
class CascadeNode;

class CascadePartBase {
 public:
  CascadePartBase() noexcept = default;
  CascadePartBase(const CascadePartBase&) = delete;
  CascadePartBase& operator=(const CascadePartBase&) = delete;
  virtual ~CascadePartBase();
  // The node was cleared: the alternate style goes back to its pool and
  // the container is forgotten.
  virtual void Clear() noexcept = 0;
  // Destroys the part and frees it unless it lives in its node's block.
  virtual void Destroy() noexcept = 0;
};

// Where nodes and their parts come from while the cascade runs: blocks of
// one size from its node pool, each with room for a part after the node.
// Installed by the cascade; without it nodes come from the heap, partless.
class CascadeNodeStorage {
 public:
  virtual ~CascadeNodeStorage();
  // A block of BlockSize() bytes, or null when out of memory.
  virtual void* TakeBlock() noexcept = 0;
  virtual void GiveBlock(void* block) noexcept = 0;
  virtual std::size_t BlockSize() const noexcept = 0;
  // Builds a part in room (null: the part is allocated on its own); null
  // when out of memory.
  virtual CascadePartBase* MakePart(void* room) noexcept = 0;

  static CascadeNodeStorage* Current() noexcept;
  // Null uninstalls.
  static void Install(CascadeNodeStorage* storage) noexcept;
};

class CascadeNode : public ListItem {
 public:
  CascadeNode() noexcept = default;
  // Gives the part back; a first node that keeps its own list frees the
  // nodes after it, without recursion.
  ~CascadeNode() override;

  // Nodes come from the cascade's node pool while it runs; a block made
  // before it started or after it ended goes back to the heap.
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* block) noexcept;
  // A node with its part when the cascade runs; null when out of memory.
  static CascadeNode* Make() noexcept;

  CascadeNode* Previous() const noexcept { return static_cast<CascadeNode*>(ListItem::Previous()); }
  CascadeNode* Next() const noexcept { return static_cast<CascadeNode*>(ListItem::Next()); }
  MarkupNode* Element() const noexcept { return element_; }
  void SetElement(MarkupNode* element) noexcept { element_ = element; }

  bool IsClosed() const noexcept { return closed_; }
  void SetClosed(bool closed) noexcept { closed_ = closed; }
  bool HasAltStyle() const noexcept { return has_alt_style_; }
  void SetHasAltStyle(bool has) noexcept { has_alt_style_ = has; }
  bool IsPendingEnd() const noexcept { return pending_end_; }
  void SetPendingEnd(bool pending) noexcept { pending_end_ = pending; }
  bool IsEndKnown() const noexcept { return end_known_; }
  void SetEndKnown(bool known) noexcept { end_known_ = known; }
  // Box layout marks the nodes of a reflow before the point it resumes at.
  bool IsBeforeResume() const noexcept { return before_resume_; }
  void SetBeforeResume(bool before) noexcept { before_resume_ = before; }
  // Painting skips the node's element; its backgrounds are painted per line.
  bool IsNoPaint() const noexcept { return no_paint_; }
  void SetNoPaint(bool no_paint) noexcept { no_paint_ = no_paint; }
  bool PaintsBackgroundPerLine() const noexcept { return background_per_line_; }
  void SetPaintsBackgroundPerLine(bool per_line) noexcept { background_per_line_ = per_line; }

  // The layout part, null for a node made without the cascade.
  CascadePartBase* Part() const noexcept { return part_; }
  // The node takes the part and frees it with itself.
  void SetPart(CascadePartBase* part) noexcept;
  // Gives a node made without the cascade its part; false when there is no
  // cascade or no memory.
  bool EnsurePart() noexcept;

  // --- The part's fields (inline in core/layout/cascade/cascade_node.h);
  // the node must have a part ---

  ComputedStyle* Style() const noexcept;
  // Null unless the node passes on a style of its own to its children.
  ComputedStyle* AltStyle() const noexcept;
  // The parent style of the children: altStyle when present, else style.
  ComputedStyle* StyleInEffect() const noexcept;
  ContainerContent* Container() const noexcept;
  void SetContainer(ContainerContent* container) noexcept;
  FormattingContextLists* FormattingContext() const noexcept;
  void SetFormattingContext(FormattingContextLists* context) noexcept;
  ZOrderList* StackingContext() const noexcept;
  void SetStackingContext(ZOrderList* context) noexcept;
  // The list-marker style painting uses, or null; not owned.
  ComputedStyle* MarkerStyle() const noexcept;
  void SetMarkerStyle(ComputedStyle* style) noexcept;

  // The next node, made and linked after this one when missing; null when
  // out of memory.
  CascadeNode* NextOrNew() noexcept;
  // The tree builder's push: the next node, made when missing (with its
  // part while the cascade runs), given the element with every flag clear
  // and no style computed; null when out of memory.
  CascadeNode* PushChild(MarkupNode* element) noexcept;
  // Empties the node in place: element, flags and container; the
  // alternate style goes back to its pool. The contexts and endKnown stay.
  void Clear() noexcept;
  // Clears the node when asked, then every following node that has an
  // element; answers whether any cleared node was closed.
  uint32_t ClearFollowing(bool include_self = false) noexcept;
  uint32_t ClearAfter() noexcept { return ClearFollowing(false); }

  // --- The chain (cascade_chain.cpp, cascade_queries.cpp) ---

  // Puts the child below this node, closing what no longer applies; the
  // child's node or null when out of memory.
  CascadeNode* PushChild(LayoutContext* context, MarkupNode* child, bool run_in) noexcept;
  // Pushes every missing ancestor of the element, then the element.
  CascadeNode* PushChainTo(LayoutContext* context, MarkupNode* element) noexcept;
  // The traversal push: the element's place is found or made in the chain.
  CascadeNode* PushElement(MarkupDocState* state, MarkupNode* element,
                           MarkupNode* close_before) noexcept;
  // Pushes the element's ancestors and the element, adding up its
  // horizontal offset into *offset.
  CascadeNode* PushWithOffset(MarkupDocState* state, MarkupNode* element, MarkupNode* stop,
                              int32_t* offset, bool accumulate, bool reevaluate_closed) noexcept;
  // 1, or 0 when out of memory.
  int32_t ComputeNodeStyle(MarkupDocState* state, CascadeNode* parent, bool into_alt,
                           bool run_in) noexcept;
  // Makes or resets the alternate style (a copy of the style with copy).
  bool EnsureAltStyle(bool copy) noexcept;
  Status ComputeFirstLineStyle(MarkupDocState* state) noexcept;
  void EndFirstLine() noexcept;
  // CLOSE_DONE, CLOSE_STOP or CLOSE_NO_MEMORY.
  int32_t CloseElements(LayoutContext* context, bool recursive) noexcept;
  // 1, or 0 when out of memory.
  int32_t CloseEndedElements(MarkupNode* element, bool exact, MarkupDocState* state,
                             LayoutContext* context, bool reopen) noexcept;
  int32_t FinishElement(LayoutContext* context, bool flush_floats, bool flush_stacking) noexcept;
  // COPY_COPIED, COPY_RECOMPUTED or CLOSE_NO_MEMORY.
  static int32_t CopyChain(CascadeNode* source, MarkupNode* stop, ListHead* target,
                           CascadeNode* origin, MarkupDocState* state) noexcept;
  // 0 or CLOSE_NO_MEMORY.
  int32_t CopyChainTo(ListHead* target, MarkupDocState* state) noexcept;
  void SelectFont(LayoutView* view, int32_t face) noexcept;
  void DropOpenBoxState(LayoutContext* context) noexcept;
  void UpdateOpenBoxes(LayoutContext* context) noexcept;

  CascadeNode* GetParentElementNode() const noexcept;
  TableContent* FindEnclosingTable() const noexcept;
  MarkupNode* FindEnclosingRowGroup() const noexcept;
  MarkupNode* FindFlowAncestor() const noexcept;
  MarkupNode* FindPositionedAncestor(bool root) const noexcept;
  bool ContainsAncestorEnd() const noexcept;
  CascadeNode* FindContainingBlockNode() const noexcept;
  // The width within max-width then min-width, and within max-width alone.
  void ClampWidth(int32_t width, bool ignore_percent, int32_t* clamped,
                  int32_t* max_clamped) const noexcept;
  // The quote text for a nesting depth; never null.
  const char16_t* GetQuote(int32_t depth, bool opening, int32_t* length) const noexcept;
  bool IgnoresPercentages() const noexcept;

  // --- Computing one style (compute_style.cpp) ---

  // Fills style for element, whose parent level is parent. STATUS_OK, or a
  // negative status with the style partly filled.
  Status ComputeStyle(ComputedStyle* style, MarkupNode* element, CascadeNode* parent,
                      MarkupDocState* state, ContainerContent* container) noexcept;

  // --- Defaults, fix-ups and render modes (html_defaults.cpp,
  // style_fixups.cpp, render_mode.cpp) ---

  // HTML's defaults by element type and table attributes, before the items.
  Status ApplyHtmlDefaults(ComputedStyle* style, MarkupNode* element,
                           const ComputedStyle* parent_style, bool replaced, bool form_control,
                           MarkupDocState* state) noexcept;
  // 0, or 67, 65, 66 for the table's align text "C", "L", "R" at the column.
  static int32_t GetCellCharAlign(MarkupNode* table, int32_t column) noexcept;
  // The corrections after the items, the render-mode adaptation among them.
  Status ApplyStyleFixups(ComputedStyle* style, MarkupNode* element, CascadeNode* parent,
                          MarkupDocState* state, const StyleComputation& computation) noexcept;
  // Sets renderModeFontSize and fontSize.
  static void ApplyRenderModeFontSize(ComputedStyle* style, MarkupNode* element,
                                      const ComputedStyle* parent_style, int32_t current_section,
                                      int32_t upper_section, int32_t sizing_kind,
                                      int32_t band_percent) noexcept;
  // 0 keep the image, 1 replace it by a space, 48 by its alternative text.
  static int32_t ClassifyImageForRenderMode(MarkupNode* element, MarkupDocState* state) noexcept;
  // The narrow-screen rewrites, run by the fix-ups.
  Status ApplyRenderModeAdaptation(ComputedStyle* style, MarkupNode* element, CascadeNode* parent,
                                   MarkupDocState* state,
                                   const StyleComputation& computation) noexcept;

 private:
  MarkupNode* element_ = nullptr;
  bool closed_ = false;
  bool has_alt_style_ = false;
  bool pending_end_ = false;
  bool end_known_ = false;
  // style, altStyle, container, formattingContext, stackingContext.
  CascadePartBase* part_ = nullptr;
  bool before_resume_ = false;
  bool no_paint_ = false;
  bool background_per_line_ = false;
  // The list a first node kept outside any list threads its followers in.
  ListHead* own_list_ = nullptr;
  // Room for the part in the node's own block, when it came from the pool.
  void* part_room_ = nullptr;
};

// Results of CascadeNode::CloseElements and CascadeNode::CopyChain.
inline constexpr int32_t CLOSE_DONE = 2;
inline constexpr int32_t CLOSE_STOP = 3;
inline constexpr int32_t CLOSE_NO_MEMORY = -2;
inline constexpr int32_t COPY_RECOMPUTED = 2;
inline constexpr int32_t COPY_COPIED = 3;
