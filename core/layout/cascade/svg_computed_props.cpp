/*
 * Keeps the SVG part of an element's computed style in a record attached to ComputedStyle.
 * ApplyPresentationAttributes makes the record from the parent's and applies the element's
 * attributes; ApplyDeclaration then lets style sheet values in unless an override bit blocks them.
 * ResolveCurrentColor has to follow both, as either can store currentColor. GetComputedDecl goes
 * the other way and builds a declaration from the record. Enumerated values share two packed words
 * described by tables, while paints and dash arrays are shared through Retain and Release. The
 * pool module and the attribute source are process-wide pointers.
 */
#include "core/layout/cascade/svg_computed_props.h"

#include <cmath>
#include <new>

#include "core/base/memory/core_alloc.h"
#include "core/doctree/names/colors.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/cascade/svg_style_source.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/style/computed/length_resolution.h"
#include "core/style/declarations/style_decl.h"
#include "core/style/values/css_value_tables.h"
#include "core/xml/xml_ns_registry.h"

// The registered module, which Alloc and Free look up. It is null before Init and after Destroy,
// and records then use the plain allocator.
SvgStylePoolModule* SvgStylePoolModule::active_ = nullptr;

SvgStylePoolModule::~SvgStylePoolModule() {
  // The comparison keeps a module from unregistering another one that was initialized after it.
  if (active_ == this) active_ = nullptr;
}

void SvgStylePoolModule::Init(const CoreStartupInfo& /*info*/) {
  // The slots come first: once active_ is set, Alloc may take blocks from this pool.
  pool_.AllocateSlots();
  active_ = this;
}

void SvgStylePoolModule::Destroy() {
  // Unregistering before the slots are freed sends later Alloc and Free calls to the allocator
  // instead of to a pool without slots.
  if (active_ == this) active_ = nullptr;
  pool_.FreeSlots();
}

namespace {

// Supplies attribute values, font numbers and lengths. The pointer is borrowed and nothing here
// releases it, so whoever sets it must clear it before the source goes away. While it is null, no
// presentation attributes are applied.
SvgStyleSource* g_source = nullptr;

// The lowest bits set: Mask(4) is 0xF. Shifting a 32-bit value by 32 is undefined in C++, so a
// width of 32 takes the other branch, where 0 - 1 wraps round to all ones.
uint32_t Mask(uint32_t bits) { return (bits >= 32 ? 0 : (1u << bits)) - 1; }

}  // namespace

void SetSvgStyleSource(SvgStyleSource* source) noexcept { g_source = source; }
SvgStyleSource* GetSvgStyleSource() noexcept { return g_source; }

// Takes raw memory and constructs the record in place, so the record has to go back through Free
// and not through delete. Returns null when no memory is left.
SvgComputedProps* SvgComputedProps::Alloc() noexcept {
  // Without the module (a core composed without SVG) records come from the
  // allocator alone.
  SvgStylePoolModule* module = SvgStylePoolModule::Active();
  void* block =
      module ? module->Pool().Take(sizeof(SvgComputedProps)) : CoreAlloc(sizeof(SvgComputedProps));
  if (!block) return nullptr;
  return new (block) SvgComputedProps();
}

// Because the record was built with placement new, its destructor is called by hand before the
// block goes back. The destructor must run first, while the memory is still the record's. Null is
// accepted and ignored.
void SvgComputedProps::Free(SvgComputedProps* record) noexcept {
  if (!record) return;
  record->~SvgComputedProps();
  // Blocks of the pool and of the allocator are alike.
  if (SvgStylePoolModule* module = SvgStylePoolModule::Active()) {
    module->Pool().Give(record);
  } else {
    CoreFree(record);
  }
}

// The downcast rests on a rule: svgProperties points to nothing but records of this class. A null
// style and a style without SVG data both give null, so callers test once for a missing record.
SvgComputedProps* SvgComputedProps::Of(const ComputedStyle* style) noexcept {
  return style ? static_cast<SvgComputedProps*>(style->svgProperties) : nullptr;
}

// Makes a record only when the holder is empty. One that exists is kept as it stands and does not
// take the parent's values again. On failure the holder stays null. Without a parent the new
// record keeps what its constructor gave it.
bool SvgComputedProps::Ensure(SvgPresentation** holder, const SvgComputedProps* parent) noexcept {
  if (*holder) return true;
  SvgComputedProps* record = Alloc();
  if (!record) return false;
  // Reset runs before the record is put in the holder, so the holder gets a record that is already
  // filled in.
  if (parent) record->Reset(parent);
  *holder = record;
  return true;
}

// Drops the record's three references and puts built-in values in their place, so the pointers
// stay usable. Init and InitCopy call this before they overwrite the fields; otherwise the old
// references would be lost without a Release.
void SvgComputedProps::ReleaseValues() noexcept {
  fill->Release();
  stroke->Release();
  dashArray->Release();
  fill = SvgPaint::Black();
  stroke = SvgPaint::None();
  dashArray = SvgDashArray::None();
}

void SvgComputedProps::Init() noexcept {
  ReleaseValues();
  static_cast<SvgComputedFields&>(*this) = SvgComputedFields{};
}

// Sets the initial values first and then lays over them what inherits. Fields that the second half
// does not mention, such as mask, clipPath, stopColor, baselineShift and audioLevel, therefore
// begin at their initial values on each new element. A null parent stops after the first half.
void SvgComputedProps::Reset(const SvgComputedProps* parent) noexcept {
  // Resetting a record from itself would release the very values that it is about to inherit.
  if (parent == this) return;
  Init();
  strokeDashoffset = {0, SVG_UNIT_NUMBER};
  strokeMiterlimit = 4.0f;
  strokeWidth = {1.0f, SVG_UNIT_NUMBER};
  baselineShift = {0, SVG_UNIT_NUMBER};
  floodColor = stopColor = solidColor = {SvgColor::TYPE_COLOR, 0, 0};
  lightingColor = {SvgColor::TYPE_COLOR, 0xFFFFFF, 0};
  viewportFill = {SvgColor::TYPE_NONE, 0, 0};
  glyphOrientationVertical = {0, SVG_UNIT_AUTO};
  fontSize = 12.0f;
  packedA = INITIAL_PACKED_A;
  packedB = INITIAL_PACKED_B;
  audioLevel = audioLevelInEffect = 1.0f;
  stopOpacity = fillOpacity = strokeOpacity = floodOpacity = viewportFillOpacity = solidOpacity =
      255;
  if (!parent) return;

  // Init has already released the old values, so these pointers can be overwritten. Retain gives
  // this record its own share of each value, which it later releases independently of the parent.
  fill = parent->fill->Retain();
  stroke = parent->stroke->Retain();
  dashArray = parent->dashArray->Retain();
  // The counters come along with the values, so a child starts from its parent's count and a
  // change of its own adds to that.
  fillChanges = parent->fillChanges;
  strokeChanges = parent->strokeChanges;
  dashArrayChanges = parent->dashArrayChanges;
  fillOpacity = parent->fillOpacity;
  strokeOpacity = parent->strokeOpacity;
  strokeDashoffset = parent->strokeDashoffset;
  strokeMiterlimit = parent->strokeMiterlimit;
  strokeWidth = parent->strokeWidth;
  marker = parent->marker;
  markerStart = parent->markerStart;
  markerMid = parent->markerMid;
  markerEnd = parent->markerEnd;
  glyphOrientationHorizontal = parent->glyphOrientationHorizontal;
  glyphOrientationVertical = parent->glyphOrientationVertical;
  fontSize = parent->fontSize;
  lineIncrement = parent->lineIncrement;
  // Vector effect is the one field of packedA that does not inherit. Clearing its four bits gives
  // code 0, which is none in VECTOR_EFFECTS. The other word is copied whole.
  packedA = parent->packedA & ~(Mask(4) << A_VECTOR_EFFECT);
  packedB = parent->packedB;
  // The decoration mark tells of an element's own attribute, so it is not handed to the child.
  flags = parent->flags & ~DECORATION_FROM_ATTRIBUTE;
  // Carries the parent's level in effect, while audioLevel itself stays at 1. A level set on this
  // element is multiplied in later: 0.5 under a parent in effect at 0.5 gives 0.25.
  audioLevelInEffect = parent->audioLevelInEffect;
  // A bit that passes the mask goes on keeping style sheets away from the child's value as well;
  // the others are dropped.
  overrides1 = parent->overrides1 & INHERITED_OVERRIDES_1;
  overrides2 = parent->overrides2 & INHERITED_OVERRIDES_2;
}

// The assignment copies bare pointers, so the three Retain calls must follow it, or two records
// would later release the same reference. A record copied onto itself is left alone, because
// ReleaseValues would first drop the values to be copied.
void SvgComputedProps::InitCopy(const SvgComputedProps& other) noexcept {
  if (&other == this) return;
  ReleaseValues();
  static_cast<SvgComputedFields&>(*this) = other;
  fill->Retain();
  stroke->Retain();
  dashArray->Retain();
}

// The copy shares paints and dash array by reference and has its own copy of the other fields.
// Null means that memory ran out.
SvgPresentation* SvgComputedProps::Clone() const noexcept {
  SvgComputedProps* copy = Alloc();
  if (copy) copy->InitCopy(*this);
  return copy;
}

// Failures gather in flags while values are applied, and this turns them into one number: -2 when
// memory ran out, -1 for another error, 0 for none. NO_MEMORY counts only together with ERROR.
int32_t SvgComputedProps::GetStatus() const noexcept {
  if (!(flags & ERROR)) return 0;
  return (flags & NO_MEMORY) ? -2 : -1;
}

uint32_t SvgComputedProps::GetPacked(uint32_t word_b, uint32_t shift,
                                     uint32_t bits) const noexcept {
  return ((word_b ? packedB : packedA) >> shift) & Mask(bits);
}

// The value is cut to the field's width before it is shifted, so one that is too large cannot
// spill into its neighbours. With a word of 0xAB, shift 4, 4 bits and value 3, the result is 0x3B.
void SvgComputedProps::SetPacked(uint32_t word_b, uint32_t shift, uint32_t bits,
                                 uint32_t value) noexcept {
  uint32_t& word = word_b ? packedB : packedA;
  word = (word & ~(Mask(bits) << shift)) | ((value & Mask(bits)) << shift);
}

