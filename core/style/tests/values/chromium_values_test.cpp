// The CSS 2.1 properties set with style.setProperty in headless chromium
// and in this parser, in a standards-mode and a quirks-mode page: both keep
// or refuse each declaration alike, set the same longhands, and give them
// the same values once lengths are in px and colours are RGB; but for the
// rows of chromium_deviations.txt, where this parser differs on purpose.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/names/colors.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/names/css_names.h"
#include "core/style/values/css_value_parser.h"
#include "core/style/values/style_declaration_target.h"
#include "core/url/service/url_module.h"
#include "testing/one_shot_oracle.h"

namespace {

// Each name is looked up in Rows() and its id indexes the parser's value table without a check, so
// a name added here has to be one that CssLookupPropertyName() knows.
constexpr const char* kProperties[] = {"background-attachment",
                                       "background-color",
                                       "background-image",
                                       "background-position",
                                       "background-repeat",
                                       "background",
                                       "border-collapse",
                                       "border-color",
                                       "border-spacing",
                                       "border-style",
                                       "border-top",
                                       "border-left",
                                       "border-right",
                                       "border-bottom",
                                       "border-top-color",
                                       "border-bottom-color",
                                       "border-left-style",
                                       "border-top-style",
                                       "border-bottom-width",
                                       "border-right-width",
                                       "border-width",
                                       "border",
                                       "bottom",
                                       "caption-side",
                                       "clear",
                                       "clip",
                                       "color",
                                       "content",
                                       "counter-increment",
                                       "counter-reset",
                                       "cursor",
                                       "direction",
                                       "display",
                                       "empty-cells",
                                       "float",
                                       "font-size",
                                       "font-family",
                                       "font",
                                       "font-style",
                                       "font-variant",
                                       "font-weight",
                                       "height",
                                       "left",
                                       "letter-spacing",
                                       "line-height",
                                       "list-style-image",
                                       "list-style-position",
                                       "list-style-type",
                                       "list-style",
                                       "margin-top",
                                       "margin-bottom",
                                       "margin",
                                       "max-height",
                                       "max-width",
                                       "min-height",
                                       "min-width",
                                       "orphans",
                                       "outline-color",
                                       "outline-style",
                                       "outline-width",
                                       "outline",
                                       "overflow",
                                       "padding-left",
                                       "padding-top",
                                       "padding",
                                       "page-break-after",
                                       "page-break-before",
                                       "page-break-inside",
                                       "position",
                                       "quotes",
                                       "right",
                                       "table-layout",
                                       "text-align",
                                       "text-decoration",
                                       "text-indent",
                                       "text-transform",
                                       "top",
                                       "unicode-bidi",
                                       "vertical-align",
                                       "visibility",
                                       "white-space",
                                       "widows",
                                       "width",
                                       "word-spacing",
                                       "z-index"};

// Tried on each property above, whether it suits it or not, so that refusals are compared as well
// as accepted values. Page() writes these texts between double quotes in a script, so a new one
// may hold single quotes, as 'x' does, but no double quote or backslash.
constexpr const char* kValues[] = {"10px",
                                   "1.5em",
                                   "2ex",
                                   "1cm",
                                   "10mm",
                                   "1in",
                                   "12pt",
                                   "1pc",
                                   "-1px",
                                   "+2px",
                                   "50%",
                                   "0",
                                   "10",
                                   "1.5",
                                   "-3",
                                   "red",
                                   "#f00",
                                   "rgb(1, 2, 3)",
                                   "orange",
                                   "inherit",
                                   "url(a.png)",
                                   "'x'",
                                   "1px 2px",
                                   "1px 2px 3px 4px 5px",
                                   "auto",
                                   "none",
                                   "normal",
                                   "2s",
                                   "thin solid blue",
                                   "italic bold 12px/1.5 serif",
                                   "rgba(1, 2, 3, 0.5)",
                                   "hsla(0, 100%, 50%, 0.5)",
                                   "invert",
                                   "hand"};

// Changes ASCII capitals alone, so the result does not depend on the locale and other bytes pass
// unchanged.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return text;
}

// Turns each byte into one UTF-16 unit without decoding, which is right for ASCII text alone.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Red lies in the lowest byte, so 0x0000FF gives "rgb(255, 0, 0)". The top byte is dropped, and
// with it any alpha. The blanks after the commas count, because the result is compared as text.
std::string Rgb(uint32_t value) {
  char text[40];
  std::snprintf(text, sizeof text, "rgb(%u, %u, %u)", value & 255, (value >> 8) & 255,
                (value >> 16) & 255);
  return text;
}

