// The rule, sheet and media-list records: rule texts and kinds, inserting
// and deleting rules through sheets and media rules, media lists whose
// answer changes, and records that outlive their rules and sheets.
#include "core/style/om/style_sheet_bindings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/style/module/style_module.h"
#include "core/style/names/css_names.h"
#include "core/style/om/style_decl_binding.h"
#include "core/style/parser/css_parse.h"
#include "core/style/sheets/css_rule.h"
#include "core/style/tests/om/fake_style_host.h"
#include "core/url/service/url_module.h"

namespace {

// Each char becomes one 16-bit unit with no decoding, so texts passed through here have to stay
// plain ASCII.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Keeps the low byte of each unit and stops at the terminating zero. A null pointer gives the same
// empty string as an empty text, so a check that must tell the two apart has to compare the
// pointer itself.
std::string Narrow(const uni_char* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}

// Each test starts with owner_ in the host's document and no sheet for it. Tests either load a
// sheet as text or let the bindings create one.
class SheetObjectTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    // All four modules are in their slots before InitCore runs. The host and the node are made
    // only after it has succeeded.
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &markup_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(StyleModule::SLOT, &style_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    host_ = std::make_unique<FakeStyleHost>();
    owner_ = MarkupNode::Create();
    ASSERT_NE(owner_, nullptr);
    host_->in_document.insert(owner_);
  }
  void TearDown() override {
    // The host goes first because its tables are keyed by owner_ and hold sheets made for that
    // node. The node is then deleted while the core is still up.
    host_.reset();
    MarkupNode::DeleteSubtree(owner_);
    CoreFixture::TearDown();
  }

  // Null when it could not be made (quiet: out of memory is expected).
  StyleSheet* Load(const std::string& text, bool quiet = false) {
    // A failed allocation leaves the handle null, which the next line turns into a null result
    // instead of a crash in the parser.
    Own<StyleSheet> sheet(MakeOwn<ValueSheet>(owner_, false).release());
    if (!sheet) return nullptr;
    const std::u16string wide = Wide(text);
    // The piece only points into wide, so wide must stay alive and unchanged until the parse
    // returns.
    const CssTextPiece piece{wide.c_str(), static_cast<int32_t>(wide.size())};
    const Status status = CssParseStyleSheet(sheet.get(), UrlHandle(), &host_->state, &piece, 1);
    if (!quiet) {
      EXPECT_EQ(status, STATUS_OK);
    }
    // On failure the new sheet dies here and the host keeps whatever sheet it had for owner_.
    if (status != STATUS_OK) return nullptr;
    // The plain pointer is taken before the move empties the handle. It is borrowed: the host owns
    // the sheet from the next line on, and loading again for the same owner replaces it.
    StyleSheet* kept = sheet.get();
    host_->sheets[owner_] = std::move(sheet);
    return kept;
  }

  // A record whose rule is gone also reports success and gives an empty string, which the tests
  // below use as the sign of a detached record.
  static std::string Text(ScriptRuleBinding* rule) {
    TextBuffer buffer;
    EXPECT_EQ(rule->GetCssText(&buffer), STATUS_OK);
    // The characters are copied out before Free gives up the buffer they sit in.
    std::string out = Narrow(buffer.CStr());
    buffer.Free();
    return out;
  }

  // Every rule's text, one per line.
  std::string Rules() {
    std::string out;
    // The binding is built anew on each call and reads through the host, so the result shows the
    // sheet as it is now, whatever the test's own binding has seen. The records it gets are
    // borrowed and are not released here.
    StyleSheetBinding sheet(host_.get(), owner_);
    for (int32_t i = 0; i < sheet.GetRuleCount(); ++i) {
      ScriptRuleBinding* rule = nullptr;
      int32_t error = -1;
      EXPECT_EQ(sheet.GetRuleAt(&rule, i, &error), STATUS_OK);
      out += Text(rule) + "\n";
    }
    return out;
  }

  // As members, the modules are destroyed only after TearDown has finished with the core they are
  // installed in.
  ConsoleModule console_;
  MarkupModule markup_;
  UrlModule urls_;
  StyleModule style_;
  std::unique_ptr<FakeStyleHost> host_;
  // A plain pointer that the fixture owns; TearDown deletes it together with its subtree.
  MarkupNode* owner_ = nullptr;
};

