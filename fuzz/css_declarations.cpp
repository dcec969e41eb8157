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
#include "core/style/values/css_value_parser.h"
#include "core/style/values/style_declaration_target.h"
#include "core/url/service/url_module.h"
#include "fuzz/fuzz_support.h"

namespace {

std::u16string ValueText(const StyleDecl* decl) {
  TextBuffer buffer;
  fuzz::Check(RecoveryFrame::Run([&] { SerializeDeclarationValue(&buffer, decl, false); }).IsOk());
  return std::u16string(buffer.CStr(), buffer.Length());
}

std::string Narrow(const std::u16string& text) {
  std::string out;
  char hex[8];
  for (char16_t c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      std::snprintf(hex, sizeof hex, "<%04X>", static_cast<unsigned>(c));
      out += hex;
    }
  }
  return out;
}

// What a declaration's text cannot carry back: a border side colour the
// value did not give, and font numbers, which only the font registry names.
bool WritesBack(const StyleDecl* decl) {
  return !(decl->GetKind() == STYLE_DECL_LONG && decl->GetValue() == CSS_COLOR_NOT_GIVEN) &&
         decl->GetKind() != STYLE_DECL_SHORT_LIST;
}

void CheckWritesBack(const StyleDeclList* list, const UrlHandle& base, bool standards) {
  for (const StyleDecl* decl = list->FirstDecl(); decl; decl = decl->NextDecl()) {
    if (!WritesBack(decl)) continue;
    const std::u16string text = ValueText(decl);
    Status status = STATUS_OK;
    // Read back in the mode it was read in: quirks mode takes unitless
    // lengths that standards mode refuses.
    MarkupDocState mode;
    mode.SetStandardsMode(standards);
    StyleDeclList* again = CssParsePropertyValueList(decl->PropertyId(), text, base, &mode, &status);
    if (!(status.IsOk() && again && again->FirstDecl())) {
      std::fprintf(stderr, "property %d wrote \"%s\", which does not read back\n", decl->PropertyId(),
                   Narrow(text).c_str());
      fuzz::Check(false);
    }
    const StyleDecl* same = nullptr;
    for (const StyleDecl* d = again->FirstDecl(); d; d = d->NextDecl()) {
      if (d->PropertyId() == decl->PropertyId()) same = d;
    }
    fuzz::Check(same != nullptr);
    // The box shorthands keep a plain 0, which a longhand reads as 0px.
    const bool zero = decl->GetKind() == STYLE_DECL_NUMBER &&
                      same->GetKind() == STYLE_DECL_NUMBER && decl->GetNumber(0) == 0 &&
                      same->GetNumber(0) == 0 &&
                      decl->GetUnit(0) == static_cast<int32_t>(CSS_VALUE_NUMBER);
    if (!(zero || same->Equals(decl) || ValueText(same) == text)) {
      // Says what did not read back before the check stops the run.
      std::fprintf(stderr, "property %d wrote \"%s\", which reads back as \"%s\"\n",
                   decl->PropertyId(), Narrow(text).c_str(), Narrow(ValueText(same)).c_str());
    }
    fuzz::Check(zero || same->Equals(decl) || ValueText(same) == text);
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
      CheckWritesBack(value, base, standards);
      value->Release();
    }
    StyleDeclList* attribute = CssParseStyleAttributeList(text, base, &state, &status);
    if (attribute) {
      CheckWritesBack(attribute, base, standards);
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
