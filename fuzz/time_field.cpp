// Byte-coded keys and actions into a time field at every precision with
// random limits and steps: typed digits at random caret places, Up and
// Down, arrow clicks, values and texts set, precision changes, commits.
// After each step the field's text fits its mask (or is empty), and a time
// the field answers is a valid time of day that keeps within consistent
// limits after a step.
#include <cstdint>
#include <string>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/modules/module_slots.h"
#include "core/prefs/input/input_command.h"
#include "core/prefs/input/input_key_names.h"
#include "core/widgets/base/widgets_module.h"
#include "core/widgets/buttons/button_widget.h"
#include "core/widgets/dates/time_field_widget.h"
#include "core/widgets/edit/edit_widget.h"
#include "core/widgets/fields/spinner_widget.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Bytes;

const char16_t* const kTexts[] = {u"00:00",    u"23:59",        u"12:34:56", u"08:00:00.5", u"12:00:00.789",
                                  u"24:00",    u"12:3",         u"",         u"09:15:30.25", u"23:59:59.999",
                                  u"7:00",     u"12:00:00.123456789"};
const double kSteps[] = {0, 1, 10, 500, 1000, 30000, 60000, 900000, 3600000, 5400000, 86400000, 1.5};

TimeValue RandomTime(Bytes& in) {
  TimeValue t;
  t.hour = static_cast<uint8_t>(in.Pick(24));
  t.minute = static_cast<int8_t>(in.Pick(60));
  if (in.Pick(2) == 1) {
    t.second = static_cast<int8_t>(in.Pick(60));
    if (in.Pick(2) == 1) t.SetFraction(in.Pick(1000), 3);
  }
  return t;
}

void CheckState(TimeFieldWidget& field, bool stepped, bool has_min, const TimeValue& min, bool has_max,
                const TimeValue& max) {
  const uni_char* text = field.GetEdit()->Text();
  const std::u16string shown = text != nullptr ? text : u"";
  const std::u16string mask = TimeFieldWidget::MaskOf(field.GetPrecision());
  if (!shown.empty()) {
    fuzz::Check(shown.size() == mask.size());
    for (size_t i = 0; i < mask.size(); ++i) {
      fuzz::Check(mask[i] == u' ' ? (shown[i] == u' ' || (shown[i] >= u'0' && shown[i] <= u'9')) : shown[i] == mask[i]);
    }
  }
  TimeValue t;
  if (!field.GetTime(&t)) return;
  fuzz::Check(t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second < 60);
  fuzz::Check(t.ToSeconds() >= 0 && t.ToSeconds() < 86400);
  // A step from a time keeps the value within consistent limits.
  if (stepped && has_min && has_max && !TimeIsAfter(min, max)) {
    fuzz::Check(t.ToSeconds() + 0.0005 >= min.ToSeconds() && t.ToSeconds() <= max.ToSeconds() + 0.0005);
  }
}

void Run(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  Own<TimeFieldWidget> field;
  if (TimeFieldWidget::Create(&field).IsError()) return;
  fuzz::Check(field->SetPrecision(in.Pick(TimeFieldWidget::LEVEL_COUNT)).IsOk());
  bool has_min = false, has_max = false;
  TimeValue min, max;
  for (int step = 0; step < 200 && !in.Done(); ++step) {
    bool stepped = false;
    switch (in.Pick(11)) {
      case 0:
      case 1: {
        field->GetEdit()->SetCaretPosition(in.Pick(20));
        InputCommand typed(154, u'0' + in.Pick(11));
        field->GetEdit()->HandleInputAction(&typed);
        break;
      }
      case 2:
      case 3: {
        // Checked only from a time inside the limits: a failed step keeps
        // a page's value outside them as it was.
        TimeValue before;
        stepped = field->GetTime(&before) && has_min && has_max && !TimeIsBefore(before, min) &&
                  !TimeIsAfter(before, max);
        field->GetEdit()->SetCaretPosition(in.Pick(20));
        InputCommand key(154, static_cast<int32_t>(in.Pick(2) == 0 ? INPUT_KEY_UP : INPUT_KEY_DOWN));
        fuzz::Check(field->HandleInputAction(&key));
        break;
      }
      case 4:
        (in.Pick(2) == 0 ? field->GetSpinner()->GetUpButton() : field->GetSpinner()->GetDownButton())->Click(false);
        break;
      case 5:
        fuzz::Check(field->SetValue(RandomTime(in)).IsOk());
        break;
      case 6: {
        const Status status = field->SetText(kTexts[in.Pick(sizeof(kTexts) / sizeof(kTexts[0]))]);
        fuzz::Check(status.IsOk() || status == STATUS_ERROR);
        break;
      }
      case 7:
        fuzz::Check(field->SetPrecision(in.Pick(TimeFieldWidget::LEVEL_COUNT)).IsOk());
        break;
      case 8:
        has_min = in.Pick(3) != 0;
        min = RandomTime(in);
        field->SetMinimum(has_min, min);
        has_max = in.Pick(3) != 0;
        max = RandomTime(in);
        field->SetMaximum(has_max, max);
        break;
      case 9: {
        const double step = kSteps[in.Pick(sizeof(kSteps) / sizeof(kSteps[0]))];
        const TimeValue base = RandomTime(in);
        field->SetStep(in.Pick(3) != 0, base, step);
        break;
      }
      default:
        field->GetEdit()->OnFocusChanged(false, 1);
        field->SetReadOnly(in.Pick(4) == 0);
        break;
    }
    CheckState(*field, stepped, has_min, min, has_max, max);
  }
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
