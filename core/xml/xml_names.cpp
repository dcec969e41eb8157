/*
 * Compares, hashes and copies XML names held in two forms: spans, which carry lengths and borrow
 * their text, and the stored names XmlNsName and XmlPrefixedName, which hold terminated strings
 * that they borrow or own, as owns_ tells. The shallow setters free what was owned and keep the
 * given pointers, while Set and SetFromSpan copy first and free afterwards. Giving new text to one
 * part of a borrowing name makes the other parts owned too, because one flag covers all the
 * strings. Both forms hash alike, so equal text gives the same value in either.
 */
#include "core/xml/xml_names.h"

#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_cstring.h"
#include "core/xml/xml_namespaces.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// Null measures as 0, so a missing part and an empty one have the same length; callers that must
// tell them apart compare the pointers as well.
int32_t Measure(const uni_char* text) { return text ? static_cast<int32_t>(UniStrLen(text)) : 0; }

// The caller has already found the lengths equal. With n at 0 neither pointer is read, so null
// parts may be passed.
bool SameUnits(const uni_char* a, const uni_char* b, int32_t n) {
  // Most names are short: comparing in place beats calling out.
  if (n <= 16) {
    for (int32_t i = 0; i < n; ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }
  return a == b || memcmp(a, b, static_cast<size_t>(n) * sizeof(uni_char)) == 0;
}

// Null or equal pointers, or both present with equal text.
bool SameOptionalText(const uni_char* a, const uni_char* b) {
  if (a == b) return true;
  return a && b && UniStrEquals(a, b);
}

// A span without a URI matches none of the known namespaces.
bool SpanHasUri(const XmlNameSpan& span, const uni_char* uri) {
  int32_t length = Measure(uri);
  return span.uri && span.uri_length == length && SameUnits(span.uri, uri, length);
}

uni_char* Copy(const uni_char* text, int32_t length) {
  return UniStrNDup(text, static_cast<size_t>(length));
}

void FreeText(const uni_char* text) { CoreFree(const_cast<uni_char*>(text)); }

}  // namespace

// Runs from the last unit to the first, starting from the length; overflow wraps. For "ab": 2,
// then 2 * 3 + 98 = 104, then 104 * 3 + 97 = 409. Null and empty text both give 0.
uint32_t HashXmlName(const uni_char* text, int32_t n) noexcept {
  if (!text || n <= 0) return 0;
  uint32_t hash = static_cast<uint32_t>(n);
  for (int32_t i = n - 1; i >= 0; --i) hash = hash * 3 + text[i];
  return hash;
}

uint32_t HashXmlNameZ(const uni_char* text) noexcept { return HashXmlName(text, Measure(text)); }

XmlNameSpan::XmlNameSpan(const XmlPrefixedName& name) noexcept
    : uri(name.Uri()), local(name.Local()), uri_length(Measure(name.Uri())), local_length(Measure(name.Local())) {}

void XmlNameSpan::Set(const uni_char* uri_text, int32_t uri_count, const uni_char* local_text,
                      int32_t local_count) noexcept {
  uri = uri_text;
  uri_length = uri_count;
  local = local_text;
  local_length = local_count;
}

void XmlNameSpan::SetUri(const uni_char* uri_text, int32_t uri_count) noexcept {
  uri = uri_text;
  uri_length = uri_count;
}

// Only lengths and text count, so a null URI equals an empty one here. XmlNsName::EqualsSpan tells
// the two apart.
bool XmlNameSpan::Equals(const XmlNameSpan& other) const noexcept {
  return uri_length == other.uri_length && local_length == other.local_length &&
         SameUnits(uri, other.uri, uri_length) && SameUnits(local, other.local, local_length);
}

// The shift leaves the low 12 bits of the local name's hash in the top bits of the sum.
// XmlNsName::Hash must use the same formula, or a lookup by span would miss the stored name.
uint32_t XmlNameSpan::Hash() const noexcept {
  return HashXmlName(uri, uri_length) + (HashXmlName(local, local_length) << 20);
}

void XmlQName::Clear() noexcept { *this = XmlQName(); }

void XmlQName::Set(const uni_char* uri_text, int32_t uri_count, const uni_char* prefix_text, int32_t prefix_count,
                   const uni_char* local_text, int32_t local_count) noexcept {
  XmlNameSpan::Set(uri_text, uri_count, local_text, local_count);
  prefix = prefix_text;
  prefix_length = prefix_count;
}

