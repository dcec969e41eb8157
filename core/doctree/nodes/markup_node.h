// MarkupNode: the one record of every document tree (root, elements of every
// namespace, text, comments, processing instructions, DOCTYPE). It has no
// virtual functions: what differs between nodes is told by the type code and
// the attributes. Its fields keep their order: the TreeNode links, the layout
// box, the end-tag node (the SVG context of an SVG element), the type word,
// the state word, the script object, the attribute array (the text record of
// a text node) and the presentation array.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/nodes/node_blocks.h"
#include "core/doctree/nodes/tree_node.h"

class CascadeNode;
class EventHandlerHost;
struct ElementEvent;
class LayoutNode;
class LayoutPageDocument;
class DomEnv;
class ElementFrame;
class ElementFrameHost;
class PluginParameters;
class StyleDeclBinding;
class StyleObjectHost;
struct LayoutRect;
class PageDocumentHost;
template <class T>
class OwningPtrVector;
class FrameChangeListener;
class InlineLoadRecord;
class WhitespaceStripFilter;
class CascadeLayoutHost;
class ListHead;
class PageDocumentView;
struct DocumentContext;
class MarkupDocState;
class MarkupDocument;
class NodeBlocks;
class FieldValueAccess;
class ScriptEnvironmentView;
struct TokenAttribute;
class TextBuffer;
class TextContentSource;
class UrlHandle;
class ScriptObject;
class BoxContent;
class ObjectTypeHost;
class StyleDecl;
class WmlNavigation;
class WmlWindow;
class XmlDeclInfo;
struct TextNodeText;

// Node types below 255 that are not elements.
inline constexpr int32_t NODE_TYPE_ROOT = 0;
inline constexpr int32_t NODE_TYPE_TEXT = 128;
inline constexpr int32_t NODE_TYPE_TEXT_GROUP = 129;
inline constexpr int32_t NODE_TYPE_COMMENT = 130;
inline constexpr int32_t NODE_TYPE_PROCESSING_INSTRUCTION = 131;
inline constexpr int32_t NODE_TYPE_DOCTYPE = 132;
// An element whose name is in no name table (kept in private 14).
inline constexpr int32_t NODE_TYPE_UNKNOWN_ELEMENT = 255;

// Origins (type-word bits 17-19).
inline constexpr int32_t NODE_ORIGIN_SOURCE = 0;
inline constexpr int32_t NODE_ORIGIN_IMPLIED = 1;
inline constexpr int32_t NODE_ORIGIN_SCRIPT = 2;
inline constexpr int32_t NODE_ORIGIN_DEFERRED_EVENTS = 3;
inline constexpr int32_t NODE_ORIGIN_LAYOUT = 4;
inline constexpr int32_t NODE_ORIGIN_SYSTEM_LINK = 5;
inline constexpr int32_t NODE_ORIGIN_SYSTEM = 6;
inline constexpr int32_t NODE_ORIGIN_IMPLIED_CAPTION = 7;

// Private groups and the codes of group 23 this record itself reads.
inline constexpr int32_t ATTR_GROUP_FORMS = 7;
inline constexpr int32_t ATTR_GROUP_MARKUP = 23;
// The plug-in's own record, which stays with its element.
inline constexpr int32_t ATTR_GROUP_PLUGIN = 36;
inline constexpr int32_t ATTR_PRIVATE_PLUGIN_RECORD = 296;
inline constexpr int32_t ATTR_PRIVATE_SOURCE_TEXTS = 8;
inline constexpr int32_t ATTR_PRIVATE_OBJECT = 10;
inline constexpr int32_t ATTR_PRIVATE_FONT_NUMBER = 11;
inline constexpr int32_t ATTR_PRIVATE_OBJECT_NUMBER = 12;
inline constexpr int32_t ATTR_PRIVATE_ELEMENT_NAME = 14;
inline constexpr int32_t ATTR_PRIVATE_LINK_SOURCE = 15;
// The layout's saved scroll position of the element's scrollable box.
inline constexpr int32_t ATTR_PRIVATE_SCROLL_X = 20;
inline constexpr int32_t ATTR_PRIVATE_SCROLL_Y = 21;
// An image's horizontal and vertical scale in thousandths (group 20).
inline constexpr int32_t ATTR_GROUP_IMAGE = 20;
inline constexpr int32_t ATTR_PRIVATE_IMAGE_SCALE_X = 9;
inline constexpr int32_t ATTR_PRIVATE_IMAGE_SCALE_Y = 10;
// The plug-in or scripted object of an object, embed or applet element,
// which the element's destruction frees.
inline constexpr int32_t ATTR_PRIVATE_PLUGIN_OBJECT = 28;
inline constexpr int32_t ATTR_PRIVATE_FORM_VALUE = 34;
inline constexpr int32_t ATTR_PRIVATE_PARAMS = 37;
inline constexpr int32_t ATTR_PRIVATE_CDATA_GROUP = 39;
inline constexpr int32_t ATTR_PRIVATE_DOCUMENT = 40;
inline constexpr int32_t ATTR_PRIVATE_TEXT_AS_WRITTEN = 47;
inline constexpr int32_t ATTR_PRIVATE_DOCTYPE_INFO = 48;
inline constexpr int32_t ATTR_PRIVATE_EDITED = 44;
// A flag the script bindings set for layout content to read.
inline constexpr int32_t ATTR_PRIVATE_SCRIPT_LAYOUT_FLAG = 36;

// Any namespace, for searches.
inline constexpr int32_t NAMESPACE_ANY = -2;

// The event type of an attribute that is no handler.
inline constexpr int32_t HANDLER_EVENT_NONE = 66;

// The reading of one non-private attribute.
struct AttrInfo {
  const uni_char* name = nullptr;
  int32_t namespace_index = 0;
  bool specified = false;
  bool id = false;
};

class SvgElementContext {
 public:
  virtual ~SvgElementContext();
};

class MarkupNode : public TreeNode {
 public:
  // Budget figures of the record layout.
  static constexpr int32_t NODE_CHARGE = 48;
  static constexpr int32_t SLOT_CHARGE = 8;
  static constexpr int32_t TEXT_RECORD_CHARGE = 8;
  static constexpr int32_t MAX_SLOTS = 255;

  // State-word bits.
  static constexpr uint32_t STATE_PRESENTATION_COUNT_MASK = 0x7F;
  static constexpr uint32_t STATE_IMAGE_REPLACEMENT_CANDIDATE = 1u << 7;
  static constexpr uint32_t STATE_BOX_DIRTY = 1u << 8;
  static constexpr uint32_t STATE_STRUCTURE_DIRTY = 1u << 9;
  static constexpr uint32_t STATE_BOX_TOLD = 1u << 10;
  static constexpr uint32_t STATE_STYLE_COMPUTED = 1u << 11;
  static constexpr uint32_t STATE_STYLE_STALE = 1u << 12;
  static constexpr uint32_t STATE_CHANGE_ORIGIN = 1u << 13;
  static constexpr uint32_t STATE_SETS_CURSOR = 1u << 14;
  static constexpr uint32_t STATE_GENERATED_TEXT = 1u << 15;
  static constexpr int STATE_GENERATED_KIND_SHIFT = 16;
  static constexpr uint32_t STATE_GENERATED_KIND_MASK = 7u << STATE_GENERATED_KIND_SHIFT;
  static constexpr uint32_t STATE_PAINTED_INLINE_LOAD = 1u << 19;
  static constexpr uint32_t STATE_ELEMENT_MARK = 1u << 20;
  static constexpr int STATE_DYNAMIC_SHIFT = 21;
  static constexpr uint32_t STATE_DYNAMIC_MASK = 7u << STATE_DYNAMIC_SHIFT;
  static constexpr uint32_t STATE_PSEUDO_CHANGES_PENDING = 1u << 24;
  static constexpr uint32_t STATE_DYNAMIC_PSEUDO_DEPENDENT = 1u << 25;
  static constexpr uint32_t STATE_FIRST_LETTER_RULE = 1u << 26;
  static constexpr uint32_t STATE_FIRST_LINE_RULE = 1u << 27;
  static constexpr uint32_t STATE_AFTER_RULE = 1u << 28;
  static constexpr uint32_t STATE_BEFORE_RULE = 1u << 29;
  static constexpr uint32_t STATE_POOLED_PRESENTATION = 1u << 30;

  // Generated-node kinds (state-word bits 16-18).
  static constexpr int32_t GENERATED_NONE = 0;
  static constexpr int32_t GENERATED_BEFORE = 1;
  static constexpr int32_t GENERATED_AFTER = 2;
  static constexpr int32_t GENERATED_FIRST_LINE = 3;
  static constexpr int32_t GENERATED_FIRST_LETTER = 4;

