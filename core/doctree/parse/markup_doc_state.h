// MarkupDocState: the parse state of one document, as the element code reads
// it while the tree is built. The document itself lies above the tree and is
// reached through MarkupDocStateOwner.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/containers/list_item.h"
#include "core/base/containers/ptr_vector.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/doctree/document/element_hooks.h"
#include "core/doctree/layout/document_style_defaults.h"
#include "core/doctree/lookups/access_keys.h"
#include "core/doctree/lookups/named_elements.h"
#include "core/doctree/scripts/script_load_queue.h"
#include "core/doctree/scripts/script_queue.h"
#include "core/encodings/charsets/script_families.h"
#include "core/url/resource/url_handle.h"
#include "core/xml/xml_decl_info.h"

class CascadeNode;
class ElementInsertionHooks;
class MarkupEnvironment;
class PageDocumentView;
class TreeBuilderHost;
struct AttributeUrlDocument;
struct MarkupComment;

class AttrValueObject;
class MarkupNode;
class TreeNode;

// "User Prefs|CompatMode Override" of the user-interface group.
inline constexpr int32_t UI_COMPAT_MODE_OVERRIDE = 27;

// An integer preference for the URL's host, or its global value without a
// URL; fallback without a preference store.
int32_t ReadHostPrefInt(int32_t group, int32_t index, const UrlHandle* url,
                        int32_t fallback) noexcept;

class MarkupDocStateOwner {
 public:
  virtual ~MarkupDocStateOwner();
  virtual const UrlHandle& GetUrl() const = 0;
  virtual bool IsXmlDocument() const = 0;
  virtual bool IsWmlDocument() const = 0;
  // The document's root node; null until it has one.
  virtual MarkupNode* GetRoot() const;
  // What a root made for the owner holds as its private 40 (not owned);
  // null when the owner is no document.
  virtual AttrValueObject* RootValue() const;
  // An XML document's DTD default of the attribute for elements of that
  // name; null without a DTD or a default.
  virtual const uni_char* GetDtdAttributeDefault(const uni_char* element_name,
                                                 const uni_char* attribute_name) const;
  // The DTD's nth attribute with a default for elements of that name;
  // false past the last.
  virtual bool GetDtdAttributeDefaultAt(const uni_char* element_name, int32_t n,
                                        const uni_char** attribute_name,
                                        const uni_char** value) const;
};

// What the handheld decision tells the page layout state and the window of
// the page document; not owned by the state.
class DocumentModeHost {
 public:
  virtual ~DocumentModeHost();
  // The layout state switches to handheld layout.
  virtual void SetHandheldLayout() = 0;
  virtual bool HasViewportSettings() const = 0;
  virtual void ApplyViewportMeta(std::u16string_view text) = 0;
  // The page document lies in a frame of another document.
  virtual bool IsInFrame() const = 0;
  // The window's document-mode listener.
  virtual void TellWindowHandheld(bool handheld) = 0;
  // Media flags were added after the document was shown.
  virtual void Reformat() = 0;
};

// Media-type bits of a document.
inline constexpr int32_t MEDIA_PRINT = 1;
inline constexpr int32_t MEDIA_SCREEN = 2;
inline constexpr int32_t MEDIA_PROJECTION = 4;
inline constexpr int32_t MEDIA_HANDHELD = 8;
inline constexpr int32_t MEDIA_SPEECH = 16;
inline constexpr int32_t MEDIA_TV = 32;

class MarkupDocState {
 public:
  static constexpr int32_t DEFAULT_BASEFONT_SIZE = 3;
  // "User Prefs|CompatMode Override": 2 forces standards mode, 1 quirks.
  static constexpr int32_t COMPAT_FORCE_STANDARDS = 2;

  // Starts in quirks mode unless the global compatibility preference says
  // otherwise.
  MarkupDocState() noexcept;
  ~MarkupDocState();
  MarkupDocState(const MarkupDocState&) = delete;
  MarkupDocState& operator=(const MarkupDocState&) = delete;

  bool OutOfMemory() const noexcept { return out_of_memory_; }

