// The document's insertion and completion hooks, driven by the tree builder
// over real markup.
#include "core/doctree/document/element_hooks.h"

#include <map>
#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/attributes/form_value.h"
#include "core/doctree/testing/layout_node_double.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/scripts/script_queue.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/document_page_doubles.h"
#include "core/doctree/tests/meta_url_fixture.h"
#include "core/doctree/tests/tag_soup_rows.h"
#include "core/doctree/tests/tree_builder_doubles.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "core/doctree/testing/document_service_doubles.h"
#include "core/base/strings/uni_string.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/service/url_module.h"

namespace tree_builder_test {
namespace {

// Gives the number that JoinRadioGroup prints after the "@". It does not ask first whether the
// attribute is there, as HookedParse::Private does, so a form without a number cannot be told here
// from one numbered 0; callers pass a form that the builder has already numbered from 1.
intptr_t FormNumberOf(const MarkupNode* form) {
  return static_cast<intptr_t>(form->GetAttribute(ATTR_PRIVATE_FORM_NUMBER, ATTR_NUMBER, 0, ATTR_GROUP_MARKUP, true));
}

// A frame node's hold on its element, as the page's frame tree gives it.
class FrameReferenceDouble : public AttrValueObject {
 public:
  // The counter belongs to the host double, so that host has to outlive every element holding one
  // of these references. The tests get this by declaring the host before the parse, which is then
  // destroyed first.
  explicit FrameReferenceDouble(int* released) : released_(released) {}
  // Counting in the destructor is how FramesAndFramesetsTakeTheFreeNodesOfTheFrameTree sees that
  // an element deletes the reference it was given, and that none is deleted while the tree still
  // stands.
  ~FrameReferenceDouble() override { ++*released_; }

 private:
  int* released_;
};

// Each answer comes from a public field that a test sets before feeding, and each call leaves a
// count or a log entry that the test reads afterwards. The defaults describe a host that loads no
// images, shows frames, has no free frame nodes and reports success.
class HooksHostDouble : public ElementHooksHost {
 public:
  bool LoadsImages() override { return images; }
  int32_t LoadInlineImage(MarkupNode*, const UrlHandle& src) override {
    ++image_loads;
    // The count above is kept in any case, but the name is logged only while record_sources is
    // set, because building it allocates and the allocation sweep must see the hooks' allocations
    // rather than the double's.
    if (record_sources) image_urls.push_back(Name(src));
    return image_answer;
  }
  int32_t SendEvent(MarkupNode* element, int32_t event_type) override {
    // An entry is the element's name followed directly by the event number, so a load event on an
    // image reads as "<img>" with the value of EVENT_TYPE_LOAD behind it.
    events.push_back(NodeName(element) + std::to_string(event_type));
    return 0;
  }
  bool CanShowFrames() override { return frames; }
  bool AcceptsFrameSource(MarkupNode*, const UrlHandle& src) override {
    // The source is logged before the answer is given, so a frame that is turned down still shows
    // which URL it was asked about.
    if (record_sources) frame_urls.push_back(Name(src));
    return accept_frames;
  }
  // The URL's full name in ASCII; "?" when it cannot be copied.
  static std::string Name(const UrlHandle& url) {
    UniString name;
    if (url.CopyUniStringAttribute(URL_USTR_FULL, &name) != STATUS_OK) return "?";
    std::string narrow;
    // A name without text may come back as a null pointer, which the view must not be built from;
    // it is read as empty instead. An img or iframe without a src therefore logs "" and not "?".
    // Characters of 128 and above turn into "?", which keeps the log plain ASCII.
    for (uni_char c : std::u16string_view(name.CStr() ? name.CStr() : u"")) narrow += static_cast<char>(c < 128 ? c : '?');
    return narrow;
  }
  int32_t AddInlineFrame(MarkupNode*, int32_t width, int32_t height) override {
    // The size is logged as one string, so a default-sized frame reads "300x150". The entry is
    // made even when frame_answer then reports a failure.
    inline_frames.push_back(std::to_string(width) + "x" + std::to_string(height));
    return frame_answer;
  }
  void SetBaseFromElement(MarkupNode*) override { ++bases; }
  void TitleChanged() override { ++titles; }
  void FormDataInserted(MarkupNode* element) override { form_data += NodeName(element); }
  StyleSheetWindow GetStyleSheetWindow() override { return window; }
  int32_t LoadInlineResource(MarkupNode*, const UrlHandle& url, int32_t kind) override {
    resources.push_back(kind);
    if (record_sources) {
      UniString name;
      if (url.CopyUniStringAttribute(URL_USTR_FULL, &name) == STATUS_OK) {
        std::string narrow;
        for (uni_char c : std::u16string_view(name.CStr())) narrow += static_cast<char>(c < 128 ? c : '?');
        resource_urls.push_back(narrow);
      }
    }
    return resource_answer;
  }
  bool PlaysBackgroundSound() override { return sounds; }
  int32_t TakeFrameElement(MarkupNode* frame, Own<AttrValueObject>* reference) override {
    // A set failure is returned before any node is taken, so free_frame_nodes keeps its value and
    // the test can work out from it that no element holds a reference.
    if (frame_answer_taken != 0) return frame_answer_taken;
    // Running out of nodes is no error: the answer is 0 and *reference stays empty, and the caller
    // has to tell the two kinds of success apart by looking at the reference. With 2 free nodes a
    // frameset and its first frame take both, and the second frame ends here.
    if (free_frame_nodes == 0) return 0;
    --free_frame_nodes;
    framed += NodeName(frame);
    *reference = MakeOwn<FrameReferenceDouble>(&frame_references_released);
    // A null reference means the allocation failed, and only then is the answer out of memory.
    // Ownership of a reference that was made passes to the caller.
    return *reference ? 0 : STATUS_NO_MEMORY.Value();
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
  void OptionsComplete(MarkupNode* element) override { options_complete += NodeName(element); }
  // There are three answers: 0 with the text filled in, out of memory when a copy fails, and -1
  // when no sheet is loaded under that URL. The hooks must treat -1 as an ordinary miss; the cache
  // test checks that it does not set the state's out-of-memory mark.
  int32_t ReadLoadedStyleSheet(const UrlHandle& url, UniString* text) override {
    UniString name;
    if (url.CopyUniStringAttribute(URL_USTR_FULL, &name) != STATUS_OK) return STATUS_NO_MEMORY.Value();
    // A sheet is looked up by its URL without the fragment, and the hooks have to remove it before
    // asking. The row with "a.css#part" depends on this, since its sheet is stored under the name
    // ending in "a.css".
    EXPECT_EQ(url.GetAnchor(), nullptr);
    // Counted before the lookup, so a read that finds nothing counts too. The test of a sheet
    // importing itself compares this number before and after to prove that the host was not asked
    // at all.
    ++sheet_reads;
    // Looked up without allocating, for the allocation sweep.
    for (const auto& [loaded_url, sheet] : loaded_sheets) {
      if (std::u16string_view(loaded_url) != std::u16string_view(name.CStr())) continue;
      // The length is passed along with the pointer, so the text is copied by its stated size,
      // such as 70000 units for the long sheet.
      return text->Set(sheet.data(), static_cast<int>(sheet.size())) == STATUS_OK ? 0 : STATUS_NO_MEMORY.Value();
    }
    return -1;
  }
  int32_t ParseStyleSheet(MarkupNode*, bool disabled) override {
    // One entry is made for each sheet parsed and it holds the disabled flag, so the size of the
    // vector tells how many were parsed and the values tell how.
    parsed_sheets.push_back(disabled);
    return 0;
  }
  bool NotePresentationalChange(MarkupNode*) override {
    ++presentational;
    return presentational_changes;
  }
  int32_t AddStyleSheet(MarkupNode* element, bool disabled) override {
    TextBuffer buffer;
    const uni_char* href = element->GetAttributeAsString(HTML_ATTRIBUTE_HREF, XML_NS_INDEX_HTML, false, false, &buffer);
    // The href is taken as written, not resolved, and ends up directly before the sign, giving "a+
    // " for an enabled sheet and "d- " for a disabled one. A style element has no href, so it
    // leaves a bare "+ ". The narrowing cast expects ASCII names.
    for (; href && *href; ++href) sheets += static_cast<char>(*href);
    sheets += disabled ? "- " : "+ ";
    return 0;
  }
  int32_t JoinRadioGroup(MarkupNode* radio, MarkupNode* form) override {
    TextBuffer name;
    const uni_char* text = radio->GetAttributeAsString(HTML_ATTRIBUTE_NAME, XML_NS_INDEX_HTML, false, false, &name);
    std::string group;
    for (; text && *text; ++text) group += static_cast<char>(*text);
    // An entry is the radio's name and the number of the form it joined, such as "b@1 ", or
    // "a@none " when the hooks pass no form.
    radios += group + "@" + (form ? std::to_string(FormNumberOf(form)) : "none") + " ";
    return radio_answer;
  }
  bool SuppressesSource(const UrlHandle& url) override {
    UniString name;
    // Under an allocation sweep a name that cannot be copied is allowed.
    if (url.CopyUniStringAttribute(URL_USTR_FULL, &name) != STATUS_OK) return false;
    const std::u16string_view text(name.CStr());
    // Logged before the decision below, so both refused and accepted sources appear, in the order
    // they were asked about. Tests use this to prove that a tag is asked about exactly once.
    if (record_sources) {
      std::string narrow;
      for (uni_char c : text) narrow += static_cast<char>(c < 128 ? c : '?');
      sources.push_back(narrow);
    }
    // The word may stand anywhere in the resolved URL, so a test refuses a source just by naming
    // it, as in "refused.png" or "../refused.js".
    return text.find(u"refused") != std::u16string_view::npos;
  }

  // With images off, an image that has a load or error handler gets its event straight away
  // instead of a load.
  bool images = false;
  int32_t image_answer = 0;
  bool frames = true;
  bool accept_frames = true;
  int32_t frame_answer = 0;
  StyleSheetWindow window;
  std::vector<int32_t> resources;
  int icons = 0, author_style_off = 0, recollected = 0, sheets_removed = 0;
  int image_loads = 0, bases = 0, titles = 0;
  std::vector<std::string> image_urls, frame_urls;
  std::vector<std::string> events;
  std::vector<std::string> inline_frames;
  std::string form_data;
  std::vector<std::string> sources;
  // Zero acts as a page without a frame tree: frames and framesets are built but hold no
  // reference.
  int free_frame_nodes = 0;
  // Any value but 0 is handed back by TakeFrameElement in place of taking a node.
  int32_t frame_answer_taken = 0;
  int frame_references_released = 0;
  std::string framed;
  std::vector<std::string> resource_urls;
  int32_t resource_answer = 0;
  bool sounds = false;
  // Turned off only for the allocation sweep. The logs of resolved URLs stay empty then, while the
  // counters go on.
  bool record_sources = true;
  std::string options_complete;
  std::string radios;
  std::map<std::u16string, std::u16string> loaded_sheets;
  int sheet_reads = 0;
  std::vector<bool> parsed_sheets;
  std::string sheets;
  int presentational = 0;
  bool presentational_changes = false;
  int32_t radio_answer = 0;
};

// A parse whose state's own hooks are installed.
class HookedParse {
 public:
  // The state carries its own hooks object but does not use it for insertion until it is installed
  // here, which has to happen before the first Feed. A null host is allowed, and tests that look
  // only at the tree or the state leave it out.
  explicit HookedParse(const FeedOptions& options = {}, HooksHostDouble* host = nullptr)
      : feeder_(options) {
    MarkupDocState& state = feeder_.State();
    state.SetInsertionHooks(&state.DocumentHooks());
    state.DocumentHooks().SetHost(host);
    state.DocumentHooks().SetLayout(options.layout);
  }
  // With `more` set the input is not finished, so open elements stay open and a test can reach
  // into the tree between two feeds. A later call without it ends the parse, even with empty
  // markup.
  HookedParse& Feed(std::string_view markup, bool more = false) {
    feeder_.Feed(Wide(markup), more);
    return *this;
  }
  MarkupDocState& State() { return feeder_.State(); }
  MarkupNode* Root() { return feeder_.Root(); }
  TreeFeeder& Feeder() { return feeder_; }

