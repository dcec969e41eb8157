// A shown page's tree changed the way scripts and form seeding change it:
// a removed style element or style sheet link takes its sheet out of the
// page whatever the change's context holds (the removed subtree is then
// deleted, and the next restyle must not read its sheets), an inserted
// style element's rules apply, and a seeded list whose old children held a
// style element leaves nothing of it behind. A script's options reach the
// shown select's value and rows, and a textarea the user left alone takes
// its new text. A parsed select's value takes its options as one choice
// or many.
#include "core/pages/document/page_subtree_reactions.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/base/strings/text_buffer.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/forms/check_field_value.h"
#include "core/forms/form_widget_binding.h"
#include "core/forms/list_field_value.h"
#include "core/forms/select_widget_binding.h"
#include "core/forms/text_area_field_value.h"
#include "core/pages/document/page_document.h"
#include "core/pages/events/page_submit_document.h"
#include "core/pages/forms/page_form_document.h"
#include "core/pages/forms/page_seed_document.h"
#include "core/pages/layout/page_form_controls.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/pages/testing/window_pages_fixture.h"
#include "core/style/sheets/style_sheet.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/dropdown/dropdown_widget.h"
#include "core/widgets/list/list_widget.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// Shown selects get real widgets for as long as a test holds this.
struct SelectWidgets {
  // The maker is installed through a static call, not handed to a page, so a test declares this
  // object as its first statement, before any page is opened and painted.
  SelectWidgets() { SelectBindingMaker::Install(SelectWidgetBindingMaker::Shared()); }
  // Nothing installed earlier is remembered: the end of the object's scope puts null in place. Two
  // objects with overlapping lifetimes would therefore leave the longer-lived one without a maker.
  ~SelectWidgets() { SelectBindingMaker::Install(nullptr); }
};

// #a is 300 px high by the head's sheet, 700 or 900 by the holder's.
std::string Page(const std::string& holder) {
  // The holder's content comes after the head's style, so with equal specificity its rule for #a
  // wins while it is in the tree, and the 300 px rule shows again once it is gone. With no body
  // margin and a holder that draws nothing, the document height is the height of #a, which makes
  // it the probe for which sheet applies.
  return "<!DOCTYPE html><html><head><title>t</title><style>body { margin: 0 }"
         " #a { height: 300px }</style></head><body><div id=holder>" +
         holder + "</div><div id=a>a</div></body></html>";
}

// 900 differs from both the head's 300 and the inline 700, so a measured height names the sheet it
// came from.
const char* const kTallCss = "#a { height: 900px }";
// Turns validity into something a layout can measure: an input that becomes invalid grows to 80 px
// and the document grows with it.
const std::string kInvalidTall = "<style>input:invalid { height: 80px }</style>";

// SCRIPT: the context a script fills from the page's markup document.
enum class ContextKind { STATE_ONLY, TREE_VIEW_ONLY, SEED_DOCUMENT, SUBMIT_DOCUMENT, SCRIPT };

// Gives the tests one pattern: show a page, take the context of a chosen kind, change the tree
// through the script calls, then read the outcome from the document height, the page's sheet lists
// or a control's widget. The heights tell whether rules apply; the sheet lists tell whether a
// removed element's sheet is still held.
class PageSubtreeReactionsTest : public WindowPagesFixture {
 protected:
  // The view size is set before the page opens so that its first layout already uses it. At 200 px
  // the view is lower than any height the sheets give #a, so a measured 300, 500, 700 or 900 comes
  // from the content and not from the view.
  PageDocument* Show(const std::string& path) {
    window_->SetViewSize(240, 200);
    return OpenLaidOut(path);
  }
  // Shows the page and waits until its linked tall sheet applies; null
  // when it never does.
  PageDocument* ShowWithTallSheet(const std::string& path) {
    PageDocument* page = Show(path);
    // The linked sheet arrives some time after the page is first laid out, so each poll lays the
    // page out again before it measures. A failure is added by hand because the fatal assertion
    // macros need a function that returns void; callers then stop on the null page.
    if (page && !PumpUntil([&] { return HeightAfterReflow(page) == 900; })) {
      ADD_FAILURE() << "the sheet never applied: " << page->GetDocumentHeight();
      return nullptr;
    }
    return page;
  }
  // The document height once the page is laid out again.
  static int32_t HeightAfterReflow(PageDocument* page) {
    // Reflow returns 0 on success. The check is a non-fatal one since this function returns a
    // value, so after a failed layout the caller still gets a height, beside the recorded failure.
    EXPECT_EQ(page->Reflow(true, false, false), 0);
    return page->GetDocumentHeight();
  }
  // Sheets of the page's set whose element is no longer in the document.
  static int32_t SheetsOfRemovedElements(PageDocument* page) {
    // Reads the owner element of each sheet, so it has to run after a removal but before the
    // removed subtree is deleted. Afterwards a sheet wrongly left in a list would lead to freed
    // memory instead of a count.
    auto* hosts = dynamic_cast<PageLayoutHosts*>(page->GetLayoutHost());
    EXPECT_NE(hosts, nullptr);
    // A count of -1 can't equal the 0 the callers expect, so a missing host fails there too.
    if (!hosts) return -1;
    int32_t count = 0;
    // Both lists are walked: a removed element's sheet still waiting among the pending ones counts
    // as left behind just like one already among the author sheets.
    for (ListHead* list : {hosts->Sheets()->AuthorSheets(), hosts->Sheets()->PendingSheets()})
      for (ListItem* item = list->First(); item; item = item->Next()) {
        MarkupNode* owner = static_cast<StyleSheet*>(item)->Owner();
        // Sheets without an owner element are passed over, as there is no element whose place in
        // the document could be asked.
        if (owner && !owner->IsInDocument()) ++count;
      }
    return count;
  }
  // The context each program path builds for its changes.
  DocumentContext ContextOf(ContextKind kind, PageDocument* page) {
    // The kinds differ in how much of the context is filled, from the bare state to what a script
    // gets. Running the same change under each shows which outcomes depend on the context and
    // which must not.
    switch (kind) {
      case ContextKind::STATE_ONLY: {
        // Leaves the page field as the constructor set it, so a removal under this context gets no
        // tree view from it and must still take the sheet out.
        DocumentContext context;
        context.state = page->GetMarkupDocument()->State();
        return context;
      }
      case ContextKind::TREE_VIEW_ONLY: {
        DocumentContext context;
        auto* hosts = dynamic_cast<PageLayoutHosts*>(page->GetLayoutHost());
        EXPECT_NE(hosts, nullptr);
        // Without hosts the page field becomes null and the failure is already recorded, so the
        // test goes on to fail instead of crashing here.
        context.page = hosts ? hosts->TreeView() : nullptr;
        context.state = page->GetMarkupDocument()->State();
        return context;
      }
      case ContextKind::SEED_DOCUMENT:
        // The document is built in a member, not a local, so that it is still there while the test
        // uses the context it gave. A later call with the same kind destroys it and builds one for
        // the new page, so a context from an earlier page must not be used after that.
        seed_.emplace(page);
        return seed_->GetDocumentContext();
      case ContextKind::SUBMIT_DOCUMENT:
        submit_.emplace(page);
        return submit_->GetDocumentContext();
      case ContextKind::SCRIPT: {
        DocumentContext context;
        // Takes everything from the markup document, with no field set by hand, so this kind
        // follows whatever the page has registered there for scripts.
        DocumentContext::InitFromMarkupDocument(&context, page->GetMarkupDocument());
        return context;
      }
    }
    // Each listed kind returns inside the switch; this line serves a value outside the enum.
    return DocumentContext{};
  }

