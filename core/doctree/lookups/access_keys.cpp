/*
 * Turns key texts and key names into codes and keeps the parse state's access key records.
 * Registering and unregistering both go through AccessKeyCode, so they compare the same upper-case
 * code. AddAccessKey computes a record's label and URL from its element before filing it at the
 * front of access_keys_, then tells the listener. Records made without an element by
 * AddAccessKeyRecord can be bound to one later by AdoptAccessKeys. Labels are stored copies, which
 * ComputeAccessKeyLabels brings up to date.
 */
#include "core/doctree/lookups/access_keys.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "core/base/strings/text_buffer.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/url/model/url_authority.h"
#include "core/url/resource/url_handle.h"
#include "core/xml/xml_ns_registry.h"

AccessKeyListener::~AccessKeyListener() = default;
AccessKeyFieldValues::~AccessKeyFieldValues() = default;

namespace {

// A row with code 0 is a known name without a key code; NamedKeyCode answers 0 for it just as for
// an unknown name.
struct NamedKey {
  std::string_view name;
  uni_char code;
};

// Sorted by byte order.
constexpr NamedKey NAMED_KEYS[] = {
    {"accesskey", 0},
    {"address", 0},
    {"alt", 0xE02A},
    {"brk", 0},
    {"bs", 0xE026},
    {"calendar", 0},
    {"caps", 0},
    {"clr", 0},
    {"cmd", 0},
    {"copy", 0},
    {"ctrl", 0xE02C},
    {"cut", 0},
    {"del", 0xE025},
    {"down", 0xE01C},
    {"end", 0xE018},
    {"enter", 0xE029},
    {"esc", 0xE01F},
    {"f1", 0xE00B},
    {"f10", 0xE014},
    {"f11", 0xE015},
    {"f12", 0xE016},
    {"f13", 0},
    {"f14", 0},
    {"f15", 0},
    {"f2", 0xE00C},
    {"f3", 0xE00D},
    {"f4", 0xE00E},
    {"f5", 0xE00F},
    {"f6", 0xE010},
    {"f7", 0xE011},
    {"f8", 0xE012},
    {"f9", 0xE013},
    {"fcn", 0},
    {"fn", 0},
    {"help", 0},
    {"home", 0xE017},
    {"ins", 0xE024},
    {"lalt", 0},
    {"lcmd", 0},
    {"lctrl", 0},
    {"left", 0xE01D},
    {"lmeta", 0},
    {"lopt", 0},
    {"lshift", 0},
    {"lwin", 0},
    {"mail", 0},
    {"memo", 0},
    {"menu", 0},
    {"meta", 0},
    {"namemenu", 0},
    {"numlock", 0},
    {"opt", 0},
    {"paste", 0},
    {"pause", 0},
    {"pgdn", 0xE01A},
    {"pgup", 0xE019},
    {"phone-accept", 0},
    {"phone-end", 0},
    {"phone-send", 0},
    {"prtsc", 0},
    {"pwr", 0},
    {"ralt", 0},
    {"rcl", 0},
    {"rcmd", 0},
    {"rctrl", 0},
    {"return", 0},
    {"right", 0xE01E},
    {"rmeta", 0},
    {"ropt", 0},
    {"rshift", 0},
    {"rwin", 0},
    {"scrlock", 0},
    {"shift", 0xE02B},
    {"snd", 0},
    {"space", 0xE028},
    {"sto", 0},
    {"sysrq", 0},
    {"tab", 0xE027},
    {"todo", 0},
    {"undo", 0},
    {"up", 0xE01B},
    {"volumedown", 0},
    {"volumeup", 0},
    {"win", 0},};

// Maps 'a' (0x61) to 0x41 and 0xE9 to 0xC9. Subtracting 32 from 0xF7 would give the multiplication
// sign 0xD7, and the capital of 0xFF lies outside Latin-1, so both stay as they are.
uni_char UpperKey(uni_char c) noexcept {
  if (c >= 'a' && c <= 'z') return static_cast<uni_char>(c - 32);
  // Latin-1 letters but the division sign and y with diaeresis.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<uni_char>(c - 32);
  return c;
}

bool IsHtml(const MarkupNode* node, int32_t type) noexcept { return node->IsType(type, XML_NS_TYPE_HTML); }

const uni_char* HtmlText(const MarkupNode* node, int32_t code, TextBuffer* buffer) noexcept {
  return node->GetAttributeAsString(code, 0, false, false, buffer);
}

// Null and empty text count as white; the no-break space 0xA0 does too.
bool IsWhiteText(const uni_char* text) noexcept {
  for (; text && *text; ++text)
    if (!(*text == ' ' || (*text >= 0x09 && *text <= 0x0D) || *text == 0xA0)) return false;
  return true;
}

// The element's href as the element keeps it resolved, as text.
Status ResolvedHref(const MarkupNode* element, const MarkupDocState* state, UniString* out) noexcept {
  if (!element->HasAttribute(HTML_ATTRIBUTE_HREF, 0, false)) return STATUS_OK;
  const UrlHandle* url = element->GetResolvedUrlAttribute(HTML_ATTRIBUTE_HREF, 0, false, state);
  // The attribute is known to be present here, so null is taken as out of memory. A missing or
  // empty href leaves the output untouched and is no error.
  if (!url) return STATUS_NO_MEMORY;
  if (url->IsEmpty()) return STATUS_OK;
  return url->BuildUniName(URL_FORM_MASKED, true, out);
}

// The link's first text that is not blank, else the alt of the
// last img met.
Status LinkText(const MarkupNode* link, UniString* out) noexcept {
  // Text wins over an image's alt even when the image comes first, because the alt is used only
  // after the whole subtree was walked. A link holding a blank, then "Go" in bold, then " now" is
  // labelled "Go".
  TextBuffer alt_buffer;
  const uni_char* alt = nullptr;
  const TreeNode* end = link->NextAfterSubtree();
  for (const TreeNode* walk = link->Next(); walk && walk != end; walk = walk->Next()) {
    const MarkupNode* node = static_cast<const MarkupNode*>(walk);
    if (IsHtml(node, HTML_ELEMENT_IMG)) {
      TextBuffer buffer;
      if (const uni_char* text = HtmlText(node, HTML_ATTRIBUTE_ALT, &buffer)) {
        // Copied because the text may lie in the buffer of this round, which ends with it. An img
        // without alt leaves the earlier one in place.
        alt_buffer.Clear();
        RETURN_IF_ERROR(alt_buffer.Append(text));
        alt = alt_buffer.CStr();
      }
      continue;
    }
    if (node->Type() != NODE_TYPE_TEXT) continue;
    // White space alone is no label.
    const uni_char* text = node->GetTextData();
    if (!text || IsWhiteText(text)) continue;
    return out->Set(text, node->GetOwnTextLength());
  }
  if (alt) return out->Set(alt);
  return STATUS_OK;
}

}  // namespace

