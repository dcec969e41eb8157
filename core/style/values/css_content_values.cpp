// Generated content (content, quotes, the counters), cursor, clip and the
// paged-media properties page and size.
#include "core/base/memory/text_array_guard.h"
#include "core/base/status/raise.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/names/css_names.h"
#include "core/style/parser/style_source_buffer.h"
#include "core/style/values/css_value_parser.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"

namespace {

// A range test: the ids of the quote keywords must stay consecutive, with open-quote first and
// no-close-quote last.
bool IsQuoteKeyword(int32_t keyword) noexcept {
  return keyword >= CSS_KEYWORD_OPEN_QUOTE && keyword <= CSS_KEYWORD_NO_CLOSE_QUOTE;
}

}  // namespace

// Serves content, counter-reset and counter-increment with one loop; the two flags decide which
// kinds of term each property may hold. A lone keyword is stored as such. Otherwise the terms are
// gathered into items and stored as one array at the end, so an invalid term leaves nothing
// declared.
int32_t CssValueParser::ParseContentList() {
  const bool content = property_ == CSS_PROPERTY_CONTENT;
  const bool counters =
      property_ == CSS_PROPERTY_COUNTER_RESET || property_ == CSS_PROPERTY_COUNTER_INCREMENT;
  int32_t keyword = -1;
  if (OnlyKeyword(&keyword)) {
    AppendKeyword(property_, keyword);
    return CSS_VALUE_ACCEPTED;
  }
  StyleArrayItem items[MAX_LIST_ITEMS] = {};
  int32_t count = 0;
  TextArrayRecord texts;
  TextArrayGuard guard(&texts);
  // Each text goes into the record as well as the item, so that one FreeTexts call at the end
  // covers valid and invalid lists alike.
  auto add_text = [&](uint16_t type, uni_char* text) {
    texts.Add(text);
    items[count].type = type;
    items[count++].text = text;
  };
  bool valid = true;
  for (int32_t i = 0; i < count_ && count < MAX_LIST_ITEMS && valid; ++i) {
    const uint32_t type = Type(i);
    if (type == CSS_VALUE_IDENT && content && IsQuoteKeyword(Keyword(i))) {
      items[count].type = CSS_VALUE_IDENT;
      items[count++].bits = static_cast<uintptr_t>(Keyword(i));
    } else if ((type == CSS_VALUE_IDENT && counters) || type == CSS_VALUE_STRING) {
      add_text(CSS_VALUE_STRING, TermText(i));
    } else if (type == CSS_VALUE_NUMBER && counters) {
      // A number belongs to the counter name just before it. "a 2 b" gives string a, integer 2,
      // string b, while "2 a" and "a 2 3" are invalid because no name stands directly before the 2
      // or the 3.
      if (count == 0 || items[count - 1].type != CSS_VALUE_STRING)
        valid = false;
      else {
        items[count].type = CSS_VALUE_INTEGER;
        items[count++].integer = CssSaturatedInteger(Number(i));
      }
    } else if (content && (type == CSS_VALUE_ATTR || type == CSS_VALUE_COUNTER ||
                           type == CSS_VALUE_COUNTERS)) {
      add_text(static_cast<uint16_t>(type), TermText(i));
    } else if (content && type == CSS_VALUE_URI) {
      uni_char* url = ResolvedUrlText(i, URL_USTR_ABSOLUTE);
      // An address that gives no text is left out without spoiling the list. If it was the only
      // term, count stays 0 and the value is invalid.
      if (url) add_text(CSS_VALUE_URI, url);
    } else if (content && type == CSS_VALUE_SKIN) {
      add_text(CSS_VALUE_SKIN, SkinText(i));
    } else if (content && type == CSS_VALUE_LANGUAGE_STRING) {
      // This term needs a nonzero origin in the context, or a document whose URL has the attribute
      // set to 1. Without either the whole list is refused, not just this term.
      const bool trusted =
          context_.origin ||
          (context_.doc_state &&
           context_.doc_state->GetDocumentUrl().GetIntAttribute(URL_INT_TRUSTED) == 1);
      if (!trusted)
        valid = false;
      else {
        items[count].type = CSS_VALUE_LANGUAGE_STRING;
        items[count++].integer = Term(i).integer;
      }
    } else {
      valid = false;
    }
  }
  if (valid && count > 0) AppendArray(property_, items, count);
  guard.Pop();
  texts.FreeTexts();
  return valid && count > 0 ? CSS_VALUE_ACCEPTED : CSS_VALUE_INVALID;
}

