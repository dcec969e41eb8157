// BoxTraversal: the visitor the box tree calls back while it walks itself
// for painting, hit testing, selection, text collection, find and element
// geometry. The boxes and contents own the walk (order, cascade nodes,
// translation); a visitor only answers at fixed points. Its virtual
// operations keep one fixed order, each with the answer of a visitor that
// does not care; the walk states let one walk paint in stacking order.
//
// Visitors live on the stack of the operation that needs them. Core thread
// only.
#pragma once

#include <cstdint>

#include "core/base/containers/ptr_vector.h"

class BoxContent;
class CascadeNode;
class ComputedStyle;
class FormControlContent;
class LayoutView;
class LayoutBox;
class LayoutNode;
class LayoutPageDocument;
class ListHead;
class LineItem;
class MarkupNode;
class MarqueeContent;
class ReplacedContent;
class ScrollableContent;
class TableContent;
class TextBox;
class ZOrderList;
struct TextWord;

// Boxes below this many levels of the walk are not walked: deeper than any
// tree the box factory builds, and shallow enough for the stack.
inline constexpr int32_t TRAVERSAL_DEPTH_LIMIT = 1024;

// Walk states.
inline constexpr int32_t TRAVERSAL_PLAIN = 0;        // tree order, lines once
inline constexpr int32_t TRAVERSAL_FIRST_PASS = 1;   // block backgrounds; positioned boxes deferred
inline constexpr int32_t TRAVERSAL_SECOND_PASS = 2;  // lines, inline boxes, text; targeted walks

// What a box or line keeps for the visitor while it is walked (whether it
// was entered before, and the visitor's own words).
struct TraversalScratch {
  int32_t entered = 0;
  int32_t words[3] = {};
};

// One piece of an inline element in a line.
struct InlineFragment {
  bool first = false;
  bool last = false;
  // The element's plug-in or form-control object, when it has one.
  void* object = nullptr;
};

// The word of a text box as a visitor is told it.
struct TraversalWordVisit {
  CascadeNode* node = nullptr;
  TextBox* box = nullptr;
  // Inside the element's text.
  const char16_t* text = nullptr;
  int32_t count = 0;
  int32_t width = 0;
  int32_t space_width = 0;
  int32_t justification = 0;
  const TextWord* word = nullptr;
  // Where it is drawn, and in reading order from the start of its box.
  int32_t x = 0;
  int32_t reading_x = 0;
  int32_t baseline = 0;
  LineItem* line = nullptr;
  int32_t line_height = 0;
  // Its direction run reads right to left: the space after it lies on its
  // left, and its letters run from its right edge.
  bool right_to_left = false;
};

struct TraversalRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

class BoxTraversal {
 public:
  // State 1, everything else clear; the document is borrowed and never
  // null.
  explicit BoxTraversal(LayoutPageDocument* document) noexcept : document(document) {}
  BoxTraversal(const BoxTraversal&) = delete;
  BoxTraversal& operator=(const BoxTraversal&) = delete;

