/*
 * Turns one styled element into a layout box and stores that box in the element. CreateLayoutBox
 * handles line breaks, document boxes and text groups first, then lets the element-type rules pick
 * a content or leave the pick to the display. The content and the style values then go to the box
 * choice, and the new box takes the content over. Displays for table parts may first get an
 * anonymous wrapper, which has to exist before a cell looks for its row. Allocation failures are
 * recorded in the parse state through FactoryFailed, so later code can see them.
 */
#include "core/layout/factory/box_factory.h"

#include <cstring>
#include <utility>

#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/layout/boxes/light_nodes.h"
#include "core/layout/content/replaced_content.h"
#include "core/layout/table/table_content.h"
#include "core/layout/factory/box_choice.h"
#include "core/layout/factory/factory_internal.h"
#include "core/layout/factory/factory_services.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/url/resource/url_handle.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// Input types that get an input content: text-like and control types.
bool TakesInputContent(int32_t input_type) noexcept {
  // The gaps matter to InputRule: 6 and 7 have rules of their own there, while a type such as 0 or
  // 9 fails each range and is laid out by its display.
  return (input_type >= 1 && input_type <= 5) || input_type == 8 ||
         (input_type >= 10 && input_type <= 25) || input_type == 47806;
}

constexpr int32_t INPUT_TYPE_HIDDEN = 6;
constexpr int32_t INPUT_TYPE_IMAGE = 7;

// The class id without a "CLSID:" prefix in any case.
std::u16string_view WithoutClsidPrefix(std::u16string_view text) noexcept {
  // The array holds seven chars with its terminator, so LENGTH is 6. The result is a view into the
  // caller's text, which must outlive it.
  static constexpr char PREFIX[] = "clsid:";
  constexpr size_t LENGTH = sizeof(PREFIX) - 1;
  if (text.size() < LENGTH) return text;
  for (size_t i = 0; i < LENGTH; ++i) {
    char16_t c = text[i];
    // Folds ASCII capitals only: for "CLSID:12AB" each of the first six characters matches after
    // folding and "12AB" is returned. A five-character "clsid" is too short and comes back whole.
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != static_cast<char16_t>(PREFIX[i])) return text;
  }
  return text.substr(LENGTH);
}

// Where the element-type rules leave the element.
enum class RuleOutcome {
  USE_CONTENT,  // step 6 with the content chosen
  BY_DISPLAY,   // step 5: the display chooses
  NO_BOX,       // ELEMENT_LAYOUT_DONE without a box
  FAILED,       // ELEMENT_LAYOUT_FAILED
};

// Content is set only with USE_CONTENT; the other outcomes carry null.
struct RuleResult {
  RuleOutcome outcome;
  Own<BoxContent> content;
};

// Turns a null content into FAILED, so a rule can pass MakeContent straight in and an allocation
// failure is not mistaken for a chosen content.
RuleResult Use(Own<BoxContent> content) noexcept {
  if (!content) return {RuleOutcome::FAILED, nullptr};
  return {RuleOutcome::USE_CONTENT, std::move(content)};
}

RuleResult ByDisplay() noexcept { return {RuleOutcome::BY_DISPLAY, nullptr}; }

bool HasAttribute(MarkupNode* element, int32_t code) noexcept {
  return element->HasAttribute(code, element->NamespaceIndex(), false);
}

// The view does not own its characters. A missing attribute gives an empty view, so callers cannot
// tell it from an empty value.
std::u16string_view AttributeText(MarkupNode* element, int32_t code) noexcept {
  const uni_char* text =
      element->GetAttributeAsString(code, element->NamespaceIndex(), false, false, nullptr);
  return text ? std::u16string_view(text) : std::u16string_view();
}

// The usemap rule of img and image inputs: the image when it can be shown,
// else its map's links and a container.
RuleResult ImageOrMapLinks(CascadeNode* node, LayoutContext* context,
                           MarkupNode* element) noexcept {
  // Without a usemap the image content is used even if the image is not available. With one, the
  // image must be both available and shown, or the map is expanded and the display picks the
  // container.
  BoxFactoryHost* host = BoxFactoryHost::Current();
  if (!HasAttribute(element, HTML_ATTRIBUTE_USEMAP) ||
      (host->IsImageAvailable(element) && host->ShowsImages())) {
    return Use(MakeContent(ContentClass::IMAGE));
  }
  // Links made before memory ran out stay; the container shows them.
  (void)ExpandImageMap(node, context);
  return ByDisplay();
}

