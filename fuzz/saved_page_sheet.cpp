// A style sheet of any text read through the composition's walk over the CSS
// tokenizer, as a saved page reads it: every URL text the collector finds
// lies inside the sheet, right after what opens it; the rewriter asks for
// the same texts in the same order; with no local names the output is the
// sheet, with empty names it is the sheet without exactly those texts.
#include <cstdint>
#include <string>
#include <vector>

#include "app/saved_page_style_walk.h"
#include "core/net/saved_page/style_resources.h"
#include "core/style/parser/css_escapes.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Check;

struct Span {
  size_t start, length;
  bool operator==(const Span&) const = default;
};

class EmptyNames final : public StyleLocalNames {
 public:
  EmptyNames(std::u16string_view source, bool answer) : source_(source), answer_(answer) {}
  bool LocalName(std::u16string_view url, UniString* name) override {
    const size_t start = static_cast<size_t>(url.data() - source_.data());
    Check(start + url.size() <= source_.size());
    spans.push_back({start, url.size()});
    name->Delete(0);
    return answer_;
  }
  std::vector<Span> spans;

 private:
  std::u16string_view source_;
  bool answer_;
};

std::u16string Written(const UniString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.CStr()),
                        static_cast<size_t>(text.Length()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  // Bytes as units; a NUL reads as the replacement character, as a loaded
  // sheet has it.
  std::u16string source;
  for (size_t i = 0; i < size; ++i) source += data[i] ? static_cast<char16_t>(data[i]) : u'\xFFFD';

  std::vector<Span> found;
  {
    Own<StyleTokenWalk> walk = MakeCssStyleTokenWalk(source);
    Check(walk != nullptr);
    ForEachStyleResource(source, walk.get(), [&](const SavedPageStyleToken& token) {
      Check(token.text_start + token.text_length <= source.size());
      found.push_back({token.text_start, token.text_length});
      if (token.kind == SavedPageStyleToken::STRING) {
        // A string's text follows its opening quote.
        Check(token.text_start > 0);
        const char16_t quote = source[token.text_start - 1];
        Check(quote == u'"' || quote == u'\'');
      } else if (token.text_length > 0) {
        // A url's text follows "(", a quote or what the sheet reads as
        // white space (wide spaces too).
        Check(token.text_start > 0);
        const char16_t before = source[token.text_start - 1];
        Check(before == u'(' || before == u'"' || before == u'\'' || CssIsWhiteSpace(before));
      }
    });
  }
  for (size_t i = 1; i < found.size(); ++i)
    Check(found[i].start >= found[i - 1].start + found[i - 1].length);
  {
    Own<StyleTokenWalk> walk = MakeCssStyleTokenWalk(source);
    EmptyNames names(source, false);
    UniString out;
    Check(RewriteStyleSource(source, walk.get(), &names, &out).IsOk());
    Check(Written(out) == source);
    Check(names.spans == found);
  }
  {
    Own<StyleTokenWalk> walk = MakeCssStyleTokenWalk(source);
    EmptyNames names(source, true);
    UniString out;
    Check(RewriteStyleSource(source, walk.get(), &names, &out).IsOk());
    Check(names.spans == found);
    std::u16string expected;
    size_t kept = 0;
    for (const Span& span : names.spans) {
      expected += source.substr(kept, span.start - kept);
      kept = span.start + span.length;
    }
    expected += source.substr(kept);
    Check(Written(out) == expected);
  }
  return 0;
}
