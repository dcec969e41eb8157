// WML variable substitution: each input byte picks a piece of text (dollar
// signs, the reference forms with each conversion, names, parentheses,
// colons, percent signs, letters), the first byte the piece where the text
// is cut in two chunks, and the second the caller's default. The context's
// output equals a reference substitution written here from the rules; when
// the first chunk ends in a dollar sign that starts a reference, the two
// chunks give what the whole text gives; the output stays in its buffer.
#include <cctype>
#include <cstdint>
#include <string>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/doctree/wml/wml_context.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Check;

const char16_t* const PIECES[] = {
    u"$",     u"$$",   u"$(a)",   u"$(b:e)", u"$(c:u)", u"$(a:n)",   u"$a",
    u"$b",    u"$ab",  u"x",      u" ",      u"%4",     u"(",        u")",
    u":",     u"1",    u"\u00e9", u"$(",     u"$(a",    u"$(b:ESC)", u"$(c:unesc)",
    u"$(a:)", u"$(x)", u"_",      u"$_",     u"$1",     u"$(1)",     u"$(ab:noesc)"};
constexpr size_t PIECE_COUNT = sizeof(PIECES) / sizeof(PIECES[0]);

struct Variable {
  const char16_t* name;
  const char16_t* value;
};
const Variable VARIABLES[] = {
    {u"a", u"x y"}, {u"b", u"\u00e9%41~"}, {u"c", u"%2f%zz%"}, {u"ab", u"$a"}, {u"_", u"()"}};

const char16_t* Lookup(const std::u16string& name) {
  for (const Variable& variable : VARIABLES)
    if (name == variable.name) return variable.value;
  return nullptr;
}

bool Letter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'\u00e9';
}

std::u16string Escape(const std::u16string& value) {
  std::u16string out;
  static const char HEX[] = "0123456789ABCDEF";
  for (char16_t c : value) {
    // The values hold ASCII and one two-byte letter.
    std::string bytes =
        c == u'\u00e9' ? std::string("\xC3\xA9") : std::string(1, static_cast<char>(c));
    for (unsigned char byte : bytes) {
      const bool stays =
          (byte < 128 && std::isalnum(byte)) ||
          std::string("!'()*-._~").find(static_cast<char>(byte)) != std::string::npos;
      if (stays) {
        out += static_cast<char16_t>(byte);
      } else {
        out += u'%';
        out += static_cast<char16_t>(HEX[byte >> 4]);
        out += static_cast<char16_t>(HEX[byte & 15]);
      }
    }
  }
  return out;
}

int Hex(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return 0;
}

std::u16string Unescape(const std::u16string& value) {
  std::u16string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == u'%' && i + 2 < value.size()) {
      out += static_cast<char16_t>(Hex(value[i + 1]) * 16 + Hex(value[i + 2]));
      i += 2;
    } else {
      out += value[i];
    }
  }
  return out;
}

bool Leads(const std::u16string& word, const std::u16string& keyword) {
  if (word.empty() || word.size() > keyword.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    char16_t c = word[i];
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    if (c != keyword[i]) return false;
  }
  return true;
}

// *pending: the text ends in a dollar sign that starts a reference.
std::u16string Reference(const std::u16string& text, bool escape, bool* pending) {
  *pending = false;
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != u'$') {
      out += text[i++];
      continue;
    }
    ++i;
    if (i == text.size()) {
      *pending = true;
      break;
    }
    if (text[i] == u'$') {
      out += u'$';
      ++i;
      continue;
    }
    size_t at = text[i] == u'(' ? i + 1 : i;
    const bool parenthesised = at != i;
    std::u16string name;
    if (at < text.size() && (Letter(text[at]) || text[at] == u'_')) {
      while (at < text.size() &&
             (Letter(text[at]) || text[at] == u'_' || (text[at] >= u'0' && text[at] <= u'9')))
        name += text[at++];
    }
    if (name.empty()) {
      i = at;
      continue;
    }
    int conversion = escape ? 1 : 0;
    if (parenthesised) {
      if (at < text.size() && text[at] == u':') {
        std::u16string word;
        for (++at; at < text.size() && ((text[at] >= u'a' && text[at] <= u'z') ||
                                        (text[at] >= u'A' && text[at] <= u'Z'));)
          word += text[at++];
        if (!word.empty()) conversion = Leads(word, u"ESCAPE") ? 1 : Leads(word, u"UNESC") ? 2 : 0;
      }
      if (at < text.size() && text[at] == u')') ++at;
    }
    if (const char16_t* value = Lookup(name))
      out += conversion == 1   ? Escape(value)
             : conversion == 2 ? Unescape(value)
                               : std::u16string(value);
    i = at;
  }
  return out;
}

std::u16string Run(WmlContext* context, const std::u16string& text, bool escape) {
  const uni_char* out = nullptr;
  const int32_t length = context->SubstituteVariables(
      text.data(), static_cast<int32_t>(text.size()), escape, nullptr, &out);
  Check(out != nullptr && length >= 0);
  return std::u16string(out, static_cast<size_t>(length));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static ManualClock clock(0, 1.6e12);
  SetCoreClock(&clock);
  Check(Core::Create().IsOk());
  Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
  {
    const bool escape = data[1] & 1;
    const size_t count = size - 2;
    const size_t cut = data[0] % count;
    std::u16string first;
    std::u16string second;
    for (size_t i = 0; i < count; ++i)
      (i < cut ? first : second) += PIECES[data[2 + i] % PIECE_COUNT];
    WmlContext whole;
    WmlContext in_two;
    for (const Variable& variable : VARIABLES) {
      Check(whole.SetVariable(variable.name, variable.value) != nullptr);
      Check(in_two.SetVariable(variable.name, variable.value) != nullptr);
    }
    const std::u16string text = first + second;
    bool pending = false;
    const std::u16string expected = Reference(text, escape, &pending);
    Check(Run(&whole, text, escape) == expected);
    // Cut after a dollar sign that starts a reference, the second chunk
    // goes on with it.
    bool first_pending = false;
    Reference(first, escape, &first_pending);
    if (first_pending) {
      // In turn: the second chunk goes on from the first.
      std::u16string got = Run(&in_two, first, escape);
      got += Run(&in_two, second, escape);
      Check(got == expected);
    }
  }
  g_core.DestroyModules();
  Core::Delete();
  SetCoreClock(nullptr);
  return 0;
}