RuleResult InlineFrameRule(MarkupNode* element) noexcept {
  BoxFactoryHost* host = BoxFactoryHost::Current();
  UrlHandle url;
  const int32_t attribute = element->IsType(HTML_ELEMENT_OBJECT, XML_NS_TYPE_HTML)
                                ? HTML_ATTRIBUTE_DATA
                                : HTML_ATTRIBUTE_SRC;
  // Only running out of memory ends the rule here; any other resolve status goes on to the URL
  // checks below.
  if (host->ResolveUrl(element, attribute, &url) == STATUS_NO_MEMORY) {
    return {RuleOutcome::FAILED, nullptr};
  }
  // For an iframe the SVG route counts only when its origin is the system one. Other iframes need
  // an allowed URL and the iframe preference together, unless the page URL lifts the limits.
  const bool svg_made_here = !element->IsType(HTML_ELEMENT_IFRAME, XML_NS_TYPE_HTML) ||
                             element->Origin() == NODE_ORIGIN_SYSTEM;
  if (host->PageUrlLiftsFrameLimits() || (host->IsSvgUrl(url) && svg_made_here) ||
      (host->IsFrameUrlAllowed(url) && host->DisplayPreference(FACTORY_PREF_IFRAMES))) {
    return Use(MakeContent(ContentClass::FRAME));
  }
  return ByDisplay();
}

// The permission list decides every control; a page names a class only to
// ask for it.
bool ActiveXAllowed(std::u16string_view class_id) noexcept {
  return !class_id.empty() && BoxFactoryHost::Current()->IsActiveXClassAllowed(class_id);
}

RuleResult ObjectRule(MarkupNode* element) noexcept {
  BoxFactoryHost* host = BoxFactoryHost::Current();
  std::u16string_view class_id = WithoutClsidPrefix(AttributeText(element, HTML_ATTRIBUTE_CLASSID));
  // Also reached when the attribute was just the bare prefix, since stripping "clsid:" leaves an
  // empty text.
  if (class_id.empty()) class_id = host->FindActiveXClass(element);
  Own<BoxContent> kept = host->IsReflowing() ? host->TakeKeptContent(element) : nullptr;
  if (!ActiveXAllowed(class_id)) class_id = {};
  if (kept) return Use(std::move(kept));
  if (class_id.empty()) return ByDisplay();
  Own<BoxContent> content = MakeContent(ContentClass::ACTIVEX);
  if (!content) return {RuleOutcome::FAILED, nullptr};
  // The control must start before its content is handed on. If it does not, the content is freed
  // on return and the object is laid out by its display, which is not reported as a failure.
  if (host->InitActiveX(content.get(), element, ACTIVEX_MODE_CLASS, class_id) == STATUS_OK) {
    return Use(std::move(content));
  }
  return ByDisplay();
}

