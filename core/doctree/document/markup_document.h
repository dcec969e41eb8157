// MarkupDocument: the document tree of one loaded page. The page document
// hands it the decoded text chunk by chunk; it decides per chunk whether the
// text goes to the HTML tree builder, to the XML parser or as plain text
// into a pre element, creates the root on the first data, interleaves what
// scripts wrote, answers how much text it did not consume, and finishes the
// document at the end of the data. It is also the host the tree builder,
// the element hooks, the script queues and tree insertion call: what lies
// above it is PageDocumentHost, ElementHooksHost, PageDocumentView,
// CascadeLayoutHost and PageLayoutState, none owned.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/doctree/attributes/attr_value_object.h"
#include "core/doctree/document/element_hooks.h"
#include "core/doctree/document/meta_elements.h"
#include "core/doctree/hooks/page_document_host.h"
#include "core/doctree/hooks/replacement_handler.h"
#include "core/doctree/hooks/script_load_queue_host.h"
#include "core/doctree/lookups/element_bounds.h"
#include "core/doctree/lookups/named_elements.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/doctree/parse/builder/tree_builder.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/scripts/script_queue.h"
#include "core/url/resource/url_handle.h"
#include "core/xml/views/xml_tree_view.h"

class MarkupNode;
class SvgManager;
class TextBuffer;
class WmlWindow;
class XmlLoadStarter;
class XsltEngine;
struct TokenAttribute;

// The language file's "the page could not be loaded" text.
inline constexpr int32_t STRING_LOAD_ERROR = 0x2B7C7E35;
// The document's type as the value object the root holds.
inline constexpr int32_t ATTR_VALUE_TYPE_DOCUMENT = 1;
// LoadFromReader's buffer, in characters.
inline constexpr int32_t READER_BUFFER_CHARACTERS = 16383;

// What the page document says of the load before the first data.
struct DocumentLoadInfo {
  // A content code (core/url/resource/content_codes.h).
  int32_t content_kind = 0;
  // The MIME type as sent; may be empty.
  std::string_view content_type;
  // Never parse as XML.
  bool force_html = false;
  bool source_view = false;
};

