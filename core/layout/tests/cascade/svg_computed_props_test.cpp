// The SVG part of a computed style: initial and inherited values, the pool,
// presentation attributes against style sheet declarations, computed values
// read back as declarations, font sizes and failures of memory.
#include "core/layout/cascade/svg_computed_props.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/cascade/svg_style_source.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/style/declarations/style_decl.h"
#include "core/style/values/css_value_tables.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// Answers for the elements it is given; every other element lies outside
// any SVG document.
class SvgSourceDouble : public SvgStyleSource {
 public:
  // Compares the pointer alone, so after Use(nullptr) the test's own element counts as outside an
  // SVG document. On false the flags are left unwritten.
  bool GetDocumentContextFlags(const MarkupNode* element, uint32_t* flags) override {
    if (element != element_) return false;
    *flags = context_flags;
    return true;
  }
  bool IsOutermostSvg(const MarkupNode*) override { return outermost; }
  // For a foreign element the count is 0 though the pointer may still point at the values, so the
  // count decides. The pointer goes straight into the vector and holds until attributes is next
  // changed.
  const SvgAttrValue* GetPresentationAttributes(const MarkupNode* element,
                                                int32_t* count) override {
    *count = element == element_ ? static_cast<int32_t>(attributes.size()) : 0;
    return attributes.data();
  }
  // A negative own_font_size, the default, means the element has no size of its own, and a caller
  // has to fall back on the record. Zero would count as a size.
  bool GetOwnFontSize(const MarkupNode* element, float* px) override {
    if (element != element_ || own_font_size < 0) return false;
    *px = own_font_size;
    return true;
  }
  // Ems alone are scaled, so expected values can be worked out by hand: 2 ems against a parent of
  // 10 give 20, while 15 in unit 256 stays 15.
  float LengthToPixels(float number, uint32_t unit, float parent) override {
    return unit == CSS_VALUE_EMS ? number * parent : number;
  }
  // One family name resolves, to 7, and the rest give -1, which lets a test see that the search
  // goes on past an unknown first name.
  int32_t FindFontNumber(const uni_char* name, int32_t length) override {
    return std::u16string(name, size_t(length)) == u"Known" ? 7 : -1;
  }
  // A step of three is easy to recognise in a result: weight 4 made bolder gives 7, a value the
  // attribute itself did not hold.
  int32_t StepFontWeight(const MarkupDocState*, int32_t weight, bool bolder) override {
    return weight + (bolder ? 3 : -3);
  }
  void MarkCursorFromAttribute(const MarkupNode*) override { ++cursor_marks; }

  void Use(const MarkupNode* element) { element_ = element; }

  // Holds plain values whose text, items and paint pointers are borrowed from the test, so what
  // they point at has to live until the attributes have been applied.
  std::vector<SvgAttrValue> attributes;
  uint32_t context_flags = 0;
  bool outermost = false;
  float own_font_size = -1;
  int cursor_marks = 0;

 private:
  const MarkupNode* element_ = nullptr;
};

// Sets just the property and the type. Other fields keep the defaults of SvgAttrValue, and a test
// fills in those that the type calls for.
SvgAttrValue Attr(int32_t property, SvgAttrValueType type) {
  SvgAttrValue value;
  value.property = property;
  value.type = type;
  return value;
}
SvgAttrValue Enum(int32_t property, int32_t code, bool priority = false) {
  SvgAttrValue value = Attr(property, SVG_ATTR_ENUM);
  value.enumeration = code;
  value.priority = priority;
  return value;
}
SvgAttrValue Number(int32_t property, float number) {
  SvgAttrValue value = Attr(property, SVG_ATTR_NUMBER);
  value.number = number;
  return value;
}
// The value fields stay at their defaults, since an inherited attribute takes its value from the
// parent style instead.
SvgAttrValue Inherit(int32_t property, SvgAttrValueType type) {
  SvgAttrValue value = Attr(property, type);
  value.inherit = true;
  return value;
}

// Each test works on style_, the style being computed, and parent_, the one it inherits from, with
// one rect element that source_ answers for. Neither style has an SVG record until a test or an
// apply call makes one. TearDown compares the bytes in use with those at the end of SetUp, so a
// test that creates a paint or record must also give up its own reference.
class SvgComputedPropsTest : public CoreFixture {
 protected:
  // The modules are installed before InitCore starts the core. The byte count is read last, so
  // that the element and whatever the core took at its start belong to the baseline and are not
  // reported as a leak.
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &markup_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(SvgStylePoolModule::SLOT, &pool_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    element_ = MarkupNode::Create();
    ASSERT_NE(element_, nullptr);
    element_->SetType(SVG_ELEMENT_RECT);
    element_->SetNamespaceIndex(XML_NS_INDEX_SVG);
    source_.Use(element_);
    SetSvgStyleSource(&source_);
    parent_.fontSize = 20;
    // The fixed-point size is in sixteenths of a pixel: 20 * 16 = 320. It has to agree with
    // fontSize, as inheriting a font size takes both.
    parent_.fontSizeFixed = 320;
    style_.fontSize = 20;
    bytes_at_start_ = CoreAllocator::BytesInUse();
  }
  // The order matters. Values and records are given up first, then the pool is cleared because
  // freed records may wait in it, and only then are the bytes compared. The element goes after the
  // comparison, because it was there when the baseline was taken.
  void TearDown() override {
    SetSvgStyleSource(nullptr);
    // Swapping with an empty vector frees the buffer. A clear() would keep the capacity, and the
    // buffer would outlast the byte comparison.
    std::vector<SvgAttrValue>().swap(source_.attributes);
    Drop(&style_);
    Drop(&parent_);
    pool_.Pool().Clear();
    EXPECT_EQ(CoreAllocator::BytesInUse(), bytes_at_start_);
    MarkupNode::DeleteSubtree(element_);
    CoreFixture::TearDown();
  }
  // Gives up the style's reference and nulls the pointer, so a second Drop does nothing. Tests
  // also use it in mid-run to make the next apply start from a new record.
  static void Drop(ComputedStyle* style) {
    if (style->svgProperties) style->svgProperties->Release();
    style->svgProperties = nullptr;
  }
  // Ensure makes a record when the style has none and otherwise leaves the present one, so
  // pointers a test took earlier stay good over later ApplyDecl calls. The null parent means a new
  // record starts from the initial values. EXPECT is used because ASSERT cannot stand in a
  // function that returns a value.
  SvgComputedProps* Record(ComputedStyle* style) {
    EXPECT_TRUE(SvgComputedProps::Ensure(&style->svgProperties, nullptr));
    return SvgComputedProps::Of(style);
  }
  // Hands over the style rather than a record, because applying attributes makes the record itself
  // and also writes fields of the computed style, such as opacity and cursor.
  Status ApplyAttributes() {
    return SvgComputedProps::ApplyPresentationAttributes(&style_, element_, &parent_, nullptr);
  }
  // Takes ownership of the declaration and deletes it on return whatever the status, so callers
  // pass a fresh new expression and the record must not depend on the declaration afterwards.
  Status ApplyDecl(StyleDecl* decl) {
    Own<StyleDecl> owned(decl);
    return SvgComputedProps::ApplyDeclaration(Record(&style_), owned.get(), &parent_, nullptr);
  }
  // The computed value as "keyword N", "number X unit U", "long C", "url T",
  // "array n", or "none" when it has no declaration.
  std::string Computed(int32_t property) {
    StyleDecl* decl = nullptr;
    Status status =
        SvgComputedProps::GetComputedDecl(Record(&style_), &decl, element_, property, nullptr);
    // STATUS_ERROR is the answer for a value that no declaration can express. It is handled before
    // decl is read, which is still null in that case.
    if (status == STATUS_ERROR) return "none";
    EXPECT_EQ(status, STATUS_OK);
    Own<StyleDecl> owned(decl);
    switch (decl->GetKind()) {
      case STYLE_DECL_KEYWORD:
        return "keyword " + std::to_string(decl->GetCode());
      case STYLE_DECL_NUMBER:
        return "number " + std::to_string(decl->GetNumber(0)) + " unit " +
               std::to_string(decl->GetUnit(0));
      case STYLE_DECL_LONG:
        return "long " + std::to_string(decl->GetValue());
      case STYLE_DECL_STRING:
        // Takes the first character alone, enough to show that a reference came back: the mask #m1
        // reads as "url #".
        return "url " + std::string(decl->GetString(), decl->GetString() + 1);
      case STYLE_DECL_ARRAY:
        return "array " + std::to_string(decl->GetCount());
      default:
        return "kind " + std::to_string(decl->GetKind());
    }
  }

