// The elements each generated selector matches in generated XHTML pages,
// against python3-cssselect over python3-lxml's tree of the same pages,
// and the order of the selectors' specificities against cssselect's.
// Left out (listed rows): the attributes whose values compare without case
// (none are generated with a value test), the case of classes and ids in
// quirks mode (the pages are in standards mode) and the root element under
// the only-child forms, which cssselect never gives; selectors cssselect does
// not translate (the of-type forms without a type) are skipped.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/style/tests/selectors/match_fixture.h"
#include "testing/one_shot_oracle.h"

namespace {

using selector_test::MatchFixture;

// Pages and selectors draw from this one table, so type selectors find elements to match. The
// counts given to Pick (8 here, then 7, 7 and 4) repeat the table sizes by hand: a larger one
// reads past the end, a smaller one leaves the last entries unused.
const char* const kTags[] = {"div", "span", "em", "b", "i", "code", "strong", "small"};
// Upper case, a double space and a hyphen are here so that matching has to keep case, split on
// runs of white space and not break "c-d" into "c" and "d".
const char* const kClasses[] = {"a", "b", "c", "A", "a b", "b  c a", "c-d"};
// The values tell the operators apart: "x-y" meets |="x" but not ~="x", while "x y" meets ~="x"
// but not |="x".
const char* const kTitles[] = {"x", "x-y", "xy", "X", "x y", "yx", "y"};
// :lang(en) has to take "en-gb" as well, while :lang(e) must not take "en": a language range ends
// at a hyphen, not inside a word.
const char* const kLangs[] = {"en", "en-gb", "fr", "e"};

// Builds well-formed XHTML text from a seeded mt19937. Each random draw on the way is sequenced,
// so one seed gives the same pages in the same order; an added or moved Pick changes everything
// drawn after it.
class PageMaker {
 public:
  explicit PageMaker(uint32_t seed) : random_(seed) {}

  // Gives 0 to n - 1; n must be above zero, as zero would divide by zero. The remainder is taken
  // directly because mt19937's sequence is fixed by the standard, while that of
  // std::uniform_int_distribution is left to the library.
  int Pick(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }

  std::string Page() {
    elements_ = 0;
    std::string body;
    const int children = 1 + Pick(5);
    for (int i = 0; i < children; ++i) body += Element(1);
    return "<html><head></head><body id=\"e0\">" + body + "</body></html>";
  }

 private:
  // Recursive: elements_ is shared by the whole page, depth by one branch. The id is drawn from 30
  // values, e0 of the body among them, so a page can hold the same id more than once and an id
  // selector can match several elements.
  std::string Element(int depth) {
    const std::string tag = kTags[Pick(8)];
    std::string out = "<" + tag;
    ++elements_;
    if (Pick(3) == 0) out += " id=\"e" + std::to_string(Pick(30)) + "\"";
    if (Pick(2) == 0) out += std::string(" class=\"") + kClasses[Pick(7)] + "\"";
    if (Pick(3) == 0) out += std::string(" title=\"") + kTitles[Pick(7)] + "\"";
    if (Pick(4) == 0) out += " data-k=\"" + std::to_string(Pick(3)) + "\"";
    if (Pick(5) == 0) out += std::string(" lang=\"") + kLangs[Pick(4)] + "\"";
    out += ">";
    // A brake and not a hard limit: the 39th element can still get four children, and ancestors
    // still finish the loops they have begun. Depth 5 gets no children at all.
    const int children = depth < 5 && elements_ < 40 ? Pick(5) : 0;
    for (int i = 0; i < children; ++i) {
      // Half the draws nest an element. The others test what counts as content: text or a space
      // ends :empty, a comment does not, and none of the three is a sibling to + or :nth-child.
      switch (Pick(6)) {
        case 0:
          out += "t";
          break;
        case 1:
          out += " ";
          break;
        case 2:
          out += "<!--c-->";
          break;
        default:
          out += Element(depth + 1);
          break;
      }
    }
    return out + "</" + tag + ">";
  }

  std::mt19937 random_;
  int elements_ = 0;
};

class SelectorMaker {
 public:
  explicit SelectorMaker(uint32_t seed) : random_(seed) {}

  int Pick(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }

  // Joins one to four compounds, each further one behind its combinator.
  std::string Selector() {
    std::string out = Compound();
    const int more = Pick(4);
    static const char* const kCombinators[] = {" ", " > ", " + ", " ~ "};
    for (int i = 0; i < more; ++i) out += kCombinators[Pick(4)] + Compound();
    return out;
  }

 private:
  // Covers falling and offset steps: "-n+3" takes positions 3, 2, 1, "-2n+5" takes 5, 3, 1 and
  // "3n-1" takes 2, 5, 8.
  std::string Nth() {
    static const char* const kForms[] = {"odd", "even", "2n+1",  "-n+3", "n", "3",
                                         "2n",  "3n-1", "-2n+5", "n+2",  "1"};
    return kForms[Pick(11)];
  }