  // The URL's visited mark, as :visited reads it.
  static bool IsUrlVisited(const UrlHandle& url) noexcept;
  // False while the element holds the parse's current element.
  bool IsOutsideParse(const MarkupNode* element) const noexcept;
  // The element's resolved src joins the external scripts the document
  // requested, once per URL record; STATUS_NO_MEMORY.
  Status AddScriptUrl(const MarkupNode* element) noexcept;
  bool HasScriptUrl(const UrlHandle& url) const noexcept;
  // The style code's URL holders: the next one, made when missing (null,
  // and out of memory set, when it cannot be), and the next one becoming
  // the current one with the URL (STATUS_NO_MEMORY, out of memory set).
  UrlHandle* GetUrlHolder() noexcept;
  Status AdvanceUrlHolder(const UrlHandle& url) noexcept;
  UrlHandle* CurrentUrlHolder() const noexcept;
  void SetOutOfMemory() noexcept { out_of_memory_ = true; }
  // The document reported it.
  void ClearOutOfMemory() noexcept { out_of_memory_ = false; }

  // The URL that URL attributes resolve against: the base element's when
  // set, else the document's.
  const UrlHandle& GetBaseUrl() const noexcept {
    return base_url_.IsEmpty() ? GetDocumentUrl() : base_url_;
  }
  bool HasBaseHref() const noexcept { return !base_url_.IsEmpty(); }
  // An empty handle removes the base.
  void SetBaseHref(const UrlHandle& url) noexcept { base_url_ = url; }
  // The document's own URL, for a state without a document.
  void SetBaseUrl(const UrlHandle& url) noexcept { fallback_url_ = url; }
  // The owning document's URL, else the fallback URL.
  const UrlHandle& GetDocumentUrl() const noexcept {
    return document_ ? document_->GetUrl() : fallback_url_;
  }

  // Not owned; null detaches.
  void SetOwner(MarkupDocStateOwner* document) noexcept { document_ = document; }
  MarkupDocStateOwner* Owner() const noexcept { return document_; }
  bool IsXmlDocument() const noexcept { return document_ && document_->IsXmlDocument(); }
  bool IsWmlDocument() const noexcept { return document_ && document_->IsWmlDocument(); }

  // 1 to 7.
  int32_t BasefontSize() const noexcept { return basefont_size_; }
  void SetBasefontSize(int32_t size) noexcept {
    basefont_size_ = size < 1 ? 1 : size > 7 ? 7 : size;
  }

  int32_t FormControlCount() const noexcept { return form_control_count_; }
  void SetFormControlCount(int32_t count) noexcept { form_control_count_ = count; }
  int32_t ObjectCount() const noexcept { return object_count_; }
  void CountObject() noexcept { ++object_count_; }
  // Not owned.
  MarkupNode* CurrentForm() const noexcept { return current_form_; }
  void SetCurrentForm(MarkupNode* form) noexcept { current_form_ = form; }
  // A form leaves the document: neither it nor the one held for the parse
  // ahead stays current.
  void ForgetForm(const MarkupNode* form) noexcept {
    if (current_form_ == form) current_form_ = nullptr;
    if (ahead_form_ == form) ahead_form_ = nullptr;
  }
  // The element leaves the document and may be deleted: nothing here
  // points at it afterwards. An open element and those inside it leave the
  // parse's chain, so that the parse goes on in its parent.
  void ForgetElement(const MarkupNode* element) noexcept;
  int32_t LastFormNumber() const noexcept { return form_number_; }
  void SetLastFormNumber(int32_t number) noexcept { form_number_ = number; }
  bool CurrentFormClosed() const noexcept { return form_closed_; }
  void SetCurrentFormClosed(bool closed) noexcept { form_closed_ = closed; }

  bool HasContent() const noexcept { return has_content_; }
  void SetHasContent() noexcept { has_content_ = true; }

  bool RunScripts() const noexcept { return run_scripts_; }
  void SetRunScripts(bool run) noexcept { run_scripts_ = run; }

  // Null until set.
  const char* CharacterSet() const noexcept { return charset_.get(); }
  // Keeps a copy and its script family; "iso-8859-8" (exactly) clears the
  // page layout's flag. STATUS_NO_MEMORY also marks the state out of memory.
  Status SetCharacterSet(std::string_view name);
  void ClearCharacterSet() noexcept { charset_.reset(); }
  // The writing-system family of the charset, unless it has none.
  void SetScriptFamily(const char* charset) noexcept;
  // SCRIPT_FAMILY_OTHER until a charset with a family is set.
  int32_t ScriptFamily() const noexcept { return script_family_; }

