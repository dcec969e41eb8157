// Tag-token attributes of random element, namespace, code and value text
// stored on an element: the value parsing must give a kind the slot can
// free, a number kept with its text must keep the text as written, the
// stored value reads back, and once the element is freed the namespace
// counts and the memory budget are where they began.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/time/core_clock.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/hooks/markup_environment.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/attributes/token_attribute.h"
#include "core/url/resource/url_handle.h"
#include "core/xml/xml_ns_registry.h"
#include "fuzz/markup_fuzz.h"

namespace {

using fuzz::Check;

// Reads past the end give 0, so an input of any length makes a full run. The order of the reads is
// the input format: moving one changes what existing inputs mean.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
  // The rest, two bytes a character.
  std::u16string Rest() {
    // Pairs are joined low byte first, so the bytes 0x41 0x00 become the letter A. An odd last
    // byte is dropped.
    std::u16string text;
    while (position_ + 1 < size_) {
      text.push_back(static_cast<char16_t>(data_[position_] | (data_[position_ + 1] << 8)));
      position_ += 2;
    }
    return text;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

// One flag answers both questions, so a WML document here is also an XML document.
class Document : public MarkupDocStateOwner {
 public:
  explicit Document(bool wml) : wml_(wml) {}
  const UrlHandle& GetUrl() const override { return url_; }
  bool IsXmlDocument() const override { return wml_; }
  bool IsWmlDocument() const override { return wml_; }

 private:
  UrlHandle url_;
  bool wml_;
};

// Gives every service an answer the slot can hold.
class Environment : public MarkupEnvironment {
 public:
  Status ParseStyleAttribute(std::u16string_view text, const UrlHandle&,
                             Own<AttrValueObject>* out) override {
    // Empty text succeeds with out left untouched, so the parser also meets a success that brings
    // no object.
    if (text.empty()) return STATUS_OK;
    *out = MakeOwn<AttrValueObject>();
    return *out ? STATUS_OK : STATUS_NO_MEMORY;
  }
  Status ParseMediaAttribute(std::u16string_view, Own<AttrValueObject>* out) override {
    *out = MakeOwn<AttrValueObject>();
    return *out ? STATUS_OK : STATUS_NO_MEMORY;
  }
  // The answer is the length of the text as a plain number, which leaves nothing for the slot to
  // own or free.
  Status ParseSvgAttribute(MarkupNode*, int32_t, int32_t, std::u16string_view text,
                           uintptr_t* value, uint32_t* kind) override {
    *value = text.size();
    *kind = ATTR_NUMBER;
    return STATUS_OK;
  }
  void NoteHandlerType(int32_t) override {}
  Status CompileEventHandler(MarkupNode*, int32_t, std::u16string_view) override {
    return STATUS_OK;
  }
  Status EnsureWmlContext() override { return STATUS_OK; }
  Status ConstructScriptEnvironment() override { return STATUS_OK; }
  bool HasScriptEnvironment() override { return true; }
  Status RegisterXmlEventsListener(MarkupNode*, XmlEventsListener*) override { return STATUS_OK; }
  Status RebindXmlEventsListener(MarkupNode*, XmlEventsListener*) override { return STATUS_OK; }
  Status AssociateFormControl(MarkupNode*, std::u16string_view) override { return STATUS_OK; }
  Status CreateCanvasObject(MarkupNode*, Own<AttrValueObject>*) override { return STATUS_OK; }
  Status CreateFormValue(MarkupNode*, Own<AttrValueObject>*) override { return STATUS_OK; }
  Status BindObjectPlugin(MarkupNode*, std::u16string_view) override { return STATUS_OK; }
  Status AnnounceSvgElement(MarkupNode*) override { return STATUS_OK; }
  void ClearPageLayoutFlag() override {}
  bool AllowsLinkCharset(const UrlHandle&, const char*, const UrlHandle&, const char*) override {
    return true;
  }
  Status SubstituteWmlVariables(std::u16string_view text, UniString* out) override {
    return out->Set(text.data(), static_cast<int>(text.size()));
  }
  bool IsWrapperDocument() override { return false; }
};

constexpr int32_t kNamespaces[] = {
    XML_NS_INDEX_HTML,      XML_NS_INDEX_XHTML, XML_NS_INDEX_WML,   XML_NS_INDEX_SVG,
    XML_NS_INDEX_XML_EVENTS, XML_NS_INDEX_XML,  XML_NS_INDEX_XLINK, XML_NS_INDEX_MATHML,
};

// The byte wraps over the eight entries: 10 gives index 2, XML_NS_INDEX_WML.
int32_t PickNamespace(uint8_t byte) {
  return kNamespaces[byte % (sizeof kNamespaces / sizeof kNamespaces[0])];
}

// Eight bytes of settings come first and the remaining bytes are text. Bits of flags: 1 special
// attribute, 2 no value, 4 value in a buffer to hand over, 8 WML document, 16 standards mode, 32
// environment set, 64 slots filled in order, 128 parse state passed.
void Run(Reader& reader) {
  uint8_t flags = reader.Byte();
  const uint8_t type_low = reader.Byte();
  const uint8_t type_high = reader.Byte();
  // Covers 128 to 511: a low byte of 255 with an odd high byte gives 128 + 255 + 128 = 511.
  int32_t element_type = 128 + type_low + (type_high & 1) * 128;
  if (element_type > 511) element_type = 511;
  // Text nodes hold a text record, not attributes.
  if (element_type == NODE_TYPE_TEXT) element_type = NODE_TYPE_TEXT_GROUP;
  int32_t element_namespace = PickNamespace(reader.Byte());
  uint8_t attribute_namespace = reader.Byte();
  const uint8_t code_low = reader.Byte();
  const uint8_t code_high = reader.Byte();
  // Nine bits, 0 to 511. A low byte of 1 with an even high byte gives code 1, which has its own
  // check below.
  int32_t code = code_low | ((code_high & 1) << 8);
  int32_t name_length = reader.Byte() % 8;
  std::u16string rest = reader.Rest();
  // The name takes up to seven characters and fewer when the text is short. What follows it is the
  // value, possibly empty.
  std::u16string name = rest.substr(0, static_cast<size_t>(name_length));
  std::u16string value = rest.size() > name.size() ? rest.substr(name.size()) : u"";

  // Built before the element exists, so that the state it compares with at the end holds nothing
  // of this run.
  const fuzz::MarkupBalance balance(XmlNsRegistry::Current());

  Document document((flags & 8) != 0);
  Environment environment;
  MarkupDocState state;
  state.SetOwner(&document);
  state.SetStandardsMode((flags & 16) != 0);
  if (flags & 32) state.SetEnvironment(&environment);

  MarkupNode* element = MarkupNode::Create();
  if (!element) return;
  element->SetType(element_type);
  element->SetNamespaceIndex(element_namespace);
  int32_t next_slot = 0;
  bool building = (flags & 64) != 0;
  // If the slots cannot be allocated the run goes on, storing through SetAttribute instead.
  if (building && element->AllocateSlots(4) != STATUS_OK) building = false;

  // The same attribute goes in twice, so the second round meets an element that already holds the
  // first value.
  for (int round = 0; round < 2; ++round) {
    TokenAttribute token;
    token.code = code;
    token.special = (flags & 1) ? 1 : 0;
    // A special token takes a raw index from 0 to 31. Otherwise an odd byte picks from the table
    // and an even one gives 0: 5 is odd, 5 >> 1 is 2, so the WML entry is used.
    token.namespace_index =
        token.special ? attribute_namespace % 32 : (attribute_namespace & 1) ? PickNamespace(attribute_namespace >> 1) : 0;
    token.name = name.data();
    token.name_length = static_cast<int32_t>(name.size());
    uni_char* handed = nullptr;
    if (!(flags & 2)) {
      bool take_over = (flags & 4) != 0;
      if (take_over) {
        // The buffer comes from CoreAlloc because its owner may change in the call; the extra
        // character holds the closing zero.
        handed = static_cast<uni_char*>(CoreAlloc((value.size() + 1) * sizeof(uni_char)));
        if (!handed) break;
        std::copy(value.begin(), value.end(), handed);
        handed[value.size()] = 0;
        token.value = handed;
      } else {
        token.value = value.data();
      }
      token.value_length = static_cast<int32_t>(value.size());
    }
    uintptr_t stored = 0;
    uint32_t kind = 0;
    bool owns = false, handler = false;
    // The token goes in twice, and the code below reads code, namespace_index, special and id from
    // it afterwards, not from the locals. A changed token.value is the sign that the buffer was
    // taken.
    Status status = element->ParseAttributeValue(
        (flags & 128) ? &state : nullptr, &token, (flags & 4) != 0, &stored, &kind, &owns,
        &handler, &token, building ? &next_slot : nullptr);
    // A buffer not taken stays the caller's.
    if (handed && token.value == handed) CoreFree(handed);
    // The buffer has been settled by now, so leaving the round here does not leak it. Running out
    // of memory is the one failure accepted, and it must report kind 0, as nothing is freed on
    // this path.
    if (status != STATUS_OK) {
      Check(status == STATUS_NO_MEMORY && kind == 0);
      continue;
    }
    Check(kind <= ATTR_VALUE_OBJECT);
    // Kind 0 with success means there is no value to store.
    if (kind == 0) continue;
    Check(kind != ATTR_BOOL || token.special);
    if (kind == ATTR_NUMBER_TEXT && !token.special) {
      std::u16string_view text(NumberTextBlock::Text(stored));
      // The kept text may be shorter than the value but must match its start: for the value 12px,
      // a kept 12 passes and 13 does not.
      Check(text == std::u16string_view(value).substr(0, text.size()));
    }
    if (token.code == 1) {
      Check(kind == ATTR_STRING && owns);
      Check(std::u16string_view(NamedTextBlock::Value(stored)) ==
            std::u16string_view(value).substr(0, std::u16string_view(NamedTextBlock::Value(stored)).size()));
    }
    int32_t index;
    // With slots left, the value is written straight into the next one, with no search for an
    // earlier attribute of the same code. Once they run out, SetAttribute finds the place.
    if (building && next_slot < element->SlotCount()) {
      index = next_slot++;
      element->SetAttributeAt(index, token.code, kind, stored, token.namespace_index, owns,
                              token.special != 0, token.id != 0, true, handler);
    } else {
      index = element->SetAttribute(token.code, kind, stored, owns, token.namespace_index,
                                    token.special != 0, false, token.id != 0, true, handler);
    }
    // A negative index means the element did not take the value, so it still belongs to this
    // function. A temporary entry with the same kind and ownership bits lets FreeValue release it
    // as a slot would.
    if (index < 0) {
      AttrEntry made;
      made.word = (owns ? AttrEntry::OWNS_BIT : 0) | (kind << AttrEntry::KIND_SHIFT);
      made.value = stored;
      made.FreeValue();
      continue;
    }
    TextBuffer buffer;
    // Runs the conversion to text for whatever kind was stored, with the code the token holds
    // after parsing.
    element->GetAttributeAsStringAt(index, token.code, (flags & 2) != 0, &buffer);
    Check(element->SlotCount() <= MarkupNode::MAX_SLOTS);
  }
  // The element must go before the balance is compared, since its attributes still hold memory and
  // namespace counts until then.
  MarkupNode::DeleteSubtree(element);
  balance.CheckBack();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Run asks for the current namespace registry, so it has to execute inside this call, which sets
  // up the core around it.
  fuzz::WithMarkupCore([&] {
    Reader reader(data, size);
    Run(reader);
  });
  return 0;
}