  MarkupNode() noexcept = default;

  // Nodes are pieces (see NodeBlocks): from a builder's blocks, or alone.
  static void* operator new(size_t bytes);
  static void* operator new(size_t bytes, const std::nothrow_t&) noexcept;
  static void* operator new(size_t bytes, NodeBlocks* blocks) noexcept;
  static void operator delete(void* node) noexcept;
  static void operator delete(void* node, const std::nothrow_t&) noexcept;
  static void operator delete(void* node, NodeBlocks* blocks) noexcept;

  // A new root node charged to the budget, or null when out of memory.
  static MarkupNode* Create() noexcept;
  // The same in the blocks (alone without them).
  static MarkupNode* Create(NodeBlocks* blocks) noexcept;
  // The root of a fragment a script builds: a closed document root that
  // did not come from the source. STATUS_NO_MEMORY with *out null.
  static Status CreateFragmentRoot(MarkupNode** out) noexcept;
  // Clears every field and takes a reference on namespace index 0.
  void InitDocumentNode() noexcept;
  // Deletes every descendant (deepest first, without recursion), then
  // destroys and frees the node, detached from its parent.
  static void DeleteSubtree(MarkupNode* node) noexcept;
  // The destructor's work: SVG context, plug-in object, the forms' list,
  // children let go (not deleted), attributes, the pointer-target record.
  void Destroy() noexcept;

  MarkupNode* ParentNode() const noexcept { return static_cast<MarkupNode*>(Parent()); }
  MarkupNode* FirstChildNode() const noexcept { return static_cast<MarkupNode*>(FirstChild()); }
  MarkupNode* LastChildNode() const noexcept { return static_cast<MarkupNode*>(LastChild()); }
  MarkupNode* NextSiblingNode() const noexcept { return static_cast<MarkupNode*>(NextSibling()); }
  MarkupNode* PrevSiblingNode() const noexcept { return static_cast<MarkupNode*>(PrevSibling()); }

  // Type word.
  int32_t Type() const noexcept { return static_cast<int32_t>(type_word_ & 0x1FF); }
  void SetType(int32_t type) noexcept {
    type_word_ = (type_word_ & ~0x1FFu) | (static_cast<uint32_t>(type) & 0x1FF);
  }
  bool IsElement() const noexcept { return Type() >= NODE_TYPE_UNKNOWN_ELEMENT; }
  bool IsText() const noexcept { return Type() == NODE_TYPE_TEXT; }
  int32_t NamespaceIndex() const noexcept { return static_cast<int32_t>((type_word_ >> 9) & 0xFF); }
  // Moves the node's namespace reference to the index.
  void SetNamespaceIndex(int32_t index) noexcept;
  int32_t Origin() const noexcept { return static_cast<int32_t>((type_word_ >> 17) & 7); }
  void SetOrigin(int32_t origin) noexcept {
    type_word_ = (type_word_ & ~(7u << 17)) | ((static_cast<uint32_t>(origin) & 7) << 17);
  }
  int32_t SlotCount() const noexcept { return static_cast<int32_t>((type_word_ >> 20) & 0xFF); }
  bool CarriesEndTag() const noexcept { return (type_word_ & TYPE_END_TAG_CARRIER) != 0; }
  void SetCarriesEndTag(bool on) noexcept { SetTypeBit(TYPE_END_TAG_CARRIER, on); }
  bool HasDocumentReferences() const noexcept {
    return (type_word_ & TYPE_DOCUMENT_REFERENCES) != 0;
  }
  void SetHasDocumentReferences(bool on) noexcept { SetTypeBit(TYPE_DOCUMENT_REFERENCES, on); }
  bool IsClosed() const noexcept { return (type_word_ & TYPE_CLOSED) != 0; }
  void SetClosed(bool on) noexcept { SetTypeBit(TYPE_CLOSED, on); }
  bool HasClassAttribute() const noexcept { return (type_word_ & TYPE_HAS_CLASS) != 0; }

  // State word.
  bool HasState(uint32_t bits) const noexcept { return (state_word_ & bits) != 0; }
  void SetState(uint32_t bits, bool on) noexcept {
    state_word_ = on ? state_word_ | bits : state_word_ & ~bits;
  }
  int32_t PresentationCount() const noexcept {
    return static_cast<int32_t>(state_word_ & STATE_PRESENTATION_COUNT_MASK);
  }
  int32_t GeneratedKind() const noexcept {
    return static_cast<int32_t>((state_word_ & STATE_GENERATED_KIND_MASK) >>
                                STATE_GENERATED_KIND_SHIFT);
  }
  void SetGeneratedKind(int32_t kind) noexcept {
    state_word_ =
        (state_word_ & ~STATE_GENERATED_KIND_MASK) |
        ((static_cast<uint32_t>(kind) << STATE_GENERATED_KIND_SHIFT) & STATE_GENERATED_KIND_MASK);
  }
  bool IsImageReplacementCandidate() const noexcept {
    return HasState(STATE_IMAGE_REPLACEMENT_CANDIDATE);
  }
  bool HoldsPaintedInlineLoad() const noexcept { return HasState(STATE_PAINTED_INLINE_LOAD); }
  bool HasElementMark() const noexcept { return HasState(STATE_ELEMENT_MARK); }
  // The three dynamic pseudo-class bits, as stored (0-7).
  uint32_t StoredDynamicState() const noexcept {
    return (state_word_ & STATE_DYNAMIC_MASK) >> STATE_DYNAMIC_SHIFT;
  }
  void StoreDynamicState(uint32_t bits) noexcept {
    state_word_ =
        (state_word_ & ~STATE_DYNAMIC_MASK) | ((bits << STATE_DYNAMIC_SHIFT) & STATE_DYNAMIC_MASK);
  }
  uint32_t TypeWord() const noexcept { return type_word_; }
  uint32_t StateWord() const noexcept { return state_word_ & ~STATE_NAME_KEY_BESIDE; }

  // The cascade's property entries (style items: two 32-bit words and a
  // pointer-sized value each), from its pool or from CreateHeapPresentation.
  static constexpr int32_t PRESENTATION_ENTRY_BYTES = 8 + static_cast<int32_t>(sizeof(void*));
  void* GetPresentation() const noexcept { return presentation_; }
  void SetPresentation(void* entries, int32_t count, bool pooled) noexcept;
  // A zeroed heap array with its count in the word before it, charged;
  // null when out of memory or for a count outside 1-127.
  static void* CreateHeapPresentation(int32_t count) noexcept;
  // A pooled array goes back to its pool, a heap array is freed; the field,
  // the count and the pooled bit are cleared.
  void FreePresentationProperties() noexcept;
  // Keeps a heap array; frees any other.
  void DropPresentationProperties() noexcept;

  LayoutNode* GetLayoutBox() const noexcept { return layout_box_; }
  void SetLayoutBox(LayoutNode* box) noexcept { layout_box_ = box; }
  ScriptObject* GetScriptObject() const noexcept { return script_object_; }
  void SetScriptObject(ScriptObject* object) noexcept { script_object_ = object; }

  // The SVG context of an SVG element, else null; deleting clears the field.
  SvgElementContext* GetSvgContext() const noexcept;
  void SetSvgContext(SvgElementContext* context) noexcept;
  void DeleteSvgContext() noexcept;

  // Attribute array (not for text nodes).
  AttrEntry* Slots() const noexcept {
    return IsText() ? nullptr : static_cast<AttrEntry*>(attributes_);
  }
  // The text record of a text node, else null.
  TextNodeText* GetTextRecord() const noexcept {
    return IsText() ? static_cast<TextNodeText*>(attributes_) : nullptr;
  }
  void SetTextRecord(TextNodeText* record) noexcept { attributes_ = record; }
  // A fresh array of empty slots, charged; the node must have none.
  // STATUS_NO_MEMORY leaves it without.
  Status AllocateSlots(int32_t count) noexcept;

