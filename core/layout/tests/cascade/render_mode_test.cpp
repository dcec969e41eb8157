// Render modes: the settings as the display preferences hold them, the
// font sizes by size class, the images shown as text and the adaptation
// of a style to each setting.
#include "core/layout/cascade/render_mode.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/base/memory/doc_memory_budget.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/names/markup_codes.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/style/declarations/style_decl.h"
#include "core/style/names/css_names.h"
#include "core/style/parser/css_value_term.h"
#include "style_step_fixture.h"

namespace {

using cascade_test::RenderModeDocumentDouble;
using cascade_test::StyleStepFixture;

// Checks how a render mode changes what a page looks like, from the preferences down to single
// style fields. Mode() makes the state, RenderModeSettings::Read() turns state and preferences
// into settings, and these go to the font size or the style adaptation together with an element
// and its parent's style; image classification gets its state through the document double.
// Settings are copies, so a preference has to be changed before they are read. The layout width of
// 240 set here underlies the width expectations further down.
class RenderModeTest : public StyleStepFixture {
 protected:
  RenderModeState Mode(int32_t mode) {
    RenderModeState state;
    state.mode = mode;
    state.layout_width = 240;
    return state;
  }
};

// Each row pairs a setting with its field through a pointer to member, so one loop can compare the
// settings in four modes. For "mds" in mode 2 it reads by_mode[1] and expects 1.
TEST_F(RenderModeTest, SectionsReadTheDefaultsOfEveryKey) {
  struct Row {
    const char* key;
    int32_t RenderModeSection::*field;
    int32_t by_mode[4];
  };
  const Row rows[] = {
      {"fxf", &RenderModeSection::fxf, {0, 0, 1, 2}},
      {"mds", &RenderModeSection::mds, {0, 1, 2, 2}},
      {"aif", &RenderModeSection::aif, {0, 0, 0, 0}},
      {"ifl", &RenderModeSection::ifl, {0, 1, 1, 1}},
      {"ibs", &RenderModeSection::ibs, {0, 0, 1, 2}},
      {"ifs", &RenderModeSection::ifs, {1, 1, 2, 2}},
      {"shb", &RenderModeSection::shb, {1, 0, 0, 0}},
      {"tcs", &RenderModeSection::tcs, {2, 2, 0, 0}},
      {"thn", &RenderModeSection::thn, {0, 0, 1, 1}},
      {"iro", &RenderModeSection::iro, {1, 2, 0, 0}},
      {"irl", &RenderModeSection::irl, {1, 1, 1, 0}},
      {"iua", &RenderModeSection::iua, {1, 0, 0, 0}},
      {"map", &RenderModeSection::map, {1, 1, 2, 2}},
  };
  // Pixel sizes of the five classes from smallest to largest; the defaults are the same in each
  // mode.
  const int32_t class_px[] = {9, 11, 13, 15, 17};
  for (int32_t mode = 1; mode <= 4; ++mode) {
    const RenderModeSection section = RenderModeSection::Read(mode);
    for (const Row& row : rows)
      EXPECT_EQ(section.*row.field, row.by_mode[mode - 1]) << row.key << " RM" << mode;
    for (int32_t c = 0; c < RENDER_SIZE_CLASSES; ++c)
      EXPECT_EQ(section.class_px[c], class_px[c]) << "class " << c << " RM" << mode;
  }
  // Without a preference the maximum width falls back to the layout width that Mode() sets.
  EXPECT_EQ(RenderModeSettings::Read(Mode(1)).nvr_max_width, 240);
}

// A key belongs to one mode: after mode 2's largest class is set to 30, mode 3 must still give 17.
TEST_F(RenderModeTest, SectionsFollowTheirPreferences) {
  SetRenderKey(2, RENDER_MODE_KEY_MDS, 0);
  SetRenderKey(2, RENDER_MODE_KEY_FXX, 30);
  const RenderModeSection section = RenderModeSection::Read(2);
  EXPECT_EQ(section.mds, 0);
  EXPECT_EQ(section.class_px[RENDER_SIZE_XX_LARGE], 30);
  EXPECT_EQ(RenderModeSection::Read(1).mds, 0);
  EXPECT_EQ(RenderModeSection::Read(3).class_px[RENDER_SIZE_XX_LARGE], 17);
  // No section outside the four modes.
  EXPECT_EQ(RenderModeSection::Read(0).map, 0);
  // "map" is at least 1 by default in modes 1 to 4, so a 0 shows that no defaults were applied for
  // a mode outside them.
  EXPECT_EQ(RenderModeSection::Read(5).map, 0);
}

// Two ways of being off are treated alike: no mode at all, and a mode that is set but suppressed.
TEST_F(RenderModeTest, SettingsWithoutAnActiveModeTurnTheAdaptationOff) {
  RenderModeState suppressed = Mode(1);
  suppressed.suppressed = true;
  for (const RenderModeState& state : {Mode(0), suppressed}) {
    const RenderModeSettings settings = RenderModeSettings::Read(state);
    EXPECT_FALSE(settings.Active());
    EXPECT_EQ(settings.sizing_kind, RENDER_FONT_OFF);
    // Off is 2 and not 0 for this setting, because 0 is the value under which mode 1 flattens
    // boxes.
    EXPECT_EQ(settings.mds, 2);
    EXPECT_EQ(settings.aif, 0);
  }
  const RenderModeSettings narrow = RenderModeSettings::Read(Mode(2));
  EXPECT_TRUE(narrow.Narrow());
  EXPECT_EQ(narrow.mds, 1);
  // Mode 2's upper section is RM3's.
  SetRenderKey(3, RENDER_MODE_KEY_FLA, 21);
  // The upper section is the one that sizes move towards. One change in section 3 shows up in
  // modes 2 and 3, while mode 4 keeps the default of 13.
  EXPECT_EQ(RenderModeSettings::Read(Mode(2)).upper.class_px[RENDER_SIZE_LARGE], 21);
  EXPECT_EQ(RenderModeSettings::Read(Mode(3)).upper.class_px[RENDER_SIZE_LARGE], 21);
  EXPECT_EQ(RenderModeSettings::Read(Mode(4)).upper.class_px[RENDER_SIZE_LARGE], 13);
}

// The same "fxf" value can mean different kinds. In these rows modes 1 and 2 turn 2 into 1 and 3
// into 0, mode 3 keeps 1 to 3 as they are, and mode 4 turns 1 into 2. Values out of range, 9 and
// -1, give 3.
TEST_F(RenderModeTest, SizingKindsAreReadPerMode) {
  // Rows: mode, fxf, kind read.
  const int32_t rows[][3] = {
      {1, 0, 0}, {1, 1, 1}, {1, 2, 1}, {1, 3, 0}, {2, 2, 1}, {2, 3, 0}, {3, 1, 1},
      {3, 2, 2}, {3, 3, 3}, {4, 1, 2}, {4, 2, 2}, {4, 0, 0}, {4, 9, 3}, {3, -1, 3},
  };
  for (const auto& r : rows)
    EXPECT_EQ(RenderModeSizingKind(r[0], r[1]), r[2]) << "mode " << r[0] << " fxf " << r[1];
}

class RenderModeFontTest : public RenderModeTest {
 protected:
  // The font size of the element computed under a parent of the size
  // and class size given, with an author size in sixteenths.
  int32_t SizeOf(const char* id, int32_t mode, int32_t parent_size, int32_t parent_class,
                 int32_t author_px = 16, int32_t band = 0) {
    // Read anew on each call, so a key changed between two calls takes effect.
    const RenderModeSettings settings = RenderModeSettings::Read(Mode(mode));
    ComputedStyle parent, style;
    // The parent carries two sizes: its real font size, and the size of its class, which is where
    // the element's own class size starts from.
    ResetRoot(&parent);
    parent.fontSize = static_cast<int16_t>(parent_size);
    parent.renderModeFontSize = static_cast<int16_t>(parent_class);
    style.Reset(&parent, nullptr, false);
    // The field counts in sixteenths of a pixel: 16 px is stored as 256 and 21 px as 336.
    style.fontSizeFixed = static_cast<int16_t>(author_px * 16);
    ApplyRenderModeFontSize(&style, ById(id), &parent, settings.current, settings.upper,
                            settings.sizing_kind, band);
    return style.fontSize;
  }
};

TEST_F(RenderModeFontTest, SizeClassesGiveFixedSizesInTheNarrowModes) {
  Load(
      "<h1 id=h>a</h1><h2 id=h2>b</h2><p id=p>c</p><font id=f1 size=1>d</font>"
      "<font id=f5 size=5>e</font><font id=f7 size=7>f</font><font id=f3 size=3>g</font>");
  // With the default classes 9, 11, 13, 15 and 17, h1 takes the fourth and h2 the third. Font
  // sizes 1, 5 and 7 take the first, fourth and fifth.
  EXPECT_EQ(SizeOf("h", 1, 11, 11), 15);
  EXPECT_EQ(SizeOf("h2", 1, 11, 11), 13);
  EXPECT_EQ(SizeOf("f1", 1, 11, 11), 9);
  EXPECT_EQ(SizeOf("f5", 1, 11, 11), 15);
  EXPECT_EQ(SizeOf("f7", 1, 11, 11), 17);
  // A paragraph keeps its parent's size whatever the author asked.
  EXPECT_EQ(SizeOf("p", 1, 11, 11, 30), 11);
  // Size 3 is the medium class, so it acts like the paragraph above and ignores the 30 px as well.
  EXPECT_EQ(SizeOf("f3", 1, 11, 11, 30), 11);
  // The fixed kind never interpolates, whatever the band.
  EXPECT_EQ(SizeOf("h", 1, 11, 11, 16, 100), 15);
}

// The root has no parent to take a class from, so the null parent must lead to the medium class of
// 11 px.
TEST_F(RenderModeFontTest, TheRootNodeIsOfTheMediumClass) {
  Load("<p>a</p>");
  const RenderModeSettings settings = RenderModeSettings::Read(Mode(1));
  ComputedStyle root;
  ResetRoot(&root);
  ApplyRenderModeFontSize(&root, static_cast<MarkupNode*>(document_->Root()), nullptr,
                          settings.current, settings.upper, settings.sizing_kind, 0);
  EXPECT_EQ(root.fontSize, 11);
  // The class size must be set along with the font size, because children start from it.
  EXPECT_EQ(root.renderModeFontSize, 11);
}

TEST_F(RenderModeFontTest, SizesMoveTowardsTheAuthorsOrTheUpperSection) {
  Load("<p id=p>a</p><h1 id=h>b</h1>");
  // Mode 4 reads fxf 2: half-way from the parent's class size to 21 px.
  EXPECT_EQ(SizeOf("p", 4, 11, 11, 21, 50), 16);
  EXPECT_EQ(SizeOf("p", 4, 11, 11, 21, 0), 11);
  EXPECT_EQ(SizeOf("p", 4, 11, 11, 21, 100), 21);
  // Kind 1 in mode 1 goes towards RM2's class size.
  SetRenderKey(1, RENDER_MODE_KEY_FXF, 1);
  SetRenderKey(2, RENDER_MODE_KEY_FXL, 21);
  // An h1 is 15 px in mode 1 and 21 px in the section above, so half-way gives 15 + 6 / 2 = 18.
  EXPECT_EQ(SizeOf("h", 1, 11, 11, 16, 50), 18);
  EXPECT_EQ(SizeOf("h", 1, 11, 11, 16, 100), 21);
  // A band outside 0 to 100 counts as its nearest end.
  EXPECT_EQ(SizeOf("h", 1, 11, 11, 16, 400), 21);
}

// The limits are applied to the finished size. The preferences stay in force within the test, so
// the last check runs with a minimum of 10 and a maximum of 12 together.
TEST_F(RenderModeFontTest, SizesKeepTheFontSizeLimits) {
  Load("<h1 id=h>a</h1><p id=p>b</p>");
  SetRenderKey(1, RENDER_MODE_KEY_FXL, 4);
  // The class asks for 4 px and is raised to 9, the lower limit before the test sets one of its
  // own.
  EXPECT_EQ(SizeOf("h", 1, 11, 11), 9);
  SetUserPref("Maximum Font Size", 12);
  SetRenderKey(1, RENDER_MODE_KEY_FXL, 40);
  EXPECT_EQ(SizeOf("h", 1, 11, 11), 12);
  // The flag bit of "Minimum Font Size" is not part of the size.
  SetUserPref("Minimum Font Size", (1 << 30) | 10);
  SetRenderKey(1, RENDER_MODE_KEY_FXL, 4);
  EXPECT_EQ(SizeOf("h", 1, 11, 11), 10);
}

class RenderModeImageTest : public RenderModeTest {
 protected:
  // Sets state and loaded size on each call, so nothing is carried over from the row before.
  // Loaded sizes of 0 mean that no image size is known.
  int32_t Classify(const char* id, int32_t mode, int32_t loaded_w = 0, int32_t loaded_h = 0) {
    doc_.state = Mode(mode);
    doc_.image_width = loaded_w;
    doc_.image_height = loaded_h;
    return ClassifyImageForRenderMode(ById(id), &doc_);
  }
  RenderModeDocumentDouble doc_;
};

// Some images have both sizes in the markup, one has a per-cent width, and others have none, so
// that their size must come from the loaded image.
TEST_F(RenderModeImageTest, SmallLargeAndLabelledImagesAreReplaced) {
  Load(
      "<img id=small width=20 height=10>"
      "<a href=x><img id=linked width=20 height=10></a>"
      "<img id=huge width=700 height=700>"
      "<a href=x><img id=huge_linked width=700 height=700></a>"
      "<img id=logo width=30 height=30 alt=Logo>"
      "<img id=small_alt width=20 height=10 alt=Go>"
      "<img id=plain width=100 height=80>"
      "<img id=unsized>"
      "<img id=unsized_alt alt=Home>"
      "<img id=line width=2 height=2>"
      "<img id=percent width=10% height=10>");
  struct Row {
    const char* id;
    int32_t mode;
    int32_t loaded_w, loaded_h;
    int32_t expected;
  };
  // The defaults explain the changes between modes. "iro" is on in modes 1 and 2 and concerns
  // small images, "irl" is on in modes 1 to 3 and concerns huge ones, and "iua" is on in mode 1
  // alone and concerns labelled ones. A link saves the small image but not the huge one.
  const Row rows[] = {
      {"small", 1, 0, 0, RENDER_IMAGE_AS_SPACE},
      {"linked", 1, 0, 0, RENDER_IMAGE_KEEP},
      {"huge", 1, 0, 0, RENDER_IMAGE_AS_SPACE},
      {"huge", 3, 0, 0, RENDER_IMAGE_AS_SPACE},
      {"huge_linked", 2, 0, 0, RENDER_IMAGE_AS_SPACE},
      {"huge", 4, 0, 0, RENDER_IMAGE_KEEP},
      {"logo", 1, 0, 0, RENDER_IMAGE_AS_ALT_TEXT},
      {"logo", 2, 0, 0, RENDER_IMAGE_KEEP},
      // "iro" 2 keeps a small image that has a text of its own.
      {"small_alt", 2, 0, 0, RENDER_IMAGE_KEEP},
      {"small_alt", 1, 0, 0, RENDER_IMAGE_AS_SPACE},
      {"plain", 1, 0, 0, RENDER_IMAGE_KEEP},
      // Without sizes the loaded image decides.
      {"unsized", 1, 0, 0, RENDER_IMAGE_KEEP},
      {"unsized", 1, 3, 200, RENDER_IMAGE_AS_SPACE},
      {"unsized", 1, 9, 9, RENDER_IMAGE_AS_SPACE},
      {"unsized", 1, 40, 20, RENDER_IMAGE_KEEP},
      {"unsized", 1, 20, 10, RENDER_IMAGE_AS_SPACE},
      {"unsized", 1, 800, 900, RENDER_IMAGE_AS_SPACE},
      {"unsized_alt", 1, 30, 30, RENDER_IMAGE_AS_ALT_TEXT},
      {"unsized_alt", 1, 200, 200, RENDER_IMAGE_KEEP},
      // A labelled tiny image that "iro" 2 let through is still a speck.
      {"unsized_alt", 2, 3, 3, RENDER_IMAGE_AS_SPACE},
      {"unsized_alt", 2, 40, 40, RENDER_IMAGE_KEEP},
      {"line", 1, 0, 0, RENDER_IMAGE_AS_SPACE},
      {"percent", 1, 0, 0, RENDER_IMAGE_AS_SPACE},
      // No mode, no replacement.
      {"small", 0, 0, 0, RENDER_IMAGE_KEEP},
      {"huge", 0, 0, 0, RENDER_IMAGE_KEEP},
  };
  for (const Row& r : rows)
    EXPECT_EQ(Classify(r.id, r.mode, r.loaded_w, r.loaded_h), r.expected)
        << r.id << " in mode " << r.mode << " loaded " << r.loaded_w << "x" << r.loaded_h;
}

// The image of 20 by 10 is replaced in mode 1 with default settings, so a KEEP here must come from
// the suppression or from the keys.
TEST_F(RenderModeImageTest, ASuppressedModeOrSettingsOffKeepEveryImage) {
  Load("<img id=small width=20 height=10>");
  doc_.state = Mode(1);
  doc_.state.suppressed = true;
  EXPECT_EQ(ClassifyImageForRenderMode(ById("small"), &doc_), RENDER_IMAGE_KEEP);
  for (RenderModeKey key : {RENDER_MODE_KEY_IRO, RENDER_MODE_KEY_IRL, RENDER_MODE_KEY_IUA})
    SetRenderKey(1, key, 0);
  // Classify() puts a fresh, unsuppressed mode 1 into the document, so this result depends on the
  // three keys alone.
  EXPECT_EQ(Classify("small", 1), RENDER_IMAGE_KEEP);
  // A missing element is answered with KEEP and not dereferenced.
  EXPECT_EQ(ClassifyImageForRenderMode(nullptr, &doc_), RENDER_IMAGE_KEEP);
}

}  // namespace

