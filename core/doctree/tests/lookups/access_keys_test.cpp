// Access keys through the document's hooks: one record a key, the window's
// listener told of each key that comes and goes.
#include "core/doctree/lookups/access_keys.h"

#include <string>
#include <vector>

#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/tests/meta_url_fixture.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "core/url/service/url_module.h"

namespace tree_builder_test {
namespace {

// Notices are joined into one string as they come in, so a single comparison checks their number,
// their keys and their order.
class ListenerDouble : public AccessKeyListener {
 public:
  void KeyAdded(uni_char key) override { told += "+" + Key(key); }
  void KeyRemoved(uni_char key) override { told += "-" + Key(key); }
  // Code 0 prints as "0" so that a notice without a usable key still shows in the log; other codes
  // are cut to one byte, which suits the ASCII keys fed here.
  static std::string Key(uni_char key) { return key ? std::string(1, static_cast<char>(key)) : "0"; }
  std::string told;
};

class FieldValuesDouble : public AccessKeyFieldValues {
 public:
  // The same value for whichever node is asked about, so "Field" in a record can be traced to this
  // source and not to the markup.
  bool GetFieldValue(const MarkupNode*, UniString* out) override { return out->Set(u"Field") == STATUS_OK; }
};

// The listener and the values are handed to the parse state by address. As members of the fixture
// they outlive the feeder, which is a local of each test body.
class AccessKeysTest : public MarkupUrlFixture {
 protected:
  void SetUp() override {
    MarkupUrlFixture::SetUp();
    ASSERT_EQ(urls_.Facade()->GetUrl(&url_, u"http://example.com/dir/page.html"), STATUS_OK);
  }
  // Records are made and the listener is told while the markup is fed, so the hooks, the base URL
  // and both doubles have to be in place before Feed.
  void Parse(TreeFeeder* feeder, std::string_view markup) {
    MarkupDocState& state = feeder->State();
    state.SetInsertionHooks(&state.DocumentHooks());
    state.SetBaseUrl(url_);
    state.SetAccessKeyListener(&listener_);
    state.SetAccessKeyFieldValues(&values_);
    feeder->Feed(Wide(markup), false);
  }
  // Each record from the front: key, element, label and URL.
  static std::string Records(const MarkupDocState& state) {
    std::string out;
    for (const AccessKeyRecord* record = state.AccessKeys().First(); record;
         record = static_cast<const AccessKeyRecord*>(record->Next())) {
      out += "[" + ListenerDouble::Key(record->Key()) + " " +
             (record->Element() ? NodeName(record->Element()) : "-") + " " +
             Narrow(record->Label().CStr(), record->Label().Length()) + " " +
             Narrow(record->UrlText().CStr(), record->UrlText().Length()) + "]";
    }
    return out;
  }