  // The elements with their form numbers: "form=1/3" is a form numbered 1
  // that was given 3 controls, "input#2@1" the second control of form 1.
  std::string Forms() {
    std::string out;
    // Next walks on in document order through all levels below the root, so nested controls are
    // listed where they occur in the markup and the result can be compared as one string.
    for (TreeNode* walk = Root()->FirstChild(); walk; walk = walk->Next()) {
      auto* node = static_cast<MarkupNode*>(walk);
      if (!node->IsElement()) continue;
      const int64_t number = Private(node, ATTR_PRIVATE_FORM_NUMBER);
      const int64_t form = Private(node, ATTR_PRIVATE_CONTROL_FORM);
      const int64_t controls = Private(node, ATTR_PRIVATE_FORM_CONTROLS);
      // Elements carrying none of the three private numbers have nothing to do with forms and are
      // passed over, so the html, head and body do not show up in the result.
      if (number == ABSENT && form == ABSENT && controls == ABSENT) continue;
      std::string name = NodeName(node);
      // Takes off the angle brackets that NodeName puts round a name: "<input>" has 7 characters,
      // and the 5 from position 1 on are "input".
      out += name.substr(1, name.size() - 2);
      if (IsForm(node)) {
        out += "=" + Text(number);
        // The count of controls is printed only once the form has been given it. That happens when
        // a later form starts, so in the first row of the forms test the first form reads
        // "form=1/3" and the last one just "form=2".
        if (controls != ABSENT) out += "/" + Text(controls);
      } else {
        // An element that belongs to a form without being counted, such as a label or a fieldset,
        // has an owner but no number and reads "label@1".
        if (number != ABSENT) out += "#" + Text(number);
        out += "@" + Text(form);
      }
      out += " ";
    }
    return out;
  }

  static int64_t Private(const MarkupNode* node, int32_t code) {
    // Presence is asked first because the read below yields a number even for an attribute that is
    // not there. This keeps a stored 0 apart from none.
    if (!node->HasAttribute(code, ATTR_GROUP_MARKUP, true)) return ABSENT;
    return static_cast<intptr_t>(node->GetAttribute(code, ATTR_NUMBER, 0, ATTR_GROUP_MARKUP, true));
  }
  // Has to be a value that no private number takes. Small negatives will not do, since -1 is
  // stored as the form of a control that lies outside any form.
  static constexpr int64_t ABSENT = -1000;

 private:
  static bool IsForm(const MarkupNode* node) { return node->Type() == HTML_ELEMENT_FORM; }
  static std::string Text(int64_t n) { return n == ABSENT ? "?" : std::to_string(n); }
  TreeFeeder feeder_;
};

MarkupNode* FirstOfType(MarkupNode* root, int32_t type) {
  // The walk starts below the root and goes in document order, so the root itself is never the
  // answer and the outermost, earliest match wins. Only the type number is compared, not the
  // namespace, so it suits trees whose elements are HTML.
  for (TreeNode* walk = root->FirstChild(); walk; walk = walk->Next()) {
    auto* node = static_cast<MarkupNode*>(walk);
    if (node->IsElement() && node->Type() == type) return node;
  }
  return nullptr;
}

class ElementHooksTest : public doctree_test::DoctreeFixture {};

TEST_F(ElementHooksTest, EveryTagSoupRowGivesItsTreeWithTheHooks) {
  for (const TagSoupRow& row : TAG_SOUP_ROWS) {
    FeedOptions options;
    options.standards = row.standards;
    // The table states when scripts are off, while the feeder wants to know when they are on,
    // hence the negation.
    options.scripting = !row.no_scripts;
    LayoutDouble layout;
    PageDouble page;
    options.layout = &layout;
    options.page = &page;
    // The doubles are declared before the parse, so they are still alive when the parse and its
    // tree are destroyed at the end of each round.
    HooksHostDouble host;
    HookedParse parse(options, &host);
    parse.Feed(row.markup);
    EXPECT_EQ(Dump(parse.Root()), row.HookedDump()) << row.markup;
    EXPECT_TRUE(parse.Feeder().Finished()) << row.markup;
  }
  ExpectAllReturned();
}

// The expected strings are in the format of HookedParse::Forms. In the second row both outer
// inputs have form -1, and the later one is number 2, so a control is known by its number and form
// together, not by the number alone. In the third row the inner form makes no element, and the two
// inputs become controls 1 and 2 of the only form.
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
  for (const Row& row : rows) {
    HookedParse parse;
    parse.Feed(row.markup);
    EXPECT_EQ(parse.Forms(), row.forms) << row.markup;
  }
  ExpectAllReturned();
}

TEST_F(ElementHooksTest, AnImageWithLoadHandlersGetsItsLoadEventWhenItCannotLoad) {
  // Here `loads` is the number of calls to LoadInlineImage and `events` the number to SendEvent. A
  // load is tried only with images on. If the loader answers 0 the event is left to it, while an
  // answer of -1 makes the hooks send it, so the fourth row has one of each. The last row shows
  // that a data attribute beside the src keeps both from happening.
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
    ASSERT_EQ(host.events.size(), row.events) << row.markup;
    if (row.events) {
      // The event is the load event in every row that has one, also for the image with nothing but
      // an onerror handler.
      EXPECT_EQ(host.events[0], "<img>" + std::to_string(EVENT_TYPE_LOAD));
    }
  }

  // A provisional image keeps its event for the commit.
  {
    HooksHostDouble host;
    HookedParse parse({}, &host);
    MarkupNode* script = MarkupNode::Create();
    // A queued script is what makes later insertions provisional, so it has to be in the queue
    // before the markup is fed. The script node is not in the tree; the test made it and has to
    // delete it.
    ASSERT_EQ(parse.State().EnqueueScript(script, 0, false), STATUS_OK);
    parse.Feed("<img src=a onload=f()>");
    EXPECT_TRUE(host.events.empty());
    MarkupNode* img = FirstOfType(parse.Root(), HTML_ELEMENT_IMG);
    ASSERT_NE(img, nullptr);
    // Instead of being sent, the event is noted on the element by this private attribute.
    EXPECT_TRUE(img->HasAttribute(ATTR_PRIVATE_OWES_LOAD, ATTR_GROUP_MARKUP, true));
    // The queue was given a pointer to the script node, so it is emptied before that node is
    // deleted.
    parse.State().DropQueue();
    MarkupNode::DeleteSubtree(script);
  }
  ExpectAllReturned();
}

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
    // An empty log means that AddInlineFrame was not called, because frames are off or the source
    // was turned down. Each missing dimension gets its own default, so a width of 40 alone gives
    // "40x150".
    EXPECT_EQ(host.inline_frames.empty() ? "" : host.inline_frames[0], row.frame) << row.markup;
    // An iframe counts as content of the document only when it really got its frame.
    EXPECT_EQ(parse.State().HasContent(), !row.frame.empty()) << row.markup;
  }

  HooksHostDouble host;
  {
    host.frame_answer = STATUS_NO_MEMORY.Value();
    HookedParse parse({}, &host);
    parse.Feed("<iframe src=a></iframe>");
    // The hook's failure does not come back through Feed, so the mark on the state is where a
    // caller finds it.
    EXPECT_TRUE(parse.State().OutOfMemory());
  }
  ExpectAllReturned();
}

// Two marks decide each row: whether the state became a frameset document, and whether it has
// content. They exclude each other here, since content that comes first stops the frameset from
// taking over. With the preference off, as in the second row, both stay false.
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
    HostDouble builder;
    // The preference is entered in the builder's host only when wanted, and before the parse
    // starts, since it is looked up while the frameset tag is handled.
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
      // The digit is the node's origin. The html, head and body that the markup does not write
      // print 1, the p and its text from before the script print 0, and what came while the script
      // was queued prints 3.
      origins += name + std::to_string(node->Origin()) + " ";
    }
    // The p and its text came before; the div's whole subtree is provisional.
    EXPECT_EQ(origins, "<html>1 <head>1 <body>1 <p>0 \"a\"0 <div>3 <b>3 \"x\"3 ");
    MarkupNode* div = FirstOfType(parse.Root(), HTML_ELEMENT_DIV);
    EXPECT_TRUE(IsProvisionalSubtree(div));
    EXPECT_FALSE(IsProvisionalSubtree(FirstOfType(parse.Root(), HTML_ELEMENT_P)));
    // The search goes on in document order from the given node and stops at the first provisional
    // one, so it gives the div and not the b or the text inside it.
    EXPECT_EQ(NextProvisionalNode(parse.Root()), div);
    parse.State().DropQueue();
    MarkupNode::DeleteSubtree(script);
  }
  ExpectAllReturned();
}

