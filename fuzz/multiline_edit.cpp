// Byte-coded edits on a multi-line field: insertions with CR, LF, CR LF,
// tabs and soft hyphens, deletions, selections, caret moves and input
// actions, undo and redo, cut and paste, width and wrap changes. Each
// insertion or deletion is checked against a plain string; after every
// step the text reads back as its blocks joined by CR LF, offsets
// round-trip, blocks lie one below the other, caret and selection lie in
// the text and the undo history keeps within its budget.
#include <cstdint>
#include <string>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/modules/module_slots.h"
#include "core/prefs/input/input_command.h"
#include "core/widgets/base/widgets_module.h"
#include "core/widgets/multiline/multiline_edit_widget.h"
#include "core/widgets/testing/recording_text_view.h"
#include "core/widgets/testing/widget_text_doubles.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Bytes;

// Hands out the same recording view whichever widget view asks. It is installed as the global
// source, so it has to stay alive until `Run` installs null again.
class OneTextView : public TextViewSource {
 public:
  TextDrawingView* GetTextView(WidgetView*) override { return &view; }
  RecordingTextView view;
};

const char16_t* const kTexts[] = {u"a", u" ", u"\r", u"\n", u"\r\n", u"\t", u"\u00ad", u"word ", u"W\nW\rW\r\n",
                                  u"\u05d0\u05d1 12", u"\n\n", u"long unbreakable_word_here"};
const int32_t kActions[] = {19, 21, 32, 33, 34, 36, 38, 39, 40, 41, 42, 59, 60, 63, 64, 65, 66, 71, 72, 73, 74,
                            75, 76, 77, 78, 79, 80, 81, 82, 87, 88, 89, 90, 91, 92, 108, 110, 113, 114};

// Predicts how the model stores inserted text: a CR, an LF or a CR LF each become one CR LF, and
// other characters pass unchanged. A CR directly before an LF is skipped because the LF then
// writes the pair. u"W\nW\rW\r\n" thus grows from 7 to 9 characters.
std::u16string Normalised(const std::u16string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    out += (text[i] == u'\r' || text[i] == u'\n') ? std::u16string(u"\r\n") : std::u16string(1, text[i]);
  }
  return out;
}

// Sizes the buffer by the model's own length and demands that the copy fills exactly that many
// characters, so the length and the copied text are checked against each other on each read.
std::u16string Read(MultilineTextModel& model) {
  std::u16string out(static_cast<size_t>(model.GetTextLength(false)), u'?');
  fuzz::Check(model.CopyText(out.data(), static_cast<int32_t>(out.size()), 0, false) ==
              static_cast<int32_t>(out.size()));
  return out;
}

// Walks the blocks once, rebuilding the text and the running top edge, then compares both with
// what the model reports. It only reads, so it can follow any kind of step.
void CheckState(MultilineTextModel& model) {
  std::u16string joined;
  int32_t top = 0;
  for (TextBlock* block = model.FirstBlock(); block != nullptr; block = block->NextBlock()) {
    // A line break exists only as the border between two blocks; a CR or LF inside one would make
    // the joined text ambiguous.
    for (int32_t i = 0; i < block->Length(); ++i) fuzz::Check(block->Chars()[i] != u'\r' && block->Chars()[i] != u'\n');
    fuzz::Check(block->Top() == top);
    fuzz::Check(block->height == block->LineCount() * model.GetLineHeight());
    top = block->Bottom();
    joined += block->Chars();
    // Only borders between blocks add a break, so n blocks give n - 1 pairs and a single block
    // reads back with none.
    if (block->NextBlock() != nullptr) joined += u"\r\n";
  }
  const std::u16string text = Read(model);
  fuzz::Check(text == joined);
  fuzz::Check(model.ContentHeight() >= top);
  const int32_t length = static_cast<int32_t>(text.size());
  const int32_t caret = model.CaretOffset();
  fuzz::Check(caret >= 0 && caret <= length);
  // The caret is the offset taken to an internal position and back, which also covers a caret at
  // the very start or end of the text.
  fuzz::Check(model.ToTextOffset(model.FromTextOffset(caret)) == caret);
  int32_t start = 0, end = 0;
  model.GetSelectionOffsets(&start, &end);
  fuzz::Check(start >= 0 && start <= end && end <= length);
  fuzz::Check(model.History().TotalCost() <= UndoHistory::COST_LIMIT);
}

