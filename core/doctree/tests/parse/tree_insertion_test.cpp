// Script-side insertion and removal over parsed trees: the subtree
// reactions, removal from selects and bodies, misnesting undone, copies.
#include "core/doctree/parse/builder/tree_insertion.h"

#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/hooks/markup_services.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/markup_environment_double.h"
#include "core/doctree/tests/script_attr_double.h"
#include "core/doctree/tests/tree_builder_doubles.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/url/service/url_module.h"

namespace tree_builder_test {
namespace {

// Writes each reaction as a line: what, and the element's name.
class ReactionLog : public SubtreeReactions {
 public:
  // Room for 64 lines up front means the list itself does not grow in an ordinary test; the text
  // of a longer line still takes memory of its own.
  ReactionLog() { lines.reserve(64); }
  // In counting mode Tell drops the text, so an empty one is handed down and only the count
  // changes.
  Status RunInsertedScript(MarkupNode* s) override { return Note(count_only ? "" : "run", s); }
  void ScriptRemoved(MarkupNode* s) override { Tell("script gone", s); }
  Status BuildStyleSheet(MarkupNode* s) override { return Note("sheet", s); }
  void RemoveStyleSheet(MarkupNode* s) override { Tell("sheet gone", s); }
  Status LinkInserted(MarkupNode* l) override { return Note("link", l); }
  void LinkRemoved(MarkupNode* l) override { Tell("link gone", l); }
  void ReflowRoot() override { Tell("reflow", nullptr); }
  Status BaseChanged(MarkupNode* b) override { return Note("base", b); }
  // Gives one heading line with the number of inputs and then one line per input. The heading does
  // not go through Tell and so is not counted: nine inputs add 9 to count, not 10. The result is
  // STATUS_OK even when failure is set.
  Status RebuildRadioGroups(MarkupNode* const* inputs, int32_t count) override {
    if (!count_only) lines.push_back("radios " + std::to_string(count));
    for (int32_t i = 0; i < count; ++i) Tell("radio", inputs[i]);
    return STATUS_OK;
  }
  void TitleChanged(MarkupNode* t) override { Tell("title", t); }
  void PluginShown(MarkupNode* o, bool shown) override { Tell(shown ? "shown" : "hidden", o); }
  // The select goes into the text and the option is the logged node, so adding an option reads
  // "added to <select> <option>".
  Status OptionsChanged(MarkupNode* select, MarkupNode* option, bool added) override {
    return Note(std::string(added ? "added to " : "gone from ") + NodeName(select), option);
  }
  void OptionsSettled(MarkupNode* select) override { Tell("settled", select); }
  void OptionLeavesBox(MarkupNode* select, MarkupNode* option) override {
    Tell("leaves box of " + NodeName(select), option);
  }
  // Only answers from the flag and writes no line, so a test cannot see from the log that the
  // question was asked.
  bool AllowsFrames() override { return frames; }
  Status CreateFrame(MarkupNode* f, int32_t width, int32_t height) override {
    return Note("frame " + std::to_string(width) + "x" + std::to_string(height), f);
  }
  void SvgChanged(MarkupNode* p) override { Tell("svg", p); }
  Status TextChanged(MarkupNode* p) override { return Note("text", p); }
  Status OptionTextChanged(MarkupNode* select, MarkupNode* option, int32_t index) override {
    return Note("option " + std::to_string(index) + " of " + NodeName(select), option);
  }
  Status TextareaTextChanged(MarkupNode* t) override { return Note("textarea", t); }
  void ParentChanged(MarkupNode* p) override { Tell("parent", p); }

  std::string Text() const {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
  }

  bool frames = true;
  // With this set, lines stays empty and Text gives an empty string; only count tells what
  // happened.
  bool count_only = false;
  // Goes up in both modes and is not touched by lines.clear(), so a test that compares it has to
  // set it to 0 itself.
  int count = 0;
  // What the reactions that go through Note return. The void ones cannot fail and leave it unused,
  // so a test of a failure has to pick a change that ends in one returning a Status.
  Status failure = STATUS_OK;
  std::vector<std::string> lines;

 private:
  // Logs before returning the failure, so a reaction that fails still shows up in lines and in
  // count.
  Status Note(const std::string& what, MarkupNode* node) {
    Tell(what, node);
    return failure;
  }
  // Counting only allocates nothing, for the sweeps.
  void Tell(const std::string& what, MarkupNode* node) {
    ++count;
    if (!count_only) lines.push_back(node ? what + " " + NodeName(node) : what);
  }
};

class TreeInsertionTest : public doctree_test::DoctreeFixture {
 protected:
  // Searches in document order and can return root itself. Next does not stop at the end of root's
  // subtree, so a start below the top of a tree may find a node that follows it.
  static MarkupNode* First(MarkupNode* root, int32_t type) {
    for (TreeNode* walk = root; walk; walk = walk->Next())
      if (static_cast<MarkupNode*>(walk)->Type() == type) return static_cast<MarkupNode*>(walk);
    return nullptr;
  }
  // The body's first element of a parse, taken out of its tree.
  static MarkupNode* Fragment(TreeFeeder* feeder, std::string_view markup) {
    // The body is expected to be empty before this. A feeder can serve twice because the element
    // of the first call has already been taken out, which makes the new one the body's first child
    // again.
    feeder->Feed(Wide(markup), false);
    MarkupNode* node = feeder->State().BodyElement()->FirstChildNode();
    // The context names no page, script environment or reactions, so taking the piece out leaves
    // nothing in a test's log. From here on the caller owns the node and has to insert or delete
    // it.
    node->DetachFromParent(DocumentContext{nullptr, &feeder->State()}, nullptr);
    return node;
  }
  // The context points at the fixture's doubles and copies none of them, so a flag set on script_
  // or reactions_ later also holds for a context made earlier.
  DocumentContext Context(TreeFeeder* feeder) {
    return DocumentContext{&page_, &feeder->State(), &script_, &reactions_};
  }

