/*
 * Splits a style sheet's text into URLs, strings, @import, spaces and everything else. The whole
 * source goes into the buffer as one segment; the tokenizer reads it there and leaves each token's
 * place in the shared value, which Next turns into a start and a length for the caller.
 */
#include "app/saved_page_style_walk.h"

#include "core/style/names/css_token_codes.h"
#include "core/style/parser/style_source_buffer.h"
#include "core/style/parser/style_tokenizer.h"

namespace {

class CssStyleTokenWalk final : public StyleTokenWalk {
 public:
  // The tokenizer is given the addresses of two members, so the walk must stay where it was made.
  CssStyleTokenWalk() noexcept : tokenizer_(&buffer_) { tokenizer_.SetTokenValue(&value_); }

  // The source outlives the walk.
  bool Init(std::u16string_view source) noexcept {
    if (!buffer_.AllocSegments(1)) return false;
    buffer_.AddSegment(source.data(), static_cast<int32_t>(source.size()));
    return true;
  }

  bool Next(SavedPageStyleToken* token) override {
    const int32_t code = tokenizer_.NextToken();
    if (code == 0 || code == CSS_TOKEN_EOF) return false;
    switch (code) {
      case CSS_TOKEN_URI:
        token->kind = SavedPageStyleToken::URL;
        break;
      case CSS_TOKEN_STRING:
        token->kind = SavedPageStyleToken::STRING;
        break;
      case CSS_TOKEN_IMPORT_SYM:
        token->kind = SavedPageStyleToken::AT_IMPORT;
        break;
      case CSS_TOKEN_SPACE:
        token->kind = SavedPageStyleToken::SPACE;
        break;
      default:
        token->kind = SavedPageStyleToken::OTHER;
    }
    // A negative number becomes 0 here; cast directly, -1 would turn into the largest size_t.
    token->text_start = value_.start < 0 ? 0 : static_cast<size_t>(value_.start);
    token->text_length = value_.length < 0 ? 0 : static_cast<size_t>(value_.length);
    return true;
  }

 private:
  StyleSourceBuffer buffer_;
  StyleTokenizer tokenizer_;
  StyleTokenValue value_{};
};

}  // namespace

Own<StyleTokenWalk> MakeCssStyleTokenWalk(std::u16string_view source) {
  Own<CssStyleTokenWalk> walk = MakeOwn<CssStyleTokenWalk>();
  if (!walk || !walk->Init(source)) return nullptr;
  return walk;
}
