// PaintTraversal: paints what of a document lies in a document rectangle
// into the document's view, in the order the box walk gives: each block's
// background and borders as it is entered in the first pass, then lines,
// inline boxes and their words in the second, with opacity layers and
// clips around the boxes that ask for them. Text colours keep a minimum
// contrast with what lies behind them when a render mode asks for it.
//
// One lives on the stack of one paint request. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/strings/uni_char.h"
#include "core/layout/traversal/rect_traversal.h"
#include "core/port/pixel_rect.h"

class BoxPaintDocument;
class BoxPaintView;
class ComputedStyle;
class SelectionRange;

// What the scratch record of a box keeps for painting (its words).
inline constexpr int32_t PAINT_SCRATCH_CLIP = 1;
inline constexpr int32_t PAINT_SCRATCH_LAYER = 2;
// The box began an outline, its own or one taken up from above.
inline constexpr int32_t PAINT_SCRATCH_OUTLINE = 4;

// The render-mode settings a paint passes with mode 0.
inline constexpr int32_t PAINT_CONTRAST_OFF = 0;
inline constexpr int32_t PAINT_LIGHT_DEFAULT = 0xFFFFFF;
inline constexpr int32_t PAINT_DARK_DEFAULT = 0;

// The run counters' start before any word of a text box was painted.
inline constexpr int32_t PAINT_NO_RUN = 0x7FFFFFFF;

// The phase of blinking text, one for the whole core: the documents' one
// shared second timer flips it and repaints what blinks; text with the
// blink decoration is drawn only while it is on.
bool IsBlinkPhaseOn() noexcept;
void SetBlinkPhase(bool on) noexcept;

class PaintTraversal : public ViewRectTraversal {
 public:
  static constexpr int32_t MAX_FOCUS_RECTS = 4;

  // The paint document answers the box painter's questions; the selection
  // may be null. A minimum contrast of 0 or less turns the contrast rule
  // off (render mode 0).
  PaintTraversal(LayoutPageDocument* document, BoxPaintView* view, BoxPaintDocument* paint_document,
                 const TraversalRect& rect, SelectionRange* selection, int32_t min_contrast,
                 int32_t light_color, int32_t dark_color) noexcept;
  ~PaintTraversal() override;

