/*
 * Keeps namespace scope as a linked chain whose innermost node the caller holds. Pushing a
 * declaration puts a node in front and popping a level releases nodes back to the outer ones.
 * Lookups walk outwards and stop at the first match, so an inner declaration hides an outer one
 * with the same prefix. Names are resolved against the chain as it stands, so the declarations of
 * a start tag have to be pushed before its own names are resolved.
 */
#include "core/xml/xml_ns_binding.h"

#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_cstring.h"
#include "core/xml/xml_names.h"
#include "core/xml/xml_namespaces.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// A negative length asks for measuring; null text has length 0 whatever length came with it.
int32_t Measure(const uni_char* text, int32_t length) {
  if (!text) return 0;
  return length < 0 ? static_cast<int32_t>(UniStrLen(text)) : length;
}

// Two empty texts are equal without memcmp, since either pointer may then be null.
bool Same(const uni_char* a, int32_t a_length, const uni_char* b, int32_t b_length) {
  return a_length == b_length && (a_length == 0 || memcmp(a, b, static_cast<size_t>(a_length) * sizeof(uni_char)) == 0);
}

// N includes the literal's terminating zero: for u"xmlns" N is 6 and 5 units are compared.
template <size_t N>
bool IsWord(const uni_char* text, int32_t length, const uni_char (&word)[N]) {
  return text && Same(text, length, word, static_cast<int32_t>(N - 1));
}

const int32_t XML_URI_LENGTH = Measure(XML_XML_NAMESPACE, -1);
const int32_t XMLNS_URI_LENGTH = Measure(XML_XMLNS_NAMESPACE, -1);

}  // namespace

// Frees the strings only. The counted reference to outer_ is dropped by Release, so a plain delete
// of a linked node would leak it.
XmlNsBinding::~XmlNsBinding() {
  CoreFree(uri_);
  CoreFree(prefix_);
}

XmlNsBinding* XmlNsBinding::Retain(XmlNsBinding* node) noexcept {
  if (node) ++node->reference_count_;
  return node;
}

void XmlNsBinding::Release(XmlNsBinding* node) noexcept {
  // A freed node's reference to its outer node is given up by the next turn. The loop stops at the
  // first node that someone else still holds.
  while (node && --node->reference_count_ == 0) {
    XmlNsBinding* outer = node->outer_;
    delete node;
    node = outer;
  }
}

XmlNsBinding* XmlNsBinding::Assign(XmlNsBinding** holder, XmlNsBinding* node) noexcept {
  if (*holder != node) {
    // Retained before the old node is released: in PopLevel the new node is the outer one of the
    // old and might otherwise be freed with it.
    Retain(node);
    Release(*holder);
    *holder = node;
  }
  return node;
}

Status XmlNsBinding::Push(XmlNsBinding** holder, const uni_char* uri, int32_t uri_length, const uni_char* prefix,
                          int32_t prefix_length, int32_t level) noexcept {
  uri_length = Measure(uri, uri_length);
  prefix_length = Measure(prefix, prefix_length);
  Own<XmlNsBinding> node = MakeOwn<XmlNsBinding>();
  if (!node) return STATUS_NO_MEMORY;
  // On failure the half-made node frees its own strings, and *holder has not been touched yet.
  if (uri && !(node->uri_ = UniStrNDup(uri, static_cast<size_t>(uri_length)))) return STATUS_NO_MEMORY;
  if (prefix && !(node->prefix_ = UniStrNDup(prefix, static_cast<size_t>(prefix_length)))) return STATUS_NO_MEMORY;
  node->uri_length_ = uri_length;
  node->prefix_length_ = prefix_length;
  node->level_ = level;
  node->reference_count_ = 1;
  // The holder's reference passes to the new node's outer link.
  node->outer_ = *holder;
  // An uncounted pointer, to the node itself or to one further out that the outer links keep
  // alive. Counting a node's pointer to itself would keep it from ever reaching zero.
  node->default_ = prefix ? (*holder ? (*holder)->default_ : nullptr) : node.get();
  *holder = node.release();
  return STATUS_OK;
}

