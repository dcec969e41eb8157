// The style item compiler over arbitrary winning declarations: declarations
// the input builds directly (any property id, kind and value, non-finite
// numbers included) and, for the rest of the input, a style attribute's
// declarations. Two elements with the same winners get the same interned
// array; a restyle with classification keeps the counts; after every
// element is freed the item pool and the document memory count are back
// where they started.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/base/console/console_module.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/style/computed/cascade_pools_module.h"
#include "core/style/computed/style_item_compiler.h"
#include "core/style/computed/style_item_pool.h"
#include "core/style/computed/style_item_pool_module.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/values/style_declaration_target.h"
#include "core/url/service/url_module.h"
#include "fuzz/fuzz_support.h"

namespace {

// Ignores which element is asked about, so two elements styled while list is unchanged get the
// same winners.
class ListHost : public StyleCompilerHost {
 public:
  const StyleDeclList* list = nullptr;
  int32_t shrink = -1;
  void CollectMatchedDeclarations(MarkupDocState*, MarkupNode*, StyleWinnerRecord* winners, int32_t,
                                  uint32_t, uint32_t*) override {
    // Later declarations outweigh earlier ones.
    uint16_t weight = 0;
    // Weights start at 1: three declarations are offered with 1, 2 and 3, and a null list offers
    // none.
    for (StyleDecl* decl = list ? list->FirstDecl() : nullptr; decl; decl = decl->NextDecl()) {
      winners->Offer(decl, ++weight, false);
    }
  }
  int32_t ContainerShrinkToFit(const MarkupNode*) override { return shrink; }
  // Gives the same very large font for each request: 1 << 20 is 1048576 pixels, so sizes derived
  // from it are huge as well.
  bool GetDefaultFont(int32_t, StyleSystemFont* font) override {
    font->pixel_size = 1 << 20;
    font->weight = 12;
    return true;
  }
};

// Reads past the end give zeros and do not move at, so decoding a half-read declaration still
// finishes; loops have to ask More to stop.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool More() const { return at < size; }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  // The first byte is the highest: 01 02 03 04 gives 0x01020304, and a lone 01 at the end of the
  // input gives 0x01000000.
  uint32_t Word() {
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w = (w << 8) | Byte();
    return w;
  }
  // A first byte below 16 takes the next four bytes as raw float bits, which can be NaN or
  // infinite. Otherwise the value is a signed byte, times 1 or 0.25, times a power of two up to
  // 128: 0x31 then 0xFB is -5 * 1 * 2 = -10; 0x50 then 0x0A is 10 * 0.25 * 4 = 10.
  float Number() {
    const uint8_t pick = Byte();
    if (pick < 16) {
      const uint32_t bits = Word();
      float f;
      std::memcpy(&f, &bits, sizeof f);
      return f;
    }
    return static_cast<float>(static_cast<int8_t>(Byte())) * (pick & 0x0F ? 1.0f : 0.25f) *
           static_cast<float>(1 << (pick >> 5));
  }
  uint32_t Unit() { return 256 + Byte() % 32; }
};

// Appends up to 47 declarations, fewer when the input runs out. An append may raise, so the caller
// runs this in a recovery frame and releases the partly filled list.
void BuildDeclarations(Reader& in, StyleDeclList* list) {
  static const uni_char TEXT[] = u"a.png";
  const int count = in.Byte() % 48;
  for (int i = 0; i < count && in.More(); ++i) {
    const int32_t property = in.Byte() % StyleWinnerRecord::SLOTS;
    switch (in.Byte() % 8) {
      case 0: {
        // Each byte is read in a statement of its own, because C++ leaves the order of operands
        // and of call arguments open; the same input must build the same list with any compiler.
        // 0x34 then 0x05 gives 0x134.
        const uint8_t low = in.Byte();
        const uint8_t high = in.Byte();
        list->AppendKeyword(property, low | ((high & 3) << 8), false, false);
        break;
      }
      case 1:
        list->AppendLong(property, static_cast<int32_t>(in.Word()), false, false);
        break;
      case 2: {
        const bool origin = (in.Byte() & 1) != 0;
        const uint32_t unit = in.Unit();
        const float number = in.Number();
        list->AppendNumber(property, number, unit, false, origin);
        break;
      }
      case 3: {
        const uint32_t second_unit = in.Unit();
        const uint32_t first_unit = in.Unit();
        const float second = in.Number();
        const float first = in.Number();
        list->AppendNumberPair(property, first, second, first_unit, second_unit, false, false);
        break;
      }
      case 4: {
        const bool origin = (in.Byte() & 1) != 0;
        // 1 to 5, so never more than the five characters of TEXT.
        const int32_t length = 1 + in.Byte() % 5;
        list->AppendString(property, TEXT, length, false, origin, STYLE_STRING_URL, false);
        break;
      }
      case 5:
        list->AppendColorKeyword(property, in.Word() & 0x1FFFFFF, false, false);
        break;
      case 6: {
        int16_t entries[4];
        const int n = 1 + in.Byte() % 4;
        for (int k = 0; k < n; ++k) entries[k] = static_cast<int16_t>(in.Word());
        list->AppendShortList(property, entries, n, false, false);
        break;
      }
      default: {
        StyleArrayItem items[3];
        const int n = in.Byte() % 4;
        for (int k = 0; k < n; ++k) {
          items[k].type = (in.Byte() & 1) ? CSS_VALUE_IDENT : static_cast<uint16_t>(in.Unit());
          // items starts uninitialised, so bits is cleared before one value member is set.
          items[k].bits = 0;
          if (items[k].type == CSS_VALUE_IDENT) {
            items[k].integer = in.Byte();
          } else {
            items[k].number = in.Number();
          }
        }
        list->AppendArray(property, items, n, false, false);
        break;
      }
    }
  }
}