  // Optional because these documents need a page, which exists only once a test has opened one.
  // They stay filled until the next emplace or the end of the test.
  std::optional<PageSeedDocument> seed_;
  std::optional<PageSubmitDocument> submit_;
};

// Takes the holder out under each kind of context, checks that no sheet of it is listed, deletes
// it and lays out again. The order is the point: the restyle comes after the delete, when a sheet
// kept by mistake would have lost its element.
TEST_F(PageSubtreeReactionsTest, ARemovedAndDeletedStyleHolderLeavesNoSheetInThePage) {
  // Each case loads its own page and sheet: what a removal leaves must
  // not be met again through the cache.
  std::map<std::string, std::string> files;
  // Each digit yields three files, for example style2.html, link2.html and tall2.css, with
  // link2.html naming tall2.css. A case thus never meets a sheet that another case has loaded and
  // removed.
  for (char k : {'0', '1', '2', '3', '4'}) {
    files[std::string("style") + k + ".html"] = Page("<style>#a { height: 700px }</style>");
    files[std::string("link") + k + ".html"] =
        Page(std::string("<link rel=stylesheet href=tall") + k + ".css>");
    files[std::string("tall") + k + ".css"] = kTallCss;
  }
  ASSERT_TRUE(Serve(files)) << nginx_.Error();
  // The before column is the height with the holder's sheet applied: 700 from an inline style, 900
  // from a linked file. Every case must come down to 300 afterwards.
  const struct {
    const char* path;
    int32_t before;
    ContextKind kind;
  } cases[] = {
      {"/style0.html", 700, ContextKind::TREE_VIEW_ONLY},
      {"/style1.html", 700, ContextKind::SEED_DOCUMENT},
      {"/style2.html", 700, ContextKind::SUBMIT_DOCUMENT},
      {"/link0.html", 900, ContextKind::TREE_VIEW_ONLY},
      {"/link1.html", 900, ContextKind::SEED_DOCUMENT},
      {"/link2.html", 900, ContextKind::SUBMIT_DOCUMENT},
      {"/style3.html", 700, ContextKind::STATE_ONLY},
      {"/link3.html", 900, ContextKind::STATE_ONLY},
      {"/style4.html", 700, ContextKind::SCRIPT},
      {"/link4.html", 900, ContextKind::SCRIPT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " context " + std::to_string(static_cast<int>(c.kind)));
    PageDocument* page = Show(c.path);
    ASSERT_NE(page, nullptr);
    // The removal must not start before the holder's sheet applies, or the later 300 would prove
    // nothing. A linked sheet may need several rounds to get there.
    ASSERT_TRUE(PumpUntil([&] { return HeightAfterReflow(page) == c.before; }))
        << page->GetDocumentHeight();
    MarkupNode* holder = ById(page, u"holder");
    ASSERT_NE(holder, nullptr);
    // Taken while the holder is still in the tree, as the context describes the page and not the
    // node to be removed.
    const DocumentContext context = ContextOf(c.kind, page);
    bool may_delete = false;
    // Called on the node that is to go, not on its parent. The out value reports whether the
    // caller may delete the detached subtree; it starts as false so that a call that leaves it
    // alone can't pass the next check.
    ASSERT_EQ(holder->RemoveChildFromScript(context, &may_delete), STATUS_OK);
    ASSERT_TRUE(may_delete);
    // Has to stand before the delete, because the count looks at each sheet's owner element.
    EXPECT_EQ(SheetsOfRemovedElements(page), 0);
    MarkupNode::DeleteSubtree(holder);
    // The restyle reads the page's sheets: none may be the deleted one's.
    EXPECT_EQ(HeightAfterReflow(page), 300);
    // A second full layout must give the same height, so a leftover that the first restyle did not
    // touch still has a chance to show.
    EXPECT_EQ(HeightAfterReflow(page), 300);
  }
}

// The whole document element goes, with the head's sheet in it.
TEST_F(PageSubtreeReactionsTest, ARemovedDocumentElementTakesItsSheetsAlong) {
  // Two sheets are at stake here, the head's and the holder's, since both lie below the document
  // element. The page is opened afresh for each kind because the change leaves it without a root
  // element.
  ASSERT_TRUE(Serve({{"style.html", Page("<style>#a { height: 700px }</style>")}}))
      << nginx_.Error();
  for (ContextKind kind :
       {ContextKind::STATE_ONLY, ContextKind::TREE_VIEW_ONLY, ContextKind::SEED_DOCUMENT,
        ContextKind::SUBMIT_DOCUMENT, ContextKind::SCRIPT}) {
    SCOPED_TRACE(static_cast<int>(kind));
    PageDocument* page = Show("/style.html");
    ASSERT_NE(page, nullptr);
    MarkupNode* html = ById(page, u"a");
    // Climbs from #a through the body until the parent is the root node, which leaves html at the
    // document element. The null checks end the walk if #a is missing or detached.
    while (html && html->ParentNode() && html->ParentNode()->Type() != NODE_TYPE_ROOT)
      html = html->ParentNode();
    ASSERT_NE(html, nullptr);
    const DocumentContext context = ContextOf(kind, page);
    bool may_delete = false;
    ASSERT_EQ(html->RemoveChildFromScript(context, &may_delete), STATUS_OK);
    // Counted before the delete for the same reason as in the holder's test: owners are read.
    EXPECT_EQ(SheetsOfRemovedElements(page), 0);
    // Permission is not demanded here, unlike in the holder's test; the subtree is deleted only
    // when the call grants it, and the layouts below must succeed either way.
    if (may_delete) MarkupNode::DeleteSubtree(html);
    // With no document element there is no height worth comparing, so success of the layout is all
    // that is asked, twice in a row.
    EXPECT_EQ(page->Reflow(true, false, false), 0);
    EXPECT_EQ(page->Reflow(true, false, false), 0);
  }
}