  MarkupModule markup_;
  SvgStylePoolModule pool_;
  SvgSourceDouble source_;
  MarkupNode* element_ = nullptr;
  ComputedStyle parent_;
  ComputedStyle style_;
  size_t bytes_at_start_ = 0;
};

TEST_F(SvgComputedPropsTest, ANewRecordHoldsTheInitialValues) {
  SvgComputedProps* r = Record(&style_);
  // These are pointer comparisons. The black paint, the none paint and the empty dash array are
  // shared objects, so a new record refers to them instead of allocating its own.
  EXPECT_EQ(r->fill, SvgPaint::Black());
  EXPECT_EQ(r->stroke, SvgPaint::None());
  EXPECT_EQ(r->dashArray, SvgDashArray::None());
  // Enumerated properties share two packed words in four-bit fields. Comparing whole words catches
  // a changed default in a field that has no check of its own below.
  EXPECT_EQ(r->packedA, 0x08010010u);
  EXPECT_EQ(r->packedB, 0x00801110u);
  EXPECT_EQ(r->strokeWidth, (SvgLength{1.0f, 256}));
  EXPECT_EQ(r->strokeDashoffset, (SvgLength{0, 256}));
  EXPECT_EQ(r->strokeMiterlimit, 4.0f);
  EXPECT_EQ(r->lightingColor, (SvgColor{1, 0xFFFFFF, 0}));
  EXPECT_EQ(r->stopColor, (SvgColor{1, 0, 0}));
  EXPECT_EQ(r->viewportFill.type, SvgColor::TYPE_NONE);
  EXPECT_EQ(r->glyphOrientationVertical.unit, SVG_UNIT_AUTO);
  EXPECT_TRUE(r->mask.IsNone());
  EXPECT_EQ(r->fontSize, 12.0f);
  EXPECT_EQ(r->fillOpacity, 255);
  EXPECT_EQ(r->solidOpacity, 255);
  EXPECT_EQ(r->audioLevelInEffect, 1.0f);
  EXPECT_EQ(r->GetStatus(), 0);
  // The computed values read the same as the keywords of the initial values.
  EXPECT_EQ(Computed(CSS_PROPERTY_FILL_RULE), "keyword " + std::to_string(CSS_KEYWORD_NONZERO));
  EXPECT_EQ(Computed(CSS_PROPERTY_COLOR_INTERPOLATION_FILTERS),
            "keyword " + std::to_string(CSS_KEYWORD_LINEARRGB));
  EXPECT_EQ(Computed(CSS_PROPERTY_WRITING_MODE), "keyword " + std::to_string(CSS_KEYWORD_LR_TB));
  EXPECT_EQ(Computed(CSS_PROPERTY_ALIGNMENT_BASELINE),
            "keyword " + std::to_string(CSS_KEYWORD_AUTO));
}

