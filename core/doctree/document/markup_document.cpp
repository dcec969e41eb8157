/*
 * Carries a document from its first text to a finished tree. LoadData makes the root, passes text
 * to ParseMarkup or, for plain text, to LoadTextDocument, and ends in Complete, which runs Finish
 * once the load is over. Text that scripts wrote waits in the script load queue and is parsed
 * ahead of the page text. The cascade chain follows the open elements; its current node is where
 * parsing resumes, and a root without one takes no more text. Builder runs are counted, so that a
 * tree replaced under a running builder is set aside and deleted when the outermost run leaves.
 */
#include "core/doctree/document/markup_document.h"

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/text_buffer.h"
#include "core/doctree/attributes/attribute_urls.h"
#include "core/doctree/attributes/token_attribute.h"
#include "core/doctree/document/markup_document_xml.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/hooks/wml_window.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_lexer.h"
#include "core/doctree/parse/markup_lexer_comment.h"
#include "core/doctree/scripts/script_elements.h"
#include "core/url/pages/generated_page.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_reader.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"
#include "core/xml/xml_decl_info.h"
#include "core/xml/xml_dtd.h"
#include "core/xml/xml_ns_registry.h"

PageDocumentHost::~PageDocumentHost() = default;
ScriptElementCounts::~ScriptElementCounts() = default;
XmlDocumentParser::~XmlDocumentParser() = default;
XmlDocumentParserMaker::~XmlDocumentParserMaker() = default;
Utf16Source::~Utf16Source() = default;

namespace {

bool IsHtmlElement(const MarkupNode* node, int32_t type) {
  return node && node->IsType(type, XML_NS_TYPE_HTML);
}

bool IsXmlSpace(uni_char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Folds ASCII letters of text alone, so upper must be given in capitals: 'a' (97) becomes 65 and
// matches 'A', while a small letter in upper could match nothing.
bool EqualsNoCase(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 32) : text[i];
    if (c != upper[i]) return false;
  }
  return true;
}

// The counted kinds are the event types 10, 11 and 12.
int32_t CountSlot(int32_t kind) { return kind >= 10 && kind <= 12 ? kind - 10 : -1; }

// Null stands both for no doctype and for a doctype without a DTD, so callers test one pointer.
const XmlDtd* DoctypeDtd(const MarkupDocState& state) {
  const XmlDeclInfo* info = state.DoctypeInfo();
  return info ? info->Dtd() : nullptr;
}

}  // namespace

// Null covers a document that is not XML, a missing DTD, an undeclared attribute and one declared
// without a default; the caller cannot tell these apart.
const uni_char* MarkupDocument::GetDtdAttributeDefault(const uni_char* element_name,
                                                       const uni_char* attribute_name) const {
  const XmlDtd* dtd = is_xml_ ? DoctypeDtd(state_) : nullptr;
  if (!dtd || !element_name || !attribute_name) return nullptr;
  const XmlAttributeDecl* declared = dtd->FindAttributeDecl(element_name, -1, attribute_name, -1);
  return declared ? declared->DefaultValue() : nullptr;
}

// Here n counts the attributes that have a default, not all that are declared. The outputs are
// written just before true is answered and are left alone otherwise.
bool MarkupDocument::GetDtdAttributeDefaultAt(const uni_char* element_name, int32_t n,
                                              const uni_char** attribute_name,
                                              const uni_char** value) const {
  const XmlDtd* dtd = is_xml_ ? DoctypeDtd(state_) : nullptr;
  const XmlElementDecl* element =
      dtd && element_name ? dtd->FindElementDecl(element_name) : nullptr;
  if (!element || n < 0) return false;
  for (int32_t i = 0; i < element->AttributeCount(); ++i) {
    const XmlAttributeDecl* declared = element->Attribute(i);
    // The order of the tests matters: n goes down only for an attribute with a default. With a
    // (default), b (none), c (default) and n = 1, a brings n to 0, b is passed without touching
    // it, and c is the answer.
    if (!declared->DefaultValue() || n-- > 0) continue;
    *attribute_name = declared->Name();
    *value = declared->DefaultValue();
    return true;
  }
  return false;
}

// The state calls back into this object through these links, so they are set before any load
// begins. The layout may be null; styles are then not computed while the chain is built.
MarkupDocument::MarkupDocument(PageDocumentHost* page, ElementHooksHost* window,
                               PageDocumentView* view, CascadeLayoutHost* layout) noexcept
    : page_(page), window_(window), view_(view), layout_(layout) {
  state_.SetOwner(this);
  state_.SetBuilderHost(this);
  state_.SetPageView(this);
  state_.SetScriptQueueHost(this);
  state_.GetScriptLoadQueue()->SetHost(this);
  state_.DocumentHooks().SetHost(this);
  state_.DocumentHooks().SetLayout(layout);
  state_.DocumentHooks().SetMetaHost(this);
  state_.SetNamedElements(&named_elements_);
}

MarkupDocument::~MarkupDocument() {
  // Nothing above is told of what goes with the document.
  state_.SetScriptQueueHost(nullptr);
  state_.SetPageView(nullptr);
  state_.DocumentHooks().SetHost(nullptr);
  state_.DocumentHooks().SetMetaHost(nullptr);
  // Entries unprotect their elements while the environment lives.
  state_.GetScriptLoadQueue()->DeleteAll();
  state_.GetScriptLoadQueue()->SetHost(nullptr);
  state_.DropQueue();
  // The parsers go before the trees, because a parser was given the root to build in.
  xml_.reset();
  retired_xml_.reset();
  // The retired tree goes while the current root still stands: DeleteRetired compares the chain
  // with root_ and points the name index back at it.
  if (retired_) DeleteRetired();
  DeleteRoot();
  state_.SetNamedElements(nullptr);
  state_.SetOwner(nullptr);
}

// The way back from a tree to its document is a private attribute on the root. Null is answered
// for a null node, for a node that is not a root and for a root whose attribute holds something
// else.
MarkupDocument* MarkupDocument::OfRoot(const MarkupNode* root) noexcept {
  if (!root || root->Type() != NODE_TYPE_ROOT) return nullptr;
  // The attribute comes back untyped. It is read as a value object first, and its own type then
  // decides whether the cast down to the document is made.
  auto* value = reinterpret_cast<AttrValueObject*>(
      root->GetAttribute(ATTR_PRIVATE_DOCUMENT, ATTR_VALUE_OBJECT, 0, ATTR_GROUP_MARKUP, true));
  return value && value->IsType(ATTR_VALUE_TYPE_DOCUMENT) ? static_cast<MarkupDocument*>(value)
                                                          : nullptr;
}

// Copying is refused. The output is emptied first, so a caller that ignores the status holds
// nothing rather than an old value.
Status MarkupDocument::Copy(Own<AttrValueObject>* out) const noexcept {
  out->reset();
  return STATUS_NOT_SUPPORTED;
}

void MarkupDocument::DeleteRoot() noexcept {
  // The resume point and the chain refer to elements of the tree, so they are cleared first, and
  // also when there is no root.
  state_.SetCurrentCascadeNode(nullptr);
  chain_.ClearFollowing();
  if (!root_) return;
  MarkupNode* root = root_;
  // Cleared before the deletion, so that whatever the deletion sets off finds no root instead of
  // one half taken down.
  root_ = nullptr;
  named_elements_.SetRoot(nullptr);
  state_.SetDocumentElement(nullptr);
  state_.SetBodyElement(nullptr);
  state_.SetCurrentForm(nullptr);
  // The window's WML context outlives the tree.
  if (wml_) wml_->ForgetElementsIn(root);
  MarkupNode::DeleteSubtree(root);
}

// ---------------------------------------------------------------------------
// Loading

int32_t MarkupDocument::CreateRoot(const UrlHandle& url) noexcept {
  // The link headers' elements are inserted with their effects: content
  // replaced meanwhile waits, as in a parse.
  EnterBuilder();
  const int32_t result = MakeRoot(url);
  LeaveBuilder();
  return result;
}