// Tries a kept content first, then an ActiveX control, then a plug-in. Loading the source sits
// between the last two, because its answer decides whether an enclosing object's data is loaded as
// well.
RuleResult EmbedRule(CascadeNode* node, LayoutContext* context, MarkupNode* element) noexcept {
  BoxFactoryHost* host = BoxFactoryHost::Current();
  const bool discarding = host->IsDiscardingContents();
  UrlHandle src;
  if (host->ResolveUrl(element, HTML_ATTRIBUTE_SRC, &src) == STATUS_NO_MEMORY) {
    return {RuleOutcome::FAILED, nullptr};
  }
  // Contents are not taken back while they are being discarded, so the embed cannot hold on to one
  // that the discard is meant to remove.
  Own<BoxContent> content =
      host->IsReflowing() && !discarding ? host->TakeKeptContent(element) : nullptr;
  bool load_src = !src.IsEmpty();
  if (!content) {
    std::u16string_view class_id = WithoutClsidPrefix(host->FindActiveXClass(element));
    if (ActiveXAllowed(class_id)) {
      content = MakeContent(ContentClass::ACTIVEX);
      if (!content) return {RuleOutcome::FAILED, nullptr};
      // The class mode needs an empty src and a classid. With a src, a classid and no type the
      // mode is SOURCE; adding a type makes it TYPE.
      const int32_t mode = src.IsEmpty() && HasAttribute(element, HTML_ATTRIBUTE_CLASSID)
                               ? ACTIVEX_MODE_CLASS
                           : HasAttribute(element, HTML_ATTRIBUTE_TYPE) ? ACTIVEX_MODE_TYPE
                                                                        : ACTIVEX_MODE_SOURCE;
      // A control that does not start leaves the embed to a plug-in.
      if (host->InitActiveX(content.get(), element, mode, class_id) == STATUS_OK) {
        // A started control takes the place of the source load. A kept content does not clear the
        // flag, so its src still goes through the load below.
        load_src = false;
      } else {
        content.reset();
      }
    }
  }
  bool load_failed = false;
  if (load_src) {
    bool started = false;
    const int32_t answer =
        LoadInlineResource(node, context, src, INLINE_LOAD_EMBED_SOURCE, false, &started);
    if (answer == STATUS_NO_MEMORY.Value()) return {RuleOutcome::FAILED, nullptr};
    if (answer < 0) {
      const int32_t trusted = IsTrustedProtocolUrl(node, src);
      if (trusted == STATUS_NO_MEMORY.Value()) return {RuleOutcome::FAILED, nullptr};
      load_failed = trusted != 3;
    }
  }
  // While discarding, no plug-in is made, so content can stay null here and the rule ends in
  // FAILED.
  if (!content && !discarding) {
    content = MakeContent(ContentClass::PLUGIN);
    if (!content) return {RuleOutcome::FAILED, nullptr};
  }
  // The embed keeps its plug-in content in this case; the parent object's data is loaded in
  // addition. Of the load's answers only out of memory is acted on.
  if (load_failed && content && content->IsPlugin()) {
    MarkupNode* parent = element->ParentNode();
    if (parent && parent->IsType(HTML_ELEMENT_OBJECT, XML_NS_TYPE_HTML)) {
      UrlHandle data;
      if (host->ResolveUrl(parent, HTML_ATTRIBUTE_DATA, &data) == STATUS_NO_MEMORY) {
        return {RuleOutcome::FAILED, nullptr};
      }
      if (!data.IsEmpty() && host->LoadInline(parent, data, INLINE_LOAD_OBJECT_DATA, false) ==
                                 STATUS_NO_MEMORY.Value()) {
        return {RuleOutcome::FAILED, nullptr};
      }
    }
  }
  // Without a content the embed waits for the rebuild the discard is for.
  if (!content) return {RuleOutcome::FAILED, nullptr};
  return Use(std::move(content));
}

RuleResult CanvasRule(MarkupNode* element) noexcept {
  BoxFactoryHost* host = BoxFactoryHost::Current();
  // Checked before the kept content is taken, so a refused canvas leaves that content with the
  // host and is laid out by its display.
  if (!host->IsScriptingAllowed() || !host->DisplayPreference(FACTORY_PREF_ENABLE_CANVAS)) {
    return ByDisplay();
  }
  if (host->IsReflowing()) {
    if (Own<BoxContent> kept = host->TakeKeptContent(element)) return Use(std::move(kept));
  }
  return Use(MakeContent(ContentClass::CANVAS));
}

// Sorts the types in order: an input content, no box at all for hidden ones, the image rule for
// type 7, and the display for the rest.
RuleResult InputRule(CascadeNode* node, LayoutContext* context, MarkupNode* element) noexcept {
  const int32_t input_type = element->GetInputType();
  if (TakesInputContent(input_type)) return Use(MakeContent(ContentClass::INPUT));
  if (input_type == INPUT_TYPE_HIDDEN) return {RuleOutcome::NO_BOX, nullptr};
  if (input_type != INPUT_TYPE_IMAGE) return ByDisplay();
  UrlHandle src;
  if (BoxFactoryHost::Current()->ResolveUrl(element, HTML_ATTRIBUTE_SRC, &src) ==
      STATUS_NO_MEMORY) {
    return {RuleOutcome::FAILED, nullptr};
  }
  bool started = false;
  // The load comes before the image-or-map choice, which asks the host whether the image is
  // available. Answers other than out of memory do not stop the rule.
  if (LoadInlineResource(node, context, src, INLINE_LOAD_IMAGE, false, &started) ==
      STATUS_NO_MEMORY.Value()) {
    return {RuleOutcome::FAILED, nullptr};
  }
  return ImageOrMapLinks(node, context, element);
}

