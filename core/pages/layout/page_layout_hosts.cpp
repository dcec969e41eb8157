#include "core/pages/layout/page_layout_hosts.h"

#include <algorithm>
#include <new>

#include "core/base/strings/text_buffer.h"
#include "core/base/time/current_time.h"
#include "core/display/view/document_view.h"
#include "core/display/view/view_clamp.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/content/box_content.h"
#include "core/layout/content/container_content.h"
#include "core/layout/factory/box_choice.h"
#include "core/layout/factory/box_factory.h"
#include "core/layout/paint/paint_traversal.h"
#include "core/layout/replaced/frame_content_host.h"
#include "core/layout/replaced/replaced_content.h"
#include "core/layout/text/layout_view.h"
#include "core/pages/document/page_document.h"
#include "core/pages/layout/page_content_widgets.h"
#include "core/pages/layout/page_styled_walk.h"
#include "core/pages/reflow/blink_tick.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/style/computed/image_references.h"
#include "core/style/computed/style_root_defaults.h"
#include "core/style/fonts/fonts_module.h"
#include "core/style/sheets/style_sheet.h"
#include "core/style/sheets/style_sheet_builder.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// The page whose hosts are in place.
PageLayoutHosts* g_installed = nullptr;

// The widgets of every page's boxes: it keeps no state of its own.
PageContentWidgets g_content_widgets;

constexpr uint32_t LAYOUT_MARKS = MarkupNode::STATE_BOX_DIRTY | MarkupNode::STATE_STRUCTURE_DIRTY;

}  // namespace

PageLayoutHosts::PageLayoutHosts(PageDocument* page) noexcept
    : page_(page), state_(this), sheets_(&document_, &document_, &match_host_) {
  state_.SetRestyleHost(&restyle_);
  page_->SetInteractive(&interaction_);
  page_->SetPointerSide(&pointer_);
}

PageLayoutHosts::~PageLayoutHosts() {
  interaction_.TearDown();
  if (page_->GetInteractive() == &interaction_) page_->SetInteractive(nullptr);
  if (page_->GetPointerSide() == &pointer_) page_->SetPointerSide(nullptr);
  ReleaseBoxes();
  if (MarkupDocument* document = page_->GetMarkupDocument()) {
    document->SetLayoutState(nullptr);
    if (document->ElementLayout() == &element_layout_) document->SetElementLayoutHost(nullptr);
  }
  Uninstall();
}

// The style steps of the installed page's parse state are its own.
static StyleStepHost* ResolveStyleSteps(MarkupDocState* state) noexcept {
  return g_installed && g_installed->GetParseState() == state ? g_installed->StyleSteps() : nullptr;
}

// The root style of the installed page's parse state: the page's view, the
// default text size and the page's font size floor and mode. Without it a
// root style had no font size at all and text came out a pixel or two high.
static bool ReadPageRootDefaults(const MarkupDocState* state, StyleRootDefaults* out) noexcept {
  if (!g_installed || !state || g_installed->GetParseState() != state) return false;
  PageDocument* page = g_installed->Page();
  out->viewport_width = page->GetViewWidth();
  out->viewport_height = page->GetViewHeight();
  out->standards_mode = state->StandardsMode();
  // The base font setting's face; a base never set takes the sans-serif
  // family's, as a faceless setting does. Without it every root had face 0.
  if (FontsModule* fonts = FontsModule::Active(); fonts && fonts->Registry()) {
    const FontFaceRegistry* registry = fonts->Registry();
    const ElementFontSetting* base = registry->GetElementFontSetting(0);
    out->default_face = base->Record()
                            ? base->Face()
                            : registry->GetGenericFamilyFace(FontFaceRegistry::GENERIC_SANS_SERIF);
  }
  const int32_t minimum = g_installed->CascadeDocumentOf()->MinimumFontSize();
  if (minimum > 0) out->minimum_font_size = minimum;
  return true;
}

void PageLayoutHosts::SetView(LayoutView* view) noexcept {
  view_ = view;
  ShareView();
}