// Answers 0 for success and 1 for failure. The kind of document is settled before the root is
// constructed with the state. A failure leaves root_ null, but the kind and mode flags set on the
// way stay as they are.
int32_t MarkupDocument::MakeRoot(const UrlHandle& url) noexcept {
  if (EqualsNoCase(load_info_.content_type, "APPLICATION/VND.WAP.XHTML+XML")) {
    state_.AddModeFlags(MEDIA_HANDHELD);
    if (layout_state_) layout_state_->SetHandheldDocument(true);
  }
  const int32_t kind = load_info_.content_kind;
  // Forced HTML and source view skip this choice, so the text goes to the markup parser whatever
  // its content kind says.
  if (!load_info_.force_html && !load_info_.source_view) {
    if (kind == CONTENT_XML || kind == CONTENT_SVG || kind == CONTENT_WML) {
      is_xml_ = true;
      // Complete holds the load open until this is true again, which ParseXmlText sees to when the
      // parser finishes or the load has failed.
      xml_done_ = false;
      state_.ApplyCompatOverride(true);
      if (kind == CONTENT_WML) {
        is_wml_ = true;
        state_.AddModeFlags(MEDIA_HANDHELD);
        if (layout_state_) layout_state_->SetHandheldDocument(true);
        if (BeginWmlDeck() != STATUS_OK) return 1;
      }
    } else if (kind == CONTENT_TEXT || kind == CONTENT_SCRIPT || kind == CONTENT_CSS) {
      text_document_ = true;
    }
  }
  if (!state_.HasBaseHref()) state_.SetBaseUrl(url);
  TakeUrlRefresh(url);
  MarkupNode* root = MarkupNode::Create();
  if (!root) return 1;
  if (root->Construct(&state_, 0, NODE_TYPE_ROOT, nullptr, NODE_ORIGIN_IMPLIED, false) !=
      STATUS_OK) {
    MarkupNode::DeleteSubtree(root);
    return 1;
  }
  root_ = root;
  named_elements_.SetRoot(root_);
  // The root needs its cascade node before link elements are added or a text view is built. It
  // becomes the resume point further down, once nothing has failed.
  CascadeNode* node = chain_.PushChild(root_);
  bool failed = !node || (layout_ && !layout_->ComputeStyle(&chain_, node, false));
  if (!failed && page_) {
    const int32_t count = page_->LinkHeaderCount();
    for (int32_t i = 0; i < count && !failed; ++i) {
      const LinkHeaderValue value = page_->LinkHeader(i);
      failed = AddLinkHeaders(&value, 1) != STATUS_OK;
    }
  }
  if (!failed && is_xml_) {
    // Without a maker of its own the document reads XML into its own tree
    // builder.
    static XmlReaderParserMaker own_builder;
    XmlDocumentParserMaker* maker = xml_maker_ ? xml_maker_ : &own_builder;
    // Success without a parser counts as failure too, since ParseXmlText would otherwise pass over
    // the whole text without building anything.
    failed = maker->Make(url, root_, &xml_) != STATUS_OK || !xml_;
  }
  if (!failed) {
    state_.SetCurrentCascadeNode(node);
    if (text_document_) failed = BuildTextView() != STATUS_OK;
  }
  if (failed) {
    xml_.reset();
    DeleteRoot();
    return 1;
  }
  return 0;
}

// A refresh that is already set wins, because its delay is then 0 or more. A negative delay from
// the URL means that it asks for none.
void MarkupDocument::TakeUrlRefresh(const UrlHandle& url) noexcept {
  if (url.IsEmpty() || state_.RefreshDelay() >= 0) return;
  // Only a response says so: without one the delay reads 0, which would
  // refresh every other page at once for ever.
  const UrlResource* resource = url.EnsureResource();
  if (!resource || !resource->HttpInfo()) return;
  const int32_t delay = url.GetIntAttribute(URL_INT_REFRESH_DELAY);
  if (delay < 0) return;
  ByteString target_name;
  url.GetStringAttribute(URL_STR_REFRESH_URL, &target_name);
  // The page itself is the target until a name is given, so a delay without a URL reloads the same
  // page.
  UrlHandle target = url;
  UrlModule* urls = UrlModule::Current();
  if (!target_name.IsEmpty() && urls) {
    // Resolving the name may raise, and this method is noexcept; the frame turns a raise into a
    // status. A name that cannot be resolved leaves the document without a refresh.
    const Status made = RecoveryFrame::Run([&] {
      return urls->Facade()->GetUrlRelativeNarrow(&target, url, target_name.CStr(), false);
    });
    if (made != STATUS_OK) {
      if (made == STATUS_NO_MEMORY) state_.SetOutOfMemory();
      return;
    }
  }
  state_.SetRefresh(target, delay);
}

// Each value becomes a link element under the root, which the style sheet hook then handles as it
// would a link from markup. On failure the links already added stay in the tree; MakeRoot removes
// them with the root.
Status MarkupDocument::AddLinkHeaders(const LinkHeaderValue* values, int32_t count) noexcept {
  for (int32_t i = 0; i < count; ++i) {
    const LinkHeaderValue& value = values[i];
    const struct {
      int32_t code;
      std::u16string_view text;
    } parts[] = {{HTML_ATTRIBUTE_HREF, value.url},   {HTML_ATTRIBUTE_REL, value.rel},
                 {HTML_ATTRIBUTE_REV, value.rev},    {HTML_ATTRIBUTE_CHARSET, value.charset},
                 {HTML_ATTRIBUTE_TYPE, value.type},  {HTML_ATTRIBUTE_MEDIA, value.media},
                 {HTML_ATTRIBUTE_TITLE, value.title}};
    // Seven parts at most and the closing entry with code 0 fill the eight places exactly; another
    // part needs a larger array.
    TokenAttribute tokens[8];
    int32_t n = 0;
    for (const auto& part : parts) {
      // Empty parts are left out, except the address, which is kept even when empty. A value with
      // just url and rel gives two tokens and the closing entry at index 2.
      if (part.text.empty() && part.code != HTML_ATTRIBUTE_HREF) continue;
      tokens[n].code = part.code;
      tokens[n].value = part.text.data();
      tokens[n].value_length = static_cast<int32_t>(part.text.size());
      ++n;
    }
    tokens[n].code = 0;
    MarkupNode* link = MarkupNode::Create();
    if (!link) return STATUS_NO_MEMORY;
    const Status made = link->Construct(&state_, XML_NS_INDEX_HTML, HTML_ELEMENT_LINK, tokens,
                                        NODE_ORIGIN_SYSTEM_LINK, false);
    if (made != STATUS_OK) {
      MarkupNode::DeleteSubtree(link);
      return made;
    }
    link->AppendTo(root_);
    const int32_t handled = state_.DocumentHooks().HandleStyleSheetLink(link);
    // Running out of memory ends the walk; other results of the hook are passed over, so one link
    // that cannot be used does not fail the document.
    if (handled == STATUS_NO_MEMORY.Value()) return STATUS_NO_MEMORY;
  }
  return STATUS_OK;
}

// The element is built and inserted with its document effects. Null means that nothing of it is
// left in the tree. Listeners may run during the insertion, so a caller must check afterwards that
// the parent still belongs to the current tree.
MarkupNode* MarkupDocument::AppendElement(MarkupNode* parent, int32_t type, int32_t origin,
                                          TokenAttribute* tokens) noexcept {
  MarkupNode* element = MarkupNode::Create();
  if (!element) return nullptr;
  if (element->Construct(&state_, XML_NS_INDEX_HTML, type, tokens, origin, false) != STATUS_OK ||
      element->AppendTo(Context(), parent, false) != STATUS_OK) {
    // The insertion can fail after the element was already linked to its parent, and it must be
    // out of the tree before it is deleted.
    if (element->ParentNode()) element->Detach();
    MarkupNode::DeleteSubtree(element);
    return nullptr;
  }
  return element;
}

