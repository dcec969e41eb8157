/*
 * Turns the tokens an XML reader sends into markup nodes, and puts them in a loading document, in
 * a detached tree for a target, or into a sink one by one. A start tag is resolved to a namespace
 * and a type, its attributes become a list of entries, a node is constructed from that list, and
 * Hand finds it a place. In a document the place is the state's current cascade node; in a
 * detached tree it is current_, somewhere under built_. The builder owns built_ until the end
 * token delivers it. With a target id, nothing is built until the element carrying that id starts.
 */
#include "core/doctree/xml/xml_tree_builder.h"

#include <algorithm>
#include <new>
#include <string_view>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/uni_cstring.h"
#include "core/doctree/document/link_records.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/names/markup_names.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/doctree/parse/builder/tree_builder.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/url/resource/content_codes.h"
#include "core/xml/xml_names.h"
#include "core/xml/xml_ns_registry.h"
#include "core/xml/xml_reader.h"
#include "core/xml/xml_scanner.h"
#include "core/xml/xml_token.h"

XmlBuildTarget::~XmlBuildTarget() = default;
XmlNodeSink::~XmlNodeSink() = default;

namespace {

using Result = XmlTokenSink::Result;

// A null pointer gives an empty view whatever the length says, so null and empty text compare
// equal.
std::u16string_view View(const uni_char* text, int32_t length) noexcept {
  return text ? std::u16string_view(text, static_cast<size_t>(length)) : std::u16string_view();
}

bool IsWord(const uni_char* text, int32_t length, std::u16string_view word) noexcept {
  return View(text, length) == word;
}

// The whole name in any case.
bool IsWordNoCase(const uni_char* text, int32_t length, const char* upper) noexcept {
  const size_t n = std::char_traits<char>::length(upper);
  // The lengths are compared first, so neither "RS" nor "RSSX" passes for "RSS".
  return text && static_cast<size_t>(length) == n && UniStrNCompareNoCase8(text, upper, n) == 0;
}

// Two spellings declare a namespace: xmlns:a="..." has the prefix xmlns and the local name a,
// while xmlns="..." has no prefix and the local name xmlns. A name such as a:xmlns is an ordinary
// attribute.
bool IsDeclaration(const XmlQName& name) noexcept {
  if (IsWord(name.prefix, name.prefix_length, u"xmlns")) return true;
  return name.prefix_length == 0 && IsWord(name.local, name.local_length, u"xmlns");
}

// Adds a closing zero that the length does not count. The result is null when memory runs out; the
// length must not be negative.
Own<uni_char[]> CopyOf(const uni_char* text, int32_t length) noexcept {
  Own<uni_char[]> copy = MakeOwnArray<uni_char>(static_cast<size_t>(length) + 1);
  if (!copy) return copy;
  std::copy(text, text + length, copy.get());
  copy[static_cast<size_t>(length)] = 0;
  return copy;
}

// Running out of memory keeps a result of its own; any other failure becomes a plain error.
Result FromStatus(Status status) noexcept {
  if (status == STATUS_OK) return XmlTokenSink::RESULT_CONTINUE;
  return status == STATUS_NO_MEMORY ? XmlTokenSink::RESULT_NO_MEMORY : XmlTokenSink::RESULT_ERROR;
}

// An xml-stylesheet pseudo-attribute and the code its node keeps it as.
struct PseudoAttribute {
  std::u16string_view name;
  int32_t code;
  // Goes into the entry's namespace_index; a value other than 0 also marks the entry as special.
  int32_t group;
};

// AddProcessingInstruction sizes its array from this table, so a new row needs no change there.
constexpr PseudoAttribute STYLESHEET_PSEUDO_ATTRIBUTES[] = {
    {u"href", HTML_ATTRIBUTE_HREF, 0},       {u"type", HTML_ATTRIBUTE_TYPE, 0},
    {u"title", HTML_ATTRIBUTE_TITLE, 0},     {u"media", HTML_ATTRIBUTE_MEDIA, 0},
    {u"charset", HTML_ATTRIBUTE_CHARSET, 0}, {u"alternate", ATTR_PRIVATE_ALTERNATE_STYLESHEET, ATTR_GROUP_MARKUP},
};

}  // namespace

// Without a target the nodes go into the document. The out pointer is cleared first, so it stays
// null on failure, and a half-made builder is freed on the way out.
Status XmlTreeBuilder::Make(Own<XmlTreeBuilder>* out, MarkupDocument* document, XmlBuildTarget* target,
                            const uni_char* id) noexcept {
  out->reset();
  Own<XmlTreeBuilder> builder(new (std::nothrow) XmlTreeBuilder(document));
  if (!builder) return STATUS_NO_MEMORY;
  if (target) RETURN_IF_ERROR(builder->SetTarget(target, id));
  *out = std::move(builder);
  return STATUS_OK;
}

