// The HTML tree builder: one call of the level function per open element,
// which reads tokens, applies the insertion rules and calls itself for every
// child that can hold content. The recursion is the open-element stack and
// is bounded by the depth limit; the cascade chain beside it is what a
// stopped parse climbs back down.
#include <cstring>

#include "core/base/strings/integer_text.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/hooks/script_environment_view.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/doctree/parse/builder/tree_builder.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/parse/markup_lexer.h"
#include "core/doctree/parse/markup_lexer_comment.h"
#include "core/doctree/text/document_text.h"
#include "core/xml/xml_ns_registry.h"

CascadeLayoutHost::~CascadeLayoutHost() = default;
TreeBuilderHost::~TreeBuilderHost() = default;
ElementInsertionHooks::~ElementInsertionHooks() = default;

namespace {

// These bits are added to a token's kind above the element type. An implied end tag is type +
// TOKEN_END_TAG + IMPLIED_BIT, and HandleEndTag takes the type back out with TYPE_MASK, so no flag
// may fall within the mask.
constexpr int32_t IMPLIED_BIT = 2048;
constexpr int32_t CLOSED_AT_ONCE_BIT = 4096;
constexpr int32_t PASS_TABLES_BIT = 8192;
constexpr int32_t TYPE_MASK = 1023;
// Kept apart from TOKEN_END_OF_DATA: LoadLevel answers this one by ending the element, while the
// other may suspend the parse. It is negative like the error results, so it has to be tested
// before them.
constexpr int32_t RAW_END_OF_DATA = -3;
constexpr int32_t TITLE_TEXT_LIMIT = 120;
// Style and script text is taken before its end tag once more than this
// is waiting.
constexpr int32_t RAW_PIECE_MINIMUM = 2000;
// The noscript element shows its content (set at insertion).
constexpr int32_t ATTR_PRIVATE_SHOWN_NOSCRIPT = 50;
// Push does nothing once this many tokens wait.
constexpr int32_t MAX_PENDING = 8;
// Bounds the path array in BuildChainTo; a target further below than this gets no chain.
constexpr int32_t MAX_CHAIN = LOAD_DEPTH_LIMIT + 8;
// Reads of given-back tokens in a row after which the token is dropped:
// more than any chain of closings and implied elements the rules make.
constexpr int32_t MAX_STALLED_READS = 4 * (LOAD_DEPTH_LIMIT + 2);

// The namespace is compared as well, so an element of another namespace that has the same type
// number does not match. Null is accepted and answers false.
bool IsHtml(const MarkupNode* node, int32_t type) noexcept {
  return node && node->Type() == type && node->GetNamespaceType() == XML_NS_TYPE_HTML;
}

bool IsHtmlElement(const MarkupNode* node) noexcept {
  return node && node->IsElement() && node->GetNamespaceType() == XML_NS_TYPE_HTML;
}

bool IsHeading(int32_t type) noexcept { return type >= HTML_ELEMENT_H1 && type <= HTML_ELEMENT_H6; }

bool IsOneOf(int32_t type, std::initializer_list<int32_t> types) noexcept {
  for (int32_t each : types) {
    if (each == type) return true;
  }
  return false;
}

// Control characters count as blank, both up to 32 and from 127 to 159; a no-break space (160)
// does not. An empty text is blank.
bool IsBlankText(const uni_char* text, int32_t length) noexcept {
  for (int32_t i = 0; i < length; ++i) {
    const uni_char c = text[i];
    if (!(c <= 32 || (c >= 127 && c <= 159))) return false;
  }
  return true;
}

// At the html element these start tags make RuleImpliedBody build a head for them when there is
// none.
bool IsHeadElementType(int32_t type) noexcept {
  return IsOneOf(type, {HTML_ELEMENT_META, HTML_ELEMENT_BASE, HTML_ELEMENT_LINK, HTML_ELEMENT_TITLE,
                        HTML_ELEMENT_STYLE, HTML_ELEMENT_SCRIPT});
}

// Searches for an open element stop here, so a p outside a table is not closed from within it. A
// cell is not in the list: the search passes through cell, row and section up to the table.
bool IsTableBarrier(const MarkupNode* node) noexcept {
  return IsHtmlElement(node) &&
         IsOneOf(node->Type(), {HTML_ELEMENT_TABLE, HTML_ELEMENT_OBJECT, HTML_ELEMENT_APPLET, HTML_ELEMENT_SELECT,
                                HTML_ELEMENT_BUTTON, HTML_ELEMENT_DATALIST});
}

bool IsSectionType(int32_t type) noexcept {
  return IsOneOf(type, {HTML_ELEMENT_TBODY, HTML_ELEMENT_THEAD, HTML_ELEMENT_TFOOT});
}

MarkupNode* DocumentRoot(MarkupNode* node) noexcept {
  while (node->ParentNode()) node = node->ParentNode();
  return node;
}

// Only direct children of the document element are looked at; null when there is no document
// element yet.
MarkupNode* FindHead(const MarkupDocState* state) noexcept {
  MarkupNode* html = state->DocumentElement();
  if (!html) return nullptr;
  for (MarkupNode* child = html->FirstChildNode(); child; child = child->NextSiblingNode()) {
    if (IsHtml(child, HTML_ELEMENT_HEAD)) return child;
  }
  return nullptr;
}

// One call of the builder over the caller's text.
struct Run {
  MarkupDocState* state;
  // The caller's own cursor: reading moves it, and after a stop it tells the caller where the next
  // call has to go on.
  const uni_char** position;
  const uni_char* end;
  bool more;
  // May be null, as for a fragment. No styles or boxes are then made, and BuildElement pushes the
  // cascade nodes itself.
  CascadeLayoutHost* layout;
  MarkupLexer* lexer;
  TreeBuilderHost* host;
  ElementInsertionHooks* hooks;
  // The topmost node above the element being filled, or that element when the top is not of the
  // root type. LoadLevel restarts at this node only.
  MarkupNode* root;
  // Tokens the builder made, and text and end tags it gave back, last in
  // first out; they come before the lexer's own pushed-back token.
  struct Pending {
    int32_t kind;
    const uni_char* text;
    int32_t length;
  };
  Pending pending[MAX_PENDING];
  int32_t pending_count = 0;
  // The token being handled.
  int32_t kind = 0;
  const uni_char* text = nullptr;
  int32_t length = 0;
  // The lexer's one array, written again by each tag read. What a tag needs from it must be taken
  // before the builder descends into the new element, as Construct does in BuildElement.
  TokenAttribute* attributes;
  // The token's attributes: null for a token the builder made.
  TokenAttribute* tag_attributes = nullptr;
  // Where the last token read from the text began.
  const uni_char* token_start = nullptr;
  // Reads since one that consumed text.
  int32_t stalled = 0;
  // The token came from the lexer's tokenizer, not a raw reader.
  bool lexed = false;
  // The last tag whose source was checked, and the answer: a tag given back
  // to the level above is not checked again there.
  const uni_char* source_checked_text = nullptr;
  int32_t source_checked_kind = 0;
  bool source_suppressed = false;