// Plain text is shown in html, body and pre elements nested in one another, each with its own
// cascade node. The node of pre becomes the resume point, which is where LoadTextDocument looks
// for the element to fill.
Status MarkupDocument::BuildTextView() noexcept {
  CascadeNode* node = chain_.Next();
  MarkupNode* parent = root_;
  MarkupNode* html = nullptr;
  bool failed = !node || !parent;
  for (const int32_t type : {HTML_ELEMENT_HTML, HTML_ELEMENT_BODY, HTML_ELEMENT_PRE}) {
    if (failed) break;
    MarkupNode* element = AppendElement(parent, type, NODE_ORIGIN_SOURCE, nullptr);
    CascadeNode* next = element ? node->PushChild(element) : nullptr;
    failed = !next || (layout_ && !layout_->ComputeStyle(node, next, false));
    // The outermost element is remembered because removing it takes the whole partial view away in
    // one step.
    if (element && !html) html = element;
    if (element) parent = element;
    node = next;
  }
  if (failed) {
    chain_.ClearFollowing();
    if (html) {
      html->DetachFromParent(Context(), nullptr);
      MarkupNode::DeleteSubtree(html);
    }
    state_.SetDocumentElement(nullptr);
    state_.SetBodyElement(nullptr);
    state_.SetOutOfMemory();
    return STATUS_NO_MEMORY;
  }
  state_.SetCurrentCascadeNode(node);
  if (layout_state_) layout_state_->RefreshResumeOffset();
  return STATUS_OK;
}

// Parses from *position towards end and moves *position past what was taken; the caller keeps the
// rest. It may be entered again from a script that the parse runs, so what it sets aside is put
// back before it returns.
int32_t MarkupDocument::ParseText(const uni_char** position, const uni_char* end,
                                  bool more) noexcept {
  if (layout_state_) {
    const Status ended = layout_state_->EndIncrementalStep();
    if (ended.IsError()) return ended.Value();
  }
  CascadeNode* point = state_.CurrentCascadeNode();
  MarkupNode* resume = point ? point->Element() : nullptr;
  const uni_char* const* outer = parse_position_;
  // A null outer position marks the outermost parse, and that one alone clears the flag; a nested
  // parse must leave it for the parse around it.
  if (!outer) nested_text_waiting_ = false;
  // While this is set, ContinueWrittenText parses nothing itself and leaves the text to the
  // running parse. The outer value is restored afterwards, not null, so that stays true after a
  // nested parse.
  parse_position_ = position;
  int32_t result;
  {
    // A parse this one runs inside (a host call from its scripts) keeps its
    // own pushed-back token.
    PushedBackHold hold(MarkupModule::ActiveLexer());
    EnterBuilder();
    result = root_->LoadMarkup(&state_, position, end, more, 0, resume, chain_.Next(), layout_);
    LeaveBuilder();
  }
  parse_position_ = outer;
  // Done whatever the parse answered, so what was built gets presented. Lack of memory here
  // replaces the result of the parse.
  if (SetUpPresentation() == STATUS_NO_MEMORY) return STATUS_NO_MEMORY.Value();
  return result;
}

// Each call adds its text to pre as one text node, with no lexing. Without a resume point there is
// nothing to fill and the text is dropped.
void MarkupDocument::LoadTextDocument(const uni_char* text, int32_t length) noexcept {
  CascadeNode* point = state_.CurrentCascadeNode();
  MarkupNode* pre = point ? point->Element() : nullptr;
  if (!pre) return;
  state_.SetHasContent();
  ScriptLoadQueue* queue = state_.GetScriptLoadQueue();
  // In a document opened by a script, waiting written text takes the place of the text handed in,
  // and length then counts the written text.
  const bool written = queue->IsOpenedByScript() && queue->HasWrittenText();
  bool more_follows = false;
  if (written) text = queue->GetWrittenText(&length, &more_follows);
  if (text && length > 0) {
    MarkupNode* node = MarkupNode::CreateTextNode(&state_, text, length, false, false, false);
    if (!node) {
      state_.SetOutOfMemory();
    } else if (node->AppendTo(Context(), pre, true) != STATUS_OK ||
               SetUpPresentation() == STATUS_NO_MEMORY) {
      // Called while the node is still in the tree, since the repair searches for it by its
      // address; deletion comes after.
      RepairAfterRemoval(node, true, true);
      if (node->ParentNode() && node->DetachFromParent(Context(), nullptr))
        MarkupNode::DeleteSubtree(node);
      state_.SetOutOfMemory();
    }
  }
  // Taken off the queue even if no node could be made, so that the same text does not come back
  // with the next call.
  if (written && queue->ConsumeWrittenText(length, nullptr) == STATUS_NO_MEMORY)
    state_.SetOutOfMemory();
}

void MarkupDocument::ParseXmlText(const uni_char** position, const uni_char* end,
                                  bool more) noexcept {
  // After a load error no further XML is expected, so the parser is given nothing more and the
  // load can complete.
  if (load_error_) xml_done_ = true;
  // Text that can no longer be used is reported as taken; otherwise the caller would keep offering
  // it and Complete would wait for it.
  if (xml_stopped_ || !xml_ || xml_->IsFailed() || xml_done_) {
    *position = end;
    return;
  }
  // Nothing is given to the reader until it has seen other than white space.
  if (!content_seen_) {
    while (*position < end && IsXmlSpace(**position)) ++*position;
    // A first chunk of blanks alone is swallowed while more is to come. At the end of the data the
    // parser is called even with no text, so that it learns of the end.
    if (*position == end && more) return;
    content_seen_ = true;
  }
  int32_t consumed = 0;
  const Status parsed =
      xml_->Parse(*position, static_cast<int32_t>(end - *position), more, &consumed);
  if (parsed == STATUS_NO_MEMORY || xml_->IsOutOfMemory()) state_.SetOutOfMemory();
  // Failure is looked at before the end, so a failed parser goes the way of ShowXmlError. A parser
  // that took text or waits to continue has the page announce data again, so the rest is offered
  // even if none arrives.
  if (xml_->IsFailed())
    xml_stopped_ = true;
  else if (xml_->IsFinished())
    xml_done_ = true;
  else if ((consumed > 0 || xml_->NeedsContinue()) && page_)
    page_->PostDataArrived();
  *position += consumed;
  if (SetUpPresentation() == STATUS_NO_MEMORY) state_.SetOutOfMemory();
}

