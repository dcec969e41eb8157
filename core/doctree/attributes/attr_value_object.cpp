#include "core/doctree/attributes/attr_value_object.h"

#include "core/base/strings/text_buffer.h"

AttrValueObject::~AttrValueObject() = default;

Status AttrValueObject::Copy(Own<AttrValueObject>* out) const noexcept {
  *out = MakeOwn<AttrValueObject>();
  return *out ? STATUS_OK : STATUS_NO_MEMORY;
}

Status AttrValueObject::AppendText(TextBuffer* /*buffer*/) const noexcept { return STATUS_OK; }

bool AttrValueObject::Adopt(MarkupDocument* /*document*/) noexcept { return true; }

QualifiedNameValue::~QualifiedNameValue() = default;

Status QualifiedNameValue::Create(const XmlPrefixedName& name,
                                  Own<QualifiedNameValue>* out) noexcept {
  out->reset();
  Own<QualifiedNameValue> value = MakeOwn<QualifiedNameValue>();
  if (!value) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(value->name_.Set(name));
  *out = std::move(value);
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