  int32_t FindAttributeIndex(int32_t code, const uni_char* name, int32_t namespace_index,
                             bool case_sensitive, bool is_private, bool match_uri) const noexcept;
  uintptr_t GetAttribute(int32_t code, uint32_t kind, uintptr_t default_value,
                         int32_t namespace_index, bool is_private) const noexcept;
  // The slot used, or -1 when the array could not grow (the caller keeps
  // the value). A code-1 value is a NamedTextBlock.
  int32_t SetAttribute(int32_t code, uint32_t kind, uintptr_t value, bool owns,
                       int32_t namespace_index, bool is_private, bool match_uri, bool id,
                       bool specified, bool handler) noexcept;
  void SetAttributeAt(int32_t index, int32_t code, uint32_t kind, uintptr_t value,
                      int32_t namespace_index, bool owns, bool is_private, bool id, bool specified,
                      bool handler) noexcept;
  // The same for a slot whose value must not be freed.
  void SetAttributeAtNoCopy(int32_t index, int32_t code, uint32_t kind, uintptr_t value,
                            int32_t namespace_index, bool owns, bool is_private, bool id,
                            bool specified, bool handler) noexcept;
  // The font number a face list gave (private 11), in the given empty
  // slot or, with -1, wherever it fits; a negative number (none) removes
  // it.
  Status StoreFontNumber(int32_t font, int32_t slot) noexcept;
  // The last attribute takes the removed one's place.
  void RemoveAttributeAt(int32_t index) noexcept;
  int32_t RemoveAttribute(int32_t code, int32_t namespace_index, bool is_private) noexcept;
  bool HasAttribute(int32_t code, int32_t namespace_index, bool is_private) const noexcept;
  bool HasValueAttribute(int32_t code, int32_t namespace_index) const noexcept;
  int32_t GetAttributeNamespaceByName(const uni_char* name, int32_t namespace_index) const noexcept;
  bool HasAttributeByName(int32_t code, const uni_char* name,
                          int32_t namespace_index) const noexcept;
  int32_t CountAttributes() const noexcept;
  int32_t CountElementAttributes() const noexcept { return IsElement() ? CountAttributes() : 0; }
  AttrInfo GetAttributeInfoAt(int32_t n) const noexcept;
  // The same as a script sees it through its environment's page document:
  // without an environment the node's own reading, with one that has no
  // page document none.
  AttrInfo GetAttributeInfoAtForScript(ScriptEnvironmentView* script, int32_t n) const noexcept;
  const uni_char* GetAttributeName(int32_t index) const noexcept;
  // The kind and value a tag token's attribute is stored with on this
  // element (kind 0: not stored). The token's code may become 1 and its ID
  // flag be set. With take_over the token's value is a terminated CoreAlloc
  // buffer that may be kept as the stored string (its pointer is then
  // cleared). next_slot, while the element is built, is its next free slot.
  // STATUS_NO_MEMORY leaves kind 0 and nothing made.
  Status ParseAttributeValue(MarkupDocState* doc_state, TokenAttribute* token, bool take_over,
                             uintptr_t* value, uint32_t* kind, bool* owns, bool* is_event_handler,
                             const TokenAttribute* token_attributes, int32_t* next_slot) noexcept;
  // Stores the name and value as an attribute outside the tables; without
  // force only over one of that name. False when there is none or memory is
  // short.
  bool SetUnknownAttribute(const uni_char* name, const uni_char* value, bool force) noexcept;
  // Makes a node fresh from Create the element (or other node) of the type
  // in the namespace from the token array (code 0 ends it; null: none),
  // with the private slots its kind needs. A decoded copy of a value with
  // a '&' is parsed when asked and the node is no comment, processing
  // instruction or other node of types 130-253. STATUS_NO_MEMORY (also in
  // the state) leaves what was stored, freed by Destroy.
  Status Construct(MarkupDocState* state, int32_t namespace_index, int32_t type,
                   TokenAttribute* tokens, int32_t origin, bool decode_references) noexcept;
  // Makes a node fresh from Create a copy of the source: its type,
  // namespace, origin and attributes by kind (objects by their own copy;
  // what cannot be copied is left out), or a text node's text. With
  // as_html an element of another vocabulary is rebuilt as HTML by name.
  Status ConstructCopy(MarkupDocState* state, const MarkupNode* source, bool as_html) noexcept;
  // Forms' records on the element: the control's form value, or null.
  FieldValueAccess* GetFieldValue() const noexcept;
  // The per-document serial; -1 when it is 0 or absent.
  int32_t GetRepetitionSerial() const noexcept;
  // A repetition template's index counter, 0 when absent.
  int32_t GetRepetitionTemplate() const noexcept;
  // STATUS_NO_MEMORY when the array cannot grow.
  Status SetRepetitionTemplate(int32_t counter) noexcept;
  // Every string-like attribute value (not private) holding the old text,
  // or beginning with the template marker U+FEFF, gets the old text
  // replaced by the new (a marked value drops its marker); strings store
  // the text, other kinds parse it again with references decoded. Each
  // change is asked of and told to the script side when there is one; a
  // refused change keeps its value. An empty old text matches nothing.
  Status ReplaceInAttributeValues(MarkupDocState* state, ScriptEnvironmentView* script,
                                  std::u16string_view old_text,
                                  std::u16string_view new_text) noexcept;
  // The same over the element and its whole subtree in document order,
  // stopping at the first failure.
  Status SubstituteInSubtree(MarkupDocState* state, ScriptEnvironmentView* script,
                             std::u16string_view placeholder,
                             std::u16string_view replacement) noexcept;
  // A text node, or a text group for a text too long for one; null when
  // out of memory.
  static MarkupNode* CreateTextNode(MarkupDocState* state, const uni_char* text, int32_t length,
                                    bool decode_references, bool cdata,
                                    bool substitute_wml) noexcept;
  // The same with the node and a text that one record holds (neither
  // decoded nor substituted, and not empty) in the blocks, the text in the
  // record's own piece.
  static MarkupNode* CreateTextNode(NodeBlocks* blocks, MarkupDocState* state, const uni_char* text,
                                    int32_t length, bool decode_references, bool cdata,
                                    bool substitute_wml) noexcept;
  // Sets the text of an empty text node, else appends to the node or text
  // group, which it may turn into a group.
  Status SetText(MarkupDocState* state, const uni_char* text, int32_t length,
                 bool decode_references, bool cdata, bool substitute_wml) noexcept;
  // Appends an hr, the prompt (or the default one), a br, a text input of
  // size 20 and an hr; a failure marks the state out of memory.
  void ExpandIsindex(MarkupDocState* state, const uni_char* prompt) noexcept;

  // Releases the node's namespace reference and frees the array (or the
  // text record) with every owned value.
  void CleanAttributes() noexcept;

  uint32_t GetNamespaceType() const noexcept;
  // The event a handler attribute serves, by the namespace type of the index
  // (the node's own for 0); HANDLER_EVENT_NONE for any other attribute.
  int32_t GetHandlerEventType(int32_t code, int32_t namespace_index) const noexcept;
  // Room the caller gives for a width, height or charoff text.
  static constexpr int32_t NUMBER_TEXT_SIZE = 16;
  // The text of a stored number of this element's attribute, or null when
  // the value has none. Width, height and charoff go into buffer (with
  // percent a negative value reads as its percentage); other texts are
  // constant or in the document budget's shared scratch text.
  const uni_char* NumberAttributeToText(int32_t code, uint32_t namespace_kind, int32_t value,
                                        uni_char* buffer, bool percent) const noexcept;
  // The text of the slot's value read as attribute code (which chooses the
  // text of numbers and booleans), or null when it has none. Texts made for
  // the call (numbers written out, URLs, value objects) go into buffer and
  // are null without one.
  const uni_char* GetAttributeAsStringAt(int32_t index, int32_t code, bool percent,
                                         TextBuffer* buffer) const noexcept;
  // The slot's text read with its own code, without percent or buffer.
  const uni_char* GetAttributeValueAt(int32_t index) const noexcept;
  // The text of the attribute of that name (without regard to case) in the
  // namespace, or in any with NAMESPACE_ANY; null when absent.
  const uni_char* GetAttributeByName(const uni_char* name, int32_t namespace_index, bool percent,
                                     TextBuffer* buffer) const noexcept;
  // False when absent. A flag (stored alone, or with its text as value
  // parsing keeps it) answers its value, HTML frameborder always true; any
  // other value true, but with specified_only only when specified. Found by
  // code or name (with case outside namespace index 1) and by URI.
  bool GetBooleanAttribute(int32_t code, const uni_char* name, int32_t namespace_index,
                           bool specified_only) const noexcept;
  // Typed readings of common attributes. The input type code (WML's own
  // type first; 1 text, 4 submit on button; button reads as pushbutton).
  int32_t GetInputType() const noexcept;
  // 1 post, 0 get; WML's own method first.
  int32_t GetFormMethod() const noexcept;
  // An HTML input or form whose "autocomplete" is "off" in any case.
  bool IsAutocompleteOff() const noexcept;
  // The stored list type: an li without one takes its list's, ul and menu
  // default to disc, ol to decimal, any other element 1.
  int32_t GetListStyleType() const noexcept;
  // The bgcolor of th, td and table, a cell's taken from its tr; -1 for
  // none.
  int32_t GetCellBackgroundColor() const noexcept;
  // WML's name and value before HTML's; null when neither is there.
  const uni_char* GetNameText() const noexcept;
  const uni_char* GetValueText() const noexcept;
  // The same for the attribute found by code, without regard to case.
  const uni_char* GetAttributeAsString(int32_t code, int32_t namespace_index, bool percent,
                                       bool match_uri, TextBuffer* buffer) const noexcept;
  // The text a script reads, found by code or name (with case outside the
  // HTML namespace index) and by URI: an HTML attribute as written (with
  // its percent sign where it has one) or, with resolve_urls, a URL
  // attribute's URL resolved against the element's base (null when it
  // makes none); other namespaces' values without keywords. The state
  // stands for the markup document.
  const uni_char* GetAttributeAsText(const MarkupDocState* state, int32_t code, const uni_char* name,
                                     int32_t namespace_index, TextBuffer* buffer,
                                     bool resolve_urls) const noexcept;
  bool IsType(int32_t type, uint32_t namespace_type) const noexcept {
    return Type() == type && GetNamespaceType() == namespace_type;
  }
  // 0 when the URI is empty or the registry is full.
  static int32_t FindOrAddNamespace(const uni_char* uri, const uni_char* prefix) noexcept;
  // False for indexes 0 and 1 and unknown ones.
  static bool GetNamespaceUriAndPrefix(int32_t index, const uni_char** uri,
                                       const uni_char** prefix) noexcept;
  // A name of this element (attribute false) or of one of its attributes
  // as a DTD writes it: with the prefix its namespace was written with.
  // An unprefixed attribute of a namespace other than the element's has
  // none (null).
  [[nodiscard]] Status GetDtdName(const uni_char* local, int32_t namespace_index, bool attribute,
                                  TextBuffer* buffer, const uni_char** name) const noexcept;

