// The property value parser over arbitrary text: a value under a property
// the input picks, and the same text as a style attribute, in quirks and in
// standards mode. Every declaration made writes back as text that parses
// under its own property to an equal declaration (or, where equality does
// not hold by kind or by the two-decimal rounding of numbers, to one that
// writes the same text); nothing is left in counted memory afterwards.
#include <cstdint>
#include <string>

#include "core/base/console/console_module.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/time/core_clock.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/names/css_names.h"
#include "core/style/values/css_serialize.h"
#include "core/style/values/style_declaration_target.h"
#include "core/url/service/url_module.h"
#include "fuzz/fuzz_support.h"

namespace {

std::u16string ValueText(const StyleDecl* decl) {
  TextBuffer buffer;
  fuzz::Check(RecoveryFrame::Run([&] { SerializeDeclarationValue(&buffer, decl, false); }).IsOk());
  return std::u16string(buffer.CStr(), buffer.Length());
}

// What a declaration's text cannot carry back: a border side colour the
// value did not give.
bool WritesBack(const StyleDecl* decl) {
  return !(decl->GetKind() == STYLE_DECL_LONG && decl->GetValue() == 0x5000000);
}

void CheckWritesBack(const StyleDeclList* list, const UrlHandle& base) {
  for (const StyleDecl* decl = list->FirstDecl(); decl; decl = decl->NextDecl()) {
    if (!WritesBack(decl)) continue;
    const std::u16string text = ValueText(decl);
    Status status = STATUS_OK;
    MarkupDocState quirks;
    StyleDeclList* again =
        CssParsePropertyValueList(decl->PropertyId(), text, base, &quirks, &status);
    fuzz::Check(status.IsOk() && again && again->FirstDecl());
    const StyleDecl* same = nullptr;
    for (const StyleDecl* d = again->FirstDecl(); d; d = d->NextDecl()) {
      if (d->PropertyId() == decl->PropertyId()) same = d;
    }
    fuzz::Check(same != nullptr);
    fuzz::Check(same->Equals(decl) || ValueText(same) == text);
    again->Release();
  }
}

void Run(const uint8_t* data, size_t size, const UrlHandle& base) {
  const std::u16string text = fuzz::SeamTestText(data, size);
  const int32_t property = (data[1] | data[2] << 8) % (CSS_PROPERTY_COUNT + 2) - 1;
  for (bool standards : {false, true}) {
    MarkupDocState state;
    state.SetStandardsMode(standards);
    Status status = STATUS_OK;
    StyleDeclList* value = CssParsePropertyValueList(property, text, base, &state, &status);
    if (value) {
      CheckWritesBack(value, base);
      value->Release();
    }
    StyleDeclList* attribute = CssParseStyleAttributeList(text, base, &state, &status);
    if (attribute) {
      CheckWritesBack(attribute, base);
      attribute->Release();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  static ManualClock clock(0, 1.6e12);
  SetCoreClock(&clock);
  fuzz::Check(Core::Create().IsOk());
  {
    ConsoleModule console;
    UrlModule urls;
    fuzz::Check(g_core.InstallModule(ConsoleModule::SLOT, &console).IsOk());
    fuzz::Check(g_core.InstallModule(UrlModule::SLOT, &urls).IsOk());
    fuzz::Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
    {
      UrlHandle base;
      fuzz::Check(
          UrlModule::Current()->Facade()->GetUrlNarrow(&base, "http://example.com/css/").IsOk());
      Run(data, size, base);
    }
    g_core.DestroyModules();
  }
  Core::Delete();
  SetCoreClock(nullptr);
  return 0;
}