  bool Scripting() const noexcept { return state->RunScripts(); }
  // Without a host every preference is off, so elements such as iframe and noframes have their
  // content parsed as markup.
  bool Preference(int32_t which) const noexcept { return host && host->DisplayPreference(which); }
  DocumentContext Context() const noexcept { return DocumentContext{state->PageView(), state}; }
};

// What one call of LoadLevel works on; the cascade node is the element's own link in the chain,
// never null.
struct Level {
  MarkupNode* element;
  int32_t depth;
  CascadeNode* cascade;
};

int32_t LoadLevel(Run& run, MarkupNode* element, int32_t depth, MarkupNode* resume, CascadeNode* cascade);

void Push(Run& run, int32_t kind, const uni_char* text = nullptr, int32_t length = 0) noexcept {
  if (run.pending_count < MAX_PENDING) run.pending[run.pending_count++] = Run::Pending{kind, text, length};
}

// The token is given back: a tag or declaration with its attributes to the
// lexer, anything else to the builder's own list.
void GiveBack(Run& run) noexcept {
  // A Pending entry has no place for attributes, so a tag put there would come back without them.
  // Text, builder-made tags and implied end tags lose nothing in the list.
  const bool has_attributes = run.tag_attributes && run.text && !(run.kind & IMPLIED_BIT) &&
                              run.kind != TOKEN_TEXT && run.kind != TOKEN_CDATA;
  if (has_attributes)
    run.lexer->PushBack(run.kind, run.text, run.length);
  else
    Push(run, run.kind, run.text, run.length);
}

// The end tag is pushed last and the list is read before the lexer, so the end tag comes first.
// For a second p start tag inside an open p, the implied p end tag closes the first, and the start
// tag is then read again by the level above.
void GiveBackAndClose(Run& run, int32_t type, int32_t extra_bits = 0) noexcept {
  GiveBack(run);
  Push(run, type + TOKEN_END_TAG + IMPLIED_BIT + extra_bits);
}

bool TakePending(Run& run) noexcept {
  if (run.pending_count == 0) return false;
  const Run::Pending& taken = run.pending[--run.pending_count];
  run.kind = taken.kind;
  run.text = taken.text;
  run.length = taken.length;
  // Null marks the token as one without attributes of its own; the shared array may still hold
  // those of an earlier tag.
  run.tag_attributes = nullptr;
  run.lexed = false;
  return true;
}

// The kind the rules see: a self-closed script is a script.
int32_t RuleKind(const Run& run) noexcept {
  return run.kind == TOKEN_SELF_CLOSED_SCRIPT ? HTML_ELEMENT_SCRIPT : run.kind;
}

// A look without a change: the token is taken out and put back at once. Null when the lexer holds
// none.
const uni_char* PushedText(Run& run) noexcept {
  const MarkupLexer::PushedBack pushed = run.lexer->TakePushedBack();
  run.lexer->RestorePushedBack(pushed);
  return pushed.text;
}

// A stop while a token read from the text is given back (an element
// implied for it stopped the parse) leaves the token to be read again on
// resuming, or it would be lost.
bool HoldsGivenBackToken(Run& run) noexcept {
  if (!run.token_start) return false;
  // Given-back text is told apart by its address: it must lie between the start of the last token
  // and the cursor. Text of builder-made tokens is null and does not count.
  const auto read = [&](const uni_char* text) { return text && text >= run.token_start && text < *run.position; };
  for (int32_t i = 0; i < run.pending_count; ++i)
    if (!(run.pending[i].kind & IMPLIED_BIT) && read(run.pending[i].text)) return true;
  return read(PushedText(run));
}

// What the lexer holds goes before the caller's text changes.
void DrainPushedBack(Run& run) noexcept {
  // The waiting tokens point into the caller's text and would dangle once that text changes.
  run.pending_count = 0;
  for (int32_t i = 0; i < 2; ++i) {
    const uni_char* at = *run.position;
    const uni_char* text;
    int32_t length;
    // Start and end are the same position, so the read can only yield what was pushed back and
    // consumes no new text.
    if (run.lexer->GetNextToken(&at, &text, &length, run.attributes, MarkupLexer::ATTRIBUTE_CAPACITY, at, false,
                                nullptr, false) == TOKEN_END_OF_DATA)
      return;
  }
}

// The ancestors of target below from (excluded) pushed on the chain after
// from's node; the target's node, or null (out of memory, or target not
// below from).
CascadeNode* BuildChainTo(CascadeNode* from, MarkupNode* from_element, MarkupNode* target) noexcept {
  // The path is collected from the target upwards and then walked from its end, so that nodes are
  // pushed in order from the outside in.
  MarkupNode* path[MAX_CHAIN];
  int32_t count = 0;
  for (MarkupNode* up = target; up != from_element; up = up->ParentNode()) {
    if (!up || count == MAX_CHAIN) return nullptr;
    path[count++] = up;
  }
  CascadeNode* node = from;
  while (count > 0) {
    MarkupNode* element = path[--count];
    CascadeNode* next = node->Next();
    // Links that already match are kept with what they hold; at the first that differs, the rest
    // of the chain is cut and built anew.
    if (!next || next->Element() != element) {
      node->ClearFollowing();
      next = node->PushChild(element);
      if (!next) return nullptr;
    }
    node = next;
  }
  return node;
}

// True when the script's text is to be read and thrown away: inside an applet, inside a noembed
// while plugins are on, or, with frames on, in a document whose frameset comes before visible
// content.
bool IsScriptContentSkipped(Run& run, MarkupNode* script) noexcept {
  for (MarkupNode* up = script->ParentNonGenerated(); up; up = up->ParentNonGenerated()) {
    if (IsHtml(up, HTML_ELEMENT_APPLET)) return true;
    if (IsHtml(up, HTML_ELEMENT_NOEMBED) && run.Preference(DISPLAY_PLUGINS)) return true;
  }
  if (!run.Preference(DISPLAY_FRAMES)) return false;
  // The first frameset, or node with visible content, in document order.
  const TreeNode* end = nullptr;
  for (TreeNode* walk = run.root->FirstChild(); walk && walk != end;) {
    MarkupNode* node = static_cast<MarkupNode*>(walk);
    if (IsHtml(node, HTML_ELEMENT_FRAMESET)) return true;
    if (node->IsText() && !node->IsWhitespaceOnly()) return false;
    if (IsHtmlElement(node)) {
      const int32_t type = node->Type();
      if (IsOneOf(type, {HTML_ELEMENT_HR, HTML_ELEMENT_IMG, HTML_ELEMENT_INPUT, HTML_ELEMENT_EMBED,
                         HTML_ELEMENT_SELECT, HTML_ELEMENT_KEYGEN, HTML_ELEMENT_TEXTAREA}))
        return false;
      if (IsOneOf(type, {HTML_ELEMENT_META, HTML_ELEMENT_HEAD, HTML_ELEMENT_BASE, HTML_ELEMENT_TITLE,
                         HTML_ELEMENT_STYLE, HTML_ELEMENT_SCRIPT, HTML_ELEMENT_ISINDEX})) {
        // The whole subtree is passed over, so the text of a title or a style sheet does not count
        // as visible content before the frameset.
        walk = walk->NextAfterSubtree();
        continue;
      }
    }
    walk = walk->Next();
  }
  return false;
}

// The element-end handling of the document side.
void EndElement(Run& run, MarkupNode* element, CascadeNode* cascade) noexcept {
  // With hooks installed the whole end handling is theirs; the steps below run only without them.
  // The cascade node may be null, as EndCurrentForm passes it.
  if (run.hooks) {
    run.hooks->EndElement(element, cascade);
    return;
  }
  if (element->HasState(MarkupNode::STATE_PSEUDO_CHANGES_PENDING) && run.layout)
    run.layout->ApplyPseudoClassState(element);
  if (IsHtml(element, HTML_ELEMENT_A)) run.state->SetInsideLink(false);
  if (IsHtml(element, HTML_ELEMENT_TEXTAREA) && run.host) run.host->InitTextareaValue(element);
}

// Marks the element closed but does not leave it: the callers decide that. HandleEndTag uses it
// for a body end tag without ending the level, so content after the tag still goes into the body.
void Complete(Run& run, MarkupNode* element) noexcept {
  element->SetClosed(true);
  if (element->HasState(MarkupNode::STATE_PSEUDO_CHANGES_PENDING) && run.layout)
    run.layout->ApplyPseudoClassState(element);
  // The document keeps what it needs of a complete body's style.
  MarkupDocState* state = run.state;
  if (!state->HasStyleSource()) return;
  if (!IsHtml(element, HTML_ELEMENT_BODY) && !IsHtml(element, HTML_ELEMENT_HTML)) return;
  if (state->ComputeBodyDefaults(element) == STATUS_NO_MEMORY.Value()) state->SetOutOfMemory();
}

// The builder's own document-side insertion when no hooks are installed.
int32_t InsertNode(Run& run, MarkupNode* parent, MarkupNode* node, CascadeNode* parent_cascade) noexcept {
  if (run.hooks) return run.hooks->InsertNode(parent, node, parent_cascade);
  MarkupDocState* state = run.state;
  // The node is attached before it is laid out, since styling and boxes depend on its place in the
  // tree. On a later refusal the caller has to remove it again.
  if (node->AppendTo(run.Context(), parent, true) != STATUS_OK) return STATUS_NO_MEMORY.Value();
  if (IsHtmlElement(node)) {
    switch (node->Type()) {
      case HTML_ELEMENT_A:
        state->SetInsideLink(true);
        break;
      case HTML_ELEMENT_FORM:
        state->SetCurrentForm(node);
        break;
      case HTML_ELEMENT_BODY:
        // The first body or frameset becomes the document's body element; a later one does not
        // replace it here.
        if (!state->BodyElement()) state->SetBodyElement(node);
        break;
      case HTML_ELEMENT_FRAMESET:
        if (!state->BodyElement()) {
          state->SetBodyElement(node);
          state->SetFramesetDocument(true);
        }
        break;
      default:
        break;
    }
  }
  int32_t result = node->LayOutInsertedNode(state, parent_cascade, run.layout, true, false, false, true);
  // A box put off for later counts as a finished insertion, so the builder goes on into the
  // element.
  if (result == INSERT_NOT_NOW) result = INSERT_DONE;
  // Nodes other than elements hold no content; this answer keeps BuildElement from descending into
  // them.
  if (result == INSERT_DONE && !node->IsElement()) result = INSERT_NO_CONTENT;
  return result;
}

// Takes a node out of the document and deletes it when nothing refers to it.
void RemoveNode(Run& run, MarkupNode* node) noexcept {
  if (node->DetachFromParent(run.Context(), nullptr)) MarkupNode::DeleteSubtree(node);
}

int32_t InsertText(Run& run, MarkupNode* parent, CascadeNode* parent_cascade, const uni_char* text, int32_t length,
                   bool decode, bool cdata) noexcept {
  // The limit applies to the text of one call: a title read as one text of 300 units goes in as
  // its first 120.
  if (IsHtml(parent, HTML_ELEMENT_TITLE) && length > TITLE_TEXT_LIMIT) length = TITLE_TEXT_LIMIT;
  if (run.hooks) return run.hooks->InsertText(parent, parent_cascade, text, length, decode, cdata);
  // The lambda captures nothing, and the run reaches it through the untyped pointer that
  // InsertParsedText hands back unchanged.
  auto insert = [](void* inserter, MarkupNode* under, MarkupNode* node, CascadeNode* cascade) noexcept {
    return InsertNode(*static_cast<Run*>(inserter), under, node, cascade);
  };
  return InsertParsedText(run.state, parent, parent->LastChildNode(), parent_cascade, text, length, decode, cdata,
                          insert, &run);
}

// Appends raw content to the element's first child text, or as new text.
int32_t AppendRawText(Run& run, Level& level, const uni_char* text, int32_t length, bool decode) noexcept {
  if (length <= 0) return 0;
  MarkupNode* first = level.element->FirstChildNode();
  // Raw content that arrives over several calls is gathered in the element's first text, so a
  // script read in three pieces still stands under one child.
  if (first && (first->Type() == NODE_TYPE_TEXT || first->Type() == NODE_TYPE_TEXT_GROUP)) {
    if (first->SetText(run.state, text, length, decode, false, false) != STATUS_OK) {
      run.state->SetOutOfMemory();
      return STATUS_NO_MEMORY.Value();
    }
    return 0;
  }
  // With the flag cleared InsertParsedText makes a new node and does not add to whatever stands
  // last in the element.
  run.state->SetLastTokenWasText(false);
  const int32_t result = InsertText(run, level.element, level.cascade, text, length, decode, false);
  // Text that was inserted answers "no content", which is plain success here. Callers treat only
  // negative results as failures.
  return result == INSERT_NO_CONTENT ? 0 : result;
}

// Raw content up to the element's end tag: the end tag's kind, TOKEN_NEED_MORE
// or RAW_END_OF_DATA; with keep the text is inserted.
// Where the waiting content of a style or script may be cut now: before the
// first text that may begin its end tag, else at its last '<', and never
// inside a comment that is still open (an end tag in one does not count).
const uni_char* RawCut(const uni_char* start, const uni_char* end, const char* name) noexcept {
  const uni_char* last = nullptr;
  for (const uni_char* p = start; p < end; ++p) {
    if (*p != '<') continue;
    if (end - p >= 4 && p[1] == '!' && p[2] == '-' && p[3] == '-') {
      const uni_char* q = p + 4;
      while (end - q >= 3 && !(q[0] == '-' && q[1] == '-' && q[2] == '>')) ++q;
      // Fewer than three units left means the closing "-->" was not found: the cut falls before
      // the comment, which waits whole.
      if (end - q < 3) return p;
      // This lands on the '>' of the comment's end and the loop's own step moves past it.
      p = q + 2;
      continue;
    }
    if (end - p >= 2 && p[1] == '/') {
      bool may_be_end_tag = true;
      // Only the units at hand are compared, so a name cut short counts as a possible end tag: in
      // "a{}</st" with the name "style" the cut is at 3. A bare "</" at the end counts too.
      for (int32_t i = 0; name[i] && p + 2 + i < end; ++i) {
        uni_char c = p[2 + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<uni_char>(c + 32);
        if (c != static_cast<uni_char>(name[i])) {
          may_be_end_tag = false;
          break;
        }
      }
      if (may_be_end_tag) return p;
    }
    last = p;
  }
  // Without a possible end tag the last '<' is held back, as what follows may complete it: of
  // "if(a<b)c" the first four units can go and "<b)c" waits. With no '<' at all everything can go.
  return last ? last : end;
}

// The results are the end tag's kind, TOKEN_NEED_MORE, RAW_END_OF_DATA or the negative result of a
// failed insertion. With keep off the content is consumed and dropped; decode tells whether
// character references in it are replaced.
int32_t ReadRaw(Run& run, Level& level, bool keep, bool decode) noexcept {
  const int32_t end_kind = TOKEN_END_TAG + level.element->Type();
  const uni_char* text = nullptr;
  int32_t length = 0;
  const int32_t kind = run.lexer->GetRawTextUntilEndTag(run.state, end_kind, run.position, &text, &length, run.end,
                                                        run.more);
  if (kind == TOKEN_NEED_MORE) {
    // Style and script text waits for its end tag only while there is
    // little of it; a longer one is taken in pieces.
    const bool pieces = IsHtml(level.element, HTML_ELEMENT_STYLE) || IsHtml(level.element, HTML_ELEMENT_SCRIPT);
    if (keep && pieces && run.end - *run.position > RAW_PIECE_MINIMUM) {
      const uni_char* cut =
          RawCut(*run.position, run.end, IsHtml(level.element, HTML_ELEMENT_STYLE) ? "style" : "script");
      // When the cut falls at the cursor itself there is nothing to take yet. Otherwise the cursor
      // moves only after the piece went in, and the answer stays "need more", so the next call
      // goes on behind the piece.
      if (cut > *run.position) {
        const int32_t inserted = AppendRawText(run, level, *run.position, static_cast<int32_t>(cut - *run.position),
                                               false);
        if (inserted < 0) return inserted;
        *run.position = cut;
      }
    }
    return kind;
  }
  if (keep && text) {
    const int32_t inserted = AppendRawText(run, level, text, length, decode);
    if (inserted < 0) return inserted;
  }
  // Content that simply stops was inserted above; this answer lets the level end the element as if
  // its end tag had come.
  if (kind == TOKEN_END_OF_DATA) return RAW_END_OF_DATA;
  return kind;
}

int32_t LoadStyleContent(Run& run, Level& level) noexcept {
  // An element that already has this private value has been dealt with, so its end tag is answered
  // without reading any text.
  if (level.element->GetAttribute(ATTR_PRIVATE_OBJECT, ATTR_OBJECT, 0, ATTR_GROUP_MARKUP, true) != 0)
    return TOKEN_END_TAG + HTML_ELEMENT_STYLE;
  const int32_t kind = ReadRaw(run, level, true, false);
  // The host is told only when the end tag was really read, not when more data is awaited or the
  // text ran out.
  if (kind == TOKEN_END_TAG + HTML_ELEMENT_STYLE && run.host) run.host->OnStyleElementComplete(level.element);
  return kind;
}

int32_t LoadScriptContent(Run& run, Level& level) noexcept {
  MarkupNode* script = level.element;
  const int32_t end_kind = TOKEN_END_TAG + HTML_ELEMENT_SCRIPT;
  int32_t kind;
  // A closed script with a source has no content of its own to read: either its tag closed itself,
  // or the waiting branch below marked it. It goes straight to the running step.
  if (script->IsClosed() && script->HasAttribute(HTML_ATTRIBUTE_SRC, 0, false)) {
    kind = end_kind;
  } else {
    kind = ReadRaw(run, level, true, false);
    if (kind < 0 && kind != RAW_END_OF_DATA) {
      // The resume point is chosen in this function for scripts, which is why LoadLevel leaves the
      // current cascade node alone for them.
      run.state->SetCurrentCascadeNode(level.cascade);
      return kind;
    }
  }
  if (kind != end_kind) {
    run.state->SetCurrentCascadeNode(level.cascade);
    return kind;
  }
  if (run.Scripting() && run.host) {
    CascadeNode* parent = level.cascade->Previous();
    // While the script runs the parent is the current node, so a parse stopped by the script
    // resumes after it and not inside it.
    run.state->SetCurrentCascadeNode(parent ? parent : level.cascade);
    const int32_t ran = run.host->RunScriptElement(script);
    // Recorded here: as a token kind -2 would read as "need more text".
    if (ran == STATUS_NO_MEMORY.Value()) {
      run.state->SetOutOfMemory();
      return ran;
    }
    if (ran == 3 && run.host->IsHeadWaiting()) {
      // The closed mark matters on resuming: a script with a source then skips the reading and is
      // run again, while the end-of-data answer suspends the parse now.
      script->SetClosed(true);
      return TOKEN_END_OF_DATA;
    }
    return end_kind;
  }
  // Without scripting or a host the element stays in the tree with its text, and the host, if
  // there is one, is told that it did not run.
  if (run.host) run.host->ScriptSkipped(script);
  run.state->SetCurrentCascadeNode(level.cascade);
  return end_kind;
}

// The next token by the element's content mode.
int32_t ReadToken(Run& run, Level& level) noexcept {
  // The builder's own list goes first, then the lexer, which may hold a token pushed back.
  // GiveBackAndClose relies on this order to have its end tag handled before the token it closes
  // for.
  if (TakePending(run)) return run.kind;
  MarkupNode* element = level.element;
  // A token given back to the lexer comes again from where it began.
  if (!PushedText(run)) run.token_start = *run.position;
  run.text = nullptr;
  run.length = 0;
  run.tag_attributes = run.attributes;
  run.lexed = false;
  if (IsHtmlElement(element)) {
    switch (element->Type()) {
      case HTML_ELEMENT_XMP:
        return run.kind = ReadRaw(run, level, true, false);
      case HTML_ELEMENT_TITLE:
      case HTML_ELEMENT_TEXTAREA:
        // Title and textarea content is raw but has its references decoded; xmp, style and script
        // text stays as written.
        return run.kind = ReadRaw(run, level, true, true);
      case HTML_ELEMENT_STYLE:
        return run.kind = LoadStyleContent(run, level);
      case HTML_ELEMENT_SCRIPT:
        // The content is still read up to its end tag, or the script source would be parsed as
        // markup.
        if (IsScriptContentSkipped(run, element)) return run.kind = ReadRaw(run, level, false, false);
        return run.kind = LoadScriptContent(run, level);
      case HTML_ELEMENT_CANVAS:
        if (run.Scripting() && run.Preference(DISPLAY_ENABLE_CANVAS))
          return run.kind = ReadRaw(run, level, false, false);
        break;
      case HTML_ELEMENT_IFRAME:
        // With the feature on, the fallback content is kept as one raw text. With it off the
        // function falls through to the tokenizer, and the fallback becomes ordinary elements.
        if (run.Preference(DISPLAY_IFRAMES)) return run.kind = ReadRaw(run, level, true, true);
        break;
      case HTML_ELEMENT_NOEMBED:
        if (!run.state->PluginsDisabled() && run.Preference(DISPLAY_PLUGINS))
          return run.kind = ReadRaw(run, level, true, true);
        break;
      case HTML_ELEMENT_NOFRAMES:
        if (run.Preference(DISPLAY_FRAMES)) return run.kind = ReadRaw(run, level, true, true);
        break;
      case HTML_ELEMENT_NOSCRIPT:
        if (!run.state->NoscriptShown() && !element->HasAttribute(ATTR_PRIVATE_SHOWN_NOSCRIPT, ATTR_GROUP_MARKUP, true))
          return run.kind = ReadRaw(run, level, true, true);
        break;
      case HTML_ELEMENT_PLAINTEXT:
        // There is no end tag to look for: the text is taken as it comes, and LoadLevel ends the
        // element when the data ends.
        return run.kind = run.lexer->GetRawText(run.position, &run.text, &run.length, run.end, run.more,
                                                run.host && run.host->IsOpenedByScript());
      default:
        break;
    }
  }
  run.lexed = true;
  return run.kind = run.lexer->GetNextToken(run.position, &run.text, &run.length, run.attributes,
                                            MarkupLexer::ATTRIBUTE_CAPACITY, run.end, run.more, run.state,
                                            run.host && run.host->IsOpenedByScript());
}

// The lexer may cut one text into several runs, where the cut falls
// depending on the data at hand; the rules tell blank text apart, so a
// blank run takes the runs right after it. False when the text may go on
// past the data and must be read again with what follows.
bool JoinBlankText(Run& run, const uni_char* start) noexcept {
  // Runs of " ", "\n" and "x" become the single text " \nx", which is then not blank. Handled one
  // by one, the blank ones could be dropped by the rules and the text would depend on where the
  // lexer cut it. A text that is not blank passes the loop untouched.
  while (IsBlankText(run.text, run.length)) {
    const uni_char* text;
    int32_t length;
    const int32_t next = run.lexer->GetNextToken(run.position, &text, &length, run.attributes,
                                                 MarkupLexer::ATTRIBUTE_CAPACITY, run.end, run.more, run.state,
                                                 run.host && run.host->IsOpenedByScript());
    // A comment left open at the end of the data comes back as text from
    // its "<!--": the blank text before it was whole, as it is when the
    // data came cut inside the comment.
    const bool open_comment = length >= 4 && text[0] == '<' && text[1] == '!' && text[2] == '-' && text[3] == '-';
    // The runs must touch in memory, because joining only lengthens the first one and copies
    // nothing.
    if (next == TOKEN_TEXT && text == run.text + run.length && !open_comment) {
      run.length += length;
      continue;
    }
    if (next == TOKEN_NEED_MORE || (next == TOKEN_END_OF_DATA && run.more)) {
      // A comment the lexer began keeps its place in the state: the text
      // before it is whole.
      const MarkupComment* comment = run.state->Comment();
      if (comment && comment->state != MarkupComment::STATE_DONE) break;
      *run.position = start;
      return false;
    }
    // The token read ahead goes back to the lexer, not to the builder's list, so that it keeps its
    // attributes.
    if (next != TOKEN_END_OF_DATA) run.lexer->PushBack(next, text, length);
    break;
  }
  // Reading ahead has filled the shared array with another token's attributes; they must not pass
  // for this text's.
  run.tag_attributes = nullptr;
  return true;
}

// Comments, declarations and the like need no body, and neither do the tags listed, which may
// stand in a head or beside the body. Unknown tags count only in an XML document.
bool TokenImpliesBody(const Run& run, int32_t kind) noexcept {
  if (kind == TOKEN_TEXT || kind == TOKEN_CDATA) return true;
  if (kind == TOKEN_UNKNOWN_TAG) return run.state->IsXmlDocument();
  if (kind <= TOKEN_DECLARATION) return false;
  return !IsOneOf(kind, {HTML_ELEMENT_MAP, HTML_ELEMENT_AREA, HTML_ELEMENT_META, HTML_ELEMENT_HEAD, HTML_ELEMENT_BODY,
                         HTML_ELEMENT_BASE, HTML_ELEMENT_HTML, HTML_ELEMENT_LINK, HTML_ELEMENT_TITLE,
                         HTML_ELEMENT_STYLE, HTML_ELEMENT_SCRIPT, HTML_ELEMENT_FRAMESET, HTML_ELEMENT_NOFRAMES,
                         HTML_ELEMENT_NOSCRIPT});
}

// What a rule decides.
enum class Rule { BUILD, IGNORE, DONE, RETURN };

// BUILD goes on to the next group of rules or builds; IGNORE drops the token; DONE means it was
// given back with an end tag pushed before it; RETURN leaves the handler. An implied type other
// than zero overrides the token.
struct Decision {
  Rule rule = Rule::BUILD;
  int32_t result = 0;
  // An element the rule makes in the token's place, with its origin.
  int32_t implied_type = 0;
  // Minus one, as RuleImpliedBody sets it for a head, asks BuildElement to close the element as
  // soon as it is inserted.
  int32_t origin = NODE_ORIGIN_SOURCE;
};

// The token is given back first, so it is read again inside the implied element, where the rules
// are applied anew and may imply a further one.
Decision Imply(Run& run, int32_t type, int32_t origin) noexcept {
  GiveBack(run);
  Decision decision;
  decision.implied_type = type;
  decision.origin = origin;
  return decision;
}

// The end tag names the type to close, which need not be the current element's: HandleEndTag
// searches upwards for it.
Decision Closing(Run& run, int32_t type, int32_t extra_bits = 0) noexcept {
  GiveBackAndClose(run, type, extra_bits);
  return Decision{Rule::DONE};
}

Decision Ignore() noexcept { return Decision{Rule::IGNORE}; }

// The host's inclusion check of the tag's source, without hooks.
bool HostRefusesSource(Run& run, int32_t kind) noexcept {
  if (!run.host || !IsOneOf(kind, {HTML_ELEMENT_IMG, HTML_ELEMENT_INPUT, HTML_ELEMENT_FRAME, HTML_ELEMENT_EMBED,
                                   HTML_ELEMENT_OBJECT, HTML_ELEMENT_APPLET, HTML_ELEMENT_SCRIPT,
                                   HTML_ELEMENT_BGSOUND}))
    return false;
  const uni_char* src;
  int32_t length;
  // A tag without a source has nothing to ask about and is never refused here.
  return MarkupLexer::FindTokenAttribute(HTML_ATTRIBUTE_SRC, run.tag_attributes, &src, &length) &&
         !run.host->IsSourceAllowed(std::u16string_view(src, static_cast<size_t>(length)));
}

// The builder's own checks without hooks: true when the open element must
// end first (a button in a button).
bool RefusesStartTagHere(Run& run, Level& level, int32_t kind) noexcept {
  if (kind == HTML_ELEMENT_BUTTON) {
    // The walk goes up to the top without stopping at tables or other barriers, so a button deep
    // inside another one is found as well.
    for (MarkupNode* up = level.element; up; up = up->ParentNode()) {
      if (IsHtml(up, HTML_ELEMENT_BUTTON) && up->Origin() <= NODE_ORIGIN_SCRIPT) return true;
    }
  }
  if (kind == HTML_ELEMENT_BASEFONT) {
    const uni_char* size;
    int32_t length;
    int32_t value = 0;
    if (MarkupLexer::FindTokenAttribute(HTML_ATTRIBUTE_SIZE, run.tag_attributes, &size, &length) &&
        ParseDecimal(std::u16string_view(size, static_cast<size_t>(length)), &value))
      run.state->SetBasefontSize(value);
  }
  return false;
}

// Group 1: the document's checks of a start tag. A tag given back to the
// level above keeps the answer its source got: checking it resolves a URL.
Decision CheckStartTag(Run& run, Level& level) noexcept {
  const int32_t kind = RuleKind(run);
  const bool keyed = run.tag_attributes && run.text;
  // The address of the tag's text together with its kind identifies the tag, so the same tag given
  // back through several levels has its source resolved once.
  const bool source_known = keyed && run.text == run.source_checked_text && kind == run.source_checked_kind;
  bool suppressed = source_known && run.source_suppressed;
  bool refused;
  if (run.hooks) {
    bool asked = false;
    // The hooks are asked again at each level, because whether the tag is refused depends on the
    // open element; only the question about the source is left out when its answer is known.
    refused = run.hooks->CheckStartTag(level.element, kind, run.tag_attributes, !source_known, &asked) ==
              INSERT_REFUSED_HERE;
    if (!source_known) suppressed = asked;
  } else {
    if (!source_known) suppressed = HostRefusesSource(run, kind);
    refused = RefusesStartTagHere(run, level, kind);
  }
  if (keyed) {
    run.source_checked_text = run.text;
    run.source_checked_kind = kind;
    run.source_suppressed = suppressed;
  }
  if (refused) {
    // The level ends without an end tag, and the level above reads the tag again and checks it
    // against its own element.
    GiveBack(run);
    return Decision{Rule::RETURN, LOAD_ELEMENT_ENDED};
  }
  return suppressed ? Ignore() : Decision{};
}

// An anchor that neither links nor reacts to the mouse only marks a place. HandleStartToken ends
// such an anchor before a block element, while a real link may go on around it.
bool IsHandlerlessAnchor(const MarkupNode* a) noexcept {
  if (a->IsClosed() || a->HasAttribute(HTML_ATTRIBUTE_HREF, 0, false)) return false;
  for (int32_t code : {HTML_ATTRIBUTE_ONCLICK, HTML_ATTRIBUTE_ONMOUSEDOWN, HTML_ATTRIBUTE_ONMOUSEUP,
                       HTML_ATTRIBUTE_ONMOUSEOVER, HTML_ATTRIBUTE_ONMOUSEMOVE, HTML_ATTRIBUTE_ONMOUSEOUT,
                       HTML_ATTRIBUTE_ONMOUSEWHEEL, HTML_ATTRIBUTE_ONDBLCLICK}) {
    if (a->HasAttribute(code, 0, false)) return false;
  }
  return true;
}

// Each attribute of the tag that the element lacks is set on it.
void MergeAttributes(Run& run, MarkupNode* element) noexcept {
  bool added = false;
  // A code of zero ends the list; a null list, as builder-made tokens have, merges nothing.
  for (TokenAttribute* token = run.tag_attributes; token && token->code != 0; ++token) {
    // The element-name entry the lexer adds is no attribute.
    if (token->code == ATTR_PRIVATE_ELEMENT_NAME && token->namespace_index == ATTR_GROUP_MARKUP) continue;
    if (token->code != 1 && element->HasAttribute(token->code, token->namespace_index, false)) continue;
    // Attributes with code 1 are told apart by name, since that code alone does not say which
    // attribute it is.
    if (token->code == 1 && token->name) {
      std::u16string name(token->name, static_cast<size_t>(token->name_length));
      if (element->GetAttributeByName(name.c_str(), token->namespace_index, false, nullptr)) continue;
    }
    TokenAttribute copy = *token;
    uintptr_t value = 0;
    uint32_t kind = 0;
    bool owns = false;
    bool handler = false;
    if (element->ParseAttributeValue(run.state, &copy, false, &value, &kind, &owns, &handler, run.tag_attributes,
                                     nullptr) != STATUS_OK) {
      run.state->SetOutOfMemory();
      return;
    }
    // Nothing was produced that could be stored, so there is nothing to free either.
    if (kind == 0) continue;
    const int32_t count = element->CountAttributes();
    const int32_t slot = element->SetAttribute(copy.code, kind, value, owns, copy.namespace_index, false, false,
                                               copy.id != 0, true, handler);
    if (slot < 0) {
      // The value was not taken over, so it is wrapped in an entry that knows its kind and whether
      // it is owned, and freed through that.
      AttrEntry made;
      made.word = (owns ? AttrEntry::OWNS_BIT : 0) | (kind << AttrEntry::KIND_SHIFT);
      made.value = value;
      made.FreeValue();
      run.state->SetOutOfMemory();
      return;
    }
    added = true;
    // A name the check above missed takes the slot it had: a record of that
    // attribute follows it, none is made.
    if (element->CountAttributes() > count)
      run.state->NoteProvisionalMerge(element, slot);
    else
      run.state->RetargetProvisionalMerge(element, slot);
    if (run.host) run.host->AttributeAdded(element, copy.code);
  }
  // One reflow serves all the attributes together.
  if (added && run.host) run.host->ReflowRoot();
}

// Group 3: rules by the token's type.
Decision RuleByToken(Run& run, Level& level) noexcept {
  MarkupNode* current = level.element;
  MarkupDocState* state = run.state;
  const int32_t kind = RuleKind(run);
  // Minus one matches no element type, so a current element of another namespace takes none of the
  // branches that compare types.
  const int32_t current_type = IsHtmlElement(current) ? current->Type() : -1;
  const bool layout_made = current->Origin() == NODE_ORIGIN_LAYOUT;
  if (kind == TOKEN_TEXT) {
    if (!state->BodyElement() && !state->HasReplacementBody() && state->IsDetachedFragment()) {
      // A fragment at root level without html, or holding html without
      // head and body, has nowhere for text to go.
      if (state->NeedsReplacementHtml() || state->NeedsReplacementHeadOrBody()) return Ignore();
    } else if (!state->BodyElement() && !state->HasReplacementBody()) {
      // Text under an open head is let through, and RuleByCurrent then decides between keeping it
      // there and closing the head. Elsewhere, blank text before the body is dropped, and other
      // text goes on to imply one.
      for (MarkupNode* up = current; up; up = up->ParentNode()) {
        if (IsHtml(up, HTML_ELEMENT_HEAD)) return Decision{};
      }
      if (IsBlankText(run.text, run.length)) return Ignore();
    }
    return Decision{};
  }
  switch (kind) {
    case HTML_ELEMENT_HTML:
    case HTML_ELEMENT_HEAD:
    case HTML_ELEMENT_BODY: {
      MarkupNode* existing = kind == HTML_ELEMENT_HTML   ? state->DocumentElement()
                             : kind == HTML_ELEMENT_HEAD ? FindHead(state)
                             : state->HasReplacementBody() ? state->ReplacementBody()
                                                           : state->BodyElement();
      if (existing && !IsHtmlElement(existing)) existing = nullptr;
      // A frameset can be the document's body element; a body tag that meets one is dropped and
      // does not merge into it.
      if (existing && existing->Type() != kind) return Ignore();
      // A fragment outside the document gives nothing to the document's own.
      if (existing && state->IsDetachedFragment() && !run.root->IsAncestorOf(existing)) return Ignore();
      if (existing) {
        // An element made provisionally gives way when script output brings the real tag: the tag
        // is built, with the body pointer cleared first so that InsertNode can set the new one.
        if (run.host && run.host->IsParsingScriptOutput() && !state->IsDetachedFragment() &&
            existing->Origin() == NODE_ORIGIN_DEFERRED_EVENTS) {
          if (kind == HTML_ELEMENT_BODY) state->SetBodyElement(nullptr);
          state->NoteDocumentRewritten();
          return Decision{};
        }
        // A second html, head or body tag makes no element; it only adds the attributes the first
        // one lacks.
        MergeAttributes(run, existing);
        return Ignore();
      }
      if (kind == HTML_ELEMENT_BODY) {
        // A detached fragment takes a body only at root level without html
        // or in an html without one (the head implied for this tag may
        // stand before it).
        if (state->IsDetachedFragment() && state->IsBuildingReplacement() && !state->NeedsReplacementHtml() &&
            !state->NeedsReplacementHeadOrBody() && !(state->ReplacementHtml() && !state->HasReplacementBody()))
          return Ignore();
        for (MarkupNode* up = current; up; up = up->ParentNode()) {
          // A body belongs directly under html, so elements are closed one per round until html
          // itself is current and the tag is read there.
          if (IsHtml(up, HTML_ELEMENT_HEAD) || (IsHtml(up, HTML_ELEMENT_HTML) && up != current))
            return Closing(run, current->Type());
        }
      }
      return Decision{};
    }
    case HTML_ELEMENT_A:
    case HTML_ELEMENT_NOBR:
    case HTML_ELEMENT_BUTTON:
    case HTML_ELEMENT_OPTGROUP:
      if (current_type == kind) return Closing(run, kind);
      // The end tag is made for the kind found, not for the current element: in an a that holds an
      // open b, a new a makes HandleEndTag look up from b and end the outer a.
      if (current->HasOpenElementInScope(kind)) return Closing(run, kind);
      return Decision{};
    case HTML_ELEMENT_P:
    case HTML_ELEMENT_UL:
    case HTML_ELEMENT_OL:
    case HTML_ELEMENT_DL:
    case HTML_ELEMENT_H1:
    case HTML_ELEMENT_H2:
    case HTML_ELEMENT_H3:
    case HTML_ELEMENT_H4:
    case HTML_ELEMENT_H5:
    case HTML_ELEMENT_H6:
    case HTML_ELEMENT_HR:
    case HTML_ELEMENT_PRE:
    case HTML_ELEMENT_DIR:
    case HTML_ELEMENT_DIV:
    case HTML_ELEMENT_MENU:
    case HTML_ELEMENT_CENTER:
    case HTML_ELEMENT_ADDRESS:
    case HTML_ELEMENT_LISTING:
    case HTML_ELEMENT_FIELDSET:
    case HTML_ELEMENT_BLOCKQUOTE:
      // Block elements cannot stand in a p: the p is ended first, also when it is open further up
      // with no barrier between.
      if (current_type == HTML_ELEMENT_P) return Closing(run, HTML_ELEMENT_P);
      if (current->HasOpenElementInScope(HTML_ELEMENT_P)) return Closing(run, HTML_ELEMENT_P);
      return Decision{};
    case HTML_ELEMENT_LI:
    case HTML_ELEMENT_DT:
    case HTML_ELEMENT_DD: {
      const bool li = kind == HTML_ELEMENT_LI;
      // Looks for an item the new one has to end. In an li holding an open b, a new li closes b
      // first, is read again in the old li, closes that, and is built in the list.
      for (MarkupNode* up = current; up && up->Type() != NODE_TYPE_ROOT; up = up->ParentNode()) {
        if (!IsHtmlElement(up) || !up->IsOpenElement()) continue;
        const int32_t type = up->Type();
        if (type == HTML_ELEMENT_P || (li ? type == HTML_ELEMENT_LI : (type == HTML_ELEMENT_DT || type == HTML_ELEMENT_DD)))
          return Closing(run, current->Type(), PASS_TABLES_BIT);
        // A nested list stops the search, so its first item does not end the item the list stands
        // in. A div stops it for li and a dl for dt and dd, but not the other way round.
        if (IsOneOf(type, {HTML_ELEMENT_UL, HTML_ELEMENT_OL, HTML_ELEMENT_DIR, HTML_ELEMENT_MENU, HTML_ELEMENT_TABLE,
                           HTML_ELEMENT_OBJECT, HTML_ELEMENT_SELECT}) ||
            (li ? type == HTML_ELEMENT_DIV : type == HTML_ELEMENT_DL))
          break;
      }
      return Decision{};
    }
    case HTML_ELEMENT_FORM:
      if (current->HasOpenElementInScope(HTML_ELEMENT_P)) return Closing(run, HTML_ELEMENT_P);
      // The p was dealt with before this, so a form start tag may end a p even when the tag itself
      // is then dropped as nested.
      if (current->IsInsideOpenForm()) return Ignore();
      return Decision{};
    case HTML_ELEMENT_TABLE:
      if (layout_made) return Decision{};
      // A table start tag directly within another table's structure closes outwards until that
      // table ends. Within a cell or a written caption the loop breaks and the table nests. An
      // open p is closed in standards mode only; otherwise it takes the table in.
      for (MarkupNode* up = current; up && up->Type() != NODE_TYPE_ROOT; up = up->ParentNode()) {
        if (!IsHtmlElement(up) || !up->IsOpenElement()) continue;
        const int32_t type = up->Type();
        if (type == HTML_ELEMENT_TD || type == HTML_ELEMENT_TH ||
            (type == HTML_ELEMENT_CAPTION && up->Origin() != NODE_ORIGIN_IMPLIED_CAPTION))
          break;
        if ((type == HTML_ELEMENT_TABLE && up->Origin() != NODE_ORIGIN_LAYOUT) ||
            (type == HTML_ELEMENT_P && state->StandardsMode()))
          return Closing(run, current->Type());
      }
      return Decision{};
    case HTML_ELEMENT_TD:
    case HTML_ELEMENT_TH:
    case HTML_ELEMENT_TR:
    case HTML_ELEMENT_TBODY:
    case HTML_ELEMENT_THEAD:
    case HTML_ELEMENT_TFOOT:
    case HTML_ELEMENT_CAPTION:
    case HTML_ELEMENT_COLGROUP: {
      if (layout_made) return Decision{};
      const bool cell = kind == HTML_ELEMENT_TD || kind == HTML_ELEMENT_TH;
      if (current_type == HTML_ELEMENT_TABLE) {
        // A td right in a table needs three rounds: a tbody is implied and the td given back, in
        // the tbody a tr is implied, and in the tr the td is built.
        if (cell || kind == HTML_ELEMENT_TR) return Imply(run, HTML_ELEMENT_TBODY, NODE_ORIGIN_IMPLIED);
        return Decision{};
      }
      if (IsSectionType(current_type) && (cell || kind == HTML_ELEMENT_TR)) {
        if (cell) return Imply(run, HTML_ELEMENT_TR, NODE_ORIGIN_IMPLIED);
        return Decision{};
      }
      if (current_type == HTML_ELEMENT_TR && cell) return Decision{};
      // Elsewhere in a table the current element is closed and the tag tried again one level up: a
      // td inside an open td ends that cell and is built in the row.
      if (current->HasOpenTableAncestor()) return Closing(run, current->Type());
      // A fragment outside the document may hold table parts with no table around them; in a page
      // such tags are dropped.
      if (state->IsDetachedFragment()) return Decision{};
      return Ignore();
    }
    case HTML_ELEMENT_SELECT:
      // A select start tag within an open select acts as its end tag. The kind is rewritten
      // because HandleStartToken passes a RETURN from here to HandleEndTag, which reads the run's
      // kind.
      if (current->HasOpenElementInScope(HTML_ELEMENT_SELECT)) {
        run.kind = TOKEN_END_TAG + HTML_ELEMENT_SELECT;
        return Decision{Rule::RETURN, 1};
      }
      if (current->HasOpenElementInScope(HTML_ELEMENT_BUTTON)) return Ignore();
      return Decision{};
    case HTML_ELEMENT_INPUT:
    case HTML_ELEMENT_TEXTAREA:
      if (current->HasOpenElementInScope(HTML_ELEMENT_BUTTON)) return Ignore();
      return Decision{};
    default:
      return Decision{};
  }
}

bool IsNonElementToken(int32_t kind) noexcept {
  return kind == TOKEN_COMMENT || kind == TOKEN_PROCESSING_INSTRUCTION || kind == TOKEN_DECLARATION;
}

// Group 4: rules by the current element's type.
Decision RuleByCurrent(Run& run, Level& level) noexcept {
  MarkupNode* current = level.element;
  const int32_t kind = RuleKind(run);
  const bool text = kind == TOKEN_TEXT;
  const bool blank = text && IsBlankText(run.text, run.length);
  // Comments, declarations and the html tag can stand at the root; other content implies an html
  // element and is read again inside it. Blank text there is dropped.
  if (current->Type() == NODE_TYPE_ROOT) {
    const bool content = (kind > TOKEN_DECLARATION && kind != HTML_ELEMENT_HTML) ||
                         ((text || kind == TOKEN_CDATA) && !blank);
    if (blank) return Ignore();
    if (!content) return Decision{};
    // Content comes back to the root only when layout refused it under
    // the document element: a second one would be refused the same way.
    if (run.state->DocumentElement()) return Ignore();
    return Imply(run, HTML_ELEMENT_HTML, NODE_ORIGIN_IMPLIED);
  }
  if (!IsHtmlElement(current)) return Decision{};
  const bool layout_made = current->Origin() == NODE_ORIGIN_LAYOUT;
  switch (current->Type()) {
    case HTML_ELEMENT_HEAD:
      if (IsOneOf(kind, {HTML_ELEMENT_TITLE, HTML_ELEMENT_ISINDEX, HTML_ELEMENT_BASE, HTML_ELEMENT_META,
                         HTML_ELEMENT_STYLE, HTML_ELEMENT_SCRIPT, HTML_ELEMENT_LINK}) ||
          IsNonElementToken(kind) || blank)
        return Decision{};
      // Whatever a head cannot hold ends it, and the token is tried again under html, where the
      // implied body is decided.
      return Closing(run, HTML_ELEMENT_HEAD);
    case HTML_ELEMENT_TABLE:
      if (layout_made) return Decision{};
      // Cells are not in the list because RuleByToken has already turned them into an implied
      // tbody before this group is asked.
      if (IsOneOf(kind, {HTML_ELEMENT_CAPTION, HTML_ELEMENT_TR, HTML_ELEMENT_SCRIPT, HTML_ELEMENT_COL,
                         HTML_ELEMENT_COLGROUP, HTML_ELEMENT_THEAD, HTML_ELEMENT_TBODY, HTML_ELEMENT_TFOOT,
                         HTML_ELEMENT_STYLE, HTML_ELEMENT_LINK, HTML_ELEMENT_META}) ||
          IsNonElementToken(kind) || kind == TOKEN_DOCTYPE)
        return Decision{};
      if (blank) return Ignore();
      if (kind == HTML_ELEMENT_NOSCRIPT && (!run.Scripting() || run.state->NoscriptShown())) return Ignore();
      // Content that has no place among the table's parts is kept in a caption made for it;
      // LoadLevel then reads the token again inside that caption.
      return Imply(run, HTML_ELEMENT_CAPTION, NODE_ORIGIN_IMPLIED_CAPTION);
    case HTML_ELEMENT_TBODY:
    case HTML_ELEMENT_THEAD:
    case HTML_ELEMENT_TFOOT:
    case HTML_ELEMENT_TR: {
      if (layout_made) return Decision{};
      const bool row = current->Type() == HTML_ELEMENT_TR;
      // A row takes cells and a section takes rows. A cell in a section never gets this far, since
      // RuleByToken implies the row first.
      if ((row ? (kind == HTML_ELEMENT_TD || kind == HTML_ELEMENT_TH) : kind == HTML_ELEMENT_TR) ||
          kind == TOKEN_COMMENT || kind == HTML_ELEMENT_SCRIPT)
        return Decision{};
      if (blank) return Ignore();
      return Imply(run, HTML_ELEMENT_CAPTION, NODE_ORIGIN_IMPLIED_CAPTION);
    }
    case HTML_ELEMENT_COLGROUP:
      if (layout_made) return Decision{};
      if (kind == HTML_ELEMENT_COL || kind == HTML_ELEMENT_SCRIPT) return Decision{};
      if (blank) return Ignore();
      return Closing(run, HTML_ELEMENT_COLGROUP);
    case HTML_ELEMENT_SELECT:
    case HTML_ELEMENT_OPTION:
    case HTML_ELEMENT_OPTGROUP:
    case HTML_ELEMENT_DATALIST: {
      const int32_t type = current->Type();
      const bool nested_list = (type == HTML_ELEMENT_DATALIST && kind == HTML_ELEMENT_SELECT) ||
                               (type == HTML_ELEMENT_SELECT && kind == HTML_ELEMENT_DATALIST);
      // Form fields and table parts cannot stand in a list of choices, so the list is closed and
      // the tag goes on outside it. A new option or optgroup ends an open option in the same way.
      if (!nested_list &&
          (IsOneOf(kind, {HTML_ELEMENT_INPUT, HTML_ELEMENT_SELECT, HTML_ELEMENT_TEXTAREA, HTML_ELEMENT_DATALIST,
                          HTML_ELEMENT_TABLE, HTML_ELEMENT_TBODY, HTML_ELEMENT_THEAD, HTML_ELEMENT_TFOOT,
                          HTML_ELEMENT_TR, HTML_ELEMENT_TD, HTML_ELEMENT_TH}) ||
           (type == HTML_ELEMENT_OPTION && (kind == HTML_ELEMENT_OPTION || kind == HTML_ELEMENT_OPTGROUP))))
        return Closing(run, type);
      bool builds = false;
      switch (type) {
        case HTML_ELEMENT_SELECT:
          builds = IsOneOf(kind, {HTML_ELEMENT_OPTGROUP, HTML_ELEMENT_OPTION, HTML_ELEMENT_SCRIPT,
                                  HTML_ELEMENT_DATALIST});
          break;
        case HTML_ELEMENT_DATALIST:
          builds = IsOneOf(kind, {HTML_ELEMENT_OPTGROUP, HTML_ELEMENT_OPTION, HTML_ELEMENT_SCRIPT,
                                  HTML_ELEMENT_SELECT});
          break;
        case HTML_ELEMENT_OPTGROUP:
          builds = kind == HTML_ELEMENT_OPTION || kind == HTML_ELEMENT_SCRIPT;
          break;
        default:
          // An option keeps only text and scripts; the tags of other elements are dropped while
          // the text between them stays.
          builds = text || kind == HTML_ELEMENT_SCRIPT;
          break;
      }
      // What the type does not build is dropped without closing anything, and that includes
      // comments and the blank text between options.
      return builds ? Decision{} : Ignore();
    }
    case HTML_ELEMENT_FRAMESET:
      if (IsOneOf(kind, {HTML_ELEMENT_FRAME, HTML_ELEMENT_FRAMESET, HTML_ELEMENT_NOFRAMES})) return Decision{};
      // Text and other elements between the frames are dropped, not moved elsewhere.
      return Ignore();
    default:
      return Decision{};
  }
}

// Group 5: the implied body and head.
Decision RuleImpliedBody(Run& run, Level& level, bool* build_body) noexcept {
  MarkupDocState* state = run.state;
  MarkupNode* current = level.element;
  MarkupNode* html = state->DocumentElement();
  // A fragment outside the document has no html of its own to build under.
  if (!html || !IsHtml(html, HTML_ELEMENT_HTML) || !run.root->IsAncestorOf(html)) return Decision{};
  const bool at_html = current == html;
  const int32_t kind = RuleKind(run);
  const bool blank = kind == TOKEN_TEXT && IsBlankText(run.text, run.length);
  bool body_start = kind == HTML_ELEMENT_BODY;
  // The head takes an isindex as its own content; made to imply a body
  // there, the body built would take the head in.
  const bool head_content = kind == HTML_ELEMENT_ISINDEX && IsHtml(current, HTML_ELEMENT_HEAD);
  // Once there is a body, a replacement body or a frameset, no further body is implied. Blank text
  // does not imply one either.
  if (!state->BodyElement() && !state->HasReplacementBody() && !state->IsFramesetDocument() &&
      TokenImpliesBody(run, kind) && !blank && !head_content) {
    if (!at_html) {
      // Body content turned up below html, for example in an element allowed before the body. The
      // calls return up to html, where CreateImpliedBody puts the body around what was built; the
      // cascade node saved here tells where to go on.
      GiveBack(run);
      state->SetCurrentCascadeNode(level.cascade);
      return Decision{Rule::RETURN, LOAD_NEED_BODY};
    }
    body_start = true;
    *build_body = true;
  }
  // The head comes before the body. A p as the first tag of a page passes here three times: an
  // empty head is built and closed, then the body, and then the p goes into the body.
  if (at_html && !FindHead(state) && !state->HasReplacementBody() && (IsHeadElementType(kind) || body_start)) {
    GiveBack(run);
    *build_body = false;
    return Decision{Rule::BUILD, 0, HTML_ELEMENT_HEAD, body_start ? -1 : NODE_ORIGIN_IMPLIED};
  }
  if (*build_body) {
    GiveBack(run);
    return Decision{Rule::BUILD, 0, HTML_ELEMENT_BODY, NODE_ORIGIN_IMPLIED};
  }
  return Decision{};
}

bool EndTagMatches(const Run& run, const MarkupNode* node, int32_t type) noexcept {
  // Elements that layout generated have no tags in the source, so a written end tag cannot match
  // them.
  if (!node->IsElement() || node->Origin() >= NODE_ORIGIN_LAYOUT) return false;
  if (type == TOKEN_UNKNOWN_TAG) {
    if (node->Type() != TOKEN_UNKNOWN_TAG || !run.text) return false;
    const uni_char* name = node->GetStoredTagName();
    if (!name) return false;
    const uni_char* wanted = run.text;
    int32_t length = run.length;
    // The text of an end tag may still carry its slash. Names are compared without regard to ASCII
    // case: "/Foo" matches a stored "foo".
    if (length > 0 && wanted[0] == '/') {
      ++wanted;
      --length;
    }
    for (int32_t i = 0; i < length; ++i) {
      uni_char a = name[i], b = wanted[i];
      // The stored name is shorter than the one wanted; stopping here keeps the comparison within
      // it.
      if (a == 0) return false;
      if (a >= 'A' && a <= 'Z') a = static_cast<uni_char>(a + 32);
      if (b >= 'A' && b <= 'Z') b = static_cast<uni_char>(b + 32);
      if (a != b) return false;
    }
    // Both names must end together, or "/foo" would match an element named "foobar".
    return name[length] == 0;
  }
  return IsHtml(node, type);
}

// The node after which an element that ends while the current element is
// open ends: the current element's deepest last descendant.
void SetEndTagNode(MarkupNode* element, MarkupNode* current) noexcept {
  // Both sides are set: the element knows its last node, and that node knows it carries an end
  // tag. The pair must not be set singly.
  MarkupNode* last = current->LastDescendantNode();
  element->SetEndTagNode(last);
  last->SetCarriesEndTag(true);
}

int32_t HandleEndTag(Run& run, Level& level, bool* ended) noexcept;

// A token layout refuses under the root, the document element or the body
// is dropped: closing them would leave the rest of the page nowhere to go.
bool KeepsRefusedContent(const Run& run, const MarkupNode* element) noexcept {
  if (element == run.root || element == run.state->DocumentElement() || element == run.state->BodyElement())
    return true;
  // So is one refused in an element still empty that the builder implied:
  // closed, its parent would imply it again for the same token, over and
  // over.
  const int32_t origin = element->Origin();
  return (origin == NODE_ORIGIN_IMPLIED || origin == NODE_ORIGIN_IMPLIED_CAPTION) && !element->FirstChild();
}

// An element built from the token (or implied), inserted and descended into.
enum class Source { TOKEN, GAVE_BACK };
int32_t BuildElement(Run& run, Level& level, int32_t type, int32_t origin, Source source, int32_t bits,
                     bool* ended);

int32_t BuildToken(Run& run, Level& level, bool* ended) noexcept {
  if (run.kind == TOKEN_TEXT || run.kind == TOKEN_CDATA) {
    const bool cdata = run.kind == TOKEN_CDATA;
    const bool decode = !cdata && !IsHtml(level.element, HTML_ELEMENT_PLAINTEXT);
    const int32_t result = InsertText(run, level.element, level.cascade, run.text, run.length, decode, cdata);
    if (result == INSERT_REFUSED_HERE) {
      // The implied end tag moves the refused text one level up, where it is tried again. Where
      // the content is kept, the text is dropped, so a refusal cannot empty the page's outer
      // elements.
      if (!KeepsRefusedContent(run, level.element)) GiveBackAndClose(run, level.element->Type());
      return 0;
    }
    if (result != INSERT_NO_CONTENT && result != INSERT_DONE) return result;
    return 0;
  }
  int32_t kind = run.kind;
  int32_t bits = 0;
  if (kind == TOKEN_SELF_CLOSED_SCRIPT) {
    kind = HTML_ELEMENT_SCRIPT;
    bits = CLOSED_AT_ONCE_BIT;
  }
  return BuildElement(run, level, kind & TYPE_MASK, NODE_ORIGIN_SOURCE, Source::TOKEN, bits, ended);
}

int32_t AfterChild(Run& run, Level& level, int32_t result, bool* ended);

// Creates the node, inserts it, and fills it through a nested LoadLevel whose result AfterChild
// turns into this level's. Zero means the level goes on with its next token; a negative value or a
// stop is handed up.
int32_t BuildElement(Run& run, Level& level, int32_t type, int32_t origin, Source source, int32_t bits,
                     bool* ended) {
  const bool with_attributes = source == Source::TOKEN;
  MarkupDocState* state = run.state;
  MarkupNode* node = MarkupNode::Create();
  if (!node) {
    state->SetOutOfMemory();
    return STATUS_NO_MEMORY.Value();
  }
  // The negative origin is only a signal from RuleImpliedBody and is replaced before the node is
  // built with it.
  const bool closed_at_once = origin < 0;
  if (closed_at_once) origin = NODE_ORIGIN_IMPLIED;
  // A declaration keeps its text as content.
  TokenAttribute declaration[2];
  TokenAttribute* tokens = with_attributes ? run.tag_attributes : nullptr;
  if (type == TOKEN_DECLARATION && run.text) {
    declaration[0].code = HTML_ATTRIBUTE_CONTENT;
    declaration[0].value = run.text;
    declaration[0].value_length = run.length;
    tokens = declaration;
  }
  if (node->Construct(state, XML_NS_INDEX_HTML, type, tokens, origin, true) != STATUS_OK) {
    MarkupNode::DeleteSubtree(node);
    state->SetOutOfMemory();
    return STATUS_NO_MEMORY.Value();
  }
  const bool self_closed_script = type == HTML_ELEMENT_SCRIPT && (bits & CLOSED_AT_ONCE_BIT);
  // Implied html and body elements have no end tag to wait for. The mark does not keep content
  // out; the level still descends into them.
  if (self_closed_script ||
      (origin == NODE_ORIGIN_IMPLIED && (type == HTML_ELEMENT_HTML || type == HTML_ELEMENT_BODY)))
    node->SetClosed(true);
  const int32_t inserted = InsertNode(run, level.element, node, level.cascade);
  if (inserted == INSERT_REFUSED_HERE) {
    // The chain below this level is cut before the node goes, or its links would point to a
    // deleted element.
    level.cascade->ClearFollowing();
    if (run.layout) run.layout->ClearFollowing(level.cascade);
    RemoveNode(run, node);
    // The token is tried again after the current element; at the root, or
    // when the refused element was one the builder made for it, the token
    // is dropped instead, so that every retry ends.
    if (source == Source::GAVE_BACK) {
      // The token that led to the implied element waits in the list or the lexer; reading it here
      // takes it out, which drops it.
      ReadToken(run, level);
      return 0;
    }
    if (KeepsRefusedContent(run, level.element)) return 0;
    GiveBackAndClose(run, level.element->Type());
    return 0;
  }
  if (inserted == STATUS_NO_MEMORY.Value()) {
    // Once attached, the node belongs to the tree and goes with it; only an unattached one is
    // deleted here.
    if (!node->ParentNode()) MarkupNode::DeleteSubtree(node);
    state->SetOutOfMemory();
    return inserted;
  }
  if (inserted != INSERT_DONE && inserted != INSERT_NO_CONTENT) {
    // A parse the document stopped goes on, when it is resumed, after the
    // element that stopped it.
    state->SetCurrentCascadeNode(level.cascade);
    return inserted;
  }
  if (inserted == INSERT_NO_CONTENT) return 0;
  // Laying the node out pushed its link; without layout there may be none, or one for another
  // element, and null is passed on.
  CascadeNode* own = level.cascade->Next();
  if (own && own->Element() != node) own = nullptr;
  if (closed_at_once) {
    node->SetClosed(true);
    EndElement(run, node, own);
    return 0;
  }
  // A void element, or a table part, option or legend out of its place, ends at once. What follows
  // its tag is read by this level.
  if (node->IsEmptyElement(state)) {
    if (node->IsElement()) EndElement(run, node, own);
    return 0;
  }
  // The element to fill may be a first-line wrapper, and the child of the
  // current element that holds it a generated box.
  MarkupNode* fill = node;
  if (MarkupNode* last = node->LastChildNode(); last && last->GeneratedKind() == MarkupNode::GENERATED_FIRST_LINE)
    fill = last;
  MarkupNode* child = fill;
  while (child->ParentNode() && child->ParentNode() != level.element) child = child->ParentNode();
  if (child->ParentNode() != level.element) return 0;
  CascadeNode* next = level.cascade->Next();
  // When layout made no link for the child it is pushed here, because LoadLevel needs one and a
  // stopped parse climbs back along it.
  if (!next || next->Element() != child) {
    next = level.cascade->PushChild(child);
    if (!next) {
      state->SetOutOfMemory();
      return STATUS_NO_MEMORY.Value();
    }
  }
  MarkupNode* resume = nullptr;
  // The nested call starts at the child box but has to fill an element further down; the resume
  // target leads it there along the chain.
  if (fill != child) resume = fill->IsEmptyElement(state) ? fill->ParentNode() : fill;
  const int32_t result = LoadLevel(run, child, level.depth + 1, resume, next);
  return AfterChild(run, level, result, ended);
}

// The steps after a child's call returned.
int32_t AfterChild(Run& run, Level& level, int32_t result, bool* ended) {
  MarkupNode* element = level.element;
  if (result == STATUS_NO_MEMORY.Value()) {
    run.state->SetOutOfMemory();
    return result;
  }
  if (result == LOAD_NEED_BODY) {
    // The request climbs through the levels until html or the root can place a body around what
    // was built.
    if (element->Type() == NODE_TYPE_ROOT || IsHtml(element, HTML_ELEMENT_HTML)) {
      result = element->CreateImpliedBody(run.state, level.cascade, run.layout);
      if (result != LOAD_RESTART) return result;
    } else {
      return LOAD_NEED_BODY;
    }
  }
  if (result == LOAD_RESTART) {
    // The moved elements no longer fit the calls under way, so each returns until the root, which
    // then enters html again with the saved node as its target.
    if (element != run.root) return LOAD_RESTART;
    CascadeNode* saved = run.state->CurrentCascadeNode();
    MarkupNode* target = saved ? saved->Element() : nullptr;
    const int32_t prepared = element->PrepareResume(run.state, level.cascade, run.layout);
    if (prepared != 0) return prepared;
    MarkupNode* html = element->LastChildNode();
    CascadeNode* next = level.cascade->Next();
    if (!html || !next || next->Element() != html) return 0;
    result = LoadLevel(run, html, level.depth + 1, target, next);
    // The call entered anew can answer in any of these ways too, so its result goes through the
    // same steps.
    return AfterChild(run, level, result, ended);
  }
  // The whole stack of calls unwinds; the current cascade node has been set and leads the next
  // call back to this place.
  if (result == LOAD_NEED_DATA || result == LOAD_SUSPENDED) return result;
  if (result == LOAD_TOO_DEEP) {
    // Levels beyond the flattening depth return as well. The first level at or above it reads on,
    // so deeper content becomes a row of siblings there.
    if (level.depth > LOAD_FLATTEN_DEPTH) return LOAD_TOO_DEEP;
    return 0;
  }
  if (result == LOAD_ELEMENT_ENDED) {
    // An end tag met further down may have ended this element too; the end node it left says so,
    // and this level closes as its child returns.
    if (element->GetEndTagNode(false)) *ended = true;
    return 0;
  }
  return result;
}

// A form's end tag ends the current form wherever it stands.
void EndCurrentForm(Run& run) noexcept {
  // A form that is already closed is left alone, so the document side hears of its end once from
  // here.
  MarkupNode* form = run.state->CurrentForm();
  if (form && !form->IsClosed()) {
    form->SetClosed(true);
    EndElement(run, form, nullptr);
  }
}

int32_t HandleEndTag(Run& run, Level& level, bool* ended) noexcept {
  MarkupDocState* state = run.state;
  MarkupNode* current = level.element;
  const int32_t kind = run.kind;
  const int32_t type = kind & TYPE_MASK;
  const bool implied = (kind & IMPLIED_BIT) != 0;
  const bool pass_tables = (kind & PASS_TABLES_BIT) != 0;
  // An unmatched p end tag right after one this level turned into a p is
  // ignored; any other end tag here ends that.
  const bool p_converted = state->ParagraphConversion() == current;
  if (p_converted) state->SetParagraphConversion(nullptr);
  if (!implied && (type == HTML_ELEMENT_BODY || type == HTML_ELEMENT_HTML)) {
    MarkupNode* target = type != HTML_ELEMENT_BODY       ? state->DocumentElement()
                         : state->HasReplacementBody() ? state->ReplacementBody()
                                                       : state->BodyElement();
    // The element is marked complete but the level goes on, so content written after the end tag
    // still finds its place.
    if (target && IsHtml(target, type)) Complete(run, target);
    return 0;
  }
  const bool current_cell = IsHtml(current, HTML_ELEMENT_TD) || IsHtml(current, HTML_ELEMENT_TH);
  // A written row end tag inside a cell is ignored; the row ends with the next row or the end of
  // the table.
  if (type == HTML_ELEMENT_TR && !implied && current_cell && current->Origin() != NODE_ORIGIN_LAYOUT) return 0;
  if (type == HTML_ELEMENT_BR && !implied) {
    // A br end tag is read as a start tag.
    Push(run, HTML_ELEMENT_BR, nullptr, 0);
    return 0;
  }
  // Elements the builder or layout made, and the head, are simply completed by an implied end tag,
  // without a search for a match. The root is left open.
  if (implied && (IsOneOf(current->Origin(), {NODE_ORIGIN_IMPLIED, NODE_ORIGIN_LAYOUT, NODE_ORIGIN_IMPLIED_CAPTION}) ||
                  IsHtml(current, HTML_ELEMENT_HEAD))) {
    if (current->Type() != NODE_TYPE_ROOT) {
      Complete(run, current);
      *ended = true;
    }
    return 0;
  }
  // The search.
  MarkupNode* match = nullptr;
  const bool in_table = current->HasOpenTableAncestor();
  // An implied end tag of the current element's type closes it, whatever
  // its origin or name: the rules that make one rely on it.
  if (implied && current->Type() == type && current->Type() != NODE_TYPE_ROOT && current->IsOpenElement())
    match = current;
  // The nearest open element that matches wins. The breaks below are limits the tag may not cross;
  // past them it counts as unmatched.
  for (MarkupNode* up = current; !match && up && up->Type() != NODE_TYPE_ROOT; up = up->ParentNode()) {
    if (up->IsOpenElement() && EndTagMatches(run, up, type)) {
      match = up;
      break;
    }
    if (run.host && run.host->IsParsingScriptOutput() && !up->IsOpenElement() && EndTagMatches(run, up, type)) {
      // Script output may close an element that already got a provisional end: that end is set
      // aside in favour of the written tag.
      MarkupNode* end = up->GetEndTagNode(false);
      if (end && end->Origin() == NODE_ORIGIN_DEFERRED_EVENTS) {
        state->NoteDocumentRewritten();
        match = up;
        break;
      }
    }
    // An end tag of one heading level closes an open heading of another, as in h1 ended by an h2
    // end tag.
    if (!implied && IsHeading(type) && up->IsOpenElement() && IsHtmlElement(up) && IsHeading(up->Type())) {
      match = up;
      break;
    }
    // An li end tag directly in a nested list must not end the item that holds the list.
    if (!implied && type == HTML_ELEMENT_LI && (IsHtml(up, HTML_ELEMENT_UL) || IsHtml(up, HTML_ELEMENT_OL))) break;
    if (!pass_tables) {
      // A stray end tag in a table does not close elements around the table. Implied tags with
      // PASS_TABLES_BIT may go past, since the builder itself chose what to close.
      if (IsHtml(up, HTML_ELEMENT_TABLE) && up->Origin() != NODE_ORIGIN_LAYOUT) break;
      // A select keeps end tags inside it, except those of cells and tables when the select stands
      // in a table.
      if (IsHtml(up, HTML_ELEMENT_SELECT) && up->GeneratedKind() != MarkupNode::GENERATED_FIRST_LINE &&
          !((type == HTML_ELEMENT_TD || type == HTML_ELEMENT_TH || type == HTML_ELEMENT_TABLE) && in_table))
        break;
    }
  }
  MarkupNode* outermost = match;
  if (match && type == HTML_ELEMENT_NOBR) {
    // A nobr end tag ends the enclosing open nobr elements as well. When the match is the current
    // element the walk starts above it, since that one is ended in the plain way.
    MarkupNode* from = match == current ? current->ParentNode() : match;
    for (MarkupNode* up = from; up && up->Type() != NODE_TYPE_ROOT; up = up->ParentNode()) {
      if (IsHtml(up, HTML_ELEMENT_NOBR) && up->IsOpenElement()) {
        SetEndTagNode(up, current);
        outermost = up;
      }
    }
  }
  // The plain case: the end tag belongs to the current element and nothing further out ends with
  // it. The parent becomes the resume point before the level ends.
  if (match == current && outermost == current) {
    if (!implied) current->SetClosed(true);
    EndElement(run, current, level.cascade);
    CascadeNode* parent = level.cascade->Previous();
    if (parent) state->SetCurrentCascadeNode(parent);
    *ended = true;
    if (type == HTML_ELEMENT_FORM) EndCurrentForm(run);
    return 0;
  }
  if (match) {
    MarkupNode* a = outermost;
    const bool current_inline = IsInlineElementType(current->Type(), run.Scripting()) || !IsHtmlElement(current);
    const bool a_inline = IsInlineElementType(a->Type(), run.Scripting());
    // Decides whether an outer element can end while the current one stays open. In b holding i, a
    // b end tag inside i only records where b ends, and i reads on. Table parts, selects and
    // buttons must instead be closed from the inside out.
    bool allowed = current->Origin() != NODE_ORIGIN_LAYOUT &&
                   !IsOneOf(type, {HTML_ELEMENT_SELECT, HTML_ELEMENT_TABLE, HTML_ELEMENT_TD, HTML_ELEMENT_TH,
                                   HTML_ELEMENT_TR, HTML_ELEMENT_THEAD, HTML_ELEMENT_TBODY, HTML_ELEMENT_TFOOT,
                                   HTML_ELEMENT_OPTGROUP, HTML_ELEMENT_DATALIST, HTML_ELEMENT_BUTTON}) &&
                   (current_inline || a_inline || type == HTML_ELEMENT_FORM);
    if (allowed && (type == HTML_ELEMENT_DIV || IsHeading(type)) && current->HasOpenElementInScope(HTML_ELEMENT_SPAN))
      allowed = false;
    if (allowed) {
      MarkupNode* last = current->LastDescendantNode();
      if (a->Type() != TOKEN_UNKNOWN_TAG) SetEndTagNode(a, current);
      if (!a_inline) {
        // Open block elements between the two lie within the block that ends, so they get the same
        // end node.
        for (MarkupNode* up = current->ParentNode(); up && up != a; up = up->ParentNode()) {
          if (up->IsOpenElement() && !IsInlineElementType(up->Type(), run.Scripting())) SetEndTagNode(up, current);
        }
      }
      // During a structure change no boxes are made; otherwise the nodes from the last descendant
      // up to the ended element need placeholder boxes, and the last one is styled again.
      if (!state->StructureChange()) {
        if (!run.layout) {
          // A page that lays its tree out in passes of its own makes them.
          PageDocumentView* view = state->PageView();
          if (view && !view->AddPlaceholderBoxes(last, a)) state->SetOutOfMemory();
        } else {
          for (MarkupNode* up = last; up && up != a; up = up->ParentNode()) {
            if (!up->GetLayoutBox()) run.layout->AddPlaceholderBox(up);
          }
          for (CascadeNode* node = level.cascade; node; node = node->Next()) {
            if (node->Element() == last) {
              run.layout->MarkForRestyle(node);
              break;
            }
          }
        }
      }
    } else if (current->IsClosed()) {
      // The current element is closed already, so its level just ends and the end tag is tried
      // again by the one above.
      GiveBack(run);
      *ended = true;
      return 0;
    } else {
      // Closes one level per round: for a table end tag inside a div in a cell, the div goes
      // first, and the end tag comes again in the cell, until the table itself is current.
      GiveBackAndClose(run, current->Type(), PASS_TABLES_BIT);
    }
  } else if (type == HTML_ELEMENT_P && !implied) {
    if (!p_converted) {
      GiveBack(run);
      // Pushed after the end tag, the start tag is read first, and the end tag then closes the p
      // it made.
      Push(run, HTML_ELEMENT_P);
      state->SetParagraphConversion(current);
      return 0;
    }
  }
  // Reached also with no match at all, so a misplaced form end tag still ends the current form.
  if (type == HTML_ELEMENT_FORM) EndCurrentForm(run);
  return 0;
}

// Passes the token through the groups of rules in turn. A group may drop it, give it back behind
// an end tag, or imply an element; the token is built only when none of them does.
int32_t HandleStartToken(Run& run, Level& level, bool* ended) noexcept {
  MarkupDocState* state = run.state;
  MarkupNode* current = level.element;
  const int32_t kind = RuleKind(run);
  const bool tag = kind > TOKEN_DECLARATION;
  if (tag) {
    Decision checked = CheckStartTag(run, level);
    if (checked.rule == Rule::IGNORE) return 0;
    if (checked.rule == Rule::RETURN) {
      *ended = true;
      return checked.result;
    }
  }
  // Group 2.
  if (state->InsideLink() && !IsInlineElementType(kind & TYPE_MASK, run.Scripting())) {
    for (MarkupNode* up = current; up && up->Type() != NODE_TYPE_ROOT; up = up->ParentNode()) {
      if (!IsHtml(up, HTML_ELEMENT_A)) continue;
      if (up->IsOpenElement() && IsHandlerlessAnchor(up)) {
        // Ends the current element, not the anchor: the tag is tried again at each level up to the
        // anchor, which is then current and ends as well.
        GiveBackAndClose(run, current->Type());
        return 0;
      }
      // Only the nearest anchor decides; a link with an address or a handler stays open around the
      // block.
      break;
    }
  }
  Decision decision = RuleByToken(run, level);
  if (decision.rule == Rule::IGNORE || decision.rule == Rule::DONE) return 0;
  if (decision.rule == Rule::RETURN) return HandleEndTag(run, level, ended);
  if (decision.implied_type == 0) {
    decision = RuleByCurrent(run, level);
    if (decision.rule == Rule::IGNORE || decision.rule == Rule::DONE) return 0;
  }
  // An XML document gets no implied head or body, except while a detached fragment is parsed.
  if (decision.implied_type == 0 && (!state->IsXmlDocument() || state->IsDetachedFragment())) {
    bool build_body = false;
    decision = RuleImpliedBody(run, level, &build_body);
    if (decision.rule == Rule::RETURN) {
      *ended = true;
      return decision.result;
    }
  }
  if (decision.implied_type != 0) {
    // The token waits to be read again, so its text must not be taken for that of the implied
    // element.
    run.text = nullptr;
    return BuildElement(run, level, decision.implied_type, decision.origin, Source::GAVE_BACK, 0, ended);
  }
  return BuildToken(run, level, ended);
}

// Reads tokens into one element until it ends. LOAD_ELEMENT_ENDED lets the parent go on;
// LOAD_NEED_DATA and LOAD_SUSPENDED unwind the whole stack; LOAD_NEED_BODY and LOAD_RESTART climb
// to the level that handles them; a memory shortage stops the parse.
int32_t LoadLevel(Run& run, MarkupNode* element, int32_t depth, MarkupNode* resume, CascadeNode* cascade) {
  MarkupDocState* state = run.state;
  // While a structure change is under way LayOutInsertedNode makes no boxes; a tree already marked
  // dirty is to be laid out as a whole.
  if (!state->StructureChange() && run.root->HasState(MarkupNode::STATE_STRUCTURE_DIRTY))
    state->BeginStructureChange(true);
  if (!cascade) return STATUS_NO_MEMORY.Value();
  Level level{element, depth, cascade};
  bool ended = false;
  if (resume && resume != element) {
    CascadeNode* next = cascade->Next();
    MarkupNode* child = next ? next->Element() : nullptr;
    // The next link is followed only when it truly lies between this element and the target. The
    // innermost level resumes first, and each outer one joins its loop once the inner one has
    // returned.
    if (child && child != element && element->IsAncestorOf(child) && child->IsAncestorOf(resume)) {
      const int32_t result = AfterChild(run, level, LoadLevel(run, child, depth + 1, resume, next), &ended);
      if (result != 0 || ended) return result;
    }
  }
  if (depth > LOAD_DEPTH_LIMIT) return LOAD_TOO_DEEP;
  for (;;) {
    state->CountTreeStep();
    const uni_char* before = *run.position;
    int32_t kind = ReadToken(run, level);
    // A token that came back without the cursor moving counts as stalled. Moving the cursor even
    // once resets the count.
    run.stalled = *run.position != before ? 0 : run.stalled + 1;
    if (!run.stalled) state->CountTreeToken();
    // Only text lexed by this read can be read again from where it began.
    if (kind == TOKEN_TEXT && run.lexed && run.text && *run.position != before && !JoinBlankText(run, before))
      kind = TOKEN_NEED_MORE;
    // Rules that keep giving one token back would never end; dropping the token gets the loop past
    // it. Negative kinds are left to the tests below.
    if (run.stalled > MAX_STALLED_READS && kind >= 0) {
      run.stalled = 0;
      continue;
    }
    if (kind == RAW_END_OF_DATA) return LOAD_ELEMENT_ENDED;
    if (state->OutOfMemory()) return STATUS_NO_MEMORY.Value();
    if (kind < 0 && kind != TOKEN_END_OF_DATA && kind != TOKEN_NEED_MORE) return kind;
    if (kind == TOKEN_NEED_MORE) {
      // The resume point is set by the innermost level, which returns first; levels above only
      // pass the result on.
      if (!element->IsEmptyElement(state) && !IsHtml(element, HTML_ELEMENT_SCRIPT))
        state->SetCurrentCascadeNode(cascade);
      return LOAD_NEED_DATA;
    }
    if (kind == TOKEN_END_OF_DATA) {
      // With the text complete, running out ends this element, and then each outer one in turn as
      // it reads on and finds the same end. Otherwise the parse is suspended here.
      if ((!run.more && (!run.host || run.host->IsAtEnd())) || element->IsEmptyElement(state))
        return LOAD_ELEMENT_ENDED;
      if (!IsHtml(element, HTML_ELEMENT_SCRIPT)) state->SetCurrentCascadeNode(cascade);
      return LOAD_SUSPENDED;
    }
    // Any other token between two texts makes the second one start a node of its own.
    if (kind != TOKEN_TEXT) state->SetLastTokenWasText(false);
    if (kind == TOKEN_DOCTYPE) {
      if (element->Type() == NODE_TYPE_ROOT) {
        // A doctype takes effect only at the root, before anything but comments, processing
        // instructions and blank text. It makes no node in any case.
        bool first = true;
        for (MarkupNode* child = element->FirstChildNode(); child; child = child->NextSiblingNode()) {
          const int32_t type = child->Type();
          if (type == NODE_TYPE_COMMENT || type == NODE_TYPE_PROCESSING_INSTRUCTION) continue;
          if ((type == NODE_TYPE_TEXT || type == NODE_TYPE_TEXT_GROUP) && child->IsWhitespaceOnly()) continue;
          first = false;
          break;
        }
        if (first && run.text) state->ParseDoctype(run.text, run.length);
      }
      continue;
    }
    if (kind == TOKEN_TEXT && element->Type() == NODE_TYPE_ROOT && run.text &&
        ((run.length == 1 && run.text[0] == 0xFEFF) ||
         (run.length == 3 && run.text[0] == 0xEF && run.text[1] == 0xBB && run.text[2] == 0xBF)))
      continue;
    // Without scripting both noscript tags are dropped, so what stands between them is built as if
    // they were not there.
    if ((kind & TYPE_MASK) == HTML_ELEMENT_NOSCRIPT && kind > TOKEN_DECLARATION && !run.Scripting()) continue;
    int32_t result;
    if (kind >= TOKEN_END_TAG && kind != TOKEN_SELF_CLOSED_SCRIPT) {
      result = HandleEndTag(run, level, &ended);
    } else {
      result = HandleStartToken(run, level, &ended);
    }
    if (result != 0) return result;
    if (ended) return LOAD_ELEMENT_ENDED;
    // Plaintext has no end tag, so its end is told by the cursor reaching the end of the data
    // after a text.
    if (IsHtml(element, HTML_ELEMENT_PLAINTEXT) && kind == TOKEN_TEXT && *run.position >= run.end) {
      if (!run.more && (!run.host || run.host->IsAtEnd())) return LOAD_ELEMENT_ENDED;
      state->SetCurrentCascadeNode(cascade);
      return LOAD_SUSPENDED;
    }
  }
}

}  // namespace

int32_t MarkupNode::LoadMarkup(MarkupDocState* state, const uni_char** position, const uni_char* end,
                               bool more_data_may_come, int32_t depth, MarkupNode* resume_target,
                               CascadeNode* cascade, CascadeLayoutHost* layout) noexcept {
  MarkupModule* module = MarkupModule::Active();
  MarkupLexer* lexer = module ? module->Lexer() : nullptr;
  // One lexer serves the module, and its attribute array is needed for each tag; without them
  // there is nothing to parse with.
  if (!lexer || !lexer->Attributes()) return STATUS_NO_MEMORY.Value();
  Run run{state, position, end, more_data_may_come, layout, lexer, state->BuilderHost(), state->InsertionHooks(),
          DocumentRoot(this), {}, 0, 0, nullptr, 0, lexer->Attributes()};
  // A fragment root that FragmentScope gave its context's type is not of the root type, so the
  // element itself serves as the top.
  if (run.root->Type() != NODE_TYPE_ROOT) run.root = this;
  const int32_t result = LoadLevel(run, this, depth, resume_target, cascade);
  // This must come before the draining below, which empties what the test looks at. Moving the
  // cursor back makes the next call read the token again from the text.
  if (result == INSERT_STOP && HoldsGivenBackToken(run)) *position = run.token_start;
  DrainPushedBack(run);
  return result;
}

// Puts a body around this node's last child when content turned up before any body: the child is
// taken out, the body inserted in its place, and the child put into it. LOAD_RESTART tells the
// levels above that the tree under them has changed.
int32_t MarkupNode::CreateImpliedBody(MarkupDocState* state, CascadeNode* cascade, CascadeLayoutHost* layout) noexcept {
  MarkupNode* moved = LastChildNode();
  CascadeNode* saved = state->CurrentCascadeNode();
  MarkupNode* resume = saved ? saved->Element() : nullptr;
  MarkupNode* body = Create();
  if (!body) {
    state->SetOutOfMemory();
    return STATUS_NO_MEMORY.Value();
  }
  if (body->Construct(state, XML_NS_INDEX_HTML, HTML_ELEMENT_BODY, nullptr, NODE_ORIGIN_IMPLIED, false) !=
      STATUS_OK) {
    DeleteSubtree(body);
    state->SetOutOfMemory();
    return STATUS_NO_MEMORY.Value();
  }
  body->SetClosed(true);
  const DocumentContext context{state->PageView(), state};
  // The element moves into the body: what points into it stays.
  state->SetMovingSubtree(true);
  if (moved) moved->DetachFromParent(context, nullptr);
  state->SetMovingSubtree(false);
  // The old links lead to the moved child at its former place and are useless after the move.
  cascade->ClearFollowing();
  if (layout) layout->ClearFollowing(cascade);
  // From here on the parse makes no boxes, and PrepareResume returns without laying out again.
  state->BeginStructureChange(true);
  MarkupNode* root = this;
  while (root->ParentNode()) root = root->ParentNode();
  root->MarkPropsDirty(state->PageView(), 0, false);
  int32_t inserted;
  if (ElementInsertionHooks* hooks = state->InsertionHooks()) {
    inserted = hooks->InsertNode(this, body, cascade);
  } else {
    inserted = body->AppendTo(context, this, true) == STATUS_OK ? INSERT_DONE : STATUS_NO_MEMORY.Value();
    if (!state->BodyElement()) state->SetBodyElement(body);
  }
  // Without a place for the body the child that was taken out has none either, so both go. The
  // provisional note is dropped before the subtree it refers to. A plain refusal answers 0 and the
  // level reads on.
  if (inserted != INSERT_DONE) {
    if (!body->ParentNode()) DeleteSubtree(body);
    if (moved) {
      state->ForgetProvisionalBodyIn(moved);
      DeleteSubtree(moved);
    }
    if (inserted == STATUS_NO_MEMORY.Value()) state->SetOutOfMemory();
    return inserted == INSERT_REFUSED_HERE ? 0 : inserted;
  }
  if (moved && moved->AppendTo(context, body, true) != STATUS_OK) {
    state->SetOutOfMemory();
    return STATUS_NO_MEMORY.Value();
  }
  state->NoteProvisionalBody(body, moved);
  // The chain leads down to where the parse stopped, now through the body.
  MarkupNode* target = resume && body->IsAncestorOf(resume) ? resume : moved ? moved : body;
  CascadeNode* point = BuildChainTo(cascade, this, target);
  if (!point) {
    state->SetOutOfMemory();
    return STATUS_NO_MEMORY.Value();
  }
  state->SetCurrentCascadeNode(point);
  return LOAD_RESTART;
}

// Makes the chain ready for entering the tree again from the root: the styles above are computed
// afresh when there is layout, and links are built down to the saved node, which becomes current.
int32_t MarkupNode::PrepareResume(MarkupDocState* state, CascadeNode* cascade, CascadeLayoutHost* layout) noexcept {
  if (state->StructureChange()) return 0;
  CascadeNode* saved = state->CurrentCascadeNode();
  MarkupNode* target = saved ? saved->Element() : nullptr;
  while (target && target != this && target->Origin() == NODE_ORIGIN_LAYOUT) target = target->ParentNode();
  // With no saved place, or one at this node itself, there is nothing to climb down to and the
  // chain stays as it is.
  if (!target || target == this) return 0;
  if (layout) {
    // The links go before the styling, because LayOutInsertedNode pushes a new one for this node.
    cascade->ClearFollowing();
    layout->ClearFollowing(cascade);
    if (CascadeNode* previous = cascade->Previous()) {
      const int32_t laid = LayOutInsertedNode(state, previous, layout, false, false, true, false);
      if (laid == STATUS_NO_MEMORY.Value()) return laid;
    }
  }
  CascadeNode* point = BuildChainTo(cascade, this, target);
  if (!point) {
    state->SetOutOfMemory();
    return STATUS_NO_MEMORY.Value();
  }
  state->SetCurrentCascadeNode(point);
  return 0;
}

int32_t MarkupNode::LayOutInsertedNode(MarkupDocState* state, CascadeNode* parent_cascade, CascadeLayoutHost* layout,
                                       bool reflow, bool move, bool box_keeps_style, bool make_box) noexcept {
  // Without layout no link is pushed either; BuildElement makes the one it needs.
  if (!layout) return 0;
  CascadeNode* node = parent_cascade->PushChild(this);
  if (!node) return STATUS_NO_MEMORY.Value();
  // Pseudo-class state feeds the style, so it is settled before the style is computed.
  if (!layout->IsLayoutSuspended() && !HasState(STATE_STYLE_COMPUTED)) layout->ApplyPseudoClassState(this);
  if (!layout->ComputeStyle(parent_cascade, node, box_keeps_style)) return STATUS_NO_MEMORY.Value();
  const int32_t kind = GeneratedKind();
  // A generated before or after element that yields no content gets no box, and its link is taken
  // off the chain again.
  if ((kind == GENERATED_BEFORE || kind == GENERATED_AFTER) && !layout->GivesContent(node)) {
    parent_cascade->ClearFollowing();
    layout->ClearFollowing(parent_cascade);
    return 0;
  }
  // The link with its style stays on the chain for the children, but the box is left to the layout
  // that follows.
  if (state->StructureChange() || layout->IsLayoutSuspended()) return 0;
  const DocumentContext context{state->PageView(), state};
  if (reflow && move && Origin() != NODE_ORIGIN_LAYOUT) UnwrapGeneratedWrappers(context);
  if (!make_box) return 0;
  const int32_t made = layout->CreateLayoutBox(node);
  if (made == STATUS_NO_MEMORY.Value()) {
    state->BeginStructureChange(true);
    return made;
  }
  if (made == INSERT_NOT_NOW) return INSERT_NOT_NOW;
  if (made == INSERT_STOP) return INSERT_STOP;
  if (made == INSERT_REFUSED_HERE) {
    MarkupNode* parent = ParentNode();
    if (move && parent && parent->ParentNode()) {
      MarkupNode* after = parent;
      // The refused node and all its following siblings move out behind the parent. The next
      // sibling is read before the node is detached, and each one goes after the one moved before
      // it, which keeps their order.
      for (MarkupNode* each = this; each;) {
        MarkupNode* following = each->NextSiblingNode();
        each->Detach();
        each->InsertAfter(after);
        after = each;
        each = following;
      }
    }
    return INSERT_REFUSED_HERE;
  }
  return 0;
}

void MarkupNode::UnwrapGeneratedWrappers(const DocumentContext& context) noexcept {
  for (MarkupNode* child = FirstChildNode(); child;) {
    // Fetched before the wrapper is emptied, so the children lifted out behind it are not visited
    // in this loop.
    MarkupNode* next = child->NextSiblingNode();
    if (child->Origin() == NODE_ORIGIN_LAYOUT) {
      MarkupNode* after = child;
      // The children come to stand directly after the wrapper in their old order, and the wrapper
      // is then removed empty.
      while (MarkupNode* inner = child->FirstChildNode()) {
        inner->Detach();
        inner->InsertAfter(after);
        after = inner;
      }
      if (child->DetachFromParent(context, nullptr)) DeleteSubtree(child);
    }
    child = next;
  }
}

bool MarkupNode::HasNoEndTag() const noexcept {
  const int32_t type = Type();
  if ((type >= NODE_TYPE_TEXT && type <= 134) || type == 136) return true;
  if (!IsElement() || GetNamespaceType() != XML_NS_TYPE_HTML) return false;
  return IsOneOf(type, {HTML_ELEMENT_HR, HTML_ELEMENT_BR, HTML_ELEMENT_IMG, HTML_ELEMENT_WBR, HTML_ELEMENT_AREA,
                        HTML_ELEMENT_META, HTML_ELEMENT_BASE, HTML_ELEMENT_LINK, HTML_ELEMENT_INPUT, HTML_ELEMENT_EMBED,
                        HTML_ELEMENT_PARAM, HTML_ELEMENT_KEYGEN, HTML_ELEMENT_ISINDEX, HTML_ELEMENT_BGSOUND,
                        HTML_ELEMENT_BASEFONT, HTML_ELEMENT_COL, HTML_ELEMENT_FRAME, HTML_ELEMENT_EVENT_SOURCE});
}

// Covers more than elements without an end tag: table parts outside an open table, options outside
// a select or datalist, and a legend outside a fieldset count as empty, so the builder does not
// descend and their content goes to the parent.
bool MarkupNode::IsEmptyElement(const MarkupDocState* state) const noexcept {
  if (HasNoEndTag()) return true;
  if (!IsElement() || GetNamespaceType() != XML_NS_TYPE_HTML) return false;
  const int32_t type = Type();
  // A detached fragment may hold such parts with nothing around them, so there they take content.
  if (state && state->IsDetachedFragment()) return false;
  if (IsOneOf(type, {HTML_ELEMENT_TH, HTML_ELEMENT_TD, HTML_ELEMENT_TR, HTML_ELEMENT_TBODY, HTML_ELEMENT_TFOOT,
                     HTML_ELEMENT_THEAD, HTML_ELEMENT_CAPTION}))
    return !HasOpenTableAncestor();
  if (type == HTML_ELEMENT_OPTION || type == HTML_ELEMENT_OPTGROUP)
    return !HasOpenElementInScope(HTML_ELEMENT_SELECT) && !HasOpenElementInScope(HTML_ELEMENT_DATALIST);
  if (type == HTML_ELEMENT_LEGEND) return !HasOpenElementInScope(HTML_ELEMENT_FIELDSET);
  return false;
}

namespace {

// A fragment root standing in for its context element: the rules' walks go
// on from the context's parent, so the markup is read as it will stand.
// Core thread only; a nested fragment parse saves and restores it.
struct FragmentStandIn {
  const MarkupNode* root = nullptr;
  const MarkupNode* context = nullptr;
};
FragmentStandIn g_stand_in;

const MarkupNode* RuleParent(const MarkupNode* node) noexcept {
  if (node == g_stand_in.root) return g_stand_in.context->ParentNode();
  return node->ParentNode();
}

}  // namespace

bool MarkupNode::HasOpenElementInScope(int32_t type) const noexcept {
  for (const MarkupNode* up = this; up && up->Type() != NODE_TYPE_ROOT; up = RuleParent(up)) {
    // The type is compared before the barrier, so a search for a select or a button finds the one
    // it reaches although it is a barrier as well.
    if (IsHtml(up, type) && up->IsOpenElement()) return true;
    if (IsTableBarrier(up)) return false;
  }
  return false;
}

bool MarkupNode::HasOpenTableAncestor() const noexcept {
  // Starts at the parent: a table is not its own ancestor. No barrier stops the walk, unlike in
  // the scope searches.
  for (const MarkupNode* up = RuleParent(this); up; up = RuleParent(up)) {
    if (IsHtml(up, HTML_ELEMENT_TABLE) && up->IsOpenElement()) return true;
  }
  return false;
}

bool MarkupNode::IsInsideOpenForm() const noexcept {
  for (const MarkupNode* up = this; up && up->Type() != NODE_TYPE_ROOT; up = RuleParent(up)) {
    // Unlike the scope search this also wants the form not to be marked closed, since
    // EndCurrentForm closes a form without leaving its level.
    if (IsHtml(up, HTML_ELEMENT_FORM) && up->IsOpenElement() && !up->IsClosed()) return true;
    if (IsTableBarrier(up)) return false;
  }
  return false;
}

namespace {

// The element type a fragment root stands in with for a context whose
// content is raw: no content mode and no context rules apply.
constexpr int32_t NO_ELEMENT_TYPE = 365;

// ReadToken takes the content of such elements as raw text. Markup set on one has to be parsed as
// markup, so FragmentScope gives the root a neutral type for it.
bool HasRawContent(const MarkupNode* context) noexcept {
  return IsHtmlElement(context) &&
         IsOneOf(context->Type(), {HTML_ELEMENT_XMP, HTML_ELEMENT_TITLE, HTML_ELEMENT_STYLE, HTML_ELEMENT_CANVAS,
                                   HTML_ELEMENT_SCRIPT, HTML_ELEMENT_IFRAME, HTML_ELEMENT_NOEMBED,
                                   HTML_ELEMENT_TEXTAREA, HTML_ELEMENT_NOFRAMES, HTML_ELEMENT_NOSCRIPT});
}

// The document's host as a fragment sees it: the text is whole, nothing
// waits, and script elements are kept without running (the script that
// set the markup is itself running).
class FragmentHost : public TreeBuilderHost {
 public:
  explicit FragmentHost(TreeBuilderHost* host) noexcept : host_(host) {}
  bool IsSourceAllowed(std::u16string_view src) override { return !host_ || host_->IsSourceAllowed(src); }
  bool DisplayPreference(int32_t which) override { return host_ && host_->DisplayPreference(which); }
  bool IsOpenedByScript() override { return false; }
  // Running out of text then ends the open elements; it does not suspend a parse that nobody would
  // resume.
  bool IsAtEnd() override { return true; }
  bool IsParsingScriptOutput() override { return false; }
  int32_t RunScriptElement(MarkupNode* script) override {
    // The script counts as not run, and the zero lets LoadScriptContent end the element in the
    // usual way.
    ScriptSkipped(script);
    return 0;
  }
  bool IsHeadWaiting() override { return false; }
  void ScriptSkipped(MarkupNode* script) override {
    if (host_) host_->ScriptSkipped(script);
  }
  void OnStyleElementComplete(MarkupNode* style) override {
    if (host_) host_->OnStyleElementComplete(style);
  }
  void InitTextareaValue(MarkupNode* textarea) override {
    if (host_) host_->InitTextareaValue(textarea);
  }
  void AttributeAdded(MarkupNode* element, int32_t code) override {
    if (host_) host_->AttributeAdded(element, code);
  }
  void ReflowRoot() override {
    if (host_) host_->ReflowRoot();
  }
  void EnterBuilder() noexcept override {
    if (host_) host_->EnterBuilder();
  }
  void LeaveBuilder() noexcept override {
    if (host_) host_->LeaveBuilder();
  }