  bool IsXhtml() const noexcept { return xhtml_; }
  void SetXhtml(bool xhtml) noexcept { xhtml_ = xhtml; }

  bool StandardsMode() const noexcept { return standards_mode_; }
  void SetStandardsMode(bool standards) noexcept { standards_mode_ = standards; }
  bool AlmostStandards() const noexcept { return almost_standards_; }
  void SetAlmostStandards() noexcept { almost_standards_ = true; }

  // With the global "CompatMode Override" set, standards mode follows it
  // and its value is answered; otherwise standards mode becomes value and
  // 0 is answered.
  int32_t ApplyCompatOverride(bool value) noexcept;
  // The text after the DOCTYPE keyword (a closing '>' may end it): root
  // name, identifiers, XHTML flag, standards and almost standards mode,
  // then the handheld check. Copies that fail mark the state out of memory.
  void ParseDoctype(const uni_char* text, int32_t length) noexcept;
  // An XML builder's record: the XHTML 1.0 system identifiers set the XHTML
  // flag, then the handheld check.
  void SetDoctypeInfo(Own<XmlDeclInfo> info) noexcept;
  const XmlDeclInfo* DoctypeInfo() const noexcept { return decl_info_.get(); }
  // Nothing without both; a handheld document gets the handheld media flag,
  // the host's handheld layout and, outside frames, the default viewport and
  // the window's notice.
  void CheckHandheldDoctype(const uni_char* root_name, const uni_char* public_id) noexcept;
  // Null until a doctype gave them.
  const uni_char* DoctypeRootName() const noexcept { return doctype_name_.get(); }
  const uni_char* DoctypePublicId() const noexcept { return doctype_public_.get(); }
  const uni_char* DoctypeSystemId() const noexcept { return doctype_system_.get(); }
  bool WindowTold() const noexcept { return window_told_; }
  // Content came before any doctype made the document handheld: outside
  // frames the window hears it is not, once.
  void TellWindowNotHandheld() noexcept {
    if (window_told_ || !mode_host_ || mode_host_->IsInFrame()) return;
    mode_host_->TellWindowHandheld(false);
    window_told_ = true;
  }

  // Not owned; null detaches.
  void SetModeHost(DocumentModeHost* host) noexcept { mode_host_ = host; }
  int32_t MediaFlags() const noexcept { return media_flags_; }
  // New bits are added; once the document is shown the host reformats it.
  void AddModeFlags(int32_t bits) noexcept;
  void SetShown(bool shown) noexcept { shown_ = shown; }

  // Style-attribute and property-value errors reported so far.
  int32_t CssAttributeErrorCount() const noexcept { return css_attribute_errors_; }
  void CountCssAttributeError() noexcept { ++css_attribute_errors_; }

  bool IsFramesetDocument() const noexcept { return frameset_document_; }
  void SetFramesetDocument(bool frameset) noexcept { frameset_document_ = frameset; }
  bool IncrementalLayout() const noexcept { return incremental_layout_; }
  void SetIncrementalLayout(bool on) noexcept { incremental_layout_ = on; }
  bool LastTokenWasText() const noexcept { return last_token_text_; }
  void SetLastTokenWasText(bool text) noexcept { last_token_text_ = text; }
  bool InsideLink() const noexcept { return inside_link_; }
  void SetInsideLink(bool inside) noexcept { inside_link_ = inside; }
  bool EndOfDataSeen() const noexcept { return end_of_data_; }
  void SetEndOfDataSeen(bool seen) noexcept { end_of_data_ = seen; }
  bool IsNestedParse() const noexcept { return nested_parse_; }
  void SetNestedParse(bool nested) noexcept { nested_parse_ = nested; }

  // The lexer's comment in progress; null when none.
  MarkupComment* Comment() const noexcept { return comment_.get(); }
  // A fresh record in place of any held; null (and out of memory) when it
  // cannot be made.
  MarkupComment* StartComment() noexcept;
  void FreeComment() noexcept;
  // A comment begun in the page's text, when the page is to be read again
  // from an earlier place; one begun in written text goes on into it.
  void FreePageComment() noexcept;

  // The description meta element's text; null until set.
  const uni_char* Description() const noexcept { return description_.get(); }
  // STATUS_NO_MEMORY when a non-empty text cannot be copied (the old one
  // stays).
  Status SetDescription(std::u16string_view text) noexcept;