void Run(const uint8_t* data, size_t size, const UrlHandle& base) {
  Reader in{data, size};
  MarkupDocState state;
  state.SetStandardsMode((in.Byte() & 1) != 0);
  // Both counts are read after state exists and before the first list, so they cover the lists,
  // the elements and the interned arrays.
  const int32_t before_records = StyleItemPool::Active()->RecordCount();
  const int32_t before_used = DocMemoryBudget::Current()->Used();
  StyleDeclList* built = StyleDeclList::Create();
  fuzz::Check(built != nullptr);
  if (!RecoveryFrame::Run([&] { BuildDeclarations(in, built); }).IsOk()) {
    built->Release();
    return;
  }
  // The rest of the input as a style attribute.
  std::u16string text;
  while (in.More()) text += static_cast<char16_t>(in.Byte());
  Status status = STATUS_OK;
  StyleDeclList* parsed = CssParseStyleAttributeList(text, base, &state, &status);

  ListHost host;
  SetStyleCompilerHost(&host);
  static constexpr int32_t TYPES[] = {HTML_ELEMENT_DIV, HTML_ELEMENT_BODY, HTML_ELEMENT_INPUT,
                                      HTML_ELEMENT_LEGEND};
  MarkupNode* a = MarkupNode::Create();
  MarkupNode* b = MarkupNode::Create();
  fuzz::Check(a && b);
  // The type is taken from the length, size 10 giving 10 % 4 = 2, an input element. It has to be
  // the same for both elements, as their arrays are compared below.
  a->SetType(TYPES[size % 4]);
  b->SetType(TYPES[size % 4]);
  const StyleDeclList* lists[2] = {built, parsed};
  for (const StyleDeclList* list : lists) {
    if (!list) continue;
    host.list = list;
    host.shrink = static_cast<int32_t>(size % 3) - 1;
    UpdateStyleProperties(a, &state, MEDIA_SCREEN, 0, true);
    UpdateStyleProperties(b, &state, MEDIA_SCREEN, 0, false);
    // Pointers are compared, not contents: equal winners must end in one shared array, though a
    // was styled with the last argument true and b with false. In the second round both elements
    // start from the first round's array.
    fuzz::Check(a->GetPresentation() == b->GetPresentation());
    fuzz::Check(a->PresentationCount() == b->PresentationCount());
    fuzz::Check(a->PresentationCount() <= STYLE_ITEM_MAX_COUNT);
    // The same winners again change nothing.
    fuzz::Check(UpdateStyleProperties(a, &state, MEDIA_SCREEN, 0, true) == 0);
    const StyleItem* items = static_cast<const StyleItem*>(a->GetPresentation());
    for (int32_t i = 0; items && i < a->PresentationCount(); ++i) {
      fuzz::Check(items[i].type >= 1 && items[i].type <= STYLE_ITEM_TYPE_LAST);
    }
  }
  // The elements go first: they hold the interned arrays, so the record count can return to its
  // start only after this. The declaration lists are released later, before the memory check.
  MarkupNode::DeleteSubtree(a);
  MarkupNode::DeleteSubtree(b);
  SetStyleCompilerHost(nullptr);
  fuzz::Check(StyleItemPool::Active()->RecordCount() == before_records);
  built->Release();
  if (parsed) parsed->Release();
  fuzz::Check(DocMemoryBudget::Current()->Used() == before_used);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static ManualClock clock(0, 1.6e12);
  SetCoreClock(&clock);
  fuzz::Check(Core::Create().IsOk());
  {
    ConsoleModule console;
    UrlModule urls;
    MarkupModule markup;
    CascadePoolsModule pools;
    StyleItemPoolModule item_pool;
    fuzz::Check(g_core.InstallModule(ConsoleModule::SLOT, &console).IsOk());
    fuzz::Check(g_core.InstallModule(UrlModule::SLOT, &urls).IsOk());
    fuzz::Check(g_core.InstallModule(MarkupModule::SLOT, &markup).IsOk());
    fuzz::Check(g_core.InstallModule(CascadePoolsModule::SLOT, &pools).IsOk());
    fuzz::Check(g_core.InstallModule(StyleItemPoolModule::SLOT, &item_pool).IsOk());
    fuzz::Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
    {
      // base has its own scope so that the handle is gone before DestroyModules takes down the URL
      // module.
      UrlHandle base;
      fuzz::Check(
          UrlModule::Current()->Facade()->GetUrlNarrow(&base, "http://example.com/").IsOk());
      Run(data, size, base);
    }
    g_core.DestroyModules();
  }
  Core::Delete();
  SetCoreClock(nullptr);
  return 0;
}