LayoutView* PageLayoutHosts::MeasuringView() const noexcept {
  if (view_) return view_;
  return page_->GetDocumentView();
}

void PageLayoutHosts::ShareView() noexcept {
  LayoutView* view = MeasuringView();
  steps_.SetView(view);
  image_content_.SetView(view);
}

void PageLayoutHosts::Install() noexcept {
  InstallCascadeNodeStorage();
  CascadeBoxes::Install(&boxes_);
  CascadeChainHost::Install(this);
  LayoutCascade::Install(&layout_cascade_);
  FactoryChain::Install(&factory_chain_);
  BoxFactoryHost::Install(this);
  ReflowHost::Install(this);
  TraversalDocumentHost::Install(this);
  InlineLineResolver::Install(this);
  SetStyleCompilerHost(this);
  SetStyleStepHostResolver(&ResolveStyleSteps);
  SetImageContentHost(&image_content_);
  SetFrameContentHost(page_->GetInlineFrames());
  BoxRectHost::Install(&rects_);
  PositionedViewport::Install(this);
  ContentWidgetFactory::Install(&g_content_widgets);
  ListCounterHost::Install(&list_markers_);
  ListMarkerImages::Install(&list_markers_);
  plugins_.Install();
  SetStyleRootDefaultsReader(&ReadPageRootDefaults);
  ShareView();
  g_installed = this;
  installed_ = true;
}

void PageLayoutHosts::Uninstall() noexcept {
  if (!installed_) return;
  installed_ = false;
  if (g_installed != this) return;
  g_installed = nullptr;
  CascadeBoxes::Install(nullptr);
  CascadeChainHost::Install(nullptr);
  LayoutCascade::Install(nullptr);
  FactoryChain::Install(nullptr);
  BoxFactoryHost::Install(nullptr);
  ReflowHost::Install(nullptr);
  TraversalDocumentHost::Install(nullptr);
  InlineLineResolver::Install(nullptr);
  if (PositionedViewport::Current() == this) PositionedViewport::Install(nullptr);
  SetStyleCompilerHost(nullptr);
  SetStyleStepHostResolver(nullptr);
  SetImageContentHost(nullptr);
  SetFrameContentHost(nullptr);
  BoxRectHost::Install(nullptr);
  ContentWidgetFactory::Install(nullptr);
  ListCounterHost::Install(nullptr);
  ListMarkerImages::Install(nullptr);
  plugins_.Uninstall();
}

bool PageLayoutHosts::IsInstalled() const noexcept { return installed_ && g_installed == this; }

LayoutNode* PageLayoutHosts::RootBox() const noexcept {
  MarkupNode* root = page_->GetRootElement();
  return root ? root->GetLayoutBox() : nullptr;
}

int32_t PageLayoutHosts::DocumentHeight() const noexcept {
  LayoutNode* box = RootBox();
  BoxContent* content = box ? box->GetContent() : nullptr;
  if (!content) return 0;
  ContainerContent* container = content->GetContainerContent();
  return container ? static_cast<RootContent*>(container)->GetDocumentHeight() : box->GetHeight();
}

void PageLayoutHosts::DropChain() noexcept {
  chain_.DeleteAll();
  rects_.DropChain();
  adapter_index_.DeleteBackend();
  adapters_.DeleteAll();
}

void PageLayoutHosts::ReleaseNodeBox(MarkupNode* node) noexcept {
  LayoutNode* box = node ? node->GetLayoutBox() : nullptr;
  if (!box) return;
  // A plug-in content gives its window back to this page's view.
  PagePluginHost::Scope plugins(&plugins_);
  node->SetLayoutBox(nullptr);
  delete box;
}

void PageLayoutHosts::ReleaseBoxes() noexcept {
  DropChain();
  MarkupNode* root = page_->GetRootElement();
  if (!root) return;
  // Plug-in contents give their windows back to this page's view.
  PagePluginHost::Scope plugins(&plugins_);
  BoxFactoryHost::ReleaseLayoutBoxes(root);
}

