// The markup document as the host of the tree builder, the element hooks,
// tree insertion and the two script queues.
#include <cstring>

#include "core/base/module/core.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_string.h"
#include "core/doctree/document/element_hooks.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/hooks/wml_window.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/scripts/script_elements.h"
#include "core/url/resource/url_attributes.h"
#include "core/xml/xml_ns_registry.h"

ReplacementHandler::~ReplacementHandler() = default;

namespace {

bool HasEntry(const ScriptLoadQueue* queue, const MarkupNode* element) {
  for (const ScriptLoadEntry* e = queue->FirstEntry(); e; e = e->NextEntry())
    if (e->Element() == element) return true;
  return false;
}

// The element's resolved src, or null (also when out of memory).
// The src the element keeps resolved against its base; null when out of
// memory.
Own<UrlHandle> SourceUrl(const MarkupNode* element, const MarkupDocState* state) {
  const UrlHandle* url = element->GetResolvedUrlAttribute(HTML_ATTRIBUTE_SRC, 0, false, state);
  return url ? MakeOwn<UrlHandle>(*url) : nullptr;
}

bool HasSource(const MarkupNode* element) {
  TextBuffer buffer;
  const uni_char* src = element->GetAttributeAsString(HTML_ATTRIBUTE_SRC, 0, false, false, &buffer);
  return src && *src;
}

}  // namespace

// ---------------------------------------------------------------------------
// TreeBuilderHost

bool MarkupDocument::IsSourceAllowed(std::u16string_view src) { return !page_ || page_->IsSourceAllowed(src); }

bool MarkupDocument::DisplayPreference(int32_t which) { return page_ && page_->DisplayPreference(which); }

bool MarkupDocument::IsOpenedByScript() { return state_.GetScriptLoadQueue()->IsOpenedByScript(); }

bool MarkupDocument::IsAtEnd() {
  const ScriptLoadQueue* queue = state_.GetScriptLoadQueue();
  return !queue->HasWrittenText() && !queue->IsHeadWaiting();
}

int32_t MarkupDocument::SourceOffset() const noexcept {
  if (parsing_page_ && parse_position_ && call_text_)
    return page_offset_ + static_cast<int32_t>(*parse_position_ - call_text_);
  if (page_position_ && call_text_) return page_offset_ + static_cast<int32_t>(*page_position_ - call_text_);
  return page_offset_;
}

Status MarkupDocument::RunScriptText(MarkupNode* script, bool external) noexcept {
  TextBuffer source;
  const Status got = GetScriptSource(script, external, &source);
  if (got == STATUS_NO_MEMORY) return got;
  const uni_char* text = source.CStr();
  return state_.GetScriptLoadQueue()->RunInlineScript(
      script, std::u16string_view(text ? text : u"", text ? static_cast<size_t>(source.Length()) : 0), true);
}

int32_t MarkupDocument::StartScriptLoad(MarkupNode* script, const UrlHandle& url) noexcept {
  const int32_t started = page_ ? page_->LoadInline(script, url, INLINE_KIND_SCRIPT) : -1;
  // A source that cannot load is named on the console; the page goes on.
  if (started < 0 && started != STATUS_NO_MEMORY.Value())
    PostUrlConsoleMessage(url, STRING_SCRIPT_NOT_LOADED, 7, 1);
  return started;
}

int32_t MarkupDocument::RunCachedScript(MarkupNode* script, const UrlHandle& url) noexcept {
  UniString text;
  const int32_t read = page_->ReadCachedInline(script, url, &text);
  if (read == STATUS_NO_MEMORY.Value()) {
    // The script is dropped as one that could not load; the shortage is
    // what the parse reports.
    ExternalScriptFailed(script).Ignore();
    return read;
  }
  const Status ran = read < 0 ? ExternalScriptFailed(script)
                              : ExternalScriptLoaded(script, std::u16string_view(text.CStr(), static_cast<size_t>(text.Length())));
  return ran == STATUS_NO_MEMORY ? STATUS_NO_MEMORY.Value() : 0;
}

