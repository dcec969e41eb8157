// The document's insertion and completion hooks, driven by the tree builder
// over real markup.
#include "core/doctree/element_hooks.h"

#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/markup_doc_state.h"
#include "core/doctree/script_queue.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/meta_url_fixture.h"
#include "core/doctree/tests/tag_soup_rows.h"
#include "core/doctree/tests/tree_builder_doubles.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "core/url/url_module.h"

namespace tree_builder_test {
namespace {

// Runs markup through a tree build whose hooks report to a recording host, then checks the host's
// log, the nodes and the parse state. The double answers from fields a test sets beforehand and
// logs what it is asked. HookedParse joins that host to the hooks of its own parse state, so the
// host has to be set up before Feed and outlive the parse. Nodes carry the results as private
// attributes and origins, which the small readers below turn into text or numbers. Memory is
// checked last, once the parses have been destroyed.
class HooksHostDouble : public ElementHooksHost {
 public:
  bool LoadsImages() override { return images; }
  // The request is counted before the answer is given, so a refused load still shows as one load.
  int32_t LoadInlineImage(MarkupNode*) override {
    ++image_loads;
    return image_answer;
  }
  // Logged as name and number run together, so an image's entry is "<img>" followed directly by
  // the digits of the event type.
  int32_t SendEvent(MarkupNode* element, int32_t event_type) override {
    events.push_back(NodeName(element) + std::to_string(event_type));
    return 0;
  }
  bool CanShowFrames() override { return frames; }
  bool AcceptsFrameSource(MarkupNode*) override { return accept_frames; }
  // The size is logged whatever frame_answer says. A test that makes this call fail still gets an
  // entry in inline_frames.
  int32_t AddInlineFrame(MarkupNode*, int32_t width, int32_t height) override {
    inline_frames.push_back(std::to_string(width) + "x" + std::to_string(height));
    return frame_answer;
  }
  void SetBaseFromElement(MarkupNode*) override { ++bases; }
  void TitleChanged() override { ++titles; }
  void FormDataInserted(MarkupNode* element) override { form_data += NodeName(element); }
  StyleSheetWindow GetStyleSheetWindow() override { return window; }
  // Only the kind is kept, so the length of resources is the number of load requests, and a reload
  // adds to it rather than replacing entries.
  int32_t LoadInlineResource(MarkupNode*, const UrlHandle&, int32_t kind) override {
    resources.push_back(kind);
    return 0;
  }
  int32_t LoadWindowIcon(MarkupNode*) override {
    ++icons;
    return 0;
  }
  void DisableAuthorStyle() override { ++author_style_off; }
  void RecollectStyleSheets() override { ++recollected; }
  bool RemoveSheetOfElement(MarkupNode*) override {
    ++sheets_removed;
    return true;
  }

  // Images are off unless a test turns them on, while frames are allowed and accepted by default.
  // A test therefore sets only the answers it wants to differ.
  bool images = false;
  int32_t image_answer = 0;
  bool frames = true;
  bool accept_frames = true;
  int32_t frame_answer = 0;
  StyleSheetWindow window;
  std::vector<int32_t> resources;
  int icons = 0, author_style_off = 0, recollected = 0, sheets_removed = 0;
  int image_loads = 0, bases = 0, titles = 0;
  std::vector<std::string> events;
  std::vector<std::string> inline_frames;
  std::string form_data;
};

// A parse whose state's own hooks are installed.
class HookedParse {
 public:
  // The hooks belong to the feeder's own state and are installed as that state's insertion hooks
  // before markup arrives. The host may be null, as in the tests that look only at the tree or the
  // state.
  explicit HookedParse(const FeedOptions& options = {}, HooksHostDouble* host = nullptr)
      : feeder_(options) {
    MarkupDocState& state = feeder_.State();
    state.SetInsertionHooks(&state.DocumentHooks());
    state.DocumentHooks().SetHost(host);
    state.DocumentHooks().SetLayout(options.layout);
  }
  HookedParse& Feed(std::string_view markup) {
    feeder_.Feed(Wide(markup), false);
    return *this;
  }
  MarkupDocState& State() { return feeder_.State(); }
  MarkupNode* Root() { return feeder_.Root(); }
  TreeFeeder& Feeder() { return feeder_; }