// Two decimals let values computed in different ways meet as equal text: 4.0 / 3 becomes "1.33" on
// either side.
std::string Number(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// A length in px, a percentage, a number, an RGB colour or the text itself.
std::string NormalizeText(const std::string& text) {
  // strtod takes the longest numeric prefix. The e of "1.5em" or "2ex" is not read as an exponent,
  // because no digits follow it, so the unit stays whole.
  char* end = nullptr;
  const double number = std::strtod(text.c_str(), &end);
  if (end != text.c_str()) {
    // The unit is all that follows the number. For "1px 2px" it is "px 2px", which matches no unit
    // below, so such a list falls through to the plain lower-case text.
    const std::string unit = end;
    static const std::map<std::string, double> px = {
        {"px", 1}, {"in", 96}, {"cm", 96 / 2.54}, {"mm", 96 / 25.4}, {"pt", 4.0 / 3}, {"pc", 16}};
    const auto found = px.find(unit);
    // A zero length is a zero, whatever its unit.
    if (number == 0 && (found != px.end() || unit.empty() || unit == "em" || unit == "ex"))
      return "0";
    // "12pt" becomes "16.00px" and "1cm" becomes "37.80px", so a length compares equal whichever
    // absolute unit each side kept.
    if (found != px.end()) return Number(number * found->second) + "px";
    // Font-relative lengths and percentages have no fixed size in px, so they keep their unit and
    // just their number is put in the common form. "0%" stays "0.00%", distinct from the "0" of a
    // zero length.
    if (unit.empty() || unit == "%" || unit == "em" || unit == "ex") return Number(number) + unit;
  }
  // A negative result means that the text is no colour name. "red" becomes "rgb(255, 0, 0)", the
  // form that Rgb() gives for a stored colour.
  const int32_t color = LookupColorKeyword(Wide(text));
  if (color >= 0) return Rgb(static_cast<uint32_t>(color));
  return Lower(text);
}

// The normalized value of a declaration; empty where it has no form to
// compare (lists, texts, system colours, bit sets).
std::string NormalizeDecl(const StyleDecl* decl) {
  // Indexed by unit code minus 256, so the order has to follow the codes: 256 is a plain number,
  // 257 a percentage and 261 px.
  static const char* const units[] = {"", "%", "s", "em", "ex", "px", "cm", "mm", "in", "pt", "pc"};
  switch (decl->GetKind()) {
    case STYLE_DECL_KEYWORD: {
      // The code of this property is a set of bits and not one keyword, so looking up a keyword
      // name for it would give a wrong word.
      if (decl->PropertyId() == CSS_PROPERTY_TEXT_DECORATION) return "";
      const uni_char* name = CssGetKeywordName(decl->GetCode());
      return name ? Lower(std::string(name, name + std::char_traits<char16_t>::length(name))) : "";
    }
    case STYLE_DECL_NUMBER: {
      const int32_t unit = decl->GetUnit(0);
      // Keeps the index into the eleven units within bounds. Any other unit code yields the empty
      // text, which means that the value is not compared.
      if (unit < 256 || unit > 266) return "";
      // Weights are held in hundreds here: a stored 7 becomes "700.00", which is also what
      // NormalizeText() makes of chromium's "700".
      if (decl->PropertyId() == CSS_PROPERTY_FONT_WEIGHT) return Number(decl->GetNumber(0) * 100);
      // Goes back through text so that both sides share one conversion: 1 with unit 264 becomes
      // "1.00in" and then "96.00px".
      return NormalizeText(Number(decl->GetNumber(0)) + units[unit - 256]);
    }
    case STYLE_DECL_LONG:
      // Has to come before the RGB case, which would otherwise print this marker as if it were a
      // colour.
      if (decl->GetValue() == CSS_COLOR_NOT_GIVEN) return "currentcolor";
      // These three properties keep an integer in the same kind of declaration that others use for
      // a colour. A z-index of 10 gives "10.00", as chromium's "10" does.
      return decl->PropertyId() == CSS_PROPERTY_Z_INDEX ||
                     decl->PropertyId() == CSS_PROPERTY_WIDOWS ||
                     decl->PropertyId() == CSS_PROPERTY_ORPHANS
                 ? NormalizeText(std::to_string(decl->GetValue()))
                 : Rgb(static_cast<uint32_t>(decl->GetValue()));
    case STYLE_DECL_COLOR_KEYWORD: {
      const uint32_t value = static_cast<uint32_t>(decl->GetValue());
      // Compares with the whole mask, so a value that shares just some of its bits is still
      // resolved as an ordinary named colour.
      if ((value & COLOR_SYSTEM) == COLOR_SYSTEM) return "";
      return Rgb(ResolveColorValue(value));
    }
    // The property still enters the comparison by name: the test checks that both sides set it,
    // though not to what.
    default:
      return "";
  }
}

// One declaration to try. Its position in the vector from Rows() is the number that the page
// prints and that ChromiumResults() uses to store the answer.
struct Row {
  std::string property;
  std::string value;
};

// Pairs each property with the common values and with the keywords that this parser's own table
// lists for it, so a keyword that chromium refuses shows up as a difference.
std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (const char* property : kProperties) {
    const int32_t id = CssLookupPropertyName(Wide(property));
    // The set drops duplicates, such as a property's own "auto" that is also a common value, and
    // sorts the texts, so the order of the rows is the same on each run.
    std::set<std::string> values(std::begin(kValues), std::end(kValues));
    const CssPropertyValueRow& row = kCssPropertyValueRows[id];
    // A property's keywords are one run of the shared table: with first_keyword 10 and
    // keyword_count 3 they are entries 10, 11 and 12.
    for (int32_t k = 0; k < row.keyword_count; ++k) {
      const uni_char* name = CssGetKeywordName(kCssPropertyKeywords[row.first_keyword + k]);
      values.insert(std::string(name, name + std::char_traits<char16_t>::length(name)));
    }
    for (const std::string& value : values) rows.push_back({property, value});
  }
  return rows;
}

