/*
 * Buffers one element's name and attributes and, when fixing is on, adjusts prefixes and namespace
 * declarations until every name resolves to its URI. An element is started, its attributes are
 * added or removed, and Complete then enters the declarations into the scope chain and repairs
 * what does not match. EndElement drops that level again. The scope chain and depth last across
 * nested elements, while the records and text blocks hold one element at a time and are recycled
 * for the next. Without the copy flag, names and values are only pointed at, so the caller's
 * strings must outlive their use here.
 */
#include "core/xml/xml_ns_fixer.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/uni_cstring.h"
#include "core/xml/xml_namespaces.h"
#include "core/xml/xml_ns_binding.h"

namespace {

const uni_char* NonEmpty(const uni_char* text) noexcept { return text && *text ? text : nullptr; }

// Null and an empty string compare as different; callers for whom both mean "none" pass their text
// through NonEmpty first.
bool Same(const uni_char* a, const uni_char* b) noexcept {
  return a == b || (a && b && *a == *b && std::u16string_view(a) == std::u16string_view(b));
}

bool IsReservedPrefix(const uni_char* prefix) noexcept {
  return Same(prefix, u"xml") || Same(prefix, u"xmlns");
}

}  // namespace

void XmlNsFixer::Init(bool copy, bool fix) noexcept {
  Free();
  copy_ = copy;
  fix_ = fix;
}

void XmlNsFixer::Empty(XmlNsFixerAttribute* record) noexcept {
  record->name.Free();
  record->value = nullptr;
}

// Record objects and text blocks are kept for reuse. Text copied for the previous element becomes
// invalid here, because its space is handed out again.
void XmlNsFixer::ClearAttributes() noexcept {
  for (int32_t i = 0; i < count_; ++i) Empty(records_[i]);
  count_ = 0;
  element_.Free();
  ReuseTextBlocks();
}

// Null comes back both for null input and for failure, so callers must test the input to tell them
// apart. The terminator is counted: "abc" needs 4 units. The length limit keeps the added 1 from
// overflowing int32_t.
const uni_char* XmlNsFixer::CopyText(const uni_char* text) noexcept {
  if (!text) return nullptr;
  const size_t length = UniStrLen(text);
  if (length >= static_cast<size_t>(INT32_MAX)) return nullptr;
  const auto needed = static_cast<int32_t>(length) + 1;
  TextBlock* block = current_block_;
  while (block && block->capacity - block->used < needed) block = block->next;
  if (!block) {
    // A text longer than the standard block gets a block of exactly its own size.
    const int32_t capacity = needed > TEXT_BLOCK_UNITS ? needed : TEXT_BLOCK_UNITS;
    block = static_cast<TextBlock*>(
        CoreAlloc(sizeof(TextBlock) + sizeof(uni_char) * static_cast<size_t>(capacity)));
    if (!block) return nullptr;
    block->next = nullptr;
    block->capacity = capacity;
    block->used = 0;
    TextBlock** end = &blocks_;
    while (*end) end = &(*end)->next;
    *end = block;
  }
  // Blocks skipped here are left part full until the next element.
  current_block_ = block;
  // The text units lie directly behind the block header in the same allocation.
  uni_char* copy = reinterpret_cast<uni_char*>(block + 1) + block->used;
  std::memcpy(copy, text, sizeof(uni_char) * static_cast<size_t>(needed));
  block->used += needed;
  return copy;
}

Status XmlNsFixer::CopyName(const XmlPrefixedName& from, XmlPrefixedName* to) noexcept {
  const uni_char* uri = CopyText(from.Uri());
  const uni_char* prefix = CopyText(from.Prefix());
  const uni_char* local = CopyText(from.Local());
  // A part that is null in the source is no failure; only a part that was present and could not be
  // copied is.
  if ((from.Uri() && !uri) || (from.Prefix() && !prefix) || (from.Local() && !local)) {
    to->SetShallow(nullptr, nullptr, nullptr);
    return STATUS_NO_MEMORY;
  }
  to->SetShallow(uri, prefix, local);
  return STATUS_OK;
}