Status XmlTreeBuilder::MakeWithNodeSink(Own<XmlTreeBuilder>* out, MarkupDocument* document,
                                        XmlNodeSink* sink) noexcept {
  out->reset();
  Own<XmlTreeBuilder> builder(new (std::nothrow) XmlTreeBuilder(document));
  if (!builder) return STATUS_NO_MEMORY;
  builder->sink_ = sink;
  *out = std::move(builder);
  return STATUS_OK;
}

XmlTreeBuilder::~XmlTreeBuilder() {
  // The tree is still here when the parse stopped before its end token: EndOfInput clears built_
  // before it delivers.
  if (built_) Drop(built_);
}

// A null id and an empty one differ. Null leaves id_given_ false, so the fragment of the URL may
// choose the element; an empty id counts as given but leaves target_id_ null, so the whole tree is
// built.
Status XmlTreeBuilder::SetTarget(XmlBuildTarget* target, const uni_char* id) noexcept {
  target_ = target;
  target_id_.reset();
  target_id_length_ = 0;
  id_given_ = id != nullptr;
  if (!id || !*id) return STATUS_OK;
  const auto length = static_cast<int32_t>(UniStrLen(id));
  target_id_ = CopyOf(id, length);
  if (!target_id_) return STATUS_NO_MEMORY;
  target_id_length_ = length;
  return STATUS_OK;
}

void XmlTreeBuilder::ResumeReader() noexcept {
  XmlReaderResume* resume = resume_;
  // Cleared before the call, so that a resume is used once and a call that comes back into the
  // builder finds none left over.
  resume_ = nullptr;
  if (resume) resume->Resume(XmlReaderResume::RESUME_CONTINUE);
}

MarkupDocState* XmlTreeBuilder::State() const noexcept { return document_ ? document_->State() : nullptr; }

// Null in sink mode, where the builder keeps no position, and in target mode before the first node
// is placed. In a document it is the element of the current cascade node, so whatever moves that
// node moves the insertion point as well.
MarkupNode* XmlTreeBuilder::InsertionParent() const noexcept {
  if (InSinkMode()) return nullptr;
  if (InTargetMode()) return current_;
  MarkupDocState* state = State();
  CascadeNode* entry = state ? state->CurrentCascadeNode() : nullptr;
  return entry ? entry->Element() : nullptr;
}

// Runs once, before the first token is dispatched, since the search for an id must be settled
// before any element is seen.
void XmlTreeBuilder::TakeFirstToken(XmlToken* token) noexcept {
  started_ = true;
  reader_ = token->Reader();
  if (!InTargetMode() || id_given_ || !reader_) return;
  // Without an id of its own the builder extracts what the URL points at.
  const std::u16string_view url = reader_->GetUrl().Text();
  const size_t hash = url.find(u'#');
  // A "#" at the very end names nothing: in "a.xml#" it stands at 5 and the size is 6, so the
  // whole document is built. "a.xml#b" has size 7 and gives the id "b".
  if (hash == std::u16string_view::npos || hash + 1 == url.size()) return;
  const std::u16string_view fragment = url.substr(hash + 1);
  target_id_ = CopyOf(fragment.data(), static_cast<int32_t>(fragment.size()));
  // Out of memory here builds the whole document rather than fail it.
  if (target_id_) target_id_length_ = static_cast<int32_t>(fragment.size());
}

XmlTokenSink::Result XmlTreeBuilder::HandleToken(XmlToken* token) {
  if (!started_) TakeFirstToken(token);
  const XmlTokenKind kind = token->Kind();
  // The end token passes both tests below, because EndOfInput must still deliver the tree or
  // report that the id was not found.
  if (InTargetMode() && kind != XML_TOKEN_END) {
    if (complete_) return RESULT_CONTINUE;
    // Only a tag with attributes can carry the id, so other tokens, end tags included, are skipped
    // until it turns up.
    if (Extracting() && !found_ && kind != XML_TOKEN_START_TAG && kind != XML_TOKEN_EMPTY_TAG)
      return RESULT_CONTINUE;
  }
  switch (kind) {
    case XML_TOKEN_PI:
      return AddProcessingInstruction(token);
    case XML_TOKEN_DOCTYPE:
      return AddDoctype(token);
    case XML_TOKEN_START_TAG:
      return StartElement(token);
    case XML_TOKEN_EMPTY_TAG: {
      const Result started = StartElement(token);
      if (started != RESULT_CONTINUE && started != RESULT_SUSPEND) return started;
      // Searching, the tag may not have been the one: nothing to end.
      if (InTargetMode() && Extracting() && !found_) return started;
      // An empty script element runs inside this call, so a suspend from it becomes the result of
      // the whole token. For an extracted element this call also completes the tree.
      const Result ended = EndElement();
      return ended != RESULT_CONTINUE ? ended : started;
    }
    case XML_TOKEN_END_TAG:
      return EndElement();
    case XML_TOKEN_COMMENT:
    case XML_TOKEN_CDATA:
    case XML_TOKEN_TEXT:
      return AddCharacterNode(token);
    case XML_TOKEN_END:
      return EndOfInput();
    default:
      return RESULT_CONTINUE;
  }
}