// The root holds the document as its private attribute 40, not owned: the
// document owns the root.
class MarkupDocument : public AttrValueObject,
                       public MarkupDocStateOwner,
                       public TreeBuilderHost,
                       public ElementHooksHost,
                       public PageDocumentView,
                       public ScriptLoadHost,
                       public ScriptQueueHost,
                       public MetaHost {
 public:
  // Each may be null.
  MarkupDocument(PageDocumentHost* page, ElementHooksHost* window, PageDocumentView* view,
                 CascadeLayoutHost* layout) noexcept;
  ~MarkupDocument() override;
  MarkupDocument(const MarkupDocument&) = delete;
  MarkupDocument& operator=(const MarkupDocument&) = delete;

  // The document a root belongs to, or null.
  static MarkupDocument* OfRoot(const MarkupNode* root) noexcept;

  // AttrValueObject: a document is of its own type and the base's, and is
  // never copied (STATUS_NOT_SUPPORTED).
  bool IsType(int32_t type) const noexcept override {
    return type == ATTR_VALUE_TYPE_BASE || type == ATTR_VALUE_TYPE_DOCUMENT;
  }
  Status Copy(Own<AttrValueObject>* out) const noexcept override;

  void SetLoadInfo(const DocumentLoadInfo& info) noexcept { load_info_ = info; }
  const DocumentLoadInfo& LoadInfo() const noexcept { return load_info_; }
  // The XML tree builder's web-feed reading of the document: 0 unknown, 1
  // an RSS or RDF document element, 2 a feed.
  int32_t FeedState() const noexcept { return feed_state_; }
  void SetFeedState(int32_t state) noexcept { feed_state_ = state; }
  // Null without layout; not owned.
  void SetLayoutState(PageLayoutState* layout_state) noexcept { layout_state_ = layout_state; }
  PageLayoutState* LayoutState() const noexcept { return layout_state_; }
  // The page's character sets, as the layout state is made (layout gives
  // the state itself): the default's and then the window's script family,
  // and the reader's charset as the document's. STATUS_NO_MEMORY.
  Status CreateLayoutState() noexcept;
  // Null: the document's own XML reader and tree builder.
  void SetXmlParserMaker(XmlDocumentParserMaker* maker) noexcept { xml_maker_ = maker; }
  // What the document's own XML parser gives its style-sheet front: the
  // transformation engine and the starter of its loads; each may be null
  // (no transformation, no load). Not owned.
  void SetXmlServices(XsltEngine* engine, XmlLoadStarter* loads) noexcept {
    xslt_engine_ = engine;
    xml_loads_ = loads;
  }
  XsltEngine* XsltEngineOf() const noexcept { return xslt_engine_; }
  XmlLoadStarter* XmlLoads() const noexcept { return xml_loads_; }

  // Parses a chunk: the number of characters at its end not consumed, which
  // the caller offers again in front of the next chunk. needs_more is set
  // when the tree builder stopped in a construct cut at the end; more clear
  // marks the last chunk; a load error given with it is shown in the page.
  int32_t LoadData(const UrlHandle& url, const uni_char* text, int32_t length, bool* needs_more,
                   bool more, int32_t load_error) noexcept;
  // Feeds the document from a source in rounds of at most 16383
  // characters; STATUS_NO_MEMORY when out of memory was recorded.
  Status LoadFromReader(Utf16Source* source, int32_t content_kind) noexcept;
  // Parses what scripts wrote outside LoadData: 0 when more follows and
  // some was consumed, else 1.
  int32_t ContinueWrittenText() noexcept;
  // Makes the root, decides HTML, XML or text; 0, or 1 on failure.
  int32_t CreateRoot(const UrlHandle& url) noexcept;
  // Link elements (origin 5) under the root from the values; the first
  // failure's status.
  Status AddLinkHeaders(const LinkHeaderValue* values, int32_t count) noexcept;
  // html > body > pre for a text document; STATUS_NO_MEMORY undoes it.
  Status BuildTextView() noexcept;
  // "<hr/><h2>" and the translated message parsed at the end of the body.
  Status ShowLoadError() noexcept;
  // The XML parser's error page in place of the content.
  Status ShowXmlError() noexcept;
  // The whole tree replaced by the markup (length -1: up to a NUL).
  Status ReplaceContent(const uni_char* text, int32_t length) noexcept;
  // Ends the parse: open elements end, html, head and body are made sure.
  void Finish() noexcept;
  Status EnsureHtmlHeadBody() noexcept;
  // Ends the XML parse; with another root its children take this root's
  // place.
  void StopXml(bool taking_over, MarkupNode* other_root) noexcept;

  // An external script's source arrived: it runs in its turn.
  Status ExternalScriptLoaded(MarkupNode* script, std::u16string_view source) noexcept;
  // Its source could not be loaded: it is named on the console and the page
  // goes on without it.
  Status ExternalScriptFailed(MarkupNode* script) noexcept;

  // Element counts by kind (the event types 10, 11 and 12): the script
  // environment's when the page has one, else the document's, where other
  // kinds are not counted.
  void CountElement(int32_t kind) noexcept;
  void UncountElement(int32_t kind) noexcept;
  bool GetElementCount(int32_t kind, int32_t* out) const noexcept;

  // An update is asked for unless deferred, scripts are queued, or, not
  // forced, the root needs layout or the parse is pending.
  void RequestUpdate(bool force, bool defer) noexcept;
  bool IsUpdateRequested() const noexcept { return update_requested_; }
  void ClearUpdateRequest() noexcept { update_requested_ = false; }
  // The cascade chain computed again from the root's node, when there is
  // one; STATUS_NO_MEMORY.
  Status RecomputeCascade() noexcept;
  // An element left the tree: a queued script's parse restarts when it
  // stood inside, and the cascade chain lets go of it. With delete_node
  // the parse steps out of the element's node when it stood there, or,
  // with keep_following, anywhere inside; the element's node and those
  // after it forget their elements.
  void RepairAfterRemoval(MarkupNode* element, bool delete_node, bool keep_following) noexcept;
  // An incremental layout step while the document is parsed.
  void Reflow() noexcept;
  // The tree lets go of its boxes and what the page keeps of it, and the
  // root is marked to be styled and laid out again.
  void ResetRootForRestyle() noexcept;
  // The root box's width hint; 0 without a box or layout.
  int32_t GetRootWidthHint() noexcept;

  bool IsRootReady() const noexcept { return root_ && !state_.CurrentCascadeNode(); }
  // 2 frameset document, 1 content or root ready or XML/WML, else 0.
  int32_t GetLoadState() const noexcept;
  MarkupNode* Root() const noexcept { return root_; }
  MarkupDocState* State() noexcept { return &state_; }
  // Whether the state may forget a removed element now: not while the parse
  // stands inside a step, nor again inside the removal that forgot it.
  bool MayForgetRemovedElement() const noexcept { return !parse_position_ && !removal_forgotten_; }
  bool IsTextDocument() const noexcept { return text_document_; }
  int32_t LoadError() const noexcept { return load_error_; }
  // Times LoadData reported out of memory to the core.
  int32_t OutOfMemoryReports() const noexcept { return memory_reports_; }
  bool IsComplete() const noexcept { return complete_; }
  // A meta charset had the page decode its data again: this document takes
  // no more text.
  bool IsDecodingAgain() const noexcept { return stop_ == ParseStop::DECODING_AGAIN; }

  // Why the document parses no more text; the first reason holds.
  enum class ParseStop : uint8_t {
    NONE,
    // A meta charset had the page decode its data again.
    DECODING_AGAIN,
    // The window stopped the load: it ends where its script stands.
    WINDOW_STOP,
    // The content was replaced while the page's parse ran: the rest of the
    // page's text would land in the new tree.
    CONTENT_REPLACED,
  };
  ParseStop StopReason() const noexcept { return stop_; }

  // The body (or frameset) the parse recorded, the pending one while a
  // replacement tree is built; for a text document without one the
  // document element.
  MarkupNode* GetBodyElement() const noexcept;

  // The index of elements by id and name (named_elements.h), built on
  // first use.
  Status AddNames(MarkupNode* node, bool whole_subtree, bool create) noexcept {
    return named_elements_.AddNames(node, whole_subtree, create);
  }
  Status RemoveNames(MarkupNode* node, bool whole_subtree) noexcept {
    return named_elements_.RemoveNames(node, whole_subtree);
  }
  int32_t FindNamedElements(NamedElementIterator* out, const MarkupNode* ancestor,
                            const uni_char* text, bool match_id, bool match_name) noexcept {
    return named_elements_.FindNamedElements(out, ancestor, text, match_id, match_name);
  }
  // The first element whose ID value (xml:id, a DTD's ID, HTML's id) is
  // the text, by the index.
  Status FindElementByIdValue(MarkupNode** out, const uni_char* text) noexcept {
    return named_elements_.FindElementByIdValue(out, text);
  }
  // The element by its id, else (by_id_value) by its ID value, with one
  // look-up of the text's hash.
  Status FindElementById(MarkupNode** out, const uni_char* text, bool by_id_value) noexcept {
    return named_elements_.FindElementById(out, text, by_id_value);
  }

  // Look-ups (element_lookups.cpp); null without a root. Provisional
  // elements are found once committed.
  // The first a whose name, or map whose name, or element whose id is the
  // text, in document order.
  MarkupNode* FindFragmentTarget(const uni_char* text) noexcept;
  // The first element in document order whose id is the text.
  MarkupNode* FindById(const uni_char* text) noexcept;
  // The first HTML element of the type, depth first from the root.
  MarkupNode* FindHtmlElement(int32_t type) const noexcept;
  // The 1-based position of the node among the non-generated nodes from
  // the root (the root is 1); 0 when not there.
  int32_t GetElementIndex(const MarkupNode* node) const noexcept;
  MarkupNode* GetElementAtIndex(int32_t index) const noexcept;
  // The first HTML title, or SVG title under an SVG svg, depth first.
  // Without a buffer its first non-generated child's text; with one its
  // whole text, white space trimmed and collapsed. *title is null without
  // a title. STATUS_NO_MEMORY.
  Status GetTitle(TextBuffer* buffer, const uni_char** title) const noexcept;

  // MarkupDocStateOwner
  const UrlHandle& GetUrl() const override { return url_; }
  bool IsXmlDocument() const override { return is_xml_; }
  bool IsWmlDocument() const override { return is_wml_; }
  MarkupNode* GetRoot() const override { return root_; }
  AttrValueObject* RootValue() const override {
    return const_cast<AttrValueObject*>(static_cast<const AttrValueObject*>(this));
  }
  // From the DTD the parse kept with the doctype; names as the DTD writes
  // them.
  const uni_char* GetDtdAttributeDefault(const uni_char* element_name,
                                         const uni_char* attribute_name) const override;
  bool GetDtdAttributeDefaultAt(const uni_char* element_name, int32_t n,
                                const uni_char** attribute_name,
                                const uni_char** value) const override;

  // TreeBuilderHost
  bool IsSourceAllowed(std::u16string_view src) override;
  bool DisplayPreference(int32_t which) override;
  bool IsOpenedByScript() override;
  bool IsAtEnd() override;
  bool IsParsingScriptOutput() override { return parsing_written_ > 0; }
  int32_t RunScriptElement(MarkupNode* script) override;
  bool IsHeadWaiting() override;
  void ScriptSkipped(MarkupNode* script) override;
  void OnStyleElementComplete(MarkupNode* style) override;
  void InitTextareaValue(MarkupNode* textarea) override;
  void AttributeAdded(MarkupNode* element, int32_t code) override;
  void ReflowRoot() override;

  // ElementHooksHost
  bool LoadsImages() override;
  int32_t LoadInlineImage(MarkupNode* img, const UrlHandle& src) override;
  int32_t SendEvent(MarkupNode* element, int32_t event_type) override;
  bool CanShowFrames() override;
  bool AcceptsFrameSource(MarkupNode* iframe, const UrlHandle& src) override;
  int32_t AddInlineFrame(MarkupNode* iframe, int32_t width, int32_t height) override;
  void SetBaseFromElement(MarkupNode* base) override;
  void TitleChanged() override;
  void FormDataInserted(MarkupNode* element) override;
  StyleSheetWindow GetStyleSheetWindow() override;
  int32_t LoadInlineResource(MarkupNode* element, const UrlHandle& url, int32_t kind) override;
  int32_t LoadWindowIcon(MarkupNode* link) override;
  void DisableAuthorStyle() override;
  void RecollectStyleSheets() override;
  bool RemoveSheetOfElement(MarkupNode* element) override;
  bool SuppressesSource(const UrlHandle& url) override;
  void OptionsComplete(MarkupNode* element) override;
  int32_t JoinRadioGroup(MarkupNode* radio, MarkupNode* form) override;
  bool NotePresentationalChange(MarkupNode* element) override;
  int32_t AddStyleSheet(MarkupNode* element, bool disabled) override;
  int32_t ReadLoadedStyleSheet(const UrlHandle& url, UniString* text) override;
  int32_t ParseStyleSheet(MarkupNode* element, bool disabled) override;
  bool PlaysBackgroundSound() override;
  int32_t TakeFrameElement(MarkupNode* frame, Own<AttrValueObject>* reference) override;

  // PageDocumentView
  bool IsShown() override;
  void PostReflowMessage() override;
  void RequestFullLayout() override;
  void ClearRememberedPositions() override;
  bool HandleFrameChange(MarkupNode* element) override;
  void RequestFrameLayout() override;
  void SvgLayoutChange(MarkupNode* foreign_object) override;
  void TellBoxDirty(MarkupNode* element) override;
  void NodeInserted(MarkupNode* node) override;
  void NodeRemoved(MarkupNode* node) override;
  void ForgetElementLoads(MarkupNode* node) override;
  void ReleaseNode(MarkupNode* node) override;
  void ForgetStyleSheet(MarkupNode* element) override;
  bool HasScriptWrapper(MarkupNode* node) override;
  MarkupDocument* ShownDocument() override { return this; }
  ScriptEnvironmentView* PageScriptEnvironment() override {
    return view_ ? view_->PageScriptEnvironment() : nullptr;
  }
  ElementChangeHost* ElementChanges() override { return view_ ? view_->ElementChanges() : nullptr; }
  SubtreeReactions* Reactions() override { return view_ ? view_->Reactions() : nullptr; }
  bool AddPlaceholderBoxes(MarkupNode* last, MarkupNode* stop) override {
    return !view_ || view_->AddPlaceholderBoxes(last, stop);
  }

  // ScriptLoadHost
  DomEnv* ScriptEnvironment() noexcept override;
  Status ParseWrittenTextNow() override;
  void PostContinue() override;
  void PostNavigationDataArrived() override;
  Status DispatchLoadEvent(MarkupNode* element, ScriptTask* task) override;
  void StopLoading() override;
  void CheckLoadEnded() override {}
  void EndScriptOpenedPhase() override {}

  // ScriptQueueHost
  Status RunQueuedScript(MarkupNode* element, bool external) override;
  bool HasExternalSource(MarkupNode* element) override;
  Status SetUpPresentation() override;
  Status PostDataArrived() override;
  Status HandleEvent(MarkupNode* node, int32_t event_type) override;
  bool HasScriptEnvironment() override;
  Status AddToNamedIndex(MarkupNode* node) override;
  Status ReopenAt(int32_t source_offset) override;
  Status RebuildCascadeChain(MarkupNode* element) override;
  Status ParseWrittenText(MarkupNode* parent, const uni_char* text, int32_t length, bool more,
                          int32_t* consumed, MarkupNode** stands_in) override;
  void DiscardInteractiveDocument() override {}
  void RemoveSubtree(MarkupNode* node) override;

  // MetaHost: the page document's, none without one.
  const char* DecoderCharset() override;
  void StopCharsetDetection() override;
  std::string_view ForcedEncoding() override;
  int32_t WindowType() override;
  void SetViewportMeta(std::u16string_view content) override;
  Status SetCookie(const UrlHandle& url, std::string_view text) override;
  void DecodeStoredDataAgain() override;

 private:
  // The first element named by the text as FindById (or with fragment as
  // FindFragmentTarget) finds it.
  MarkupNode* FindFirstNamed(const uni_char* text, bool fragment) noexcept;
  // The refresh an HTTP response gave the URL, unless one is held.
  void TakeUrlRefresh(const UrlHandle& url) noexcept;
  ScriptElementCounts* ScriptCounts() const noexcept {
    return page_ ? page_->ScriptCounts() : nullptr;
  }
  // The tree builder once over the text under the root, resuming where the
  // parse stands; its status.
  int32_t ParseText(const uni_char** position, const uni_char* end, bool more) noexcept;
  // The markup loop of LoadData over the page text; what was consumed.
  int32_t ParseMarkup(const uni_char* text, int32_t length, bool more, bool* needs_more) noexcept;
  void ParseXmlText(const uni_char** position, const uni_char* end, bool more) noexcept;
  void LoadTextDocument(const uni_char* text, int32_t length) noexcept;
  // The frames of the document owning the page's view follow a size the
  // call changed (the page's size before it given), or follow the page
  // whatever its size when the sizes are negative.
  void CheckFrameLayout(int32_t width, int32_t height) noexcept;
  // The end of LoadData; whether the document is complete.
  void Complete(bool more, bool all_consumed, bool error_given) noexcept;
  // Whether the parse has stopped, for any reason; when the window asks to
  // stop, the first time both queues let go of their scripts and the
  // provisional nodes leave the tree.
  bool StopIfAsked() noexcept;
  bool IsStopped() const noexcept { return stop_ != ParseStop::NONE; }
  // The document's own building: the builder's hooks give what it adds
  // its effects, so no subtree reactions run.
  DocumentContext Context() noexcept {
    DocumentContext context;
    DocumentContext::InitFromMarkupDocument(&context, this);
    context.reactions = nullptr;
    return context;
  }
  // A new element of the type in the HTML namespace appended under the
  // parent; null when out of memory.
  MarkupNode* AppendElement(MarkupNode* parent, int32_t type, int32_t origin,
                            TokenAttribute* tokens) noexcept;
  // The cascade node holding the element, or null.
  CascadeNode* FindCascadeNode(const MarkupNode* element) const noexcept;
  // Every child of the root leaves the tree; false (out of memory, nothing
  // removed) when a running builder needs them kept and they cannot be.
  bool RemoveRootChildren() noexcept;
  // A builder run of the document's over its tree: what leaves the tree
  // meanwhile is deleted once the outermost run returns.
  int32_t MakeRoot(const UrlHandle& url) noexcept;
  void EnterBuilder() noexcept override { ++builder_runs_; }
  void LeaveBuilder() noexcept override;
  void DeleteRetired() noexcept;
  // Both script queues let go of every element.
  void DropQueues() noexcept;
  Status MakeHtmlHeadBody() noexcept;
  void DeleteRoot() noexcept;
  // The page-text offset a script met now restarts at.
  int32_t SourceOffset() const noexcept;
  // What was parsed provisionally after the script leaves the tree.
  void RemoveProvisionalAfter(MarkupNode* script) noexcept;
  // The page document loads the script's source: 0 or a negative answer.
  int32_t StartScriptLoad(MarkupNode* script, const UrlHandle& url) noexcept;
  // The source LoadInline found in the cache is read and the script runs
  // as one whose source arrived: 0, or STATUS_NO_MEMORY's value.
  int32_t RunCachedScript(MarkupNode* script, const UrlHandle& url) noexcept;
  // The script's text as it runs: its loaded source or its content.
  Status RunScriptText(MarkupNode* script, bool external) noexcept;

  PageDocumentHost* page_;
  ElementHooksHost* window_;
  PageDocumentView* view_;
  CascadeLayoutHost* layout_;
  XmlDocumentParserMaker* xml_maker_ = nullptr;
  XsltEngine* xslt_engine_ = nullptr;
  XmlLoadStarter* xml_loads_ = nullptr;
  DocumentLoadInfo load_info_;
  PageLayoutState* layout_state_ = nullptr;
  // The first node holds the initial style; the root's follows it.
  CascadeNode chain_;
  UrlHandle url_;
  MarkupNode* root_ = nullptr;
  MarkupDocState state_;
  NamedElementIndex named_elements_;
  Own<XmlDocumentParser> xml_;
  // A parser stopped from inside its own work (its front's message, its
  // host's call) goes at the next safe point.
  Own<XmlDocumentParser> retired_xml_;
  bool is_xml_ = false;
  bool xml_done_ = true;
  bool xml_stopped_ = false;
  bool content_seen_ = false;
  bool is_wml_ = false;
  bool text_document_ = false;
  bool complete_ = false;
  bool error_shown_ = false;
  bool update_requested_ = false;
  ParseStop stop_ = ParseStop::NONE;
  int32_t load_error_ = 0;
  int32_t counts_[3] = {0, 0, 0};
  int32_t feed_state_ = 0;
  int32_t memory_reports_ = 0;
  // Page-text characters consumed before the present LoadData call.
  int32_t page_offset_ = 0;
  // The present call's page text and where its parse stands.
  const uni_char* call_text_ = nullptr;
  const uni_char* const* page_position_ = nullptr;
  const uni_char* const* parse_position_ = nullptr;
  bool removal_forgotten_ = false;
  int32_t builder_runs_ = 0;
  // A root holding what was taken out of the tree while a builder ran.
  MarkupNode* retired_ = nullptr;
  bool parsing_page_ = false;
  int32_t parsing_written_ = 0;
  // A script run inside a parse wrote text that waits for it to return.
  bool nested_text_waiting_ = false;
  uint32_t restarts_ = 0;
  // Loaded sources of external scripts, one record each.

  // Element rectangles (element_bounds.cpp) and tree views
  // (element_lookups.cpp).
 public:
  // Each may be null; not owned.
  void SetElementLayoutHost(ElementLayoutHost* layout) noexcept { element_layout_ = layout; }
  // After layout is brought up to date, the element box's rectangle of the
  // kind (LayoutNode::GetRect); false without a box, root or page document.
  bool GetElementBoxRect(MarkupNode* element, int32_t kind, LayoutRect* out) noexcept;
  // After the same, the union of the element's boxes; false without any.
  bool GetElementBounds(MarkupNode* element, LayoutRect* out) noexcept;
  // The element's rectangle in document coordinates within the view's
  // visible area (empty when it lies outside); false while the page
  // parses, when layout cannot be brought up to date, or without a box.
  bool GetElementVisibleRect(MarkupNode* element, LayoutRect* out) noexcept;
  // The element has a box and it is painted.
  bool IsElementShown(MarkupNode* element) noexcept;
  // What the document, its layout state and its page keep of the element
  // goes (document_bookkeeping.cpp).
  void ForgetElementReferences(MarkupNode* element) noexcept;
  // Scripts' element geometry asks these (element_geometry.cpp): null
  // without a page document or its layout.
  PageDocumentHost* PageHost() const noexcept { return page_; }
  ElementLayoutHost* ElementLayout() const noexcept { return element_layout_; }
  // The page's layout state and page document reflow; out of memory is
  // told to the window.
  Status UpdateLayout() noexcept;
  // A DocTreeXmlView rooted at the root, or for an element outside the
  // document at the top of its own tree; *node is the element's (or the
  // root's). The URL defaults to the document's, the declaration to the
  // doctype's. STATUS_NO_MEMORY; STATUS_MISSING with nothing to root it at.
  Status CreateTreeView(Own<XmlTreeView>* view, XmlTreeNode* node, MarkupNode* element,
                        const UrlHandle* url, const XmlDeclInfo* info) noexcept;

 private:
  ElementLayoutHost* element_layout_ = nullptr;

  // WML decks, SVG, content handed over and incremental layout
  // (markup_document_hosts.cpp).
 public:
  // Not owned; null for none. The element hooks are told too.
  void SetWmlWindow(WmlWindow* wml) noexcept;
  WmlWindow* GetWmlWindow() const noexcept { return wml_; }
  void SetSvgManager(SvgManager* svg) noexcept;
  // Each element's WML intrinsic events registered with the window, in
  // document order past generated nodes; each card clears the card state's
  // bits. Out of memory is recorded.
  void RegisterWmlEvents() noexcept;
  // The data shown as text in a pre by the handler, or the content handed
  // to the handler; the document owns it from now on.
  Status SetTextView(Own<ReplacementHandler> handler) noexcept;
  void SetReplacementHandler(Own<ReplacementHandler> handler) noexcept;
  bool HasReplacementHandler() const noexcept { return replacement_ != nullptr; }
  // The parse lays out as it goes from now on, once: the layout state's
  // pending elements are dropped (with discard) or processed, the parse
  // position's element is marked dirty and the chain computed again.
  void StartIncrementalLayout(bool discard) noexcept;

 private:
  void TakeReplacementHandler(Own<ReplacementHandler> handler) noexcept;
  // LoadData's first step: true when a handler took the call's data.
  bool RunReplacementHandler() noexcept;
  // The handler goes once finished, or when another tree takes over; not
  // while it runs.
  void ReleaseReplacementHandler(bool taking_over) noexcept;
  // A new deck: the window's WML context, made when missing, begins a card
  // state; STATUS_NO_MEMORY.
  Status BeginWmlDeck() noexcept;
  // LoadData's layout step: incremental layout when the layout state asks
  // for it, else the view prepared for the step.
  void PrepareLayoutStep() noexcept;
  // Before a parse step: content at the parse position that scrolls or is
  // a table laid out ahead has the parse go on incrementally.
  void CheckIncrementalContent() noexcept;

  WmlWindow* wml_ = nullptr;
  SvgManager* svg_ = nullptr;
  Own<ReplacementHandler> replacement_;
  Own<ReplacementHandler> retired_replacement_;
  bool replacement_running_ = false;
  bool replacement_released_ = false;
};
