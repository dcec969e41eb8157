// WidgetText: one line of text as a widget shows it. It keeps the text as
// set and its displayed form (masked or case-transformed), cuts it into
// runs, measures them once until the text, font or mask changes, and
// hit-tests, places the caret and paints with selection and the
// composition's underline. It never shortens text: what does not fit is
// clipped or scrolled by the caller.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"
#include "core/port/pixel_rect.h"
#include "core/widgets/text/ime_composition.h"
#include "core/widgets/text/text_drawing_view.h"
#include "core/widgets/text/text_run.h"

struct WidgetTextFont {
  int32_t font_number = 0;
  int32_t size = 0;
  int32_t weight = 4;
  bool italic = false;
  int32_t word_spacing = 0;
};

// What the text asks of the widget that shows it.
class WidgetTextOwner {
 public:
  virtual ~WidgetTextOwner() = default;
  // Null while the widget has no view.
  virtual TextDrawingView* GetTextView() = 0;
  // False when the widget has no font.
  virtual bool GetTextFont(WidgetTextFont* font) = 0;
  // 0 left, 1 centre, 2 right.
  virtual int32_t GetTextAlignment() = 0;
  virtual bool IsTextRightToLeft() = 0;
  // 2 uppercase, 3 lowercase, else none.
  virtual int32_t GetTextTransform() = 0;
  virtual int32_t GetTextIndent() = 0;
  virtual bool HasTextFocus() = 0;
  // The painter's interface colour (13, 14 selection backgrounds; 6, 7
  // selected text), 0x00BBGGRR.
  virtual uint32_t GetUiColour(int32_t index) = 0;
  // Form widgets other than push buttons clip their text to their rectangle.
  virtual bool ClipsText() = 0;
  virtual int32_t GetFontFallbackHint() = 0;
};

class WidgetText {
 public:
  static constexpr uint8_t FLAG_WIDE_CARET = 1;
  static constexpr uint8_t FLAG_MASKED = 2;
  static constexpr uint8_t FLAG_STALE = 16;
  static constexpr int32_t DEFAULT_MAX_LENGTH = 65530;
  static constexpr uni_char MASK_CHARACTER = u'*';

  WidgetText() = default;
  WidgetText(const WidgetText&) = delete;
  WidgetText& operator=(const WidgetText&) = delete;

  void SetOwner(WidgetTextOwner* owner) {
    owner_ = owner;
    flags_ |= FLAG_STALE;
  }
  WidgetTextOwner* GetOwner() const { return owner_; }
  // Null is the empty text. On -2 the text is empty.
  [[nodiscard]] Status SetText(const uni_char* text, WidgetTextOwner* owner);
  // A whole new text goes in in two steps, so that an editor can record its
  // undo in between: PrepareText makes the shown copy that a masked or
  // transformed text needs (none otherwise) and TakeText, which cannot fail,
  // takes the text and that copy. Nothing may mask the text in between.
  [[nodiscard]] Status PrepareText(const UniString& text, UniString* shown);
  void TakeText(UniString* text, UniString* shown);
  // Both steps at once; on -2 the text is as it was.
  [[nodiscard]] Status TakeText(UniString* text);
  // count characters of text at index of the text as set; on -2 nothing has
  // changed.
  [[nodiscard]] Status InsertText(int32_t index, const uni_char* text, int32_t count);
  void DeleteText(int32_t index, int32_t count);
  // The next measure lays the text out again.
  void MarkStale() { flags_ |= FLAG_STALE; }
  // The text as set.
  const uni_char* GetText() const { return has_source_ ? source_.CStr() : text_.CStr(); }
  // The text as shown.
  const uni_char* GetDisplayText() const { return text_.CStr(); }
  int32_t Length() const { return has_source_ ? source_.Length() : text_.Length(); }

  void SetMasked(bool masked);
  bool IsMasked() const { return (flags_ & FLAG_MASKED) != 0; }
  void SetWideCaret(bool wide) {
    flags_ = wide ? (flags_ | FLAG_WIDE_CARET) : (flags_ & ~FLAG_WIDE_CARET);
  }
  // Shows the character before position in clear.
  void RevealChar(int32_t position);
  void HideRevealedChar();
  int32_t RevealedIndex() const { return revealed_; }
  bool IsStale() const { return (flags_ & FLAG_STALE) != 0; }