int32_t MarkupDocument::RunScriptElement(MarkupNode* script) {
  ScriptLoadQueue* queue = state_.GetScriptLoadQueue();
  const bool external = HasSource(script);
  Own<UrlHandle> url;
  if (external) {
    url = SourceUrl(script, &state_);
    if (!url) return STATUS_NO_MEMORY.Value();
  }
  // Page text can be parsed again from an offset: there an external script
  // waits in the script queue while the parse goes on provisionally, and
  // so does any script met while one waits.
  const bool page = parsing_page_ && parsing_written_ == 0;
  const bool queueing = page && state_.HasPendingScripts() && !state_.IsQueueRunning();
  // A source in the cache runs without holding the parse: in its place
  // when no script waits before it, else marked ready behind them (the
  // queue cannot run inside the parse).
  int32_t started = 0;
  bool asked = false;
  if (external && page && !queueing) {
    started = StartScriptLoad(script, *url);
    asked = true;
  }
  if (((external && page) || queueing) && started != INLINE_LOAD_IN_CACHE) {
    if (state_.EnqueueScript(script, SourceOffset(), !external) == STATUS_NO_MEMORY) return STATUS_NO_MEMORY.Value();
    if (!external) return 0;
    if (!asked) started = StartScriptLoad(script, *url);
    if (started == INLINE_LOAD_IN_CACHE) return RunCachedScript(script, *url);
    if (started < 0 && started != STATUS_NO_MEMORY.Value() && state_.ScriptCancelled(script) == STATUS_NO_MEMORY)
      return STATUS_NO_MEMORY.Value();
    return started == STATUS_NO_MEMORY.Value() ? started : 0;
  }
  if (queue->AddScriptElement(script, external, nullptr) == STATUS_NO_MEMORY) return STATUS_NO_MEMORY.Value();
  if (external) {
    if (!asked) started = StartScriptLoad(script, *url);
    if (started == INLINE_LOAD_IN_CACHE) {
      const int32_t ran = RunCachedScript(script, *url);
      if (ran == STATUS_NO_MEMORY.Value()) return ran;
      return nested_text_waiting_ || HasEntry(queue, script) ? 3 : 0;
    }
    if (started == STATUS_NO_MEMORY.Value()) return started;
    if (started < 0 && queue->ScriptElementDone(script) == STATUS_NO_MEMORY) return STATUS_NO_MEMORY.Value();
    return HasEntry(queue, script) ? 3 : 0;
  }
  const Status ran = RunScriptText(script, false);
  if (ran == STATUS_NO_MEMORY) return ran.Value();
  // What it wrote waits: the parse stops here so that it comes first.
  if (nested_text_waiting_) return 3;
  return ran == SCRIPT_QUEUED && HasEntry(queue, script) ? 3 : 0;
}

Status MarkupDocument::ExternalScriptLoaded(MarkupNode* script, std::u16string_view source) noexcept {
  RETURN_IF_ERROR(script->AppendSourcePiece(source.data(), static_cast<int32_t>(source.size())));
  for (const PendingScript* p = state_.FirstPendingScript(); p; p = p->NextScript())
    if (p->element == script) return state_.ScriptLoaded(script);
  if (!HasEntry(state_.GetScriptLoadQueue(), script)) return STATUS_ERROR;
  const Status ran = RunScriptText(script, true);
  return ran.IsError() ? ran : STATUS_OK;
}

Status MarkupDocument::ExternalScriptFailed(MarkupNode* script) noexcept {
  if (Own<UrlHandle> url = SourceUrl(script, &state_)) PostUrlConsoleMessage(*url, STRING_SCRIPT_NOT_LOADED, 7, 1);
  for (const PendingScript* p = state_.FirstPendingScript(); p; p = p->NextScript())
    if (p->element == script) return state_.ScriptCancelled(script);
  if (!HasEntry(state_.GetScriptLoadQueue(), script)) return STATUS_ERROR;
  return state_.GetScriptLoadQueue()->ScriptElementDone(script);
}

bool MarkupDocument::IsHeadWaiting() {
  return nested_text_waiting_ || state_.GetScriptLoadQueue()->IsHeadWaiting();
}

void MarkupDocument::ScriptSkipped(MarkupNode* /*script*/) {}