// Replaces currentColor in paints and colours by the element's text colour. It must run once
// style->color is final: a resolved value no longer shows that it came from currentColor and does
// not follow later changes. Children that inherit the paint then get the resolved colour, not
// their own.
void SvgComputedProps::ResolveCurrentColor(const ComputedStyle* style) noexcept {
  const uint32_t color = ResolveColorValue(style->color) & 0xFFFFFF;
  for (SvgPaint** paint : {&fill, &stroke}) {
    if ((*paint)->GetKind() != SvgPaint::CURRENT_COLOR) continue;
    SvgPaint* resolved = SvgPaint::Create(SvgPaint::COLOR, color);
    (*paint)->Release();
    // The old paint is already released here, so a failed allocation has to leave something valid
    // behind: black for a fill, none for a stroke, with the failure noted in flags.
    if (!resolved) {
      flags |= ERROR | NO_MEMORY;
      resolved = paint == &fill ? SvgPaint::Black() : SvgPaint::None();
    }
    *paint = resolved;
  }
  for (SvgColor* c : {&floodColor, &lightingColor, &viewportFill, &solidColor, &stopColor}) {
    if (c->type == SvgColor::TYPE_CURRENT_COLOR) *c = {SvgColor::TYPE_COLOR, color, 0};
  }
  // An element that is not displayed is silent. Reset hands audioLevelInEffect to the children and
  // levels are multiplied in, so the zero holds for them too.
  if (style->display == CSS_KW_NONE) audioLevelInEffect = 0;
}

// A size that the source has for this very element wins over the record's fontSize. Text nodes and
// null elements skip that question and get the record's value.
void SvgComputedProps::GetFontSize(float* out, const MarkupNode* element) const noexcept {
  float own = 0;
  if (g_source && element && !element->IsText() && g_source->GetOwnFontSize(element, &own)) {
    *out = own;
    return;
  }
  *out = fontSize;
}

// An automatic increment follows the font size at the time of the call, so 12 gives 15.6. The
// stored lineIncrement counts only while the auto bit is clear.
void SvgComputedProps::GetLineIncrement(float* out) const noexcept {
  *out = (packedB & B_LINE_INCREMENT_AUTO) ? fontSize * 1.3f : lineIncrement;
}

