/*
 * Walks a saved page's markup with the markup lexer and hands out one token at a time. Next moves
 * one position through the source, names the tag or processing instruction and gathers its
 * attributes, decoding character references where a value holds an ampersand. After a start tag
 * RawTextUntilEndTag can take the text up to the matching end tag and moves the same position on.
 * A token's attribute array belongs to the walk and is overwritten by later calls of Next.
 */
#include "app/saved_page_markup_walk.h"

#include "core/doctree/names/markup_names.h"
#include "core/doctree/parse/markup_lexer.h"
#include "core/doctree/text/document_text.h"

namespace {

class LexerPageWalk final : public PageMarkupWalk {
 public:
  // Also runs after a failed Init, because the maker then drops the walk.
  ~LexerPageWalk() override { lexer_.Destroy(); }

  // The source outlives the walk.
  bool Init(std::u16string_view source) noexcept {
    position_ = source.data();
    end_ = source.data() + source.size();
    return lexer_.Init().IsOk();
  }

  // False means the end of the data, a token that moved nothing, or a value whose copy could not
  // be made; OutOfMemory tells the last from the others.
  bool Next(SavedPageMarkupToken* token) override {
    // Forgets the previous start tag, so raw text can be taken only right after the tag that
    // opened it.
    raw_end_kind_ = 0;
    const uni_char* text = nullptr;
    int32_t length = 0;
    const uni_char* before = position_;
    // The whole text is there: nothing more comes.
    const int32_t kind =
        lexer_.GetNextToken(&position_, &text, &length, lexer_.Attributes(),
                            MarkupLexer::ATTRIBUTE_CAPACITY, end_, false, nullptr, false);
    if (kind == TOKEN_END_OF_DATA || kind == TOKEN_NEED_MORE) return false;
    // A token that consumed nothing would come again.
    if (position_ == before) return false;
    *token = SavedPageMarkupToken();
    const TokenAttribute* attributes = lexer_.Attributes();
    int32_t first = 0;
    if (kind == TOKEN_PROCESSING_INSTRUCTION) {
      token->kind = SavedPageMarkupToken::PROCESSING_INSTRUCTION;
      // Code 0 ends the attribute list: an instruction without entries goes out unnamed.
      if (attributes[0].code == 0) return true;
      // The target, then the whole content; the pseudo-attributes follow.
      if (attributes[0].code == HTML_ATTRIBUTE_TARGET) {
        token->name = std::u16string_view(attributes[0].value,
                                          static_cast<size_t>(attributes[0].value_length));
        // Starts behind the target, and behind the content too when it is there, so that only
        // pseudo-attributes are listed.
        first = attributes[1].code == HTML_ATTRIBUTE_CONTENT ? 2 : 1;
      } else {
        return true;
      }
    } else if (kind == TOKEN_SELF_CLOSED_SCRIPT || (kind >= 256 && kind < TOKEN_END_TAG)) {
      const int32_t code = kind == TOKEN_SELF_CLOSED_SCRIPT ? kind - 4096 : kind;
      token->kind = SavedPageMarkupToken::START_TAG;
      token->name = Name(code);
      // The matching end tag's code is TOKEN_END_TAG plus the start tag's; a self-closed script
      // has no text to run through and keeps 0.
      if (kind != TOKEN_SELF_CLOSED_SCRIPT) raw_end_kind_ = TOKEN_END_TAG + code;
    } else if (kind > TOKEN_END_TAG && kind < TOKEN_END_MARKER) {
      token->kind = SavedPageMarkupToken::END_TAG;
      token->name = Name(kind - TOKEN_END_TAG);
      return true;
    } else {
      return true;
    }
    int32_t n = 0;
    for (const TokenAttribute* a = attributes + first;
         a->code != 0 && n < MarkupLexer::ATTRIBUTE_CAPACITY; ++a) {
      // Skipped entries leave n alone, so the list handed out has no gaps.
      if (a->special || !a->name) continue;
      attributes_[n].name = std::u16string_view(a->name, static_cast<size_t>(a->name_length));
      attributes_[n].value =
          a->value ? std::u16string_view(a->value, static_cast<size_t>(a->value_length))
                   : std::u16string_view();
      // Values are read as the page reads them: "&amp;" is "&".
      if (attributes_[n].value.find(u'&') != std::u16string_view::npos) {
        // The source is const, so the decoding works in place on a copy and returns the new
        // length: "a&amp;b" has 7 units and 3 afterwards. The copy in slot n lives until another
        // decoded value takes that slot or the walk ends.
        decoded_[n] = DupCollapsedText(attributes_[n].value, false);
        if (!decoded_[n]) {
          failed_ = true;
          return false;
        }
        const int32_t decoded = DecodeCharacterReferences(decoded_[n].get(), a->value_length);
        attributes_[n].value = std::u16string_view(decoded_[n].get(), static_cast<size_t>(decoded));
      }
      ++n;
    }
    token->attributes = attributes_;
    token->attribute_count = n;
    return true;
  }

  bool OutOfMemory() const override { return failed_; }

  // The position moves past the raw text, so Next goes on behind it. A second call, or one after
  // another kind of token, gives the empty text.
  std::u16string_view RawTextUntilEndTag() override {
    if (raw_end_kind_ == 0) return {};
    const uni_char* text = nullptr;
    int32_t length = 0;
    const int32_t kind = raw_end_kind_;
    raw_end_kind_ = 0;
    lexer_.GetRawTextUntilEndTag(nullptr, kind, &position_, &text, &length, end_, false);
    return text ? std::u16string_view(text, static_cast<size_t>(length)) : std::u16string_view();
  }

 private:
  static std::u16string_view Name(int32_t code) noexcept {
    const uni_char* name = code == MARKUP_UNKNOWN_ELEMENT ? nullptr : GetHtmlTagName(code);
    return name ? std::u16string_view(name) : std::u16string_view();
  }

  MarkupLexer lexer_;
  const uni_char* position_ = nullptr;
  const uni_char* end_ = nullptr;
  // The end tag a raw text would run to; 0 after any other token.
  int32_t raw_end_kind_ = 0;
  SavedPageAttribute attributes_[MarkupLexer::ATTRIBUTE_CAPACITY];
  Own<uni_char[]> decoded_[MarkupLexer::ATTRIBUTE_CAPACITY];
  bool failed_ = false;
};

}  // namespace

Own<PageMarkupWalk> MakeMarkupLexerPageWalk(std::u16string_view source) {
  Own<LexerPageWalk> walk = MakeOwn<LexerPageWalk>();
  if (!walk || !walk->Init(source)) return nullptr;
  return walk;
}