// Reached only for HTML elements without a content property in their style. A type with no case
// here, such as applet, goes by display.
RuleResult ElementTypeRule(CascadeNode* node, LayoutContext* context, MarkupNode* element,
                           int32_t type) noexcept {
  switch (type) {
    case HTML_ELEMENT_IMG:
      return ImageOrMapLinks(node, context, element);
    case HTML_ELEMENT_INPUT:
      return InputRule(node, context, element);
    case HTML_ELEMENT_EMBED:
      return EmbedRule(node, context, element);
    case HTML_ELEMENT_OBJECT:
      return ObjectRule(element);
    case HTML_ELEMENT_CANVAS:
      return CanvasRule(element);
    case HTML_ELEMENT_SELECT:
    case HTML_ELEMENT_KEYGEN:
      return Use(MakeContent(ContentClass::SELECT));
    case HTML_ELEMENT_BUTTON:
      return Use(MakeContent(ContentClass::BUTTON));
    case HTML_ELEMENT_IFRAME:
      return InlineFrameRule(element);
    case HTML_ELEMENT_TEXTAREA:
      return Use(MakeContent(ContentClass::TEXT_AREA));
    default:
      return ByDisplay();
  }
}

// A foreign object without an href gets a document box like the root does; one with an href goes
// through the ordinary choice.
bool IsSvgForeignObjectWithoutHref(MarkupNode* element) noexcept {
  return element->IsType(SVG_ELEMENT_FOREIGN_OBJECT, XML_NS_TYPE_SVG) &&
         !element->HasAttribute(XLINK_ATTRIBUTE_HREF_CODE, XML_NS_INDEX_XLINK, false);
}

// Keeps generated nodes from getting a document box, even when their type is the root's.
bool IsGenerated(MarkupNode* element) noexcept {
  return element->GeneratedKind() != MarkupNode::GENERATED_NONE ||
         element->HasState(MarkupNode::STATE_GENERATED_TEXT);
}

// The document box, with the canvas background back to its initial state.
int32_t MakeDocumentBox(LayoutContext* context, MarkupNode* element) noexcept {
  LayoutNode* box =
      MakeLayoutBox(BoxClass::ABSOLUTE_STACKING_BLOCK, element, MakeContent(ContentClass::ROOT));
  // MakeContent may have returned null, so the box is checked for its content as well. The canvas
  // is reset only after this check, which leaves its background unchanged on failure.
  if (!box || !box->GetContent()) {
    delete box;
    return FactoryFailed(context);
  }
  if (RootCanvasRecord* canvas = BoxFactoryHost::Current()->GetRootCanvas(context->parse_state)) {
    canvas->ResetBackground();
  }
  StoreLayoutBox(element, box);
  return ELEMENT_LAYOUT_DONE;
}

// Captions lie inside the keyword range but are left out, so they get no anonymous wrapper.
bool IsTableWrapperDisplay(int16_t display) noexcept {
  return display >= CSS_KW_TABLE_ROW_GROUP && display <= CSS_KW_TABLE_COLUMN &&
         display != CSS_KW_TABLE_CAPTION;
}

// Names the direct parent a part needs: a cell asks for a tr and a row for a tbody, while row
// groups and columns ask for a table.
int32_t WrapperTypeFor(int16_t display) noexcept {
  switch (display) {
    case CSS_KW_TABLE_ROW:
      return HTML_ELEMENT_TBODY;
    case CSS_KW_TABLE_CELL:
      return HTML_ELEMENT_TR;
    default:
      return HTML_ELEMENT_TABLE;
  }
}

}  // namespace

// Accepts a null context, in which case nothing is recorded. The fixed return value lets a caller
// record and return in one statement.
int32_t FactoryFailed(LayoutContext* context) noexcept {
  if (context && context->parse_state) context->parse_state->SetOutOfMemory();
  return ELEMENT_LAYOUT_FAILED;
}

// The element takes ownership of the box. A different box stored before is deleted, so pointers to
// it are dead after this call; storing the same box again is harmless.
void StoreLayoutBox(MarkupNode* element, LayoutNode* box) noexcept {
  LayoutNode* old = element->GetLayoutBox();
  element->SetLayoutBox(box);
  if (old && old != box) delete old;
}