namespace {

// Adapt() rebuilds style_ from parent_ on each call, and the tests then read the fields of style_.
// Changes to parent_ and to preferences last until the end of the test, so their order within a
// test matters.
class RenderModeAdaptTest : public RenderModeTest {
 protected:
  void SetUp() override {
    RenderModeTest::SetUp();
    // Known font metrics for the parent: 12 px high and 6 px wide on average. Margins and indents
    // in the tests are worked out from them.
    ResetRoot(&parent_);
    parent_.fontSize = 12;
    parent_.fontAverageCharWidth = 6;
  }
  // The element's style adapted to the mode: reset from the parent, then
  // given what the setup lambda sets as the items would.
  void Adapt(const char* id, int32_t mode, const std::function<void(ComputedStyle*)>& setup = {},
             RenderModeState state = {}) {
    // A state without a mode means that none was given, and Mode(mode) is used. A state that has a
    // mode wins, and the mode argument is then ignored.
    if (state.mode == 0) state = Mode(mode);
    // Starts from the parent and then sets a plain block with automatic sizes and no borders, so a
    // test has to name only what it wants different.
    style_.Reset(&parent_, nullptr, false);
    style_.containingBlockWidth = parent_.containingBlockWidth;
    style_.display = CSS_KW_BLOCK;
    style_.width = ComputedStyle::AUTO_16;
    style_.height = ComputedStyle::AUTO_32;
    style_.borderTopWidth = style_.borderBottomWidth = 0;
    style_.borderLeftWidth = style_.borderRightWidth = 0;
    // Runs after the defaults, so its values replace them, and before the adaptation, as author
    // values would.
    if (setup) setup(&style_);
    RenderModeElement info;
    info.element = ById(id);
    info.document = &doc_;
    info.arial_face = 3;
    // Only input and textarea count as form controls here, and only img as a replaced element. For
    // other tags a test would have to extend these lines.
    info.form_control = info.element && (info.element->Type() == HTML_ELEMENT_INPUT ||
                                         info.element->Type() == HTML_ELEMENT_TEXTAREA);
    info.replaced = info.element && info.element->Type() == HTML_ELEMENT_IMG;
    // The document must report the same state as the settings, since image classification asks the
    // document and not the settings.
    doc_.state = state;
    AdaptStyleToRenderMode(&style_, &parent_, info, RenderModeSettings::Read(state), lists_);
  }
  ComputedStyle parent_, style_;
  RenderModeDocumentDouble doc_;
  // These addresses are there to be compared and must never be followed, because plain integers
  // lie behind them.
  RenderModeContentLists lists_{reinterpret_cast<const StyleDecl*>(&space_),
                                reinterpret_cast<const StyleDecl*>(&alt_)};
  // Two separate objects, so that a test can tell from the address which of the lists a style was
  // given.
  int space_ = 0, alt_ = 0;
};

TEST_F(RenderModeAdaptTest, BoxesAreFlattenedUnlessTheModeKeepsThem) {
  Load("<div id=d>a</div><input id=i><br id=br><font id=f face=x>b</font>");
  // Non-default values in each group of fields, so that a field the adaptation forgot to reset is
  // noticed.
  const auto author = [](ComputedStyle* s) {
    s->display = CSS_KW_INLINE;
    s->position = CSS_KW_ABSOLUTE;
    s->marginTop = s->marginLeft = 7;
    s->paddingTop = s->paddingLeft = 9;
    s->borderTopWidth = 4;
    s->borderTopStyle = CSS_KW_SOLID;
    s->fontNumber = 11;
  };
  // mds 0 in mode 1: static, no margins, borders or paddings, clear both
  // (but for the grey block of "shb" 1).
  Adapt("d", 1, author);
  EXPECT_EQ(style_.position, CSS_KW_STATIC);
  EXPECT_EQ(style_.marginLeft, 0);
  EXPECT_EQ(style_.paddingLeft, 2);
  EXPECT_EQ(style_.marginTop, 2);
  EXPECT_EQ(style_.paddingTop, 2);
  EXPECT_EQ(style_.borderTopWidth, 0);
  EXPECT_EQ(style_.clear, CSS_KW_BOTH);
  // The author's face 11 is gone and the parent's is back; further down, a font element in mode 2
  // keeps its 11.
  EXPECT_EQ(style_.fontNumber, parent_.fontNumber);
  // mds 1 in mode 2 flattens too.
  Adapt("d", 2, author);
  EXPECT_EQ(style_.position, CSS_KW_STATIC);
  EXPECT_EQ(style_.paddingTop, 0);
  // Form controls keep their native border and small paddings.
  Adapt("i", 2, author);
  EXPECT_EQ(style_.borderTopStyle, CSS_KW_AUTO);
  EXPECT_EQ(style_.paddingTop, 1);
  EXPECT_EQ(style_.paddingLeft, 3);
  // A br does not clear; a font keeps its face.
  Adapt("br", 2, author);
  EXPECT_EQ(style_.clear, CSS_KW_NONE);
  Adapt("f", 2, author);
  EXPECT_EQ(style_.fontNumber, 11);
  // mds 2 with "map" 1 keeps boxes but not positioning; "map" 2 keeps both.
  Adapt("d", 3, author);
  EXPECT_EQ(style_.position, CSS_KW_ABSOLUTE);
  EXPECT_EQ(style_.paddingTop, 9);
  // The default here is 2. Lowering it to 1 takes away the positioning alone, and the padding of 9
  // stays.
  SetRenderKey(3, RENDER_MODE_KEY_MAP, 1);
  Adapt("d", 3, author);
  EXPECT_EQ(style_.position, CSS_KW_STATIC);
  EXPECT_EQ(style_.paddingTop, 9);
}

// Mode 1 makes a positioned div static, but the root must be absolute in the same mode. It has no
// parent style and no document, so the adaptation has to manage without both.
TEST_F(RenderModeAdaptTest, TheRootTakesArialAndStaysPositioned) {
  Load("<p>a</p>");
  style_.Reset(nullptr, nullptr, false);
  RenderModeElement info;
  info.element = static_cast<MarkupNode*>(document_->Root());
  info.arial_face = 3;
  AdaptStyleToRenderMode(&style_, nullptr, info, RenderModeSettings::Read(Mode(1)), lists_);
  EXPECT_EQ(style_.position, CSS_KW_ABSOLUTE);
  // Equals the arial_face handed in above.
  EXPECT_EQ(style_.fontNumber, 3);
}

// Mode 2 is used for nearly the whole list, because it flattens boxes without the grey blocks of
// mode 1. The expected margins are therefore those the element type itself gets.
TEST_F(RenderModeAdaptTest, HtmlElementsGetTheirNarrowLook) {
  Load(
      "<p id=p>a</p><a id=a href=x>b</a><a id=an>c</a><h1 id=h1>d</h1><h5 id=h5>e</h5>"
      "<b id=b>f</b><hr id=hr><img id=img><dd id=dd>g</dd><i id=i>h</i>"
      "<blockquote id=q>i</blockquote><font id=f4 size=4>j</font><font id=f7 size=7>k</font>"
      "<ul><li id=li>l</li></ul><ol><li id=oli>m</li></ol><embed id=e><textarea id=t></textarea>"
      "<input id=text><input id=alt type=image alt=Go><iframe id=fr></iframe>"
      "<table id=tb><tr><td id=td>n</td></tr></table>");
  Adapt("p", 2);
  EXPECT_EQ(style_.marginTop, 12);
  EXPECT_EQ(style_.marginBottom, 1);
  Adapt("a", 2);
  EXPECT_EQ(style_.textDecoration, ComputedStyle::DECORATION_UNDERLINE);
  // An anchor without href is no link, so it gets no underline.
  Adapt("an", 2);
  EXPECT_EQ(style_.textDecoration, 0);
  // Headings shrink in steps: h1 has a top margin of 8 and bold weight 7, while h5 has 3 and the
  // normal weight 4.
  Adapt("h1", 2);
  EXPECT_EQ(style_.marginTop, 8);
  EXPECT_EQ(style_.fontWeight, 7);
  Adapt("h5", 2);
  EXPECT_EQ(style_.marginTop, 3);
  EXPECT_EQ(style_.fontWeight, 4);
  Adapt("b", 2);
  EXPECT_EQ(style_.fontWeight, 7);
  Adapt("hr", 2);
  EXPECT_EQ(style_.borderTopWidth, 1);
  EXPECT_EQ(style_.borderTopStyle, CSS_KW_SOLID);
  EXPECT_EQ(style_.borderTopColor, 0);
  EXPECT_EQ(style_.marginBottom, 4);
  Adapt("img", 2, [](ComputedStyle* s) { s->display = CSS_KW_INLINE; });
  EXPECT_EQ(style_.paddingTop, 2);
  EXPECT_EQ(style_.paddingBottom, 2);
  Adapt("i", 2);
  EXPECT_EQ(style_.fontStyle, 2);
  // A larger font element is treated as a heading. Size 4 becomes a block although it came in
  // inline, and size 7 gets the same margin of 8 as an h1.
  Adapt("f4", 2, [](ComputedStyle* s) { s->display = CSS_KW_INLINE; });
  EXPECT_EQ(style_.marginTop, 4);
  EXPECT_EQ(style_.display, CSS_KW_BLOCK);
  Adapt("f7", 2);
  EXPECT_EQ(style_.marginTop, 8);
  // An embed disappears in mode 1 and becomes a block in mode 2.
  Adapt("e", 1);
  EXPECT_EQ(style_.display, CSS_KW_NONE);
  Adapt("e", 2);
  EXPECT_EQ(style_.display, CSS_KW_BLOCK);
  Adapt("t", 2);
  // Five pixels less than the layout width of 240; the text input below has the same limit.
  EXPECT_EQ(style_.maxWidth, 235);
  Adapt("text", 2);
  EXPECT_EQ(style_.maxWidth, 235);
  Adapt("alt", 2);
  EXPECT_EQ(style_.textDecoration, ComputedStyle::DECORATION_UNDERLINE);
  Adapt("fr", 2, [](ComputedStyle* s) { s->width = -50; });
  EXPECT_EQ(style_.width, -100);
  // Table parts follow the direction in mds 0 only.
  Adapt("td", 1, [](ComputedStyle* s) {
    s->direction = CSS_KW_RTL;
    s->textAlign = CSS_KW_CENTER;
  });
  EXPECT_EQ(style_.textAlign, CSS_KW_RIGHT);
  Adapt("td", 2, [](ComputedStyle* s) { s->textAlign = CSS_KW_CENTER; });
  EXPECT_EQ(style_.textAlign, CSS_KW_CENTER);
}

TEST_F(RenderModeAdaptTest, ListsAndQuotesIndentByLevel) {
  Load("<ul><li id=li>a</li></ul><ol><li id=oli>b</li></ol><blockquote id=q>c</blockquote>");
  // Rows: id, indent level of the parent, list style, then the left
  // margin and padding in mode 2.
  struct Row {
    const char* id;
    int16_t level;
    int16_t list_style;
    int16_t margin;
    int16_t padding;
  };
  // A block also hands a quarter of the body's font size from each margin
  // to its padding.
  const Row rows[] = {
      {"li", 0, CSS_KW_DISC, 12, 3},
      {"li", 1, CSS_KW_SQUARE, 12, 3},
      {"li", 2, CSS_KW_NONE, 3, 3},
      {"li", 3, CSS_KW_BOX, 3, 3},
      {"li", 4, CSS_KW_CIRCLE, -3, 3},
      {"oli", 0, CSS_KW_DECIMAL, 29, 3},
      {"oli", 5, CSS_KW_DECIMAL, 29, 3},
      {"q", 0, 0, -3, 15},
      {"q", 2, 0, -3, 9},
      {"q", 4, 0, -3, 3},
  };
  for (const Row& r : rows) {
    // The level is read from the parent, so it is set on parent_ before each adaptation.
    parent_.indentLevel = r.level;
    Adapt(r.id, 2, [&](ComputedStyle* s) {
      s->listStyleType = r.list_style;
      // The quote rows have list style 0 and stay blocks; the other rows become list items.
      s->display = r.list_style ? CSS_KW_LIST_ITEM : CSS_KW_BLOCK;
      // A quarter of 12 is 3. A list item with an indent of 15 thus ends with margin 12 and
      // padding 3, and a quote with a padding of 12 ends with margin -3 and padding 15.
      s->bodyFontSize = 12;
    });
    EXPECT_EQ(style_.marginLeft, r.margin) << r.id << " under level " << r.level;
    EXPECT_EQ(style_.paddingLeft, r.padding) << r.id << " under level " << r.level;
  }
}

TEST_F(RenderModeAdaptTest, ImagesBecomeCentredBlocksOrText) {
  Load(
      "<img id=small width=20 height=10><img id=logo width=30 height=30 alt=Logo>"
      "<img id=big width=100 height=100><img id=hidden width=100 height=100>");
  // Marks three images as candidates for replacement. The fourth stays unmarked and serves to show
  // that display: none survives.
  for (const char* id : {"small", "logo", "big"})
    ById(id)->SetState(MarkupNode::STATE_IMAGE_REPLACEMENT_CANDIDATE, true);
  Adapt("big", 1, [](ComputedStyle* s) { s->display = CSS_KW_INLINE; });
  EXPECT_EQ(style_.display, CSS_KW_BLOCK);
  // Both bits must be set; comparing the masked value with 0xc0 would fail if only one were.
  EXPECT_EQ(style_.layoutFlags & 0xc0u, 0xc0u);
  EXPECT_EQ(style_.marginTop, 2);
  // An image of 100 by 100 is neither small nor huge, so it stays an image and gets no replacement
  // content.
  EXPECT_EQ(style_.content, nullptr);
  Adapt("hidden", 1, [](ComputedStyle* s) { s->display = CSS_KW_NONE; });
  EXPECT_EQ(style_.display, CSS_KW_NONE);
  Adapt("small", 1);
  // 20 by 10 without a label is classified as a space, and 30 by 30 with a label as its text,
  // which decides the list each one gets.
  EXPECT_EQ(style_.content, lists_.single_space);
  EXPECT_EQ(style_.display, CSS_KW_INLINE);
  Adapt("logo", 1);
  EXPECT_EQ(style_.content, lists_.alt_text);
  EXPECT_EQ(style_.paddingRight, 3);
  // Mode 2 keeps the images inline where they are.
  Adapt("big", 2, [](ComputedStyle* s) { s->display = CSS_KW_INLINE; });
  EXPECT_EQ(style_.display, CSS_KW_INLINE);
}

TEST_F(RenderModeAdaptTest, HeightsTablesBackgroundsAndWhiteSpacePerSetting) {
  Load(
      "<div id=d>a</div><iframe id=fr></iframe><iframe id=fs scrolling=no></iframe>"
      "<table id=t><tr><td>b</td></tr></table><div><div id=inner>c</div></div>");
  const auto tall = [](ComputedStyle* s) {
    s->height = 100;
    s->width = 100;
  };
  Adapt("d", 2, tall);
  // An author's height is dropped in the narrow mode and kept in mode 3.
  EXPECT_EQ(style_.height, ComputedStyle::AUTO_32);
  Adapt("d", 3, tall);
  EXPECT_EQ(style_.height, 100);
  // "ifs" 1 gives an iframe its content height, kept in the narrow modes.
  Adapt("fr", 2, tall);
  EXPECT_EQ(style_.height, ComputedStyle::HEIGHT_CONTENT_SIZE);
  // A frame only 2 high does not get the content height but falls back to automatic.
  Adapt("fr", 2, [](ComputedStyle* s) {
    s->height = 2;
    s->width = 100;
  });
  EXPECT_EQ(style_.height, ComputedStyle::AUTO_32);
  // "ifs" 2 only for frames that do not scroll.
  Adapt("fr", 3, tall);
  EXPECT_EQ(style_.height, 100);
  Adapt("fs", 3, tall);
  EXPECT_EQ(style_.height, ComputedStyle::HEIGHT_CONTENT_SIZE);

  const auto table = [](ComputedStyle* s) {
    s->display = CSS_KW_TABLE;
    s->borderSpacingH = s->borderSpacingV = 8;
    s->tableLayout = CSS_KW_FIXED;
  };
  Adapt("t", 2, table);
  // In mode 2 the table gets both bits, a spacing cut from 8 to 2 and automatic layout instead of
  // fixed; mode 3 leaves bits and spacing alone.
  EXPECT_EQ(style_.layoutFlags & 0xc0u, 0xc0u);
  EXPECT_EQ(style_.borderSpacingH, 2);
  EXPECT_EQ(style_.tableLayout, CSS_KW_AUTO);
  Adapt("t", 3, table);
  EXPECT_EQ(style_.layoutFlags & 0xc0u, 0u);
  EXPECT_EQ(style_.borderSpacingV, 8);

  // "shb" 1: nested divisions are darker.
  Adapt("inner", 1);
  EXPECT_EQ(style_.backgroundColor, 0xdddddd);
  Adapt("d", 1);
  EXPECT_EQ(style_.backgroundColor, 0xeeeeee);
  EXPECT_EQ(style_.inheritedBackgroundColor, 0xeeeeee);
  Adapt("d", 2);
  // "shb" is 0 in mode 2, so no colour is set, which reads as -1.
  EXPECT_EQ(style_.backgroundColor, -1);

  // "ibs" 0 drops background images; 1 keeps them.
  const auto image = [](ComputedStyle* s) { s->backgroundImage = 0x1234; };
  Adapt("d", 2, image);
  EXPECT_EQ(style_.backgroundImage, 0u);
  Adapt("d", 3, image);
  EXPECT_EQ(style_.backgroundImage, 0x1234u);
  EXPECT_EQ(style_.inheritedBackgroundColor, -1);

  // "thn": rows of white-space in, then out under 0 and under 2.
  const int16_t spaces[][3] = {{CSS_KW_NOWRAP, CSS_KW_NORMAL, CSS_KW_NOWRAP},
                               {CSS_KW_PRE, CSS_KW_PRE_WRAP, CSS_KW_PRE},
                               {CSS_KW_PRE_LINE, CSS_KW_NORMAL, CSS_KW_PRE_LINE},
                               {CSS_KW_NORMAL, CSS_KW_NORMAL, CSS_KW_NORMAL}};
  for (const auto& row : spaces) {
    const auto set = [&](ComputedStyle* s) { s->whiteSpace = row[0]; };
    Adapt("d", 2, set);
    EXPECT_EQ(style_.whiteSpace, row[1]) << row[0];
    // Applies to the second adaptation of this row only.
    SetRenderKey(2, RENDER_MODE_KEY_THN, 2);
    Adapt("d", 2, set);
    EXPECT_EQ(style_.whiteSpace, row[2]) << row[0];
    // Puts the default back; otherwise the next row's first check would run under 2 and not under
    // 0.
    SetRenderKey(2, RENDER_MODE_KEY_THN, 0);
  }
}

TEST_F(RenderModeAdaptTest, WidthsKeepToTheScreen) {
  Load("<body id=b><div id=d>a</div><img id=img></body>");
  // A block in a narrow mode: its limit is the containing block less its
  // margins, and side margins become paddings.
  Adapt("d", 3, [](ComputedStyle* s) {
    s->marginLeft = 10;
    s->marginRight = 20;
    s->minWidth = 500;
  });
  EXPECT_EQ(style_.textWidthLimit, 230);
  EXPECT_EQ(style_.maxWidth, 230);
  // The minimum of 500 has to come down to the limit, or it would push the block past the width it
  // may take.
  EXPECT_EQ(style_.minWidth, 230);
  EXPECT_NE(style_.layoutFlags & ComputedStyle::LAYOUT_DEPENDS_ON_WIDTH, 0u);
  // Lets mode 2 keep the author's margins, which it would otherwise flatten away before the widths
  // are worked out.
  SetRenderKey(2, RENDER_MODE_KEY_MDS, 2);
  Adapt("d", 2, [](ComputedStyle* s) {
    s->marginLeft = 10;
    s->marginRight = 20;
    s->bodyFontSize = 16;
  });
  // 240 less the margins of 10 and 20. The quarter of the body's 16 px font is 4, so each margin
  // goes to -4 and the paddings become 10 + 4 = 14 and 20 + 4 = 24.
  EXPECT_EQ(style_.maxWidth, 210);
  EXPECT_EQ(style_.marginLeft, -4);
  EXPECT_EQ(style_.paddingLeft, 14);
  EXPECT_EQ(style_.marginRight, -4);
  EXPECT_EQ(style_.paddingRight, 24);
  // A content-box width loses the border and padding too; a wider
  // margin than the block leaves no room, never a negative one.
  Adapt("d", 2, [](ComputedStyle* s) {
    s->marginLeft = 400;
    s->paddingLeft = 5;
  });
  // A margin of 400 exceeds the room there is, and the difference is held at 0 for the limit and
  // for both widths.
  EXPECT_EQ(style_.textWidthLimit, 0);
  EXPECT_EQ(style_.maxWidth, 0);
  EXPECT_EQ(style_.minWidth, 0);
  // "NVR Max Width" limits the body when the user chose the mode.
  SetUserPref("NVR Max Width", 200);
  Adapt("b", 1, [](ComputedStyle* s) { s->containingBlockWidth = 1000; });
  EXPECT_EQ(style_.maxWidth, 200);
  RenderModeState automatic = Mode(1);
  // The mode now counts as picked by the width and not by the user, so the limit of 200 no longer
  // applies to the body.
  automatic.chosen_by_width = true;
  Adapt(
      "b", 1, [](ComputedStyle* s) { s->containingBlockWidth = 1000; }, automatic);
  EXPECT_GT(style_.maxWidth, 200);
  // Scaling to the screen: a page twice as wide as the layout width.
  RenderModeState wide = Mode(3);
  // The layout width is 240, so lengths are scaled by 240 / 480: width 300 gives 150, margin 40
  // gives 20 and padding 10 gives 5.
  wide.natural_width = 480;
  Adapt(
      "img", 3,
      [](ComputedStyle* s) {
        s->width = 300;
        s->marginLeft = 40;
        s->paddingLeft = 10;
      },
      wide);
  EXPECT_EQ(style_.maxWidth, 150);
  EXPECT_EQ(style_.marginLeft, 20);
  EXPECT_EQ(style_.paddingLeft, 5);
  // A positioned box keeps its own width, with its left offset scaled.
  Adapt(
      "d", 3,
      [](ComputedStyle* s) {
        s->position = CSS_KW_ABSOLUTE;
        s->left = 100;
        // Set beforehand so that the check below can tell that no limit was put on the positioned
        // box.
        s->maxWidth = -1;
      },
      wide);
  EXPECT_EQ(style_.left, 50);
  EXPECT_EQ(style_.maxWidth, -1);
}

TEST_F(RenderModeAdaptTest, FloatedAndPositionedBoxesKeepTheirBackground) {
  Load("<div id=d>a</div>");
  // Two different colours on the parent, so that the result shows which of its fields was taken.
  parent_.inheritedBackgroundColor = 0x123456;
  parent_.ownBackgroundColor = 0x654321;
  Adapt("d", 3, [](ComputedStyle* s) { s->cssFloat = CSS_KW_LEFT; });
  // A float takes the parent's inherited background, while the caption and the plain block below
  // take the parent's own.
  EXPECT_EQ(style_.ownBackgroundColor, 0x123456);
  Adapt("d", 3, [](ComputedStyle* s) { s->display = CSS_KW_TABLE_CAPTION; });
  EXPECT_EQ(style_.ownBackgroundColor, 0x654321);
  Adapt("d", 3);
  EXPECT_EQ(style_.ownBackgroundColor, 0x654321);
  // A flattened float gets paddings of its own.
  Adapt("d", 2, [](ComputedStyle* s) { s->cssFloat = CSS_KW_LEFT; });
  EXPECT_EQ(style_.paddingTop, 3);
}

}  // namespace