void MarkupDocument::OnStyleElementComplete(MarkupNode* style) {
  if (!window_) return;
  // A style element in another language than CSS builds no sheet.
  TextBuffer buffer;
  const bool svg = style->GetNamespaceType() == XML_NS_TYPE_SVG;
  const int32_t code = svg ? int32_t{SVG_ATTRIBUTE_TYPE} : int32_t{HTML_ATTRIBUTE_TYPE};
  if (!IsCssType(style->GetAttributeAsString(code, 0, false, false, &buffer))) return;
  window_->RecollectStyleSheets();
}

void MarkupDocument::InitTextareaValue(MarkupNode* textarea) {
  if (window_) window_->FormDataInserted(textarea);
}

void MarkupDocument::AttributeAdded(MarkupNode* element, int32_t /*code*/) {
  element->SetState(MarkupNode::STATE_STRUCTURE_DIRTY, true);
}

void MarkupDocument::ReflowRoot() {
  if (root_) root_->SetState(MarkupNode::STATE_STRUCTURE_DIRTY, true);
  PostReflowMessage();
}

// ---------------------------------------------------------------------------
// ElementHooksHost: images, frames and style sheets belong to the window.

bool MarkupDocument::LoadsImages() { return window_ && window_->LoadsImages(); }

int32_t MarkupDocument::LoadInlineImage(MarkupNode* img, const UrlHandle& src) {
  return window_ ? window_->LoadInlineImage(img, src) : -1;
}

int32_t MarkupDocument::SendEvent(MarkupNode* element, int32_t event_type) {
  if (!page_) return 0;
  const Status handled = page_->HandleEvent(element, event_type);
  return handled.IsError() ? handled.Value() : 0;
}

bool MarkupDocument::CanShowFrames() { return window_ && window_->CanShowFrames(); }

bool MarkupDocument::AcceptsFrameSource(MarkupNode* iframe, const UrlHandle& src) {
  return window_ && window_->AcceptsFrameSource(iframe, src);
}

int32_t MarkupDocument::AddInlineFrame(MarkupNode* iframe, int32_t width, int32_t height) {
  return window_ ? window_->AddInlineFrame(iframe, width, height) : 0;
}

void MarkupDocument::SetBaseFromElement(MarkupNode* base) {
  if (!base->HasAttribute(HTML_ATTRIBUTE_HREF, 0, false)) return;
  // The element keeps its href resolved against the document's own URL.
  const UrlHandle* resolved = base->GetResolvedUrlAttribute(HTML_ATTRIBUTE_HREF, 0, false, &state_);
  if (!resolved) {
    state_.SetOutOfMemory();
    return;
  }
  // A copy: forgetting the tree's URLs drops the element's own too.
  const UrlHandle url = *resolved;
  if (!url.IsEmpty()) {
    state_.SetBaseHref(url);
    // URLs resolved before against the old base are resolved again when next used.
    if (root_) root_->ForgetResolvedUrls();
  }
  if (window_) window_->SetBaseFromElement(base);
}

void MarkupDocument::TitleChanged() {
  if (window_) window_->TitleChanged();
}

void MarkupDocument::FormDataInserted(MarkupNode* element) {
  if (window_) window_->FormDataInserted(element);
}

StyleSheetWindow MarkupDocument::GetStyleSheetWindow() {
  return window_ ? window_->GetStyleSheetWindow() : StyleSheetWindow{};
}

int32_t MarkupDocument::LoadInlineResource(MarkupNode* element, const UrlHandle& url, int32_t kind) {
  return page_ ? page_->LoadInline(element, url, kind) : -1;
}

int32_t MarkupDocument::LoadWindowIcon(MarkupNode* link) { return window_ ? window_->LoadWindowIcon(link) : 0; }

void MarkupDocument::DisableAuthorStyle() {
  if (window_) window_->DisableAuthorStyle();
}

void MarkupDocument::RecollectStyleSheets() {
  if (window_) window_->RecollectStyleSheets();
}

bool MarkupDocument::RemoveSheetOfElement(MarkupNode* element) {
  return window_ && window_->RemoveSheetOfElement(element);
}

void MarkupDocument::OptionsComplete(MarkupNode* element) {
  if (window_) window_->OptionsComplete(element);
}