void Run(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  MemoryClipboard clipboard;
  OneTextView text_view;
  WidgetsModule::Current()->SetClipboard(&clipboard);
  TextViewSource::Install(&text_view);
  Own<MultilineEditWidget> field;
  if (MultilineEditWidget::Create(&field).IsError()) return;
  RecordingWidgetView view;
  field->SetDocumentView(&view);
  field->SetFont(nullptr, 10 + in.Pick(10), false, 4, 0, 0);
  field->SetRect(PixelRect{0, 0, 40 + in.Pick(200), 30 + in.Pick(100)}, false);
  field->OnResized(field->GetWidth(), field->GetHeight());
  fuzz::Check(field->SetText(u"").IsOk());
  MultilineTextModel& model = *field->Model();
  for (int step = 0; step < 200 && !in.Done(); ++step) {
    switch (in.Pick(10)) {
      case 0:
      case 1: {
        const std::u16string text = kTexts[in.Pick(sizeof(kTexts) / sizeof(kTexts[0]))];
        std::u16string expected = Read(model);
        // Without a selection `start` equals `end` and the replace below is a plain insertion at
        // the caret. With one, the selected text goes: "abcd" with 1 to 3 selected and "\n"
        // inserted must read "a\r\nd", with the caret at 1 + 2 = 3.
        int32_t start = model.CaretOffset(), end = start;
        if (model.HasSelection()) model.GetSelectionOffsets(&start, &end);
        expected.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), Normalised(text));
        // Both flags are drawn in statements of their own. As arguments of one call their order
        // would be unspecified, and the same input could take different paths under different
        // compilers.
        const bool no_merge = in.Pick(2) == 0;
        const bool record_undo = in.Pick(2) == 0;
        fuzz::Check(
            model.InsertText(text.c_str(), static_cast<int32_t>(text.size()), record_undo, no_merge)
                .IsOk());
        fuzz::Check(Read(model) == expected);
        fuzz::Check(model.CaretOffset() == start + static_cast<int32_t>(Normalised(text).size()));
        break;
      }
      case 2: {
        std::u16string expected = Read(model);
        int32_t start = 0, end = 0;
        // The offsets must be taken before the deletion. An empty range erases nothing from
        // `expected`, so the model must then leave its text alone too.
        model.GetSelectionOffsets(&start, &end);
        expected.erase(static_cast<size_t>(start), static_cast<size_t>(end - start));
        fuzz::Check(model.DeleteSelection(in.Pick(2) == 0).IsOk());
        fuzz::Check(Read(model) == expected);
        break;
      }
      case 3: {
        // Drawn one per statement to fix the order. The ends are not sorted or limited to the
        // text, so `a` may lie after `b` and both may lie past the end; `CheckState` then demands
        // a selection that is ordered and inside the text.
        const int b = in.Pick(64);
        const int a = in.Pick(64);
        model.SetSelection(a, b, true);
        break;
      }
      case 4:
      case 5:
      case 6: {
        // No text is predicted for an input action, as its effect depends on the command; the
        // general checks after the step are what judge it.
        InputCommand action(kActions[in.Pick(sizeof(kActions) / sizeof(kActions[0]))], 0);
        field->HandleInputAction(&action);
        break;
      }
      case 7: {
        InputCommand typed(154, in.Pick(3) == 0 ? 0xE029 : u'a' + in.Pick(26));
        field->HandleInputAction(&typed);
        break;
      }
      case 8:
        field->SetRect(PixelRect{0, 0, 20 + in.Pick(300), 20 + in.Pick(100)}, false);
        field->OnResized(field->GetWidth(), field->GetHeight());
        break;
      case 9:
        if (in.Pick(2) == 0) {
          field->SetWrap(in.Pick(2) == 0);
        } else {
          field->SetScrollbarMode(in.Pick(3));
        }
        break;
    }
    CheckState(model);
  }
  // The field goes first, by hand: `view` is declared after it and would otherwise be destroyed
  // while the field still points to it. The text view and the clipboard are uninstalled only once
  // no field can ask for them.
  field.reset();
  TextViewSource::Install(nullptr);
  WidgetsModule::Current()->SetClipboard(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Check(Core::Create().IsOk());
  {
    WidgetsModule widgets;
    fuzz::Check(g_core.InstallModule(MODULE_SLOT_WIDGETS, &widgets).IsOk());
    fuzz::Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
    Run(data, size);
    // The core holds a pointer to `widgets`, a local of this block, so the modules are shut down
    // before the block ends and the core itself is deleted after it.
    g_core.DestroyModules();
  }
  Core::Delete();
  return 0;
}
