/*
 * Turns an element's type and its presentational attributes into declarations in a winner record,
 * filling just the properties the record still lacks. CollectPresentationalDeclarations runs a
 * Collector, which first notes what the record already holds, then gathers decisions in Pending,
 * and in Finish writes them through the shared pool. Some properties are put straight into the
 * record on the way, and there the first one put wins. Elements outside the HTML namespace take
 * the short path in Other. ComputeLinkStyle gives the look of links to both paths, and
 * PageColorsLink repeats its choice of page colours as a yes or no.
 */
#include "core/layout/cascade/presentational_declarations.h"

#include <algorithm>
#include <climits>

#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/attributes/attr_keywords.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/text/attribute_keywords.h"
#include "core/doctree/text/document_text.h"
#include "core/encodings/charsets/script_families.h"
#include "core/layout/cascade/cascade_document.h"
#include "core/layout/cascade/element_capabilities.h"
#include "core/layout/cascade/presentational_decl_pool.h"
#include "core/layout/cascade/style_profile.h"
#include "core/style/computed/style_query_scope.h"
#include "core/style/names/css_names.h"
#include "core/style/sheets/style_winner_record.h"
#include "core/xml/xml_ns_registry.h"

namespace {

using Pool = PresentationalDeclPool;

constexpr uint32_t kEm = 259;
constexpr float kTwentyFourth = 1.0f / 24.0f;
// A family entry naming a generic family: this flag over its keyword.
constexpr uint16_t kGenericFamily = 0x8000;

// A face list that is the generic monospace family alone, as the author
// wrote it (case and surrounding spaces aside).
bool NamesMonospaceAlone(const uni_char* faces) noexcept {
  constexpr char16_t kName[] = u"monospace";
  while (*faces == u' ' || *faces == u'\t') ++faces;
  // A text shorter than the name ends the loop at its terminator, which matches no letter, so
  // nothing beyond the end is read.
  size_t i = 0;
  for (; kName[i]; ++i) {
    char16_t c = faces[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != kName[i]) return false;
  }
  for (faces += i; *faces == u' ' || *faces == u'\t'; ++faces) {
  }
  // Whatever follows the name and its spaces makes this false: "monospace, serif" stops at the
  // comma.
  return *faces == 0;
}

// Keyword ids, looked up once by name.
struct Keywords {
  int32_t block, list_item, table, table_cell, table_row, table_row_group, table_header_group,
      table_footer_group, table_column, table_column_group, table_caption, inline_block, marquee,
      none;
  int32_t italic, normal, nowrap, pre, inside, outside, disc, decimal, sub, super, middle, center,
      left, right, both, bidi_override, embed, outset, inset, solid, hidden, groove, dotted,
      collapse, separate, content_box, slide, alternate, ltr, rtl, fixed, text_default, bottom;

  Keywords() {
    auto k = [](const char16_t* name) { return CssLookupKeyword(name); };
    block = k(u"block");
    list_item = k(u"list-item");
    table = k(u"table");
    table_cell = k(u"table-cell");
    table_row = k(u"table-row");
    table_row_group = k(u"table-row-group");
    table_header_group = k(u"table-header-group");
    table_footer_group = k(u"table-footer-group");
    table_column = k(u"table-column");
    table_column_group = k(u"table-column-group");
    table_caption = k(u"table-caption");
    inline_block = k(u"inline-block");
    marquee = k(u"-wap-marquee");
    none = k(u"none");
    italic = k(u"italic");
    normal = k(u"normal");
    nowrap = k(u"nowrap");
    pre = k(u"pre");
    inside = k(u"inside");
    outside = k(u"outside");
    disc = k(u"disc");
    decimal = k(u"decimal");
    sub = k(u"sub");
    super = k(u"super");
    middle = k(u"middle");
    center = k(u"center");
    left = k(u"left");
    right = k(u"right");
    both = k(u"both");
    bidi_override = k(u"bidi-override");
    embed = k(u"embed");
    outset = k(u"outset");
    inset = k(u"inset");
    solid = k(u"solid");
    hidden = k(u"hidden");
    groove = k(u"groove");
    dotted = k(u"dotted");
    collapse = k(u"collapse");
    separate = k(u"separate");
    content_box = k(u"content-box");
    slide = k(u"slide");
    alternate = k(u"alternate");
    ltr = k(u"ltr");
    rtl = k(u"rtl");
    fixed = k(u"fixed");
    text_default = k(u"default");
    bottom = k(u"bottom");
  }
};

// Built on the first call rather than at program start, because the constructor looks names up.
const Keywords& Kw() {
  static const Keywords keywords;
  return keywords;
}

// Clamps to half the int32_t range, which leaves room to negate a value or add a small one without
// overflow.
int32_t Saturate(intptr_t value) {
  return static_cast<int32_t>(std::clamp<intptr_t>(value, INT_MIN / 2, INT_MAX / 2));
}

// The element's HTML attributes.
struct Attrs {
  const MarkupNode* e;
  bool Has(int32_t code) const { return e->HasAttribute(code, XML_NS_INDEX_HTML, false); }
  // The fallback is used when the attribute is absent, and it is also handed to GetAttribute as
  // the default.
  int32_t Number(int32_t code, int32_t fallback) const {
    if (!Has(code)) return fallback;
    return Saturate(static_cast<intptr_t>(e->GetAttribute(
        code, ATTR_NUMBER, static_cast<uintptr_t>(fallback), XML_NS_INDEX_HTML, false)));
  }
  // May give null; the callers here test the result with IsEmptyText or Equals.
  const uni_char* Text(int32_t code) const {
    return reinterpret_cast<const uni_char*>(
        e->GetAttribute(code, ATTR_STRING, 0, XML_NS_INDEX_HTML, false));
  }
};

bool IsEmptyText(const uni_char* text) { return !text || !*text; }

// An exact, case-sensitive match. Null text matches no word, not even an empty one.
bool Equals(const uni_char* text, const char16_t* word) {
  if (!text) return false;
  for (; *word; ++text, ++word)
    if (*text != *word) return false;
  return *text == 0;
}

// What the steps decide before anything is written.
struct Pending {
  // Keyword fields use 0 for undecided, so Finish skips them when they are still 0.
  int32_t display = 0, white_space = 0, text_align = 0, vertical_align = 0, decoration = 0,
          font_style = 0;
  int32_t unicode_bidi = 0;
  // Colours use -1 for undecided, because 0 is itself a colour that FormControl may choose.
  int32_t background = -1, color = -1;
  // Finish takes font_pixels when it is 0 or more and falls back to font_em otherwise. A weight of
  // 0 and a family of -1 mean none.
  int32_t font_pixels = -1, font_weight = 0, font_family = -1;
  // The legacy size step font_pixels came from, or 0.
  int32_t font_step = 0;
  // font_family is a generic family's keyword.
  bool font_family_generic = false;
  float font_em = 0;
  // Slots 49 to 56: margins left, right, top, bottom, paddings left, right, top, bottom.
  int32_t spacing[8] = {};
  // Set by elements that fix their own padding; Spacing then leaves cell_padding unused.
  bool own_padding = false;
  int32_t cell_padding = 0;  // 0 none
  // Tell Spacing that the body's margins came from attributes or the frame, so the profile's
  // values must not replace them.
  bool body_horizontal = false, body_vertical = false;
  bool replaced_spacing = false;
  // Decided in Finish before Spacing runs, since a floated element gets other margins.
  bool floats_by_align = false;
  bool center_table = false;
  // Spacing reassigns this where profile margins apply; elements that take hspace and vspace, and
  // floated tables, keep true.
  bool quirk_margin = true;
  // Borders: the general style and width, or per side (left, right, top, bottom).
  int32_t border_style = 0, border_width = -1;
  // Read in place of the general values when the matching flag below is set. A style of 0 or a
  // width of -1 leaves that side unwritten.
  int32_t side_style[4] = {}, side_width[4] = {-1, -1, -1, -1};
  bool per_side_widths = false, per_side_styles = false;
  int32_t border_color = -1;
  int32_t align = 0;
  // The width attribute was a pixel length. CommonAttributes sets this before Cell reads it to
  // decide about nowrap.
  bool pixel_width = false;
};

// Works on one element and is then discarded. It owns nothing it points to, and the pool behind
// pool_ is shared by all collectors.
class Collector {
 public:
  Collector(CascadeDocument* document, MarkupDocState* state, MarkupNode* element,
            StyleWinnerRecord* record)
      : doc_(document),
        state_(state),
        e_(element),
        a_{element},
        record_(record),
        pool_(Pool::Shared()) {}

  void Run();

