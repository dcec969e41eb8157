// Byte-coded edits on a single-line field with a random maximum length,
// mask, allowed set and password mode: typing, caret moves and ranges,
// deletions, cut and paste on an in-memory clipboard, undo, redo, hex
// conversion, clearing, input actions with Alt codes and input-method
// compositions started, updated, committed and cancelled. After each step
// the caret and the selection lie in the text, the text is within its
// maximum, the mask's template holds and the undo history keeps within its
// budget.
#include <cstdint>
#include <string>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/modules/module_slots.h"
#include "core/prefs/input/input_command.h"
#include "core/widgets/base/widgets_module.h"
#include "core/widgets/edit/edit_widget.h"
#include "core/widgets/testing/widget_text_doubles.h"
#include "core/widgets/text/ime_composition.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Bytes;

const char16_t kAlphabet[] = u"ab1F0 \r\n9W.:";
const char16_t* const kMasks[] = {u"", u"  :  ", u"(   ) -", u" "};
const int32_t kActions[] = {19, 21, 32, 33, 34, 36, 37, 38, 39, 40, 41, 42, 63, 64,
                            71, 72, 73, 74, 79, 80, 87, 88, 89, 90, 108, 110};
const char16_t* const kTexts[] = {u"", u"x", u"hello world", u"12:34", u"line\r\nnext", u"1F600", u"41"};

// Measures as the test double does and checks that no count runs past the
// text it is given.
class CheckingMeasure : public FixedAdvanceMeasure {
 public:
  int32_t MeasureText(const uni_char* text, int32_t count) override {
    fuzz::Check(count >= 0 && static_cast<size_t>(count) <= std::char_traits<uni_char>::length(text));
    return FixedAdvanceMeasure::MeasureText(text, count);
  }
};

void CheckState(EditWidget& edit, int32_t max_length, const std::u16string& mask) {
  const int32_t length = edit.GetTextLength();
  fuzz::Check(edit.GetCaretPosition() >= 0 && edit.GetCaretPosition() <= length);
  int32_t start = 0, end = 0;
  edit.GetSelection(&start, &end);
  fuzz::Check(start >= 0 && start <= end && end <= length);
  if (mask.empty()) {
    fuzz::Check(length <= max_length);
  } else if (length == static_cast<int32_t>(mask.size())) {
    for (size_t i = 0; i < mask.size(); ++i) fuzz::Check(mask[i] == u' ' || edit.Text()[i] == mask[i]);
  } else {
    fuzz::Check(length == 0);  // only Clear leaves a masked field other than the template's length
  }
  fuzz::Check(edit.History().TotalCost() <= UndoHistory::COST_LIMIT);
  fuzz::Check(edit.GetHorizontalScroll() >= 0);
  if (edit.IsComposing()) {
    fuzz::Check(edit.GetCompositionAnchor() >= 0 && edit.GetCompositionAnchor() <= length);
  }
}

void Run(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  MemoryClipboard clipboard;
  CheckingMeasure measure;
  WidgetsModule::Current()->SetClipboard(&clipboard);
  WidgetsModule::Current()->SetTextMeasure(&measure);
  Own<EditWidget> edit;
  if (EditWidget::Create(&edit).IsError()) return;
  // Narrow enough that longer texts scroll sideways.
  edit->SetRect(PixelRect{0, 0, 60, 20}, false);
  const int32_t max_length = in.Pick(40);
  edit->SetMaxLength(max_length);
  const std::u16string mask = kMasks[in.Pick(4)];
  if (in.Pick(2) == 1) fuzz::Check(edit->SetAllowedCharacters("0123456789abcdefABCDEF").IsOk());
  edit->SetPasswordMode(in.Pick(4) == 0);
  if (!mask.empty()) fuzz::Check(edit->SetMask(mask.c_str()).IsOk());
  ImeComposition ime;
  ime.Init();

  for (int step = 0; step < 200 && !in.Done(); ++step) {
    Status status = STATUS_OK;
    switch (in.Pick(16)) {
      case 0:
      case 1: {
        const uni_char typed[2] = {kAlphabet[in.Pick(sizeof(kAlphabet) / 2 - 1)], 0};
        status = edit->InsertText(typed, false);
        break;
      }
      case 2:
        status = edit->InsertText(kTexts[in.Pick(7)], true);
        break;
      case 3:
        edit->SetCaretPosition(in.Pick(48) - 4);
        break;
      case 4: {
        const int end = in.Pick(48) - 4;
        const int start = in.Pick(48) - 4;
        edit->SetSelection(start, end);
        break;
      }
      case 5:
        status = edit->DeleteCharacters(-1, 1 + in.Pick(3));
        break;
      case 6:
        status = edit->DeleteCharacters(1, 1 + in.Pick(3));
        break;
      case 7:
        status = in.Pick(2) == 0 ? edit->CutSelection() : edit->CopySelection();
        break;
      case 8:
        status = edit->Paste();
        break;
      case 9:
        status = in.Pick(2) == 0 ? edit->Undo(false) : edit->Redo();
        break;
      case 10:
        status = edit->ConvertHexBeforeCaret();
        break;
      case 11:
        status = edit->ClearText();
        break;
      case 13: {
        InputCommand action(kActions[in.Pick(sizeof(kActions) / sizeof(kActions[0]))], 0);
        edit->HandleInputAction(&action);
        break;
      }
      case 14: {
        // Alt and up to eight digits, then a typed key.
        InputCommand alt(152, 0xE02A);
        edit->HandleInputAction(&alt);
        for (int digits = in.Pick(9); digits > 0; --digits) {
          InputCommand digit(152, u'0' + in.Pick(10), 4);
          edit->HandleInputAction(&digit);
        }
        InputCommand typed(154, kAlphabet[in.Pick(sizeof(kAlphabet) / 2 - 1)]);
        edit->HandleInputAction(&typed);
        break;
      }
      case 15:
        switch (in.Pick(4)) {
          case 0:
            edit->StartComposition(&ime, in.Pick(3));
            break;
          case 1: {
            const char16_t* text = kTexts[in.Pick(7)];
            status = ime.SetText(text, static_cast<int32_t>(std::char_traits<char16_t>::length(text)));
            ime.SetCaret(in.Pick(14) - 2);
            const int length = in.Pick(14) - 2;
            const int start = in.Pick(14) - 2;
            ime.SetTargetClause(start, length);
            edit->UpdateComposition();
            break;
          }
          case 2:
            edit->CommitComposition();
            break;
          case 3:
            edit->CancelComposition(in.Pick(2) == 0);
            break;
        }
        break;
      case 12: {
        const char16_t* text = kTexts[in.Pick(7)];
        if (mask.empty() && static_cast<int32_t>(std::char_traits<char16_t>::length(text)) > max_length) break;
        status = edit->ReplaceText(text, in.Pick(2) == 0);
        break;
      }
    }
    fuzz::Check(status.IsOk() || status == STATUS_ERROR);
    CheckState(*edit, max_length, mask);
  }
  edit.reset();
  WidgetsModule::Current()->SetTextMeasure(nullptr);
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
    g_core.DestroyModules();
  }
  Core::Delete();
  return 0;
}
