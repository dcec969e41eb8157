// Shorthand texts of an element's style compared with headless chromium's
// style.getPropertyValue for the same longhands set one at a time. Where
// the two differ on purpose the row says why: this system writes the
// parts that are present (and leaves out initial values), where chromium
// answers only when every longhand of its own, larger set is present.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/om/style_decl_binding.h"
#include "core/style/tests/om/fake_style_host.h"
#include "core/url/service/url_module.h"
#include "testing/one_shot_oracle.h"

namespace {

// One comparison. The row's position in the table is also its key: the page prints it before each
// answer, and the test uses it to find the row again.
struct Row {
  const char* declarations;  // "name: value; ..." set one at a time
  const char* shorthand;
  // The text this system must give, checked for each row whether or not chromium agrees.
  const char* ours;
  const char* differs;  // why chromium answers otherwise, or null
};

constexpr Row kRows[] = {
    {"margin-top: 0px; margin-right: 0px; margin-bottom: 0px; margin-left: 0px", "margin", "0px",
     nullptr},
    {"margin-top: 1px; margin-right: 2px; margin-bottom: 1px; margin-left: 2px", "margin",
     "1px 2px", nullptr},
    {"margin-top: 1px; margin-right: 2px; margin-bottom: 3px; margin-left: 2px", "margin",
     "1px 2px 3px", nullptr},
    {"margin-top: 1px; margin-right: 2px; margin-bottom: 3px; margin-left: 4px", "margin",
     "1px 2px 3px 4px", nullptr},
    {"margin-top: 1px; margin-right: 2px; margin-bottom: 1px", "margin", "", nullptr},
    {"padding-top: 3px; padding-right: 3px; padding-bottom: 3px; padding-left: 3px", "padding",
     "3px", nullptr},
    {"padding-top: 1em; padding-right: 2em; padding-bottom: 1em; padding-left: 2em", "padding",
     "1em 2em", nullptr},
    {"border-top-style: solid; border-right-style: dashed; border-bottom-style: solid; "
     "border-left-style: dashed",
     "border-style", "solid dashed", nullptr},
    {"border-top-width: 1px; border-right-width: 2px; border-bottom-width: 3px; border-left-width: "
     "4px",
     "border-width", "1px 2px 3px 4px", nullptr},
    {"border-top-color: red; border-right-color: red; border-bottom-color: red; border-left-color: "
     "red",
     "border-color", "red", nullptr},
    {"border: 1px solid red", "border", "1px solid red", nullptr},
    {"border: 2px dotted blue", "border", "2px dotted blue", nullptr},
    {"border: 1px solid red; border-left-color: blue", "border", "1px solid",
     "chromium writes border only when all sides agree in every part"},
    {"border: 1px solid red; border-top-width: 2px", "border", "solid red",
     "chromium writes border only when all sides agree in every part"},
    {"overflow-x: hidden; overflow-y: hidden", "overflow", "hidden", nullptr},
    {"overflow-x: hidden; overflow-y: visible", "overflow", "",
     "chromium writes both axes when they differ"},
    {"background-color: transparent", "background", "transparent",
     "chromium needs every background longhand"},
    {"background-color: red; background-image: none", "background", "red",
     "chromium needs every background longhand"},
    {"font-size: 12px; line-height: 1.5; font-family: serif", "font", "12px/1.5 serif",
     "chromium needs every font longhand"},
    {"font-size: 12px; font-family: serif", "font", "12px serif",
     "chromium needs every font longhand"},
    {"border-top-width: 2px; border-top-style: solid; border-top-color: red", "border-top",
     "2px solid red", nullptr},
    {"border-top-width: 2px; border-top-style: solid", "border-top", "2px solid",
     "chromium needs every border-top longhand"},
    {"list-style-type: square; list-style-position: inside; list-style-image: none", "list-style",
     "square inside", "chromium writes position, image and type, the initial image too"},
};

// Widens char by char, so the rows must stay ASCII.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Takes null as an empty text and cuts each unit to a char, which keeps ASCII only.
std::string Narrow(const uni_char* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}

// Cuts the text at each ';' and every piece at its first ':', so a value may hold a colon but not
// a semicolon. "margin-top: 1px; margin-right: 2px" gives {"margin-top", "1px"} and
// {"margin-right", "2px"}. Both sides of the comparison take their declarations from here, so they
// set the same pairs in the same order.
std::vector<std::pair<std::string, std::string>> Split(const std::string& declarations) {
  std::vector<std::pair<std::string, std::string>> out;
  std::istringstream items(declarations);
  std::string item;
  while (std::getline(items, item, ';')) {
    const size_t colon = item.find(':');
    // A piece without a colon, such as the blank after a closing ';', is left out.
    if (colon == std::string::npos) continue;
    std::string name = item.substr(0, colon);
    std::string value = item.substr(colon + 1);
    // Only leading spaces go; a space before the colon or at the end of the value would stay.
    name.erase(0, name.find_first_not_of(' '));
    value.erase(0, value.find_first_not_of(' '));
    out.emplace_back(name, value);
  }
  return out;
}

// Builds a page whose script sets each row's declarations on one div and writes a line
// "index|text" per row into the pre element. The style attribute is removed before every row, so
// no declaration carries over to the next. Names and values are put between single quotes without
// escaping, so a row must hold no quote or backslash.
std::string Page() {
  std::string page =
      "<!DOCTYPE html>\n<html><body><div id=d></div><pre id=out></pre><script>\nvar rows = [\n";
  for (const Row& row : kRows) {
    page += "['" + std::string(row.shorthand) + "', [";
    for (const auto& [name, value] : Split(row.declarations))
      page += "['" + name + "', '" + value + "'],";
    page += "]],\n";
  }
  page +=
      "];\nvar d = document.getElementById('d'); var out = [];\n"
      "rows.forEach(function (r, i) {\n"
      "  d.removeAttribute('style');\n"
      "  r[1].forEach(function (p) { d.style.setProperty(p[0], p[1]); });\n"
      "  out.push(i + '|' + d.style.getPropertyValue(r[0]));\n"
      "});\n"
      "document.getElementById('out').textContent = out.join('\\n');\n</script></body></html>\n";
  return page;
}

class ChromiumShorthandsTest : public CoreFixture {
 protected:
  // The modules have to be installed before InitCore, which starts what is installed.
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
  }

