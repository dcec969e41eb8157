/*
 * Carries out the page-side effects of building the element tree: nodes and text go in, start tags
 * are checked, elements end and elements are removed. InsertText feeds InsertNode, which picks a
 * place, links the node, records it in the document state, runs HandleInserted for its type and
 * then StyleInserted for its style. EndElement does the work that must wait until an element's
 * children are known, and RemoveElement drops what the state and the host keep about an element.
 * Style sheet links take a path of their own: HandleStyleSheetLink records and requests them, and
 * StyleSheetLoaded or LoadStyleSheetFromCache brings them into use. The methods share state_,
 * while the host, layout, WML, SVG and environment pointers may be null and are tested before use.
 * Memory shortage is noted in state_, since many callers get no status.
 */
#include "core/doctree/document/element_hooks.h"

#include <algorithm>
#include <initializer_list>

#include "core/base/memory/own.h"
#include "core/base/strings/integer_text.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_string.h"
#include "core/doctree/attributes/attribute_urls.h"
#include "core/doctree/attributes/token_attribute.h"
#include "core/doctree/document/link_records.h"
#include "core/doctree/document/meta_elements.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/hooks/svg_manager.h"
#include "core/doctree/hooks/wml_window.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/parse/markup_lexer.h"
#include "core/doctree/scripts/script_queue.h"
#include "core/doctree/text/document_text.h"
#include "core/url/resource/url_handle.h"
#include "core/xml/xml_ns_registry.h"

ElementHooksHost::~ElementHooksHost() = default;
InsertionEnvironment::~InsertionEnvironment() = default;
WmlWindow::~WmlWindow() = default;
SvgManager::~SvgManager() = default;