 private:
  // Asks by property, not by slot, so two slots of one property exclude each other: once
  // MARGIN_LEFT_AUTO is put, MARGIN_LEFT is no longer empty.
  bool Empty(int32_t slot) { return !record_->Declaration(pool_->At(slot)->PropertyId()); }
  // Does not test for an earlier declaration itself; callers check Empty first or have just
  // removed the property.
  void Put(int32_t slot) { record_->Offer(pool_->At(slot), 0, false); }
  // The test has to come before SetCode. The record may already point at this very pool
  // declaration, and rewriting it would change a value that was put earlier. The other Put helpers
  // keep the same order.
  void PutKeyword(int32_t slot, int32_t code) {
    if (!Empty(slot)) return;
    pool_->Keyword(slot)->SetCode(code);
    Put(slot);
  }
  void PutPixels(int32_t slot, float px) {
    if (!Empty(slot)) return;
    pool_->Number(slot)->Set(px, CSS_VALUE_PX);
    Put(slot);
  }
  // For values that are not pixels: plain numbers, per cents and em.
  void PutNumber(int32_t slot, float number, uint32_t unit) {
    if (!Empty(slot)) return;
    pool_->Number(slot)->Set(number, unit);
    Put(slot);
  }
  void PutLong(int32_t slot, int32_t value) {
    if (!Empty(slot)) return;
    pool_->Long(slot)->SetValue(value);
    Put(slot);
  }
  // n < 0 per cent, else px.
  void PutLength(int32_t slot, int32_t n) {
    // A length of -50 becomes 50 per cent, while 50 becomes 50 px. Widening to 64 bits first keeps
    // the negation from overflowing.
    if (n < 0)
      PutNumber(slot, static_cast<float>(-static_cast<int64_t>(n)), CSS_VALUE_PERCENTAGE);
    else
      PutPixels(slot, static_cast<float>(n));
  }
  bool Pref(CascadePref pref) { return doc_->Preference(pref); }
  bool AuthorColors() { return Pref(CascadePref::AUTHOR_FONT_AND_COLORS); }
  // Without a document state the quirks rules apply.
  bool Strict() { return state_ && state_->StandardsMode(); }
  int32_t LayoutMode() { return state_ ? state_->LayoutMode() : 0; }
  int32_t Type() const { return e_->Type(); }

  void CommonAttributes();
  void ByType();
  void Table();
  void FormControl();
  void ProfileStep();
  void Cell();
  void Body();
  void Marquee();
  void Hr();
  void Font();
  void Caption();
  void ListType();
  void ReplacedSpacing();
  void Finish();
  void Spacing();
  void Borders();
  void Other();
  bool IsReplaced() const;