TEST_F(SheetObjectTest, InsertAndDeleteRulesOfASheet) {
  // The binding names a host and an element, not a sheet, so it can be made before any sheet
  // exists and keeps working when the sheet is replaced or deleted.
  StyleSheetBinding sheet(host_.get(), owner_);
  // The length -1 stands for text that ends at its terminating zero, here and in the other calls
  // that take a literal.
  int32_t error = -1;
  // The owner has no sheet: the first insert makes one.
  ASSERT_EQ(sheet.InsertRule(u"p { color: red }", -1, 0, &error), STATUS_OK);
  ASSERT_NE(host_->GetStyleSheet(owner_), nullptr);
  EXPECT_EQ(Rules(), "p { color: red }\n");
  // An insertion is recorded as a reflow for the sheet itself, whereas the deletion further down
  // is recorded with null.
  EXPECT_EQ(host_->reflows.back(), host_->GetStyleSheet(owner_));

  // The rules field is the text of the whole sheet after the step, not just of the inserted rule.
  // The error field counts only in rows that fail.
  struct Row {
    const char* text;
    int32_t index;
    Status status;
    int32_t error;
    const char* rules;
  };
  // The rows build on each other, so their order matters. With one rule present, index 1 equals
  // the count and appends. With two, 3 is past the end and -1 is below the range, and both leave
  // the sheet alone. Index 0 then puts the i rule in front, and the last row shows that bad text
  // at a valid index changes nothing.
  const Row rows[] = {
      {"a { color: blue }", 1, STATUS_OK, 0, "p { color: red }\na { color: blue }\n"},
      {"b { color: blue }", 3, STATUS_ERROR, STYLE_OM_ERROR_INDEX,
       "p { color: red }\na { color: blue }\n"},
      {"b { color: blue }", -1, STATUS_ERROR, STYLE_OM_ERROR_INDEX,
       "p { color: red }\na { color: blue }\n"},
      {"i { color: blue }", 0, STATUS_OK, 0,
       "i { color: blue }\np { color: red }\na { color: blue }\n"},
      {"{ color", 0, STATUS_ERROR, STYLE_OM_ERROR_SYNTAX,
       "i { color: blue }\np { color: red }\na { color: blue }\n"},
  };
  for (const Row& row : rows) {
    // Resetting the code keeps a value left by an earlier row from satisfying the comparison
    // below.
    error = -1;
    EXPECT_EQ(sheet.InsertRule(Wide(row.text).c_str(), -1, row.index, &error), row.status)
        << row.text;
    if (row.status == STATUS_ERROR) {
      EXPECT_EQ(error, row.error) << row.text;
    }
    EXPECT_EQ(Rules(), row.rules) << row.text;
  }

  // Three rules are left, so 3 is one past the last. Insertion accepts an index equal to the
  // count, deletion does not. Deleting index 1 then takes out the p rule and closes the gap.
  EXPECT_EQ(sheet.DeleteRule(3, &error), STATUS_ERROR);
  EXPECT_EQ(error, STYLE_OM_ERROR_INDEX);
  ASSERT_EQ(sheet.DeleteRule(1, &error), STATUS_OK);
  EXPECT_EQ(Rules(), "i { color: blue }\na { color: blue }\n");
  EXPECT_EQ(host_->reflows.back(), nullptr);
  EXPECT_EQ(host_->modified.count(host_->GetStyleSheet(owner_)), 1u);

  // Without a document: error 4, nothing made.
  MarkupNode* other = MarkupNode::Create();
  StyleSheetBinding elsewhere(host_.get(), other);
  host_->has_document = false;
  EXPECT_EQ(elsewhere.InsertRule(u"p {}", -1, 0, &error), STATUS_ERROR);
  EXPECT_EQ(error, STYLE_OM_ERROR_READ_ONLY);
  host_->has_document = true;
  EXPECT_EQ(host_->GetStyleSheet(other), nullptr);
  // A refused index makes no sheet either.
  EXPECT_EQ(elsewhere.InsertRule(u"p {}", -1, 1, &error), STATUS_ERROR);
  EXPECT_EQ(host_->GetStyleSheet(other), nullptr);
  // Deleting from an element without a sheet reports success, unlike reading a rule from it, which
  // fails with the index error.
  EXPECT_EQ(elsewhere.DeleteRule(0, &error), STATUS_OK);
  ScriptRuleBinding* none = nullptr;
  EXPECT_EQ(elsewhere.GetRuleAt(&none, 0, &error), STATUS_ERROR);
  EXPECT_EQ(error, STYLE_OM_ERROR_INDEX);
  MarkupNode::DeleteSubtree(other);
}