// Answers how many characters of the page text were taken. Each round takes text written by
// scripts before page text, because it belongs in front of it; page text gets one round per call.
// An XML document enters the loop even with no page text left when the data has ended, so that its
// parser hears of the end.
int32_t MarkupDocument::ParseMarkup(const uni_char* text, int32_t length, bool more,
                                    bool* needs_more) noexcept {
  ScriptLoadQueue* queue = state_.GetScriptLoadQueue();
  const uni_char* page = text;
  const uni_char* const page_end = text + length;
  page_position_ = &page;
  // A restart during a parse moves the counter on. Comparing it after each parse shows that the
  // positions held here no longer describe the load.
  const uint32_t restarts = restarts_;
  // A head held for the text it wrote waits for this parse.
  while (!IsStopped() && (!queue->IsHeadWaiting() || queue->IsHeadHeldForText()) &&
         (queue->HasWrittenText() || page < page_end || (is_xml_ && !more))) {
    // A stop asked for since the last parse ends the load where the parse
    // stands, however the rest of the page was cut into chunks.
    if (StopIfAsked()) break;
    // If the resumed queue leaves written text behind, the loop ends instead of going round again
    // on the same text.
    if (queue->HasWrittenText() && state_.IsQueueRunning()) {
      // What the running queue's scripts wrote goes where they stand.
      if (state_.ResumeAfterScript(true).IsError() || queue->HasWrittenText()) break;
      continue;
    }
    if (queue->HasWrittenText()) {
      int32_t written_length = 0;
      bool follows = false;
      const uni_char* written = queue->GetWrittenText(&written_length, &follows);
      // After a stop nothing of the page follows what was written.
      const bool stopping = queue->IsStopPending();
      // Tells the lexer whether a construct cut off at the end may still be completed. With no
      // text following, no more page data, the page used up and the queue not busy this is false,
      // and the written text is parsed as the end.
      const bool written_more =
          follows || (!stopping && (more || page < page_end || queue->IsBusy()));
      queue->SetSourceKind(ScriptLoadQueue::SOURCE_INLINE);
      const uni_char* position = written;
      // A count and not a flag, because a script in the written text can start another parse of
      // written text inside this one.
      ++parsing_written_;
      const int32_t result = ParseText(&position, written + written_length, written_more);
      --parsing_written_;
      if (restarts_ != restarts) break;
      if (result == LOAD_NEED_DATA) *needs_more = true;
      if (result == STATUS_NO_MEMORY.Value()) state_.SetOutOfMemory();
      if (state_.OutOfMemory()) break;
      const int32_t consumed = static_cast<int32_t>(position - written);
      bool used_up = false;
      if (queue->ConsumeWrittenText(consumed, &used_up) == STATUS_NO_MEMORY) {
        state_.SetOutOfMemory();
        break;
      }
      if (used_up) {
        // A cut tail of written text joins the page text after it.
        if (page >= page_end || stopping) break;
        if (queue->DeferPageText(page, static_cast<int32_t>(page_end - page)) == STATUS_NO_MEMORY) {
          state_.SetOutOfMemory();
          break;
        }
        // The queue now holds the rest of the page text, so it counts as taken and the caller does
        // not offer it a second time.
        page = page_end;
        continue;
      }
      // Nothing was taken, so another round would meet the same text. The writer is released and
      // the loop ends.
      if (consumed == 0) {
        if (queue->ReleaseWriter() == STATUS_NO_MEMORY) state_.SetOutOfMemory();
        break;
      }
      continue;
    }
    queue->SetSourceKind(ScriptLoadQueue::SOURCE_INLINE);
    if (is_xml_) {
      ParseXmlText(&page, page_end, more);
    } else {
      // A stop by an insertion leaves the rest to be parsed at once.
      for (;;) {
        const uni_char* before = page;
        parsing_page_ = true;
        const int32_t result = ParseText(&page, page_end, more);
        parsing_page_ = false;
        if (restarts_ != restarts) break;
        if (result == LOAD_NEED_DATA) *needs_more = true;
        if (result == STATUS_NO_MEMORY.Value()) state_.SetOutOfMemory();
        // The parse is repeated after a suspension alone, and then just if it took something, text
        // is left, no script waits at the head, memory lasts and no stop came. The test for
        // progress is what keeps this from going on without end.
        if (result != LOAD_SUSPENDED || page == before || page >= page_end ||
            queue->IsHeadWaiting() || state_.OutOfMemory() || IsStopped())
          break;
      }
    }
    // Scripts run by the parse may have asked for a stop, so it is carried out now and not with
    // the next chunk.
    StopIfAsked();
    break;
  }
  // It points at a local variable and must not outlive this call.
  page_position_ = nullptr;
  // After a restart the page offers its data again from the offset; after
  // a charset restart it decodes it again for another document; the rest
  // of a stopped load is never parsed.
  if (restarts_ != restarts || IsStopped()) return length;
  return static_cast<int32_t>(page - text);
}

// Turns a stop asked of the page into the document's own stop, once; a stop already set keeps its
// reason. Scripts are cancelled before the work done ahead of them is removed. The answer is true
// for any kind of stop.
bool MarkupDocument::StopIfAsked() noexcept {
  if (stop_ == ParseStop::NONE && page_ && page_->IsStopRequested()) {
    stop_ = ParseStop::WINDOW_STOP;
    if (state_.GetScriptLoadQueue()->CancelAll() == STATUS_NO_MEMORY) state_.SetOutOfMemory();
    // No queued script runs after the stop, and what the parse made ahead
    // of the scripts goes with them, the containers made for it too.
    state_.AbandonQueue();
    if (root_) state_.RemoveProvisionalFrom(root_, true);
    state_.UndoProvisionalBody();
    state_.UndoProvisionalMerges();
  }
  return IsStopped();
}

// Answers how many characters at the end of the text were not taken; the caller offers them again
// in front of the next ones. Of 100 characters with 80 taken, 20 are answered. Zero is also the
// answer when the load is over and the text is dropped.
int32_t MarkupDocument::LoadData(const UrlHandle& url, const uni_char* text, int32_t length,
                                 bool* needs_more, bool more, int32_t load_error) noexcept {
  if (needs_more) *needs_more = false;
  // Text a sink writes may arrive from inside the stopped parser's work.
  if (retired_xml_ && !(replacement_ && replacement_->IsInWrite())) retired_xml_.reset();
  if (RunReplacementHandler()) return 0;
  bool ignored_needs_more = false;
  if (!needs_more) needs_more = &ignored_needs_more;
  if (url_.IsEmpty()) url_ = url;
  // An error counts with the last chunk alone; one given while more is to come is ignored.
  const bool error_given = !more && load_error != 0;
  if (error_given) load_error_ = load_error;
  // A root without a resume point means that this load has ended, and late text is dropped.
  if (root_ && !state_.CurrentCascadeNode()) return 0;
  PrepareLayoutStep();
  if (!root_ && CreateRoot(url) != 0) {
    // Without a root nothing is parsed below; Complete reports the lack of memory and does not run
    // Finish.
    state_.SetOutOfMemory();
    more = false;
  }
  if (root_ && !text_document_) StopIfAsked();
  // Dropped text is treated as no text, so the count of taken characters still matches the length
  // and cannot hold up completion.
  if (xml_stopped_ || IsStopped() || !text) length = 0;
  ScriptLoadQueue* queue = state_.GetScriptLoadQueue();
  const bool nothing = length == 0 && !queue->HasWrittenText() && queue->IsIdle() &&
                       !state_.HasPendingScripts() && xml_done_;
  // Measured before the parse, so that CheckFrameLayout can tell whether the content changed the
  // size.
  const int32_t width = page_ ? page_->GetWidth() : 0;
  const int32_t height = page_ ? page_->GetHeight() : 0;
  int32_t consumed = 0;
  // Read the other way round: with a root, a parse takes place if there is work and memory, or if
  // XML data has just ended, or if an error was given. The last two need the parse even with no
  // text.
  const bool parses =
      root_ && !((nothing || state_.OutOfMemory()) && !(is_xml_ && !more) && !error_given);
  if (parses) {
    CheckIncrementalContent();
    call_text_ = text;
    if (text_document_) {
      LoadTextDocument(text, length);
      consumed = length;
    } else {
      if (!IsStopped()) consumed = ParseMarkup(text, length, more, needs_more);
    }
    call_text_ = nullptr;
  }
  if (consumed > 0) page_offset_ += consumed;
  Complete(more, consumed == length, error_given);
  if (parses) {
    CheckFrameLayout(width, height);
  } else if (page_ && page_->FramesMode() == 1 && !state_.IsFramesetDocument()) {
    // Nothing parsed: the frames follow the page as it stands.
    page_->RefreshViewOwnerFrames(false);
  }
  return length - consumed;
}

// Mode 1 reacts to the height, mode 2 to height or width. From 800 by 600 to 700 by 600, mode 1
// does nothing and mode 2 refreshes. A shorter page counts as changed just like a taller one.
void MarkupDocument::CheckFrameLayout(int32_t width, int32_t height) noexcept {
  if (!page_ || !page_->IsInFrame() || state_.IsFramesetDocument()) return;
  const int32_t mode = page_->FramesMode();
  // A negative size means that the size before is unknown, which counts as changed;
  // ContinueWrittenText passes -1 for both.
  const bool any = width < 0 || height < 0;
  const bool taller = any || page_->GetHeight() != height;
  const bool resized = taller || page_->GetWidth() != width;
  if (mode == 1 && taller) page_->RefreshViewOwnerFrames(false);
  if (mode == 2 && resized) page_->RefreshViewOwnerFrames(true);
}