int32_t MarkupDocument::JoinRadioGroup(MarkupNode* radio, MarkupNode* form) {
  return window_ ? window_->JoinRadioGroup(radio, form) : 0;
}

bool MarkupDocument::NotePresentationalChange(MarkupNode* element) {
  return window_ && window_->NotePresentationalChange(element);
}

int32_t MarkupDocument::AddStyleSheet(MarkupNode* element, bool disabled) {
  return window_ ? window_->AddStyleSheet(element, disabled) : 0;
}

int32_t MarkupDocument::ReadLoadedStyleSheet(const UrlHandle& url, UniString* text) {
  return window_ ? window_->ReadLoadedStyleSheet(url, text) : -1;
}

int32_t MarkupDocument::ParseStyleSheet(MarkupNode* element, bool disabled) {
  return window_ ? window_->ParseStyleSheet(element, disabled) : -1;
}

bool MarkupDocument::PlaysBackgroundSound() { return window_ && window_->PlaysBackgroundSound(); }

int32_t MarkupDocument::TakeFrameElement(MarkupNode* frame, Own<AttrValueObject>* reference) {
  return window_ ? window_->TakeFrameElement(frame, reference) : 0;
}

bool MarkupDocument::SuppressesSource(const UrlHandle& url) {
  if (!page_) return false;
  UniString name;
  if (url.CopyUniStringAttribute(URL_USTR_FULL, &name) != STATUS_OK) {
    state_.SetOutOfMemory();
    return false;
  }
  return !page_->IsSourceAllowed(name.CStr() ? std::u16string_view(name.CStr()) : std::u16string_view());
}

// ---------------------------------------------------------------------------
// PageDocumentView: layout's notices go to the view above.

bool MarkupDocument::IsShown() { return view_ && view_->IsShown(); }

void MarkupDocument::PostReflowMessage() {
  if (page_) page_->PostReflowMessage();
}

void MarkupDocument::RequestFullLayout() {
  if (view_) view_->RequestFullLayout();
}

void MarkupDocument::ClearRememberedPositions() {
  if (view_) view_->ClearRememberedPositions();
}

bool MarkupDocument::HandleFrameChange(MarkupNode* element) { return view_ && view_->HandleFrameChange(element); }

void MarkupDocument::RequestFrameLayout() {
  if (view_) view_->RequestFrameLayout();
}

void MarkupDocument::SvgLayoutChange(MarkupNode* foreign_object) {
  if (view_) view_->SvgLayoutChange(foreign_object);
}

void MarkupDocument::TellBoxDirty(MarkupNode* element) {
  if (view_) view_->TellBoxDirty(element);
}

void MarkupDocument::NodeInserted(MarkupNode* node) {
  if (view_) view_->NodeInserted(node);
}

void MarkupDocument::NodeRemoved(MarkupNode* node) {
  // The document's own references to the subtree go first.
  const TreeNode* stop = node->NextAfterSubtree();
  for (TreeNode* walk = node; walk && walk != stop; walk = walk->Next()) {
    MarkupNode* element = static_cast<MarkupNode*>(walk);
    // Between parse calls an open element that leaves may be deleted before
    // the next data comes: the parse goes on from outside it.
    if (element->IsElement() && !parse_position_) state_.ForgetElement(element);
    if (element->IsElement()) state_.DocumentHooks().RemoveElement(element);
    if (layout_state_ && element->HasDocumentReferences())
      layout_state_->Counters()->RemoveElement(element);
    if (element == state_.DocumentElement()) state_.SetDocumentElement(nullptr);
  }
  state_.ForgetReplacementElementsIn(node);
  state_.ForgetProvisionalBodyIn(node);
  const bool outer = removal_forgotten_;
  removal_forgotten_ = true;
  if (view_) view_->NodeRemoved(node);
  removal_forgotten_ = outer;
}

void MarkupDocument::ForgetElementLoads(MarkupNode* node) {
  if (view_) view_->ForgetElementLoads(node);
}

void MarkupDocument::ReleaseNode(MarkupNode* node) {
  if (view_) view_->ReleaseNode(node);
}

void MarkupDocument::ForgetStyleSheet(MarkupNode* element) {
  if (view_) view_->ForgetStyleSheet(element);
}