// A negative attribute index marks the whole token as the place of the error. A range that cannot
// be told is passed as null, and a token without a scanner yields just the error result.
XmlTokenSink::Result XmlTreeBuilder::Fail(XmlToken* token, int32_t code, int32_t attribute) noexcept {
  XmlRange range;
  const bool known = attribute >= 0 ? token->GetAttributeRange(&range, attribute) : token->GetRange(&range);
  if (XmlScanner* scanner = token->Scanner()) scanner->SetErrorRange(code, known ? &range : nullptr, nullptr);
  return RESULT_ERROR;
}

// Looks the URI up in the active registry and adds it if it is new. The result is written on
// failure alone, so callers set it to RESULT_CONTINUE first and test it afterwards; the returned
// index does not tell a failure from a name without a namespace.
int32_t XmlTreeBuilder::NamespaceIndexOf(XmlToken* token, const XmlQName& name, int32_t attribute,
                                         Result* result) noexcept {
  if (!name.uri || name.uri_length == 0) return XML_NS_INDEX_NONE;
  XmlNsRegistry* registry = MarkupModule::ActiveRegistry();
  if (!registry) return XML_NS_INDEX_NONE;
  bool refused = false;
  const int32_t index = registry->FindOrAdd(name.uri, name.uri_length, name.prefix, name.prefix_length, &refused);
  if (!refused) return index;
  // A refusal while there is still room can only be a lack of memory; at full capacity it is the
  // limit on namespaces, reported below as an error of the document.
  if (registry->GetCount() < registry->GetCapacity()) {
    *result = RESULT_NO_MEMORY;
    return XML_NS_INDEX_NONE;
  }
  // Taking the name out of its namespace would change what the page means.
  if (reader_)
    reader_->ReportErrorToConsole(1, XmlRange{}, u"Too many namespaces: the document's namespace cannot be kept.");
  *result = Fail(token, ERROR_NAMESPACE, attribute);
  return XML_NS_INDEX_NONE;
}