Status PageLayoutHosts::ActivateContents(MarkupNode* root) {
  if (!root || !root->GetLayoutBox()) return STATUS_OK;
  Install();
  Status answer = STATUS_OK;
  for (TreeNode* at = root; at; at = at->Next()) {
    LayoutNode* box = static_cast<MarkupNode*>(at)->GetLayoutBox();
    BoxContent* content = box ? box->GetContent() : nullptr;
    // A content that ran out of memory tries again at its next activation.
    if (content && content->Activate(this) == STATUS_NO_MEMORY.Value()) answer = STATUS_NO_MEMORY;
  }
  return answer;
}

void PageLayoutHosts::ReleaseTree() noexcept {
  // Nothing the pointer left may outlive the tree.
  pointer_.ForgetTree();
  interaction_.ForgetTree(page_->GetRootElement());
  ReleaseBoxes();
  DropStyleSheets();
  sheets_collected_ = false;
}

void PageLayoutHosts::StyleSheetsChanged() noexcept {
  sheets_collected_ = false;
  RestyleForLayoutMode(page_->GetRootElement(), false, true, false);
}

namespace {

// A link (or an xml-stylesheet instruction) holding the text of the sheet
// it loaded.
bool HoldsLoadedSheet(const MarkupNode* element) {
  return element->IsStyleSheetLink() && element->HoldsStyleSheetText();
}

// An @import's sheet is reached through its rule, which reads it from the
// import link's sheet slot.
int32_t SetSheetSlot(MarkupNode* link, StyleSheet* sheet) {
  return link->SetAttribute(ATTR_PRIVATE_OBJECT, ATTR_OBJECT, reinterpret_cast<uintptr_t>(sheet),
                            false, ATTR_GROUP_MARKUP, true, false, false, true, false);
}

}  // namespace

void PageLayoutHosts::DropStyleSheets() noexcept {
  for (ListHead* list : {sheets_.AuthorSheets(), sheets_.PendingSheets()}) {
    while (auto* sheet = static_cast<StyleSheet*>(list->First())) {
      // The set clears an import link's slot as the sheet goes.
      if (!sheet->IsImported() || !sheets_.RemoveSheetOfElement(sheet->Owner())) delete sheet;
    }
  }
}

Status PageLayoutHosts::CollectStyleSheets(MarkupNode* root) noexcept {
  // Sheets are made again from the elements each time, so a sheet whose
  // element changed or left is never used.
  DropStyleSheets();
  MarkupDocState* state = GetParseState();
  for (TreeNode* at = root; at; at = at->Next()) {
    auto* element = static_cast<MarkupNode*>(at);
    const bool linked = HoldsLoadedSheet(element);
    if (!linked && !element->IsType(HTML_ELEMENT_STYLE, XML_NS_TYPE_HTML)) continue;
    StyleSheetBuildRequest request;
    request.element = element;
    request.doc_state = state;
    request.import_host = &page_->ElementWork();
    Own<StyleSheet> sheet;
    RETURN_IF_ERROR(CssBuildStyleSheet(request, &sheet));
    if (!sheet) continue;
    if (sheet->IsImported() && SetSheetSlot(element, sheet.get()) < 0) return STATUS_NO_MEMORY;
    sheets_.AddSheet(sheet.release(), true);
  }
  sheets_collected_ = true;
  return STATUS_OK;
}

void PageLayoutHosts::Fill(LayoutContext* context) noexcept {
  context->document = this;
  context->view = MeasuringView();
  context->parse_state = GetParseState();
}

CascadeNode* PageLayoutHosts::RootNode(LayoutContext* context) noexcept {
  DropChain();
  MarkupNode* root = Root();
  if (!root) return nullptr;
  bool forced = false;
  CascadeNode* node =
      BuildCascadeChain(root, nullptr, &chain_, context->parse_state, &forced, false);
  if (!node) chain_.DeleteAll();
  return node;
}