// The shorthands of this parser, which never stand in its results.
bool IsShorthand(int32_t id) {
  // A shorthand missed here would be asked of chromium, which can answer for it, while this parser
  // lists just its longhands. The test would then report it as "only chromium's".
  const CssValueHandler handler = kCssPropertyValueRows[id].handler;
  if (handler == CSS_HANDLER_BOX_SIDES || handler == CSS_HANDLER_FONT ||
      handler == CSS_HANDLER_BACKGROUND || handler == CSS_HANDLER_LIST_STYLE ||
      handler == CSS_HANDLER_OVERFLOW) {
    return true;
  }
  return id == CSS_PROPERTY_BORDER || id == CSS_PROPERTY_OUTLINE || id == CSS_PROPERTY_BORDER_TOP ||
         id == CSS_PROPERTY_BORDER_RIGHT || id == CSS_PROPERTY_BORDER_BOTTOM ||
         id == CSS_PROPERTY_BORDER_LEFT;
}

// The longhands whose values chromium is asked for, by this parser's names:
// chromium splits some of them further, and answers them as shorthands.
std::vector<std::string> Longhands() {
  std::vector<std::string> names;
  for (int32_t id = 1; id < CSS_PROPERTY_COUNT; ++id) {
    if (kCssPropertyValueRows[id].handler == CSS_HANDLER_IGNORED || IsShorthand(id)) continue;
    // Lower case makes the names match the keys that the test builds for this parser's own
    // declarations; the two maps are joined by exact text.
    names.push_back(Lower(CssGetPropertyName(id)));
  }
  return names;
}

// Builds the page that tries the rows in chromium. The script leaves one line per row in the
// element "out", in the form "index|name=value;name=value". A refused declaration leaves nothing
// after the bar.
std::string Page(const std::vector<Row>& rows, bool standards) {
  // A page without a doctype is laid out and parsed in quirks mode, where for instance a bare "10"
  // can stand for a length.
  std::string page = standards ? "<!DOCTYPE html>\n" : "";
  page += "<html><body><div id=d></div><pre id=out></pre><script>\nvar names = [";
  for (const std::string& name : Longhands()) page += "'" + name + "',";
  page += "];\nvar rows = [\n";
  // The value goes between double quotes because 'x' brings single quotes of its own. The comma
  // after the last row is allowed in a JavaScript array and adds no element.
  for (const Row& row : rows) page += "['" + row.property + "', \"" + row.value + "\"],\n";
  // The style attribute is removed before each row, so a refused declaration cannot show the
  // values of the row before it. A longhand that is not set reads as the empty string and is left
  // out.
  page +=
      "];\nvar d = document.getElementById('d'); var out = [];\n"
      "rows.forEach(function (r, i) {\n"
      "  d.removeAttribute('style'); d.style.setProperty(r[0], r[1]); var s = [];\n"
      "  names.forEach(function (n) { var v = d.style.getPropertyValue(n); if (v !== '') s.push(n "
      "+ '=' + v); });\n"
      "  out.push(i + '|' + s.join(';'));\n"
      "});\n"
      "document.getElementById('out').textContent = out.join('\\n');\n</script></body></html>\n";
  return page;
}