// A style element a change inserts applies its rules at the next layout;
// the tree view's bare context carries no reactions and builds no sheet.
TEST_F(PageSubtreeReactionsTest, AnInsertedStyleElementAppliesItsRules) {
  // The holder is empty, so the page starts at 300 and a rise to 700 can come only from the
  // inserted element's rule.
  ASSERT_TRUE(Serve({{"plain.html", Page("")}})) << nginx_.Error();
  const struct {
    ContextKind kind;
    int32_t after;
  } cases[] = {
      {ContextKind::SEED_DOCUMENT, 700},
      {ContextKind::SUBMIT_DOCUMENT, 700},
      {ContextKind::SCRIPT, 700},
      {ContextKind::TREE_VIEW_ONLY, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    PageDocument* page = Show("/plain.html");
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(HeightAfterReflow(page), 300);
    MarkupNode* holder = ById(page, u"holder");
    ASSERT_NE(holder, nullptr);
    const DocumentContext context = ContextOf(c.kind, page);
    MarkupNode* style = nullptr;
    // Builds the element detached from the page. Nothing may apply yet, as the element has neither
    // text nor a place in the document.
    ASSERT_EQ(MarkupNode::CreateElementForScript(&style, context, u"style", XML_NS_INDEX_HTML),
              STATUS_OK);
    MarkupNode* text = nullptr;
    ASSERT_EQ(
        MarkupNode::CreateTextForScript(&text, context, u"#a { height: 700px }", false, false),
        STATUS_OK);
    // The text goes in while the style element is still detached, so the whole rule is there at
    // the moment the element enters the document. The null last argument means no node to insert
    // before, so the text is appended.
    ASSERT_EQ(MarkupNode::InsertScriptNode(style, context, text, nullptr), STATUS_OK);
    ASSERT_EQ(MarkupNode::InsertScriptNode(holder, context, style, nullptr), STATUS_OK);
    // The three contexts with reactions give 700. Under the tree view's context the element is in
    // the tree as well, yet the height stays 300.
    EXPECT_EQ(HeightAfterReflow(page), c.after);
  }
}

// Seed data replaces a list's children: a style element among them goes
// with its sheet, and the page lays out and restyles cleanly after.
TEST_F(PageSubtreeReactionsTest, ASeededListWhoseOldChildrenHeldAStyleKeepsNoneOfIt) {
  // Two options replace the old single one, so the counts tell the outcomes apart: two options and
  // no style when the seed replaced the children, three options if it had been added to them.
  const std::string list =
      "<?xml version='1.0'?><select xmlns='http://www.w3.org/1999/xhtml'>"
      "<option>one</option><option>two</option></select>";
  nimbo_testing::NginxPeer::Options options;
  // Makes the server send the seed file as text/xml, so that its type marks it as XML for the
  // page.
  options.server_directives = "location ~ \\.xml$ { default_type text/xml; }";
  options.files = {{"list.html", Page("<datalist id=l data=list.xml><style>#a { height: 700px }"
                                      "</style><option>zero</option></datalist>")},
                   {"list.xml", list}};
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  PageDocument* page = Show("/list.html");
  ASSERT_NE(page, nullptr);
  // Both conditions are needed: the page's own load can be finished while its seed data is still
  // to be put into the tree.
  ASSERT_TRUE(PumpUntil([&] { return manager_->IsLoadFinished() && !page->IsSeedingPending(); }));
  MarkupNode* datalist = ById(page, u"l");
  ASSERT_NE(datalist, nullptr);
  int32_t styles = 0;
  int32_t options_seen = 0;
  // Looks at direct children only, where both the old style element and the seeded options lie;
  // other children, such as white space, add to neither count.
  for (MarkupNode* child = datalist->FirstChildNode(); child; child = child->NextSiblingNode()) {
    styles += child->IsStyleElement() ? 1 : 0;
    options_seen += child->IsType(HTML_ELEMENT_OPTION, XML_NS_TYPE_HTML) ? 1 : 0;
  }
  EXPECT_EQ(styles, 0);
  EXPECT_EQ(options_seen, 2);
  // Back to the head's 300, which shows that the sheet went and not just its element. The layout
  // is repeated to meet anything the first one left in the page's sets.
  EXPECT_EQ(HeightAfterReflow(page), 300);
  EXPECT_EQ(HeightAfterReflow(page), 300);
  nginx_.Stop();
}

// The rows a list box or drop-down shows, in order.
std::vector<std::u16string> Rows(SelectWidgetBinding* binding) {
  // Reads what the widget would show, not the tree. A null binding, or one with neither list nor
  // drop-down, gives an empty list, which then differs from the rows a test expects.
  std::vector<std::u16string> rows;
  ListModel* model = nullptr;
  if (binding && binding->GetList()) model = binding->GetList()->GetModel();
  if (binding && binding->GetDropdown()) model = binding->GetDropdown()->GetModel();
  if (!model) return rows;
  // The index counts options alone. The start and end rows of a group are not part of this count;
  // they appear in the total item count instead, which the group tests check separately.
  for (int32_t i = 0; i < binding->GetItemCount(); ++i) {
    ListWidgetItem* item = model->GetOption(i);
    const uni_char* text = item ? item->GetText()->GetText() : nullptr;
    // A missing item or text becomes a visible mark, so the comparison fails with a readable row
    // and never passes null to the string's constructor.
    rows.emplace_back(text ? text : u"<none>");
  }
  return rows;
}

// A script adds, removes and re-texts options of a shown list box and
// drop-down: their values and rows follow at once and after the next
// layout, and the removed option, deleted, is never read again. With its
// selected option gone a list box selects nothing and a drop-down its
// first option.
TEST_F(PageSubtreeReactionsTest, AScriptsOptionsReachTheShownSelectsValueAndRows) {
  SelectWidgets widgets;
  // Starts with the closing bracket of the select tag, so the same text completes both a tag with
  // a size attribute and one without.
  const std::string options =
      "><option id=o1>one</option><option id=o2 selected>two</option><option "
      "id=o3>three</option></select>";
  ASSERT_TRUE(Serve({{"list.html", Page("<select id=s size=4" + options)},
                     {"drop.html", Page("<select id=s" + options)}}))
      << nginx_.Error();
  // The second value is the index expected once the selected option is gone: -1 for the list box,
  // where nothing is selected, and 0 for the drop-down, which falls back to its first option.
  for (const auto& [path, none_left] : {std::pair{"/list.html", -1}, std::pair{"/drop.html", 0}}) {
    SCOPED_TRACE(path);
    PageDocument* page = Show(path);
    ASSERT_NE(page, nullptr);
    // Painting is what puts the control into its widget; the checks for a binding and for a value
    // in its widget rely on it.
    PaintShown(page);
    MarkupNode* select = ById(page, u"s");
    ASSERT_NE(select, nullptr);
    auto* value = static_cast<ListFieldValue*>(FieldValue::Of(select));
    // The cast above is not checked at run time, so the kind is verified before any list method is
    // called through the pointer.
    ASSERT_TRUE(value && value->GetKind() == FieldValue::KIND_LIST);
    // Looks the binding up anew at each use, because a layout may replace it; a pointer kept
    // across the steps could outlive its widget.
    auto binding = [&] {
      return dynamic_cast<SelectWidgetBinding*>(PageFormControls::FindElementBinding(select));
    };
    ASSERT_NE(binding(), nullptr);
    ASSERT_TRUE(value->IsInWidget());
    using Shown = std::vector<std::u16string>;
    EXPECT_EQ(Rows(binding()), (Shown{u"one", u"two", u"three"}));
    const DocumentContext context = ContextOf(ContextKind::SCRIPT, page);
    // Each step's rows and selected index, checked at once and after the
    // page is laid out and painted again.
    auto expect = [&](const Shown& rows, int32_t selected) {
      // The first pass checks right after the change, with no layout in between, and the second
      // after layout and paint. The same expectations hold for both, so neither a late update nor
      // one undone by the layout gets through.
      for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "at once" : "after layout");
        if (pass == 1) {
          EXPECT_EQ(page->Reflow(true, false, false), 0);
          PaintShown(page);
        }
        ASSERT_NE(binding(), nullptr);
        EXPECT_EQ(Rows(binding()), rows);
        // The form value and the widget are asked separately, as each has its own idea of the
        // selected index and the two must agree.
        EXPECT_EQ(value->GetSelectedIndex(select), selected);
        EXPECT_EQ(binding()->GetSelectedIndex(), selected);
      }
    };
    {
      SCOPED_TRACE("the selected option removed");
      MarkupNode* two = ById(page, u"o2");
      bool may_delete = false;
      ASSERT_EQ(two->RemoveChildFromScript(context, &may_delete), STATUS_OK);
      ASSERT_TRUE(may_delete);
      // Deleted before the rows are read, so a row that still leaned on the removed option would
      // be caught by the checks that follow.
      MarkupNode::DeleteSubtree(two);
      expect({u"one", u"three"}, none_left);
    }
    {
      SCOPED_TRACE("a selected option inserted in the middle");
      MarkupNode* option = nullptr;
      ASSERT_EQ(MarkupNode::CreateElementForScript(&option, context, u"option", XML_NS_INDEX_HTML),
                STATUS_OK);
      // The attribute is set while the option is detached, so the select learns of the selection
      // from the insertion itself. Before it nothing or the first option was selected; afterwards
      // it is index 1.
      ASSERT_EQ(option->SetAttributeFromScript(context, HTML_ATTRIBUTE_SELECTED, nullptr,
                                               XML_NS_INDEX_HTML, true),
                STATUS_OK);
      MarkupNode* text = nullptr;
      ASSERT_EQ(MarkupNode::CreateTextForScript(&text, context, u"mid", false, false), STATUS_OK);
      ASSERT_EQ(MarkupNode::InsertScriptNode(option, context, text, nullptr), STATUS_OK);
      // Inserted before o3, which gives one, mid, three: the new option has to land in the middle
      // of the rows and not at their end.
      ASSERT_EQ(MarkupNode::InsertScriptNode(select, context, option, ById(page, u"o3")),
                STATUS_OK);
      expect({u"one", u"mid", u"three"}, 1);
    }
    {
      SCOPED_TRACE("an option's text changed");
      auto* text = static_cast<MarkupNode*>(ById(page, u"o3")->FirstChild());
      ASSERT_TRUE(text && text->IsText());
      // Gives the new text and its length, 4 for the four letters; the option element and its text
      // node stay the same and only the characters change.
      ASSERT_EQ(text->SetCharacterDataFromScript(context, u"drei", 4, 0, 0, 0), STATUS_OK);
      expect({u"one", u"mid", u"drei"}, 1);
    }
    {
      SCOPED_TRACE("an option's text node replaced");
      MarkupNode* one = ById(page, u"o1");
      // The option has no text at all between this call and the insertion below, yet its row must
      // survive and take the new text. The selection at index 1 must not move either.
      ASSERT_EQ(one->RemoveAllChildrenFromScript(context), STATUS_OK);
      MarkupNode* text = nullptr;
      ASSERT_EQ(MarkupNode::CreateTextForScript(&text, context, u"eins", false, false), STATUS_OK);
      ASSERT_EQ(MarkupNode::InsertScriptNode(one, context, text, nullptr), STATUS_OK);
      expect({u"eins", u"mid", u"drei"}, 1);
    }
    {
      SCOPED_TRACE("a group of options inserted, then removed");
      MarkupNode* group = nullptr;
      ASSERT_EQ(MarkupNode::CreateElementForScript(&group, context, u"optgroup", XML_NS_INDEX_HTML),
                STATUS_OK);
      ASSERT_EQ(group->SetAttributeTextFromScript(context, HTML_ATTRIBUTE_LABEL, nullptr,
                                                  XML_NS_INDEX_HTML, u"G"),
                STATUS_OK);
      MarkupNode* option = nullptr;
      ASSERT_EQ(MarkupNode::CreateElementForScript(&option, context, u"option", XML_NS_INDEX_HTML),
                STATUS_OK);
      MarkupNode* text = nullptr;
      ASSERT_EQ(MarkupNode::CreateTextForScript(&text, context, u"g", false, false), STATUS_OK);
      ASSERT_EQ(MarkupNode::InsertScriptNode(option, context, text, nullptr), STATUS_OK);
      // The group is completed while detached, so the select gets it with its option in one
      // insertion.
      ASSERT_EQ(MarkupNode::InsertScriptNode(group, context, option, nullptr), STATUS_OK);
      ASSERT_EQ(MarkupNode::InsertScriptNode(select, context, group, nullptr), STATUS_OK);
      // The grouped option is the fourth option and gets index 3, and the selected index stays 1.
      // The total below is 6: four options plus the group's start and end.
      expect({u"eins", u"mid", u"drei", u"g"}, 1);
      // The group's start and end rows.
      EXPECT_EQ(binding()->GetTotalItemCount(), 6);
      bool may_delete = false;
      ASSERT_EQ(group->RemoveChildFromScript(context, &may_delete), STATUS_OK);
      ASSERT_TRUE(may_delete);
      MarkupNode::DeleteSubtree(group);
      expect({u"eins", u"mid", u"drei"}, 1);
      // Both extra rows must go with the group, which brings the total back to the three options
      // left.
      EXPECT_EQ(binding()->GetTotalItemCount(), 3);
    }
  }
}