  // The elements with their form numbers: "form=1/3" is a form numbered 1
  // that was given 3 controls, "input#2@1" the second control of form 1.
  std::string Forms() {
    std::string out;
    // Next() goes down into children before moving on to siblings, so this one loop visits the
    // whole tree in document order.
    for (TreeNode* walk = Root()->FirstChild(); walk; walk = walk->Next()) {
      auto* node = static_cast<MarkupNode*>(walk);
      if (!node->IsElement()) continue;
      const int64_t number = Private(node, ATTR_PRIVATE_FORM_NUMBER);
      const int64_t form = Private(node, ATTR_PRIVATE_CONTROL_FORM);
      const int64_t controls = Private(node, ATTR_PRIVATE_FORM_CONTROLS);
      // Elements with none of the three numbers, such as html and body, are left out, which keeps
      // the expected strings to forms and their controls.
      if (number == ABSENT && form == ABSENT && controls == ABSENT) continue;
      std::string name = NodeName(node);
      // Drops the angle brackets that NodeName puts round an element: "<input>" has 7 characters,
      // and the 5 from index 1 are "input".
      out += name.substr(1, name.size() - 2);
      if (IsForm(node)) {
        out += "=" + Text(number);
        if (controls != ABSENT) out += "/" + Text(controls);
      } else {
        // An element that is owned but not counted has no number of its own, so a fieldset in form
        // 1 prints as "fieldset@1" with no "#".
        if (number != ABSENT) out += "#" + Text(number);
        out += "@" + Text(form);
      }
      out += " ";
    }
    return out;
  }

  // Presence is asked for first, so that a missing attribute can be told from a stored 0. The
  // number is held in the pointer-sized attribute value, hence the cast through intptr_t.
  static int64_t Private(const MarkupNode* node, int32_t code) {
    if (!node->HasAttribute(code, ATTR_GROUP_MARKUP, true)) return ABSENT;
    return static_cast<intptr_t>(node->GetAttribute(code, ATTR_NUMBER, 0, ATTR_GROUP_MARKUP, true));
  }
  // It has to differ from the values really stored. -1 would not do, because that is the form
  // number of a control outside any form.
  static constexpr int64_t ABSENT = -1000;

