// A style sheet rewritten over token streams the input picks (any stream a
// tokenizer could give and worse: overlapping, out of order, past the end;
// saved_page_sheet runs the CSS tokenizer's own). With a saver that names
// every resource "" the output is the input without exactly the spans the
// saver was asked about, which are in order and apart; with a saver that
// names none, the output is the input.
#include <cstdint>
#include <string>
#include <vector>

#include "core/net/saved_page/style_resources.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Check;

class Tokens final : public StyleTokenWalk {
 public:
  explicit Tokens(const std::vector<SavedPageStyleToken>& tokens) : tokens_(tokens) {}
  bool Next(SavedPageStyleToken* token) override {
    if (at_ >= tokens_.size()) return false;
    *token = tokens_[at_++];
    return true;
  }

 private:
  const std::vector<SavedPageStyleToken>& tokens_;
  size_t at_ = 0;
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
  struct Span {
    size_t start, length;
  };
  std::vector<Span> spans;

 private:
  std::u16string_view source_;
  bool answer_;
};

std::u16string Written(const UniString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.CStr()), static_cast<size_t>(text.Length()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first byte says how much of the input is the sheet (one unit a
  // byte, no NUL); the rest are tokens of three bytes.
  const size_t sheet = std::min<size_t>(size - 1, data[0] * 2u);
  std::u16string source;
  for (size_t i = 1; i <= sheet; ++i) source += static_cast<char16_t>(data[i] ? data[i] : ' ');
  std::vector<SavedPageStyleToken> tokens;
  for (size_t at = 1 + sheet; at + 3 <= size; at += 3) {
    SavedPageStyleToken token;
    token.kind = static_cast<SavedPageStyleToken::Kind>(data[at] % 5);
    token.text_start = data[at + 1];
    token.text_length = data[at + 2] % 64;
    tokens.push_back(token);
  }
  {
    Tokens walk(tokens);
    EmptyNames names(source, false);
    UniString out;
    Check(RewriteStyleSource(source, &walk, &names, &out).IsOk());
    Check(Written(out) == source);
  }
  {
    Tokens walk(tokens);
    EmptyNames names(source, true);
    UniString out;
    Check(RewriteStyleSource(source, &walk, &names, &out).IsOk());
    std::u16string expected;
    size_t kept = 0;
    for (const EmptyNames::Span& span : names.spans) {
      Check(span.start >= kept);
      expected += source.substr(kept, span.start - kept);
      kept = span.start + span.length;
    }
    expected += source.substr(kept);
    Check(Written(out) == expected);
  }
  return 0;
}
