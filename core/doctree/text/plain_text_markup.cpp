/*
 * Escapes plain text for generated XML in two passes over the input: the first adds up the exact
 * length, the second writes.
 */
#include "core/doctree/text/plain_text_markup.h"

#include <cstddef>
#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/unicode/uni_char_class.h"

namespace {

const char16_t* ReferenceFor(uni_char c) noexcept {
  switch (c) {
    case u'"': return u"&quot;";
    case u'&': return u"&amp;";
    case u'<': return u"&lt;";
    case u'>': return u"&gt;";
    default: return nullptr;
  }
}

size_t ReferenceLength(const char16_t* reference) noexcept {
  size_t n = 0;
  while (reference[n]) ++n;
  return n;
}

// Form feed and vertical tab are white space too but stay out of the text.
bool KeptAsItself(uni_char c) noexcept {
  return c >= 128 || c == u'\t' || c == u'\n' || c == u'\r' || UniIsPrintableLatin1(c);
}

}  // namespace

uni_char* EscapeTextForXml(const uni_char* text) noexcept {
  if (!text) return nullptr;
  size_t in_length = 0;
  size_t out_length = 0;
  // This pass and the writing one must class characters alike, or the length would not fit what is
  // written.
  for (const uni_char* c = text; *c; ++c, ++in_length) {
    if (const char16_t* reference = ReferenceFor(*c)) {
      out_length += ReferenceLength(reference);
    } else {
      // A backslash and two hexadecimal digits take three units; 0x0B, for one, is written as \0B.
      out_length += KeptAsItself(*c) ? 1 : 3;
    }
  }
  auto* out = static_cast<uni_char*>(CoreAlloc((out_length + 1) * sizeof(uni_char)));
  if (!out) return nullptr;
  // Equal lengths mean nothing was replaced, since any replacement is longer than the one
  // character it stands for, so the text is copied whole.
  if (out_length == in_length) {
    std::memcpy(out, text, (in_length + 1) * sizeof(uni_char));
    return out;
  }
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  uni_char* w = out;
  for (const uni_char* c = text; *c; ++c) {
    if (const char16_t* reference = ReferenceFor(*c)) {
      for (; *reference; ++reference) *w++ = *reference;
    } else if (KeptAsItself(*c)) {
      *w++ = *c;
    } else {
      *w++ = u'\\';
      *w++ = kHex[(*c >> 4) & 0xF];
      *w++ = kHex[*c & 0xF];
    }
  }
  *w = 0;
  return out;
}