  // The refresh URL and delay in seconds (-1 without one).
  const UrlHandle& RefreshUrl() const noexcept { return refresh_url_; }
  int32_t RefreshDelay() const noexcept { return refresh_delay_; }
  void SetRefresh(const UrlHandle& url, int32_t delay) noexcept {
    refresh_url_ = url;
    refresh_delay_ = static_cast<int16_t>(delay < -1 ? -1 : delay > INT16_MAX ? INT16_MAX : delay);
  }

  // Not owned: the document element and the body (or frameset).
  MarkupNode* DocumentElement() const noexcept { return document_element_; }
  void SetDocumentElement(MarkupNode* element) noexcept { document_element_ = element; }
  MarkupNode* BodyElement() const noexcept { return body_element_; }
  void SetBodyElement(MarkupNode* body) noexcept { body_element_ = body; }
  // The WML card shown now. Setting it marks the previous card and the new
  // one for a new structure and style.
  MarkupNode* CurrentCard() const noexcept { return current_card_; }
  void SetCurrentCard(MarkupNode* card) noexcept;
  // The replacement tree: a tree built apart from the document's, whose
  // pending root, html, head and body stand for the document's while it is
  // built. A null root ends it.
  void SetReplacementTree(MarkupNode* root, MarkupNode* html, MarkupNode* head, MarkupNode* body,
                          MarkupNode* first) noexcept;
  // The whole block, to be put back as it was: a fragment parse enters
  // its fragment mode with whatever it finds, a root or none.
  struct ReplacementTree {
    bool building = false;
    MarkupNode* root = nullptr;
    MarkupNode* html = nullptr;
    MarkupNode* head = nullptr;
    MarkupNode* body = nullptr;
    MarkupNode* first = nullptr;
  };
  ReplacementTree GetReplacementTree() const noexcept { return replacement_; }
  void RestoreReplacementTree(const ReplacementTree& tree) noexcept { replacement_ = tree; }
  bool IsBuildingReplacement() const noexcept { return replacement_.building; }
  MarkupNode* ReplacementRoot() const noexcept {
    return replacement_.building ? replacement_.root : nullptr;
  }
  MarkupNode* ReplacementHtml() const noexcept {
    return replacement_.building ? replacement_.html : nullptr;
  }
  MarkupNode* ReplacementHead() const noexcept {
    return replacement_.building ? replacement_.head : nullptr;
  }
  MarkupNode* ReplacementBody() const noexcept {
    return replacement_.building ? replacement_.body : nullptr;
  }
  MarkupNode* ReplacementFirst() const noexcept {
    return replacement_.building ? replacement_.first : nullptr;
  }
  // A root without html, its first element (if any) a root.
  bool NeedsReplacementHtml() const noexcept;
  // An html without head and body.
  bool NeedsReplacementHeadOrBody() const noexcept;
  bool HasReplacementBody() const noexcept { return replacement_.building && replacement_.body; }
  // An html, head or body just inserted under the replacement tree's
  // elements becomes its own (the first of each kind).
  void NoteReplacementElement(MarkupNode* element) noexcept;
  // Pointers into a subtree that leaves the tree are dropped.
  void ForgetReplacementElementsIn(const MarkupNode* subtree) noexcept;
  // The pending ones while a replacement tree is built, else the
  // document's.
  MarkupNode* GetRootElement() const noexcept;
  MarkupNode* GetDocumentElement() const noexcept {
    return replacement_.building ? replacement_.html : document_element_;
  }
  // The pending head, else the head child of the document element when
  // that is an html.
  MarkupNode* GetHeadElement() const noexcept;

  // The window's layout mode for the document (1 until set).
  int32_t LayoutMode() const noexcept { return layout_mode_; }
  // A new mode makes the root's computed style stale.
  void SetLayoutMode(int32_t mode) noexcept;

