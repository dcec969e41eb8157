// The WAP properties, spatial navigation and the program's own link and
// table properties.
#include <cmath>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/text_array_guard.h"
#include "core/base/status/raise.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/names/css_names.h"
#include "core/style/parser/style_source_buffer.h"
#include "core/style/values/css_value_parser.h"
#include "core/url/resource/url_attributes.h"

namespace {

bool IsWhole(float value) noexcept { return std::floor(value) == value; }

}  // namespace

// Builds a list of key texts with comma items between alternatives. "1-4, 7" arrives as 1, -4, a
// comma and 7, and is stored as "1-4", a comma and "7". A term of a kind not handled below is
// passed over and does not make the list invalid.
int32_t CssValueParser::ParseAccessKey() {
  int32_t keyword = -1;
  if (OnlyKeyword(&keyword)) {
    AppendKeyword(property_, keyword);
    return CSS_VALUE_ACCEPTED;
  }
  // The items only point at their texts; the record next to them is what the texts are freed
  // through.
  StyleArrayItem items[MAX_LIST_ITEMS] = {};
  int32_t count = 0;
  TextArrayRecord texts;
  TextArrayGuard guard(&texts);
  auto add_text = [&](uni_char* text) {
    texts.Add(text);
    items[count].type = CSS_VALUE_STRING;
    items[count++].text = text;
  };
  for (int32_t i = 0; i < count_ && count < MAX_LIST_ITEMS; ++i) {
    const uint32_t type = Type(i);
    if (type == CSS_VALUE_IDENT) {
      // A word is kept as its text, whether or not it has a keyword id, since it names a key here.
      add_text(TermText(i));
    } else if (type == '#' || type == '*') {
      // These two keys arrive as bare character codes with no text of their own, so one is made:
      // the character and its closing zero. From add_text on it is freed with the others.
      auto* text = static_cast<uni_char*>(CoreAlloc(2 * sizeof(uni_char)));
      if (!text) RaiseNoMemory();
      text[0] = static_cast<uni_char>(type);
      text[1] = 0;
      add_text(text);
    } else if (type == ',') {
      // Only between keys: a term that added nothing leaves no empty place
      // that the written text could not read back.
      if (count > 0 && items[count - 1].type != CSS_VALUE_COMMA)
        items[count++].type = CSS_VALUE_COMMA;
    } else if (type == CSS_VALUE_NUMBER) {
      // A key range such as 1-4 reads as the number 1 and then -4; a
      // number without a sign after it is the next key.
      int32_t last = i;
      // Gathers every number that carries a minus sign directly after this one. signbit is used in
      // place of a comparison with zero because it also sees the sign of a negative zero.
      while (last + 1 < count_ && Type(last + 1) == CSS_VALUE_NUMBER &&
             std::signbit(Number(last + 1))) {
        ++last;
      }
      // A key is a digit: "-0" is a range's end, never a key of its own.
      bool range = IsWhole(Number(i)) && !std::signbit(Number(i)) && Number(i) <= 9;
      for (int32_t k = i + 1; k <= last && range; ++k) {
        // Each later part must be a whole number from -9 to -1, the minus being the dash of the
        // range. "1-4" passes; "1-12" fails on -12 and adds no key.
        range = IsWhole(Number(k)) && Number(k) < 0 && Number(k) > -10;
      }
      if (range)
        add_text(SpanText(Term(i).start, Term(last).start + Term(last).length - Term(i).start));
      // Skips the parts of the range even when it was refused, so that a leftover -4 is not read
      // as a key.
      i = last;
    }
  }
  // A comma with no key after it separates nothing. Since two commas never stand together,
  // removing one is enough.
  if (count > 0 && items[count - 1].type == CSS_VALUE_COMMA) --count;
  if (count > 0) AppendArray(property_, items, count);
  guard.Pop();
  texts.FreeTexts();
  return count > 0 ? CSS_VALUE_ACCEPTED : CSS_VALUE_INVALID;
}

int32_t CssValueParser::ParseInputFormat() {
  // Just one quoted string will do; a bare word is refused.
  if (count_ != 1 || Type(0) != CSS_VALUE_STRING) return CSS_VALUE_INVALID;
  AppendStringTaken(property_, TermText(0), STYLE_STRING_QUOTED);
  return CSS_VALUE_ACCEPTED;
}

int32_t CssValueParser::ParseMarqueeLoop() {
  if (count_ != 1) return CSS_VALUE_INVALID;
  // Words go the common keyword way, and a count must be a plain number without a unit.
  if (IsIdent(0)) return ParseKeyword();
  if (Type(0) != CSS_VALUE_NUMBER) return CSS_VALUE_INVALID;
  AppendNumber(property_, Number(0), CSS_VALUE_NUMBER);
  return CSS_VALUE_ACCEPTED;
}

