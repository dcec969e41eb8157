// Render modes over small pages made from the input: elements of the types
// the adaptation treats apart, with attributes of random values, styled in
// document order from their parents with item-like values from the input,
// under a render mode and settings the input picks. Each style goes
// through the HTML defaults, the render-mode font size and the fix-ups
// with their adaptation: no undefined behaviour, text width limits and
// limited widths never below 0, paddings never negative where the narrow
// modes move margins into them, and class font sizes within the font size
// limits.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/testing/utf8_page_load.h"
#include "core/layout/cascade/html_defaults.h"
#include "core/layout/cascade/render_mode.h"
#include "core/layout/cascade/style_fixups.h"
#include "core/prefs/pref_groups.h"
#include "core/prefs/pref_module.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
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
const char* const kValues[] = {"0",   "1",      "2",   "4",    "7",           "15",    "28",   "35",
                               "601", "700",    "-5",  "50%",  "no",          "yes",   "Logo", "",
                               "LCR", "center", "top", "text", "99999999999", "right", "rtl"};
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

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  int Pick(int n) { return at_ < size_ ? data_[at_++] % n : 0; }
  int32_t Word() {
    int32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | Pick(256);
    return v;
  }
  bool Done() const { return at_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

template <class T, size_t N>
T PickOf(Bytes* bytes, const T (&list)[N]) {
  return list[bytes->Pick(static_cast<int>(N))];
}

std::string MakePage(Bytes* bytes) {
  std::string out = bytes->Pick(2) ? "<!DOCTYPE html>" : "";
  out += "<html><body>";
  std::vector<std::string> open;
  for (int i = 0; i < 14 && !bytes->Done(); ++i) {
    if (bytes->Pick(4) == 0 && !open.empty()) {
      out += "</" + open.back() + ">";
      open.pop_back();
      continue;
    }
    const std::string tag = PickOf(bytes, kTags);
    out += "<" + tag;
    for (int n = bytes->Pick(4); n > 0; --n)
      out += std::string(" ") + PickOf(bytes, kAttributes) + "=\"" + PickOf(bytes, kValues) + "\"";
    out += ">t";
    if (open.size() < 8) open.push_back(tag);
  }
  while (!open.empty()) {
    out += "</" + open.back() + ">";
    open.pop_back();
  }
  return out + "</body></html>";
}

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

// Values the items could have left, from the input.
void SetItems(Bytes* bytes, ComputedStyle* s) {
  s->display = PickOf(bytes, kDisplays);
  s->position = PickOf(bytes, kPositions);
  s->cssFloat = PickOf(bytes, kFloats);
  s->whiteSpace = PickOf(bytes, kWhiteSpaces);
  s->listStyleType = PickOf(bytes, kListStyles);
  const int pick = bytes->Pick(4);
  s->width = pick == 0 ? ComputedStyle::AUTO_16 : static_cast<int16_t>(bytes->Word());
  s->height = bytes->Pick(2) ? ComputedStyle::AUTO_32 : bytes->Word();
  s->marginLeft = static_cast<int16_t>(bytes->Word());
  s->marginRight = static_cast<int16_t>(bytes->Word());
  s->marginTop = static_cast<int16_t>(bytes->Pick(64) - 8);
  s->paddingLeft = static_cast<int16_t>(bytes->Pick(256));
  s->paddingRight = static_cast<int16_t>(bytes->Pick(256));
  s->left = bytes->Pick(2) ? ComputedStyle::AUTO_16 : static_cast<int16_t>(bytes->Word());
  s->minWidth = static_cast<int16_t>(bytes->Pick(2) ? 0 : bytes->Word() & 0x7fff);
  s->maxWidth = static_cast<int16_t>(bytes->Pick(2) ? -1 : bytes->Word() & 0x7fff);
  s->borderLeftWidth = static_cast<int16_t>(bytes->Pick(16));
  s->borderSpacingH = static_cast<int16_t>(bytes->Pick(20));
  if (bytes->Pick(4) == 0) s->fontSizeFixed = static_cast<int16_t>(bytes->Word() & 0x7fff);
  if (bytes->Pick(8) == 0) s->boxSizing = CSS_KW_BORDER_BOX;
  if (bytes->Pick(8) == 0) s->direction = CSS_KW_RTL;
  if (bytes->Pick(8) == 0) s->backgroundImage = 2;
}

void Run(Bytes* bytes, PrefGroup* display) {
  Document document;
  document.state.mode = bytes->Pick(5);
  document.state.suppressed = bytes->Pick(8) == 0;
  document.state.chosen_by_width = bytes->Pick(2);
  document.state.band_percent = bytes->Pick(2) ? bytes->Pick(101) : bytes->Word();
  document.state.layout_width = bytes->Pick(2) ? 240 : bytes->Word();
  document.state.natural_width = bytes->Pick(2) ? 0 : bytes->Word();
  document.image_width = bytes->Pick(2) ? 0 : bytes->Word();
  document.image_height = bytes->Pick(40);
  for (int32_t mode = 0; mode < 4; ++mode)
    for (RenderModeKey key : kKeys)
      if (bytes->Pick(3) == 0)
        (void)display->SetRuntimeInt(DisplayPrefGroup::RenderModePrefIndex(mode, key),
                                     PickOf(bytes, kSettingValues));
  const RenderModeSettings settings = RenderModeSettings::Read(document.state);
  const std::string page = MakePage(bytes);

  doctree_testing::QuietPage host;
  MarkupDocument markup(&host, nullptr, nullptr, nullptr);
  doctree_testing::Utf8PageLoader loader(48);
  loader.Load(&markup, page);

  int32_t minimum, maximum;
  ReadFontSizeLimits(&minimum, &maximum);
  FixedStyleDocumentView view;
  int marker = 0;
  RenderModeContentLists lists{reinterpret_cast<const StyleDecl*>(&marker),
                               reinterpret_cast<const StyleDecl*>(&marker + 1)};
  // One style per open element, the document's first; no recursion by depth.
  std::vector<std::unique_ptr<ComputedStyle>> chain;
  std::vector<MarkupNode*> elements;
  auto* root = static_cast<MarkupNode*>(markup.Root());
  chain.push_back(std::make_unique<ComputedStyle>());
  chain.back()->Reset(nullptr, nullptr, false);
  chain.back()->fontSize = 16;
  chain.back()->fontSizeFixed = 256;
  chain.back()->containingBlockWidth = document.state.layout_width;
  elements.push_back(root);
  for (TreeNode* walk = root ? root->Next() : nullptr; walk; walk = walk->Next()) {
    auto* element = static_cast<MarkupNode*>(walk);
    if (!element->IsElement()) continue;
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
    if (replaced && bytes->Pick(2))
      element->SetState(MarkupNode::STATE_IMAGE_REPLACEMENT_CANDIDATE, true);

    HtmlDefaultsInput defaults;
    defaults.style = style.get();
    defaults.element = element;
    defaults.parent = parent;
    defaults.replaced = replaced;
    defaults.form_control = control;
    fuzz::Check(ApplyHtmlDefaults(defaults).IsOk());
    if (settings.sizing_kind != RENDER_FONT_OFF)
      ApplyRenderModeFontSize(style.get(), element, parent, settings.current, settings.upper,
                              settings.sizing_kind, document.state.band_percent);
    SetItems(bytes, style.get());
    if (settings.sizing_kind != RENDER_FONT_OFF)
      ApplyRenderModeFontSize(style.get(), element, parent, settings.current, settings.upper,
                              settings.sizing_kind, document.state.band_percent);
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
    in.arial_face = bytes->Pick(3) - 1;
    fuzz::Check(ApplyStyleFixups(in).IsOk());

    if (settings.Active()) {
      fuzz::Check(style->textWidthLimit >= 0);
      fuzz::Check(style->minWidth >= 0);
      fuzz::Check(style->maxWidth >= -1);
      if (settings.sizing_kind != RENDER_FONT_OFF && class_size != parent->fontSize &&
          minimum <= maximum)
        fuzz::Check(class_size >= std::min(minimum, 32767) && class_size <= maximum);
    }
    if (settings.Narrow()) {
      fuzz::Check(style->paddingLeft >= 0 && style->paddingRight >= 0);
    }
    elements.push_back(element);
    chain.push_back(std::move(style));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static ManualClock clock(0, 1.6e12);
  SetCoreClock(&clock);
  fuzz::Check(Core::Create().IsOk());
  {
    PrefModule prefs;
    MarkupModule markup;
    fuzz::Check(g_core.InstallModule(PrefModule::SLOT, &prefs).IsOk());
    fuzz::Check(g_core.InstallModule(MarkupModule::SLOT, &markup).IsOk());
    fuzz::Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
    PrefGroup* display = CurrentPrefGroup(PREF_GROUP_DISPLAY);
    fuzz::Check(display != nullptr);
    Bytes bytes(data, size);
    Run(&bytes, display);
    g_core.DestroyModules();
  }
  Core::Delete();
  SetCoreClock(nullptr);
  return 0;
}