  UrlHandle url_;
  ListenerDouble listener_;
  FieldValuesDouble values_;
};

// One character gives its upper case form, beyond ASCII too, and longer or empty text gives 0.
// Named keys match in lower case: "f1" has a code and "F1" has none. The function keys run in
// sequence, so f10 is 0xE00B + 9 = 0xE014.
TEST(AccessKeyCodesTest, KeysAreUpperCaseCharactersOrNamedKeys) {
  EXPECT_EQ(AccessKeyCode(u"a"), u'A');
  EXPECT_EQ(AccessKeyCode(u"A"), u'A');
  EXPECT_EQ(AccessKeyCode(u"\u00e9"), u'\u00c9');
  EXPECT_EQ(AccessKeyCode(u"1"), u'1');
  EXPECT_EQ(AccessKeyCode(u"ab"), 0);
  EXPECT_EQ(AccessKeyCode(u""), 0);
  const struct {
    std::string_view name;
    uni_char code;
  } names[] = {{"accesskey", 0}, {"alt", 0xE02A}, {"f1", 0xE00B},  {"f10", 0xE014}, {"f9", 0xE013},
               {"pgdn", 0xE01A}, {"win", 0},      {"up", 0xE01B},  {"tab", 0xE027}, {"space", 0xE028},
               {"F1", 0},        {"zzz", 0},      {"", 0},         {"shift", 0xE02B}};
  for (const auto& row : names) EXPECT_EQ(NamedKeyCode(row.name), row.code) << row.name;
}

// Eight elements give eight notices but seven records, as "a" and "A" are one key. "xy" is not a
// key, yet its element still gets a record, with code 0.
TEST_F(AccessKeysTest, ParsedElementsRegisterTheirKeysWithLabels) {
  TreeFeeder feeder;
  Parse(&feeder,
        "<a href=one.html accesskey=a title=First>x</a>"
        "<a href=two.html accesskey=A>second</a>"
        "<a href=/three accesskey=3> <img alt=Pic src=p.png></a>"
        "<a href=four accesskey=4><img alt=Pic src=p.png> <b>bold</b></a>"
        "<map><area href=m.html name=Area accesskey=m></map>"
        "<input type=checkbox accesskey=s><input type=submit title=Hint accesskey=t>"
        "<p accesskey=xy title=Two>");
  // The second "a" keeps the first record and tells the listener again.
  EXPECT_EQ(listener_.told, "+A+A+3+4+M+S+T+0");
  // The newest record comes first. A title wins over the text ("First", not "x"), text wins over
  // an image's alt ("bold", not "Pic"), and alt serves when the text is blank. The area gives its
  // name, and the checkbox without a title takes the field value. A relative address goes into the
  // base's directory, while "/three" replaces the whole path.
  EXPECT_EQ(Records(feeder.State()),
            "[0 <p> Two ][T <input> Hint ][S <input> Field ][M <area> Area http://example.com/dir/m.html]"
            "[4 <a> bold http://example.com/dir/four][3 <a> Pic http://example.com/three]"
            "[A <a> First http://example.com/dir/one.html]");
  ASSERT_NE(feeder.State().FindAccessKey(u'A'), nullptr);
  EXPECT_TRUE(feeder.State().FindAccessKey(u'A')->Element()->HasDocumentReferences());
  EXPECT_EQ(feeder.State().FindAccessKey(u'Z'), nullptr);
}

TEST_F(AccessKeysTest, CheckedRegistrationRemovalAndAdoption) {
  TreeFeeder feeder;
  Parse(&feeder, "<a href=a accesskey=a>one</a><b>two</b>");
  MarkupDocState& state = feeder.State();
  MarkupNode* a = state.AccessKeys().First()->Element();
  MarkupNode* b = nullptr;
  for (TreeNode* walk = feeder.Root(); walk; walk = walk->Next())
    if (static_cast<MarkupNode*>(walk)->Type() == HTML_ELEMENT_B) b = static_cast<MarkupNode*>(walk);
  ASSERT_NE(b, nullptr);

  // Refusal is told through the flag while the status stays OK: "ab" is no single key and "a"
  // already has a record, though for another element. Neither attempt reaches the listener, whose
  // log below has just K and Q added.
  bool refused = false;
  EXPECT_EQ(state.RegisterAccessKeyChecked(u"ab", b, &refused), STATUS_OK);
  EXPECT_TRUE(refused);
  EXPECT_EQ(state.RegisterAccessKeyChecked(u"a", b, &refused), STATUS_OK);
  EXPECT_TRUE(refused);
  EXPECT_EQ(state.RegisterAccessKeyChecked(u"k", a, &refused), STATUS_OK);
  EXPECT_FALSE(refused);
  // The unchecked form leaves its record unflagged, which is why Q outlives the flagged removal
  // below and K does not.
  EXPECT_EQ(state.RegisterAccessKey(u"q", a), STATUS_OK);
  EXPECT_EQ(listener_.told, "+A+K+Q");

  // Only the checked form's record goes with only_flagged.
  state.RemoveAccessKeysOf(a, true);
  EXPECT_EQ(listener_.told, "+A+K+Q-K");
  // Q has a record and its removal is told; Z has none, so asking for it changes nothing and tells
  // nothing.
  state.UnregisterAccessKey(u"q");
  state.UnregisterAccessKey(u"z");
  EXPECT_EQ(listener_.told, "+A+K+Q-K-Q");

  // Removing the element from the document removes its keys.
  state.DocumentHooks().RemoveElement(a);
  EXPECT_EQ(listener_.told, "+A+K+Q-K-Q-A");
  EXPECT_EQ(state.AccessKeys().First(), nullptr);

  // Keys are compared by their upper case code: "x" is new to the list and answers 3, "X" meets
  // the same record and answers 2.
  AccessKeyList moved;
  EXPECT_EQ(AddAccessKeyRecord(&moved, u"x"), 3);
  EXPECT_EQ(AddAccessKeyRecord(&moved, u"X"), 2);
  EXPECT_EQ(AddAccessKeyRecord(&moved, u"y"), 3);
  // Adoption takes the records over and leaves the source list empty. They are taken from the
  // front, Y before X, and each goes to the front of the document's list, so the order ends up
  // reversed. The records had no element of their own; all get b.
  EXPECT_EQ(state.AdoptAccessKeys(&moved, b), STATUS_OK);
  EXPECT_TRUE(moved.IsEmpty());
  EXPECT_EQ(listener_.told, "+A+K+Q-K-Q-A+Y+X");
  EXPECT_EQ(Records(state), "[X <b>  ][Y <b>  ]");
  EXPECT_TRUE(b->HasDocumentReferences());
}

}  // namespace
}  // namespace tree_builder_test
