// What the HTML tree builder asks of the layers above the tree: the cascade
// and layout boxes (CascadeLayoutHost), the page document with its scripts, style
// sheets and forms (TreeBuilderHost) and the document-side insertion of each
// parsed node (ElementInsertionHooks). Each is optional: without layout
// nothing is styled, without a host no preference is on, no URL is refused
// and no script runs, and without hooks the builder links the node itself.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/strings/uni_char.h"

class CascadeNode;
class MarkupNode;
struct TokenAttribute;

// Results of MarkupNode::LoadMarkup.
inline constexpr int32_t LOAD_ELEMENT_ENDED = 0;
inline constexpr int32_t LOAD_SUSPENDED = 2;
inline constexpr int32_t LOAD_TOO_DEEP = 3;
inline constexpr int32_t LOAD_NEED_BODY = 6;
inline constexpr int32_t LOAD_RESTART = 7;
inline constexpr int32_t LOAD_NEED_DATA = -4092;
// Deeper elements get no content.
inline constexpr int32_t LOAD_DEPTH_LIMIT = 250;
// Levels deeper than this pass LOAD_TOO_DEEP up.
inline constexpr int32_t LOAD_FLATTEN_DEPTH = 124;

// Results of InsertNode and of MarkupNode::LayOutInsertedNode.
inline constexpr int32_t INSERT_DONE = 0;
inline constexpr int32_t INSERT_REFUSED_HERE = 1;
inline constexpr int32_t INSERT_STOP = 2;
inline constexpr int32_t INSERT_NO_CONTENT = 5;
inline constexpr int32_t INSERT_NOT_NOW = -13;

// Display preferences the content modes read.
inline constexpr int32_t DISPLAY_FRAMES = 1;
inline constexpr int32_t DISPLAY_IFRAMES = 2;
inline constexpr int32_t DISPLAY_PLUGINS = 3;
inline constexpr int32_t DISPLAY_ENABLE_CANVAS = 4;

// The cascade chain's styles and the boxes made from them.
class CascadeLayoutHost {
 public:
  virtual ~CascadeLayoutHost();
  // The page document's layout is suspended (its count above 0).
  virtual bool IsLayoutSuspended() const = 0;
  virtual void ApplyPseudoClassState(MarkupNode* element) = 0;
  // The element's style into the node just pushed after parent; false when
  // out of memory.
  virtual bool ComputeStyle(CascadeNode* parent, CascadeNode* node, bool box_keeps_style) = 0;
  // A generated ::before or ::after node's style gives it content.
  virtual bool GivesContent(CascadeNode* node) = 0;
  // INSERT_DONE, INSERT_REFUSED_HERE (not allowed here), INSERT_STOP,
  // INSERT_NOT_NOW or STATUS_NO_MEMORY's value.
  virtual int32_t CreateLayoutBox(CascadeNode* node) = 0;
  // The styles of the nodes after this one are let go.
  virtual void ClearFollowing(CascadeNode* node) = 0;
  // A misnested end tag: the node's style is made again.
  virtual void MarkForRestyle(CascadeNode* node) = 0;
  // A node without a box at a misnesting gets a placeholder.
  virtual void AddPlaceholderBox(MarkupNode* node) = 0;
};