int32_t PageLayoutHosts::RunRootPass(LayoutContext* context, MarkupNode* resume) noexcept {
  Fill(context);
  MarkupNode* root = Root();
  if (!root) return LAYOUT_PASS_NOTHING;
  // A changed structure anywhere builds the page's boxes anew: the child
  // loop then makes every box as it meets its element, styles included.
  bool rebuild = !root->GetLayoutBox();
  for (TreeNode* at = root; at && !rebuild; at = at->Next())
    rebuild = static_cast<MarkupNode*>(at)->HasState(MarkupNode::STATE_STRUCTURE_DIRTY);
  if (rebuild) {
    ReleaseBoxes();
    for (TreeNode* at = root; at; at = at->Next()) {
      auto* element = static_cast<MarkupNode*>(at);
      element->SetState(MarkupNode::STATE_STRUCTURE_DIRTY, false);
      element->SetState(MarkupNode::STATE_BOX_DIRTY, true);
    }
  }
  CascadeNode* node = RootNode(context);
  if (!node) return STATUS_NO_MEMORY.Value();
  if (!root->GetLayoutBox() &&
      LayOutElement(node, context, ELEMENT_LAYOUT_MAKE_BOX) == ELEMENT_LAYOUT_FAILED) {
    return STATUS_NO_MEMORY.Value();
  }
  // The document box is a block; anything else (a root of display none)
  // has nothing to lay out.
  auto* box = dynamic_cast<BlockBox*>(root->GetLayoutBox());
  BoxContent* content = box ? box->GetContent() : nullptr;
  if (!content) {
    DropChain();
    return LAYOUT_PASS_DONE;
  }
  // A fresh paged pass cuts the page from its first page again; one that
  // goes on from a resume point or re-paginates keeps the pages it made.
  if (!resume && context->paged_medium == PAGED_PAGINATE && !page_->ResetPages())
    return STATUS_NO_MEMORY.Value();
  if (!resume) pages_.SetKeepsLastPassBreaks(context->paged_medium == PAGED_REPAGINATE);
  reflowing_ = true;
  pass_context_ = context;
  const int32_t answer = LayOutDocumentBox(box, content, node, context, resume);
  reflowing_ = false;
  pass_context_ = nullptr;
  if (answer == STATUS_NO_MEMORY.Value()) {
    // Nothing half made stays: the next pass builds every box again.
    ReleaseBoxes();
    return answer;
  }
  // An inline element that held a block is never closed by a following
  // sibling: its record would outlive the chain it points into, and a
  // later walk would take the element for one still being laid out.
  if (answer == LAYOUT_PASS_DONE) node->DropOpenBoxState(context);
  DropChain();
  if (answer == LAYOUT_PASS_DONE) {
    for (TreeNode* at = root; at; at = at->Next())
      static_cast<MarkupNode*>(at)->SetState(LAYOUT_MARKS, false);
  }
  return answer;
}

int32_t PageLayoutHosts::LayOutDocumentBox(BlockBox* box, BoxContent* content, CascadeNode* node,
                                           LayoutContext* context, MarkupNode* resume) noexcept {
  // Outside any container the document box only makes its style ready;
  // the pass lays it out through its content, under the box's record.
  if (box->Layout(node, context, nullptr, CONTENT_FROM_START) == LAYOUT_ABORT ||
      !box->GetLayoutRecord(node)) {
    return STATUS_NO_MEMORY.Value();
  }
  // The document box is as wide as the page's viewport; its content asks
  // no parent for a width.
  if (ComputedStyle* style = layout_cascade_.GetStyle(node))
    style->width =
        static_cast<int16_t>(std::clamp<int32_t>(state_.GetViewportWidth(), 0, INT16_MAX));
  int32_t answer = LAYOUT_PASS_DONE;
  if (content->Layout(node, context) == CONTENT_NO_MEMORY) {
    answer = STATUS_NO_MEMORY.Value();
  } else {
    int32_t laid = content->LayoutChildren(node, context, resume, resume ? 0 : CONTENT_FROM_START);
    if (laid == LAYOUT_CONTINUE) laid = content->FinishLayout(context);
    // A container answers its failures as LAYOUT_ABORT, its own steps as
    // CONTENT_STOP: the two share one value.
    if (laid == LAYOUT_ABORT || laid == CONTENT_NO_MEMORY) {
      answer = STATUS_NO_MEMORY.Value();
    } else if (laid == LAYOUT_STOPPED || laid == LAYOUT_SUSPEND) {
      answer = LAYOUT_INTERRUPTED;
    }
  }
  box->DropLayoutRecords();
  return answer;
}