int32_t CssValueParser::ParseCursor() {
  // The value must end in a keyword, the fallback after any addresses. Everything before it may be
  // an address or a comma.
  if (count_ == 0 || !IsIdent(count_ - 1)) return CSS_VALUE_INVALID;
  int32_t urls = 0;
  for (int32_t i = 0; i + 1 < count_; ++i) {
    if (Type(i) == ',') continue;
    if (Type(i) != CSS_VALUE_URI) return CSS_VALUE_INVALID;
    ++urls;
  }
  const int32_t last = count_ - 1;
  int32_t keyword = Keyword(last);
  // A negative id means the name table does not know the word. The length test comes first because
  // exactly four characters are copied; the fifth place in name stays zero.
  if (keyword < 0 && Term(last).length == 4) {
    // The old spelling of pointer.
    uni_char name[5] = {};
    context_.source->CopyText(name, Term(last).start, 4, true);
    auto upper = [](uni_char c) {
      return c >= 'a' && c <= 'z' ? static_cast<uni_char>(c - 32) : c;
    };
    if (upper(name[0]) == 'H' && upper(name[1]) == 'A' && upper(name[2]) == 'N' &&
        upper(name[3]) == 'D') {
      keyword = CSS_KEYWORD_POINTER;
    }
  }
  if (!Accepts(keyword) && keyword != CSS_KEYWORD_POINTER) return CSS_VALUE_INVALID;
  if (urls == 0) {
    AppendKeyword(property_, keyword);
    return CSS_VALUE_ACCEPTED;
  }
  // inherit stands for the whole value, so it cannot be the fallback of an address list.
  if (keyword == CSS_KEYWORD_INHERIT) return CSS_VALUE_INVALID;
  StyleArrayItem items[MAX_LIST_ITEMS] = {};
  int32_t count = 0;
  TextArrayRecord texts;
  TextArrayGuard guard(&texts);
  // Stops one short of the array size to keep a place for the keyword. "url(a), url(b), crosshair"
  // gives two URI items and one IDENT item; an address without text is skipped.
  for (int32_t i = 0; i < last && count < MAX_LIST_ITEMS - 1; ++i) {
    if (Type(i) != CSS_VALUE_URI) continue;
    uni_char* url = ResolvedUrlText(i, URL_USTR_ABSOLUTE);
    if (!url) continue;
    texts.Add(url);
    items[count].type = CSS_VALUE_URI;
    items[count++].text = url;
  }
  items[count].type = CSS_VALUE_IDENT;
  items[count++].bits = static_cast<uintptr_t>(keyword);
  AppendArray(property_, items, count);
  guard.Pop();
  texts.FreeTexts();
  return CSS_VALUE_ACCEPTED;
}

int32_t CssValueParser::ParseClip() {
  if (count_ == 0) return CSS_VALUE_INVALID;
  if (Type(0) != CSS_VALUE_RECT) {
    if (!IsIdent(0) || !Accepts(Keyword(0))) return CSS_VALUE_INVALID;
    AppendKeyword(property_, Keyword(0));
    return CSS_VALUE_ACCEPTED;
  }
  // A rectangle is six terms: an opening RECT, the four edges and a closing RECT. Edge number side
  // is therefore term side + 1.
  if (count_ != 6 || Type(5) != CSS_VALUE_RECT) return CSS_VALUE_INVALID;
  uint32_t units[4];
  float numbers[4];
  for (int32_t side = 0; side < 4; ++side) {
    const int32_t i = side + 1;
    if (IsIdent(i)) {
      if (Keyword(i) != CSS_KEYWORD_AUTO) return CSS_VALUE_INVALID;
      // An auto edge is told by its unit; the 0 beside it only fills the place.
      units[side] = CSS_VALUE_AUTO_EDGE;
      numbers[side] = 0;
      continue;
    }
    if (!IsNumber(i)) return CSS_VALUE_INVALID;
    const uint32_t unit = Unit(i);
    if (unit >= CSS_VALUE_EMS && unit <= CSS_VALUE_PC) {
      units[side] = unit;
    } else if (unit == CSS_VALUE_NUMBER && context_.quirks) {
      // Quirks mode reads a bare number as pixels, so 10 becomes 10px. Elsewhere only zero may
      // lack a length unit, and it too is stored as pixels.
      units[side] = CSS_VALUE_PX;
    } else if (Number(i) == 0) {
      units[side] = CSS_VALUE_PX;
    } else {
      return CSS_VALUE_INVALID;
    }
    numbers[side] = Number(i);
  }
  AppendFourNumbers(property_, units, numbers);
  return CSS_VALUE_ACCEPTED;
}

int32_t CssValueParser::ParsePage() {
  if (count_ != 1 || !IsIdent(0)) return CSS_VALUE_INVALID;
  // auto is the keyword; another word is taken as a page name and its text is stored.
  if (Keyword(0) == CSS_KEYWORD_AUTO) return ParseKeyword();
  AppendStringTaken(property_, TermText(0), STYLE_STRING_QUOTED);
  return CSS_VALUE_ACCEPTED;
}

int32_t CssValueParser::ParseSize() {
  if (count_ == 1 && IsIdent(0)) return ParseKeyword();
  if (count_ < 1 || count_ > 2 || !IsNumber(0) || !IsNumber(count_ - 1)) return CSS_VALUE_INVALID;
  // With a single number this is term 0 again, so "10cm" is stored as the pair 10cm 10cm.
  const int32_t second = count_ - 1;
  AppendNumberPair(property_, Number(0), Number(second), Unit(0), Unit(second));
  return CSS_VALUE_ACCEPTED;
}
