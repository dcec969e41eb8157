/*
 * Holds the text of a widget, lays it out in one line, and answers for its painting, caret, hit
 * testing and selection. Two strings carry the text: text_ is what is shown, and source_, when
 * has_source_ is set, is the real text behind a masked or case-changed copy. Edits change both and
 * mark the layout stale. Measure() rebuilds runs and widths when the text, font, view or direction
 * has changed, and the geometry and paint methods call it before they walk the runs in visual
 * order. Short of memory, text_ is left empty while source_ keeps the real text.
 */
#include "core/widgets/text/widget_text.h"

#include <algorithm>

#include "core/base/unicode/uni_case.h"
#include "core/widgets/text/text_run_hooks.h"

namespace {

constexpr uni_char SOFT_HYPHEN = 0x00AD;
constexpr uint32_t UNDERLINE_RED = 0x0000FF;

int32_t LineHeightOf(const TextFontMetrics& m) {
  return m.ascent + m.descent >= m.height ? m.ascent + m.descent : m.height;
}

// An index beyond the run gives the full width of the run, and one before it gives 0.
int32_t PrefixWidth(const uni_char* text, const TextRun& run, int32_t count,
                    TextDrawingView* view) {
  if (count <= 0) return 0;
  return MeasureTextSkippingBreaks(text + run.start, std::min<int32_t>(count, run.length), view);
}

// A run that starts with an ASCII digit is drawn left to right even if its direction bits say
// otherwise, and so is a tab.
bool PaintsRightToLeft(const TextRun& run, const uni_char* text) {
  const uni_char first = text[run.start];
  return (run.direction & (TextRun::RIGHT_TO_LEFT | TextRun::NEUTRAL_AFTER_RTL)) != 0 &&
         !(first >= u'0' && first <= u'9') && !run.Has(TextRun::TAB);
}

}  // namespace

int32_t MeasureTextSkippingBreaks(const uni_char* text, int32_t count, TextDrawingView* view) {
  // A widget not yet shown in a view measures nothing.
  if (count <= 0 || view == nullptr) return 0;
  bool has_break = false;
  for (int32_t i = 0; i < count && !has_break; ++i)
    has_break = text[i] == u'\r' || text[i] == u'\n';
  // Text without breaks is measured in one call. With a break in it, the characters are measured
  // one by one so that the break itself is not passed to the view and adds no width.
  if (!has_break) return view->GetStringWidth(text, count);
  int32_t width = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') width += view->GetStringWidth(text + i, 1);
  }
  return width;
}

// Gives the distance from x to the next stop, with stops 8 average characters apart. With an
// average of 7 a stop comes every 56: x = 60 gives 52, and x = 56 gives a full 56, so the result
// is at least 1.
int32_t GetTabWidth(int32_t x, int32_t average_width) {
  const int32_t stop = 8 * (average_width > 0 ? average_width : 7);
  if (x < 0) x = 0;
  return stop - x % stop;
}

int32_t GetRunCaretOffset(int32_t index, const TextRun& run, const uni_char* text,
                          TextDrawingView* view) {
  if (run.Has(TextRun::TAB)) return index <= run.start ? 0 : run.Width();
  const int32_t width = PrefixWidth(text, run, index - run.start, view);
  // The prefix of a right-to-left run is measured from its right edge: in a run 30 wide, a prefix
  // of 10 puts the caret at 20.
  return run.IsRightToLeft() ? run.Width() - width : width;
}

int32_t HitTestRun(int32_t x, const TextRun& run, const uni_char* text, TextDrawingView* view) {
  // Mirroring x first lets the loop below add up widths in text order for both directions.
  if (run.IsRightToLeft()) x = run.Width() - x;
  if (run.Has(TextRun::TAB)) return x > run.Width() / 2 ? run.start + 1 : run.start;
  if (view == nullptr) return run.start;
  int32_t before = 0;
  for (int32_t i = 0; i < run.length; ++i) {
    const int32_t own = view->GetStringWidth(text + run.start + i, 1);
    // The middle of a character decides between the index before it and the one after. With
    // characters 10 wide, x = 4 gives the first index and x = 5 the second.
    if (x < before + own / 2) return run.start + i;
    before += own;
  }
  return run.End();
}