Status PageLayoutHosts::ReflowTree(MarkupNode* root, bool reason, bool) {
  if (!root) return STATUS_OK;
  Install();
  out_of_memory_ = false;
  if (MarkupDocument* document = page_->GetMarkupDocument()) {
    document->SetLayoutState(&state_);
    document->SetElementLayoutHost(&element_layout_);
  }
  if (!sheets_collected_ || reason) {
    const Status collected = CollectStyleSheets(root);
    if (collected.IsError()) {
      sheets_collected_ = false;
      return collected;
    }
    if (reason) root->SetState(MarkupNode::STATE_STYLE_STALE, true);
  }
  bool reflowed = false;
  // Blocks the pass moves or resizes are painted again where they were and
  // where they went.
  PageInvalidation::Scope invalidating(&invalidation_);
  plugins_.HideWindows(root);
  const int32_t answer = state_.ReflowDocument(&reflowed, reason, false);
  if (answer == 0) return STATUS_OK;
  return Status(answer);
}

void PageLayoutHosts::RestyleForLayoutMode(MarkupNode* root, bool, bool, bool) {
  if (!root) return;
  // Every element's items depend on the mode: all are compiled again and
  // the boxes rebuilt.
  for (TreeNode* at = root; at; at = at->Next())
    static_cast<MarkupNode*>(at)->SetState(MarkupNode::STATE_STYLE_STALE, true);
  root->SetState(MarkupNode::STATE_STYLE_COMPUTED, false);
  root->SetState(MarkupNode::STATE_STRUCTURE_DIRTY, true);
}

void PageLayoutHosts::MarkRootForReflow(MarkupNode* root) {
  if (root) root->SetState(MarkupNode::STATE_BOX_DIRTY, true);
}

void PageLayoutHosts::InvalidateBlinkingText(MarkupNode* root, int32_t x, int32_t y, int32_t width,
                                             int32_t height) {
  DocumentView* view = page_->GetDocumentView();
  if (!root || !view || width <= 0 || height <= 0 || !root->GetLayoutBox()) return;
  // Every page paints its blinking words in the tick's phase.
  SetBlinkPhase(!BlinkTick::Get().BlinkPhase());
  Install();
  // The rectangle is the view's; the walk culls in the document.
  int32_t scroll_x = 0;
  int32_t scroll_y = 0;
  view->GetViewPosition(&scroll_x, &scroll_y);
  const int64_t left = int64_t{scroll_x} + x;
  const int64_t top = int64_t{scroll_y} + y;
  const TraversalRect area{ClampToInt32(left), ClampToInt32(top), ClampToInt32(left + width - 1),
                           ClampToInt32(top + height - 1)};
  PageStyledWalk<BlinkInvalidator> walk(this, view, area);
  (void)walk.TraverseDocument(root, nullptr, false);
}

MarkupNode* PageLayoutHosts::Root() { return page_->GetRootElement(); }

bool PageLayoutHosts::IsRootReady() { return page_->IsRootReady(); }

double PageLayoutHosts::NowMilliseconds() { return GetCurrentTimeMs(); }

bool PageLayoutHosts::RootHasBox() {
  MarkupNode* root = Root();
  return root && root->GetLayoutBox();
}

