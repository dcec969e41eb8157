// The nodes the tree builder and scripts insert: elements from tag tokens or
// from other elements, text nodes and text groups, and the parts an isindex
// element expands into.
#include <cstring>
#include <string_view>

#include "core/base/language/language_module.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/strings/uni_string.h"
#include "core/doctree/attributes/attr_keywords.h"
#include "core/doctree/attributes/attr_value_object.h"
#include "core/doctree/attributes/attr_values.h"
#include "core/doctree/attributes/form_value.h"
#include "core/doctree/attributes/token_attribute.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/hooks/markup_environment.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/names/markup_names.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/text/document_text.h"
#include "core/url/resource/url_handle.h"
#include "core/xml/xml_ns_registry.h"

namespace {

constexpr int32_t ISINDEX_PROMPT_STRING = 257961784;
// The copying loop in ConstructCopy stops at this many tokens, and its array is two entries
// longer, so at least one untouched entry follows the last token as the zero-code end mark
// CountTokens looks for.
constexpr int32_t MAX_COPIED_ENTRIES = 246;

// Counts the units before the terminator; a null pointer measures 0, so callers can pass an absent
// text without a test of their own.
int32_t Measure(const uni_char* text) noexcept {
  int32_t n = 0;
  while (text && text[n]) ++n;
  return n;
}

bool IsHtml(const MarkupNode* node, int32_t type) noexcept {
  return node->IsType(type, XML_NS_TYPE_HTML);
}

// The namespace is compared first because an element type number identifies an element only
// together with its namespace type.
template <size_t N>
bool IsHtmlOneOf(const MarkupNode* node, const int32_t (&types)[N]) noexcept {
  if (node->GetNamespaceType() != XML_NS_TYPE_HTML) return false;
  for (int32_t type : types) {
    if (node->Type() == type) return true;
  }
  return false;
}

constexpr int32_t kFormControls[] = {HTML_ELEMENT_INPUT,  HTML_ELEMENT_LABEL,    HTML_ELEMENT_SELECT,
                                     HTML_ELEMENT_KEYGEN, HTML_ELEMENT_BUTTON,   HTML_ELEMENT_LEGEND,
                                     HTML_ELEMENT_OUTPUT, HTML_ELEMENT_TEXTAREA, HTML_ELEMENT_FIELDSET};
constexpr int32_t kFormValueHolders[] = {HTML_ELEMENT_INPUT,  HTML_ELEMENT_SELECT,
                                         HTML_ELEMENT_KEYGEN, HTML_ELEMENT_BUTTON,
                                         HTML_ELEMENT_OUTPUT, HTML_ELEMENT_TEXTAREA};
constexpr int32_t kObjectElements[] = {HTML_ELEMENT_EMBED, HTML_ELEMENT_OBJECT, HTML_ELEMENT_APPLET};

// Besides the HTML and SVG elements, IsStyleSheetLink can accept a node such as a processing
// instruction, which is why Construct sends instructions through its HTML branch too.
bool IsStyleSheetHolder(const MarkupNode* node) noexcept {
  return IsHtml(node, HTML_ELEMENT_LINK) || IsHtml(node, HTML_ELEMENT_STYLE) ||
         node->IsType(SVG_ELEMENT_STYLE, XML_NS_TYPE_SVG) || node->IsStyleSheetLink();
}

// The private slots construction may add beyond one slot a token entry.
int32_t ExtraSlots(const MarkupNode* node, const MarkupDocState* state, int32_t origin,
                   const TokenAttribute* tokens) noexcept {
  // The result is an upper estimate, made before any value is parsed. A reserved slot that finds
  // no use stays empty with code 0, which readers of the slots skip.
  int32_t extra = 0;
  if (origin != 0 || node->Type() == NODE_TYPE_ROOT) ++extra;
  bool html = node->GetNamespaceType() == XML_NS_TYPE_HTML;
  XmlNsRegistry* registry = MarkupModule::ActiveRegistry();
  bool events = false;
  for (const TokenAttribute* token = tokens; token && token->code != 0; ++token) {
    // A special entry's code is not read as an ordinary attribute code, so it must not be taken
    // for a face or an event attribute.
    if (token->special) continue;
    // Room for the font number that Construct may store after the face attribute itself. It is
    // reserved even when the face later turns out to name no known font.
    if (html && token->code == HTML_ATTRIBUTE_FACE && token->namespace_index == 0) ++extra;
    // One slot serves the whole element, however many XML events attributes it has; the flag stops
    // the count after the first.
    if (!events && token->namespace_index && registry &&
        registry->GetType(token->namespace_index) == XML_NS_TYPE_XML_EVENTS) {
      events = true;
      ++extra;
    }
  }
  int32_t type = node->Type();
  if (type == NODE_TYPE_PROCESSING_INSTRUCTION) extra += 4;
  if (html) {
    // These figures must cover what Construct stores later. An object element, for example, uses
    // its two for the parameter list and the object number, and a canvas uses its one for the
    // canvas object. Raise the figure when a new private entry is added for a type.
    switch (type) {
      case HTML_ELEMENT_LINK:
        extra += 4;
        break;
      case HTML_ELEMENT_IMG:
        // An image needs the additional slot only while a form is open in the parse state.
        if (state && state->CurrentForm()) ++extra;
        break;
      case HTML_ELEMENT_FORM:
      case HTML_ELEMENT_LABEL:
      case HTML_ELEMENT_CANVAS:
      case HTML_ELEMENT_LEGEND:
      case HTML_ELEMENT_FIELDSET:
        ++extra;
        break;
      case HTML_ELEMENT_INPUT:
      case HTML_ELEMENT_STYLE:
      case HTML_ELEMENT_SELECT:
      case HTML_ELEMENT_KEYGEN:
      case HTML_ELEMENT_BUTTON:
      case HTML_ELEMENT_TEXTAREA:
        extra += 3;
        break;
      case HTML_ELEMENT_EMBED:
      case HTML_ELEMENT_OBJECT:
      case HTML_ELEMENT_APPLET:
      case HTML_ELEMENT_SCRIPT:
      case HTML_ELEMENT_OUTPUT:
        extra += 2;
        break;
      default:
        break;
    }
  } else if (node->GetNamespaceType() == XML_NS_TYPE_SVG) {
    // AddStyleSheetSlot uses two of these, one for the sheet object and one for the source list.
    if (type == SVG_ELEMENT_STYLE) extra += 3;
    if (type == SVG_ELEMENT_SCRIPT) extra += 2;
  }
  return extra;
}

// Token arrays carry no length: an entry with code 0 ends them, and a null array counts as empty.
int32_t CountTokens(const TokenAttribute* tokens) noexcept {
  int32_t n = 0;
  while (tokens && tokens[n].code != 0) ++n;
  return n;
}

// The next empty slot from *next on, or -1.
int32_t TakeSlot(MarkupNode* node, int32_t* next) noexcept {
  AttrEntry* slots = node->Slots();
  while (*next < node->SlotCount()) {
    // The cursor moves past a slot before it is tested and does not go back, so a slot handed out
    // is not offered again even if the caller has yet to fill it. With slots 0 and 1 filled out of
    // four and the cursor at 0, the call returns 2 and leaves the cursor at 3.
    int32_t index = (*next)++;
    if (slots[index].Code() == 0) return index;
  }
  return -1;
}

// Writes a private entry into the next reserved slot, or passes it to SetAttribute when the
// reserved slots are used up. With owns set, the entry takes over the value, so callers release
// their own pointer into the call.
void StorePrivate(MarkupNode* node, int32_t* next, int32_t code, uint32_t kind, uintptr_t value,
                  bool owns) noexcept {
  int32_t index = TakeSlot(node, next);
  if (index < 0) {
    node->SetAttribute(code, kind, value, owns, ATTR_GROUP_MARKUP, true, false, false, false,
                       false);
    return;
  }
  node->SetAttributeAtNoCopy(index, code, kind, value, ATTR_GROUP_MARKUP, owns, true, false,
                             false, false);
}

// The list is created directly in a slot given by index, so unlike StorePrivate this has no other
// way to go when the slots are full and reports lack of memory.
Status AddSourceList(MarkupNode* node, int32_t* next) noexcept {
  int32_t index = TakeSlot(node, next);
  if (index < 0) return STATUS_NO_MEMORY;
  return node->CreateSourcePieceList(index, nullptr);
}

// Uses two slots: an owned object entry that starts out null, then the source list. CopyAttributes
// has no case for the object kind, so a copied node does not share the sheet object.
Status AddStyleSheetSlot(MarkupNode* node, int32_t* next) noexcept {
  StorePrivate(node, next, ATTR_PRIVATE_OBJECT, ATTR_OBJECT, 0, true);
  return AddSourceList(node, next);
}

// The form id of a control: its own, else that of a fieldset ancestor
// below the nearest form.
const uni_char* FormIdOf(const MarkupNode* node) noexcept {
  auto id = [](const MarkupNode* element) {
    return reinterpret_cast<const uni_char*>(
        element->GetAttribute(HTML_ATTRIBUTE_FORM, ATTR_STRING, 0, 0, false));
  };
  if (const uni_char* own = id(node)) return own;
  // The walk starts at the parent, so a node not yet in the tree can give only its own id. A form
  // met before any fieldset with an id ends the search: an input in a form inside such a fieldset
  // gets null, while one in such a fieldset inside a form gets the fieldset's id.
  for (const MarkupNode* up = node->ParentNode(); up; up = up->ParentNode()) {
    if (IsHtml(up, HTML_ELEMENT_FORM)) break;
    if (IsHtml(up, HTML_ELEMENT_FIELDSET)) {
      if (const uni_char* found = id(up)) return found;
    }
  }
  return nullptr;
}

// An input type without a name counts as not hidden.
bool IsHiddenInput(const MarkupNode* node) noexcept {
  const uni_char* name = GetInputTypeName(node->GetInputType());
  return name && std::u16string_view(name) == u"hidden";
}

// Tells whether this node alone is enough to mark the document as having content. Images and the
// body count only with source origin, inputs only when they are not hidden, and nodes outside the
// HTML namespace not at all.
bool SetsBodyContent(const MarkupNode* node, int32_t origin, const TokenAttribute* tokens) noexcept {
  if (node->GetNamespaceType() != XML_NS_TYPE_HTML) return false;
  switch (node->Type()) {
    case HTML_ELEMENT_SELECT:
    case HTML_ELEMENT_KEYGEN:
    case HTML_ELEMENT_BUTTON:
    case HTML_ELEMENT_TEXTAREA:
    case HTML_ELEMENT_HR:
    case HTML_ELEMENT_TABLE:
    case HTML_ELEMENT_EMBED:
    case HTML_ELEMENT_APPLET:
      return true;
    case HTML_ELEMENT_IMG:
    case HTML_ELEMENT_BODY:
      return origin == NODE_ORIGIN_SOURCE;
    case HTML_ELEMENT_INPUT:
      return !IsHiddenInput(node);
    default:
      (void)tokens;
      return false;
  }
}

}  // namespace