  // With inside_not the draw stops at 11, which leaves out the default branch, so a :not never
  // holds another :not.
  std::string Simple(bool inside_not) {
    // The order matters: value tests use the first two entries, presence tests use all five.
    static const char* const kAttributes[] = {"title", "data-k", "class", "id", "lang"};
    static const char* const kOperators[] = {"=", "~=", "|=", "^=", "$=", "*="};
    static const char* const kValues[] = {"x", "x-y", "y", "X", "1", "", "a", "x y"};
    switch (Pick(inside_not ? 12 : 14)) {
      case 0:
        return std::string(".") +
               (Pick(4) == 0 ? "A" : std::string(1, static_cast<char>('a' + Pick(3))));
      case 1:
        return "#e" + std::to_string(Pick(30));
      case 2:
        return std::string("[") + kAttributes[Pick(5)] + "]";
      case 3:
      case 4: {
        // Values are tested on the case-sensitive attributes only.
        const char* attribute = kAttributes[Pick(2)];
        return std::string("[") + attribute + kOperators[Pick(6)] + "\"" + kValues[Pick(8)] + "\"]";
      }
      case 5: {
        // The :only- forms are not compared for matches later, but they are still parsed and take
        // part in the specificity order.
        static const char* const kStructural[] = {":first-child",  ":last-child",  ":only-child",
                                                  ":empty",        ":root",        ":first-of-type",
                                                  ":last-of-type", ":only-of-type"};
        return kStructural[Pick(8)];
      }
      case 6:
      case 7: {
        static const char* const kNth[] = {":nth-child(", ":nth-last-child(", ":nth-of-type(",
                                           ":nth-last-of-type("};
        return kNth[Pick(4)] + Nth() + ")";
      }
      case 8:
        return std::string(":lang(") + kLangs[Pick(4)] + ")";
      case 9:
      case 10:
      case 11:
        return kTags[Pick(8)];
      default:
        return ":not(" + Simple(true) + ")";
    }
  }

  // Type 3 writes no type, and then at least one simple selector follows, so the result is never
  // empty.
  std::string Compound() {
    std::string out;
    const int type = Pick(4);
    if (type == 0) out = "*";
    if (type == 1 || type == 2) out = kTags[Pick(8)];
    const int simples = (out.empty() ? 1 : 0) + Pick(3);
    for (int i = 0; i < simples; ++i) {
      // The other kinds start with ".", "#", "[" or ":", so a lower-case first letter is enough to
      // tell a type.
      std::string simple = Simple(false);
      // A bare type only starts a compound.
      if (simple[0] >= 'a' && simple[0] <= 'z') simple = ":not(" + simple + ")";
      out += simple;
    }
    // cssselect has the of-type forms only after a type.
    if ((type == 0 || type == 3) && out.find("of-type") != std::string::npos) {
      // Drops the star or puts a tag in front: "*:first-of-type" becomes, say, "em:first-of-type".
      // The search also finds the form inside a :not.
      out = kTags[Pick(8)] + out.substr(type == 0 ? 1 : 0);
    }
    return out;
  }

  std::mt19937 random_;
};

// The output is read by position: one S line per selector, then for each page a T line with its
// tags and one M line per selector. M lists indexes into the T line in document order, so both
// sides compare as text. cssselect.parse stands outside the try, so a selector it cannot parse
// ends the script.
constexpr const char* kOracle = R"PY(
import json, sys
import lxml.etree as etree
import cssselect
from cssselect import HTMLTranslator

folder = sys.argv[1]
cases = json.load(open(folder + '/cases.json'))
translator = HTMLTranslator()
xpaths = []
for selector in cases['selectors']:
    try:
        xpaths.append(translator.css_to_xpath(selector))
    except Exception:
        xpaths.append(None)
for selector in cases['selectors']:
    a, b, c = cssselect.parse(selector)[0].specificity()
    print('S %d %d %d' % (a, b, c))
for page in cases['pages']:
    root = etree.fromstring(page.encode())
    elements = list(root.iter(tag=etree.Element))
    print('T ' + ' '.join(e.tag for e in elements))
    position = {e: i for i, e in enumerate(elements)}
    for xpath in xpaths:
        if xpath is None:
            print('M ERR')
        else:
            print(' '.join(['M'] + [str(position[e]) for e in root.xpath(xpath)]))
)PY";

// Escapes quotes and backslashes, which is enough for the generated text; control characters would
// need more.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

class SelectorPeerTest : public MatchFixture {};

