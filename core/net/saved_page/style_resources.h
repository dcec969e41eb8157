// The resources a style sheet names, and the style sheet written again with
// each of them replaced by the local name the saver gave it.
#pragma once

#include <string_view>

#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"
#include "core/net/saved_page/style_token_walk.h"

// A backslash before every TAB, space, double and single quote, "(", ")",
// "," and backslash, so the name stands in url(...) unquoted.
Status EscapeCssUrl(std::u16string_view text, UniString* out);

// Calls each(text) for every URL text that names a resource: every URL
// token, and a string token whose previous token (white space not counted)
// was "@import".
template <class Each>
void ForEachStyleResource(std::u16string_view source, StyleTokenWalk* walk, Each&& each) {
  SavedPageStyleToken token;
  bool after_import = false;
  while (walk->Next(&token)) {
    if (token.kind == SavedPageStyleToken::SPACE) continue;
    if (token.text_start + token.text_length <= source.size() &&
        (token.kind == SavedPageStyleToken::URL || (token.kind == SavedPageStyleToken::STRING && after_import))) {
      each(token);
    }
    after_import = token.kind == SavedPageStyleToken::AT_IMPORT;
  }
}

// What the rewriter asks of the saver: the local name of a URL text of the
// sheet; false leaves the reference as it was (the saver's table is full).
class StyleLocalNames {
 public:
  virtual ~StyleLocalNames() = default;
  virtual bool LocalName(std::u16string_view url_text, UniString* name) = 0;
};

// The source with each resource's URL text replaced by its escaped local
// name; what is around the URL texts stays as it was.
Status RewriteStyleSource(std::u16string_view source, StyleTokenWalk* walk, StyleLocalNames* names, UniString* out);
