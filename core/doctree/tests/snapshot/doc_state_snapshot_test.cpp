// A page rebuilt from the same data gets back its highlight, hover and
// selection, the values typed and chosen in its controls (in the order
// they changed, pausing when a change handler starts a script) and its
// inline frames.
#include "core/doctree/snapshot/doc_state_snapshot.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/testing/doc_state_host_double.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/document_page_doubles.h"
#include "core/url/resource/content_codes.h"

namespace {

using doctree_test::DocStateHostDouble;
using doctree_test::FieldValueText;
using doctree_test::FrameDouble;
using doctree_test::GiveFieldValue;
using document_test::KindPage;

// Takes snapshots of one parsed page through a host double, points the host at a second page
// parsed from the same or changed markup, and checks what restoring brings back. A snapshot goes
// on using the host it was created with, so the tests assign a fresh state to that same host
// object instead of making another. Between the two trees no node is shared, so expected elements
// are looked up again by id in the new one. Snapshots and trees live in an inner block where a
// test ends with ExpectAllReturned, so that they are gone by then.
const char16_t PAGE[] =
    u"<body><p>a</p><script>;</script><p id=second>b</p><p id=t>cc</p>"
    u"<form><input id=name><input id=plain><input id=box type=checkbox>"
    u"<select id=s multiple><option value=1>one</option><option value=2>two</option>"
    u"<option value=3>%</option></select></form><iframe id=f></iframe></body>";

// The page with its third option's text.
std::u16string Page(const char16_t* third) {
  std::u16string text = PAGE;
  // The only "%" in PAGE holds the place of the third option's text. Without it find would give
  // npos and replace would throw.
  text.replace(text.find(u'%'), 1, third);
  return text;
}

class DocStateSnapshotTest : public doctree_test::DoctreeUrlFixture {};

// One parsed page with the values given to its controls. The first argument of FieldValueText is
// false for text and true for a check box, and the last is whether the box is on.
struct Tree {
  explicit Tree(const std::u16string& text) : page(CONTENT_HTML) { page.Load(text, {}); }
  MarkupNode* Id(const char16_t* id) { return page.document.FindById(id); }
  // Walks on from the select in document order, with 0 for the first option. The count goes down
  // only at options, because && skips n-- for other nodes; null when there are too few.
  MarkupNode* Option(int32_t n) {
    for (TreeNode* node = Id(u"s"); node; node = node->Next()) {
      auto* option = static_cast<MarkupNode*>(node);
      if (option->IsType(HTML_ELEMENT_OPTION, XML_NS_TYPE_HTML) && n-- == 0) return option;
    }
    return nullptr;
  }
  void Text(const char16_t* id, const char16_t* text) {
    GiveFieldValue(Id(id), MakeOwn<FieldValueText>(false, text, false));
  }
  void Box(bool on) { GiveFieldValue(Id(u"box"), MakeOwn<FieldValueText>(true, u"", on)); }
  std::u16string TextOf(const char16_t* id) {
    UniString text;
    EXPECT_EQ(Id(id)->GetFieldValue()->GetCurrentText(&text), STATUS_OK);
    // A null text reads as empty, since a std::u16string cannot be made from null.
    return text.CStr() ? text.CStr() : u"";
  }
  KindPage page;
};

TEST_F(DocStateSnapshotTest, HighlightHoverAndSelectionComeBackInTheNewTree) {
  {
    DocStateHostDouble host;
    Tree before(Page(u"three"));
    host.root = before.page.document.Root();
    host.highlighted = before.Id(u"t");
    host.pointer = before.Id(u"second");
    Own<DocStateSnapshot> focused;
    ASSERT_EQ(DocStateSnapshot::Create(&focused, &host), STATUS_OK);

    // Cleared so that the second snapshot holds a selection alone and the first only the highlight
    // and the hover.
    host.highlighted = nullptr;
    host.pointer = nullptr;
    host.selection_start = {before.Id(u"second")->FirstChildNode(), 1};
    host.selection_end = {before.Id(u"t")->FirstChildNode(), 2};
    Own<DocStateSnapshot> selected;
    ASSERT_EQ(DocStateSnapshot::Create(&selected, &host), STATUS_OK);

    Tree after(Page(u"three"));
    // Assigned in place because both snapshots still use this host. Everything in it is reset, so
    // what is found there later was put there by restoring.
    host = DocStateHostDouble();
    host.root = after.page.document.Root();
    ASSERT_EQ(focused->RestoreFocusAndSelection(), STATUS_OK);
    EXPECT_EQ(host.highlighted, after.Id(u"t"));
    EXPECT_EQ(host.hovered, after.Id(u"second"));
    // A snapshot made without a selection must not select anything.
    EXPECT_EQ(host.selects, 0);
    ASSERT_EQ(selected->RestoreFocusAndSelection(), STATUS_OK);
    EXPECT_EQ(host.selects, 1);
    EXPECT_EQ(host.selection_start.node, after.Id(u"second")->FirstChildNode());
    EXPECT_EQ(host.selection_start.offset, 1);
    EXPECT_EQ(host.selection_end.node, after.Id(u"t")->FirstChildNode());
    EXPECT_EQ(host.selection_end.offset, 2);

    // An element being activated is activated again.
    host = DocStateHostDouble();
    host.root = after.page.document.Root();
    host.highlighted = after.Id(u"t");
    host.pointer = after.Id(u"second");
    host.pointer_activating = true;
    Own<DocStateSnapshot> activating;
    ASSERT_EQ(DocStateSnapshot::Create(&activating, &host), STATUS_OK);
    host.highlighted = nullptr;
    ASSERT_EQ(activating->RestoreFocusAndSelection(), STATUS_OK);
    EXPECT_EQ(host.activated, after.Id(u"second"));
    // Activation takes the place of hovering; the element does not get both.
    EXPECT_EQ(host.hovered, nullptr);

    // Without an interactive side nothing is kept or restored.
    host = DocStateHostDouble();
    host.root = after.page.document.Root();
    host.interactive = false;
    host.highlighted = after.Id(u"t");
    Own<DocStateSnapshot> plain;
    ASSERT_EQ(DocStateSnapshot::Create(&plain, &host), STATUS_OK);
    // Switched on again before restoring, so a highlight that stays null shows that the snapshot
    // kept nothing, not that the host refused it.
    host.interactive = true;
    host.highlighted = nullptr;
    ASSERT_EQ(plain->RestoreFocusAndSelection(), STATUS_OK);
    EXPECT_EQ(host.highlighted, nullptr);
  }
  ExpectAllReturned();
}

TEST_F(DocStateSnapshotTest, EditedValuesComeBackInTheOrderTheyChanged) {
  {
    DocStateHostDouble host;
    Tree before(Page(u"three"));
    host.root = before.page.document.Root();
    before.Text(u"name", u"typed");
    before.Text(u"plain", u"old default");
    before.Box(true);
    before.Text(u"s", u"");
    // "plain" has a value but is not among the changed controls, so 3 values are kept and not 4.
    for (const char16_t* id : {u"name", u"box", u"s"}) host.changed.insert(before.Id(id));
    // The serials differ from document order on purpose: the box comes before the name field here,
    // after it in the page.
    host.serials = {{before.Id(u"box"), 1}, {before.Id(u"name"), 2}, {before.Id(u"s"), 3}};
    host.selected = {before.Option(0), before.Option(2)};
    Own<DocStateSnapshot> snapshot;
    ASSERT_EQ(DocStateSnapshot::Create(&snapshot, &host), STATUS_OK);
    EXPECT_EQ(snapshot->CountFormValues(), 3);

    // The new page renamed its third option.
    Tree after(Page(u"THREE"));
    host = DocStateHostDouble();
    host.root = after.page.document.Root();
    // The new controls start with values unlike the kept ones, so a restored value can be told
    // from one that was there already.
    after.Text(u"name", u"");
    after.Text(u"plain", u"new default");
    after.Box(false);
    after.Text(u"s", u"");
    host.starts_script = after.Id(u"name");
    // The name field's change handler starts a script, so restoring stops right after that field.
    // The box and the name are done by then, and the select waits for the next call.
    EXPECT_EQ(snapshot->RestoreFormValues(), SNAPSHOT_SCRIPT_STARTED);
    EXPECT_EQ(host.told, (std::vector<MarkupNode*>{after.Id(u"box"), after.Id(u"name")}));
    EXPECT_EQ(after.TextOf(u"name"), u"typed");
    EXPECT_TRUE(after.Id(u"box")->GetFieldValue()->IsOn());
    // The second call goes on with what is left, here the select, and does not repeat the first
    // two.
    EXPECT_EQ(snapshot->RestoreFormValues(), SNAPSHOT_RESTORED);
    EXPECT_EQ(host.told.back(), after.Id(u"s"));
    EXPECT_EQ(snapshot->CountFormValues(), 0);
    // The untouched field keeps the new page's value; of the options the
    // first comes back, the renamed one does not.
    EXPECT_EQ(after.TextOf(u"plain"), u"new default");
    // The third option still has value=3; its changed text alone is enough to keep it from being
    // selected.
    EXPECT_EQ(host.selected, (std::set<MarkupNode*>{after.Option(0)}));
  }
  ExpectAllReturned();
}

TEST_F(DocStateSnapshotTest, BothSelectedOptionsComeBackAndAnOtherKindOfControlIsDropped) {
  {
    DocStateHostDouble host;
    Tree before(Page(u"three"));
    host.root = before.page.document.Root();
    before.Text(u"s", u"");
    before.Text(u"name", u"typed");
    host.changed = {before.Id(u"s"), before.Id(u"name")};
    host.selected = {before.Option(0), before.Option(2)};
    Own<DocStateSnapshot> snapshot;
    ASSERT_EQ(DocStateSnapshot::Create(&snapshot, &host), STATUS_OK);
    // The new page's name field is a check box now.
    std::u16string changed = Page(u"three");
    // 15 is the length of "<input id=name>", so exactly that tag is replaced.
    changed.replace(changed.find(u"<input id=name>"), 15, u"<input id=name type=checkbox>");
    Tree after(changed);
    host = DocStateHostDouble();
    host.root = after.page.document.Root();
    after.Text(u"s", u"");
    GiveFieldValue(after.Id(u"name"), MakeOwn<FieldValueText>(true, u"", false));
    // The new page starts with its second option selected. Restoring replaces this choice instead
    // of adding to it, so only the first and third remain.
    host.selected = {after.Option(1)};
    EXPECT_EQ(snapshot->RestoreFormValues(), SNAPSHOT_RESTORED);
    EXPECT_EQ(host.selected, (std::set<MarkupNode*>{after.Option(0), after.Option(2)}));
    // The kept text does not fit a check box, so that control is neither changed nor told of a
    // change, and the call still ends as restored.
    EXPECT_EQ(host.told, std::vector<MarkupNode*>{after.Id(u"s")});
    EXPECT_FALSE(after.Id(u"name")->GetFieldValue()->IsOn());
  }
  ExpectAllReturned();
}

TEST_F(DocStateSnapshotTest, AnInlineFrameKeepsItsDocumentAcrossTheRebuild) {
  // Counts the living frames. It is declared outside the block so that it can still be read once
  // the snapshot is gone.
  int alive = 0;
  {
    DocStateHostDouble host;
    Tree before(Page(u"three"));
    host.root = before.page.document.Root();
    host.frames[before.Id(u"f")] = new FrameDouble("loaded", &alive);
    Own<DocStateSnapshot> snapshot;
    ASSERT_EQ(DocStateSnapshot::Create(&snapshot, &host), STATUS_OK);
    ASSERT_EQ(snapshot->SaveInlineFrames(), STATUS_OK);
    // Saving moves the frame out of the host and into the snapshot.
    EXPECT_TRUE(host.frames.empty());
    EXPECT_EQ(snapshot->CountInlineFrames(), 1);
    Tree after(Page(u"three"));
    host.root = after.page.document.Root();
    EXPECT_EQ(snapshot->TakeInlineFrame(after.Id(u"t")), nullptr);
    DocStateFrame* frame = snapshot->TakeInlineFrame(after.Id(u"f"));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(static_cast<FrameDouble*>(frame)->name, "loaded");
    // Taking a frame also sets it in the host at the new element. The snapshot then lets go of it,
    // so a second take finds nothing and the test deletes the frame itself.
    EXPECT_EQ(host.frames[after.Id(u"f")], frame);
    EXPECT_EQ(snapshot->CountInlineFrames(), 0);
    EXPECT_EQ(snapshot->TakeInlineFrame(after.Id(u"f")), nullptr);
    delete frame;
    // A frame never taken back goes with the snapshot.
    host.root = before.page.document.Root();
    host.frames[before.Id(u"f")] = new FrameDouble("again", &alive);
    ASSERT_EQ(snapshot->SaveInlineFrames(), STATUS_OK);
    // The first frame was deleted above, so the one alive is the second, now held by the snapshot.
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);
  ExpectAllReturned();
}

// Paths to the elements are made and followed without recursion.
TEST_F(DocStateSnapshotTest, AHundredThousandLevelsDeepPageGetsItsStateBack) {
  std::u16string deep = u"<body>";
  // The divs are never closed, so the input and the paragraph lie below all 100000 of them.
  for (int32_t i = 0; i < 100000; ++i) deep += u"<div>";
  deep += u"<input id=name><p id=t>cc</p>";
  {
    DocStateHostDouble host;
    Tree before(deep);
    ASSERT_NE(before.Id(u"name"), nullptr);
    host.root = before.page.document.Root();
    host.highlighted = before.Id(u"name");
    host.pointer = before.Id(u"t");
    before.Text(u"name", u"typed");
    host.changed = {before.Id(u"name")};
    Own<DocStateSnapshot> snapshot;
    ASSERT_EQ(DocStateSnapshot::Create(&snapshot, &host), STATUS_OK);
    EXPECT_EQ(snapshot->CountFormValues(), 1);
    // Highlight and pointer are cleared so that the second snapshot has only the selection to find
    // again.
    host.highlighted = nullptr;
    host.pointer = nullptr;
    host.selection_start = {before.Id(u"t")->FirstChildNode(), 1};
    host.selection_end = {before.Id(u"t")->FirstChildNode(), 2};
    Own<DocStateSnapshot> selected;
    ASSERT_EQ(DocStateSnapshot::Create(&selected, &host), STATUS_OK);

    Tree after(deep);
    host = DocStateHostDouble();
    host.root = after.page.document.Root();
    after.Text(u"name", u"");
    ASSERT_EQ(snapshot->RestoreFocusAndSelection(), STATUS_OK);
    EXPECT_EQ(host.highlighted, after.Id(u"name"));
    EXPECT_EQ(host.hovered, after.Id(u"t"));
    ASSERT_EQ(selected->RestoreFocusAndSelection(), STATUS_OK);
    EXPECT_EQ(host.selects, 1);
    EXPECT_EQ(host.selection_end.node, after.Id(u"t")->FirstChildNode());
    EXPECT_EQ(host.selection_end.offset, 2);
    EXPECT_EQ(snapshot->RestoreFormValues(), SNAPSHOT_RESTORED);
    EXPECT_EQ(after.TextOf(u"name"), u"typed");
  }
  ExpectAllReturned();
}

TEST_F(DocStateSnapshotTest, OutOfMemoryDiscardsTheWholeSnapshot) {
  Tree before(Page(u"three"));
  // Page and host are set up before the sweep, so the failures fall on making the snapshot. Two
  // values, a selected option and a selection give it something of each kind to store.
  DocStateHostDouble host;
  host.root = before.page.document.Root();
  before.Text(u"name", u"typed");
  before.Text(u"s", u"");
  host.changed = {before.Id(u"name"), before.Id(u"s")};
  host.selected = {before.Option(1)};
  host.selection_start = {before.Id(u"t")->FirstChildNode(), 1};
  // Start and end are the same point, a selection with nothing in it.
  host.selection_end = host.selection_start;
  const uint64_t failures = SweepAllocationFailures([&] {
    Own<DocStateSnapshot> snapshot;
    const Status made = DocStateSnapshot::Create(&snapshot, &host);
    if (made == STATUS_OK) {
      EXPECT_EQ(snapshot->CountFormValues(), 2);
    } else {
      EXPECT_EQ(made, STATUS_NO_MEMORY);
      // A failed Create hands out no partly filled snapshot.
      EXPECT_EQ(snapshot, nullptr);
    }
  });
  EXPECT_GT(failures, 0u);
}

}  // namespace