  MarkupNode* BackgroundSound() const noexcept { return background_sound_; }
  void SetBackgroundSoundElement(MarkupNode* element) noexcept { background_sound_ = element; }
  // A script failed to run: noscript content is shown.
  bool NoscriptShown() const noexcept { return noscript_shown_; }
  void SetNoscriptShown(bool shown) noexcept { noscript_shown_ = shown; }
  // What the tree builder asks above the tree and the hooks it inserts
  // through; not owned, null for none.
  TreeBuilderHost* BuilderHost() const noexcept { return builder_host_; }
  void SetBuilderHost(TreeBuilderHost* host) noexcept { builder_host_ = host; }
  ElementInsertionHooks* InsertionHooks() const noexcept { return insertion_hooks_; }
  void SetInsertionHooks(ElementInsertionHooks* hooks) noexcept { insertion_hooks_ = hooks; }
  // The document's own hooks, installed until others are set.
  ElementHooks& DocumentHooks() noexcept { return element_hooks_; }
  // The page view the builder's insertions tell; not owned.
  PageDocumentView* PageView() const noexcept { return page_view_; }
  void SetPageView(PageDocumentView* page) noexcept { page_view_ = page; }

  // The element at whose level the builder last turned an unmatched p end
  // tag into a p; not owned.
  MarkupNode* ParagraphConversion() const noexcept { return p_conversion_; }
  void SetParagraphConversion(MarkupNode* element) noexcept { p_conversion_ = element; }
  // Token-loop steps of the tree builder, for its bounds.
  int64_t TreeSteps() const noexcept { return tree_steps_; }
  void CountTreeStep() noexcept { ++tree_steps_; }
  // The tokens the tree builder read that moved past text.
  int64_t TreeTokens() const noexcept { return tree_tokens_; }
  void CountTreeToken() noexcept { ++tree_tokens_; }

  // Not owned: where the parse stands in the cascade chain.
  CascadeNode* CurrentCascadeNode() const noexcept { return cascade_node_; }
  void SetCurrentCascadeNode(CascadeNode* node) noexcept { cascade_node_ = node; }

  // Flags the tree builder and the elements keep across the parse.
  bool StructureChange() const noexcept { return structure_change_; }
  void BeginStructureChange(bool flag) noexcept { structure_change_ = flag; }
  bool DocumentRewritten() const noexcept { return document_rewritten_; }
  void NoteDocumentRewritten() noexcept { document_rewritten_ = true; }
  // A fragment parsed outside the document, under its context element.
  bool IsDetachedFragment() const noexcept { return detached_fragment_; }
  MarkupNode* FragmentContext() const noexcept { return fragment_context_; }
  void SetDetachedFragment(bool detached, MarkupNode* context) noexcept {
    detached_fragment_ = detached;
    fragment_context_ = context;
  }
  bool PluginsDisabled() const noexcept { return plugins_disabled_; }
  void SetPluginsDisabled(bool disabled) noexcept { plugins_disabled_ = disabled; }
  int32_t QuoteDepth() const noexcept { return quote_depth_; }
  void SetQuoteDepth(int32_t depth) noexcept { quote_depth_ = depth < 0 ? 0 : depth; }
  bool StyleDeferral() const noexcept { return style_deferral_; }
  void SetStyleDeferral(bool deferral) noexcept { style_deferral_ = deferral; }
  // What the document keeps of its body's style (document_style_defaults.cpp),
  // and a record of the same kind kept for the layout.
  const DocumentStyleDefaults& StyleDefaults() const noexcept { return style_defaults_; }
  DocumentStyleDefaults* LayoutStyleDefaults() noexcept { return &layout_style_defaults_; }
  // Not owned; null detaches.
  void SetStyleSource(DocumentStyleSource* source) noexcept { style_source_ = source; }
  bool HasStyleSource() const noexcept { return style_source_ != nullptr; }
  DocumentStyleSource* StyleSource() const noexcept { return style_source_; }
  // A body or the html element is complete: the body's font size and
  // colour; for html also the body's text look and the html element's own
  // background; for the first body the body's background. BODY_DEFAULTS_*,
  // or the negative status of applying the element's style.
  int32_t ComputeBodyDefaults(MarkupNode* element) noexcept;
  // The overflow the root and the body hand the viewport.
  int32_t RootViewportOverflow() const noexcept { return root_viewport_overflow_; }
  int32_t BodyViewportOverflow() const noexcept { return body_viewport_overflow_; }
  void SetRootViewportOverflow(int32_t overflow) noexcept { root_viewport_overflow_ = overflow; }
  void SetBodyViewportOverflow(int32_t overflow) noexcept { body_viewport_overflow_ = overflow; }