void XmlNsFixer::ReuseTextBlocks() noexcept {
  for (TextBlock* block = blocks_; block; block = block->next) block->used = 0;
  current_block_ = blocks_;
}

void XmlNsFixer::FreeTextBlocks() noexcept {
  while (blocks_) {
    TextBlock* next = blocks_->next;
    CoreFree(blocks_);
    blocks_ = next;
  }
  current_block_ = nullptr;
}

Status XmlNsFixer::StartElement(const XmlPrefixedName& name) noexcept {
  ClearAttributes();
  // Depth is raised before the copy can fail, so it stays raised even when STATUS_NO_MEMORY is
  // returned.
  ++depth_;
  if (copy_) return CopyName(name, &element_);
  element_.AssignShallow(name);
  return STATUS_OK;
}

// Shortcut for an element whose name already resolves in the enclosing scope. The checks come
// before any change, so after false the previous state is intact and StartElement can be used
// instead.
bool XmlNsFixer::StartSettledElement(const XmlPrefixedName& name) noexcept {
  if (fix_) {
    // What SettleElement would find to mend.
    if (const uni_char* uri = NonEmpty(name.Uri())) {
      const XmlNsBinding* bound = XmlNsBinding::FindPrefix(scope_, NonEmpty(name.Prefix()), -1);
      if (!bound || !bound->Uri() || !Same(bound->Uri(), uri)) return false;
    } else {
      if (NonEmpty(name.Prefix())) return false;
      const XmlNsBinding* declared = XmlNsBinding::GetDefault(scope_);
      if (declared && declared->Uri()) return false;
    }
  }
  ClearAttributes();
  ++depth_;
  element_.AssignShallow(name);
  return true;
}

// Tells whether an attribute could be written as it stands. Declarations never qualify, since they
// alter the scope; with fixing off, everything else does.
bool XmlNsFixer::IsSettledAttribute(const XmlPrefixedName& name) const noexcept {
  const uni_char* prefix = name.Prefix();
  if (Same(prefix, u"xmlns") || (!prefix && Same(name.Local(), u"xmlns"))) return false;
  const uni_char* uri = NonEmpty(name.Uri());
  if (!uri || !fix_) return true;
  // What SettleAttributes would find to mend.
  if (Same(uri, XML_XMLNS_NAMESPACE) || Same(uri, XML_XML_NAMESPACE)) return false;
  prefix = NonEmpty(prefix);
  return prefix && XmlNsBinding::IsBound(scope_, prefix, uri);
}

Status XmlNsFixer::GrowRecords() noexcept {
  const int32_t capacity = capacity_ ? capacity_ * 2 : FIRST_CAPACITY;
  auto* grown =
      static_cast<XmlNsFixerAttribute**>(CoreAlloc(sizeof(XmlNsFixerAttribute*) * capacity));
  if (!grown) return STATUS_NO_MEMORY;
  // Only the pointers move. The records themselves stay in place, so references to them survive
  // growth.
  for (int32_t i = 0; i < made_; ++i) grown[i] = records_[i];
  CoreFree(records_);
  records_ = grown;
  capacity_ = capacity;
  return STATUS_OK;
}

// Slots below count_ are in use, those from count_ up to made_ hold emptied spare records, and
// those from there up to capacity_ are unset. A new record is allocated only when no spare is
// left.
Status XmlNsFixer::Add(const XmlPrefixedName& given, const uni_char* value, bool replace,
                       bool copy) noexcept {
  // Declarations are kept in the xmlns namespace whatever URI they came with.
  XmlPrefixedName name;
  const bool declaration =
      Same(given.Prefix(), u"xmlns") || (!given.Prefix() && Same(given.Local(), u"xmlns"));
  name.SetShallow(declaration ? XML_XMLNS_NAMESPACE : given.Uri(), given.Prefix(), given.Local());
  XmlNsFixerAttribute* record = nullptr;
  for (int32_t i = 0; i < count_ && !record; ++i)
    if (records_[i]->name.XmlNsName::Equals(name)) record = records_[i];
  // A duplicate is matched by URI and local name, so a:x and b:x collide when both prefixes stand
  // for the same URI.
  if (record && !replace) return STATUS_ERROR;
  if (!record) {
    if (count_ == made_) {
      if (made_ == capacity_) RETURN_IF_ERROR(GrowRecords());
      records_[made_] = new (std::nothrow) XmlNsFixerAttribute;
      if (!records_[made_]) return STATUS_NO_MEMORY;
      ++made_;
    }
    record = records_[count_++];
  }
  Empty(record);
  if (!copy) {
    record->name.AssignShallow(name);
    record->value = value;
    return STATUS_OK;
  }
  RETURN_IF_ERROR(CopyName(name, &record->name));
  record->value = CopyText(value);
  // A null value is accepted and stored as null.
  return value && !record->value ? STATUS_NO_MEMORY : STATUS_OK;
}