TEST_F(ElementHooksTest, ProvisionalSubtreesAndGeneratedContainers) {
  MarkupNode* wrapper = MarkupNode::Create();
  ASSERT_NE(wrapper, nullptr);
  // A container with this origin was not written in the source, so whether it is provisional is
  // judged by its children. The checks below step through that: no children, all children
  // provisional, and one child from the source.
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
  // One child from the source is enough to make the container as a whole not provisional, although
  // its first child still is and is still found by NextProvisionalNode.
  b->SetOrigin(NODE_ORIGIN_SOURCE);
  EXPECT_FALSE(IsProvisionalSubtree(wrapper));
  EXPECT_EQ(NextProvisionalNode(wrapper), a);
  // Nothing follows the last node, so the search ends with null.
  EXPECT_EQ(NextProvisionalNode(b), nullptr);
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
    // Has to be set before feeding, because the decision is stored on the noscript element as it
    // is inserted.
    parse.State().SetShowNoscript(true);
    parse.Feed(
        "<title>a</title><title>b</title><base "
        "href=x><form></form><select></select><datalist></datalist>"
        "<a href=y>l</a><textarea>t</textarea><noscript>n</noscript>");
    // Two title elements lead to one notice: only the first one counts as the document's title.
    EXPECT_EQ(host.titles, 1);
    EXPECT_EQ(host.bases, 1);
    // The log shows which elements get the form data notice, and in what order. The textarea is
    // not among them; it is counted by the builder's host instead.
    EXPECT_EQ(host.form_data, "<form><select><datalist>");
    EXPECT_EQ(builder.textareas, 1);
    EXPECT_FALSE(parse.State().InsideLink());
    // The form stays the current one after its end tag and is only marked closed. The state goes
    // on pointing at the element, which is why the element carries the mark for document
    // references.
    EXPECT_TRUE(parse.State().CurrentFormClosed());
    EXPECT_TRUE(parse.State().CurrentForm()->HasDocumentReferences());
    // The noscript's content is to be shown, and it is content.
    EXPECT_EQ(HookedParse::Private(FirstOfType(parse.Root(), HTML_ELEMENT_NOSCRIPT),
                                   ATTR_PRIVATE_SHOW_NOSCRIPT),
              1);
    EXPECT_TRUE(parse.State().HasContent());

    HookedParse scripted;
    // Without SetShowNoscript the element is still built but gets no mark at all, rather than a
    // mark of 0.
    scripted.Feed("<noscript>n</noscript>");
    EXPECT_EQ(HookedParse::Private(FirstOfType(scripted.Root(), HTML_ELEMENT_NOSCRIPT),
                                   ATTR_PRIVATE_SHOW_NOSCRIPT),
              HookedParse::ABSENT);
  }
  ExpectAllReturned();
}

TEST_F(ElementHooksTest, ValuesOfTextLikeControlsHaveTheirWhiteSpaceMadeSpaces) {
  // In the first row a tab becomes a space and U+3000 stays as it is. In the second the carriage
  // return and line feed leave nothing behind while the tab turns into a space, giving "ab c"; a
  // lone line feed in the submit, email and button rows becomes a space.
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
    // The expected piece only has to occur somewhere in the dump of the whole tree. The dump goes
    // into the message, because a failed search alone would not tell what the value became.
    EXPECT_NE(dump.find(row.dumped), std::string::npos) << row.markup << "\n" << dump;
  }
  ExpectAllReturned();
}

int CountLinkRecords(MarkupDocState& state) {
  int count = 0;
  // The records form a linked list held by the state. It is counted by walking it from the first
  // item, and an empty list gives 0.
  for (ListItem* item = state.LinkRecords()->First(); item; item = item->Next()) ++count;
  return count;
}

// Link URLs resolve against a document URL, which needs the URL service.
// A finished style element has its sheet built only when it is CSS.
TEST_F(ElementHooksTest, AStyleElementInAnotherLanguageThanCssBuildsNoSheet) {
  // The type is compared without regard to case and without its parameters, so "TEXT/CSS;
  // charset=utf-8" is CSS. The comparison is of the whole name, so "text/csss" is not. A missing
  // type means CSS, whereas an empty one does not.
  const struct {
    std::string_view markup;
    int sheets;
  } rows[] = {
      {"<style>p{}</style>", 1},
      {"<style type=\"TEXT/CSS; charset=utf-8\">p{}</style>", 1},
      {"<style type=text/plain>p{}</style>", 0},
      {"<style type=text/csss>p{}</style>", 0},
      {"<style type=\"\">p{}</style>", 0},
      {"<style type=text/plain>a{}</style><style media=screen>b{}</style><p>x", 1},
  };
  for (const auto& row : rows) {
    document_test::PageHost page;
    HooksHostDouble host;
    // This goes through a whole document rather than a HookedParse. The page and host doubles are
    // declared first because the document is given their addresses and has to be destroyed before
    // them.
    MarkupDocument document(&page, &host, nullptr, nullptr);
    const std::u16string text = Wide(row.markup);
    document.LoadData(UrlHandle(), text.data(), static_cast<int32_t>(text.size()), nullptr, false, 0);
    // Each finished sheet makes the hooks ask for one new collection of the style sheets, so the
    // number of those requests equals the number of sheets built.
    EXPECT_EQ(host.recollected, row.sheets) << row.markup;
  }
}

class ElementHooksLinkTest : public tree_builder_test::MarkupUrlFixture {
 protected:
  void SetUp() override {
    MarkupUrlFixture::SetUp();
    ASSERT_EQ(urls_.Facade()->GetUrl(&base_, u"http://example.com/dir/page.html"), STATUS_OK);
    // Read after the base URL has been fetched, so whatever that URL holds for the length of the
    // test is not taken for memory that a parse failed to give back.
    used_before_ = DocMemoryBudget::Current()->Used();
  }
  // To be called after the parses and hosts of a test have gone out of scope; anything they still
  // hold would show up as a difference.
  void ExpectBudgetBack() { EXPECT_EQ(DocMemoryBudget::Current()->Used(), used_before_); }

  UrlHandle base_;
  int32_t used_before_ = 0;
};

TEST_F(ElementHooksLinkTest, LinkedStyleSheetsLoadByTheirTypeAndTheWindow) {
  struct Row {
    std::string_view markup;
    StyleSheetWindow window;
    bool handheld;
    size_t loads;
    int author_style_off;
    // The number of link records is independent of the loads: a link of another type, or an
    // untitled alternate, is recorded although nothing is loaded for it. Only the link without an
    // href leaves no record, and that row sets 0.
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
    parse.State().SetBaseUrl(base_);
    // The handheld mark has to be on the state before the link is parsed, since the link's
    // insertion is where the window and the document's mode are weighed against each other.
    if (row.handheld) parse.State().AddModeFlags(MEDIA_HANDHELD);
    parse.Feed(row.markup);
    EXPECT_EQ(host.resources.size(), row.loads) << row.markup;
    if (!host.resources.empty()) {
      EXPECT_EQ(host.resources[0], INLINE_KIND_STYLE_SHEET);
    }
    // Counts the requests to turn the author's style off. Not loading a sheet and turning the
    // style off are separate: the window {1, 0, 0, true} loads nothing without such a request,
    // while {2, 3, 0, false} makes one.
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
    // The icon goes to LoadWindowIcon and is not among the resources. The titled alternate sheet
    // is loaded like the ordinary one, which makes two.
    EXPECT_EQ(host.resources.size(), 2u);
    // The icon's link is the first of the three, so its next sibling is the alternate sheet.
    MarkupNode* alternate = FirstOfType(parse.Root(), HTML_ELEMENT_LINK)->NextSiblingNode();
    EXPECT_EQ(HookedParse::Private(alternate, ATTR_PRIVATE_INHERITED_SHEET), 1);
    EXPECT_TRUE(alternate->HasDocumentReferences());

    EXPECT_EQ(parse.State().DocumentHooks().ReloadStyleSheets(), 0);
    // Reloading asks for both sheets once more, which takes the log from 2 to 4 entries, and then
    // for a single new collection rather than one for each sheet.
    EXPECT_EQ(host.resources.size(), 4u);
    EXPECT_EQ(host.recollected, 1);

    parse.State().DocumentHooks().RemoveElement(alternate);
    EXPECT_EQ(host.sheets_removed, 1);
    // All three links had a record, the icon's included. Removing the alternate one takes away
    // only its own record and leaves 2.
    EXPECT_EQ(CountLinkRecords(parse.State()), 2);
  }
  ExpectBudgetBack();
}

TEST_F(ElementHooksLinkTest, TagsWhoseResolvedSourceThePageRefusesAreNotBuilt) {
  struct Row {
    std::string_view markup;
    int32_t type;
    std::string_view asked;  // the URL the page was asked about
    bool built;
  } rows[] = {
      {"<img src=\"refused.png\">", HTML_ELEMENT_IMG, "http://example.com/dir/refused.png", false},
      // References are decoded before the URL is resolved against the base.
      {"<img src=\"a&#46;png\">", HTML_ELEMENT_IMG, "http://example.com/dir/a.png", true},
      {"<embed src=\"x&amp;y\">", HTML_ELEMENT_EMBED, "http://example.com/dir/x&y", true},
      {"<script src=\"../refused.js\"></script>", HTML_ELEMENT_SCRIPT, "http://example.com/refused.js", false},
      {"<p><bgsound src=refused>", HTML_ELEMENT_BGSOUND, "http://example.com/dir/refused", false},
      {"<input src=refused>", HTML_ELEMENT_INPUT, "http://example.com/dir/refused", false},
      {"<object src=refused></object>", HTML_ELEMENT_OBJECT, "http://example.com/dir/refused", false},
      // Other tags, and tags without a source, ask nothing.
      {"<iframe src=refused></iframe>", HTML_ELEMENT_IFRAME, "", true},
      {"<img alt=refused>", HTML_ELEMENT_IMG, "", true},
      {"<img src=\"\">", HTML_ELEMENT_IMG, "", true},
  };
  for (const Row& row : rows) {
    HooksHostDouble host;
    // With frames off the iframe row adds no frame, so the row shows only that an iframe's source
    // is not put to this question.
    host.frames = false;
    HookedParse parse({}, &host);
    parse.State().SetBaseUrl(base_);
    parse.Feed(row.markup);
    // A row with nothing in `asked` demands that the page was not asked at all. Any other row
    // demands exactly one question, with the resolved URL.
    EXPECT_EQ(host.sources, row.asked.empty() ? std::vector<std::string>{}
                                              : std::vector<std::string>{std::string(row.asked)})
        << row.markup;
    // A refused tag leaves no element in the tree, so the search gives null.
    EXPECT_EQ(FirstOfType(parse.Root(), row.type) != nullptr, row.built) << row.markup;
  }
  ExpectBudgetBack();
}