// A prefix declared for the empty URI is the rule's prefix, though its
// namespace is the registry's unprefixed "no namespace".
TEST_F(SheetObjectTest, NamespaceRuleForTheEmptyUriKeepsItsPrefix) {
  // Both rules map to the empty URI and differ only in the prefix. Reading the second one as well
  // shows that the prefix s belongs to the first rule alone.
  Load("@namespace s url(); @namespace url();");
  StyleSheetBinding sheet(host_.get(), owner_);
  ScriptRuleBinding* rule = nullptr;
  int32_t error = -1;
  ASSERT_EQ(sheet.GetRuleAt(&rule, 0, &error), STATUS_OK);
  EXPECT_EQ(Narrow(rule->GetNamespacePrefix()), "s");
  EXPECT_EQ(Narrow(rule->GetNamespaceUri()), "");
  ASSERT_EQ(sheet.GetRuleAt(&rule, 1, &error), STATUS_OK);
  EXPECT_EQ(Narrow(rule->GetNamespacePrefix()), "");
}

TEST_F(SheetObjectTest, RuleKindsAndTexts) {
  // This gives six top-level rules. The two inside the media block belong to that rule and are not
  // counted by the sheet.
  Load(
      "@charset \"utf-8\"; @namespace svg url(http://www.w3.org/2000/svg); "
      "p.x { color: red } @media print { a { color: blue } b { margin: 0 } } "
      "@page :first { margin: 1in } @font-face { font-family: x }");
  StyleSheetBinding sheet(host_.get(), owner_);
  std::vector<int32_t> types;
  for (int32_t i = 0; i < sheet.GetRuleCount(); ++i) {
    ScriptRuleBinding* rule = nullptr;
    int32_t error = -1;
    ASSERT_EQ(sheet.GetRuleAt(&rule, i, &error), STATUS_OK);
    types.push_back(rule->GetRuleType());
    // Found again through the rule: one record per rule.
    ScriptRuleBinding* again = nullptr;
    ASSERT_EQ(sheet.GetRuleAt(&again, i, &error), STATUS_OK);
    EXPECT_EQ(again, rule);
  }
  // The numbers follow the order of the text: charset 2, namespace 7, style 1, media 4, page 6 and
  // font-face 5.
  EXPECT_EQ(types, (std::vector<int32_t>{2, 7, 1, 4, 6, 5}));

  ScriptRuleBinding* rule = nullptr;
  int32_t error = -1;
  ASSERT_EQ(sheet.GetRuleAt(&rule, 0, &error), STATUS_OK);
  EXPECT_EQ(Narrow(rule->GetEncoding()), "utf-8");
  ASSERT_EQ(sheet.GetRuleAt(&rule, 1, &error), STATUS_OK);
  EXPECT_EQ(Narrow(rule->GetNamespacePrefix()), "svg");
  EXPECT_EQ(Narrow(rule->GetNamespaceUri()), "http://www.w3.org/2000/svg");
  // Compared as a pointer, since Narrow would turn null into an empty string and hide the
  // difference.
  EXPECT_EQ(rule->GetEncoding(), nullptr);

  // From here to the end of the test, rule stays on the p.x style rule; the media block is reached
  // through its own pointer.
  ASSERT_EQ(sheet.GetRuleAt(&rule, 2, &error), STATUS_OK);
  TextBuffer selector;
  ASSERT_EQ(rule->GetSelectorText(&selector), STATUS_OK);
  EXPECT_EQ(Narrow(selector.CStr()), "p.x");
  selector.Free();
  ASSERT_EQ(rule->SetSelectorText(u"div > p", -1, &error), STATUS_OK);
  EXPECT_EQ(Text(rule), "div > p { color: red }");
  // A selector that does not parse is refused with a syntax error, and the rule still has its one
  // declaration afterwards.
  EXPECT_EQ(rule->SetSelectorText(u"p..", -1, &error), STATUS_ERROR);
  EXPECT_EQ(error, STYLE_OM_ERROR_SYNTAX);
  EXPECT_EQ(rule->GetDeclarationCount(), 1);

  // The media rule's children.
  ScriptRuleBinding* media = nullptr;
  ASSERT_EQ(sheet.GetRuleAt(&media, 3, &error), STATUS_OK);
  ASSERT_EQ(media->GetChildCount(), 2);
  ScriptRuleBinding* child = nullptr;
  ASSERT_EQ(media->GetChildAt(&child, 1, &error), STATUS_OK);
  // The margin shorthand is stored as its four sides, and the rule's text lists them one by one.
  EXPECT_EQ(Text(child), "b { margin-top: 0; margin-right: 0; margin-bottom: 0; margin-left: 0 }");
  EXPECT_EQ(media->GetChildAt(&child, 2, &error), STATUS_ERROR);
  EXPECT_EQ(error, STYLE_OM_ERROR_INDEX);
  // Goes back to the first child, the a rule, because that is the one deleted below while its
  // record is still held.
  ASSERT_EQ(media->GetChildAt(&child, 0, &error), STATUS_OK);
  child->AddRef();  // the script object's
  // The parent of a child is the media rule's record, the same each time.
  ScriptRuleBinding* parent = nullptr;
  ASSERT_EQ(child->GetParentRule(&parent), STATUS_OK);
  EXPECT_EQ(parent, media);
  ASSERT_EQ(child->GetParentRule(&parent), STATUS_OK);
  EXPECT_EQ(parent, media);
  // Having no parent is not an error: a top-level rule reports success and a null parent.
  ASSERT_EQ(rule->GetParentRule(&parent), STATUS_OK);
  EXPECT_EQ(parent, nullptr);

  // With two children, 3 is out of range while 2 appends. The import rule is tried at the valid
  // index 0, so its refusal comes from the kind of rule and not from the position.
  EXPECT_EQ(media->InsertRule(u"i { color: red }", -1, 3, &error), STATUS_ERROR);
  EXPECT_EQ(error, STYLE_OM_ERROR_INDEX);
  EXPECT_EQ(media->InsertRule(u"@import url(x.css);", -1, 0, &error), STATUS_ERROR);
  EXPECT_EQ(error, STYLE_OM_ERROR_HIERARCHY);
  ASSERT_EQ(media->InsertRule(u"i { color: red }", -1, 2, &error), STATUS_OK);
  EXPECT_EQ(media->GetChildCount(), 3);
  EXPECT_EQ(media->DeleteRule(3, &error), STATUS_ERROR);
  EXPECT_EQ(error, STYLE_OM_ERROR_INDEX);
  ASSERT_EQ(media->DeleteRule(0, &error), STATUS_OK);
  // The deleted child's record answers as for no rule.
  EXPECT_EQ(child->GetRuleType(), 0);
  EXPECT_EQ(Text(child), "");
  // A setter on a detached record reports success although there is no rule left to change.
  EXPECT_EQ(child->SetSelectorText(u"q", -1, &error), STATUS_OK);
  child->Release();
  EXPECT_EQ(Text(media),
            "@media print {\n  b { margin-top: 0; margin-right: 0; margin-bottom: 0; margin-left: "
            "0 }\n  i { color: red }\n}");
  // Other kinds have no children to insert into.
  EXPECT_EQ(rule->InsertRule(u"i {}", -1, 0, &error), STATUS_ERROR);
  EXPECT_EQ(error, STYLE_OM_ERROR_NONE);
  EXPECT_EQ(rule->GetChildAt(&child, 0, &error), STATUS_ERROR);
}