// Decides after each LoadData whether the load is over, shows an error page if one is due, and
// then either finishes the document or presents what there is so far.
void MarkupDocument::Complete(bool more, bool all_consumed, bool error_given) noexcept {
  const bool out_of_memory = state_.OutOfMemory();
  ScriptLoadQueue* queue = state_.GetScriptLoadQueue();
  // A stop of the window completes the load whatever is still waiting. Otherwise parser, scripts,
  // written text and page data must all be used up.
  bool complete = stop_ == ParseStop::WINDOW_STOP ||
                  (xml_done_ && !state_.HasPendingScripts() && queue->IsIdle() &&
                   !queue->HasWrittenText() && !more && all_consumed);
  // Without a resume point later calls of LoadData return at once. The chain itself stays, and
  // ShowLoadError still finds the body in it.
  if (out_of_memory || error_given || complete) state_.SetCurrentCascadeNode(nullptr);
  // The message is added once, and not before the rest of the page has been built or the error
  // came with the last data.
  if (!out_of_memory && load_error_ && !error_shown_ && root_ && (complete || error_given)) {
    error_shown_ = true;
    ShowLoadError().Ignore();
    complete = true;
  } else if (xml_stopped_ && xml_ && xml_->IsFailed()) {
    ShowXmlError().Ignore();
    if (page_) page_->AbortLoading();
    complete = true;
  }
  if (out_of_memory && !more) complete = true;
  // Finish must not run twice: ReplaceContent, also when called for an XML error, has set
  // complete_ and finished the document by the time control gets here.
  if (complete && root_ && !complete_) {
    complete_ = true;
    if (layout_state_) layout_state_->RefreshResumeOffset();
    Finish();
    if (SetUpPresentation() == STATUS_NO_MEMORY) state_.SetOutOfMemory();
  } else {
    if ((queue->IsOpenedByScript() && !queue->IsHeadBlocking()) ||
        (state_.HasPendingScripts() && !more && all_consumed)) {
      if (SetUpPresentation() == STATUS_NO_MEMORY) state_.SetOutOfMemory();
      if (layout_state_ && layout_state_->IncrementalStep(layout_) == STATUS_NO_MEMORY)
        state_.SetOutOfMemory();
    }
    if (layout_state_) layout_state_->FinishCascadeAfterPass(layout_);
  }
  // Reported once a call, also what the end of the load ran out of.
  if (state_.OutOfMemory()) {
    RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
    // The state's own mark is cleared for the next call, so this count is what still tells
    // LoadFromReader that memory ran out.
    ++memory_reports_;
    state_.ClearOutOfMemory();
  }
}

// Feeds LoadData from a source until it ends, has nothing ready or gives nothing. Characters that
// were not taken move to the front of the buffer, and new ones are read in behind them.
Status MarkupDocument::LoadFromReader(Utf16Source* source, int32_t content_kind) noexcept {
  Own<uni_char[]> buffer = MakeOwnArray<uni_char>(READER_BUFFER_CHARACTERS);
  if (!buffer) return STATUS_NO_MEMORY;
  if (!root_) load_info_.content_kind = content_kind;
  // Left empty, so no refresh is taken from a URL when the root is made.
  UrlHandle url;
  int32_t capacity = READER_BUFFER_CHARACTERS;
  int32_t held = 0;
  // A tail the last call did not consume is offered again only once more
  // text followed it, so a long construct is lexed in linear time.
  int32_t offered = -1;
  for (;;) {
    const bool more = source->HasMoreData();
    if (more && !source->HasDataReady()) break;
    if (held == capacity) {
      // A construct longer than the buffer: the buffer grows.
      const int32_t grown = capacity * 2;
      Own<uni_char[]> bigger = MakeOwnArray<uni_char>(static_cast<size_t>(grown));
      if (!bigger) {
        state_.SetOutOfMemory();
        break;
      }
      for (int32_t i = 0; i < held; ++i) bigger[i] = buffer[i];
      buffer = std::move(bigger);
      capacity = grown;
    }
    const int32_t read = more ? source->Read(buffer.get() + held, capacity - held) : 0;
    held += read;
    const bool last = !source->HasMoreData();
    // A source that promises more but gave nothing would keep this loop turning, so it ends here.
    if (!last && read == 0) break;
    // If 5000 characters were left over, nothing is offered until more than 10000 are held, the
    // buffer is full or the source has ended. After a leftover of 4096 or fewer, offered is -1 and
    // the next text goes on at once.
    if (!last && held <= 2 * offered && held < capacity) continue;
    bool needs_more = false;
    StartIncrementalLayout(false);
    const int32_t left = LoadData(url, buffer.get(), held, &needs_more, !last, 0);
    // Held between 0 and held, because the copy below uses it as an index.
    const int32_t kept = left < 0 ? 0 : left > held ? held : left;
    // Copying forwards within one buffer works because the source never lies before the target:
    // with 10 held and 3 kept, places 7, 8 and 9 go to 0, 1 and 2.
    for (int32_t i = 0; i < kept; ++i) buffer[i] = buffer[held - kept + i];
    offered = kept > 4096 ? kept : -1;
    held = kept;
    if (last) {
      state_.SetCurrentCascadeNode(nullptr);
      break;
    }
  }
  // The count of reports is not reset here, so a shortage in an earlier load of this document also
  // makes the answer a lack of memory.
  return memory_reports_ > 0 || state_.OutOfMemory() ? STATUS_NO_MEMORY : STATUS_OK;
}

// Parses what a script wrote while that script is still in progress. It answers 0 if more work
// remains and 1 if the caller need not wait.
int32_t MarkupDocument::ContinueWrittenText() noexcept {
  if (state_.IsQueueRunning()) return state_.ResumeAfterScript(true).Value() == 1 ? 1 : 0;
  ScriptLoadQueue* queue = state_.GetScriptLoadQueue();
  // XML and plain text documents do not take written text by this way, nor does a document whose
  // load has ended.
  if (!root_ || !state_.CurrentCascadeNode() || is_xml_ || text_document_) return 1;
  StartIncrementalLayout(false);
  int32_t answer = 1;
  // A write has its own text parsed, and what scripts that text ran wrote
  // meanwhile (their entries come before it); text after the writer's
  // entry belongs after the writer.
  const ScriptLoadEntry* writer = queue->CurrentEntry();
  // Each round may run scripts that write again, so the rounds are bounded: scripts that keep
  // writing stop the loop after 1000. Inside a running parse the loop is not entered, as that
  // parse takes the text itself.
  for (int32_t round = 0;
       (writer ? queue->HasWrittenTextThrough(writer) : queue->HasWrittenText()) &&
       !parse_position_ && round < 1000;
       ++round) {
    int32_t length = 0;
    bool follows = false;
    const uni_char* text = queue->GetWrittenText(&length, &follows);
    if (!text) break;
    queue->SetSourceKind(ScriptLoadQueue::SOURCE_GENERATED);
    const uni_char* position = text;
    ++parsing_written_;
    // More is announced even for the last piece, because the script may complete a cut tag with
    // its next write.
    const int32_t result = ParseText(&position, text + length, true);
    --parsing_written_;
    if (result == STATUS_NO_MEMORY.Value()) state_.SetOutOfMemory();
    CheckFrameLayout(-1, -1);
    const int32_t consumed = static_cast<int32_t>(position - text);
    if (queue->ConsumeWrittenText(consumed, nullptr) == STATUS_NO_MEMORY) state_.SetOutOfMemory();
    // Work remains only if text follows and this round got somewhere; without progress the caller
    // would ask again for nothing.
    answer = follows && consumed > 0 ? 0 : 1;
    // No progress, nothing behind and no nested text waiting means that the text cannot be used
    // yet, so the writer is let go.
    if (consumed == 0 && !follows && !nested_text_waiting_) {
      if (queue->ReleaseWriter() == STATUS_NO_MEMORY) state_.SetOutOfMemory();
      break;
    }
    if (state_.OutOfMemory()) break;
    if (!state_.CurrentCascadeNode()) break;
  }
  return answer;
}