// Of the titled sheets the first one's title is preferred; an untitled
// sheet always applies.
TEST_F(ElementHooksLinkTest, ImagesAndInlineFramesAreGivenTheSourceTheirElementKeeps) {
  struct Row {
    std::string_view markup;
    const char16_t* base_href;
    int32_t type;
    std::vector<std::string> images, frames;
  } rows[] = {
      {"<img src=i.png onload=f()>", nullptr, HTML_ELEMENT_IMG, {"http://example.com/dir/i.png"}, {}},
      {"<img src=i.png onerror=f()>", u"http://base.net/b/", HTML_ELEMENT_IMG, {"http://base.net/b/i.png"}, {}},
      {"<img onload=f()>", nullptr, HTML_ELEMENT_IMG, {""}, {}},
      {"<iframe src=f.html></iframe>", nullptr, HTML_ELEMENT_IFRAME, {}, {"http://example.com/dir/f.html"}},
      {"<iframe src=f.html></iframe>", u"http://base.net/b/", HTML_ELEMENT_IFRAME, {}, {"http://base.net/b/f.html"}},
      {"<iframe></iframe>", nullptr, HTML_ELEMENT_IFRAME, {}, {""}},
  };
  for (const Row& row : rows) {
    HooksHostDouble host;
    // Images have to be on, or the hooks would send the event at once and no source would reach
    // the loader.
    host.images = true;
    host.frames = true;
    HookedParse parse({}, &host);
    parse.State().SetBaseUrl(base_);
    UrlHandle base;
    if (row.base_href) {
      ASSERT_EQ(urls_.Facade()->GetUrl(&base, row.base_href), STATUS_OK);
    }
    // Set in every row; where there is no base href the handle is empty, and relative sources fall
    // back on the document's URL.
    parse.State().SetBaseHref(base);
    parse.Feed(row.markup);
    EXPECT_EQ(host.image_urls, row.images) << row.markup;
    EXPECT_EQ(host.frame_urls, row.frames) << row.markup;
    // What was handed on is what the element keeps.
    const MarkupNode* element = FirstOfType(parse.Root(), row.type);
    ASSERT_NE(element, nullptr);
    const int32_t slot = element->FindAttributeIndex(HTML_ATTRIBUTE_SRC, nullptr, 0, false, false, false);
    // Rows without a src find no slot and skip the check. In the others the plain text of the
    // attribute has been replaced by a value that holds the resolved URL, so later readers need
    // not resolve it again.
    if (slot >= 0) {
      EXPECT_EQ(element->Slots()[slot].Kind(), static_cast<uint32_t>(ATTR_URL_TEXT)) << row.markup;
    }
  }
}

TEST_F(ElementHooksLinkTest, LoadedSheetsAfterThePreferredTitleAreDisabledUnlessTheyShareIt) {
  // In the first row b is the first sheet with a title, so T is preferred: c shares it and
  // applies, d has the title U and is disabled, and a and e have none and apply. In the second row
  // an empty title counts as none, so U is preferred and V is disabled.
  struct Row {
    std::string_view markup;
    std::string_view sheets;
  } rows[] = {
      {"<link rel=stylesheet href=a><link rel=stylesheet title=T href=b><link rel=stylesheet title=T href=c>"
       "<link rel=stylesheet title=U href=d><link rel=stylesheet href=e>",
       "a+ b+ c+ d- e+ "},
      {"<link rel=stylesheet title=\"\" href=a><link rel=stylesheet title=U href=b><link rel=stylesheet title=V "
       "href=c>",
       "a+ b+ c- "},
      // Alternate sheets and style elements are not chosen among here.
      {"<link rel=stylesheet title=T href=a><link rel=\"alternate stylesheet\" title=U href=b><style></style>",
       "a+ b+ + "},
  };
  for (const Row& row : rows) {
    HooksHostDouble host;
    HookedParse parse({}, &host);
    parse.State().SetBaseUrl(base_);
    parse.Feed(row.markup);
    for (TreeNode* walk = parse.Root()->FirstChild(); walk; walk = walk->Next()) {
      auto* node = static_cast<MarkupNode*>(walk);
      if (node->IsType(HTML_ELEMENT_LINK, XML_NS_TYPE_HTML) || node->IsType(HTML_ELEMENT_STYLE, XML_NS_TYPE_HTML)) {
        // The host double loads nothing by itself, so the test reports each sheet as loaded, in
        // document order. The order matters only for the log; which title is preferred depends on
        // the links in the tree.
        EXPECT_EQ(parse.State().DocumentHooks().StyleSheetLoaded(node), 0);
      }
    }
    EXPECT_EQ(host.sheets, row.sheets) << row.markup;
  }
  ExpectBudgetBack();
}

// The style text children of an element, by their lengths.
std::vector<int32_t> StyleTextPieces(const MarkupNode* element) {
  std::vector<int32_t> pieces;
  for (const MarkupNode* child = element->FirstChildNode(); child; child = child->NextSiblingNode()) {
    // Checked for each child, so ordinary text under the link would fail the test even if its
    // length happened to fit.
    EXPECT_TRUE(child->IsStyleSheetText());
    pieces.push_back(child->GetTextLength());
  }
  return pieces;
}

TEST_F(ElementHooksLinkTest, ASheetFromTheCacheBecomesStyleTextInPiecesAndIsParsed) {
  // Long enough for three pieces: two full ones and a rest of 4530 units, which fits a
  // STYLE_TEXT_PIECE of 32735, since 2 * 32735 + 4530 = 70000.
  std::u16string long_sheet(70000, u'a');
  // A surrogate pair across the first piece's end stays whole.
  std::u16string paired(STYLE_TEXT_PIECE - 1, u'b');
  // Adds 3 units, the two halves of the pair and the c. A full first piece would end between the
  // halves, so it stops one unit short at STYLE_TEXT_PIECE - 1, and the second piece takes all 3.
  paired += u"\U0001F600c";
  struct Row {
    std::string_view markup;
    std::u16string loaded;
    bool parsed;
    std::vector<int32_t> pieces;
    bool disabled;
  } rows[] = {
      {"<link rel=stylesheet href=a.css>", u"p{color:red}", true, {12}, false},
      {"<link rel=stylesheet href=\"a.css#part\">", u"p{}", true, {3}, false},
      {"<link rel=stylesheet href=a.css>", long_sheet, true, {STYLE_TEXT_PIECE, STYLE_TEXT_PIECE, 4530}, false},
      {"<link rel=stylesheet href=a.css>", paired, true, {STYLE_TEXT_PIECE - 1, 3}, false},
      {"<link rel=\"alternate stylesheet\" title=t href=a.css>", u"p{}", true, {3}, true},
      {"<link rel=stylesheet href=b.css>", u"", false, {}, false},  // nothing loaded
      {"<link rel=stylesheet href=page.html>", u"", false, {}, false},  // the page itself
  };
  for (const Row& row : rows) {
    HooksHostDouble host;
    host.loaded_sheets[u"http://example.com/dir/a.css"] = row.loaded;
    // The page's own URL is given a sheet on purpose. The last row still expects a refusal, which
    // proves that a link to the page itself is turned down and not merely missing from the cache.
    host.loaded_sheets[u"http://example.com/dir/page.html"] = u"p{}";
    HookedParse parse({}, &host);
    parse.State().SetBaseUrl(base_);
    parse.Feed(row.markup);
    MarkupNode* link = FirstOfType(parse.Root(), HTML_ELEMENT_LINK);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(parse.State().DocumentHooks().LoadStyleSheetFromCache(link), row.parsed) << row.markup;
    EXPECT_EQ(StyleTextPieces(link), row.pieces) << row.markup;
    // A sheet is parsed once or not at all, and an alternate sheet is parsed as disabled.
    EXPECT_EQ(host.parsed_sheets, row.parsed ? std::vector<bool>{row.disabled} : std::vector<bool>{})
        << row.markup;
    // A miss and a refusal are ordinary outcomes and must not be recorded as lack of memory.
    EXPECT_FALSE(parse.State().OutOfMemory());
  }

  // A sheet imported by itself, through the links above it, is not read.
  {
  HooksHostDouble host;
  host.loaded_sheets[u"http://example.com/dir/a.css"] = u"@import 'b.css';";
  host.loaded_sheets[u"http://example.com/dir/b.css"] = u"@import 'a.css';";
  HookedParse parse({}, &host);
  parse.State().SetBaseUrl(base_);
  parse.Feed("<link rel=stylesheet href=a.css>");
  MarkupNode* top = FirstOfType(parse.Root(), HTML_ELEMENT_LINK);
  // Puts a link under another one by hand, as an import would: the parent link is the sheet that
  // holds the import rule. Two of the three tokens are filled and the last is left blank, since
  // Construct is given no count.
  auto import_under = [&](MarkupNode* parent, std::u16string_view href) {
    TokenAttribute tokens[3];
    tokens[0].code = HTML_ATTRIBUTE_REL;
    tokens[0].value = u"stylesheet";
    tokens[0].value_length = 10;
    tokens[1].code = HTML_ATTRIBUTE_HREF;
    tokens[1].value = href.data();
    tokens[1].value_length = static_cast<int32_t>(href.size());
    MarkupNode* link = MarkupNode::Create();
    EXPECT_EQ(link->Construct(&parse.State(), XML_NS_INDEX_HTML, HTML_ELEMENT_LINK, tokens,
                              NODE_ORIGIN_SYSTEM_LINK, false),
              STATUS_OK);
    EXPECT_EQ(link->AppendTo(DocumentContext{nullptr, &parse.State()}, parent, false), STATUS_OK);
    return link;
  };
  MarkupNode* b = import_under(top, u"b.css");
  // Names the topmost sheet again with a fragment added, so it is the same sheet only if the
  // fragment is left out of the comparison.
  MarkupNode* again = import_under(b, u"a.css#x");
  EXPECT_TRUE(parse.State().DocumentHooks().LoadStyleSheetFromCache(b));
  // The count is taken after b was read, so any further read would show. The refusal has to come
  // from walking up the parent links and comparing their URLs, before the host is asked.
  const int reads = host.sheet_reads;
  EXPECT_FALSE(parse.State().DocumentHooks().LoadStyleSheetFromCache(again));
  EXPECT_EQ(host.sheet_reads, reads);
  EXPECT_EQ(again->FirstChildNode(), nullptr);
  }
  ExpectBudgetBack();
}

TEST_F(ElementHooksLinkTest, TheFirstBackgroundSoundPlaysInASmallScreenLayoutWhenSoundsAreOn) {
  struct Row {
    std::string_view markup;
    int32_t document_mode;
    bool sounds;
    std::string_view loaded;
  } rows[] = {
      {"<bgsound src=a.wav><bgsound src=b.wav>", 1, true, "http://example.com/dir/a.wav"},
      {"<bgsound src=a.wav>", 0, true, ""},
      {"<bgsound src=a.wav>", 1, false, ""},
      {"<bgsound><bgsound src=b.wav>", 1, true, ""},  // the first one, without a source
  };
  for (const Row& row : rows) {
    HooksHostDouble host;
    // A value of 1 makes the window a small-screen one, in which the sound may play; the row with
    // 0 shows an ordinary window, where it does not.
    host.window.document_mode = row.document_mode;
    host.sounds = row.sounds;
    HookedParse parse({}, &host);
    parse.State().SetBaseUrl(base_);
    parse.Feed(row.markup);
    MarkupNode* first = FirstOfType(parse.Root(), HTML_ELEMENT_BGSOUND);
    ASSERT_NE(first, nullptr);
    // The first bgsound is remembered in every row, also when it does not play. That is why the
    // later one in the last row is not tried: the place is already taken by an element without a
    // source.
    EXPECT_EQ(parse.State().BackgroundSound(), first) << row.markup;
    EXPECT_TRUE(first->HasDocumentReferences());
    const std::string loaded = host.resource_urls.empty() ? "" : host.resource_urls[0];
    EXPECT_EQ(loaded, row.loaded) << row.markup;
    EXPECT_EQ(host.resources, row.loaded.empty() ? std::vector<int32_t>{}
                                                  : std::vector<int32_t>{INLINE_KIND_BACKGROUND_SOUND});
    // Removal has to clear the state's pointer, or the state would go on referring to an element
    // that is no longer part of the document. The node itself is still in the tree here and is
    // deleted with the parse.
    parse.State().DocumentHooks().RemoveElement(first);
    EXPECT_EQ(parse.State().BackgroundSound(), nullptr);
  }
  {
    HooksHostDouble host;
    host.window.document_mode = 1;
    host.sounds = true;
    host.resource_answer = STATUS_NO_MEMORY.Value();
    HookedParse parse({}, &host);
    parse.State().SetBaseUrl(base_);
    parse.Feed("<bgsound src=a.wav>");
    EXPECT_TRUE(parse.State().OutOfMemory());
  }
  ExpectBudgetBack();
}