// A textarea's text children changed by a script: the value follows
// unless the user changed it, in or out of its widget.
TEST_F(PageSubtreeReactionsTest, ATextareaTheUserLeftAloneTakesItsNewText) {
  // Two areas with the same text separate the rule from its exception: t is left alone and follows
  // its text children, u is typed into and keeps what was typed.
  ASSERT_TRUE(Serve({{"area.html", Page("<textarea id=t>first</textarea>"
                                        "<textarea id=u>first</textarea>")}}))
      << nginx_.Error();
  PageDocument* page = Show("/area.html");
  ASSERT_NE(page, nullptr);
  const DocumentContext context = ContextOf(ContextKind::SCRIPT, page);
  // The order matters: both rounds use the same page, and painting can't be undone, so the round
  // without widgets has to come first.
  for (bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "in its widget" : "before any widget");
    if (shown) PaintShown(page);
    for (const char16_t* id : {u"t", u"u"}) {
      ASSERT_NE(ById(page, id), nullptr);
      // Makes sure the round tests what its name says, for before the paint no value may lie in a
      // widget and after it both must.
      ASSERT_EQ(FieldValue::Of(ById(page, id))->IsInWidget(), shown);
    }
    // The user types into the second one.
    MarkupNode* typed = ById(page, u"u");
    // Setting the text alone is not the whole of a user's edit; the call below reports the change
    // to the form document as made by the user. The flag is then checked, since the exception
    // under test rests on it.
    ASSERT_EQ(FieldValue::Of(typed)->SetText(typed, u"typed"), STATUS_OK);
    ASSERT_EQ(page->GetFormDocument()->OnFieldValueChanged(typed, true, false), STATUS_OK);
    ASSERT_TRUE(FieldValue::Of(typed)->GetFlags() & FieldValue::FLAG_CHANGED);
    // A different text for each round, so that a value left over from the first can't pass for an
    // update in the second.
    const std::u16string next = shown ? u"third" : u"second";
    for (const char16_t* id : {u"t", u"u"}) {
      auto* text = static_cast<MarkupNode*>(ById(page, id)->FirstChild());
      ASSERT_TRUE(text && text->IsText());
      ASSERT_EQ(text->SetCharacterDataFromScript(context, next.c_str(),
                                                 static_cast<int32_t>(next.size()), 0, 0, 0),
                STATUS_OK);
    }
    // Read with no layout in between: the value must follow as soon as the text node has changed.
    EXPECT_EQ(TextOf(page, u"t"), shown ? "third" : "second");
    EXPECT_EQ(TextOf(page, u"u"), "typed");
    // New text children count as much as changed ones.
    MarkupNode* area = ById(page, u"t");
    MarkupNode* more = nullptr;
    ASSERT_EQ(MarkupNode::CreateTextForScript(&more, context, u"!", false, false), STATUS_OK);
    // The value is made of all text children joined, so second and ! give second! in the first
    // round, and third! in the next.
    ASSERT_EQ(MarkupNode::InsertScriptNode(area, context, more, nullptr), STATUS_OK);
    EXPECT_EQ(TextOf(page, u"t"), shown ? "third!" : "second!");
    bool may_delete = false;
    ASSERT_EQ(more->RemoveChildFromScript(context, &may_delete), STATUS_OK);
    if (may_delete) MarkupNode::DeleteSubtree(more);
    // The removal has to be followed too, which also restores a single text child for the next
    // round's change.
    EXPECT_EQ(TextOf(page, u"t"), shown ? "third" : "second");
  }
}

