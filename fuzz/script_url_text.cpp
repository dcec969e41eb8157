// javascript: URL texts of any bytes decoded with three charsets (Latin-1,
// UTF-8 and UTF-16). No read past the text (the bytes are handed over in a
// buffer of their exact size); the result is what the charset makes of the
// text with each "%" and two hexadecimal digits replaced by the byte they
// give and everything else kept, a "%" among the last two bytes included;
// a failure leaves the result as it was.
#include "core/pages/script/script_url_text.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/encodings/charsets/charset_module.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Check;

int Hex(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void Run(const uint8_t* data, size_t size) {
  // An exact copy, so a read past the end is a sanitizer report.
  std::unique_ptr<char[]> text(new char[size]);
  std::memcpy(text.get(), data, size);
  const std::string_view view(text.get(), size);

  std::string expected;
  for (size_t at = 0; at < size; ++at) {
    const uint8_t c = data[at];
    if (c == '%' && at + 2 < size && Hex(data[at + 1]) >= 0 && Hex(data[at + 2]) >= 0) {
      expected += static_cast<char>(Hex(data[at + 1]) * 16 + Hex(data[at + 2]));
      at += 2;
    } else {
      expected += static_cast<char>(c);
    }
  }
  // The same decoder over the bytes the escapes give.
  UniString latin, reference;
  Check(DecodeScriptUrlText(view, &latin, "iso-8859-1").IsOk());
  Check(reference
            .SetDecodedByCharset("iso-8859-1", expected.data(), static_cast<int>(expected.size()))
            .IsOk());
  Check(latin.Length() == reference.Length() && latin.Compare(reference.CStr()) == 0);

  for (const char* charset : {"utf-8", "utf-16"}) {
    UniString decoded;
    const Status status = DecodeScriptUrlText(view, &decoded, charset);
    // A failure leaves the result as it was.
    if (status.IsError()) Check(decoded.IsEmpty());
    Check(decoded.Length() <= static_cast<int>(size));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ManualClock clock(0, 1.6e12);
  SetCoreClock(&clock);
  Check(Core::Create().IsOk());
  {
    CharsetModule charsets;
    Check(g_core.InstallModule(CharsetModule::SLOT, &charsets).IsOk());
    Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
    Run(data, size);
    g_core.DestroyModules();
  }
  Core::Delete();
  SetCoreClock(nullptr);
  return 0;
}