// The span borrows the strings of the name, so it is valid only until that name is changed or
// freed. The cast assigns the URI and local part alone; the prefix follows separately.
void XmlQName::InitWithPrefix(const XmlPrefixedName& name) noexcept {
  static_cast<XmlNameSpan&>(*this) = XmlNameSpan(name);
  prefix = name.Prefix();
  prefix_length = Measure(name.Prefix());
}

// Splits at the first colon that has text on both sides: "a:b" gives prefix "a" and local "b",
// "a:b:c" gives "a" and "b:c". The loop skips the first and last units, so ":a" and "a:" stay
// whole as local names. The URI is left null for the caller to resolve.
void XmlQName::SetFromQualifiedName(const uni_char* text, int32_t length) noexcept {
  Clear();
  for (int32_t i = 1; i < length - 1; ++i) {
    if (text[i] == ':') {
      prefix = text;
      prefix_length = i;
      local = text + i + 1;
      local_length = length - i - 1;
      return;
    }
  }
  local = text;
  local_length = length;
}

bool XmlQName::Equals(const XmlQName& other) const noexcept {
  return XmlNameSpan::Equals(other) && prefix_length == other.prefix_length &&
         SameUnits(prefix, other.prefix, prefix_length);
}

bool XmlQName::EqualsLocalAndPrefix(const XmlQName& other) const noexcept {
  return local_length == other.local_length && SameUnits(local, other.local, local_length) &&
         prefix_length == other.prefix_length && SameUnits(prefix, other.prefix, prefix_length);
}

// Index 0 stands for no namespace and is also the answer when there is no current registry.
// Otherwise this may add the URI and prefix to the registry, although the method is const.
int32_t XmlQName::GetNamespaceIndex() const noexcept {
  XmlNsRegistry* registry = XmlNsRegistry::Current();
  if (!uri || !registry) return 0;
  return registry->FindOrAdd(uri, uri_length, prefix, prefix_length);
}

bool XmlQName::IsXhtmlNamespace() const noexcept { return SpanHasUri(*this, XML_XHTML_NAMESPACE); }
bool XmlQName::IsXmlNamespace() const noexcept { return SpanHasUri(*this, XML_XML_NAMESPACE); }
bool XmlQName::IsXmlnsNamespace() const noexcept { return SpanHasUri(*this, XML_XMLNS_NAMESPACE); }
bool XmlQName::IsSvgNamespace() const noexcept { return SpanHasUri(*this, XML_SVG_NAMESPACE); }
bool XmlQName::IsWmlNamespace() const noexcept { return SpanHasUri(*this, XML_WML_NAMESPACE); }
bool XmlQName::IsXsltNamespace() const noexcept { return SpanHasUri(*this, XML_XSLT_NAMESPACE); }

// Tells by name alone, without a DTD. An "id" in the XML namespace counts on every element; in any
// other namespace it never does. Without a namespace the element decides: XHTML, SVG and WML
// elements qualify, and of XSLT only "stylesheet" and "transform".
bool XmlQName::IsIdAttribute(const XmlQName& attribute, const XmlQName& element) noexcept {
  if (attribute.local_length != 2 || !SameUnits(attribute.local, u"id", 2)) return false;
  if (attribute.IsXmlNamespace()) return true;
  if (attribute.uri) return false;
  if (element.IsXhtmlNamespace() || element.IsSvgNamespace() || element.IsWmlNamespace()) return true;
  if (!element.IsXsltNamespace()) return false;
  auto local_is = [&element](const uni_char* word) {
    int32_t length = Measure(word);
    return element.local_length == length && SameUnits(element.local, word, length);
  };
  return local_is(u"stylesheet") || local_is(u"transform");
}

void XmlNsName::SetLocal(const uni_char* local_text) noexcept { SetUriAndLocal(nullptr, local_text); }

void XmlNsName::AssignShallow(const XmlNsName& other) noexcept { SetUriAndLocal(other.uri_, other.local_); }

Status XmlNsName::Set(const XmlNsName& other) noexcept {
  XmlNameSpan span;
  span.Set(other.uri_, Measure(other.uri_), other.local_, Measure(other.local_));
  return SetFromSpan(span);
}

Status XmlNsName::SetFromSpan(const XmlNameSpan& span) noexcept {
  // The span may point into this name's own strings.
  uni_char* uri_copy = span.uri ? Copy(span.uri, span.uri_length) : nullptr;
  // Not tried once the URI copy has failed. The result below is then an error in any case.
  uni_char* local_copy = (span.uri && !uri_copy) ? nullptr : Copy(span.local, span.local_length);
  // The old strings go even when a copy failed. The name then owns whichever copies were made, so
  // the caller cannot fall back on its former value.
  Free();
  owns_ = 1;
  uri_ = uri_copy;
  local_ = local_copy;
  return (span.uri && !uri_copy) || !local_copy ? STATUS_NO_MEMORY : STATUS_OK;
}