// The parent gets a non-initial value in inherited and non-inherited properties alike, so each
// expectation tells a value taken over from one put back to its initial state.
TEST_F(SvgComputedPropsTest, AChildTakesOnlyTheInheritedValues) {
  SvgComputedProps* parent = Record(&parent_);
  parent->fill = SvgPaint::Create(SvgPaint::COLOR, 0x123456);
  parent->stopColor = {SvgColor::TYPE_COLOR, 0xFF, 0};
  parent->stopOpacity = 10;
  parent->fillOpacity = 20;
  parent->mask = {u"m", 1};
  parent->markerEnd = {u"e", 1};
  parent->fontSize = 30;
  parent->flags = SvgComputedProps::FILL_SET | SvgComputedProps::DECORATION_FROM_ATTRIBUTE;
  // With all bits set in the parent, what the child keeps is exactly the mask of inheritable
  // override bits. In the second word, for example, 0xFFFFFF03 shows that bits 2 to 7 are dropped
  // and the others pass on.
  parent->overrides1 = 0xFFFFFFFF;
  parent->overrides2 = 0xFFFFFFFF;
  parent->audioLevel = 0.5f;
  parent->audioLevelInEffect = 0.25f;
  // Vector effect and line cap lie in the same packed word, but one is inherited and the other is
  // not. A reset that copied the word whole would fail here.
  parent->packedA |= 1u << SvgComputedProps::A_VECTOR_EFFECT | 1u << SvgComputedProps::A_LINECAP;
  parent->packedB |= 2u << SvgComputedProps::B_TEXT_ANCHOR;

  SvgComputedProps* child = Record(&style_);
  child->Reset(parent);
  EXPECT_EQ(child->fill, parent->fill);
  // The child shares the parent's paint and adds a reference, one for each record. No copy of the
  // paint is made.
  EXPECT_EQ(parent->fill->RefCount(), 2u);
  EXPECT_EQ(child->fillOpacity, 20);
  EXPECT_EQ(child->stopOpacity, 255);
  EXPECT_EQ(child->stopColor, (SvgColor{1, 0, 0}));
  EXPECT_TRUE(child->mask.IsNone());
  EXPECT_EQ(child->markerEnd, parent->markerEnd);
  EXPECT_EQ(child->fontSize, 30.0f);
  EXPECT_EQ(child->flags, SvgComputedProps::FILL_SET);
  EXPECT_EQ(child->overrides1, 0xFC233DF3u);
  EXPECT_EQ(child->overrides2, 0xFFFFFF03u);
  // The element's own level goes back to 1, while the level in effect comes down from the parent,
  // so the two fields must not be treated alike.
  EXPECT_EQ(child->audioLevel, 1.0f);
  EXPECT_EQ(child->audioLevelInEffect, 0.25f);
  EXPECT_EQ(child->GetPacked(0, SvgComputedProps::A_VECTOR_EFFECT, 4), 0u);
  EXPECT_EQ(child->GetPacked(0, SvgComputedProps::A_LINECAP, 4), 1u);
  EXPECT_EQ(child->GetPacked(1, SvgComputedProps::B_TEXT_ANCHOR, 4), 2u);

  // The style record's own inheritance goes the same way.
  ComputedStyle grandchild;
  ASSERT_TRUE(SvgComputedProps::Ensure(&grandchild.svgProperties, child));
  EXPECT_EQ(parent->fill->RefCount(), 3u);
  Drop(&grandchild);
  // Resetting without a parent has to let go of the shared paint. The count has gone 1, 2 with the
  // child, 3 with the grandchild, back to 2 at the Drop, and now ends at 1.
  child->Reset(nullptr);
  EXPECT_EQ(parent->fill->RefCount(), 1u);
}

// Stop colour, mask and vector effect are not inherited, so a copy built by way of inheritance
// would lose them. The paint is shared and counted, yet the record itself must be a new one, or a
// change to the copy would alter the original.
TEST_F(SvgComputedPropsTest, ACopyKeepsEveryValue) {
  SvgComputedProps* r = Record(&style_);
  r->stopColor = {SvgColor::TYPE_COLOR, 0xFF, 0};
  r->mask = {u"m", 1};
  r->packedA |= 1u << SvgComputedProps::A_VECTOR_EFFECT;
  r->stroke = SvgPaint::Create(SvgPaint::COLOR, 5);
  ComputedStyle copy;
  ASSERT_TRUE(copy.CopyFrom(style_));
  SvgComputedProps* c = SvgComputedProps::Of(&copy);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c, r);
  EXPECT_EQ(c->stopColor, r->stopColor);
  EXPECT_EQ(c->mask, r->mask);
  EXPECT_EQ(c->packedA, r->packedA);
  EXPECT_EQ(c->stroke, r->stroke);
  EXPECT_EQ(r->stroke->RefCount(), 2u);
  Drop(&copy);
  EXPECT_EQ(r->stroke->RefCount(), 1u);
}

TEST_F(SvgComputedPropsTest, ThePoolKeepsThirtyRecordsAndNoneWhenItEnds) {
  SvgComputedProps* records[32];
  for (SvgComputedProps*& r : records) {
    r = SvgComputedProps::Alloc();
    ASSERT_NE(r, nullptr);
  }
  // The pool takes records 0 to 29 and is then full, so the last two go straight back to the
  // allocator.
  for (SvgComputedProps* r : records) SvgComputedProps::Free(r);
  EXPECT_EQ(pool_.Pool().Count(), 30u);
  SvgComputedProps* again = SvgComputedProps::Alloc();
  // The pool hands out last in, first out: record 29 was the last it accepted, so it is the first
  // to return.
  EXPECT_EQ(again, records[29]);
  SvgComputedProps::Free(again);
  pool_.Pool().Clear();
  EXPECT_EQ(CoreAllocator::BytesInUse(), bytes_at_start_);
}

TEST_F(SvgComputedPropsTest, RecordsOutliveThePoolModule) {
  SvgComputedProps* kept = SvgComputedProps::Alloc();
  ASSERT_NE(kept, nullptr);
  // From here there is no pool. Allocation has to go to the allocator directly and still give
  // initial values, and freeing must work for a record made while the pool was there as well as
  // for one made after.
  pool_.Destroy();
  SvgComputedProps* loose = SvgComputedProps::Alloc();
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(loose->packedA, SvgComputedProps::INITIAL_PACKED_A);
  SvgComputedProps::Free(loose);
  SvgComputedProps::Free(kept);
  // The module is started again because TearDown still clears the pool and shuts the core down.
  // The byte count is then back at the start without a Clear, so neither record was left waiting
  // in a pool.
  pool_.Init(CoreStartupInfo());
  EXPECT_EQ(CoreAllocator::BytesInUse(), bytes_at_start_);
}

TEST_F(SvgComputedPropsTest, NoRecordWithoutMemory) {
  // Fails the next allocation, and 0 switches that off again. It reaches the record because
  // nothing has been freed into the pool yet; a pooled record would be handed out without any
  // allocation.
  CoreAllocator::FailNthAllocation(1);
  ComputedStyle style;
  EXPECT_FALSE(SvgComputedProps::Ensure(&style.svgProperties, nullptr));
  CoreAllocator::FailNthAllocation(0);
  EXPECT_EQ(style.svgProperties, nullptr);
  CoreAllocator::FailNthAllocation(1);
  // Without a record there is nowhere to note the error, so it comes back as the return value and
  // the style's pointer stays null.
  EXPECT_EQ(ApplyAttributes(), STATUS_NO_MEMORY);
  CoreAllocator::FailNthAllocation(0);
  EXPECT_EQ(style_.svgProperties, nullptr);
}

TEST_F(SvgComputedPropsTest, APriorityAttributeOutranksTheStyleSheet) {
  // The test holds this first reference through both rounds and releases it at the end. The
  // attribute value just borrows the pointer.
  SvgPaint* red = SvgPaint::Create(SvgPaint::COLOR, 0xFF);
  for (bool priority : {true, false}) {
    SvgAttrValue fill = Attr(CSS_PROPERTY_FILL, SVG_ATTR_PAINT);
    fill.paint = red;
    fill.priority = priority;
    source_.attributes = {fill};
    // Removes the record of the round before. Its override mark for fill would otherwise still
    // hold off the style sheet in the round without priority.
    Drop(&style_);
    ASSERT_EQ(ApplyAttributes(), STATUS_OK);
    ASSERT_EQ(ApplyDecl(new StyleLongDecl(CSS_PROPERTY_FILL, 0xFF00)), STATUS_OK);
    // With priority the attribute's 0xFF stays, read back as 255. Without it the later declaration
    // wins with 0xFF00, which is 65280.
    EXPECT_EQ(Computed(CSS_PROPERTY_FILL), priority ? "long 255" : "long 65280") << priority;
    EXPECT_TRUE(SvgComputedProps::Of(&style_)->flags & SvgComputedProps::FILL_SET);
  }
  red->Release();
}