// ---------------------------------------------------------------------------
// Ends and replacements

CascadeNode* MarkupDocument::FindCascadeNode(const MarkupNode* element) const noexcept {
  // Null means that the element is not on the open path. A node without an element ends the
  // search.
  for (CascadeNode* node = chain_.Next(); node && node->Element(); node = node->Next())
    if (node->Element() == element) return node;
  return nullptr;
}

// Adds a rule and a heading with the message at the end of the body, keeping what was loaded. If
// no body is found, or it is not on the chain, success is answered and nothing is shown.
Status MarkupDocument::ShowLoadError() noexcept {
  MarkupNode* target =
      state_.IsBuildingReplacement() ? state_.ReplacementBody() : state_.BodyElement();
  if (!target && is_xml_) target = root_;
  // Also accepts a body that stands directly under the root, without an html element around it.
  if (!target && root_ && IsHtmlElement(root_->LastChildNode(), HTML_ELEMENT_BODY))
    target = root_->LastChildNode();
  if (!target) return STATUS_OK;
  CascadeNode* node = FindCascadeNode(target);
  if (!node) return STATUS_OK;
  std::u16string_view message =
      page_ ? page_->LanguageString(STRING_LOAD_ERROR) : std::u16string_view();
  if (message.empty()) message = u"The page could not be loaded.";
  TextBuffer markup;
  Status status = markup.Append(u"<hr/><h2>");
  // The message is text, whatever it holds.
  for (size_t i = 0; i < message.size() && status == STATUS_OK; ++i) {
    const uni_char c = message[i];
    // These two characters could start a tag or an entity. "A<B & C" goes to the parser as "A&lt;B
    // &amp; C" and is shown as it was written.
    status = c == '<'   ? markup.Append(u"&lt;")
             : c == '&' ? markup.Append(u"&amp;")
                        : markup.AppendChar(c);
  }
  if (status == STATUS_OK) status = markup.Append(u"</h2>");
  if (status != STATUS_OK) {
    state_.SetOutOfMemory();
    return STATUS_NO_MEMORY;
  }
  // Closing everything below the body puts the message at its end and not inside whichever element
  // was open when the load broke off.
  node->ClearFollowing();
  state_.SetCurrentCascadeNode(node);
  const uni_char* position = markup.CStr();
  EnterBuilder();
  const int32_t result = target->LoadMarkup(&state_, &position, position + markup.Length(), false,
                                            target->Depth() - 1, target, node, layout_);
  LeaveBuilder();
  state_.SetCurrentCascadeNode(nullptr);
  if (result == STATUS_NO_MEMORY.Value() || state_.OutOfMemory()) return STATUS_NO_MEMORY;
  return STATUS_OK;
}

namespace {

// The generated page's data as UTF-16, after its byte order mark; raises.
Status ReadGeneratedPage(const UrlHandle& url, TextBuffer* out) {
  Own<UrlReader> reader;
  RETURN_IF_ERROR(
      url.GetReader(nullptr, false, true, false, nullptr, CONTENT_UNDETERMINED, 0, &reader));
  // The page was just written: without a reader memory ran out.
  if (!reader) return STATUS_NO_MEMORY;
  // Both live outside the loop, because a fetch can end between the two bytes of a character and
  // the next one then supplies the second half.
  bool odd = false;
  uint8_t low = 0;
  bool first = true;
  for (;;) {
    // Raises when memory runs out (FetchMore would answer what it holds).
    const size_t n = reader->FetchMoreOrRaise();
    if (n == 0) return STATUS_OK;
    const uint8_t* data = reader->Data();
    for (size_t i = 0; i < n; ++i) {
      if (!odd) {
        low = data[i];
        odd = true;
        continue;
      }
      odd = false;
      // The low byte comes first: 0x41 and 0x00 give 0x0041, the letter A. A single byte left at
      // the end is dropped.
      const uni_char c = static_cast<uni_char>(low | data[i] << 8);
      // The mark is dropped at the very start alone; the same value further on is content and is
      // kept.
      if (first && c == 0xFEFF) {
        first = false;
        continue;
      }
      first = false;
      RETURN_IF_ERROR(out->AppendChar(c));
    }
    reader->Discard(n);
  }
}

}  // namespace

// The parser writes its error page to an internal URL; the page is read back from there and
// replaces the content. If a step before the replacement fails, the old content stays.
Status MarkupDocument::ShowXmlError() noexcept {
  if (!xml_) return STATUS_OK;
  UrlModule* urls = UrlModule::Current();
  if (!urls) return STATUS_ERROR;
  UrlHandle url;
  TextBuffer page;
  Status status = urls->Facade() ? urls->Facade()->GetNewInternalUrl(&url) : STATUS_ERROR;
  if (status == STATUS_OK) {
    GeneratedPage writer(url, PAGE_FORM_HTML);
    status = xml_->WriteErrorPage(&writer);
  }
  if (status == STATUS_OK)
    status = RecoveryFrame::Run([&] { return ReadGeneratedPage(url, &page); });
  // The text has been copied by now, so the resource goes whether or not reading worked.
  if (!url.IsEmpty()) url.DropResource();
  if (status != STATUS_OK) {
    if (status == STATUS_NO_MEMORY) state_.SetOutOfMemory();
    return status;
  }
  // The error page is markup, parsed as HTML.
  xml_.reset();
  // Must come before the replacement: Finish makes the missing html, head and body for HTML
  // documents and would skip that while this is true.
  is_xml_ = false;
  xml_done_ = true;
  const Status replaced = ReplaceContent(page.CStr() ? page.CStr() : u"", page.Length());
  // Reported by the load that showed the page.
  if (replaced == STATUS_NO_MEMORY) state_.SetOutOfMemory();
  return replaced;
}

// Empties the root and keeps the root node itself. False means that no root for the retired tree
// could be made, and nothing has been removed then.
bool MarkupDocument::RemoveRootChildren() noexcept {
  // A running builder (a listener of its insertions replaced the content)
  // still stands in the old tree: it goes when the builder returns.
  if (builder_runs_ > 0 && !retired_) {
    retired_ = MarkupNode::Create();
    if (!retired_ || retired_->Construct(&state_, 0, NODE_TYPE_ROOT, nullptr, NODE_ORIGIN_SOURCE,
                                         false) != STATUS_OK) {
      if (retired_) MarkupNode::DeleteSubtree(retired_);
      retired_ = nullptr;
      state_.SetOutOfMemory();
      return false;
    }
  }
  // Neither queue may keep an element of the tree that goes.
  DropQueues();
  // Every turn has to take the last child off the root, or the loop would not end; a child that
  // refuses the regular removal is therefore simply detached.
  while (MarkupNode* child = root_->LastChildNode()) {
    if (child->DetachFromParent(Context(), nullptr)) {
      if (retired_)
        child->TreeNode::AppendTo(retired_);
      else
        MarkupNode::DeleteSubtree(child);
    } else if (child->ParentNode()) {
      // Still referred to: it leaves the tree all the same.
      child->Detach();
    }
  }
  // The next query indexes the tree that follows.
  named_elements_.SetRoot(root_);
  return true;
}

void MarkupDocument::DropQueues() noexcept {
  state_.DropQueue();
  if (state_.GetScriptLoadQueue()->CancelAll() == STATUS_NO_MEMORY) state_.SetOutOfMemory();
  state_.GetScriptLoadQueue()->DeleteAll();
}

// Pairs with EnterBuilder. If a script in a parse (count 1) replaces the content, the parse of the
// new content raises the count to 2; its leaving brings 1 and deletes nothing, and the outer
// leaving brings 0 and deletes the old tree.
void MarkupDocument::LeaveBuilder() noexcept {
  if (--builder_runs_ == 0 && retired_) DeleteRetired();
}

