// Plain text into markup: each input byte picks a piece of text (URLs of
// link and other schemes, the wrapped form, quote marks, flowed breaks,
// characters markup escapes, punctuation, Latin-1 letters), the first byte
// the flags. The 8-bit form gives the 16-bit one's output; with the tags
// taken out and the references read back the output holds the input's
// text, but for the line breaks and quote marks a link moves after itself;
// without links it is the input exactly; every link is of a link scheme.
#include "core/url/pages/text_to_html.h"

#include <cstdint>
#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Check;

const char* const PIECES[] = {"http://a.example/x",
                              "https://b.example/(p)",
                              "ftp://f.example/",
                              "mailto:me@a.example",
                              "news:group",
                              "javascript:go()",
                              "file:///etc",
                              "note:",
                              "http:",
                              "<URL:",
                              "URL:",
                              ">",
                              "> ",
                              " \n",
                              "\n",
                              "\r\n",
                              " ",
                              "<",
                              "&",
                              "\"",
                              ".",
                              ",",
                              "?",
                              "!",
                              "(",
                              ")",
                              ":",
                              "x",
                              "\xE9",
                              "\xA0",
                              "/",
                              "%",
                              "\t"};
constexpr size_t PIECE_COUNT = sizeof(PIECES) / sizeof(PIECES[0]);

// The text of the markup: tags out, the four references read back.
std::u16string TextOf(const std::u16string& html) {
  std::u16string text;
  for (size_t i = 0; i < html.size(); ++i) {
    if (html[i] == u'<') {
      const size_t end = html.find(u'>', i);
      Check(end != std::u16string::npos);
      i = end;
      continue;
    }
    if (html[i] == u'&') {
      static const struct {
        const char16_t* reference;
        char16_t c;
      } REFERENCES[] = {{u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&amp;", u'&'}, {u"&quot;", u'"'}};
      bool known = false;
      for (const auto& r : REFERENCES) {
        const std::u16string_view reference(r.reference);
        if (html.compare(i, reference.size(), reference) != 0) continue;
        text += r.c;
        i += reference.size() - 1;
        known = true;
        break;
      }
      Check(known);
      continue;
    }
    text += html[i];
  }
  return text;
}

std::u16string Without(const std::u16string& text, std::u16string_view moved) {
  std::u16string out;
  for (char16_t c : text)
    if (moved.find(c) == std::u16string_view::npos) out += c;
  return out;
}

void CheckLinkSchemes(const std::u16string& html) {
  static const char16_t* const SCHEMES[] = {u"http:",   u"https:", u"ftp:",
                                            u"mailto:", u"news:",  u"nntp:"};
  for (size_t at = html.find(u"href=\""); at != std::u16string::npos;
       at = html.find(u"href=\"", at + 1)) {
    const size_t start = at + 6;
    bool known = false;
    for (const char16_t* scheme : SCHEMES) {
      std::u16string lower;
      const std::u16string_view s(scheme);
      for (size_t k = 0; k < s.size() && start + k < html.size(); ++k) {
        const char16_t c = html[start + k];
        lower += c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
      }
      known = known || lower == s;
    }
    Check(known);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static ManualClock clock(0, 1.6e12);
  SetCoreClock(&clock);
  Check(Core::Create().IsOk());
  Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
  {
    const bool no_links = data[0] & 1;
    const bool prefixed = data[0] & 2;
    const bool flowed = data[0] & 4;
    std::string text;
    for (size_t i = 1; i < size; ++i) text += PIECES[data[i] % PIECE_COUNT];
    std::u16string wide;
    for (unsigned char c : text) wide += static_cast<char16_t>(c);

    const int32_t length = static_cast<int32_t>(text.size());
    uni_char* sixteen = ConvertTextToHtml(wide.data(), length, no_links, prefixed, flowed);
    char* eight = ConvertTextToHtml8(text.data(), length, no_links, prefixed, flowed);
    Check(sixteen && eight);
    const std::u16string html(sixteen);
    std::u16string eight_wide;
    for (const char* c = eight; *c; ++c)
      eight_wide += static_cast<char16_t>(static_cast<unsigned char>(*c));
    CoreFree(sixteen);
    CoreFree(eight);
    Check(eight_wide == html);

    const std::u16string back = TextOf(html);
    if (no_links) {
      Check(back == wide);
      Check(html.find(u"href") == std::u16string::npos);
    } else {
      Check(Without(back, u" \r\n>") == Without(wide, u" \r\n>"));
      CheckLinkSchemes(html);
    }
  }
  g_core.DestroyModules();
  Core::Delete();
  SetCoreClock(nullptr);
  return 0;
}