// Turns text indexes into indexes within the run, in place. For a run at 5 of length 4, the range
// 3 to 7 becomes 0 to 2, and a range wholly outside collapses to an empty one, which the painter
// skips.
void ClampRunRange(int32_t* start, int32_t* end, const TextRun& run) {
  const int32_t limit = run.Has(TextRun::TAB) ? 1 : run.length;
  *start = std::clamp(*start - run.start, 0, limit);
  *end = std::clamp(*end - run.start, 0, limit);
}

void PaintTextRun(TextDrawingView* view, int32_t x, int32_t y, int32_t selection_start,
                  int32_t selection_end, int32_t underline_start, int32_t underline_end,
                  const uni_char* text, const TextRun& run, const RunPaintColours& colours,
                  int32_t line_height) {
  if (text[run.start] == SOFT_HYPHEN && run.Width() == 0) return;
  ClampRunRange(&selection_start, &selection_end, run);
  ClampRunRange(&underline_start, &underline_end, run);
  const bool tab = run.Has(TextRun::TAB);
  const uni_char* chars = text + run.start;
  view->SetColor(colours.text);
  if (PaintsRightToLeft(run, text)) {
    view->DrawString(x, y, chars, run.length, TextDrawingView::DRAW_RIGHT_TO_LEFT);
    if (selection_start < selection_end) {
      // In a right-to-left run the text after the selection lies to its left, so the left edge is
      // the width of what follows selection_end. With four characters 10 wide and 1 to 3 selected,
      // a is 10 and b is 30, giving an area 20 wide.
      const int32_t a =
          MeasureTextSkippingBreaks(chars + selection_end, run.length - selection_end, view);
      const int32_t b =
          MeasureTextSkippingBreaks(chars + selection_start, run.length - selection_start, view);
      const PixelRect area{x + std::min(a, b), y, std::abs(b - a), line_height};
      view->SetColor(colours.selection_background);
      view->FillRect(area);
      // The whole run is drawn again under a clip instead of the selected characters alone, so the
      // glyphs keep the places they had in the first drawing and only their colour changes.
      view->BeginClipping(area);
      view->SetColor(colours.selected_text);
      view->DrawString(x, y, chars, run.length, TextDrawingView::DRAW_RIGHT_TO_LEFT);
      view->EndClipping();
      view->SetColor(colours.text);
    }
    return;
  }
  if (!tab) view->DrawString(x, y, chars, run.length, 0);
  if (selection_start < selection_end) {
    int32_t from = 0;
    int32_t to = run.Width();
    // A fully selected run, or a tab, uses the width stored by Measure(). Other selections need
    // both edges measured from the start of the run.
    if (!tab && !(selection_start == 0 && selection_end == run.length)) {
      from = MeasureTextSkippingBreaks(chars, selection_start, view);
      to = MeasureTextSkippingBreaks(chars, selection_end, view);
    }
    const PixelRect area{x + from, y, to - from, line_height};
    view->BeginClipping(area);
    view->SetColor(colours.selection_background);
    view->FillRect(area);
    view->SetColor(colours.selected_text);
    if (!tab) view->DrawString(x, y, chars, run.length, 0);
    view->EndClipping();
    view->SetColor(colours.text);
  }
  if (underline_start < underline_end) {
    const int32_t from = tab ? 0 : MeasureTextSkippingBreaks(chars, underline_start, view);
    const int32_t to = tab ? run.Width() : MeasureTextSkippingBreaks(chars, underline_end, view);
    view->SetColor(UNDERLINE_RED);
    view->FillRect(PixelRect{x + from, y + line_height - 2, to - from, 1});
    view->SetColor(colours.text);
  }
}

// Both strings are freed before text is read, so text must not point into either of them. Null or
// empty text leaves the widget empty and stale, with the new owner in place.
Status WidgetText::SetText(const uni_char* text, WidgetTextOwner* owner) {
  flags_ |= FLAG_STALE;
  text_.Free();
  source_.Free();
  has_source_ = false;
  width_ = 0;
  line_height_ = 0;
  owner_ = owner;
  applied_transform_ = OwnerTransform();
  if (text == nullptr || text[0] == 0) return STATUS_OK;
  RETURN_IF_ERROR(text_.Set(text));
  if (KeepsSource()) {
    if (text_.IsEmpty() == false && source_.Set(text).IsError()) {
      // Without a source the copy in text_ could not be masked, so it is dropped and the widget
      // ends up empty.
      text_.Free();
      return STATUS_NO_MEMORY;
    }
    has_source_ = true;
  }
  if (applied_transform_ == 2) UniStrUpper(text_.Data());
  if (applied_transform_ == 3) UniStrLower(text_.Data());
  // Masking comes last because Mask() does nothing until has_source_ is set.
  if (IsMasked()) Mask();
  return STATUS_OK;
}

