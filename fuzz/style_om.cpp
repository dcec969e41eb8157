// The style, rule, sheet and media-list objects driven by a script's worth
// of arbitrary calls: property values and priorities set and removed under
// ids the input picks, every shorthand read back, rules inserted and deleted
// through the sheet and through media rules, media lists changed. Every call
// answers a status and an error word that agree, counts agree with what a
// walk finds, a refused insert or delete leaves the count as it was, and
// nothing is left in counted memory afterwards.
#include <cstdint>
#include <map>
#include <string>

#include "core/base/console/console_module.h"
#include "core/base/memory/own.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/time/core_clock.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/style/declarations/style_decl.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/media/media_query_list.h"
#include "core/style/module/style_module.h"
#include "core/style/names/css_names.h"
#include "core/style/om/css_shorthands.h"
#include "core/style/om/style_decl_binding.h"
#include "core/style/om/style_object_host.h"
#include "core/style/om/style_sheet_bindings.h"
#include "core/style/sheets/style_sheet.h"
#include "core/url/resource/url_handle.h"
#include "core/url/service/url_module.h"
#include "fuzz/fuzz_support.h"

namespace {

// One element with an inline style, a sheet and a media list.
class Host : public StyleObjectHost {
 public:
  // list is a counted reference that has to be given back by hand; sheet and media are held in
  // Own.
  ~Host() override {
    if (list) list->Release();
  }
  MarkupDocState* DocState() noexcept override { return &state; }
  bool IsScriptingAllowed() noexcept override { return true; }
  bool InDocument(const MarkupNode*) noexcept override { return true; }
  const UrlHandle& BaseUrl(const MarkupNode*) noexcept override { return base; }
  StyleDecl* GetComputedDecl(MarkupNode*, int32_t, int32_t, bool) noexcept override {
    return nullptr;
  }
  int32_t LengthToPixels(MarkupNode*, const StyleDecl* decl, bool) noexcept override {
    return CssSaturatedPixels(decl->GetNumber(0));
  }
  StyleDeclList* GetStyleDeclarations(MarkupNode*) noexcept override { return list; }
  Status SetStyleDeclarations(MarkupNode*, StyleDeclList* made) noexcept override {
    // AddRef comes before Release: when made is the list already held, releasing first could drop
    // its last reference.
    made->AddRef();
    if (list) list->Release();
    list = made;
    return STATUS_OK;
  }
  void DropStyleSourceText(MarkupNode*) noexcept override {}
  Status ApplyPseudoClassChanges(MarkupNode*) noexcept override { return STATUS_OK; }
  StyleSheet* GetStyleSheet(MarkupNode*) noexcept override { return sheet.get(); }
  Status AdoptStyleSheet(MarkupNode*, Own<StyleSheet> made) noexcept override {
    sheet = std::move(made);
    return STATUS_OK;
  }
  void SetSheetModified(StyleSheet*) noexcept override {}
  void ReflowRoot(StyleSheet*) noexcept override {}
  Status GetResolvedHref(MarkupNode*, UniString*) noexcept override { return STATUS_OK; }
  const uni_char* GetHrefAttribute(MarkupNode*) noexcept override { return nullptr; }
  MediaQueryList* GetMediaQueryList(MarkupNode*) noexcept override { return media.get(); }
  Status SetMediaList(MarkupNode*, Own<MediaQueryList> made) noexcept override {
    media = std::move(made);
    return STATUS_OK;
  }
  int32_t DocumentMediaType() noexcept override { return CSS_MEDIA_SCREEN; }
  void AddModeFlags(int32_t) noexcept override {}

  // Converting a float outside the range of int32_t is undefined, so the value is bounded first:
  // 3e9 gives 1000000000, while -2.7 gives -2. NaN is the one value unequal to itself and gives 0;
  // the later comparisons would let it through.
  static int32_t CssSaturatedPixels(float number) noexcept {
    if (!(number == number)) return 0;
    if (number > 1e9f) return 1000000000;
    if (number < -1e9f) return -1000000000;
    return static_cast<int32_t>(number);
  }