 private:
  static bool IsForm(const MarkupNode* node) { return node->Type() == HTML_ELEMENT_FORM; }
  static std::string Text(int64_t n) { return n == ABSENT ? "?" : std::to_string(n); }
  TreeFeeder feeder_;
};

// Searches in document order below root, without looking at root itself, and gives null when there
// is no match. The node still belongs to the tree.
MarkupNode* FirstOfType(MarkupNode* root, int32_t type) {
  for (TreeNode* walk = root->FirstChild(); walk; walk = walk->Next()) {
    auto* node = static_cast<MarkupNode*>(walk);
    if (node->IsElement() && node->Type() == type) return node;
  }
  return nullptr;
}

class ElementHooksTest : public doctree_test::DoctreeFixture {};

TEST_F(ElementHooksTest, TheHooksLeaveEveryTagSoupTreeAsItWas) {
  for (const TagSoupRow& row : TAG_SOUP_ROWS) {
    FeedOptions options;
    options.standards = row.standards;
    options.scripting = !row.no_scripts;
    LayoutDouble layout;
    PageDouble page;
    options.layout = &layout;
    options.page = &page;
    HooksHostDouble host;
    // Declared after the layout, page and host it points to, so it is destroyed before them. Each
    // row gets a fresh set, and nothing carries over from one markup to the next.
    HookedParse parse(options, &host);
    parse.Feed(row.markup);
    EXPECT_EQ(Dump(parse.Root()), row.dump) << row.markup;
    EXPECT_TRUE(parse.Feeder().Finished()) << row.markup;
  }
  ExpectAllReturned();
}

TEST_F(ElementHooksTest, FormsAreNumberedAndTheirControlsCounted) {
  struct Row {
    std::string_view markup;
    std::string_view forms;
  } rows[] = {
      // The first form learns its count of 3 when the second starts.
      {"<form><input><select></select><textarea></textarea></form><form><keygen><button></button></"
       "form>",
       "form=1/3 input#1@1 select#2@1 textarea#3@1 form=2 keygen#1@2 button#2@2 "},
      // Controls outside any form, or after it closed, belong to none.
      {"<input><form><input></form><input>", "input#1@-1 form=1 input#1@1 input#2@-1 "},
      // A form inside an open form starts nothing.
      {"<form><input><form><input></form></form>", "form=1 input#1@1 input#2@1 "},
      // Labels, fieldsets, legends, images and objects are owned, not counted.
      {"<form><fieldset><legend>l</legend><label>x</label><img "
       "src=a><object></object></fieldset></form>",
       "form=1 fieldset@1 legend@1 label@1 img@1 object@1 "},
  };
  // A form's count is written only when a later form starts, so the last form in each expected
  // string has no "/n". In the first row form 1 shows "/3", but form 2 shows nothing despite its
  // two controls. The second row also shows numbering begin again at 1 inside a form.
  for (const Row& row : rows) {
    HookedParse parse;
    parse.Feed(row.markup);
    EXPECT_EQ(parse.Forms(), row.forms) << row.markup;
  }
  ExpectAllReturned();
}

// The loads column counts requests to the loader, the events column load events sent by the hooks
// themselves. With images off the loader is not asked at all, so a listening image gets its event
// with 0 loads. A refusal gives 1 of each.
TEST_F(ElementHooksTest, AnImageWithLoadHandlersGetsItsLoadEventWhenItCannotLoad) {
  struct Row {
    std::string_view markup;
    bool images;
    int32_t image_answer;
    int loads;
    size_t events;
  } rows[] = {
      {"<img src=a onload=f()>", false, 0, 0, 1},  // images off: failed at once
      {"<img src=a onerror=f()>", false, 0, 0, 1},
      {"<img src=a onload=f()>", true, 0, 1, 0},   // loading: the loader fires it
      {"<img src=a onload=f()>", true, -1, 1, 1},  // refused by the loader
      {"<img src=a>", false, 0, 0, 0},             // nobody listens
      {"<img src=a data=b onload=f()>", false, 0, 0, 0},
  };
  for (const Row& row : rows) {
    HooksHostDouble host;
    host.images = row.images;
    host.image_answer = row.image_answer;
    HookedParse parse({}, &host);
    parse.Feed(row.markup);
    EXPECT_EQ(host.image_loads, row.loads) << row.markup;
    // Stops the test on a wrong count, so that events[0] below is read only when it exists.
    ASSERT_EQ(host.events.size(), row.events) << row.markup;
    if (row.events) {
      // The load event is what is sent even in the row whose only handler is onerror.
      EXPECT_EQ(host.events[0], "<img>" + std::to_string(EVENT_TYPE_LOAD));
    }
  }

  // A provisional image keeps its event for the commit.
  {
    HooksHostDouble host;
    HookedParse parse({}, &host);
    MarkupNode* script = MarkupNode::Create();
    // A queued script is what makes the image fed next provisional.
    ASSERT_EQ(parse.State().EnqueueScript(script, 0, false), STATUS_OK);
    parse.Feed("<img src=a onload=f()>");
    EXPECT_TRUE(host.events.empty());
    MarkupNode* img = FirstOfType(parse.Root(), HTML_ELEMENT_IMG);
    ASSERT_NE(img, nullptr);
    // The event is not lost: the image carries a mark that it is still owed.
    EXPECT_TRUE(img->HasAttribute(ATTR_PRIVATE_OWES_LOAD, ATTR_GROUP_MARKUP, true));
    // The queue is emptied while the script node still exists. The node stays the test's own to
    // delete.
    parse.State().DropQueue();
    MarkupNode::DeleteSubtree(script);
  }
  ExpectAllReturned();
}

// Width and height fall back separately, so a frame with only width=40 becomes 40x150. When the
// host shows no frames or rejects the source, no frame is requested and the iframe does not count
// as content.
TEST_F(ElementHooksTest, InlineFramesTakeTheirSizeOr300By150) {
  struct Row {
    std::string_view markup;
    bool frames;
    bool accept;
    std::string_view frame;
  } rows[] = {
      {"<iframe src=a></iframe>", true, true, "300x150"},
      {"<iframe src=a width=40 height=20></iframe>", true, true, "40x20"},
      {"<iframe src=a width=40></iframe>", true, true, "40x150"},
      {"<iframe src=a></iframe>", false, true, ""},
      {"<iframe src=a></iframe>", true, false, ""},
  };
  for (const Row& row : rows) {
    HooksHostDouble host;
    host.frames = row.frames;
    host.accept_frames = row.accept;
    HookedParse parse({}, &host);
    parse.Feed(row.markup);
    EXPECT_EQ(host.inline_frames.empty() ? "" : host.inline_frames[0], row.frame) << row.markup;
    EXPECT_EQ(parse.State().HasContent(), !row.frame.empty()) << row.markup;
  }

  HooksHostDouble host;
  {
    // A host answer of no memory must reach the parse state, where the caller can see it.
    host.frame_answer = STATUS_NO_MEMORY.Value();
    HookedParse parse({}, &host);
    parse.Feed("<iframe src=a></iframe>");
    EXPECT_TRUE(parse.State().OutOfMemory());
  }
  ExpectAllReturned();
}

TEST_F(ElementHooksTest, AFramesetMakesAFramesetDocumentOnlyBeforeAnyContent) {
  struct Row {
    std::string_view markup;
    bool frames_preference;
    bool frameset_document;
    bool has_content;
  } rows[] = {
      {"<frameset><frame src=a></frameset>", true, true, false},
      {"<frameset><frame src=a></frameset>", false, false, false},
      {"<body>text<frameset></frameset>", true, false, true},
      // Blank text, title text and a hidden noscript's text are no content.
      {"<title>t</title> \n<frameset></frameset>", true, true, false},
      // A body written in the source is content, and holds the frameset.
      {"<body><frameset></frameset>", true, false, true},
      {"<noscript>n</noscript><frameset></frameset>", true, true, false},
  };
  for (const Row& row : rows) {
    // This is the tree builder's host, which holds the display preferences. It is separate from
    // the hooks' host, which stays null here.
    HostDouble builder;
    if (row.frames_preference) builder.preferences[DISPLAY_FRAMES] = true;
    FeedOptions options;
    options.host = &builder;
    HookedParse parse(options);
    parse.Feed(row.markup);
    EXPECT_EQ(parse.State().IsFramesetDocument(), row.frameset_document) << row.markup;
    EXPECT_EQ(parse.State().HasContent(), row.has_content) << row.markup;
  }
  ExpectAllReturned();
}

// Feeds the same parse twice with a script queued in between, so one tree holds nodes from before
// and after. In the expected string 0 marks nodes from the source, 1 the html, head and body the
// builder supplied, and 3 the provisional ones.
TEST_F(ElementHooksTest, WhatIsInsertedWhileAScriptIsQueuedIsProvisional) {
  {
    HookedParse parse;
    parse.Feed("<p>a</p>");
    MarkupNode* script = MarkupNode::Create();
    ASSERT_EQ(parse.State().EnqueueScript(script, 0, false), STATUS_OK);
    parse.Feeder().Feed(Wide("<div><b>x</b></div>"), false);
    std::string origins;
    for (TreeNode* walk = parse.Root()->FirstChild(); walk; walk = walk->Next()) {
      auto* node = static_cast<MarkupNode*>(walk);
      std::string name = NodeName(node);
      origins += name + std::to_string(node->Origin()) + " ";
    }
    // The p and its text came before; the div's whole subtree is provisional.
    EXPECT_EQ(origins, "<html>1 <head>1 <body>1 <p>0 \"a\"0 <div>3 <b>3 \"x\"3 ");
    MarkupNode* div = FirstOfType(parse.Root(), HTML_ELEMENT_DIV);
    EXPECT_TRUE(IsProvisionalSubtree(div));
    EXPECT_FALSE(IsProvisionalSubtree(FirstOfType(parse.Root(), HTML_ELEMENT_P)));
    // The search stops at the top of the provisional subtree: it gives the div, not the b or the
    // text inside it.
    EXPECT_EQ(NextProvisionalNode(parse.Root()), div);
    parse.State().DropQueue();
    MarkupNode::DeleteSubtree(script);
  }
  ExpectAllReturned();
}

// An implied node is judged by its children. With two deferred children the wrapper counts as
// provisional; once one of them becomes a source node it no longer does, though the search still
// finds the other.
TEST_F(ElementHooksTest, ProvisionalSubtreesAndGeneratedContainers) {
  MarkupNode* wrapper = MarkupNode::Create();
  ASSERT_NE(wrapper, nullptr);
  wrapper->SetOrigin(NODE_ORIGIN_IMPLIED);
  // An empty generated container holds nothing provisional.
  EXPECT_FALSE(IsProvisionalSubtree(wrapper));
  MarkupNode* a = MarkupNode::Create();
  MarkupNode* b = MarkupNode::Create();
  a->SetOrigin(NODE_ORIGIN_DEFERRED_EVENTS);
  b->SetOrigin(NODE_ORIGIN_DEFERRED_EVENTS);
  a->AppendTo(wrapper);
  b->AppendTo(wrapper);
  EXPECT_TRUE(IsProvisionalSubtree(wrapper));
  b->SetOrigin(NODE_ORIGIN_SOURCE);
  EXPECT_FALSE(IsProvisionalSubtree(wrapper));
  EXPECT_EQ(NextProvisionalNode(wrapper), a);
  // Starting from b, the last node and no longer deferred, nothing is left to find.
  EXPECT_EQ(NextProvisionalNode(b), nullptr);
  // Also frees a and b, which have belonged to the wrapper's subtree since they were appended.
  MarkupNode::DeleteSubtree(wrapper);
  ExpectAllReturned();
}

TEST_F(ElementHooksTest, ElementEndsAndSingleEffects) {
  {
    HooksHostDouble host;
    HostDouble builder;
    FeedOptions options;
    options.host = &builder;
    HookedParse parse(options, &host);
    parse.State().SetShowNoscript(true);
    parse.Feed(
        "<title>a</title><title>b</title><base "
        "href=x><form></form><select></select><datalist></datalist>"
        "<a href=y>l</a><textarea>t</textarea><noscript>n</noscript>");
    // Two titles were fed but only one change is reported.
    EXPECT_EQ(host.titles, 1);
    EXPECT_EQ(host.bases, 1);
    // The names are joined in the order of insertion. The textarea is absent because its end is
    // reported to the builder's host, which counts it below.
    EXPECT_EQ(host.form_data, "<form><select><datalist>");
    EXPECT_EQ(builder.textareas, 1);
    EXPECT_FALSE(parse.State().InsideLink());
    EXPECT_TRUE(parse.State().CurrentFormClosed());
    // The form stays the current one after its end tag, and the reference flag is set on it.
    EXPECT_TRUE(parse.State().CurrentForm()->HasDocumentReferences());
    // The noscript's content is to be shown, and it is content.
    EXPECT_EQ(HookedParse::Private(FirstOfType(parse.Root(), HTML_ELEMENT_NOSCRIPT),
                                   ATTR_PRIVATE_SHOW_NOSCRIPT),
              1);
    EXPECT_TRUE(parse.State().HasContent());

    // Without SetShowNoscript the mark is missing altogether, not stored as 0.
    HookedParse scripted;
    scripted.Feed("<noscript>n</noscript>");
    EXPECT_EQ(HookedParse::Private(FirstOfType(scripted.Root(), HTML_ELEMENT_NOSCRIPT),
                                   ATTR_PRIVATE_SHOW_NOSCRIPT),
              HookedParse::ABSENT);
  }
  ExpectAllReturned();
}

// A tab becomes a space in the text-like rows, while U+3000 is kept. Line breaks depend on the
// type: type=text drops the carriage return and line feed, giving "ab", whereas submit, email and
// button turn a line feed into a space.
TEST_F(ElementHooksTest, ValuesOfTextLikeControlsHaveTheirWhiteSpaceMadeSpaces) {
  struct Row {
    std::string_view markup;
    std::string_view dumped;
  } rows[] = {
      {"<input value=\"a&#9;b&#x3000;c&#xA0;d\">", "value=\"a b\\3000c d\""},
      {"<input type=text value=\"a&#13;&#10;b&#9;c\">", "value=\"ab c\""},
      {"<input type=submit value=\"a&#10;b\">", "value=\"a b\""},
      {"<input type=email value=\"a&#10;b\">", "value=\"a b\""},
      {"<button value=\"a&#10;b\"></button>", "value=\"a b\""},
      // Hidden, password and checkbox values stay as written.
      {"<input type=hidden value=\"a&#10;b\">", "value=\"a\\nb\""},
      {"<input type=password value=\"a&#9;b\">", "value=\"a\\0009b\""},
      {"<input type=checkbox value=\"a&#9;b\">", "value=\"a\\0009b\""},
      // An empty value is left alone.
      {"<input value><input value=\"\">", "value=\"\""},
  };
  for (const Row& row : rows) {
    HookedParse parse;
    parse.Feed(row.markup);
    const std::string dump = Dump(parse.Root());
    // Looks for the attribute anywhere in the dump. The dump escapes control characters, a tab as
    // \0009 and a line feed as \n, so an untouched value cannot be mistaken for a converted one.
    EXPECT_NE(dump.find(row.dumped), std::string::npos) << row.markup << "\n" << dump;
  }
  ExpectAllReturned();
}

int CountLinkRecords(MarkupDocState& state) {
  int count = 0;
  for (ListItem* item = state.LinkRecords()->First(); item; item = item->Next()) ++count;
  return count;
}

// Link URLs resolve against a document URL, which needs the URL service.
class ElementHooksLinkTest : public tree_builder_test::MarkupUrlFixture {
 protected:
  void SetUp() override {
    // The base fixture goes first because it brings up the URL service that GetUrl needs. The
    // budget is read last, so what the set-up itself holds is part of the baseline.
    MarkupUrlFixture::SetUp();
    ASSERT_EQ(urls_.Facade()->GetUrl(&base_, u"http://example.com/dir/page.html"), STATUS_OK);
    used_before_ = DocMemoryBudget::Current()->Used();
  }
  // Compares with the level after SetUp instead of expecting everything back, since base_ is held
  // for the whole test. It must be called after the parses have gone.
  void ExpectBudgetBack() { EXPECT_EQ(DocMemoryBudget::Current()->Used(), used_before_); }