// Undoes the escaping that chromium applies when it writes the document out as HTML. An entity
// other than the four named here becomes "?".
std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    // Relies on each ampersand opening an entity that ends in a semicolon, as in serialized HTML,
    // where a bare ampersand is itself written as an entity.
    const size_t end = text.find(';', i);
    const std::string name = text.substr(i + 1, end - i - 1);
    out += name == "amp"    ? "&"
           : name == "lt"   ? "<"
           : name == "gt"   ? ">"
           : name == "quot" ? "\""
                            : "?";
    // Stops on the semicolon, and the loop's own step moves past it.
    i = end;
  }
  return out;
}

// What chromium set for each row: longhand name to value.
std::vector<std::map<std::string, std::string>> ChromiumResults(const std::vector<Row>& rows,
                                                                bool standards,
                                                                std::string* error) {
  nimbo_testing::OneShotOracle chromium;
  // --dump-dom prints the document as it stands after the script has run, so the results are read
  // from the element that the script filled.
  const bool ran =
      chromium.Run({"/usr/bin/chromium", "--headless", "--no-sandbox", "--disable-gpu",
                    "--user-data-dir={dir}/profile", "--dump-dom", "file://{dir}/page.html"},
                   {{"page.html", Page(rows, standards)}}, 120000);
  // Sized before parsing so that a line can be stored by its index. A row that chromium refused
  // keeps an empty map.
  std::vector<std::map<std::string, std::string>> results(rows.size());
  if (!ran) {
    *error = chromium.Error();
    // The empty vector is the sign of failure: the test compares its size with the number of rows
    // and then shows the error text.
    return {};
  }
  const std::string& dom = chromium.Output();
  // The page itself writes this id without quotes, but the serialized document puts quotes round
  // attribute values, so the search has to include them.
  const size_t start = dom.find("<pre id=\"out\">");
  const size_t end = dom.find("</pre>", start);
  if (start == std::string::npos || end == std::string::npos) {
    *error = "no results in the page";
    return {};
  }
  // 14 is the length of the opening tag searched for above. The text is unescaped after it has
  // been cut out, so an escaped character in a value cannot be taken for the closing tag.
  std::istringstream lines(Unescape(dom.substr(start + 14, end - start - 14)));
  std::string line;
  while (std::getline(lines, line)) {
    const size_t bar = line.find('|');
    // The index was printed by the script from the same rows that sized the results, which is why
    // it is used without a range check.
    const size_t index = std::stoul(line.substr(0, bar));
    std::istringstream items(line.substr(bar + 1));
    std::string item;
    while (std::getline(items, item, ';')) {
      // Splits at the first equals sign, so a value may contain further ones. A piece without any,
      // such as the rest of a value cut at a semicolon, is dropped.
      const size_t equals = item.find('=');
      if (equals != std::string::npos)
        results[index][item.substr(0, equals)] = item.substr(equals + 1);
    }
  }
  return results;
}

// "mode property value # why": a row where this parser differs on purpose;
// mode is standards, quirks or *, property and value may be * for all.
std::set<std::string> Deviations() {
  std::ifstream file(std::string(NIMBO_TEST_DATA) + "/chromium_deviations.txt");
  // Does not stop the test: with no file the set is empty and the deviating rows are reported as
  // differences too.
  EXPECT_TRUE(file.good());
  std::set<std::string> rows;
  std::string line;
  while (std::getline(file, line)) {
    // The blanks on both sides matter, because a value may itself begin with a hash: "* color #f00
    // # why" is cut before the second one. A line without a reason is kept whole, as npos then
    // takes all of it.
    const size_t hash = line.find(" # ");
    if (line.empty() || line[0] == '#') continue;
    rows.insert(line.substr(0, hash));
  }
  return rows;
}

// Tries the eight mixes of exact text and star, from "quirks width 10" to "* * *". The joined line
// is looked up as one string, so values with blanks need no quoting, but the file has to use
// single blanks and the same case.
bool Deviates(const std::set<std::string>& deviations, const std::string& mode, const Row& row) {
  for (const std::string& m : {mode, std::string("*")}) {
    for (const std::string& p : {row.property, std::string("*")}) {
      for (const std::string& v : {row.value, std::string("*")}) {
        if (deviations.count(m + " " + p + " " + v)) return true;
      }
    }
  }
  return false;
}