// Types that become plain containers when styled as before or after content. An iframe counts only
// while the iframe preference is on.
bool IsReplacedElementType(int32_t type) noexcept {
  switch (type) {
    case HTML_ELEMENT_IMG:
    case HTML_ELEMENT_INPUT:
    case HTML_ELEMENT_EMBED:
    case HTML_ELEMENT_CANVAS:
    case HTML_ELEMENT_APPLET:
    case HTML_ELEMENT_SELECT:
    case HTML_ELEMENT_KEYGEN:
    case HTML_ELEMENT_TEXTAREA:
      return true;
    case HTML_ELEMENT_IFRAME:
      return BoxFactoryHost::Current()->DisplayPreference(FACTORY_PREF_IFRAMES);
    default:
      return false;
  }
}

// The display passed in drives the choices, while float, position and overflow come from the
// style. The caller must set replaced_as_container beforehand, because it is read below even when
// nothing here writes it. ELEMENT_LAYOUT_DONE does not promise a box.
int32_t CreateLayoutBox(CascadeNode* node, LayoutContext* context, int32_t type, int16_t display,
                        bool* replaced_as_container, bool* load_started) noexcept {
  (void)load_started;
  FactoryChain* chain = FactoryChain::Current();
  MarkupNode* element = node ? node->Element() : nullptr;
  // The style stays null when the chain, node or element is missing, so the one test below covers
  // all of them.
  const ComputedStyle* style = chain && element ? chain->GetStyle(node) : nullptr;
  if (!style) return ELEMENT_LAYOUT_DONE;
  if (element->IsText()) return CreateTextBox(node, context);

  const bool html = element->GetNamespaceType() == XML_NS_TYPE_HTML;
  const bool before_or_after =
      (style->pseudoFlags & (ComputedStyle::PSEUDO_BEFORE | ComputedStyle::PSEUDO_AFTER)) != 0;
  // A br with a content property, a before or after style, or another display is not a line break;
  // it skips the element-type rules and is laid out by its display.
  if (html && type == HTML_ELEMENT_BR && (display == CSS_KW_INLINE || display == CSS_KW_BLOCK) &&
      !style->content && !before_or_after) {
    LayoutNode* box = MakeLayoutBox(BoxClass::LINE_BREAK, element, nullptr);
    if (!box) return FactoryFailed(context);
    StoreLayoutBox(element, box);
    return ELEMENT_LAYOUT_DONE;
  }
  const bool is_br = html && type == HTML_ELEMENT_BR;
  if (!is_br && !IsGenerated(element) &&
      (element->Type() == NODE_TYPE_ROOT || IsSvgForeignObjectWithoutHref(element))) {
    return MakeDocumentBox(context, element);
  }

  Own<BoxContent> content;
  bool by_display = true;
  if (!is_br) {
    // A content property overrides the element-type rules: an img that has one is laid out by its
    // display instead of getting an image content.
    if (!html || style->content) {
      if (element->IsType(SVG_ELEMENT_SVG, XML_NS_TYPE_SVG)) {
        content = MakeContent(ContentClass::SVG_IMAGE);
        if (!content) return FactoryFailed(context);
        by_display = false;
      } else if (type == NODE_TYPE_TEXT_GROUP) {
        LayoutNode* box = MakeLayoutBox(BoxClass::TEXT_GROUP, element, nullptr);
        if (!box) return FactoryFailed(context);
        StoreLayoutBox(element, box);
        return ELEMENT_LAYOUT_DONE;
      }
    } else if (before_or_after && element->GeneratedKind() != MarkupNode::GENERATED_FIRST_LINE &&
               IsReplacedElementType(type)) {
      *replaced_as_container = true;
    } else {
      RuleResult rule = ElementTypeRule(node, context, element, type);
      switch (rule.outcome) {
        case RuleOutcome::NO_BOX:
          return ELEMENT_LAYOUT_DONE;
        case RuleOutcome::FAILED:
          // An embed without content waits for a rebuild; it is no
          // allocation failure.
          if (type == HTML_ELEMENT_EMBED && BoxFactoryHost::Current()->IsDiscardingContents()) {
            return ELEMENT_LAYOUT_FAILED;
          }
          return FactoryFailed(context);
        case RuleOutcome::USE_CONTENT:
          content = std::move(rule.content);
          by_display = false;
          break;
        case RuleOutcome::BY_DISPLAY:
          break;
      }
    }
  }

  if (by_display) {
    // Other namespaces pass 0, so their type codes are not read as HTML ones.
    const int32_t html_type = html ? element->Type() : 0;
    const ContentClass content_class =
        ChooseContentByDisplay(display, style->overflowX, style->IsShrinkToFit(html_type),
                               *replaced_as_container, style->borderCollapse);
    if (content_class != ContentClass::NONE) {
      content = MakeContent(content_class);
      if (!content) return FactoryFailed(context);
    }
  }

  BoxPlacement placement;
  placement.display = display;
  placement.css_float = style->cssFloat;
  placement.position = style->position;
  placement.z_index = style->zIndex;
  placement.overflow_x = style->overflowX;
  placement.fieldset = element->IsType(HTML_ELEMENT_FIELDSET, XML_NS_TYPE_HTML);
  placement.origin = element->Origin();

  TableRowBox* row = nullptr;
  if (IsTableWrapperDisplay(display)) {
    // An element without a parent has nowhere to put a wrapper and goes on without one.
    if (element->ParentNode()) {
      const int32_t wrapped = WrapInAnonymousTablePart(node, context, WrapperTypeFor(display));
      if (wrapped != ELEMENT_LAYOUT_DONE) return wrapped;
    }
    if (display == CSS_KW_TABLE_CELL) {
      // Looked up after the wrapping, so that a row made just above can be found.
      CascadeNode* parent = chain->GetParentElementNode(node);
      LayoutNode* parent_box =
          parent && parent->Element() ? parent->Element()->GetLayoutBox() : nullptr;
      row =
          parent_box && parent_box->IsTableRow() ? static_cast<TableRowBox*>(parent_box) : nullptr;
      // A cell beyond the row's column limit is left without a box, and this counts as done rather
      // than failed.
      if (row && row->GetColumnCount() >= ROW_COLUMN_LIMIT) return ELEMENT_LAYOUT_DONE;
    }
    if (display == CSS_KW_TABLE_ROW || display == CSS_KW_TABLE_CELL) {
      // Only rows and cells look for the enclosing table, since its collapsed borders, frame and
      // rules decide between their box classes. With no table found the placement keeps its false
      // defaults.
      if (TableContent* table = chain->FindEnclosingTable(node)) {
        placement.table_collapses = table->IsCollapsed();
        placement.table_has_frame_or_rules = table->HasOwnFrameOrRules();
      }
    }
  }

  const BoxClass box_class = ChooseBoxClass(placement);
  if (IsLightBoxClass(box_class)) content.reset();
  LayoutNode* box = MakeLayoutBox(box_class, element, std::move(content));
  if (!box) return FactoryFailed(context);
  // Catches a display that gave no content class: every box that is not light must hold a content,
  // so it is deleted here before it can be stored.
  if (!IsLightBoxClass(box_class) && !box->GetContent()) {
    delete box;
    return FactoryFailed(context);
  }
  // Counted only once the box exists, so a failed cell does not use up a column of the row.
  if (row) row->AddColumns(1);
  // The cast relies on the box choice giving a column box for this display; a change to that
  // choice must be matched here.
  if (display == CSS_KW_TABLE_COLUMN_GROUP) static_cast<TableColumnBox*>(box)->SetColumnGroup(true);
  StoreLayoutBox(element, box);
  return ELEMENT_LAYOUT_DONE;
}

// Returns 1 when a box was stored. Both a missing style and a failure return 0, and only the
// failure is recorded in the parse state.
int32_t MakeRunInBox(CascadeNode* node, LayoutContext* context) noexcept {
  FactoryChain* chain = FactoryChain::Current();
  MarkupNode* element = node ? node->Element() : nullptr;
  const ComputedStyle* style = chain && element ? chain->GetStyle(node) : nullptr;
  if (!style) return 0;
  const BoxClass box_class =
      style->display == CSS_KW_COMPACT ? BoxClass::COMPACT_RUN_IN : BoxClass::RUN_IN;
  Own<BoxContent> content = MakeContent(ContentClass::INLINE);
  if (!content) {
    FactoryFailed(context);
    return 0;
  }
  LayoutNode* box = MakeLayoutBox(box_class, element, std::move(content));
  if (!box) {
    FactoryFailed(context);
    return 0;
  }
  StoreLayoutBox(element, box);
  return 1;
}