  // The declaration of a DOCTYPE node (private 48), or null.
  const XmlDeclInfo* GetDoctypeInfo() const noexcept;
  // The name kept in private 14 (local part), or null.
  const uni_char* GetStoredTagName() const noexcept;
  // The name key (AttrEntry::NameKeyOf) of that name; 0 when not known.
  // It is kept in the word before the node, which a walk reads with the
  // node's links, so a name test turns most elements away without a read
  // of their slots.
  uint32_t StoredNameKey() const noexcept {
    return (state_word_ & STATE_NAME_KEY_BESIDE) ? NodeBlocks::OwnerWord(this) : 0;
  }
  // The name table's name, else the stored one; null for other nodes.
  const uni_char* GetTagName() const noexcept;

  // Read-only queries. "Up" walks start at the element itself and pass
  // over generated ancestors (origin 3 and up).
  //
  // The registry index of the (URI, prefix) pair of the nearest xmlns:prefix
  // declaration; -1 when none declares it or the pair is not registered.
  int32_t FindPrefixNamespaceIndex(const uni_char* prefix) const noexcept;
  // With a prefix the element's own namespace, then its prefixed
  // declarations; without one its default declaration; element by element
  // upwards. A declaration that undeclares (empty URI) answers null.
  const uni_char* LookupNamespaceUri(const uni_char* prefix) const noexcept;
  // The prefix of the nearest declaration of the URI whose prefix is not
  // bound again nearer the element; null when none.
  const uni_char* LookupPrefix(const uni_char* uri) const noexcept;
  // The "target" of a processing instruction, null for other nodes.
  const uni_char* GetPITarget() const noexcept;
  // The first ID-flagged string value; an SVG element's xml:id before its
  // other ID values, else its last one.
  const uni_char* GetIdValue() const noexcept;
  // The class text (SVG: the SVG service's); null when absent. Texts made
  // for the call go into buffer.
  const uni_char* GetClassValue(TextBuffer* buffer) const noexcept;
  // xml:lang, else lang, of the element or its nearest ancestor with one
  // (plain parent links).
  const uni_char* GetLanguage(TextBuffer* buffer) const noexcept;
  // The advisory title: SVG xlink:title, WML title (none for a card) before
  // HTML title, else HTML title.
  const uni_char* GetTitle(TextBuffer* buffer) const noexcept;
  // A WML element's WML attribute when present, else the HTML attribute.
  const uni_char* GetWmlOrHtmlAttribute(int32_t html_code, int32_t wml_code,
                                        TextBuffer* buffer) const noexcept;
  bool IsUnselectable() const noexcept;
  // The SVG attribute of a direct svg parent (through other SVG-range
  // nodes only); null otherwise.
  const uni_char* GetSvgParentAttribute(int32_t svg_code, TextBuffer* buffer) const noexcept;
  // The href of an a element (null for others); with a window that has a
  // WML context the URL its task resolves to.
  const uni_char* GetAnchorHref(WmlWindow* window, bool escaped, TextBuffer* buffer) const noexcept;
  // The URL text the element links to: an HTML a's href, a WML task's URL,
  // an SVG a's resolved link, else its link-source URL; null without one.
  const uni_char* GetLinkTargetText(WmlWindow* window, TextBuffer* buffer) const noexcept;
  // The plug-in parameters: the count and the two arrays, 0 and nulls
  // without a list.
  int32_t GetParamList(const uni_char* const** names, const uni_char* const** values) const noexcept;
  // The layout's saved scroll position of the element's box (0 when none).
  void GetSavedScrollPosition(int32_t* x, int32_t* y) const noexcept;
  // The node itself when of the type, else the first depth-first match
  // among non-generated descendants.
  MarkupNode* FindFirstOfType(int32_t type, uint32_t namespace_type) const noexcept;
  // The 1-based pre-order position of the target in the non-generated
  // subtree (the node is 1), *found set when met; else the subtree's size.
  int32_t CountNodesUpTo(const MarkupNode* target, bool* found) const noexcept;
  // The node at pre-order position n of the non-generated subtree; the
  // counter (start 0) counts the visited nodes. Null when it is smaller.
  MarkupNode* FindNthNode(int32_t n, int32_t* counter) const noexcept;
  bool HasAncestorOfType(int32_t type) const noexcept;
  // The HTML title of the subtree, or an svg element's SVG title.
  MarkupNode* FindTitleElement() const noexcept;
  // The next (or previous) HTML a or area in document order from the node,
  // inside the root's subtree.
  MarkupNode* FindNextAnchorOrArea(bool forward, const MarkupNode* root) const noexcept;
  // The previous sibling as the non-generated view has it; never beyond the
  // nearest non-generated ancestor.
  MarkupNode* PrevSiblingNonGenerated() const noexcept;
  // The markup document of the root above the node, or null.
  MarkupDocument* GetMarkupDocument() const noexcept;
  // Whether the point of the image lies in this area's shape (rect,
  // circle or polygon of its coordinates), the point first scaled back by
  // the image's scale factors; when inside and the area links, out (when
  // given) takes its resolved href.
  bool AreaContainsPoint(int32_t x, int32_t y, const MarkupNode* image, UrlHandle* out,
                         const MarkupDocState* state) const noexcept;
  // The first a or area in document order from this node on, inside its
  // subtree, whose shape holds the point; an area of the default shape is
  // no hit, and the first one met is left in *default_area (when given and
  // still null).
  MarkupNode* FindAreaInMap(int32_t x, int32_t y, const MarkupNode* image, MarkupNode** default_area,
                            const MarkupDocState* state) noexcept;

  // The default action of the event at this element, handed up to the
  // nearest ancestor that acts (a map passes it to its image first), then
  // to the document's own pointer actions. 0 without a markup document.
  int32_t HandleEvent(const ElementEvent& event) noexcept;

  // The a or area of this img, input or object's usemap map (a map of the
  // same document, by the URL's fragment) under the point: by shape when
  // the box lays the map out (else the map's default area), otherwise the
  // one whose href is the text of the first linking element from start up.
  MarkupNode* FindImageMapArea(int32_t x, int32_t y, const MarkupNode* start,
                               const MarkupDocState* state) noexcept;