TEST_F(SheetObjectTest, RuleStyleObjects) {
  Load("p { color: red; margin: 0 } @font-face { font-family: x }");
  StyleSheetBinding sheet(host_.get(), owner_);
  ScriptRuleBinding* rule = nullptr;
  int32_t error = -1;
  ASSERT_EQ(sheet.GetRuleAt(&rule, 0, &error), STATUS_OK);
  StyleDeclBinding* style = nullptr;
  // The style object belongs to the test, which deletes it before reusing the pointer for the next
  // rule.
  ASSERT_EQ(StyleDeclBinding::CreateForRule(rule, &style), STATUS_OK);
  TextBuffer text;
  // The four stored sides are equal, so asking for the shorthand folds them back into a single 0.
  ASSERT_EQ(style->GetPropertyValueByName(&text, u"margin"), STATUS_OK);
  EXPECT_EQ(Narrow(text.CStr()), "0");
  text.Clear();
  ASSERT_EQ(style->SetPropertyByName(u"color", u"blue", nullptr, &error), STATUS_OK);
  EXPECT_EQ(host_->reflows.back(), host_->GetStyleSheet(owner_));
  // The new text replaces the whole block: the colour and the margins set before are gone, not
  // merged with the new declarations.
  ASSERT_EQ(style->SetCssText(u"width: 1px; height: 2px", -1, &error), STATUS_OK);
  ASSERT_EQ(style->GetCssText(&text), STATUS_OK);
  EXPECT_EQ(Narrow(text.CStr()), "width: 1px; height: 2px");
  text.Clear();
  // Text without declarations empties the block.
  ASSERT_EQ(style->SetCssText(u"", -1, &error), STATUS_OK);
  EXPECT_EQ(style->GetLength(), 0);
  // The two spaces are those inside the braces, with no declaration between them.
  EXPECT_EQ(Text(rule), "p {  }");
  delete style;

  // The font-face rule's style reaches nothing.
  ASSERT_EQ(sheet.GetRuleAt(&rule, 1, &error), STATUS_OK);
  // The text is taken beforehand because the setter below reports success, so only a comparison
  // can show that the rule was left untouched.
  const std::string font_face = Text(rule);
  ASSERT_EQ(StyleDeclBinding::CreateForRule(rule, &style), STATUS_OK);
  EXPECT_EQ(style->GetLength(), 0);
  EXPECT_EQ(style->SetPropertyByName(u"color", u"blue", nullptr, &error), STATUS_OK);
  EXPECT_EQ(Text(rule), font_face);
  delete style;
  text.Free();
}

