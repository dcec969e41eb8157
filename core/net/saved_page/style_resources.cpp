/*
 * Copies a style source to an output string and puts escaped local names where its URL texts
 * stood. RewriteStyleSource takes the resources from ForEachStyleResource, asks StyleLocalNames
 * for each name and appends, so anything already in the output stays in front.
 */
#include "core/net/saved_page/style_resources.h"

namespace {

StyleTokenWalkMaker g_walk_maker = nullptr;

const uni_char* Units(std::u16string_view text) noexcept { return reinterpret_cast<const uni_char*>(text.data()); }

}  // namespace

void SetStyleTokenWalkMaker(StyleTokenWalkMaker maker) noexcept { g_walk_maker = maker; }

Own<StyleTokenWalk> MakeStyleTokenWalk(std::u16string_view source) {
  return g_walk_maker ? g_walk_maker(source) : nullptr;
}

Status EscapeCssUrl(std::u16string_view text, UniString* out) {
  for (char16_t c : text) {
    switch (c) {
      case u'\t':
      case u' ':
      case u'"':
      case u'\'':
      case u'(':
      case u')':
      case u',':
      case u'\\':
        RETURN_IF_ERROR(out->AppendChar(u'\\'));
        break;
      default:
        break;
    }
    RETURN_IF_ERROR(out->AppendChar(c));
  }
  return STATUS_OK;
}

Status RewriteStyleSource(std::u16string_view source, StyleTokenWalk* walk, StyleLocalNames* names, UniString* out) {
  // Source units already dealt with. For "url(a.png) x" the token has start 4 and length 5: "url("
  // is copied, the name follows, this becomes 9, and the tail ") x" is copied last.
  size_t written = 0;
  // The callback cannot stop the walk, so the first error is kept here and later tokens do
  // nothing.
  Status status = STATUS_OK;
  ForEachStyleResource(source, walk, [&](const SavedPageStyleToken& token) {
    // Tokens come in order; one that starts before what is written is no
    // place to write at.
    if (!status.IsOk() || token.text_start < written) return;
    const std::u16string_view url = source.substr(token.text_start, token.text_length);
    UniString name;
    // A refusal leaves written alone, so the old URL text goes out with the next stretch copied.
    if (!names->LocalName(url, &name)) return;
    status = out->Append(Units(source.substr(written)), static_cast<int>(token.text_start - written));
    if (status.IsOk()) {
      status = EscapeCssUrl(std::u16string_view(reinterpret_cast<const char16_t*>(name.CStr()),
                                                static_cast<size_t>(name.Length())),
                            out);
    }
    written = token.text_start + token.text_length;
  });
  RETURN_IF_ERROR(status);
  return out->Append(Units(source.substr(written)), static_cast<int>(source.size() - written));
}