void XmlNsBinding::PushOrRaise(XmlNsBinding** holder, const uni_char* uri, int32_t uri_length,
                               const uni_char* prefix, int32_t prefix_length, int32_t level) {
  RaiseIfError(Push(holder, uri, uri_length, prefix, prefix_length, level));
}

Status XmlNsBinding::ProcessAttribute(XmlNsBinding** holder, const XmlQName& name, const uni_char* value,
                                      int32_t value_length, int32_t level) noexcept {
  bool prefixed = name.prefix && IsWord(name.prefix, name.prefix_length, u"xmlns");
  // Neither xmlns:name nor plain xmlns, so an ordinary attribute: success with nothing pushed.
  if (!prefixed && (name.prefix_length > 0 || !IsWord(name.local, name.local_length, u"xmlns"))) return STATUS_OK;
  value_length = Measure(value, value_length);
  bool is_xml = value && Same(value, value_length, XML_XML_NAMESPACE, XML_URI_LENGTH);
  bool is_xmlns = value && Same(value, value_length, XML_XMLNS_NAMESPACE, XMLNS_URI_LENGTH);
  if (prefixed) {
    bool declares_xml = IsWord(name.local, name.local_length, u"xml");
    // The prefix xml and its URI belong together. Binding xml to its own URI passes; xml with
    // another URI, or another prefix with that URI, fails.
    if (declares_xml != is_xml) return STATUS_ERROR;
    // An empty value cannot undeclare a prefix; only the default declaration below may be empty.
    if (IsWord(name.local, name.local_length, u"xmlns") || is_xmlns || value_length == 0) return STATUS_ERROR;
    return Push(holder, value, value_length, name.local, name.local_length, level);
  }
  if (is_xml || is_xmlns) return STATUS_ERROR;
  // An empty default is pushed with a null URI rather than skipped, so that it hides an outer
  // default and unprefixed elements inside have no namespace.
  return Push(holder, value_length > 0 ? value : nullptr, value_length, nullptr, 0, level);
}

// Stops at the first node of another level, so levels must be popped innermost first. With levels
// 3, 3, 1 from the inside, popping 3 leaves the node of level 1, while popping 1 first would drop
// nothing.
void XmlNsBinding::PopLevel(XmlNsBinding** holder, int32_t level) noexcept {
  while (*holder && (*holder)->level_ == level) Assign(holder, (*holder)->outer_);
}

const XmlNsBinding* XmlNsBinding::FindPrefix(const XmlNsBinding* chain, const uni_char* prefix,
                                             int32_t prefix_length) noexcept {
  if (!prefix) return GetDefault(chain);
  prefix_length = Measure(prefix, prefix_length);
  for (const XmlNsBinding* node = chain; node; node = node->outer_) {
    // The pointer test is a shortcut for callers that pass a node's own prefix back in, as
    // LookupPrefix and CountPrefixed do.
    if (node->prefix_ == prefix || (node->prefix_ && Same(node->prefix_, node->prefix_length_, prefix, prefix_length))) {
      return node;
    }
  }
  return nullptr;
}

const uni_char* XmlNsBinding::FindUri(const XmlNsBinding* chain, const uni_char* prefix,
                                      int32_t prefix_length) noexcept {
  const XmlNsBinding* node = FindPrefix(chain, prefix, prefix_length);
  return node ? node->uri_ : nullptr;
}

const XmlNsBinding* XmlNsBinding::GetDefault(const XmlNsBinding* chain) noexcept {
  return chain ? chain->default_ : nullptr;
}

const uni_char* XmlNsBinding::GetDefaultUri(const XmlNsBinding* chain) noexcept {
  const XmlNsBinding* node = GetDefault(chain);
  return node ? node->uri_ : nullptr;
}

bool XmlNsBinding::IsBound(const XmlNsBinding* chain, const uni_char* prefix, const uni_char* uri) noexcept {
  const XmlNsBinding* node = FindPrefix(chain, prefix, -1);
  return node && node->uri_ && uri && UniStrEquals(node->uri_, uri);
}