// "s" and "S" both give 0x53 and so name the same key. A character that needs two UTF-16 units
// gives 0, as does empty text.
uni_char AccessKeyCode(std::u16string_view text) noexcept { return text.size() == 1 ? UpperKey(text[0]) : 0; }

uni_char NamedKeyCode(std::string_view name) noexcept {
  const auto* end = std::end(NAMED_KEYS);
  // The binary search relies on the table's byte order, in which "f10" to "f15" stand before "f2";
  // a row out of place could make names unfindable. The search stops at the first name not below
  // the key, so equality is still tested.
  const auto* found = std::lower_bound(std::begin(NAMED_KEYS), end, name,
                                       [](const NamedKey& row, std::string_view key) { return row.name < key; });
  return found != end && found->name == name ? found->code : 0;
}

AccessKeyRecord* AccessKeyList::Find(uni_char key) const noexcept {
  for (ListItem* item = ListHead::First(); item; item = item->Next())
    if (static_cast<AccessKeyRecord*>(item)->Key() == key) return static_cast<AccessKeyRecord*>(item);
  return nullptr;
}

int32_t AddAccessKeyRecord(AccessKeyList* list, std::u16string_view text) noexcept {
  const uni_char key = AccessKeyCode(text);
  if (list->Find(key)) return 2;
  Own<AccessKeyRecord> record = MakeOwn<AccessKeyRecord>(key, nullptr, false);
  if (!record) return STATUS_NO_MEMORY.Value();
  // Appended, so the list keeps the order of the calls, which AdoptAccessKeys preserves.
  record.release()->AppendTo(list);
  return 3;
}

Status AccessKeyRecord::ComputeLabel(const MarkupDocState* state, AccessKeyFieldValues* values) noexcept {
  // Emptied first, so a recomputed record keeps nothing of its former element, and one without an
  // HTML element ends with no label and no URL.
  label_.Free();
  url_.Free();
  if (!element_ || element_->GetNamespaceType() != XML_NS_TYPE_HTML) return STATUS_OK;
  TextBuffer buffer;
  switch (element_->Type()) {
    case HTML_ELEMENT_A:
      // An empty title does not count, so the link's own text or image alt is used instead.
      if (const uni_char* title = HtmlText(element_, HTML_ATTRIBUTE_TITLE, &buffer); title && *title)
        RETURN_IF_ERROR(label_.Set(title));
      else
        RETURN_IF_ERROR(LinkText(element_, &label_));
      RETURN_IF_ERROR(ResolvedHref(element_, state, &url_));
      break;
    case HTML_ELEMENT_AREA:
      RETURN_IF_ERROR(ResolvedHref(element_, state, &url_));
      if (const uni_char* name = HtmlText(element_, HTML_ATTRIBUTE_NAME, &buffer)) RETURN_IF_ERROR(label_.Set(name));
      break;
    case HTML_ELEMENT_INPUT:
    case HTML_ELEMENT_BUTTON: {
      const int32_t type = element_->Type() == HTML_ELEMENT_BUTTON ? 0 : element_->GetInputType();
      // For an input only these types take the field value as label; others go on to the title
      // below.
      if (values && (element_->Type() == HTML_ELEMENT_BUTTON || type == 8 || type == 6 || type == 3 || type == 2)) {
        UniString value;
        if (values->GetFieldValue(element_, &value)) RETURN_IF_ERROR(label_.Set(value.CStr()));
      }
      break;
    }
    default:
      break;
  }
  // The fallback for all element types, including those the switch does not name. An area without
  // a name or a button without a field value is labelled by its title.
  if (label_.IsEmpty()) {
    buffer.Clear();
    if (const uni_char* title = HtmlText(element_, HTML_ATTRIBUTE_TITLE, &buffer)) RETURN_IF_ERROR(label_.Set(title));
  }
  return STATUS_OK;
}

