/*
 * Turns parsed style declarations into plain text, one line each, so that two sets of values can
 * be compared as strings. DumpStyleDecls walks the linked declarations of a list and DumpStyleDecl
 * writes one of them: property name, importance, then a body chosen by the declaration's kind. The
 * helpers above them format single parts such as keywords, numbers with units and array items, and
 * hold no state.
 */
#include "core/style/tests/values/style_decl_dump.h"

#include <cstdio>

#include "core/style/declarations/style_decl_list.h"
#include "core/style/names/css_names.h"
#include "core/style/values/css_value_parser.h"

namespace {

std::string Narrow(const uni_char* text) {
  std::string out;
  for (; text && *text; ++text) {
    if (*text >= 0x20 && *text < 0x7F)
      out += static_cast<char>(*text);
    else
      out += "\\u" + std::to_string(*text);
  }
  return out;
}

std::string Lower(const char* name) {
  std::string out(name);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return out;
}

// Negative values stay decimal, so -1 prints as -1 and not as sixteen f digits. Callers with a
// 32-bit colour cast it to uint32_t first, which keeps a set top bit from making it negative.
std::string Hex(int64_t value) {
  if (value < 0) return std::to_string(value);
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

// An id without a name is written as # and its number, so the dump still tells two unknown
// keywords apart.
std::string KeywordName(int32_t id) {
  const uni_char* name = CssGetKeywordName(id);
  return name ? Narrow(name) : "#" + std::to_string(id);
}

// Six significant digits hide float noise: 0.1f prints as 0.1.
std::string Number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", static_cast<double>(value));
  return text;
}

const char* UnitSuffix(int32_t unit) {
  switch (unit) {
    case 12:
      return "auto";
    case 256:
      return "";
    case 257:
      return "%";
    case 258:
      return "s";
    case 259:
      return "em";
    case 260:
      return "ex";
    case 261:
      return "px";
    case 262:
      return "cm";
    case 263:
      return "mm";
    case 264:
      return "in";
    case 265:
      return "pt";
    case 266:
      return "pc";
    case 268:
      return "hz";
    case 270:
      return "rad";
    case 273:
      return "dim";
    case 278:
      return "dpi";
    default:
      return "?";
  }
}

// Unit 12 carries no number worth printing, so the value is dropped and only the word is written.
std::string WithUnit(float value, int32_t unit) {
  return unit == 12 ? "auto" : Number(value) + UnitSuffix(unit);
}

// Types without a case of their own fall to the default and are read as a number whose type is its
// unit; an unknown one ends in "?".
std::string Item(const StyleArrayItem& item) {
  switch (item.type) {
    case 44:
      return ",";
    case 47:
      return "/";
    case 8:
      return "colour " + Hex(static_cast<uint32_t>(item.integer));
    case 288:
      return "int " + std::to_string(item.integer);
    case 2048:
      return "ident " + KeywordName(static_cast<int32_t>(item.bits & 0xFFFF));
    case 2072:
      return "language " + std::to_string(item.integer);
    case 2050:
      return "string \"" + Narrow(item.text) + "\"";
    case 2054:
      return "hash \"" + Narrow(item.text) + "\"";
    case 2058:
      return "url \"" + Narrow(item.text) + "\"";
    case 2060:
      return "attr \"" + Narrow(item.text) + "\"";
    case 2061:
      return "counter \"" + Narrow(item.text) + "\"";
    case 2062:
      return "counters \"" + Narrow(item.text) + "\"";
    case 2068:
      return "skin \"" + Narrow(item.text) + "\"";
    default:
      return WithUnit(item.number, item.type);
  }
}

}  // namespace

std::string DumpStyleDecl(const StyleDecl* decl) {
  const int32_t property = decl->PropertyId();
  std::string out = Lower(CssGetPropertyName(property == 208 ? 12 : property));
  if (decl->IsImportant()) out += " !important";
  switch (decl->GetKind()) {
    case STYLE_DECL_KEYWORD:
      // Here the code is a set of flags and not one keyword id, except for none and inherit, which
      // are printed by name.
      if (property == CSS_PROPERTY_TEXT_DECORATION && decl->GetCode() != CSS_KEYWORD_NONE &&
          decl->GetCode() != CSS_KEYWORD_INHERIT) {
        return out + " bits " + Hex(decl->GetCode());
      }
      return out + " " + KeywordName(decl->GetCode());
    case STYLE_DECL_SHORT_LIST: {
      out += " families";
      for (int32_t i = 0; i < decl->GetCount(); ++i) {
        const int32_t entry = decl->GetShortList()[i];
        // A negative entry is a generic family whose keyword id sits in the low 15 bits: -32763 &
        // 0x7FFF gives keyword 5. Other entries are printed as plain numbers.
        out += entry < 0 ? " generic " + KeywordName(entry & 0x7FFF) : " " + std::to_string(entry);
      }
      return out;
    }
    case STYLE_DECL_LONG:
      return out + " long " + Hex(decl->GetValue());
    case STYLE_DECL_STRING: {
      const auto* string = static_cast<const StyleStringDecl*>(decl);
      // Indexed directly by StringKind(), so the order must follow the kind values and a new kind
      // needs an entry here.
      static const char* const kinds[] = {"text", "url", "skin", "text2"};
      return out + " " + kinds[string->StringKind()] + " \"" + Narrow(decl->GetString()) + "\"" +
             (string->IsNoDocument() ? " no-document" : "");
    }
    case STYLE_DECL_NUMBER:
      return out + " " + WithUnit(decl->GetNumber(0), decl->GetUnit(0));
    case STYLE_DECL_NUMBER_PAIR:
      return out + " pair " + WithUnit(decl->GetNumber(0), decl->GetUnit(0)) + " " +
             WithUnit(decl->GetNumber(1), decl->GetUnit(1));
    case STYLE_DECL_ARRAY: {
      out += " [";
      for (int32_t i = 0; i < decl->GetCount(); ++i)
        out += (i ? "; " : "") + Item(decl->GetItems()[i]);
      return out + "]";
    }
    case STYLE_DECL_FOUR_NUMBERS: {
      out += " rect";
      for (int32_t i = 0; i < 4; ++i) out += " " + WithUnit(decl->GetNumber(i), decl->GetUnit(i));
      return out;
    }
    case STYLE_DECL_COLOR_KEYWORD:
      return out + " named " + Hex(static_cast<uint32_t>(decl->GetValue()));
  }
  // Reached by a kind that has no case above, so it still yields a line.
  return out + " ?";
}

// A null list gives an empty string, the same as a list without declarations.
std::string DumpStyleDecls(const StyleDeclList* list) {
  std::string out;
  if (!list) return out;
  for (const StyleDecl* decl = list->FirstDecl(); decl; decl = decl->NextDecl())
    out += DumpStyleDecl(decl) + "\n";
  return out;
}