// A select's value takes its options as the parse ends them: one choice
// keeps its last selected option and submits only that, or selects its
// first enabled option; a multiple select keeps all it was given.
TEST_F(PageSubtreeReactionsTest, AParsedSelectsValueTakesItsOptions) {
  // Three selects, one per rule: two has two selected options in a single choice, off has a
  // disabled first option, and many allows several.
  ASSERT_TRUE(Serve(
      {{"selects.html", Page("<form><select id=two name=a><option selected>x</option><option "
                             "selected>y</option><option>z</option></select>"
                             "<select id=off name=b><option disabled>x</option><option>y</option>"
                             "</select><select id=many name=c multiple><option selected>x</option>"
                             "<option selected>y</option></select></form>")}}))
      << nginx_.Error();
  PageDocument* page = Show("/selects.html");
  ASSERT_NE(page, nullptr);
  // For two, y at index 1 wins over x as the later one and is submitted alone. For off, index 0 is
  // disabled, so index 1 is taken. For many, the reported index is that of the first selected
  // option, 0, while x and y are both submitted.
  const struct {
    const char16_t* id;
    int32_t selected;
    std::vector<std::u16string> submitted;
  } cases[] = {
      {u"two", 1, {u"y"}},
      {u"off", 1, {u"y"}},
      {u"many", 0, {u"x", u"y"}},
  };
  for (const auto& c : cases) {
    MarkupNode* select = ById(page, c.id);
    ASSERT_NE(select, nullptr);
    auto* value = static_cast<ListFieldValue*>(FieldValue::Of(select));
    ASSERT_TRUE(value && value->GetKind() == FieldValue::KIND_LIST);
    EXPECT_EQ(value->GetSelectedIndex(select), c.selected);
    // The vector owns the collected strings, so they are copied into standard strings for the
    // comparison while it still lives.
    OwningPtrVector<UniString> values;
    ASSERT_EQ(value->CollectSubmitValues(select, &values, false), STATUS_OK);
    std::vector<std::u16string> texts;
    for (int32_t i = 0; i < values.GetCount(); ++i) texts.push_back(values.Get(i)->CStr());
    EXPECT_EQ(texts, c.submitted);
  }
}

}  // namespace

// What a shown control gives after the page is laid out and painted.
struct ControlShown {
  // This is the height of the whole document, not of the control. As #a keeps its 300 px, a taller
  // control or an invalid input under the tall rule shows up as a difference here.
  int32_t height = 0;
  int32_t width = 0;
  // Stays -1 when no binding was found, so a control without a widget can't easily be taken for
  // one with a real type.
  int32_t input_type = -1;
  bool list = false;
  bool enabled = false;
  bool read_only = false;
  std::string text;
  bool checked = false;
  // Compares all fields in one go, and the inequality used by the tests follows from it. A field
  // added here takes part without further code, but must be added to the output operator to be
  // seen in a failure.
  bool operator==(const ControlShown&) const = default;
};

// Lets the test framework print the fields when a comparison fails. It stands in the same
// namespace as the type so that argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& out, const ControlShown& c) {
  return out << "{height " << c.height << ", width " << c.width << ", type " << c.input_type
             << ", list " << c.list << ", enabled " << c.enabled << ", read-only " << c.read_only
             << ", text " << c.text << ", checked " << c.checked << "}";
}

