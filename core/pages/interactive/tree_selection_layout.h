// TreeSelectionLayout: the page's text as its laid-out elements show it,
// read in document order from the tree: elements without a layout box
// (hidden ones) hold no text, runs of white space read as one space, a new
// block or table row starts a line ("\r\n"), the next cell of a row follows
// a TAB. Find matches within a block, across inline element boundaries,
// never across a line break between blocks. Points are nodes and offsets,
// so a range outlives every reflow; where a range shows comes from
// TextGeometry. A form control's own text stands as one place in the
// order: a match there is the control's (a password field's never).
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/pages/interactive/page_selection.h"

class TextGeometry {
 public:
  virtual ~TextGeometry();
  // The element's box rectangle in document coordinates.
  virtual bool GetElementRect(MarkupNode* element, SelectionRect* out) = 0;
  virtual bool TextPointAt(int32_t x, int32_t y, TextPoint* out) = 0;
  virtual FindTextObject* ObjectOf(MarkupNode* element) = 0;
};

class TreeSelectionLayout : public SelectionLayout {
 public:
  TreeSelectionLayout(MarkupNode* root, TextGeometry* geometry) noexcept
      : root_(root), geometry_(geometry) {}

  bool HasLaidOutRoot() override;
  Status PointAt(int32_t x, int32_t y, TextPoint* out) override;
  Status ElementContents(MarkupNode* element, TextPoint* start, TextPoint* end) override;
  bool IsBefore(const TextPoint& first, const TextPoint& second) override;
  int32_t GetText(const TextPoint& start, const TextPoint& end, uni_char* buffer,
                  int32_t size) override;
  bool GetRect(const TextPoint& start, const TextPoint& end, SelectionRect* out) override;
  void MarkRange(const TextPoint& start, const TextPoint& end, bool on) override;
  void UpdateMarks(const TextPoint& start, const TextPoint& end, int32_t kind) override;
  Status Find(const FindRequest& request, FindMatch* match) override;
  Status FindAll(const FindRequest& request, SearchHitSink* sink) override;
  void MarkHits(const TextPoint* starts, const TextPoint* ends, int32_t count, bool on) override;
  FindTextObject* ObjectOf(MarkupNode* element) override {
    return element ? geometry_->ObjectOf(element) : nullptr;
  }

  // One character of the page's text; a line or cell break has no node, a
  // form control's place has the control and offset -1.
  struct FlatChar {
    uni_char c;
    MarkupNode* node;
    int32_t offset;
  };

 private:
  // The page's text, made anew from the tree; -2 when memory ran out.
  [[nodiscard]] Status Flatten(MarkupNode* within) noexcept;
  int32_t IndexOf(const TextPoint& point) const noexcept;
  bool MatchesAt(const FindRequest& request, int32_t at) const noexcept;
  bool IsObjectAt(int32_t at) const noexcept { return text_[at].node && text_[at].offset < 0; }
  bool ObjectMatches(const FindRequest& request, int32_t at) noexcept;
  int32_t ObjectIndex(const FindTextObject* object) noexcept;
  TextPoint StartOf(int32_t index) const noexcept;
  TextPoint EndOf(int32_t index) const noexcept;
  void Mark(const TextPoint& start, const TextPoint& end, bool on) noexcept;
  // The element of each shown text node from the start's node to the
  // end's, in document order, without making the page's text.
  void ForEachTextElement(const TextPoint& start, const TextPoint& end,
                          bool (*visit)(MarkupNode*, void*), void* data) noexcept;

  MarkupNode* root_;
  TextGeometry* geometry_;
  Own<FlatChar[]> text_;
  int32_t length_ = 0;
};
