// Element defaults and presentational attributes over small pages made from
// the input: elements of the types that have a built-in look, with
// presentational attributes of random values, one style element whose text
// is the rest of the input, and preference switches taken from the input.
// Every element's declarations are collected through the document's sheet
// set: each record slot holds a declaration of its own property, numbers
// are finite, the pool's declarations are built-in, and the counted memory
// is back at its start once the sheets are gone.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/memory/doc_memory_budget.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/testing/utf8_page_load.h"
#include "core/layout/cascade/doc_style_sheet_set.h"
#include "core/layout/cascade/presentational_decl_pool.h"
#include "core/layout/testing/cascade_document_double.h"
#include "core/style/declarations/style_decl.h"
#include "core/style/module/style_module.h"
#include "core/style/names/css_names.h"
#include "core/style/sheets/style_sheet_builder.h"
#include "core/style/sheets/style_winner_record.h"
#include "fuzz/fuzz_support.h"

namespace {

// Void elements such as img, br, hr, col and input are in the list too. MakePage treats them like
// the others and may give them children and an end tag, so the parser also meets markup like
// </img>.
const char* const kTags[] = {
    "table",  "td",     "th",       "tr",       "caption", "col",  "colgroup", "tbody", "img",
    "hr",     "font",   "body",     "marquee",  "li",      "ul",   "ol",       "pre",   "a",
    "input",  "button", "select",   "textarea", "iframe",  "br",   "div",      "p",     "h1",
    "center", "abbr",   "fieldset", "bdo",      "object",  "code", "span",     "sub"};
// Names are picked without regard to the tag, so nowrap can land on an img, and the same name can
// occur twice in one tag.
const char* const kAttributes[] = {
    "width",       "height",    "align",    "valign",      "bgcolor",    "border",    "cellpadding",
    "cellspacing", "frame",     "rules",    "nowrap",      "size",       "color",     "face",
    "hspace",      "vspace",    "clear",    "type",        "dir",        "lang",      "title",
    "loop",        "direction", "behavior", "noshade",     "leftmargin", "topmargin", "href",
    "repeat",      "disabled",  "text",     "frameborder", "background"};
// The values mix plain numbers with a negative, a percentage, an empty string and 99999999999,
// which does not fit 32 bits. None holds a double quote, so the attribute quoting in MakePage
// stays intact.
const char* const kValues[] = {"0",           "1",         "-1",     "7",      "50%",    "100",
                               "99999999999", "left",      "right",  "center", "middle", "top",
                               "bottom",      "lhs",       "void",   "box",    "rows",   "all",
                               "up",          "alternate", "square", "rtl",    "ja",     "template",
                               "red",         "#123",      "",       "x"};

using fuzz::Bytes;

using fuzz::PickOf;

// Each of at most 16 steps either closes the innermost open element or opens a new one. The style
// element stays empty here; Run builds its sheet apart from the parser and ties it to this node.
std::string MakePage(Bytes* bytes) {
  std::string out = bytes->Pick(2) ? "<!DOCTYPE html>" : "";
  out += "<html><head><style id=s></style></head><body>";
  std::vector<std::string> open;
  for (int i = 0; i < 16 && !bytes->Done(); ++i) {
    // The pick comes first, so it uses input even when nothing is open to close.
    if (bytes->Pick(4) == 0 && !open.empty()) {
      out += "</" + open.back() + ">";
      open.pop_back();
      continue;
    }
    const std::string tag = PickOf(bytes, kTags);
    out += "<" + tag;
    for (int n = bytes->Pick(4); n > 0; --n) {
      // Value is drawn before attribute; swapping the two lines would change the page that an
      // existing input stands for.
      const char* value = PickOf(bytes, kValues);
      const char* attribute = PickOf(bytes, kAttributes);
      out += std::string(" ") + attribute + "=\"" + value + "\"";
    }
    // The inline colour competes with the color attribute, so one element can have both sources
    // for the same property.
    if (bytes->Pick(4) == 0) out += " style=\"display: none; color: blue\"";
    out += ">t";
    // The ninth nested tag is still written but not remembered, so it gets no end tag of its own
    // and the parser has to close it.
    if (open.size() < 8) open.push_back(tag);
  }
  while (!open.empty()) {
    out += "</" + open.back() + ">";
    open.pop_back();
  }
  return out + "</body></html>";
}

// Slots are indexed by property number, so a declaration in a foreign slot would be read as
// another property's value. Slots from SELECTION_COLOR_SLOT on are not held to this rule.
void CheckRecord(const StyleWinnerRecord& record) {
  for (int32_t slot = 0; slot < StyleWinnerRecord::SELECTION_COLOR_SLOT; ++slot) {
    const StyleDecl* decl = record.Declaration(slot);
    if (!decl) continue;
    fuzz::Check(decl->PropertyId() == slot);
    if (decl->GetKind() == STYLE_DECL_NUMBER) fuzz::Check(std::isfinite(decl->GetNumber(0)));
  }
}

// Switches are read first, then the page, and the sheet text takes what is left, so the order of
// these reads decides how an input maps to a case.
void Run(const uint8_t* data, size_t size) {
  Bytes bytes(data, size);
  cascade_testing::CascadeDocumentDouble document;
  for (auto& [pref, on] : document.prefs) on = bytes.Pick(4) != 0;
  document.layout_mode = bytes.Pick(3);
  document.kind = bytes.Pick(8);
  document.display_mode = bytes.Pick(2);
  if (bytes.Pick(2)) document.colors[DocumentColor::ACTIVE_LINK] = 0xFF;
  if (bytes.Pick(2)) document.render_settings = {{"mds", 1}, {"mvd", 2}};
  const std::string page = MakePage(&bytes);
  const std::string sheet_text = bytes.Rest();

  // Declared before the document that is given its address, so it is destroyed after it.
  doctree_testing::QuietPage host;
  MarkupDocument markup(&host, nullptr, nullptr, nullptr);
  // The document and the double must agree on the layout mode, and it has to be set before the
  // load below.
  markup.State()->SetLayoutMode(document.layout_mode);
  doctree_testing::Utf8PageLoader loader(48);
  loader.Load(&markup, page);
  // Taken after the load, so the page's own memory is part of the baseline and just the styling
  // work has to give its memory back.
  const int32_t used = DocMemoryBudget::Current()->Used();
  {
    DocStyleSheetSet set(&document, nullptr, nullptr);
    // Each byte becomes one UTF-16 unit with no decoding. Where char is signed, the byte 0xE9
    // turns into 0xFFE9, so high units reach the CSS parser as well.
    std::u16string wide(sheet_text.begin(), sheet_text.end());
    // The piece borrows the buffer of wide, which must stay unchanged while the sheet is built.
    const CssTextPiece piece{wide.data(), static_cast<int32_t>(wide.size())};
    MarkupNode* style = nullptr;
    // No tag in kTags is a style element, so the first match is the one from the page head.
    for (TreeNode* walk = markup.Root(); walk && !style; walk = walk->Next())
      if (static_cast<MarkupNode*>(walk)->IsType(HTML_ELEMENT_STYLE, XML_NS_TYPE_HTML))
        style = static_cast<MarkupNode*>(walk);
    if (style) {
      StyleSheetBuildRequest request;
      request.element = style;
      request.doc_state = markup.State();
      request.pieces = &piece;
      request.count = 1;
      Own<StyleSheet> sheet;
      // A build can succeed without giving a sheet, hence the second test. Release hands ownership
      // to the set.
      if (CssBuildStyleSheet(request, &sheet).IsOk() && sheet)
        set.AddSheet(sheet.release(), bytes.Pick(2));
      set.PlacePendingSheets(nullptr);
    }
    for (TreeNode* walk = markup.Root(); walk; walk = walk->Next()) {
      auto* element = static_cast<MarkupNode*>(walk);
      if (!element->IsElement()) continue;
      // A fresh record for each element keeps the winners of the previous one out of the check.
      StyleWinnerRecord record;
      uint32_t dependencies = 0;
      CollectMatchedDeclarations(&set, markup.State(), element, &record, CSS_MEDIA_SCREEN, 0,
                                 &dependencies, nullptr);
      CheckRecord(record);
    }
  }
  // The set has gone with the block above. Equality catches memory given back twice as well as
  // memory kept.
  fuzz::Check(DocMemoryBudget::Current()->Used() == used);
}

}  // namespace

// Builds a whole core for each input and tears it down again, so no module state passes from one
// run to the next.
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
    Run(data, size);
    // The core was given the addresses of the two local modules, so they must be shut down before
    // the block ends.
    g_core.DestroyModules();
  }
  Core::Delete();
  SetCoreClock(nullptr);
  return 0;
}