void MarkupDocument::DeleteRetired() noexcept {
  MarkupNode* retired = retired_;
  retired_ = nullptr;
  // The builder went on in the old tree after it left (a script may keep
  // it): what it queued and recorded there goes.
  DropQueues();
  // Nor may the chain or the resume point keep one of its elements, nor
  // of those a script kept.
  auto outside = [this](const MarkupNode* element) {
    return element && !(root_ && root_->IsAncestorOf(element));
  };
  CascadeNode* current = state_.CurrentCascadeNode();
  if (current && outside(current->Element())) state_.SetCurrentCascadeNode(nullptr);
  for (CascadeNode* node = chain_.Next(); node; node = node->Next()) {
    if (outside(node->Element())) {
      // Nodes further down the chain belong to elements inside this one, so the first that lies
      // outside the current tree takes all the rest with it.
      node->Previous()->ClearFollowing();
      break;
    }
  }
  while (MarkupNode* child = retired->LastChildNode()) {
    if (child->DetachFromParent(Context(), nullptr)) {
      MarkupNode::DeleteSubtree(child);
    } else if (child->ParentNode()) {
      child->Detach();
    }
  }
  MarkupNode::DeleteSubtree(retired);
  named_elements_.SetRoot(root_);
  // The parse that ran in the old tree must not go on feeding page text into the new content. A
  // stop of the window keeps its own reason.
  if (stop_ == ParseStop::NONE) stop_ = ParseStop::CONTENT_REPLACED;
}

// Swaps the whole content for the given markup and brings it to the finished state in one call,
// with or without an earlier root. The root node is kept if there is one.
Status MarkupDocument::ReplaceContent(const uni_char* text, int32_t length) noexcept {
  // A negative length means text that ends with a zero, which is then counted; null text counts as
  // empty.
  if (length < 0) length = text ? static_cast<int32_t>(std::u16string_view(text).size()) : 0;
  StartIncrementalLayout(true);
  // The card goes with the tree it stands in.
  state_.SetCurrentCard(nullptr);
  if (root_) {
    if (!RemoveRootChildren()) return STATUS_NO_MEMORY;
  } else {
    root_ = MarkupNode::Create();
    if (!root_ || root_->Construct(&state_, 0, NODE_TYPE_ROOT, nullptr, NODE_ORIGIN_SOURCE,
                                   false) != STATUS_OK) {
      if (root_) MarkupNode::DeleteSubtree(root_);
      root_ = nullptr;
      state_.SetOutOfMemory();
      return STATUS_NO_MEMORY;
    }
    named_elements_.SetRoot(root_);
  }
  state_.SetDocumentElement(nullptr);
  state_.SetBodyElement(nullptr);
  state_.SetCurrentForm(nullptr);
  CascadeNode* node = chain_.PushChild(root_);
  if (!node || (layout_ && !layout_->ComputeStyle(&chain_, node, false))) {
    state_.SetOutOfMemory();
    return STATUS_NO_MEMORY;
  }
  state_.SetCurrentCascadeNode(node);
  const uni_char* position = text;
  // Empty text skips the parse, and Finish still supplies html, head and body.
  const int32_t result = length > 0 ? ParseText(&position, text + length, false) : 0;
  root_->SetState(MarkupNode::STATE_STRUCTURE_DIRTY, true);
  // Set before Finish, so that a LoadData in progress around this call does not finish the
  // document again.
  complete_ = true;
  Finish();
  const Status presented = SetUpPresentation();
  if (result == STATUS_NO_MEMORY.Value() || presented == STATUS_NO_MEMORY || state_.OutOfMemory())
    return STATUS_NO_MEMORY;
  return result < 0 ? Status{result} : STATUS_OK;
}

// Ends the load: layout catches up, the resume point and the queues go, open elements are closed,
// and missing html, head and body are made. The closing comes before the making, so elements from
// the page have ended first.
void MarkupDocument::Finish() noexcept {
  if (layout_state_ && layout_state_->WantsIncrementalLayout()) StartIncrementalLayout(true);
  state_.SetCurrentCascadeNode(nullptr);
  state_.DropQueue();
  state_.GetScriptLoadQueue()->OnParsingFinished();
  if (layout_state_) {
    layout_state_->MoveViewToResumeOffset();
    layout_state_->FinishCascadeAfterPass(layout_);
  }
  if (root_) {
    // Open elements end, innermost first.
    for (MarkupNode* node = root_->LastDescendantNode(); node && node != root_;
         node = node->ParentNode()) {
      if (!node->IsElement() || node->IsEmptyElement(&state_)) continue;
      // Implied body and html elements are ended even if already marked closed; other closed
      // elements are passed over.
      const bool implied_top =
          node->Origin() == NODE_ORIGIN_IMPLIED &&
          (IsHtmlElement(node, HTML_ELEMENT_BODY) || IsHtmlElement(node, HTML_ELEMENT_HTML));
      if (!node->IsClosed() || implied_top) state_.DocumentHooks().EndElement(node, nullptr);
    }
  }
  if (EnsureHtmlHeadBody() == STATUS_NO_MEMORY) state_.SetOutOfMemory();
  xml_.reset();
  state_.FreeComment();
}

Status MarkupDocument::EnsureHtmlHeadBody() noexcept {
  // A listener told of an element made here may replace the content: the
  // old tree stays until this returns, and nothing more is made in it.
  EnterBuilder();
  const Status status = MakeHtmlHeadBody();
  LeaveBuilder();
  return status;
}

// Makes what is missing and marks html, head and body closed. XML and frameset documents are left
// alone, as is a tree whose document element is not html.
Status MarkupDocument::MakeHtmlHeadBody() noexcept {
  if (!root_ || is_xml_ || state_.IsFramesetDocument()) return STATUS_OK;
  MarkupNode* html = state_.DocumentElement();
  if (!html) {
    html = AppendElement(root_, HTML_ELEMENT_HTML, NODE_ORIGIN_IMPLIED, nullptr);
    if (!html) return STATUS_NO_MEMORY;
    // The insertion may have run a listener that replaced the content. If html no longer stands
    // under the root, the work is over and counts as success.
    if (html->ParentNode() != root_) return STATUS_OK;
    state_.SetDocumentElement(html);
  }
  if (!IsHtmlElement(html, HTML_ELEMENT_HTML)) return STATUS_OK;
  html->SetClosed(true);
  MarkupNode* head = nullptr;
  MarkupNode* body = nullptr;
  for (MarkupNode* child = html->FirstChildNode(); child; child = child->NextSiblingNode()) {
    // Such nodes do not count as a head or body found, so an implied one is still made beside
    // them.
    if (child->Origin() >= NODE_ORIGIN_DEFERRED_EVENTS &&
        child->Origin() != NODE_ORIGIN_SYSTEM_LINK)
      continue;
    if (!head && IsHtmlElement(child, HTML_ELEMENT_HEAD)) head = child;
    // A frameset takes the place of the body, so none is made next to it.
    if (!body &&
        (IsHtmlElement(child, HTML_ELEMENT_BODY) || IsHtmlElement(child, HTML_ELEMENT_FRAMESET)))
      body = child;
  }
  // Built by hand because AppendElement would put the head behind an existing body. Linking it and
  // telling the document are therefore two steps.
  if (!head) {
    head = MarkupNode::Create();
    if (!head) return STATUS_NO_MEMORY;
    if (head->Construct(&state_, XML_NS_INDEX_HTML, HTML_ELEMENT_HEAD, nullptr, NODE_ORIGIN_IMPLIED,
                        false) != STATUS_OK) {
      MarkupNode::DeleteSubtree(head);
      return STATUS_NO_MEMORY;
    }
    if (body)
      head->InsertBefore(body);
    else
      head->AppendTo(html);
    if (head->InsertIntoDocument(Context(), false) != STATUS_OK) return STATUS_NO_MEMORY;
    if (html->ParentNode() != root_) return STATUS_OK;
  }
  head->SetClosed(true);
  if (!body) {
    body = AppendElement(html, HTML_ELEMENT_BODY, NODE_ORIGIN_IMPLIED, nullptr);
    if (!body) return STATUS_NO_MEMORY;
    if (html->ParentNode() != root_) return STATUS_OK;
    // The insertion may already have recorded a body, and that one stays.
    if (!state_.BodyElement()) state_.SetBodyElement(body);
  }
  body->SetClosed(true);
  return STATUS_OK;
}