namespace {

// Both lists come back through the pointers and belong to the caller, which deletes them.
TEST_F(RenderModeTest, TheContentListsHoldASpaceAndTheAlternativeText) {
  StyleDecl* space = nullptr;
  StyleDecl* alt = nullptr;
  ASSERT_TRUE(MakeRenderModeContentLists(&space, &alt));
  for (StyleDecl* decl : {space, alt}) {
    EXPECT_EQ(decl->GetKind(), STYLE_DECL_ARRAY);
    EXPECT_EQ(decl->PropertyId(), CssLookupPropertyName(u"content"));
    // Checked before the first item is read.
    ASSERT_EQ(decl->GetCount(), 1);
  }
  EXPECT_EQ(space->GetItems()[0].type, CSS_VALUE_STRING);
  EXPECT_EQ(std::u16string(space->GetItems()[0].text), u" ");
  // Kept as a reference to the attribute and not as text, so one list can serve any image whatever
  // its label says.
  EXPECT_EQ(alt->GetItems()[0].type, CSS_VALUE_ATTR);
  EXPECT_EQ(std::u16string(alt->GetItems()[0].text), u"alt");
  delete space;
  delete alt;
  // Out of memory: neither list, nothing kept.
  const int32_t used = DocMemoryBudget::Current()->Used();
  const uint64_t failing = SweepAllocationFailures([&] {
    StyleDecl* a = nullptr;
    StyleDecl* b = nullptr;
    // The result is all or nothing: on success there are two lists to delete, and on failure both
    // pointers must still be null.
    if (MakeRenderModeContentLists(&a, &b)) {
      delete a;
      delete b;
    } else {
      EXPECT_EQ(a, nullptr);
      EXPECT_EQ(b, nullptr);
    }
    // Each round must end at the baseline, so a list that was made before the other one failed has
    // to be freed again.
    EXPECT_EQ(DocMemoryBudget::Current()->Used(), used);
  });
  // Makes sure that allocations really did fail, for otherwise the branch above would never have
  // run.
  EXPECT_GT(failing, 0u);
}

}  // namespace

namespace {

TEST_F(RenderModeAdaptTest, TheIndentLevelStopsAtItsLargestValue) {
  Load("<ul><li id=li>a</li></ul>");
  // One level more than 32767 does not fit into 16 bits and would turn negative, which would look
  // like a shallow level again.
  parent_.indentLevel = INT16_MAX;
  Adapt("li", 2, [](ComputedStyle* s) { s->listStyleType = CSS_KW_DISC; });
  EXPECT_EQ(style_.indentLevel, INT16_MAX);
  // Too deep for an indent of its own.
  EXPECT_EQ(style_.marginLeft, -4);
}

}  // namespace