int32_t CssValueParser::ParseNav() {
  int32_t keyword = -1;
  if (OnlyKeyword(&keyword)) {
    AppendKeyword(property_, keyword);
    return CSS_VALUE_ACCEPTED;
  }
  if (count_ < 1 || count_ > 2 || Type(0) != CSS_VALUE_HASH) return CSS_VALUE_INVALID;
  StyleArrayItem items[2] = {};
  // The second term is judged before any text is taken, so the invalid return below has nothing to
  // free. Only its type is set here for a string; the text follows once the guard stands.
  if (count_ == 2) {
    const int32_t second = Keyword(1);
    if (Type(1) == CSS_VALUE_STRING) {
      items[1].type = CSS_VALUE_STRING;
    } else if (second == CSS_KEYWORD_CURRENT || second == CSS_KEYWORD_ROOT) {
      items[1].type = CSS_VALUE_IDENT;
      items[1].bits = static_cast<uintptr_t>(second);
    } else {
      return CSS_VALUE_INVALID;
    }
  }
  TextArrayRecord texts;
  TextArrayGuard guard(&texts);
  items[0].type = CSS_VALUE_HASH;
  items[0].text = TermText(0);
  // Recorded before the second text is fetched, so that the first is already in the record if that
  // step raises.
  texts.Add(items[0].text);
  if (items[1].type == CSS_VALUE_STRING) {
    items[1].text = TermText(1);
    texts.Add(items[1].text);
  }
  // count_ is 1 or 2 here and matches the items filled: the "#name" target, then the optional
  // frame name, current or root.
  AppendArray(property_, items, count_);
  guard.Pop();
  texts.FreeTexts();
  return CSS_VALUE_ACCEPTED;
}

int32_t CssValueParser::ParseNavIndex() {
  if (count_ != 1) return CSS_VALUE_INVALID;
  if (IsIdent(0)) {
    if (Accepts(Keyword(0))) AppendKeyword(property_, Keyword(0));
    return CSS_VALUE_ACCEPTED;
  }
  // Written as a negated comparison so that zero, negative numbers and NaN are all refused.
  if (Type(0) != CSS_VALUE_NUMBER || !(Number(0) > 0)) return CSS_VALUE_INVALID;
  AppendNumber(property_, Number(0), CSS_VALUE_NUMBER);
  return CSS_VALUE_ACCEPTED;
}

// Looks at the first term and picks the stored form by its type: a keyword, a resolved address, or
// a one-item array for a string or attr().
int32_t CssValueParser::ParseLink() {
  if (count_ == 0) return CSS_VALUE_ACCEPTED;
  const uint32_t type = Type(0);
  if (type == CSS_VALUE_IDENT) {
    if (!Accepts(Keyword(0))) return CSS_VALUE_INVALID;
    AppendKeyword(property_, Keyword(0));
    return CSS_VALUE_ACCEPTED;
  }
  if (type == CSS_VALUE_URI) {
    uni_char* url = ResolvedUrlText(0, URL_USTR_ABSOLUTE);
    // If the address gives no text, nothing is declared, yet the value still counts as accepted.
    if (url) AppendStringTaken(property_, url, STYLE_STRING_URL);
    return CSS_VALUE_ACCEPTED;
  }
  if (type != CSS_VALUE_STRING && type != CSS_VALUE_ATTR) return CSS_VALUE_INVALID;
  TextArrayRecord texts;
  TextArrayGuard guard(&texts);
  StyleArrayItem item{};
  // The item keeps the term's type, which is how a reader tells a literal string from the name of
  // an attribute.
  item.type = static_cast<uint16_t>(type);
  item.text = TermText(0);
  texts.Add(item.text);
  AppendArray(property_, &item, 1);
  guard.Pop();
  texts.FreeTexts();
  return CSS_VALUE_ACCEPTED;
}

int32_t CssValueParser::ParseLinkSource() {
  // An empty value or a first term that is no word declares nothing and is still accepted; a word
  // the property does not take is invalid.
  if (count_ == 0 || !IsIdent(0)) return CSS_VALUE_ACCEPTED;
  if (!Accepts(Keyword(0))) return CSS_VALUE_INVALID;
  AppendKeyword(property_, Keyword(0));
  return CSS_VALUE_ACCEPTED;
}

int32_t CssValueParser::ParseTableBaseline() {
  if (count_ != 1) return CSS_VALUE_INVALID;
  if (IsIdent(0)) return ParseKeyword();
  if (Type(0) != CSS_VALUE_NUMBER) return CSS_VALUE_INVALID;
  // The stored form is an integer, so the number is converted here and not kept as a float.
  const int32_t integer = CssSaturatedInteger(Number(0));
  AppendLong(property_, integer);
  return CSS_VALUE_ACCEPTED;
}