const uni_char* XmlNsBinding::LookupPrefix(const XmlNsBinding* chain, const uni_char* uri,
                                           int32_t uri_length) noexcept {
  uri_length = Measure(uri, uri_length);
  for (const XmlNsBinding* node = chain; node; node = node->outer_) {
    if (!node->uri_ || !Same(node->uri_, node->uri_length_, uri, uri_length)) continue;
    // If a means X outside and Y inside, a search for X reaches the outer node, but FindPrefix
    // gives the inner one and the search goes on. Comparing pointers is enough, as each node has
    // its own copy of its URI.
    const XmlNsBinding* visible = FindPrefix(chain, node->prefix_, node->prefix_length_);
    if (visible && visible->uri_ == node->uri_) return node->prefix_;
  }
  return nullptr;
}

int32_t XmlNsBinding::CountPrefixed(const XmlNsBinding* chain) noexcept {
  int32_t count = 0;
  for (const XmlNsBinding* node = chain; node; node = node->outer_) {
    // Counts a node only if a lookup of its prefix ends at that node, which leaves out shadowed
    // ones. The work grows with the square of the chain's length.
    if (node->prefix_ && FindPrefix(chain, node->prefix_, node->prefix_length_) == node) ++count;
  }
  return count;
}

const XmlNsBinding* XmlNsBinding::GetPrefixedAt(const XmlNsBinding* chain, int32_t n) noexcept {
  for (const XmlNsBinding* node = chain; node; node = node->outer_) {
    // n is counted down last, so only visible nodes use it up; n at or beyond CountPrefixed gives
    // null.
    if (node->prefix_ && FindPrefix(chain, node->prefix_, node->prefix_length_) == node && n-- == 0) return node;
  }
  return nullptr;
}

int32_t XmlNsBinding::GetNamespaceIndex(const XmlNsBinding* node) noexcept {
  XmlNsRegistry* registry = XmlNsRegistry::Current();
  if (!node || !node->uri_ || !registry) return 0;
  return registry->GetIndex(node->uri_, node->uri_length_, node->prefix_, node->prefix_length_);
}

bool XmlNsBinding::ResolveName(const XmlNsBinding* chain, XmlQName* name, bool use_default) noexcept {
  if (name->prefix) {
    // The two reserved prefixes are answered before the chain is searched and so need no
    // declaration.
    if (IsWord(name->prefix, name->prefix_length, u"xml")) {
      name->SetUri(XML_XML_NAMESPACE, XML_URI_LENGTH);
      return true;
    }
    if (IsWord(name->prefix, name->prefix_length, u"xmlns")) {
      name->SetUri(XML_XMLNS_NAMESPACE, XMLNS_URI_LENGTH);
      return true;
    }
    const XmlNsBinding* node = FindPrefix(chain, name->prefix, name->prefix_length);
    if (!node || !node->uri_) return false;
    name->SetUri(node->uri_, node->uri_length_);
    return true;
  }
  if (IsWord(name->local, name->local_length, u"xmlns")) {
    name->SetUri(XML_XMLNS_NAMESPACE, XMLNS_URI_LENGTH);
    return true;
  }
  // Elements pass use_default as true and attributes as false. Having no default is still success:
  // the URI is cleared and the name has no namespace.
  const XmlNsBinding* node = use_default ? GetDefault(chain) : nullptr;
  if (node && node->uri_) {
    name->SetUri(node->uri_, node->uri_length_);
  } else {
    name->SetUri(nullptr, 0);
  }
  return true;
}

Status XmlNsBinding::ResolveNameInPlace(const XmlNsBinding* chain, XmlPrefixedName* name, bool use_default) noexcept {
  XmlQName parsed;
  parsed.InitWithPrefix(*name);
  if (!ResolveName(chain, &parsed, use_default)) return XML_NAME_UNBOUND;
  // An unchanged pointer needs no copy. Otherwise the name takes its own copy, since the resolved
  // URI may belong to a chain node that is released before the name.
  if (parsed.uri != name->Uri()) RETURN_IF_ERROR(name->SetUri(parsed.uri));
  return XML_NAME_RESOLVED;
}