  void EndWalk() noexcept override;
  void PassBoundary(CascadeNode* node, LayoutBox* box) noexcept override;
  bool EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                TraversalScratch* scratch) noexcept override;
  void LeaveBox(CascadeNode* child, LayoutBox* box, TraversalScratch* scratch) noexcept override;
  bool EnterInlineBox(CascadeNode* node, LayoutBox* box, const TraversalRect& fragment,
                      const InlineFragment& data, TraversalScratch* scratch) noexcept override;
  void LeaveInlineBox(CascadeNode* node, LayoutBox* box, const TraversalRect& fragment, bool last,
                      TraversalScratch* scratch) noexcept override;
  bool EnterLine(CascadeNode* node, LineItem* line, MarkupNode* element,
                 TraversalScratch* scratch) noexcept override;
  void LeaveLine(CascadeNode* node, LineItem* line, MarkupNode* element,
                 TraversalScratch* scratch) noexcept override;
  // None while list markers wait: the first block passed by drops them.
  bool GetItemBand(int64_t* from, int64_t* to) noexcept override;
  void BeginTextBox(CascadeNode* node, TextBox* box, LineItem* line) noexcept override;
  void EndTextBox(CascadeNode* node, LineItem* line, int32_t x) noexcept override;
  bool EnterScrollArea(const ComputedStyle* style, ScrollableContent* content,
                       int32_t visible_width, int32_t visible_height,
                       TraversalScratch* scratch) noexcept override;
  void LeaveScrollArea(TraversalScratch* scratch) noexcept override;
  void VisitWord(const TraversalWordVisit& word) noexcept override;
  // Replaced content on a line in the second pass, visible only.
  void VisitReplacedContent(CascadeNode* node, ReplacedContent* content,
                            LineItem* line) noexcept override;
  // A table's background and borders in the first pass (the collapsed
  // model's outer borders come with its cells', which a border painter
  // draws a row behind the walk, once the next row's backgrounds are
  // painted). False when memory ran out for the painter.
  bool EnterTable(CascadeNode* node, TableContent* table, int32_t y,
                  int32_t height) noexcept override;
  void LeaveTable(TableContent* table) noexcept override;
  // A row outside the rectangle is not entered, but still moves its
  // table's border painter on, so the next row painted has its neighbours.
  bool EnterTableRow(LayoutNode* row, int32_t a, int32_t b) noexcept override;
  void LeaveTableRow(LayoutNode* row, TableContent* table, bool last) noexcept override;
  // The grid slots a short row leaves at its end in a table with a border
  // attribute, each drawn as an empty cell with a light inset border.
  void VisitMissingCells(LayoutNode* row, TableContent* table, CascadeNode* node) noexcept override;

  // The colour, or the light or dark colour when its luminance lies closer
  // than the minimum to the background's.
  int32_t ContrastColor(int32_t color, int32_t background, int32_t min_contrast) const noexcept;
  // One word at x with its top at the baseline less the font's ascent, its
  // shadows first.
  void DrawWord(const ComputedStyle* style, const uni_char* text, int32_t count, int32_t x,
                int32_t baseline, int32_t flags) noexcept;
  // A word of a line whose block cuts its text with an ellipsis: a word
  // that runs into the room the ellipsis needs at the line's right edge
  // loses characters from its end (all of them when not one fits), and
  // "..." follows what was drawn, once per line, in the block's font,
  // colour and shadows. previous_spacing is the spacing after the word
  // before, -1 after an inline box.
  void DrawWordWithEllipsis(CascadeNode* container, const ComputedStyle* style,
                            const uni_char* text, int32_t count, int32_t x, int32_t baseline,
                            int32_t flags, LineItem* line, int32_t previous_spacing) noexcept;
  // The user's colour of the id for the page ("Selected Background" 6,
  // "Selected Text" 13, "Highlighted Background" 8, "Highlighted Text" 15,
  // their unfocused forms 9 and 16); without preferences none is drawn.
  static int32_t GetHostColor(int32_t id, const uni_char* host) noexcept;
  // Draws a word of an element that holds selected text with the part the
  // selection covers highlighted; false when none of it is covered.
  bool DrawSelectedWord(const TraversalWordVisit& word, const ComputedStyle* style,
                        int32_t flags) noexcept;
  // The block of the node's line, when it cuts its text with an ellipsis.
  static CascadeNode* EllipsisContainer(CascadeNode* node) noexcept;
  // Each shadow of the style, in list order, before the text at (x, y).
  void DrawTextShadows(const ComputedStyle* style, int32_t x, int32_t y, const uni_char* text,
                       int32_t count, int32_t flags) noexcept;
  // The underline, line-through and overline of a run of the node's text
  // from start x over the width; the block's own node draws the
  // decorations its lines were passed.
  void DrawDecorations(CascadeNode* node, LineItem* line, int32_t start_x, int32_t width,
                       int32_t background) noexcept;
  // The line thickness of decorations in a font of the size.
  int32_t DecorationThickness(int32_t size) const noexcept;
  // The element's colour, kept readable against what lies behind it.
  int32_t TextColorOf(const ComputedStyle* style) const noexcept;
  // The marker of the list item whose node is given on the line just
  // entered: depth counts the items that begin on this line, the outer
  // ones painted first; x offset is how far the line's origin lies right
  // of the item's content edge.
  void PaintListMarker(int32_t depth, CascadeNode* node, LineItem* line,
                       const ComputedStyle* item_style, int32_t x_offset) noexcept;

  // Members in the order the painting code reads them.
  void* searchHits = nullptr;
  int32_t selectionOpen = 0;
  int16_t lineRectX = 0;
  int32_t lineRectY = 0;
  int32_t lineRectWidth = 0;
  int32_t lineRectHeight = 0;
  int32_t pendingMarkers = 0;
  int32_t runStartX = PAINT_NO_RUN;
  int32_t runWidth = 0;
  SelectionRange* selection;
  int32_t lastSpacing = 0;
  int32_t ellipsisDone = 0;
  int32_t minContrast;
  int32_t lightColor;
  int32_t darkColor;
  int32_t paintedText = 0;
  // The first line fragments of the highlighted element that showed text
  // in this paint, in view coordinates (relative to the visible area).
  int32_t focusRectCount = 0;
  PixelRect focusRects[MAX_FOCUS_RECTS];
  int32_t inHighlighted = 0;
  int32_t outlineDepth = 0;
  int32_t outlinePending = 0;
  PixelRect spillArea;
  // A render mode makes one-unit decoration lines two units ("aif").
  int32_t thickDecorations = 0;
  // The baseline of the words of the current run, for its decorations.
  int32_t runBaseline = 0;
  // The collapsing tables' border painters, innermost table last.
  ListHead borderPainters;

 private:
  // The traversal's rectangle in the current translation.
  PixelRect LocalPaintRect() noexcept;
  // The style at the node, or null.
  static const ComputedStyle* StyleAt(CascadeNode* node) noexcept;
  // The background and borders of the node's element over the part of
  // the line its text takes.
  void PaintLineBackground(CascadeNode* node, LineItem* line) noexcept;
  // Begins a clip and notes it in the scratch word.
  void BeginClip(const PixelRect& rect, TraversalScratch* scratch) noexcept;
  void EndClip(TraversalScratch* scratch) noexcept;
  // The rectangle the view's current colour is set to, resolved.
  void SetViewColor(int32_t color) noexcept;

  // Outlines (paint_traversal_outline.cpp). The element's outline in the
  // style becomes current; false when the view could not begin it.
  bool BeginOutline(const ComputedStyle* style, MarkupNode* element) noexcept;
  // The current outline, when it is the element's, ends; the others stay.
  bool EndOutlineOf(MarkupNode* element) noexcept;
  // Ends the outlines begun since the depth was depth; they were cut
  // short, so their area is painted again.
  void EndOutlinesAbove(int32_t depth) noexcept;
  // An outline of the width ended without all of its boxes.
  void NotePendingOutline(int32_t width) noexcept;
  // A box rectangle (current translation) of what lies inside the current
  // outline: added grown by the outline's offset when, grown by its width
  // as well, it meets the paint.
  void AddToOutline(const PixelRect& rect) noexcept;
  // A box entered in the first pass begins its outline, or takes up the
  // one of the element it lies in when the walk began inside it.
  void EnterBoxOutline(CascadeNode* node, LayoutBox* box, const ComputedStyle* style,
                       TraversalScratch* scratch) noexcept;
  void LeaveBoxOutline(LayoutBox* box, TraversalScratch* scratch) noexcept;
  // The outline of the nearest outlined element around the node becomes
  // current when it is not; true when it was begun here.
  bool TakeUpEnclosingOutline(CascadeNode* node) noexcept;
  // Replaced content on a line (current translation) joins the outline of
  // the element it lies in.
  void JoinEnclosingOutline(CascadeNode* node, const ComputedStyle* style,
                            const PixelRect& rect) noexcept;
  // An element replaced by its content outlines its box whole.
  void OutlineReplacedBox(const ComputedStyle* style, MarkupNode* element, int32_t width,
                          int32_t height) noexcept;
  // The area (current translation) repaints after the walk when it spills
  // out of the paint.
  void AddSpill(const PixelRect& rect) noexcept;
  // A box rectangle (current translation) in view coordinates.
  PixelRect ToViewRect(const PixelRect& rect) noexcept;

  // A list item entered whose marker waits for the item's first line.
  struct PendingMarker {
    CascadeNode* node = nullptr;
    // The item's content edge in the view's translation.
    int32_t content_x = 0;
  };
  static constexpr int32_t MAX_PENDING_MARKERS = 16;
  // Notes the entered box's marker, when it has one.
  void NoteListMarker(CascadeNode* node, LayoutBox* box, const ComputedStyle* style) noexcept;
  void PaintMarkerBullet(const ComputedStyle* style, int32_t type, int32_t x, int32_t baseline,
                         int32_t size) noexcept;
  // The list-style image at its own size, e to the left of the line's
  // origin; false when there is none to draw.
  bool PaintMarkerImage(MarkupNode* element, const ComputedStyle* style, bool rtl, int64_t e,
                        int32_t shift) noexcept;

  BoxPaintDocument* paint_document_;
  MarkupNode* highlighted_ = nullptr;
  PendingMarker pending_[MAX_PENDING_MARKERS];
  // The outlines begun and not ended, innermost last; past the limit only
  // outlineDepth counts them, and they end with the box they lie in.
  struct OpenOutline {
    MarkupNode* element = nullptr;
    int32_t width = 0;
    int32_t offset = 0;
  };
  static constexpr int32_t MAX_OPEN_OUTLINES = 32;
  OpenOutline open_outlines_[MAX_OPEN_OUTLINES];
  int32_t pending_outline_width_ = 0;
};

// Invalidates on the view, for each word of blinking text in the
// rectangle, the area the word is drawn over, so that the next paint draws
// it in the new phase.
class BlinkInvalidator : public ViewRectTraversal {
 public:
  BlinkInvalidator(LayoutPageDocument* document, BoxPaintView* view,
                   const TraversalRect& rect) noexcept
      : ViewRectTraversal(document, view, rect) {}
  void VisitWord(const TraversalWordVisit& word) noexcept override;
};
