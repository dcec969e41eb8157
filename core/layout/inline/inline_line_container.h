// InlineLineContainer: what an inline box asks of the lines of the block it
// flows in while it lays out: open the element in the line, add its edges,
// reserve an atomic box, embed a direction, and lay out its children. The
// block's container content answers it; until then the resolver that
// finds it for a node is installed by whoever runs layout.
//
// Core thread only.
#pragma once

#include <cstdint>

class CascadeNode;
class LayoutBox;
class MarkupNode;
class StyleDocumentView;
struct LayoutContext;

inline constexpr int8_t INLINE_BOX_ON_BASELINE = 0;
inline constexpr int8_t INLINE_BOX_AT_TOP = 1;
inline constexpr int8_t INLINE_BOX_AT_BOTTOM = 2;

// An atomic inline box as it is reserved in the line.
struct InlineBoxPlacement {
  int32_t width = 0;
  // The least of the line the box needs: one that sizes to fit needs its
  // narrowest content, however wide the room it took there.
  int32_t minimum = 0;
  int32_t margin_left = 0;
  int32_t margin_right = 0;
  int32_t height = 0;
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t top_extra = 0;
  int32_t bottom_extra = 0;
  uint16_t overflow_left = 0;
  uint16_t overflow_right = 0;
  uint16_t overflow_top = 0;
  uint16_t overflow_bottom = 0;
  // Aligned with the line's top or bottom edge instead of its baseline.
  int8_t line_edge = INLINE_BOX_ON_BASELINE;
  // The space before the box, if any, is a place the line may break.
  bool break_at_space = false;

  bool operator==(const InlineBoxPlacement&) const noexcept = default;
};

// Answers of AddInlineBox.
inline constexpr int32_t INLINE_BOX_PLACED = 1;
inline constexpr int32_t INLINE_BOX_LINE_FULL = 2;
// Ending the piece before the box began the line again in another style.
inline constexpr int32_t INLINE_BOX_RESTART = 3;

class InlineLineContainer {
 public:
  virtual ~InlineLineContainer();
  // The element starts in the current line at the answered position;
  // false when out of memory.
  virtual bool GetLinePosition(CascadeNode* node, LayoutContext* context, int32_t* position) = 0;
  // An edge that no break may split, with the extras it adds above and
  // below the line and the part of a negative margin it takes back.
  virtual bool AddUnbreakableWidth(MarkupNode* element, int32_t width, int32_t top_extra,
                                   int32_t bottom_extra, int32_t negative_margin) = 0;
  // An element's start edge: after a space it opens the piece that
  // follows, and goes with it when the line breaks there.
  virtual bool AddStartEdge(MarkupNode* element, int32_t width, int32_t top_extra,
                            int32_t bottom_extra, int32_t negative_margin) {
    return AddUnbreakableWidth(element, width, top_extra, bottom_extra, negative_margin);
  }
  // INLINE_BOX_PLACED, INLINE_BOX_LINE_FULL, or anything else on failure.
  virtual int32_t AddInlineBox(MarkupNode* element, const InlineBoxPlacement& placement) = 0;
  // Ends the current line so a box that did not fit goes on the next.
  virtual bool BreakLine(LayoutContext* context, MarkupNode* element) = 0;
  virtual bool PushDirection(LayoutContext* context, bool right_to_left, bool override) = 0;
  virtual bool PopDirection(LayoutContext* context) = 0;
  virtual bool LineHasContent() = 0;
  // A break is allowed right after the element (a zero-width space).
  virtual void AllowBreakAfter(MarkupNode* element) = 0;
  // Where the open element stands now in the line.
  virtual void SetElementPosition(MarkupNode* element, int32_t position) = 0;
  // The element's children from the stop element (or the first) on.
  virtual int32_t LayOutChildren(CascadeNode* node, LayoutContext* context, MarkupNode* stop,
                                 int32_t limit) = 0;
  // The width of what the current line holds, and the widest a link or
  // cell's line may be in the narrowing render modes before the line ends
  // after it.
  virtual int32_t GetLineContentWidth() = 0;
  virtual int32_t GetNarrowElementLimit() = 0;
  // Moves the origin of what follows: the view's translation and the
  // line's current point.
  virtual void MoveOrigin(int32_t dx, int32_t dy) = 0;
  // The page layout state's saved translation.
  virtual void GetSavedTranslation(int32_t* x, int32_t* y) = 0;
  virtual void SetSavedTranslation(int32_t x, int32_t y) = 0;
  virtual void GetViewTranslation(int32_t* x, int32_t* y) = 0;
  // The view the line measures fonts in.
  virtual const StyleDocumentView* GetView() = 0;
};

// Finds the line container a node's element flows in.
class InlineLineResolver {
 public:
  virtual ~InlineLineResolver();
  virtual InlineLineContainer* GetLineContainer(CascadeNode* node) = 0;

  static InlineLineResolver* Current() noexcept;
  // Null uninstalls.
  static void Install(InlineLineResolver* resolver) noexcept;
};