// Fills the list that Construct reads: the written name of an unknown element first, then the
// attributes in source order, then an empty entry. The array needs room for two entries more than
// there are attributes. The first entry points into written_name, which the caller must keep as
// long as the list; found is set on a match and otherwise left alone.
XmlTokenSink::Result XmlTreeBuilder::BuildEntries(XmlToken* token, TokenAttribute* entries,
                                                  uint32_t namespace_type, bool unknown,
                                                  Own<uni_char[]>* written_name, bool* found) {
  const XmlQName& name = token->Name();
  const bool wml_document = document_ && document_->IsWmlDocument();
  int32_t at = 0;
  if (unknown) {
    // "<:" and the name as written, as the lexer keeps an unknown name.
    const int32_t qualified = name.prefix_length > 0 ? name.prefix_length + 1 + name.local_length : name.local_length;
    *written_name = MakeOwnArray<uni_char>(static_cast<size_t>(qualified) + 3);
    if (!*written_name) return RESULT_NO_MEMORY;
    uni_char* out = written_name->get();
    *out++ = u'<';
    *out++ = u':';
    if (name.prefix_length > 0) {
      out = std::copy(name.prefix, name.prefix + name.prefix_length, out);
      *out++ = u':';
    }
    out = std::copy(name.local, name.local + name.local_length, out);
    *out = 0;
    TokenAttribute& entry = entries[at++];
    entry = TokenAttribute{};
    entry.code = ATTR_PRIVATE_ELEMENT_NAME;
    // In a special entry this field carries a group, not the index of a namespace.
    entry.namespace_index = ATTR_GROUP_MARKUP;
    entry.special = 1;
    entry.specified = 0;
    entry.value = written_name->get();
    entry.value_length = qualified + 2;
  }
  for (int32_t i = 0; i < token->AttributeCount(); ++i) {
    const XmlTokenAttribute* attribute = token->Attribute(i);
    const XmlQName& attribute_name = attribute->name;
    TokenAttribute& entry = entries[at++];
    entry = TokenAttribute{};
    int32_t attribute_index = 0;
    uint32_t lookup_type = namespace_type;
    // An attribute without a prefix keeps index 0 and is looked up by the type of its element's
    // namespace. Prefixed names and xmlns itself go by a namespace of their own.
    if (attribute_name.prefix_length > 0 || IsWord(attribute_name.local, attribute_name.local_length, u"xmlns")) {
      Result result = RESULT_CONTINUE;
      // Passing i lets an error point at this attribute instead of the whole tag.
      attribute_index = NamespaceIndexOf(token, attribute_name, i, &result);
      if (result != RESULT_CONTINUE) return result;
      XmlNsRegistry* registry = MarkupModule::ActiveRegistry();
      lookup_type = registry ? registry->GetType(attribute_index) : 0;
    }
    const std::u16string_view local = View(attribute_name.local, attribute_name.local_length);
    int32_t code = LookupAttributeCodeInNamespace(local, lookup_type, true);
    if (code == MARKUP_UNKNOWN_ATTRIBUTE && wml_document) {
      // A deck mixes WML and HTML attributes without namespaces.
      if (lookup_type == XML_NS_TYPE_HTML) {
        const int32_t wml = LookupAttributeCodeInNamespace(local, XML_NS_TYPE_WML, true);
        if (wml != MARKUP_UNKNOWN_ATTRIBUTE && wml != MARKUP_NO_ATTRIBUTE) {
          code = wml;
          // The index changes together with the code, so that the entry names the vocabulary in
          // which the attribute was found.
          attribute_index = XML_NS_INDEX_WML;
        }
      } else if (lookup_type == XML_NS_TYPE_WML) {
        const int32_t html = LookupAttributeCodeInNamespace(local, XML_NS_TYPE_HTML, true);
        if (html != MARKUP_UNKNOWN_ATTRIBUTE && html != MARKUP_NO_ATTRIBUTE) {
          code = html;
          attribute_index = 0;
        }
      }
    }
    // Either kind of miss keeps the attribute in the list as an unknown one; its written name goes
    // along in entry.name.
    if (code == MARKUP_NO_ATTRIBUTE) code = MARKUP_UNKNOWN_ATTRIBUTE;
    entry.code = code;
    entry.namespace_index = attribute_index;
    entry.id = (attribute->flags & XmlTokenAttribute::FLAG_ID) ? 1 : 0;
    entry.specified = (attribute->flags & XmlTokenAttribute::FLAG_SPECIFIED) ? 1 : 0;
    entry.value = attribute->value ? attribute->value : u"";
    entry.value_length = attribute->value ? attribute->value_length : 0;
    // A declaration keeps its prefix before the URI: none for the default.
    const bool default_declaration = IsDeclaration(attribute_name) && attribute_name.prefix_length == 0;
    entry.name = default_declaration ? u"" : attribute_name.local;
    entry.name_length = default_declaration ? 0 : attribute_name.local_length;
    // Matches an attribute the reader flagged as an ID, whatever its name, and compares the whole
    // value with case. An ordinary attribute that happens to be called id does not count.
    if (Extracting() && !found_ && entry.id && entry.value_length == target_id_length_ &&
        View(entry.value, entry.value_length) == View(target_id_.get(), target_id_length_))
      *found = true;
  }
  // Ends the list. At most one name entry and the attributes come before it, so this is the last
  // of the reserved slots at the latest.
  entries[at] = TokenAttribute{};
  return RESULT_CONTINUE;
}