// A script changes an attribute of a shown control: once laid out again
// the page shows the control as a page built with the new value does.
// Disabling and making read-only reach the widget at once, and the value
// follows at once.
TEST_F(PageSubtreeReactionsTest, AChangedControlAttributeShowsAsIfBuiltWithIt) {
  SelectWidgets widgets;
  const std::string options = "<option>one</option><option>two</option><option>three</option>";
  // Each row names a start, one attribute change and the markup it must equal afterwards. An empty
  // value sets a boolean attribute while null removes it. The validity rows rely on the 80 px
  // rule: a number of 5 is invalid with max 3 or min 7, and also with step 2, as 5 is not a
  // multiple of 2 counted from 0.
  const struct {
    std::string before;
    const char16_t* attribute;
    const char16_t* value;  // null: removed
    std::string after;
    bool at_once;  // the widget follows before the next layout
  } cases[] = {
      {"<select id=c>" + options + "</select>", u"size", u"3",
       "<select id=c size=3>" + options + "</select>", false},
      {"<select id=c size=3>" + options + "</select>", u"size", nullptr,
       "<select id=c>" + options + "</select>", false},
      {"<select id=c>" + options + "</select>", u"multiple", u"",
       "<select id=c multiple>" + options + "</select>", false},
      {"<select id=c multiple>" + options + "</select>", u"multiple", nullptr,
       "<select id=c>" + options + "</select>", false},
      {"<textarea id=c rows=2 cols=10>x</textarea>", u"rows", u"8",
       "<textarea id=c rows=8 cols=10>x</textarea>", false},
      {"<textarea id=c rows=2 cols=10>x</textarea>", u"cols", u"30",
       "<textarea id=c rows=2 cols=30>x</textarea>", false},
      {"<input id=c value=x>", u"type", u"checkbox", "<input id=c type=checkbox value=x>", false},
      {"<input id=c type=checkbox value=x>", u"type", u"text", "<input id=c type=text value=x>",
       false},
      {"<input id=c value=x>", u"disabled", u"", "<input id=c value=x disabled>", true},
      {"<select id=c disabled>" + options + "</select>", u"disabled", nullptr,
       "<select id=c>" + options + "</select>", true},
      {"<textarea id=c>x</textarea>", u"disabled", u"", "<textarea id=c disabled>x</textarea>",
       true},
      {"<input id=c value=x>", u"readonly", u"", "<input id=c value=x readonly>", true},
      {"<textarea id=c readonly>x</textarea>", u"readonly", nullptr, "<textarea id=c>x</textarea>",
       true},
      {"<input id=c type=checkbox>", u"checked", u"", "<input id=c type=checkbox checked>", false},
      {"<input id=c type=checkbox checked>", u"checked", nullptr, "<input id=c type=checkbox>",
       false},
      {"<input id=c value=x>", u"value", u"y", "<input id=c value=y>", false},
      {"<input id=c type=password value=x>", u"value", nullptr, "<input id=c type=password>",
       false},
      // Validity: the control's :invalid state follows its constraints.
      {kInvalidTall + "<input id=c>", u"required", u"", kInvalidTall + "<input id=c required>",
       false},
      {kInvalidTall + "<input id=c required>", u"required", nullptr, kInvalidTall + "<input id=c>",
       false},
      {kInvalidTall + "<input id=c value=x>", u"pattern", u"[0-9]+",
       kInvalidTall + "<input id=c value=x pattern=[0-9]+>", false},
      {kInvalidTall + "<input id=c type=number value=5>", u"max", u"3",
       kInvalidTall + "<input id=c type=number value=5 max=3>", false},
      {kInvalidTall + "<input id=c type=number value=5>", u"min", u"7",
       kInvalidTall + "<input id=c type=number value=5 min=7>", false},
      {kInvalidTall + "<input id=c type=number value=5>", u"step", u"2",
       kInvalidTall + "<input id=c type=number value=5 step=2>", false},
  };
  std::map<std::string, std::string> files;
  // The row's index is part of both file names, so the order of the table ties a case to its two
  // pages and rows can be added freely.
  for (size_t i = 0; i < std::size(cases); ++i) {
    files["before" + std::to_string(i) + ".html"] = Page(cases[i].before);
    files["after" + std::to_string(i) + ".html"] = Page(cases[i].after);
  }
  ASSERT_TRUE(Serve(files)) << nginx_.Error();
  // Finds the widget through the binding at each call and gives null when there is none, as may be
  // so after a change that dropped it.
  auto widget = [](MarkupNode* control) {
    FormWidgetBinding* binding = PageFormControls::FindElementBinding(control);
    return binding ? binding->GetWidget() : nullptr;
  };
  // Takes a snapshot by value with no pointer into the page, so it can outlive the page it was
  // read from. It must be called after a layout and paint, or there may be no widget to read.
  auto shown = [&](PageDocument* page) {
    ControlShown out;
    MarkupNode* control = ById(page, u"c");
    EXPECT_NE(control, nullptr);
    FormWidgetBinding* binding = control ? PageFormControls::FindElementBinding(control) : nullptr;
    EXPECT_NE(binding, nullptr);
    // Returns the defaults here; the failure has been recorded, or the snapshot will differ from
    // that of a shown control.
    if (!binding || !binding->GetWidget()) return out;
    out.height = page->GetDocumentHeight();
    out.width = binding->GetWidget()->GetWidth();
    out.input_type = binding->GetInputType();
    // Only a select can be a list box; for other controls the field stays false on both pages and
    // does not affect the comparison.
    if (auto* select = dynamic_cast<SelectWidgetBinding*>(binding)) out.list = select->IsList();
    out.enabled = binding->GetWidget()->IsEnabled();
    out.read_only = binding->GetWidget()->IsReadOnly();
    out.text = TextOf(page, u"c");
    const CheckFieldValue* check = CheckFieldValue::Of(control);
    // Controls that are not check fields have no such value, and count as unchecked.
    out.checked = check && check->IsChecked(control);
    return out;
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.before + " -> " + c.after);
    // The page built with the new value is measured first. Opening the second page replaces it,
    // and what is kept of it is the snapshot.
    PageDocument* page = Show("/after" + std::to_string(i) + ".html");
    ASSERT_NE(page, nullptr);
    PaintShown(page);
    const ControlShown built = shown(page);
    page = Show("/before" + std::to_string(i) + ".html");
    ASSERT_NE(page, nullptr);
    PaintShown(page);
    // Proves that the row has a visible effect. If both pages looked the same from the start, the
    // final comparison would pass even when the change did nothing.
    EXPECT_NE(shown(page), built);
    MarkupNode* control = ById(page, u"c");
    ASSERT_NE(control, nullptr);
    const DocumentContext context = ContextOf(ContextKind::SCRIPT, page);
    if (c.value)
      ASSERT_EQ(
          control->SetAttributeByNameFromScript(context, c.attribute, XML_NS_INDEX_HTML, c.value),
          STATUS_OK);
    else
      ASSERT_EQ(control->RemoveAttributeFromScript(context, c.attribute, XML_NS_INDEX_HTML),
                STATUS_OK);
    // For disabled and readonly the existing widget must already obey, before any layout. Other
    // rows may leave the control without a widget until the next layout, so they are not asked
    // here.
    if (c.at_once) {
      ASSERT_NE(widget(control), nullptr);
      EXPECT_EQ(widget(control)->IsEnabled(), built.enabled);
      EXPECT_EQ(widget(control)->IsReadOnly(), built.read_only);
    }
    // The value follows at once whatever became of the widget.
    EXPECT_EQ(TextOf(page, u"c"), built.text);
    const CheckFieldValue* check = CheckFieldValue::Of(control);
    EXPECT_EQ(check && check->IsChecked(control), built.checked);
    EXPECT_EQ(page->Reflow(true, false, false), 0);
    PaintShown(page);
    // The whole snapshot must match that of the page built with the new value, including the
    // fields the attribute has no business changing.
    EXPECT_EQ(shown(page), built);
  }
}

