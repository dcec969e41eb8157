// Seed documents read into forms and lists: which controls a seed fills,
// the documents refused whole, and options replaced or appended.
#include "core/forms/seeding/seed_data_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/document/markup_document_xml.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/doctree/tests/document_page_doubles.h"
#include "core/forms/tests/form_test_page.h"
#include "core/forms/tests/forms_fixture.h"
#include "core/url/resource/content_codes.h"

namespace forms_test {
namespace {

// Feeds seed documents to a SeedDataParser and reads back what the page holds afterwards. SeedPage
// joins a parsed page, which receives the values, with a small XML document that serves as the
// markup document for the seed. Its Seed method makes a new parser for each call and passes the
// text on in pieces, so the tests can split a seed at any point. Values and Options then turn the
// controls or the list into one string for comparison, and the recording members show which
// notices and refreshes were caused.
constexpr const char16_t* kSeedOpen = u"<form xmlns='uuid:d10e4fd6-2c01-49e8-8f9d-0ab964387e32'>";

// The page document a seed applies to: the parsed page's association and
// the markup document the seed tree is built for.
class SeedPage : public SeedDocument {
 public:
  explicit SeedPage(std::string_view markup) : page(markup), xml(CONTENT_XML, &maker) {
    // The markup document needs a loaded tree of its own before it is handed out; a single empty
    // element is enough.
    xml.Load(u"<r/>", {});
    // Changes to controls are reported to this counting document, which the field test reads. The
    // allocation test sets the pointer to null again.
    page.document.page = &interactive;
  }
  MarkupDocument* GetMarkupDocument() override { return &xml.document; }
  FormAssociationDocument* GetAssociation() override { return &page.document; }
  const DocumentContext& GetDocumentContext() override { return context; }
  MarkupNode* GetFocusedElement() override { return focused; }
  bool IsCompletionPopupShown() override { return popup_shown; }
  void RefreshCompletion(MarkupNode* input) override { refreshed.push_back(input); }

  // Each control's id and text, in document order.
  std::string Values() {
    std::string out;
    for (TreeNode* walk = page.Root(); walk != nullptr; walk = walk->Next()) {
      auto* node = static_cast<MarkupNode*>(walk);
      FieldValue* value = FieldValue::Of(node);
      // Elements and text nodes that carry no field value are passed over, so only controls appear
      // in the string.
      if (value == nullptr) continue;
      UniString text;
      if (value->GetText(node, &text) != STATUS_OK) continue;
      out += (out.empty() ? "" : " ") + ParsedPage::Label(node) + "=";
      // Each code unit is cut to a char, so only ASCII values read back correctly.
      for (const uni_char* c = text.CStr(); *c; ++c) out += static_cast<char>(*c);
    }
    return out;
  }
  // Feeds the text in pieces of the given size; the last answer.
  int32_t Seed(MarkupNode* target, int32_t mode, const std::u16string& text, size_t piece) {
    SeedDataParser parser(this, target);
    parser.SetMode(mode);
    int32_t answer = 0;
    // Stops at the first answer other than 0, whether that is the end or an error. The piece size
    // must be at least 1, or the loop would not advance. An empty text is never fed and gives 0.
    for (size_t at = 0; answer == 0 && at < text.size(); at += piece) {
      const size_t n = std::min(piece, text.size() - at);
      // The last argument says whether more text follows. Ten units in pieces of 7 are fed as 7
      // with true and then 3 with false.
      answer = parser.Feed(text.data() + at, static_cast<int32_t>(n), at + n < text.size());
    }
    return answer;
  }