TEST_F(SheetObjectTest, MediaListsAndReflow) {
  Load("p { color: red }");
  MediaListBinding list(host_.get(), owner_);
  int32_t error = -1;
  EXPECT_EQ(list.GetLength(), 0);
  // An empty list applies to every medium; print alone does not apply on
  // screen, so the document reflows.
  ASSERT_EQ(list.AppendMedium(u"print", -1, &error), STATUS_OK);
  EXPECT_EQ(list.GetLength(), 1);
  ASSERT_EQ(host_->reflows.size(), 1u);
  EXPECT_EQ(host_->reflows.back(), nullptr);
  // Appending print also sets the print bit in the host's mode flags.
  EXPECT_NE(host_->mode_flags & CSS_MEDIA_PRINT, 0);
  EXPECT_EQ(host_->modified.count(host_->GetStyleSheet(owner_)), 1u);
  // Still not applying: no reflow.
  ASSERT_EQ(list.AppendMedium(u"tv", -1, &error), STATUS_OK);
  EXPECT_EQ(host_->reflows.size(), 1u);
  ASSERT_EQ(list.AppendMedium(u"screen", -1, &error), STATUS_OK);
  // The list print, tv did not apply on screen, and adding screen makes it apply. The changed
  // answer is what brings the second reflow, not the change to the list as such.
  EXPECT_EQ(host_->reflows.size(), 2u);
  TextBuffer text;
  ASSERT_EQ(list.GetMediaText(&text), STATUS_OK);
  EXPECT_EQ(Narrow(text.CStr()), "print, tv, screen");
  text.Clear();
  ASSERT_EQ(list.GetItem(&text, 1), STATUS_OK);
  EXPECT_EQ(Narrow(text.CStr()), "tv");
  text.Free();

  struct Row {
    const char* kind;  // set, append, delete
    const char* text;
    Status status;
    int32_t error;
    int32_t length;
  };
  // The list enters with three media and each row works on what the last one left. Removing tv
  // gives two. The bad set text is refused as a whole, even though print after the comma is valid,
  // so the length stays two. The next set replaces both entries with two others, and empty text
  // clears the list without an error.
  const Row rows[] = {
      {"delete", "handheld", STATUS_ERROR, STYLE_OM_ERROR_NOT_FOUND, 3},
      {"delete", "(((", STATUS_ERROR, STYLE_OM_ERROR_BAD_MEDIUM, 3},
      {"append", "(((", STATUS_ERROR, STYLE_OM_ERROR_BAD_MEDIUM, 3},
      {"delete", "tv", STATUS_OK, 0, 2},
      {"set", "screen and (, print", STATUS_ERROR, STYLE_OM_ERROR_SYNTAX, 2},
      {"set", "all, handheld", STATUS_OK, 0, 2},
      {"set", "", STATUS_OK, 0, 0},
  };
  for (const Row& row : rows) {
    error = -1;
    const std::u16string wide = Wide(row.text);
    // Made a string so that the comparisons below look at the characters and not at pointers. Any
    // kind other than set or append is taken as delete.
    const std::string kind = row.kind;
    const Status status = kind == "set"      ? list.SetMediaText(wide.c_str(), -1, &error)
                          : kind == "append" ? list.AppendMedium(wide.c_str(), -1, &error)
                                             : list.DeleteMedium(wide.c_str(), -1, &error);
    EXPECT_EQ(status, row.status) << kind << " " << row.text;
    if (row.status == STATUS_ERROR) {
      EXPECT_EQ(error, row.error) << kind << " " << row.text;
    }
    EXPECT_EQ(list.GetLength(), row.length) << kind << " " << row.text;
  }

  // Deleting from an element without a list: not found.
  MarkupNode* other = MarkupNode::Create();
  MediaListBinding none(host_.get(), other);
  EXPECT_EQ(none.DeleteMedium(u"print", -1, &error), STATUS_ERROR);
  EXPECT_EQ(error, STYLE_OM_ERROR_NOT_FOUND);
  // The failed deletion must not leave an empty list behind on the element.
  EXPECT_EQ(host_->GetMediaQueryList(other), nullptr);
  MarkupNode::DeleteSubtree(other);
}