 private:
  TreeBuilderHost* host_;
};

// Whether the element lies in the state's document (a fragment's own root
// is a root too, but not that document's).
bool IsInStateDocument(const MarkupDocState* state, const MarkupNode* element) noexcept {
  // Two nodes are in the same document when they have the same top node; without a document
  // element the node's own answer is used.
  const MarkupNode* html = state->DocumentElement();
  if (!html) return element->IsInDocument();
  const MarkupNode* top = element;
  while (top->ParentNode()) top = top->ParentNode();
  return top == DocumentRoot(const_cast<MarkupNode*>(html));
}

// What a fragment parse changes in the state, put back when it ends.
class FragmentScope {
 public:
  FragmentScope(MarkupDocState* state, MarkupNode* element, MarkupNode* context, bool in_document,
                FragmentHost* host) noexcept
      : state_(state),
        element_(element),
        host_(state->BuilderHost()),
        resume_(state->CurrentCascadeNode()),
        html_(state->DocumentElement()),
        body_(state->BodyElement()),
        structure_change_(state->StructureChange()),
        detached_(state->IsDetachedFragment()),
        context_(state->FragmentContext()),
        tree_(state->GetReplacementTree()),
        type_(element->Type()),
        namespace_index_(element->NamespaceIndex()) {
    // The nearest root, html, head and body above the context stand for
    // the document's: the fragment mode's tree, with the context first.
    MarkupDocState::ReplacementTree tree{true};
    // Going from the context upwards, the first of each kind is kept, so the nearest html or body
    // wins over one further out.
    for (MarkupNode* up = context; up; up = up->ParentNode()) {
      if (!tree.root && up->Type() == NODE_TYPE_ROOT) tree.root = up;
      if (!tree.html && IsHtml(up, HTML_ELEMENT_HTML)) tree.html = up;
      if (!tree.head && IsHtml(up, HTML_ELEMENT_HEAD)) tree.head = up;
      if (!tree.body && IsHtml(up, HTML_ELEMENT_BODY)) tree.body = up;
    }
    tree.first = context;
    state->RestoreReplacementTree(tree);
    state->SetDocumentElement(tree.html);
    state->SetBodyElement(tree.body);
    // Keeps boxes from being made for the nodes of the fragment one by one.
    state->BeginStructureChange(true);
    state->SetDetachedFragment(!in_document, context);
    state->SetBuilderHost(host);
    // A bare root takes the context's type and namespace, so the rules that look at the current
    // element treat its content as that element's. An element that has a type of its own keeps it.
    if (element->Type() == NODE_TYPE_ROOT && context) {
      const bool raw = HasRawContent(context);
      element->SetType(raw ? NO_ELEMENT_TYPE : context->Type());
      if (!raw) {
        element->SetNamespaceIndex(context->NamespaceIndex());
        // Set only where the context's rules apply; with raw content the walks end at the root
        // itself.
        g_stand_in = FragmentStandIn{element, context};
      }
    }
  }
  // Puts back what the constructor changed, on each way out of the block in ParseMarkupInto. The
  // current cascade node goes back too, as links of the fragment's chain end with it.
  ~FragmentScope() {
    g_stand_in = stand_in_;
    if (element_->Type() != type_) {
      element_->SetType(type_);
      element_->SetNamespaceIndex(namespace_index_);
    }
    state_->SetBuilderHost(host_);
    state_->SetDetachedFragment(detached_, context_);
    state_->BeginStructureChange(structure_change_);
    // A body the fragment built is not the document's.
    state_->SetDocumentElement(html_);
    state_->SetBodyElement(body_);
    state_->RestoreReplacementTree(tree_);
    state_->SetCurrentCascadeNode(resume_);
  }
  FragmentScope(const FragmentScope&) = delete;
  FragmentScope& operator=(const FragmentScope&) = delete;