bool MarkupDocument::HasScriptWrapper(MarkupNode* node) { return view_ && view_->HasScriptWrapper(node); }

// ---------------------------------------------------------------------------
// ScriptLoadHost

DomEnv* MarkupDocument::ScriptEnvironment() noexcept { return page_ ? page_->ScriptEnvironment() : nullptr; }

Status MarkupDocument::ParseWrittenTextNow() {
  // A parse on the stack holds the builder: the writer waits for the text
  // to be parsed when that parse has returned.
  if (parse_position_) {
    nested_text_waiting_ = true;
    return STATUS_ERROR;
  }
  ContinueWrittenText();
  if (state_.OutOfMemory()) return STATUS_NO_MEMORY;
  return STATUS_OK;
}

void MarkupDocument::PostContinue() {
  if (page_) page_->PostDataArrived();
}

void MarkupDocument::PostNavigationDataArrived() { PostContinue(); }

Status MarkupDocument::DispatchLoadEvent(MarkupNode* element, ScriptTask* /*task*/) {
  if (DeferProvisionalEvent(element, EVENT_TYPE_LOAD)) return STATUS_OK;
  return HandleEvent(element, EVENT_TYPE_LOAD);
}

void MarkupDocument::StopLoading() {
  // The load ends where the script that stopped it stands.
  state_.AbandonQueue();
  if (!page_) return;
  page_->StopLoading();
  // The next call ends the load, also when nothing else would come.
  page_->PostDataArrived();
}

// ---------------------------------------------------------------------------
// ScriptQueueHost

Status MarkupDocument::RunQueuedScript(MarkupNode* element, bool external) {
  const Status ran = RunScriptText(element, external);
  if (ran.IsError()) return ran;
  return ran == SCRIPT_QUEUED && HasEntry(state_.GetScriptLoadQueue(), element) ? SCRIPT_QUEUED
                                                                                : SCRIPT_NOTHING_RUNS;
}

bool MarkupDocument::HasExternalSource(MarkupNode* element) { return HasSource(element); }

Status MarkupDocument::SetUpPresentation() { return page_ ? page_->SetUpPresentation() : STATUS_OK; }

Status MarkupDocument::PostDataArrived() {
  PostContinue();
  return STATUS_OK;
}

Status MarkupDocument::HandleEvent(MarkupNode* node, int32_t event_type) {
  return page_ ? page_->HandleEvent(node, event_type) : STATUS_OK;
}

bool MarkupDocument::HasScriptEnvironment() { return ScriptEnvironment() != nullptr; }

Status MarkupDocument::AddToNamedIndex(MarkupNode* node) { return named_elements_.AddNames(node, false, false); }

Status MarkupDocument::ReopenAt(int32_t source_offset) {
  ++restarts_;
  page_offset_ = source_offset;
  return page_ ? page_->ReopenAt(source_offset) : STATUS_OK;
}

Status MarkupDocument::RebuildCascadeChain(MarkupNode* element) {
  CascadeNode* node = chain_.Next();
  if (!node || !root_) return STATUS_ERROR;
  node->ClearFollowing();
  const int32_t depth = element && root_->IsAncestorOf(element) ? element->Depth() : 1;
  // Down from the root, one ancestor a level.
  for (int32_t level = 2; level <= depth; ++level) {
    MarkupNode* ancestor = element;
    for (int32_t d = depth; d > level; --d) ancestor = ancestor->ParentNode();
    CascadeNode* next = node->PushChild(ancestor);
    if (!next || (layout_ && !layout_->ComputeStyle(node, next, false))) {
      state_.SetOutOfMemory();
      return STATUS_NO_MEMORY;
    }
    node = next;
  }
  state_.SetCurrentCascadeNode(node);
  // What a script changed is laid out as the parse goes on from it; started
  // on the rebuilt chain, whose elements are all in the tree.
  StartIncrementalLayout(false);
  return STATUS_OK;
}