// Values are clamped to 0 to 1, then scaled by 255 and cut off, not rounded: 1.7 gives 255, -3
// gives 0, and 0.5 gives 127.5 and so 127. Reading back divides by 255, so 0.5 returns as about
// 0.498. Opacity itself is kept on the computed style and the others in the SVG record.
TEST_F(SvgComputedPropsTest, OpacitiesAreClampedBytes) {
  source_.attributes = {Number(CSS_PROPERTY_OPACITY, 1.7f),
                        Number(CSS_PROPERTY_STOP_OPACITY, -3.0f),
                        Number(CSS_PROPERTY_SOLID_OPACITY, 0.5f)};
  ASSERT_EQ(ApplyAttributes(), STATUS_OK);
  EXPECT_EQ(style_.opacity, 255);
  SvgComputedProps* r = SvgComputedProps::Of(&style_);
  EXPECT_EQ(r->stopOpacity, 0);
  EXPECT_EQ(r->solidOpacity, 127);
  ASSERT_EQ(ApplyDecl(new StyleNumberDecl(CSS_PROPERTY_FILL_OPACITY, 0.5f, 256)), STATUS_OK);
  EXPECT_EQ(r->fillOpacity, 127);
  ASSERT_EQ(ApplyDecl(new StyleNumberDecl(CSS_PROPERTY_FLOOD_OPACITY, 40.0f, 256)), STATUS_OK);
  EXPECT_EQ(r->floodOpacity, 255);
  EXPECT_EQ(Computed(CSS_PROPERTY_FILL_OPACITY),
            "number " + std::to_string(127 / 255.0f) + " unit 256");
}

TEST_F(SvgComputedPropsTest, VectorEffectIsNotInheritedButLinecapIs) {
  source_.attributes = {Enum(CSS_PROPERTY_VECTOR_EFFECT, 1), Enum(CSS_PROPERTY_STROKE_LINECAP, 1)};
  ASSERT_EQ(ApplyAttributes(), STATUS_OK);
  ComputedStyle child;
  ASSERT_TRUE(SvgComputedProps::Ensure(&child.svgProperties, SvgComputedProps::Of(&style_)));
  // Computed reads style_, so the inherited record is swapped in there. The original moves to
  // child, which is why child is dropped at the end while TearDown takes care of the other.
  std::swap(child.svgProperties, style_.svgProperties);
  EXPECT_EQ(Computed(CSS_PROPERTY_VECTOR_EFFECT), "keyword " + std::to_string(CSS_KEYWORD_NONE));
  EXPECT_EQ(Computed(CSS_PROPERTY_STROKE_LINECAP), "keyword " + std::to_string(CSS_KEYWORD_ROUND));
  Drop(&child);
}

TEST_F(SvgComputedPropsTest, DashArrays) {
  // Number and unit are kept as given, so 3 in unit 261 is stored unconverted and left for later
  // use to resolve.
  SvgAttrListItem dashes[] = {{SVG_LIST_LENGTH, 0, 3, 261}, {SVG_LIST_LENGTH, 0, 1, 256}};
  SvgAttrValue list = Attr(CSS_PROPERTY_STROKE_DASHARRAY, SVG_ATTR_LIST);
  list.items = dashes;
  list.count = 2;
  source_.attributes = {list};
  ASSERT_EQ(ApplyAttributes(), STATUS_OK);
  SvgComputedProps* r = SvgComputedProps::Of(&style_);
  ASSERT_EQ(r->dashArray->Count(), 2);
  EXPECT_EQ(r->dashArray->Items()[0], (SvgLength{3, 261}));
  EXPECT_EQ(Computed(CSS_PROPERTY_STROKE_DASHARRAY), "array 2");
  EXPECT_EQ(r->dashArrayChanges, 1u);

  // none from a style sheet is the shared empty array.
  ASSERT_EQ(ApplyDecl(new StyleDecl(CSS_PROPERTY_STROKE_DASHARRAY, CSS_KEYWORD_NONE)), STATUS_OK);
  EXPECT_EQ(r->dashArray, SvgDashArray::None());
  EXPECT_EQ(Computed(CSS_PROPERTY_STROKE_DASHARRAY), "keyword 1");

  // A list with a keyword in it is malformed: none, and the error.
  dashes[1].kind = SVG_LIST_KEYWORD;
  Drop(&style_);
  // The stored attribute points at the dashes array, so the changed kind is seen without setting
  // the attributes again. The new record rules out a status or array left from the steps above.
  ASSERT_EQ(ApplyAttributes(), STATUS_OK);
  r = SvgComputedProps::Of(&style_);
  EXPECT_EQ(r->dashArray, SvgDashArray::None());
  // A malformed list does not fail the call, which still returns STATUS_OK. The error is kept in
  // the record's status, so a caller that looks at the return value alone will miss it.
  EXPECT_EQ(r->GetStatus(), -1);
}

TEST_F(SvgComputedPropsTest, ComputedValuesWithoutADeclaration) {
  source_.attributes = {Enum(CSS_PROPERTY_POINTER_EVENTS, 3)};
  SvgAttrValue shift = Attr(CSS_PROPERTY_BASELINE_SHIFT, SVG_ATTR_BASELINE_SHIFT);
  // A shift by a length has no computed declaration, although the sub, super and baseline shifts
  // do read back as keywords.
  shift.kind = SvgComputedProps::SHIFT_LENGTH;
  shift.number = 3;
  shift.unit = 261;
  source_.attributes.push_back(shift);
  ASSERT_EQ(ApplyAttributes(), STATUS_OK);
  EXPECT_EQ(Computed(CSS_PROPERTY_POINTER_EVENTS),
            "keyword " + std::to_string(CSS_KEYWORD_VISIBLEPAINTED));
  EXPECT_EQ(Computed(CSS_PROPERTY_BASELINE_SHIFT), "none");
  EXPECT_EQ(Computed(CSS_PROPERTY_FONT_SIZE), "none");
  // A rule code with no keyword.
  SvgComputedProps::Of(&style_)->packedA |= 7u << SvgComputedProps::A_CLIP_RULE;
  EXPECT_EQ(Computed(CSS_PROPERTY_CLIP_RULE), "none");
}