XmlTokenSink::Result XmlTreeBuilder::StartElement(XmlToken* token) {
  const XmlQName& name = token->Name();
  // Checked before any entry is written; -1 makes the error cover the whole tag.
  if (token->AttributeCount() > MAX_ATTRIBUTES) return Fail(token, ERROR_INVALID_START_TAG, -1);
  Result result = RESULT_CONTINUE;
  int32_t index = NamespaceIndexOf(token, name, -1, &result);
  if (result != RESULT_CONTINUE) return result;
  bool wml_default = false;
  // Elements without a namespace take one from the kind of content, but just when building into a
  // document: a detached tree or a sink gets them without one.
  if (index == XML_NS_INDEX_NONE && InDocumentMode() && document_) {
    const int32_t kind = document_->LoadInfo().content_kind;
    if (kind == CONTENT_WML || document_->IsWmlDocument()) {
      index = XML_NS_INDEX_WML;
      // Remembers that WML was assumed and not written, which allows the second lookup as HTML
      // below. An element that names its namespace gets no such second chance.
      wml_default = true;
    } else if (kind == CONTENT_SVG) {
      index = XML_NS_INDEX_SVG;
    }
  }
  XmlNsRegistry* registry = MarkupModule::ActiveRegistry();
  uint32_t namespace_type = registry ? registry->GetType(index) : 0;
  const std::u16string_view local = View(name.local, name.local_length);
  int32_t type = LookupTagCodeInNamespace(local, namespace_type, true);
  // Lower results are raised to the unknown code, so one equality test is enough from here on.
  if (type < NODE_TYPE_UNKNOWN_ELEMENT) type = NODE_TYPE_UNKNOWN_ELEMENT;
  if (wml_default && type == NODE_TYPE_UNKNOWN_ELEMENT) {
    const int32_t html = LookupTagCodeInNamespace(local, XML_NS_TYPE_HTML, true);
    if (html > NODE_TYPE_UNKNOWN_ELEMENT) {
      index = XML_NS_INDEX_HTML;
      // Must change along with the index and the type, since BuildEntries looks up the attributes
      // without a prefix by this type.
      namespace_type = XML_NS_TYPE_HTML;
      type = html;
    }
  }

  // One slot more for the written name of an unknown element and one for the closing entry: 3
  // attributes need 5. The scratch array must likewise hold two more than SCRATCH_ATTRIBUTES.
  const int32_t needed = token->AttributeCount() + 2;
  Own<TokenAttribute[]> allocated;
  TokenAttribute* entries = scratch_;
  if (token->AttributeCount() > SCRATCH_ATTRIBUTES) {
    allocated = MakeOwnArray<TokenAttribute>(static_cast<size_t>(needed));
    if (!allocated) return RESULT_NO_MEMORY;
    entries = allocated.get();
  }
  // Declared out here because the entries point into it and Construct reads them further down.
  Own<uni_char[]> written_name;
  bool found = false;
  result = BuildEntries(token, entries, namespace_type, type == NODE_TYPE_UNKNOWN_ELEMENT, &written_name,
                        &found);
  if (result != RESULT_CONTINUE) return result;
  // Stays set for the rest of the parse: from here on tokens are built until the matching end tag
  // completes the tree.
  if (found) found_ = true;
  // Still searching: this element gets no node, and EndElement ignores its end tag for the same
  // reason.
  if (InTargetMode() && Extracting() && !found_) return RESULT_CONTINUE;

  MarkupNode* parent = InsertionParent();
  MarkupNode* element = MarkupNode::Create(&blocks_);
  if (!element) return RESULT_NO_MEMORY;
  Status constructed;
  {
    // The element's slots and name lie beside it, where walks read them.
    NodeBlocks::Scope beside(&parts_);
    constructed = element->Construct(State(), index, type, entries, NODE_ORIGIN_SOURCE, false);
  }
  if (constructed != STATUS_OK) {
    Drop(element);
    return RESULT_NO_MEMORY;
  }
  if (InSinkMode()) {
    // The sink gets the element already closed, before its children arrive. It learns the nesting
    // from its own EndElement calls, as no parent is set here.
    element->SetClosed(true);
    return FromStatus(sink_->AddNode(element));
  }
  result = Hand(element, parent);
  if (result != RESULT_CONTINUE) return result;
  if (InDocumentMode()) NoteFeed(element, parent);
  return RESULT_CONTINUE;
}

// Takes no token: it ends whichever element is open, without a look at the name in the end tag.
XmlTokenSink::Result XmlTreeBuilder::EndElement() {
  if (InSinkMode()) return FromStatus(sink_->EndElement());
  if (InTargetMode()) {
    if (Extracting() && !found_) return RESULT_CONTINUE;
    if (!current_) return RESULT_CONTINUE;
    current_->SetClosed(true);
    current_ = current_->ParentNode();
    // An extracted element has no parent, so its own end tag leads here. A whole tree falls back
    // to its root after the document element, so a comment that follows still finds a place.
    if (!current_) complete_ = true;
    return RESULT_CONTINUE;
  }
  return EndDocumentElement();
}

XmlTokenSink::Result XmlTreeBuilder::EndDocumentElement() {
  MarkupDocState* state = State();
  CascadeNode* entry = state ? state->CurrentCascadeNode() : nullptr;
  // Boxes layout wrapped around the element end with it.
  while (entry && entry->Element() && entry->Element()->Origin() == NODE_ORIGIN_LAYOUT && entry->Previous())
    entry = entry->Previous();
  MarkupNode* element = entry ? entry->Element() : nullptr;
  if (!element || !element->IsElement()) return RESULT_CONTINUE;
  // Set before the host and the hooks are called, so that they find the element closed.
  element->SetClosed(true);
  // A shortage noted earlier must not fail this end tag too; the test after the hooks reports only
  // one that came up during this call.
  const bool short_before = state->OutOfMemory();
  Result result = RESULT_CONTINUE;
  const uint32_t type = element->GetNamespaceType();
  const bool html_or_svg = type == XML_NS_TYPE_HTML || type == XML_NS_TYPE_SVG;
  TreeBuilderHost* host = state->BuilderHost();
  // The namespace decides along with the name: an element called style in some other vocabulary is
  // not reported to the host.
  if (host && html_or_svg && element->IsStyleElement()) host->OnStyleElementComplete(element);
  if (host && html_or_svg && element->IsScriptElement()) {
    if (state->RunScripts()) {
      const int32_t ran = host->RunScriptElement(element);
      if (ran == STATUS_NO_MEMORY.Value()) {
        state->SetOutOfMemory();
        return RESULT_NO_MEMORY;
      }
      // Held back until the end of the method. The hooks must still end the element and the
      // insertion point must move to its parent, because the parse resumes after this tag.
      if (ran == 3) result = RESULT_SUSPEND;
    } else {
      host->ScriptSkipped(element);
    }
  }
  if (ElementInsertionHooks* hooks = state->InsertionHooks()) hooks->EndElement(element, entry);
  if (!short_before && state->OutOfMemory()) return RESULT_NO_MEMORY;
  // Going back from the entry found above, not from the current one, leaves any layout boxes
  // behind together with the element.
  if (CascadeNode* parent = entry->Previous()) state->SetCurrentCascadeNode(parent);
  return result;
}

