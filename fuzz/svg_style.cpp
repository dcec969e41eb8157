// SVG styles: byte-coded presentation attributes and style sheet
// declarations of SVG properties over a parent, child and grandchild, then
// current colours and every computed value read back. Statuses stay in
// range, references point into their texts, opacities read as fractions,
// and every record, paint and dash array is gone when the styles are.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/cascade/svg_computed_props.h"
#include "core/layout/cascade/svg_style_source.h"
#include "core/style/computed/computed_style.h"
#include "core/style/declarations/style_decl.h"
#include "core/style/values/css_value_tables.h"
#include "core/xml/xml_ns_registry.h"
#include "fuzz/fuzz_support.h"

namespace {

// The table serves both for picking a property by a byte and for reading all of them back in
// CheckRecord. It has 63 entries, so byte 63 wraps round to CSS_PROPERTY_FILL. Adding or moving an
// entry changes what existing inputs mean. From CSS_PROPERTY_COLOR on, the properties are ones
// that HTML elements use too.
constexpr int32_t PROPERTIES[] = {CSS_PROPERTY_FILL,
                                  CSS_PROPERTY_STROKE,
                                  CSS_PROPERTY_MASK,
                                  CSS_PROPERTY_CLIP,
                                  CSS_PROPERTY_FILTER,
                                  CSS_PROPERTY_MARKER,
                                  CSS_PROPERTY_OPACITY,
                                  CSS_PROPERTY_CLIP_PATH,
                                  CSS_PROPERTY_CLIP_RULE,
                                  CSS_PROPERTY_FILL_RULE,
                                  CSS_PROPERTY_STOP_COLOR,
                                  CSS_PROPERTY_MARKER_END,
                                  CSS_PROPERTY_MARKER_MID,
                                  CSS_PROPERTY_MARKER_START,
                                  CSS_PROPERTY_AUDIO_LEVEL,
                                  CSS_PROPERTY_SOLID_COLOR,
                                  CSS_PROPERTY_TEXT_ANCHOR,
                                  CSS_PROPERTY_FLOOD_COLOR,
                                  CSS_PROPERTY_STROKE_WIDTH,
                                  CSS_PROPERTY_FILL_OPACITY,
                                  CSS_PROPERTY_STOP_OPACITY,
                                  CSS_PROPERTY_WRITING_MODE,
                                  CSS_PROPERTY_DISPLAY_ALIGN,
                                  CSS_PROPERTY_SOLID_OPACITY,
                                  CSS_PROPERTY_VIEWPORT_FILL,
                                  CSS_PROPERTY_FLOOD_OPACITY,
                                  CSS_PROPERTY_VECTOR_EFFECT,
                                  CSS_PROPERTY_LINE_INCREMENT,
                                  CSS_PROPERTY_LIGHTING_COLOR,
                                  CSS_PROPERTY_STROKE_LINECAP,
                                  CSS_PROPERTY_STROKE_OPACITY,
                                  CSS_PROPERTY_POINTER_EVENTS,
                                  CSS_PROPERTY_TEXT_RENDERING,
                                  CSS_PROPERTY_BASELINE_SHIFT,
                                  CSS_PROPERTY_STROKE_LINEJOIN,
                                  CSS_PROPERTY_SHAPE_RENDERING,
                                  CSS_PROPERTY_IMAGE_RENDERING,
                                  CSS_PROPERTY_COLOR_RENDERING,
                                  CSS_PROPERTY_STROKE_DASHARRAY,
                                  CSS_PROPERTY_STROKE_MITERLIMIT,
                                  CSS_PROPERTY_STROKE_DASHOFFSET,
                                  CSS_PROPERTY_DOMINANT_BASELINE,
                                  CSS_PROPERTY_ALIGNMENT_BASELINE,
                                  CSS_PROPERTY_VIEWPORT_FILL_OPACITY,
                                  CSS_PROPERTY_GLYPH_ORIENTATION_VERTICAL,
                                  CSS_PROPERTY_COLOR_INTERPOLATION_FILTERS,
                                  CSS_PROPERTY_GLYPH_ORIENTATION_HORIZONTAL,
                                  CSS_PROPERTY_COLOR,
                                  CSS_PROPERTY_CURSOR,
                                  CSS_PROPERTY_DISPLAY,
                                  CSS_PROPERTY_OVERFLOW,
                                  CSS_PROPERTY_DIRECTION,
                                  CSS_PROPERTY_FONT_SIZE,
                                  CSS_PROPERTY_TEXT_ALIGN,
                                  CSS_PROPERTY_FONT_STYLE,
                                  CSS_PROPERTY_VISIBILITY,
                                  CSS_PROPERTY_FONT_FAMILY,
                                  CSS_PROPERTY_FONT_WEIGHT,
                                  CSS_PROPERTY_FONT_VARIANT,
                                  CSS_PROPERTY_WORD_SPACING,
                                  CSS_PROPERTY_UNICODE_BIDI,
                                  CSS_PROPERTY_LETTER_SPACING,
                                  CSS_PROPERTY_TEXT_DECORATION};

// Hands out the input front to back without owning it. Reading past the end gives zeros and does
// not advance, so the decoders below need no end checks of their own to stay in bounds.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool More() const { return position_ < size_; }
  uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
  // The first byte ends up highest: 01 02 03 04 gives 0x01020304. If just AB CD are left, the
  // result is 0xABCD0000.
  uint32_t Word() {
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i) word = word << 8 | Byte();
    return word;
  }
  float Float() {
    // Small numbers mostly, now and then any bit pattern (NaN, infinities).
    const uint8_t how = Byte();
    // The remainder is 0 to 4000, so the result runs from -20.00 to 20.00 in steps of a hundredth;
    // a word of 2150 gives 1.5. With the input used up, both reads are zero and the result is -20.
    if (how < 200) return (static_cast<int32_t>(Word() % 4001) - 2000) / 100.0f;
    uint32_t bits = Word();
    float value;
    // Copying the bytes keeps the exact bit pattern without breaking the aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  // Gives at most 23 units, each from 0 to 255. A zero unit can sit in the middle, so users must
  // pass the length on and not rely on the terminator. Stopping at the end of input avoids a tail
  // of zero units.
  std::u16string Text() {
    std::u16string text;
    for (uint8_t n = Byte() % 24; n > 0 && More(); --n) text += static_cast<char16_t>(Byte());
    return text;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

// Stands in for the document side of the cascade. Answers come from fields that Run fills,
// whichever element is asked about, so the results depend on the input alone.
class Source : public SvgStyleSource {
 public:
  bool GetDocumentContextFlags(const MarkupNode*, uint32_t* flags) override {
    *flags = context_flags;
    return true;
  }
  bool IsOutermostSvg(const MarkupNode*) override { return outermost; }
  // The pointer goes straight into the vector that Run refills for each level, so it holds just
  // until that vector changes next.
  const SvgAttrValue* GetPresentationAttributes(const MarkupNode*, int32_t* count) override {
    *count = static_cast<int32_t>(attributes->size());
    return attributes->data();
  }
  // A negative size means the element has none of its own. NaN also fails the comparison and
  // counts as none, though px has been written by then.
  bool GetOwnFontSize(const MarkupNode*, float* px) override {
    *px = own_size;
    return own_size >= 0;
  }
  // The unit plays no part: 1.5 with a parent size of 16 gives 24. Odd input floats can make the
  // product infinite or NaN.
  float LengthToPixels(float number, uint32_t, float parent) override { return number * parent; }
  // Cycles through -1, 0 and 1 by length: a name of 3 units gives -1, 4 gives 0 and 5 gives 1.
  int32_t FindFontNumber(const uni_char*, int32_t length) override { return length % 3 - 1; }
  int32_t StepFontWeight(const MarkupDocState*, int32_t weight, bool bolder) override {
    // There is no clamp, so repeated steps can leave the usual range of weights; 880 made bolder
    // becomes 920.
    return weight + (bolder ? 40 : -40);
  }
  void MarkCursorFromAttribute(const MarkupNode*) override {}

  std::vector<SvgAttrValue>* attributes = nullptr;
  uint32_t context_flags = 0;
  bool outermost = false;
  float own_size = -1;
};

// Every text a value points into lives here until the styles are gone.
struct Texts {
  std::vector<std::u16string> strings;
  std::vector<std::vector<SvgAttrListItem>> lists;
  // Short strings keep their characters inside the string object, so a growing vector would move
  // them and break pointers handed out earlier. Reserving once and checking the limit rules that
  // out. Three levels with at most seven attributes and seven declarations need 42 entries at
  // most.
  const uni_char* Keep(std::u16string text) {
    strings.reserve(256);
    fuzz::Check(strings.size() < 256);
    strings.push_back(std::move(text));
    return strings.back().c_str();
  }
};

// The fields are decoded independently, so the type may not match the filled-in value, and the
// cascade has to cope with that. Text and items are borrowed from texts, while a created paint is
// also listed in paints for its later release.
SvgAttrValue ReadAttribute(Reader& in, Texts& texts, std::vector<SvgPaint*>& paints) {
  SvgAttrValue value;
  value.property = PROPERTIES[in.Byte() % std::size(PROPERTIES)];
  const uint8_t flags = in.Byte();
  // One byte gives both the type and the flag bits, so they are linked. 0x35 is 53, which gives
  // type 5 with inherit and priority both set.
  value.type = static_cast<SvgAttrValueType>(flags % 12);
  value.inherit = (flags & 0x10) != 0;
  value.priority = (flags & 0x20) != 0;
  // Both top bits are needed, so a quarter of the byte values make an attribute unusable.
  value.unusable = (flags & 0xC0) == 0xC0;
  // The signed cast lets negative enumeration values through, from -128 to 127.
  value.enumeration = static_cast<int8_t>(in.Byte());
  value.kind = in.Byte() % 5;
  value.number = in.Float();
  value.unit = 256 + in.Byte() % 20;
  for (float& edge : value.rect) edge = in.Float();
  // Braces evaluate their entries from left to right, so the byte is surely read before the word.
  value.color = {in.Byte() % 5u, in.Word(), 0};
  const std::u16string text = in.Text();
  value.text = texts.Keep(text);
  value.length = static_cast<int32_t>(text.size());
  if (in.Byte() & 1) {
    SvgPaint* paint = nullptr;
    if (in.Byte() & 1) {
      paint = SvgPaint::CreateUrl(value.text, value.length);
    } else {
      // The word is read in a statement of its own because the order of reads within the call's
      // arguments would be left to the compiler.
      const uint32_t word = in.Word();
      paint = SvgPaint::Create(SvgPaint::Kind(in.Byte() % 4), word);
    }
    // Run gives up this reference after the last level, while the styles still exist, so a record
    // that uses the paint must hold a reference of its own.
    if (paint) paints.push_back(paint);
    value.paint = paint;
  }
  std::vector<SvgAttrListItem> items;
  for (uint8_t n = in.Byte() % 6; n > 0; --n) {
    SvgAttrListItem item;
    item.kind = in.Byte() % 3;
    item.code = in.Byte();
    item.number = in.Float();
    item.unit = 256 + in.Byte() % 20;
    item.text = value.text;
    item.length = value.length;
    items.push_back(item);
  }
  // An explicit none goes only with an empty list, since having both would contradict itself.
  value.list_none = items.empty() && (flags & 8);
  texts.lists.reserve(256);
  fuzz::Check(texts.lists.size() < 256);
  texts.lists.push_back(std::move(items));
  // The pointer must come from the stored list, because the local vector was moved from.
  value.items = texts.lists.back().data();
  value.count = static_cast<int32_t>(texts.lists.back().size());
  return value;
}

// The shape of the declaration is picked apart from the property, so a colour property can receive
// a dash list or a string. The caller owns the result, which can be null if an allocation fails.
StyleDecl* ReadDecl(Reader& in, Texts& texts) {
  const int32_t property = PROPERTIES[in.Byte() % std::size(PROPERTIES)];
  switch (in.Byte() % 6) {
    case 0: {
      const uint8_t low = in.Byte();
      const uint8_t high = in.Byte();
      // Gives a ten-bit value: low 0x34 and high 0x07 make 0x334. The two bytes are read in
      // separate statements so that their order is certain.
      return new (std::nothrow) StyleDecl(property, low | (high & 3) << 8);
    }
    case 1: {
      const uint32_t unit = 256 + in.Byte() % 20;
      return new (std::nothrow) StyleNumberDecl(property, in.Float(), unit);
    }
    case 2:
      return new (std::nothrow) StyleLongDecl(property, static_cast<int32_t>(in.Word()));
    case 3: {
      auto* decl = new (std::nothrow) StyleStringDecl(property, in.Byte() % 4, false, false);
      // The text is read even if the declaration could not be created, so the reader stands at the
      // same place either way.
      const std::u16string text = in.Text();
      if (decl) (void)decl->SetString(texts.Keep(text), static_cast<int32_t>(text.size()));
      return decl;
    }
    case 4: {
      StyleArrayItem items[6] = {};
      // The count is 1 to 6, which just fills the array.
      const int32_t count = 1 + in.Byte() % 6;
      for (int32_t i = 0; i < count; ++i) {
        items[i].type = static_cast<uint16_t>(in.Byte() & 1 ? 256 + in.Byte() % 20 : 288);
        items[i].number = in.Float();
      }
      return StyleArrayDecl::Create(property, items, count, true);
    }
    default:
      // Keeps 25 bits, one more than a plain 24-bit colour needs: 0xFF123456 becomes 0x1123456.
      return new (std::nothrow) StyleColorKeywordDecl(property, in.Word() & 0x1FFFFFF);
  }
}

// Holds for records that ran out of memory half way too, since Run calls it whatever status the
// record carries.
void CheckRecord(const SvgComputedProps* r, MarkupNode* element) {
  fuzz::Check(r->GetStatus() >= -2 && r->GetStatus() <= 0);
  fuzz::Check(r->fill && r->stroke && r->dashArray);
  // Static paints are exempt from the count; another paint with a count of zero would already have
  // been given up while the record still points to it.
  fuzz::Check(r->fill->IsStatic() || r->fill->RefCount() > 0);
  fuzz::Check(r->dashArray->Count() >= 0);
  for (const SvgUrlRef* ref : {&r->mask, &r->marker, &r->markerStart, &r->markerMid, &r->markerEnd,
                               &r->clipPath, &r->filter}) {
    // A reference is either none or has a non-empty text, so readers may use the text without
    // testing it again.
    if (!ref->IsNone()) fuzz::Check(ref->text && ref->Length() > 0);
  }
  float value = 0;
  // The values are not compared with anything; the two calls just have to cope with whatever
  // numbers the record holds.
  r->GetLineIncrement(&value);
  r->GetFontSize(&value, element);
  for (int32_t property : PROPERTIES) {
    StyleDecl* decl = nullptr;
    Status status = SvgComputedProps::GetComputedDecl(r, &decl, element, property, nullptr);
    fuzz::Check(status == STATUS_OK || status == STATUS_ERROR || status == STATUS_NO_MEMORY);
    // A declaration comes back exactly when the status is OK, so callers can tell ownership from
    // either one.
    fuzz::Check((status == STATUS_OK) == (decl != nullptr));
    if (decl && property == CSS_PROPERTY_FILL_OPACITY) {
      // Inputs such as -20 or 20 must have been clamped by now. NaN fails both comparisons, so it
      // is refused here too.
      fuzz::Check(decl->GetNumber(0) >= 0 && decl->GetNumber(0) <= 1);
    }
    // The read-back hands over ownership; deleting null after a failed call does nothing.
    delete decl;
  }
}

// Applies up to three levels of styles, each inheriting from the one before, and compares the
// allocator's total before and after. The source must be set before the first style is applied,
// and the pool emptied before the final comparison.
void Run(const uint8_t* data, size_t size) {
  Reader in(data, size);
  Source source;
  source.context_flags = in.Byte() & 1 ? SvgStyleSource::CONTEXT_KEEPS_ROOT_OVERFLOW : 0;
  source.outermost = in.Byte() & 1;
  source.own_size = (in.Byte() & 1) ? in.Float() : -1;
  SetSvgStyleSource(&source);
  const size_t bytes_before = CoreAllocator::BytesInUse();
  {
    // One element serves all three levels; only the styles form a chain of parent and child.
    MarkupNode* element = MarkupNode::Create();
    fuzz::Check(element != nullptr);
    static constexpr int32_t TYPES[] = {SVG_ELEMENT_SVG, SVG_ELEMENT_RECT, SVG_ELEMENT_IMAGE,
                                        SVG_ELEMENT_TEXT};
    element->SetType(TYPES[in.Byte() % 4]);
    element->SetNamespaceIndex(XML_NS_INDEX_SVG);
    // Declared before the styles, so it is destroyed after them and the texts that their records
    // point into last long enough.
    Texts texts;
    std::vector<SvgPaint*> paints;
    std::vector<SvgAttrValue> attributes;
    source.attributes = &attributes;
    ComputedStyle styles[3];
    for (int level = 0; level < 3 && in.More(); ++level) {
      // The first level has no parent, which exercises the initial values instead of inherited
      // ones.
      ComputedStyle* parent = level ? &styles[level - 1] : nullptr;
      ComputedStyle* style = &styles[level];
      style->fontSize = static_cast<int16_t>(in.Byte());
      style->color = in.Word();
      style->display = static_cast<int16_t>(in.Byte() & 1 ? 1 : 49);
      attributes.clear();
      for (uint8_t n = in.Byte() % 8; n > 0 && in.More(); --n)
        attributes.push_back(ReadAttribute(in, texts, paints));
      std::vector<Own<StyleDecl>> decls;
      for (uint8_t n = in.Byte() % 8; n > 0 && in.More(); --n)
        decls.emplace_back(ReadDecl(in, texts));
      // Only the styles' own allocations may fail.
      if (in.Byte() & 1) CoreAllocator::FailNthAllocation(1 + in.Byte() % 8);
      Status status =
          SvgComputedProps::ApplyPresentationAttributes(style, element, parent, nullptr);
      SvgComputedProps* record = SvgComputedProps::Of(style);
      for (const Own<StyleDecl>& decl : decls) {
        if (!record || !decl) continue;
        // Declarations come after the attributes because style sheet rules win over presentation
        // attributes in SVG. A value that does not suit the property must still give OK; running
        // out of memory is the one failure allowed.
        Status applied = SvgComputedProps::ApplyDeclaration(record, decl.get(), parent, nullptr);
        fuzz::Check(applied == STATUS_OK || applied == STATUS_NO_MEMORY);
      }
      // Waits until attributes and declarations are both in, since either may leave a current
      // colour to be replaced by the style's own colour.
      if (record) record->ResolveCurrentColor(style);
      // Disarms the counter even if it has not fired, or it would hit an allocation in a later
      // step.
      CoreAllocator::FailNthAllocation(0);
      fuzz::Check(status == STATUS_OK || status == STATUS_NO_MEMORY);
      fuzz::Check((status == STATUS_OK) == (record != nullptr));
      // References from a declaration point into it; keep none past it.
      for (const Own<StyleDecl>& decl : decls) {
        if (!record || !decl || !decl->GetString()) continue;
        for (SvgUrlRef* ref : {&record->mask, &record->marker, &record->markerStart,
                               &record->markerMid, &record->markerEnd, &record->clipPath}) {
          // The pointers are compared, not the characters, so a reference from an attribute with
          // equal text is kept.
          if (!ref->IsNone() && ref->text == decl->GetString()) *ref = SvgUrlRef{};
        }
      }
      // The declarations go before the record is read back, so a record that still leaned on one
      // would show up in the checks.
      decls.clear();
      if (record) CheckRecord(record, element);
      if (record && (in.Byte() & 3) == 0) {
        ComputedStyle copy;
        // The copy dies at the end of this block while the original lives on, so shared paints and
        // arrays must be counted properly for both. A failed copy is passed over.
        if (copy.CopyFrom(*style)) CheckRecord(SvgComputedProps::Of(&copy), element);
      }
    }
    for (SvgPaint* paint : paints) paint->Release();
    MarkupNode::DeleteSubtree(element);
  }
  SetSvgStyleSource(nullptr);
  // Clearing waits until the styles are gone, and comes before the comparison because memory held
  // by the pool would still count as in use.
  SvgStylePoolModule::Active()->Pool().Clear();
  fuzz::Check(CoreAllocator::BytesInUse() == bytes_before);
}

}  // namespace

// Takes inputs of any size: an empty one reads as zeros and skips the level loop, leaving just the
// set-up and tear-down to be checked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ManualClock clock(0, 1.6e12);
  SetCoreClock(&clock);
  fuzz::Check(Core::Create().IsOk());
  {
    MarkupModule markup;
    // Run reaches this pool through Active, so the module has to be installed and started before
    // Run and shut down after it.
    SvgStylePoolModule pool;
    fuzz::Check(g_core.InstallModule(MarkupModule::SLOT, &markup).IsOk());
    fuzz::Check(g_core.InstallModule(SvgStylePoolModule::SLOT, &pool).IsOk());
    fuzz::Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
    Run(data, size);
    g_core.DestroyModules();
  }
  Core::Delete();
  SetCoreClock(nullptr);
  return 0;
}