// The page document, its window, scripts, style sheets and forms, as the
// builder reads them.
class TreeBuilderHost {
 public:
  virtual ~TreeBuilderHost();
  // The page document's inclusion check for a tag's src text.
  virtual bool IsSourceAllowed(std::u16string_view src) = 0;
  virtual bool DisplayPreference(int32_t which) = 0;
  // The script-load queue: written text began; nothing is waiting.
  virtual bool IsOpenedByScript() = 0;
  virtual bool IsAtEnd() = 0;
  // A script's output is being parsed.
  virtual bool IsParsingScriptOutput() = 0;
  // Runs a script element whose end tag was seen: 3 when it blocks the
  // parse, else 0 (or STATUS_NO_MEMORY's value).
  virtual int32_t RunScriptElement(MarkupNode* script) = 0;
  // The queue's head may suspend the parse (its states 0, 1 and 5).
  virtual bool IsHeadWaiting() = 0;
  virtual void ScriptSkipped(MarkupNode* script) = 0;
  virtual void OnStyleElementComplete(MarkupNode* style) = 0;
  virtual void InitTextareaValue(MarkupNode* textarea) = 0;
  // An attribute of a second html or body tag was added to the element.
  virtual void AttributeAdded(MarkupNode* element, int32_t code) = 0;
  virtual void ReflowRoot() = 0;
  // A run of the builder over the document's tree begins and ends: what
  // leaves the tree meanwhile waits for the outermost run to return.
  virtual void EnterBuilder() noexcept {}
  virtual void LeaveBuilder() noexcept {}
};

// The document-side insertion of a parsed node and the end of an element.
class ElementInsertionHooks {
 public:
  virtual ~ElementInsertionHooks();
  // Links the node as the parent's last child and gives it its effects:
  // INSERT_DONE, INSERT_REFUSED_HERE, INSERT_STOP, INSERT_NO_CONTENT, or
  // STATUS_NO_MEMORY's value.
  virtual int32_t InsertNode(MarkupNode* parent, MarkupNode* node, CascadeNode* parent_cascade) = 0;
  // Text under the parent, joined to the text before it when the last
  // token was text: as InsertNode, INSERT_NO_CONTENT for text.
  virtual int32_t InsertText(MarkupNode* parent, CascadeNode* parent_cascade, const uni_char* text,
                             int32_t length, bool decode_references, bool cdata) = 0;
  // Before a start tag becomes an element under the parent: 0, or
  // INSERT_REFUSED_HERE when the open element must end first; with
  // check_source, *suppressed when the page refuses the tag's source (a tag
  // given back from the level below was checked there).
  virtual int32_t CheckStartTag(MarkupNode* parent, int32_t element_type, const TokenAttribute* attributes,
                                bool check_source, bool* suppressed) = 0;
  virtual void EndElement(MarkupNode* element, CascadeNode* cascade) = 0;
};

class MarkupDocState;

// Links a new text node as ElementInsertionHooks::InsertNode does.
using TextNodeInsert = int32_t (*)(void* inserter, MarkupNode* parent, MarkupNode* node,
                                   CascadeNode* parent_cascade) noexcept;

// Parsed text under the parent: joined to previous (the node before the
// text's place) when the last token was text and previous is parsed text, or
// provisional text while text is made provisional; else a new text node
// given to insert, and deleted when refused. INSERT_NO_CONTENT, or insert's
// answer when not INSERT_DONE; out of memory is recorded.
int32_t InsertParsedText(MarkupDocState* state, MarkupNode* parent, MarkupNode* previous,
                         CascadeNode* parent_cascade, const uni_char* text, int32_t length, bool decode_references,
                         bool cdata, TextNodeInsert insert, void* inserter) noexcept;

// Markup set from a script: the text parsed whole as the element's content
// under the rules of the context element (none when null), inside the
// document or outside it. Scripts in it do not run. 0, -1 when there is no
// state or the document's own parse still builds inside the element,
// STATUS_NO_MEMORY's value, or another negative result of the builder.
// length -1 measures the text.
int32_t ParseMarkupInto(MarkupNode* element, MarkupDocState* state, const uni_char* text, int32_t length,
                        MarkupNode* context, CascadeLayoutHost* layout) noexcept;

class ScriptEnvironmentView;

// A script's inner markup, parsed into the element for the page document of
// its environment; removing the old children is the caller's. As
// ParseMarkupInto; -1 without an environment or page document.
int32_t SetInnerMarkup(MarkupNode* element, ScriptEnvironmentView* environment, const uni_char* text,
                       MarkupNode* context) noexcept;