TEST_F(ElementHooksLinkTest, XmlStylesheetInstructionsLoadTheirSheets) {
  // An xml-stylesheet instruction gets a record whatever its type and even without an href, but
  // only a CSS one with an href is loaded. An instruction of another name gets neither.
  struct Row {
    std::string_view markup;
    std::vector<std::string> loaded;
    int records;
  } rows[] = {
      {"<?xml-stylesheet href=\"a.css\" type=\"text/css\"?><p>x", {"http://example.com/dir/a.css"}, 1},
      {"<?xml-stylesheet href=\"a.xsl\" type=\"text/xsl\"?><p>x", {}, 1},
      {"<?xml-stylesheet type=\"text/css\"?><p>x", {}, 1},  // nothing to load
      {"<?other href=\"a.css\"?><p>x", {}, 0},
  };
  for (const Row& row : rows) {
    HooksHostDouble host;
    HookedParse parse({}, &host);
    parse.State().SetBaseUrl(base_);
    parse.Feed(row.markup);
    EXPECT_EQ(host.resource_urls, row.loaded) << row.markup;
    EXPECT_EQ(CountLinkRecords(parse.State()), row.records) << row.markup;
  }
  ExpectBudgetBack();
}

TEST_F(ElementHooksLinkTest, OutOfMemoryIsRecordedAndLeavesAConsistentTree) {
  // One piece of markup that passes through many of the hooks: a linked sheet, a form with
  // controls, an image with a handler, a radio, an iframe, a noscript, a sound, an object and an
  // isindex. A failed allocation can thus strike in any of them.
  const std::u16string text = Wide(
      "<link rel=stylesheet href=a.css><form><input value=\"a b\"><img src=\"i&amp;j\" onload=f()>"
      "<input type=radio name=r></form><iframe src=f></iframe><noscript>n</noscript><p>text<bgsound src=s.wav>"
      "<object data=o></object><isindex prompt=q>");
  // The double's own containers are made before the sweep.
  HooksHostDouble host;
  // Room is set aside beforehand so that appending to these logs does not allocate during the
  // sweep, where a failure in the double would say nothing about the hooks.
  host.resources.reserve(1 << 12);
  host.inline_frames.reserve(1 << 12);
  host.events.reserve(1 << 12);
  host.form_data.reserve(1 << 16);
  host.record_sources = false;
  host.parsed_sheets.reserve(1 << 12);
  host.radios.reserve(1 << 8);
  host.sheets.reserve(1 << 8);
  host.sounds = true;
  host.window.document_mode = 1;
  // Ten units longer than one piece, so the sheet needs two text nodes and an allocation can also
  // fail between them.
  host.loaded_sheets[u"http://example.com/dir/a.css"] = std::u16string(STYLE_TEXT_PIECE + 10, u'p');
  // The body runs again and again with allocations made to fail, so it builds its state and tree
  // afresh each time and must give back everything on every way out.
  const uint64_t runs = SweepAllocationFailures([&] {
    // The logs are cleared each run, so they never grow under the sweep.
    host.radios.clear();
    host.sheets.clear();
    MarkupDocState state;
    state.SetBaseUrl(base_);
    state.DocumentHooks().SetHost(&host);
    MarkupNode* root = MarkupNode::Create();
    // Without a root there is nothing to parse or to free, so the run just ends.
    if (!root) return;
    CascadeNode chain;
    chain.SetElement(root);
    const uni_char* position = text.data();
    const int32_t result = root->LoadMarkup(&state, &position, text.data() + text.size(), false, 0,
                                            nullptr, &chain, nullptr);
    // Demands that the result is one of exactly two values. If it is out of memory both sides are
    // true, if the element ended both are false, and with any third value the sides differ.
    EXPECT_EQ(result == STATUS_NO_MEMORY.Value(), result != LOAD_ELEMENT_ENDED);
    EXPECT_TRUE(result == LOAD_ELEMENT_ENDED || state.OutOfMemory());
    // The sheet from the cache, in two pieces, or out of memory recorded.
    for (TreeNode* walk = root->FirstChild(); walk; walk = walk->Next()) {
      auto* link = static_cast<MarkupNode*>(walk);
      if (!link->IsType(HTML_ELEMENT_LINK, XML_NS_TYPE_HTML)) continue;
      const bool parsed = state.DocumentHooks().LoadStyleSheetFromCache(link);
      EXPECT_TRUE(parsed || state.OutOfMemory());
      // The markup has a single link, so the walk can stop after it. Leaving the loop also avoids
      // stepping through the style text nodes that the call has just added below the link.
      break;
    }
    // Checked also after a failed run: a hook that gives up halfway must leave the links between
    // the nodes in agreement, since the deletion below follows them.
    doctree_test::ExpectLinksAgree(root);
    MarkupNode::DeleteSubtree(root);
  });
  // Guards against a sweep that ends early and so proves nothing; at least 21 runs must have taken
  // place.
  EXPECT_GT(runs, 20u);
  ExpectBudgetBack();
}

TEST_F(ElementHooksTest, ABasefontSizeIsClampedTo1To7) {
  // A number outside the range is moved to the nearest end, so 9 gives 7 and 0 gives 1. A value
  // that is not a number is not read as 0, which would give 1, but leaves the default size.
  struct Row {
    std::string_view markup;
    int32_t size;
  } rows[] = {
      {"<basefont size=5>", 5}, {"<basefont size=9>", 7}, {"<basefont size=0>", 1},
      {"<basefont size=x>", MarkupDocState::DEFAULT_BASEFONT_SIZE}, {"<basefont>", MarkupDocState::DEFAULT_BASEFONT_SIZE},
  };
  for (const Row& row : rows) {
    HookedParse parse;
    parse.Feed(row.markup);
    EXPECT_EQ(parse.State().BasefontSize(), row.size) << row.markup;
  }
  ExpectAllReturned();
}

// Text goes where a node would: before a generated ::after node, joining
// the source text in front of it when the last token was text.
TEST_F(ElementHooksTest, TextJoinsTheTextBeforeItsInsertionPoint) {
  {
  HookedParse parse;
  parse.Feed("<p>a");
  MarkupNode* p = FirstOfType(parse.Root(), HTML_ELEMENT_P);
  ASSERT_NE(p, nullptr);
  MarkupNode* after = MarkupNode::Create();
  ASSERT_NE(after, nullptr);
  // Layout normally makes such a node; here the test makes it so that p has a last child behind
  // which no parsed text may go.
  after->SetGeneratedKind(MarkupNode::GENERATED_AFTER);
  after->SetOrigin(NODE_ORIGIN_LAYOUT);
  after->AppendTo(p);
  ElementHooks& hooks = parse.State().DocumentHooks();

  // This mark decides between joining and starting a new node. With it set, the b is added to the
  // existing a, and p still has just two children.
  parse.State().SetLastTokenWasText(true);
  EXPECT_EQ(hooks.InsertText(p, nullptr, u"b", 1, false, false), INSERT_NO_CONTENT);
  ASSERT_EQ(p->FirstChildNode()->NextSiblingNode(), after) << Dump(parse.Root());
  EXPECT_EQ(NodeName(p->FirstChildNode()), "\"ab\"");

  // After a tag the text is a node of its own, still before ::after, and
  // with a script queued it is provisional and later text joins it.
  parse.State().SetLastTokenWasText(false);
  MarkupNode* script = MarkupNode::Create();
  ASSERT_EQ(parse.State().EnqueueScript(script, 0, false), STATUS_OK);
  // The 6 units are c and a written-out reference. The true passed here has the reference decoded,
  // so the node holds "c&" at this point.
  EXPECT_EQ(hooks.InsertText(p, nullptr, u"c&amp;", 6, true, false), INSERT_NO_CONTENT);
  // The mark is not set by the test in between, so the insertion above has itself left the state
  // ready for more text to join. The result is "c&d" in one node.
  EXPECT_EQ(hooks.InsertText(p, nullptr, u"d", 1, false, false), INSERT_NO_CONTENT);
  MarkupNode* second = p->FirstChildNode()->NextSiblingNode();
  ASSERT_NE(second, after);
  EXPECT_EQ(second->NextSiblingNode(), after);
  EXPECT_EQ(second->Origin(), NODE_ORIGIN_DEFERRED_EVENTS);
  EXPECT_EQ(NodeName(second), "\"c&d\"");
  parse.State().DropQueue();
  MarkupNode::DeleteSubtree(script);

  // Both a missing parent and missing text are answered with -1, and nothing is inserted.
  EXPECT_EQ(hooks.InsertText(nullptr, nullptr, u"x", 1, false, false), -1);
  EXPECT_EQ(hooks.InsertText(p, nullptr, nullptr, 0, false, false), -1);
  }
  ExpectAllReturned();
}

// A box as layout would give an object or applet: a placeholder or not,
// counting the notices of its content.
class BoxDouble : public LayoutNodeDouble {
 public:
  // A placeholder is a box that waits for the object's real content. The flag is fixed at
  // construction so that the same markup can be run with both kinds.
  explicit BoxDouble(bool placeholder) : placeholder_(placeholder) {}
  bool IsPlaceholder() const noexcept override { return placeholder_; }
  void NotifyContentChanged(LayoutPageDocument*) noexcept override { ++changes; }
  int changes = 0;

 private:
  bool placeholder_;
};

// Which objects got a box made while closed.
class ObjectLayoutDouble : public LayoutDouble {
 public:
  int32_t CreateLayoutBox(CascadeNode* node) override {
    // Only a box made after the object was closed counts, which tells the one made at the end tag
    // from an attempt while the element was still open. The call goes on to the base class so that
    // its own counting is kept.
    if (node->Element()->Type() == HTML_ELEMENT_OBJECT && node->Element()->IsClosed()) ++closed_object_boxes;
    return LayoutDouble::CreateLayoutBox(node);
  }
  int closed_object_boxes = 0;
};