// The horizontal angle is a bare number, while the vertical one carries a unit because it can also
// be auto. Setting one must leave the other as it was.
TEST_F(SvgComputedPropsTest, GlyphOrientations) {
  SvgAttrValue horizontal = Attr(CSS_PROPERTY_GLYPH_ORIENTATION_HORIZONTAL, SVG_ATTR_ORIENTATION);
  horizontal.number = 90;
  source_.attributes = {horizontal};
  ASSERT_EQ(ApplyAttributes(), STATUS_OK);
  SvgComputedProps* r = SvgComputedProps::Of(&style_);
  EXPECT_EQ(r->glyphOrientationHorizontal, 90.0f);
  EXPECT_EQ(r->glyphOrientationVertical.unit, SVG_UNIT_AUTO);
  EXPECT_EQ(Computed(CSS_PROPERTY_GLYPH_ORIENTATION_VERTICAL),
            "keyword " + std::to_string(CSS_KEYWORD_AUTO));
  ASSERT_EQ(ApplyDecl(new StyleNumberDecl(CSS_PROPERTY_GLYPH_ORIENTATION_VERTICAL, 90, 269)),
            STATUS_OK);
  EXPECT_EQ(Computed(CSS_PROPERTY_GLYPH_ORIENTATION_VERTICAL), "number 90.000000 unit 269");
}

// Each keyword a style sheet gives reads back as the same keyword.
TEST_F(SvgComputedPropsTest, KeywordsRoundTrip) {
  // Fill rule and pointer events end with their initial keyword, which therefore has to overwrite
  // an earlier value and cannot pass merely by being the default. The writing modes tb-rl and tb
  // must stay distinct in storage, since each has to read back as itself.
  const std::pair<int32_t, std::vector<int32_t>> cases[] = {
      {CSS_PROPERTY_FILL_RULE, {CSS_KEYWORD_EVENODD, CSS_KEYWORD_NONZERO}},
      {CSS_PROPERTY_STROKE_LINEJOIN, {CSS_KEYWORD_MITER, CSS_KEYWORD_ROUND, CSS_KEYWORD_BEVEL}},
      {CSS_PROPERTY_STROKE_LINECAP, {CSS_KEYWORD_BUTT, CSS_KEYWORD_ROUND, CSS_KEYWORD_SQUARE}},
      {CSS_PROPERTY_POINTER_EVENTS,
       {CSS_KEYWORD_NONE, CSS_KEYWORD_VISIBLEFILL, CSS_KEYWORD_VISIBLESTROKE, CSS_KEYWORD_PAINTED,
        CSS_KEYWORD_FILL, CSS_KEYWORD_STROKE, CSS_KEYWORD_ALL, CSS_KEYWORD_VISIBLEPAINTED}},
      {CSS_PROPERTY_SHAPE_RENDERING,
       {CSS_KEYWORD_OPTIMIZESPEED, CSS_KEYWORD_CRISPEDGES, CSS_KEYWORD_GEOMETRICPRECISION,
        CSS_KEYWORD_AUTO}},
      {CSS_PROPERTY_IMAGE_RENDERING, {CSS_KEYWORD_OPTIMIZEQUALITY, CSS_KEYWORD_OPTIMIZESPEED}},
      {CSS_PROPERTY_TEXT_ANCHOR, {CSS_KEYWORD_MIDDLE, CSS_KEYWORD_END, CSS_KEYWORD_START}},
      {CSS_PROPERTY_ALIGNMENT_BASELINE,
       {CSS_KEYWORD_BASELINE, CSS_KEYWORD_TEXT_BEFORE_EDGE, CSS_KEYWORD_MATHEMATICAL}},
      {CSS_PROPERTY_DOMINANT_BASELINE,
       {CSS_KEYWORD_USE_SCRIPT, CSS_KEYWORD_CENTRAL, CSS_KEYWORD_TEXT_BEFORE_EDGE}},
      {CSS_PROPERTY_WRITING_MODE, {CSS_KEYWORD_TB_RL, CSS_KEYWORD_TB, CSS_KEYWORD_LR_TB}},
      {CSS_PROPERTY_TEXT_RENDERING, {CSS_KEYWORD_OPTIMIZELEGIBILITY}},
      {CSS_PROPERTY_DISPLAY_ALIGN, {CSS_KEYWORD_CENTER, CSS_KEYWORD_AFTER}},
      {CSS_PROPERTY_VECTOR_EFFECT, {CSS_KEYWORD_NON_SCALING_STROKE}},
      {CSS_PROPERTY_BASELINE_SHIFT, {CSS_KEYWORD_SUB, CSS_KEYWORD_SUPER, CSS_KEYWORD_BASELINE}},
  };
  for (const auto& [property, keywords] : cases) {
    for (int32_t keyword : keywords) {
      ASSERT_EQ(ApplyDecl(new StyleDecl(property, keyword)), STATUS_OK);
      EXPECT_EQ(Computed(property), "keyword " + std::to_string(keyword)) << property;
    }
  }
  // Any other writing mode keyword is lr-tb; an unknown keyword elsewhere
  // is passed over.
  ASSERT_EQ(ApplyDecl(new StyleDecl(CSS_PROPERTY_WRITING_MODE, CSS_KEYWORD_TB)), STATUS_OK);
  // Coming from tb, the value has to change, so lr-tb here shows that the fallback was stored and
  // not that the keyword was passed over.
  ASSERT_EQ(ApplyDecl(new StyleDecl(CSS_PROPERTY_WRITING_MODE, CSS_KEYWORD_AUTO)), STATUS_OK);
  EXPECT_EQ(Computed(CSS_PROPERTY_WRITING_MODE), "keyword " + std::to_string(CSS_KEYWORD_LR_TB));
  ASSERT_EQ(ApplyDecl(new StyleDecl(CSS_PROPERTY_TEXT_ANCHOR, CSS_KEYWORD_END)), STATUS_OK);
  // The value before is end, not the initial start, so reading end again shows that the unknown
  // keyword neither changed nor reset the property.
  ASSERT_EQ(ApplyDecl(new StyleDecl(CSS_PROPERTY_TEXT_ANCHOR, CSS_KEYWORD_BOLD)), STATUS_OK);
  EXPECT_EQ(Computed(CSS_PROPERTY_TEXT_ANCHOR), "keyword " + std::to_string(CSS_KEYWORD_END));
}