  MarkupDocState state;
  UrlHandle base;
  StyleDeclList* list = nullptr;
  Own<StyleSheet> sheet;
  Own<MediaQueryList> media;
};

// A writing call's answer: -1 goes with an error code, anything else with
// none.
void CheckAnswer(Status status, int32_t error) {
  if (status == STATUS_ERROR) {
    fuzz::Check(error >= 0 && error <= STYLE_OM_ERROR_INDEX);
  } else {
    fuzz::Check(error == STYLE_OM_ERROR_NONE);
  }
}

void CheckStyle(StyleDeclBinding* style, Host* host) {
  const int32_t length = style->GetLength();
  fuzz::Check(length == (host->list ? host->list->Count() : 0));
  // Runs one past the end: with length 2, items 0 and 1 must have names that map back to a
  // property, and item 2 must be empty yet answer OK.
  for (int32_t i = 0; i <= length; ++i) {
    TextBuffer name;
    fuzz::Check(style->GetItem(&name, i).IsOk());
    if (i < length) {
      fuzz::Check(CssLookupPropertyName(std::u16string_view(name.CStr(), name.Length())) >= 0);
    } else {
      fuzz::Check(name.Length() == 0);
    }
  }
  // Shorthands are read back whatever longhands are set, so they must answer OK for a partly
  // filled or missing list too.
  for (int32_t id = 0; id < 208; ++id) {
    if (!CssIsShorthand(id)) continue;
    TextBuffer value;
    fuzz::Check(style->GetPropertyValue(&value, id).IsOk());
  }
  TextBuffer text;
  fuzz::Check(style->GetCssText(&text).IsOk());
}

void Run(const uint8_t* data, size_t size, Host* host, MarkupNode* element) {
  StyleDeclBinding style(host, element, nullptr, StyleDeclBinding::MODE_DECLARATIONS, nullptr);
  StyleSheetBinding sheet(host, element);
  MediaListBinding media(host, element);
  // Calls: an op byte, an argument byte, then text up to a 0xFF byte.
  size_t at = 0;
  // A call needs both its op and its argument byte; at most 64 run. The bytes 03 02 61 FF 04 00
  // insert the rule text "a" at index 2, then delete the rule at index 0.
  for (int32_t calls = 0; at + 2 <= size && calls < 64; ++calls) {
    const uint8_t op = data[at];
    const uint8_t arg = data[at + 1];
    at += 2;
    std::u16string text;
    while (at < size && data[at] != 0xFF) text += static_cast<char16_t>(data[at++]);
    // Steps over the 0xFF. When the text ran to the end instead, at becomes size + 1 and the loop
    // ends.
    ++at;
    const int32_t length = static_cast<int32_t>(text.size());
    int32_t error = -1;
    Status status = STATUS_OK;
    switch (op % 9) {
      case 0:
      case 1:
        // Ids run from -1 to 207: arg 0 gives -1, which names no property, and arg 208 gives 207.
        // An odd arg asks for priority, in capitals. No length is passed, so the text ends at its
        // first zero character.
        status = style.SetProperty(arg % 209 - 1, text.c_str(), (arg & 1) ? u"IMPORTANT" : nullptr,
                                   &error);
        break;
      case 2: {
        TextBuffer removed;
        status = style.RemoveProperty(&removed, arg % 209 - 1, &error);
        break;
      }
      case 3: {
        const int32_t before = sheet.GetRuleCount();
        status = sheet.InsertRule(text.c_str(), length, arg % 8, &error);
        if (status == STATUS_ERROR && error == STYLE_OM_ERROR_INDEX)
          fuzz::Check(sheet.GetRuleCount() == before);
        // A success need not add a rule, so the count is only barred from shrinking.
        if (status.IsOk()) fuzz::Check(sheet.GetRuleCount() >= before);
        break;
      }
      case 4: {
        const int32_t before = sheet.GetRuleCount();
        status = sheet.DeleteRule(arg % 8, &error);
        // The count falls by one just when the call succeeds and the index was there. With 3
        // rules, a successful arg 10 means index 2 and leaves 2; arg 11 means index 3 and leaves
        // 3.
        fuzz::Check(sheet.GetRuleCount() ==
                    (status.IsOk() && before > 0 && (arg % 8) < before ? before - 1 : before));
        break;
      }
      case 5: {
        // A rule's own calls: text, selector text, children.
        ScriptRuleBinding* rule = nullptr;
        // A missing rule must be answered with the index error. Nothing was written, so status and
        // error are reset to pass the common check below.
        if (!sheet.GetRuleAt(&rule, arg % 8, &error).IsOk()) {
          fuzz::Check(error == STYLE_OM_ERROR_INDEX);
          error = STYLE_OM_ERROR_NONE;
          status = STATUS_OK;
          break;
        }
        // Holds the rule through the calls below, since new text may take it out of the sheet; the
        // Release after the check gives it back.
        rule->AddRef();
        TextBuffer out;
        fuzz::Check(rule->GetCssText(&out).IsOk());
        // Bit 0 of arg picks the selector call, bit 1 insert over delete. arg 2 inserts at child
        // 2, arg 4 deletes child 4 % 3 = 1; rules of another type get new text.
        if (arg & 1) {
          status = rule->SetSelectorText(text.c_str(), length, &error);
        } else if (rule->GetRuleType() == 4) {
          const int32_t before = rule->GetChildCount();
          status = (arg & 2) ? rule->InsertRule(text.c_str(), length, arg % 3, &error)
                             : rule->DeleteRule(arg % 3, &error);
          if (status == STATUS_ERROR) fuzz::Check(rule->GetChildCount() == before);
        } else {
          status = rule->SetCssText(text.c_str(), length, &error);
        }
        // Checked here with the error word as the rule left it, because the common path below
        // clears that word for statuses other than STATUS_ERROR.
        CheckAnswer(status, error);
        rule->Release();
        error = STYLE_OM_ERROR_NONE;
        status = STATUS_OK;
        break;
      }
      case 6:
        status = media.SetMediaText(text.c_str(), length, &error);
        break;
      case 7:
        status = media.AppendMedium(text.c_str(), length, &error);
        break;
      default:
        status = media.DeleteMedium(text.c_str(), length, &error);
        break;
    }
    // Besides STATUS_ERROR, the failures let through are no memory and codes at or below -4094.
    if (status.IsError() && status != STATUS_ERROR)
      fuzz::Check(status == STATUS_NO_MEMORY || status.Value() <= -4094);
    if (status != STATUS_ERROR) error = STYLE_OM_ERROR_NONE;
    CheckAnswer(status, error);
    CheckStyle(&style, host);
    TextBuffer list_text;
    fuzz::Check(media.GetMediaText(&list_text).IsOk());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static ManualClock clock(0, 1.6e12);
  SetCoreClock(&clock);
  fuzz::Check(Core::Create().IsOk());
  {
    ConsoleModule console;
    MarkupModule markup;
    UrlModule urls;
    StyleModule style;
    fuzz::Check(g_core.InstallModule(ConsoleModule::SLOT, &console).IsOk());
    fuzz::Check(g_core.InstallModule(MarkupModule::SLOT, &markup).IsOk());
    fuzz::Check(g_core.InstallModule(UrlModule::SLOT, &urls).IsOk());
    fuzz::Check(g_core.InstallModule(StyleModule::SLOT, &style).IsOk());
    fuzz::Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
    // The element is made after InitModules and outlives the bindings that point at it; it must be
    // freed before DestroyModules.
    MarkupNode* element = MarkupNode::Create();
    fuzz::Check(element != nullptr);
    {
      // The host has its own scope, so its list, sheet and media are released while the modules
      // are still up.
      Host host;
      Run(data, size, &host, element);
    }
    MarkupNode::DeleteSubtree(element);
    g_core.DestroyModules();
  }
  Core::Delete();
  SetCoreClock(nullptr);
  return 0;
}