TEST_F(SelectorPeerTest, MatchesAndSpecificityAgreeWithCssselect) {
  // Two generators, so a change to the selectors leaves the pages as they were.
  PageMaker pages(7);
  SelectorMaker selectors(11);
  std::vector<std::string> page_texts;
  std::vector<std::string> selector_texts;
  for (int i = 0; i < 40; ++i) page_texts.push_back(pages.Page());
  for (int i = 0; i < 300; ++i) selector_texts.push_back(selectors.Selector());
  std::string json = "{\"pages\": [";
  for (size_t i = 0; i < page_texts.size(); ++i)
    json += (i ? ", " : "") + JsonString(page_texts[i]);
  json += "], \"selectors\": [";
  for (size_t i = 0; i < selector_texts.size(); ++i)
    json += (i ? ", " : "") + JsonString(selector_texts[i]);
  json += "]}";
  nimbo_testing::OneShotOracle oracle;
  ASSERT_TRUE(oracle.RunPython(kOracle, {{"cases.json", json}})) << oracle.Error();

  std::istringstream lines(oracle.Output());
  std::string line;
  struct Specificity {
    int a, b, c;
  };
  std::vector<Specificity> expected_specificity;
  // The size test has to come before getline, or the loop would swallow the first page's T line.
  // If the output ends early, the getline checks below stop the test before a missing specificity
  // is indexed.
  for (size_t i = 0; i < selector_texts.size() && std::getline(lines, line); ++i) {
    Specificity s{};
    ASSERT_EQ(sscanf(line.c_str(), "S %d %d %d", &s.a, &s.b, &s.c), 3) << line;
    expected_specificity.push_back(s);
  }

  // Selectors parse once, in a standards-mode page's state.
  Load(page_texts[0]);
  // In quirks mode ".A" would also match class "a", and the results would part from lxml's.
  ASSERT_TRUE(context_.strict_mode);
  std::vector<StyleSelector*> parsed;
  for (const std::string& text : selector_texts) {
    const SelectorParseTarget& target = Parse(text);
    EXPECT_EQ(target.SelectorCount(), 1) << text;
    // The null keeps indexes in step with selector_texts. The pointers are used after further
    // Parse and Load calls, so the selectors have to outlive those.
    parsed.push_back(target.SelectorCount() == 1 ? target.SelectorAt(0) : nullptr);
  }

  int compared = 0;
  int skipped = 0;
  int mismatches = 0;
  for (const std::string& page : page_texts) {
    Load(page);
    std::vector<MarkupNode*> elements;
    for (MarkupNode* element : Elements()) elements.push_back(element);
    std::string tags = "T";
    for (MarkupNode* element : elements) tags += " " + selector_test::Narrow(element->GetTagName());
    ASSERT_TRUE(std::getline(lines, line));
    // Indexes mean the same elements on both sides only if the trees agree, so a difference here
    // ends the test.
    ASSERT_EQ(tags, line) << page;
    for (size_t s = 0; s < parsed.size(); ++s) {
      // Read before the skip is decided, so that the lines stay in step with the selectors.
      ASSERT_TRUE(std::getline(lines, line));
      // Listed row: cssselect's only-child and only-of-type ask for a
      // parent element, so the root is never an only child there, and that
      // reaches every selector the root takes part in.
      if (line == "M ERR" || selector_texts[s].find(":only-") != std::string::npos) {
        ++skipped;
        continue;
      }
      std::string ours = "M";
      // Keeps what was cached for the previous selector or page out of this one's matches.
      cache_.Clear();
      for (size_t e = 0; e < elements.size(); ++e) {
        uint32_t dependencies = 0;
        if (parsed[s] && StyleSelector::Match(parsed[s], &context_, elements[e], &dependencies)) {
          ours += " " + std::to_string(e);
        }
      }
      // The increment comes after the comparison and before the limit, so each difference is
      // counted but just the first 20 are printed.
      if (ours != line && ++mismatches <= 20)
        ADD_FAILURE() << selector_texts[s] << "\n"
                      << page << "\nours " << ours << "\nlxml " << line;
      ++compared;
    }
  }
  EXPECT_EQ(mismatches, 0);
  // 40 pages by 300 selectors make 12000 pairs. More than 10000 must be compared, so that a run
  // that skips nearly everything cannot pass.
  EXPECT_GT(compared, 40 * 250);
  EXPECT_LT(skipped, 40 * 50);

  int order_faults = 0;
  for (size_t i = 0; i < parsed.size(); ++i) {
    for (size_t j = 0; j < parsed.size(); ++j) {
      if (!parsed[i] || !parsed[j]) continue;
      const Specificity& x = expected_specificity[i];
      const Specificity& y = expected_specificity[j];
      // The numbers themselves are not comparable, one packed value against three counts, so the
      // order is. The first differing count decides: (0,2,0) is not less than (0,1,5). As both (i,
      // j) and (j, i) are visited, equal specificities are checked too.
      const bool less = x.a != y.a ? x.a < y.a : x.b != y.b ? x.b < y.b : x.c < y.c;
      if ((parsed[i]->Specificity() < parsed[j]->Specificity()) != less && ++order_faults <= 20) {
        ADD_FAILURE() << selector_texts[i] << " / " << selector_texts[j];
      }
    }
  }
  EXPECT_EQ(order_faults, 0);
}

}  // namespace
