// Render modes over small pages made from the input: elements of the types
// the adaptation treats apart, with attributes of random values, under a
// render mode and settings the input picks. First each element is styled
// in document order from its parent with item-like values from the input
// through the HTML defaults, the render-mode font size and the fix-ups
// with their adaptation; then every element's style is computed by its
// cascade chain from its style attribute and built-in look. No undefined
// behaviour; text width limits and limited widths never below 0, paddings
// never negative where the narrow modes move margins into them, class font
// sizes within the font size limits, and every chain freed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/attributes/attr_value_object.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/hooks/markup_environment.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/testing/utf8_page_load.h"
#include "core/layout/cascade/cascade_node.h"
#include "core/layout/cascade/html_defaults.h"
#include "core/layout/cascade/presentational_declarations.h"
#include "core/layout/cascade/render_mode.h"
#include "core/layout/cascade/style_fixups.h"
#include "core/layout/testing/cascade_document_double.h"
#include "core/prefs/pref_groups.h"
#include "core/prefs/pref_module.h"
#include "core/style/computed/cascade_pools_module.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/style/computed/style_item_compiler.h"
#include "core/style/computed/style_item_pool_module.h"
#include "core/style/declarations/style_attr_value.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/module/style_module.h"
#include "core/style/sheets/style_winner_record.h"
#include "core/style/testing/fixed_style_document_view.h"
#include "fuzz/fuzz_support.h"