  virtual ~BoxTraversal();
  // A targeted walk left the target's box: the element after it becomes the
  // target, or the walk records why it ended.
  virtual void LeaveTarget(int32_t reason, LayoutBox* box) noexcept;
  virtual LayoutView* GetView() noexcept;
  virtual bool IgnoresPaintOrder() noexcept { return false; }
  // The direction runs of a line in reading order, not as the line shows
  // them: walks that read text across runs.
  virtual bool ReadsLinesInOrder() noexcept { return false; }
  virtual int32_t GetTranslationX() noexcept = 0;
  virtual int32_t GetTranslationY() noexcept = 0;
  virtual void Translate(int32_t dx, int32_t dy) noexcept = 0;
  virtual void BeginWalk() noexcept {}
  virtual void EndWalk() noexcept {}
  virtual void PassBoundary(CascadeNode* /*node*/, LayoutBox* /*box*/) noexcept {}
  // Pushes the child's cascade node when it is not set yet; false (and the
  // walk failed) when that runs out of memory.
  virtual bool EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                        TraversalScratch* scratch) noexcept;
  virtual void LeaveBox(CascadeNode* /*child*/, LayoutBox* /*box*/,
                        TraversalScratch* /*scratch*/) noexcept {}
  // A box's node below the parent where the walk reaches it out of its
  // block's order (a table's row group or row, an atomic box on a line),
  // made the way the walk makes its boxes' nodes: a walk that reads styles
  // computes it. Null (and the walk failed) when out of memory.
  virtual CascadeNode* PushBoxNode(CascadeNode* parent, LayoutNode* part) noexcept;
  // An atomic box's node on a line, below the line's node and the box's
  // ancestors inside the line, with its style (null without one); null
  // (and the walk failed) when out of memory.
  CascadeNode* PushAtomicNode(CascadeNode* node, LayoutNode* atomic,
                              const ComputedStyle** style) noexcept;
  virtual bool EnterInlineBox(CascadeNode* /*node*/, LayoutBox* /*box*/,
                              const TraversalRect& /*fragment*/, const InlineFragment& /*data*/,
                              TraversalScratch* /*scratch*/) noexcept {
    return true;
  }
  virtual void LeaveInlineBox(CascadeNode* /*node*/, LayoutBox* /*box*/,
                              const TraversalRect& /*fragment*/, bool /*last*/,
                              TraversalScratch* /*scratch*/) noexcept {}
  // During a walk aimed at a target, only a line that holds the target: the
  // words of the lines on the way were reported when the walk first passed.
  virtual bool EnterLine(CascadeNode* node, LineItem* line, MarkupNode* element,
                         TraversalScratch* scratch) noexcept;
  virtual void LeaveLine(CascadeNode* /*node*/, LineItem* /*line*/, MarkupNode* /*element*/,
                         TraversalScratch* /*scratch*/) noexcept {}
  virtual void BeginTextBox(CascadeNode* /*node*/, TextBox* /*box*/, LineItem* /*line*/) noexcept {}
  virtual void EndTextBox(CascadeNode* /*node*/, LineItem* /*line*/, int32_t /*x*/) noexcept {}
  virtual bool EnterScrollArea(const ComputedStyle* /*style*/, ScrollableContent* /*content*/,
                               int32_t /*visible_width*/, int32_t /*visible_height*/,
                               TraversalScratch* /*scratch*/) noexcept {
    return true;
  }
  virtual void LeaveScrollArea(TraversalScratch* /*scratch*/) noexcept {}
  // Rows and row groups are walked at their tops; a and b are the part's
  // vertical extent in the translation.
  virtual bool EnterTableRow(LayoutNode* /*row*/, int32_t /*a*/, int32_t /*b*/) noexcept {
    return true;
  }
  virtual void LeaveTableRow(LayoutNode* /*row*/, TableContent* /*table*/, bool /*last*/) noexcept {
  }
  virtual bool EnterRowGroup(LayoutNode* /*group*/, int32_t /*a*/, int32_t /*b*/) noexcept {
    return true;
  }
  // The group's rows walked, after an EnterRowGroup that answered true.
  virtual void LeaveRowGroup(LayoutNode* /*group*/) noexcept {}
  virtual void VisitMarquee(MarqueeContent* /*content*/, CascadeNode* /*node*/) noexcept {}
  // A form control the walk reaches, where its box stands.
  virtual void VisitFormControl(CascadeNode* /*node*/, FormControlContent* /*control*/) noexcept {}
  virtual void VisitWord(const TraversalWordVisit& /*word*/) noexcept {}
  // Replaced content where it stands (on its line when line is set); a
  // form control is told to VisitFormControl unless a visitor takes the
  // content itself.
  virtual void VisitReplacedContent(CascadeNode* node, ReplacedContent* content,
                                    LineItem* line) noexcept;
  virtual bool EnterTable(CascadeNode* /*node*/, TableContent* /*table*/, int32_t /*y*/,
                          int32_t /*height*/) noexcept {
    return true;
  }
  virtual void LeaveTable(TableContent* /*table*/) noexcept {}
  virtual bool WantsSpaceItems(void* /*item*/, CascadeNode* /*node*/) noexcept { return false; }
  virtual void VisitSpaceItem(CascadeNode* /*node*/) noexcept {}
  virtual void EndAtomicItem(CascadeNode* /*node*/) noexcept {}
  // A row's cells walked: the row, its table and its node.
  virtual void VisitMissingCells(LayoutNode* /*row*/, TableContent* /*table*/,
                                 CascadeNode* /*node*/) noexcept {}
  virtual bool AcceptPositionedBox(MarkupNode* /*element*/, MarkupNode* /*containing*/) noexcept {
    return true;
  }
  // The band [from, to] of the current translation's coordinates outside
  // which the visitor enters no line or static block; false when it culls
  // nothing by place.
  virtual bool GetItemBand(int64_t* /*from*/, int64_t* /*to*/) noexcept { return false; }
  // The element before which the walk does nothing: a container passes by
  // its items ahead of the block that leads to it. Null while every item
  // counts.
  virtual MarkupNode* GetStartElement() noexcept { return nullptr; }

  // True when paint order is ignored, or a target is set and the element is
  // it or one of its ancestors.
  bool IsOnTargetPath(const MarkupNode* element) noexcept;

  // Walks the document from its root box; 0, -2 when memory ran out (also
  // during the walk) or -13 when the reflow asked for first was refused.
  // The cascade list receives the root's node; null uses a list of the
  // call's own.
  int32_t TraverseDocument(MarkupNode* rootElement, ListHead* cascadeList,
                           bool reflowFirst) noexcept;
  // The walk of one box placed at (x, y) in the current translation; the
  // root box and positioned boxes are walked in painting order. 1, or -2
  // when memory ran out.
  int32_t WalkBox(LayoutNode* box, CascadeNode* parent, int32_t x, int32_t y) noexcept;
  // The inline blocks that begin on the line, each walked whole at its
  // place on the line; the translation is the line's, before its
  // alignment shift, and the node is its block's.
  void WalkInlineBlocks(CascadeNode* node, LineItem* line) noexcept;
  // A positioned box painted once the first pass of its layer is over.
  void DeferBox(LayoutBox* box) noexcept;
  // The boxes deferred since the layer's first pass began, each by a walk
  // of the content aimed at it.
  void WalkDeferredBoxes(BoxContent* content, CascadeNode* cascadeNode) noexcept;
  // The next element with block-container or table content on the way from
  // the ancestor down to the target; null when the ancestor is not above
  // the target.
  static MarkupNode* FindPathElement(MarkupNode* ancestor, MarkupNode* target) noexcept;
  void GetViewportOrigin(int32_t* x, int32_t* y) noexcept;

  int32_t state = TRAVERSAL_FIRST_PASS;
  int16_t resumeWord = 0;
  MarkupNode* textElement = nullptr;
  int32_t wordX = 0;
  int16_t positionedOriginX = 0;
  int32_t positionedOriginY = 0;
  int16_t viewportOriginX = 0;
  int32_t viewportOriginY = 0;
  int16_t fixedOriginX = 0;
  int32_t fixedOriginY = 0;
  // Memory ran out somewhere in the walk.
  int32_t failed = 0;
  int32_t walkHiddenText = 0;
  LayoutBox* deferredFirst = nullptr;
  LayoutBox* deferredLast = nullptr;
  MarkupNode* target = nullptr;
  int32_t targetDone = 0;
  LayoutPageDocument* document;
  MarkupNode* pathElement = nullptr;

 private:
  int32_t WalkLayerBox(LayoutNode* box, CascadeNode* parent, int32_t x, int32_t y) noexcept;
  // The entries of the stacking list on one side of level 0, each by a
  // walk of the content aimed at it.
  void WalkStackingList(ZOrderList* list, LayoutNode* box, CascadeNode* node,
                        bool negative) noexcept;
  // Walks the content again, entering only the boxes on the way to the
  // element, which is then walked whole.
  void WalkTowards(BoxContent* content, CascadeNode* node, MarkupNode* element) noexcept;

  friend class RectTraversal;
  // The root box of the walk TraverseDocument runs.
  LayoutNode* walkRoot_ = nullptr;
  // Boxes being walked, one inside the other.
  int32_t walkDepth_ = 0;
  // Deferred boxes; those from deferredStart_ on wait for the layer that
  // is in its first pass.
  PtrVector<LayoutBox> deferred_;
  int32_t deferredStart_ = 0;
};