TEST_F(ElementHooksTest, ObjectsAppletsAndSelectsAreFinishedAtTheirEnd) {
  // With a layout and no incremental mode the object's box is made at its end tag. Incremental
  // layout makes none then, and without a layout the element only gets the mark that its box is
  // out of date.
  struct Row {
    std::string_view name;
    bool layout;
    bool incremental;
    int closed_object_boxes;
    bool box_dirty;
  } rows[] = {
      {"with layout the object's box is made at its end", true, false, 1, false},
      {"incremental layout leaves it", true, true, 0, false},
      {"without a cascade the object is marked", false, false, 0, true},
  };
  for (const Row& row : rows) {
    ObjectLayoutDouble layout;
    PageDouble page;
    FeedOptions options;
    options.layout = row.layout ? &layout : nullptr;
    // Marking reaches a page view only; layout's own marking stays out.
    options.page = row.layout ? nullptr : &page;
    HookedParse parse(options);
    // Set before feeding, since the mode is looked at when the object's end is reached.
    parse.State().SetIncrementalLayout(row.incremental);
    parse.Feed("<object data=a><param name=p value=v></object><p>after");
    MarkupNode* object = FirstOfType(parse.Root(), HTML_ELEMENT_OBJECT);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(layout.closed_object_boxes, row.closed_object_boxes) << row.name;
    EXPECT_EQ(object->HasState(MarkupNode::STATE_BOX_DIRTY), row.box_dirty) << row.name;
    EXPECT_TRUE(object->IsClosed()) << row.name;
  }

  // A box already there is told of the content only when it is a
  // placeholder (an applet's always); no second box is made.
  for (bool placeholder : {true, false}) {
    ObjectLayoutDouble layout;
    HooksHostDouble host;
    FeedOptions options;
    options.layout = &layout;
    HookedParse parse(options, &host);
    // The input is left unfinished, so the object, applet and select are still open and can be
    // given boxes before their end tags arrive.
    parse.Feed("<object data=a><applet code=c><select><option>o", true);
    // The applet's box is not a placeholder in either round, which shows that an applet's box is
    // told of its content regardless.
    BoxDouble object_box(placeholder), applet_box(false);
    FirstOfType(parse.Root(), HTML_ELEMENT_OBJECT)->SetLayoutBox(&object_box);
    FirstOfType(parse.Root(), HTML_ELEMENT_APPLET)->SetLayoutBox(&applet_box);
    parse.Feed("</select><datalist></datalist></applet></object>");
    EXPECT_EQ(object_box.changes, placeholder ? 1 : 0);
    EXPECT_EQ(applet_box.changes, 1);
    // An object that already has a box must not get a second one at its end.
    EXPECT_EQ(layout.closed_object_boxes, 0);
    EXPECT_EQ(host.options_complete, "<select><datalist>");
    // The boxes live on the stack and are destroyed before the parse, so the elements have to let
    // go of them first; otherwise the tree would be torn down with pointers to dead boxes.
    FirstOfType(parse.Root(), HTML_ELEMENT_OBJECT)->SetLayoutBox(nullptr);
    FirstOfType(parse.Root(), HTML_ELEMENT_APPLET)->SetLayoutBox(nullptr);
  }
  ExpectAllReturned();
}

TEST_F(ElementHooksTest, RadioButtonsJoinTheGroupOfTheirOpenForm) {
  // Only an input whose type is radio joins a group, and the type is compared without regard to
  // case, so RADIO counts. A checkbox, a plain input and a button with the type radio are left
  // out. After the form's end tag a radio has no form and logs "e@none".
  struct Row {
    std::string_view markup;
    std::string_view radios;
  } rows[] = {
      {"<input type=radio name=a><form><input type=radio name=b><input type=checkbox name=c>"
       "<input type=RADIO name=d></form><input type=radio name=e>",
       "a@none b@1 d@1 e@none "},
      {"<form><input type=radio name=a></form><form><input type=radio name=b>", "a@1 b@2 "},
      {"<form><button type=radio name=a><input name=b></form>", ""},
  };
  for (const Row& row : rows) {
    HooksHostDouble host;
    HookedParse parse({}, &host);
    parse.Feed(row.markup);
    EXPECT_EQ(host.radios, row.radios) << row.markup;
  }
  {
    HooksHostDouble host;
    host.radio_answer = STATUS_NO_MEMORY.Value();
    HookedParse parse({}, &host);
    parse.Feed("<input type=radio name=a>");
    EXPECT_TRUE(parse.State().OutOfMemory());
  }
  ExpectAllReturned();
}

TEST_F(ElementHooksTest, ABodyHoldsVisibleContentOrAFrameset) {
  // White space alone is nothing, but a no-break space is content. Elements such as hr and input
  // count by themselves, even a hidden input, while an empty named anchor does not. The last two
  // rows ask the html element, which looks past its head to the body or the frameset.
  struct Row {
    std::string_view markup;
    int32_t of;  // the element asked
    int32_t kind;
  } rows[] = {
      {"<body>", HTML_ELEMENT_BODY, BODY_HOLDS_NOTHING},
      {"<body> \n\t <p> </p>", HTML_ELEMENT_BODY, BODY_HOLDS_NOTHING},
      {"<body><p>x", HTML_ELEMENT_BODY, BODY_HOLDS_CONTENT},
      {"<body>&nbsp;", HTML_ELEMENT_BODY, BODY_HOLDS_CONTENT},  // no white space here
      {"<body><div><span><hr></span></div>", HTML_ELEMENT_BODY, BODY_HOLDS_CONTENT},
      {"<body><p><input type=hidden>", HTML_ELEMENT_BODY, BODY_HOLDS_CONTENT},
      // Scripts, styles and head elements are no content, however deep.
      {"<body><script>w()</script><style>p{}</style><div><script>x</script></div>", HTML_ELEMENT_BODY,
       BODY_HOLDS_NOTHING},
      {"<body><p><a name=x></a></p>", HTML_ELEMENT_BODY, BODY_HOLDS_NOTHING},
      {"<head><title>t</title></head><frameset><frame src=a></frameset>", HTML_ELEMENT_HTML, BODY_HOLDS_FRAMESET},
      {"<head><title>t</title></head><body>x", HTML_ELEMENT_HTML, BODY_HOLDS_CONTENT},
  };
  for (const Row& row : rows) {
    HooksHostDouble host;
    FeedOptions options;
    HostDouble builder;
    // Without this preference the frameset row would have no frameset to report.
    builder.preferences[DISPLAY_FRAMES] = true;
    options.host = &builder;
    HookedParse parse(options, &host);
    parse.Feed(row.markup);
    MarkupNode* element = FirstOfType(parse.Root(), row.of);
    ASSERT_NE(element, nullptr) << row.markup;
    EXPECT_EQ(BodyContentKind(element), row.kind) << row.markup;
  }
  ExpectAllReturned();
}

TEST_F(ElementHooksTest, APresentationalChangeReflowsTheRootOnlyWhenTheStyleChanged) {
  for (bool changes : {false, true}) {
    HooksHostDouble host;
    host.presentational_changes = changes;
    HostDouble builder;
    FeedOptions options;
    options.host = &builder;
    HookedParse parse(options, &host);
    parse.Feed("<p align=center>x");
    // Parsing may have caused reflows already, so only the difference made by the call below is
    // judged.
    const int before = builder.root_reflows;
    parse.State().DocumentHooks().PresentationalChanged(FirstOfType(parse.Root(), HTML_ELEMENT_P));
    // The host is told of the change in both rounds; it is the host's answer that decides whether
    // the root is reflowed.
    EXPECT_EQ(host.presentational, 1);
    EXPECT_EQ(builder.root_reflows - before, changes ? 1 : 0);
  }
  ExpectAllReturned();
}

TEST_F(ElementHooksTest, FramesAndFramesetsTakeTheFreeNodesOfTheFrameTree) {
  struct Row {
    int free_nodes;
    int32_t answer;
    std::string_view framed;
  } rows[] = {
      {3, 0, "<frameset><frame><frame>"},
      {2, 0, "<frameset><frame>"},  // the last frame finds no free node
      {0, 0, ""},                   // no frame tree
      {3, STATUS_NO_MEMORY.Value(), ""},
  };
  for (const Row& row : rows) {
    HooksHostDouble host;
    host.free_frame_nodes = row.free_nodes;
    // A row sets either free nodes or a failure to answer with. In the last row the 3 free nodes
    // stay untouched because the failure comes first, so no element holds a reference.
    host.frame_answer_taken = row.answer;
    {
      HostDouble builder;
      builder.preferences[DISPLAY_FRAMES] = true;
      FeedOptions options;
      options.host = &builder;
      HookedParse parse(options, &host);
      parse.Feed("<frameset><frame src=a><frame src=b></frameset>");
      EXPECT_EQ(host.framed, row.framed);
      EXPECT_EQ(parse.State().OutOfMemory(), row.answer != 0);
      // The number of elements holding a reference must equal the number of nodes taken. With 2
      // free nodes both are taken and the count is 2, the frameset and its first frame.
      int held = 0;
      for (TreeNode* walk = parse.Root()->FirstChild(); walk; walk = walk->Next()) {
        auto* node = static_cast<MarkupNode*>(walk);
        if (node->HasAttribute(ATTR_PRIVATE_FRAME_REFERENCE, ATTR_GROUP_MARKUP, true)) ++held;
      }
      EXPECT_EQ(held, row.free_nodes - host.free_frame_nodes);
      EXPECT_EQ(host.frame_references_released, 0);
    }
    // The elements own their references.
    EXPECT_EQ(host.frame_references_released, row.free_nodes - host.free_frame_nodes);
  }
  ExpectAllReturned();
}

// The page document's script environment and field values.
class EnvironmentDouble : public InsertionEnvironment {
 public:
  // The element is logged even when the answer is a failure, so a test can see that the
  // announcement was made before the insertion failed.
  int32_t DocumentElementChanged(MarkupNode* element) override {
    elements += NodeName(element);
    return answer;
  }
  void SetFormValueFlags(MarkupNode* control) override { flagged += NodeName(control); }

  std::string elements;
  std::string flagged;
  int32_t answer = 0;
};

class WindowModeDouble : public DocumentModeHost {
 public:
  void SetHandheldLayout() override {}
  bool HasViewportSettings() const override { return true; }
  void ApplyViewportMeta(std::u16string_view) override {}
  bool IsInFrame() const override { return in_frame; }
  // Each call adds one digit, so "0" or "1" proves a single call, a longer string would show a
  // repeated one, and an empty string shows none.
  void TellWindowHandheld(bool handheld) override { told += handheld ? "1" : "0"; }
  void Reformat() override {}

  bool in_frame = false;
  std::string told;
};