  // The link records (LinkRecord items), owned.
  ListHead* LinkRecords() noexcept { return &link_records_; }

  // The document's index of elements by id and name, told of insertions
  // and removals; not owned, null for none.
  NamedElementIndex* NamedElements() const noexcept { return named_elements_; }
  void SetNamedElements(NamedElementIndex* index) noexcept { named_elements_ = index; }

  // Access keys (access_keys.cpp). A record for the key unless one exists,
  // the element marked referenced; the listener is told the key in every
  // case. STATUS_NO_MEMORY.
  Status RegisterAccessKey(std::u16string_view text, MarkupNode* element) noexcept;
  // Only a key other than 0 and not yet registered; refused otherwise.
  Status RegisterAccessKeyChecked(std::u16string_view text, MarkupNode* element,
                                  bool* refused) noexcept;
  void UnregisterAccessKey(std::u16string_view text) noexcept;
  // The element's records (with only_flagged those the checked form made)
  // go, the listener told of each.
  void RemoveAccessKeysOf(const MarkupNode* element, bool only_flagged) noexcept;
  AccessKeyRecord* FindAccessKey(uni_char key) const noexcept { return access_keys_.Find(key); }
  // The labels and URLs of the element's records made again.
  Status ComputeAccessKeyLabels(const MarkupNode* element) noexcept;
  // The records move to the front, pointing at the element, their labels
  // computed again and each key told. STATUS_NO_MEMORY.
  Status AdoptAccessKeys(AccessKeyList* records, MarkupNode* element) noexcept;
  const AccessKeyList& AccessKeys() const noexcept { return access_keys_; }
  // Not owned; null detaches.
  void SetAccessKeyListener(AccessKeyListener* listener) noexcept {
    access_key_listener_ = listener;
  }
  void SetAccessKeyFieldValues(AccessKeyFieldValues* values) noexcept {
    access_key_values_ = values;
  }

  // The order of the document's scripts and the text they write.
  ScriptLoadQueue* GetScriptLoadQueue() noexcept { return &script_load_queue_; }
  const ScriptLoadQueue* GetScriptLoadQueue() const noexcept { return &script_load_queue_; }
  // Page text of an HTML document being parsed, not opened by a script.
  bool IsSimpleHtmlLoad() const noexcept {
    return !script_load_queue_.IsOpenedByScript() && cascade_node_ && !IsXmlDocument();
  }