 private:
  MarkupDocState* state_;
  MarkupNode* element_;
  TreeBuilderHost* host_;
  CascadeNode* resume_;
  MarkupNode* html_;
  MarkupNode* body_;
  bool structure_change_;
  bool detached_;
  MarkupNode* context_;
  MarkupDocState::ReplacementTree tree_;
  int32_t type_;
  int32_t namespace_index_;
  FragmentStandIn stand_in_ = g_stand_in;
  // The document's parse may hold a token pushed back into its own text.
  PushedBackHold pushed_{MarkupModule::ActiveLexer()};
};

}  // namespace

int32_t ParseMarkupInto(MarkupNode* element, MarkupDocState* state, const uni_char* text, int32_t length,
                        MarkupNode* context, CascadeLayoutHost* layout) noexcept {
  if (!state || !element) return -1;
  // The document's own parse still builds inside the element.
  const CascadeNode* resume = state->CurrentCascadeNode();
  const MarkupNode* at = resume ? resume->Element() : nullptr;
  // Replacing the content now would pull the nodes away under the document's own parse, so the
  // call is refused with -1.
  if (at && at != element && element->IsAncestorOf(at)) return -1;
  // A negative length means the text ends at its NUL; a null text then counts as empty, and the
  // loop below does not run.
  if (length < 0) length = text ? static_cast<int32_t>(std::u16string_view(text).size()) : 0;
  const bool in_document = IsInStateDocument(state, element);
  const bool out_of_memory = state->OutOfMemory();
  // Cleared so that LoadLevel does not stop at once for an older shortage, and so that the answer
  // below tells of this parse alone.
  state->ClearOutOfMemory();
  int32_t result = 0;
  TreeBuilderHost* const document = state->BuilderHost();
  // Paired with LeaveBuilder at the end, which comes after the scope has put the state back.
  if (document) document->EnterBuilder();
  {
    // Declared before the scope and so destroyed after it: the state gets the document's host back
    // before this one goes.
    FragmentHost host(document);
    FragmentScope scope(state, element, context, in_document, &host);
    // The chain from the top of the element's tree down to it.
    MarkupNode* top = element;
    while (top->ParentNode()) top = top->ParentNode();
    // The chain lives on the stack for this parse only; the scope's destructor replaces the
    // state's pointer into it.
    CascadeNode chain;
    CascadeNode* own = chain.PushChild(top);
    if (own && top != element) own = BuildChainTo(own, top, element);
    if (!own) {
      state->SetOutOfMemory();
    } else {
      const int32_t depth = element->Depth() + 1;
      const uni_char* position = text;
      const uni_char* const end = text + length;
      // A call may return before the text is used up. The next one goes on from the cascade node
      // it left, provided that node still lies in the element.
      while (position < end) {
        const uni_char* before = position;
        CascadeNode* point = state->CurrentCascadeNode();
        MarkupNode* resume_target = point && point->Element() != element ? point->Element() : nullptr;
        if (resume_target && !element->IsAncestorOf(resume_target)) resume_target = nullptr;
        // Cleared after it was read, so that the next round sees only a place which this call
        // saved.
        state->SetCurrentCascadeNode(nullptr);
        result = element->LoadMarkup(state, &position, end, false, depth, resume_target, own, layout);
        // No progress means another call would do the same, so the loop ends and does not spin.
        if (result < 0 || position == before || state->OutOfMemory()) break;
      }
    }
  }
  if (in_document) element->SetState(MarkupNode::STATE_STRUCTURE_DIRTY, true);
  // A shortage the document met before stays recorded; only this parse's
  // own answers -2.
  const bool failed = state->OutOfMemory();
  if (out_of_memory) state->SetOutOfMemory();
  // The element may have left the tree with the content replaced: it goes
  // only now.
  if (document) document->LeaveBuilder();
  if (failed) return STATUS_NO_MEMORY.Value();
  return result < 0 ? result : 0;
}

int32_t SetInnerMarkup(MarkupNode* element, ScriptEnvironmentView* environment, const uni_char* text,
                       MarkupNode* context) noexcept {
  MarkupDocState* state = environment ? environment->PageDocumentState() : nullptr;
  // Without an environment or a document there is no state to parse with, and nothing is changed.
  if (!state) return -1;
  // No boxes are made for the fragment: the element is marked dirty after.
  return ParseMarkupInto(element, state, text, -1, context, nullptr);
}