  UrlHandle base_;
  int32_t used_before_ = 0;
};

// Type matching ignores letter case and whatever follows a semicolon, but text/cssx is not taken
// for text/css. A link that loads nothing still gets its record as long as it has an href, even an
// empty one, which is why records defaults to 1.
TEST_F(ElementHooksLinkTest, LinkedStyleSheetsLoadByTheirTypeAndTheWindow) {
  struct Row {
    std::string_view markup;
    StyleSheetWindow window;
    bool handheld;
    size_t loads;
    int author_style_off;
    int records = 1;
  } rows[] = {
      {"<link rel=stylesheet href=a.css>", {}, false, 1, 0},
      {"<link rel=stylesheet type=\"text/css; charset=utf-8\" href=a.css>", {}, false, 1, 0},
      {"<link rel=stylesheet type=TEXT/CSS href=a.css>", {}, false, 1, 0},
      {"<link rel=stylesheet type=text/cssx href=a.css>", {}, false, 0, 0},
      {"<link rel=stylesheet type=text/xsl href=a.css>", {}, false, 0, 0},
      {"<link rel=stylesheet>", {}, false, 0, 0, 0},  // no URL, no record
      {"<link rel=stylesheet href=\"\">", {}, false, 0, 0},
      {"<link rel=\"alternate stylesheet\" href=a.css>", {}, false, 0, 0},  // untitled
      {"<link rel=next href=a.css>", {}, false, 0, 0},
      // Small-screen windows of kinds 0, 2, 3, 4 and 14 drop author style.
      {"<link rel=stylesheet href=a.css>", {1, 0, 0, true}, false, 0, 0},
      {"<link rel=stylesheet href=a.css>", {2, 3, 0, false}, false, 0, 1},
      {"<link rel=stylesheet href=a.css>", {1, 5, 0, true}, false, 1, 0},
      // A handheld document in handheld layout keeps its sheets.
      {"<link rel=stylesheet href=a.css>", {1, 0, 1, true}, true, 1, 0},
  };
  for (const Row& row : rows) {
    HooksHostDouble host;
    host.window = row.window;
    HookedParse parse({}, &host);
    // Base URL and mode flags have to be set before Feed, because links are resolved and judged
    // while the markup is being inserted.
    parse.State().SetBaseUrl(base_);
    if (row.handheld) parse.State().AddModeFlags(MEDIA_HANDHELD);
    parse.Feed(row.markup);
    EXPECT_EQ(host.resources.size(), row.loads) << row.markup;
    if (!host.resources.empty()) {
      EXPECT_EQ(host.resources[0], INLINE_KIND_STYLE_SHEET);
    }
    EXPECT_EQ(host.author_style_off, row.author_style_off) << row.markup;
    EXPECT_EQ(CountLinkRecords(parse.State()), row.records) << row.markup;
  }

  {
    HooksHostDouble host;
    HookedParse parse({}, &host);
    parse.State().SetBaseUrl(base_);
    parse.Feed(
        "<link rel=icon href=i.ico><link rel=\"alternate stylesheet\" title=t href=b.css>"
        "<link rel=stylesheet href=a.css>");
    EXPECT_EQ(host.icons, 1);
    // The icon went to its own call, so these two are the style sheets. The alternate sheet loads
    // here because it has a title, unlike the untitled one in the table.
    EXPECT_EQ(host.resources.size(), 2u);
    MarkupNode* alternate = FirstOfType(parse.Root(), HTML_ELEMENT_LINK)->NextSiblingNode();
    EXPECT_EQ(HookedParse::Private(alternate, ATTR_PRIVATE_INHERITED_SHEET), 1);
    EXPECT_TRUE(alternate->HasDocumentReferences());

    EXPECT_EQ(parse.State().DocumentHooks().ReloadStyleSheets(), 0);
    // Reloading asks for both sheets again, taking the log from 2 to 4, and has the sheets
    // collected once.
    EXPECT_EQ(host.resources.size(), 4u);
    EXPECT_EQ(host.recollected, 1);

    parse.State().DocumentHooks().RemoveElement(alternate);
    EXPECT_EQ(host.sheets_removed, 1);
    // Three links were recorded, and removing one element takes its record along with its sheet.
    EXPECT_EQ(CountLinkRecords(parse.State()), 2);
  }
  ExpectBudgetBack();
}

TEST_F(ElementHooksLinkTest, OutOfMemoryIsRecordedAndLeavesAConsistentTree) {
  const std::u16string text = Wide(
      "<link rel=stylesheet href=a.css><form><input value=\"a b\"><img src=i onload=f()></form>"
      "<iframe src=f></iframe><noscript>n</noscript><p>text");
  // The double's own containers are made before the sweep.
  HooksHostDouble host;
  // The host is shared by all runs, so its logs keep growing. Room for 4096 entries is set aside
  // now so that growth does not allocate inside the sweep, where it could be the allocation made
  // to fail.
  host.resources.reserve(1 << 12);
  host.inline_frames.reserve(1 << 12);
  host.events.reserve(1 << 12);
  host.form_data.reserve(1 << 16);
  // The body is run again and again, so it builds its own state, root and chain each time and has
  // to clean up on every way out.
  const uint64_t runs = SweepAllocationFailures([&] {
    MarkupDocState state;
    state.SetBaseUrl(base_);
    state.DocumentHooks().SetHost(&host);
    MarkupNode* root = MarkupNode::Create();
    // The root itself may be the allocation that fails. Nothing has been built by then, so the run
    // simply ends.
    if (!root) return;
    CascadeNode chain;
    chain.SetElement(root);
    const uni_char* position = text.data();
    const int32_t result = root->LoadMarkup(&state, &position, text.data() + text.size(), false, 0,
                                            nullptr, &chain, nullptr);
    // Allows exactly two results. No memory makes both sides true and a normal end makes both
    // false, while a third result would give false against true and fail.
    EXPECT_EQ(result == STATUS_NO_MEMORY.Value(), result != LOAD_ELEMENT_ENDED);
    // A run cut short must also have set the flag in the state, not just returned the error.
    EXPECT_TRUE(result == LOAD_ELEMENT_ENDED || state.OutOfMemory());
    // Checked before the tree is deleted, because a failure part way through must still leave
    // parent, child and sibling links that agree.
    doctree_test::ExpectLinksAgree(root);
    MarkupNode::DeleteSubtree(root);
  });
  // Guards against a sweep that stops early and so proves little: at least 21 runs are required.
  EXPECT_GT(runs, 20u);
  ExpectBudgetBack();
}

// Calls the hook directly, without a parse or a host. A null parent and a null node each give -1,
// and the root gains no child.
TEST_F(ElementHooksTest, WithoutParentOrNodeNothingIsInserted) {
  MarkupDocState state;
  MarkupNode* root = MarkupNode::Create();
  EXPECT_EQ(state.DocumentHooks().InsertNode(nullptr, root, nullptr), -1);
  EXPECT_EQ(state.DocumentHooks().InsertNode(root, nullptr, nullptr), -1);
  EXPECT_EQ(root->FirstChild(), nullptr);
  MarkupNode::DeleteSubtree(root);
  ExpectAllReturned();
}

}  // namespace
}  // namespace tree_builder_test