void MarkupDocument::RemoveProvisionalAfter(MarkupNode* script) noexcept {
  // Implied containers made after the script that held only provisional
  // nodes go with them (a caption made for misplaced table content too); an
  // inner one emptied first empties its parent.
  for (bool removed = true; removed;) {
    removed = false;
    for (MarkupNode* node = static_cast<MarkupNode*>(script->NextAfterSubtree()); node;) {
      const bool implied = node->Origin() == NODE_ORIGIN_IMPLIED || node->Origin() == NODE_ORIGIN_IMPLIED_CAPTION;
      const bool goes = node->Origin() == NODE_ORIGIN_DEFERRED_EVENTS ||
                        (implied && node->IsElement() && !node->FirstChild());
      if (!goes) {
        node = static_cast<MarkupNode*>(node->Next());
        continue;
      }
      MarkupNode* after = static_cast<MarkupNode*>(node->NextAfterSubtree());
      if (MarkupNode* above = node->ParentNode()) above->SetState(MarkupNode::STATE_STRUCTURE_DIRTY, true);
      RemoveSubtree(node);
      removed = true;
      node = after;
    }
  }
}

Status MarkupDocument::ParseWrittenText(MarkupNode* parent, const uni_char* text, int32_t length, bool more,
                                        int32_t* consumed, MarkupNode** stands_in) {
  *consumed = 0;
  *stands_in = nullptr;
  // A parse on the stack holds the builder: the text waits in the queue.
  if (parse_position_) {
    *stands_in = parent;
    return Status{-4092};
  }
  // The script that wrote will restart the parse after itself: what was
  // parsed provisionally after it goes now, so that the text lands in the
  // tree as it stood at the script (an implied body made meanwhile holds
  // nothing of it).
  if (const PendingScript* head = state_.FirstPendingScript(); head && state_.IsQueueRunning()) {
    RemoveProvisionalAfter(head->element);
    state_.UndoProvisionalBody();
    state_.UndoProvisionalMerges();
    state_.FreePageComment();
    if (!head->wrote) state_.RestoreParagraphConversion(*head);
  }
  RETURN_IF_ERROR(RebuildCascadeChain(parent));
  const uni_char* position = text;
  ++parsing_written_;
  const int32_t result = ParseText(&position, text + length, more);
  --parsing_written_;
  *consumed = static_cast<int32_t>(position - text);
  CascadeNode* point = state_.CurrentCascadeNode();
  *stands_in = point ? point->Element() : nullptr;
  if (result == STATUS_NO_MEMORY.Value()) return STATUS_NO_MEMORY;
  return result == LOAD_NEED_DATA ? Status{-4092} : STATUS_OK;
}

void MarkupDocument::RemoveSubtree(MarkupNode* node) {
  if (node->ParentNode() && node->DetachFromParent(Context(), nullptr)) MarkupNode::DeleteSubtree(node);
}

// ---------------------------------------------------------------------------
// MetaHost

const char* MarkupDocument::DecoderCharset() { return page_ ? page_->DecoderCharset() : nullptr; }

void MarkupDocument::StopCharsetDetection() {
  if (page_) page_->StopCharsetDetection();
}

std::string_view MarkupDocument::ForcedEncoding() { return page_ ? page_->ForcedEncoding() : std::string_view(); }

int32_t MarkupDocument::WindowType() { return page_ ? page_->WindowType() : 0; }

void MarkupDocument::SetViewportMeta(std::u16string_view content) {
  // The settings are layout's; without layout the page document keeps them.
  if (layout_state_)
    layout_state_->SetViewportMeta(content);
  else if (page_)
    page_->SetViewportMeta(content);
}

Status MarkupDocument::SetCookie(const UrlHandle& url, std::string_view text) {
  return page_ ? page_->SetCookie(url, text) : STATUS_OK;
}

void MarkupDocument::DecodeStoredDataAgain() {
  // What follows was decoded with the wrong charset: none of it is parsed,
  // and no script of it runs.
  if (stop_ == ParseStop::NONE) stop_ = ParseStop::DECODING_AGAIN;
  if (page_) page_->DecodeStoredDataAgain();
}

// ---------------------------------------------------------------------------
// WML decks, SVG, content handed over and incremental layout

void MarkupDocument::SetWmlWindow(WmlWindow* wml) noexcept {
  wml_ = wml;
  state_.DocumentHooks().SetWmlWindow(wml);
}

void MarkupDocument::SetSvgManager(SvgManager* svg) noexcept {
  svg_ = svg;
  state_.DocumentHooks().SetSvgManager(svg);
}