TEST_F(ElementHooksTest, TheDocumentElementIsAnnouncedAndTheWindowToldOnceOutsideFrames) {
  struct Row {
    const char* markup;
    bool in_frame;
    int32_t answer;
    const char* elements;
    const char* told;
    bool out_of_memory;
  } rows[] = {
      {"<p>a<p>b", false, 0, "<html>", "0", false},
      {"<p>a", true, 0, "<html>", "", false},
      // A handheld doctype told the window first.
      {"<!DOCTYPE html PUBLIC \"-//WAPFORUM//DTD XHTML Mobile 1.0//EN\" \"x\"><p>a", false, 0, "<html>", "1",
       false},
      // An environment that cannot be made fails the insertion.
      {"<p>a", false, STATUS_NO_MEMORY.Value(), "<html>", "", true},
  };
  for (const Row& row : rows) {
    EnvironmentDouble environment;
    environment.answer = row.answer;
    WindowModeDouble window;
    window.in_frame = row.in_frame;
    HookedParse parse;
    // Both are installed before feeding, because the insertion of the html element is the moment
    // at which the environment and the window are told.
    parse.State().SetModeHost(&window);
    parse.State().DocumentHooks().SetEnvironment(&environment);
    parse.Feed(row.markup);
    EXPECT_EQ(environment.elements, row.elements) << row.markup;
    EXPECT_EQ(window.told, row.told) << row.markup;
    EXPECT_EQ(parse.State().OutOfMemory(), row.out_of_memory) << row.markup;
    doctree_test::ExpectLinksAgree(parse.Root());
    // The failed insertion leaves the state out of memory, so a second parse with the same state
    // would prove nothing.
    if (row.out_of_memory) continue;
    // A fragment outside the document has its html to itself.
    MarkupNode* fragment = MarkupNode::Create();
    ASSERT_TRUE(fragment);
    const std::u16string text = u"<p>f";
    // The length of -1 means that the text runs to its terminating zero. The log must read as
    // before, since the html of a tree outside the document is not the document's element.
    EXPECT_EQ(ParseMarkupInto(fragment, &parse.State(), text.data(), -1, nullptr, nullptr), 0);
    EXPECT_EQ(environment.elements, row.elements) << row.markup;
    MarkupNode::DeleteSubtree(fragment);
  }

  // An svg straight under the root is the document element, in almost
  // standards mode.
  {
    HookedParse parse;
    MarkupNode* root = MarkupNode::Create();
    MarkupNode* svg = MarkupNode::Create();
    ASSERT_TRUE(root && svg);
    ASSERT_EQ(svg->Construct(&parse.State(), XML_NS_INDEX_SVG, SVG_ELEMENT_SVG, nullptr, 0, false), STATUS_OK);
    EXPECT_EQ(parse.State().DocumentHooks().InsertNode(root, svg, nullptr), INSERT_DONE);
    EXPECT_EQ(parse.State().DocumentElement(), svg);
    EXPECT_TRUE(parse.State().AlmostStandards());
    // The state still points at the svg, so the pointer is cleared before the svg is deleted along
    // with its root.
    parse.State().SetDocumentElement(nullptr);
    MarkupNode::DeleteSubtree(root);
  }
  ExpectAllReturned();
}