// No type, or "text/css" in any case followed by nothing or a parameter.
bool IsCssType(const uni_char* type) noexcept {
  if (!type) return true;
  static constexpr char16_t CSS[] = u"text/css";
  // A short string ends the loop early, because its terminator differs from the expected letter.
  // So type[8] is read only after eight characters have matched: "Text/CSS; charset=x" passes,
  // "text/cs" fails at index 7 and "text/css2" fails at the last test.
  for (int32_t i = 0; i < 8; ++i) {
    uni_char c = type[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<uni_char>(c + 32);
    if (c != CSS[i]) return false;
  }
  return type[8] == 0 || type[8] == ';';
}

namespace {

bool IsHtml(const MarkupNode* node, int32_t type) noexcept {
  return node && node->IsType(type, XML_NS_TYPE_HTML);
}

bool IsOneOf(int32_t value, std::initializer_list<int32_t> values) noexcept {
  for (int32_t v : values)
    if (v == value) return true;
  return false;
}

// The number passes through intptr_t so that a negative one keeps its sign in the wider attribute
// value. SetControlForm relies on this for its -1, and InheritedSheetFlag shows the matching cast
// back to int32_t.
void SetPrivateNumber(MarkupNode* element, int32_t code, int32_t number) noexcept {
  element->SetAttribute(code, ATTR_NUMBER, static_cast<uintptr_t>(static_cast<intptr_t>(number)),
                        false, ATTR_GROUP_MARKUP, true, false, false, false, false);
}

// White space as a field value knows it.
bool IsValueSpace(uni_char c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Text under these elements is no content of the page.
bool HidesText(const MarkupDocState* state, const MarkupNode* parent) noexcept {
  // An SVG handler's text is its script.
  if (parent && parent->IsType(SVG_ELEMENT_HANDLER, XML_NS_TYPE_SVG)) return true;
  if (!parent || parent->GetNamespaceType() != XML_NS_TYPE_HTML) return false;
  switch (parent->Type()) {
    case HTML_ELEMENT_TITLE:
    case HTML_ELEMENT_STYLE:
    case HTML_ELEMENT_SCRIPT:
      return true;
    // This is the reverse of the test HandleInserted makes before it sets
    // ATTR_PRIVATE_SHOW_NOSCRIPT. The two must agree, or text would count as page content under a
    // noscript that is not shown, or the other way round.
    case HTML_ELEMENT_NOSCRIPT:
      return !(state->IsFramesetDocument() || !state->RunScripts() || state->ShowNoscript());
    default:
      return false;
  }
}

// Comments, instructions, declarations and the other nodes that are
// neither elements nor text.
constexpr int32_t LAST_NON_ELEMENT_TYPE = 253;

// The child of the ancestor on the way down to the node; null when the
// node is not below it.
MarkupNode* ChildToward(MarkupNode* ancestor, MarkupNode* node) noexcept {
  while (node && node->ParentNode() != ancestor) node = node->ParentNode();
  return node;
}

// Only nodes with source origin change. Implied and layout-made ones keep their origin, and
// IsProvisionalSubtree judges those by their children instead.
void MarkSubtreeProvisional(MarkupNode* node) noexcept {
  const TreeNode* end = node->NextAfterSubtree();
  for (TreeNode* walk = node; walk && walk != end; walk = walk->Next()) {
    MarkupNode* each = static_cast<MarkupNode*>(walk);
    if (each->Origin() == NODE_ORIGIN_SOURCE) each->SetOrigin(NODE_ORIGIN_DEFERRED_EVENTS);
  }
}

// The src the element keeps resolved against its base, empty without one;
// false when out of memory.
bool ResolvedSource(const MarkupNode* element, const MarkupDocState* state, UrlHandle* out) noexcept {
  *out = UrlHandle();
  if (!element->HasAttribute(HTML_ATTRIBUTE_SRC, XML_NS_INDEX_HTML, false)) return true;
  const UrlHandle* src = element->GetResolvedUrlAttribute(HTML_ATTRIBUTE_SRC, XML_NS_INDEX_HTML, false, state);
  // The attribute is known to be there, so a null result can only stand for a memory failure, not
  // for a missing src.
  if (!src) return false;
  *out = *src;
  return true;
}

}  // namespace

namespace {

// These elements neither show anything nor decide what a body holds. BodyContentKind passes over
// them as direct children, and HasVisibleContent passes over them with all that is below them, so
// the text of a script or title does not count.
bool IsOutsideBodyContent(const MarkupNode* node) noexcept {
  if (!node->IsElement() || node->GetNamespaceType() != XML_NS_TYPE_HTML) return false;
  return IsOneOf(node->Type(), {HTML_ELEMENT_META, HTML_ELEMENT_HEAD, HTML_ELEMENT_BASE, HTML_ELEMENT_TITLE,
                                HTML_ELEMENT_STYLE, HTML_ELEMENT_SCRIPT, HTML_ELEMENT_ISINDEX});
}

// Text counts once it has something other than white space. The listed elements show something
// even when empty; another element, such as a button, counts only through what is found inside it.
bool IsVisibleNode(const MarkupNode* node) noexcept {
  if (node->IsText()) return !node->IsWhitespaceOnly();
  return node->IsElement() && node->GetNamespaceType() == XML_NS_TYPE_HTML &&
         IsOneOf(node->Type(), {HTML_ELEMENT_HR, HTML_ELEMENT_IMG, HTML_ELEMENT_INPUT, HTML_ELEMENT_EMBED,
                                HTML_ELEMENT_SELECT, HTML_ELEMENT_KEYGEN, HTML_ELEMENT_TEXTAREA});
}

// Walked without recursion: a tree from scripts may be deeper than parsing
// makes it.
bool HasVisibleContent(const MarkupNode* node) noexcept {
  // The end is null when the subtree is the last in the tree, so the loop tests for null as well
  // as for the end.
  const TreeNode* end = node->NextAfterSubtree();
  for (const TreeNode* walk = node; walk && walk != end;) {
    const auto* each = static_cast<const MarkupNode*>(walk);
    // The starting node itself is not skipped here, as BodyContentKind has already sorted out such
    // children before it calls.
    if (each != node && IsOutsideBodyContent(each)) {
      walk = walk->NextAfterSubtree();
      continue;
    }
    if (IsVisibleNode(each)) return true;
    walk = walk->Next();
  }
  return false;
}

}  // namespace

// The first child that decides wins, in tree order. A paragraph with text followed by a frameset
// gives BODY_HOLDS_CONTENT, while the reverse order gives BODY_HOLDS_FRAMESET. A frameset is
// looked for only among the direct children, and an element without children gives
// BODY_HOLDS_NOTHING.
int32_t BodyContentKind(const MarkupNode* element) noexcept {
  for (const MarkupNode* child = element->FirstChildNode(); child; child = child->NextSiblingNode()) {
    if (IsOutsideBodyContent(child)) continue;
    if (IsHtml(child, HTML_ELEMENT_FRAMESET)) return BODY_HOLDS_FRAMESET;
    if (HasVisibleContent(child)) return BODY_HOLDS_CONTENT;
  }
  return BODY_HOLDS_NOTHING;
}

// A node parsed ahead of a waiting script settles the answer by its own mark. A generated node is
// provisional only if it has children and each of them is: an implied body holding one deferred
// paragraph is, but the same body with a script-inserted node beside the paragraph is not. The
// recursion goes down only through generated nodes.
bool IsProvisionalSubtree(const MarkupNode* node) noexcept {
  const int32_t origin = node->Origin();
  if (origin == NODE_ORIGIN_DEFERRED_EVENTS) return true;
  if (origin != NODE_ORIGIN_IMPLIED && origin != NODE_ORIGIN_LAYOUT &&
      origin != NODE_ORIGIN_IMPLIED_CAPTION)
    return false;
  // A generated container without children holds nothing provisional.
  const MarkupNode* child = node->FirstChildNode();
  if (!child) return false;
  for (; child; child = child->NextSiblingNode())
    if (!IsProvisionalSubtree(child)) return false;
  return true;
}

// The search includes the given node and runs on in tree order past its subtree to the end of the
// tree. To find the one after a hit, a caller has to start from the node that follows it.
MarkupNode* NextProvisionalNode(MarkupNode* node) noexcept {
  for (TreeNode* walk = node; walk; walk = walk->Next()) {
    MarkupNode* each = static_cast<MarkupNode*>(walk);
    if (each->Origin() == NODE_ORIGIN_DEFERRED_EVENTS) return each;
  }
  return nullptr;
}

namespace {

// The tree's changes from the hooks, with the page's side of attribute
// changes where the page has one.
DocumentContext HookContext(MarkupDocState* state) noexcept {
  DocumentContext context{state->PageView(), state};
  context.changes = context.page ? context.page->ElementChanges() : nullptr;
  return context;
}

}  // namespace

bool ElementHooks::Preference(int32_t which) const noexcept {
  TreeBuilderHost* host = state_->BuilderHost();
  return host && host->DisplayPreference(which);
}

// The order matters. The place is found before the node is linked, because it depends on the
// parent's current last children. The document element and the names are recorded before
// HandleInserted runs, and style comes last, since HandleInserted may end the parse. A negative
// result is a failure; -1 means a null parent or node.
int32_t ElementHooks::InsertNode(MarkupNode* parent, MarkupNode* node,
                                 CascadeNode* parent_cascade) {
  if (!parent || !node) return -1;
  const DocumentContext context = HookContext(state_);
  MarkupNode* before = InsertionPoint(parent);
  // Nodes parsed while scripts still wait are marked, so that InsertionPoint can later put the
  // output of those scripts in front of them. Nodes inserted while the queue runs are not marked,
  // nor are those of XML documents.
  if (!state_->IsQueueRunning() && state_->HasPendingScripts() && !state_->IsXmlDocument())
    MarkSubtreeProvisional(node);
  // A node that already has a parent stays where it is, but the steps below still run for it.
  if (!node->ParentNode()) {
    if (before) {
      node->InsertBefore(before);
      if (node->InsertIntoDocument(context, true) != STATUS_OK) return STATUS_NO_MEMORY.Value();
    } else if (node->AppendTo(context, parent, true) != STATUS_OK) {
      return STATUS_NO_MEMORY.Value();
    }
  }
  // While a replacement tree is built its first html, head and body stand
  // for the document's.
  state_->NoteReplacementElement(node);
  // A nested parse gets style only. It returns before the document element, the names, the forms
  // and the loads are touched, so its nodes leave the document's own records alone.
  if (state_->IsNestedParse()) {
    node->LayOutInsertedNode(state_, parent_cascade, layout_, false, false, false, false);
    return state_->OutOfMemory() ? STATUS_NO_MEMORY.Value() : INSERT_DONE;
  }
  const int32_t type = node->Type();
  // Types from NODE_TYPE_COMMENT up to and including 253 get no style; 254 and above are styled
  // again.
  const bool styled = type < NODE_TYPE_COMMENT || type > LAST_NON_ELEMENT_TYPE;
  const int32_t noted = NoteDocumentElement(parent, node);
  if (noted < 0) return noted;
  if (NamedElementIndex* index = state_->NamedElements()) {
    if (index->AddNames(node, false, false) == STATUS_NO_MEMORY) {
      state_->SetOutOfMemory();
      return STATUS_NO_MEMORY.Value();
    }
  }
  const int32_t handled = HandleInserted(parent, node);
  // Anything but INSERT_DONE ends the insertion before style is made. That covers memory failures
  // as well as INSERT_STOP, which HandleInserted returns when a meta element changes the charset.
  if (handled != INSERT_DONE) return handled;
  if (environment_ && node->GetFieldValue()) environment_->SetFormValueFlags(node);
  // HandleFrameset may just have asked for this stop, when a script writes a frameset that takes
  // over the page. Styling the node would then be work for a parse that is ending.
  if (state_->IsQueueRunning() && state_->IsStopRequested()) return INSERT_STOP;
  if (!styled) return INSERT_NO_CONTENT;
  return StyleInserted(parent, node, parent_cascade);
}

// Only an element directly under the root becomes the document element. A negative answer from the
// environment is passed up and ends the insertion in InsertNode; any other answer becomes 0.
int32_t ElementHooks::NoteDocumentElement(MarkupNode* parent, MarkupNode* node) noexcept {
  // A fragment outside the document has a root of its own.
  if (state_->IsDetachedFragment()) return 0;
  if (parent->Type() != NODE_TYPE_ROOT) {
    state_->TellWindowNotHandheld();
    return 0;
  }
  if (!node->IsElement()) return 0;
  state_->SetDocumentElement(node);
  if (node->IsType(SVG_ELEMENT_SVG, XML_NS_TYPE_SVG)) state_->SetAlmostStandards();
  if (!environment_) return 0;
  const int32_t told = environment_->DocumentElementChanged(node);
  if (told == STATUS_NO_MEMORY.Value()) state_->SetOutOfMemory();
  return told < 0 ? told : 0;
}

// There are two ways to style a node. With incremental layout or in a frameset document the node
// gets its style alone; otherwise the generated boxes between parent and node are styled first, so
// that the node inherits through them. In both, INSERT_NOT_NOW is no failure, and a node that is
// not an element gives INSERT_NO_CONTENT instead of INSERT_DONE.
int32_t ElementHooks::StyleInserted(MarkupNode* parent, MarkupNode* node, CascadeNode* parent_cascade) noexcept {
  if (state_->IncrementalLayout() || state_->IsFramesetDocument()) {
    // Its box comes with the next layout, from the structure mark.
    if (node->IsText() && node->ParentNode() != parent) return INSERT_NO_CONTENT;
    const int32_t styled = node->LayOutInsertedNode(state_, parent_cascade, layout_, true, false, false, false);
    if (styled == STATUS_NO_MEMORY.Value()) state_->SetOutOfMemory();
    if (styled < 0 && styled != INSERT_NOT_NOW) return styled;
    return node->IsElement() ? INSERT_DONE : INSERT_NO_CONTENT;
  }
  // Layout may have put the node inside generated boxes under the parent:
  // each gets its style first, outermost first.
  CascadeNode* cascade = parent_cascade;
  if (layout_) {
    // For parent > box1 > box2 > node, the steps are box1 and box2, and the loop ends when the
    // step is the node itself. A node directly under the parent takes no turn. When there are
    // boxes between, parent_cascade must not be null, because the loop reads its Next.
    for (MarkupNode* step = ChildToward(parent, node); step && step != node; step = ChildToward(step, node)) {
      if (step->LayOutInsertedNode(state_, cascade, layout_, false, false, false, false) < 0) {
        state_->SetOutOfMemory();
        return STATUS_NO_MEMORY.Value();
      }
      // A generated box without content lets its style go.
      if (!cascade->Next()) break;
      // The style just made for the box hangs after the current cascade entry, and the next box or
      // the node is styled against it.
      cascade = cascade->Next();
    }
  }
  int32_t result = node->LayOutInsertedNode(state_, cascade, layout_, true, false, false, true);
  if (result == INSERT_NOT_NOW) result = INSERT_DONE;
  if (result == INSERT_DONE && !node->IsElement()) result = INSERT_NO_CONTENT;
  return result;
}

// Returns the child to insert before, or null to append. InsertText and InsertNode both ask here,
// so that they agree on the place.
MarkupNode* ElementHooks::InsertionPoint(MarkupNode* parent) const noexcept {
  // Before a generated ::after node that ends the parent's children.
  MarkupNode* before = parent->LastChildNode();
  if (!before || before->GeneratedKind() != MarkupNode::GENERATED_AFTER) before = nullptr;
  if (state_->IsQueueRunning()) {
    // What the running script inserts goes before what was parsed after it.
    MarkupNode* sibling = before ? before->PrevSiblingNode() : parent->LastChildNode();
    // Walks back over the unbroken run of provisional siblings at the end. With children p, div
    // and text, where div and text were parsed ahead, the result is div, and the script's node
    // lands right after p. The walk stops at the first sibling that is not provisional.
    for (; sibling && IsProvisionalSubtree(sibling); sibling = sibling->PrevSiblingNode())
      before = sibling;
  }
  return before;
}

int32_t ElementHooks::InsertText(MarkupNode* parent, CascadeNode* parent_cascade, const uni_char* text,
                                 int32_t length, bool decode_references, bool cdata) {
  if (!parent || !text) return -1;
  MarkupNode* before = InsertionPoint(parent);
  // This is the node the new text will follow: the one in front of the insertion point, or the
  // last child when the text is appended.
  MarkupNode* previous = before ? before->PrevSiblingNode() : parent->LastChildNode();
  // The lambda captures nothing, so the hooks object travels as the void pointer passed beside it.
  // Text nodes handed to it take the same path through InsertNode as parsed elements.
  auto insert = [](void* inserter, MarkupNode* under, MarkupNode* node, CascadeNode* cascade) noexcept {
    return static_cast<ElementHooks*>(inserter)->InsertNode(under, node, cascade);
  };
  return InsertParsedText(state_, parent, previous, parent_cascade, text, length, decode_references, cdata, insert,
                          this);
}

// Asks the host about a src before its element exists, so the value comes raw from the token. It
// is copied because decoding works in place and needs a terminator. The result is false on a
// memory failure too, so a caller that cares must look at the state's memory flag.
bool ElementHooks::SuppressesSource(const TokenAttribute* attributes) noexcept {
  const uni_char* src;
  int32_t length;
  if (!host_ || !MarkupLexer::FindTokenAttribute(HTML_ATTRIBUTE_SRC, attributes, &src, &length)) return false;
  Own<uni_char[]> copy = MakeOwnArray<uni_char>(static_cast<size_t>(length) + 1);
  if (!copy) {
    state_->SetOutOfMemory();
    return false;
  }
  std::copy(src, src + length, copy.get());
  copy[static_cast<size_t>(length)] = 0;
  const int32_t decoded = DecodeCharacterReferencesZ(copy.get());
  Own<UrlHandle> url = ResolveAttributeUrl(copy.get(), decoded, &state_->GetBaseUrl(), state_, false);
  if (!url) {
    state_->SetOutOfMemory();
    return false;
  }
  // An empty address is not put to the host and suppresses nothing.
  return !url->IsEmpty() && host_->SuppressesSource(*url);
}

// Runs before the element is made. The result is 0 to go on or INSERT_REFUSED_HERE when the tag
// cannot open under this parent; a suppressed source is reported apart, through the out parameter,
// which is set on each call.
int32_t ElementHooks::CheckStartTag(MarkupNode* parent, int32_t element_type, const TokenAttribute* attributes,
                                    bool check_source, bool* suppressed) {
  *suppressed = false;
  switch (element_type) {
    case HTML_ELEMENT_IMG:
    case HTML_ELEMENT_INPUT:
    case HTML_ELEMENT_FRAME:
    case HTML_ELEMENT_EMBED:
    case HTML_ELEMENT_OBJECT:
    case HTML_ELEMENT_APPLET:
    case HTML_ELEMENT_SCRIPT:
    case HTML_ELEMENT_BGSOUND:
      if (check_source) *suppressed = SuppressesSource(attributes);
      break;
    case HTML_ELEMENT_BUTTON:
      // Buttons do not nest: the open one ends first.
      for (MarkupNode* up = parent; up; up = up->ParentNode())
        if (IsHtml(up, HTML_ELEMENT_BUTTON) && up->Origin() <= NODE_ORIGIN_SCRIPT) return INSERT_REFUSED_HERE;
      break;
    case HTML_ELEMENT_BASEFONT: {
      const uni_char* size;
      int32_t length;
      int32_t value = 0;
      // The size changes only when the attribute is there and parses as a number; otherwise the
      // earlier basefont size stays in force.
      if (MarkupLexer::FindTokenAttribute(HTML_ATTRIBUTE_SIZE, attributes, &size, &length) &&
          ParseDecimal(std::u16string_view(size, static_cast<size_t>(length)), &value))
        state_->SetBasefontSize(value);
      break;
    }
    default:
      break;
  }
  return 0;
}

// Brings the document state up to date for a node that is already linked. INSERT_DONE lets
// InsertNode go on to style the node; INSERT_STOP or a memory failure ends the insertion.
int32_t ElementHooks::HandleInserted(MarkupNode* parent, MarkupNode* node) noexcept {
  if (node->IsText() || node->Type() == NODE_TYPE_TEXT_GROUP) {
    // Once the page has visible text, HandleFrameset no longer turns it into a frameset document
    // during plain parsing. White space and hidden text must not set the flag, or a line break
    // before a frameset would be enough to block it.
    if (!HidesText(state_, parent) && !node->IsWhitespaceOnly()) state_->SetHasContent();
    return INSERT_DONE;
  }
  if (node->Type() == NODE_TYPE_PROCESSING_INSTRUCTION) {
    if (node->IsStyleSheetLink() && HandleStyleSheetLink(node) == STATUS_NO_MEMORY.Value()) {
      state_->SetOutOfMemory();
      return STATUS_NO_MEMORY.Value();
    }
    return INSERT_DONE;
  }
  if (!node->IsElement()) return INSERT_DONE;
  if (node->GetNamespaceType() != XML_NS_TYPE_HTML) return HandleForeignInserted(node);
  switch (node->Type()) {
    case HTML_ELEMENT_A:
      state_->SetInsideLink(true);
      break;
    case HTML_ELEMENT_LINK: {
      const int32_t linked = HandleStyleSheetLink(node);
      if (linked == STATUS_NO_MEMORY.Value()) {
        state_->SetOutOfMemory();
        return linked;
      }
      break;
    }
    case HTML_ELEMENT_META: {
      // HandleMetaElement shows a shortage only through the state's flag. Comparing the flag
      // before and after keeps an older shortage from being blamed on this element.
      const bool short_before = state_->OutOfMemory();
      const int32_t meta = HandleMetaElement(node, state_, parent, meta_host_);
      if (!short_before && state_->OutOfMemory()) return STATUS_NO_MEMORY.Value();
      if (meta == 0) {
        // Another charset: this parse ends, and the page is decoded again.
        if (meta_host_) meta_host_->DecodeStoredDataAgain();
        return INSERT_STOP;
      }
      break;
    }
    case HTML_ELEMENT_IMG:
      SetControlForm(node);
      return HandleImage(node);
    case HTML_ELEMENT_FORM:
      StartForm(node);
      if (host_) host_->FormDataInserted(node);
      break;
    case HTML_ELEMENT_DATALIST:
      if (host_) host_->FormDataInserted(node);
      break;
    case HTML_ELEMENT_BODY:
      // The first body wins. A later one is inserted but does not replace the recorded one, unless
      // RemoveElement has cleared it.
      if (!state_->BodyElement()) state_->SetBodyElement(node);
      // One implied while the parse runs ahead goes again if what implied it
      // never counts.
      if (node->Origin() == NODE_ORIGIN_IMPLIED) state_->NoteProvisionalBody(node, nullptr);
      if (CheckWmlEvents(node) < 0) return STATUS_NO_MEMORY.Value();
      break;
    case HTML_ELEMENT_BASE:
      if (host_) host_->SetBaseFromElement(node);
      break;
    case HTML_ELEMENT_HTML:
      if (!state_->DocumentElement()) state_->SetDocumentElement(node);
      if (CheckWmlEvents(node) < 0) return STATUS_NO_MEMORY.Value();
      break;
    case HTML_ELEMENT_OPTION:
      if (HasWmlContext() && node->HasAttribute(WML_ATTRIBUTE_ONPICK, XML_NS_INDEX_WML, false) &&
          RegisterWmlEvents(node) < 0)
        return STATUS_NO_MEMORY.Value();
      break;
    case HTML_ELEMENT_INPUT:
      if (node->GetInputType() == INPUT_TYPE_RADIO_BUTTON && host_) {
        // A closed form is still the current form, so it is turned into null here: a radio button
        // after the form's end joins its group without a form.
        MarkupNode* form = state_->CurrentFormClosed() ? nullptr : state_->CurrentForm();
        if (host_->JoinRadioGroup(node, form) == STATUS_NO_MEMORY.Value()) {
          state_->SetOutOfMemory();
          return STATUS_NO_MEMORY.Value();
        }
      }
      // An input also needs what a button needs: a tidied value, a number and its form.
      [[fallthrough]];
    case HTML_ELEMENT_BUTTON:
      NormalizeValueWhitespace(node);
      NumberControl(node);
      SetControlForm(node);
      break;
    case HTML_ELEMENT_SELECT:
      if (host_) host_->FormDataInserted(node);
      NumberControl(node);
      SetControlForm(node);
      break;
    case HTML_ELEMENT_KEYGEN:
    case HTML_ELEMENT_TEXTAREA:
      NumberControl(node);
      SetControlForm(node);
      break;
    case HTML_ELEMENT_EMBED:
    case HTML_ELEMENT_LABEL:
    case HTML_ELEMENT_OBJECT:
    case HTML_ELEMENT_LEGEND:
    case HTML_ELEMENT_OUTPUT:
    case HTML_ELEMENT_FIELDSET:
      SetControlForm(node);
      break;
    case HTML_ELEMENT_IFRAME: {
      // No frame is made in a frameset document, without a host that shows frames, or for an
      // element outside the document.
      if (state_->IsFramesetDocument() || !host_ || !host_->CanShowFrames() || !node->IsInDocument()) break;
      UrlHandle src;
      if (!ResolvedSource(node, state_, &src)) {
        state_->SetOutOfMemory();
        return STATUS_NO_MEMORY.Value();
      }
      if (host_->AcceptsFrameSource(node, src)) {
        const auto width = static_cast<int32_t>(node->GetAttribute(
            HTML_ATTRIBUTE_WIDTH, ATTR_NUMBER, IFRAME_DEFAULT_WIDTH, XML_NS_INDEX_HTML, false));
        const auto height = static_cast<int32_t>(node->GetAttribute(
            HTML_ATTRIBUTE_HEIGHT, ATTR_NUMBER, IFRAME_DEFAULT_HEIGHT, XML_NS_INDEX_HTML, false));
        if (host_->AddInlineFrame(node, width, height) == STATUS_NO_MEMORY.Value()) {
          state_->SetOutOfMemory();
          return STATUS_NO_MEMORY.Value();
        }
        // An accepted inline frame counts as content just as text does, so a frameset that follows
        // can no longer take over the page.
        state_->SetHasContent();
      }
      break;
    }
    case HTML_ELEMENT_ISINDEX:
      if (ExpandIsindex(node) == STATUS_NO_MEMORY.Value()) return STATUS_NO_MEMORY.Value();
      break;
    case HTML_ELEMENT_BGSOUND:
      if (SetBackgroundSound(node) == STATUS_NO_MEMORY.Value()) {
        state_->SetOutOfMemory();
        return STATUS_NO_MEMORY.Value();
      }
      break;
    case HTML_ELEMENT_FRAMESET:
      // The frameset decision comes before the frame is attached, so that the host sees the
      // document already in its new kind.
      HandleFrameset(parent, node);
      [[fallthrough]];
    case HTML_ELEMENT_FRAME:
      if (AttachFrame(node) == STATUS_NO_MEMORY.Value()) {
        state_->SetOutOfMemory();
        return STATUS_NO_MEMORY.Value();
      }
      break;
    case HTML_ELEMENT_NOSCRIPT:
      if (state_->IsFramesetDocument() || !state_->RunScripts() || state_->ShowNoscript())
        SetPrivateNumber(node, ATTR_PRIVATE_SHOW_NOSCRIPT, 1);
      break;
    default:
      break;
  }
  // Reached by HTML elements whose case leaves the switch by a break; cases that return do not
  // come here.
  if (node->HasAttribute(HTML_ATTRIBUTE_ACCESSKEY, XML_NS_INDEX_HTML, false)) {
    TextBuffer buffer;
    const uni_char* key =
        node->GetAttributeAsString(HTML_ATTRIBUTE_ACCESSKEY, XML_NS_INDEX_HTML, false, false, &buffer);
    if (key && state_->RegisterAccessKey(key, node) == STATUS_NO_MEMORY) return STATUS_NO_MEMORY.Value();
  }
  return INSERT_DONE;
}

bool ElementHooks::HasWmlContext() const noexcept { return wml_ && wml_->HasWmlContext(); }

// Only a memory failure is reported. Without a WML window, or after another kind of failure, the
// result is 0 and the insertion goes on.
int32_t ElementHooks::RegisterWmlEvents(MarkupNode* element) noexcept {
  if (!wml_ || wml_->RegisterEvents(element) != STATUS_NO_MEMORY) return 0;
  state_->SetOutOfMemory();
  return STATUS_NO_MEMORY.Value();
}

// One registration covers the element, so the loop returns at the first event attribute it finds:
// an element with both ontimer and onenterforward is registered once.
int32_t ElementHooks::CheckWmlEvents(MarkupNode* element) noexcept {
  if (!HasWmlContext()) return 0;
  for (const int32_t code : {WML_ATTRIBUTE_ONTIMER, WML_ATTRIBUTE_ONENTERFORWARD, WML_ATTRIBUTE_ONENTERBACKWARD})
    if (element->HasAttribute(code, XML_NS_INDEX_WML, false)) return RegisterWmlEvents(element);
  return 0;
}

int32_t ElementHooks::HandleForeignInserted(MarkupNode* element) noexcept {
  switch (element->GetNamespaceType()) {
    case XML_NS_TYPE_WML:
      return RegisterWmlEvents(element) < 0 ? STATUS_NO_MEMORY.Value() : INSERT_DONE;
    case XML_NS_TYPE_SVG:
      if (svg_ && svg_->ElementInserted(element) == STATUS_NO_MEMORY) {
        state_->SetOutOfMemory();
        return STATUS_NO_MEMORY.Value();
      }
      return INSERT_DONE;
    default:
      return INSERT_DONE;
  }
}

void ElementHooks::EndForeignElement(MarkupNode* element) noexcept {
  if (element->IsType(WML_ELEMENT_CARD, XML_NS_TYPE_WML)) {
    // A card ends: the next one starts afresh, and its title is the page's.
    if (wml_) wml_->ClearStateFlags(WML_STATE_IN_SHOWN_CARD | WML_STATE_NEW_CARD);
    if (host_) host_->TitleChanged();
  } else if (element->IsType(WML_ELEMENT_ANCHOR, XML_NS_TYPE_WML)) {
    if (layout_) layout_->ApplyPseudoClassState(element);
  } else if (element->GetNamespaceType() == XML_NS_TYPE_SVG && svg_) {
    // The end of an element has no status to return, so the shortage is left in the state's flag.
    if (svg_->ElementComplete(element) == STATUS_NO_MEMORY) state_->SetOutOfMemory();
  }
}

// An image's load is started here only if a handler for load or error is waiting for its outcome
// and there is no data attribute. Other images leave at once with INSERT_DONE.
int32_t ElementHooks::HandleImage(MarkupNode* img) noexcept {
  const bool wants_events = img->HasAttribute(HTML_ATTRIBUTE_ONLOAD, XML_NS_INDEX_HTML, false) ||
                            img->HasAttribute(HTML_ATTRIBUTE_ONERROR, XML_NS_INDEX_HTML, false);
  if (!wants_events || img->HasAttribute(HTML_ATTRIBUTE_DATA, XML_NS_INDEX_HTML, false))
    return INSERT_DONE;
  // Without image loading the load counts as failed.
  int32_t started = -1;
  if (host_ && host_->LoadsImages()) {
    UrlHandle src;
    // A src that cannot be resolved for lack of memory takes the memory path below, not the path
    // of a load that failed to start.
    started = ResolvedSource(img, state_, &src) ? host_->LoadInlineImage(img, src) : STATUS_NO_MEMORY.Value();
  }
  if (started == STATUS_NO_MEMORY.Value()) {
    state_->SetOutOfMemory();
    return started;
  }
  // When the load did not start, the event is first offered for deferral, as the image may itself
  // be provisional. The host sends it now only if it was not deferred.
  if (started < 0 && !DeferProvisionalEvent(img, EVENT_TYPE_LOAD) && host_) {
    if (host_->SendEvent(img, EVENT_TYPE_LOAD) == STATUS_NO_MEMORY.Value()) {
      state_->SetOutOfMemory();
      return STATUS_NO_MEMORY.Value();
    }
  }
  return INSERT_DONE;
}

// Decides whether the page becomes a frameset document. While a script runs, the frameset takes
// over if there is no body or only a provisional one, and the parse is asked to stop there. During
// plain parsing the page must have no content yet and frames must be allowed by preference.
void ElementHooks::HandleFrameset(MarkupNode* parent, MarkupNode* frameset) noexcept {
  if (state_->IsQueueRunning()) {
    MarkupNode* body = state_->BodyElement();
    if (!body || IsProvisionalSubtree(body)) {
      state_->SetFramesetDocument(true);
      state_->RequestStop(frameset);
    }
  } else if (!state_->HasContent() && Preference(DISPLAY_FRAMES)) {
    // An implied body does not stand in the way, since the page did not write it; a body of
    // another origin does. A frameset inside another frameset leaves the decision to the outer
    // one.
    const bool under_source_body =
        IsHtml(parent, HTML_ELEMENT_BODY) && parent->Origin() != NODE_ORIGIN_IMPLIED;
    if (!under_source_body && !IsHtml(parent, HTML_ELEMENT_FRAMESET))
      state_->SetFramesetDocument(true);
  }
  // The tree builder asks the body for where content goes; a frameset
  // document's frameset stands for it.
  if (!state_->BodyElement()) state_->SetBodyElement(frameset);
}

void ElementHooks::EndObject(MarkupNode* object, CascadeNode* cascade) noexcept {
  // An object that already has a box needs no new one. Only a placeholder is told that the content
  // is now complete.
  if (LayoutNode* box = object->GetLayoutBox()) {
    if (box->IsPlaceholder()) box->NotifyContentChanged(nullptr);
    return;
  }
  // With incremental layout the box is left to layout. Without a cascade or a layout there is
  // nothing to build it from, so the element is only marked dirty.
  if (state_->IncrementalLayout()) return;
  if (!cascade || !layout_) {
    object->MarkBoxDirty(state_->PageView(), false, false);
    return;
  }
  // Its box is made now, with the object seen as closed.
  const bool was_closed = object->IsClosed();
  object->SetClosed(true);
  if (layout_->CreateLayoutBox(cascade) == STATUS_NO_MEMORY.Value()) state_->SetOutOfMemory();
  // The flag is put back, because EndObject borrows the closed state only while the box is made.
  object->SetClosed(was_closed);
}

// Does what depends on an element's content, so it must run after the children are in the tree. It
// returns nothing; a memory failure shows only in the state's flag.
void ElementHooks::EndElement(MarkupNode* element, CascadeNode* cascade) {
  if (element->HasState(MarkupNode::STATE_PSEUDO_CHANGES_PENDING) && layout_)
    layout_->ApplyPseudoClassState(element);
  if (element->GetNamespaceType() != XML_NS_TYPE_HTML) return EndForeignElement(element);
  switch (element->Type()) {
    case HTML_ELEMENT_A:
      state_->SetInsideLink(false);
      // Its key's label may be the link's text, parsed only now.
      if (state_->ComputeAccessKeyLabels(element) == STATUS_NO_MEMORY) state_->SetOutOfMemory();
      break;
    case HTML_ELEMENT_FORM:
      // The form is marked closed but stays the current form. Controls that follow no longer
      // belong to it, while StartForm can still write the control count on it when the next form
      // begins. The end of a form that is not the current one changes nothing.
      if (element == state_->CurrentForm()) state_->SetCurrentFormClosed(true);
      break;
    case HTML_ELEMENT_TITLE:
      // The host hears of a title element only once from these hooks; the end of a second title is
      // passed over.
      if (!title_told_ && host_) {
        title_told_ = true;
        host_->TitleChanged();
      }
      break;
    case HTML_ELEMENT_OBJECT:
      EndObject(element, cascade);
      break;
    case HTML_ELEMENT_APPLET:
      if (LayoutNode* box = element->GetLayoutBox()) box->NotifyContentChanged(nullptr);
      break;
    case HTML_ELEMENT_SELECT:
      // A deck's select takes its selection from its variables, then keeps
      // them.
      if (HasWmlContext() && (wml_->InitSelect(element) == STATUS_NO_MEMORY ||
                              wml_->StoreSelectValues(element, true) == STATUS_NO_MEMORY))
        state_->SetOutOfMemory();
      [[fallthrough]];
    case HTML_ELEMENT_DATALIST:
      if (host_) host_->OptionsComplete(element);
      break;
    case HTML_ELEMENT_TEXTAREA:
      // The textarea's value is set first, so that the pseudo-class update after it sees the new
      // value.
      if (TreeBuilderHost* builder = state_->BuilderHost()) builder->InitTextareaValue(element);
      UpdateFollowingPseudoClasses(element);
      break;
    case HTML_ELEMENT_BODY:
      // Only the recorded body, or the one of a replacement tree, sets the defaults. An extra body
      // in the markup has no effect on them.
      if (element == state_->BodyElement() || element == state_->ReplacementBody())
        TakeBodyDefaults(element);
      break;
    case HTML_ELEMENT_HTML:
      if (element == state_->GetDocumentElement()) TakeBodyDefaults(element);
      break;
    default:
      break;
  }
}

void ElementHooks::TakeBodyDefaults(MarkupNode* element) noexcept {
  if (!state_->HasStyleSource()) return;
  if (state_->ComputeBodyDefaults(element) == STATUS_NO_MEMORY.Value()) state_->SetOutOfMemory();
}

// The expansion reports no status, so a shortage is detected by the state's flag turning on during
// the call.
int32_t ElementHooks::ExpandIsindex(MarkupNode* isindex) noexcept {
  TextBuffer buffer;
  const uni_char* prompt =
      isindex->GetAttributeAsString(HTML_ATTRIBUTE_PROMPT, XML_NS_INDEX_HTML, false, false, &buffer);
  const bool short_before = state_->OutOfMemory();
  isindex->ExpandIsindex(state_, prompt);
  return !short_before && state_->OutOfMemory() ? STATUS_NO_MEMORY.Value() : 0;
}

void ElementHooks::UpdateFollowingPseudoClasses(MarkupNode* textarea) noexcept {
  if (!layout_) return;
  // Its default text may change what the form's other controls match.
  for (TreeNode* walk = textarea->NextAfterSubtree(); walk; walk = walk->Next()) {
    auto* each = static_cast<MarkupNode*>(walk);
    if (each->IsElement()) layout_->ApplyPseudoClassState(each);
  }
}

// The host fills the reference when it takes the frame; an empty reference means there is nothing
// to keep, and the result is 0.
int32_t ElementHooks::AttachFrame(MarkupNode* frame) noexcept {
  if (!host_) return 0;
  Own<AttrValueObject> reference;
  if (host_->TakeFrameElement(frame, &reference) == STATUS_NO_MEMORY.Value()) return STATUS_NO_MEMORY.Value();
  if (!reference) return 0;
  // Without the slot the reference goes, and with it the frame node's hold
  // on the element.
  if (frame->SetAttribute(ATTR_PRIVATE_FRAME_REFERENCE, ATTR_VALUE_OBJECT, reinterpret_cast<uintptr_t>(reference.get()),
                          true, ATTR_GROUP_MARKUP, true, false, false, false, false) < 0)
    return STATUS_NO_MEMORY.Value();
  (void)reference.release();
  return 0;
}

// Only the first bgsound is used; a later one finds the slot taken and returns 0. The element is
// recorded even if the host then plays nothing, so it still keeps later ones out until
// RemoveElement clears the slot.
int32_t ElementHooks::SetBackgroundSound(MarkupNode* bgsound) noexcept {
  if (state_->BackgroundSound()) return 0;
  state_->SetBackgroundSoundElement(bgsound);
  bgsound->SetHasDocumentReferences(true);
  if (!host_ || host_->GetStyleSheetWindow().document_mode != 1 || !host_->PlaysBackgroundSound()) return 0;
  if (!bgsound->HasAttribute(HTML_ATTRIBUTE_SRC, XML_NS_INDEX_HTML, false)) return 0;
  const UrlHandle* url = bgsound->GetResolvedUrlAttribute(HTML_ATTRIBUTE_SRC, XML_NS_INDEX_HTML, false, state_);
  if (!url) return STATUS_NO_MEMORY.Value();
  if (url->IsEmpty()) return 0;
  return host_->LoadInlineResource(bgsound, *url, INLINE_KIND_BACKGROUND_SOUND) == STATUS_NO_MEMORY.Value()
             ? STATUS_NO_MEMORY.Value()
             : 0;
}

// Opens a new form unless one is still open; a nested form therefore gets no number and does not
// become current. If form 1 has closed with 3 counted controls, starting the next form writes 3 on
// form 1, sets the count back to 0 and gives the new form number 2. Forms made by layout are
// ignored.
void ElementHooks::StartForm(MarkupNode* form) noexcept {
  if (form->Origin() == NODE_ORIGIN_LAYOUT) return;
  MarkupNode* current = state_->CurrentForm();
  if (current && state_->FormControlCount() > 0)
    SetPrivateNumber(current, ATTR_PRIVATE_FORM_CONTROLS, state_->FormControlCount());
  if (current && !state_->CurrentFormClosed()) return;
  state_->SetCurrentFormClosed(false);
  state_->SetFormControlCount(0);
  state_->SetLastFormNumber(state_->LastFormNumber() + 1);
  SetPrivateNumber(form, ATTR_PRIVATE_FORM_NUMBER, state_->LastFormNumber());
  SetCurrentForm(form);
}

// Numbers start at 1, since the count goes up before it is stored. The attribute is the one that
// holds a form's own number: on a form it tells which form it is, on a control its place in the
// count.
void ElementHooks::NumberControl(MarkupNode* control) noexcept {
  state_->SetFormControlCount(state_->FormControlCount() + 1);
  SetPrivateNumber(control, ATTR_PRIVATE_FORM_NUMBER, state_->FormControlCount());
}

// Stores the number of the form that owns the control, or -1 for none. Controls inserted by script
// get -1 even inside an open form, as the current form follows the parse and not the script's
// place in the tree.
void ElementHooks::SetControlForm(MarkupNode* control) noexcept {
  const bool none = control->Origin() == NODE_ORIGIN_SCRIPT || !state_->CurrentForm() ||
                    state_->CurrentFormClosed();
  SetPrivateNumber(control, ATTR_PRIVATE_CONTROL_FORM, none ? -1 : state_->LastFormNumber());
}

// The mark goes on elements the document state points to. The background sound and the elements of
// link records get it as well.
void ElementHooks::SetCurrentForm(MarkupNode* form) noexcept {
  state_->SetCurrentForm(form);
  if (form) form->SetHasDocumentReferences(true);
}

// Rewrites the value in place, for the listed input types only. The result is never longer than
// the original, so writing cannot overtake reading.
void ElementHooks::NormalizeValueWhitespace(MarkupNode* input) noexcept {
  const int32_t type = input->GetInputType();
  if (!(IsOneOf(type, {1, 4, 5, 9, 10}) || (type >= 12 && type <= 25))) return;
  auto* value = reinterpret_cast<uni_char*>(
      input->GetAttribute(HTML_ATTRIBUTE_VALUE, ATTR_STRING, 0, XML_NS_INDEX_HTML, false));
  // An empty value may be the shared empty text: nothing to write.
  if (!value || !*value) return;
  uni_char* out = value;
  for (const uni_char* in = value; *in; ++in) {
    const uni_char c = *in;
    // Type 1 drops line breaks and the others turn each into a space. A value of a, tab, b, CR,
    // LF, c becomes "a bc" for type 1 and "a b  c" for type 4. U+3000 is kept as it is.
    if (type == 1 && (c == '\r' || c == '\n')) continue;
    *out++ = IsValueSpace(c) && c != 0x3000 ? u' ' : c;
  }
  *out = 0;
}

// An empty address or a missing host gives 0, the same as success, so callers go on as if there
// were no sheet to fetch.
int32_t ElementHooks::LoadStyleSheet(MarkupNode* element, const UrlHandle& url) noexcept {
  if (url.IsEmpty() || !host_) return 0;
  return host_->LoadInlineResource(element, url, INLINE_KIND_STYLE_SHEET);
}

int32_t ElementHooks::HandleStyleSheetLink(MarkupNode* element, bool* requested) noexcept {
  if (requested) *requested = false;
  Own<LinkRecord> made;
  if (LinkRecord::CreateFor(element, &made) != STATUS_OK) return STATUS_NO_MEMORY.Value();
  // No record with a good status means the element makes no link; that is not an error.
  if (!made) return 0;
  LinkRecord* record = made.release();
  // The list owns the record from here on, and RemoveLinkRecords deletes it. It is added before
  // the relation and type are looked at, because ReloadStyleSheets and StyleSheetLoaded depend on
  // finding the links in this list.
  record->AppendTo(state_->LinkRecords());
  element->SetHasDocumentReferences(true);
  if (record->Relation() == LINK_REL_ICON) return host_ ? host_->LoadWindowIcon(element) : 0;
  if (!LinkRecord::IsStyleSheet(*record)) return 0;
  TextBuffer buffer;
  if (IsCssType(record->GetType(&buffer)) && host_) {
    const StyleSheetWindow window = host_->GetStyleSheetWindow();
    const bool small_window = window.window_mode == 1 || window.window_mode == 2;
    const bool handheld = (state_->MediaFlags() & MEDIA_HANDHELD) != 0;
    const int32_t media = record->GetMediaTypes();
    bool load = false;
    // Three outcomes follow: load the sheet, switch the page to handheld and load all sheets
    // again, or leave the sheet unloaded while its media are still noted in the mode flags.
    if (handheld && window.document_mode == 1 && small_window) {
      load = true;
    } else if (window.window_mode != 1 && window.author_style) {
      load = true;
    } else if (IsOneOf(window.window_kind, {0, 2, 3, 4, 14})) {
      // The first handheld sheet in a small window switches the page over. ReloadStyleSheets then
      // requests this sheet too, as its record is already in the list. With the flag set, later
      // sheets take the first branch and are loaded directly.
      if (small_window && !handheld && window.document_mode == 1 && (media & MEDIA_HANDHELD)) {
        state_->AddModeFlags(MEDIA_HANDHELD);
        if (TreeBuilderHost* builder = state_->BuilderHost()) builder->ReflowRoot();
        return ReloadStyleSheets();
      }
      if (window.window_mode != 1) host_->DisableAuthorStyle();
      state_->AddModeFlags(media);
    } else {
      load = true;
    }
    if (load) {
      Own<UrlHandle> url = record->GetUrl(state_);
      if (!url) return STATUS_NO_MEMORY.Value();
      const int32_t loaded = LoadStyleSheet(element, *url);
      // Only a memory failure ends the work here. After any other result the sheet counts as
      // requested and its media join the mode flags.
      if (loaded == STATUS_NO_MEMORY.Value()) return loaded;
      if (requested) *requested = true;
      state_->AddModeFlags(media);
    }
  }
  // An alternate sheet gets the flag 1, which LoadStyleSheetFromCache reads as disabled. It is
  // left unmarked when its parent carries the same flag with the value 0.
  if (record->Relation() == LINK_REL_ALTERNATE_STYLESHEET) {
    MarkupNode* parent = element->ParentNode();
    const bool parent_off =
        parent && parent->HasAttribute(ATTR_PRIVATE_INHERITED_SHEET, ATTR_GROUP_MARKUP, true) &&
        parent->GetAttribute(ATTR_PRIVATE_INHERITED_SHEET, ATTR_NUMBER, 0, ATTR_GROUP_MARKUP,
                             true) == 0;
    if (!parent_off) SetPrivateNumber(element, ATTR_PRIVATE_INHERITED_SHEET, 1);
  }
  return 0;
}

// Requests each recorded style sheet again in list order, then has the host collect them anew. A
// memory failure returns at once, before the collecting; other load failures do not hold up the
// remaining sheets.
int32_t ElementHooks::ReloadStyleSheets() noexcept {
  for (ListItem* item = state_->LinkRecords()->First(); item; item = item->Next()) {
    auto* record = static_cast<LinkRecord*>(item);
    if (!LinkRecord::IsStyleSheet(*record)) continue;
    Own<UrlHandle> url = record->GetUrl(state_);
    if (!url) return STATUS_NO_MEMORY.Value();
    const int32_t loaded = LoadStyleSheet(record->Element(), *url);
    if (loaded == STATUS_NO_MEMORY.Value()) return loaded;
  }
  if (host_) host_->RecollectStyleSheets();
  return 0;
}

namespace {

// Whether two titles are the same text; null is no title.
bool SameTitle(const uni_char* a, const uni_char* b) noexcept {
  return a && b && std::u16string_view(a) == std::u16string_view(b);
}

}  // namespace

// Decides whether a link's sheet starts disabled. The first titled stylesheet link before it sets
// the preferred title. For links without a title, with "Blue" and with "Red", the first two start
// enabled and "Red" starts disabled. Sheets of elements other than HTML links start enabled.
int32_t ElementHooks::StyleSheetLoaded(MarkupNode* element) noexcept {
  if (!host_) return 0;
  bool disabled = false;
  if (IsHtml(element, HTML_ELEMENT_LINK)) {
    // Two buffers are needed: the preferred title may lie in the first one while the element's own
    // title is read for the comparison.
    TextBuffer preferred_buffer, own_buffer;
    const uni_char* preferred = nullptr;
    for (ListItem* item = state_->LinkRecords()->First(); item; item = item->Next()) {
      auto* record = static_cast<LinkRecord*>(item);
      if (record->Relation() != LINK_REL_STYLESHEET) continue;
      if (record->IsFor(element)) {
        // An untitled sheet is persistent: no preference turns it off.
        const uni_char* own = record->GetTitle(&own_buffer);
        disabled = preferred && own && *own && !SameTitle(own, preferred);
        break;
      }
      if (!preferred) {
        const uni_char* title = record->GetTitle(&preferred_buffer);
        if (title && *title) preferred = title;
      }
    }
  }
  return host_->AddStyleSheet(element, disabled);
}

namespace {

// The element's href as the element keeps it resolved, null when it has
// none; false when out of memory.
bool ResolvedHref(const MarkupNode* element, const MarkupDocState* state, const UrlHandle** out) noexcept {
  *out = nullptr;
  if (!element->HasAttribute(HTML_ATTRIBUTE_HREF, XML_NS_INDEX_HTML, false)) return true;
  *out = element->GetResolvedUrlAttribute(HTML_ATTRIBUTE_HREF, XML_NS_INDEX_HTML, false, state);
  // The attribute is present at this point, so null means memory ran out. A missing href has
  // already returned true with a null result.
  return *out != nullptr;
}

bool IsImportedSheetLink(const MarkupNode* node) noexcept {
  const MarkupNode* parent = node->ParentNode();
  return node->Origin() == NODE_ORIGIN_SYSTEM_LINK && parent &&
         (parent->IsStyleElement() || parent->IsStyleSheetLink());
}

int32_t InheritedSheetFlag(const MarkupNode* node) noexcept {
  return static_cast<int32_t>(
      node->GetAttribute(ATTR_PRIVATE_INHERITED_SHEET, ATTR_NUMBER, 0, ATTR_GROUP_MARKUP, true));
}

}  // namespace

// False means only that memory ran out during this call. A sheet that could not be read still
// gives true, so the result does not tell whether the link now holds text.
bool ElementHooks::LoadStyleSheetOnce(MarkupNode* link) noexcept {
  if (link->HoldsStyleSheetText()) return true;
  const bool short_before = state_->OutOfMemory();
  (void)LoadStyleSheetFromCache(link);
  return short_before || !state_->OutOfMemory();
}

// Reads a sheet the host has already loaded, stores its text as child nodes of the link and has it
// parsed. The result is true only if parsing succeeded; a false one needs a look at the state's
// flag to tell a shortage from a missing sheet.
bool ElementHooks::LoadStyleSheetFromCache(MarkupNode* link) noexcept {
  if (!host_) return false;
  const UrlHandle* url;
  if (!ResolvedHref(link, state_, &url)) {
    state_->SetOutOfMemory();
    return false;
  }
  if (!url || url->IsEmpty()) return false;
  // Compared and read by their records, fragments aside.
  const UrlHandle sheet = UrlHandle::OfRecord(url->Record());
  // Breaks import cycles. If sheet A imports B and B imports A, the inner link to A finds the same
  // record further up the chain and is refused before any text is added. A style element without
  // href has no address to compare and is passed over.
  for (MarkupNode* node = link; IsImportedSheetLink(node); node = node->ParentNode()) {
    const UrlHandle* above;
    if (!ResolvedHref(node->ParentNode(), state_, &above)) {
      state_->SetOutOfMemory();
      return false;
    }
    if (above && above->Record() == sheet.Record()) return false;
  }
  UniString text;
  const int32_t read = host_->ReadLoadedStyleSheet(sheet, &text);
  if (read == STATUS_NO_MEMORY.Value()) state_->SetOutOfMemory();
  if (read < 0) return false;
  const DocumentContext context = HookContext(state_);
  const uni_char* at = text.CStr();
  for (int32_t left = text.Length(); left > 0;) {
    // Long text is split into several nodes of at most STYLE_TEXT_PIECE units. The size must be
    // above 1, since a piece that would end in the first half of a pair is made one unit shorter
    // and must still move the loop forward.
    int32_t piece = left < STYLE_TEXT_PIECE ? left : STYLE_TEXT_PIECE;
    // A surrogate pair stays in one piece.
    if (piece < left && at[piece - 1] >= 0xD800 && at[piece - 1] <= 0xDBFF) --piece;
    MarkupNode* node = MarkupNode::CreateTextNode(state_, at, piece, false, false, false);
    if (!node) {
      state_->SetOutOfMemory();
      return false;
    }
    node->SetOrigin(NODE_ORIGIN_SYSTEM_LINK);
    if (node->AppendTo(context, link, false) != STATUS_OK) {
      state_->SetOutOfMemory();
      return false;
    }
    at += piece;
    left -= piece;
  }
  MarkupNode* parent = link->ParentNode();
  const bool parent_has =
      parent && parent->HasAttribute(ATTR_PRIVATE_INHERITED_SHEET, ATTR_GROUP_MARKUP, true);
  // If the parent has the flag, its value decides, even when it is 0; the link's own flag counts
  // only otherwise. An imported sheet thus follows the sheet that imports it.
  const bool disabled = InheritedSheetFlag(parent_has ? parent : link) != 0;
  const int32_t parsed = host_->ParseStyleSheet(link, disabled);
  if (parsed == STATUS_NO_MEMORY.Value()) state_->SetOutOfMemory();
  return parsed >= 0;
}

void ElementHooks::PresentationalChanged(MarkupNode* element) noexcept {
  // The page is laid out anew only if the host says that the change matters.
  if (host_ && host_->NotePresentationalChange(element)) {
    if (TreeBuilderHost* builder = state_->BuilderHost()) builder->ReflowRoot();
  }
}

void ElementHooks::RemoveLinkRecords(MarkupNode* element) noexcept {
  for (ListItem* item = state_->LinkRecords()->First(); item;) {
    // The next item is fetched first, because the current one may be unlinked and deleted. The
    // loop does not stop at a match, so several records for one element all go.
    ListItem* next = item->Next();
    if (static_cast<LinkRecord*>(item)->IsFor(element))
      Own<LinkRecord> gone(static_cast<LinkRecord*>(item->Unlink()));
    item = next;
  }
}

// Must run while the element still exists, since the state holds plain pointers to it that would
// otherwise be left dangling.
void ElementHooks::RemoveElement(MarkupNode* element) noexcept {
  if (host_ && host_->RemoveSheetOfElement(element)) {
    if (TreeBuilderHost* builder = state_->BuilderHost()) builder->ReflowRoot();
  }
  RemoveLinkRecords(element);
  state_->RemoveAccessKeysOf(element, false);
  if (NamedElementIndex* index = state_->NamedElements()) {
    // A failure deletes the index, which the next query builds again.
    (void)index->RemoveNames(element, false);
  }
  // Each slot is cleared only if it points to this element. An empty body or sound slot can be
  // filled by the next such element inserted, and without a current form, controls that follow are
  // stored with -1.
  if (state_->BodyElement() == element) state_->SetBodyElement(nullptr);
  if (state_->CurrentForm() == element) state_->SetCurrentForm(nullptr);
  if (state_->BackgroundSound() == element) state_->SetBackgroundSoundElement(nullptr);
  // The window's WML context outlives the document.
  if (wml_) wml_->ForgetElementsIn(element);
}