bool PageLayoutHosts::RootNeedsLayout() {
  MarkupNode* root = Root();
  if (!root) return false;
  if (!root->GetLayoutBox()) return true;
  // Dirty marks rise to the root, so the root's tell for the whole tree.
  return root->HasState(LAYOUT_MARKS);
}

int32_t PageLayoutHosts::BuildRootBoxes(LayoutContext* context) {
  ReleaseBoxes();
  return RunRootPass(context, nullptr);
}

int32_t PageLayoutHosts::LayOutRoot(LayoutContext* context, MarkupNode* resume_after) {
  return RunRootPass(context, resume_after);
}

void PageLayoutHosts::RecordPassOutOfMemory() {
  out_of_memory_ = true;
  ReleaseBoxes();
}

int32_t PageLayoutHosts::RootBoxWidth() {
  LayoutNode* box = RootBox();
  return box ? box->GetWidth() : 0;
}

int32_t PageLayoutHosts::RootBoxHeight() {
  LayoutNode* box = RootBox();
  return box ? box->GetHeight() : 0;
}

void PageLayoutHosts::UpdateViews() { page_->UpdateViews(); }

void PageLayoutHosts::PostReflow() { page_->PostReflowMessage(true, false); }

int32_t PageLayoutHosts::Width() { return page_->GetViewWidth(); }

int32_t PageLayoutHosts::GetViewportWidth() { return page_->GetViewWidth(); }

int32_t PageLayoutHosts::GetViewportHeight() { return page_->GetViewHeight(); }

int32_t PageLayoutHosts::Height() { return page_->GetViewHeight(); }

int32_t PageLayoutHosts::ViewHeight() { return page_->GetViewHeight(); }

int32_t PageLayoutHosts::LayoutMode() { return page_->GetLayoutMode(); }

bool PageLayoutHosts::IsTopDocument() { return page_->GetFrameId() == TOP_FRAME_ID; }

void PageLayoutHosts::NotifyContentChanged(MarkupNode* element) {
  if (LayoutNode* box = element ? element->GetLayoutBox() : nullptr)
    box->NotifyContentChanged(this);
}

void PageLayoutHosts::ImageLoaded(MarkupNode* element) noexcept {
  LayoutNode* box = element->GetLayoutBox();
  // A marker sized before its picture arrived takes the picture's size.
  if (const ListMarker* marker = box ? box->GetListMarker() : nullptr) {
    const uint32_t flags = marker->ordinal_and_flags;
    if ((flags & ListMarker::HAS_IMAGE) && !(flags & ListMarker::IMAGE_SIZE_KNOWN))
      MarkDirty(element, this);
  }
  auto* replaced = box ? dynamic_cast<ReplacedContent*>(box->GetContent()) : nullptr;
  // A box made before the image's size was known is made again with it.
  if (!replaced || replaced->IsSizeKnown()) return;
  element->SetState(MarkupNode::STATE_STRUCTURE_DIRTY, true);
  MarkDirty(element, this);
}

void PageLayoutHosts::DeleteKeptContent(BoxContent* content) { delete content; }

MarkupDocState* PageLayoutHosts::GetParseState() {
  MarkupDocument* document = page_->GetMarkupDocument();
  return document ? document->State() : nullptr;
}

void PageLayoutHosts::SetBlinking() { page_->SetTicking(true); }

int32_t PageLayoutHosts::GetMediaType() {
  const int32_t medium = page_->GetMediaType();
  return medium & MEDIUM_PAGED_MASK ? medium : MEDIUM_SCREEN;
}

uint32_t PageLayoutHosts::GetFlags() {
  return image_content_.ShowsImages() ? DOCUMENT_FLAG_SHOWS_IMAGES : 0;
}

bool PageLayoutHosts::IsFirstLetterPending(ContainerContent* container) {
  return container && container->IsFirstLetterPending();
}

bool PageLayoutHosts::CompileFirstLetterStyle(MarkupNode* part) {
  MarkupDocState* state = GetParseState();
  if (!part || !state) return true;
  (void)UpdateStyleProperties(part, state, GetMediaType(), STYLE_PSEUDO_FIRST_LETTER, false);
  return !state->OutOfMemory();
}

