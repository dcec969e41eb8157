/*
 * Makes, copies and writes out the values that attribute slots hold through the AttrValueObject
 * interface. A qualified name and its three texts share a single allocated piece, while DOCTYPE
 * data lives in an XmlDeclInfo member. Both derived Copy methods feed their stored data back into
 * their own class's Create, so a copy takes the same allocation and failure path as a first value.
 * When Create fails its output is null, and Copy passes that null on together with the status.
 */
#include "core/doctree/attributes/attr_value_object.h"

#include <cstring>

#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_cstring.h"
#include "core/doctree/nodes/node_blocks.h"

AttrValueObject::~AttrValueObject() = default;

Status AttrValueObject::Copy(Own<AttrValueObject>* out) const noexcept {
  *out = MakeOwn<AttrValueObject>();
  return *out ? STATUS_OK : STATUS_NO_MEMORY;
}

Status AttrValueObject::AppendText(TextBuffer* /*buffer*/) const noexcept { return STATUS_OK; }

bool AttrValueObject::Adopt(MarkupDocument* /*document*/) noexcept { return true; }

QualifiedNameValue::~QualifiedNameValue() = default;

// The name's texts lie in the same piece as the record, so this one call releases them too.
void QualifiedNameValue::operator delete(void* record) noexcept { NodeBlocks::Free(record); }

Status QualifiedNameValue::Create(const XmlPrefixedName& name,
                                  Own<QualifiedNameValue>* out) noexcept {
  out->reset();
  const uni_char* texts[] = {name.Uri(), name.Prefix(), name.Local()};
  size_t units[3] = {};
  size_t bytes = sizeof(QualifiedNameValue);
  for (int i = 0; i < 3; ++i) {
    if (!texts[i]) continue;
    // An empty text still takes one unit for its terminator, while a null text takes none and
    // stays null in the copy, so the two remain distinct. Texts "u", "p" and "a" need 2 units
    // apiece, 12 bytes behind the record.
    units[i] = UniStrLen(texts[i]) + 1;
    // Keeps the byte total from wrapping, which would yield a piece too small for the copies
    // below.
    if (units[i] > (SIZE_MAX - bytes) / sizeof(uni_char)) return STATUS_NO_MEMORY;
    bytes += units[i] * sizeof(uni_char);
  }
  void* piece = NodeBlocks::Allocate(NodeBlocks::Current(), bytes);
  if (!piece) return STATUS_NO_MEMORY;
  auto* value = ::new (piece) QualifiedNameValue;
  // The texts follow the record; the name points at them without owning.
  auto* at = reinterpret_cast<uni_char*>(value + 1);
  uni_char* copies[3] = {};
  for (int i = 0; i < 3; ++i) {
    if (!texts[i]) continue;
    memcpy(at, texts[i], units[i] * sizeof(uni_char));
    copies[i] = at;
    at += units[i];
  }
  value->name_.SetShallow(copies[0], copies[1], copies[2]);
  out->reset(value);
  return STATUS_OK;
}

Status QualifiedNameValue::Copy(Own<AttrValueObject>* out) const noexcept {
  Own<QualifiedNameValue> copy;
  Status status = Create(name_, &copy);
  *out = std::move(copy);
  return status;
}

Status QualifiedNameValue::AppendText(TextBuffer* buffer) const noexcept {
  const uni_char* prefix = name_.Prefix();
  // An empty prefix counts as no prefix, so the text never starts with a colon.
  if (prefix && *prefix) {
    RETURN_IF_ERROR(buffer->Append(prefix));
    RETURN_IF_ERROR(buffer->AppendChar(u':'));
  }
  const uni_char* local = name_.Local();
  return local ? buffer->Append(local) : STATUS_OK;
}

DoctypeInfoValue::~DoctypeInfoValue() = default;

Status DoctypeInfoValue::Create(const XmlDeclInfo& source, Own<DoctypeInfoValue>* out) noexcept {
  out->reset();
  Own<DoctypeInfoValue> value = MakeOwn<DoctypeInfoValue>();
  if (!value) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(value->info_.SetDoctype(source.Name(), source.PublicId(), source.SystemId(),
                                          source.InternalSubset()));
  if (source.Dtd()) value->info_.SetDtd(source.Dtd());
  *out = std::move(value);
  return STATUS_OK;
}

Status DoctypeInfoValue::Copy(Own<AttrValueObject>* out) const noexcept {
  Own<DoctypeInfoValue> copy;
  Status status = Create(info_, &copy);
  *out = std::move(copy);
  return status;
}

ElementObject::~ElementObject() = default;