  // Whether one of the element's handler attributes serves the event type;
  // the For form answers only for a host with a script environment.
  bool HasAttributeEventHandler(int32_t type) const noexcept;
  bool HasAttributeEventHandlerFor(EventHandlerHost* host, int32_t type) const noexcept;
  // With a script environment its own answer; else the handler attributes
  // of the element and, unless element_only, of its ancestors.
  bool HasEventHandler(EventHandlerHost* host, int32_t type, bool element_only) noexcept;
  // The text as the element's handler of the type: nothing without an
  // environment or with scripting off; STATUS_NO_MEMORY.
  Status CompileEventHandler(EventHandlerHost* host, int32_t type, const uni_char* text,
                             int32_t length) noexcept;
  // Every handler attribute compiled, an attribute of a code and namespace
  // type already met skipped; stops at the first failure.
  Status CompileEventHandlers(EventHandlerHost* host) noexcept;

  // Entry n of a frameset's rows or cols (ParseMultiLengthEntry); false for
  // any other element.
  bool GetFramesetRowEntry(int32_t n, int32_t* value, int32_t* unit) const noexcept;
  bool GetFramesetColEntry(int32_t n, int32_t* value, int32_t* unit) const noexcept;
  int32_t CountFramesetRows() const noexcept;
  int32_t CountFramesetCols() const noexcept;

  // Walks that see through generated nodes. The non-generated family passes
  // through nodes of origin 3 and up, the styled family through origin 4 and
  // up: such a node is never answered, its children stand in its place.
  MarkupNode* FirstChildNonGenerated() const noexcept;
  MarkupNode* LastChildNonGenerated() const noexcept;
  MarkupNode* NextSiblingNonGenerated() const noexcept;
  MarkupNode* NextAfterSubtreeNonGenerated() const noexcept;
  MarkupNode* NextNonGenerated() const noexcept;
  MarkupNode* PrevNonGenerated() const noexcept;
  MarkupNode* ParentNonGenerated() const noexcept;
  MarkupNode* FirstChildStyled() const noexcept;
  MarkupNode* LastChildStyled() const noexcept;
  MarkupNode* NextSiblingStyled() const noexcept;
  MarkupNode* NextAfterSubtreeStyled() const noexcept;
  MarkupNode* NextStyled() const noexcept;
  MarkupNode* ParentStyled() const noexcept;
  MarkupNode* PrevSiblingStyled() const noexcept;

  // The node or its nearest ancestor with a type in [low, high], passing
  // over ancestors of origin 4 and up.
  MarkupNode* FindAncestorInTypeRange(int32_t low, int32_t high) const noexcept;
  MarkupNode* FindAnchorAncestor() const noexcept;
  bool IsFirstElementChild() const noexcept;
  // The nearest ancestor that holds the node for layout; asks the boxes.
  MarkupNode* FindContainingElement(bool mode, bool stop_at_root, bool table_only) const noexcept;
  MarkupNode* FindContainingBlockElement() const noexcept;

  // Null for SVG elements and when none is set; with box_check also when
  // the box decides the element's extent.
  MarkupNode* GetEndTagNode(bool box_check) const noexcept;
  void SetEndTagNode(MarkupNode* end_node) noexcept { end_tag_ = end_node; }

  // A text node's length; else the children's, without first-letter copies.
  int32_t GetTextLength() const noexcept;
  // Characters 1-32 and controls only; a no-break space is not white space.
  bool IsWhitespaceOnly() const noexcept;
  // Text other than white space (a no-break space is white space), or an
  // element that shows content of its own, anywhere in the subtree.
  bool HasContent() const noexcept;
  // The text of a text node, "\n" for an HTML br, else null.
  const uni_char* GetTextOrNewline() const noexcept;
  // Null for other nodes and an empty text node.
  const uni_char* GetTextData() const noexcept;
  int32_t GetOwnTextLength() const noexcept;

  // Turns a node fresh from InitDocumentNode into a text node; a null text
  // leaves it empty. The text is cut to 32766 characters. STATUS_NO_MEMORY
  // leaves no record.
  Status InitText(const uni_char* text, int32_t length, bool decode_references,
                  bool from_cdata) noexcept;
  // Decoded, with the text as received kept after it.
  Status InitTextKeepRaw(const uni_char* text, int32_t length) noexcept;
  // Neither decoded nor CDATA.
  Status InitTextSimple(MarkupDocState* state, const uni_char* text, int32_t length) noexcept;
  // A processing instruction (origin 2) with the target and data as its
  // "target" and "content"; STATUS_ERROR without a document, nothing made
  // on failure.
  static Status CreateProcessingInstruction(MarkupNode** out, MarkupDocState* state,
                                            const uni_char* target, const uni_char* data) noexcept;
  // A DOCTYPE node (origin 2) holding a copy of a named declaration.
  static Status CreateDoctype(MarkupNode** out, MarkupDocState* state,
                              const XmlDeclInfo& info) noexcept;

  bool IsStyleElement() const noexcept;
  bool IsScriptElement() const noexcept;
  // An HTML link, or an xml-stylesheet processing instruction.
  bool IsStyleSheetLink() const noexcept;
  // Text the system added (origin 5) under a style element or sheet link.
  bool IsStyleSheetText() const noexcept;
  // A child of the element is such text.
  bool HoldsStyleSheetText() const noexcept;

  // Source texts (private 8): a new list stored at a fresh slot, with a
  // copy of every non-empty chunk (TextPiece items) of the token's list.
  Status CreateSourcePieceList(int32_t slot_index, const ListHead* token_chunks) noexcept;
  // STATUS_NO_MEMORY also when the element has no list.
  Status AppendSourcePiece(const uni_char* text, int32_t length) noexcept;
  void ClearSourcePieces() noexcept;
  // The text of the text children and of the text groups among them, in
  // order; element children are passed over.
  Status CollectSourceFromChildren() noexcept;
  // The list, or null.
  ListHead* GetSourceList() const noexcept;

  // The text content of the subtree: a text node's text, a comment's or
  // processing instruction's content, the loaded source pieces of a script
  // the source says is external, an HTML option's normalized text, and for
  // any other node its children's, in order. Without a source no script is
  // external. Walks without recursion.
  Status AppendTextContent(TextContentSource* source, TextBuffer* buffer) const noexcept;