Status MarkupDocState::RegisterAccessKey(std::u16string_view text, MarkupNode* element) noexcept {
  return AddAccessKey(AccessKeyCode(text), element, false);
}

Status MarkupDocState::RegisterAccessKeyChecked(std::u16string_view text, MarkupNode* element,
                                                bool* refused) noexcept {
  const uni_char key = AccessKeyCode(text);
  *refused = key == 0 || access_keys_.Find(key);
  // A refusal is no error: the answer is STATUS_OK, and the caller has to read *refused.
  if (*refused) return STATUS_OK;
  return AddAccessKey(key, element, true);
}

Status MarkupDocState::AddAccessKey(uni_char key, MarkupNode* element, bool by_attribute) noexcept {
  // The first registration wins: a key already present keeps its record and element, yet the
  // listener hears KeyAdded again.
  if (!access_keys_.Find(key)) {
    Own<AccessKeyRecord> record = MakeOwn<AccessKeyRecord>(key, element, by_attribute);
    // The record is not in the list yet, so on failure its owner frees it and access_keys_ is
    // unchanged.
    if (!record || record->ComputeLabel(this, access_key_values_) != STATUS_OK) {
      out_of_memory_ = true;
      return STATUS_NO_MEMORY;
    }
    record.release()->PrependTo(&access_keys_);
    if (element) element->SetHasDocumentReferences(true);
  }
  if (access_key_listener_) access_key_listener_->KeyAdded(key);
  return STATUS_OK;
}

void MarkupDocState::UnregisterAccessKey(std::u16string_view text) noexcept {
  const uni_char key = AccessKeyCode(text);
  AccessKeyRecord* record = access_keys_.Find(key);
  if (!record) return;
  // The record is gone when the listener is called, so the key is passed from the local copy.
  delete record->Unlink();
  if (access_key_listener_) access_key_listener_->KeyRemoved(key);
}

void MarkupDocState::RemoveAccessKeysOf(const MarkupNode* element, bool only_flagged) noexcept {
  for (ListItem* item = access_keys_.ListHead::First(); item;) {
    auto* record = static_cast<AccessKeyRecord*>(item);
    // The next item is taken before the record can be deleted.
    item = item->Next();
    // With only_flagged, keys added through RegisterAccessKey stay, since that passes false for
    // by_attribute.
    if (record->Element() != element || (only_flagged && !record->RegisteredByAttribute())) continue;
    if (access_key_listener_) access_key_listener_->KeyRemoved(record->Key());
    delete record->Unlink();
  }
}

Status MarkupDocState::AdoptAccessKeys(AccessKeyList* records, MarkupNode* element) noexcept {
  // Taken from the back so that the list keeps its order at the front.
  while (ListItem* last = records->Last()) {
    // With A, B, C to adopt and X present, C goes to the front first, then B, then A, giving A, B,
    // C, X. Keys are not compared, so an adopted record stands before an older one of the same key
    // and is the one Find returns.
    auto* record = static_cast<AccessKeyRecord*>(last->Unlink());
    record->SetElement(element);
    record->PrependTo(&access_keys_);
    if (element) element->SetHasDocumentReferences(true);
    // The record is already in access_keys_ at this point and stays there on failure, while those
    // not yet taken remain in the caller's list.
    if (record->ComputeLabel(this, access_key_values_) != STATUS_OK) {
      out_of_memory_ = true;
      return STATUS_NO_MEMORY;
    }
    if (access_key_listener_) access_key_listener_->KeyAdded(record->Key());
  }
  return STATUS_OK;
}

Status MarkupDocState::ComputeAccessKeyLabels(const MarkupNode* element) noexcept {
  for (ListItem* item = access_keys_.ListHead::First(); item; item = item->Next()) {
    auto* record = static_cast<AccessKeyRecord*>(item);
    // The walk goes on after a match, because one element may hold several keys.
    if (record->Element() == element) RETURN_IF_ERROR(record->ComputeLabel(this, access_key_values_));
  }
  return STATUS_OK;
}
