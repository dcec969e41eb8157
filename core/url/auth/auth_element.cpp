#include "core/url/auth/auth_element.h"

#include <cstring>

#include "core/base/encoding/mime_encode.h"
#include "core/base/memory/own.h"
#include "core/base/records/byte_array.h"

namespace {

constexpr char BASIC_PREFIX[] = "Basic ";

uint32_t g_last_auth_id = 0;

// Scratch space whose bytes are zeros again when it goes.
class WipedBuffer {
 public:
  explicit WipedBuffer(size_t size) : bytes_(MakeOwnArray<char>(size)), size_(size) {}
  ~WipedBuffer() {
    if (bytes_) WipeBytes(bytes_.get(), size_);
  }
  char* Get() const noexcept { return bytes_.get(); }

 private:
  Own<char[]> bytes_;
  size_t size_;
};

}  // namespace

void WipeText(ByteString* text) noexcept {
  // The whole buffer: a text that grew and shrank leaves bytes past its end.
  if (char* data = text->Data()) WipeBytes(data, static_cast<size_t>(text->Capacity()));
  text->Free();
}

size_t Base64EncodeText(const uint8_t* bytes, size_t length, char* out) noexcept {
  const size_t at = MimeEncodeBase64(bytes, length, out);
  out[at] = 0;
  return at;
}

Status MakeBasicAuthorization(ByteString* out, std::string_view user, std::string_view password) {
  WipeText(out);
  if (user.empty()) return STATUS_OK;
  const size_t joined = user.size() + 1 + password.size();
  if (joined + 1 > AUTH_SCRATCH_BYTES) return STATUS_OK;
  if ((joined + 3) * 4 / 3 + 1 >= AUTH_SCRATCH_BYTES) return STATUS_OK;
  WipedBuffer plain(AUTH_SCRATCH_BYTES);
  WipedBuffer encoded(AUTH_SCRATCH_BYTES);
  if (!plain.Get() || !encoded.Get()) return STATUS_NO_MEMORY;
  std::memcpy(plain.Get(), user.data(), user.size());
  plain.Get()[user.size()] = ':';
  std::memcpy(plain.Get() + user.size() + 1, password.data(), password.size());
  const size_t n = Base64EncodeText(reinterpret_cast<const uint8_t*>(plain.Get()), joined, encoded.Get());
  const size_t prefix = sizeof BASIC_PREFIX - 1;
  char* text = out->ReserveBuffer(static_cast<int>(prefix + n));
  if (!text) return STATUS_NO_MEMORY;
  std::memcpy(text, BASIC_PREFIX, prefix);
  std::memcpy(text + prefix, encoded.Get(), n + 1);
  return STATUS_OK;
}

AuthElement::AuthElement(uint32_t port, int url_type) noexcept
    : id_(++g_last_auth_id), port_(port), url_type_(url_type) {}

AuthElementLink::~AuthElementLink() {
  if (!ref_) return;
  AuthElementRef* ref = ref_;
  ref_ = nullptr;
  ref->link_ = nullptr;
  ref->target_ = nullptr;
  delete ref;
}

AuthCredentials::~AuthCredentials() {
  while (ListItem* item = links_.First()) {
    item->Unlink();
    delete static_cast<AuthElementLink*>(item);
  }
  WipeText(&user_);
}

Status AuthCredentials::SetNames(std::string_view realm, std::string_view user) {
  RETURN_IF_ERROR(realm_.Set(realm.data(), static_cast<int>(realm.size())));
  WipeText(&user_);
  return user_.Set(user.data(), static_cast<int>(user.size()));
}

Status AuthCredentials::LinkRef(AuthElementRef* ref) {
  if (!ref || ref->link_) return STATUS_ERROR;
  Own<AuthElementLink> made = MakeOwn<AuthElementLink>(ref);
  if (!made) return STATUS_NO_MEMORY;
  AuthElementLink* link = made.release();
  ref->link_ = link;
  // The element carries the newest id.
  TakeId(ref->Id());
  link->AppendTo(&links_);
  return STATUS_OK;
}

void AuthCredentials::UnlinkRef(AuthElementRef* ref) noexcept {
  for (ListItem* item = links_.First(); item; item = item->Next()) {
    auto* link = static_cast<AuthElementLink*>(item);
    if (link->Ref() != ref) continue;
    link->Forget();
    link->Unlink();
    delete link;
    return;
  }
}

Status BasicAuthElement::SetCredentials(std::string_view realm, std::string_view user, std::string_view password) {
  RETURN_IF_ERROR(SetNames(realm, user));
  return SetPassword(password);
}

Status BasicAuthElement::SetPassword(std::string_view password) {
  WipeText(&credential_);
  if ((GetFlags() & ~URL_AUTH_PROXY) == AUTH_FLAG_RAW) {
    return credential_.Set(password.data(), static_cast<int>(password.size()));
  }
  return MakeBasicAuthorization(&credential_, GetUserName(), password);
}

Status BasicAuthElement::MakeCredentialText(ByteString* out) const {
  WipeText(out);
  return credential_.IsEmpty() ? STATUS_OK : out->Set(credential_.CStr(), credential_.Length());
}

AuthElementRef::AuthElementRef(AuthElement* target, uint32_t port, int url_type) noexcept
    : AuthElement(port, url_type) {
  // A reference that cannot register stands for nothing.
  if (target && target->LinkRef(this).IsOk()) target_ = target;
}

AuthElementRef::~AuthElementRef() {
  if (target_) target_->UnlinkRef(this);
}

uint32_t AuthElementRef::GetReferencedId() const noexcept {
  if (!target_) return 0;
  const uint32_t id = target_->GetReferencedId();
  return id ? id : target_->Id();
}

Status AuthElementRef::MakeCredentialText(ByteString* out) const {
  if (target_) return target_->MakeCredentialText(out);
  WipeText(out);
  return STATUS_OK;
}

Status AuthElementRef::MakeRequestCredentialText(ByteString* out, DigestRequest* request) {
  if (target_) return target_->MakeRequestCredentialText(out, request);
  WipeText(out);
  return STATUS_OK;
}

Status AuthElementRef::TakeAuthenticationInfo(const NameValueList& parameters) {
  return target_ ? target_->TakeAuthenticationInfo(parameters) : STATUS_OK;
}

Status AuthElementRef::SetPassword(std::string_view password) {
  return target_ ? target_->SetPassword(password) : STATUS_OK;
}