// Does the allocation for TakeText() ahead of time, so that a caller can fail here before any
// member has changed. Only the length of the copy matters, since Show() writes its characters
// again.
Status WidgetText::PrepareText(const UniString& text, UniString* shown) {
  shown->Free();
  if (!KeepsSource() || text.IsEmpty()) return STATUS_OK;
  return shown->Set(text.CStr());
}

void WidgetText::TakeText(UniString* text, UniString* shown) {
  // The transform and the source must be in place before Show() runs, because it reads both. The
  // two strings passed in are emptied on return.
  applied_transform_ = OwnerTransform();
  revealed_ = -1;
  if (KeepsSource()) {
    source_ = std::move(*text);
    text_ = std::move(*shown);
    has_source_ = true;
    // Unprepared: a shown copy if one can be made, and never the clear text.
    if (text_.Length() != source_.Length() && text_.Set(source_.CStr()).IsError()) text_.Free();
    Show(0, text_.Length());
  } else {
    text_ = std::move(*text);
    source_.Free();
    has_source_ = false;
  }
  text->Free();
  shown->Free();
  width_ = 0;
  line_height_ = 0;
  flags_ |= FLAG_STALE;
}

Status WidgetText::TakeText(UniString* text) {
  UniString shown;
  RETURN_IF_ERROR(PrepareText(*text, &shown));
  TakeText(text, &shown);
  return STATUS_OK;
}

Status WidgetText::InsertText(int32_t index, const uni_char* text, int32_t count) {
  if (count <= 0) return STATUS_OK;
  index = std::clamp(index, 0, Length());
  // Until now text_ was the plain text, so it can serve as the source. This must come before the
  // insertion, which needs both strings to hold the same characters.
  if (!has_source_ && KeepsSource()) {
    RETURN_IF_ERROR(source_.Set(text_.CStr()));
    has_source_ = true;
  }
  // After an earlier failed copy text_ may be shorter than source_. Equal lengths are needed for
  // one index to mean the same place in both.
  if (!RestoreShown()) return STATUS_NO_MEMORY;
  if (!has_source_) {
    RETURN_IF_ERROR(text_.Insert(index, text, count));
  } else {
    RETURN_IF_ERROR(source_.Insert(index, text, count));
    if (Status status = text_.Insert(index, text, count); status.IsError()) {
      // Takes the insertion back out of source_, so a failure leaves the two strings the same
      // length.
      source_.Delete(index, count);
      return status;
    }
    // The revealed character moves along with text inserted at or before it: with index 3
    // revealed, two characters inserted at 3 make it 5.
    if (revealed_ >= index) revealed_ += count;
    Show(index, count);
  }
  flags_ |= FLAG_STALE;
  return STATUS_OK;
}

void WidgetText::DeleteText(int32_t index, int32_t count) {
  const int32_t length = Length();
  index = std::clamp(index, 0, length);
  // A count that runs past the end is cut short: index 3 and count 10 in a text of 5 delete 2.
  count = std::clamp(count, 0, length - index);
  if (count == 0) return;
  if (has_source_) source_.Delete(index, count);
  // text_ can be empty here while source_ still has text, if a shown copy could not be made.
  if (index < text_.Length()) text_.Delete(index, count);
  // With index 6 revealed, deleting 2 at 3 moves it to 4. Had index 4 been revealed, it would be
  // gone and nothing would stay revealed.
  if (revealed_ >= index + count) {
    revealed_ -= count;
  } else if (revealed_ >= index) {
    revealed_ = -1;
  }
  flags_ |= FLAG_STALE;
}

// Writes a range of text_ again from source_, one character for one, so indexes agree in both
// strings. It stops at the shorter of the two and then masks the whole text, not just the range.
void WidgetText::Show(int32_t from, int32_t count) {
  if (!has_source_ || text_.Length() == 0) return;
  const int32_t end = std::min(from + count, std::min(text_.Length(), source_.Length()));
  uni_char* shown = text_.Data();
  const uni_char* source = source_.CStr();
  for (int32_t i = std::max(from, 0); i < end; ++i) {
    uni_char c = source[i];
    if (applied_transform_ == 2) c = UniToUpper(c);
    if (applied_transform_ == 3) c = UniToLower(c);
    shown[i] = c;
  }
  if (IsMasked()) Mask();
}

