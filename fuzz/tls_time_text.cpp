// Reads arbitrary bytes as a certificate time, in both ASN.1 forms (the
// first byte picks), through the platform's own time formatting: an
// accepted value ends in " GMT", a refused one says so, and nothing is
// written past the text buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/port/port_locale.h"
#include "core/security/tls/tls_time_text.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static PortLocale* locale = [] {
    static Own<PortLocale> made;
    return PortLocale::Create(&made).IsOk() ? made.get() : nullptr;
  }();
  if (locale == nullptr || size == 0) return 0;
  std::string_view value(reinterpret_cast<const char*>(data) + 1, size - 1);
  uni_char out[TLS_TIME_TEXT_SIZE + 1];
  out[TLS_TIME_TEXT_SIZE] = u'#';
  bool accepted = TlsUtcTimeText(out, value, *locale, data[0] & 1);
  Check(out[TLS_TIME_TEXT_SIZE] == u'#');
  std::u16string text(out);
  Check(text.size() < TLS_TIME_TEXT_SIZE);
  if (accepted) {
    Check(text.empty() || (text.size() >= 4 && text.substr(text.size() - 4) == u" GMT"));
  } else {
    Check(text == u"Bad time value");
  }
  return 0;
}