void XmlNsName::SetOrRaise(const XmlNsName& other) { RaiseIfError(Set(other)); }
void XmlNsName::SetFromSpanOrRaise(const XmlNameSpan& span) { RaiseIfError(SetFromSpan(span)); }

// Does not reset uri_ and local_, so they must be overwritten before the name is read again.
void XmlNsName::FreeOwned() noexcept {
  FreeText(uri_);
  FreeText(local_);
  owns_ = 0;
}

// Two names without a local part are not equal, while two without a URI can be. A null URI differs
// from an empty one.
bool XmlNsName::Equals(const XmlNsName& other) const noexcept {
  return SameOptionalText(uri_, other.uri_) && local_ && other.local_ && UniStrEquals(local_, other.local_);
}

bool XmlNsName::EqualsSpan(const XmlNameSpan& span) const noexcept {
  if (uri_ != span.uri) {
    if (!uri_ || !span.uri || Measure(uri_) != span.uri_length || !SameUnits(uri_, span.uri, span.uri_length)) {
      return false;
    }
  }
  return Measure(local_) == span.local_length && SameUnits(local_, span.local, span.local_length);
}

uint32_t XmlNsName::Hash() const noexcept { return HashXmlNameZ(uri_) + (HashXmlNameZ(local_) << 20); }

// Without a URI the type is 0 even when there is no registry; XML_NS_TYPE_UNKNOWN is for a URI
// that cannot be looked up for want of one.
uint32_t XmlNsName::GetNamespaceType() const noexcept {
  if (!uri_) return 0;
  XmlNsRegistry* registry = XmlNsRegistry::Current();
  return registry ? registry->GetTypeOfUri(uri_, Measure(uri_)) : XML_NS_TYPE_UNKNOWN;
}

int32_t XmlNsName::GetNamespaceIndex() const noexcept {
  XmlNsRegistry* registry = XmlNsRegistry::Current();
  if (!uri_ || !registry) return 0;
  return registry->FindOrAdd(uri_, Measure(uri_), nullptr, 0);
}

void XmlPrefixedName::SetLocal(const uni_char* local_text) noexcept { SetShallow(nullptr, nullptr, local_text); }

// Borrows all three strings, which must outlive their use here. They must not be strings that this
// name owns, since Free runs before they are stored.
void XmlPrefixedName::SetShallow(const uni_char* uri_text, const uni_char* prefix_text,
                                 const uni_char* local_text) noexcept {
  Free();
  uri_ = uri_text;
  prefix_ = prefix_text;
  local_ = local_text;
}

void XmlPrefixedName::SetFromNsName(const XmlNsName& name) noexcept { SetShallow(name.Uri(), nullptr, name.Local()); }

// Empty parts of the entry become null, because stored names mark a missing URI or prefix by null.
// A null entry gives a name with only a local part.
void XmlPrefixedName::SetFromNsDecl(const XmlNsEntry* entry, const uni_char* local_text) noexcept {
  const uni_char* uri_text = entry && entry->uri_length > 0 ? entry->uri : nullptr;
  const uni_char* prefix_text = entry && entry->prefix_length > 0 ? entry->prefix : nullptr;
  SetShallow(uri_text, prefix_text, local_text);
}

void XmlPrefixedName::AssignShallow(const XmlPrefixedName& other) noexcept {
  SetShallow(other.uri_, other.prefix_, other.local_);
}

void XmlPrefixedName::AssignNsName(const XmlNsName& name) noexcept { SetFromNsName(name); }

void XmlPrefixedName::ResetOwning() noexcept {
  Free();
  owns_ = 1;
}

Status XmlPrefixedName::Set(const XmlPrefixedName& other) noexcept {
  XmlQName name;
  name.InitWithPrefix(other);
  return SetFromSpan(name);
}

// All copies are made before ResetOwning, since the span may point into this name's strings. The
// first failure stops further copying; the name then owns the copies made so far and its former
// value is gone. A null prefix is no failure.
Status XmlPrefixedName::SetFromSpan(const XmlQName& name) noexcept {
  uni_char* uri_copy = name.uri ? Copy(name.uri, name.uri_length) : nullptr;
  uni_char* local_copy = nullptr;
  uni_char* prefix_copy = nullptr;
  bool failed = name.uri && !uri_copy;
  if (!failed) failed = !(local_copy = Copy(name.local, name.local_length));
  if (!failed && name.prefix) failed = !(prefix_copy = Copy(name.prefix, name.prefix_length));
  ResetOwning();
  uri_ = uri_copy;
  local_ = local_copy;
  prefix_ = prefix_copy;
  return failed ? STATUS_NO_MEMORY : STATUS_OK;
}