// Makes text_ as long as source_ again. On failure it is left empty, so that unmasked text is not
// left on show, and a later call can try again.
bool WidgetText::RestoreShown() {
  if (!has_source_ || text_.Length() == source_.Length()) return true;
  if (text_.Set(source_.CStr()).IsError()) {
    text_.Free();
    return false;
  }
  Show(0, text_.Length());
  return true;
}

void WidgetText::FollowTransform() {
  const int32_t transform = OwnerTransform();
  if (transform == applied_transform_) return;
  if (!has_source_) {
    // On failure applied_transform_ keeps its old value, so the next Measure() sees the difference
    // and tries again.
    if (source_.Set(text_.CStr()).IsError()) return;
    has_source_ = true;
  }
  applied_transform_ = transform;
  flags_ |= FLAG_STALE;
  // With no more need for a separate source, the real text moves back into text_ without an
  // allocation.
  if (!KeepsSource()) {
    text_ = std::move(source_);
    source_.Free();
    has_source_ = false;
    return;
  }
  if (RestoreShown()) Show(0, text_.Length());
}

void WidgetText::SetMasked(bool masked) {
  if (masked == IsMasked()) return;
  // The flag has to change before the calls below, since Mask() does nothing unless IsMasked() is
  // true.
  flags_ = static_cast<uint8_t>((masked ? (flags_ | FLAG_MASKED) : (flags_ & ~FLAG_MASKED)) |
                                FLAG_STALE);
  if (masked && !has_source_ && !text_.IsEmpty()) {
    // The displayed text becomes the source; a fresh copy is masked. Short of
    // memory, nothing shows until a copy can be made.
    UniString shown;
    if (shown.Set(text_.CStr()).IsError()) shown.Free();
    source_ = std::move(text_);
    text_ = std::move(shown);
    has_source_ = true;
  }
  if (masked) {
    Mask();
  } else if (has_source_ && !KeepsSource()) {
    text_ = std::move(source_);
    source_.Free();
    has_source_ = false;
    applied_transform_ = OwnerTransform();
  } else if (RestoreShown()) {
    // Show() rewrites the characters with the transform still in force. The flag is already off,
    // so its closing Mask() has no effect.
    Show(0, text_.Length());
  }
}

// Works from source_, so it can be repeated at will and a character once hidden can be brought
// back. A revealed_ of -1 matches no index.
void WidgetText::Mask() {
  if (!IsMasked() || !has_source_) return;
  uni_char* shown = text_.Data();
  const int32_t length = text_.Length();
  for (int32_t i = 0; i < length; ++i)
    shown[i] = i == revealed_ ? source_.CStr()[i] : MASK_CHARACTER;
}

void WidgetText::RevealChar(int32_t position) {
  // The position is the one just after the character: 3 reveals index 2, and 0 gives -1, which
  // reveals nothing.
  revealed_ = position - 1;
  Mask();
  flags_ |= FLAG_STALE;
}

void WidgetText::HideRevealedChar() {
  revealed_ = -1;
  Mask();
  flags_ |= FLAG_STALE;
}

bool WidgetText::ApplyFont(TextDrawingView* view) {
  WidgetTextFont font;
  if (owner_ == nullptr || !owner_->GetTextFont(&font)) return false;
  view->SetFont(GetFontNumber(font), font.size, font.weight, font.italic ? 2 : 1);
  view->SetWordSpacing(static_cast<int8_t>(font.word_spacing));
  return true;
}

// Masked text needs a font that can draw the mask character, which need not be the widget's own.
// owner_ is used unchecked on that path, so callers test it first.
int32_t WidgetText::GetFontNumber(const WidgetTextFont& font) {
  if (!IsMasked()) return font.font_number;
  const uni_char mask = MASK_CHARACTER;
  return TextRunHooks::Splitter()->FindFontForText(&mask, 1, font.font_number,
                                                   owner_->GetFontFallbackHint());
}