// The text a user typed survives a type change between text kinds, and a
// hidden input keeps it as its value attribute.
TEST_F(PageSubtreeReactionsTest, ATypedTextOutlivesTheInputsNewType) {
  // The attribute says x and the user's text is typed, so each check can tell a kept text from one
  // reset to the markup.
  ASSERT_TRUE(Serve({{"input.html", Page("<input id=c value=x>")}})) << nginx_.Error();
  for (const char16_t* type : {u"password", u"hidden"}) {
    const std::u16string wide(type);
    SCOPED_TRACE(std::string(wide.begin(), wide.end()));
    PageDocument* page = Show("/input.html");
    ASSERT_NE(page, nullptr);
    PaintShown(page);
    MarkupNode* input = ById(page, u"c");
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(FieldValue::Of(input) && FieldValue::Of(input)->IsInWidget());
    // The user's text lies in the widget.
    FormWidgetBinding* binding = PageFormControls::FindElementBinding(input);
    ASSERT_NE(binding, nullptr);
    // Puts the text into the widget itself, then reports it as the user's change. The type change
    // has to fetch it from there before the widget goes.
    ASSERT_EQ(binding->SetText(u"typed"), STATUS_OK);
    ASSERT_EQ(page->GetFormDocument()->OnFieldValueChanged(input, true, false), STATUS_OK);
    const DocumentContext context = ContextOf(ContextKind::SCRIPT, page);
    ASSERT_EQ(input->SetAttributeByNameFromScript(context, u"type", XML_NS_INDEX_HTML, type),
              STATUS_OK);
    // The type change drops the binding at once, so the pointer taken above must not be used
    // again; it is looked up anew after the layout.
    EXPECT_EQ(PageFormControls::FindElementBinding(input), nullptr);
    EXPECT_EQ(page->Reflow(true, false, false), 0);
    PaintShown(page);
    // A hidden input shows no widget, so its text is looked for in the value attribute, and the
    // widget checks below are skipped.
    if (wide == u"hidden") {
      TextBuffer buffer;
      const uni_char* value =
          input->GetAttributeAsString(HTML_ATTRIBUTE_VALUE, 0, false, false, &buffer);
      EXPECT_EQ(std::u16string(value ? value : u"<none>"), u"typed");
      continue;
    }
    EXPECT_EQ(TextOf(page, u"c"), "typed");
    binding = PageFormControls::FindElementBinding(input);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->GetInputType(), input->GetInputType());
    UniString shown;
    // Asks the new widget directly, since a right form value alone would not show that the widget
    // was given the text.
    ASSERT_EQ(FieldValue::ReadWidgetText(binding, &shown), STATUS_OK);
    EXPECT_EQ(std::u16string(shown.CStr() ? shown.CStr() : u""), u"typed");
  }
}

// A sheet link taken out of a shown page and put back brings its loaded
// sheet along: the rules go with it and come back with it.
TEST_F(PageSubtreeReactionsTest, ASheetLinkPutBackAppliesItsSheetAgain) {
  ASSERT_TRUE(
      Serve({{"link.html", Page("<link rel=stylesheet href=tall.css>")}, {"tall.css", kTallCss}}))
      << nginx_.Error();
  // Each round loads the page again and waits for its sheet, so the link holds a loaded sheet
  // before it is taken out.
  for (ContextKind kind : {ContextKind::SCRIPT, ContextKind::SEED_DOCUMENT}) {
    SCOPED_TRACE(static_cast<int>(kind));
    PageDocument* page = ShowWithTallSheet("/link.html");
    ASSERT_NE(page, nullptr);
    MarkupNode* holder = ById(page, u"holder");
    ASSERT_NE(holder, nullptr);
    // The page text puts the link directly after the holder's opening tag, so it is the first
    // child; the type check guards against a change there.
    MarkupNode* link = holder->FirstChildNode();
    ASSERT_TRUE(link && link->IsType(HTML_ELEMENT_LINK, XML_NS_TYPE_HTML));
    const DocumentContext context = ContextOf(kind, page);
    bool may_delete = false;
    // The permission to delete is left unused on purpose: the link is kept through this pointer
    // and goes back into the tree below.
    ASSERT_EQ(link->RemoveChildFromScript(context, &may_delete), STATUS_OK);
    EXPECT_EQ(HeightAfterReflow(page), 300);
    ASSERT_EQ(MarkupNode::InsertScriptNode(holder, context, link, nullptr), STATUS_OK);
    // Measured once with no waiting for a load, unlike when the page was first shown. The 900 must
    // come from the sheet the link already has.
    EXPECT_EQ(HeightAfterReflow(page), 900);
  }
}

// A sheet link's new href or rel shows as if the link had been built
// with it: the old sheet goes, a sheet the new values name applies, and
// an untitled alternate sheet is not used. A URL loaded as the page's icon
// meanwhile still gives its sheet.
TEST_F(PageSubtreeReactionsTest, ASheetLinksNewHrefOrRelShowsAsIfBuiltWithIt) {
  ASSERT_TRUE(Serve({{"link.html", Page("<link id=l rel=stylesheet href=tall.css>")},
                     {"tall.css", kTallCss},
                     {"mid.css", "#a { height: 700px }"},
                     {"low.css", "#a { height: 500px }"}}))
      << nginx_.Error();
  // An icon link loads its icon.
  SetFavicons(true);
  // The steps build on each other, each keeping the other attribute as the last step left it. With
  // rel next, a new href of tall.css leaves 300, and STYLESHEET then gives 900, so the case of the
  // word does not matter. Near the end low.css is set while rel is icon, and must still give 500
  // once rel is stylesheet.
  const struct {
    const char16_t* name;
    const char16_t* value;
    int32_t height;
  } steps[] = {
      {u"href", u"mid.css", 700},   {u"rel", u"alternate stylesheet", 300},
      {u"rel", u"stylesheet", 700}, {u"rel", u"next", 300},
      {u"href", u"tall.css", 300},  {u"rel", u"STYLESHEET", 900},
      {u"rel", u"icon", 300},       {u"rel", u"stylesheet", 900},
      {u"rel", u"icon", 300},       {u"href", u"low.css", 300},
      {u"rel", u"stylesheet", 500},
  };
  for (ContextKind kind : {ContextKind::SCRIPT, ContextKind::SEED_DOCUMENT}) {
    SCOPED_TRACE(static_cast<int>(kind));
    PageDocument* page = ShowWithTallSheet("/link.html");
    ASSERT_NE(page, nullptr);
    MarkupNode* link = ById(page, u"l");
    ASSERT_NE(link, nullptr);
    const DocumentContext context = ContextOf(kind, page);
    for (const auto& step : steps) {
      const std::u16string value(step.value);
      SCOPED_TRACE(std::string(value.begin(), value.end()));
      ASSERT_EQ(
          link->SetAttributeByNameFromScript(context, step.name, XML_NS_INDEX_HTML, step.value),
          STATUS_OK);
      int32_t height = 0;
      // The result of the wait is dropped on purpose: the last height measured is kept, so a step
      // that never gets there fails below with the height it had.
      PumpUntil([&] { return (height = HeightAfterReflow(page)) == step.height; });
      EXPECT_EQ(height, step.height);
      EXPECT_EQ(SheetsOfRemovedElements(page), 0);
    }
  }
}