// The four properties stand for four kinds of storage: a counted paint, a packed field, a length
// and a colour. The record in style_ is made without a parent, so the parent's values can reach it
// just through the inherit keyword.
TEST_F(SvgComputedPropsTest, InheritTakesTheParentsValue) {
  SvgComputedProps* parent = Record(&parent_);
  parent->stroke = SvgPaint::Create(SvgPaint::COLOR, 0xAB);
  // Text anchor is the lowest four-bit field of the second word. It is cleared first so that the 2
  // is not mixed with bits already there.
  parent->packedB = (parent->packedB & ~0xFu) | 2;
  parent->strokeWidth = {5, 261};
  parent->floodColor = {SvgColor::TYPE_COLOR, 0x77, 0};
  for (int32_t property : {CSS_PROPERTY_STROKE, CSS_PROPERTY_TEXT_ANCHOR, CSS_PROPERTY_STROKE_WIDTH,
                           CSS_PROPERTY_FLOOD_COLOR})
    ASSERT_EQ(ApplyDecl(new StyleDecl(property, CSS_KEYWORD_INHERIT)), STATUS_OK);
  SvgComputedProps* r = SvgComputedProps::Of(&style_);
  EXPECT_EQ(r->stroke, parent->stroke);
  EXPECT_EQ(r->GetPacked(1, SvgComputedProps::B_TEXT_ANCHOR, 4), 2u);
  EXPECT_EQ(r->strokeWidth, (SvgLength{5, 261}));
  EXPECT_EQ(r->floodColor.value, 0x77u);
}

TEST_F(SvgComputedPropsTest, FontSizesScaleTheParentsPixels) {
  // One size is stored twice: px is the whole-pixel size on the computed style and svg the float
  // in the SVG record. Each is worked out from its own parent size, so the two can differ.
  struct Case {
    int32_t kind;
    float number;
    uint32_t unit;
    int32_t enumeration;
    int32_t px;
    float svg;
    uint32_t flag;
  };
  // The parent is 20 px in the cascade and 10 in SVG.
  const Case cases[] = {
      {SVG_FONT_SIZE_LENGTH, 2, CSS_VALUE_EMS, 0, 40, 20, ComputedStyle::LAYOUT_FONT_SIZE_RELATIVE},
      {SVG_FONT_SIZE_LENGTH, 15, 256, 0, 15, 15, ComputedStyle::LAYOUT_FONT_SIZE_SET},
      {SVG_FONT_SIZE_RELATIVE, 0, 256, 1, 24, 12, 0},
      {SVG_FONT_SIZE_RELATIVE, 0, 256, 0, 16, 8, 0},
      {SVG_FONT_SIZE_PIXELS, 9, 256, 0, 9, 9, 0},
      {SVG_FONT_SIZE_NUMBER, 9.5f, 256, 0, 10, 9.5f, ComputedStyle::LAYOUT_FONT_SIZE_SET},
      // A size past the 16-bit field saturates.
      {SVG_FONT_SIZE_LENGTH, 5000, CSS_VALUE_EMS, 0, 32767 / 16, 50000,
       ComputedStyle::LAYOUT_FONT_SIZE_RELATIVE},
  };
  SvgComputedProps* parent = Record(&parent_);
  parent->fontSize = 10;
  // Ems multiply both parents: 2 ems give 40 and 20. Relative steps are 1.2 up, giving 24 and 12,
  // and 0.8 down, giving 16 and 8. The plain number 9.5 rounds to 10 in the cascade but stays 9.5
  // in SVG. 5000 ems would be 100000 px, far beyond 32767 sixteenths, so the cascade stops at 2047
  // while the float reaches 50000.
  for (const Case& c : cases) {
    SvgAttrValue size = Attr(CSS_PROPERTY_FONT_SIZE, SVG_ATTR_FONT_SIZE);
    size.kind = c.kind;
    size.number = c.number;
    size.unit = c.unit;
    size.enumeration = c.enumeration;
    source_.attributes = {size};
    Drop(&style_);
    // Dropping the record does not touch the flags on the style itself, so they are cleared to
    // keep one case's mark out of the next.
    style_.layoutFlags = 0;
    ASSERT_EQ(ApplyAttributes(), STATUS_OK);
    EXPECT_EQ(style_.fontSize, c.px) << c.kind << " " << c.number;
    EXPECT_EQ(SvgComputedProps::Of(&style_)->fontSize, c.svg) << c.kind << " " << c.number;
    EXPECT_EQ(style_.layoutFlags, c.flag) << c.kind << " " << c.number;
  }
  source_.attributes = {Inherit(CSS_PROPERTY_FONT_SIZE, SVG_ATTR_FONT_SIZE)};
  Drop(&style_);
  ASSERT_EQ(ApplyAttributes(), STATUS_OK);
  // An inherited size copies the three parent values unscaled, including the 320 sixteenths that
  // go with 20 px.
  EXPECT_EQ(style_.fontSize, 20);
  EXPECT_EQ(style_.fontSizeFixed, 320);
  EXPECT_EQ(SvgComputedProps::Of(&style_)->fontSize, 10.0f);
}

// An automatic line increment is 1.3 times the record's font size, worked out on reading: 10 gives
// 13. A number replaces it, and auto must bring the calculation back instead of keeping the 4.
TEST_F(SvgComputedPropsTest, FontSizeAndLineIncrement) {
  SvgComputedProps* r = Record(&style_);
  r->fontSize = 10;
  float value = 0;
  r->GetLineIncrement(&value);
  EXPECT_EQ(value, 10 * 1.3f);
  ASSERT_EQ(ApplyDecl(new StyleNumberDecl(CSS_PROPERTY_LINE_INCREMENT, 4, 256)), STATUS_OK);
  r->GetLineIncrement(&value);
  EXPECT_EQ(value, 4.0f);
  ASSERT_EQ(ApplyDecl(new StyleDecl(CSS_PROPERTY_LINE_INCREMENT, CSS_KEYWORD_AUTO)), STATUS_OK);
  r->GetLineIncrement(&value);
  EXPECT_EQ(value, 13.0f);

  r->GetFontSize(&value, element_);
  EXPECT_EQ(value, 10.0f);
  // The size the source gives for the element now outranks the record's 10. With no element there
  // is nothing to ask about, so the record's size is used again.
  source_.own_font_size = 33;
  r->GetFontSize(&value, element_);
  EXPECT_EQ(value, 33.0f);
  r->GetFontSize(&value, nullptr);
  EXPECT_EQ(value, 10.0f);
}