  // URLs of attributes. The state stands for the markup document: null
  // when the tree has none.
  //
  // The attribute's URL resolved against the element's base, cached in the
  // value until ForgetResolvedUrls (a text value becomes a URL value in
  // place). Null when absent, when the value is not text or when out of
  // memory; an empty handle when the text makes no URL.
  const UrlHandle* GetResolvedUrlAttribute(int32_t code, int32_t namespace_index, bool is_private,
                                           const MarkupDocState* state) const noexcept;
  // The charset an anchor, link, script or processing instruction names
  // (its first 64 characters) goes on the URL it names (src for a script,
  // href otherwise) when the origin check lends it to that URL; a refused
  // one changes nothing. With clear_empty, an empty or non-ASCII charset
  // takes the URL's old one off. *changed (when given) tells whether the
  // URL changed.
  Status NoteUrlCharset(MarkupDocState* state, bool clear_empty, bool* changed) noexcept;
  // The document's base, then each xml:base from the top of the tree down
  // to this element resolved against the one above it.
  Status GetBaseUrl(UrlHandle* out, const MarkupDocState* state) const noexcept;
  // The text of attribute code resolved against the element's base (an
  // object's data against its codebase, a usemap against the document);
  // a link's own document without a fragment is no URL. Failures other
  // than out of memory give the empty URL.
  Status ResolveUrl(UrlHandle* out, const uni_char* text, const MarkupDocState* state,
                    int32_t code) const noexcept;
  // The node and its subtree drop their resolved URLs, to be resolved
  // again against a new base.
  void ForgetResolvedUrls() noexcept;
  // An attribute of the element was set or removed after it was built: the
  // element's and its subtree's style is marked stale, the URLs resolved
  // from it are forgotten (a base element's href also gives the state its
  // new base; a data, codebase or xml:base the subtree's), and in the
  // document a script's new src runs it unless it was handled, a link's
  // new href replaces its sheet and a link's or style's media reflows the
  // root, through the context's reactions. STATUS_NO_MEMORY when the new
  // base cannot be resolved; else a reaction's failure.
  Status OnAttributeChanged(const DocumentContext& context, int32_t code, int32_t namespace_index,
                            bool removed) noexcept;
  // Changes from scripts; the context's script environment is asked for
  // each change and told of it. An attribute given by name (code 1) is
  // found without case on HTML elements. The text is read as a parsed
  // value; an equal value changes nothing, a new one is stored (none: the
  // attribute goes), an object's parameter of that name follows with
  // update_params (references decoded with decode_params), and the
  // reactions run. A refused change answers STATUS_OK.
  Status SetAttributeText(const DocumentContext& context, int32_t code, const uni_char* name,
                          int32_t namespace_index, const uni_char* text, int32_t length,
                          bool decode_params, bool update_params) noexcept;
  Status SetAttributeTextFromScript(const DocumentContext& context, int32_t code, const uni_char* name,
                                    int32_t namespace_index, const uni_char* text) noexcept;
  // The number as decimal text.
  Status SetAttributeNumberFromScript(const DocumentContext& context, int32_t code, const uni_char* name,
                                      int32_t namespace_index, int32_t number) noexcept;
  Status SetAttributeByNameFromScript(const DocumentContext& context, const uni_char* name,
                                      int32_t namespace_index, const uni_char* text) noexcept;
  Status SetAttributeByCodeFromScript(const DocumentContext& context, int32_t code,
                                      const uni_char* text) noexcept;
  // A boolean attribute: added as true when present and absent (never one
  // kept by name), removed when present and not asked.
  Status SetAttributeFromScript(const DocumentContext& context, int32_t code, const uni_char* name,
                                int32_t namespace_index, bool present) noexcept;
  // The attribute goes, or takes its DTD default in an XML document.
  Status RemoveAttributeFromScript(const DocumentContext& context, const uni_char* name,
                                   int32_t namespace_index) noexcept;
  // A new element of the name (type 255 with the name kept when no table
  // has it) made by a script for the environment's document, complete, with
  // its DTD defaults in an XML document. STATUS_ERROR without a document.
  static Status CreateElementForScript(MarkupNode** out, const DocumentContext& context, const uni_char* name,
                                       int32_t namespace_index) noexcept;
  // A text node, or a comment holding the text as its content.
  static Status CreateTextForScript(MarkupNode** out, const DocumentContext& context, const uni_char* text,
                                    bool comment, bool cdata) noexcept;
  // The text of a text node or group becomes the text (no references
  // decoded); the old text stays when memory runs out. In the document the
  // node is marked, its parent's text reactions run and the script side is
  // told of the change.
  Status ReplaceTextData(const DocumentContext& context, const uni_char* text, int32_t length, int32_t kind,
                         int32_t offset, int32_t count) noexcept;
  // A script changed the character data to the text: count characters at
  // offset (clamped to the old text) deleted (kind 1), inserted (2) or
  // replaced (3), or the whole text (other kinds). The page's selection
  // moves with the change; comments and processing instructions take the
  // text as content, an HTML script as its source.
  Status SetCharacterDataFromScript(const DocumentContext& context, const uni_char* text, int32_t length,
                                    int32_t kind, int32_t offset, int32_t count) noexcept;
  // Where a selection boundary at the offset goes for such a change; new
  // count is the characters that took the place of count ones (kind 3).
  static int32_t MoveBoundaryForChange(int32_t boundary, int32_t kind, int32_t offset, int32_t count,
                                       int32_t new_count, int32_t new_length) noexcept;
  // Text below the node changed: the first HTML element from the node up
  // reacts by its type (title, style, option, textarea, and with
  // run_scripts an inline script) through the context's reactions; an svg
  // element on the way hands the change to SVG instead. Nothing without
  // reactions.
  Status OnTextContentChanged(const DocumentContext& context, bool run_scripts) noexcept;
  // The children's text content with white-space runs as one space, none
  // at either end, and each no-break space a space of its own.
  Status GetNormalizedText(TextBuffer* buffer) const noexcept;

  // Markup of the node (with include_self) and its subtree, as the source
  // had it: HTML names in upper case, end tags where the source gave them,
  // stored attribute texts. Raw writes text unescaped and elements as
  // their text only. The stop node bounds the ancestors whose end tags
  // carried by a node are written (null: the node, or its parent with
  // include_self). XML mode writes prefixes, stored case and "/>".
  // Raises.
  void SerializeMarkup(TextBuffer* buffer, bool raw, bool include_self, const MarkupNode* stop,
                       bool xml) const;
  // The same inside a recovery frame: STATUS_OK, or the raised status with
  // the buffer as it was before.
  Status SerializeMarkupSafe(TextBuffer* buffer, bool raw, bool include_self, const MarkupNode* stop,
                             bool xml) const noexcept;
  // The text of every text node of the subtree in order; CDATA text, and
  // any text when raw, as it is, other text escaped. Raises.
  static void WriteTextContent(TextBuffer* buffer, const MarkupNode* node, bool xml, bool raw);
  bool IsCDataSection() const noexcept;
  // The text of the subtree (without generated content) cut to size - 1
  // characters and terminated; the count written. 0 for a size below 1 and
  // for script elements.
  int32_t GetTextContentInto(uni_char* buffer, int32_t size) const noexcept;
  // The name as a script sees it: an HTML element's (known type) upper
  // case, copied into the buffer when there is one. STATUS_NO_MEMORY.
  Status GetTagNameForScript(TextBuffer* buffer, const uni_char** name,
                             int32_t* namespace_index) const noexcept;
  // The first element from the node on in document order (non-generated)
  // whose ID is the text.
  MarkupNode* FindById(const uni_char* text) const noexcept;
  // The first element of the subtree in document order that is an a or a
  // map named the text, or whose ID is the text.
  MarkupNode* FindByNameOrId(const uni_char* text) const noexcept;
  // The first map of the subtree whose name or ID is the name, without case.
  MarkupNode* FindMapByName(const uni_char* name) const noexcept;

  // A new text (CoreFree it) with &, < and > written as references; null
  // when out of memory.
  static uni_char* EscapeMarkupText(const uni_char* text) noexcept;
  // The text between quotes: single ones when it holds a double quote and
  // no single one, else double ones with &quot; when it holds both. Raises.
  static void AppendQuotedAttributeValue(TextBuffer* buffer, const uni_char* text);
  // The text escaped as markup (with convert_all also quotation marks and
  // control characters), quoted as an attribute value when asked; nothing
  // for null. Raises.
  static void AppendEscapedText(TextBuffer* buffer, bool convert_all, const uni_char* text,
                                bool as_attribute_value);