// Makes a comment node or a text node. Comments are constructed from an entry that holds their
// text; text and CDATA go through CreateTextNode, which is told whether it was CDATA and whether
// the document is WML.
XmlTokenSink::Result XmlTreeBuilder::AddCharacterNode(XmlToken* token) {
  if (InTargetMode() && Extracting() && !current_) return RESULT_CONTINUE;
  MarkupNode* parent = InsertionParent();
  // Text or a comment with no element to hold it is passed over without an error.
  if (InDocumentMode() && !parent) return RESULT_CONTINUE;
  MarkupDocState* state = State();
  MarkupNode* node = nullptr;
  if (token->Kind() == XML_TOKEN_COMMENT) {
    const Status made = RecoveryFrame::Run([&]() -> Status {
      // Starts as a failure, so that a node that could not be created is reported without a test
      // of its own.
      Status constructed = STATUS_NO_MEMORY;
      XmlUseTokenText(*token, [&](std::u16string_view text) {
        TokenAttribute entries[2];
        entries[0].code = HTML_ATTRIBUTE_CONTENT;
        entries[0].value = text.data();
        entries[0].value_length = static_cast<int32_t>(text.size());
        node = MarkupNode::Create(&blocks_);
        if (node)
          constructed =
              node->Construct(state, XML_NS_INDEX_HTML, NODE_TYPE_COMMENT, entries, NODE_ORIGIN_SOURCE, false);
      });
      return constructed;
    });
    if (made != STATUS_OK) {
      // The node is declared outside the callback so that one whose construction failed can still
      // be freed here.
      if (node) Drop(node);
      return RESULT_NO_MEMORY;
    }
  } else {
    const bool cdata = token->Kind() == XML_TOKEN_CDATA;
    const bool wml = InDocumentMode() && document_ && document_->IsWmlDocument();
    XmlTextPieceList pieces;
    // Text in one run is used as it lies and leaves the list of pieces empty, so the loop below
    // does nothing. Tokens without a scanner carry their text as data.
    const uni_char* whole = token->Scanner() ? token->GetTextIfContiguous() : token->Data();
    int32_t whole_length = token->Scanner() ? token->GetTextLength() : token->DataLength();
    if (!whole && token->Scanner()) {
      if (token->GetTextPieces(&pieces) != STATUS_OK) return RESULT_NO_MEMORY;
      whole_length = 0;
      if (pieces.Count() > 0) {
        whole = pieces.Get(0).text;
        whole_length = pieces.Get(0).length;
      }
    }
    node = MarkupNode::CreateTextNode(&blocks_, state, whole ? whole : u"",
                                      whole ? whole_length : 0, false, cdata, wml);
    if (!node) return RESULT_NO_MEMORY;
    // Begins at 1 because piece 0 made the node: of three pieces, 1 and 2 are added here.
    for (int32_t i = 1; i < pieces.Count(); ++i) {
      const XmlTextPieceList::Piece& piece = pieces.Get(i);
      if (node->SetText(state, piece.text, piece.length, false, cdata, wml) != STATUS_OK) {
        Drop(node);
        return RESULT_NO_MEMORY;
      }
    }
  }
  if (InSinkMode()) return FromStatus(sink_->AddNode(node));
  return Hand(node, parent);
}

XmlTokenSink::Result XmlTreeBuilder::AddDoctype(XmlToken* /*token*/) {
  if (!reader_) return RESULT_CONTINUE;
  const XmlDeclInfo& info = reader_->GetDeclInfo();
  if (InDocumentMode() && State()) {
    // The state gets a copy of its own, as the original belongs to the reader.
    Own<XmlDeclInfo> copy = MakeOwn<XmlDeclInfo>();
    if (!copy || copy->Copy(info) != STATUS_OK) return RESULT_NO_MEMORY;
    State()->SetDoctypeInfo(std::move(copy));
  }
  // An extracted element stands alone, so no doctype node is made for it.
  if (!info.HasDoctype() || Extracting()) return RESULT_CONTINUE;
  MarkupNode* node = nullptr;
  const Status made = MarkupNode::CreateDoctype(&node, State(), info);
  // Only a lack of memory stops the parse; after any other failure the tree goes on without a
  // doctype node.
  if (made != STATUS_OK) return made == STATUS_NO_MEMORY ? RESULT_NO_MEMORY : RESULT_CONTINUE;
  node->SetOrigin(NODE_ORIGIN_SOURCE);
  if (InSinkMode()) return FromStatus(sink_->AddNode(node));
  return Hand(node, InsertionParent());
}