// A shown select's option groups keep one start and one end row each
// through new labels, options inserted before others, new widgets for a
// new size and rebuilt boxes; the options' rows stay in order.
TEST_F(PageSubtreeReactionsTest, AGroupLaidOutAgainKeepsItsRowsOnce) {
  SelectWidgets widgets;
  // Three options and one group: a stands outside, b and c inside. The leading bracket closes the
  // select tag of either page.
  const std::string options =
      "><option id=a>a</option><optgroup id=g label=G><option id=b>b</option>"
      "<option id=c>c</option></optgroup></select>";
  ASSERT_TRUE(Serve({{"list.html", Page("<select id=s size=5" + options)},
                     {"drop.html", Page("<select id=s" + options)}}))
      << nginx_.Error();
  for (const char* path : {"/list.html", "/drop.html"}) {
    SCOPED_TRACE(path);
    PageDocument* page = Show(path);
    ASSERT_NE(page, nullptr);
    PaintShown(page);
    MarkupNode* select = ById(page, u"s");
    ASSERT_NE(select, nullptr);
    auto binding = [&] {
      return dynamic_cast<SelectWidgetBinding*>(PageFormControls::FindElementBinding(select));
    };
    ASSERT_NE(binding(), nullptr);
    using Shown = std::vector<std::u16string>;
    // The total is the number of options plus two for each group, so a group counted twice shows
    // in the total even when the options' rows look right.
    auto expect = [&](const Shown& rows, int32_t total) {
      // One pass at once and two after further layouts, because rows added again by a layout would
      // pile up from one pass to the next.
      for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        if (pass > 0) {
          EXPECT_EQ(page->Reflow(true, false, false), 0);
          PaintShown(page);
        }
        ASSERT_NE(binding(), nullptr);
        EXPECT_EQ(Rows(binding()), rows);
        EXPECT_EQ(binding()->GetTotalItemCount(), total);
      }
    };
    // The starting point: a, b and c plus the start and end of the one group make 5.
    expect({u"a", u"b", u"c"}, 5);
    const DocumentContext context = ContextOf(ContextKind::SCRIPT, page);
    {
      SCOPED_TRACE("the group's label changed");
      ASSERT_EQ(ById(page, u"g")
                    ->SetAttributeTextFromScript(context, HTML_ATTRIBUTE_LABEL, nullptr,
                                                 XML_NS_INDEX_HTML, u"H"),
                STATUS_OK);
      expect({u"a", u"b", u"c"}, 5);
    }
    {
      SCOPED_TRACE("an option inserted first in the group");
      MarkupNode* option = nullptr;
      ASSERT_EQ(MarkupNode::CreateElementForScript(&option, context, u"option", XML_NS_INDEX_HTML),
                STATUS_OK);
      MarkupNode* text = nullptr;
      ASSERT_EQ(MarkupNode::CreateTextForScript(&text, context, u"new", false, false), STATUS_OK);
      ASSERT_EQ(MarkupNode::InsertScriptNode(option, context, text, nullptr), STATUS_OK);
      // Goes in before b, directly after the group's start row, so the new row must be placed
      // inside the group and b and c move down by one.
      ASSERT_EQ(MarkupNode::InsertScriptNode(ById(page, u"g"), context, option, ById(page, u"b")),
                STATUS_OK);
      expect({u"a", u"new", u"b", u"c"}, 6);
    }
    {
      SCOPED_TRACE("the options after it re-texted");
      // Runs after the insertion because b and c have shifted; each text must reach the row where
      // its option is now, not where it was.
      for (const char16_t* id : {u"b", u"c"}) {
        auto* text = static_cast<MarkupNode*>(ById(page, id)->FirstChild());
        const std::u16string next = std::u16string(id) + u"2";
        ASSERT_EQ(text->SetCharacterDataFromScript(context, next.c_str(),
                                                   static_cast<int32_t>(next.size()), 0, 0, 0),
                  STATUS_OK);
      }
      expect({u"a", u"new", u"b2", u"c2"}, 6);
    }
    {
      SCOPED_TRACE("a second group inserted before the first");
      MarkupNode* group = nullptr;
      ASSERT_EQ(MarkupNode::CreateElementForScript(&group, context, u"optgroup", XML_NS_INDEX_HTML),
                STATUS_OK);
      MarkupNode* option = nullptr;
      ASSERT_EQ(MarkupNode::CreateElementForScript(&option, context, u"option", XML_NS_INDEX_HTML),
                STATUS_OK);
      MarkupNode* text = nullptr;
      ASSERT_EQ(MarkupNode::CreateTextForScript(&text, context, u"z", false, false), STATUS_OK);
      ASSERT_EQ(MarkupNode::InsertScriptNode(option, context, text, nullptr), STATUS_OK);
      ASSERT_EQ(MarkupNode::InsertScriptNode(group, context, option, nullptr), STATUS_OK);
      // This group has no label and comes before the first one. Five options and two groups give 5
      // + 2 * 2 = 9 rows, with z between a and the older group.
      ASSERT_EQ(MarkupNode::InsertScriptNode(select, context, group, ById(page, u"g")), STATUS_OK);
      expect({u"a", u"z", u"new", u"b2", u"c2"}, 9);
    }
    // Goes from a list box to a drop-down and back to a list box, so the rows have to be carried
    // into new widgets without loss or doubling.
    for (const char16_t* size : {u"3", u"1", u"6"}) {
      SCOPED_TRACE("the size changed");
      ASSERT_EQ(select->SetAttributeTextFromScript(context, HTML_ATTRIBUTE_SIZE, nullptr,
                                                   XML_NS_INDEX_HTML, size),
                STATUS_OK);
      expect({u"a", u"z", u"new", u"b2", u"c2"}, 9);
    }
    {
      SCOPED_TRACE("the select restyled");
      // A colour alone leaves the group structure as it is, whereas the display value set on the
      // group below rebuilds its boxes. The rows must come through both unchanged.
      ASSERT_EQ(select->SetAttributeTextFromScript(context, HTML_ATTRIBUTE_STYLE, nullptr,
                                                   XML_NS_INDEX_HTML, u"color: red"),
                STATUS_OK);
      expect({u"a", u"z", u"new", u"b2", u"c2"}, 9);
      ASSERT_EQ(ById(page, u"g")
                    ->SetAttributeTextFromScript(context, HTML_ATTRIBUTE_STYLE, nullptr,
                                                 XML_NS_INDEX_HTML, u"display: block"),
                STATUS_OK);
      expect({u"a", u"z", u"new", u"b2", u"c2"}, 9);
    }
  }
}