// Ends XML reading and, if another root is given, moves that root's children in as the new
// content. Without one the present tree stays.
void MarkupDocument::StopXml(bool taking_over, MarkupNode* other_root) noexcept {
  if (!is_xml_ && xml_ && !taking_over) {
    int32_t consumed = 0;
    xml_->Parse(u"", 0, false, &consumed).Ignore();
  }
  xml_done_ = true;
  // The call can come from inside this very parser, so it is kept alive; LoadData deletes it
  // later.
  if (xml_) retired_xml_ = std::move(xml_);
  ReleaseReplacementHandler(taking_over);
  if (!other_root || !root_) return;
  RemoveRootChildren();
  root_->SetState(MarkupNode::STATE_STRUCTURE_DIRTY, true);
  state_.SetDocumentElement(nullptr);
  state_.SetBodyElement(nullptr);
  // Taking the first child each time keeps the order. It is detached before it is appended, so the
  // loop ends even when appending fails.
  while (MarkupNode* child = other_root->FirstChildNode()) {
    child->Detach();
    if (child->AppendTo(Context(), root_, true) != STATUS_OK) state_.SetOutOfMemory();
  }
}

// 2 stands for a frameset document, 1 for one with content, a ready root, XML or WML, and 0 for
// one that has nothing yet.
int32_t MarkupDocument::GetLoadState() const noexcept {
  if (state_.IsFramesetDocument()) return 2;
  return state_.HasContent() || IsRootReady() || is_xml_ || is_wml_ ? 1 : 0;
}

// If a separate counter is present, all counts are kept there and counts_ is not touched.
// Otherwise kinds outside 10 to 12 are ignored; kind 11 goes to slot 1.
void MarkupDocument::CountElement(int32_t kind) noexcept {
  if (ScriptElementCounts* counts = ScriptCounts()) return counts->CountElement(kind);
  if (const int32_t slot = CountSlot(kind); slot >= 0) ++counts_[slot];
}

// The count stops at zero, so a removal without a matching addition does no harm to later counts.
void MarkupDocument::UncountElement(int32_t kind) noexcept {
  if (ScriptElementCounts* counts = ScriptCounts()) return counts->UncountElement(kind);
  if (const int32_t slot = CountSlot(kind); slot >= 0 && counts_[slot] > 0) --counts_[slot];
}

// A kind that is not counted gives 0 and false, which tells it from a counted kind with no
// elements.
bool MarkupDocument::GetElementCount(int32_t kind, int32_t* out) const noexcept {
  if (ScriptElementCounts* counts = ScriptCounts()) return counts->GetElementCount(kind, out);
  const int32_t slot = CountSlot(kind);
  *out = slot >= 0 ? counts_[slot] : 0;
  return slot >= 0;
}

// ---------------------------------------------------------------------------
// Updates and layout

void MarkupDocument::RequestUpdate(bool force, bool defer) noexcept {
  // Waiting scripts hold back even a forced request.
  if (defer || state_.HasPendingScripts()) return;
  constexpr uint32_t NEEDS_LAYOUT =
      MarkupNode::STATE_BOX_DIRTY | MarkupNode::STATE_STRUCTURE_DIRTY | MarkupNode::STATE_BOX_TOLD;
  // Without force, a root already marked for layout or a load still in progress needs no request
  // of its own.
  if (!force && ((root_ && root_->HasState(NEEDS_LAYOUT)) || state_.CurrentCascadeNode())) return;
  update_requested_ = true;
}

Status MarkupDocument::RecomputeCascade() noexcept {
  CascadeNode* root_node = chain_.Next();
  if (!layout_state_ || !root_node || !root_node->Element()) return STATUS_OK;
  return layout_state_->RecomputeCascade(root_node);
}

void MarkupDocument::Reflow() noexcept {
  if (layout_state_) layout_state_->Reflow();
}

void MarkupDocument::ResetRootForRestyle() noexcept {
  if (!root_) return;
  // Without the state in the context the tree keeps its body and document
  // element: only boxes and what the page keeps of the nodes go.
  root_->ReleaseReferences(DocumentContext{this, nullptr}, true);
  // The marks make the next pass build styles and boxes anew for the whole tree.
  root_->SetState(MarkupNode::STATE_STRUCTURE_DIRTY | MarkupNode::STATE_STYLE_STALE, true);
}

int32_t MarkupDocument::GetRootWidthHint() noexcept {
  LayoutNode* box = root_ ? root_->GetLayoutBox() : nullptr;
  if (!box || !layout_state_) return 0;
  // Measuring starts from a fresh cascade node, so the document's own chain is not changed.
  CascadeNode initial;
  return layout_state_->GetPositionedWidthHint(box, &initial);
}

// Brings the resume point and the chain back in order around an element that is to leave the tree
// or be emptied. It finds the element by comparing addresses in the chain, so the caller deletes
// it afterwards.
void MarkupDocument::RepairAfterRemoval(MarkupNode* element, bool delete_node,
                                        bool keep_following) noexcept {
  if (state_.RestartIfAffected(element) == STATUS_NO_MEMORY) state_.SetOutOfMemory();
  CascadeNode* current = state_.CurrentCascadeNode();
  if (!current || !element) return;
  // The parse stands inside the element when its node comes before the
  // current one.
  CascadeNode* node = chain_.Next();
  // With root, html, body and p on the chain and p current, the search for body does not pass p,
  // so the parse stands inside body. Were html current, the search would pass it and the answer
  // would be no.
  bool inside = true;
  for (; node && node->Element() != element; node = node->Next())
    if (node == current) inside = false;
  if (!node) return;
  inside = inside && node != current;
  CascadeNode* reset_after = node;
  // An element that stays becomes the resume point itself, and just what lies below it is dropped.
  if (!delete_node) {
    if (inside && current->Element()) state_.SetCurrentCascadeNode(node);
  } else {
    // A deleted element cannot be resumed in, so parsing goes on in the one before it: in the
    // example, removing body makes html current and cuts the chain after html.
    if (node == current || (keep_following && inside))
      state_.SetCurrentCascadeNode(node->Previous());
    // Taking the node out of the chain and resetting it leave the same
    // chain: its nodes are reused, and all after the one before are reset.
    reset_after = node->Previous();
  }
  // The layout clears its part while the nodes are still linked; the chain is cut after that.
  if (layout_) layout_->ClearFollowing(reset_after);
  reset_after->ClearFollowing();
}

Status MarkupDocument::CreateLayoutState() noexcept {
  if (!page_) return STATUS_OK;
  // The names come from the preferences and the window, which may raise.
  const Status read = RecoveryFrame::Run([&] {
    // The page's default comes first and a forced encoding after it, so the forced one has the
    // last word.
    if (const char* name = page_->DefaultCharsetName()) state_.SetScriptFamily(name);
    const std::string_view window = page_->ForcedEncoding();
    if (!window.empty()) {
      // The view need not end with a zero, so it is copied to get a string that does.
      ByteString name;
      RETURN_IF_ERROR(name.Set(window.data(), static_cast<int32_t>(window.size())));
      state_.SetScriptFamily(name.CStr());
    }
    return STATUS_OK;
  });
  // Other failures to read the names are passed over, and the document goes on with the script
  // family it has.
  if (read == STATUS_NO_MEMORY) return read;
  if (const char* reader = page_->DecoderCharset()) return state_.SetCharacterSet(reader);
  return STATUS_OK;
}