  // The script queue (script_queue.cpp). Not owned; null detaches.
  void SetScriptQueueHost(ScriptQueueHost* host) noexcept { script_queue_host_ = host; }
  bool ShowNoscript() const noexcept { return show_noscript_; }
  void SetShowNoscript(bool show) noexcept { show_noscript_ = show; }
  bool DelayScripts() const noexcept { return delay_scripts_; }
  // "Delayed Script Execution", as the page document reads it.
  void SetDelayScripts(bool delay) noexcept { delay_scripts_ = delay; }
  bool IsScriptQueued() const noexcept { return script_queued_; }
  bool IsQueueRunning() const noexcept { return queue_running_; }
  bool IsStopRequested() const noexcept { return stop_requested_; }
  MarkupNode* StopElement() const noexcept { return stop_element_; }
  // The tree builder marks what it makes provisional while this holds.
  bool HasPendingScripts() const noexcept { return !pending_scripts_.IsEmpty(); }
  PendingScript* FirstPendingScript() const noexcept {
    return static_cast<PendingScript*>(pending_scripts_.First());
  }
  // Nothing when the element is queued already; STATUS_NO_MEMORY.
  Status EnqueueScript(MarkupNode* element, int32_t source_offset, bool ready) noexcept;
  Status ScriptLoaded(MarkupNode* element) noexcept;
  // STATUS_ERROR when the element is not queued.
  Status ScriptCancelled(MarkupNode* element) noexcept;
  Status RunDelayedScripts() noexcept;
  Status RunQueue() noexcept;
  // The head script has run.
  Status ScriptFinished() noexcept;
  // Parses what the head script wrote in its place; answers 1.
  Status ResumeAfterScript(bool more) noexcept;
  // Rolls the parse back to just after the element, with the record's
  // form and content values.
  Status RestartParse(MarkupNode* element, const PendingScriptValues& values) noexcept;
  Status RestartIfAffected(MarkupNode* element) noexcept;
  // Provisional nodes in [from, until) (until null: to the end) become
  // source nodes and fire the events they owe; nodes are indexed by name.
  Status CommitProvisional(MarkupNode* from, MarkupNode* until) noexcept;
  void DropQueue() noexcept;
  // The load stopped: the queue empties and commits nothing, so that no
  // queued script runs after the one that stopped it.
  void AbandonQueue() noexcept;
  // Every provisional subtree from the node on in document order leaves
  // the tree; with `emptied`, so do the implied containers it leaves empty.
  void RemoveProvisionalFrom(MarkupNode* from, bool emptied = false) noexcept;
  // A body implied while the parse ran ahead of pending scripts took in
  // the element before it. Until the content after the last of those
  // scripts is committed, the body was made by text that may never count:
  // undoing it puts the element back and removes the body. True when it
  // was undone; nothing is undone once anything else came into the body.
  void NoteProvisionalBody(MarkupNode* body, MarkupNode* moved) noexcept;
  bool UndoProvisionalBody() noexcept;
  // Likewise an attribute such a tag gave the html, head or body already
  // there (in the slot given): a stop takes it off again, and so does
  // reading the page after the script again.
  void NoteProvisionalMerge(MarkupNode* element, int32_t slot) noexcept;
  void RetargetProvisionalMerge(MarkupNode* element, int32_t slot) noexcept;
  void UndoProvisionalMerges() noexcept;
  // Pointers into a subtree that leaves the tree are dropped; a record whose
  // script leaves waits to be undone. A subtree the builder moves within
  // the tree keeps them: set around the move.
  void ForgetProvisionalBodyIn(const MarkupNode* subtree) noexcept;
  // The ends the parse ahead of a script gave the elements around it and
  // around the resume point are taken back (but the form's given).
  void ReopenAround(const PendingScriptValues& values, MarkupNode* script, MarkupNode* resume,
                    const MarkupNode* ended_form) noexcept;
  // The p conversion mark is what it was at the script, whatever the parse
  // ahead made of it.
  void RestoreParagraphConversion(const PendingScriptValues& values) noexcept;
  void SetMovingSubtree(bool moving) noexcept { moving_subtree_ = moving; }
  // The tree builder ends its parse call at the element.
  void RequestStop(MarkupNode* element) noexcept {
    stop_requested_ = true;
    stop_element_ = element;
  }

  // What the document above gives attribute parsing; not owned, null when
  // there is none.
  MarkupEnvironment* Environment() const noexcept { return environment_; }
  void SetEnvironment(MarkupEnvironment* environment) noexcept { environment_ = environment; }
  // What URL cleaning reads: the charset (UTF-8 until one is set) and
  // whether the document is a file.
  void FillAttributeUrlDocument(AttributeUrlDocument* document) const noexcept;

 private:
  // The record of the element, or null.
  PendingScript* FindPendingScript(const MarkupNode* element) const noexcept;
  // Empties the queue, delaying and running off.
  void ClearQueue() noexcept;
  // The head script has run: its record goes, and what was parsed after it
  // is committed (then, when asked, the queue runs on) or parsed again.
  Status FinishHead(bool run_queue, bool* restarted) noexcept;
  Status AddAccessKey(uni_char key, MarkupNode* element, bool by_attribute) noexcept;
  // Holds a copy of the text, null for an empty one; false when it could
  // not be made (which marks the state out of memory).
  bool StoreText(Own<uni_char[]>* slot, const uni_char* text, int32_t length) noexcept;

  struct UrlHolder : ListItem {
    UrlHandle url;
  };
  // The next holder, made and linked when missing; null when out of memory.
  UrlHolder* NextUrlHolder() noexcept;