  // Dirty marking; without a page view box and structure marking do
  // nothing. count is a number of following siblings (INT_MAX: all).
  void MarkPropsDirty(PageDocumentView* page, int32_t count, bool include_self) noexcept;
  void MarkBoxDirty(PageDocumentView* page, bool box_too, bool mark_origin) noexcept;
  void MarkStructureDirty(PageDocumentView* page, int32_t count) noexcept;
  // Selector-matching flags: 0x10 first-line, 0x20 first-letter, 0x40
  // ::after, 0x80 ::before, 0x30F and 0x1FFF000 dynamic pseudo-classes.
  void NoteSelectorDependencies(uint32_t flags) noexcept;
  void ClearSelectorDependencies(uint32_t flags) noexcept;
  // The boxes of the element and of its subtree, depth first, take their
  // elements' changed styles; the first STATUS_NO_MEMORY ends the walk.
  Status NotifyBoxesOfStyleChange(LayoutPageDocument* document) noexcept;
  // Before the element is freed while the document keeps references to it
  // (type-word bit 29): the document, its layout state and its page drop
  // them; the bit is cleared, with or without a document.
  void RemoveDocumentReferences(MarkupDocument* document) noexcept;
  // A script's import into another document: XML Events listeners move to
  // its list, inline loads are dropped (they start again there), value
  // objects are adopted or dropped. STATUS_NO_MEMORY when a listener could
  // not join: it stays in the old document's list, and what was done
  // before it stays done.
  Status MoveToDocument(MarkupDocument* old_document, MarkupDocument* new_document) noexcept;
  // The frame a frame or iframe element shows its document in; null for
  // other elements and without a page.
  ElementFrame* GetFrameNode(ElementFrameHost* page) noexcept;
  // The script environment of that document, made when missing; *out null
  // without one. Only STATUS_NO_MEMORY fails.
  Status GetContentEnvironment(ElementFrameHost* page, DomEnv** out) noexcept;
  // A listener of the script's "BeforeScript" event prevented it: the
  // script queue withdraws the element's entry and goes on with the next.
  Status CancelScript(MarkupDocState* state) noexcept;
  // The element's plug-in instance exists: the page's script environment
  // is made when missing (its failure answered) and told.
  Status NotifyPluginCreated(MarkupDocState* state) noexcept;
  // The pre-focus mark the navigation highlight keeps on a text-like input,
  // textarea or select (private 44): 1 or 0, or -1 for an element that
  // carries none.
  int32_t GetEditedFlag() const noexcept;
  // A load (19) or error (22) event: the element is marked as having had
  // one, and one inserted while its events are held keeps it for later;
  // any event else goes to the page document now. STATUS_NO_MEMORY when a
  // mark cannot be stored.
  Status FireLoadEvent(int32_t type, PageDocumentHost* page) noexcept;
  // A deck's element as the builder inserts it, and an HTML body, html or
  // option carrying WML events: its tasks, intrinsic events, timer and
  // access rule go to the navigation's WML context, made when missing.
  // Only the shown card's elements (or, before one is known, the first
  // card's) count. STATUS_NO_MEMORY, or a timer's refusal (-1).
  int32_t RegisterWmlElement(WmlNavigation* navigation) noexcept;
  // A pick in a deck's select, given or the clicked option's: the
  // select's variables are stored, then the option its value names runs
  // its pick task. 0 without a select, option or task; a shortage is the
  // window's to report, and its answer is returned.
  static int32_t RunWmlSelectTask(MarkupNode* select, MarkupNode* clicked, WmlWindow* window) noexcept;
  // Parts of an element whose style a script asks for: the element, its
  // first line, first letter, ::after and ::before.
  static constexpr int32_t STYLE_PART_ELEMENT = 0;
  static constexpr int32_t STYLE_PART_FIRST_LINE = 16;
  static constexpr int32_t STYLE_PART_FIRST_LETTER = 32;
  static constexpr int32_t STYLE_PART_AFTER = 64;
  static constexpr int32_t STYLE_PART_BEFORE = 128;
  // One property of the element's computed style (current: in the units
  // the sheets used) as a new declaration the caller deletes; *out stays
  // null without a view, a reader, the part or a value.
  // STATUS_NO_MEMORY.
  Status GetComputedStyleValue(int32_t property, int32_t part, MarkupDocState* state, bool current,
                               StyleDecl** out) noexcept;
  // An object's or applet's param children, in document order, not
  // looking into nested objects and applets. The value of the first param
  // named FILENAME, MOVIE, URL or SRC (without case); null for none.
  const uni_char* GetParamMovieSource(TextBuffer* buffer) const noexcept;
  // The value of the first param named TYPE; on the way the first one
  // named CODETYPE goes into *code_type while that is still null.
  const uni_char* FindParamType(const uni_char** code_type, TextBuffer* type_buffer,
                                TextBuffer* code_buffer) const noexcept;
  // The param elements below (the element itself counts when it is one).
  int32_t CountParams() const noexcept;
  // Appends the name and value of each of those params at *count, which
  // grows (arrays of CountParams() entries past it hold them all); a param
  // without a name is passed over, a missing value is empty. The texts are
  // the params' own.
  void CollectParams(const uni_char** names, const uni_char** values,
                     int32_t* count) const noexcept;
  // How an object element with the data URL is shown: *kind an HTML
  // element type (object, embed, iframe, img, applet). 3 decided, 2 not
  // yet (the caller asks again when more is known; *kind may hold a
  // provisional answer), STATUS_NO_MEMORY's value. Java never runs here,
  // so no applet is decided.
  int32_t ResolveObjectType(const UrlHandle& data, int32_t* kind, bool may_wait,
                            ObjectTypeHost* host) const noexcept;
  // *type is the element's type, but an iframe when the URL's content is
  // SVG and its load has not failed; 2 without a URL, else 3.
  int32_t GetObjectImageType(const UrlHandle* url, int32_t* type) const noexcept;
  // The replaced content (a plug-in instance, an embedded document, a
  // picture) the element's box holds; null without one.
  BoxContent* GetContentObject() const noexcept;
  // The whole document restyled from its root and laid out again by its
  // layout state (0 without one): 0, STATUS_NO_MEMORY's value or
  // LAYOUT_INTERRUPTED.
  int32_t RestyleDocument(MarkupDocument* document, bool* reflowed, bool restyle_all,
                          bool interruptible) noexcept;
  // The window's display settings changed: each node under this root
  // whose box says it depends on them is marked for box layout. Nodes
  // without a box have no boxes below.
  void MarkSettingDependentBoxes(PageDocumentView* page) noexcept;
  // White-space-only texts of the subtree removed as the filter says by
  // their parent's name, xml:space honoured from this element's own
  // setting or its nearest ancestor's. STATUS_NO_MEMORY: what went stays
  // gone.
  Status RemoveWhitespaceText(const DocumentContext& context,
                              WhitespaceStripFilter* filter) noexcept;
  // The element's style objects for scripts, made by the CSS object model
  // installed on the markup module: its own "style" declarations, its
  // computed style (of the named pseudo-element when one is given) and its
  // current style. A new object the caller owns; STATUS_ERROR with *out
  // null while none is installed, STATUS_NO_MEMORY.
  Status CreateInlineStyleObject(StyleDeclBinding** out, StyleObjectHost* host) noexcept;
  Status CreateComputedStyleObject(StyleDeclBinding** out, StyleObjectHost* host,
                                   const uni_char* pseudo_element) noexcept;
  Status CreateCurrentStyleObject(StyleDeclBinding** out, StyleObjectHost* host) noexcept;
  // Private values other parts keep on the element: the scripts' flag
  // layout content reads, two numbers of layout content, the plug-in or
  // scripted object (freed through the hooks when the element leaves the
  // tree or goes, not by the slot). STATUS_NO_MEMORY when the slot cannot be stored.
  Status SetScriptLayoutFlag(bool flag) noexcept;
  Status SetLayoutContentNumbers(int32_t first, int32_t second) noexcept;
  Status SetPluginObject(void* object) noexcept;
  // That object, or null.
  void* GetPluginObject() const noexcept;
  // What the element's box offers (a form control's widget binding) when it
  // has a box, else the plug-in object; null when neither.
  void* GetPluginOrLayoutObject() const noexcept;
  // The hooks destroy it and the element keeps none; nothing without one.
  void DeletePluginObject() noexcept;
  // The inline load of the background image, or of the main resource;
  // null when none.
  InlineLoadRecord* GetInlineLoadRecord(bool background) const noexcept;
  // That load's decoded content let go; the record stays attached.
  void ReleaseInlineLoad(bool background) noexcept;
  // The document's plug-in setting changed: the boxes that show something
  // else with it are marked for a new structure or box layout. The frame
  // element is the one holding the frame that shows this document when
  // that frame's flags hold 4, else null.
  void InvalidateForPluginSetting(PageDocumentView* page, const MarkupDocState* state,
                                  bool plugins_on, MarkupNode* frame_element,
                                  ObjectTypeHost* host) noexcept;
  // The resolved src of an embed, also asked through its first-line
  // wrappers; null for any other element.
  const UrlHandle* GetEmbedSrc(const MarkupDocState* state) const noexcept;
  // The parameters of an embed, object or applet: its parameter list and,
  // for object and applet, its named param children and a last
  // "pluginspace" with the given value (the plug-in help page setting).
  // STATUS_NO_MEMORY leaves *out empty.
  Status GetPluginParameters(const uni_char* plugin_space, PluginParameters* out) const noexcept;
  // Geometry for scripts. Each answers STATUS_OK with an empty output
  // without a page document, its layout, the element in its tree or the
  // element's box; a failed reflow's status is passed on.
  // The box's rectangle of a kind (BOX_RECT_...); zero without a box.
  Status GetBoxRect(PageDocumentHost* page, int32_t kind, LayoutRect* out) const noexcept;
  // One rectangle a box fragment, for the metric kind (4 client
  // rectangles, 3 and 4 relative to the view's scroll position).
  Status GetClientRects(MarkupDocument* document, int32_t metric_kind,
                        OwningPtrVector<LayoutRect>* out) noexcept;
  Status GetOffsetParent(MarkupDocument* document, MarkupNode** out) noexcept;
  // The control is drawn as the page's default button.
  bool IsDefaultButton(const MarkupDocument* document) const noexcept;
  // The forms layer's rule (the element's own or a fieldset's "disabled",
  // a repetition button that cannot act); false without that layer.
  bool IsDisabled(const MarkupDocument* document) const noexcept;
  // A script's scroll of the element into view, aligned to the view's top
  // or bottom, once layout is up to date; nothing without a page.
  Status ScrollIntoView(MarkupDocument* document, bool align_to_top) noexcept;
  // Box marking of each element of the subtree whose box shows an SVG image.
  void MarkSvgImagesDirty(PageDocumentView* page) noexcept;

  // After a script changed an attribute: the collections that depend on it
  // (the script environment's bits), and the element's own reaction
  // (images, frames, canvas, names and forms). Namespace index 0 is the
  // element's. id says the attribute is an ID whatever its slot shows: a
  // removed one has none.
  void NotifyCollectionsOfAttributeChange(const DocumentContext& context, int32_t code,
                                          int32_t namespace_index) noexcept;
  Status ApplyAttributeChange(const DocumentContext& context, FrameChangeListener* listener, int32_t slot_index,
                              int32_t code, int32_t namespace_index, bool id) noexcept;