TEST_F(SheetObjectTest, MediaRuleListAndSheetOrigin) {
  Load("@media print { p { color: red } }");
  // The address is stored with the host under the owner. The rule's record and the media list made
  // from it are both expected to report it.
  host_->hrefs[owner_] = u"http://other.example/s.css";
  StyleSheetBinding sheet(host_.get(), owner_);
  ScriptRuleBinding* rule = nullptr;
  int32_t error = -1;
  ASSERT_EQ(sheet.GetRuleAt(&rule, 0, &error), STATUS_OK);
  UniString href;
  ASSERT_EQ(rule->GetSheetHref(&href), STATUS_OK);
  EXPECT_EQ(Narrow(href.CStr()), "http://other.example/s.css");
  auto list = std::make_unique<MediaListBinding>(host_.get(), rule);
  UniString list_href;
  ASSERT_EQ(list->GetHref(&list_href), STATUS_OK);
  EXPECT_EQ(Narrow(list_href.CStr()), "http://other.example/s.css");
  // One reference belongs to the rule and one to the media list. When the sheet is deleted below,
  // the rule gives up its share and the count drops to 1, so the list alone keeps the record
  // alive.
  EXPECT_EQ(rule->References(), 2);
  ASSERT_EQ(list->AppendMedium(u"screen", -1, &error), STATUS_OK);
  EXPECT_EQ(Text(rule), "@media print, screen {\n  p { color: red }\n}");
  // The sheet goes first: the list answers as for no list.
  host_->DeleteSheet(owner_);
  EXPECT_EQ(rule->GetRuleType(), 0);
  EXPECT_EQ(list->GetLength(), 0);
  EXPECT_EQ(list->AppendMedium(u"tv", -1, &error), STATUS_OK);
  EXPECT_EQ(rule->References(), 1);
  // This drops the last reference, so rule must not be used after it.
  list.reset();
}

