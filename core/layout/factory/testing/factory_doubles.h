// Doubles of what the box factory stands between, for its tests, fuzz
// target and benchmark: a cascade chain over the tree builder's node links
// with styles set per element, a page that answers as it is set, and a line
// container that places everything and records nothing.
#pragma once

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/factory/factory_services.h"
#include "core/layout/inline/inline_line_container.h"
#include "core/layout/table/table_content.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/style/testing/fixed_style_document_view.h"
#include "core/url/model/url_parts.h"
#include "core/url/model/url_scheme_table.h"
#include "core/url/resource/url_handle.h"
#include "core/url/resource/url_record.h"

namespace factory_testing {

// The display an element of the type has before a test says otherwise.
inline int16_t DefaultDisplay(const MarkupNode* element) {
  // Answers the box factory's calls from plain fields that a test sets, and logs some of what was
  // asked. ChainDouble serves as both factory chain and layout cascade, HostDouble as the page,
  // and QuietLineContainer as both line container and its resolver. Each installs itself when
  // constructed and installs null when destroyed, so it must outlive the factory calls of a test,
  // and two of one kind should not overlap. A style is made on the first request, starting from
  // the default display chosen here.
  if (!element->IsElement()) return CSS_KW_INLINE;
  // Only the type is looked at, not the namespace.
  switch (element->Type()) {
    case HTML_ELEMENT_TABLE:
      return CSS_KW_TABLE;
    case HTML_ELEMENT_TBODY:
      return CSS_KW_TABLE_ROW_GROUP;
    case HTML_ELEMENT_TR:
      return CSS_KW_TABLE_ROW;
    case HTML_ELEMENT_TD:
    case HTML_ELEMENT_TH:
      return CSS_KW_TABLE_CELL;
    case HTML_ELEMENT_CAPTION:
      return CSS_KW_TABLE_CAPTION;
    case HTML_ELEMENT_COL:
      return CSS_KW_TABLE_COLUMN;
    case HTML_ELEMENT_COLGROUP:
      return CSS_KW_TABLE_COLUMN_GROUP;
    case HTML_ELEMENT_HTML:
    case HTML_ELEMENT_BODY:
    case HTML_ELEMENT_DIV:
    case HTML_ELEMENT_P:
    case HTML_ELEMENT_UL:
    case HTML_ELEMENT_FIELDSET:
      return CSS_KW_BLOCK;
    case HTML_ELEMENT_LI:
      return CSS_KW_LIST_ITEM;
    // THEAD and TFOOT end up here too, so a test that wants a header or footer group sets the
    // display itself.
    default:
      return CSS_KW_INLINE;
  }
}

// The chain over the main cascade node's links; styles are the test's,
// made on first use with the element's default display. Also the layout
// cascade the boxes read.
class ChainDouble : public FactoryChain, public LayoutCascade {
 public:
  ChainDouble() {
    FactoryChain::Install(this);
    LayoutCascade::Install(this);
  }
  // Null is installed and not the chain that was there before, so an outer ChainDouble would no
  // longer be found after an inner one ends.
  ~ChainDouble() override {
    FactoryChain::Install(nullptr);
    LayoutCascade::Install(nullptr);
  }

  // The reference stays good while more styles are added, since each is held by its own pointer,
  // but not past ForgetStyles. Styles are keyed by address: a new element at a freed one's address
  // would get the old style unless they are forgotten in between.
  ComputedStyle& StyleOf(MarkupNode* element) {
    // The factory asks for one element's style several times in a row.
    if (element == last_element_) return *last_style_;
    // The lookup leaves an empty slot for a new element. If allocating the style then throws, the
    // slot stays null and the next request tries again.
    std::unique_ptr<ComputedStyle>& style = styles_[element];
    if (!style) {
      style = std::make_unique<ComputedStyle>();
      style->Reset(nullptr, nullptr, false);
      style->display = DefaultDisplay(element);
      // Runs once for each new style, after the default display is set, so the test's choice wins.
      if (on_new_style) on_new_style(element, *style);
    }
    last_element_ = element;
    last_style_ = style.get();
    return *style;
  }