  // Tree insertion and removal. A node is in the document when a root
  // (type 0) holds it.
  using TreeNode::AppendTo;
  using TreeNode::InsertAfter;
  using TreeNode::InsertBefore;
  bool IsInDocument() const noexcept;
  // The deepest last descendant (the node itself without children), a
  // text group standing for its records.
  MarkupNode* LastDescendantNode() const noexcept;
  // Links the node as the parent's last child, then InsertIntoDocument.
  Status AppendTo(const DocumentContext& context, MarkupNode* parent, bool relayout) noexcept;
  // The document element, the body, the marking and the page's notice of a
  // node just linked.
  Status InsertIntoDocument(const DocumentContext& context, bool relayout) noexcept;
  // End-tag nodes inside the subtree move out of it (up to the stop
  // element, excluded), the page forgets the node, it is unlinked; true
  // when nothing else refers to the subtree and it may be deleted.
  bool DetachFromParent(const DocumentContext& context, MarkupNode* stop) noexcept;
  bool ReleaseReferences(const DocumentContext& context, bool keep) noexcept;
  // Link before or after the sibling, then InsertIntoDocument.
  Status InsertBefore(const DocumentContext& context, MarkupNode* sibling, bool relayout) noexcept;
  Status InsertAfter(const DocumentContext& context, MarkupNode* sibling, bool relayout) noexcept;
  // A detached node and its subtree get origin 2 and go before the sibling
  // (a child of the parent) or last; STATUS_ERROR for a node with a
  // parent, a sibling elsewhere, or a parent inside the node.
  static Status InsertScriptNode(MarkupNode* parent, const DocumentContext& context, MarkupNode* node,
                                 MarkupNode* sibling) noexcept;
  // The reactions of the subtree's elements, in document order, after it
  // entered or left the document under the parent; every node is visited
  // and the first failure answered.
  static Status OnSubtreeInsertedOrRemoved(const DocumentContext& context, MarkupNode* parent,
                                           MarkupNode* root, bool inserted) noexcept;
  // A whole node leaves the tree: select boxes and marking, then
  // DetachFromParent.
  bool OnRemovedFromTree(const DocumentContext& context) noexcept;
  // The DOM's removal of this child; the node stays for the script, which
  // may delete it when *may_delete (optional) says nothing else holds it.
  Status RemoveChildFromScript(const DocumentContext& context, bool* may_delete) noexcept;
  // Every child goes, non-generated first; each is deleted when nothing
  // refers to it.
  Status RemoveAllChildrenFromScript(const DocumentContext& context) noexcept;
  // The nodes after a recorded end-tag node move out to follow this
  // element, in order, and the record is cleared.
  Status ResolveMisnesting(const DocumentContext& context) noexcept;
  // Appends a deep copy of the source's non-generated children (origin 2,
  // each with its source's complete flag); STATUS_NO_MEMORY adds none.
  static Status CopyChildren(MarkupNode* copy, MarkupDocState* state, const MarkupNode* source,
                             bool as_html) noexcept;
  // A complete copy of the source for the environment's target document:
  // STATUS_ERROR without one, STATUS_NO_MEMORY with nothing kept.
  static Status CloneForDocument(MarkupNode** out, ScriptEnvironmentView* script,
                                 const MarkupNode* source, bool deep) noexcept;
  // What the document keeps of this one node goes: its presentation,
  // boxes, the page's records and, unless keep (the node stays in the tree,
  // as in a restyle), its loads and plug-in object.
  void RemoveFromDocument(const DocumentContext& context, bool keep) noexcept;

  // The HTML tree builder: reads tokens from *position up to end and builds
  // this element's content, one call (one level deeper) for each child that
  // can hold content. Answers a LOAD_* result, STATUS_NO_MEMORY's value, or
  // an insertion result that stops the parse.
  int32_t LoadMarkup(MarkupDocState* state, const uni_char** position, const uni_char* end,
                     bool more_data_may_come, int32_t depth, MarkupNode* resume_target,
                     CascadeNode* cascade, CascadeLayoutHost* layout) noexcept;
  // Builds a body (origin 1) under this html element (or root) and moves
  // the element that needed it into the body; LOAD_RESTART or
  // STATUS_NO_MEMORY's value.
  int32_t CreateImpliedBody(MarkupDocState* state, CascadeNode* cascade, CascadeLayoutHost* layout) noexcept;
  // On the root: the chain is built down to the saved resume element again;
  // 0 or STATUS_NO_MEMORY's value.
  int32_t PrepareResume(MarkupDocState* state, CascadeNode* cascade, CascadeLayoutHost* layout) noexcept;
  // Styles the node just inserted under the parent's cascade node and, with
  // make_box, makes its box: INSERT_DONE, INSERT_REFUSED_HERE (with move the
  // node and its following siblings now follow the parent), INSERT_STOP,
  // INSERT_NOT_NOW or STATUS_NO_MEMORY's value. Without layout 0.
  int32_t LayOutInsertedNode(MarkupDocState* state, CascadeNode* parent_cascade, CascadeLayoutHost* layout,
                             bool reflow, bool move, bool box_keeps_style, bool make_box) noexcept;
  // Each child of origin 4 is replaced by its children.
  void UnwrapGeneratedWrappers(const DocumentContext& context) noexcept;
  // Tag-soup tests of the builder.
  bool IsEmptyElement(const MarkupDocState* state) const noexcept;
  // IsEmptyElement without the optional-end-tag rules: nodes that never
  // hold content and the HTML void elements.
  bool HasNoEndTag() const noexcept;
  bool HasOpenElementInScope(int32_t type) const noexcept;
  bool HasOpenTableAncestor() const noexcept;
  bool IsInsideOpenForm() const noexcept;
  // Open: without an end-tag node.
  bool IsOpenElement() const noexcept { return GetEndTagNode(false) == nullptr; }

 private:
  Status TakeBaseHref(const DocumentContext& context, bool removed) noexcept;
  Status ReactInDocument(const DocumentContext& context, int32_t code) noexcept;

  static constexpr uint32_t TYPE_END_TAG_CARRIER = 1u << 28;
  static constexpr uint32_t TYPE_DOCUMENT_REFERENCES = 1u << 29;
  static constexpr uint32_t TYPE_CLOSED = 1u << 30;
  static constexpr uint32_t TYPE_HAS_CLASS = 1u << 31;
  // The node is a piece of NodeBlocks (Create made it), whose word before
  // it holds the name key; kept by the clearing of the state word.
  static constexpr uint32_t STATE_NAME_KEY_BESIDE = 1u << 31;

  void SetTypeBit(uint32_t bit, bool on) noexcept {
    type_word_ = on ? type_word_ | bit : type_word_ & ~bit;
  }
  void SetNameKey(uint32_t key) noexcept {
    if (state_word_ & STATE_NAME_KEY_BESIDE) NodeBlocks::SetOwnerWord(this, key);
  }
  void SetSlotCount(int32_t count) noexcept {
    type_word_ = (type_word_ & ~(0xFFu << 20)) | ((static_cast<uint32_t>(count) & 0xFF) << 20);
  }
  void StoreAt(int32_t index, int32_t code, uint32_t kind, uintptr_t value, int32_t namespace_index,
               bool owns, bool is_private, bool id, bool specified, bool handler,
               bool free_old) noexcept;
  const uni_char* SlotName(const AttrEntry& entry) const noexcept;
  // Text building.
  MarkupNode* LastTextNode() noexcept;
  bool HasPendingReference() const noexcept;
  void DropTextRecord() noexcept;
  Status StoreTextRecord(std::u16string_view text, bool decode, bool cdata, bool pending) noexcept;
  Status MakeTextGroup(bool cdata) noexcept;
  Status AppendTextChunk(std::u16string_view chunk, bool decode, bool cdata, bool pending) noexcept;
  Status SetTextChunks(MarkupDocState* state, const uni_char* text, int32_t length,
                       bool decode_references, bool cdata, bool substitute_wml) noexcept;
  Status CopyAttributes(const MarkupNode* source) noexcept;

  LayoutNode* layout_box_ = nullptr;
  void* end_tag_ = nullptr;
  uint32_t type_word_ = 0;
  uint32_t state_word_ = 0;
  ScriptObject* script_object_ = nullptr;
  void* attributes_ = nullptr;
  void* presentation_ = nullptr;
};