TEST_F(ElementHooksTest, AReplacementTreeTakesItsFirstHtmlHeadAndBody) {
  {
    HookedParse parse;
    // Makes the parse's own root the replacement tree, with its html, head and body still unset so
    // that the insertions below can fill them in.
    parse.State().SetReplacementTree(parse.Root(), nullptr, nullptr, nullptr, nullptr);
    // The p comes first, so the html, head and body are implied before the written tags arrive.
    // Those later tags must not replace what was taken first.
    parse.Feed("<p>a</p><body class=x><html lang=y><p>b");
    EXPECT_EQ(parse.State().ReplacementHtml(), FirstOfType(parse.Root(), HTML_ELEMENT_HTML));
    EXPECT_EQ(parse.State().ReplacementHead(), FirstOfType(parse.Root(), HTML_ELEMENT_HEAD));
    EXPECT_EQ(parse.State().ReplacementBody(), FirstOfType(parse.Root(), HTML_ELEMENT_BODY));
    EXPECT_NE(parse.State().ReplacementBody(), nullptr);
    // The state lets go of the tree before the tree is destroyed at the end of the block.
    parse.State().SetReplacementTree(nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  ExpectAllReturned();
}

// A field value with as little behaviour as possible: the test needs only its presence on the
// control, not what it holds.
class FieldValueDouble : public FieldValueAccess {
 public:
  bool HoldsOnOffState() const noexcept override { return false; }
  bool IsOn() const noexcept override { return false; }
  void SetOn(bool) noexcept override {}
  Status GetCurrentText(UniString*) const noexcept override { return STATUS_OK; }
  Status SetCurrentText(std::u16string_view) noexcept override { return STATUS_OK; }
};

TEST_F(ElementHooksTest, AControlWithAFieldValueGetsItsFormValueFlags) {
  {
    EnvironmentDouble environment;
    HookedParse parse;
    parse.State().DocumentHooks().SetEnvironment(&environment);
    // Kept open so that there is a body to insert into. The input in this markup has no field
    // value and must not be flagged.
    parse.Feed("<form><input name=a>", true);
    // Only a control holding a field value.
    EXPECT_EQ(environment.flagged, "");
    MarkupNode* body = parse.State().BodyElement();
    MarkupNode* input = MarkupNode::Create();
    ASSERT_TRUE(input);
    ASSERT_EQ(input->Construct(&parse.State(), XML_NS_INDEX_HTML, HTML_ELEMENT_INPUT, nullptr, 0, false), STATUS_OK);
    Own<FieldValueDouble> value = MakeOwn<FieldValueDouble>();
    ASSERT_TRUE(value);
    // The attribute stores the bare pointer and, once this has succeeded, the element owns the
    // object. The local owner lets go only afterwards, so a failed call still leaves the object
    // with exactly one owner.
    ASSERT_GE(input->SetAttribute(ATTR_PRIVATE_FORM_VALUE, ATTR_VALUE_OBJECT, reinterpret_cast<uintptr_t>(value.get()),
                                  true, ATTR_GROUP_MARKUP, true, false, false, false, false),
              0);
    (void)value.release();
    EXPECT_EQ(parse.State().DocumentHooks().InsertNode(body, input, nullptr), INSERT_DONE);
    EXPECT_EQ(environment.flagged, "<input>");
    parse.Feed("");
  }
  ExpectAllReturned();
}

// Which elements had their pseudo-classes applied, in order.
class PseudoClassLayout : public LayoutDouble {
 public:
  void ApplyPseudoClassState(MarkupNode* element) override {
    // The base class is called too, since other tests read its count of updates while this class
    // adds the order of the elements.
    LayoutDouble::ApplyPseudoClassState(element);
    applied += NodeName(element);
  }
  std::string applied;
};

TEST_F(ElementHooksTest, NodesAreStyledByTheLayoutModeAndAFinishedTextareaUpdatesWhatFollows) {
  // Comments are not styled; incremental layout and frameset documents
  // style into the chain and leave the boxes to the next layout.
  struct Row {
    bool incremental;
    bool frameset;
    bool boxes;
  } rows[] = {{false, false, true}, {true, false, false}, {false, true, false}};
  for (const Row& row : rows) {
    // Indexed by whether the markup had a comment. The two counts must be equal, which shows that
    // the comment was not styled.
    int styles[2] = {};
    for (bool comment : {false, true}) {
      LayoutDouble layout;
      FeedOptions options;
      options.layout = &layout;
      HookedParse parse(options);
      parse.State().SetIncrementalLayout(row.incremental);
      // Both modes are set before feeding, as each node is styled when it is inserted.
      parse.State().SetFramesetDocument(row.frameset);
      parse.Feed(comment ? "<p>a<!--c--><b>x</b>" : "<p>a<b>x</b>");
      styles[comment] = layout.styles;
      EXPECT_EQ(layout.boxes > 0, row.boxes) << row.incremental << row.frameset;
      EXPECT_GT(layout.styles, 0);
    }
    EXPECT_EQ(styles[0], styles[1]) << row.incremental << row.frameset;
  }

  {
    // A textarea whose end is parsed before other elements.
    PseudoClassLayout layout;
    FeedOptions options;
    options.layout = &layout;
    HookedParse parse(options);
    parse.Feed("<div></div><p><input name=a>");
    MarkupNode* div = FirstOfType(parse.Root(), HTML_ELEMENT_DIV);
    ASSERT_NE(div, nullptr);
    // Forgets the updates made by the first parse, so that only those caused by the textarea are
    // looked at.
    layout.applied.clear();
    const std::u16string markup = u"<textarea>t</textarea>";
    ASSERT_EQ(ParseMarkupInto(div, &parse.State(), markup.data(), -1, div, nullptr), 0);
    // The p and the input follow the div in the document, so they are updated one after the other
    // and their names stand together in the log.
    const size_t after = layout.applied.find("<p><input>");
    EXPECT_NE(after, std::string::npos) << layout.applied;
    // If the textarea were not in the log at all, find would give the largest possible value and
    // the comparison would fail as well, so no separate check is needed.
    EXPECT_LT(layout.applied.find("<textarea>"), after) << layout.applied;
  }
  ExpectAllReturned();
}

TEST_F(ElementHooksTest, WithoutParentOrNodeNothingIsInserted) {
  MarkupDocState state;
  MarkupNode* root = MarkupNode::Create();
  // Either argument missing gives -1, and the tree stays as it was. The root is not taken over by
  // the failed call, so the test deletes it.
  EXPECT_EQ(state.DocumentHooks().InsertNode(nullptr, root, nullptr), -1);
  EXPECT_EQ(state.DocumentHooks().InsertNode(root, nullptr, nullptr), -1);
  EXPECT_EQ(root->FirstChild(), nullptr);
  MarkupNode::DeleteSubtree(root);
  ExpectAllReturned();
}

// A tag given back through several levels (implied html and body, closed
// paragraphs and table parts) has its source resolved once, by the level
// that first saw it.
TEST_F(ElementHooksLinkTest, EachStartTagsSourceIsCheckedOnce) {
  // The sources are listed in the order of the markup, not of the tree: in the third row the img
  // inside the table is asked about between the embed and the input. A refused source is asked
  // about once too, and parsing goes on behind it.
  struct Row {
    std::string_view markup;
    std::vector<std::string> asked;
  } rows[] = {
      {"<img src=a>", {"a"}},
      {"<html><head><title>t</title></head><img src=a><img src=b>", {"a", "b"}},
      {"<p><b><i>x<embed src=a></i></b><table><img src=b><tr><td><input src=c>", {"a", "b", "c"}},
      {"<table><tbody><tr><td>x</table><script src=a></script><img src=a>", {"a", "a"}},
      {"<ul><li><object src=a></object><li><img src=refused><img src=b>", {"a", "refused", "b"}},
  };
  for (const Row& row : rows) {
    HooksHostDouble host;
    HookedParse parse({}, &host);
    parse.State().SetBaseUrl(base_);
    parse.Feed(row.markup);
    std::vector<std::string> expected;
    for (const std::string& name : row.asked) expected.push_back("http://example.com/dir/" + name);
    EXPECT_EQ(host.sources, expected) << row.markup;
  }
  ExpectBudgetBack();
}

using doctree_testing::CallLog;

// An element of the namespace and type; null when it cannot be made.
MarkupNode* NewElement(MarkupDocState* state, int32_t ns, int32_t type, TokenAttribute* tokens = nullptr) {
  MarkupNode* element = MarkupNode::Create();
  if (element && element->Construct(state, ns, type, tokens, 0, false) != STATUS_OK) {
    // A half-made element belongs to nobody yet, so it is deleted here and the caller gets null
    // rather than an element it could not use.
    MarkupNode::DeleteSubtree(element);
    return nullptr;
  }
  return element;
}

// An element under a root of its own, to insert into outside the document;
// *root owns both. Null when they cannot be made.
MarkupNode* DetachedParent(MarkupDocState* state, int32_t ns, int32_t type, MarkupNode** root) {
  *root = NewElement(state, 0, NODE_TYPE_ROOT);
  MarkupNode* parent = *root ? NewElement(state, ns, type) : nullptr;
  // From here on the root owns the parent, and whatever a test inserts below it, so deleting the
  // root once frees all of them.
  if (parent) parent->AppendTo(*root);
  return parent;
}
using doctree_testing::SvgManagerDouble;
using doctree_testing::WmlWindowDouble;

// The two strings are compared with the whole call log, so an empty one demands that neither the
// window nor the manager was called at that step.
struct ForeignRow {
  int32_t ns;
  int32_t type;
  // A WML attribute of the element (0 none).
  int32_t wml_attribute;
  bool wml_context;
  // The calls its insertion and then its end make.
  const char* inserted;
  const char* ended;
  // The host's title notices and the layout's pseudo-class updates at its
  // end.
  int titles;
  int pseudo;
};

// WML elements register their events, HTML ones only with a deck's event
// attribute and a WML context; SVG elements go to the SVG manager; cards,
// anchors and selects end as a deck needs.
TEST_F(ElementHooksTest, WmlAndSvgElementsReachTheWindowsContextAndTheSvgManager) {
  // An HTML element is registered only for the event attributes that fit it: ontimer counts on a
  // body but not on an option, where onpick does. For a select the context decides whether its end
  // makes any calls. SVG elements reach their manager with or without a context.
  const ForeignRow rows[] = {
      {XML_NS_INDEX_WML, WML_ELEMENT_CARD, 0, true, "events:<card>", "clear", 1, 0},
      // Without a context the window still hears of WML elements.
      {XML_NS_INDEX_WML, WML_ELEMENT_CARD, 0, false, "events:<card>", "clear", 1, 0},
      {XML_NS_INDEX_WML, WML_ELEMENT_ANCHOR, 0, true, "events:<anchor>", "", 0, 1},
      {XML_NS_INDEX_HTML, HTML_ELEMENT_BODY, WML_ATTRIBUTE_ONTIMER, true, "events:<body>", "", 0, 0},
      {XML_NS_INDEX_HTML, HTML_ELEMENT_BODY, WML_ATTRIBUTE_ONTIMER, false, "", "", 0, 0},
      {XML_NS_INDEX_HTML, HTML_ELEMENT_BODY, 0, true, "", "", 0, 0},
      {XML_NS_INDEX_HTML, HTML_ELEMENT_HTML, WML_ATTRIBUTE_ONENTERFORWARD, true, "events:<html>", "", 0, 0},
      {XML_NS_INDEX_HTML, HTML_ELEMENT_HTML, WML_ATTRIBUTE_ONENTERBACKWARD, true, "events:<html>", "", 0, 0},
      {XML_NS_INDEX_HTML, HTML_ELEMENT_OPTION, WML_ATTRIBUTE_ONPICK, true, "events:<option>", "", 0, 0},
      {XML_NS_INDEX_HTML, HTML_ELEMENT_OPTION, WML_ATTRIBUTE_ONTIMER, true, "", "", 0, 0},
      {XML_NS_INDEX_HTML, HTML_ELEMENT_OPTION, WML_ATTRIBUTE_ONPICK, false, "", "", 0, 0},
      {XML_NS_INDEX_HTML, HTML_ELEMENT_SELECT, 0, true, "", "init:<select> store-initial:<select>", 0, 0},
      {XML_NS_INDEX_HTML, HTML_ELEMENT_SELECT, 0, false, "", "", 0, 0},
      {XML_NS_INDEX_SVG, SVG_ELEMENT_SVG, 0, true, "svg-in:<svg>", "svg-end:<svg>", 0, 0},
      {XML_NS_INDEX_SVG, SVG_ELEMENT_HANDLER, 0, false, "svg-in:<handler>", "svg-end:<handler>", 0, 0},
  };
  const std::u16string value = u"x";
  for (const ForeignRow& row : rows) {
    const std::string where = std::to_string(row.ns) + "/" + std::to_string(row.type) + "/" +
                              std::to_string(row.wml_attribute) + "/" + std::to_string(row.wml_context);
    CallLog log;
    WmlWindowDouble wml(&log, row.wml_context);
    SvgManagerDouble svg(&log);
    HooksHostDouble host;
    PseudoClassLayout layout;
    HookedParse parse({}, &host);
    ElementHooks& hooks = parse.State().DocumentHooks();
    // The services are set on the hooks directly, and nothing is fed: the test calls InsertNode
    // and EndElement itself, so the log holds the calls of one element only.
    hooks.SetWmlWindow(&wml);
    hooks.SetSvgManager(&svg);
    hooks.SetLayout(&layout);
    MarkupNode* root;
    MarkupNode* parent = DetachedParent(&parse.State(), XML_NS_INDEX_HTML, HTML_ELEMENT_DIV, &root);
    ASSERT_TRUE(parent);
    TokenAttribute tokens[2];
    if (row.wml_attribute) {
      tokens[0].code = row.wml_attribute;
      // The attribute has to carry the WML namespace even on an HTML element, because that is what
      // makes it a deck's event attribute.
      tokens[0].namespace_index = XML_NS_INDEX_WML;
      tokens[0].value = value.data();
      tokens[0].value_length = 1;
    }
    MarkupNode* element = NewElement(&parse.State(), row.ns, row.type, tokens);
    ASSERT_TRUE(element) << where;
    CascadeNode chain;
    // The parent needs its place in the cascade, since with a layout set the inserted element is
    // styled below it.
    CascadeNode* parent_cascade = chain.PushChild(parent);
    ASSERT_TRUE(parent_cascade);
    EXPECT_GE(hooks.InsertNode(parent, element, parent_cascade), 0) << where;
    EXPECT_EQ(log.text, row.inserted) << where;
    // Cleared between the two steps so that the calls made at the end are judged apart from those
    // made at the insertion.
    log.text.clear();
    layout.pseudo_updates = 0;
    hooks.EndElement(element, nullptr);
    EXPECT_EQ(log.text, row.ended) << where;
    EXPECT_EQ(host.titles, row.titles) << where;
    EXPECT_EQ(layout.pseudo_updates, row.pseudo) << where;
    if (row.titles) {
      // Goes with the rows of the card element: its end clears both state bits in one call,
      // besides sending the title notice.
      EXPECT_EQ(wml.cleared, WML_STATE_IN_SHOWN_CARD | WML_STATE_NEW_CARD) << where;
    }
    if (row.type == HTML_ELEMENT_SELECT) {
      // The options are reported complete with or without a context; only the calls to the WML
      // window depend on it.
      EXPECT_EQ(host.options_complete, "<select>") << where;
    }
    EXPECT_FALSE(parse.State().OutOfMemory()) << where;
    // The cascade refers to the elements, so its nodes below the top are dropped before the tree
    // is deleted.
    chain.ClearFollowing();
    MarkupNode::DeleteSubtree(root);
  }
  ExpectAllReturned();
}

// An SVG handler's text is its script, not content; a failure of either
// service fails the insertion as out of memory.
TEST_F(ElementHooksTest, AnSvgHandlersTextIsNoContentAndTheServicesFailuresAreOutOfMemory) {
  // The same text goes under both parents, so the parent's type alone makes the difference: below
  // the svg element it counts as content, below the handler it does not.
  for (const int32_t parent_type : {SVG_ELEMENT_HANDLER, SVG_ELEMENT_SVG}) {
    HookedParse parse;
    MarkupNode* root;
    MarkupNode* parent = DetachedParent(&parse.State(), XML_NS_INDEX_SVG, parent_type, &root);
    ASSERT_TRUE(parent);
    const std::u16string text = u"run()";
    EXPECT_GE(parse.State().DocumentHooks().InsertText(parent, nullptr, text.data(), 5, false, false), 0);
    EXPECT_EQ(parse.State().HasContent(), parent_type != SVG_ELEMENT_HANDLER) << parent_type;
    MarkupNode::DeleteSubtree(root);
  }
  // Both doubles are set to fail, but each round reaches only the service of its own namespace, so
  // each failure is proved by itself.
  for (const int32_t ns : {XML_NS_INDEX_WML, XML_NS_INDEX_SVG}) {
    CallLog log;
    WmlWindowDouble wml(&log);
    wml.register_answer = STATUS_NO_MEMORY;
    SvgManagerDouble svg(&log);
    svg.inserted_answer = STATUS_NO_MEMORY;
    HookedParse parse;
    parse.State().DocumentHooks().SetWmlWindow(&wml);
    parse.State().DocumentHooks().SetSvgManager(&svg);
    MarkupNode* root;
    MarkupNode* parent = DetachedParent(&parse.State(), XML_NS_INDEX_HTML, HTML_ELEMENT_DIV, &root);
    ASSERT_TRUE(parent);
    // The casts give both arms of the choice the same type.
    MarkupNode* element = NewElement(&parse.State(), ns, ns == XML_NS_INDEX_WML ? static_cast<int32_t>(WML_ELEMENT_CARD) : static_cast<int32_t>(SVG_ELEMENT_SVG));
    ASSERT_TRUE(element);
    // No cascade is passed, which is allowed: the element is inserted without being styled and the
    // services are called all the same.
    EXPECT_EQ(parse.State().DocumentHooks().InsertNode(parent, element, nullptr), STATUS_NO_MEMORY.Value()) << ns;
    EXPECT_TRUE(parse.State().OutOfMemory()) << ns;
    // The element stays in the tree, as any whose hook failed.
    EXPECT_EQ(element->ParentNode(), parent) << ns;
    // The failed element is still a child of the parent, so this frees it too; deleting it
    // separately would free it twice.
    MarkupNode::DeleteSubtree(root);
  }
  ExpectAllReturned();
}

}  // namespace
}  // namespace tree_builder_test