// A walk over text in tree order that keeps no positions: what finds,
// collects text or links reads needs no translation.
class TreeOrderTraversal : public BoxTraversal {
 public:
  using BoxTraversal::BoxTraversal;
  bool IgnoresPaintOrder() noexcept override { return true; }
  bool ReadsLinesInOrder() noexcept override { return true; }
  int32_t GetTranslationX() noexcept override { return 0; }
  int32_t GetTranslationY() noexcept override { return 0; }
  void Translate(int32_t /*dx*/, int32_t /*dy*/) noexcept override {}
};

// What the walk of a whole document asks of the page document: whether
// its layout is suspended or waits for a reflow, the reflow itself, where
// its viewport lies, the size a frame is walked at, and the defaults of
// the root's style. The page documents install one; without one a document
// is walked as it is, from the origin.
class TraversalDocumentHost {
 public:
  virtual ~TraversalDocumentHost();
  virtual bool IsLayoutSuspended(LayoutPageDocument* document) = 0;
  // The root, or the root of a document laid out inside this one, is dirty,
  // or the page layout state has a reflow pending.
  virtual bool NeedsReflow(LayoutPageDocument* document, MarkupNode* root) = 0;
  // 0, -2 when memory ran out, -13 when refused.
  virtual int32_t Reflow(LayoutPageDocument* document) = 0;
  // The platform window's top left corner; false when it cannot be read.
  virtual bool GetWindowOrigin(LayoutPageDocument* document, int32_t* x, int32_t* y) = 0;
  virtual void GetScrollPosition(LayoutPageDocument* document, int32_t* x, int32_t* y) = 0;
  virtual bool KeepsOriginXZero(LayoutPageDocument* document) = 0;
  virtual void ResetViewPaintState(LayoutPageDocument* document) = 0;
  // The root node's style: the document's defaults and its background.
  virtual void ResetRootStyle(LayoutPageDocument* document, ComputedStyle* style) = 0;

  static TraversalDocumentHost* Current() noexcept;
  // Null uninstalls.
  static void Install(TraversalDocumentHost* host) noexcept;
};