void XmlPrefixedName::SetOrRaise(const XmlPrefixedName& other) { RaiseIfError(Set(other)); }
void XmlPrefixedName::SetFromSpanOrRaise(const XmlQName& name) { RaiseIfError(SetFromSpan(name)); }

// All or nothing: on failure the copies are freed and the name goes on borrowing its strings.
Status XmlPrefixedName::MakeOwning() noexcept {
  if (owns_) return STATUS_OK;
  uni_char* uri_copy = uri_ ? UniStrDup(uri_) : nullptr;
  uni_char* prefix_copy = prefix_ ? UniStrDup(prefix_) : nullptr;
  uni_char* local_copy = local_ ? UniStrDup(local_) : nullptr;
  if ((uri_ && !uri_copy) || (prefix_ && !prefix_copy) || (local_ && !local_copy)) {
    CoreFree(uri_copy);
    CoreFree(prefix_copy);
    CoreFree(local_copy);
    return STATUS_NO_MEMORY;
  }
  uri_ = uri_copy;
  prefix_ = prefix_copy;
  local_ = local_copy;
  owns_ = 1;
  return STATUS_OK;
}

// Replaces one of the strings with a copy of text, or with null. The copy comes first, so text may
// be the old part itself, and a failure leaves the name as it was. Null text allocates nothing and
// lets a borrowing name go on borrowing its other parts.
Status XmlPrefixedName::SetPart(const uni_char** slot, const uni_char* text) noexcept {
  uni_char* copy = nullptr;
  if (text) {
    copy = UniStrDup(text);
    if (!copy) return STATUS_NO_MEMORY;
    if (!owns_) {
      // The old part is dropped, so only the others are copied.
      const uni_char* old = *slot;
      *slot = nullptr;
      // MakeOwning sees the slot as null and so skips the part about to be replaced. Without this
      // step the new copy would sit beside borrowed strings, and no value of owns_ would fit both.
      if (MakeOwning().IsError()) {
        *slot = old;
        CoreFree(copy);
        return STATUS_NO_MEMORY;
      }
    }
  }
  // If MakeOwning has just run, the slot is null and there is no old string to free; a name that
  // owned its strings before frees the old part here.
  if (owns_) FreeText(*slot);
  *slot = copy;
  return STATUS_OK;
}

Status XmlPrefixedName::SetUri(const uni_char* text) noexcept { return SetPart(&uri_, text); }
Status XmlPrefixedName::SetPrefix(const uni_char* text) noexcept { return SetPart(&prefix_, text); }

void XmlPrefixedName::Free() noexcept {
  // The prefix goes first, while owns_ still tells whether it is owned: FreeOwned clears the flag.
  if (owns_) FreeText(prefix_);
  prefix_ = nullptr;
  XmlNsName::Free();
}

bool XmlPrefixedName::Equals(const XmlPrefixedName& other) const noexcept {
  return XmlNsName::Equals(other) && SameOptionalText(prefix_, other.prefix_);
}

// The prefix takes part in the comparison, so the same URI and local name under another prefix is
// a different name here. A null prefix does not match an empty one.
bool XmlPrefixedName::EqualsSpan(const XmlQName& name) const noexcept {
  if (!XmlNsName::EqualsSpan(name)) return false;
  if (prefix_ == name.prefix) return true;
  return prefix_ && name.prefix && Measure(prefix_) == name.prefix_length &&
         SameUnits(prefix_, name.prefix, name.prefix_length);
}

int32_t XmlPrefixedName::GetNamespaceIndex() const noexcept {
  XmlNsRegistry* registry = XmlNsRegistry::Current();
  if (!uri_ || !registry) return 0;
  return registry->FindOrAdd(uri_, Measure(uri_), prefix_, Measure(prefix_));
}

XmlQName XmlPrefixedName::Span() const noexcept {
  XmlQName name;
  name.InitWithPrefix(*this);
  return name;
}

// Keys must be XmlNsName pointers. Names that KeysEqual accepts have equal text in both parts, so
// they also hash alike.
uint32_t XmlNsNameHashFunctions::Hash(const void* key) const { return static_cast<const XmlNsName*>(key)->Hash(); }

bool XmlNsNameHashFunctions::KeysEqual(const void* first, const void* second) const {
  return static_cast<const XmlNsName*>(first)->Equals(*static_cast<const XmlNsName*>(second));
}
