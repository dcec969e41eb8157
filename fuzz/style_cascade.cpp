// The cascade chain over small pages made from the input: elements of many
// HTML types with presentational and style attributes of random values,
// one style element whose text is the rest of the input. The page is built
// by the tree builder with the chain's style members, then every element's
// chain is built, styled, closed and cleared: the links of every chain
// agree, the node pool never keeps more than it may, and the counted
// memory is back at its start once the chains and sheets are gone.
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
#include "core/layout/cascade/cascade_node.h"
#include "core/layout/cascade/doc_style_sheet_set.h"
#include "core/layout/testing/cascade_document_double.h"
#include "core/style/computed/cascade_pools_module.h"
#include "core/style/computed/style_item_compiler.h"
#include "core/style/computed/style_item_pool_module.h"
#include "core/style/module/style_module.h"
#include "core/style/names/css_names.h"
#include "core/style/sheets/style_sheet_builder.h"
#include "core/style/sheets/style_winner_record.h"
#include "fuzz/fuzz_support.h"

namespace {

// MakePage does not treat void tags specially: img, br or col go on the open stack like div and
// later get an end tag, so the tree builder also meets end tags that match nothing.
const char* const kTags[] = {
    "table",    "td",     "th",   "tr",  "caption", "col", "tbody",  "img",    "hr",
    "font",     "li",     "ul",   "ol",  "pre",     "a",   "input",  "button", "select",
    "textarea", "iframe", "br",   "div", "p",       "h1",  "center", "q",      "fieldset",
    "legend",   "object", "span", "sub", "marquee", "big", "small",  "tt",     "blockquote"};
const char* const kAttributes[] = {"width",       "height", "align", "valign", "bgcolor", "border",
                                   "cellpadding", "size",   "color", "face",   "hspace",  "vspace",
                                   "nowrap",      "type",   "dir",   "frame",  "rules",   "char",
                                   "scrolldelay", "class",  "id"};
// These go between double quotes in MakePage, so no entry may hold one. The numbers reach past 32
// bits: 2147483648 is one more than INT32_MAX. Value and attribute are picked apart, so "rtl" can
// land on width.
const char* const kValues[] = {"0",           "1",    "-1",    "7",      "50%",  "100",
                               "99999999999", "left", "right", "center", "char", "rtl",
                               "x",           "",     "#fff",  "red",    "c",    "2147483648"};
const char* const kStyles[] = {"font-size:1.5em",
                               "font-size:larger",
                               "font-size:0",
                               "width:40000%",
                               "width:33.33%",
                               "margin:-5px auto",
                               "float:left",
                               "position:absolute",
                               "position:fixed",
                               "display:table-row",
                               "display:none",
                               "overflow:hidden",
                               "border:5px none red",
                               "line-height:1.5",
                               "vertical-align:10%",
                               "text-align:right",
                               "direction:rtl",
                               "max-height:10px",
                               "min-width:50%",
                               "content:'x'",
                               "quotes:'a' 'b'",
                               "white-space:pre",
                               "clip:rect(1px,2px,3px,4px)",
                               "z-index:5",
                               "font-weight:bolder",
                               "background-position:10% 3px"};

using fuzz::Bytes;

using fuzz::PickOf;

// Each of at most 18 steps either closes the innermost recorded element or opens a new one. The
// order of the picks is the input format: changing it makes a saved input produce another page.
std::string MakePage(Bytes* bytes) {
  std::string out = bytes->Pick(2) ? "<!DOCTYPE html>" : "";
  // The style element stays empty here. Run compiles the rest of the input for it directly, so a
  // "</style>" in that text cannot end it early.
  out += "<html><head><style id=s></style></head><body>";
  std::vector<std::string> open;
  for (int i = 0; i < 18 && !bytes->Done(); ++i) {
    if (bytes->Pick(4) == 0 && !open.empty()) {
      out += "</" + open.back() + ">";
      open.pop_back();
      continue;
    }
    const std::string tag = PickOf(bytes, kTags);
    out += "<" + tag;
    for (int n = bytes->Pick(4); n > 0; --n) {
      const char* value = PickOf(bytes, kValues);
      const char* attribute = PickOf(bytes, kAttributes);
      out += std::string(" ") + attribute + "=\"" + value + "\"";
    }
    if (bytes->Pick(2) == 0) {
      out += " style=\"";
      for (int n = bytes->Pick(3) + 1; n > 0; --n) out += std::string(PickOf(bytes, kStyles)) + ";";
      out += "\"";
    }
    out += ">t";
    // Past ten recorded elements a tag is still written but not remembered: with ten open, an
    // eleventh div gets no end tag and the next close names the tenth.
    if (open.size() < 10) open.push_back(tag);
  }
  while (!open.empty()) {
    out += "</" + open.back() + ">";
    open.pop_back();
  }
  return out + "</body></html>";
}

// Answers the style compiler from the sheets in set, which Run owns; while set is null no winners
// are offered.
class SheetCompilerHost : public StyleCompilerHost {
 public:
  void CollectMatchedDeclarations(MarkupDocState* state, MarkupNode* element,
                                  StyleWinnerRecord* winners, int32_t media_type, uint32_t pseudo,
                                  uint32_t* dependencies) override {
    // The leading :: is needed: inside this class the plain name finds the method itself, which
    // hides the free function.
    if (set)
      ::CollectMatchedDeclarations(set, state, element, winners, media_type, pseudo, dependencies,
                                   nullptr);
  }
  DocStyleSheetSet* set = nullptr;
};

class BuilderLayout : public CascadeBuilderStyle {
 public:
  using CascadeBuilderStyle::CascadeBuilderStyle;
  bool IsLayoutSuspended() const override { return false; }
  void ApplyPseudoClassState(MarkupNode*) override {}
  int32_t CreateLayoutBox(CascadeNode*) override { return INSERT_DONE; }
  void AddPlaceholderBox(MarkupNode*) override {}
};

// Follows Next and demands that Previous and List agree at each item. A link back to an earlier
// item fails too: in A, B, A the second visit to A finds Previous null, not B. An empty chain must
// have a null Last.
void CheckChain(const ListHead& chain) {
  const ListItem* previous = nullptr;
  for (const ListItem* item = chain.First(); item; item = item->Next()) {
    fuzz::Check(item->List() == &chain);
    fuzz::Check(item->Previous() == previous);
    previous = item;
  }
  fuzz::Check(chain.Last() == previous);
}

// The memory count is read before the inner scope and compared after it, so what the page, sheets
// and chains take must be given back by their destructors and DeleteAll. The document and the page
// text are made before the first reading and stay out of the difference.
void Run(const uint8_t* data, size_t size) {
  Bytes bytes(data, size);
  cascade_testing::CascadeDocumentDouble document;
  for (auto& [pref, on] : document.prefs) on = bytes.Pick(4) != 0;
  const std::string page = MakePage(&bytes);
  const std::string sheet_text = bytes.Rest();
  const int32_t used = DocMemoryBudget::Current()->Used();
  {
    doctree_testing::QuietPage host;
    BuilderLayout layout(nullptr);
    // markup is given pointers to host and layout, so both are declared before it and outlive it.
    // layout in turn needs the state that markup holds, hence SetState afterwards.
    MarkupDocument markup(&host, nullptr, nullptr, &layout);
    layout.SetState(markup.State());
    {
      // The sheets go before the elements that own them.
      DocStyleSheetSet set(&document, nullptr, nullptr);
      SheetCompilerHost compiler;
      compiler.set = &set;
      SetStyleCompilerHost(&compiler);
      doctree_testing::Utf8PageLoader loader(1 + bytes.Pick(40));
      loader.Load(&markup, page);
      for (TreeNode* walk = markup.Root(); walk; walk = walk->Next()) {
        auto* element = static_cast<MarkupNode*>(walk);
        if (!element->IsType(HTML_ELEMENT_STYLE, XML_NS_TYPE_HTML)) continue;
        // Bytes are widened one by one, not decoded as UTF-8. Where char is signed, byte 0xE9
        // becomes 0xFFE9.
        std::u16string wide(sheet_text.begin(), sheet_text.end());
        const CssTextPiece piece{wide.data(), static_cast<int32_t>(wide.size())};
        StyleSheetBuildRequest request;
        request.element = element;
        request.doc_state = markup.State();
        request.pieces = &piece;
        request.count = 1;
        Own<StyleSheet> sheet;
        // A failed build or a null sheet leaves the set without this sheet; the walk over the
        // elements runs all the same.
        if (CssBuildStyleSheet(request, &sheet).IsOk() && sheet)
          set.AddSheet(sheet.release(), true);
        break;
      }
      MarkupNode* deepest = nullptr;
      // -1 lets the first element with a node win whatever its chain length; later ones need a
      // strictly longer chain.
      int32_t deepest_depth = -1;
      for (TreeNode* walk = markup.Root(); walk; walk = walk->Next()) {
        auto* element = static_cast<MarkupNode*>(walk);
        ListHead chain;
        CascadeNode* node =
            GetCascadeForElement(element, nullptr, &chain, markup.State(), bytes.Pick(2) != 0);
        CheckChain(chain);
        if (node) {
          fuzz::Check(node->Element() == element);
          int32_t length = 0;
          const bool opening = bytes.Pick(2) != 0;
          const int32_t depth = bytes.Pick(5) - 1;
          // The depth runs from -1 up, so the quote lookup must also give text for a depth below
          // zero.
          fuzz::Check(node->GetQuote(depth, opening, &length) != nullptr);
          int32_t clamped = 0, max_clamped = 0;
          const bool ignore_percent = bytes.Pick(2) != 0;
          node->ClampWidth(bytes.Pick(1000), ignore_percent, &clamped, &max_clamped);
          node->FindContainingBlockNode();
          if (chain.Count() > deepest_depth) {
            deepest_depth = chain.Count();
            deepest = element;
          }
        }
        chain.DeleteAll();
      }
      if (deepest) {
        ListHead chain;
        CascadeNode* node = GetCascadeForElement(deepest, nullptr, &chain, markup.State(), false);
        if (node) {
          ListHead copy;
          node->CopyChainTo(&copy, markup.State());
          CheckChain(copy);
          copy.DeleteAll();
          auto* first = static_cast<CascadeNode*>(chain.First());
          first->PushChainTo(nullptr, deepest);
          CheckChain(chain);
          // A chain of one has no node after first to close; ClearFollowing is called on it all
          // the same, and the links must hold in both cases.
          if (first->Next()) first->Next()->CloseElements(nullptr, true);
          first->ClearFollowing(false);
          CheckChain(chain);
        }
        chain.DeleteAll();
      }
      // The host pointer outlives this scope, so it is cleared while compiler and set still exist.
      SetStyleCompilerHost(nullptr);
    }
  }
  CascadePoolsModule* pools = CascadePoolsModule::Active();
  // Emptied chains may leave nodes in the pool for reuse, so the count is held to the capacity,
  // not to zero.
  fuzz::Check(pools && pools->NodePool().Count() <= CascadePoolsModule::NODE_POOL_CAPACITY);
  fuzz::Check(pools->StylePool().Count() <= CascadePoolsModule::STYLE_POOL_CAPACITY);
  fuzz::Check(DocMemoryBudget::Current()->Used() == used);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static ManualClock clock(0, 1.6e12);
  // The clock is set before Core::Create and taken away after Core::Delete, so the core has one
  // for its whole life.
  SetCoreClock(&clock);
  fuzz::Check(Core::Create().IsOk());
  {
    // The core is given the addresses of these local modules, so DestroyModules must run before
    // the block ends. They are installed before InitModules starts them.
    MarkupModule markup;
    StyleModule style;
    CascadePoolsModule pools;
    StyleItemPoolModule items;
    fuzz::Check(g_core.InstallModule(MarkupModule::SLOT, &markup).IsOk());
    fuzz::Check(g_core.InstallModule(StyleModule::SLOT, &style).IsOk());
    fuzz::Check(g_core.InstallModule(CascadePoolsModule::SLOT, &pools).IsOk());
    fuzz::Check(g_core.InstallModule(StyleItemPoolModule::SLOT, &items).IsOk());
    fuzz::Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
    Run(data, size);
    g_core.DestroyModules();
  }
  Core::Delete();
  SetCoreClock(nullptr);
  return 0;
}