// Fills a fresh node in a fixed order: name and origin, slot array, one entry per token, then the
// private entries its type needs. Later steps read the attributes stored by earlier ones, such as
// the form id or the object type. On failure the node is left partly built and the caller has to
// delete it, as ExpandIsindex does.
Status MarkupNode::Construct(MarkupDocState* state, int32_t namespace_index, int32_t type,
                             TokenAttribute* tokens, int32_t origin,
                             bool decode_references) noexcept {
  // Passes each status through unchanged, STATUS_OK included, so any call can be wrapped in it;
  // only lack of memory is also noted on the state, if there is one.
  auto fail = [state](Status status) {
    if (status == STATUS_NO_MEMORY && state) state->SetOutOfMemory();
    return status;
  };
  layout_box_ = nullptr;
  presentation_ = nullptr;
  state_word_ &= STATE_NAME_KEY_BESIDE;
  SetType(type);
  SetNamespaceIndex(namespace_index);
  if (origin != 0) SetOrigin(origin);

  int32_t token_count = CountTokens(tokens);
  // Type and namespace have to be set by now, since the estimate reads both from the node.
  int32_t extra = ExtraSlots(this, state, origin, tokens);
  // The 8-bit slot count bounds the array; entries past it are dropped.
  if (token_count + extra > MAX_SLOTS) token_count = MAX_SLOTS - extra;
  if (token_count < 0) token_count = 0;
  // An HTML button with two plain attributes and origin 0 gets 2 + 3 = 5 slots.
  int32_t slot_count = token_count + extra;
  if (slot_count > 0 && AllocateSlots(slot_count) != STATUS_OK) return fail(STATUS_NO_MEMORY);

  bool element = type < NODE_TYPE_COMMENT || type > 253;
  int32_t next = 0;
  for (int32_t i = 0; i < token_count; ++i) {
    // A working copy: its value and length may be replaced by decoded text while the caller's
    // token keeps pointing at the original. Only code and id are written back below.
    TokenAttribute token = tokens[i];
    uni_char* decoded = nullptr;
    bool take_over = false;
    // A buffer is made only when the value holds an ampersand; other values go to the parser as
    // they are.
    if (decode_references && element && token.value && token.value_length > 0 &&
        std::u16string_view(token.value, static_cast<size_t>(token.value_length)).find(u'&') !=
            std::u16string_view::npos) {
      decoded = static_cast<uni_char*>(
          CoreAlloc((static_cast<size_t>(token.value_length) + 1) * sizeof(uni_char)));
      if (!decoded) return fail(STATUS_NO_MEMORY);
      memcpy(decoded, token.value, static_cast<size_t>(token.value_length) * sizeof(uni_char));
      // Decoding works in place and returns the new length, so the text is ended once for the
      // decoder and again at its new end. For "a&amp;b" the buffer has 8 units and the length goes
      // from 7 to 3.
      decoded[token.value_length] = 0;
      token.value_length = DecodeCharacterReferences(decoded, token.value_length);
      decoded[token.value_length] = 0;
      token.value = decoded;
      take_over = true;
    }
    uintptr_t value = 0;
    uint32_t kind = 0;
    bool owns = false;
    bool handler = false;
    Status status = ParseAttributeValue(state, &token, take_over, &value, &kind, &owns, &handler,
                                        tokens, &next);
    // If the token still points at the decoded buffer, the parser did not take it over and it is
    // freed here. This comes before the status test so that a failed parse does not leak it.
    if (decoded && token.value == decoded) CoreFree(decoded);
    if (status != STATUS_OK) return fail(status);
    // Parsing may settle on another code or id; writing them back lets the parameter list built
    // further down see the same ones.
    tokens[i].code = token.code;
    tokens[i].id = token.id;
    // Kind 0 means there is no value to store here, so no slot is used up.
    if (kind == 0) continue;
    int32_t index = TakeSlot(this, &next);
    if (index < 0) {
      // The parsed value has no slot to live in. A temporary entry with the same kind and
      // ownership bits lets FreeValue release it in the way its kind needs.
      AttrEntry made;
      made.word = (owns ? AttrEntry::OWNS_BIT : 0) | (kind << AttrEntry::KIND_SHIFT);
      made.value = value;
      made.FreeValue();
      return fail(STATUS_NO_MEMORY);
    }
    SetAttributeAtNoCopy(index, token.code, kind, value, token.namespace_index, owns,
                         token.special != 0, token.id != 0, token.specified != 0, handler);
    if (token.code == HTML_ATTRIBUTE_FACE && !token.special && token.namespace_index == 0 &&
        GetNamespaceType() == XML_NS_TYPE_HTML) {
      // Works from the value just stored, so it must follow the store. A missing string or an
      // unknown font gives -1, and no number is kept.
      const uni_char* faces = GetAttributeAsStringAt(index, token.code, false, nullptr);
      const int32_t font = faces ? FirstKnownFontFace(faces) : -1;
      // A number that finds no room is looked up when the font is wanted.
      if (font >= 0) (void)StoreFontNumber(font, TakeSlot(this, &next));
    }
  }

  RETURN_IF_ERROR(fail(NoteUrlCharset(state, false, nullptr)));
  MarkupEnvironment* environment = state ? state->Environment() : nullptr;
  // The document owns its root, never the other way round.
  AttrValueObject* document = type == NODE_TYPE_ROOT && state && state->Owner() ? state->Owner()->RootValue() : nullptr;
  if (document)
    StorePrivate(this, &next, ATTR_PRIVATE_DOCUMENT, ATTR_VALUE_OBJECT, reinterpret_cast<uintptr_t>(document), false);

  // Processing instructions join this branch for the style sheet step; the HTML element tests
  // inside do not match them unless their namespace is HTML too.
  if (GetNamespaceType() == XML_NS_TYPE_HTML || Type() == NODE_TYPE_PROCESSING_INSTRUCTION) {
    if (environment && IsHtmlOneOf(this, kFormControls)) {
      if (const uni_char* form_id = FormIdOf(this))
        RETURN_IF_ERROR(fail(environment->AssociateFormControl(this, form_id)));
    }
    if (IsHtml(this, HTML_ELEMENT_CANVAS) && environment) {
      Own<AttrValueObject> canvas;
      RETURN_IF_ERROR(fail(environment->CreateCanvasObject(this, &canvas)));
      if (canvas) StorePrivate(this, &next, ATTR_PRIVATE_OBJECT, ATTR_VALUE_OBJECT,
                               reinterpret_cast<uintptr_t>(canvas.release()), true);
    }
    if (IsHtml(this, HTML_ELEMENT_SCRIPT)) RETURN_IF_ERROR(fail(AddSourceList(this, &next)));
    if (IsStyleSheetHolder(this)) RETURN_IF_ERROR(fail(AddStyleSheetSlot(this, &next)));
    // An object element without attributes gets neither a parameter list nor a number and is not
    // counted.
    if (IsHtmlOneOf(this, kObjectElements) && token_count > 0) {
      Own<ParamList> params = ParamList::Create(token_count);
      if (!params) return fail(STATUS_NO_MEMORY);
      RETURN_IF_ERROR(fail(params->AppendAll(state && state->IsXmlDocument(), type, tokens)));
      StorePrivate(this, &next, ATTR_PRIVATE_PARAMS, ATTR_PARAM_LIST,
                   reinterpret_cast<uintptr_t>(params.release()), true);
      int32_t number = 0;
      if (state) {
        // Counting comes before reading, so the number includes this element. Without a state the
        // stored number is 0.
        state->CountObject();
        number = state->ObjectCount();
      }
      StorePrivate(this, &next, ATTR_PRIVATE_OBJECT_NUMBER, ATTR_NUMBER,
                   static_cast<uint32_t>(number), false);
    }
    // The flag is only ever set here, so the test is skipped once the document has content.
    if (state && !state->HasContent() && SetsBodyContent(this, origin, tokens))
      state->SetHasContent();
    if (environment && IsHtmlOneOf(this, kFormValueHolders)) {
      // The environment may return no object with a good status; then no entry is made. Otherwise
      // the slot takes ownership.
      Own<AttrValueObject> value;
      RETURN_IF_ERROR(fail(environment->CreateFormValue(this, &value)));
      if (value) StorePrivate(this, &next, ATTR_PRIVATE_FORM_VALUE, ATTR_VALUE_OBJECT,
                              reinterpret_cast<uintptr_t>(value.release()), true);
    }
    if (environment && IsHtml(this, HTML_ELEMENT_OBJECT)) {
      if (const uni_char* object_type = reinterpret_cast<const uni_char*>(
              GetAttribute(HTML_ATTRIBUTE_TYPE, ATTR_STRING, 0, 0, false)))
        RETURN_IF_ERROR(fail(environment->BindObjectPlugin(this, object_type)));
    }
  } else if (GetNamespaceType() == XML_NS_TYPE_SVG) {
    if (type == SVG_ELEMENT_STYLE) RETURN_IF_ERROR(fail(AddStyleSheetSlot(this, &next)));
    if (type == SVG_ELEMENT_SCRIPT) RETURN_IF_ERROR(fail(AddSourceList(this, &next)));
    if (type == SVG_ELEMENT_SVG && environment)
      RETURN_IF_ERROR(fail(environment->AnnounceSvgElement(this)));
  }
  return STATUS_OK;
}