namespace {

const char* const kTags[] = {
    "h1",       "h2",     "p",       "font",   "img",        "a",      "li",     "ul",   "ol",
    "dd",       "hr",     "div",     "table",  "td",         "tr",     "th",     "body", "input",
    "textarea", "iframe", "embed",   "object", "blockquote", "b",      "i",      "br",   "span",
    "sub",      "big",    "marquee", "legend", "fieldset",   "select", "button", "area"};
const char* const kAttributes[] = {"width", "height", "size",   "alt",         "href", "scrolling",
                                   "align", "valign", "border", "scrolldelay", "type", "dir"};
// Plain, negative and percent numbers, one too large for 32 bits, keywords and an empty string.
// Any value can meet any attribute, so a keyword may land in a width.
const char* const kValues[] = {"0",   "1",      "2",   "4",    "7",           "15",    "28",   "35",
                               "601", "700",    "-5",  "50%",  "no",          "yes",   "Logo", "",
                               "LCR", "center", "top", "text", "99999999999", "right", "rtl"};
// Each entry is the whole text of one style attribute. Several contradict themselves or go to
// extremes, such as a max-width of 10px below a min-width of 500px.
const char* const kStyles[] = {"float: left",
                               "position: absolute; left: 30px",
                               "width: 900px; margin: 0 50px",
                               "height: 1px; margin-top: 1px",
                               "white-space: pre",
                               "display: table",
                               "font-size: 40px",
                               "max-width: 10px; min-width: 500px",
                               "margin-left: -3000px",
                               "padding: 20px",
                               "background-image: url(x)",
                               "direction: rtl",
                               "border-spacing: 30px",
                               "width: -n-skin",
                               "display: none"};
// Settings a section may take: the values each key knows and a few it
// does not.
const int32_t kSettingValues[] = {0, 1, 2, 3, -1, 5, 9, 40, 32767, -32768, 2147483647};
const RenderModeKey kKeys[] = {RENDER_MODE_KEY_FXF, RENDER_MODE_KEY_FSM, RENDER_MODE_KEY_FME,
                               RENDER_MODE_KEY_FLA, RENDER_MODE_KEY_FXL, RENDER_MODE_KEY_FXX,
                               RENDER_MODE_KEY_TCS, RENDER_MODE_KEY_IRO, RENDER_MODE_KEY_IRL,
                               RENDER_MODE_KEY_IUA, RENDER_MODE_KEY_IFS, RENDER_MODE_KEY_IFL,
                               RENDER_MODE_KEY_IBS, RENDER_MODE_KEY_THN, RENDER_MODE_KEY_SHB,
                               RENDER_MODE_KEY_AIF, RENDER_MODE_KEY_MDS, RENDER_MODE_KEY_MAP};
const int16_t kDisplays[] = {CSS_KW_NONE,         CSS_KW_INLINE,      CSS_KW_BLOCK,
                             CSS_KW_LIST_ITEM,    CSS_KW_TABLE,       CSS_KW_INLINE_TABLE,
                             CSS_KW_TABLE_ROW,    CSS_KW_TABLE_CELL,  CSS_KW_TABLE_CAPTION,
                             CSS_KW_INLINE_BLOCK, CSS_KW_WAP_MARQUEE, CSS_KW_RUN_IN};
const int16_t kPositions[] = {CSS_KW_STATIC, CSS_KW_RELATIVE, CSS_KW_ABSOLUTE, CSS_KW_FIXED};
const int16_t kFloats[] = {CSS_KW_NONE, CSS_KW_LEFT, CSS_KW_RIGHT};
const int16_t kWhiteSpaces[] = {CSS_KW_NORMAL, CSS_KW_PRE, CSS_KW_NOWRAP, CSS_KW_PRE_WRAP,
                                CSS_KW_PRE_LINE};
const int16_t kListStyles[] = {CSS_KW_NONE, CSS_KW_DISC, CSS_KW_BOX, CSS_KW_DECIMAL};

class Bytes : public fuzz::Bytes {
 public:
  using fuzz::Bytes::Bytes;
  // Joins four picks, the first one highest: 1, 2, 3, 4 gives 0x01020304. Callers that need 16
  // bits cast the result, which keeps the low half.
  int32_t Word() {
    int32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | Pick(256);
    return v;
  }
};

using fuzz::PickOf;

// Each of up to 14 steps either closes the innermost open element or starts a new one, so the page
// nests as the input says. Elements still open at the end are closed innermost first.
std::string MakePage(Bytes* bytes) {
  std::string out = bytes->Pick(2) ? "<!DOCTYPE html>" : "";
  out += "<html><body>";
  std::vector<std::string> open;
  for (int i = 0; i < 14 && !bytes->Done(); ++i) {
    // The pick comes before the test for open elements, so it uses up input even when nothing can
    // be closed; the step then starts an element instead.
    if (bytes->Pick(4) == 0 && !open.empty()) {
      out += "</" + open.back() + ">";
      open.pop_back();
      continue;
    }
    const std::string tag = PickOf(bytes, kTags);
    out += "<" + tag;
    // The same attribute can be written twice on one element, since names are picked
    // independently.
    for (int n = bytes->Pick(4); n > 0; --n) {
      const char* value = PickOf(bytes, kValues);
      const char* attribute = PickOf(bytes, kAttributes);
      out += std::string(" ") + attribute + "=\"" + value + "\"";
    }
    if (bytes->Pick(3) == 0) out += std::string(" style=\"") + PickOf(bytes, kStyles) + "\"";
    out += ">t";
    // With eight tags open, a further one is still written but not remembered, so the page gets no
    // end tag for it and the parser has to settle where it ends.
    if (open.size() < 8) open.push_back(tag);
  }
  while (!open.empty()) {
    out += "</" + open.back() + ">";
    open.pop_back();
  }
  return out + "</body></html>";
}

// Holds the state and image size for both stages of Run. The first passes it to the fix-ups
// directly, the second reaches it through StepHost, so both work from the same values.
class Document : public RenderModeDocument {
 public:
  RenderModeState GetRenderModeState() override { return state; }
  void GetImageSize(const MarkupNode*, int32_t* width, int32_t* height) override {
    *width = image_width;
    *height = image_height;
  }
  RenderModeState state;
  int32_t image_width = 0, image_height = 0;
};

// Style attributes parsed for real; the rest of the page's environment
// does nothing.
class StyleEnvironment : public MarkupEnvironment {
 public:
  explicit StyleEnvironment(MarkupDocState* state) : state_(state) {}
  // The parsed value is what AttributeDeclarations later walks for its declarations. Without it,
  // style attributes would add nothing to the second stage.
  Status ParseStyleAttribute(std::u16string_view text, const UrlHandle& base,
                             Own<AttrValueObject>* out) override {
    return CssMakeStyleAttrValue(text, base, state_, out);
  }
  Status ParseMediaAttribute(std::u16string_view, Own<AttrValueObject>*) override {
    return STATUS_OK;
  }
  Status ParseSvgAttribute(MarkupNode*, int32_t, int32_t, std::u16string_view, uintptr_t*,
                           uint32_t*) override {
    return STATUS_NOT_SUPPORTED;
  }
  void NoteHandlerType(int32_t) override {}
  Status CompileEventHandler(MarkupNode*, int32_t, std::u16string_view) override {
    return STATUS_OK;
  }
  Status EnsureWmlContext() override { return STATUS_NOT_SUPPORTED; }
  Status ConstructScriptEnvironment() override { return STATUS_NOT_SUPPORTED; }
  bool HasScriptEnvironment() override { return false; }
  Status RegisterXmlEventsListener(MarkupNode*, XmlEventsListener*) override { return STATUS_OK; }
  Status RebindXmlEventsListener(MarkupNode*, XmlEventsListener*) override { return STATUS_OK; }
  Status AssociateFormControl(MarkupNode*, std::u16string_view) override { return STATUS_OK; }
  Status CreateCanvasObject(MarkupNode*, Own<AttrValueObject>*) override { return STATUS_OK; }
  // Hands back a plain value object and reports a failed allocation as a status, not as success
  // with a null value.
  Status CreateFormValue(MarkupNode*, Own<AttrValueObject>* out) override {
    *out = MakeOwn<AttrValueObject>();
    return *out ? STATUS_OK : STATUS_NO_MEMORY;
  }
  Status BindObjectPlugin(MarkupNode*, std::u16string_view) override { return STATUS_OK; }
  bool AllowsLinkCharset(const UrlHandle&, const char*, const UrlHandle&, const char*) override {
    return false;
  }
  Status AnnounceSvgElement(MarkupNode*) override { return STATUS_OK; }
  void ClearPageLayoutFlag() override {}
  // Copies the text as it is, so variables in it are left unreplaced.
  Status SubstituteWmlVariables(std::u16string_view text, UniString* out) override {
    return out->Set(text.data(), static_cast<int>(text.size()));
  }
  bool IsWrapperDocument() override { return false; }

