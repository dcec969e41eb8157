// The tree builder's depth limit, its layout and document answers, content
// modes, script suspension, dirty marking, insertion and removal, memory
// failures, and agreement with a peer reader on well-formed documents.
#include <cstdio>
#include <random>

#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/tree_builder_doubles.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "core/xml/xml_ns_registry.h"

namespace tree_builder_test {
namespace {

class TreeBuilderTest : public doctree_test::DoctreeFixture {};

// Next() walks the whole tree from the root, so each node's depth is looked at, text included. A
// null root gives 0.
int32_t MaxDepth(const MarkupNode* root) {
  int32_t depth = 0;
  for (const TreeNode* walk = root; walk; walk = walk->Next()) depth = std::max(depth, walk->Depth());
  return depth;
}

// The nodes come in document order, so in a result entry k is the (k + 1)th element of that type
// to open. The tests index it on that basis.
std::vector<MarkupNode*> ElementsOfType(MarkupNode* root, int32_t type) {
  std::vector<MarkupNode*> found;
  for (TreeNode* walk = root; walk; walk = walk->Next()) {
    MarkupNode* node = static_cast<MarkupNode*>(walk);
    if (node->Type() == type) found.push_back(node);
  }
  return found;
}

TEST_F(TreeBuilderTest, DeepNestingIsFlattenedAndNothingIsLost) {
  // html is at depth 1 and body at 2, so div k (from 1) is at depth k + 2.
  std::string markup;
  for (int i = 0; i < 260; ++i) markup += "<div>";
  markup += "x";
  for (const bool in_chunks : {false, true}) {
    TreeFeeder feeder;
    const std::u16string text = Wide(markup);
    if (in_chunks) {
      // Seven units a chunk against five in "<div>" cuts many tags in the middle. The last
      // argument turns false only for the final chunk.
      for (size_t at = 0; at < text.size(); at += 7) feeder.Feed(text.substr(at, 7), at + 7 < text.size());
    } else {
      feeder.Feed(text, false);
    }
    ASSERT_TRUE(feeder.Finished());
    std::vector<MarkupNode*> divs = ElementsOfType(feeder.Root(), HTML_ELEMENT_DIV);
    ASSERT_EQ(divs.size(), 260u);
    // By the rule above, the 249th div is at depth 251 and stays empty, although the 250th was
    // written inside it.
    EXPECT_EQ(divs[248]->FirstChild(), nullptr);
    // The 250th div goes under the 122nd instead, as the next sibling of the 123rd, which puts it
    // back at depth 125. The remaining divs nest from there, the 260th at depth 135, and the text
    // "x" ends up in the last one just as it was written.
    EXPECT_EQ(divs[249]->ParentNode(), divs[121]);
    EXPECT_EQ(divs[249]->PrevSiblingNode(), divs[122]);
    EXPECT_EQ(NodeText(divs[259]->FirstChildNode()), "x");
    EXPECT_LE(MaxDepth(feeder.Root()), 252);
  }
  ExpectAllReturned();
}

TEST_F(TreeBuilderTest, LayoutRefusalsStopsAndFailuresReachTheParse) {
  // Each entry of answers is an element, the parent it applies to and the answer to give, with 0
  // for any parent.
  LayoutDouble layout;
  FeedOptions options;
  options.layout = &layout;
  {
    // A span layout refuses inside a p is built after the p instead.
    layout.answers = {{HTML_ELEMENT_SPAN, HTML_ELEMENT_P, INSERT_REFUSED_HERE}};
    // Refusing the span ends the p, and the span is made in the body. The "c" after it therefore
    // also lands in the body and not back in the p.
    EXPECT_EQ(DumpOf("<p>a<span>b</span>c", options),
              "<html> o1 c\n  <head> o1 c\n  <body> o1 c\n    <p>\n      \"a\"\n    <span> c\n      \"b\"\n    \"c\"\n");
    // Refused everywhere: dropped, its content kept.
    layout.answers = {{HTML_ELEMENT_SPAN, 0, INSERT_REFUSED_HERE}};
    // The "b" and "c" remain two text nodes, since the dropped span's end tag still came between
    // them.
    EXPECT_EQ(DumpOf("<p>a<span>b</span>c", options),
              "<html> o1 c\n  <head> o1 c\n  <body> o1 c\n    <p>\n      \"a\"\n    \"b\"\n    \"c\"\n");
    // A box that cannot be made now is made later: nothing changes.
    layout.answers = {{HTML_ELEMENT_SPAN, 0, INSERT_NOT_NOW}};
    EXPECT_EQ(DumpOf("<p>a<span>b</span>", options),
              "<html> o1 c\n  <head> o1 c\n  <body> o1 c\n    <p>\n      \"a\"\n      <span> c\n        \"b\"\n");
  }
  {
    layout.answers = {{HTML_ELEMENT_SPAN, 0, INSERT_STOP}};
    TreeFeeder feeder(options);
    const std::u16string text = u"<p>a<span>b</span>";
    const uni_char* start = text.data();
    const uni_char* position = start;
    // Called directly instead of through Feed, so that the position at the stop can be read.
    EXPECT_EQ(feeder.Root()->LoadMarkup(&feeder.State(), &position, start + text.size(), false, 0, nullptr,
                                        &feeder.Chain(), &layout),
              INSERT_STOP);
    // Ten units are "<p>a" and "<span>": the tag that caused the stop has been read and is not
    // offered again.
    EXPECT_EQ(position - start, 10);
  }
  {
    // A stop by an element implied for a token leaves the token to be read
    // again on resuming: the tree is the one made without the stop (the
    // head that stopped it left open), the text whole or split anywhere.
    layout.answers = {{HTML_ELEMENT_HEAD, 0, INSERT_STOP}};
    // None of these has a head tag, so the head that causes the stop is always one the builder
    // adds by itself.
    for (const char* markup : {"abc<def", "<p id=a>x</p>", "<div><div>a<b"}) {
      std::string plain = DumpOf(markup);
      // In the dump " c" marks a closed element. The 11 characters of the head's entry are
      // replaced by the same entry without that mark.
      plain.replace(plain.find("<head> o1 c"), 11, "<head> o1");
      const std::u16string text = Wide(markup);
      // The cuts at 0 and at the full size feed an empty chunk, so a stop is also tried with no
      // data beside it.
      for (size_t cut = 0; cut <= text.size(); ++cut) {
        TreeFeeder feeder(options);
        feeder.FeedChunks({text.substr(0, cut), text.substr(cut)});
        feeder.ResumeStopped();
        EXPECT_TRUE(feeder.Finished()) << markup << " cut at " << cut;
        EXPECT_EQ(Dump(feeder.Root()), plain) << markup << " cut at " << cut;
      }
    }
  }
  {
    layout.answers = {{HTML_ELEMENT_SPAN, 0, STATUS_NO_MEMORY.Value()}};
    TreeFeeder feeder(options);
    // The layout's memory failure comes back as the result of the parse, and it is recorded in the
    // state as well, together with a changed structure.
    EXPECT_EQ(feeder.Feed(u"<p>a<span>b</span>c", false), STATUS_NO_MEMORY.Value());
    EXPECT_TRUE(feeder.State().OutOfMemory());
    EXPECT_TRUE(feeder.State().StructureChange());
  }
  // Shows that the layout was really asked for styles, without which the cases above could pass
  // for the wrong reason.
  EXPECT_GT(layout.styles, 0);
  ExpectAllReturned();
}

TEST_F(TreeBuilderTest, LayingOutANodeAnswersWhatTheBoxSays) {
  MarkupDocState state;
  MarkupNode* root = MarkupNode::Create();
  MarkupNode* parent = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
  MarkupNode* node = Element(HTML_ELEMENT_SPAN, XML_NS_INDEX_HTML);
  MarkupNode* after = Element(HTML_ELEMENT_B, XML_NS_INDEX_HTML);
  parent->AppendTo(root);
  node->AppendTo(parent);
  after->AppendTo(parent);
  CascadeNode chain;
  // The chain starts at the parent. The call puts the node's own entry after it, which is what
  // chain.Next() reads below.
  chain.SetElement(parent);
  // With no layout there is nothing to ask, and the answer is 0.
  EXPECT_EQ(node->LayOutInsertedNode(&state, &chain, nullptr, true, true, false, true), 0);
  LayoutDouble layout;
  // Each answer of the box has to come back unchanged, and the chain has to reach the node
  // whichever it was. The memory failure comes last because it leaves a mark in the state that
  // would hide the answers after it.
  for (int32_t answer : {INSERT_STOP, INSERT_NOT_NOW, INSERT_REFUSED_HERE, STATUS_NO_MEMORY.Value()}) {
    layout.answers = {{HTML_ELEMENT_SPAN, 0, answer}};
    EXPECT_EQ(node->LayOutInsertedNode(&state, &chain, &layout, true, false, false, true), answer);
    EXPECT_EQ(chain.Next()->Element(), node);
  }
  // A box that could not be made leaves the structure changed: nothing more
  // is laid out until layout clears it.
  EXPECT_TRUE(state.StructureChange());
  layout.answers = {{HTML_ELEMENT_SPAN, 0, INSERT_REFUSED_HERE}};
  // The refusal set just above is not seen: with the structure marked as changed the answer is 0.
  EXPECT_EQ(node->LayOutInsertedNode(&state, &chain, &layout, true, false, false, true), 0);
  // Clears the mark, so that the next call asks the layout again.
  state.BeginStructureChange(false);
  // Refused with the move flag: the node and what follows it leave the
  // parent, in order.
  EXPECT_EQ(node->LayOutInsertedNode(&state, &chain, &layout, true, true, false, true), INSERT_REFUSED_HERE);
  // The parent is left empty, and node and after now follow it as its siblings, still in their
  // order.
  EXPECT_EQ(parent->FirstChild(), nullptr);
  EXPECT_EQ(parent->NextSibling(), node);
  EXPECT_EQ(node->NextSibling(), after);
  // Now the style fails rather than the box, and that too is reported as a lack of memory.
  layout.fail_style = true;
  EXPECT_EQ(node->LayOutInsertedNode(&state, &chain, &layout, true, false, false, true), STATUS_NO_MEMORY.Value());
  // The moved nodes are still under root, so this one call frees all of them.
  MarkupNode::DeleteSubtree(root);
  ExpectAllReturned();
}

TEST_F(TreeBuilderTest, ContentModesFollowPreferencesAndScripting) {
  struct Row {
    // Only the preferences listed are switched on in the host. They decide whether the content of
    // an element is parsed, kept as one raw text or dropped: noframes keeps "<p>a</p>" as text
    // with frames on and gets a real p without. Canvas needs both its preference and scripting to
    // drop its content. In the applet row the script element remains but its text does not, and
    // the last row's image leaves no node.
    std::vector<int32_t> preferences;
    bool scripting;
    const char* markup;
    const char* dump;
  } rows[] = {
      {{DISPLAY_FRAMES}, true, "<noframes><p>a</p></noframes>",
       "<html> o1 c\n  <noframes> c\n    \"<p>a</p>\"\n"},
      {{}, true, "<body><noframes><p>a</p></noframes>",
       "<html> o1 c\n  <head> o1 c\n  <body>\n    <noframes> c\n      <p> c\n        \"a\"\n"},
      {{DISPLAY_IFRAMES}, true, "<iframe><b>a</b></iframe>",
       "<html> o1 c\n  <head> o1 c\n  <body> o1 c\n    <iframe> c\n      \"<b>a</b>\"\n"},
      {{DISPLAY_ENABLE_CANVAS}, true, "<canvas><b>a</b></canvas>x",
       "<html> o1 c\n  <head> o1 c\n  <body> o1 c\n    <canvas> c\n    \"x\"\n"},
      {{DISPLAY_ENABLE_CANVAS}, false, "<canvas><b>a</b></canvas>",
       "<html> o1 c\n  <head> o1 c\n  <body> o1 c\n    <canvas> c\n      <b> c\n        \"a\"\n"},
      {{DISPLAY_PLUGINS}, true, "<noembed><script>a</script></noembed>",
       "<html> o1 c\n  <head> o1 c\n  <body> o1 c\n    <noembed> c\n      \"<script>a</script>\"\n"},
      {{}, true, "<applet><script>a</script>b</applet>",
       "<html> o1 c\n  <head> o1 c\n  <body> o1 c\n    <applet> c\n      <script> c\n      \"b\"\n"},
      {{}, true, "<img src=refused><p>a", "<html> o1 c\n  <head> o1 c\n  <body> o1 c\n    <p>\n      \"a\"\n"},
  };
  for (const Row& row : rows) {
    // A new host for each row, so a preference set for one row is not still on in the next.
    HostDouble host;
    for (int32_t preference : row.preferences) host.preferences[preference] = true;
    FeedOptions options;
    options.host = &host;
    options.scripting = row.scripting;
    EXPECT_EQ(DumpOf(row.markup, options), row.dump) << row.markup;
  }
  ExpectAllReturned();
}

TEST_F(TreeBuilderTest, ABlockingScriptSuspendsTheParseWhichResumesAfterIt) {
  // Resumed from the root, which climbs down the chain, or on the element
  // that held the script, at its depth.
  for (const bool from_root : {true, false}) {
    HostDouble host;
    host.block_scripts = true;
    FeedOptions options;
    options.host = &host;
    TreeFeeder feeder(options);
    const std::u16string text = u"<p>a<script>run()</script>b<style>s</style>";
    const uni_char* start = text.data();
    // The same position goes into both calls. The first leaves it where the parse was suspended,
    // and the second reads on from there.
    const uni_char* position = start;
    EXPECT_EQ(feeder.Root()->LoadMarkup(&feeder.State(), &position, start + text.size(), false, 0, nullptr,
                                        &feeder.Chain(), nullptr),
              LOAD_SUSPENDED);
    ASSERT_EQ(host.ran.size(), 1u);
    MarkupNode* script = host.ran[0];
    // The script element is complete and closed before it runs; only what follows it has to wait.
    EXPECT_TRUE(script->IsClosed());
    CascadeNode* point = feeder.State().CurrentCascadeNode();
    // The point to go on from is the script's parent, the p, and not the script.
    ASSERT_EQ(point->Element(), script->ParentNode());
    host.block_scripts = false;
    // One flag makes the host block on scripts and the other says it is blocked now. Both are
    // cleared so that the resumed parse can reach the end.
    host.blocked = false;
    // The p is at depth 3, under html and body. Resuming from the root passes depth 0, the root's
    // chain and the p as the element to climb down to; resuming on the p passes depth 2 and the
    // p's own chain entry.
    MarkupNode* held = point->Element();
    const int32_t resumed =
        from_root ? feeder.Root()->LoadMarkup(&feeder.State(), &position, start + text.size(), false, 0, held,
                                              &feeder.Chain(), nullptr)
                  : held->LoadMarkup(&feeder.State(), &position, start + text.size(), false,
                                     held->Depth() - 1, held, point, nullptr);
    EXPECT_EQ(resumed, LOAD_ELEMENT_ENDED);
    EXPECT_EQ(position, start + text.size());
    // The style element comes after the script, so its one report was made by the resumed call.
    EXPECT_EQ(host.styles, 1);
    // "b" follows the script inside the same p, as if there had been no break.
    EXPECT_EQ(Dump(feeder.Root()),
              "<html> o1 c\n  <head> o1 c\n  <body> o1 c\n    <p>\n      \"a\"\n      <script> c\n        \"run()\"\n"
              "      \"b\"\n      <style> c\n        \"s\"\n");
  }
  ExpectAllReturned();
}

TEST_F(TreeBuilderTest, StyleTextWaitsForItsEndTagWhileAtMost2000CharactersWait) {
  struct Row {
    std::string content;
    // Chunks fed before the first text is taken.
    size_t waits;
  } rows[] = {
      {std::string(5000, 'a'), 4},
      {[] {
         std::string text;
         while (text.size() < 5000) text += "p{}<b ";
         return text;
       }(),
       4},
      // The end tag inside a comment does not count, nor does text taken
      // into a comment still open.
      {"<!-- </style> " + std::string(3000, 'a') + " -->" + std::string(1000, 'b'), 6},
  };
  for (const Row& row : rows) {
    TreeFeeder feeder;
    const std::u16string text = Wide("<style>" + row.content + "</style>x");
    // The first 7 units are just "<style>", so the element exists and can be looked at before any
    // of its text arrives.
    feeder.Feed(text.substr(0, 7), true);
    MarkupNode* style = ElementsOfType(feeder.Root(), HTML_ELEMENT_STYLE).at(0);
    size_t fed = 7;
    for (size_t chunk = 1; fed < text.size(); ++chunk) {
      const std::u16string piece = text.substr(fed, 500);
      fed += piece.size();
      feeder.Feed(piece, fed < text.size());
      // Counts what has reached the tree so far; an element without a child has been given
      // nothing.
      const size_t taken = style->FirstChild() ? NodeText(style->FirstChildNode()).size() : 0;
      if (chunk <= row.waits) {
        // In the comment row the "-->" ends at character 3018, so the comment is still open after
        // the sixth chunk, with 3000 fed. The seventh closes it, and only then may text be taken.
        EXPECT_EQ(taken, 0u) << row.content.substr(0, 20) << " chunk " << chunk;
      } else if (fed < 7 + row.content.size()) {
        EXPECT_GT(taken, 0u) << row.content.substr(0, 20) << " chunk " << chunk;
        // Once text flows, at most the 2000 characters that may wait and one more chunk are held
        // back. The check ends with the content, because later chunks bring the end tag.
        EXPECT_LE(feeder.Pending().size(), 2000u + 500u);
      }
    }
    ASSERT_TRUE(feeder.Finished());
    // The text was taken in several pieces but has to read as one, with nothing lost where they
    // join.
    EXPECT_EQ(NodeText(style->FirstChildNode()), row.content);
    EXPECT_EQ(NodeText(static_cast<MarkupNode*>(feeder.State().BodyElement()->FirstChild())), "x");
  }
  ExpectAllReturned();
}

TEST_F(TreeBuilderTest, ASecondHtmlOrBodyTagAddsTheAttributesTheElementLacks) {
  HostDouble host;
  FeedOptions options;
  options.host = &host;
  // The id from the first tag stays "a"; only class, which the body did not have, is taken from
  // the second tag.
  EXPECT_EQ(DumpOf("<body id=a>x<body id=b class=c>", options),
            "<html> o1 c\n  <head> o1 c\n  <body> id=\"a\" class=\"c\"\n    \"x\"\n");
  // The host hears of the attribute that was added and not of the id that was passed over.
  EXPECT_EQ(host.added, std::vector<int32_t>{HTML_ATTRIBUTE_CLASS});
  EXPECT_EQ(host.root_reflows, 1);
  ExpectAllReturned();
}

TEST_F(TreeBuilderTest, ScriptOutputReplacesABodyInsertedWhileEventsWereDeferred) {
  {
    HostDouble host;
    FeedOptions options;
    options.host = &host;
    TreeFeeder feeder(options);
    feeder.Feed(u"<body id=a>x", true);
    MarkupNode* old_body = feeder.State().BodyElement();
    ASSERT_NE(old_body, nullptr);
    // Without script output a second body tag only adds attributes.
    feeder.Feed(u"<body class=c>", true);
    EXPECT_EQ(feeder.State().BodyElement(), old_body);
    EXPECT_FALSE(feeder.State().DocumentRewritten());
    // The body is replaced only now that its origin is the deferred events and the host reports
    // script output. The tag before this, with neither set, left the same body in place.
    old_body->SetOrigin(NODE_ORIGIN_DEFERRED_EVENTS);
    host.script_output = true;
    feeder.Feed(u"<body id=b>y", false);
    EXPECT_TRUE(feeder.State().DocumentRewritten());
    MarkupNode* new_body = feeder.State().BodyElement();
    ASSERT_NE(new_body, nullptr);
    EXPECT_NE(new_body, old_body);
    // The new body starts with "y", so the old "x" was not carried over.
    EXPECT_EQ(NodeText(new_body->FirstChildNode()), "y");
  }
  ExpectAllReturned();
}

TEST_F(TreeBuilderTest, MarkingReachesTheAncestorsOnceAndLeavesSvgToItsRoot) {
  PageDouble page;
  // The tree is root, then div, holding a and b, with inner inside a.
  MarkupNode* root = MarkupNode::Create();
  MarkupNode* div = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
  MarkupNode* a = Element(HTML_ELEMENT_P, XML_NS_INDEX_HTML);
  MarkupNode* inner = Element(HTML_ELEMENT_B, XML_NS_INDEX_HTML);
  MarkupNode* b = Element(HTML_ELEMENT_P, XML_NS_INDEX_HTML);
  div->AppendTo(root);
  a->AppendTo(div);
  inner->AppendTo(a);
  b->AppendTo(div);
  // Marking clears this flag, so it has to be set first for the checks to show anything. It also
  // tells the marked node from its child, which keeps it.
  for (MarkupNode* node : {a, inner, b}) node->SetState(MarkupNode::STATE_STYLE_COMPUTED, true);

  // The count 0 and the false flag limit the marking to a itself. Its style is dropped, while the
  // ancestors are only marked stale.
  a->MarkPropsDirty(&page, 0, false);
  EXPECT_FALSE(a->HasState(MarkupNode::STATE_STYLE_COMPUTED));
  EXPECT_FALSE(a->HasState(MarkupNode::STATE_STYLE_STALE));
  EXPECT_TRUE(inner->HasState(MarkupNode::STATE_STYLE_COMPUTED));
  EXPECT_TRUE(div->HasState(MarkupNode::STATE_STYLE_STALE) && root->HasState(MarkupNode::STATE_STYLE_STALE));
  // The ancestors already carry the mark, so the page is not told again and the count stays at 1.
  a->MarkPropsDirty(&page, 0, false);
  EXPECT_EQ(page.reflows, 1);
  // The count 1 takes in one following sibling, b, and the flag takes in the children, here inner.
  a->MarkPropsDirty(&page, 1, true);
  EXPECT_TRUE(inner->HasState(MarkupNode::STATE_STYLE_STALE));
  EXPECT_TRUE(b->HasState(MarkupNode::STATE_STYLE_STALE));

  // The node that changed is marked as the origin, and the mark climbs to the root, which notes
  // that the page was told.
  inner->MarkBoxDirty(&page, true, true);
  EXPECT_TRUE(inner->HasState(MarkupNode::STATE_CHANGE_ORIGIN));
  EXPECT_TRUE(root->HasState(MarkupNode::STATE_BOX_DIRTY | MarkupNode::STATE_BOX_TOLD));
  EXPECT_EQ(page.full_layouts, 1);
  // With the root already marked as told, a second change asks for no further layout.
  inner->MarkBoxDirty(&page, true, false);
  EXPECT_EQ(page.full_layouts, 1);

  // Structure marks go sideways, to as many following siblings as the count says, but not up to
  // the parent.
  a->MarkStructureDirty(&page, 1);
  EXPECT_TRUE(a->HasState(MarkupNode::STATE_STRUCTURE_DIRTY));
  EXPECT_TRUE(b->HasState(MarkupNode::STATE_STRUCTURE_DIRTY));
  EXPECT_FALSE(div->HasState(MarkupNode::STATE_STRUCTURE_DIRTY));

  MarkupNode* svg = Element(SVG_ELEMENT_SVG, XML_NS_INDEX_SVG);
  MarkupNode* shape = Element(SVG_ELEMENT_SVG + 1, XML_NS_INDEX_SVG);
  svg->AppendTo(b);
  shape->AppendTo(svg);
  // The shape sits inside an svg element and is expected to carry none of these marks itself.
  shape->MarkBoxDirty(&page, true, true);
  shape->MarkStructureDirty(&page, 0);
  EXPECT_EQ(shape->StateWord() & (MarkupNode::STATE_BOX_DIRTY | MarkupNode::STATE_STRUCTURE_DIRTY |
                                  MarkupNode::STATE_CHANGE_ORIGIN),
            0u);
  // Without a page view box and structure marking do nothing.
  MarkupNode* alone = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
  alone->MarkBoxDirty(nullptr, true, true);
  alone->MarkStructureDirty(nullptr, 0);
  EXPECT_EQ(alone->StateWord(), 0u);

  inner->NoteSelectorDependencies(0x20 | 0x80 | 0x1000);
  EXPECT_TRUE(inner->HasState(MarkupNode::STATE_FIRST_LETTER_RULE | MarkupNode::STATE_BEFORE_RULE));
  EXPECT_TRUE(inner->HasState(MarkupNode::STATE_DYNAMIC_PSEUDO_DEPENDENT));
  // Clearing the same bits takes back the two rule flags, but the dynamic pseudo dependency stays
  // once it has been noted.
  inner->ClearSelectorDependencies(0x20 | 0x80 | 0x1000);
  EXPECT_FALSE(inner->HasState(MarkupNode::STATE_FIRST_LETTER_RULE | MarkupNode::STATE_BEFORE_RULE));
  EXPECT_TRUE(inner->HasState(MarkupNode::STATE_DYNAMIC_PSEUDO_DEPENDENT));
  MarkupNode::DeleteSubtree(root);
  // This node was never attached to root, so it is deleted separately.
  MarkupNode::DeleteSubtree(alone);
  ExpectAllReturned();
}

TEST_F(TreeBuilderTest, RemovingAnEndTagNodeMovesItBeforeTheSubtree) {
  PageDouble page;
  {
  TreeFeeder feeder(FeedOptions{false, true, nullptr, nullptr, nullptr, &page});
  // The </b> comes while i is still open, so the end of b is not the end of a nested element. It
  // is recorded on the last node before it, the text "4", which lies inside i.
  feeder.Feed(u"<b>1<i>2<u>3</u>4</b>5", false);
  std::vector<MarkupNode*> bs = ElementsOfType(feeder.Root(), HTML_ELEMENT_B);
  std::vector<MarkupNode*> is = ElementsOfType(feeder.Root(), HTML_ELEMENT_I);
  ASSERT_EQ(bs.size(), 1u);
  MarkupNode* four = bs[0]->GetEndTagNode(false);
  ASSERT_NE(four, nullptr);
  EXPECT_EQ(NodeText(four), "4");
  EXPECT_TRUE(four->CarriesEndTag());
  // "4" goes: the b now ends after the u's "3".
  const DocumentContext context{&page, &feeder.State()};
  // Detaching passes the end tag on but does not free the node, so the caller deletes it.
  EXPECT_TRUE(four->DetachFromParent(context, nullptr));
  MarkupNode::DeleteSubtree(four);
  MarkupNode* three = bs[0]->GetEndTagNode(false);
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(NodeText(three), "3");
  // The mark can move to a node at another depth: "3" is inside u, while "4" was directly inside
  // i.
  EXPECT_EQ(three->ParentNode()->Type(), HTML_ELEMENT_U);
  EXPECT_TRUE(three->CarriesEndTag());
  // The whole i goes: the b ends after its own "1".
  MarkupNode* i = is[0];
  // With the page holding a wrapper for i, detaching answers false, where it answered true for
  // "4".
  page.wrapped = i;
  EXPECT_FALSE(i->DetachFromParent(context, nullptr));
  MarkupNode::DeleteSubtree(i);
  // The i took with it all that came after "1", so the first child of b is the only place left for
  // its end.
  EXPECT_EQ(bs[0]->GetEndTagNode(false), bs[0]->FirstChild());
  // Two removals, "4" and the i; the i's descendants are not reported one by one.
  EXPECT_EQ(page.removed, 2);

  // A body inserted under html while none is known becomes the body.
  MarkupNode* html = feeder.State().DocumentElement();
  MarkupNode* body = feeder.State().BodyElement();
  // Detaching the body also makes the state forget it. That is what lets the next call record it
  // again.
  EXPECT_TRUE(body->DetachFromParent(context, nullptr));
  EXPECT_EQ(feeder.State().BodyElement(), nullptr);
  // Appending through the context, unlike the plain AppendTo(parent), updates the state's body and
  // marks the structure dirty.
  ASSERT_EQ(body->AppendTo(context, html, true), STATUS_OK);
  EXPECT_EQ(feeder.State().BodyElement(), body);
  EXPECT_TRUE(body->HasState(MarkupNode::STATE_STRUCTURE_DIRTY));
  }
  ExpectAllReturned();
}

TEST_F(TreeBuilderTest, AnEndTagNodeIsATextGroupNotOneOfItsRecords) {
  {
    TreeFeeder feeder;
    // 40000 characters are more than one text run may hold, so the text becomes a group made of
    // several records.
    feeder.Feed(Wide("<b><i>" + std::string(40000, 'x') + "</b>y"), false);
    MarkupNode* b = ElementsOfType(feeder.Root(), HTML_ELEMENT_B).at(0);
    MarkupNode* end = b->GetEndTagNode(false);
    ASSERT_NE(end, nullptr);
    // Were the mark put on a record inside the group, a walk over the tree's nodes would not come
    // upon it.
    EXPECT_EQ(end->Type(), NODE_TYPE_TEXT_GROUP);
    EXPECT_TRUE(end->CarriesEndTag());
  }
  ExpectAllReturned();
}

TEST_F(TreeBuilderTest, TextJoinedToAnOpenReferenceKeepsWhatFollowsANul) {
  // A split parse appends a text run to one whose reference was cut; the
  // whole parse has the same text in one run.
  MarkupDocState state;
  // The text ends inside "&amp;", so the node is made with its reference still open.
  MarkupNode* node = MarkupNode::CreateTextNode(&state, u"x&am", 4, true, false, false);
  ASSERT_NE(node, nullptr);
  // The length is given because a plain literal would end at the NUL and lose the "y".
  const std::u16string rest(u"p;\0y", 4);
  ASSERT_EQ(node->SetText(&state, rest.data(), 4, true, false, false), STATUS_OK);
  // "&am" and "p;" join into one '&', and the NUL and the "y" after it are both kept. The dump
  // prints the NUL as \0000.
  EXPECT_EQ(NodeText(node), "x&\\0000y");
  MarkupNode::DeleteSubtree(node);
  ExpectAllReturned();
}

TEST_F(TreeBuilderTest, OutOfMemoryIsReportedAndLeavesAConsistentTree) {
  // Misnested inline tags, a table inside them and a select bring in many of the builder's ways of
  // adding and closing nodes.
  const std::u16string text =
      u"<!DOCTYPE html><title>t</title><p class=a>x<b>y<table><td>z</table><div>q</p>"
      u"<select><option>o</select><map>m</map>";
  LayoutDouble layout;
  for (CascadeLayoutHost* with : {static_cast<CascadeLayoutHost*>(nullptr), static_cast<CascadeLayoutHost*>(&layout)}) {
    // Two calls, the second offered the rest after what the first left;
    // the test's own containers are made before the sweep.
    const uint64_t runs = SweepAllocationFailures([&] {
      // State, root and chain are made inside the sweep, so each run starts from nothing and their
      // own allocations fail in turn as well.
      MarkupDocState state;
      MarkupNode* root = MarkupNode::Create();
      if (!root) return;
      CascadeNode chain;
      chain.SetElement(root);
      const uni_char* position = text.data();
      // The first 30 units end just before the '>' of "</title>", so the first call stops inside a
      // tag with data still to come.
      int32_t result = root->LoadMarkup(&state, &position, text.data() + 30, true, 0, nullptr, &chain, with);
      // Any other result, such as a memory failure, is final and goes straight to the checks
      // below.
      if (result == LOAD_NEED_DATA || result == LOAD_SUSPENDED) {
        CascadeNode* point = state.CurrentCascadeNode();
        // The second call takes up the element from the chain if there is one, and reads on from
        // the position the first call left.
        result = root->LoadMarkup(&state, &position, text.data() + text.size(), false, 0,
                                  point ? point->Element() : nullptr, &chain, with);
      }
      // A failed allocation may still let the parse reach its end. If it does not, the only result
      // allowed is the memory error, with the state marked to match.
      if (result != LOAD_ELEMENT_ENDED) {
        EXPECT_EQ(result, STATUS_NO_MEMORY.Value());
        EXPECT_TRUE(state.OutOfMemory());
      }
      // However far the parse came, each child has to point back to the parent that lists it; a
      // half-made insertion would show here.
      for (TreeNode* walk = root; walk; walk = walk->Next()) {
        for (TreeNode* child = walk->FirstChild(); child; child = child->NextSibling())
          EXPECT_EQ(child->Parent(), walk);
      }
      MarkupNode::DeleteSubtree(root);
    });
    // A low count would mean the sweep never got far into the parse.
    EXPECT_GT(runs, 20u);
  }
  ExpectAllReturned();
}

// Well-formed documents of head, body, tables with tbody, lists and inline
// markup, every element closed in order.
class WellFormedGenerator {
 public:
  // The standard fixes the sequence mt19937 gives for a seed, so a document that fails can be made
  // again from its seed.
  explicit WellFormedGenerator(uint32_t seed) : random_(seed) {}

