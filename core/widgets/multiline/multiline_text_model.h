// MultilineTextModel: the text of a multi-line field as a list of
// paragraphs, each wrapped into lines at the view width, with the caret,
// the selection, the undo history and the geometry that scrolling and
// painting need. Inside, a paragraph boundary is one break; outside, in
// every copy and every offset, it is the two characters CR LF. Every change
// is all or nothing: on -2 blocks, caret, selection and history are as
// before the call.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"
#include "core/port/pixel_rect.h"
#include "core/widgets/edit/undo_history.h"
#include "core/widgets/multiline/text_block.h"
#include "core/widgets/multiline/text_model_listener.h"
#include "core/widgets/multiline/text_position.h"

struct ContentPoint {
  int32_t x = 0;
  int32_t y = 0;
};

class MultilineTextModel {
 public:
  explicit MultilineTextModel(TextModelListener* listener);
  ~MultilineTextModel();
  MultilineTextModel(const MultilineTextModel&) = delete;
  MultilineTextModel& operator=(const MultilineTextModel&) = delete;

  [[nodiscard]] Status SetText(const uni_char* text, int32_t count);
  // Replaces the selection and inserts at the caret; lone LFs become CR LF.
  [[nodiscard]] Status InsertText(const uni_char* text, int32_t count, bool record_undo, bool no_merge);
  [[nodiscard]] Status DeleteSelection(bool record_undo);
  // Copies from the skip-th character on, at most max_count (buffer null:
  // counts); CR LF at block ends, with hard wrap also at soft line ends.
  int32_t CopyText(uni_char* buffer, int32_t max_count, int32_t skip, bool hard_wrap);
  int32_t GetTextLength(bool hard_wrap);
  // Empty without a selection; -2 when out of memory.
  [[nodiscard]] Status GetSelectedText(UniString* out);
  bool HasSelection() const { return selection_start_.IsSet() && selection_start_ != selection_end_; }

  void SetSelection(int32_t a, int32_t b, bool clamp);
  void SetSelectionPositions(const TextPosition& a, const TextPosition& b);
  void SelectBetweenPoints(ContentPoint a, ContentPoint b);
  void ExtendSelection(int32_t old_offset, int32_t new_offset);
  void ClearSelection(bool invalidate);
  void SelectAll();
  void GetSelectionOffsets(int32_t* start, int32_t* end);

  void SetCaret(const TextPosition& position);
  void SetCaretOffset(int32_t offset);
  // False when the text is empty.
  bool SetCaretFromPoint(ContentPoint point);
  TextPosition HitTest(ContentPoint point, bool* affinity);
  void MoveCharacter(bool forward, bool visual);
  void MoveWord(bool forward, bool visual);
  void MoveToLineEdge(bool to_start, bool visual);
  void MoveToWordEdge(bool to_end);
  void UpdateCaretGeometry();
  void InvalidateCaret();
  [[nodiscard]] Status Relayout(bool full);
  void SetViewSize(int32_t width, int32_t height);
  void BeginSizeCheck();
  void EndSizeCheck();
  // Colours 0x00BBGGRR; clip in content coordinates.
  void Paint(uint32_t text_colour, uint32_t selection_text_colour, uint32_t selection_colour, const PixelRect& clip);

  int32_t ToTextOffset(const TextPosition& position) const;
  TextPosition FromTextOffset(int32_t offset) const;

  TextBlock* FirstBlock() const { return static_cast<TextBlock*>(blocks_.First()); }
  TextBlock* LastBlock() const { return static_cast<TextBlock*>(blocks_.Last()); }
  int32_t BlockCount() const { return blocks_.Count(); }
  const TextPosition& Caret() const { return caret_; }
  int32_t CaretOffset() const { return caret_.IsSet() ? ToTextOffset(caret_) : 0; }
  bool CaretAffinity() const { return caret_affinity_; }
  int32_t CaretX() const { return caret_x_; }
  int32_t CaretY() const { return caret_y_; }
  const TextPosition& SelectionStart() const { return selection_start_; }
  const TextPosition& SelectionEnd() const { return selection_end_; }
  int32_t GetLineHeight() const { return line_height_; }
  void SetLineHeight(int32_t height) { line_height_ = height < 0 ? 0 : height; }
  int32_t ViewWidth() const { return view_width_; }
  int32_t ViewHeight() const { return view_height_; }
  int32_t ContentWidth() const { return content_width_; }
  int32_t ContentHeight() const { return content_height_; }
  UndoHistory& History() { return history_; }
  // The layout settings as the owner gives them now.
  BlockLayout GetBlockLayout();

 private:
  struct Staged;
  // The one change under every edit: [from, to) becomes text (breaks as
  // CR LF); the caret ends after it. record runs once the new blocks are
  // made and before anything changes; its failure changes nothing.
  template <class Record>
  [[nodiscard]] Status ReplaceRange(const TextPosition& from, const TextPosition& to, const uni_char* text,
                                    int32_t count, const BlockLayout& layout, Record&& record);
  static constexpr int32_t GROUP_SIZE = 64;
  // Spare groups for the change under way, so placing its blocks cannot fail.
  [[nodiscard]] Status ReserveGroups(int32_t count);
  BlockGroup* TakeGroup();
  void ReleaseGroup(BlockGroup* group);
  BlockGroup* FirstGroup() const { return static_cast<BlockGroup*>(groups_.First()); }
  // Places the group's blocks inside it and sums them.
  void RefreshGroup(BlockGroup* group);
  // Tops and starts of the group and those after it.
  void PlaceGroupsFrom(BlockGroup* group);
  // Joins a small group to a neighbour, cuts a large one; answers the
  // first group whose place may now be stale.
  BlockGroup* BalanceGroup(BlockGroup* group);
  // Every block into new groups, in order (spares reserved).
  void RegroupAll();
  // The last group whose field (start or top) is at most value, else the first.
  BlockGroup* FindGroup(int32_t value, int32_t BlockGroup::*field) const;
  // The first block whose bottom lies below y, else the last.
  TextBlock* BlockAtY(int32_t y) const;
  void UpdateContentSize(const BlockLayout& layout);
  void InvalidateBlocks(TextBlock* from, TextBlock* to);
  void InvalidateBlockRange(int32_t top, int32_t bottom);
  void InvalidatePositions(const TextPosition& a, const TextPosition& b);
  int32_t ExtraHeight(const BlockLayout& layout) const;
  int32_t PositionLineTop(const TextPosition& position, const BlockLayout& layout);
  void OrderSelection(TextPosition* start, TextPosition* end) const;
  int32_t TotalLength() const;
  TextPosition EnsureCaret();

  ListHead blocks_;
  ListHead groups_;
  ListHead spare_groups_;
  int32_t spare_count_ = 0;
  // The text's length as read.
  int32_t total_length_ = 0;
  TextPosition selection_start_;
  TextPosition selection_end_;
  TextPosition caret_;
  bool caret_affinity_ = true;
  int32_t caret_x_ = 0;
  int32_t caret_y_ = 0;
  int32_t line_height_ = 0;
  int32_t view_width_ = 0;
  int32_t view_height_ = 0;
  int32_t content_width_ = 0;
  int32_t content_height_ = 0;
  int32_t saved_content_width_ = 0;
  int32_t saved_content_height_ = 0;
  TextModelListener* listener_;
  UndoHistory history_;
};

// The count plus the LFs not preceded by CR among the first count
// characters: an offset in LF-only text as an offset in CR LF text.
int32_t CrLfLength(const uni_char* text, int32_t count);