Status WidgetText::Measure() {
  if (owner_ == nullptr) return STATUS_OK;
  TextDrawingView* view = owner_->GetTextView();
  if (view == nullptr) return STATUS_OK;
  // Must come before the stale test, since a changed transform marks the layout stale.
  FollowTransform();
  WidgetTextFont font;
  const bool has_font = owner_->GetTextFont(&font);
  const bool right_to_left = owner_->IsTextRightToLeft();
  const bool same_font = font.font_number == measured_font_.font_number &&
                         font.size == measured_font_.size && font.weight == measured_font_.weight &&
                         font.italic == measured_font_.italic &&
                         font.word_spacing == measured_font_.word_spacing;
  if (!IsStale() && same_font && view == measured_view_ &&
      right_to_left == measured_right_to_left_) {
    return STATUS_OK;
  }
  width_ = 0;
  line_height_ = 0;
  Mask();
  const int32_t font_number = has_font ? GetFontNumber(font) : 0;
  ApplyFont(view);
  // A failure returns with the stale flag still set and the width at 0, so the next call lays the
  // text out again.
  RETURN_IF_ERROR(runs_.Layout(text_.CStr(), text_.Length(), right_to_left, false, true,
                               font_number, owner_->GetFontFallbackHint(), true));
  int32_t line_height = 0;
  for (int32_t i = 0; i < runs_.Count(); ++i) {
    TextRun& run = runs_.GetRun(i);
    view->SetFont(run.FontNumber(), font.size, font.weight, font.italic ? 2 : 1);
    const TextFontMetrics metrics = view->GetFontMetrics();
    line_height = std::max(line_height, LineHeightOf(metrics));
    if (run.Has(TextRun::TAB)) {
      // A tab's width depends on the widths before it, so this loop goes through the runs in text
      // order and needs width_ to be up to date at every step.
      run.SetWidth(GetTabWidth(width_, metrics.average_width));
    } else if (text_.CStr()[run.start] == SOFT_HYPHEN) {
      run.SetWidth(0);
    } else {
      run.SetWidth(MeasureTextSkippingBreaks(text_.CStr() + run.start, run.length, view));
    }
    width_ += run.Width();
  }
  // With no runs to give a height, as with empty text, the view's default font supplies it, so an
  // empty field still has a line for its caret.
  if (line_height == 0) {
    TextFontMetrics metrics;
    if (!view->GetDefaultFontMetrics(&metrics)) return STATUS_NO_MEMORY;
    line_height = view->ScaleToDoc(LineHeightOf(metrics));
  }
  line_height_ = static_cast<int16_t>(std::min<int32_t>(line_height, INT16_MAX));
  flags_ &= ~FLAG_STALE;
  measured_view_ = view;
  measured_font_ = font;
  measured_right_to_left_ = right_to_left;
  // The loop left the font of the last run in the view, so the widget's own is set again.
  ApplyFont(view);
  return STATUS_OK;
}

int32_t WidgetText::GetWidth() {
  (void)Measure();
  return owner_ != nullptr ? width_ + OwnerIndent() : width_;
}

int32_t WidgetText::GetLineHeight() {
  (void)Measure();
  return line_height_;
}

// Uses width_ as it stands, so Measure() must have run. For a rect at 10 that is 100 wide and text
// that uses 40, alignment 1 gives 40 and alignment 2 gives 70 before any indent. Text too wide for
// the rect starts at its left edge whatever the alignment. The indent counts in both directions
// but shifts the start only in left-to-right text.
void WidgetText::GetTextOrigin(const PixelRect& rect, int32_t* x, int32_t* used) {
  *used = width_ + OwnerIndent();
  *x = rect.x;
  const int32_t alignment = owner_ != nullptr ? owner_->GetTextAlignment() : 0;
  if (*used < rect.width) {
    if (alignment == 1) *x = rect.x + (rect.width / 2 - *used / 2);
    if (alignment == 2) *x = rect.x + (rect.width - *used);
  }
  if (owner_ != nullptr && !owner_->IsTextRightToLeft()) *x += OwnerIndent();
}