  PageDouble page_;
  doctree_test::ScriptEnvironmentDouble script_;
  ReactionLog reactions_;
};

TEST_F(TreeInsertionTest, AScriptsSubtreeReactsInDocumentOrderOnceInTheDocument) {
  TreeFeeder document;
  document.Feed(u"<title>t</title><body><p>x</p>", false);
  TreeFeeder source;
  MarkupNode* div = Fragment(&source,
                             "<div>a<script>s()</script><style>p{}</style><input type=radio name=r>"
                             "<iframe><b>no</b></iframe><select><optgroup><option>1</select>"
                             "<input type=radio name=r><base href=x><title>u</title></div>");
  MarkupNode* body = document.State().BodyElement();
  MarkupNode* p = body->FirstChildNode();
  // The last argument is the sibling to insert before, so the div lands ahead of the p. The body
  // is in the document, which is what lets the subtree react.
  ASSERT_EQ(MarkupNode::InsertScriptNode(body, Context(&document), div, p), STATUS_OK);
  EXPECT_EQ(body->FirstChildNode(), div);
  // Covers the div, its elements and its texts, and stops at the first node after the subtree so
  // that the parsed p is not looked at.
  for (TreeNode* walk = div; walk != div->NextAfterSubtree(); walk = walk->Next())
    EXPECT_EQ(static_cast<MarkupNode*>(walk)->Origin(), NODE_ORIGIN_SCRIPT);
  // Elements react in document order, while the work that concerns several nodes comes once at the
  // end. Two additions to the select give one "settled", and the radio inputs on both sides of the
  // iframe are gathered into one rebuild of 2. The iframe names no size and gets 300x150, and the
  // b inside it brings no line.
  EXPECT_EQ(reactions_.Text(),
            "run <script>\n"
            "sheet <style>\n"
            "frame 300x150 <iframe>\n"
            "added to <select> <optgroup>\n"
            "added to <select> <option>\n"
            "base <base>\n"
            "title <title>\n"
            "settled <select>\n"
            "text <body>\n"
            "radios 2\nradio <input>\nradio <input>\n"
            "reflow\n"
            "parent <body>\n");

  // A handled script, or one its environment takes over, does not run;
  // nor do frames where the page allows none.
  reactions_.lines.clear();
  // Together with takes_over_scripts below this silences both elements of the span. Both flags
  // stay set to the end of the test.
  reactions_.frames = false;
  TreeFeeder more;
  MarkupNode* span = Fragment(&more, "<span><script>a()</script><iframe></iframe></span>");
  script_.takes_over_scripts = true;
  ASSERT_EQ(MarkupNode::InsertScriptNode(body, Context(&document), span, nullptr), STATUS_OK);
  // A null sibling appends, so the span is the last child, behind the div and the p.
  EXPECT_EQ(body->LastChildNode(), span);
  EXPECT_EQ(reactions_.Text(), "parent <body>\n");
}

TEST_F(TreeInsertionTest, ScriptsInsertedOutsideTheDocumentNeverRunLater) {
  TreeFeeder document;
  document.Feed(u"<p>x</p>", false);
  MarkupNode* body = document.State().BodyElement();
  TreeFeeder source;
  MarkupNode* holder = Fragment(&source, "<div></div>");
  TreeFeeder scripts;
  // The body tag is written out because a script ahead of any body would be parsed into the head,
  // and Fragment takes the first child of the body.
  MarkupNode* script = Fragment(&scripts, "<body><script>go()</script>");
  // Without marks the script runs once its holder enters the document; with marks the insertion
  // into the loose holder already settles that it will not.
  for (const bool marks : {false, true}) {
    script_.marks_detached_scripts = marks;
    reactions_.lines.clear();
    // The holder hangs in no document, so this insertion is silent in both rounds, even though the
    // context carries reactions.
    ASSERT_EQ(MarkupNode::InsertScriptNode(holder, Context(&document), script, nullptr), STATUS_OK);
    EXPECT_TRUE(reactions_.lines.empty());
    ASSERT_EQ(MarkupNode::InsertScriptNode(body, Context(&document), holder, nullptr), STATUS_OK);
    EXPECT_EQ(reactions_.Text(), marks ? "parent <body>\n" : "run <script>\nparent <body>\n")
        << marks;
    // Takes the two apart again, the holder from the body and then the script from the holder,
    // because the next round inserts both anew and a linked node would be refused.
    holder->DetachFromParent(Context(&document), nullptr);
    script->DetachFromParent(Context(&document), nullptr);
    // Clears the state kept on the script, so that no mark from one round decides the next one or
    // the insertions after the loop.
    script->RemoveAttribute(ATTR_PRIVATE_SCRIPT_STATE, ATTR_GROUP_MARKUP, true);
  }
  // Refused links: a node already linked, a sibling of another parent, a
  // parent inside the node. Nothing moves.
  MarkupNode* p = body->FirstChildNode();
  const std::string before = Dump(document.Root());
  // The p already hangs in the body, so even its own parent refuses it until it is detached.
  EXPECT_EQ(MarkupNode::InsertScriptNode(body, Context(&document), p, nullptr), STATUS_ERROR);
  // The p is a child of the body and not of the holder, so it cannot say where in the holder the
  // script goes.
  EXPECT_EQ(MarkupNode::InsertScriptNode(holder, Context(&document), script, p), STATUS_ERROR);
  // This one succeeds and is needed for the next check: only with the script inside the holder
  // does putting the holder into the script make a loop.
  ASSERT_EQ(MarkupNode::InsertScriptNode(holder, Context(&document), script, nullptr), STATUS_OK);
  EXPECT_EQ(MarkupNode::InsertScriptNode(script, Context(&document), holder, nullptr),
            STATUS_ERROR);
  EXPECT_EQ(Dump(document.Root()), before);
  // The script went back into the holder above, so this frees both.
  MarkupNode::DeleteSubtree(holder);

  // InsertBefore and InsertAfter place the node by its sibling.
  TreeFeeder pieces;
  MarkupNode* first = Fragment(&pieces, "<i>1</i>");
  MarkupNode* last = Fragment(&pieces, "<u>2</u>");
  ASSERT_EQ(first->InsertBefore(Context(&document), p, true), STATUS_OK);
  ASSERT_EQ(last->InsertAfter(Context(&document), p, true), STATUS_OK);
  // The i stands before the p and the u after it, which makes the text read 1, x, 2.
  EXPECT_EQ(NodeText(body), "1x2");
  EXPECT_EQ(body->LastChildNode(), last);
}

TEST_F(TreeInsertionTest, RemovalTellsSelectsBodiesAndDeletesWhatNobodyHolds) {
  TreeFeeder document;
  document.Feed(
      u"<select><optgroup><option>1<option>2</optgroup><option>3</select><div><b>k</b>t</div>",
      false);
  const DocumentContext context = Context(&document);
  MarkupNode* optgroup = First(document.Root(), HTML_ELEMENT_OPTGROUP);
  bool free = false;
  // The flag comes back true when no script object holds the node. The node is then the caller's
  // to delete, as happens further down.
  ASSERT_EQ(optgroup->RemoveChildFromScript(context, &free), STATUS_OK);
  EXPECT_TRUE(free);
  // The options leave the box before the optgroup that contains them, while the "gone from" lines
  // name the optgroup first. Option 3 stays and is not named, and the select settles once for all
  // three removals.
  EXPECT_EQ(reactions_.Text(),
            "leaves box of <select> <option>\n"
            "leaves box of <select> <option>\n"
            "leaves box of <select> <optgroup>\n"
            "gone from <select> <optgroup>\n"
            "gone from <select> <option>\n"
            "gone from <select> <option>\n"
            "settled <select>\n"
            "text <select>\n"
            "parent <select>\n");
  // Only the link to the select is cut; the optgroup keeps both options and their texts until it
  // is deleted.
  EXPECT_EQ(NodeText(optgroup), "12");
  MarkupNode::DeleteSubtree(optgroup);

  // The body goes and comes back as the document's body.
  MarkupNode* body = document.State().BodyElement();
  MarkupNode* html = document.State().DocumentElement();
  // Removing the body also clears the state's pointer to it; otherwise BodyElement would go on
  // naming a node outside the tree. Inserting the same node below the html element sets it again.
  ASSERT_EQ(body->RemoveChildFromScript(context, &free), STATUS_OK);
  EXPECT_EQ(document.State().BodyElement(), nullptr);
  ASSERT_EQ(MarkupNode::InsertScriptNode(html, context, body, nullptr), STATUS_OK);
  EXPECT_EQ(document.State().BodyElement(), body);

  // All children go; the one a script object holds stays allocated.
  MarkupNode* div = First(document.Root(), HTML_ELEMENT_DIV);
  MarkupNode* b = div->FirstChildNode();
  // Has the page double report the b as held by a script object. The b must then outlive the
  // removal, while the text t beside it has no holder.
  page_.wrapped = b;
  ASSERT_EQ(div->RemoveAllChildrenFromScript(context), STATUS_OK);
  EXPECT_EQ(div->FirstChild(), nullptr);
  EXPECT_EQ(b->ParentNode(), nullptr);
  // The removal left the b allocated and without a parent, so the test frees it.
  MarkupNode::DeleteSubtree(b);
  // A reaction's failure comes back once the tree change is made.
  reactions_.failure = STATUS_NO_MEMORY;
  MarkupNode* select = First(document.Root(), HTML_ELEMENT_SELECT);
  // The select has no parent even though the call reports a failure: an error here does not mean
  // that the tree is unchanged, and the node still has to be deleted.
  EXPECT_EQ(select->RemoveChildFromScript(context, &free), STATUS_NO_MEMORY);
  EXPECT_EQ(select->ParentNode(), nullptr);
  MarkupNode::DeleteSubtree(select);
}

// Destroys the plug-in objects it is asked to, as the plug-in side would.
struct PluginObjectHooks : ElementReleaseHooks {
  // Records an element only while it still has an object. The pointer is not cleared here, so
  // finding it null after a removal shows that the release code did that. A second release of the
  // same element would not add a second entry.
  void DeletePluginObject(MarkupNode* element) override {
    if (element->GetPluginObject()) deleted.push_back(element);
  }
  void ForgetPointerTarget(MarkupNode*) override {}
  std::vector<MarkupNode*> deleted;
};

// A node leaving the tree has the page forget its loads, whatever context
// took it out (node by node when the context names no page to tell of the
// removal), and its plug-in object destroyed once; a restyle, which keeps
// the tree, keeps both.
TEST_F(TreeInsertionTest, ARemovedNodeTakesItsLoadsAndPluginObjectAlongButARestyleKeepsThem) {
  PluginObjectHooks hooks;
  // The module now points at a local of this test, which is why the last line of the test takes
  // the hooks off again.
  module_.SetReleaseHooks(&hooks);
  int plugin = 0;
  struct Row {
    const char* what;
    bool keep;
    bool page_in_context;
  };
  for (const Row& row :
       {Row{"removed by a script", false, true}, Row{"removed by the page's forms", false, false},
        Row{"restyled", true, true}}) {
    SCOPED_TRACE(row.what);
    PageDouble shown;
    FeedOptions options;
    // The document knows its page from the start, apart from any context. In the row whose context
    // has a null page this is the only way the loads can reach the page.
    options.page = &shown;
    TreeFeeder document(options);
    document.Feed(u"<div><embed src=a.swf><img src=b.gif></div><p>kept</p>", false);
    MarkupNode* div = First(document.Root(), HTML_ELEMENT_DIV);
    MarkupNode* embed = First(document.Root(), HTML_ELEMENT_EMBED);
    MarkupNode* img = First(document.Root(), HTML_ELEMENT_IMG);
    ASSERT_EQ(embed->SetPluginObject(&plugin), STATUS_OK);
    // Starts the row with an empty list, so the comparison below sees only what this row's removal
    // released.
    hooks.deleted.clear();
    const DocumentContext context{row.page_in_context ? &shown : nullptr, &document.State()};
    if (row.keep) {
      // As the markup document's restyle does: the tree keeps its body.
      document.Root()->ReleaseReferences(DocumentContext{&shown, nullptr}, true);
      EXPECT_TRUE(shown.loads_forgotten.empty());
      EXPECT_TRUE(hooks.deleted.empty());
      EXPECT_EQ(embed->GetPluginObject(), &plugin);
      // Takes the address of the local int off the embed, so the document is torn down without a
      // plug-in object to release.
      ASSERT_EQ(embed->SetPluginObject(nullptr), STATUS_OK);
      continue;
    }
    bool free = false;
    ASSERT_EQ(div->RemoveChildFromScript(context, &free), STATUS_OK);
    // The page hears of the removal in one of two ways: as one call for the subtree when the
    // context names it, or as one call per node in document order, here the div, the embed and the
    // img.
    if (row.page_in_context) {
      // The page took the subtree's loads when told of the removal.
      EXPECT_EQ(shown.removed, 1);
      EXPECT_TRUE(shown.loads_forgotten.empty());
    } else {
      EXPECT_EQ(shown.removed, 0);
      EXPECT_EQ(shown.loads_forgotten, (std::vector<MarkupNode*>{div, embed, img}));
    }
    EXPECT_EQ(hooks.deleted, std::vector<MarkupNode*>{embed});
    EXPECT_EQ(embed->GetPluginObject(), nullptr);
    EXPECT_TRUE(free);
    MarkupNode::DeleteSubtree(div);
    // The count is still 1 after the subtree is deleted, because the removal already released the
    // object and cleared the pointer.
    EXPECT_EQ(hooks.deleted.size(), 1u);
  }
  module_.SetReleaseHooks(nullptr);
}

TEST_F(TreeInsertionTest, RemovingWhatWasParsedAheadOfAScriptReopensTheElementsItEnded) {
  // The b ends inside the i; the i goes. Removed as page content, the b's
  // end moves to the text before; removed as the parse ahead of a queued
  // script, the b is open again.
  for (const bool provisional : {false, true}) {
    TreeFeeder document;
    // The end tag of b arrives while the i is open, so b ends in the middle of the i and the node
    // that carries its end lies in the subtree about to go.
    document.Feed(u"<b>1<i>2</b>3", false);
    MarkupNode* b = First(document.Root(), HTML_ELEMENT_B);
    MarkupNode* i = First(document.Root(), HTML_ELEMENT_I);
    ASSERT_TRUE(b && i && b->GetEndTagNode(false));
    // Gives the i and what is below it the origin of provisional content; this origin is the only
    // difference between the two rounds.
    if (provisional) {
      for (TreeNode* walk = i; walk && walk != i->NextAfterSubtree(); walk = walk->Next())
        static_cast<MarkupNode*>(walk)->SetOrigin(NODE_ORIGIN_DEFERRED_EVENTS);
    }
    EXPECT_TRUE(i->DetachFromParent(Context(&document), nullptr));
    MarkupNode::DeleteSubtree(i);
    MarkupNode* end = b->GetEndTagNode(false);
    // As page content the end lands on the text "1", which is all that is left in the b. As
    // provisional content it is lost with the i, and the b has no end.
    EXPECT_EQ(end, provisional ? nullptr : b->FirstChildNode()) << provisional;
    // Counts carriers in the whole document, so an end that was moved but also left behind
    // somewhere would show up as a second one.
    int carriers = 0;
    for (TreeNode* walk = document.Root(); walk; walk = walk->Next())
      carriers += static_cast<MarkupNode*>(walk)->CarriesEndTag() ? 1 : 0;
    EXPECT_EQ(carriers, provisional ? 0 : 1) << provisional;
  }
}

// In the first row the 3 was parsed into the p after b had ended, and the 4 followed the p.
// Afterwards the p keeps only the 2, while 3 and 4 follow the b at its own level. The dumps indent
// two spaces per level below b and write " c" for a closed element.
TEST_F(TreeInsertionTest, ResolvingMisnestingMovesWhatFollowedTheEndTagOut) {
  struct Row {
    const char* markup;
    std::string dump;
  } rows[] = {
      {"<b>1<p>2</b>3</p>4", "<b>\n  \"1\"\n  <p> c\n    \"2\"\n\"3\"\n\"4\"\n"},
      {"<b><p></b>3", "<b>\n  <p>\n\"3\"\n"},
      {"<b>1<i>2<u>3</u>4</b>5",
       "<b>\n  \"1\"\n  <i>\n    \"2\"\n    <u> c\n      \"3\"\n    \"4\"\n\"5\"\n"},
  };
  for (const Row& row : rows) {
    TreeFeeder document;
    document.Feed(Wide(row.markup), false);
    MarkupNode* b = First(document.Root(), HTML_ELEMENT_B);
    ASSERT_NE(b->GetEndTagNode(false), nullptr) << row.markup;
    ASSERT_EQ(b->ResolveMisnesting(Context(&document)), STATUS_OK);
    EXPECT_EQ(b->GetEndTagNode(false), nullptr);
    std::string dump;
    // The walk runs on past the b's subtree on purpose: the nodes moved out are its following
    // siblings and print without indent.
    for (TreeNode* walk = b; walk; walk = walk->Next()) {
      auto* node = static_cast<MarkupNode*>(walk);
      dump +=
          std::string(static_cast<size_t>(2 * (node->Depth() - b->Depth())), ' ') + NodeName(node);
      if (node->IsElement() && node->IsClosed()) dump += " c";
      // No expected dump has this mark, so an end carrier left over after the resolving makes the
      // comparison fail.
      if (node->CarriesEndTag()) dump += " *";
      dump += "\n";
    }
    EXPECT_EQ(dump, row.dump) << row.markup;
  }
}

// The subtree's dump with origins dropped, for comparing copies.
std::string WithoutOrigins(const MarkupNode* root) {
  std::string dump = Dump(root);
  for (const char* origin : {" o1", " o2"}) {
    for (size_t at; (at = dump.find(origin)) != std::string::npos;) dump.erase(at, 3);
  }
  return dump;
}

TEST_F(TreeInsertionTest, CopiesAreDeepCompleteAndWholeOrNothing) {
  TreeFeeder document;
  document.Feed(u"<div id=a><p>x<b>y</b></p><ul><li>1<li>2</ul>z</div><i>after</i>", false);
  MarkupNode* div = First(document.Root(), HTML_ELEMENT_DIV);
  MarkupNode* copy = MarkupNode::Create();
  ASSERT_EQ(copy->ConstructCopy(&document.State(), div, false), STATUS_OK);
  // Takes the closed state over from the source; the dumps compared below show it, so the two have
  // to agree.
  copy->SetClosed(div->IsClosed());
  ASSERT_EQ(MarkupNode::CopyChildren(copy, &document.State(), div, false), STATUS_OK);
  for (TreeNode* walk = copy->FirstChild(); walk; walk = walk->Next())
    EXPECT_EQ(static_cast<MarkupNode*>(walk)->Origin(), NODE_ORIGIN_SCRIPT);
  // In place of the source, the document reads the same.
  const std::string expected = WithoutOrigins(document.Root());
  MarkupNode* body = div->ParentNode();
  // The TreeNode versions only relink and take no context, so nothing reacts. The copy goes in
  // before the div comes out because the div marks the place; on the way back the copy marks it
  // for the div.
  copy->TreeNode::InsertBefore(div);
  div->TreeNode::Detach();
  EXPECT_EQ(WithoutOrigins(document.Root()), expected);
  div->TreeNode::InsertAfter(copy);
  copy->TreeNode::Detach();
  MarkupNode::DeleteSubtree(copy);
  EXPECT_EQ(div->ParentNode(), body);

  // The implied caption is a wrapper the walks look through: its text is
  // copied in its place, and what follows the table stays at its level.
  TreeFeeder table;
  table.Feed(u"<table><tr><td>a</td>c</table>x<p>y</p>", false);
  MarkupNode* table_body = table.State().BodyElement();
  MarkupNode* body_copy = MarkupNode::Create();
  ASSERT_EQ(body_copy->ConstructCopy(&table.State(), table_body, false), STATUS_OK);
  ASSERT_EQ(MarkupNode::CopyChildren(body_copy, &table.State(), table_body, false), STATUS_OK);
  // The a comes from the cell, the c from the wrapper's place, and x and y from behind the table.
  EXPECT_EQ(NodeText(body_copy), "acxy");
  ASSERT_NE(body_copy->LastChildNode(), nullptr);
  EXPECT_EQ(body_copy->LastChildNode()->Type(), HTML_ELEMENT_P);
  EXPECT_EQ(First(body_copy, HTML_ELEMENT_CAPTION), nullptr);
  MarkupNode::DeleteSubtree(body_copy);

  // For a script's document: none without one; shallow or deep, complete.
  MarkupNode* clone = nullptr;
  // The environment has no target document yet, and the next call has no environment at all. Both
  // fail and leave clone null.
  EXPECT_EQ(MarkupNode::CloneForDocument(&clone, &script_, div, true), STATUS_ERROR);
  EXPECT_EQ(MarkupNode::CloneForDocument(&clone, nullptr, div, true), STATUS_ERROR);
  EXPECT_EQ(clone, nullptr);
  MarkupDocState target;
  // Stays in effect for the rest of the test, so the clones in the memory sweep below have a
  // target too.
  script_.target = &target;
  for (const bool deep : {false, true}) {
    ASSERT_EQ(MarkupNode::CloneForDocument(&clone, &script_, div, deep), STATUS_OK);
    EXPECT_TRUE(clone->IsClosed());
    // Only the children depend on deep. The closed state is there in both cases, so a shallow
    // clone counts as complete.
    EXPECT_EQ(clone->FirstChild() != nullptr, deep);
    MarkupNode::DeleteSubtree(clone);
  }

  // Out of memory adds no child and keeps what the copy had.
  uint64_t failures = SweepAllocationFailures([&] {
    MarkupNode* made = MarkupNode::Create();
    if (!made) return;
    MarkupNode* first = MarkupNode::Create();
    if (!first) {
      MarkupNode::DeleteSubtree(made);
      return;
    }
    // Gives the copy a child of its own before copying. After a failure it must be the only child,
    // which shows that the nodes copied so far were not left attached.
    first->AppendTo(made);
    Status status = MarkupNode::CopyChildren(made, nullptr, div, false);
    if (status == STATUS_OK) {
      EXPECT_NE(first->NextSibling(), nullptr);
    } else {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(made->FirstChild(), first);
      EXPECT_EQ(first->NextSibling(), nullptr);
    }
    MarkupNode* cloned = nullptr;
    status = MarkupNode::CloneForDocument(&cloned, &script_, div, true);
    // A failed clone must leave the pointer null, so the test deletes exactly when there is
    // something to delete.
    EXPECT_EQ(status == STATUS_OK, cloned != nullptr);
    if (cloned) MarkupNode::DeleteSubtree(cloned);
    MarkupNode::DeleteSubtree(made);
  });
  // Guards against a sweep that ends after the first few allocations and hardly reaches the
  // copying.
  EXPECT_GT(failures, 10u);
}

// Changed text reaches the first HTML element above it, which reacts by its
// type; an svg element on the way takes the change instead.
TEST_F(TreeInsertionTest, ChangedTextReachesTheElementItBelongsTo) {
  TreeFeeder document;
  document.Feed(u"<title>t</title><style>p{}</style><style></style><body>"
                u"<select><option>a<optgroup><option>b</select>"
                u"<script>x()</script><textarea>t</textarea><p>z</p>",
                false);
  MarkupNode* root = document.Root();
  // Counts from zero in document order and gives null when there are fewer elements of the type.
  auto nth = [&](int32_t type, int n) {
    MarkupNode* node = First(root, type);
    while (node && n-- > 0) {
      TreeNode* walk = node->Next();
      while (walk && static_cast<MarkupNode*>(walk)->Type() != type) walk = walk->Next();
      node = static_cast<MarkupNode*>(walk);
    }
    return node;
  };
  // The nodes are looked up once before the loop, which only announces changes and moves nothing.
  // The option below the optgroup has index 1, so the optgroup itself takes no index.
  const struct {
    MarkupNode* changed;
    bool run_scripts;
    const char* reactions;
  } rows[] = {
      {nth(HTML_ELEMENT_TITLE, 0)->FirstChildNode(), true, "title <title>\n"},
      {nth(HTML_ELEMENT_STYLE, 0)->FirstChildNode(), true, "sheet gone <style>\nsheet <style>\nreflow\n"},
      // A style left without text only loses its sheet.
      {nth(HTML_ELEMENT_STYLE, 1), true, "sheet gone <style>\nreflow\n"},
      {nth(HTML_ELEMENT_OPTION, 0)->FirstChildNode(), true, "option 0 of <select> <option>\n"},
      // Below an optgroup.
      {nth(HTML_ELEMENT_OPTION, 1)->FirstChildNode(), true, "option 1 of <select> <option>\n"},
      {nth(HTML_ELEMENT_SCRIPT, 0)->FirstChildNode(), true, "run <script>\n"},
      {nth(HTML_ELEMENT_SCRIPT, 0)->FirstChildNode(), false, ""},
      {nth(HTML_ELEMENT_TEXTAREA, 0)->FirstChildNode(), true, "textarea <textarea>\n"},
      {nth(HTML_ELEMENT_P, 0)->FirstChildNode(), true, ""},
  };
  for (const auto& row : rows) {
    ASSERT_NE(row.changed, nullptr) << row.reactions;
    reactions_.lines.clear();
    // No text is really altered; the call only gives notice of a change. It is mostly made on the
    // text node, and the log shows which element above took it.
    EXPECT_EQ(row.changed->OnTextContentChanged(Context(&document), row.run_scripts), STATUS_OK);
    EXPECT_EQ(reactions_.Text(), row.reactions) << NodeName(row.changed);
  }
  // The environment that takes a script over runs it itself.
  script_.takes_over_scripts = true;
  reactions_.lines.clear();
  EXPECT_EQ(nth(HTML_ELEMENT_SCRIPT, 0)->OnTextContentChanged(Context(&document), true), STATUS_OK);
  EXPECT_EQ(reactions_.Text(), "");

  MarkupNode* svg = MarkupNode::Create();
  ASSERT_NE(svg, nullptr);
  ASSERT_EQ(svg->Construct(&document.State(), XML_NS_INDEX_SVG, SVG_ELEMENT_SVG, nullptr, NODE_ORIGIN_SOURCE, false),
            STATUS_OK);
  // Puts the svg below the title, whose own reaction would be a "title" line if the svg did not
  // stop the change. The tree owns the node from now on.
  svg->AppendTo(nth(HTML_ELEMENT_TITLE, 0));
  reactions_.lines.clear();
  EXPECT_EQ(svg->OnTextContentChanged(Context(&document), true), STATUS_OK);
  EXPECT_EQ(reactions_.Text(), "svg <svg>\n");
  // Without reactions nothing is told.
  EXPECT_EQ(svg->OnTextContentChanged(DocumentContext{nullptr, &document.State()}, true), STATUS_OK);

  // An option is used because its reaction returns a Status; the title's is void and could not
  // hand the failure back.
  reactions_.failure = STATUS_NO_MEMORY;
  EXPECT_EQ(nth(HTML_ELEMENT_OPTION, 0)->OnTextContentChanged(Context(&document), true), STATUS_NO_MEMORY);
  reactions_.failure = STATUS_OK;
}

// A changed attribute marks the style stale and, in the document, makes its
// element behave as if built with the new value.
TEST_F(TreeInsertionTest, AChangedAttributeMarksTheStyleAndReachesItsElementsReaction) {
  TreeFeeder document;
  document.Feed(u"<link rel=stylesheet href=a.css><style>p{}</style><body><script>s()</script>"
                u"<script>t()</script><div><p>x</p></div>",
                false);
  MarkupNode* root = document.Root();
  MarkupNode* link = First(root, HTML_ELEMENT_LINK);
  MarkupNode* style = First(root, HTML_ELEMENT_STYLE);
  MarkupNode* ran = First(root, HTML_ELEMENT_SCRIPT);
  // The script that follows the handled one as its sibling. It has no state set and may still run.
  MarkupNode* fresh = ran->NextSiblingNode();
  MarkupNode* div = First(root, HTML_ELEMENT_DIV);
  // Stands in for a script that has been run, since the log double only writes a line and leaves
  // no state on the element.
  ASSERT_GE(ran->SetAttribute(ATTR_PRIVATE_SCRIPT_STATE, ATTR_NUMBER, SCRIPT_STATE_HANDLED, false, ATTR_GROUP_MARKUP,
                              true, false, false, false, false),
            0);
  // Href and rel on a link drop it and bring it in again, while media on a link or style only asks
  // for a reflow. The same codes on a div give nothing, so both the element type and the attribute
  // decide.
  const struct {
    MarkupNode* element;
    int32_t code;
    const char* reactions;
  } rows[] = {
      {fresh, HTML_ATTRIBUTE_SRC, "run <script>\n"},
      // A script that was handled does not run again.
      {ran, HTML_ATTRIBUTE_SRC, ""},
      {link, HTML_ATTRIBUTE_HREF, "link gone <link>\nlink <link>\n"},
      {link, HTML_ATTRIBUTE_REL, "link gone <link>\nlink <link>\n"},
      {div, HTML_ATTRIBUTE_REL, ""},
      {link, HTML_ATTRIBUTE_MEDIA, "reflow\n"},
      {style, HTML_ATTRIBUTE_MEDIA, "reflow\n"},
      {style, HTML_ATTRIBUTE_TITLE, ""},
      {div, HTML_ATTRIBUTE_MEDIA, ""},
  };
  for (const auto& row : rows) {
    reactions_.lines.clear();
    // Only the notice is given; no attribute is written, so the elements still have their parsed
    // values.
    EXPECT_EQ(row.element->OnAttributeChanged(Context(&document), row.code, 0, false), STATUS_OK);
    EXPECT_EQ(reactions_.Text(), row.reactions) << NodeName(row.element) << " " << row.code;
  }

  // The element and its subtree have their style computed again, the
  // ancestors learn that something below is stale.
  for (TreeNode* walk = root; walk; walk = walk->Next())
    static_cast<MarkupNode*>(walk)->SetState(MarkupNode::STATE_STYLE_STALE, false);
  MarkupNode* p = div->FirstChildNode();
  // Set so that the test can see it dropped: a stale node must not go on counting as computed.
  p->SetState(MarkupNode::STATE_STYLE_COMPUTED, true);
  EXPECT_EQ(div->OnAttributeChanged(Context(&document), HTML_ATTRIBUTE_CLASS, 0, false), STATUS_OK);
  EXPECT_TRUE(p->HasState(MarkupNode::STATE_STYLE_STALE));
  EXPECT_FALSE(p->HasState(MarkupNode::STATE_STYLE_COMPUTED));
  EXPECT_TRUE(div->ParentNode()->HasState(MarkupNode::STATE_STYLE_STALE));
  // The second script is a sibling of the div, neither above nor below it, and must stay unmarked.
  EXPECT_FALSE(fresh->HasState(MarkupNode::STATE_STYLE_STALE));

  // Outside the document only the marks apply.
  fresh->DetachFromParent(DocumentContext{nullptr, &document.State()}, nullptr);
  reactions_.lines.clear();
  // The same script and attribute gave "run <script>" in the first row; being out of the document
  // is the only thing that silences it.
  EXPECT_EQ(fresh->OnAttributeChanged(Context(&document), HTML_ATTRIBUTE_SRC, 0, false), STATUS_OK);
  EXPECT_EQ(reactions_.Text(), "");
  MarkupNode::DeleteSubtree(fresh);

  reactions_.failure = STATUS_NO_MEMORY;
  // The failure comes from bringing the link in again; taking it out is a void reaction and has no
  // result.
  EXPECT_EQ(link->OnAttributeChanged(Context(&document), HTML_ATTRIBUTE_HREF, 0, false), STATUS_NO_MEMORY);
  reactions_.failure = STATUS_OK;
}

TEST_F(TreeInsertionTest, OutOfMemoryInTheReactionsLeavesTheTreeChangeMade) {
  // Nine radio inputs make the collected list grow.
  std::string markup = "<form>";
  for (int i = 0; i < 9; ++i) markup += "<input type=radio name=r><script>s()</script>";
  markup += "</form>";
  // Log lines would allocate memory themselves, and the injected failure could hit the log instead
  // of the insertion.
  reactions_.count_only = true;
  uint64_t run = 0;
  uint64_t failures = SweepAllocationFailures([&] {
    // The documents are made with no failure injected; then the nth
    // allocation of the insertion fails.
    const uint64_t nth = ++run;
    CoreAllocator::FailNthAllocation(0);
    TreeFeeder document;
    document.Feed(u"<p>x</p>", false);
    TreeFeeder source;
    source.Feed(Wide(markup), false);
    MarkupNode* body = document.State().BodyElement();
    MarkupNode* form = First(source.Root(), HTML_ELEMENT_FORM);
    // Done before the failure is armed, so the insertion is the only tree change that can run out
    // of memory.
    form->DetachFromParent(DocumentContext{nullptr, &source.State()}, nullptr);
    reactions_.count = 0;
    CoreAllocator::FailNthAllocation(nth);
    Status status = MarkupNode::InsertScriptNode(body, Context(&document), form, nullptr);
    // Holds for both outcomes: the form is linked even when a reaction fails, and the document
    // then frees it.
    EXPECT_EQ(form->ParentNode(), body);
    // The total is 19. The heading of the radio rebuild does not count, and no reflow is expected.
    if (status == STATUS_OK) {
      // Nine scripts, the radio rebuild with its nine inputs, the parent.
      EXPECT_EQ(reactions_.count, 9 + 9 + 1);
    } else {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
    }
  });
  EXPECT_GT(failures, 0u);
  ExpectAllReturned();
}

// A meta element a script changes says again what it says; one outside
// the document says nothing.
TEST_F(TreeInsertionTest, AChangedMetaIsHandledAgainInTheDocument) {
  TreeFeeder document;
  document.Feed(u"<meta name=description content=first><body>", false);
  MarkupNode* meta = First(document.Root(), HTML_ELEMENT_META);
  ASSERT_NE(meta, nullptr);
  auto description = [&] {
    const uni_char* text = document.State().Description();
    return std::u16string(text ? text : u"<none>");
  };
  // The rows build on one another. Under the name keywords the new content "third" leaves the
  // description at "second"; the last row names it DESCRIPTION, which matches despite its case and
  // brings in the content already there.
  const struct {
    int32_t code;
    const char16_t* value;
    const char16_t* description;
  } rows[] = {
      {HTML_ATTRIBUTE_CONTENT, u"second", u"second"},
      {HTML_ATTRIBUTE_NAME, u"keywords", u"second"},
      {HTML_ATTRIBUTE_CONTENT, u"third", u"second"},
      {HTML_ATTRIBUTE_NAME, u"DESCRIPTION", u"third"},
  };
  for (const auto& row : rows) {
    ASSERT_EQ(meta->SetAttributeTextFromScript(Context(&document), row.code, nullptr, 0, row.value),
              STATUS_OK);
    EXPECT_EQ(description(), row.description) << row.code;
  }
  meta->DetachFromParent(DocumentContext{nullptr, &document.State()}, nullptr);
  ASSERT_EQ(meta->SetAttributeTextFromScript(Context(&document), HTML_ATTRIBUTE_CONTENT, nullptr, 0,
                                             u"outside"),
            STATUS_OK);
  // Setting the attribute succeeds on the loose element, but the document keeps the last
  // description it was given inside the tree.
  EXPECT_EQ(description(), u"third");
  MarkupNode::DeleteSubtree(meta);
}

class LinkCharsetTest : public doctree_test::DoctreeUrlFixture {};

// A link's new charset goes on its URL when the document may lend it, and
// the page is laid out again; a removed one comes off without asking.
TEST_F(LinkCharsetTest, ALinksNewCharsetReachesItsUrlWhenTheOriginCheckAllows) {
  TreeFeeder document;
  UrlHandle base;
  ASSERT_EQ(urls_.Facade()->GetUrl(&base, u"http://example.com/dir/page.html"), STATUS_OK);
  // Set before the parse, so the relative href of the link has something to resolve against.
  document.State().SetBaseUrl(base);
  // This is the left side of the recorded checks: a request for gbk is noted as "iso-8859-1>gbk".
  ASSERT_EQ(document.State().SetCharacterSet("iso-8859-1"), STATUS_OK);
  doctree_test::RecordingEnvironment environment;
  document.State().SetEnvironment(&environment);
  document.Feed(u"<link id=l rel=stylesheet href=a.css><link id=n rel=stylesheet><body>", false);
  MarkupNode* link = nullptr;
  MarkupNode* bare = nullptr;
  // Both links have the same type, so they are told apart by id.
  for (TreeNode* walk = document.Root(); walk; walk = walk->Next()) {
    auto* node = static_cast<MarkupNode*>(walk);
    const uni_char* id = node->IsElement() ? node->GetIdValue() : nullptr;
    if (id && std::u16string(id) == u"l") link = node;
    if (id && std::u16string(id) == u"n") bare = node;
  }
  ASSERT_NE(link, nullptr);
  ASSERT_NE(bare, nullptr);
  PageDouble page;
  doctree_test::ScriptEnvironmentDouble script;
  ReactionLog reactions;
  const DocumentContext context{&page, &document.State(), &script, &reactions};
  // Reads the charset from the URL that the first link's href names now, whichever element a row
  // changes. A URL without a charset gives an empty string.
  auto url_charset = [&] {
    const UrlHandle* url =
        link->GetResolvedUrlAttribute(HTML_ATTRIBUTE_HREF, 0, false, &document.State());
    EXPECT_NE(url, nullptr);
    ByteString text;
    if (url) {
      EXPECT_EQ(url->CopyStringAttribute(URL_STR_LOAD_CHARSET, &text), STATUS_OK);
    }
    return std::string(text.CStr() ? text.CStr() : "");
  };
  // The name has 2 + 70 = 72 characters and the expected one 2 + 62 = 64, so a charset is cut to
  // 64 characters. The string must outlive the table, which only keeps a pointer to it.
  const std::u16string long_name = u"x-" + std::u16string(70, u'a');
  const char16_t* kLong = long_name.c_str();
  const std::string long_cut = "x-" + std::string(62, 'a');
  const char* kLongCut = long_cut.c_str();
  // Order matters, since a row starts with the charset the one before it left on the URL: the
  // second refusal keeps shift_jis from the row above. A name with a non-ASCII letter clears the
  // charset without a check. The empty one finds nothing to clear and so gives no reflow, and a
  // link without href has no URL to ask about.
  const struct {
    const char* name;
    MarkupNode* element;
    const char16_t* charset;  // null: removed
    bool allowed;
    const char* kept;
    const char* reactions;
    std::vector<std::string> checks;
  } rows[] = {
      {"refused", link, u"gbk", false, "", "", {"iso-8859-1>gbk"}},
      {"allowed", link, u"koi8-r", true, "koi8-r", "reflow\n", {"iso-8859-1>koi8-r"}},
      {"another", link, u"shift_jis", true, "shift_jis", "reflow\n", {"iso-8859-1>shift_jis"}},
      {"refused keeps what the URL had", link, u"gbk", false, "shift_jis", "", {"iso-8859-1>gbk"}},
      {"allowed again", link, u"koi8-r", true, "koi8-r", "reflow\n", {"iso-8859-1>koi8-r"}},
      {"no charset name", link, u"k\u00f6i8", true, "", "reflow\n", {}},
      {"over-long is cut",
       link,
       kLong,
       true,
       kLongCut,
       "reflow\n",
       {std::string("iso-8859-1>") + kLongCut}},
      {"removed", link, nullptr, false, "", "reflow\n", {}},
      {"empty on a URL without one", link, u"", true, "", "", {}},
      {"no href", bare, u"koi8-r", true, "", "", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    reactions.lines.clear();
    environment.charset_checks.clear();
    environment.allow_charset = row.allowed;
    // A null charset takes the removal path. Its row has allowed set to false and still clears the
    // URL, because removing asks for no check.
    const Status status = row.charset
                              ? row.element->SetAttributeTextFromScript(
                                    context, HTML_ATTRIBUTE_CHARSET, nullptr, 0, row.charset)
                              : row.element->SetAttributeFromScript(context, HTML_ATTRIBUTE_CHARSET,
                                                                    nullptr, 0, false);
    ASSERT_EQ(status, STATUS_OK);
    EXPECT_EQ(url_charset(), row.kept);
    EXPECT_EQ(reactions.Text(), row.reactions);
    EXPECT_EQ(environment.charset_checks, row.checks);
  }

  // A new href takes the link's charset to the URL it names now.
  environment.allow_charset = true;
  // The rows left the link without a charset, so one is set again before the href changes.
  ASSERT_EQ(
      link->SetAttributeTextFromScript(context, HTML_ATTRIBUTE_CHARSET, nullptr, 0, u"koi8-r"),
      STATUS_OK);
  // Drops the check made by the line above, so the one expected below can only come from the new
  // href.
  environment.charset_checks.clear();
  ASSERT_EQ(link->SetAttributeTextFromScript(context, HTML_ATTRIBUTE_HREF, nullptr, 0, u"b.css"),
            STATUS_OK);
  EXPECT_EQ(url_charset(), "koi8-r");
  EXPECT_EQ(environment.charset_checks, std::vector<std::string>{"iso-8859-1>koi8-r"});
  // The environment was declared after the document and is destroyed first, so the state must let
  // go of it before the test returns.
  document.State().SetEnvironment(nullptr);
}

}  // namespace
}  // namespace tree_builder_test