namespace {

// Ties a property to one bit of overrides1 or overrides2. A set bit means that a presentation
// attribute outranks style sheets, and ApplyDeclaration then leaves the property alone.
struct OverrideBit {
  int32_t property;
  uint8_t word;  // 1 or 2
  uint8_t bit;
};

// The positions must agree with the INHERITED_OVERRIDES masks, which Reset lays over the same
// words. Bits 19 and 22 of word 1 belong to no entry here. A property without an entry cannot be
// protected: SetOverride ignores it and IsOverridden answers false.
constexpr OverrideBit OVERRIDE_BITS[] = {
    {CSS_PROPERTY_FILL, 1, 0},
    {CSS_PROPERTY_STROKE, 1, 1},
    {CSS_PROPERTY_STOP_COLOR, 1, 2},
    {CSS_PROPERTY_STOP_OPACITY, 1, 3},
    {CSS_PROPERTY_POINTER_EVENTS, 1, 4},
    {CSS_PROPERTY_FILL_RULE, 1, 5},
    {CSS_PROPERTY_FILL_OPACITY, 1, 6},
    {CSS_PROPERTY_TEXT_ANCHOR, 1, 7},
    {CSS_PROPERTY_STROKE_OPACITY, 1, 8},
    {CSS_PROPERTY_FLOOD_OPACITY, 1, 9},
    {CSS_PROPERTY_CLIP_RULE, 1, 10},
    {CSS_PROPERTY_STROKE_DASHOFFSET, 1, 11},
    {CSS_PROPERTY_STROKE_WIDTH, 1, 12},
    {CSS_PROPERTY_STROKE_MITERLIMIT, 1, 13},
    {CSS_PROPERTY_FLOOD_COLOR, 1, 14},
    {CSS_PROPERTY_LIGHTING_COLOR, 1, 15},
    {CSS_PROPERTY_STROKE_LINECAP, 1, 16},
    {CSS_PROPERTY_STROKE_LINEJOIN, 1, 17},
    {CSS_PROPERTY_CLIP_PATH, 1, 18},
    {CSS_PROPERTY_MASK, 1, 20},
    {CSS_PROPERTY_STROKE_DASHARRAY, 1, 21},
    {CSS_PROPERTY_ALIGNMENT_BASELINE, 1, 23},
    {CSS_PROPERTY_BASELINE_SHIFT, 1, 24},
    {CSS_PROPERTY_DOMINANT_BASELINE, 1, 25},
    {CSS_PROPERTY_WRITING_MODE, 1, 26},
    {CSS_PROPERTY_IMAGE_RENDERING, 1, 27},
    {CSS_PROPERTY_MARKER, 1, 28},
    {CSS_PROPERTY_MARKER_START, 1, 29},
    {CSS_PROPERTY_MARKER_MID, 1, 30},
    {CSS_PROPERTY_MARKER_END, 1, 31},
    {CSS_PROPERTY_TEXT_RENDERING, 2, 0},
    {CSS_PROPERTY_COLOR_INTERPOLATION_FILTERS, 2, 1},
    {CSS_PROPERTY_VECTOR_EFFECT, 2, 2},
    {CSS_PROPERTY_VIEWPORT_FILL, 2, 3},
    {CSS_PROPERTY_VIEWPORT_FILL_OPACITY, 2, 4},
    {CSS_PROPERTY_SOLID_COLOR, 2, 5},
    {CSS_PROPERTY_SOLID_OPACITY, 2, 6},
    {CSS_PROPERTY_AUDIO_LEVEL, 2, 7},
    {CSS_PROPERTY_DISPLAY_ALIGN, 2, 8},
    {CSS_PROPERTY_LINE_INCREMENT, 2, 9},
    {CSS_PROPERTY_SHAPE_RENDERING, 2, 10},
};

const OverrideBit* FindOverrideBit(int32_t property) {
  for (const OverrideBit& entry : OVERRIDE_BITS) {
    if (entry.property == property) return &entry;
  }
  return nullptr;
}

// A fraction of 0 to 1 as a byte, truncated; NaN counts as 0.
uint8_t OpacityByte(float number) {
  // Written as a negation because comparisons with NaN are false: a test for number <= 0 would let
  // NaN through to the cast, where the result is undefined.
  if (!(number > 0)) return 0;
  if (number >= 1) return 255;
  // Half opacity gives 127.5 and is stored as 127.
  return static_cast<uint8_t>(number * 255.0f);
}

int32_t Truncate32(double value) {
  if (!(value > INT32_MIN)) return std::isnan(value) ? 0 : INT32_MIN;
  if (value >= INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(value);
}

// Clamps where a plain cast would wrap: 40000 becomes 32767 and not a negative number.
int16_t Saturate16(int64_t value) {
  if (value < INT16_MIN) return INT16_MIN;
  if (value > INT16_MAX) return INT16_MAX;
  return static_cast<int16_t>(value);
}

// Tells which elements get hidden overflow by default in ApplyPresentationAttributes. The
// namespace is tested first, so an element of another namespace cannot match by its type code
// alone. The element must not be null.
bool IsSvgBoxElement(const MarkupNode* element) {
  if (element->GetNamespaceType() != XML_NS_TYPE_SVG) return false;
  switch (element->Type()) {
    case SVG_ELEMENT_SVG:
    case SVG_ELEMENT_IMAGE:
    case SVG_ELEMENT_MARKER:
    case SVG_ELEMENT_SYMBOL:
    case SVG_ELEMENT_PATTERN:
    case SVG_ELEMENT_ANIMATION:
    case SVG_ELEMENT_FOREIGN_OBJECT:
      return true;
    default:
      return false;
  }
}

// Where an enumerated attribute goes in the packed words; inherit copies the
// parent's bits where copy_on_inherit is set, else leaves them.
struct PackedField {
  int32_t property;
  // Nonzero picks packedB and zero packedA, as in GetPacked and SetPacked.
  uint8_t word_b;
  uint8_t shift;
  uint8_t bits;
  // False suits a field that already holds the parent's bits, because Reset copied them into the
  // new record. Vector effect needs true, since Reset clears it.
  bool copy_on_inherit;
  // Whether an attribute updates the property's override bit according to its priority. Where this
  // is false the bit stays as it was.
  bool masked;
};

constexpr PackedField PACKED_FIELDS[] = {
    {CSS_PROPERTY_FILL_RULE, 0, SvgComputedProps::A_FILL_RULE, 4, false, true},
    {CSS_PROPERTY_CLIP_RULE, 0, SvgComputedProps::A_CLIP_RULE, 4, false, true},
    {CSS_PROPERTY_POINTER_EVENTS, 0, SvgComputedProps::A_POINTER_EVENTS, 4, false, true},
    {CSS_PROPERTY_STROKE_LINECAP, 0, SvgComputedProps::A_LINECAP, 4, false, true},
    {CSS_PROPERTY_STROKE_LINEJOIN, 0, SvgComputedProps::A_LINEJOIN, 4, false, true},
    {CSS_PROPERTY_IMAGE_RENDERING, 0, SvgComputedProps::A_IMAGE_RENDERING, 2, false, true},
    {CSS_PROPERTY_SHAPE_RENDERING, 0, SvgComputedProps::A_SHAPE_RENDERING, 2, false, true},
    {CSS_PROPERTY_COLOR_INTERPOLATION_FILTERS, 0, SvgComputedProps::A_COLOR_INTERPOLATION_FILTERS,
     4, false, true},
    {CSS_PROPERTY_VECTOR_EFFECT, 0, SvgComputedProps::A_VECTOR_EFFECT, 4, true, true},
    {CSS_PROPERTY_TEXT_ANCHOR, 1, SvgComputedProps::B_TEXT_ANCHOR, 4, false, true},
    {CSS_PROPERTY_WRITING_MODE, 1, SvgComputedProps::B_WRITING_MODE, 4, false, true},
    {CSS_PROPERTY_TEXT_RENDERING, 1, SvgComputedProps::B_TEXT_RENDERING, 4, false, true},
    {CSS_PROPERTY_DISPLAY_ALIGN, 1, SvgComputedProps::B_DISPLAY_ALIGN, 3, true, true},
    {CSS_PROPERTY_ALIGNMENT_BASELINE, 1, SvgComputedProps::B_ALIGNMENT_BASELINE, 4, true, false},
    {CSS_PROPERTY_DOMINANT_BASELINE, 1, SvgComputedProps::B_DOMINANT_BASELINE, 4, true, false},
};

const PackedField* FindPackedField(int32_t property) {
  for (const PackedField& field : PACKED_FIELDS) {
    if (field.property == property) return &field;
  }
  return nullptr;
}

}  // namespace

bool SvgComputedProps::IsOverridden(int32_t property) const noexcept {
  const OverrideBit* entry = FindOverrideBit(property);
  if (!entry) return false;
  return (((entry->word == 1 ? overrides1 : overrides2) >> entry->bit) & 1) != 0;
}

// Clearing matters as much as setting: an attribute without priority takes away a bit that came
// down from the parent, and style sheets can change the property again.
void SvgComputedProps::SetOverride(int32_t property, bool on) noexcept {
  const OverrideBit* entry = FindOverrideBit(property);
  if (!entry) return;
  uint32_t& word = entry->word == 1 ? overrides1 : overrides2;
  word = on ? (word | (1u << entry->bit)) : (word & ~(1u << entry->bit));
}

// Works out two sizes at once: svg_size, a float that keeps fractions, and a whole pixel size for
// the cascade, given in sixteenths. An unknown kind returns false before cascade_sixteenths is
// written, and the caller then leaves the element's size as it is.
bool SvgComputeFontSize(const SvgAttrValue& value, float parent_svg_size, int32_t parent_px,
                        SvgFontSizeResult* out) noexcept {
  // Relative sizes scale the parent's size in px, so a child's size stays
  // in proportion to its parent's.
  int64_t px = 0;
  switch (value.kind) {
    case SVG_FONT_SIZE_LENGTH: {
      // A number without a unit counts as pixels for the cascade's size.
      const int32_t unit = value.unit == SVG_UNIT_NUMBER ? CSS_VALUE_PX : int32_t(value.unit);
      px = ResolveLength(nullptr, value.number, unit, false, parent_px, parent_px);
      if (px < INT16_MIN) px = INT16_MIN;
      if (px > INT16_MAX) px = INT16_MAX;
      // The source gets the original unit and the parent's SVG size, so svg_size can keep a
      // fraction that px has lost. With no source the pixel result, already limited to 16 bits,
      // takes its place.
      out->svg_size = g_source ? g_source->LengthToPixels(value.number, value.unit, parent_svg_size)
                               : static_cast<float>(px);
      break;
    }
    case SVG_FONT_SIZE_PIXELS:
      // The fraction is dropped here, while SVG_FONT_SIZE_NUMBER below rounds: 12.6 gives 12
      // pixels in this case and 13 in that one. svg_size is 12.6 in both.
      px = Truncate32(value.number);
      out->svg_size = value.number;
      break;
    case SVG_FONT_SIZE_RELATIVE: {
      const bool larger = value.enumeration == 1;
      // Enumeration 1 means larger and any other value smaller. A parent of 16 pixels gives 19
      // (19.2 cut) or 12 (12.8 cut), while the float size next to it is scaled without cutting.
      px = Truncate32(parent_px * (larger ? 1.2 : 0.8));
      out->svg_size = parent_svg_size * (larger ? 1.2f : 0.8f);
      break;
    }
    case SVG_FONT_SIZE_NUMBER:
      px = Truncate32(double(value.number) + 0.5);
      out->svg_size = value.number;
      break;
    default:
      return false;
  }
  // A size of 13 pixels becomes 208. The result has to fit 16 bits, so it stops at 32767
  // sixteenths, which is 2047 whole pixels.
  out->cascade_sixteenths = Saturate16(px * 16);
  return true;
}

Status SvgComputedProps::ApplyPresentationAttributes(ComputedStyle* style,
                                                     const MarkupNode* element,
                                                     const ComputedStyle* parent,
                                                     const MarkupDocState* state) noexcept {
  // Without a parent record the element inherits initial values at the
  // parent's size.
  SvgComputedProps stand_in;
  const SvgComputedProps* parent_record = Of(parent);
  if (!parent_record) {
    // A parent style without an SVG record still has a pixel size. Using it lets a relative font
    // size on this element scale from the text around it.
    if (parent) stand_in.fontSize = parent->fontSize;
    parent_record = &stand_in;
  }
  // Done ahead of the tests for a source and an element, so the style has its record even when
  // there are no attributes to read. ApplyDeclaration needs one, as it skips a null record.
  if (!Ensure(&style->svgProperties, parent_record)) return STATUS_NO_MEMORY;
  SvgComputedProps* record = Of(style);

  uint32_t context_flags = 0;
  // Past this point g_source is known to be set, and ApplyStyleAttribute uses it without asking
  // again. An element for which the source has no document context keeps its inherited values.
  if (!g_source || !element || !g_source->GetDocumentContextFlags(element, &context_flags))
    return STATUS_OK;
  // This goes before the attribute loop, so that an overflow attribute on the element can still
  // replace the default.
  if (IsSvgBoxElement(element)) {
    // An svg element escapes the clipping only if it is the outermost one and the document context
    // asks for that. Nested svg elements are clipped in either case.
    const bool kept = element->Type() == SVG_ELEMENT_SVG &&
                      (context_flags & SvgStyleSource::CONTEXT_KEEPS_ROOT_OVERFLOW) &&
                      g_source->IsOutermostSvg(element);
    if (!kept) style->overflowX = style->overflowY = CSS_KW_HIDDEN;
  }
  int32_t count = 0;
  const SvgAttrValue* values = g_source->GetPresentationAttributes(element, &count);
  // Values are applied in the source's order, so if a property such as fill came twice, the later
  // one would stand. A null array is skipped even when the count is not zero.
  for (int32_t i = 0; values && i < count; ++i) {
    if (values[i].unusable) continue;
    // A value that ran out of memory left a valid value and the record's
    // flags say so; the other attributes still apply.
    (void)record->ApplyAttribute(style, values[i], *parent_record, parent, element, state);
  }
  return STATUS_OK;
}

Status SvgComputedProps::SetPaint(bool is_fill, const SvgPaint* value) noexcept {
  SvgPaint*& field = is_fill ? fill : stroke;
  // A static paint is shared as it is, and the cast merely fits it to the field's type. Any other
  // paint is cloned, which leaves the caller's own value with the caller. The copy is made before
  // the old paint is released, so value may even be the paint that the field holds now.
  SvgPaint* copy = value->IsStatic() ? const_cast<SvgPaint*>(value) : value->Clone();
  field->Release();
  // After a failure the field is valid again, but neither the set flag nor the change counter
  // moves.
  if (!copy) {
    flags |= ERROR | NO_MEMORY;
    field = is_fill ? SvgPaint::Black() : SvgPaint::None();
    return STATUS_NO_MEMORY;
  }
  field = copy;
  flags |= is_fill ? FILL_SET : STROKE_SET;
  ++(is_fill ? fillChanges : strokeChanges);
  return STATUS_OK;
}

// Falls back to no dashes first, so each failure path below can return at once and leave a valid
// dashArray. An empty list is an error here; the caller handles the none value itself.
Status SvgComputedProps::BuildDashArray(const SvgAttrValue& list) noexcept {
  dashArray->Release();
  dashArray = SvgDashArray::None();
  if (list.count <= 0 || !list.items) {
    flags |= ERROR;
    return STATUS_ERROR;
  }
  SvgDashArray* array = SvgDashArray::Create(list.count);
  if (!array) {
    flags |= ERROR | NO_MEMORY;
    return STATUS_NO_MEMORY;
  }
  for (int32_t i = 0; i < list.count; ++i) {
    const SvgAttrListItem& item = list.items[i];
    // One item that is not a length spoils the whole list. The new array is released before it
    // reaches the record, so a partial pattern is not kept.
    if (item.kind != SVG_LIST_LENGTH) {
      array->Release();
      flags |= ERROR;
      return STATUS_ERROR;
    }
    array->Items()[i] = {item.number, item.unit};
  }
  dashArray = array;
  return STATUS_OK;
}

// Sets the size in two places that must agree: fontSize in the record and the size fields of the
// style. On inherit both are copied, but without a parent style only the record changes.
Status SvgComputedProps::ApplyFontSize(ComputedStyle* style, const SvgAttrValue& value,
                                       const SvgComputedProps& parent,
                                       const ComputedStyle* parent_style) noexcept {
  if (value.inherit) {
    fontSize = parent.fontSize;
    if (parent_style) {
      style->fontSize = parent_style->fontSize;
      style->fontSizeFixed = parent_style->fontSizeFixed;
    }
    return STATUS_OK;
  }
  // With no parent to scale from, the style's current size is the base.
  const int32_t parent_px = parent_style ? parent_style->fontSize : style->fontSize;
  SvgFontSizeResult size{};
  if (!SvgComputeFontSize(value, parent.fontSize, parent_px, &size)) return STATUS_OK;
  fontSize = size.svg_size;
  style->fontSizeFixed = static_cast<int16_t>(size.cascade_sixteenths);
  // Whole pixels are taken back from the sixteenths, so the two fields still match after clamping:
  // 3000 pixels are kept as 32767 sixteenths and 2047 pixels.
  style->fontSize = static_cast<int16_t>(size.cascade_sixteenths / 16);
  // The new size replaces one given by keyword or by step, so both of those fields are cleared.
  style->keywordFontSize = 0;
  style->fontSizeStep = 0;
  // Only em and ex mark the size as relative. Other length units and plain numbers mark it as set,
  // and the pixel and larger or smaller kinds raise neither flag.
  if (value.kind == SVG_FONT_SIZE_LENGTH &&
      (value.unit == CSS_VALUE_EMS || value.unit == CSS_VALUE_EXS)) {
    style->layoutFlags |= ComputedStyle::LAYOUT_FONT_SIZE_RELATIVE;
  } else if (value.kind == SVG_FONT_SIZE_LENGTH || value.kind == SVG_FONT_SIZE_NUMBER) {
    style->layoutFlags |= ComputedStyle::LAYOUT_FONT_SIZE_SET;
  }
  return STATUS_OK;
}

// Sorts one attribute to its place: packed fields go by table, other record fields by the switch,
// and the rest to ApplyStyleAttribute. A value of the wrong type returns STATUS_OK and changes
// nothing, not even the override bit. A failure status comes from a paint that could not be made
// or from a dash list that could not be built.
Status SvgComputedProps::ApplyAttribute(ComputedStyle* style, const SvgAttrValue& value,
                                        const SvgComputedProps& parent,
                                        const ComputedStyle* parent_style,
                                        const MarkupNode* element,
                                        const MarkupDocState* state) noexcept {
  const int32_t property = value.property;
  const bool inherit = value.inherit;
  // Inherit passes whatever the type says, because the branches then read the parent and not the
  // value's own data.
  auto is = [&value](SvgAttrValueType type) { return value.inherit || value.type == type; };
  auto mask = [this, &value]() { SetOverride(value.property, value.priority); };

  if (const PackedField* field = FindPackedField(property)) {
    if (!is(SVG_ATTR_ENUM)) return STATUS_OK;
    if (!inherit) {
      // The enumeration is stored as it comes. Its numbering must therefore match the codes in the
      // keyword tables further down, which GetComputedDecl uses to read the same bits back.
      SetPacked(field->word_b, field->shift, field->bits, static_cast<uint32_t>(value.enumeration));
    } else if (field->copy_on_inherit) {
      SetPacked(field->word_b, field->shift, field->bits,
                parent.GetPacked(field->word_b, field->shift, field->bits));
    }
    if (field->masked) mask();
    return STATUS_OK;
  }

  switch (property) {
    case CSS_PROPERTY_FILL:
    case CSS_PROPERTY_STROKE: {
      const bool is_fill = property == CSS_PROPERTY_FILL;
      if (!is(SVG_ATTR_PAINT) || (!inherit && !value.paint)) return STATUS_OK;
      Status status = STATUS_OK;
      if (inherit) {
        SvgPaint*& field = is_fill ? fill : stroke;
        // Retain comes before Release. Parent and child may share this paint, and releasing first
        // could free it while it is still needed.
        SvgPaint* from = (is_fill ? parent.fill : parent.stroke)->Retain();
        field->Release();
        field = from;
        flags |= is_fill ? FILL_SET : STROKE_SET;
        ++(is_fill ? fillChanges : strokeChanges);
      } else {
        status = SetPaint(is_fill, value.paint);
      }
      // Runs whether or not the paint could be made, so an attribute with priority also keeps
      // style sheets away from the fallback paint.
      mask();
      return status;
    }
    case CSS_PROPERTY_MASK:
    case CSS_PROPERTY_CLIP_PATH:
    case CSS_PROPERTY_MARKER_START:
    case CSS_PROPERTY_MARKER_MID:
    case CSS_PROPERTY_MARKER_END:
    case CSS_PROPERTY_MARKER: {
      if (!is(SVG_ATTR_REFERENCE)) return STATUS_OK;
      // A pointer to member picks the field once, and the same choice then works on this record
      // and on the parent's.
      SvgUrlRef SvgComputedFields::*ref =
          property == CSS_PROPERTY_MASK           ? &SvgComputedFields::mask
          : property == CSS_PROPERTY_CLIP_PATH    ? &SvgComputedFields::clipPath
          : property == CSS_PROPERTY_MARKER_START ? &SvgComputedFields::markerStart
          : property == CSS_PROPERTY_MARKER_MID   ? &SvgComputedFields::markerMid
          : property == CSS_PROPERTY_MARKER_END   ? &SvgComputedFields::markerEnd
                                                  : &SvgComputedFields::marker;
      if (inherit) {
        this->*ref = parent.*ref;
      } else {
        (void)SvgParseUrlRef(value.text, value.length, &(this->*ref));
      }
      // The shorthand always outranks style sheets.
      SetOverride(property, property == CSS_PROPERTY_MARKER || value.priority);
      return STATUS_OK;
    }
    case CSS_PROPERTY_STOP_COLOR:
    case CSS_PROPERTY_SOLID_COLOR:
    case CSS_PROPERTY_VIEWPORT_FILL: {
      if (!is(SVG_ATTR_COLOR)) return STATUS_OK;
      SvgColor SvgComputedFields::*color =
          property == CSS_PROPERTY_STOP_COLOR    ? &SvgComputedFields::stopColor
          : property == CSS_PROPERTY_SOLID_COLOR ? &SvgComputedFields::solidColor
                                                 : &SvgComputedFields::viewportFill;
      // Colours are plain values and need no Retain. Reset does not inherit these three, so
      // inherit has to copy them here.
      this->*color = inherit ? parent.*color : value.color;
      mask();
      return STATUS_OK;
    }
    case CSS_PROPERTY_FILL_OPACITY:
    case CSS_PROPERTY_STROKE_OPACITY:
    case CSS_PROPERTY_STOP_OPACITY:
    case CSS_PROPERTY_SOLID_OPACITY:
    case CSS_PROPERTY_VIEWPORT_FILL_OPACITY: {
      if (!is(SVG_ATTR_NUMBER)) return STATUS_OK;
      uint8_t SvgComputedFields::*byte =
          property == CSS_PROPERTY_FILL_OPACITY     ? &SvgComputedFields::fillOpacity
          : property == CSS_PROPERTY_STROKE_OPACITY ? &SvgComputedFields::strokeOpacity
          : property == CSS_PROPERTY_STOP_OPACITY   ? &SvgComputedFields::stopOpacity
          : property == CSS_PROPERTY_SOLID_OPACITY  ? &SvgComputedFields::solidOpacity
                                                    : &SvgComputedFields::viewportFillOpacity;
      if (!inherit) {
        this->*byte = OpacityByte(value.number);
      } else if (property != CSS_PROPERTY_FILL_OPACITY && property != CSS_PROPERTY_STROKE_OPACITY) {
        // Stop, solid and viewport-fill opacity are not inherited by Reset and must be copied.
        // Fill and stroke opacity already hold the parent's value in a new record.
        this->*byte = parent.*byte;
      }
      mask();
      return STATUS_OK;
    }
    case CSS_PROPERTY_AUDIO_LEVEL:
      if (!is(SVG_ATTR_NUMBER)) return STATUS_OK;
      audioLevel = inherit ? parent.audioLevel : value.number;
      // Reset left the parent's level in effect here, so the product takes in the levels above
      // this element as well as its own.
      audioLevelInEffect *= audioLevel;
      mask();
      return STATUS_OK;
    case CSS_PROPERTY_STROKE_WIDTH:
    case CSS_PROPERTY_STROKE_DASHOFFSET:
      if (!is(SVG_ATTR_LENGTH)) return STATUS_OK;
      // On inherit the length that Reset brought stays in place and the set flag is not raised. An
      // inherit from a style sheet does raise it, in ApplyDeclaration.
      if (!inherit) {
        const bool width = property == CSS_PROPERTY_STROKE_WIDTH;
        (width ? strokeWidth : strokeDashoffset) = {value.number, value.unit};
        flags |= width ? STROKE_WIDTH_SET : DASHOFFSET_SET;
      }
      mask();
      return STATUS_OK;
    case CSS_PROPERTY_STROKE_MITERLIMIT:
      if (!is(SVG_ATTR_NUMBER)) return STATUS_OK;
      if (!inherit) strokeMiterlimit = value.number;
      mask();
      return STATUS_OK;
    case CSS_PROPERTY_STROKE_DASHARRAY: {
      if (!is(SVG_ATTR_LIST)) return STATUS_OK;
      Status status = STATUS_OK;
      // None is handled here because BuildDashArray takes an empty list for an error. As with
      // paints, the parent's array is retained before the old one is released.
      if (inherit || value.list_none) {
        SvgDashArray* from = inherit ? parent.dashArray->Retain() : SvgDashArray::None();
        dashArray->Release();
        dashArray = from;
      } else {
        status = BuildDashArray(value);
      }
      // The flag and the counter move even if the build failed, since BuildDashArray has replaced
      // the old pattern with none by then.
      flags |= DASHARRAY_SET;
      ++dashArrayChanges;
      mask();
      return status;
    }
    case CSS_PROPERTY_BASELINE_SHIFT:
      if (!is(SVG_ATTR_BASELINE_SHIFT)) return STATUS_OK;
      if (inherit) {
        baselineShift = parent.baselineShift;
        baselineShiftKind = parent.baselineShiftKind;
      } else {
        baselineShift = {value.number, value.unit};
        // The kind is cut to two bits, room enough for the four SHIFT_ kinds that this code uses.
        baselineShiftKind = static_cast<uint32_t>(value.kind) & 3;
      }
      mask();
      return STATUS_OK;
    case CSS_PROPERTY_LINE_INCREMENT:
      // Inherit can leave early because Reset has copied both parts, the number and the auto bit
      // in packedB. The override bit is not touched in that case.
      if (!is(SVG_ATTR_LINE_INCREMENT) || inherit) return STATUS_OK;
      if (value.kind == 1) {
        packedB |= B_LINE_INCREMENT_AUTO;
        lineIncrement = 0;
      } else {
        packedB &= ~B_LINE_INCREMENT_AUTO;
        lineIncrement = value.number;
      }
      mask();
      return STATUS_OK;
    case CSS_PROPERTY_GLYPH_ORIENTATION_VERTICAL:
      if (!is(SVG_ATTR_ORIENTATION)) return STATUS_OK;
      if (inherit) {
        glyphOrientationVertical = parent.glyphOrientationVertical;
      } else if (value.kind == 1) {
        glyphOrientationVertical = {0, SVG_UNIT_AUTO};
      } else {
        // Any kind but 1 is taken as a bare number, without the unit that a declaration would
        // store.
        glyphOrientationVertical = {value.number, SVG_UNIT_NUMBER};
      }
      return STATUS_OK;
    case CSS_PROPERTY_GLYPH_ORIENTATION_HORIZONTAL:
      if (!is(SVG_ATTR_ORIENTATION)) return STATUS_OK;
      if (inherit) {
        glyphOrientationHorizontal = parent.glyphOrientationHorizontal;
      } else if (value.kind != 1) {
        // The horizontal angle is a bare float with no way to say auto, so for kind 1 the field
        // keeps its value.
        glyphOrientationHorizontal = value.number;
      }
      return STATUS_OK;
    case CSS_PROPERTY_FONT_SIZE:
      if (!is(SVG_ATTR_FONT_SIZE)) return STATUS_OK;
      return ApplyFontSize(style, value, parent, parent_style);
    default:
      return ApplyStyleAttribute(style, value, parent_style, element, state);
  }
}

// The attributes that set the computed style itself rather than the record.
Status SvgComputedProps::ApplyStyleAttribute(ComputedStyle* style, const SvgAttrValue& value,
                                             const ComputedStyle* parent_style,
                                             const MarkupNode* element,
                                             const MarkupDocState* state) noexcept {
  // Inherit copies the parent style's field; a root has none to copy.
  const bool inherit = value.inherit;
  if (inherit && !parent_style) return STATUS_OK;
  // For a plain value this merely names style itself, which avoids binding a reference to a null
  // parent. The branches read it only on inherit.
  const ComputedStyle& up = inherit ? *parent_style : *style;
  const int32_t e = value.enumeration;
  auto is = [&value](SvgAttrValueType type) { return value.inherit || value.type == type; };

  switch (value.property) {
    case CSS_PROPERTY_CLIP:
      if (!is(SVG_ATTR_RECT)) break;
      if (inherit) {
        style->clipTop = up.clipTop;
        style->clipRight = up.clipRight;
        style->clipBottom = up.clipBottom;
        style->clipLeft = up.clipLeft;
      } else {
        // The rectangle comes as top, right, bottom, left. Adding 0.5 before the cut turns 10.5
        // into 11. Right and left are limited to 16 bits, top and bottom to 32.
        style->clipTop = Truncate32(double(value.rect[0]) + 0.5);
        style->clipRight = Saturate16(Truncate32(double(value.rect[1]) + 0.5));
        style->clipBottom = Truncate32(double(value.rect[2]) + 0.5);
        style->clipLeft = Saturate16(Truncate32(double(value.rect[3]) + 0.5));
      }
      break;
    case CSS_PROPERTY_COLOR:
      if (!is(SVG_ATTR_COLOR)) break;
      style->color = inherit ? up.color : (value.color.value & 0xFFFFFF);
      break;
    case CSS_PROPERTY_CURSOR:
      if (value.type != SVG_ATTR_LIST || inherit) break;
      // Takes the first keyword in the list and passes over items of other kinds. The source is
      // told only when a cursor was really set; a list without a keyword changes nothing.
      for (int32_t i = 0; value.items && i < value.count; ++i) {
        if (value.items[i].kind != SVG_LIST_KEYWORD) continue;
        style->cursor = static_cast<uint32_t>(value.items[i].code);
        g_source->MarkCursorFromAttribute(element);
        break;
      }
      break;
    case CSS_PROPERTY_DISPLAY:
      if (!is(SVG_ATTR_ENUM)) break;
      // Code 16 hides the element, and every other code becomes block, so finer display types are
      // not kept.
      style->display = inherit ? up.display : int16_t(e == 16 ? CSS_KW_NONE : CSS_KW_BLOCK);
      break;
    case CSS_PROPERTY_OPACITY:
      if (!is(SVG_ATTR_NUMBER)) break;
      style->opacity = inherit ? up.opacity : OpacityByte(value.number);
      break;
    case CSS_PROPERTY_OVERFLOW:
      if (!is(SVG_ATTR_ENUM)) break;
      if (inherit) {
        style->overflowX = up.overflowX;
        style->overflowY = up.overflowY;
      } else if (e == CSS_KW_SCROLL || e == CSS_KW_AUTO || e == CSS_KW_HIDDEN ||
                 e == CSS_KW_VISIBLE) {
        // Other codes leave overflow as it was, which for a box element can be the hidden value
        // set before the attribute loop.
        style->overflowX = style->overflowY = static_cast<int16_t>(e);
      }
      break;
    case CSS_PROPERTY_DIRECTION:
      if (!is(SVG_ATTR_ENUM)) break;
      if (inherit) {
        style->direction = up.direction;
      } else if (e == CSS_KW_LTR || e == CSS_KW_RTL) {
        style->direction = static_cast<int16_t>(e);
      }
      break;
    case CSS_PROPERTY_VISIBILITY: {
      if (!is(SVG_ATTR_ENUM)) break;
      static constexpr int16_t VISIBILITY[] = {CSS_KW_VISIBLE, CSS_KW_HIDDEN, CSS_KW_COLLAPSE};
      if (inherit) {
        style->visibility = up.visibility;
      } else if (e >= 0 && e <= 2) {
        // The range test guards the index into the table; a code outside 0 to 2 leaves visibility
        // alone.
        style->visibility = VISIBILITY[e];
      }
      break;
    }
    case CSS_PROPERTY_FONT_STYLE:
      if (!is(SVG_ATTR_ENUM)) break;
      if (inherit) {
        style->fontStyle = up.fontStyle;
      } else if (e >= 0 && e <= 2) {
        // Code 0 becomes 1, while codes 1 and 2 both become 2, so the difference between those two
        // is not kept.
        style->fontStyle = e == 0 ? 1 : 2;
      }
      break;
    case CSS_PROPERTY_TEXT_ALIGN:
      if (!is(SVG_ATTR_ENUM)) break;
      style->textAlign = inherit ? up.textAlign : Saturate16(e);
      // Raised on inherit too, so the alignment then counts as set on this element.
      style->layoutFlags |= ComputedStyle::LAYOUT_TEXT_ALIGN_SET;
      break;
    case CSS_PROPERTY_FONT_FAMILY:
      if (!is(SVG_ATTR_LIST)) break;
      if (inherit) {
        style->fontNumber = up.fontNumber;
        break;
      }
      // Goes through the names in order and stops at the first one with a font number. Items that
      // are not strings and names with a negative number are passed over. If none fits, the style
      // keeps its font.
      for (int32_t i = 0; value.items && i < value.count; ++i) {
        const SvgAttrListItem& item = value.items[i];
        if (item.kind != SVG_LIST_STRING) continue;
        const int32_t number = g_source->FindFontNumber(item.text, item.length);
        if (number < 0) continue;
        style->fontNumber = Saturate16(number);
        break;
      }
      break;
    case CSS_PROPERTY_FONT_WEIGHT:
      if (!is(SVG_ATTR_ENUM)) break;
      if (inherit) {
        style->fontWeight = up.fontWeight;
      } else if (e == 0 || e == 1) {
        // Codes 0 and 1 are normal and bold on the profile's scale of 1 to 9.
        style->fontWeight = e == 0 ? 4 : 7;
      } else if (e >= 4 && e <= 12) {
        // Codes 4 to 12 stand for the nine weights in order: 4 gives 1, 7 gives 4 and 12 gives 9.
        style->fontWeight = static_cast<int16_t>(e - 3);
      } else if (e == 2 || e == 3) {
        // Steps from the weight that the style has now. The result is held within 1 to 9, whatever
        // the source returns.
        const int32_t weight = g_source->StepFontWeight(state, style->fontWeight, e == 2);
        style->fontWeight = static_cast<int16_t>(weight < 1 ? 1 : weight > 9 ? 9 : weight);
      }
      break;
    case CSS_PROPERTY_FONT_VARIANT:
      if (!is(SVG_ATTR_ENUM)) break;
      if (inherit) {
        style->fontVariant = up.fontVariant;
      } else if (e == 0 || e == 1) {
        style->fontVariant = e == 0 ? CSS_KW_NORMAL : CSS_KW_SMALL_CAPS;
      }
      break;
    case CSS_PROPERTY_WORD_SPACING:
      if (!is(SVG_ATTR_NUMBER)) break;
      // Word spacing is kept in 256ths, so 1.5 becomes 384. Letter spacing below keeps whole
      // numbers only, and 1.5 becomes 1 there.
      style->wordSpacing = inherit ? up.wordSpacing : Truncate32(double(value.number) * 256);
      break;
    case CSS_PROPERTY_LETTER_SPACING:
      if (!is(SVG_ATTR_NUMBER)) break;
      style->letterSpacing = inherit ? up.letterSpacing : Saturate16(Truncate32(value.number));
      break;
    case CSS_PROPERTY_UNICODE_BIDI:
      if (!is(SVG_ATTR_ENUM)) break;
      if (inherit) {
        style->unicodeBidi = up.unicodeBidi;
      } else if (e == CSS_KW_NORMAL || e == CSS_KW_EMBED || e == CSS_KW_BIDI_OVERRIDE) {
        style->unicodeBidi = static_cast<int16_t>(e);
      }
      break;
    case CSS_PROPERTY_TEXT_DECORATION: {
      if (!is(SVG_ATTR_ENUM)) break;
      // underline, overline, line-through, blink as the style keeps them.
      static constexpr uint16_t DECORATION[] = {1, 4, 2, 8};
      if (inherit) {
        style->textDecoration = up.textDecoration;
      } else if (e == 1) {
        style->textDecoration = 0;
      } else if (e >= 2 && e <= 5) {
        // Decorations add up: code 2 followed by code 4 leaves 1 | 2, which is 3. Code 1 clears
        // them all. A code outside 1 to 5 leaves the switch before the flag below is raised.
        style->textDecoration |= DECORATION[e - 2];
      } else {
        break;
      }
      flags |= DECORATION_FROM_ATTRIBUTE;
      break;
    }
    default:
      break;
  }
  return STATUS_OK;
}

namespace {

// One pair serves both directions: CodeOfKeyword uses it to apply a declaration, KeywordOfCode to
// build one from the record.
struct KeywordCode {
  int16_t keyword;
  int8_t code;
};

// The keywords a style sheet may give each packed field, with the code the
// record stores; a property that is absent has no keywords.
struct PackedKeywords {
  int32_t property;
  const KeywordCode* codes;
  int32_t count;
};

// Cleared bits read as evenodd, so nonzero, the initial value in SVG, has to be stored explicitly
// as 1.
constexpr KeywordCode RULES[] = {{CSS_KEYWORD_NONZERO, 1}, {CSS_KEYWORD_EVENODD, 0}};
constexpr KeywordCode LINECAPS[] = {
    {CSS_KEYWORD_BUTT, 0}, {CSS_KEYWORD_ROUND, 1}, {CSS_KEYWORD_SQUARE, 2}};
constexpr KeywordCode LINEJOINS[] = {
    {CSS_KEYWORD_MITER, 0}, {CSS_KEYWORD_ROUND, 1}, {CSS_KEYWORD_BEVEL, 2}};
// Code 3 has no keyword in this table although an attribute may store it. GetComputedDecl replaces
// it before the lookup.
constexpr KeywordCode POINTER_EVENTS[] = {{CSS_KEYWORD_VISIBLEPAINTED, 0},
                                          {CSS_KEYWORD_VISIBLEFILL, 1},
                                          {CSS_KEYWORD_VISIBLESTROKE, 2},
                                          {CSS_KEYWORD_PAINTED, 4},
                                          {CSS_KEYWORD_FILL, 5},
                                          {CSS_KEYWORD_STROKE, 6},
                                          {CSS_KEYWORD_ALL, 7},
                                          {CSS_KEYWORD_NONE, 8}};
constexpr KeywordCode SHAPE_RENDERINGS[] = {{CSS_KEYWORD_AUTO, 0},
                                            {CSS_KEYWORD_OPTIMIZESPEED, 1},
                                            {CSS_KEYWORD_CRISPEDGES, 2},
                                            {CSS_KEYWORD_GEOMETRICPRECISION, 3}};
constexpr KeywordCode IMAGE_RENDERINGS[] = {
    {CSS_KEYWORD_AUTO, 0}, {CSS_KEYWORD_OPTIMIZESPEED, 1}, {CSS_KEYWORD_OPTIMIZEQUALITY, 2}};
constexpr KeywordCode VECTOR_EFFECTS[] = {{CSS_KEYWORD_NONE, 0},
                                          {CSS_KEYWORD_NON_SCALING_STROKE, 1}};
constexpr KeywordCode TEXT_ANCHORS[] = {
    {CSS_KEYWORD_START, 0}, {CSS_KEYWORD_MIDDLE, 1}, {CSS_KEYWORD_END, 2}};
// Codes start at 1 here and in the next two tables. Cleared bits thus match no keyword, and
// GetComputedDecl answers STATUS_ERROR for them.
constexpr KeywordCode ALIGNMENT_BASELINES[] = {
    {CSS_KEYWORD_AUTO, 1},        {CSS_KEYWORD_BASELINE, 2},
    {CSS_KEYWORD_BEFORE_EDGE, 3}, {CSS_KEYWORD_TEXT_BEFORE_EDGE, 4},
    {CSS_KEYWORD_MIDDLE, 5},      {CSS_KEYWORD_CENTRAL, 6},
    {CSS_KEYWORD_AFTER_EDGE, 7},  {CSS_KEYWORD_TEXT_AFTER_EDGE, 8},
    {CSS_KEYWORD_IDEOGRAPHIC, 9}, {CSS_KEYWORD_ALPHABETIC, 10},
    {CSS_KEYWORD_HANGING, 11},    {CSS_KEYWORD_MATHEMATICAL, 12}};
constexpr KeywordCode DOMINANT_BASELINES[] = {{CSS_KEYWORD_AUTO, 1},
                                              {CSS_KEYWORD_USE_SCRIPT, 2},
                                              {CSS_KEYWORD_NO_CHANGE, 3},
                                              {CSS_KEYWORD_RESET_SIZE, 4},
                                              {CSS_KEYWORD_IDEOGRAPHIC, 5},
                                              {CSS_KEYWORD_ALPHABETIC, 6},
                                              {CSS_KEYWORD_HANGING, 7},
                                              {CSS_KEYWORD_MATHEMATICAL, 8},
                                              {CSS_KEYWORD_CENTRAL, 9},
                                              {CSS_KEYWORD_MIDDLE, 10},
                                              {CSS_KEYWORD_TEXT_AFTER_EDGE, 11},
                                              {CSS_KEYWORD_TEXT_BEFORE_EDGE, 12}};
// The short forms have codes of their own, so a style sheet's lr reads back as lr and not as
// lr-tb.
constexpr KeywordCode WRITING_MODES[] = {{CSS_KEYWORD_LR_TB, 1}, {CSS_KEYWORD_RL_TB, 2},
                                         {CSS_KEYWORD_TB_RL, 3}, {CSS_KEYWORD_LR, 4},
                                         {CSS_KEYWORD_RL, 5},    {CSS_KEYWORD_TB, 6}};
constexpr KeywordCode TEXT_RENDERINGS[] = {{CSS_KEYWORD_AUTO, 0},
                                           {CSS_KEYWORD_OPTIMIZESPEED, 1},
                                           {CSS_KEYWORD_OPTIMIZELEGIBILITY, 2},
                                           {CSS_KEYWORD_GEOMETRICPRECISION, 3}};
constexpr KeywordCode DISPLAY_ALIGNS[] = {{CSS_KEYWORD_AUTO, 0},
                                          {CSS_KEYWORD_BEFORE, 1},
                                          {CSS_KEYWORD_CENTER, 2},
                                          {CSS_KEYWORD_AFTER, 3}};
// Serves GetComputedDecl alone. The table is not listed in PACKED_KEYWORDS, so ApplyDeclaration
// does not set this field.
constexpr KeywordCode INTERPOLATIONS[] = {
    {CSS_KEYWORD_AUTO, 0}, {CSS_KEYWORD_SRGB, 1}, {CSS_KEYWORD_LINEARRGB, 2}};

// The length is deduced from the array, so the count cannot fall out of step when a table grows.
template <size_t N>
constexpr PackedKeywords Keywords(int32_t property, const KeywordCode (&codes)[N]) {
  return {property, codes, static_cast<int32_t>(N)};
}

constexpr PackedKeywords PACKED_KEYWORDS[] = {
    Keywords(CSS_PROPERTY_FILL_RULE, RULES),
    Keywords(CSS_PROPERTY_CLIP_RULE, RULES),
    Keywords(CSS_PROPERTY_STROKE_LINECAP, LINECAPS),
    Keywords(CSS_PROPERTY_STROKE_LINEJOIN, LINEJOINS),
    Keywords(CSS_PROPERTY_POINTER_EVENTS, POINTER_EVENTS),
    Keywords(CSS_PROPERTY_SHAPE_RENDERING, SHAPE_RENDERINGS),
    Keywords(CSS_PROPERTY_IMAGE_RENDERING, IMAGE_RENDERINGS),
    Keywords(CSS_PROPERTY_VECTOR_EFFECT, VECTOR_EFFECTS),
    Keywords(CSS_PROPERTY_TEXT_ANCHOR, TEXT_ANCHORS),
    Keywords(CSS_PROPERTY_ALIGNMENT_BASELINE, ALIGNMENT_BASELINES),
    Keywords(CSS_PROPERTY_DOMINANT_BASELINE, DOMINANT_BASELINES),
    Keywords(CSS_PROPERTY_WRITING_MODE, WRITING_MODES),
    Keywords(CSS_PROPERTY_TEXT_RENDERING, TEXT_RENDERINGS),
    Keywords(CSS_PROPERTY_DISPLAY_ALIGN, DISPLAY_ALIGNS),
};

const PackedKeywords* FindPackedKeywords(int32_t property) {
  for (const PackedKeywords& entry : PACKED_KEYWORDS) {
    if (entry.property == property) return &entry;
  }
  return nullptr;
}

// Gives -1 for a keyword that the property does not list, and the caller then leaves the packed
// bits alone.
int32_t CodeOfKeyword(const PackedKeywords& entry, int32_t keyword) {
  for (int32_t i = 0; i < entry.count; ++i) {
    if (entry.codes[i].keyword == keyword) return entry.codes[i].code;
  }
  return -1;
}

// Gives -1 for a code without a keyword, which GetComputedDecl reports as a value with no
// declaration form.
int32_t KeywordOfCode(const KeywordCode* codes, int32_t count, uint32_t code) {
  for (int32_t i = 0; i < count; ++i) {
    if (uint32_t(codes[i].code) == code) return codes[i].keyword;
  }
  return -1;
}

// Returning -1 for declarations of other kinds lets ApplyDeclaration compare the result with any
// keyword without testing the kind each time.
int32_t KeywordOf(const StyleDecl* decl) {
  return decl->GetKind() == STYLE_DECL_KEYWORD ? decl->GetCode() : -1;
}

bool IsColorDecl(const StyleDecl* decl) {
  return decl->GetKind() == STYLE_DECL_LONG || decl->GetKind() == STYLE_DECL_COLOR_KEYWORD;
}

// Both colour kinds end as a 24-bit number, so the record no longer knows whether a colour was
// given by name.
uint32_t RgbOf(const StyleDecl* decl) {
  return ResolveColorValue(static_cast<uint32_t>(decl->GetValue())) & 0xFFFFFF;
}

// The text of a url(...) declaration; quoted strings and skin names are no
// references.
const uni_char* UrlOf(const StyleDecl* decl) {
  if (decl->GetKind() != STYLE_DECL_STRING) return nullptr;
  const auto* string = static_cast<const StyleStringDecl*>(decl);
  return string->StringKind() == STYLE_STRING_URL ? string->GetString() : nullptr;
}

// Counts to the terminating zero but stops at LENGTH_MASK, so the result fits the length part of
// an SvgUrlRef. A longer text is cut there, and null counts as 0.
uint32_t Length(const uni_char* text) {
  uint32_t n = 0;
  while (text && text[n] && n < SvgUrlRef::LENGTH_MASK) ++n;
  return n;
}

}  // namespace

// Here inherit copies the parent's value for every property handled, unlike in ApplyAttribute. An
// attribute may already have changed what Reset put there: with fill-opacity 0.5 as an attribute
// and inherit in the style sheet, the parent's opacity has to come back. Values in a form that a
// property does not take leave the record as it was and return STATUS_OK.
Status SvgComputedProps::ApplyDeclaration(SvgComputedProps* record, const StyleDecl* decl,
                                          const ComputedStyle* parent_style,
                                          const MarkupDocState* /*state*/) noexcept {
  if (!record || !decl) return STATUS_OK;
  const int32_t property = decl->PropertyId();
  // Attributes set these bits, so they must have been applied before the declarations, or a style
  // sheet could replace a value with priority.
  if (record->IsOverridden(property)) return STATUS_OK;
  // Takes the parent's place when the parent has no record. It is destroyed on return, so a paint
  // or dash array taken from it needs its own Retain, just as from a real parent.
  SvgComputedProps initial;
  const SvgComputedProps* found = Of(parent_style);
  const SvgComputedProps& parent = found ? *found : initial;
  const int32_t keyword = KeywordOf(decl);
  const bool inherit = keyword == CSS_KEYWORD_INHERIT;
  const bool number = decl->GetKind() == STYLE_DECL_NUMBER;
  SvgComputedProps& r = *record;

  if (const PackedKeywords* keywords = FindPackedKeywords(property)) {
    // Used below without a null test, which holds because each property in PACKED_KEYWORDS also
    // has an entry in PACKED_FIELDS. A new keyword table needs both.
    const PackedField* field = FindPackedField(property);
    if (inherit) {
      r.SetPacked(field->word_b, field->shift, field->bits,
                  parent.GetPacked(field->word_b, field->shift, field->bits));
      return STATUS_OK;
    }
    int32_t code = keyword < 0 ? -1 : CodeOfKeyword(*keywords, keyword);
    // A keyword that the table does not know still counts as lr-tb, code 1, for writing-mode. For
    // the other packed properties such a keyword is ignored.
    if (code < 0 && property == CSS_PROPERTY_WRITING_MODE && keyword >= 0) code = 1;
    if (code >= 0) r.SetPacked(field->word_b, field->shift, field->bits, uint32_t(code));
    return STATUS_OK;
  }

  switch (property) {
    case CSS_PROPERTY_FILL:
    case CSS_PROPERTY_STROKE: {
      const bool is_fill = property == CSS_PROPERTY_FILL;
      // The new paint is made before the old one is released. A declaration of an unsuitable kind
      // leaves through the last branch with the old paint untouched.
      SvgPaint* paint = nullptr;
      if (inherit) {
        paint = (is_fill ? parent.fill : parent.stroke)->Retain();
      } else if (keyword == CSS_KEYWORD_NONE) {
        paint = SvgPaint::None();
      } else if (keyword == CSS_KEYWORD_CURRENTCOLOR) {
        paint = SvgPaint::Create(SvgPaint::CURRENT_COLOR, 0);
      } else if (IsColorDecl(decl)) {
        paint = SvgPaint::Create(SvgPaint::COLOR, RgbOf(decl));
      } else if (const uni_char* url = UrlOf(decl)) {
        paint = SvgPaint::CreateUrl(url, int32_t(Length(url)));
      } else {
        return STATUS_OK;
      }
      SvgPaint*& field = is_fill ? r.fill : r.stroke;
      field->Release();
      // Unsuitable values have already returned, so null here means that a paint could not be
      // allocated.
      if (!paint) {
        r.flags |= ERROR | NO_MEMORY;
        field = is_fill ? SvgPaint::Black() : SvgPaint::None();
        return STATUS_NO_MEMORY;
      }
      field = paint;
      r.flags |= is_fill ? FILL_SET : STROKE_SET;
      ++(is_fill ? r.fillChanges : r.strokeChanges);
      return STATUS_OK;
    }
    case CSS_PROPERTY_FILL_OPACITY:
    case CSS_PROPERTY_STROKE_OPACITY:
    case CSS_PROPERTY_STOP_OPACITY:
    case CSS_PROPERTY_FLOOD_OPACITY:
    case CSS_PROPERTY_SOLID_OPACITY:
    case CSS_PROPERTY_VIEWPORT_FILL_OPACITY: {
      uint8_t SvgComputedFields::*byte =
          property == CSS_PROPERTY_FILL_OPACITY     ? &SvgComputedFields::fillOpacity
          : property == CSS_PROPERTY_STROKE_OPACITY ? &SvgComputedFields::strokeOpacity
          : property == CSS_PROPERTY_STOP_OPACITY   ? &SvgComputedFields::stopOpacity
          : property == CSS_PROPERTY_FLOOD_OPACITY  ? &SvgComputedFields::floodOpacity
          : property == CSS_PROPERTY_SOLID_OPACITY  ? &SvgComputedFields::solidOpacity
                                                    : &SvgComputedFields::viewportFillOpacity;
      if (inherit) {
        r.*byte = parent.*byte;
      } else if (number) {
        r.*byte = OpacityByte(decl->GetNumber(0));
      }
      return STATUS_OK;
    }
    case CSS_PROPERTY_STROKE_WIDTH:
    case CSS_PROPERTY_STROKE_DASHOFFSET:
    case CSS_PROPERTY_GLYPH_ORIENTATION_VERTICAL: {
      SvgLength SvgComputedFields::*length = property == CSS_PROPERTY_STROKE_WIDTH
                                                 ? &SvgComputedFields::strokeWidth
                                             : property == CSS_PROPERTY_STROKE_DASHOFFSET
                                                 ? &SvgComputedFields::strokeDashoffset
                                                 : &SvgComputedFields::glyphOrientationVertical;
      if (inherit) {
        r.*length = parent.*length;
      } else if (number) {
        // The unit is stored next to the number and nothing is converted to pixels at this stage.
        r.*length = {decl->GetNumber(0), uint32_t(decl->GetUnit(0))};
      } else if (keyword == CSS_KEYWORD_AUTO &&
                 property == CSS_PROPERTY_GLYPH_ORIENTATION_VERTICAL) {
        r.*length = {0, SVG_UNIT_AUTO};
      } else {
        // Leaving here keeps the set flags below from being raised for a value that was not
        // applied.
        return STATUS_OK;
      }
      if (property == CSS_PROPERTY_STROKE_WIDTH) r.flags |= STROKE_WIDTH_SET;
      if (property == CSS_PROPERTY_STROKE_DASHOFFSET) r.flags |= DASHOFFSET_SET;
      return STATUS_OK;
    }
    case CSS_PROPERTY_STROKE_MITERLIMIT:
    case CSS_PROPERTY_GLYPH_ORIENTATION_HORIZONTAL:
      if (inherit || number) {
        float SvgComputedFields::*field = property == CSS_PROPERTY_STROKE_MITERLIMIT
                                              ? &SvgComputedFields::strokeMiterlimit
                                              : &SvgComputedFields::glyphOrientationHorizontal;
        r.*field = inherit ? parent.*field : decl->GetNumber(0);
      }
      return STATUS_OK;
    case CSS_PROPERTY_AUDIO_LEVEL:
      if (inherit || number) {
        r.audioLevel = inherit ? parent.audioLevel : decl->GetNumber(0);
        r.audioLevelInEffect *= r.audioLevel;
      }
      return STATUS_OK;
    case CSS_PROPERTY_STROKE_DASHARRAY: {
      SvgDashArray* array = nullptr;
      if (inherit) {
        array = parent.dashArray->Retain();
      } else if (keyword == CSS_KEYWORD_NONE) {
        array = SvgDashArray::None();
      } else if (decl->GetKind() == STYLE_DECL_ARRAY) {
        int32_t count = 0;
        // Counts first, because the array is created at its final size. Items without a number are
        // left out: for 5, a keyword and 3 the count is 2, and the second loop stores 5 and 3 in
        // places 0 and 1.
        for (int32_t i = 0; i < decl->GetCount(); ++i)
          count += StyleItemHoldsNumber(decl->GetItems()[i].type) ? 1 : 0;
        // A list without numbers becomes none and is not an error, unlike an empty attribute list
        // in BuildDashArray.
        array = count > 0 ? SvgDashArray::Create(count) : SvgDashArray::None();
        if (!array) {
          r.dashArray->Release();
          r.dashArray = SvgDashArray::None();
          r.flags |= ERROR | NO_MEMORY;
          return STATUS_NO_MEMORY;
        }
        for (int32_t i = 0, n = 0; i < decl->GetCount() && n < count; ++i) {
          const StyleArrayItem& item = decl->GetItems()[i];
          if (StyleItemHoldsNumber(item.type)) array->Items()[n++] = {item.number, item.type};
        }
      } else {
        return STATUS_OK;
      }
      r.dashArray->Release();
      r.dashArray = array;
      r.flags |= DASHARRAY_SET;
      ++r.dashArrayChanges;
      return STATUS_OK;
    }
    case CSS_PROPERTY_LINE_INCREMENT:
      if (inherit) {
        r.lineIncrement = parent.lineIncrement;
        // The auto bit must travel with the number. GetLineIncrement looks at the bit first, so
        // with the number alone an inherited increment could go unused.
        r.packedB = (r.packedB & ~B_LINE_INCREMENT_AUTO) | (parent.packedB & B_LINE_INCREMENT_AUTO);
      } else if (number) {
        r.lineIncrement = decl->GetNumber(0);
        r.packedB &= ~B_LINE_INCREMENT_AUTO;
      } else if (keyword == CSS_KEYWORD_AUTO) {
        r.lineIncrement = 0;
        r.packedB |= B_LINE_INCREMENT_AUTO;
      }
      return STATUS_OK;
    case CSS_PROPERTY_BASELINE_SHIFT:
      if (inherit) {
        r.baselineShift = parent.baselineShift;
        r.baselineShiftKind = parent.baselineShiftKind;
      } else if (number) {
        r.baselineShift = {decl->GetNumber(0), uint32_t(decl->GetUnit(0))};
        r.baselineShiftKind = SHIFT_LENGTH;
      } else if (keyword == CSS_KEYWORD_BASELINE || keyword == CSS_KEYWORD_SUB ||
                 keyword == CSS_KEYWORD_SUPER) {
        // The keyword kinds carry no length, so a number from an earlier value is cleared and does
        // not linger beside the new kind.
        r.baselineShift = {0, SVG_UNIT_NUMBER};
        r.baselineShiftKind = keyword == CSS_KEYWORD_BASELINE ? SHIFT_BASELINE
                              : keyword == CSS_KEYWORD_SUB    ? SHIFT_SUB
                                                              : SHIFT_SUPER;
      }
      return STATUS_OK;
    case CSS_PROPERTY_STOP_COLOR:
    case CSS_PROPERTY_FLOOD_COLOR:
    case CSS_PROPERTY_LIGHTING_COLOR:
    case CSS_PROPERTY_SOLID_COLOR:
    case CSS_PROPERTY_VIEWPORT_FILL: {
      SvgColor SvgComputedFields::*color =
          property == CSS_PROPERTY_STOP_COLOR       ? &SvgComputedFields::stopColor
          : property == CSS_PROPERTY_FLOOD_COLOR    ? &SvgComputedFields::floodColor
          : property == CSS_PROPERTY_LIGHTING_COLOR ? &SvgComputedFields::lightingColor
          : property == CSS_PROPERTY_SOLID_COLOR    ? &SvgComputedFields::solidColor
                                                    : &SvgComputedFields::viewportFill;
      if (inherit) {
        r.*color = parent.*color;
      } else if (keyword == CSS_KEYWORD_CURRENTCOLOR) {
        // Stored only as a mark; ResolveCurrentColor puts the text colour in its place later.
        r.*color = {SvgColor::TYPE_CURRENT_COLOR, 0, 0};
      } else if (IsColorDecl(decl)) {
        r.*color = {SvgColor::TYPE_COLOR, RgbOf(decl), 0};
      }
      return STATUS_OK;
    }
    case CSS_PROPERTY_MASK:
    case CSS_PROPERTY_CLIP_PATH:
    case CSS_PROPERTY_MARKER:
    case CSS_PROPERTY_MARKER_START:
    case CSS_PROPERTY_MARKER_MID:
    case CSS_PROPERTY_MARKER_END: {
      SvgUrlRef SvgComputedFields::*ref =
          property == CSS_PROPERTY_MASK           ? &SvgComputedFields::mask
          : property == CSS_PROPERTY_CLIP_PATH    ? &SvgComputedFields::clipPath
          : property == CSS_PROPERTY_MARKER_START ? &SvgComputedFields::markerStart
          : property == CSS_PROPERTY_MARKER_MID   ? &SvgComputedFields::markerMid
          : property == CSS_PROPERTY_MARKER_END   ? &SvgComputedFields::markerEnd
                                                  : &SvgComputedFields::marker;
      if (inherit) {
        r.*ref = parent.*ref;
      } else if (keyword == CSS_KEYWORD_NONE) {
        // An empty reference stands for none, and ReferenceDecl turns it back into that keyword.
        r.*ref = SvgUrlRef{};
      } else if (const uni_char* url = UrlOf(decl)) {
        r.*ref = {url, Length(url)};
      }
      return STATUS_OK;
    }
    default:
      // A property that the record does not take is no error, so a caller may pass declarations
      // without sorting out the SVG ones first.
      return STATUS_OK;
  }
}

namespace {

// A negative keyword gives null just as a failed allocation does. GetComputedDecl therefore tests
// for negative keywords before it calls this.
StyleDecl* KeywordDecl(int32_t property, int32_t keyword) {
  return keyword < 0 ? nullptr : new (std::nothrow) StyleDecl(property, keyword);
}

StyleDecl* NumberDecl(int32_t property, float number, uint32_t unit) {
  return new (std::nothrow) StyleNumberDecl(property, number, unit);
}

StyleDecl* UrlDecl(int32_t property, const uni_char* text, int32_t length) {
  auto* decl = new (std::nothrow) StyleStringDecl(property, STYLE_STRING_URL, false, false);
  if (!decl) return nullptr;
  // A declaration that ends up without text counts as failed too. It is deleted here, so the
  // caller gets either a complete declaration or null.
  if (decl->SetString(text, length) != STATUS_OK || !decl->GetString()) {
    delete decl;
    return nullptr;
  }
  return decl;
}

// Gives currentColor back only while the record still holds the mark. After ResolveCurrentColor
// the same paint reads as a plain colour.
StyleDecl* PaintDecl(int32_t property, const SvgPaint* paint) {
  switch (paint->GetKind()) {
    case SvgPaint::NONE:
      return KeywordDecl(property, CSS_KEYWORD_NONE);
    case SvgPaint::COLOR:
      return new (std::nothrow) StyleLongDecl(property, int32_t(paint->GetColor()));
    case SvgPaint::CURRENT_COLOR:
      return KeywordDecl(property, CSS_KEYWORD_CURRENTCOLOR);
    case SvgPaint::URL:
      return UrlDecl(property, paint->GetUrl(), paint->GetUrlLength());
  }
  return nullptr;
}

StyleDecl* ColorDecl(int32_t property, const SvgColor& color) {
  switch (color.type) {
    case SvgColor::TYPE_COLOR:
      return new (std::nothrow) StyleLongDecl(property, int32_t(color.value & 0xFFFFFF));
    case SvgColor::TYPE_CURRENT_COLOR:
      return KeywordDecl(property, CSS_KEYWORD_CURRENTCOLOR);
    default:
      return KeywordDecl(property, CSS_KEYWORD_NONE);
  }
}

StyleDecl* ReferenceDecl(int32_t property, const SvgUrlRef& ref) {
  if (ref.IsNone() || !ref.text) return KeywordDecl(property, CSS_KEYWORD_NONE);
  return UrlDecl(property, ref.text, ref.Length());
}

StyleDecl* DashArrayDecl(int32_t property, const SvgDashArray* array) {
  if (array->Count() == 0) return KeywordDecl(property, CSS_KEYWORD_NONE);
  // A pattern longer than a declaration can hold is cut at STYLE_DECL_MAX_ENTRIES; the record
  // itself keeps the full list.
  const int32_t count =
      array->Count() < STYLE_DECL_MAX_ENTRIES ? array->Count() : STYLE_DECL_MAX_ENTRIES;
  Own<StyleArrayItem[]> items = MakeOwnArray<StyleArrayItem>(size_t(count));
  if (!items) return nullptr;
  for (int32_t i = 0; i < count; ++i) {
    // The unit goes into the item's type, the same place from which ApplyDeclaration reads it.
    items[i].type = static_cast<uint16_t>(array->Items()[i].unit);
    items[i].number = array->Items()[i].value;
  }
  return StyleArrayDecl::Create(property, items.get(), count, true);
}

// This overload takes the count from the table itself, so the calls below cannot pass a wrong one.
template <size_t N>
int32_t KeywordOfCode(const KeywordCode (&codes)[N], uint32_t code) {
  return KeywordOfCode(codes, static_cast<int32_t>(N), code);
}

}  // namespace

// Hands the caller a new declaration for one property of the record. STATUS_ERROR means that there
// is no record or that the value has no declaration form; STATUS_NO_MEMORY means that the form
// exists but could not be built. In both cases out holds null.
Status SvgComputedProps::GetComputedDecl(const SvgComputedProps* record, StyleDecl** out,
                                         const MarkupNode* /*element*/, int32_t property,
                                         const MarkupDocState* /*state*/) noexcept {
  *out = nullptr;
  if (!record) return STATUS_ERROR;
  const SvgComputedProps& r = *record;
  auto a = [&r](uint32_t shift, uint32_t bits) { return r.GetPacked(0, shift, bits); };
  auto b = [&r](uint32_t shift, uint32_t bits) { return r.GetPacked(1, shift, bits); };
  // Set where the value has a declaration form; decl stays null otherwise.
  bool has_form = true;
  StyleDecl* decl = nullptr;
  // Keeps the two reasons for a null declaration apart: a negative keyword clears has_form, while
  // null from KeywordDecl is left to be reported as lack of memory.
  auto keyword = [&](int32_t k) {
    if (k < 0) {
      has_form = false;
      return;
    }
    decl = KeywordDecl(property, k);
  };

  switch (property) {
    case CSS_PROPERTY_FILL:
      decl = PaintDecl(property, r.fill);
      break;
    case CSS_PROPERTY_STROKE:
      decl = PaintDecl(property, r.stroke);
      break;
    case CSS_PROPERTY_MASK:
      decl = ReferenceDecl(property, r.mask);
      break;
    case CSS_PROPERTY_FILTER:
      decl = ReferenceDecl(property, r.filter);
      break;
    case CSS_PROPERTY_MARKER:
      decl = ReferenceDecl(property, r.marker);
      break;
    case CSS_PROPERTY_MARKER_START:
      decl = ReferenceDecl(property, r.markerStart);
      break;
    case CSS_PROPERTY_MARKER_MID:
      decl = ReferenceDecl(property, r.markerMid);
      break;
    case CSS_PROPERTY_MARKER_END:
      decl = ReferenceDecl(property, r.markerEnd);
      break;
    case CSS_PROPERTY_CLIP_PATH:
      decl = ReferenceDecl(property, r.clipPath);
      break;
    case CSS_PROPERTY_CLIP_RULE:
      keyword(KeywordOfCode(RULES, a(A_CLIP_RULE, 4)));
      break;
    case CSS_PROPERTY_FILL_RULE:
      keyword(KeywordOfCode(RULES, a(A_FILL_RULE, 4)));
      break;
    case CSS_PROPERTY_STOP_COLOR:
      decl = ColorDecl(property, r.stopColor);
      break;
    case CSS_PROPERTY_SOLID_COLOR:
      decl = ColorDecl(property, r.solidColor);
      break;
    case CSS_PROPERTY_FLOOD_COLOR:
      decl = ColorDecl(property, r.floodColor);
      break;
    case CSS_PROPERTY_VIEWPORT_FILL:
      decl = ColorDecl(property, r.viewportFill);
      break;
    case CSS_PROPERTY_LIGHTING_COLOR:
      decl = ColorDecl(property, r.lightingColor);
      break;
    case CSS_PROPERTY_AUDIO_LEVEL:
      decl = NumberDecl(property, r.audioLevel, SVG_UNIT_NUMBER);
      break;
    case CSS_PROPERTY_STROKE_MITERLIMIT:
      decl = NumberDecl(property, r.strokeMiterlimit, SVG_UNIT_NUMBER);
      break;
    case CSS_PROPERTY_GLYPH_ORIENTATION_HORIZONTAL:
      decl = NumberDecl(property, r.glyphOrientationHorizontal, SVG_UNIT_NUMBER);
      break;
    case CSS_PROPERTY_STROKE_WIDTH:
      decl = NumberDecl(property, r.strokeWidth.value, r.strokeWidth.unit);
      break;
    case CSS_PROPERTY_STROKE_DASHOFFSET:
      decl = NumberDecl(property, r.strokeDashoffset.value, r.strokeDashoffset.unit);
      break;
    case CSS_PROPERTY_FILL_OPACITY:
    case CSS_PROPERTY_STROKE_OPACITY:
    case CSS_PROPERTY_STOP_OPACITY:
    case CSS_PROPERTY_FLOOD_OPACITY:
    case CSS_PROPERTY_SOLID_OPACITY:
    case CSS_PROPERTY_VIEWPORT_FILL_OPACITY: {
      const uint8_t byte = property == CSS_PROPERTY_FILL_OPACITY     ? r.fillOpacity
                           : property == CSS_PROPERTY_STROKE_OPACITY ? r.strokeOpacity
                           : property == CSS_PROPERTY_STOP_OPACITY   ? r.stopOpacity
                           : property == CSS_PROPERTY_FLOOD_OPACITY  ? r.floodOpacity
                           : property == CSS_PROPERTY_SOLID_OPACITY  ? r.solidOpacity
                                                                     : r.viewportFillOpacity;
      // Undoes OpacityByte, though not exactly: 0.5 was stored as 127 and comes back as about
      // 0.498.
      decl = NumberDecl(property, byte * (1.0f / 255.0f), SVG_UNIT_NUMBER);
      break;
    }
    case CSS_PROPERTY_TEXT_ANCHOR:
      keyword(KeywordOfCode(TEXT_ANCHORS, b(B_TEXT_ANCHOR, 4)));
      break;
    case CSS_PROPERTY_WRITING_MODE:
      keyword(KeywordOfCode(WRITING_MODES, b(B_WRITING_MODE, 4)));
      break;
    case CSS_PROPERTY_DISPLAY_ALIGN:
      keyword(KeywordOfCode(DISPLAY_ALIGNS, b(B_DISPLAY_ALIGN, 3)));
      break;
    case CSS_PROPERTY_VECTOR_EFFECT:
      keyword(KeywordOfCode(VECTOR_EFFECTS, a(A_VECTOR_EFFECT, 4)));
      break;
    case CSS_PROPERTY_STROKE_LINECAP:
      keyword(KeywordOfCode(LINECAPS, a(A_LINECAP, 4)));
      break;
    case CSS_PROPERTY_STROKE_LINEJOIN:
      keyword(KeywordOfCode(LINEJOINS, a(A_LINEJOIN, 4)));
      break;
    case CSS_PROPERTY_POINTER_EVENTS: {
      // visible (3) has no keyword of its own here and reads as visiblePainted.
      const uint32_t code = a(A_POINTER_EVENTS, 4);
      keyword(KeywordOfCode(POINTER_EVENTS, code == 3 ? 0 : code));
      break;
    }
    case CSS_PROPERTY_TEXT_RENDERING:
      keyword(KeywordOfCode(TEXT_RENDERINGS, b(B_TEXT_RENDERING, 4)));
      break;
    case CSS_PROPERTY_SHAPE_RENDERING:
      keyword(KeywordOfCode(SHAPE_RENDERINGS, a(A_SHAPE_RENDERING, 2)));
      break;
    case CSS_PROPERTY_IMAGE_RENDERING:
    // Color-rendering is answered from the image-rendering bits and through the same keywords.
    case CSS_PROPERTY_COLOR_RENDERING:
      keyword(KeywordOfCode(IMAGE_RENDERINGS, a(A_IMAGE_RENDERING, 2)));
      break;
    case CSS_PROPERTY_COLOR_INTERPOLATION_FILTERS: {
      const uint32_t code = a(A_COLOR_INTERPOLATION_FILTERS, 4);
      // Four bits can hold codes up to 15, and those above 2 read as linearRGB, so this property
      // has a keyword for any stored code.
      keyword(KeywordOfCode(INTERPOLATIONS, code > 2 ? 2 : code));
      break;
    }
    case CSS_PROPERTY_BASELINE_SHIFT:
      // A shift given as a length has no keyword, so it ends in STATUS_ERROR.
      keyword(r.baselineShiftKind == SHIFT_BASELINE ? CSS_KEYWORD_BASELINE
              : r.baselineShiftKind == SHIFT_SUB    ? CSS_KEYWORD_SUB
              : r.baselineShiftKind == SHIFT_SUPER  ? CSS_KEYWORD_SUPER
                                                    : -1);
      break;
    case CSS_PROPERTY_STROKE_DASHARRAY:
      decl = DashArrayDecl(property, r.dashArray);
      break;
    case CSS_PROPERTY_ALIGNMENT_BASELINE:
      keyword(KeywordOfCode(ALIGNMENT_BASELINES, b(B_ALIGNMENT_BASELINE, 4)));
      break;
    case CSS_PROPERTY_DOMINANT_BASELINE:
      keyword(KeywordOfCode(DOMINANT_BASELINES, b(B_DOMINANT_BASELINE, 4)));
      break;
    case CSS_PROPERTY_GLYPH_ORIENTATION_VERTICAL:
      // The unit itself marks auto, so it is tested before the number, which is just 0 in that
      // case.
      if (r.glyphOrientationVertical.unit == SVG_UNIT_AUTO) {
        keyword(CSS_KEYWORD_AUTO);
      } else {
        decl =
            NumberDecl(property, r.glyphOrientationVertical.value, r.glyphOrientationVertical.unit);
      }
      break;
    default:
      has_form = false;
      break;
  }
  if (!has_form) return STATUS_ERROR;
  if (!decl) return STATUS_NO_MEMORY;
  *out = decl;
  return STATUS_OK;
}