int32_t WidgetText::HitTest(const PixelRect& rect, int32_t x, bool* at_run_start) {
  if (at_run_start != nullptr) *at_run_start = false;
  (void)Measure();
  TextDrawingView* view = owner_ != nullptr ? owner_->GetTextView() : nullptr;
  const int32_t length = text_.Length();
  if (view == nullptr || length == 0) return 0;
  ApplyFont(view);
  int32_t origin = 0, used = 0;
  GetTextOrigin(rect, &origin, &used);
  // Keeps the offset on a pixel of the text, so a point to the left of it falls in the first
  // visual run that has a width.
  const int32_t offset = std::clamp(x - origin, 0, std::max(width_ - 1, 0));
  const uni_char* text = text_.CStr();
  if (IsMasked()) {
    int32_t before = 0;
    for (int32_t i = 0; i < length; ++i) {
      const int32_t own = view->GetStringWidth(text + i, 1);
      if (offset < before + own / 2) return i;
      before += own;
    }
    return length;
  }
  // Past the last pixel is the far side of the last run shown, however
  // narrow its last character (a tab may reach its stop one pixel on).
  if (x - origin >= width_ && runs_.Count() > 0) {
    const TextRun& last = runs_.GetVisualRun(runs_.Count() - 1);
    // The right side of a run is its end in text order at an even level, but its start at an odd
    // one.
    const int32_t index = last.Level() % 2 == 0 ? last.start + last.length : last.start;
    if (at_run_start != nullptr) *at_run_start = index == last.start;
    return index;
  }
  int32_t sum = 0;
  for (int32_t v = 0; v < runs_.Count(); ++v) {
    const TextRun& run = runs_.GetVisualRun(v);
    // A run of no width, such as a soft hyphen, can't satisfy this test and is passed over.
    if (sum <= offset && offset < sum + run.Width()) {
      const int32_t index = HitTestRun(offset - sum, run, text, view);
      if (at_run_start != nullptr) *at_run_start = index == run.start;
      return index;
    }
    sum += run.Width();
  }
  return length;
}

int32_t WidgetText::GetCaretX(const PixelRect& rect, int32_t index, bool affinity) {
  (void)Measure();
  TextDrawingView* view = owner_ != nullptr ? owner_->GetTextView() : nullptr;
  if (view == nullptr) return 0;
  ApplyFont(view);
  int32_t origin = 0, used = 0;
  GetTextOrigin(rect, &origin, &used);
  int32_t x = origin;
  bool found = false;
  int32_t answer = origin;
  for (int32_t v = 0; v < runs_.Count(); ++v) {
    const TextRun& run = runs_.GetVisualRun(v);
    const bool last = v == runs_.Count() - 1;
    // An index where two runs meet belongs to both, and affinity picks one. For runs 0 to 3 and 3
    // to 6 shown in that order, index 3 without affinity gives the end of the first, and with it
    // the start of the second. The last visual run accepts its end either way, or the caret after
    // the text would find no run.
    if (run.length > 0 && run.start - (affinity ? 1 : 0) <= index &&
        index < run.End() + ((!affinity || last) ? 1 : 0)) {
      answer = x + GetRunCaretOffset(index, run, text_.CStr(), view);
      found = true;
      // A match on the lowest index accepted is kept as a fallback, because a run further right
      // may hold the same index as a better match.
      if (index > run.start - (affinity ? 1 : 0)) return answer;
    }
    x += run.Width();
  }
  return found ? answer : origin;
}