bool PageLayoutHosts::GetSelectionEnds(SelectionRange* selection, MarkupNode** start,
                                       MarkupNode** end) {
  if (!selection || selection->IsEmpty() || !selection->start.element) return false;
  *start = selection->start.element;
  *end = selection->end.element;
  return true;
}

StyleDocumentView* PageLayoutHosts::GetView(MarkupDocState*) { return MeasuringView(); }

// The cascade styles for the medium the page is laid out for.
int32_t PageLayoutHosts::GetMediaType(MarkupDocState*) { return GetMediaType(); }

bool PageLayoutHosts::IsLayoutSuspended(LayoutContext*) { return page_->IsLayoutSuspended(); }

bool PageLayoutHosts::GetLayoutMode(MarkupDocState*, bool* in_effect) {
  *in_effect = LayoutMode() != 0;
  return true;
}

bool PageLayoutHosts::GetViewportSize(MarkupDocState*, int32_t* width, int32_t* height) {
  *width = state_.GetViewportWidth();
  *height = state_.GetViewportHeight();
  return true;
}

void PageLayoutHosts::SetModeFromTop(MarkupDocState*, int32_t mode) {
  state_.SetModeFromTop(mode != 0);
}

MarkupNode* PageLayoutHosts::SetCurrentElement(LayoutContext*, MarkupNode* element) {
  MarkupNode* old = current_element_;
  current_element_ = element;
  return old;
}

void PageLayoutHosts::CollectMatchedDeclarations(MarkupDocState* state, MarkupNode* element,
                                                 StyleWinnerRecord* winners, int32_t media_type,
                                                 uint32_t pseudo, uint32_t* dependencies) {
  ::CollectMatchedDeclarations(&sheets_, state, element, winners, media_type, pseudo, dependencies,
                               nullptr);
}

int32_t PageLayoutHosts::LoadInline(MarkupNode* element, const UrlHandle& url, int32_t kind, bool) {
  return page_->InlineWork().LoadInline(url, kind, nullptr, element, false, false, false, false);
}

bool PageLayoutHosts::DisplayPreference(int32_t index) {
  // An object a plug-in shows is shown by it only where plug-ins are on.
  if (index == FACTORY_PREF_PLUGINS) return plugins_.PluginsEnabled();
  return index == FACTORY_PREF_IFRAMES && page_->GetFrameTrees() &&
         page_->ReadDisplayPref(index) != 0;
}

Status PageLayoutHosts::ResolveUrl(MarkupNode* element, int32_t attribute, UrlHandle* out) {
  *out = UrlHandle();
  TextBuffer buffer;
  const uni_char* text =
      element ? element->GetAttributeAsString(attribute, XML_NS_INDEX_HTML, false, false, &buffer)
              : nullptr;
  if (!text) return STATUS_OK;
  return element->ResolveUrl(out, text, GetParseState(), attribute);
}

bool PageLayoutHosts::EnsurePlaceholderBoxes(MarkupNode* element) {
  for (MarkupNode* node = element; node && !node->GetLayoutBox(); node = node->ParentNode()) {
    // Those made before a failure keep theirs.
    LayoutNode* box = MakeLayoutBox(BoxClass::PLACEHOLDER, node, nullptr);
    if (!box) return false;
    node->SetLayoutBox(box);
  }
  return true;
}

// Layout asks once the element's data load is under way; the decision may
// wait only while the root is not ready, and an undecided object has no
// box until its structure is laid out again.
int32_t PageLayoutHosts::ResolveObjectType(MarkupNode* element, bool root_not_ready,
                                           int32_t* type) {
  if (!page_) return OBJECT_TYPE_NOT_KNOWN_YET;
  return page_->GetObjectTypes()->Resolve(element, root_not_ready, type);
}