Status XmlNsFixer::AddAttribute(const XmlPrefixedName& name, const uni_char* value,
                                bool replace) noexcept {
  return Add(name, value, replace, copy_);
}

bool XmlNsFixer::RemoveAttribute(const XmlNsName& name) noexcept {
  for (int32_t i = 0; i < count_; ++i) {
    if (!records_[i]->name.XmlNsName::Equals(name)) continue;
    XmlNsFixerAttribute* removed = records_[i];
    Empty(removed);
    // Later records shift down by one so that document order is kept.
    for (int32_t j = i + 1; j < count_; ++j) records_[j - 1] = records_[j];
    // The record waits at the end of those in use, for reuse.
    records_[--count_] = removed;
    return true;
  }
  return false;
}

Status XmlNsFixer::Declare(const uni_char* prefix, const uni_char* uri) noexcept {
  XmlPrefixedName name;
  if (prefix) {
    name.SetShallow(XML_XMLNS_NAMESPACE, u"xmlns", prefix);
  } else {
    name.SetShallow(XML_XMLNS_NAMESPACE, nullptr, u"xmlns");
  }
  // What the fixer adds is its own, whatever the copy flag says.
  return Add(name, uri, true, true);
}

void XmlNsFixer::Undeclare(const uni_char* prefix) noexcept {
  XmlNsName name;
  // The default declaration is stored under the local name xmlns, any other under its prefix.
  name.SetUriAndLocal(XML_XMLNS_NAMESPACE, prefix ? prefix : u"xmlns");
  RemoveAttribute(name);
}

Status XmlNsFixer::EnterDeclarations() noexcept {
  const auto level = static_cast<int32_t>(depth_);
  // Dropping this element's own level first lets Complete call this again after each change
  // without leaving stale bindings behind.
  XmlNsBinding::PopLevel(&scope_, level);
  for (int32_t i = 0; i < count_; ++i) {
    XmlQName name;
    name.InitWithPrefix(records_[i]->name);
    RETURN_IF_ERROR(XmlNsBinding::ProcessAttribute(&scope_, name, records_[i]->value, -1, level));
  }
  return STATUS_OK;
}

// Makes at most one change to the declarations per call; Complete then rebuilds the scope and
// calls again. For example, an element in no namespace with its own default "a", inside a parent
// with default "b", first loses "a"; the next pass finds "b" one level up and adds an empty
// default declaration.
Status XmlNsFixer::SettleElement(bool* changed) noexcept {
  const auto level = static_cast<int32_t>(depth_);
  const uni_char* uri = NonEmpty(element_.Uri());
  if (!uri) {
    // A prefix would put the written name in a namespace.
    if (element_.Prefix()) RETURN_IF_ERROR(element_.SetPrefix(nullptr));
    // Only the default declaration can put an unprefixed name in a namespace.
    const XmlNsBinding* declared = XmlNsBinding::GetDefault(scope_);
    if (!declared || !declared->Uri()) return STATUS_OK;
    *changed = true;
    if (declared->Level() == level) {
      Undeclare(nullptr);
      return STATUS_OK;
    }
    return Declare(nullptr, u"");
  }
  const uni_char* prefix = NonEmpty(element_.Prefix());
  const XmlNsBinding* bound = XmlNsBinding::FindPrefix(scope_, prefix, -1);
  if (bound && bound->Uri() && Same(bound->Uri(), uri)) return STATUS_OK;
  *changed = true;
  // The element's own conflicting declaration is removed first, since an outer one it was hiding
  // may already give the right URI.
  if (bound && bound->Uri() && bound->Level() == level) {
    Undeclare(prefix);
    return STATUS_OK;
  }
  return Declare(prefix, uri);
}