void WidgetText::Paint(const PixelRect& rect, TextDrawingView* view, uint32_t colour, int32_t caret,
                       bool no_scroll, bool underline_all, int32_t scroll, bool affinity) {
  WidgetTextFont font;
  if (owner_ == nullptr || view == nullptr || !owner_->GetTextFont(&font)) return;
  if (no_scroll) scroll = 0;
  (void)Measure();
  ApplyFont(view);
  int32_t line_height = line_height_;
  TextFontMetrics metrics;
  if (line_height == 0 && view->GetDefaultFontMetrics(&metrics))
    line_height = view->ScaleToDoc(LineHeightOf(metrics));
  const bool focused = owner_->HasTextFocus();
  RunPaintColours colours{colour, owner_->GetUiColour(focused ? 13 : 14),
                          owner_->GetUiColour(focused ? 6 : 7)};
  // ExtendSelection() can move one end past the other, so the two are sorted here.
  int32_t selection_start = std::min(selection_start_, selection_end_);
  int32_t selection_end = std::max(selection_start_, selection_end_);
  ImeComposition* ime = composition_ != nullptr ? composition_->composition : nullptr;
  // While a composition has a target clause, that clause is highlighted in place of the selection.
  if (composition_ != nullptr && composition_->clause_start != composition_->clause_end) {
    selection_start = composition_->clause_start;
    selection_end = composition_->clause_end;
  }
  int32_t origin = 0, used = 0;
  GetTextOrigin(rect, &origin, &used);
  const int32_t y = rect.y + rect.height / 2 - line_height / 2;
  const bool clip = owner_->ClipsText();
  if (clip) view->BeginClipping(rect);
  // The clip is set before the shift, so it stays on the widget's rect while the text scrolls
  // beneath it. The opposite shift at the end must be reached for later drawing to land in place.
  view->Translate(-scroll, 0);
  int32_t underline_start = 0, underline_end = 0;
  if (ime != nullptr && ime->underline) {
    underline_start = composition_->start;
    underline_end = composition_->end;
  }
  const bool show_caret = ime == nullptr || ime->show_caret;
  int32_t x = origin;
  for (int32_t v = 0; v < runs_.Count(); ++v) {
    const TextRun& run = runs_.GetVisualRun(v);
    view->SetFont(run.FontNumber(), font.size, font.weight, font.italic ? 2 : 1);
    PaintTextRun(view, x, y, selection_start, selection_end, underline_start, underline_end,
                 text_.CStr(), run, colours, line_height);
    x += run.Width();
  }
  view->SetColor(colour);
  if (underline_all) view->FillRect(PixelRect{origin, y + line_height - 1, width_, 1});
  if (clip) view->EndClipping();
  // The caret is drawn after the clip has ended but still within the scroll shift, and only when
  // nothing is highlighted. GetCaretX() sets the widget's font again, as the run loop left another
  // in the view.
  if (selection_start >= selection_end && caret >= 0 && show_caret) {
    const int32_t caret_x = GetCaretX(rect, caret, affinity);
    view->FillRect(
        PixelRect{caret_x, y + 1, (flags_ & FLAG_WIDE_CARET) != 0 ? 3 : 1, line_height - 1});
  }
  view->Translate(scroll, 0);
}

// A reversed range is not swapped: start 4 and end 2 become 4 and 4, which clears the selection.
// The length of the text is returned, not that of the selection.
int32_t WidgetText::SetSelection(int32_t start, int32_t end) {
  const int32_t length = text_.Length();
  if (start < 0) start = 0;
  if (end > length) end = length;
  if (start > length) start = length;
  if (end < start) end = start;
  if (start == end) {
    ClearSelection();
  } else {
    selection_start_ = start;
    selection_end_ = end;
  }
  return length;
}

void WidgetText::ExtendSelection(int32_t caret, int32_t delta) {
  (void)Measure();
  if (selection_start_ == selection_end_) ClearSelection();
  const int32_t moved = caret + delta;
  // The end at which the caret stands is the one that moves. With 3 to 5 selected, caret 5 and
  // delta 2 give 3 to 7.
  if (selection_start_ != -1 && caret == selection_start_) {
    selection_start_ = moved;
  } else if (selection_start_ != -1 && caret == selection_end_) {
    selection_end_ = moved;
  }
  if (selection_start_ == selection_end_) {
    selection_start_ = delta < 0 ? moved : caret;
    selection_end_ = delta < 0 ? caret : moved;
  }
}

// Each is a no-op when nothing changes, so that a widget may hand its
// composition over at every paint without a masked text laid out again.
void WidgetText::SetComposition(ImeComposition* composition) {
  CompositionHighlight* shared = CompositionHighlight::Shared();
  // The highlight is one shared object that another widget may have filled, so equal values count
  // as no change only if this widget already points to it.
  if (composition_ == shared && shared->composition == composition) return;
  composition_ = shared;
  composition_->composition = composition;
  MarkStaleIfMasked();
}

void WidgetText::SetCompositionRange(int32_t start, int32_t length) {
  CompositionHighlight* shared = CompositionHighlight::Shared();
  if (composition_ == shared && shared->start == start && shared->end == start + length) return;
  composition_ = shared;
  composition_->start = start;
  // The end is exclusive, and Paint() underlines the range only when the composition asks for it.
  composition_->end = start + length;
  MarkStaleIfMasked();
}

void WidgetText::SetTargetClauseRange(int32_t start, int32_t length) {
  CompositionHighlight* shared = CompositionHighlight::Shared();
  if (composition_ == shared && shared->clause_start == start &&
      shared->clause_end == start + length)
    return;
  composition_ = shared;
  composition_->clause_start = start;
  composition_->clause_end = start + length;
  MarkStaleIfMasked();
}

void WidgetText::ClearComposition() {
  if (composition_ == nullptr) return;
  // Only this widget's pointer is dropped. The shared object keeps its values for any other widget
  // that points to it.
  composition_ = nullptr;
  MarkStaleIfMasked();
}