// Copies the entries in order and closes the gaps. From five source slots with one empty and one
// holding the object number, three entries land in slots 0 to 2, and 3 and 4 stay empty. A failure
// leaves the entries made so far on this node.
Status MarkupNode::CopyAttributes(const MarkupNode* source) noexcept {
  int32_t count = source->SlotCount();
  if (count == 0) return STATUS_OK;
  RETURN_IF_ERROR(AllocateSlots(count));
  const AttrEntry* from = source->Slots();
  int32_t next = 0;
  for (int32_t i = 0; i < count; ++i) {
    const AttrEntry& entry = from[i];
    int32_t code = entry.Code();
    if (code == 0) continue;
    bool special = entry.IsSpecial();
    // The object number, the plug-in object and the plug-in's record belong
    // to the source: a copy holding the object would free it a second time.
    if (special && entry.Namespace() == ATTR_GROUP_MARKUP &&
        (code == ATTR_PRIVATE_OBJECT_NUMBER || code == ATTR_PRIVATE_PLUGIN_OBJECT))
      continue;
    if (special && entry.Namespace() == ATTR_GROUP_PLUGIN && code == ATTR_PRIVATE_PLUGIN_RECORD)
      continue;
    uint32_t kind = entry.Kind();
    uintptr_t value = 0;
    // Copied values belong to the new entry unless a case below says otherwise; the two nodes must
    // not both free one value.
    bool owns = true;
    switch (kind) {
      case ATTR_BOOL:
      case ATTR_NUMBER:
        value = entry.value;
        owns = false;
        break;
      case ATTR_STRING:
        // Text the source does not own is shared by pointer, so it has to outlive both nodes.
        if (!entry.OwnsValue() || !entry.value) {
          value = entry.value;
          owns = false;
        } else if (code == MARKUP_UNKNOWN_ATTRIBUTE && !special) {
          // An unknown attribute keeps its name in the same block as its value, so a plain string
          // copy would lose the text after the name. The block is built anew from both parts.
          const uni_char* name = NamedTextBlock::Name(entry.value);
          const uni_char* text = NamedTextBlock::Value(entry.value);
          value = NamedTextBlock::Create(name, Measure(name), text, Measure(text));
          if (!value) return STATUS_NO_MEMORY;
        } else {
          const auto* text = reinterpret_cast<const uni_char*>(entry.value);
          auto* copy = static_cast<uni_char*>(
              CoreAlloc((static_cast<size_t>(Measure(text)) + 1) * sizeof(uni_char)));
          if (!copy) return STATUS_NO_MEMORY;
          memcpy(copy, text, (static_cast<size_t>(Measure(text)) + 1) * sizeof(uni_char));
          value = reinterpret_cast<uintptr_t>(copy);
        }
        break;
      case ATTR_NUMBER_TEXT: {
        const uni_char* text = NumberTextBlock::Text(entry.value);
        value = NumberTextBlock::Create(NumberTextBlock::Number(entry.value), text, Measure(text));
        if (!value) return STATUS_NO_MEMORY;
        break;
      }
      case ATTR_URL: {
        Own<UrlHandle> url = MakeOwn<UrlHandle>(*reinterpret_cast<const UrlHandle*>(entry.value));
        if (!url) return STATUS_NO_MEMORY;
        value = reinterpret_cast<uintptr_t>(url.release());
        break;
      }
      case ATTR_URL_TEXT: {
        const auto* url = reinterpret_cast<const UrlAttrValue*>(entry.value);
        Own<UrlAttrValue> copy = MakeOwn<UrlAttrValue>();
        if (!copy) return STATUS_NO_MEMORY;
        RETURN_IF_ERROR(copy->SetText(url->Text(), url->TextLength()));
        // The URL is set only when the source already has one; otherwise the copy carries just the
        // text. An error on either step frees the copy through its owner.
        if (url->Url()) RETURN_IF_ERROR(copy->SetUrl(*url->Url()));
        value = reinterpret_cast<uintptr_t>(copy.release());
        break;
      }
      case ATTR_ITEM_LIST: {
        Own<TextPieceList> list = MakeOwn<TextPieceList>();
        if (!list) return STATUS_NO_MEMORY;
        // The pointer is converted to ListHead before it becomes a number, because the base part
        // may lie at another address than the whole object. The new list starts empty.
        value = reinterpret_cast<uintptr_t>(static_cast<ListHead*>(list.release()));
        break;
      }
      case ATTR_NUMBER_LIST: {
        Own<IntListValue> copy;
        RETURN_IF_ERROR(reinterpret_cast<const IntListValue*>(entry.value)->Copy(&copy));
        value = reinterpret_cast<uintptr_t>(copy.release());
        break;
      }
      case ATTR_PARAM_LIST: {
        Own<ParamList> copy = reinterpret_cast<const ParamList*>(entry.value)->Copy(0);
        if (!copy) return STATUS_NO_MEMORY;
        value = reinterpret_cast<uintptr_t>(copy.release());
        break;
      }
      case ATTR_VALUE_OBJECT: {
        Own<AttrValueObject> copy;
        const auto* object = reinterpret_cast<const AttrValueObject*>(entry.value);
        Status status = object->Copy(&copy);
        // An object that cannot be copied is left out without failing the whole copy, and its slot
        // goes to the next entry.
        if (status == STATUS_NOT_SUPPORTED) continue;
        RETURN_IF_ERROR(status);
        // The copy stays with its owner until this has succeeded too, so an error here frees it.
        RETURN_IF_ERROR(TakeCurrentFieldValue(*object, copy.get()));
        value = reinterpret_cast<uintptr_t>(copy.release());
        break;
      }
      default:
        continue;
    }
    SetAttributeAtNoCopy(next++, code, kind, value, entry.Namespace(), owns, special, entry.IsId(),
                         entry.IsSpecified(), entry.IsEventHandler());
  }
  return STATUS_OK;
}