// A rule replaced by new text is a new rule: a record that a script holds
// stays with the old one, and a record nothing else holds goes with it in
// the middle of the call.
TEST_F(SheetObjectTest, ReplacedRuleLeavesItsRecords) {
  Load("p { color: red } a { color: blue }");
  StyleSheetBinding sheet(host_.get(), owner_);
  ScriptRuleBinding* rule = nullptr;
  int32_t error = -1;
  ASSERT_EQ(sheet.GetRuleAt(&rule, 0, &error), STATUS_OK);
  // Without this reference the record would go away inside SetCssText, and the two checks after it
  // would read freed memory.
  rule->AddRef();
  ASSERT_EQ(rule->SetCssText(u"i { color: green }", -1, &error), STATUS_OK);
  EXPECT_EQ(rule->GetRuleType(), 0);
  EXPECT_EQ(Text(rule), "");
  rule->Release();
  // Only the rule holds this one.
  ASSERT_EQ(sheet.GetRuleAt(&rule, 1, &error), STATUS_OK);
  // The record is destroyed during this call, so rule is dangling once it returns. The outcome is
  // therefore read from the sheet, and the pointer is fetched again before its next use.
  ASSERT_EQ(rule->SetCssText(u"b { color: green }", -1, &error), STATUS_OK);
  EXPECT_EQ(Rules(), "i { color: green }\nb { color: green }\n");
  EXPECT_EQ(host_->reflows.back(), nullptr);
  // A failed replacement keeps the rule and its record.
  ASSERT_EQ(sheet.GetRuleAt(&rule, 0, &error), STATUS_OK);
  EXPECT_EQ(rule->SetCssText(u"i {", -1, &error).IsError() || Text(rule) == "i { color: green }",
            true);
  // Type 1 shows that the record still has its style rule; a detached record would answer 0.
  EXPECT_EQ(rule->GetRuleType(), 1);
}

// Records of a rule, its style object and its media list, and the sheet
// they stand on, going in every order.
TEST_F(SheetObjectTest, RecordsAndRulesGoInAnyOrder) {
  const std::vector<int> pieces = {0, 1, 2, 3};  // sheet, style object, media list, rule deleted
  // next_permutation visits every order only when it starts from the sorted one. Four steps give 4
  // x 3 x 2 x 1 = 24 orders, which the count after the loop confirms.
  std::vector<int> order = pieces;
  int orders = 0;
  do {
    // Each round needs a fresh sheet, because every order ends with the media rule gone.
    Load("@media print { p { color: red } } a { color: blue }");
    StyleSheetBinding sheet(host_.get(), owner_);
    ScriptRuleBinding* media = nullptr;
    ScriptRuleBinding* child = nullptr;
    int32_t error = -1;
    ASSERT_EQ(sheet.GetRuleAt(&media, 0, &error), STATUS_OK);
    ASSERT_EQ(media->GetChildAt(&child, 0, &error), STATUS_OK);
    // The script objects' references.
    media->AddRef();
    // These two references keep both records alive through all four steps, so they can still be
    // asked after their rules are gone. They are given back at the end of the round.
    child->AddRef();
    StyleDeclBinding* style = nullptr;
    ASSERT_EQ(StyleDeclBinding::CreateForRule(child, &style), STATUS_OK);
    auto* list = new MediaListBinding(host_.get(), media);
    for (int step : order) {
      switch (step) {
        case 0:
          host_->DeleteSheet(owner_);
          break;
        case 1:
          delete style;
          style = nullptr;
          break;
        case 2:
          delete list;
          list = nullptr;
          break;
        case 3:
          // If the sheet was deleted in an earlier step, there is no rule left to remove.
          // Otherwise, deleting rule 0 takes the media rule and its child along, which detaches
          // both records.
          if (host_->GetStyleSheet(owner_)) {
            ASSERT_EQ(sheet.DeleteRule(0, &error), STATUS_OK);
          }
          break;
      }
      // What is left still answers.
      if (style) {
        TextBuffer text;
        EXPECT_EQ(style->GetPropertyValueByName(&text, u"color"), STATUS_OK);
        // Reading and writing both have to report success even when the rule behind the style
        // object is already gone.
        EXPECT_EQ(style->SetPropertyByName(u"color", u"green", nullptr, &error), STATUS_OK);
        text.Free();
      }
      if (list) {
        // The exact length depends on the order: print is there while the rule lives, tv joins it
        // after the first pass, and the list is empty once the rule is gone.
        EXPECT_GE(list->GetLength(), 0);
        (void)list->AppendMedium(u"tv", -1, &error);
      }
      (void)media->GetRuleType();
      (void)child->GetRuleType();
    }
    // Deleting the sheet or deleting the rule is enough to detach both records, and every order
    // contains both steps.
    EXPECT_EQ(media->GetRuleType(), 0);
    EXPECT_EQ(child->GetRuleType(), 0);
    media->Release();
    child->Release();
    ++orders;
  } while (std::next_permutation(order.begin(), order.end()));
  EXPECT_EQ(orders, 24);
}