TEST_F(SvgComputedPropsTest, CurrentColorTakesTheStylesColour) {
  ASSERT_EQ(ApplyDecl(new StyleDecl(CSS_PROPERTY_FILL, CSS_KEYWORD_CURRENTCOLOR)), STATUS_OK);
  ASSERT_EQ(ApplyDecl(new StyleDecl(CSS_PROPERTY_STOP_COLOR, CSS_KEYWORD_CURRENTCOLOR)), STATUS_OK);
  // The keyword is kept as such until it is resolved, because the style's colour may still change
  // while declarations are being applied.
  EXPECT_EQ(Computed(CSS_PROPERTY_FILL), "keyword " + std::to_string(CSS_KEYWORD_CURRENTCOLOR));
  style_.color = 0x00FF8000;
  style_.display = CSS_KW_NONE;
  SvgComputedProps* r = SvgComputedProps::Of(&style_);
  // Has to run once color and display are final. It replaces the pending paint and stop colour
  // with the style's colour, and for an element with display none it also sets the audio level in
  // effect to 0.
  r->ResolveCurrentColor(&style_);
  EXPECT_EQ(Computed(CSS_PROPERTY_FILL), "long " + std::to_string(0xFF8000));
  EXPECT_EQ(r->stopColor, (SvgColor{SvgColor::TYPE_COLOR, 0xFF8000, 0}));
  EXPECT_EQ(r->audioLevelInEffect, 0.0f);
}

TEST_F(SvgComputedPropsTest, ReferencesFromAttributesAndSheets) {
  // The blanks around and inside the brackets and the quotes are stripped, leaving #m1. The text
  // #m2 below lacks url( ) and therefore counts as no reference, so the clip path stays none.
  const std::u16string mask_text = u" url( '#m1' ) ";
  SvgAttrValue mask = Attr(CSS_PROPERTY_MASK, SVG_ATTR_REFERENCE);
  mask.text = mask_text.data();
  mask.length = int32_t(mask_text.size());
  const std::u16string bad_text = u"#m2";
  SvgAttrValue clip = Attr(CSS_PROPERTY_CLIP_PATH, SVG_ATTR_REFERENCE);
  clip.text = bad_text.data();
  clip.length = int32_t(bad_text.size());
  SvgAttrValue marker = Inherit(CSS_PROPERTY_MARKER, SVG_ATTR_REFERENCE);
  source_.attributes = {mask, clip, marker};
  ASSERT_EQ(ApplyAttributes(), STATUS_OK);
  SvgComputedProps* r = SvgComputedProps::Of(&style_);
  EXPECT_EQ(std::u16string(r->mask.text, size_t(r->mask.Length())), u"#m1");
  EXPECT_TRUE(r->clipPath.IsNone());
  // The marker shorthand always outranks the sheets, even as inherit.
  EXPECT_TRUE(r->IsOverridden(CSS_PROPERTY_MARKER));
  EXPECT_FALSE(r->IsOverridden(CSS_PROPERTY_MASK));
  EXPECT_EQ(Computed(CSS_PROPERTY_MASK), "url #");
  EXPECT_EQ(Computed(CSS_PROPERTY_FILTER), "keyword 1");

  // From a sheet only url(...) is a reference; a quoted string is not.
  auto string_decl = [](int32_t property, int32_t kind, const char16_t* text) {
    auto* decl = new StyleStringDecl(property, kind, false, false);
    EXPECT_EQ(decl->SetString(text, int32_t(std::char_traits<char16_t>::length(text))), STATUS_OK);
    return decl;
  };
  ASSERT_EQ(ApplyDecl(string_decl(CSS_PROPERTY_CLIP_PATH, STYLE_STRING_URL, u"#c")), STATUS_OK);
  ASSERT_EQ(ApplyDecl(string_decl(CSS_PROPERTY_MARKER_MID, STYLE_STRING_QUOTED, u"#q")), STATUS_OK);
  EXPECT_TRUE(r->markerMid.IsNone());
  ASSERT_EQ(ApplyDecl(string_decl(CSS_PROPERTY_FILL, STYLE_STRING_SKIN, u"s")), STATUS_OK);
  // A string of a kind that fill cannot use is passed over, so the paint is still the shared
  // initial black.
  EXPECT_EQ(r->fill, SvgPaint::Black());
}

TEST_F(SvgComputedPropsTest, AttributesOnTheComputedStyle) {
  // The string entry is skipped and the keyword entry supplies the cursor, code 5. The element is
  // marked once for the attribute, not once for each entry.
  SvgAttrListItem cursor[] = {{SVG_LIST_STRING, 0, 0, 256, u"x", 1}, {SVG_LIST_KEYWORD, 5}};
  SvgAttrValue cursor_value = Attr(CSS_PROPERTY_CURSOR, SVG_ATTR_LIST);
  cursor_value.items = cursor;
  cursor_value.count = 2;
  SvgAttrListItem families[] = {{SVG_LIST_STRING, 0, 0, 256, u"Unknown", 7},
                                {SVG_LIST_STRING, 0, 0, 256, u"Known", 5}};
  SvgAttrValue family = Attr(CSS_PROPERTY_FONT_FAMILY, SVG_ATTR_LIST);
  family.items = families;
  family.count = 2;
  SvgAttrValue clip = Attr(CSS_PROPERTY_CLIP, SVG_ATTR_RECT);
  // Edges are in the order top, right, bottom, left and are rounded: 1.5 and 2.4 both give 2. The
  // huge values must saturate at the limits of their fields, and these differ: the bottom edge
  // stops at the 32-bit maximum and the left one at the 16-bit minimum.
  clip.rect[0] = 1.5f;
  clip.rect[1] = 2.4f;
  clip.rect[2] = 1e30f;
  clip.rect[3] = -1e30f;
  SvgAttrValue unusable = Enum(CSS_PROPERTY_DISPLAY, 16);
  // A value marked unusable has to be skipped before its code is read, so display keeps what it
  // had.
  unusable.unusable = true;
  // The font weight attribute asks for a bolder face, which starts from this weight: 4 plus the
  // double's step of 3 gives 7.
  style_.fontWeight = 4;
  parent_.direction = CSS_KW_RTL;
  source_.attributes = {cursor_value,
                        family,
                        clip,
                        unusable,
                        Enum(CSS_PROPERTY_VISIBILITY, 2),
                        Enum(CSS_PROPERTY_FONT_WEIGHT, 2),
                        Enum(CSS_PROPERTY_FONT_STYLE, 1),
                        Enum(CSS_PROPERTY_TEXT_DECORATION, 2),
                        Enum(CSS_PROPERTY_TEXT_DECORATION, 3),
                        Inherit(CSS_PROPERTY_DIRECTION, SVG_ATTR_ENUM),
                        Number(CSS_PROPERTY_WORD_SPACING, 1.5f),
                        Number(CSS_PROPERTY_LETTER_SPACING, 1e9f),
                        Enum(CSS_PROPERTY_OVERFLOW, CSS_KW_SCROLL)};
  ASSERT_EQ(ApplyAttributes(), STATUS_OK);
  EXPECT_EQ(style_.cursor, 5u);
  EXPECT_EQ(source_.cursor_marks, 1);
  EXPECT_EQ(style_.fontNumber, 7);
  EXPECT_EQ(style_.clipTop, 2);
  EXPECT_EQ(style_.clipRight, 2);
  EXPECT_EQ(style_.clipBottom, INT32_MAX);
  EXPECT_EQ(style_.clipLeft, INT16_MIN);
  EXPECT_NE(style_.display, CSS_KW_NONE);
  // Attribute codes are not the codes stored on the style: visibility 2 becomes collapse, and font
  // style 1 is stored as 2. Overflow is the exception here, given and stored as CSS_KW_SCROLL.
  EXPECT_EQ(style_.visibility, CSS_KW_COLLAPSE);
  EXPECT_EQ(style_.fontWeight, 7);
  EXPECT_EQ(style_.fontStyle, 2);
  // Two decoration attributes add their bits, 1 and 4, where a plain assignment would leave just
  // the last one.
  EXPECT_EQ(style_.textDecoration, 1 | 4);
  EXPECT_EQ(style_.direction, CSS_KW_RTL);
  // Spacing is stored in 1/256 px: 1.5 * 256 = 384. The letter spacing of 1e9 overflows the 16-bit
  // field and is held at its maximum.
  EXPECT_EQ(style_.wordSpacing, 384);
  EXPECT_EQ(style_.letterSpacing, INT16_MAX);
  EXPECT_EQ(style_.overflowX, CSS_KW_SCROLL);
  EXPECT_TRUE(SvgComputedProps::Of(&style_)->flags & SvgComputedProps::DECORATION_FROM_ATTRIBUTE);
}