  CascadeDocument* doc_;
  MarkupDocState* state_;
  MarkupNode* e_;
  Attrs a_;
  StyleWinnerRecord* record_;
  Pool* pool_;
  Pending p_;
  // What the record held before this element's defaults were added. Later Puts do not change these
  // flags, unlike Empty, which sees them.
  bool display_set_ = false, white_space_set_ = false, vertical_align_set_ = false,
       background_set_ = false, color_set_ = false, width_set_ = false;
  // Set by ByType when the element type has a profile font; Run then calls ProfileStep.
  bool profile_step_ = false;
};

// The flags are taken first, before CommonAttributes can add a width of its own. After that the
// order is fixed: Cell, called from ByType, needs pixel_width from CommonAttributes, and Finish
// writes what the earlier steps left in p_.
void Collector::Run() {
  display_set_ = !Empty(Pool::DISPLAY);
  white_space_set_ = !Empty(Pool::WHITE_SPACE);
  vertical_align_set_ = !Empty(Pool::VERTICAL_ALIGN);
  background_set_ = !Empty(Pool::BACKGROUND_COLOR);
  color_set_ = !Empty(Pool::COLOR);
  width_set_ = !Empty(Pool::WIDTH);
  // Other namespaces skip Finish, so no spacing, borders or font defaults are written for them.
  if (e_->GetNamespaceType() != XML_NS_TYPE_HTML) {
    Other();
    return;
  }
  CommonAttributes();
  ByType();
  if (profile_step_) ProfileStep();
  Finish();
}

void Collector::CommonAttributes() {
  // Input type 7 is handled like an image here, in IsReplaced and in FormControl; the three have
  // to stay in step.
  const bool image_input = Type() == HTML_ELEMENT_INPUT && e_->GetInputType() == 7;
  if (Empty(Pool::WIDTH) && (ElementTakesAttribute(Type(), ELEMENT_TAKES_WIDTH) || image_input)) {
    const MarkupNode* source = e_;
    // A col without its own width takes that of the nearest colgroup above it. Without such a
    // colgroup, source stays null and no width is set.
    if (Type() == HTML_ELEMENT_COL && !a_.Has(HTML_ATTRIBUTE_WIDTH)) {
      source = nullptr;
      for (const MarkupNode* up = e_->ParentNode(); up; up = up->ParentNode())
        if (up->IsType(HTML_ELEMENT_COLGROUP, XML_NS_TYPE_HTML)) {
          source = up;
          break;
        }
    }
    // The fallback to e_ just gives the helper a valid node; the next test skips the case of a
    // null source.
    const Attrs from{source ? source : e_};
    if (source && from.Has(HTML_ATTRIBUTE_WIDTH)) {
      const int32_t n = from.Number(HTML_ATTRIBUTE_WIDTH, 0);
      // On pre the number is kept without a pixel unit, and values below 1, per cents among them,
      // are dropped.
      if (Type() == HTML_ELEMENT_PRE) {
        if (n >= 1) PutNumber(Pool::WIDTH, static_cast<float>(n), CSS_VALUE_NUMBER);
      } else {
        // Zero counts as a pixel width; a negative number is a per cent and does not.
        p_.pixel_width = n >= 0;
        PutLength(Pool::WIDTH, n);
      }
    }
  }
  if (Empty(Pool::HEIGHT) && (ElementTakesAttribute(Type(), ELEMENT_TAKES_HEIGHT) || image_input) &&
      a_.Has(HTML_ATTRIBUTE_HEIGHT))
    PutLength(Pool::HEIGHT, a_.Number(HTML_ATTRIBUTE_HEIGHT, 0));
  // The image needs the author colours preference and a text that is not empty; otherwise the
  // property stays free.
  if (Empty(Pool::BACKGROUND_IMAGE) && ElementTakesAttribute(Type(), ELEMENT_TAKES_BACKGROUND) &&
      AuthorColors()) {
    const uni_char* text = a_.Text(HTML_ATTRIBUTE_BACKGROUND);
    if (!IsEmptyText(text)) {
      pool_->BackgroundImage()->UseExternalString(text);
      Put(Pool::BACKGROUND_IMAGE);
    }
  }
}

// Climbs from the element through li parents until a type attribute or a list element decides the
// marker. For an li with type 0 inside an ol without a type, the first step finds nothing and the
// second gives decimal.
void Collector::ListType() {
  if (!Empty(Pool::LIST_STYLE_TYPE)) return;
  const MarkupNode* walk = e_;
  while (walk) {
    const Attrs at{walk};
    const int32_t type = at.Number(HTML_ATTRIBUTE_TYPE, 0);
    // The attribute's number is used directly as the keyword code. Values 0 and 1 do not decide,
    // so the element's own kind is tried next.
    if (type != 0 && type != 1) {
      PutKeyword(Pool::LIST_STYLE_TYPE, type);
      return;
    }
    if (walk->IsType(HTML_ELEMENT_UL, XML_NS_TYPE_HTML) ||
        walk->IsType(HTML_ELEMENT_MENU, XML_NS_TYPE_HTML)) {
      PutKeyword(Pool::LIST_STYLE_TYPE, Kw().disc);
      return;
    }
    if (walk->IsType(HTML_ELEMENT_OL, XML_NS_TYPE_HTML)) {
      PutKeyword(Pool::LIST_STYLE_TYPE, Kw().decimal);
      return;
    }
    // Any other element ends the climb with nothing set, so an li directly inside a div gets no
    // marker from here.
    if (!walk->IsType(HTML_ELEMENT_LI, XML_NS_TYPE_HTML)) return;
    walk = walk->ParentNode();
  }
}

// Chooses defaults by element type. Most cases just fill p_ for Finish; those that call a Put
// helper take the property at once, ahead of anything Finish would write.
void Collector::ByType() {
  const Keywords& k = Kw();
  // A display the record already had is kept, whatever the type would choose.
  auto display = [this](int32_t value) {
    if (!display_set_) p_.display = value;
  };
  switch (Type()) {
    case HTML_ELEMENT_A: {
      // The colour flag is passed down as well as tested below, because ComputeLinkStyle marks the
      // element as depending on its active state when a colour is allowed.
      const LinkLook look = ComputeLinkStyle(doc_, e_, !color_set_);
      if (look.color != -1 && !color_set_) p_.color = look.color;
      p_.decoration |= look.decoration;
      if (look.border_style != -1) {
        p_.border_style = look.border_style;
        p_.border_width = look.border_width;
      }
      break;
    }
    case HTML_ELEMENT_P:
      // The default of 1 means that nowrap needs a mode attribute whose number is 0.
      if (!white_space_set_ && e_->HasAttribute(WML_ATTRIBUTE_MODE, XML_NS_INDEX_WML, false) &&
          e_->GetAttribute(WML_ATTRIBUTE_MODE, ATTR_NUMBER, 1, XML_NS_INDEX_WML, false) == 0)
        p_.white_space = k.nowrap;
      display(k.block);
      profile_step_ = GetStyleProfileEntry(Type()).has_font;
      break;
    case HTML_ELEMENT_DL:
    case HTML_ELEMENT_DT:
    case HTML_ELEMENT_DD:
    case HTML_ELEMENT_FORM:
    case HTML_ELEMENT_HTML:
    case HTML_ELEMENT_ISINDEX:
    case HTML_ELEMENT_BLOCKQUOTE:
    case HTML_ELEMENT_BQ:
      display(k.block);
      break;
    case HTML_ELEMENT_I:
    case HTML_ELEMENT_EM:
    case HTML_ELEMENT_VAR:
    case HTML_ELEMENT_DFN:
    case HTML_ELEMENT_CITE:
      p_.font_style = k.italic;
      break;
    case HTML_ELEMENT_B:
    case HTML_ELEMENT_STRONG:
      p_.font_weight = 7;
      break;
    case HTML_ELEMENT_U:
    case HTML_ELEMENT_INS:
      p_.decoration |= DECORATION_UNDERLINE;
      break;
    case HTML_ELEMENT_S:
    case HTML_ELEMENT_DEL:
    case HTML_ELEMENT_STRIKE:
      p_.decoration |= DECORATION_LINE_THROUGH;
      break;
    case HTML_ELEMENT_BLINK:
      p_.decoration |= DECORATION_BLINK;
      break;
    case HTML_ELEMENT_Q:
      e_->NoteSelectorDependencies(192);
      break;
    case HTML_ELEMENT_LI: {
      const MarkupNode* parent = e_->ParentNode();
      // An item whose parent is not one of the four list elements gets its marker inside. Without
      // a parent the position stays unset.
      if (Empty(Pool::LIST_STYLE_POSITION) && parent &&
          !(parent->IsType(HTML_ELEMENT_UL, XML_NS_TYPE_HTML) ||
            parent->IsType(HTML_ELEMENT_OL, XML_NS_TYPE_HTML) ||
            parent->IsType(HTML_ELEMENT_DIR, XML_NS_TYPE_HTML) ||
            parent->IsType(HTML_ELEMENT_MENU, XML_NS_TYPE_HTML)))
        PutKeyword(Pool::LIST_STYLE_POSITION, k.inside);
      display(k.list_item);
      // Without a type attribute the item sets no marker of its own, and the one from the list can
      // be inherited.
      if (a_.Has(HTML_ATTRIBUTE_TYPE)) ListType();
      break;
    }
    case HTML_ELEMENT_UL:
    case HTML_ELEMENT_OL:
      display(k.block);
      ListType();
      PutKeyword(Pool::LIST_STYLE_POSITION, k.outside);
      break;
    case HTML_ELEMENT_HR:
      // Hr computes the height without its borders, which holds just for content-box sizing.
      PutKeyword(Pool::BOX_SIZING, k.content_box);
      display(k.block);
      Hr();
      break;
    case HTML_ELEMENT_BR:
      // The attribute's numbers 1, 2 and 3 stand for left, right and both; other values set
      // nothing.
      if (Empty(Pool::CLEAR)) {
        const int32_t clear = a_.Number(HTML_ATTRIBUTE_CLEAR, 0);
        if (clear >= 1 && clear <= 3)
          PutKeyword(Pool::CLEAR, clear == 1 ? k.left : clear == 2 ? k.right : k.both);
      }
      break;
    case HTML_ELEMENT_TD:
    case HTML_ELEMENT_TH:
      Cell();
      if (Type() == HTML_ELEMENT_TH) p_.font_weight = 7;
      display(k.table_cell);
      break;
    case HTML_ELEMENT_TR:
      if (!background_set_ && LayoutMode() != 1 && AuthorColors() && a_.Has(HTML_ATTRIBUTE_BGCOLOR))
        p_.background = a_.Number(HTML_ATTRIBUTE_BGCOLOR, -1);
      display(k.table_row);
      break;
    case HTML_ELEMENT_IMG:
    case HTML_ELEMENT_OBJECT:
    case HTML_ELEMENT_CANVAS:
      // A border of 0 still counts: Borders writes a width of 0 with a solid style, since only
      // negative widths are skipped.
      if (a_.Has(HTML_ATTRIBUTE_BORDER)) {
        p_.border_width = std::max(0, a_.Number(HTML_ATTRIBUTE_BORDER, 0));
        p_.border_style = k.solid;
      }
      p_.replaced_spacing = true;
      break;
    case HTML_ELEMENT_EMBED:
    case HTML_ELEMENT_APPLET:
      p_.replaced_spacing = true;
      break;
    case HTML_ELEMENT_IFRAME:
      if (Pref(CascadePref::IFRAMES)) {
        // The frame is drawn unless frameborder is present and 0. With the iframe preference off,
        // the element becomes a plain block.
        if (!(a_.Has(HTML_ATTRIBUTE_FRAMEBORDER) &&
              a_.Number(HTML_ATTRIBUTE_FRAMEBORDER, 1) == 0)) {
          p_.border_width = 2;
          p_.border_style = k.inset;
        }
        p_.replaced_spacing = true;
      } else {
        display(k.block);
      }
      break;
    case HTML_ELEMENT_PRE:
    case HTML_ELEMENT_XMP:
    case HTML_ELEMENT_LISTING:
    case HTML_ELEMENT_PLAINTEXT:
      if (!white_space_set_) p_.white_space = k.pre;
      profile_step_ = GetStyleProfileEntry(Type()).has_font;
      break;
    case HTML_ELEMENT_DIR:
    case HTML_ELEMENT_MENU:
    case HTML_ELEMENT_LEGEND:
    case HTML_ELEMENT_ADDRESS:
      if (Type() == HTML_ELEMENT_ADDRESS) p_.font_style = k.italic;
      // Two pixels of left and right padding. Marking them as own keeps them apart from cell
      // padding in Spacing.
      p_.spacing[4] = p_.spacing[5] = 2;
      p_.own_padding = true;
      display(k.block);
      break;
    case HTML_ELEMENT_DIV:
      display(k.block);
      if (!white_space_set_ && a_.Has(HTML_ATTRIBUTE_NOWRAP)) p_.white_space = k.nowrap;
      break;
    case HTML_ELEMENT_NOBR:
      if (!white_space_set_) p_.white_space = k.nowrap;
      break;
    // The empty case keeps big and small out of the default branch, so no profile step runs for
    // them here.
    case HTML_ELEMENT_BIG:
    case HTML_ELEMENT_SMALL:
      break;
    case HTML_ELEMENT_SUB:
    case HTML_ELEMENT_SUP:
      if (!vertical_align_set_) p_.vertical_align = Type() == HTML_ELEMENT_SUB ? k.sub : k.super;
      break;
    case HTML_ELEMENT_BDO:
      // In standards mode a bdo without dir overrides nothing; in quirks mode the element alone is
      // enough.
      if (a_.Has(HTML_ATTRIBUTE_DIR) || !Strict()) p_.unicode_bidi = k.bidi_override;
      break;
    case HTML_ELEMENT_COL:
    case HTML_ELEMENT_COLGROUP:
      display(Type() == HTML_ELEMENT_COL ? k.table_column : k.table_column_group);
      if (!vertical_align_set_) {
        // Columns fall back to middle, whereas Cell leaves a cell without valign unset.
        const int32_t valign = a_.Number(HTML_ATTRIBUTE_VALIGN, 0);
        p_.vertical_align = valign ? valign : k.middle;
      }
      break;
    case HTML_ELEMENT_TBODY:
      display(k.table_row_group);
      break;
    case HTML_ELEMENT_THEAD:
      display(k.table_header_group);
      break;
    case HTML_ELEMENT_TFOOT:
      display(k.table_footer_group);
      break;
    case HTML_ELEMENT_CENTER:
      display(k.block);
      p_.text_align = k.center;
      break;
    case HTML_ELEMENT_BUTTON:
      display(k.inline_block);
      // The width meant here is one the record had at the start; one added by CommonAttributes
      // does not count.
      if (!white_space_set_ && !width_set_) p_.white_space = k.nowrap;
      p_.spacing[4] = p_.spacing[5] = 8;
      p_.spacing[6] = p_.spacing[7] = 1;
      p_.own_padding = true;
      FormControl();
      break;
    case HTML_ELEMENT_INPUT:
    case HTML_ELEMENT_SELECT:
    case HTML_ELEMENT_KEYGEN:
    case HTML_ELEMENT_TEXTAREA:
      FormControl();
      break;
    case HTML_ELEMENT_CAPTION:
      display(k.table_caption);
      Caption();
      break;
    case HTML_ELEMENT_TABLE:
      Table();
      break;
    case HTML_ELEMENT_FONT:
      Font();
      break;
    case HTML_ELEMENT_BODY:
      Body();
      break;
    case HTML_ELEMENT_MARQUEE:
      Marquee();
      break;
    case HTML_ELEMENT_ABBR:
    case HTML_ELEMENT_ACRONYM:
      if (a_.Has(HTML_ATTRIBUTE_TITLE)) {
        // The other three sides keep style 0 and width -1, so Borders writes the bottom line
        // alone.
        p_.per_side_styles = p_.per_side_widths = true;
        p_.side_style[3] = k.dotted;
        p_.side_width[3] = 1;
      }
      break;
    case HTML_ELEMENT_XML:
    case HTML_ELEMENT_AREA:
    case HTML_ELEMENT_META:
    case HTML_ELEMENT_HEAD:
    case HTML_ELEMENT_BASE:
    case HTML_ELEMENT_LINK:
    case HTML_ELEMENT_TITLE:
    case HTML_ELEMENT_STYLE:
    case HTML_ELEMENT_SCRIPT:
      display(k.none);
      break;
    case HTML_ELEMENT_NOEMBED:
      // Hidden when plug-ins are on, unless the document asks to show this content.
      if (!doc_->ShowsNoembed() && Pref(CascadePref::PLUGINS)) display(k.none);
      break;
    case HTML_ELEMENT_NOFRAMES:
      if (Pref(CascadePref::FRAMES)) display(k.none);
      break;
    case HTML_ELEMENT_NOSCRIPT:
      display(k.none);
      break;
    case HTML_ELEMENT_FIELDSET:
      display(k.block);
      p_.border_width = 2;
      p_.border_style = k.groove;
      // These are margins; Spacing later fills the fieldset's paddings from the profile.
      p_.spacing[0] = p_.spacing[1] = 2;
      break;
    default:
      profile_step_ = GetStyleProfileEntry(Type()).has_font;
      break;
  }
}

void Collector::Hr() {
  const Keywords& k = Kw();
  const int32_t size = a_.Number(HTML_ATTRIBUTE_SIZE, 2);
  const int32_t color = a_.Number(HTML_ATTRIBUTE_COLOR, -1);
  int32_t height;
  // With noshade the rule is a solid bar: no border, the full size as height, and the colour or a
  // grey as background.
  if (a_.Has(HTML_ATTRIBUTE_NOSHADE)) {
    if (!background_set_) p_.background = color != -1 ? color : 0x808080;
    height = std::max(1, size);
  } else {
    p_.border_style = k.inset;
    p_.border_width = 1;
    if (color != -1) {
      p_.border_color = color;
      if (!background_set_) p_.background = color;
    }
    // The 1 px borders above and below are part of the size: size 10 gives a height of 8, and size
    // 2 gives 0, which leaves just the borders.
    height = size <= 2 ? 0 : size - 2;
  }
  PutPixels(Pool::HEIGHT, static_cast<float>(height));
  // The alignment is settled here, with centre as default; Finish leaves hr out of its own align
  // step.
  const int32_t align = a_.Number(HTML_ATTRIBUTE_ALIGN, 0);
  p_.text_align = align ? align : k.center;
}

void Collector::Cell() {
  if (!background_set_ && LayoutMode() != 1 && AuthorColors() && a_.Has(HTML_ATTRIBUTE_BGCOLOR))
    p_.background = a_.Number(HTML_ATTRIBUTE_BGCOLOR, -1);
  // A cell with a pixel width from its attribute ignores nowrap; one with a per cent width obeys
  // it.
  if (!white_space_set_ && !p_.pixel_width && a_.Has(HTML_ATTRIBUTE_NOWRAP))
    p_.white_space = Kw().nowrap;
  for (const MarkupNode* up = e_->ParentNode(); up; up = up->ParentNode()) {
    // Elements of origin 4 are passed over, tables included, and the search goes on above them.
    if (up->Origin() == 4) continue;
    if (up->IsType(HTML_ELEMENT_TABLE, XML_NS_TYPE_HTML)) {
      // A table without cellpadding gives 1 px. Negative values become 0, which Spacing reads as
      // no cell padding.
      p_.cell_padding = std::max(0, Attrs{up}.Number(HTML_ATTRIBUTE_CELLPADDING, 1));
      break;
    }
  }
  if (!vertical_align_set_) {
    const int32_t valign = a_.Number(HTML_ATTRIBUTE_VALIGN, 0);
    if (valign) p_.vertical_align = valign;
  }
}

void Collector::Caption() {
  const Keywords& k = Kw();
  const int32_t align = a_.Number(HTML_ATTRIBUTE_ALIGN, 0);
  // Left and right align the caption's text and leave its side alone; bottom moves the caption
  // below, and its text alignment then follows the default.
  if (align == k.left || align == k.right) {
    p_.text_align = align;
    return;
  }
  if (align == k.bottom) PutKeyword(Pool::CAPTION_SIDE, k.bottom);
  p_.text_align = e_->Origin() == 7 ? k.left : k.center;
}

void Collector::Font() {
  if (!AuthorColors()) return;
  const int32_t color = a_.Number(HTML_ATTRIBUTE_COLOR, -1);
  // Goes to an internal property rather than to color, so a color from a sheet does not keep it
  // out.
  if (color != -1) PutLong(Pool::FONT_COLOR, color);
  // A size that is no number (no digits in it) sets nothing.
  const int32_t size = a_.Number(HTML_ATTRIBUTE_SIZE, 0) & 0xFF;
  // The step is capped at 7 although the pixel size is asked for the full number: size 9 asks for
  // 9 and records step 7.
  if (size > 0) {
    p_.font_pixels = doc_->HtmlFontSizeToPixels(size);
    p_.font_step = std::min(size, 7);
  }
  const int32_t face = GetFontFaceNumber(e_);
  if (face >= 0 && doc_->IsFontNumberKnown(face)) p_.font_family = face;
  // The generic family keeps its smaller keyword sizes, as in a sheet.
  const auto* faces = reinterpret_cast<const uni_char*>(
      e_->GetAttribute(HTML_ATTRIBUTE_FACE, ATTR_STRING, 0, XML_NS_INDEX_HTML, false));
  // Comes after the face lookup on purpose: the generic family replaces a font number found for
  // the same text.
  if (faces && NamesMonospaceAlone(faces)) {
    p_.font_family = CssLookupKeyword(u"monospace");
    p_.font_family_generic = true;
  }
}

void Collector::Body() {
  // In layout mode 1 the body gets neither colours nor margins from here.
  if (LayoutMode() == 1) return;
  if (AuthorColors()) {
    // The background is taken from the document's recorded colour, while the text colour below is
    // read from the attribute.
    const int32_t background = doc_->GetDocumentColor(DocumentColor::BODY_BACKGROUND);
    if (!background_set_ && background != -1) p_.background = background;
    if (a_.Has(HTML_ATTRIBUTE_BGPROPERTIES)) PutKeyword(Pool::BACKGROUND_ATTACHMENT, Kw().fixed);
    if (!color_set_ && a_.Has(HTML_ATTRIBUTE_TEXT)) p_.color = a_.Number(HTML_ATTRIBUTE_TEXT, -1);
  }
  // Eight pixels unless the surrounding frame gives its own margins, which replace both values
  // together.
  int32_t frame_width = 8, frame_height = 8;
  int32_t w = 0, h = 0;
  if (doc_->GetFrameMargins(&w, &h)) {
    frame_width = w;
    frame_height = h;
  }
  // The element's own attributes beat the frame, and leftmargin beats marginwidth: leftmargin 0
  // with marginwidth 20 gives 0. The top margin follows the same order.
  const int32_t left = a_.Has(HTML_ATTRIBUTE_LEFTMARGIN) ? a_.Number(HTML_ATTRIBUTE_LEFTMARGIN, 0)
                       : a_.Has(HTML_ATTRIBUTE_MARGINWIDTH)
                           ? a_.Number(HTML_ATTRIBUTE_MARGINWIDTH, 0)
                           : frame_width;
  const int32_t top = a_.Has(HTML_ATTRIBUTE_TOPMARGIN) ? a_.Number(HTML_ATTRIBUTE_TOPMARGIN, 0)
                      : a_.Has(HTML_ATTRIBUTE_MARGINHEIGHT)
                          ? a_.Number(HTML_ATTRIBUTE_MARGINHEIGHT, 0)
                          : frame_height;
  p_.spacing[0] = p_.spacing[1] = std::max(0, left);
  p_.spacing[2] = p_.spacing[3] = std::max(0, top);
  // Without these flags Spacing would replace the margins just set with the profile's.
  p_.body_horizontal = p_.body_vertical = true;
}

void Collector::Marquee() {
  const Keywords& k = Kw();
  if (!display_set_) p_.display = k.marquee;
  PutKeyword(Pool::OVERFLOW_X, k.hidden);
  PutKeyword(Pool::OVERFLOW_Y, k.hidden);
  const int32_t direction = a_.Number(HTML_ATTRIBUTE_DIRECTION, 0);
  // Direction names where the text moves to, so left means right-to-left running. Up and down have
  // no CSS direction and use the pool's own codes.
  const int32_t dir = direction == ATTR_KEYWORD_LEFT    ? k.rtl
                      : direction == ATTR_KEYWORD_RIGHT ? k.ltr
                      : direction == ATTR_KEYWORD_UP    ? PRESENTATIONAL_MARQUEE_UP
                      : direction == ATTR_KEYWORD_DOWN  ? PRESENTATIONAL_MARQUEE_DOWN
                                                        : 0;
  if (dir) PutKeyword(Pool::MARQUEE_DIR, dir);
  const int32_t behavior = a_.Number(HTML_ATTRIBUTE_BEHAVIOR, 0);
  if (behavior == ATTR_KEYWORD_SLIDE) PutKeyword(Pool::MARQUEE_STYLE, k.slide);
  if (behavior == ATTR_KEYWORD_ALTERNATE) PutKeyword(Pool::MARQUEE_STYLE, k.alternate);
  const int32_t loop = a_.Number(HTML_ATTRIBUTE_LOOP, 0);
  // The number and infinite slots share one property, so one test covers both. A loop of 0, -1 or
  // no attribute means endless.
  if (Empty(Pool::MARQUEE_LOOP_NUMBER)) {
    if (loop != 0 && loop != -1)
      PutNumber(Pool::MARQUEE_LOOP_NUMBER, static_cast<float>(loop), CSS_VALUE_NUMBER);
    else
      Put(Pool::MARQUEE_LOOP_INFINITE);
  }
  if (!background_set_ && LayoutMode() != 1 && AuthorColors() && a_.Has(HTML_ATTRIBUTE_BGCOLOR))
    p_.background = a_.Number(HTML_ATTRIBUTE_BGCOLOR, -1);
  // Vertical movement needs a height. A height attribute or a sheet's height is already in the
  // record by now and keeps 200 px out.
  if (dir == PRESENTATIONAL_MARQUEE_UP || dir == PRESENTATIONAL_MARQUEE_DOWN)
    PutPixels(Pool::HEIGHT, 200);
}

// Works out the frame in stages: border and frame give a general style, rules may hide single
// sides, and the switch then turns the frame keyword into sides. Borders reads the result later.
void Collector::Table() {
  const Keywords& k = Kw();
  if (!display_set_) p_.display = k.table;
  if (!background_set_ && AuthorColors() && LayoutMode() != 1 && a_.Has(HTML_ATTRIBUTE_BGCOLOR))
    p_.background = a_.Number(HTML_ATTRIBUTE_BGCOLOR, -1);
  // In quirks mode a table starts its text afresh instead of inheriting it: size step 3, weight 4,
  // normal style and spacing, default alignment.
  if (!Strict()) {
    p_.font_pixels = doc_->HtmlFontSizeToPixels(3);
    p_.font_step = 3;
    p_.font_weight = 4;
    p_.font_style = k.normal;
    if (!white_space_set_) p_.white_space = k.normal;
    p_.text_align = k.text_default;
    PutKeyword(Pool::WORD_SPACING, k.normal);
    PutKeyword(Pool::LETTER_SPACING, k.normal);
  }
  const int32_t rules = a_.Number(HTML_ATTRIBUTE_RULES, 0);
  if (rules) PutKeyword(Pool::TABLE_RULES, rules);

  int32_t frame = a_.Number(HTML_ATTRIBUTE_FRAME, 0);
  const bool has_border = a_.Has(HTML_ATTRIBUTE_BORDER);
  const int32_t border = has_border ? std::max(0, a_.Number(HTML_ATTRIBUTE_BORDER, 0)) : 0;
  int32_t style = 0, width = -1;
  // Without a border attribute, or with frame void, style and width stay unset here and the switch
  // below decides.
  if (frame != ATTR_KEYWORD_VOID && has_border) {
    width = border;
    // A border above 0 with no frame means a frame on all sides. A border of 0 together with frame
    // or rules hides the frame rather than leaving it unset, so Borders writes that style.
    if (border != 0) {
      style = k.outset;
      if (frame == 0) frame = ATTR_KEYWORD_BORDER;
    } else if (frame || rules) {
      style = k.hidden;
    }
  } else if (rules && frame == 0) {
    // Rules alone draw lines between cells but no outer frame.
    frame = ATTR_KEYWORD_VOID;
  }
  bool rule_sides = false;
  if (rules) {
    PutKeyword(Pool::BORDER_COLLAPSE, k.collapse);
    // When the frame leaves out the left or top side, that side is marked hidden. For frame rhs
    // with rules all and no border attribute, left and top become hidden and the switch then makes
    // the right side solid, 1 px wide.
    if (style != k.hidden) {
      if (!(frame == ATTR_KEYWORD_LHS || frame == ATTR_KEYWORD_VSIDES ||
            frame == ATTR_KEYWORD_BOX || frame == ATTR_KEYWORD_BORDER)) {
        p_.side_style[0] = k.hidden;
        rule_sides = true;
      }
      if (!(frame == ATTR_KEYWORD_ABOVE || frame == ATTR_KEYWORD_HSIDES ||
            frame == ATTR_KEYWORD_BOX || frame == ATTR_KEYWORD_BORDER)) {
        p_.side_style[2] = k.hidden;
        rule_sides = true;
      }
    }
  }
  // Single sides follow the border attribute; without one they are solid and 1 px wide.
  const int32_t s = has_border ? style : k.solid;
  const int32_t w = has_border ? border : 1;
  bool side_frame = false;
  // Overwrites what the rules step may have stored for that side.
  auto side = [&](int32_t index) {
    p_.side_style[index] = s;
    p_.side_width[index] = w;
    side_frame = true;
  };
  switch (frame) {
    case ATTR_KEYWORD_BOX:
    case ATTR_KEYWORD_BORDER:
      // With a border attribute, the style and width found above already describe all four sides.
      if (!has_border) {
        style = k.solid;
        width = 1;
      }
      break;
    case ATTR_KEYWORD_LHS:
      side(0);
      break;
    case ATTR_KEYWORD_RHS:
      side(1);
      break;
    case ATTR_KEYWORD_VSIDES:
      side(0);
      side(1);
      break;
    case ATTR_KEYWORD_ABOVE:
      side(2);
      break;
    case ATTR_KEYWORD_BELOW:
      side(3);
      break;
    case ATTR_KEYWORD_HSIDES:
      side(2);
      side(3);
      break;
    case ATTR_KEYWORD_VOID:
      style = k.hidden;
      break;
    default:
      break;
  }
  p_.border_style = style;
  p_.border_width = width;
  // When just rules hid sides, the general width still applies; with a side frame, the sides not
  // named keep -1 and get none.
  p_.per_side_widths = side_frame;
  // A hidden frame hides all four sides whatever the rules asked.
  p_.per_side_styles = style != k.hidden && (side_frame || rule_sides);

  PutPixels(Pool::BORDER_SPACING,
            static_cast<float>(std::max(0, a_.Number(HTML_ATTRIBUTE_CELLSPACING, 2))));
  // Becomes automatic left and right margins in Spacing; Finish drops the value so that it does
  // not centre the text.
  if (a_.Number(HTML_ATTRIBUTE_ALIGN, 0) == k.center) p_.center_table = true;
  if (!rules && !Strict()) PutKeyword(Pool::BORDER_COLLAPSE, k.separate);
}

// First settles one control code for the element, then derives colour, alignment, padding and font
// from the group that code falls in.
void Collector::FormControl() {
  const Keywords& k = Kw();
  // Elements without a type attribute get a fixed code: button 4, which lies in the button group,
  // select and keygen 1, in the text group. A textarea has code 26 whatever its attributes.
  int32_t t;
  if (Type() == HTML_ELEMENT_TEXTAREA)
    t = 26;
  else if (Type() == HTML_ELEMENT_BUTTON && !a_.Has(HTML_ATTRIBUTE_TYPE))
    t = 4;
  else if ((Type() == HTML_ELEMENT_SELECT || Type() == HTML_ELEMENT_KEYGEN) &&
           !a_.Has(HTML_ATTRIBUTE_TYPE))
    t = 1;
  else
    t = e_->GetInputType();
  const bool text_group = t == 1 || t == 2 || t == 3 || t == 8 || t == 11 || t == 12 || t == 14 ||
                          t == 15 || t == 16 || t == 17 || t == 20 || t == 21 || t == 26 ||
                          t == 47806;
  const bool button_group = t == 4 || t == 5 || t == 10 || (t >= 22 && t <= 25);
  if (Type() == HTML_ELEMENT_TEXTAREA) PutKeyword(Pool::LINE_HEIGHT, k.normal);
  // Stops an inherited text-transform from changing the text shown in the control.
  if (Type() == HTML_ELEMENT_INPUT || Type() == HTML_ELEMENT_TEXTAREA)
    PutKeyword(Pool::TEXT_TRANSFORM, k.none);
  const int32_t profile_kind = Type() == HTML_ELEMENT_TEXTAREA ? PROFILE_TEXT_AREA
                               : Type() == HTML_ELEMENT_SELECT || Type() == HTML_ELEMENT_KEYGEN
                                   ? PROFILE_LIST
                               : button_group ? PROFILE_BUTTON
                                              : PROFILE_TEXT_FIELD;
  const StyleProfileEntry& entry = GetFormControlProfileEntry(profile_kind);
  // The first matching case wins, so a disabled field takes the disabled colour and not the field
  // colour.
  if (!color_set_) {
    if (doc_->IsDisabled(e_))
      p_.color = static_cast<int32_t>(doc_->UiColor(UI_COLOR_DISABLED_TEXT));
    else if (text_group)
      p_.color = static_cast<int32_t>(doc_->UiColor(UI_COLOR_FIELD_TEXT));
    else if (button_group || Type() == HTML_ELEMENT_BUTTON)
      p_.color = static_cast<int32_t>(doc_->UiColor(UI_COLOR_BUTTON_TEXT));
    else
      p_.color = 0;
    // User colours without author colours override the choice above, the disabled colour included.
    if (Pref(CascadePref::USER_FONT_AND_COLORS) && !AuthorColors())
      p_.color = static_cast<int32_t>(entry.color);
  }
  // Sets a width without a style; a style has to come from elsewhere, as this step names none.
  p_.border_width = t == 7 ? 0 : 2;
  p_.text_align = button_group                      ? k.center
                  : (t == 13 || t == 17 || t == 18) ? k.right
                                                    : k.text_default;
  if (text_group) {
    // Borrows the cell padding path: Spacing turns it into 1 px on all four sides.
    p_.cell_padding = 1;
  } else if (button_group && Type() != HTML_ELEMENT_BUTTON) {
    // A button element already got the same padding in ByType.
    p_.spacing[4] = p_.spacing[5] = 8;
    p_.spacing[6] = p_.spacing[7] = 1;
    p_.own_padding = true;
  }
  // Image inputs take their margins from hspace and vspace, and leave before the control font is
  // applied.
  if (Type() == HTML_ELEMENT_INPUT && t == 7) {
    p_.replaced_spacing = true;
    return;
  }
  if (entry.has_font) {
    // The sign of the profile size is dropped, so -13 counts as 13 px; the minimum font size then
    // raises smaller values.
    int32_t size = entry.font.size < 0 ? -entry.font.size : entry.font.size;
    const int32_t minimum = doc_->MinimumFontSize();
    if (minimum >= size) size = minimum;
    p_.font_pixels = size;
    p_.font_step = 0;
    if (entry.italic) p_.font_style = k.italic;
    p_.font_weight = entry.font.weight;
    if (entry.font.face) {
      const int32_t face = doc_->FontNumberOfFace(entry.font.face);
      // A face without a known number leaves the family as it was.
      if (face >= 0) {
        p_.font_family = face;
        p_.font_family_generic = false;
      }
    }
  }
  if ((t == 2 || t == 3) && !vertical_align_set_) p_.vertical_align = k.middle;
}

// Applies the profile's font to text elements. It runs after ByType, so its weight, style and
// family replace those chosen there.
void Collector::ProfileStep() {
  const StyleProfileEntry& entry = GetStyleProfileEntry(Type());
  if (!entry.has_font) return;
  const int32_t type = Type();
  const bool monospace = type == HTML_ELEMENT_PRE || type == HTML_ELEMENT_LISTING ||
                         type == HTML_ELEMENT_PLAINTEXT || type == HTML_ELEMENT_XMP ||
                         type == HTML_ELEMENT_TT || type == HTML_ELEMENT_CODE ||
                         type == HTML_ELEMENT_SAMP || type == HTML_ELEMENT_KBD;
  const bool inline_type = type == HTML_ELEMENT_CODE || type == HTML_ELEMENT_SAMP ||
                           type == HTML_ELEMENT_TT || type == HTML_ELEMENT_KBD;
  // The four inline types keep their display; the other types that reach this step become blocks.
  if (!inline_type && !display_set_) p_.display = Kw().block;
  const bool user_fonts = Pref(CascadePref::USER_FONT_AND_COLORS);
  if (!color_set_ && user_fonts && !AuthorColors()) p_.color = static_cast<int32_t>(entry.color);
  // Without user fonts the sizes are relative to the parent. Types not listed, such as p and h4,
  // get no font size at all.
  if (!user_fonts || entry.size_relative) {
    float em = 0;
    switch (type) {
      case HTML_ELEMENT_H1:
        em = 2.0f;
        break;
      case HTML_ELEMENT_H2:
        em = 1.5f;
        break;
      case HTML_ELEMENT_H3:
        em = 1.17f;
        break;
      case HTML_ELEMENT_H5:
        em = 0.83f;
        break;
      case HTML_ELEMENT_H6:
        em = 0.67f;
        break;
      default:
        // This is 13/16: inside 16 px text, monospace elements come out at 13 px.
        if (monospace) em = 0.8125f;
        break;
    }
    if (em != 0) p_.font_em = em;
  } else {
    p_.font_pixels = entry.font.size < 0 ? -entry.font.size : entry.font.size;
    p_.font_step = 0;
  }
  // Monospace elements take the profile's face even without user fonts; the others need the
  // preference.
  if (entry.font.face && (user_fonts || monospace)) {
    const int32_t face = doc_->FontNumberOfFace(entry.font.face);
    if (face >= 0) {
      p_.font_family = face;
      p_.font_family_generic = false;
    }
  }
  // A weight of 4 is left out, so tt inside b stays bold by inheritance.
  if (entry.font.weight != 4) p_.font_weight = entry.font.weight;
  if (entry.italic) p_.font_style = Kw().italic;
}

bool Collector::IsReplaced() const {
  switch (Type()) {
    case HTML_ELEMENT_IMG:
    case HTML_ELEMENT_OBJECT:
    case HTML_ELEMENT_CANVAS:
    case HTML_ELEMENT_EMBED:
    case HTML_ELEMENT_APPLET:
    // Tables count here so that align left or right floats them, as it does images.
    case HTML_ELEMENT_TABLE:
      return true;
    case HTML_ELEMENT_IFRAME:
      return doc_->Preference(CascadePref::IFRAMES);
    case HTML_ELEMENT_INPUT:
      return e_->GetInputType() == 7;
    default:
      return false;
  }
}

void Collector::ReplacedSpacing() {
  // An image floated by align gets 2 px at the sides unless hspace says otherwise; hspace 0 is
  // respected. Negative values end up as 0.
  const int32_t h = a_.Has(HTML_ATTRIBUTE_HSPACE) ? a_.Number(HTML_ATTRIBUTE_HSPACE, 0)
                    : p_.floats_by_align          ? 2
                                                  : 0;
  const int32_t v = a_.Number(HTML_ATTRIBUTE_VSPACE, 0);
  p_.spacing[0] = p_.spacing[1] = std::max(0, h);
  p_.spacing[2] = p_.spacing[3] = std::max(0, v);
}

// Fills p_.spacing from attributes, profile or cell padding, then writes the eight lengths. Finish
// must have settled floats_by_align before. A table floated by align enters neither of the first
// two branches and gets no profile margins.
void Collector::Spacing() {
  const int32_t type = Type();
  if (p_.replaced_spacing) {
    ReplacedSpacing();
  } else if (!p_.floats_by_align) {
    const StyleProfileEntry& entry = GetStyleProfileEntry(type);
    const bool list = type == HTML_ELEMENT_UL || type == HTML_ELEMENT_OL;
    // For a fieldset the profile's four values become paddings, and the margins set in ByType
    // stay.
    if (type == HTML_ELEMENT_FIELDSET) {
      p_.spacing[4] = entry.spacing[0];
      p_.spacing[5] = entry.spacing[1];
      p_.spacing[6] = entry.spacing[4];
      p_.spacing[7] = entry.spacing[5];
      p_.own_padding = p_.own_padding || entry.spacing[0] || entry.spacing[1] || entry.spacing[4] ||
                       entry.spacing[5];
    } else {
      // A list inside another ul or ol, at whatever depth, gets no top and bottom margins from the
      // profile.
      bool nested_list = false;
      if (list)
        for (const MarkupNode* up = e_->ParentNode(); up && !nested_list; up = up->ParentNode())
          nested_list = up->IsType(HTML_ELEMENT_UL, XML_NS_TYPE_HTML) ||
                        up->IsType(HTML_ELEMENT_OL, XML_NS_TYPE_HTML);
      if (!p_.body_vertical && !nested_list) {
        p_.spacing[2] = entry.spacing[4];
        p_.spacing[3] = entry.spacing[5];
      }
      // Lists turn the profile's left and right values into padding instead of margin.
      if (list) {
        p_.spacing[4] = entry.spacing[0];
        p_.spacing[5] = entry.spacing[1];
        if (entry.spacing[0] || entry.spacing[1]) p_.own_padding = true;
      } else if (!p_.body_horizontal) {
        if (entry.spacing[0]) p_.spacing[0] = entry.spacing[0];
        if (entry.spacing[1]) p_.spacing[1] = entry.spacing[1];
      }
    }
    // Marks the top and bottom margins as quirks defaults, except in standards mode and on the
    // body.
    p_.quirk_margin = !(Strict() || type == HTML_ELEMENT_BODY);
  }
  // Cell padding is used just where the element has not set paddings of its own.
  if (!p_.own_padding && p_.cell_padding) {
    p_.spacing[4] = p_.spacing[5] = p_.cell_padding;
    if (type != HTML_ELEMENT_FIELDSET) p_.spacing[6] = p_.spacing[7] = p_.cell_padding;
  }
  // Put before the lengths below, which share the properties and therefore find them taken.
  if (p_.center_table) {
    if (Empty(Pool::MARGIN_LEFT_AUTO)) Put(Pool::MARGIN_LEFT_AUTO);
    if (Empty(Pool::MARGIN_RIGHT_AUTO)) Put(Pool::MARGIN_RIGHT_AUTO);
  }
  for (int32_t i = 0; i < 8; ++i) {
    const int32_t value = p_.spacing[i];
    const int32_t slot = Pool::MARGIN_LEFT + i;
    // A zero writes no declaration at all, so it cannot be told from a value that was not given.
    if (!value || !Empty(slot)) continue;
    // Negative profile values count 24ths of an em: -36 gives 36/24, or 1.5em. Positive values are
    // pixels.
    if (value < 0)
      pool_->Number(slot)->Set(static_cast<float>(-static_cast<int64_t>(value)) * kTwentyFourth,
                               kEm);
    else
      pool_->Number(slot)->Set(static_cast<float>(value), CSS_VALUE_PX);
    // The pool declaration still carries the flag from the element before, so it has to be removed
    // as well as added.
    if (i == 2 || i == 3) {
      if (p_.quirk_margin)
        pool_->At(slot)->AddFlags(STYLE_DECL_QUIRK_MARGIN);
      else
        pool_->At(slot)->RemoveFlags(STYLE_DECL_QUIRK_MARGIN);
    }
    Put(slot);
  }
}

void Collector::Borders() {
  if (p_.border_color != -1 && Empty(Pool::BORDER_COLOR)) {
    pool_->Long(Pool::BORDER_COLOR)->SetValue(p_.border_color);
    Put(Pool::BORDER_COLOR);
  }
  // The sheets and the item compiler read each side's colour only: the one
  // colour also goes to each side a sheet left empty.
  if (p_.border_color != -1) {
    for (int32_t side = 0; side < 4; ++side) {
      PoolLongDecl* color = pool_->SideColor(side);
      // Tested side by side, so a sheet that colours just the left border keeps it while the other
      // three take this colour.
      if (record_->Declaration(color->PropertyId())) continue;
      color->SetValue(p_.border_color);
      record_->Offer(color, 0, false);
    }
  }
  for (int32_t side = 0; side < 4; ++side) {
    // Style and width choose separately between per-side and general values: a table whose rules
    // hide its left side may still have one width for all sides.
    const int32_t style = p_.per_side_styles ? p_.side_style[side] : p_.border_style;
    if (style) PutKeyword(Pool::BORDER_LEFT_STYLE + side, style);
    const int32_t width = p_.per_side_widths ? p_.side_width[side] : p_.border_width;
    // A width of 0 is written too; -1 means nothing was decided.
    if (width >= 0) PutPixels(Pool::BORDER_LEFT_WIDTH + side, static_cast<float>(width));
  }
}

// Settles align, direction and forced display, then writes p_ to the record. Decisions that
// Spacing depends on come before the call to it.
void Collector::Finish() {
  const Keywords& k = Kw();
  int32_t align = a_.Number(HTML_ATTRIBUTE_ALIGN, 0);
  if (IsReplaced() && Type() != HTML_ELEMENT_CAPTION) {
    // On a replaced element align left or right means floating. Setting it to 0 afterwards keeps
    // it from also becoming text-align.
    if (align == k.left || align == k.right) {
      PutKeyword(Pool::FLOAT,
                 align == k.left ? PRESENTATIONAL_FLOAT_LEFT : PRESENTATIONAL_FLOAT_RIGHT);
      p_.floats_by_align = true;
      align = 0;
    } else if (Type() != HTML_ELEMENT_TABLE && (align == k.middle || align == CSS_KEYWORD_TOP ||
                                                align == CSS_KEYWORD_TEXT_BOTTOM)) {
      if (!vertical_align_set_) p_.vertical_align = align;
      align = 0;
    }
    if (Type() == HTML_ELEMENT_TABLE && align == k.center) align = 0;
  }
  // Only a horizontal value makes sense as text-align; a replaced element's
  // bottom or baseline does not.
  const bool horizontal =
      align == k.left || align == k.right || align == k.center || align == CSS_KEYWORD_JUSTIFY;
  // An alignment the type chose earlier stays, as on a center element or a quirks-mode table.
  if (horizontal && Type() != HTML_ELEMENT_CAPTION && Type() != HTML_ELEMENT_HR && !p_.text_align)
    p_.text_align = align;

  if (Empty(Pool::DIRECTION)) {
    const int32_t dir = a_.Number(HTML_ATTRIBUTE_DIR, 0);
    if (dir) {
      PutKeyword(Pool::DIRECTION, dir);
      // A dir attribute also opens an embedding, but must not weaken the override that bdo asked
      // for.
      if (p_.unicode_bidi != k.bidi_override) p_.unicode_bidi = k.embed;
    }
  }
  if (p_.unicode_bidi) PutKeyword(Pool::UNICODE_BIDI, p_.unicode_bidi);

  const bool template_repeat = Equals(a_.Text(HTML_ATTRIBUTE_REPEAT), u"template");
  bool display_forced = false;
  if (template_repeat || Type() == HTML_ELEMENT_DATALIST) {
    // Replaces whatever a sheet gave.
    pool_->Keyword(Pool::DISPLAY)->SetCode(k.none);
    // The record is rebuilt without display, as Put would not push out a declaration that is
    // there. The others keep their weights.
    StyleWinnerRecord copy;
    for (int32_t slot = 0; slot < StyleWinnerRecord::SLOTS; ++slot) {
      const StyleDecl* decl = record_->Declaration(slot);
      if (decl && slot != pool_->At(Pool::DISPLAY)->PropertyId())
        copy.Offer(decl, record_->Weight(slot), false);
    }
    *record_ = copy;
    // The copy dropped the property, so this Put needs no test for an empty place.
    Put(Pool::DISPLAY);
    display_forced = true;
  }

  Spacing();
  Borders();

  if (p_.display && !display_forced) PutKeyword(Pool::DISPLAY, p_.display);
  if (p_.white_space) PutKeyword(Pool::WHITE_SPACE, p_.white_space);
  // Only -1 is skipped, so a background of 0 is written as a colour.
  if (p_.background != -1) PutLong(Pool::BACKGROUND_COLOR, p_.background);
  if (p_.text_align) PutKeyword(Pool::TEXT_ALIGN, p_.text_align);
  if (p_.vertical_align) PutKeyword(Pool::VERTICAL_ALIGN, p_.vertical_align);
  if (p_.decoration) PutKeyword(Pool::TEXT_DECORATION, p_.decoration);
  if (p_.color != -1) PutLong(Pool::COLOR, p_.color);
  // The pool's size serves every element: its step is rewritten each time.
  StyleDecl* font_size = pool_->At(Pool::FONT_SIZE);
  // Cleared even when no size follows, so a step from an earlier element does not linger.
  font_size->RemoveFlags(STYLE_DECL_FONT_STEP_MASK);
  if (p_.font_pixels >= 0) {
    font_size->AddFlags(static_cast<uint32_t>(p_.font_step) << STYLE_DECL_FONT_STEP_SHIFT);
    PutPixels(Pool::FONT_SIZE, static_cast<float>(p_.font_pixels));
  } else if (p_.font_em != 0)
    PutNumber(Pool::FONT_SIZE, p_.font_em, kEm);
  if (p_.font_weight > 0)
    PutNumber(Pool::FONT_WEIGHT, static_cast<float>(p_.font_weight), CSS_VALUE_NUMBER);
  if (p_.font_family >= 0 && Empty(Pool::FONT_FAMILY)) {
    // Limits the number to 15 bits, so a plain font number cannot reach the bit that marks a
    // generic family.
    const int32_t number = std::min(p_.font_family, 0x7FFF);
    pool_->FontFamily()->SetFontNumber(static_cast<int16_t>(
        p_.font_family_generic ? kGenericFamily | static_cast<uint16_t>(number) : number));
    Put(Pool::FONT_FAMILY);
  }
  if (p_.font_style) PutKeyword(Pool::FONT_STYLE, p_.font_style);

  const uni_char* lang = a_.Text(HTML_ATTRIBUTE_LANG);
  if (!IsEmptyText(lang)) {
    // The family reads only the first letters; a short 8-bit copy is enough.
    char narrow[16];
    size_t i = 0;
    // Copies at most 15 characters and leaves room for the terminator; characters outside ASCII
    // become question marks.
    for (; lang[i] && i + 1 < sizeof(narrow); ++i)
      narrow[i] = lang[i] < 0x80 ? static_cast<char>(lang[i]) : '?';
    narrow[i] = 0;
    PutLong(Pool::SCRIPT_FAMILY, static_cast<int32_t>(LanguageToScriptFamily(narrow)));
  }
}

// The short path for elements outside HTML: WML links get the link look, and the rest are checked
// for a repeat template.
void Collector::Other() {
  const Keywords& k = Kw();
  const bool wml = e_->GetNamespaceType() == XML_NS_TYPE_WML;
  if (wml && (Type() == WML_ELEMENT_ANCHOR || Type() == WML_ELEMENT_DO)) {
    const bool hidden_do = Type() == WML_ELEMENT_DO && doc_->IsHiddenWmlDo(e_);
    // A hidden do element gets display none and nothing else, not even link colours.
    if (hidden_do) {
      PutKeyword(Pool::DISPLAY, k.none);
      return;
    }
    // A colour is always allowed here, but PutLong still leaves one from a sheet in place.
    const LinkLook look = ComputeLinkStyle(doc_, e_, true);
    if (look.color != -1) PutLong(Pool::COLOR, look.color);
    if (look.decoration) PutKeyword(Pool::TEXT_DECORATION, look.decoration);
    if (look.border_style != -1)
      for (int32_t side = 0; side < 4; ++side) {
        PutKeyword(Pool::BORDER_LEFT_STYLE + side, look.border_style);
        PutPixels(Pool::BORDER_LEFT_WIDTH + side, static_cast<float>(look.border_width));
      }
    return;
  }
  // Reads repeat in the element's own namespace, where the HTML path uses the HTML one.
  const uni_char* repeat = reinterpret_cast<const uni_char*>(
      e_->GetAttribute(HTML_ATTRIBUTE_REPEAT, ATTR_STRING, 0, e_->NamespaceIndex(), false));
  // Goes through PutKeyword, so a display already in the record stays.
  if (Equals(repeat, u"template")) PutKeyword(Pool::DISPLAY, k.none);
}

}  // namespace

