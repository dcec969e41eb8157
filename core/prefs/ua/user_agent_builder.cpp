/*
 * Composes the text in three steps: the identity is settled from the argument, the host and the
 * global setting, the other browser's name is looked up for it, and the parts are appended to the
 * caller's buffer. Names and tokens from the preferences are filtered to printable ASCII on the
 * way, whereas language and platform are checked when they are set. With the defaults the own
 * identity reads "Nimbo/9.70 (Windows Mobile; U; en)"; identifying as a browser called "Other"
 * reads "Other/5.0 (compatible; Windows Mobile; U; en) Nimbo 9.70".
 */
#include "core/prefs/ua/user_agent_builder.h"

#include "core/base/strings/cstring8.h"
#include "core/prefs/host/host_name.h"
#include "core/prefs/host/host_pref_group.h"

namespace {

// Appends into a fixed buffer, always keeping it terminated. Outside text
// is taken as printable ASCII only, so nothing can break the header line.
class BoundedText {
 public:
  BoundedText(char* buffer, int32_t size) noexcept : buffer_(buffer), size_(size) {
    if (size_ > 0) buffer_[0] = 0;
  }
  void Put(const char* text) noexcept {
    for (; text && *text; ++text) PutChar(*text);
  }
  void PutOutside(const uni_char* text) noexcept {
    for (; text && *text; ++text)
      if (*text >= 0x20 && *text < 0x7F) PutChar(static_cast<char>(*text));
  }
  int32_t Length() const noexcept { return length_; }

 private:
  void PutChar(char c) noexcept {
    // Keeps one byte for the terminator, so a size of 4 holds three characters; later ones are
    // dropped while the text stays terminated.
    if (length_ + 1 >= size_) return;
    buffer_[length_++] = c;
    buffer_[length_] = 0;
  }

  char* buffer_;
  int32_t size_;
  int32_t length_ = 0;
};

// A space does not count here although PutOutside copies it, so a blank setting is treated as
// missing and leaves no empty token.
bool HasPrintable(const uni_char* text) noexcept {
  for (; text && *text; ++text)
    if (*text > 0x20 && *text < 0x7F) return true;
  return false;
}

// Ignores case and outer spaces. A shorter name stops at its terminator, which matches no letter,
// so nothing past its end is read.
bool IsOwnName(const uni_char* name) noexcept {
  while (*name == u' ') ++name;
  const char* own = UserAgentBuilder::PRODUCT_NAME;
  for (; *own; ++own, ++name)
    if (AsciiToLower16(*name) != static_cast<uni_char>(AsciiToLower(*own))) return false;
  while (*name == u' ') ++name;
  return *name == 0;
}

Status CopySetting(char* slot, size_t size, const char* text) noexcept {
  if (!text || !*text) return STATUS_BAD_FORMAT;
  // Overlong text is refused instead of cut, and the whole text is checked before the copy, so a
  // bad value leaves the old one; a 32-byte slot takes 31 characters.
  size_t length = 0;
  for (; text[length]; ++length)
    if (text[length] < 0x20 || text[length] > 0x7E || length + 1 >= size) return STATUS_BAD_FORMAT;
  StrLCopy(slot, text, size);
  return STATUS_OK;
}

}  // namespace

UserAgentBuilder::UserAgentBuilder(const HostPrefGroup* network, const PrefGroup* script) noexcept
    : network_(network), script_(script) {}

Status UserAgentBuilder::SetLanguage(const char* code) noexcept {
  return CopySetting(language_, sizeof(language_), code);
}

Status UserAgentBuilder::SetPlatform(const char* name) noexcept {
  return CopySetting(platform_, sizeof(platform_), name);
}

int32_t UserAgentBuilder::IdentityForUrl(const PrefHostSource* host) const {
  return IdentityForHost(host ? host->GetHostName() : nullptr);
}

int32_t UserAgentBuilder::IdentityForHost(const uni_char* host) const {
  if (!host || !*host || !network_) return UA_IDENTITY_BY_HOST;
  if ((network_->OverrideState(host) & OVERRIDE_STATE_ACTIVE) == 0) return UA_IDENTITY_BY_HOST;
  int32_t own = network_->GetInt(NETWORK_SPOOF_ID, host, nullptr);
  int32_t global = network_->GetInt(NETWORK_SPOOF_ID, nullptr, nullptr);
  // Equal values need no answer of their own, as ResolveIdentity then falls back to the global one
  // and gets the same number.
  return own != global ? own : UA_IDENTITY_BY_HOST;
}

int32_t UserAgentBuilder::ResolveIdentity(const uni_char* host, int32_t identity) const {
  if (identity != UA_IDENTITY_BY_HOST) return identity;
  identity = IdentityForHost(host);
  if (identity != UA_IDENTITY_BY_HOST) return identity;
  return network_ ? network_->GetInt(NETWORK_SPOOF_ID, nullptr, nullptr) : UA_IDENTITY_NATIVE;
}

const uni_char* UserAgentBuilder::OtherName(int32_t identity) const {
  if (!script_) return nullptr;
  switch (identity) {
    case UA_IDENTITY_AS_FIRST:
    case UA_IDENTITY_MASK_FIRST:
      return script_->StringValue(SCRIPT_FIRST_NAME);
    case UA_IDENTITY_AS_SECOND:
    case UA_IDENTITY_MASK_SECOND:
      return script_->StringValue(SCRIPT_SECOND_NAME);
    default:
      return nullptr;
  }
}

int32_t UserAgentBuilder::Compose(char* buffer, int32_t size, const PrefHostSource* host, int32_t identity) const {
  return ComposeForHost(buffer, size, host ? host->GetHostName() : nullptr, identity);
}

int32_t UserAgentBuilder::ComposeForHost(char* buffer, int32_t size, const uni_char* host, int32_t identity) const {
  if (!buffer || size <= 0) return 0;
  BoundedText text(buffer, size);
  identity = ResolveIdentity(host, identity);
  const uni_char* other = OtherName(identity);
  // Without the other browser's name only the own identity can be told.
  bool as_other = HasPrintable(other) && !IsOwnName(other);
  // Masking needs a usable other name too; without one, or when that name is the browser's own,
  // the text is the native one.
  bool masked = as_other && (identity == UA_IDENTITY_MASK_FIRST || identity == UA_IDENTITY_MASK_SECOND);
  if (as_other) {
    text.PutOutside(other);
    text.Put("/");
    text.Put(COMPATIBLE_VERSION);
    text.Put(" (compatible; ");
  } else {
    text.Put(PRODUCT_NAME);
    text.Put("/");
    text.Put(PRODUCT_VERSION);
    text.Put(" (");
  }
  text.Put(platform_);
  const uni_char* post_platform = network_ ? network_->StringValue(NETWORK_POST_PLATFORM) : nullptr;
  if (HasPrintable(post_platform)) {
    text.Put("; ");
    text.PutOutside(post_platform);
  }
  text.Put("; U; ");
  text.Put(language_);
  text.Put(")");
  if (as_other && !masked) {
    text.Put(" ");
    text.Put(PRODUCT_NAME);
    text.Put(" ");
    text.Put(PRODUCT_VERSION);
  }
  // The order here is the order in the text, after the closing parenthesis.
  const int32_t tokens[] = {NETWORK_PHONE_SOFTWARE, NETWORK_MIDP_PROFILE};
  for (int32_t index : tokens) {
    const uni_char* token = network_ ? network_->StringValue(index) : nullptr;
    if (!HasPrintable(token)) continue;
    text.Put(" ");
    text.PutOutside(token);
  }
  return size < 2 ? 0 : text.Length();
}