XmlTokenSink::Result XmlTreeBuilder::AddProcessingInstruction(XmlToken* token) {
  const XmlQName& name = token->Name();
  // Three for the target, the content and the closing entry, plus six pseudo-attributes: nine at
  // most.
  TokenAttribute entries[3 + std::size(STYLESHEET_PSEUDO_ATTRIBUTES)];
  int32_t at = 0;
  entries[at].code = HTML_ATTRIBUTE_TARGET;
  entries[at].value = name.local ? name.local : u"";
  entries[at++].value_length = name.local ? name.local_length : 0;
  entries[at].code = HTML_ATTRIBUTE_CONTENT;
  entries[at].value = token->Data() ? token->Data() : u"";
  entries[at++].value_length = token->Data() ? token->DataLength() : 0;
  if (IsWord(name.local, name.local_length, u"xml-stylesheet")) {
    for (const PseudoAttribute& pseudo : STYLESHEET_PSEUDO_ATTRIBUTES) {
      const XmlTokenAttribute* found =
          token->FindAttribute(pseudo.name.data(), static_cast<int32_t>(pseudo.name.size()));
      // Absent ones leave no gap. With just href and type present they take slots 2 and 3, and the
      // closing entry goes into slot 4.
      if (!found) continue;
      TokenAttribute& entry = entries[at++];
      entry.code = pseudo.code;
      entry.namespace_index = pseudo.group;
      entry.special = pseudo.group != 0 ? 1 : 0;
      entry.value = found->value ? found->value : u"";
      entry.value_length = found->value ? found->value_length : 0;
    }
  }
  entries[at] = TokenAttribute{};
  MarkupNode* node = MarkupNode::Create(&blocks_);
  if (!node) return RESULT_NO_MEMORY;
  if (node->Construct(State(), XML_NS_INDEX_HTML, NODE_TYPE_PROCESSING_INSTRUCTION, entries, NODE_ORIGIN_SOURCE,
                      false) != STATUS_OK) {
    Drop(node);
    return RESULT_NO_MEMORY;
  }
  if (InSinkMode()) return FromStatus(sink_->AddNode(node));
  return Hand(node, InsertionParent());
}

// Only a target waits for the end; documents and sinks have had their nodes along the way.
XmlTokenSink::Result XmlTreeBuilder::EndOfInput() {
  if (!InTargetMode()) return RESULT_CONTINUE;
  if (Extracting() && !found_) return FromStatus(target_->NotFound());
  MarkupNode* tree = built_;
  // Let go before Deliver is called, so that the destructor does not drop a tree that has been
  // handed over. The pointer is null if the input gave no node at all.
  built_ = nullptr;
  current_ = nullptr;
  complete_ = true;
  return FromStatus(target_->Deliver(tree));
}

// Puts a node where the mode wants it. Running out of memory stops the parse, while any other
// failure to place a node lets it go on.
XmlTokenSink::Result XmlTreeBuilder::Hand(MarkupNode* node, MarkupNode* parent) {
  if (InSinkMode()) return FromStatus(sink_->AddNode(node));
  const Status placed = InTargetMode() ? PlaceInTarget(node, parent) : PlaceInDocument(node, parent);
  if (placed != STATUS_OK) {
    // The top of a detached tree has no parent either, which is why built_ is excepted.
    if (!node->ParentNode() && node != built_) Drop(node);
    return placed == STATUS_NO_MEMORY ? RESULT_NO_MEMORY : RESULT_CONTINUE;
  }
  // Refused everywhere: nothing holds it.
  if (!node->ParentNode() && node != built_) Drop(node);
  return RESULT_CONTINUE;
}

Status XmlTreeBuilder::PlaceInTarget(MarkupNode* node, MarkupNode* parent) noexcept {
  if (!current_) {
    if (Extracting()) {
      // Only an element can be the top of an extracted tree; anything else stays without a parent,
      // and Hand drops it.
      if (!node->IsElement()) return STATUS_OK;
      built_ = current_ = node;
      return STATUS_OK;
    }
    // The first node of a whole tree brings its root with it, so a comment ahead of the document
    // element has a place too.
    MarkupNode* root = MarkupNode::Create(&blocks_);
    if (!root) return STATUS_NO_MEMORY;
    if (root->Construct(State(), 0, NODE_TYPE_ROOT, nullptr, NODE_ORIGIN_SOURCE, false) != STATUS_OK) {
      MarkupNode::DeleteSubtree(root);
      return STATUS_NO_MEMORY;
    }
    built_ = current_ = root;
    parent = root;
  }
  node->TreeNode::AppendTo(parent ? parent : current_);
  // Text, comments and the like are leaves, so the insertion point stays where it was.
  if (node->IsElement()) current_ = node;
  return STATUS_OK;
}

