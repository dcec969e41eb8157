// Arbitrary text parsed into a style sheet: the text of its rules read as
// a sheet again writes the same rules (a plain 0 of a box shorthand reads
// back as 0px); the type index keeps every style rule of a type inside its
// stretch, and keeps doing so while rules are inserted (as text, at places
// and into @media rules the input picks) and deleted and replaced by text;
// a failed replacement changes nothing; walked backward a stretch gives the
// same rules.
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/time/core_clock.h"
#include "core/doctree/document/markup_module.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/module/style_module.h"
#include "core/style/names/css_names.h"
#include "core/style/names/css_token_codes.h"
#include "core/style/parser/css_parse.h"
#include "core/style/parser/style_source_buffer.h"
#include "core/style/selectors/style_selector.h"
#include "core/style/sheets/style_sheet.h"
#include "core/style/tests/values/round_trip_support.h"
#include "fuzz/fuzz_support.h"

namespace {

std::u16string RuleTexts(const StyleSheet& sheet) {
  std::u16string all;
  for (const CssRule* rule = sheet.FirstRule(); rule; rule = rule->NextRule()) {
    TextBuffer text;
    fuzz::Check(rule->GetCssText(&sheet, &text).IsOk());
    all += text.CStr();
    all += u"\n";
  }
  return all;
}

int32_t PairOf(const StyleSelector* selector) {
  const int32_t index = selector->Subject()->Type() - StyleSheet::ANY_ELEMENT;
  return index < 0 || index >= StyleSheet::TYPE_PAIRS ? 1 : index;
}

// Every style rule of a pair (and every universal rule, for a pair that
// has a stretch) lies in the pair's stretch.
void CheckIndex(const StyleSheet& sheet) {
  std::vector<const CssRule*> stretch[StyleSheet::TYPE_PAIRS];
  for (int32_t pair = 0; pair < StyleSheet::TYPE_PAIRS; ++pair) {
    fuzz::Check((sheet.PairFirst(pair) == nullptr) == (sheet.PairLast(pair) == nullptr));
    StyleRuleIterator rules(sheet.PairFirst(pair), sheet.PairLast(pair), CSS_RULE_STYLE,
                            CSS_MEDIA_ALL, nullptr);
    while (const CssRule* rule = rules.Next()) stretch[pair].push_back(rule);
    // Backward the same rules come in the other order, under any mask.
    for (int32_t mask : {CSS_MEDIA_ALL, CSS_MEDIA_SCREEN}) {
      std::vector<const CssRule*> forward;
      StyleRuleIterator ahead(sheet.PairFirst(pair), sheet.PairLast(pair), CSS_RULE_STYLE, mask,
                              nullptr);
      while (const CssRule* rule = ahead.Next()) forward.push_back(rule);
      std::vector<const CssRule*> back;
      StyleRuleIterator behind(sheet.PairFirst(pair), sheet.PairLast(pair), CSS_RULE_STYLE, mask,
                               nullptr, true);
      while (const CssRule* rule = behind.Next()) back.insert(back.begin(), rule);
      fuzz::Check(forward == back);
    }
  }
  auto holds = [&](int32_t pair, const CssRule* rule) {
    for (const CssRule* r : stretch[pair]) {
      if (r == rule) return true;
    }
    return false;
  };
  StyleRuleIterator all(sheet.FirstRule(), sheet.LastRule(), CSS_RULE_STYLE, CSS_MEDIA_ALL,
                        nullptr);
  while (const CssRule* rule = all.Next()) {
    const auto* style = static_cast<const CssStyleRule*>(rule);
    for (const StyleSelector* s = style->FirstSelector(); s; s = CssStyleRule::NextSelector(s)) {
      const int32_t pair = PairOf(s);
      fuzz::Check(holds(pair, rule));
      if (pair != 0) continue;
      for (int32_t other = 1; other < StyleSheet::TYPE_PAIRS; ++other) {
        if (sheet.PairFirst(other)) fuzz::Check(holds(other, rule));
      }
    }
  }
}

void Run(const uint8_t* data, size_t size) {
  const std::u16string text = fuzz::Utf16FromBytes(data, size, 1, data[0] & 1);
  StyleSheet sheet(nullptr, false);
  const CssTextPiece whole{text.data(), static_cast<int32_t>(text.size())};
  if (CssParseStyleSheet(&sheet, UrlHandle(), nullptr, &whole, 1) == STATUS_NO_MEMORY) return;
  CheckIndex(sheet);
  const std::u16string written = RuleTexts(sheet);
  StyleSheet again(nullptr, false);
  // A selector may start with a byte-order mark, which the start of a
  // sheet drops; after a line feed it reads as written.
  const std::u16string reread = u"\n" + written;
  const CssTextPiece rewritten{reread.data(), static_cast<int32_t>(reread.size())};
  fuzz::Check(CssParseStyleSheet(&again, UrlHandle(), nullptr, &rewritten, 1) != STATUS_NO_MEMORY);
  fuzz::Check(ZeroAsPx(RuleTexts(again)) == ZeroAsPx(written));

  // Inserts and deletes the input picks, from its own rules' texts.
  std::vector<std::u16string> texts;
  for (const CssRule* rule = sheet.FirstRule(); rule; rule = rule->NextRule()) {
    TextBuffer one;
    fuzz::Check(rule->GetCssText(&sheet, &one).IsOk());
    texts.push_back(one.CStr());
  }
  texts.push_back(u"* { display: block }");
  texts.push_back(u"p > em { display: none }");
  for (size_t i = 1; i < size && i < 24; ++i) {
    const uint8_t pick = data[i];
    const int32_t count = sheet.RuleCount();
    if ((pick & 3) == 3 && count > 0) {
      // A replacement that fails changes nothing.
      const std::u16string before = RuleTexts(sheet);
      const std::u16string& rule = texts[(pick >> 2) % texts.size()];
      const Status status =
          sheet.RuleAt((pick >> 4) % count)
              ->SetCssText(nullptr, &sheet, rule.data(), static_cast<int32_t>(rule.size()));
      if (!status.IsOk()) fuzz::Check(RuleTexts(sheet) == before);
    } else if (pick & 1) {
      if (count > 0) sheet.RemoveRuleAt(pick % count);
    } else {
      const std::u16string& rule = texts[pick % texts.size()];
      CssRule* before = count > 0 ? sheet.RuleAt((pick >> 1) % (count + 1)) : nullptr;
      if (before && before->GetKind() == CSS_RULE_MEDIA && (pick & 2)) {
        auto* media = static_cast<CssMediaRule*>(before);
        const Status status =
            media->InsertChildAt(nullptr, &sheet, rule.data(), static_cast<int32_t>(rule.size()),
                                 (pick >> 3) % (media->ChildCount() + 1));
        fuzz::Check(status != STATUS_ERROR);
        if (pick & 4) media->DeleteChildAt(&sheet, 0);
      } else {
        const Status status =
            CssParseText(&sheet, UrlHandle(), nullptr, CssRule::Handle(before), nullptr, false,
                         CSS_START_RULE, rule.data(), static_cast<int32_t>(rule.size()));
        fuzz::Check(status != STATUS_ERROR);
      }
    }
    CheckIndex(sheet);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static ManualClock clock(0, 1.6e12);
  SetCoreClock(&clock);
  fuzz::Check(Core::Create().IsOk());
  {
    MarkupModule markup;
    StyleModule style;
    fuzz::Check(g_core.InstallModule(MarkupModule::SLOT, &markup).IsOk());
    fuzz::Check(g_core.InstallModule(StyleModule::SLOT, &style).IsOk());
    fuzz::Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
    FontFaceRegistryDouble faces;
    faces.Install();
    Run(data, size);
    g_core.DestroyModules();
  }
  Core::Delete();
  SetCoreClock(nullptr);
  return 0;
}