// An svg element hides its overflow unless it is the outermost one and the document's context
// keeps the root's overflow. Both conditions are needed, so the flag and the position are also
// tried one at a time.
TEST_F(SvgComputedPropsTest, ViewportElementsClipTheirOverflow) {
  element_->SetType(SVG_ELEMENT_SVG);
  struct Case {
    uint32_t flags;
    bool outermost;
    bool hidden;
  };
  for (const Case& c :
       {Case{0, true, true}, Case{SvgStyleSource::CONTEXT_KEEPS_ROOT_OVERFLOW, false, true},
        Case{SvgStyleSource::CONTEXT_KEEPS_ROOT_OVERFLOW, true, false}}) {
    // The style is used for all three cases, so the hidden value of the one before has to be
    // undone.
    style_.overflowX = style_.overflowY = CSS_KW_VISIBLE;
    source_.context_flags = c.flags;
    source_.outermost = c.outermost;
    ASSERT_EQ(ApplyAttributes(), STATUS_OK);
    EXPECT_EQ(style_.overflowY == CSS_KW_HIDDEN, c.hidden) << c.flags << c.outermost;
  }
  // Outside an SVG document nothing applies, but the record is made.
  source_.Use(nullptr);
  source_.attributes = {Number(CSS_PROPERTY_OPACITY, 0)};
  // A value that is neither the attribute's 0 nor the full 255 shows that opacity was left alone,
  // not set and not reset.
  style_.opacity = 200;
  Drop(&style_);
  ASSERT_EQ(ApplyAttributes(), STATUS_OK);
  EXPECT_EQ(style_.opacity, 200);
  EXPECT_NE(style_.svgProperties, nullptr);
}

TEST_F(SvgComputedPropsTest, OutOfMemoryLeavesValidValuesAndReportsIt) {
  SvgPaint* url = SvgPaint::CreateUrl(u"#g", 2);
  SvgAttrValue fill = Attr(CSS_PROPERTY_FILL, SVG_ATTR_PAINT);
  fill.paint = url;
  SvgAttrListItem dashes[] = {{SVG_LIST_LENGTH, 0, 3, 261}};
  SvgAttrValue list = Attr(CSS_PROPERTY_STROKE_DASHARRAY, SVG_ATTR_LIST);
  list.items = dashes;
  list.count = 1;
  source_.attributes = {fill, list};
  // The body may meet a failed allocation at different points, so it builds its own style and
  // record on each run. Wherever the failure falls, the record must be missing altogether or be
  // complete and usable.
  uint64_t failures = SweepAllocationFailures([&] {
    ComputedStyle style;
    Status status =
        SvgComputedProps::ApplyPresentationAttributes(&style, element_, &parent_, nullptr);
    SvgComputedProps* r = SvgComputedProps::Of(&style);
    // A missing record is the one case in which the call itself reports the failure, and there is
    // nothing further to check.
    if (!r) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      return;
    }
    // Once the record exists the call succeeds even if the dash array could not be allocated. That
    // failure shows up in GetStatus.
    EXPECT_EQ(status, STATUS_OK);
    Own<StyleDecl> sheet(new (std::nothrow)
                             StyleDecl(CSS_PROPERTY_STROKE, CSS_KEYWORD_CURRENTCOLOR));
    if (sheet) (void)SvgComputedProps::ApplyDeclaration(r, sheet.get(), &parent_, nullptr);
    r->ResolveCurrentColor(&style);
    if (CoreAllocator::InjectedFailureHit()) {
      // If the declaration itself could not be allocated, the failure did not touch the record and
      // its status stays 0. Otherwise it struck while a value was being stored, which the record
      // notes as -2.
      EXPECT_EQ(r->GetStatus(), sheet ? -2 : 0);
    } else {
      EXPECT_EQ(r->GetStatus(), 0);
    }
    // These pointers are read without a null check elsewhere in the tests, so after a failure they
    // must still refer to a valid object.
    EXPECT_NE(r->fill, nullptr);
    EXPECT_NE(r->stroke, nullptr);
    EXPECT_NE(r->dashArray, nullptr);
    StyleDecl* out = nullptr;
    // The failure may also fall here, after the status check, so running out of memory is as good
    // an answer as success. Then out may be null, which its owner accepts.
    Status read = SvgComputedProps::GetComputedDecl(r, &out, element_, CSS_PROPERTY_FILL, nullptr);
    EXPECT_TRUE(read == STATUS_OK || read == STATUS_NO_MEMORY);
    Own<StyleDecl> owned(out);
  });
  EXPECT_GT(failures, 3u);
  // Gives up the test's own reference. Without this the byte comparison in TearDown would report
  // the paint as leaked.
  url->Release();
}

}  // namespace
