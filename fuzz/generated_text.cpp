// Outside text written into a generated page with links made from its
// addresses: the page holds no markup the text did not get from the
// writer, so with every "<a href=\"...\">...</a>" taken out no "<", ">" or
// quote is left, and the text comes back whole with the references read.
#include <cstdint>
#include <string>

#include "core/base/module/core.h"
#include "core/base/time/core_clock.h"
#include "core/url/pages/generated_text.h"
#include "core/url/resource/cache_content.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_service.h"
#include "fuzz/fuzz_support.h"

namespace {

std::string Bytes(const UrlHandle& url) {
  const auto* resource = static_cast<const UrlResource*>(url.Record()->Resource());
  std::string bytes;
  uint8_t chunk[4096];
  for (uint64_t at = 0;;) {
    const size_t n = resource->Content()->CopyAt(at, chunk, sizeof chunk);
    if (n == 0) return bytes;
    bytes.append(reinterpret_cast<const char*>(chunk), n);
    at += n;
  }
}

std::u16string Units(const std::string& bytes) {
  std::u16string text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
  return text;
}

// The text with the links' markup dropped and each reference read back.
std::u16string Unmarked(const std::u16string& page) {
  std::u16string plain;
  for (size_t i = 0; i < page.size();) {
    if (page.compare(i, 9, u"<a href=\"") == 0) {
      const size_t close = page.find(u"\">", i);
      fuzz::Check(close != std::u16string::npos);
      i = close + 2;
      continue;
    }
    if (page.compare(i, 4, u"</a>") == 0) {
      i += 4;
      continue;
    }
    static const struct {
      std::u16string_view reference;
      char16_t c;
    } REFERENCES[] = {{u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}, {u"&#39;", u'\''}};
    bool read = false;
    for (const auto& r : REFERENCES) {
      if (page.compare(i, r.reference.size(), r.reference) != 0) continue;
      plain += r.c;
      i += r.reference.size();
      read = true;
      break;
    }
    if (read) continue;
    fuzz::Check(page[i] != u'<' && page[i] != u'>' && page[i] != u'"' && page[i] != u'\'' && page[i] != u'&');
    plain += page[i++];
  }
  return plain;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ManualClock clock(0, 1.6e12);
  SetCoreClock(&clock);
  fuzz::Check(Core::Create().IsOk());
  {
    UrlService service;
    fuzz::Check(service.Init().IsOk());
    UrlHandle url;
    fuzz::Check(service.MakeUrlNarrow(&url, nullptr, "nimbo:fuzz", true).IsOk());
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
    // Written in two calls, split where the first byte says.
    const size_t split = size ? data[0] % (text.size() + 1) : 0;
    fuzz::Check(AppendGeneratedText(url, GENERATED_ESCAPED_LINKS, std::u16string_view(text).substr(0, split)).IsOk());
    fuzz::Check(AppendGeneratedText(url, GENERATED_ESCAPED_LINKS, std::u16string_view(text).substr(split)).IsOk());
    fuzz::Check(FinishGeneratedData(url).IsOk());
    fuzz::Check(Unmarked(Units(Bytes(url))) == text);
  }
  Core::Delete();
  SetCoreClock(nullptr);
  return 0;
}