Status MarkupDocument::BeginWmlDeck() noexcept {
  if (!wml_) return STATUS_OK;
  if (!wml_->HasWmlContext()) RETURN_IF_ERROR(wml_->EnsureWmlContext());
  return wml_->BeginCard();
}

void MarkupDocument::RegisterWmlEvents() noexcept {
  if (!wml_ || !root_) return;
  for (MarkupNode* node = root_; node; node = node->NextNonGenerated()) {
    if (!node->IsElement()) continue;
    if (wml_->RegisterEvents(node) == STATUS_NO_MEMORY) state_.SetOutOfMemory();
    if (node->IsType(WML_ELEMENT_CARD, XML_NS_TYPE_WML))
      wml_->ClearStateFlags(WML_STATE_IN_SHOWN_CARD | WML_STATE_NEW_CARD);
  }
}

void MarkupDocument::TakeReplacementHandler(Own<ReplacementHandler> handler) noexcept {
  // One replaced while it runs goes once its run returns.
  if (replacement_running_) retired_replacement_ = std::move(replacement_);
  replacement_ = std::move(handler);
}

Status MarkupDocument::SetTextView(Own<ReplacementHandler> handler) noexcept {
  is_xml_ = false;
  text_document_ = true;
  const Status built = BuildTextView();
  TakeReplacementHandler(std::move(handler));
  return built;
}

void MarkupDocument::SetReplacementHandler(Own<ReplacementHandler> handler) noexcept {
  is_xml_ = false;
  is_wml_ = false;
  TakeReplacementHandler(std::move(handler));
}

void MarkupDocument::ReleaseReplacementHandler(bool taking_over) noexcept {
  if (!replacement_ || !(taking_over || replacement_->IsFinished())) return;
  // A handler that stops the document from inside its run goes after it.
  if (replacement_running_) {
    replacement_released_ = true;
    return;
  }
  replacement_.reset();
}

bool MarkupDocument::RunReplacementHandler() noexcept {
  if (!replacement_ || replacement_running_ || replacement_->IsInWrite()) return false;
  ReplacementHandler* running = replacement_.get();
  replacement_running_ = true;
  replacement_released_ = false;
  const int32_t ran = running->Run();
  replacement_running_ = false;
  if (ran == STATUS_NO_MEMORY.Value()) {
    RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
    ++memory_reports_;
  }
  if (replacement_.get() != running) {
    // Another handler took over meanwhile and stays.
    retired_replacement_.reset();
    return true;
  }
  if (ran != REPLACEMENT_WORKING || replacement_released_) replacement_.reset();
  return true;
}

void MarkupDocument::StartIncrementalLayout(bool discard) noexcept {
  if (state_.IncrementalLayout()) return;
  if (layout_state_) {
    if (discard)
      layout_state_->DropElementReferences();
    else
      layout_state_->ProcessElementReferences();
  }
  if (CascadeNode* point = state_.CurrentCascadeNode(); point && point->Element())
    point->Element()->MarkBoxDirty(this, true, false);
  if (RecomputeCascade() == STATUS_NO_MEMORY) state_.SetOutOfMemory();
  state_.SetIncrementalLayout(true);
}

void MarkupDocument::PrepareLayoutStep() noexcept {
  if (!layout_state_) return;
  if (root_ && layout_state_->WantsIncrementalLayout()) StartIncrementalLayout(false);
  if (!state_.IncrementalLayout()) layout_state_->PrepareViewForStep();
}

void MarkupDocument::CheckIncrementalContent() noexcept {
  if (state_.IncrementalLayout()) return;
  MarkupNode* boxed = nullptr;
  for (CascadeNode* node = state_.CurrentCascadeNode(); node && node != &chain_; node = node->Previous()) {
    MarkupNode* element = node->Element();
    LayoutNode* box = element ? element->GetLayoutBox() : nullptr;
    if (!box) continue;
    if (!boxed) boxed = element;
    if (box->HasScrollWidget() || (box->GetTableContentFlags() & TABLE_CONTENT_INCREMENTAL)) {
      boxed->MarkBoxDirty(this, true, false);
      StartIncrementalLayout(false);
      return;
    }
  }
}