 private:
  MarkupDocState* state_;
};

// The page's answers to the chain's style steps: the input's render mode,
// no skin, no boxes.
class StepHost : public StyleStepHost {
 public:
  bool GetActiveHighlightSkin(int32_t*, int32_t*) override { return false; }
  bool GetSkinBackgroundSize(uint32_t, int32_t*, int32_t*) override { return false; }
  int32_t GetSkinBorderColor() override { return 0; }
  bool IsFormStylingEnabled() override { return form_styling; }
  bool GetFlexibleRootWidths(int32_t*, int32_t*) override { return false; }
  void RecordBodyStyle(int32_t, uint32_t) override {}
  void SetBodyRightToLeft(bool) override {}
  void RaiseBidiLevel() override {}
  bool IsInTableRowGroupBox(const MarkupNode*) override { return false; }
  bool HasTvImage(const MarkupNode*) override { return false; }
  // With the flag set, an element asked about here is reported as an image whatever its type;
  // otherwise it keeps its own type.
  Status ResolveObjectType(MarkupNode* element, int32_t* type) override {
    *type = object_as_image ? HTML_ELEMENT_IMG : element->Type();
    return STATUS_OK;
  }
  int32_t GetWmlCardState(const MarkupNode*) override { return -1; }
  Status ApplySvgPresentation(ComputedStyle*, MarkupNode*) override { return STATUS_OK; }
  bool HasTableContent(const MarkupNode*) override { return false; }
  bool IsTableCellBox(const MarkupNode*) override { return false; }
  int32_t GetCellColumn(const MarkupNode*) override { return -1; }
  const MarkupNode* GetColumnElement(const MarkupNode*, int32_t) override { return nullptr; }
  int32_t GetRecordedBodyColor() override { return -1; }
  uint32_t GetNormalTextColor() override { return 0; }
  // This and GetImageSize go through the document pointer without a null test, so Run sets it
  // before the host is made reachable.
  RenderModeState GetRenderModeState() override { return document->state; }
  void GetImageSize(const MarkupNode* e, int32_t* w, int32_t* h) override {
    document->GetImageSize(e, w, h);
  }
  CascadeDocument* GetCascadeDocument() override { return &cascade; }
  StyleDocumentView* GetStyleView() override { return &view; }
  RenderModeContentLists GetContentLists() override { return lists; }
  int32_t GetArialFace() override { return -1; }