  ConsoleModule console_;
  UrlModule urls_;
};

// Chromium runs once for the whole table, and its answers are read out of the dumped page. Then
// each row is set on a fresh element here, and the text is compared with the row's own expectation
// and with chromium's answer.
TEST_F(ChromiumShorthandsTest, ShorthandTextsAgreeWithChromium) {
  nimbo_testing::OneShotOracle chromium;
  ASSERT_TRUE(
      chromium.Run({"/usr/bin/chromium", "--headless", "--no-sandbox", "--disable-gpu",
                    "--user-data-dir={dir}/profile", "--dump-dom", "file://{dir}/page.html"},
                   {{"page.html", Page()}}, 120000))
      << chromium.Error();
  const std::string& dom = chromium.Output();
  // The page is written with id=out, but the dump puts quotes round attribute values, so the
  // quoted form is the one to look for.
  const size_t start = dom.find("<pre id=\"out\">");
  const size_t end = dom.find("</pre>", start);
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  std::vector<std::string> theirs(std::size(kRows));
  // 14 is the length of the opening pre tag searched for above, so the first line starts right at
  // its index.
  std::istringstream lines(dom.substr(start + 14, end - start - 14));
  std::string line;
  while (std::getline(lines, line)) {
    const size_t bar = line.find('|');
    // The number before the bar picks the slot, and at() throws if it lies outside the table. The
    // text after the bar may be empty: the fifth row, a margin without its left side, is expected
    // as "4|".
    theirs.at(std::stoul(line.substr(0, bar))) = line.substr(bar + 1);
  }

  FakeStyleHost host;
  int32_t agreed = 0;
  for (size_t i = 0; i < std::size(kRows); ++i) {
    const Row& row = kRows[i];
    MarkupNode* element = MarkupNode::Create();
    ASSERT_NE(element, nullptr);
    {
      // Lives in an inner scope so that it is gone before the element it points to is deleted.
      StyleDeclBinding style(&host, element, nullptr, StyleDeclBinding::MODE_DECLARATIONS, nullptr);
      int32_t error = -1;
      for (const auto& [name, value] : Split(row.declarations))
        ASSERT_EQ(style.SetPropertyByName(Wide(name), Wide(value).c_str(), nullptr, &error),
                  STATUS_OK);
      TextBuffer text;
      ASSERT_EQ(style.GetPropertyValueByName(&text, Wide(row.shorthand)), STATUS_OK);
      // Copied out first, since the buffer's text goes with Free.
      const std::string ours = Narrow(text.CStr());
      text.Free();
      EXPECT_EQ(ours, row.ours) << row.declarations;
      if (row.differs) {
        // The listed difference still holds.
        EXPECT_NE(theirs[i], ours) << row.declarations << ": " << row.differs;
      } else {
        EXPECT_EQ(theirs[i], ours) << row.declarations;
        ++agreed;
      }
    }
    // The host holds a reference to the element's list. It is given back and the entry erased
    // before the element goes; with the entry left in, the host's destructor would release the
    // list a second time. This counts on each row setting at least one declaration, as otherwise
    // there is no list to release.
    host.inline_lists[element]->Release();
    host.inline_lists.erase(element);
    MarkupNode::DeleteSubtree(element);
  }
  // The table has 14 rows with a null differs. Turning one of them into a listed difference
  // without adding another takes the count below this floor.
  EXPECT_GE(agreed, 14);
}

}  // namespace