// Takes one of three ways: a foreign element asked for as HTML is rebuilt from tokens through
// Construct, a text node gets its own text record, and anything else has its entries copied.
// Children are not copied.
Status MarkupNode::ConstructCopy(MarkupDocState* state, const MarkupNode* source,
                                 bool as_html) noexcept {
  auto fail = [state](Status status) {
    if (status == STATUS_NO_MEMORY && state) state->SetOutOfMemory();
    return status;
  };
  // Stays null for nodes that are not elements, which keeps them out of the HTML conversion.
  const uni_char* tag = source->IsElement() ? source->GetTagName() : nullptr;
  if (as_html && tag && source->NamespaceIndex() != XML_NS_INDEX_HTML &&
      source->GetNamespaceType() != XML_NS_TYPE_HTML) {
    int32_t type = LookupHtmlTagCodeWide(tag, false);
    if (type == 0) type = MARKUP_UNKNOWN_ELEMENT;
    Own<TokenAttribute[]> tokens = MakeOwnArray<TokenAttribute>(MAX_COPIED_ENTRIES + 2);
    if (!tokens) return fail(STATUS_NO_MEMORY);
    int32_t n = 0;
    // Declared outside the block below because the name token points into it until Construct has
    // returned.
    UniString stored_name;
    if (type == MARKUP_UNKNOWN_ELEMENT) {
      // The name entry's value starts two characters before the name.
      RETURN_IF_ERROR(fail(stored_name.SetConcat(u"<:", tag)));
      TokenAttribute& entry = tokens[n++];
      entry.code = ATTR_PRIVATE_ELEMENT_NAME;
      entry.namespace_index = ATTR_GROUP_MARKUP;
      entry.special = 1;
      entry.specified = 0;
      entry.value = stored_name.CStr();
      entry.value_length = stored_name.Length();
    }
    const AttrEntry* slots = source->Slots();
    for (int32_t i = 0; i < source->SlotCount() && n < MAX_COPIED_ENTRIES; ++i) {
      const AttrEntry& slot = slots[i];
      // Only unknown attributes with a value carry their name along, and the name is what the HTML
      // lookup needs; other entries are passed over.
      if (slot.Code() != MARKUP_UNKNOWN_ATTRIBUTE || slot.IsSpecial() || slot.Kind() != ATTR_STRING ||
          !slot.value)
        continue;
      const uni_char* name = NamedTextBlock::Name(slot.value);
      const uni_char* text = NamedTextBlock::Value(slot.value);
      int32_t code = LookupHtmlAttributeCode(std::u16string_view(name, Measure(name)), false);
      if (code == MARKUP_NO_ATTRIBUTE) continue;
      TokenAttribute& entry = tokens[n++];
      entry.code = code;
      entry.name = name;
      entry.name_length = Measure(name);
      // Name and value still point into the source's block, which the source must keep until
      // Construct is done.
      entry.value = text;
      entry.value_length = Measure(text);
      entry.specified = slot.IsSpecified() ? 1 : 0;
    }
    // References are not decoded, since the values come from the tree and not from markup: a
    // stored "&lt;" would otherwise turn into "<".
    return Construct(state, XML_NS_INDEX_HTML, type, tokens.get(), source->Origin(), false);
  }
  SetType(source->Type());
  SetNamespaceIndex(source->NamespaceIndex());
  SetOrigin(source->Origin());
  // A text node keeps a text record in attributes_ where other nodes have their slots, so it must
  // return before CopyAttributes. The memory charge follows only once the record is complete.
  if (source->IsText()) {
    const TextNodeText* from = source->GetTextRecord();
    if (!from) return STATUS_OK;
    Own<TextNodeText> record = MakeOwn<TextNodeText>();
    if (!record) return fail(STATUS_NO_MEMORY);
    RETURN_IF_ERROR(fail(record->Copy(*from)));
    DocMemoryBudget::IncreaseUsed(TEXT_RECORD_CHARGE, false);
    attributes_ = record.release();
    return STATUS_OK;
  }
  RETURN_IF_ERROR(fail(CopyAttributes(source)));
  // This path does not go through Construct, so a copied svg element has to be announced here.
  if (IsType(SVG_ELEMENT_SVG, XML_NS_TYPE_SVG) && state && state->Environment())
    RETURN_IF_ERROR(fail(state->Environment()->AnnounceSvgElement(this)));
  return STATUS_OK;
}