  bool out_of_memory_ = false;
  UrlHandle base_url_;
  UrlHandle fallback_url_;
  UrlHandle refresh_url_;
  int16_t refresh_delay_ = -1;
  MarkupDocStateOwner* document_ = nullptr;
  int32_t basefont_size_ = DEFAULT_BASEFONT_SIZE;
  int32_t form_control_count_ = 0;
  int32_t object_count_ = 0;
  MarkupNode* current_form_ = nullptr;
  // The current form the parse ahead left while a queued script runs with
  // its own; it comes back when the script commits what was parsed ahead.
  MarkupNode* ahead_form_ = nullptr;
  bool ahead_form_closed_ = false;
  bool ahead_form_held_ = false;
  MarkupNode* document_element_ = nullptr;
  MarkupNode* body_element_ = nullptr;
  MarkupNode* current_card_ = nullptr;
  MarkupNode* background_sound_ = nullptr;
  int32_t form_number_ = 0;
  bool form_closed_ = false;
  bool has_content_ = false;
  bool frameset_document_ = false;
  bool incremental_layout_ = false;
  bool run_scripts_ = true;
  bool last_token_text_ = false;
  Own<char[]> charset_;
  DocumentStyleDefaults style_defaults_;
  DocumentStyleDefaults layout_style_defaults_;
  DocumentStyleSource* style_source_ = nullptr;
  int32_t root_viewport_overflow_ = 0;
  int32_t body_viewport_overflow_ = 12;
  bool xhtml_ = false;
  int32_t media_flags_ = 0;
  int32_t layout_mode_ = 1;
  ListHead link_records_;
  AccessKeyList access_keys_;
  NamedElementIndex* named_elements_ = nullptr;
  AccessKeyListener* access_key_listener_ = nullptr;
  AccessKeyFieldValues* access_key_values_ = nullptr;
  ScriptLoadQueue script_load_queue_{this};
  bool show_noscript_ = false;
  bool delay_scripts_ = false;
  bool script_queued_ = false;
  bool queue_running_ = false;
  bool started_synchronously_ = false;
  bool stop_requested_ = false;
  MarkupNode* stop_element_ = nullptr;
  ListHead pending_scripts_;
  // Counts records leaving the queue, so a caller sees its record go.
  uint32_t queue_changes_ = 0;
  ScriptQueueHost* script_queue_host_ = nullptr;
  ReplacementTree replacement_;
  struct ProvisionalBody {
    MarkupNode* body = nullptr;
    MarkupNode* moved = nullptr;
    const MarkupNode* owner = nullptr;
  };
  ProvisionalBody provisional_body_;
  bool moving_subtree_ = false;
  struct ProvisionalMerge : ListItem {
    MarkupNode* element = nullptr;
    uint32_t word = 0;
    uintptr_t value = 0;
    const MarkupNode* owner = nullptr;
    const TreeNode* past_owner = nullptr;
  };
  ListHead provisional_merges_;
  void DropAheadForm() noexcept {
    ahead_form_held_ = false;
    ahead_form_ = nullptr;
  }
  // The last pending script, or null when the parse is not ahead of one.
  const MarkupNode* ParseAheadOwner() const noexcept;
  CascadeNode* cascade_node_ = nullptr;
  bool inside_link_ = false;
  bool end_of_data_ = false;
  bool noscript_shown_ = false;
  Own<uni_char[]> description_;
  Own<uni_char[]> doctype_name_;
  Own<uni_char[]> doctype_public_;
  Own<uni_char[]> doctype_system_;
  bool standards_mode_ = false;
  bool almost_standards_ = false;
  Own<XmlDeclInfo> decl_info_;
  bool nested_parse_ = false;
  int32_t script_family_ = SCRIPT_FAMILY_OTHER;
  Own<MarkupComment> comment_;
  bool window_told_ = false;
  int32_t css_attribute_errors_ = 0;
  bool structure_change_ = false;
  bool document_rewritten_ = false;
  bool detached_fragment_ = false;
  MarkupNode* fragment_context_ = nullptr;
  bool plugins_disabled_ = false;
  int32_t quote_depth_ = 0;
  bool style_deferral_ = false;
  bool shown_ = false;
  MarkupEnvironment* environment_ = nullptr;
  DocumentModeHost* mode_host_ = nullptr;
  TreeBuilderHost* builder_host_ = nullptr;
  ElementHooks element_hooks_{this};
  ElementInsertionHooks* insertion_hooks_ = &element_hooks_;
  PageDocumentView* page_view_ = nullptr;
  int64_t tree_steps_ = 0;
  int64_t tree_tokens_ = 0;
  MarkupNode* p_conversion_ = nullptr;
  ListHead url_holders_;
  UrlHolder* current_url_holder_ = nullptr;
  UrlHolder* next_url_holder_ = nullptr;
  OwningPtrVector<UrlHandle> script_urls_{10};
};