  [[nodiscard]] Status Measure();
  int32_t GetWidth();
  int32_t GetLineHeight();
  // x of the text in rect and the width it uses.
  void GetTextOrigin(const PixelRect& rect, int32_t* x, int32_t* used);
  int32_t HitTest(const PixelRect& rect, int32_t x, bool* at_run_start = nullptr);
  int32_t GetCaretX(const PixelRect& rect, int32_t index, bool affinity);
  // colour 0x00BBGGRR; caret -1 for none.
  void Paint(const PixelRect& rect, TextDrawingView* view, uint32_t colour, int32_t caret,
             bool no_scroll, bool underline_all, int32_t scroll, bool affinity);

  // Answers the text length.
  int32_t SetSelection(int32_t start, int32_t end);
  void ClearSelection() { selection_start_ = selection_end_ = -1; }
  void ExtendSelection(int32_t caret, int32_t delta);
  int32_t SelectionStart() const { return selection_start_; }
  int32_t SelectionEnd() const { return selection_end_; }

  void SetComposition(ImeComposition* composition);
  void SetCompositionRange(int32_t start, int32_t length);
  void SetTargetClauseRange(int32_t start, int32_t length);
  void ClearComposition();

  const TextRunArray& Runs() const { return runs_; }
  int32_t GetMaxLength() const { return max_length_; }
  void SetMaxLength(int32_t length) { max_length_ = length; }

 private:
  void Mask();
  int32_t OwnerTransform() { return owner_ != nullptr ? owner_->GetTextTransform() : 0; }
  // A masked or case-transformed text keeps what was set beside what shows.
  bool KeepsSource() {
    const int32_t transform = OwnerTransform();
    return transform == 2 || transform == 3 || IsMasked();
  }
  // The shown copy over [from, from + count) from the text as set.
  void Show(int32_t from, int32_t count);
  // A shown copy lost to a shortage is made again; false when it cannot be.
  bool RestoreShown();
  // The owner's case transform may change after the text was set.
  void FollowTransform();
  void MarkStaleIfMasked() {
    if (IsMasked()) flags_ |= FLAG_STALE;
  }
  bool ApplyFont(TextDrawingView* view);
  int32_t GetFontNumber(const WidgetTextFont& font);
  int32_t OwnerIndent() { return owner_ != nullptr ? owner_->GetTextIndent() : 0; }

  WidgetTextOwner* owner_ = nullptr;
  UniString text_;
  UniString source_;
  bool has_source_ = false;
  TextRunArray runs_;
  int32_t revealed_ = -1;
  uint8_t flags_ = 0;
  int32_t width_ = 0;
  int16_t line_height_ = 0;
  int32_t max_length_ = DEFAULT_MAX_LENGTH;
  int32_t applied_transform_ = 0;
  // What the runs were last laid out for: another font, direction or view
  // lays them out again.
  TextDrawingView* measured_view_ = nullptr;
  WidgetTextFont measured_font_;
  bool measured_right_to_left_ = false;
  CompositionHighlight* composition_ = nullptr;
  int32_t selection_start_ = -1;
  int32_t selection_end_ = -1;
};

// The width of count characters, CR and LF not counted.
int32_t MeasureTextSkippingBreaks(const uni_char* text, int32_t count, TextDrawingView* view);
// The advance of a tab at x: to the next multiple of 8 average character
// widths (7 when the font reports none) above x.
int32_t GetTabWidth(int32_t x, int32_t average_width);

// What a line-by-line owner of runs needs: text is the whole text the run
// indexes, ranges are in text indexes.
int32_t GetRunCaretOffset(int32_t index, const TextRun& run, const uni_char* text,
                          TextDrawingView* view);
int32_t HitTestRun(int32_t x, const TextRun& run, const uni_char* text, TextDrawingView* view);
void ClampRunRange(int32_t* start, int32_t* end, const TextRun& run);
struct RunPaintColours {
  uint32_t text = 0;
  uint32_t selection_background = 0;
  uint32_t selected_text = 0;
};
void PaintTextRun(TextDrawingView* view, int32_t x, int32_t y, int32_t selection_start,
                  int32_t selection_end, int32_t underline_start, int32_t underline_end,
                  const uni_char* text, const TextRun& run, const RunPaintColours& colours,
                  int32_t line_height);