// Resumes at *scan, so attributes settled in earlier passes are not visited again. Stops after
// adding one declaration, because the scope must be rebuilt before later attributes are looked up;
// a second attribute with the same URI can then share the new prefix.
Status XmlNsFixer::SettleAttributes(int32_t* scan, bool* changed) noexcept {
  for (; *scan < count_; ++*scan) {
    XmlPrefixedName& name = records_[*scan]->name;
    const uni_char* uri = NonEmpty(name.Uri());
    if (!uri || Same(uri, XML_XMLNS_NAMESPACE)) continue;
    if (Same(uri, XML_XML_NAMESPACE)) {
      // The xml prefix is bound without a declaration, and only it.
      if (!Same(name.Prefix(), u"xml")) RETURN_IF_ERROR(name.SetPrefix(u"xml"));
      continue;
    }
    const uni_char* prefix = NonEmpty(name.Prefix());
    if (prefix && XmlNsBinding::IsBound(scope_, prefix, uri)) continue;
    if (const uni_char* visible = XmlNsBinding::LookupPrefix(scope_, uri, -1)) {
      RETURN_IF_ERROR(name.SetPrefix(visible));
      continue;
    }
    // A default namespace never applies to attributes, and a prefix bound
    // elsewhere cannot take this URI here.
    if (!prefix || IsReservedPrefix(prefix) || XmlNsBinding::FindUri(scope_, prefix, -1)) {
      // The digits come out lowest first and are then reversed: n = 12 yields "21" and so NS12.
      // The largest uint32_t has 10 digits, so at most 13 units are used, terminator included.
      uni_char generated[16] = u"NS";
      for (uint32_t n = 1;; ++n) {
        int32_t at = 2;
        uni_char digits[12];
        int32_t count = 0;
        for (uint32_t rest = n; rest || count == 0; rest /= 10)
          digits[count++] = static_cast<uni_char>(u'0' + rest % 10);
        while (count) generated[at++] = digits[--count];
        generated[at] = 0;
        if (!XmlNsBinding::FindPrefix(scope_, generated, -1)) break;
      }
      RETURN_IF_ERROR(name.SetPrefix(generated));
      prefix = name.Prefix();
    }
    // The new declaration goes at the end; the scan moves past this one.
    ++*scan;
    *changed = true;
    // The prefix is never null here, so the default declaration that an unprefixed element relies
    // on is left alone.
    return Declare(prefix, uri);
  }
  return STATUS_OK;
}

// Call once all attributes are in. The element is settled while scan is 0, and attributes only in
// a pass where the element needed no change. With fixing off, the declarations are just entered
// into the scope.
Status XmlNsFixer::Complete() noexcept {
  int32_t scan = 0;
  for (;;) {
    RETURN_IF_ERROR(EnterDeclarations());
    if (!fix_) return STATUS_OK;
    bool changed = false;
    if (scan == 0) RETURN_IF_ERROR(SettleElement(&changed));
    if (!changed) RETURN_IF_ERROR(SettleAttributes(&scan, &changed));
    if (!changed) return STATUS_OK;
  }
}

void XmlNsFixer::EndElement() noexcept {
  // The level must be popped before depth_ drops, as it is the number under which this element's
  // bindings were entered.
  XmlNsBinding::PopLevel(&scope_, static_cast<int32_t>(depth_));
  if (depth_ > 0) --depth_;
  ClearAttributes();
}

void XmlNsFixer::Free() noexcept {
  // Names and values may point into the text blocks, so they are cleared before the blocks go. The
  // copy and fix flags keep their settings.
  ClearAttributes();
  for (int32_t i = 0; i < made_; ++i) delete records_[i];
  CoreFree(records_);
  records_ = nullptr;
  made_ = capacity_ = 0;
  XmlNsBinding::Assign(&scope_, nullptr);
  depth_ = 0;
  FreeTextBlocks();
}