  ParsedPage page;
  CountingDocument interactive;
  // Declared before xml, whose constructor is given its address, so it is built earlier and
  // destroyed later.
  XmlReaderParserMaker maker;
  document_test::KindPage xml;
  DocumentContext context;
  MarkupNode* focused = nullptr;
  bool popup_shown = false;
  std::vector<MarkupNode*> refreshed;
};

class SeedDataParserTest : public FormsFixture {};

constexpr const char* kForm =
    "<form id=f><input id=a1 name=a value=x><input id=a2 name=a value=y>"
    "<input id=up type=file name=up><textarea id=t name=t>old</textarea></form>";

TEST_F(SeedDataParserTest, FieldsFillTheNamedControls) {
  const struct {
    const char* what;
    std::u16string seed;
    const char* values;
  } rows[] = {
      {"both of a name by index, the file input never",
       std::u16string(kSeedOpen) +
           u"<field name='a'>one</field><field name='a' index='1'>two</field>"
           u"<field name='up'>/etc/passwd</field><!-- note --><field name='t'>new\ntext</field>"
           u"<file name='a'>f</file><field name=''>none</field></form>",
       "a1=one a2=two up= t=new\r\ntext"},
      {"an index past the controls and a negative one",
       std::u16string(kSeedOpen) +
           u"<field name='a' index='2'>2</field><field name='a' index='-1'>-</field>"
           u"<field name='a' index='99999999999999999999'>big</field></form>",
       "a1=x a2=y up= t=old"},
      {"a foreign element inside a field",
       std::u16string(kSeedOpen) + u"<field name='a'><b>one</b></field></form>",
       "a1=x a2=y up= t=old"},
      {"a field of another namespace",
       std::u16string(kSeedOpen) +
           u"<field name='a'>one</field><field xmlns='' name='t'>t</field></form>",
       "a1=x a2=y up= t=old"},
      {"a nested field",
       std::u16string(kSeedOpen) + u"<field name='a'>1<field name='t'>t</field></field></form>",
       "a1=x a2=y up= t=old"},
      {"a processing instruction after the document",
       std::u16string(kSeedOpen) + u"<field name='a'>one</field></form><?pi x?>",
       "a1=x a2=y up= t=old"},
      {"a document that is not well formed",
       std::u16string(kSeedOpen) + u"<field name='a'>one</field>", "a1=x a2=y up= t=old"},
      {"an external entity is never read",
       u"<!DOCTYPE form [<!ENTITY e SYSTEM 'file:///etc/passwd'>]>" + std::u16string(kSeedOpen) +
           u"<field name='a'>[&e;]</field></form>",
       "a1=[] a2=y up= t=old"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Feeding one unit at a time splits every tag, name and entity between calls, and the outcome
    // must equal that of the whole text. A new page is made for each size, since the controls keep
    // what an earlier seed wrote.
    for (size_t piece : {row.seed.size(), size_t{1}}) {
      SeedPage seed(kForm);
      // A refused document also ends with FEED_FINISHED; only the values tell it from an applied
      // one. In several refused rows a complete field for a comes before the fault, yet a1 stays
      // x, so values may not be written while the document is still being read.
      EXPECT_EQ(seed.Seed(seed.page.Id(u"f"), SeedDataParser::MODE_FORM, row.seed, piece),
                SeedDataParser::FEED_FINISHED);
      // A missing index means 0, and with two controls named a only 0 and 1 match. The overlong
      // number must not wrap round to one of these. The line feed in the textarea reads back as CR
      // LF, and the entity leaves nothing between its brackets.
      EXPECT_EQ(seed.Values(), row.values) << "pieces of " << piece;
      // A seeded control is reported as changed exactly once, and no change event is sent for it.
      for (const auto& [element, count] : seed.interactive.changes) EXPECT_EQ(count, 1);
      EXPECT_EQ(seed.interactive.change_events, 0);
    }
  }
}

// The option texts of the element, in order.
std::string Options(MarkupNode* list) {
  std::string out;
  for (MarkupNode* child = list->FirstChildNode(); child != nullptr;
       child = child->NextSiblingNode()) {
    if (!child->IsElement()) continue;
    // A new buffer for each child, since the text is appended and would otherwise run on from one
    // option to the next.
    TextBuffer text;
    EXPECT_EQ(child->AppendTextContent(nullptr, &text), STATUS_OK);
    out += (out.empty() ? "" : ",");
    for (const uni_char* c = text.CStr(); *c; ++c) out += static_cast<char>(*c);
  }
  return out;
}

TEST_F(SeedDataParserTest, ListsTakeTheSeedsOptions) {
  const std::u16string html = u"xmlns='http://www.w3.org/1999/xhtml'";
  const struct {
    const char* what;
    std::u16string seed;
    const char* options;
  } rows[] = {
      {"replaced", u"<select " + html + u"><option>n1</option><option>n2</option></select>",
       "n1,n2"},
      {"appended", u"<datalist " + html + u" type='incremental'><option>n1</option></datalist>",
       "o1,o2,n1"},
      {"no list in the seed", u"<form " + html + u"><option>n1</option></form>", "o1,o2"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    SeedPage seed(
        "<input id=q list=l><datalist id=l><option>o1</option><option>o2</option></datalist>");
    MarkupNode* list = seed.page.Id(u"l");
    // The focused input takes its suggestions from this list and its popup is open, which are the
    // conditions under which new options call for a refresh.
    seed.focused = seed.page.Id(u"q");
    seed.popup_shown = true;
    // The seed's own root element decides, not the target: a select replaces the options of this
    // datalist, while the incremental type appends to them. A root that is no list changes nothing
    // but still finishes.
    EXPECT_EQ(seed.Seed(list, SeedDataParser::MODE_LIST, row.seed, 7),
              SeedDataParser::FEED_FINISHED);
    EXPECT_EQ(Options(list), row.options);
    // One refresh for a seed, however many options it brings, and none when the list stayed as it
    // was.
    EXPECT_EQ(seed.refreshed.size(), std::string(row.what) == "no list in the seed" ? 0u : 1u);
  }
}

TEST_F(SeedDataParserTest, FeedUnderAllocationFailures) {
  const std::u16string text =
      std::u16string(kSeedOpen) + u"<field name='a'>one</field><field name='t'>two</field></form>";
  SeedPage seed(kForm);
  // The recording double's own maps would fail too: no notices here.
  seed.page.document.page = nullptr;
  MarkupNode* form = seed.page.Id(u"f");
  const uint64_t runs = SweepAllocationFailures([&] {
    // Pieces of 16 units make the parser carry its state over several calls, so failures also
    // strike between them.
    const int32_t answer = seed.Seed(form, SeedDataParser::MODE_FORM, text, 16);
    // Running out of memory is the only other answer allowed; a failure must not pass for some
    // different error.
    EXPECT_TRUE(answer == SeedDataParser::FEED_FINISHED || answer == STATUS_NO_MEMORY.Value())
        << answer;
  });
  EXPECT_GT(runs, 5u);
  // Ends the forced failures, so the next feed must succeed.
  CoreAllocator::FailNthAllocation(0);
  EXPECT_EQ(seed.Seed(form, SeedDataParser::MODE_FORM, text, 16), SeedDataParser::FEED_FINISHED);
  // The form went through all the failed runs and still takes a seed in full. a2 keeps y because
  // neither field names index 1.
  EXPECT_EQ(seed.Values(), "a1=one a2=y up= t=two");
}

}  // namespace
}  // namespace forms_test