// Works out colour, underline and frame for a link from the page's colours and the user's
// settings. Callers read -1 as no colour or no border, and put the result into the record
// themselves.
LinkLook ComputeLinkStyle(CascadeDocument* document, MarkupNode* element,
                          bool color_allowed) noexcept {
  LinkLook look;
  // An element without a link target gets the untouched look, with no colours or preferences read.
  if (!document->HasLinkTarget(element)) return look;
  if (document->Preference(CascadePref::LINK_FRAME)) {
    look.border_style = Kw().outset;
    look.border_width = 2;
  }
  // While a style query is active, a visited link is treated as unvisited, so the query's result
  // does not depend on the history.
  const bool visited = !StyleQueryScope::IsActive() && document->IsLinkVisited(element);
  const bool author = document->Preference(CascadePref::AUTHOR_FONT_AND_COLORS);
  const bool user_links = document->Preference(CascadePref::USER_LINK_SETTINGS);
  if (color_allowed) {
    const int32_t page =
        document->GetDocumentColor(visited ? DocumentColor::VISITED_LINK : DocumentColor::LINK);
    // The page's colour comes first if author colours are on; otherwise the user's own colour
    // applies when both the general and the matching colour setting are on.
    if (page != -1 && author)
      look.color = page;
    else if (user_links && document->Preference(visited ? CascadePref::VISITED_LINK_COLOR
                                                        : CascadePref::LINK_COLOR))
      look.color = static_cast<int32_t>(document->LinkColorPreference(visited));
  }
  // Decoration depends on the user's link settings alone, with separate choices for visited and
  // unvisited links.
  if (user_links) {
    if (document->Preference(visited ? CascadePref::VISITED_LINK_UNDERLINE
                                     : CascadePref::LINK_UNDERLINE))
      look.decoration |= DECORATION_UNDERLINE;
    if (document->Preference(visited ? CascadePref::VISITED_LINK_STRIKE_THROUGH
                                     : CascadePref::LINK_STRIKE_THROUGH))
      look.decoration |= DECORATION_LINE_THROUGH;
  }
  const int32_t active = document->GetDocumentColor(DocumentColor::ACTIVE_LINK);
  if (color_allowed && active != -1) {
    // Marked even while the link is not active, because its look changes once it becomes so.
    element->SetState(MarkupNode::STATE_DYNAMIC_PSEUDO_DEPENDENT, true);
    // Comes last so that the active colour replaces the visited or unvisited one chosen above.
    if (document->IsActiveElement(element) && author) look.color = active;
  }
  return look;
}