  std::string Document() {
    std::string out = "<html><head><title>" + Words() + "</title></head><body>";
    Blocks(&out, 0);
    return out + "</body></html>";
  }

 private:
  // Gives 0 to n - 1, so n must be above 0. Each call advances the shared generator, and adding or
  // moving one changes all that follows in the document.
  int Pick(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }
  std::string Words() {
    // One entry holds a character reference, so that both readers have to decode it.
    static const char* const words[] = {"alpha", "beta", "x &amp; y", "gamma", "d"};
    std::string out = words[Pick(5)];
    for (int n = Pick(3); n > 0; --n) out += std::string(" ") + words[Pick(5)];
    return out;
  }
  void Inline(std::string* out, int depth) {
    for (int n = 1 + Pick(3); n > 0; --n) {
      // Past depth 3 only text is made, which ends the recursion.
      const int kind = depth > 3 ? 0 : Pick(5);
      if (kind == 0) {
        *out += Words() + " ";
        continue;
      }
      if (Pick(4) == 0) {
        // These elements have no content and no end tag, so nothing is nested in them.
        static const char* const voids[] = {"<br>", "<img src=\"i.png\" alt=\"i\">", "<input name=\"n\">", "<wbr>"};
        *out += voids[Pick(4)];
        continue;
      }
      // Index 0 is blank because kind 0 is the text handled above.
      static const char* const tags[] = {"", "b", "i", "span", "a href=\"/x?a=1&amp;b=2\""};
      *out += std::string("<") + tags[kind] + (Pick(3) == 0 ? " class=\"c" + std::to_string(Pick(9)) + "\"" : "") + ">";
      // A link passes 9 as the depth, so it holds only text: a link inside a link would not be
      // well-formed. The end tag is cut at the first space, so "a href=..." closes as "a".
      Inline(out, kind == 4 ? 9 : depth + 1);
      *out += std::string("</") + std::string(tags[kind]).substr(0, std::string(tags[kind]).find(' ')) + ">";
    }
  }
  void Blocks(std::string* out, int depth) {
    for (int n = 1 + Pick(3); n > 0; --n) {
      // White space between blocks stays text, as the peer keeps it.
      if (Pick(2)) *out += Pick(2) ? "\n" : "\n  ";
      // Past depth 3 only a paragraph is made, and as a paragraph holds no blocks, the nesting
      // ends there. Kind 5 has no case of its own and gives the blockquote.
      switch (depth > 3 ? 0 : Pick(9)) {
        case 6:
          *out += "<dl>";
          for (int i = 1 + Pick(2); i > 0; --i) {
            *out += "<dt>";
            Inline(out, 2);
            *out += "</dt><dd>";
            Inline(out, 2);
            *out += "</dd>";
          }
          *out += "</dl>";
          break;
        case 7:
          *out += "<ol>";
          for (int i = 1 + Pick(3); i > 0; --i) {
            *out += "<li>";
            // List items and table cells add 2 to the depth, since each brings two elements of its
            // own, which keeps documents small.
            Blocks(out, depth + 2);
            *out += "</li>";
          }
          *out += "</ol>";
          break;
        case 8:
          *out += "<form action=\"/f\"><fieldset><legend>";
          // The form takes no blocks, so one form never gets inside another, which HTML does not
          // allow.
          Inline(out, 3);
          *out += "</legend><input type=\"text\" name=\"q\"><select name=\"s\"><option value=\"1\">one</option>"
                  "<option>two</option></select><textarea name=\"t\">some &lt;text&gt;</textarea></fieldset></form>";
          break;
        case 0:
          *out += "<p>";
          // Inline content only, because a block's start tag would close the p and the tree would
          // no longer match the way the tags are written.
          Inline(out, 0);
          *out += "</p>";
          break;
        case 1:
          *out += "<div id=\"d" + std::to_string(Pick(99)) + "\">";
          Blocks(out, depth + 1);
          *out += "</div>";
          break;
        case 2:
          *out += "<ul>";
          for (int i = 1 + Pick(3); i > 0; --i) {
            *out += "<li>";
            Inline(out, 1);
            *out += "</li>";
          }
          *out += "</ul>";
          break;
        case 3:
          *out += "<table><tbody>";
          // The tbody is written out, since an HTML parser would otherwise add one itself.
          for (int r = 1 + Pick(2); r > 0; --r) {
            *out += "<tr>";
            for (int c = 1 + Pick(3); c > 0; --c) {
              *out += "<td>";
              if (Pick(2)) Blocks(out, depth + 2); else Inline(out, 2);
              *out += "</td>";
            }
            *out += "</tr>";
          }
          *out += "</tbody></table>";
          break;
        case 4:
          *out += "<h2>";
          Inline(out, 2);
          *out += "</h2>";
          break;
        default:
          *out += "<blockquote>";
          Blocks(out, depth + 1);
          *out += "</blockquote>";
          break;
      }
    }
  }
  std::mt19937 random_;
};

// The peer's tree of each document, in the plain dump's form.
std::vector<std::string> PeerTrees(const std::vector<std::string>& documents) {
  // mkstemp replaces the X's in place, so this has to be an array that can be written to.
  char path[] = "/tmp/tree_builder_peer_XXXXXX";
  const int fd = mkstemp(path);
  // An empty result makes the caller's size check fail, so a problem here is reported there.
  if (fd < 0) return {};
  std::string joined;
  // The documents never contain \x01, so it can end each one, and a single python run reads them
  // all.
  for (const std::string& document : documents) joined += document + '\x01';
  FILE* file = fdopen(fd, "w");
  fwrite(joined.data(), 1, joined.size(), file);
  // The stream took over the descriptor, so this closes both. It also writes out the buffer, which
  // has to happen before python opens the file.
  fclose(file);
  // Prints one line a node: its depth, then the tag with sorted attributes or the text in quotes.
  // The script stands between single quotes in the shell and so must contain none itself. Each
  // document ends in \x01, which leaves an empty last piece after the split, and [:-1] drops it.
  const std::string command = std::string("/usr/bin/python3 -c '\n"
                                          "import sys, html5lib\n"
                                          "def q(t): return t.replace(\"\\n\", \"\\\\n\")\n"
                                          "def walk(e, d, out):\n"
                                          "    a = \"\".join(\" %s=\\\"%s\\\"\" % kv for kv in sorted(e.attrib.items()))\n"
                                          "    out.append(\"%d <%s%s>\" % (d, e.tag, a))\n"
                                          "    if e.text: out.append(\"%d \\\"%s\\\"\" % (d + 1, q(e.text)))\n"
                                          "    for c in e:\n"
                                          "        walk(c, d + 1, out)\n"
                                          "        if c.tail: out.append(\"%d \\\"%s\\\"\" % (d + 1, q(c.tail)))\n"
                                          "for doc in open(sys.argv[1]).read().split(\"\\x01\")[:-1]:\n"
                                          "    out = []\n"
                                          "    walk(html5lib.parse(doc, namespaceHTMLElements=False), 0, out)\n"
                                          "    sys.stdout.write(\"\\n\".join(out) + \"\\n\\x01\")\n"
                                          "' ") + path;
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  if (pipe) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    // If python fails, what it printed before is thrown away, so no partial list is compared.
    if (pclose(pipe) != 0) output.clear();
  }
  remove(path);
  std::vector<std::string> trees;
  size_t start = 0;
  // Takes only the pieces that end in \x01; each tree keeps the line break after its last line.
  for (size_t at; (at = output.find('\x01', start)) != std::string::npos; start = at + 1)
    trees.push_back(output.substr(start, at - start));
  return trees;
}

TEST_F(TreeBuilderTest, WellFormedDocumentsGiveThePeersTree) {
  std::vector<std::string> documents;
  for (uint32_t seed = 1; seed <= 60; ++seed) documents.push_back(WellFormedGenerator(seed).Document());
  const std::vector<std::string> trees = PeerTrees(documents);
  // Stops here if the peer gave no trees, since the loop below indexes both lists by i.
  ASSERT_EQ(trees.size(), documents.size()) << "python3 with html5lib did not run";
  for (size_t i = 0; i < documents.size(); ++i) {
    TreeFeeder feeder;
    feeder.Feed(Wide(documents[i]), false);
    ASSERT_TRUE(feeder.Finished());
    EXPECT_EQ(PlainDump(feeder.Root()), trees[i]) << documents[i];
  }
  ExpectAllReturned();
}

}  // namespace
}  // namespace tree_builder_test