  Document* document = nullptr;
  cascade_testing::CascadeDocumentDouble cascade;
  FixedStyleDocumentView view;
  RenderModeContentLists lists;
  bool form_styling = true, object_as_image = false;
};

// Reached by the resolver and by AttributeDeclarations, neither of which is given a host. It
// points at a local of Run and is set just for the second stage.
StepHost* g_step_host = nullptr;

// An element's style attribute and built-in look as its declarations.
class AttributeDeclarations : public StyleCompilerHost {
 public:
  // Offers the style attribute's declarations first, in list order, and then the built-in look for
  // the same element. Needs g_step_host to be set, as its cascade is used without a test.
  void CollectMatchedDeclarations(MarkupDocState* state, MarkupNode* element,
                                  StyleWinnerRecord* winners, int32_t, uint32_t,
                                  uint32_t*) override {
    const auto* value = reinterpret_cast<AttrValueObject*>(element->GetAttribute(
        HTML_ATTRIBUTE_STYLE, ATTR_VALUE_OBJECT, 0, XML_NS_INDEX_HTML, false));
    // The type test has to come before the cast: the attribute may be absent or hold another kind
    // of value object, and then the element has no declarations of its own.
    if (value && value->IsType(ATTR_VALUE_TYPE_STYLE))
      for (StyleDecl* decl = static_cast<const StyleAttrValue*>(value)->Declarations()->FirstDecl();
           decl; decl = decl->NextDecl())
        winners->Offer(decl, 0xFFFF, false);
    CollectPresentationalDeclarations(&g_step_host->cascade, state, element, winners);
  }
};

// Holds for both stages, but just while the settings are active; otherwise the random widths from
// the input may stand as they are. A maxWidth of -1 passes, a value SetItems itself writes.
void CheckAdapted(const ComputedStyle* style, const RenderModeSettings& settings) {
  if (settings.Active()) {
    fuzz::Check(style->textWidthLimit >= 0);
    fuzz::Check(style->minWidth >= 0);
    fuzz::Check(style->maxWidth >= -1);
  }
}

// Values the items could have left, from the input.
void SetItems(Bytes* bytes, ComputedStyle* s) {
  // Runs after the HTML defaults and overwrites most of what they set, so the fix-ups also meet
  // combinations that no style sheet has to explain.
  s->display = PickOf(bytes, kDisplays);
  s->position = PickOf(bytes, kPositions);
  s->cssFloat = PickOf(bytes, kFloats);
  s->whiteSpace = PickOf(bytes, kWhiteSpaces);
  s->listStyleType = PickOf(bytes, kListStyles);
  const int pick = bytes->Pick(4);
  // One pick in four leaves the width auto. Otherwise the low 16 bits of the word are taken with
  // their sign: 0x0001FFFF becomes -1.
  s->width = pick == 0 ? ComputedStyle::AUTO_16 : static_cast<int16_t>(bytes->Word());
  s->height = bytes->Pick(2) ? ComputedStyle::AUTO_32 : bytes->Word();
  s->marginLeft = static_cast<int16_t>(bytes->Word());
  s->marginRight = static_cast<int16_t>(bytes->Word());
  // Gives -8 to 55, small values on both sides of zero, unlike the side margins, which span the
  // full 16-bit range.
  s->marginTop = static_cast<int16_t>(bytes->Pick(64) - 8);
  // Both paddings start at 0 to 255, so a negative one found after the fix-ups was produced there
  // and not by the input.
  s->paddingLeft = static_cast<int16_t>(bytes->Pick(256));
  s->paddingRight = static_cast<int16_t>(bytes->Pick(256));
  s->left = bytes->Pick(2) ? ComputedStyle::AUTO_16 : static_cast<int16_t>(bytes->Word());
  // The mask keeps the value from 0 to 32767. CheckAdapted demands a minWidth of at least 0, so a
  // negative start value would fail it without any adaptation being at work.
  s->minWidth = static_cast<int16_t>(bytes->Pick(2) ? 0 : bytes->Word() & 0x7fff);
  s->maxWidth = static_cast<int16_t>(bytes->Pick(2) ? -1 : bytes->Word() & 0x7fff);
  s->borderLeftWidth = static_cast<int16_t>(bytes->Pick(16));
  s->borderSpacingH = static_cast<int16_t>(bytes->Pick(20));
  // Three times in four the size from the earlier steps stays, so both inherited and replaced
  // sizes reach the second sizing step.
  if (bytes->Pick(4) == 0) s->fontSizeFixed = static_cast<int16_t>(bytes->Word() & 0x7fff);
  if (bytes->Pick(8) == 0) s->boxSizing = CSS_KW_BORDER_BOX;
  if (bytes->Pick(8) == 0) s->direction = CSS_KW_RTL;
  if (bytes->Pick(8) == 0) s->backgroundImage = 2;
}

// The order of reads from the input is its format: state, settings, page, one group of values per
// element, then the choices for the second stage. A read added in between shifts the meaning of
// all that follows.
void Run(Bytes* bytes, PrefGroup* display) {
  Document document;
  document.state.mode = bytes->Pick(5);
  document.state.suppressed = bytes->Pick(8) == 0;
  document.state.chosen_by_width = bytes->Pick(2);
  // Half the time a percentage from 0 to 100, else any 32-bit number, so the sizing arithmetic
  // also meets negative and huge values.
  document.state.band_percent = bytes->Pick(2) ? bytes->Pick(101) : bytes->Word();
  document.state.layout_width = bytes->Pick(2) ? 240 : bytes->Word();
  document.state.natural_width = bytes->Pick(2) ? 0 : bytes->Word();
  document.image_width = bytes->Pick(2) ? 0 : bytes->Word();
  document.image_height = bytes->Pick(40);
  // Settings are written for modes 0 to 3, while the state may also ask for mode 4. About a third
  // of the keys get a value, and a failed write is ignored.
  for (int32_t mode = 0; mode < 4; ++mode)
    for (RenderModeKey key : kKeys)
      if (bytes->Pick(3) == 0)
        (void)display->SetRuntimeInt(DisplayPrefGroup::RenderModePrefIndex(mode, key),
                                     PickOf(bytes, kSettingValues));
  // Must follow the writes above, as the settings for the chosen mode are read here once and used
  // for the whole page.
  const RenderModeSettings settings = RenderModeSettings::Read(document.state);
  const std::string page = MakePage(bytes);

  doctree_testing::QuietPage host;
  MarkupDocument markup(&host, nullptr, nullptr, nullptr);
  StyleEnvironment environment(markup.State());
  // Has to be in place before the page loads, because style attributes are parsed through this
  // environment.
  markup.State()->SetEnvironment(&environment);
  doctree_testing::Utf8PageLoader loader(48);
  loader.Load(&markup, page);

  // The limits come from the preferences, so they are read rather than assumed. The class size
  // check below compares against them.
  int32_t minimum, maximum;
  ReadFontSizeLimits(&minimum, &maximum);
  FixedStyleDocumentView view;
  // Gives the two content lists distinct addresses that can be told apart. No declaration stands
  // behind them, so they may be compared but not read through.
  int marker = 0;
  RenderModeContentLists lists{reinterpret_cast<const StyleDecl*>(&marker),
                               reinterpret_cast<const StyleDecl*>(&marker + 1)};
  // One style per open element, the document's first; no recursion by depth.
  std::vector<std::unique_ptr<ComputedStyle>> chain;
  // Runs in step with chain: entry i of one is the element whose style is entry i of the other, so
  // the two are pushed and popped together.
  std::vector<MarkupNode*> elements;
  auto* root = static_cast<MarkupNode*>(markup.Root());
  chain.push_back(std::make_unique<ComputedStyle>());
  // The root has no parent to inherit from, so its font size and containing width are filled in by
  // hand. Descendants take the containing width from here unchanged.
  chain.back()->Reset(nullptr, nullptr, false);
  chain.back()->fontSize = 16;
  chain.back()->fontSizeFixed = 256;
  chain.back()->containingBlockWidth = document.state.layout_width;
  elements.push_back(root);
  for (TreeNode* walk = root ? root->Next() : nullptr; walk; walk = walk->Next()) {
    auto* element = static_cast<MarkupNode*>(walk);
    if (!element->IsElement()) continue;
    // Drops entries until the top one is an ancestor of this element. In body > div > p followed
    // by a ul beside the div, p and div go and body becomes the parent. The size test keeps the
    // root's entry, so chain.back() stays valid.
    while (elements.size() > 1 && !elements.back()->IsAncestorOf(element)) {
      elements.pop_back();
      chain.pop_back();
    }
    const ComputedStyle* parent = chain.back().get();
    auto style = std::make_unique<ComputedStyle>();
    style->Reset(parent, nullptr, false);
    style->containingBlockWidth = parent->containingBlockWidth;
    const bool replaced = element->IsType(HTML_ELEMENT_IMG, XML_NS_TYPE_HTML);
    const bool control = element->IsType(HTML_ELEMENT_INPUT, XML_NS_TYPE_HTML) ||
                         element->IsType(HTML_ELEMENT_TEXTAREA, XML_NS_TYPE_HTML);
    // The pick is made for images alone, so other elements use no input here.
    if (replaced && bytes->Pick(2))
      element->SetState(MarkupNode::STATE_IMAGE_REPLACEMENT_CANDIDATE, true);

    HtmlDefaultsInput defaults;
    defaults.style = style.get();
    defaults.element = element;
    defaults.parent = parent;
    defaults.replaced = replaced;
    defaults.form_control = control;
    fuzz::Check(ApplyHtmlDefaults(defaults).IsOk());
    // Sizes the font from what the defaults left. The settings can turn sizing off, and then both
    // calls are skipped.
    if (settings.sizing_kind != RENDER_FONT_OFF)
      ApplyRenderModeFontSize(style.get(), element, parent, settings.current, settings.upper,
                              settings.sizing_kind, document.state.band_percent);
    SetItems(bytes, style.get());
    // Repeated because SetItems may have put in a new fixed font size, which the first call could
    // not see.
    if (settings.sizing_kind != RENDER_FONT_OFF)
      ApplyRenderModeFontSize(style.get(), element, parent, settings.current, settings.upper,
                              settings.sizing_kind, document.state.band_percent);
    // Kept before the fix-ups get the style, since they may change the font size again. The limits
    // are checked on this value, not on the final one.
    const int16_t class_size = style->fontSize;

    StyleFixupInput in;
    in.style = style.get();
    in.parent = parent;
    in.element = element;
    in.replaced = replaced;
    in.form_control = control;
    in.view = &view;
    in.render = &settings;
    in.render_document = &document;
    in.content_lists = lists;
    // Gives -1, 0 or 1, so the fix-ups run with a negative face number as well as valid-looking
    // ones.
    in.arial_face = bytes->Pick(3) - 1;
    fuzz::Check(ApplyStyleFixups(in).IsOk());

    CheckAdapted(style.get(), settings);
    if (settings.Active()) {
      // A size equal to the parent's may be plain inheritance and is not held to the limits, and
      // limits that cross are skipped. The minimum is capped because the size has 16 bits: with
      // limits 40000 and 50000, a size of 32767 passes.
      if (settings.sizing_kind != RENDER_FONT_OFF && class_size != parent->fontSize &&
          minimum <= maximum)
        fuzz::Check(class_size >= std::min(minimum, 32767) && class_size <= maximum);
    }
    // The side margins can be negative, so moving them into the paddings could take these below 0;
    // this checks that it does not.
    if (settings.Narrow()) {
      fuzz::Check(style->paddingLeft >= 0 && style->paddingRight >= 0);
    }
    // Pushed after the last use of parent, so the next element in document order can find this one
    // as its ancestor.
    elements.push_back(element);
    chain.push_back(std::move(style));
  }
  // Releases the first stage's styles; the second stage computes its own through the cascade and
  // does not build on them.
  chain.clear();

  // Every element through its cascade chain.
  StepHost step_host;
  step_host.document = &document;
  step_host.lists = lists;
  step_host.form_styling = bytes->Pick(2);
  step_host.object_as_image = bytes->Pick(2);
  // Each preference of the cascade double is turned on three times in four, so most pages run with
  // a mixture.
  for (auto& [pref, on] : step_host.cascade.prefs) on = bytes->Pick(4) != 0;
  g_step_host = &step_host;
  // The lambda captures nothing and looks the host up in the global at each call, so the global is
  // set first.
  SetStyleStepHostResolver([](MarkupDocState*) -> StyleStepHost* { return g_step_host; });
  for (TreeNode* walk = root; walk; walk = walk->Next()) {
    auto* element = static_cast<MarkupNode*>(walk);
    if (!element->IsElement()) continue;
    ListHead list;
    // The chain is built into a list of its own for each element, so no element depends on nodes
    // left by the one before. A null node is accepted and just skips the check.
    CascadeNode* node = GetCascadeForElement(element, nullptr, &list, markup.State(), false);
    if (node) CheckAdapted(node->Style(), settings);
    // Must come after the style check, as the node's style is read while the list still holds the
    // chain.
    list.DeleteAll();
  }
  // The host is a local, so both the resolver and the global are cleared before Run returns and it
  // goes away.
  SetStyleStepHostResolver(nullptr);
  g_step_host = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The clock starts from fixed values, so results do not depend on the time of day. It is set
  // before the core is created and taken away after the core is deleted.
  static ManualClock clock(0, 1.6e12);
  SetCoreClock(&clock);
  fuzz::Check(Core::Create().IsOk());
  {
    // The modules are locals of this block, installed by address. They must outlive
    // DestroyModules, and the block ends before Core::Delete.
    PrefModule prefs;
    MarkupModule markup;
    StyleModule style;
    CascadePoolsModule pools;
    StyleItemPoolModule items;
    AttributeDeclarations declarations;
    fuzz::Check(g_core.InstallModule(PrefModule::SLOT, &prefs).IsOk());
    fuzz::Check(g_core.InstallModule(MarkupModule::SLOT, &markup).IsOk());
    fuzz::Check(g_core.InstallModule(StyleModule::SLOT, &style).IsOk());
    fuzz::Check(g_core.InstallModule(CascadePoolsModule::SLOT, &pools).IsOk());
    fuzz::Check(g_core.InstallModule(StyleItemPoolModule::SLOT, &items).IsOk());
    // Set before the modules start and cleared before they are destroyed, while the declarations
    // object is still alive.
    SetStyleCompilerHost(&declarations);
    // InitModules gives no status of its own here; running it inside the frame yields one that can
    // be checked.
    fuzz::Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
    // Looked up after the modules are initialised, since the group belongs to the preference
    // module started just above.
    PrefGroup* display = CurrentPrefGroup(PREF_GROUP_DISPLAY);
    fuzz::Check(display != nullptr);
    Bytes bytes(data, size);
    Run(&bytes, display);
    SetStyleCompilerHost(nullptr);
    g_core.DestroyModules();
  }
  Core::Delete();
  SetCoreClock(nullptr);
  return 0;
}
