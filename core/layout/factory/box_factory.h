// The box factory and the element layout entry: how a node of the document
// tree, once its cascade node is pushed and styled, gets its box (or none)
// and is laid out. CreateLayoutBox decides which box class and content an
// element gets; LayOutElement is the one entry through which the parser,
// reflow, generated content and the first-letter split bring a node in.
//
// The cascade chain and the page are reached through FactoryChain and
// BoxFactoryHost (factory_services.h).
//
// Core thread only.
#pragma once

#include <cstdint>

class CascadeNode;
class MarkupDocState;
class MarkupNode;
class UrlHandle;
struct LayoutContext;

// Results of LayOutElement and of the factory.
inline constexpr int32_t ELEMENT_LAYOUT_FAILED = 0;      // out of memory or a failed layout
inline constexpr int32_t ELEMENT_LAYOUT_STOP = 1;        // the layout asked to stop
inline constexpr int32_t ELEMENT_LAYOUT_WRAPPED = 2;     // a wrapper now stands in the node's place
inline constexpr int32_t ELEMENT_LAYOUT_MUST_LEAVE = 3;  // the node must leave its anonymous parent
inline constexpr int32_t ELEMENT_LAYOUT_DONE = 4;
inline constexpr int32_t ELEMENT_LAYOUT_SUSPENDED = 5;  // the children's layout was suspended

// Modes of LayOutElement.
inline constexpr int32_t ELEMENT_LAYOUT_WITH_CHILDREN = 0;  // box, its layout, its children
inline constexpr int32_t ELEMENT_LAYOUT_BOX_ONLY = 1;       // box and layout; children come later
inline constexpr int32_t ELEMENT_LAYOUT_MAKE_BOX = 2;       // box only; the caller lays it out

// A row holds at most this many columns; a cell past them gets no box.
inline constexpr int32_t ROW_COLUMN_LIMIT = 8191;

// The box of the element at the node, as the type (resolved by the entry)
// and display choose: ELEMENT_LAYOUT_DONE (a box, or none needed),
// ELEMENT_LAYOUT_FAILED, or the wrapper results. *replaced_as_container is
// set for a replaced element shown as a container for its generated
// content, *load_started when an inline load started that the element must
// wait for.
int32_t CreateLayoutBox(CascadeNode* node, LayoutContext* context, int32_t type, int16_t display,
                        bool* replaced_as_container, bool* load_started) noexcept;

// The text box of a text node (or of a br laid out as a newline):
// ELEMENT_LAYOUT_DONE or ELEMENT_LAYOUT_FAILED.
int32_t CreateTextBox(CascadeNode* node, LayoutContext* context) noexcept;

// The characters of the text up to and including its first letter: white
// space before it, the letter, and one more character after opening,
// closing or other punctuation. 0 when the text has no letter.
int32_t FirstLetterLength(const char16_t* text, int32_t length) noexcept;

// The anonymous table part of the wrapper type the node needs:
// ELEMENT_LAYOUT_DONE (nothing to do), ELEMENT_LAYOUT_WRAPPED,
// ELEMENT_LAYOUT_MUST_LEAVE or ELEMENT_LAYOUT_FAILED.
int32_t WrapInAnonymousTablePart(CascadeNode* node, LayoutContext* context,
                                 int32_t wrapper_type) noexcept;

// The image's map as links under it: ELEMENT_LAYOUT_DONE or
// ELEMENT_LAYOUT_FAILED (the links made so far stay).
int32_t ExpandImageMap(CascadeNode* node, LayoutContext* context) noexcept;

// A run-in or compact element placed inline into the following block gets
// an inline box in place of its old one: 1, or 0 when out of memory (the
// old box stays).
int32_t MakeRunInBox(CascadeNode* node, LayoutContext* context) noexcept;

// The element types that get a replaced content.
bool IsReplacedElementType(int32_t type) noexcept;

// The URL loaded for the node's element as the kind: the page's answer,
// 0 without a URL or for print, STATUS_NO_MEMORY's value when out of
// memory. *started is set when the element waits for the load.
int32_t LoadInlineResource(CascadeNode* node, LayoutContext* context, const UrlHandle& url,
                           int32_t kind, bool flag, bool* started) noexcept;

// 3 when the URL's scheme is in the "Trusted Protocols" list, 2 when not,
// STATUS_NO_MEMORY's value when out of memory.
int32_t IsTrustedProtocolUrl(CascadeNode* node, const UrlHandle& url) noexcept;

// The entry: results above; modes ELEMENT_LAYOUT_WITH_CHILDREN ...
// ELEMENT_LAYOUT_MAKE_BOX.
int32_t LayOutElement(CascadeNode* node, LayoutContext* context, int32_t mode) noexcept;

// The element's new box laid out and, in mode 0, its children:
// ELEMENT_LAYOUT_FAILED, ELEMENT_LAYOUT_STOP, ELEMENT_LAYOUT_SUSPENDED or
// ELEMENT_LAYOUT_DONE.
int32_t LayOutBox(CascadeNode* node, LayoutContext* context, int32_t mode,
                  bool replaced_as_container) noexcept;

// The before content and the content value of the node's element; for a
// replaced element shown as a container, its inner copy. False when out of
// memory.
bool CreateBeforeContent(CascadeNode* node, LayoutContext* context, bool replaced_as_container,
                         int32_t mode) noexcept;

// The root's (or the body's) background and borders become the canvas's.
void PropagateRootBackground(CascadeNode* node, MarkupDocState* state, int32_t type) noexcept;