class ChromiumValuesTest : public CoreFixture {
 protected:
  // The modules go in after the base fixture is set up and before InitCore() runs. The fixture
  // owns both of them, and the core is handed their addresses. A failed step ends SetUp(), and the
  // test body is then not run.
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
  }

  ConsoleModule console_;
  UrlModule urls_;
};

TEST_F(ChromiumValuesTest, StyleAttributesAgreeWithChromium) {
  // Built once for both modes, because the index of a row is what ties chromium's answer to this
  // parser's.
  const std::vector<Row> rows = Rows();
  const std::set<std::string> deviations = Deviations();
  UrlHandle base;
  ASSERT_EQ(UrlModule::Current()->Facade()->GetUrlNarrow(&base, "http://example.com/css/"),
            STATUS_OK);
  for (bool standards : {true, false}) {
    const std::string mode = standards ? "standards" : "quirks";
    std::string error;
    const auto chromium = ChromiumResults(rows, standards, &error);
    // Fatal, since chromium[i] below is read without a check and a failed run returns no results
    // at all.
    ASSERT_EQ(chromium.size(), rows.size()) << "chromium: " << error;
    int32_t compared = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      const Row& row = rows[i];
      // A fresh state for each row keeps one declaration from affecting the next, and the mode has
      // to be set before the parse that reads it.
      MarkupDocState state;
      state.SetStandardsMode(standards);
      Status status = STATUS_OK;
      StyleDeclList* list =
          CssParseStyleAttributeList(Wide(row.property + ": " + row.value), base, &state, &status);
      std::map<std::string, std::string> ours;
      // A null list counts as a refused declaration and leaves the map empty. If a longhand occurs
      // twice, the later one replaces the earlier, as in a style attribute.
      for (const StyleDecl* d = list ? list->FirstDecl() : nullptr; d; d = d->NextDecl()) {
        ours[Lower(CssGetPropertyName(d->PropertyId()))] = NormalizeDecl(d);
      }
      // Has to follow the loop, which walks declarations through the list. The map holds strings
      // of its own and stays valid.
      if (list) list->Release();
      // Longhands that both know: chromium's CSS3 longhands and the ignored
      // properties are not this parser's.
      std::map<std::string, std::string> theirs;
      for (const auto& [name, value] : chromium[i]) {
        const int32_t id = CssLookupPropertyName(Wide(name));
        if (id < 0) continue;
        // Chromium's font shorthand resets the CSS 3 font-size-adjust too.
        if (id == CSS_PROPERTY_FONT_SIZE_ADJUST && row.property == "font") continue;
        std::string normal = NormalizeText(value);
        // Chromium may answer with the word where a numeric weight here is normalized to a number.
        // "bold" becomes "700.00", the same text as a stored 7.
        if (id == CSS_PROPERTY_FONT_WEIGHT && (normal == "normal" || normal == "bold")) {
          normal = Number(normal == "bold" ? 700 : 400);
        }
        theirs[name] = normal;
      }
      // Listed rows have still been parsed above, but they are neither compared nor counted.
      if (Deviates(deviations, mode, row)) continue;
      ++compared;
      std::string differences;
      std::set<std::string> names;
      for (const auto& [name, value] : ours) names.insert(name);
      for (const auto& [name, value] : theirs) names.insert(name);
      // Walks the names of both sides, so a longhand set by just one of them is a difference even
      // if its value has no form to compare. Where both set it, values are not weighed if ours is
      // empty or chromium's is "initial".
      for (const std::string& name : names) {
        const auto a = ours.find(name);
        const auto b = theirs.find(name);
        if (a == ours.end() || b == theirs.end()) {
          differences += " " + name + (a == ours.end() ? " only chromium's" : " only ours");
        } else if (!a->second.empty() && b->second != "initial" && a->second != b->second) {
          differences += " " + name + " " + a->second + " against " + b->second;
        }
      }
      // Not fatal, so one run shows all differing rows. The message has the mode, property and
      // value in the order that chromium_deviations.txt uses.
      EXPECT_EQ(differences, "") << mode << " " << row.property << " " << row.value;
    }
    // Keeps the test from passing on next to nothing, for instance when a broad star line in the
    // deviations covers almost all rows.
    EXPECT_GT(compared, 1000) << mode;
  }
}

}  // namespace