// Appends a rule, the prompt text, a line break, a text input and a second rule as children of
// this node. Nothing is returned: a failure shows only on the state, and children already appended
// stay.
void MarkupNode::ExpandIsindex(MarkupDocState* state, const uni_char* prompt) noexcept {
  // A child is appended only once fully constructed; a failed one is deleted here, as it has no
  // parent to do it. Each child takes the origin of this node.
  auto add = [this, state](int32_t type, TokenAttribute* tokens) {
    MarkupNode* node = MarkupNode::Create();
    if (!node) return false;
    if (node->Construct(state, XML_NS_INDEX_HTML, type, tokens, Origin(), false) != STATUS_OK) {
      MarkupNode::DeleteSubtree(node);
      return false;
    }
    node->AppendTo(this);
    return true;
  };
  UniString default_prompt;
  // Only a null prompt brings in the default; an empty one is used as given. The default string
  // lives to the end of the function because prompt points into it.
  if (!prompt) {
    // A missing string is an empty prompt.
    if (GetLanguageString(ISINDEX_PROMPT_STRING, &default_prompt) == STATUS_NO_MEMORY) {
      if (state) state->SetOutOfMemory();
      return;
    }
    prompt = default_prompt.CStr();
  }
  // The third entry is left untouched as the end mark of the token list.
  TokenAttribute input[3];
  input[0].code = HTML_ATTRIBUTE_TYPE;
  input[0].value = u"text";
  input[0].value_length = 4;
  input[1].code = HTML_ATTRIBUTE_SIZE;
  input[1].value = u"20";
  input[1].value_length = 2;
  bool done = add(HTML_ELEMENT_HR, nullptr);
  if (done) {
    MarkupNode* text = CreateTextNode(state, prompt, Measure(prompt), false, false, false);
    done = text != nullptr;
    if (text) text->AppendTo(this);
  }
  // The chain stops at the first step that fails, so later parts are not added out of place.
  done = done && add(HTML_ELEMENT_BR, nullptr) && add(HTML_ELEMENT_INPUT, input) &&
         add(HTML_ELEMENT_HR, nullptr);
  if (!done && state) state->SetOutOfMemory();
}