  // Styles the test gives elements the code under test makes.
  std::function<void(MarkupNode*, ComputedStyle&)> on_new_style;

  // The remembered pair must go with the map, because last_style_ points into it.
  void ForgetStyles() {
    styles_.clear();
    last_element_ = nullptr;
    last_style_ = nullptr;
  }

  // Styles of elements made while allocations fail come from the test's
  // heap too; a failed one reads as no style.
  ComputedStyle* GetStyle(CascadeNode* node) override {
    // Checked before the lookup, so fail_styles also hides styles that were made earlier.
    if (fail_styles || !node || !node->Element()) return nullptr;
    // The factory asks for styles from noexcept functions, where an exception getting through
    // would end the process.
    try {
      return &StyleOf(node->Element());
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  // No separate own copy is made: a change through this pointer shows in GetStyle as well.
  ComputedStyle* EnsureOwnStyle(CascadeNode* node) override { return GetStyle(node); }
  bool DependsOnMeasuringContainer(CascadeNode*) override { return false; }
  // One container answers for all nodes, whatever their place in the chain.
  ContainerContent* GetContainer(CascadeNode*) override { return container; }
  // Nodes whose element was cleared are passed over. With body, a cleared node and td in the
  // chain, the parent of td is body.
  CascadeNode* GetParentElementNode(CascadeNode* node) override {
    for (CascadeNode* at = node ? node->Previous() : nullptr; at; at = at->Previous()) {
      if (at->Element()) return at;
    }
    return nullptr;
  }
  // The node stays linked and loses only its element, which is why the parent search has to skip
  // empty nodes.
  void Clear(CascadeNode* node) override { node->SetElement(nullptr); }
  void ClearAfter(CascadeNode* node) override { node->ClearFollowing(); }
  CascadeNode* PushChild(CascadeNode* node, LayoutContext*, MarkupNode* child) override {
    // Lets a test take the path where a child cannot be pushed, without making an allocation fail.
    if (fail_push) return nullptr;
    return node->PushChild(child);
  }
  // The search starts above the node, so a table's own node finds the table around it and not
  // itself. The nearest box with table content wins.
  TableContent* FindEnclosingTable(CascadeNode* node) override {
    for (CascadeNode* at = GetParentElementNode(node); at; at = GetParentElementNode(at)) {
      LayoutNode* box = at->Element()->GetLayoutBox();
      if (box && box->GetTableContent()) return box->GetTableContent();
    }
    return nullptr;
  }

  ContainerContent* container = nullptr;
  bool fail_styles = false;
  bool fail_push = false;

 private:
  // The elements are not owned; the map only uses their addresses as keys.
  std::unordered_map<MarkupNode*, std::unique_ptr<ComputedStyle>> styles_;
  MarkupNode* last_element_ = nullptr;
  ComputedStyle* last_style_ = nullptr;
};

// The page as a test sets it; what the factory asked is logged.
class HostDouble : public BoxFactoryHost {
 public:
  HostDouble() { BoxFactoryHost::Install(this); }
  ~HostDouble() override { BoxFactoryHost::Install(nullptr); }

  int32_t LoadInline(MarkupNode*, const UrlHandle&, int32_t kind, bool) override {
    // Only the kind is logged, and the answer is the same for each element and URL.
    loads.push_back(kind);
    return load_answer;
  }
  // An element's URL attribute resolves to "http://h/" followed by its
  // text.
  Status ResolveUrl(MarkupNode* element, int32_t attribute, UrlHandle* out) override {
    const uni_char* text =
        element->GetAttributeAsString(attribute, element->NamespaceIndex(), false, false, nullptr);
    // With no URL table set, or no text, the call succeeds and leaves the handle untouched, so a
    // fresh handle stays empty and LoadInlineResource starts nothing for it.
    if (!text || !*text || !urls) return STATUS_OK;
    std::string name = "http://h/";
    for (; *text; ++text) name += static_cast<char>(*text);
    return MakeUrl(name.c_str(), out);
  }
  Status MakeUrl(const char* name, UrlHandle* out) {
    UrlParts parts;
    // A name that does not parse returns its error before a handle is made.
    RETURN_IF_ERROR(ParseUrlName(schemes, name, nullptr, &parts));
    return UrlHandle::Make(urls, parts, false, out);
  }
  bool IsImageAvailable(MarkupNode*) override { return image_available; }
  bool ShowsImages() override { return shows_images; }
  bool IsScriptingAllowed() override { return scripting; }
  bool DisplayPreference(int32_t index) override {
    // Each known preference follows its own field; other indices read as off.
    return (index == FACTORY_PREF_IFRAMES && iframes) ||
           (index == FACTORY_PREF_ENABLE_CANVAS && canvas) ||
           (index == FACTORY_PREF_PLUGINS && plugins);
  }
  bool PageUrlLiftsFrameLimits() override { return lifts_frame_limits; }
  bool IsFrameUrlAllowed(const UrlHandle&) override { return frame_allowed; }
  std::u16string_view FindActiveXClass(MarkupNode*) override { return registered_class; }
  bool IsActiveXClassAllowed(std::u16string_view class_id) override {
    // Logged before the lookup, so refused classes show up as well, and as copies, since the view
    // may not outlive the call.
    asked_classes.emplace_back(class_id);
    for (const std::u16string& allowed : allowed_classes) {
      if (allowed == class_id) return true;
    }
    return false;
  }
  Status InitActiveX(BoxContent*, MarkupNode*, int32_t mode, std::u16string_view) override {
    // The mode is logged even when activex_init is set to a failure.
    activex_modes.push_back(mode);
    return activex_init;
  }
  const UiPrefGroup* GetUiPrefs() override { return ui_prefs; }
  // The type is written whatever the answer is, so a test sets object_type and object_answer
  // independently.
  int32_t ResolveObjectType(MarkupNode*, bool, int32_t* type) override {
    *type = object_type;
    return object_answer;
  }
  RootCanvasRecord* GetRootCanvas(MarkupDocState*) override { return &canvas_record; }
  bool BuildGeneratedContent(CascadeNode* node, LayoutContext* context, int32_t position) override {
    // Logged on both paths, so a test can check the order of requests even when real nodes are
    // built.
    generated.push_back(position);
    // Takes precedence over generate, which is used only while build_generated is off.
    if (build_generated) return BoxFactoryHost::BuildGeneratedContent(node, context, position);
    return generate;
  }
  CounterSet* GetCounters(const MarkupNode*) override { return counters; }
  void CanvasBackgroundChanged() override { ++canvas_changes; }
  bool HasReflowState(ContainerContent*) override { return has_reflow_state; }
  bool IsLineAtStart(ContainerContent*) override { return line_at_start; }
  // True only until CompileFirstLetterStyle has run, which clears the flag.
  bool IsFirstLetterPending(ContainerContent*) override { return first_letter_pending; }
  int32_t DetermineHandlerAction(const UrlHandle&, std::u16string_view mime_type) override {
    handler_types.emplace_back(mime_type);
    return handler_action;
  }
  bool IsSvgImage(MarkupNode*) override { return svg_image; }
  bool GetSelectionEnds(SelectionRange*, MarkupNode** start, MarkupNode** end) override {
    *start = selection_start;
    *end = selection_end;
    // One end is enough for true, so a caller must be ready for the other being null.
    return selection_start || selection_end;
  }
  // The first letter placed, the line holds it.
  bool CompileFirstLetterStyle(MarkupNode*) override {
    // With first_letter_pending set, one call raises the count to 1 and clears the flag; it stays
    // clear until the test sets it again.
    ++first_letter_parts;
    first_letter_pending = false;
    return true;
  }

  // Borrowed from the test, which keeps the table alive while URLs are being made.
  UrlTable* urls = nullptr;
  UrlSchemeTable schemes;
  int32_t load_answer = 0;
  std::vector<int32_t> loads;
  bool image_available = false;
  bool shows_images = false;
  bool scripting = false;
  bool iframes = false;
  bool canvas = false;
  bool plugins = false;
  bool lifts_frame_limits = false;
  bool frame_allowed = false;
  // A view only: the test's text must live as long as the host is asked for it. The lists below
  // hold copies.
  std::u16string_view registered_class;
  std::vector<std::u16string> allowed_classes;
  std::vector<std::u16string> asked_classes;
  std::vector<int32_t> activex_modes;
  Status activex_init = STATUS_OK;
  const UiPrefGroup* ui_prefs = nullptr;
  int32_t object_type = HTML_ELEMENT_OBJECT;
  int32_t object_answer = OBJECT_TYPE_NOT_KNOWN_YET;
  // Shared by all documents, so what layout writes for one is seen by the next that uses this
  // host.
  RootCanvasRecord canvas_record;
  std::vector<int32_t> generated;
  bool generate = true;
  // The real ::before and ::after nodes are made instead of recorded.
  bool build_generated = false;
  // The page's counters; null: none.
  CounterSet* counters = nullptr;
  int canvas_changes = 0;
  bool has_reflow_state = true;
  bool line_at_start = true;
  bool first_letter_pending = false;
  int32_t handler_action = 0;
  std::vector<std::u16string> handler_types;
  bool svg_image = false;
  MarkupNode* selection_start = nullptr;
  MarkupNode* selection_end = nullptr;
  int first_letter_parts = 0;
};

// A line container that places everything and records nothing, so that
// layout allocates only what the boxes do.
class QuietLineContainer : public InlineLineContainer, public InlineLineResolver {
 public:
  QuietLineContainer() { InlineLineResolver::Install(this); }
  ~QuietLineContainer() override { InlineLineResolver::Install(nullptr); }
  // The same container answers for each node, so nested containers cannot be told apart with this
  // double.
  InlineLineContainer* GetLineContainer(CascadeNode*) override { return this; }
  bool GetLinePosition(CascadeNode*, LayoutContext*, int32_t* position) override {
    *position = 0;
    // The position is 0 however much was placed before, as no running width is kept.
    return true;
  }
  bool AddUnbreakableWidth(MarkupNode*, int32_t, int32_t, int32_t, int32_t) override {
    return true;
  }
  int32_t AddInlineBox(MarkupNode*, const InlineBoxPlacement&) override {
    // Each box is accepted whatever its size, so line breaking for lack of room does not happen
    // here.
    return INLINE_BOX_PLACED;
  }
  bool BreakLine(LayoutContext*, MarkupNode*) override { return true; }
  bool PushDirection(LayoutContext*, bool, bool) override { return true; }
  bool PopDirection(LayoutContext*) override { return true; }
  // Stays false even after AddInlineBox has answered that a box was placed.
  bool LineHasContent() override { return false; }
  void AllowBreakAfter(MarkupNode*) override {}
  void SetElementPosition(MarkupNode*, int32_t) override {}
  int32_t LayOutChildren(CascadeNode*, LayoutContext*, MarkupNode*, int32_t) override {
    // The children are not visited; a test that needs them laid out has to drive that itself.
    return LAYOUT_CONTINUE;
  }
  int32_t GetLineContentWidth() override { return 0; }
  int32_t GetNarrowElementLimit() override { return 0; }
  void MoveOrigin(int32_t, int32_t) override {}
  // Both coordinates are written, and a translation given to SetSavedTranslation is not kept, so
  // this reads 0 afterwards too.
  void GetSavedTranslation(int32_t* x, int32_t* y) override { *x = *y = 0; }
  void SetSavedTranslation(int32_t, int32_t) override {}
  void GetViewTranslation(int32_t* x, int32_t* y) override { *x = *y = 0; }
  // Points to the member below, so it is good only as long as the container lives.
  const StyleDocumentView* GetView() override { return &view; }

  FixedStyleDocumentView view;
};

}  // namespace factory_testing
