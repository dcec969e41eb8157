// Outlines drawn around the union of an element's boxes, after the document
// is painted: an inline element over three lines gets one outline round the
// three line boxes, with inner corners where the lines differ in length.
// The view keeps the records from one paint to the next, so that a partial
// repaint finds the outlines it touches and grows to redraw them whole.
// Rectangles are in view coordinates (document coordinates plus the
// translation when they were added).
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/status/status.h"
#include "core/display/deferred/rect_region.h"
#include "core/port/pixel_rect.h"

class DocumentView;
class MarkupNode;

// The outline style keywords; 157 is the active-element highlight, drawn
// with skin images where the skin has them.
inline constexpr int32_t OUTLINE_STYLE_HIGHLIGHT = 157;

struct OutlineRecord : ListItem {
  int32_t width = 0;
  uint32_t color = 0;
  int32_t style = 0;
  // The visible box rectangles, each grown by the width; the bounds also
  // cover what clipping cut away.
  RectRegion rectangles;
  int32_t hidden = 0;
  int32_t containsImage = 0;
  int32_t containsOther = 0;
  MarkupNode* element = nullptr;

  [[nodiscard]] Status AddVisiblePart(const PixelRect& rect);
  void GrowBounds(const PixelRect& rect);
  // Draws the outline's edges through the view; -2 when the edge lists
  // cannot be had.
  [[nodiscard]] Status Paint(DocumentView* view);

 private:
  PixelRect Inflated(const PixelRect& rect) const;
};

// One entry of an edge list: a coordinate, the rectangle it belongs to and
// whether the rectangle starts there.
struct OutlineEdge {
  int64_t coordinate;
  int32_t index;
  int32_t start;
};

// A piece of outline along one line, with its corner tags.
struct OutlineSegment {
  int64_t start;
  int64_t end;
  int32_t tags;
};
inline constexpr int32_t OUTLINE_OUTER_START = 1;
inline constexpr int32_t OUTLINE_OUTER_END = 2;
inline constexpr int32_t OUTLINE_INNER_START = 4;
inline constexpr int32_t OUTLINE_INNER_END = 8;

// Sorts edges by coordinate, equal ones by rectangle index, so that the
// same rectangles always give the same outline.
void SortOutlineEdges(OutlineEdge* edges, int32_t count);
// The segments of the line at coordinate line across: along holds the
// entries along the line (sorted), rects the rectangles; horizontal lines
// read the rectangles' rows, vertical ones their columns. Answers the
// number of segments written (at most count of along).
int32_t SweepOutlineLine(const OutlineEdge* along, int32_t count, const PixelRect* rects,
                         bool horizontal, int64_t line, OutlineSegment* out);

class OutlineList {
 public:
  OutlineList() = default;
  ~OutlineList() { Clear(); }
  OutlineList(const OutlineList&) = delete;
  OutlineList& operator=(const OutlineList&) = delete;

  // The element's record (one of the six newest, or a new one) becomes
  // current; -2 when memory runs out.
  [[nodiscard]] Status Begin(int32_t width, uint32_t color, int32_t style, MarkupNode* element);
  // A box rectangle already in view coordinates; the clip is the top of the
  // clip stack, empty when there is none. -1 without a current record.
  [[nodiscard]] Status AddRect(const PixelRect& rect, const PixelRect* clip);
  // Kind 1 an image, 0 anything else.
  void NoteContent(int32_t kind);
  void End();
  // Grows the rectangle by every outline it touches; answers whether it
  // grew.
  bool ExpandToOutlines(PixelRect* rect) const;
  // Deletes the records whose bounds meet the rectangle (meeting true) or
  // do not (meeting false).
  void RemoveByRect(const PixelRect& rect, bool meeting);
  // Paints every record meeting the rectangle; the first failure ends it.
  [[nodiscard]] Status PaintAll(DocumentView* view, const PixelRect& rect);
  // After scrolls that kept the rectangle (document units) on the screen:
  // every outline whose inside lies wholly off it was moved in pieces, so
  // its whole bounds repaint on the view's node.
  void InvalidateAfterScroll(DocumentView* view, const PixelRect& kept) const;
  void Clear();

  int32_t Count() const { return records.Count(); }
  const OutlineRecord* First() const { return static_cast<OutlineRecord*>(records.First()); }
  int32_t Depth() const { return depth; }

 private:
  ListHead records;
  int32_t depth = 0;
  OutlineRecord* current = nullptr;
};
