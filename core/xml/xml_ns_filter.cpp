/*
 * Sits between a token producer and the next sink, checks document structure and namespace rules,
 * and passes tokens on with their URIs filled in. Each start tag opens a frame, appends its
 * written name to a shared name buffer and pushes its declarations at its own depth; the end tag
 * is checked against that frame and undoes all three. Within a start tag the order is fixed:
 * defaults from the DTD, declarations, name resolution, then duplicates. Errors are recorded on
 * the scanner, and memory failures are raised and become a result in HandleToken.
 */
#include "core/xml/xml_ns_filter.h"

#include <algorithm>
#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/own.h"
#include "core/base/status/raise.h"
#include "core/base/strings/text_buffer.h"
#include "core/xml/xml_char_classes.h"
#include "core/xml/xml_dtd.h"
#include "core/xml/xml_known_doctypes.h"
#include "core/xml/xml_ns_binding.h"
#include "core/xml/xml_scanner.h"

namespace {

// Above this many attributes duplicates are found through a hash.
constexpr int32_t kLinearAttributes = 16;

// Length 0 is settled before any unit is read, so null texts of length 0 compare equal; two names
// without a URI rely on this.
bool SameUnits(const uni_char* a, int32_t a_length, const uni_char* b, int32_t b_length) {
  if (a_length != b_length) return false;
  if (a_length == 0 || a == b) return true;
  // Names that differ mostly differ at their last unit (a0, a1, ...).
  if (a[a_length - 1] != b[a_length - 1]) return false;
  // The constant 2 is the size of a unit in bytes. Shorter texts are compared in the loop, which
  // leaves out the last unit because it was compared above.
  if (a_length > 16) return std::memcmp(a, b, static_cast<size_t>(a_length) * 2) == 0;
  for (int32_t i = 0; i < a_length - 1; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Whether the name is "xmlns" (most names are told apart by their length).
bool IsXmlnsWord(const uni_char* text, int32_t length) {
  return length == 5 && text[0] == 'x' && text[1] == 'm' && text[2] == 'l' && text[3] == 'n' && text[4] == 's';
}

int32_t Measure(const uni_char* text) {
  int32_t length = 0;
  while (text && text[length]) ++length;
  return length;
}

// Null stays null, while empty text gets a block with just the terminator. Failure raises, so a
// null result means null input; the caller frees the block with CoreFree.
uni_char* Copy(const uni_char* text, int32_t length) {
  if (!text) return nullptr;
  void* block = CoreAlloc(static_cast<size_t>(length + 1) * sizeof(uni_char));
  if (!block) RaiseNoMemory();
  std::memcpy(block, text, static_cast<size_t>(length) * sizeof(uni_char));
  static_cast<uni_char*>(block)[length] = 0;
  return static_cast<uni_char*>(block);
}

// The qualified name's length. Prefix and local part need not stand
// together: a producer's token gives them as texts of their own.
int32_t QualifiedLength(const XmlQName& name) {
  // Whether there is a prefix is decided by its pointer, not its length, and CopyQualified must
  // decide the same way because its buffer is sized from this. For p:item the result is 1 + 1 + 4
  // = 6.
  return name.prefix ? name.prefix_length + 1 + name.local_length : name.local_length;
}

// Writes no terminator; the caller must have room for QualifiedLength units.
void CopyQualified(const XmlQName& name, uni_char* out) {
  if (name.prefix) {
    std::memcpy(out, name.prefix, static_cast<size_t>(name.prefix_length) * sizeof(uni_char));
    out += name.prefix_length;
    *out++ = u':';
  }
  if (name.local_length > 0) std::memcpy(out, name.local, static_cast<size_t>(name.local_length) * sizeof(uni_char));
}

// Whether the text is the name written as prefix:local.
bool SameQualified(const uni_char* text, int32_t length, const XmlQName& name) {
  // With the lengths equal, the text is sure to reach the position where the colon is read.
  if (length != QualifiedLength(name)) return false;
  if (name.prefix) {
    if (!SameUnits(text, name.prefix_length, name.prefix, name.prefix_length) || text[name.prefix_length] != u':') {
      return false;
    }
    text += name.prefix_length + 1;
  }
  return SameUnits(text, name.local_length, name.local, name.local_length);
}

// FNV-1a over the units. The names' own hash gives names that differ only
// in a few digits ("a0" to "a99999") a few thousand values among them, and
// the probing went quadratic on a wide tag.
uint32_t MixUnits(uint32_t hash, const uni_char* text, int32_t length) {
  for (int32_t i = 0; i < length; ++i) {
    // Each unit is mixed as two bytes, low then high: 0x0161 goes in as 0x61, then 0x01.
    hash = (hash ^ (text[i] & 0xFF)) * 16777619u;
    hash = (hash ^ (text[i] >> 8)) * 16777619u;
  }
  return hash;
}

// Prefixes are left out: a:x and b:x are the same attribute when a and b are bound to one URI. The
// comparison therefore means something only after resolution.
bool SameAttributeName(const XmlTokenAttribute& a, const XmlTokenAttribute& b) {
  return SameUnits(a.name.local, a.name.local_length, b.name.local, b.name.local_length) &&
         SameUnits(a.name.uri, a.name.uri_length, b.name.uri, b.name.uri_length);
}

const char kDtdNamespaceWarning[] =
    "Warning: default XML namespace declaration attribute present in external DTD\n"
    "subset but not specified in document.  To ensure compatibility with non-\n"
    "validating XML parsers, XML namespace declarations should be declared in the\n"
    "internal DTD subset or be specified in the element start tag.\n";

}  // namespace

XmlConsoleHook::~XmlConsoleHook() = default;

XmlNsFilter::XmlNsFilter(XmlScanner* scanner, XmlTokenSink* next, bool fragment, XmlNsBinding* bindings) noexcept
    : scanner_(scanner), next_(next), fragment_(fragment), bindings_(XmlNsBinding::Retain(bindings)) {
  // Bindings handed in keep their levels, and elements start one above the innermost. With that at
  // level 2 the first element gets 3, so popping its declarations leaves the given ones in place.
  depth_ = bindings ? bindings->Level() + 1 : 0;
}

XmlNsFilter::~XmlNsFilter() { Destroy(); }

// Open frames go first, because FreeFrame only moves them to the free list that the second loop
// deletes. Pointers are reset on the way, so a second call, such as the destructor's, finds
// nothing left to free.
void XmlNsFilter::Destroy() noexcept {
  while (innermost_) {
    Frame* frame = innermost_;
    innermost_ = frame->enclosing;
    FreeFrame(frame);
  }
  while (free_frames_) {
    Own<Frame> frame(free_frames_);
    free_frames_ = frame->next_free;
  }
  XmlNsBinding::Release(bindings_);
  bindings_ = nullptr;
  CoreFree(names_);
  names_ = nullptr;
  names_length_ = names_capacity_ = 0;
  CoreFree(hash_slots_);
  hash_slots_ = nullptr;
  hash_capacity_ = 0;
}

// Frees the nodes but keeps the frame for the next start tag, so the number of frames follows the
// deepest nesting and not the number of elements.
void XmlNsFilter::FreeFrame(Frame* frame) noexcept {
  while (frame->nodes) {
    NamespaceNode* node = frame->nodes;
    frame->nodes = node->next;
    CoreFree(node->prefix);
    CoreFree(node->uri);
    Own<NamespaceNode> drop(node);
  }
  frame->next_free = free_frames_;
  free_frames_ = frame;
}

// Without a next sink, tokens are still checked and then count as accepted.
XmlTokenSink::Result XmlNsFilter::Pass(XmlToken* token) {
  return next_ ? next_->HandleToken(token) : XmlTokenSink::RESULT_CONTINUE;
}

XmlTokenSink::Result XmlNsFilter::Error(int32_t code, XmlToken* token, int32_t attribute, int32_t related) {
  XmlRange range;
  // A negative attribute index puts the error on the whole token. A range the token cannot give is
  // reported as null.
  bool known = attribute >= 0 ? token->GetAttributeRange(&range, attribute) : token->GetRange(&range);
  XmlRange related_range;
  bool has_related = related >= 0 && token->GetAttributeRange(&related_range, related);
  scanner_->SetErrorRange(code, known ? &range : nullptr, has_related ? &related_range : nullptr);
  return XmlTokenSink::RESULT_ERROR;
}

XmlTokenSink::Result XmlNsFilter::HandleToken(XmlToken* token) {
  XmlTokenSink::Result result = XmlTokenSink::RESULT_CONTINUE;
  // A return inside the lambda leaves only the lambda, so the answer travels in result; status
  // tells whether something was raised on the way.
  Status status = RecoveryFrame::Run([&] {
    switch (token->Kind()) {
      case XML_TOKEN_XML_DECL:
        // The declaration must come before everything else, including white space, which is why
        // skipped white space is remembered below.
        if (seen_xml_declaration_ || seen_doctype_ || seen_other_ || seen_whitespace_ || seen_document_element_) {
          result = Error(65, token);
          return;
        }
        seen_xml_declaration_ = true;
        result = Pass(token);
        return;
      case XML_TOKEN_PI:
        for (int32_t i = 1; i < token->AttributeCount(); ++i) {
          for (int32_t j = 0; j < i; ++j) {
            // Compared by prefix and local part as written, since no namespaces are resolved for a
            // processing instruction.
            if (token->Attribute(i)->name.EqualsLocalAndPrefix(token->Attribute(j)->name)) {
              result = Error(60, token, i, j);
              return;
            }
          }
        }
        seen_other_ = true;
        result = Pass(token);
        return;
      case XML_TOKEN_COMMENT:
        seen_other_ = true;
        result = Pass(token);
        return;
      case XML_TOKEN_CDATA:
        result = !innermost_ && !fragment_ ? Error(44, token) : Pass(token);
        return;
      case XML_TOKEN_DOCTYPE:
        if (seen_doctype_ || seen_document_element_) {
          result = Error(67, token);
          return;
        }
        seen_doctype_ = true;
        result = Pass(token);
        return;
      case XML_TOKEN_START_TAG:
        result = StartTag(token);
        return;
      case XML_TOKEN_EMPTY_TAG:
        result = StartTag(token);
        // A suspending sink has still taken the start tag, so the frame must be closed now. The
        // suspension is returned unless closing gives something other than continue.
        if (result == XmlTokenSink::RESULT_CONTINUE || result == XmlTokenSink::RESULT_SUSPEND) {
          XmlTokenSink::Result ended = EndTag(token, true);
          if (ended != XmlTokenSink::RESULT_CONTINUE) result = ended;
        }
        return;
      case XML_TOKEN_END_TAG:
        result = EndTag(token, false);
        return;
      case XML_TOKEN_TEXT:
        if (innermost_ || fragment_) {
          result = Pass(token);
        } else if (token->IsWhitespace()) {
          // White space outside the document element is dropped and not passed on.
          seen_whitespace_ = true;
        } else {
          result = Error(43, token);
        }
        return;
      case XML_TOKEN_END:
        if (innermost_) {
          result = Error(40, token);
        } else if (!seen_document_element_ && !fragment_) {
          result = Error(64, token);
        } else {
          result = Pass(token);
        }
        return;
      default:
        result = Pass(token);
    }
  });
  // Frames that StartTag had already linked when something was raised stay in the members until
  // Destroy frees them.
  if (status == STATUS_NO_MEMORY) return XmlTokenSink::RESULT_NO_MEMORY;
  if (status != STATUS_OK) return XmlTokenSink::RESULT_ERROR;
  return result;
}

// An origin of 1 marks a declaration that came from a default, 0 one written on the tag.
void XmlNsFilter::AddNode(Frame* frame, int32_t origin, const uni_char* prefix, int32_t prefix_length,
                          const uni_char* uri) {
  Own<NamespaceNode> node = MakeOwn<NamespaceNode>();
  if (!node) RaiseNoMemory();
  *node = NamespaceNode{origin, false, nullptr, prefix_length, nullptr, nullptr};
  // The two strings are raw pointers that FreeFrame normally frees. If the second copy raises,
  // this frees the first.
  auto free_parts = OnRaise([&] {
    CoreFree(node->prefix);
    CoreFree(node->uri);
  });
  node->prefix = Copy(prefix, prefix_length);
  node->uri = Copy(uri, Measure(uri));
  free_parts.Pop();
  node->next = frame->nodes;
  frame->nodes = node.release();
  // Stays set from here on; until then, tags skip the node searches altogether.
  if (origin == 1) any_dtd_node_ = true;
}

// Searches from the innermost frame outwards, so the nearest declaration wins. A null prefix
// matches only default declarations, and *holder is set only when a node is found.
XmlNsFilter::NamespaceNode* XmlNsFilter::FindNode(const uni_char* prefix, int32_t prefix_length,
                                                  Frame** holder) const noexcept {
  for (Frame* frame = innermost_; frame; frame = frame->enclosing) {
    for (NamespaceNode* node = frame->nodes; node; node = node->next) {
      bool same = prefix ? node->prefix && SameUnits(node->prefix, node->prefix_length, prefix, prefix_length)
                         : node->prefix == nullptr;
      if (!same) continue;
      *holder = frame;
      return node;
    }
  }
  return nullptr;
}

void XmlNsFilter::AddDefault(XmlToken* token, Frame* frame, const XmlQName& name, const uni_char* value,
                             int32_t value_length, bool namespace_candidate) {
  // An attribute already on the tag wins over its default. This also lets defaults from the DTD
  // win over the implied ones, which are added later.
  if (token->FindAttribute(name)) return;
  XmlTokenAttribute* entry = token->AddAttribute();
  entry->name = name;
  entry->value = value ? value : u"";
  entry->value_length = value ? value_length : 0;
  if (!namespace_candidate) return;
  bool prefixed = entry->name.prefix && IsXmlnsWord(entry->name.prefix, entry->name.prefix_length);
  bool is_default = !entry->name.prefix && IsXmlnsWord(entry->name.local, entry->name.local_length);
  if (!prefixed && !is_default) return;
  const uni_char* prefix = prefixed ? entry->name.local : nullptr;
  int32_t prefix_length = prefixed ? entry->name.local_length : 0;
  // The tag's own declarations are not bound yet, so this looks at the enclosing scope. A default
  // that repeats a binding already in force there changes nothing and gets no node.
  const uni_char* bound = XmlNsBinding::FindUri(bindings_, prefix, prefix_length);
  if (bound && SameUnits(bound, Measure(bound), entry->value, entry->value_length)) return;
  // AddNode measures the URI up to a terminator, while the value comes with a length, hence this
  // terminated copy in between.
  uni_char* uri = Copy(entry->value, entry->value_length);
  auto drop = OnRaise([uri] { CoreFree(uri); });
  AddNode(frame, 1, prefix, prefix_length, uri);
  CoreFree(uri);
}

bool XmlNsFilter::AddDefaults(XmlToken* token, Frame* frame) {
  XmlDtd* dtd = scanner_->GetDtd();
  if (!dtd) return true;
  // Declarations name elements by their qualified names, as the frame holds it.
  const uni_char* name = FrameName(frame);
  XmlElementDecl* element = nullptr;
  if (!token->GetElementDecl(dtd, &element)) element = dtd->FindElementDecl(name, frame->name_length);
  if (element) {
    // Each default's name is compared with the tag's attributes: their
    // fetches overlap rather than follow one another.
    for (int32_t i = 0; i < element->DefaultCount(); ++i)
      __builtin_prefetch(element->Default(i).name.local);
    for (int32_t i = 0; i < element->DefaultCount(); ++i) {
      const XmlAttributeDefault& declared = element->Default(i);
      // The name was split at an inner colon, so any colon left is a second
      // one or stands at an end.
      const uni_char* local_end = declared.name.local + declared.name.local_length;
      // A declared xmlns:a:b is split into xmlns and a:b, and the colon left in the local part
      // makes the whole tag fail.
      if (std::find(declared.name.local, local_end, u':') != local_end) return false;
      AddDefault(token, frame, declared.name, declared.value, declared.value_length, declared.external);
    }
  }
  if (!dtd->PublicId() && !dtd->SystemId()) return true;
  // The result serves as an upper bound on the implied attributes to ask for; the loop ends sooner
  // when one is not available.
  int32_t implied = XmlDoctypeRootKind(dtd->PublicId(), dtd->SystemId(), name, frame->name_length);
  for (int32_t i = 0; i < implied; ++i) {
    const uni_char* attribute = nullptr;
    const uni_char* value = nullptr;
    int32_t fixed = 0;
    if (!XmlDoctypeImpliedNamespace(dtd->PublicId(), dtd->SystemId(), i, &attribute, &value, &fixed)) break;
    XmlQName implied_name;
    implied_name.SetFromQualifiedName(attribute, Measure(attribute));
    AddDefault(token, frame, implied_name, value, Measure(value), true);
  }
  return true;
}

void XmlNsFilter::WarnIfDefaulted(const uni_char* prefix, int32_t prefix_length) {
  if (!any_dtd_node_) return;
  Frame* holder = nullptr;
  NamespaceNode* node = FindNode(prefix, prefix_length, &holder);
  // Silent when the nearest declaration was written in the document, and at most once for each
  // defaulted one, however many names use it.
  if (!node || node->origin != 1 || node->warned) return;
  node->warned = true;
  if (!console_) return;
  TextBuffer text;
  auto free_text = OnRaise([&] { text.Free(); });
  text.AppendNarrowOrRaise(kDtdNamespaceWarning);
  text.AppendNarrowOrRaise("\n  Element name: ");
  // Names the element that received the default, which may lie far outside the one being handled.
  text.AppendOrRaise(FrameName(holder), holder->name_length);
  text.AppendNarrowOrRaise("\n  Attribute: xmlns");
  if (node->prefix) {
    text.AppendNarrowOrRaise(":");
    text.AppendOrRaise(node->prefix, node->prefix_length);
  }
  text.AppendNarrowOrRaise("=\"");
  text.AppendOrRaise(node->uri ? node->uri : u"");
  text.AppendNarrowOrRaise("\"");
  console_->PostMessage(WARNING_LEVEL, text.CStr(), holder->range);
  text.Free();
}

XmlTokenSink::Result XmlNsFilter::StartTag(XmlToken* token) {
  // The flag is set once a start tag has passed its checks, so with no frame open this is a second
  // document element.
  if (!innermost_ && seen_document_element_ && !fragment_) return Error(41, token);
  XmlQName& name = token->Name();
  int32_t name_length = QualifiedLength(name);
  // Capacity starts at 256 and doubles: 250 units in use and a name of 10 lead to 512. Growing may
  // move the buffer, so frames keep offsets into it and not pointers.
  if (names_length_ + name_length > names_capacity_) {
    int32_t capacity = names_capacity_ ? names_capacity_ : 256;
    while (capacity < names_length_ + name_length) capacity *= 2;
    void* grown = CoreRealloc(names_, static_cast<size_t>(capacity) * sizeof(uni_char));
    if (!grown) RaiseNoMemory();
    names_ = static_cast<uni_char*>(grown);
    names_capacity_ = capacity;
  }
  Frame* frame = free_frames_;
  if (frame) {
    free_frames_ = frame->next_free;
  } else {
    Own<Frame> made = MakeOwn<Frame>();
    if (!made) RaiseNoMemory();
    frame = made.release();
  }
  *frame = Frame{innermost_, nullptr, scanner_->CurrentEntity(), names_length_, name_length, nullptr, 0, XmlRange(),
                 nullptr};
  // Must follow the frame's setup, which took the old names_length_ as the name's start; EndTag
  // cuts the buffer back to that point.
  CopyQualified(name, names_ + names_length_);
  names_length_ += name_length;
  token->GetRange(&frame->range);
  innermost_ = frame;
  // The level is the depth before the increment, and EndTag pops with the depth after its
  // decrement. An element opened at depth 2 declares at level 2, and its end tag brings 3 back to
  // 2 and pops 2.
  int32_t level = depth_++;

  // Defaults are added before the loop below so that a defaulted xmlns attribute is bound just
  // like a written one.
  if (!AddDefaults(token, frame)) return Error(73, token);

  for (int32_t i = 0; i < token->AttributeCount(); ++i) {
    XmlTokenAttribute* attribute = token->Attribute(i);
    bool prefixed = attribute->name.prefix && IsXmlnsWord(attribute->name.prefix, attribute->name.prefix_length);
    bool local_xmlns = IsXmlnsWord(attribute->name.local, attribute->name.local_length);
    bool is_default = !attribute->name.prefix && local_xmlns;
    // Most attributes declare nothing; the binding would only say so again.
    if (!prefixed && !is_default && (attribute->name.prefix_length > 0 || !local_xmlns)) continue;
    Status status = XmlNsBinding::ProcessAttribute(&bindings_, attribute->name, attribute->value,
                                                   attribute->value_length, level);
    if (status == STATUS_NO_MEMORY) RaiseNoMemory();
    if (status != STATUS_OK) return Error(70, token, i);
    if (!any_dtd_node_ || (!prefixed && !is_default) || !(attribute->flags & XmlTokenAttribute::FLAG_SPECIFIED)) {
      continue;
    }
    const uni_char* prefix = prefixed ? attribute->name.local : nullptr;
    int32_t prefix_length = prefixed ? attribute->name.local_length : 0;
    Frame* holder = nullptr;
    NamespaceNode* node = FindNode(prefix, prefix_length, &holder);
    // A written declaration that replaces a defaulted one from further out gets a node of its own,
    // or WarnIfDefaulted would still find the outer one. Its URI stays null because only a node of
    // origin 1 has its URI read.
    if (node && holder != frame && node->origin == 1) AddNode(frame, 0, prefix, prefix_length, nullptr);
  }

  // Waits until every declaration is bound, because a tag such as a:b may declare the prefix a
  // itself.
  if (!XmlNsBinding::ResolveName(bindings_, &name, true)) return Error(71, token);
  // ResolveName accepts the prefix xmlns, so elements that use it have to be refused separately.
  if (name.prefix && IsXmlnsWord(name.prefix, name.prefix_length)) return Error(74, token);
  // Borrowed from the binding chain or a constant. EndTag pops this level only after the end tag
  // has been passed on, so the pointer holds until then.
  frame->uri = name.uri;
  frame->uri_length = name.uri_length;
  WarnIfDefaulted(name.prefix, name.prefix ? name.prefix_length : 0);

  for (int32_t i = 0; i < token->AttributeCount(); ++i) {
    XmlTokenAttribute* attribute = token->Attribute(i);
    // An attribute without a prefix takes no default namespace.
    if (!attribute->name.prefix && !IsXmlnsWord(attribute->name.local, attribute->name.local_length)) {
      attribute->name.SetUri(nullptr, 0);
    } else if (!XmlNsBinding::ResolveName(bindings_, &attribute->name, false)) {
      return Error(71, token, i);
    }
    if (attribute->name.prefix) WarnIfDefaulted(attribute->name.prefix, attribute->name.prefix_length);
    // Only a two-unit local name can be an ID ("id").
    if (attribute->name.local_length == 2 && !(attribute->flags & XmlTokenAttribute::FLAG_ID) &&
        XmlQName::IsIdAttribute(attribute->name, name)) {
      attribute->flags |= XmlTokenAttribute::FLAG_ID;
    }
  }
  // Needs the URIs filled in by the loop above, as two different prefixes may give the same name.
  XmlTokenSink::Result duplicates = CheckDuplicates(token);
  if (duplicates != XmlTokenSink::RESULT_CONTINUE) return duplicates;
  seen_document_element_ = true;
  return Pass(token);
}

XmlTokenSink::Result XmlNsFilter::CheckDuplicates(XmlToken* token) {
  int32_t count = token->AttributeCount();
  // At the limit of 16 attributes this is at most 120 comparisons.
  if (count <= kLinearAttributes) {
    for (int32_t i = 1; i < count; ++i) {
      for (int32_t j = 0; j < i; ++j) {
        if (SameAttributeName(*token->Attribute(i), *token->Attribute(j))) return Error(59, token, i, j);
      }
    }
    return XmlTokenSink::RESULT_CONTINUE;
  }
  // At least two slots for each attribute, a power of two with bits as its logarithm: 33
  // attributes need 66, so 128 slots and 7 bits. With half the slots free, probing is sure to end.
  int32_t capacity = 64;
  int32_t bits = 6;
  while (capacity < count * 2) {
    capacity *= 2;
    ++bits;
  }
  if (capacity > hash_capacity_) {
    void* grown = CoreRealloc(hash_slots_, static_cast<size_t>(capacity) * sizeof(int32_t));
    if (!grown) RaiseNoMemory();
    hash_slots_ = static_cast<int32_t*>(grown);
    hash_capacity_ = capacity;
  }
  // The block is kept between tags and may be larger than needed now; only the part used this time
  // is cleared.
  for (int32_t i = 0; i < capacity; ++i) hash_slots_[i] = -1;
  uint32_t mask = static_cast<uint32_t>(capacity - 1);
  for (int32_t i = 0; i < count; ++i) {
    const XmlTokenAttribute& attribute = *token->Attribute(i);
    uint32_t hash = MixUnits(MixUnits(2166136261u, attribute.name.local, attribute.name.local_length),
                             attribute.name.uri, attribute.name.uri_length);
    // Takes the top bits of the product as the slot. With 64 slots the shift is 26, which leaves 0
    // to 63.
    uint32_t slot = (hash * 2654435761u) >> (32 - bits);
    while (hash_slots_[slot] >= 0) {
      if (SameAttributeName(attribute, *token->Attribute(hash_slots_[slot]))) {
        // The error is placed on the later attribute, with the earlier one as the related range.
        return Error(59, token, i, hash_slots_[slot]);
      }
      slot = (slot + 1) & mask;
    }
    hash_slots_[slot] = i;
  }
  return XmlTokenSink::RESULT_CONTINUE;
}

XmlTokenSink::Result XmlNsFilter::EndTag(XmlToken* token, bool empty) {
  Frame* frame = innermost_;
  if (!frame) return Error(42, token);
  if (!empty) {
    const XmlQName& name = token->Name();
    // Compared as written, prefix included: b:x does not close a:x even if both prefixes have the
    // same URI.
    if (!SameQualified(FrameName(frame), frame->name_length, name)) {
      XmlRange range;
      bool known = token->GetRange(&range);
      // The related range shows the start tag that is still open.
      scanner_->SetErrorRange(47, known ? &range : nullptr, &frame->range);
      return XmlTokenSink::RESULT_ERROR;
    }
    // An element must end in the entity it began in, even when the names match.
    if (frame->entity != scanner_->CurrentEntity()) return Error(53, token);
    token->Name().SetUri(frame->uri, frame->uri_length);
  }
  // An empty tag has already gone to the sink through StartTag and is not sent twice. A real end
  // tag is passed on before anything is undone, while the element's bindings are still in force.
  XmlTokenSink::Result result = empty ? XmlTokenSink::RESULT_CONTINUE : Pass(token);
  innermost_ = frame->enclosing;
  names_length_ = frame->name_at;
  FreeFrame(frame);
  --depth_;
  // Reached whatever the sink answered, so frames, names and bindings stay in step.
  XmlNsBinding::PopLevel(&bindings_, depth_);
  return result;
}