Status PageLayoutHosts::ResolveImageWord(MarkupNode* element, uint32_t word, UrlHandle* out) {
  *out = UrlHandle();
  const std::u16string_view text = ImageReferenceText(word);
  if (!element || text.empty() || text.starts_with(u"s:")) return STATUS_OK;
  return element->ResolveUrl(out, text.data(), GetParseState(), HTML_ATTRIBUTE_BACKGROUND);
}

bool PageLayoutHosts::IsImageAvailable(MarkupNode* element) {
  const ImageFacts image = image_content_.GetRecordImage(element);
  return !image.empty && image.width > 0 && image.height > 0;
}

bool PageLayoutHosts::ApplyElementStyle(LayoutContext*, MarkupNode* element) {
  return state_.ApplyElementStyle(element) != STATUS_NO_MEMORY.Value();
}

void PageLayoutHosts::MarkDirty(MarkupNode* element, LayoutPageDocument*) {
  if (element) element->MarkBoxDirty(&tree_view_, true, false);
}

void PageLayoutHosts::MarkStructureDirty(MarkupNode* element, LayoutPageDocument*) {
  if (element) element->MarkStructureDirty(&tree_view_, 0);
}

LayoutPageList* PageLayoutHosts::GetPageList() {
  // Outside a paged pass the boxes see no pages, so nothing pages a
  // screen layout.
  if (!pass_context_ || !(pass_context_->medium & MEDIUM_PAGED_MASK)) return nullptr;
  return &pages_;
}

bool PageLayoutHosts::IsLayoutSuspended(LayoutPageDocument*) { return page_->IsLayoutSuspended(); }

bool PageLayoutHosts::NeedsReflow(LayoutPageDocument*, MarkupNode*) { return RootNeedsLayout(); }

int32_t PageLayoutHosts::Reflow(LayoutPageDocument*) {
  // A traversal inside a pass would lay out a tree half laid out.
  if (reflowing_ || page_->IsReflowing()) return LAYOUT_INTERRUPTED;
  return page_->Reflow(true, false, false);
}

// The window's place on the screen says nothing of where the page is
// scrolled to: taken as the viewport's origin, fixed boxes would scroll away
// with the page. The scroll position gives it.
bool PageLayoutHosts::GetWindowOrigin(LayoutPageDocument*, int32_t* x, int32_t* y) {
  *x = 0;
  *y = 0;
  return false;
}

void PageLayoutHosts::GetScrollPosition(LayoutPageDocument*, int32_t* x, int32_t* y) {
  // Where the view shows the page: its bars scroll it without the page.
  if (DocumentView* view = page_->GetDocumentView()) {
    view->GetViewPosition(x, y);
    return;
  }
  *x = page_->ScrollX();
  *y = page_->ScrollY();
}

void PageLayoutHosts::ResetRootStyle(LayoutPageDocument*, ComputedStyle* style) {
  if (style) style->Reset(nullptr, GetParseState(), false);
}

InlineLineContainer* PageLayoutHosts::GetLineContainer(CascadeNode* node) {
  ContainerContent* container = layout_cascade_.GetContainer(node);
  if (!container || !pass_context_) return nullptr;
  LineAdapterEntry* entry = nullptr;
  if (adapter_index_.GetData(container, &entry).IsOk()) return &entry->adapter;
  entry = new (std::nothrow) LineAdapterEntry(container, pass_context_, this);
  if (!entry) return nullptr;
  if (!adapter_index_.Add(container, entry).IsOk()) {
    delete entry;
    return nullptr;
  }
  entry->AppendTo(&adapters_);
  return &entry->adapter;
}

int32_t PageLayoutHosts::LayOutChildren(CascadeNode* node, LayoutContext* context, MarkupNode* stop,
                                        int32_t limit) {
  MarkupNode* element = node ? node->Element() : nullptr;
  LayoutNode* box = element ? element->GetLayoutBox() : nullptr;
  if (!box) return LAYOUT_ABORT;
  return LayoutBox::ReflowChildren(box, node, context, stop, limit);
}

const StyleDocumentView* PageLayoutHosts::GetView() { return MeasuringView(); }