// True when ComputeLinkStyle would take the link's colour from the page. The visited test and the
// author colours condition must match the ones there.
bool PageColorsLink(CascadeDocument* document, MarkupNode* element) noexcept {
  if (!document->HasLinkTarget(element) ||
      !document->Preference(CascadePref::AUTHOR_FONT_AND_COLORS))
    return false;
  const bool visited = !StyleQueryScope::IsActive() && document->IsLinkVisited(element);
  if (document->GetDocumentColor(visited ? DocumentColor::VISITED_LINK : DocumentColor::LINK) != -1)
    return true;
  // Without a page colour for the link's state, an active colour still counts, but just while the
  // element is active.
  return document->GetDocumentColor(DocumentColor::ACTIVE_LINK) != -1 &&
         document->IsActiveElement(element);
}

// Gives -1 for elements other than font and when there is no face text.
int32_t GetFontFaceNumber(const MarkupNode* element) noexcept {
  if (!element->IsType(HTML_ELEMENT_FONT, XML_NS_TYPE_HTML)) return -1;
  // Prefers the number stored on the element; a negative index means that none was stored.
  if (element->FindAttributeIndex(ATTR_PRIVATE_FONT_NUMBER, nullptr, ATTR_GROUP_MARKUP, false, true,
                                  false) < 0) {
    // Elements the tree builder made without the parsed number (and those
    // a script gave a face) look their list up here.
    const auto* faces = reinterpret_cast<const uni_char*>(
        element->GetAttribute(HTML_ATTRIBUTE_FACE, ATTR_STRING, 0, XML_NS_INDEX_HTML, false));
    return faces ? FirstKnownFontFace(faces) : -1;
  }
  return Saturate(static_cast<intptr_t>(element->GetAttribute(
      ATTR_PRIVATE_FONT_NUMBER, ATTR_NUMBER, static_cast<uintptr_t>(-1), ATTR_GROUP_MARKUP, true)));
}

void CollectPresentationalDeclarations(CascadeDocument* document, MarkupDocState* doc_state,
                                       MarkupNode* element, StyleWinnerRecord* record) noexcept {
  // A null doc_state is accepted: the collector then uses quirks rules and layout mode 0. The
  // other three pointers are required, and without them the record stays as it was.
  if (!document || !element || !record || !element->IsElement()) return;
  Collector(document, doc_state, element, record).Run();
}