// Inserts through the hooks, climbs while they refuse, then makes the element's own cascade entry
// the current one, so that its children go inside it.
Status XmlTreeBuilder::PlaceInDocument(MarkupNode* node, MarkupNode* parent) noexcept {
  MarkupDocState* state = State();
  ElementInsertionHooks* hooks = state ? state->InsertionHooks() : nullptr;
  CascadeNode* entry = state ? state->CurrentCascadeNode() : nullptr;
  if (!hooks || !entry || !parent) return STATUS_ERROR;
  const DocumentContext context{state->PageView(), state};
  int32_t inserted = hooks->InsertNode(parent, node, entry);
  while (inserted == INSERT_REFUSED_HERE) {
    // Not allowed here: tried again under the parent's parent.
    if (node->ParentNode() && !node->DetachFromParent(context, nullptr)) return STATUS_ERROR;
    entry->ClearFollowing();
    MarkupNode* up = parent->ParentNode();
    CascadeNode* up_entry = entry->Previous();
    // The top is reached and nobody took the node. This counts as success, and the missing parent
    // tells Hand to drop it.
    if (!up || !up_entry || !up_entry->Element()) return STATUS_OK;
    parent = up;
    entry = up_entry;
    // Parent and entry climb in step, and the state follows, so that later tokens go in at the
    // level reached here.
    state->SetCurrentCascadeNode(entry);
    inserted = hooks->InsertNode(parent, node, entry);
  }
  // Any negative value is treated as a lack of memory, and the state is marked accordingly.
  if (inserted == STATUS_NO_MEMORY.Value() || inserted < 0) {
    if (node->ParentNode()) node->DetachFromParent(context, nullptr);
    state->SetOutOfMemory();
    return STATUS_NO_MEMORY;
  }
  if (!node->IsElement() || !node->ParentNode()) return STATUS_OK;
  // The element's own entry, made by the insertion when it was styled; the
  // element to fill is a first-line wrapper it holds.
  MarkupNode* fill = node;
  if (MarkupNode* first = node->FirstChildNode(); first && first->GeneratedKind() == MarkupNode::GENERATED_FIRST_LINE)
    fill = first;
  CascadeNode* own = nullptr;
  // The node's own entry is kept as a fallback while the walk goes on to look for the wrapper's.
  // If the node comes first and its wrapper second, the wrapper wins; without a wrapper the first
  // match ends the walk.
  for (CascadeNode* walk = entry->Next(); walk && walk->Element(); walk = walk->Next()) {
    if (walk->Element() == fill || walk->Element() == node) {
      own = walk;
      if (walk->Element() == fill) break;
    }
  }
  if (!own) {
    // Without layout nothing was pushed: the element's entry follows its
    // parent's.
    own = entry->PushChild(node);
    if (!own) {
      // Taking the node out again leaves it without a parent, which lets Hand free it.
      node->DetachFromParent(context, nullptr);
      state->SetOutOfMemory();
      return STATUS_NO_MEMORY;
    }
  }
  state->SetCurrentCascadeNode(own);
  return STATUS_OK;
}

// Recognises feeds by their first elements. An Atom feed is known at once from its root and
// namespace, while RSS takes two steps: rss or RDF as the root sets XML_FEED_RSS_ROOT, and a
// channel element after that sets XML_FEED_FOUND.
void XmlTreeBuilder::NoteFeed(MarkupNode* element, MarkupNode* parent) noexcept {
  if (!document_ || !parent || !element->ParentNode()) return;
  const uni_char* local = element->GetTagName();
  const auto length = local ? static_cast<int32_t>(UniStrLen(local)) : 0;
  if (parent->Type() == NODE_TYPE_ROOT) {
    if (IsWordNoCase(local, length, "RSS") || IsWordNoCase(local, length, "RDF")) {
      document_->SetFeedState(XML_FEED_RSS_ROOT);
    } else if (IsWordNoCase(local, length, "FEED")) {
      const uint32_t type = element->GetNamespaceType();
      if (type == XML_NS_TYPE_ATOM03 || type == XML_NS_TYPE_ATOM) document_->SetFeedState(XML_FEED_FOUND);
    }
    return;
  }
  // The channel may stand under any element, not just directly under the root; what counts is that
  // the root was noted before.
  if (parent->IsElement() && document_->FeedState() == XML_FEED_RSS_ROOT && IsWordNoCase(local, length, "CHANNEL"))
    document_->SetFeedState(XML_FEED_FOUND);
}

// Frees a node the builder gives up, with everything under it. Null is allowed.
void XmlTreeBuilder::Drop(MarkupNode* node) noexcept {
  if (!node) return;
  // Both pointers are cleared before anything is released, since current_ may point somewhere
  // inside this tree.
  if (node == built_) built_ = current_ = nullptr;
  MarkupDocState* state = State();
  const DocumentContext context{state ? state->PageView() : nullptr, state};
  if (node->ParentNode()) node->DetachFromParent(context, nullptr);
  // A script may hold it: then the collector frees it.
  if (node->ReleaseReferences(context, false)) MarkupNode::DeleteSubtree(node);
}