// Under each failed allocation: STATUS_NO_MEMORY and the old block or
// list, or the whole change. What the test itself allocates may fail too,
// which ends that run early.
TEST_F(SheetObjectTest, OutOfMemoryInSetCssTextAndSetMediaText) {
  const auto quietly = [](auto&& body) {
    try {
      body();
    } catch (const std::bad_alloc&) {
    }
  };
  const uint64_t css_runs = SweepAllocationFailures([&] {
    quietly([&] {
      // The quiet mode keeps an expected parse failure from being reported; a null result just
      // ends this run.
      if (!Load("p { color: red }", true)) return;
      StyleSheetBinding sheet(host_.get(), owner_);
      ScriptRuleBinding* rule = nullptr;
      int32_t error = -1;
      if (sheet.GetRuleAt(&rule, 0, &error) != STATUS_OK) return;
      // Built on the stack, so making the style object needs no allocation of its own and it is
      // destroyed even if an exception ends the run.
      StyleDeclBinding style(host_.get(), owner_, rule, StyleDeclBinding::MODE_DECLARATIONS,
                             nullptr);
      const Status status =
          style.SetCssText(u"width: 1px; background: red; cursor: url(a.cur), auto", -1, &error);
      TextBuffer text;
      const Status read = style.GetCssText(&text);
      const std::string block = Narrow(text.CStr());
      text.Free();
      // Reading the block back can run out of memory too, and then the text says nothing about
      // what SetCssText did.
      if (read != STATUS_OK) return;
      if (status == STATUS_OK) {
        // Seven declarations come out of three: width stays as it is, background becomes five
        // longhands with red as the colour, and the cursor keeps only its auto fallback.
        EXPECT_EQ(block,
                  "width: 1px; background-attachment: scroll; background-repeat: repeat; "
                  "background-position: 0% 0%; background-color: red; background-image: none; "
                  "cursor: auto");
      } else {
        EXPECT_EQ(status, STATUS_NO_MEMORY);
        // The block that was loaded must be back in full; a mix of old and new declarations would
        // show up here.
        EXPECT_EQ(block, "color: red");
      }
    });
    // Done outside the guarded body, so it also runs after an early return or an exception, and
    // the next run starts without a sheet.
    host_->sheets.clear();
  });
  EXPECT_GT(css_runs, 0u);

  // Made before the sweep, so its own allocation is not among those that fail and every run uses
  // the same element.
  MarkupNode* element = MarkupNode::Create();
  ASSERT_NE(element, nullptr);
  const uint64_t media_runs = SweepAllocationFailures([&] {
    quietly([&] {
      MediaListBinding list(host_.get(), element);
      int32_t error = -1;
      const Status status =
          list.SetMediaText(u"print, screen and (min-width: 100px), tv", -1, &error);
      if (status == STATUS_OK) {
        // All three queries or none: a length of 1 or 2 would mean that a half-built list had been
        // put in place.
        EXPECT_EQ(list.GetLength(), 3);
      } else {
        EXPECT_EQ(status, STATUS_NO_MEMORY);
        EXPECT_EQ(list.GetLength(), 0);
      }
    });
    // Removes the list that a successful run leaves, as the failure check relies on the element
    // starting with none.
    host_->media.clear();
  });
  EXPECT_GT(media_runs, 0u);
  MarkupNode::DeleteSubtree(element);
}

}  // namespace
