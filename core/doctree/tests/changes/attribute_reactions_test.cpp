// What a script's attribute change sets off beyond the tree: the script
// side's collections and names, a new image source and its load event, a
// frame's new document, a canvas's size, the forms' registry; and the box
// walks for changed styles and SVG images.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/loads/inline_load_record.h"
#include "core/doctree/names/markup_names.h"
#include "core/doctree/scripts/script_queue.h"
#include "core/doctree/testing/element_change_host_double.h"
#include "core/doctree/testing/layout_node_double.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/script_attr_double.h"
#include "core/doctree/tests/tree_builder_doubles.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "core/doctree/text/document_text.h"
#include "core/url/service/url_module.h"

namespace {

using doctree_test::ScriptEnvironmentDouble;
using doctree_testing::CallLog;
using doctree_testing::ElementChangeHostDouble;
using tree_builder_test::TreeFeeder;
using tree_builder_test::Wide;

// Runs attribute setters on a fed tree and reads the reactions from three doubles reached through
// context_. The script double records the collections and names it is told of, while the host
// double writes its calls into log_, separated by blanks. A test loads markup, finds nodes by id,
// empties the records, sets an attribute and compares what was recorded, so an unexpected extra
// call fails it as surely as a missing one.
class AttributeReactionsTest : public doctree_test::DoctreeUrlFixture {
 protected:
  void Load(const char* markup) {
    feeder_ = std::make_unique<TreeFeeder>();
    UrlHandle base;
    ASSERT_EQ(urls_.Facade()->GetUrl(&base, u"http://example.com/dir/page.html"), STATUS_OK);
    feeder_->State().SetBaseUrl(base);
    feeder_->Feed(Wide(markup), false);
    context_.state = &feeder_->State();
    context_.script = &script_;
    context_.changes = &host_;
  }
  void TearDown() override {
    // The tree has to be gone before the check that everything was returned, as the feeder is a
    // member and would otherwise outlive it.
    feeder_.reset();
    ExpectAllReturned();
    DoctreeUrlFixture::TearDown();
  }
  // Walks the whole tree from the root and gives the first element whose id matches, so of
  // duplicate ids the first one reached wins. Null means no match. Only elements are asked for an
  // id, and the lookup sees the present id: after a test renames a node, the old name no longer
  // finds it.
  MarkupNode* ById(const char* id) {
    const std::u16string wanted = Wide(id);
    for (TreeNode* walk = feeder_->Root(); walk; walk = walk->Next()) {
      auto* node = static_cast<MarkupNode*>(walk);
      const uni_char* value = node->IsElement() ? node->GetIdValue() : nullptr;
      if (value && wanted == value) return node;
    }
    return nullptr;
  }
  // Takes the numeric code path: no name is passed and the namespace index is 0. The widened
  // string is a temporary that lives to the end of the call expression, which is long enough for
  // the setter to read it.
  Status Set(MarkupNode* element, int32_t code, const char* text) {
    return element->SetAttributeTextFromScript(context_, code, nullptr, 0, Wide(text).c_str());
  }

  std::unique_ptr<TreeFeeder> feeder_;
  ScriptEnvironmentDouble script_;
  CallLog log_;
  // Declared after log_, whose address it takes, so the log is built before the host and destroyed
  // after it.
  ElementChangeHostDouble host_{&log_};
  DocumentContext context_;
};

TEST_F(AttributeReactionsTest, CollectionsHearOfTheAttributesTheySelectBy) {
  Load(
      "<div id=div></div><link id=link><a id=a></a><map><area id=area></map><label "
      "id=label></label>"
      "<input id=input><select id=select></select><object id=object></object><p id=p></p>");
  // A row's bits are the mask the script side must receive, and 0 means it must not be called at
  // all. The same attribute can matter on one element and not on another: rel gives 256 on a link
  // and nothing on an anchor, href gives 32 on an anchor and nothing on a link. The object's 24 is
  // two bits, 8 and 16, which must arrive joined in one call.
  struct Row {
    const char* id;
    int32_t code;
    int32_t bits;
  } rows[] = {
      {"div", HTML_ATTRIBUTE_CLASS, 1024}, {"link", HTML_ATTRIBUTE_REL, 256},
      {"a", HTML_ATTRIBUTE_REL, 0},        {"label", HTML_ATTRIBUTE_FOR, 512},
      {"a", HTML_ATTRIBUTE_HREF, 32},      {"area", HTML_ATTRIBUTE_HREF, 32},
      {"link", HTML_ATTRIBUTE_HREF, 0},    {"input", HTML_ATTRIBUTE_TYPE, 2},
      {"select", HTML_ATTRIBUTE_FORM, 2},  {"p", HTML_ATTRIBUTE_FORM, 0},
      {"object", HTML_ATTRIBUTE_DATA, 24}, {"p", HTML_ATTRIBUTE_TITLE, 0},
  };
  for (const Row& row : rows) {
    // Rows share one document, so the record is emptied each time to count only this row's call.
    script_.collections.clear();
    MarkupNode* element = ById(row.id);
    ASSERT_NE(element, nullptr) << row.id;
    ASSERT_EQ(Set(element, row.code, "x"), STATUS_OK) << row.id;
    if (row.bits == 0) {
      EXPECT_TRUE(script_.collections.empty()) << row.id << " " << row.code;
      continue;
    }
    ASSERT_EQ(script_.collections.size(), 1u) << row.id << " " << row.code;
    EXPECT_EQ(script_.collections[0].first, element);
    EXPECT_EQ(script_.collections[0].second, row.bits) << row.id << " " << row.code;
  }
  // An attribute of another namespace on an HTML element is no collection's.
  MarkupNode* div = ById("div");
  script_.collections.clear();
  // The code is the one that gave 1024 in the first row. Only the namespace differs, which shows
  // that a code has its meaning only together with its namespace.
  div->NotifyCollectionsOfAttributeChange(context_, HTML_ATTRIBUTE_CLASS, XML_NS_INDEX_XML);
  EXPECT_TRUE(script_.collections.empty());
}

TEST_F(AttributeReactionsTest, ANewImageSourceLoadsAndTellsItsLoadWhenNothingIsLeftLoading) {
  enum Images { ON, OFF };
  // The answer is what the host double returns from the load. With 1 the load is under way and no
  // event is due yet; with 2 or a refusal nothing is left loading, so the event follows at once.
  // If the load itself sent the event, it must not be sent twice. With images off there is no load
  // but still an event, and running out of memory gives no event and is returned to the caller.
  struct Row {
    const char* name;
    Images images;
    int32_t answer;
    bool record_sends;
    const char* log;
    Status status;
  } rows[] = {
      {"load started", ON, 1, false, "load:http://example.com/dir/a.png|1:<img>", STATUS_OK},
      {"in the cache", ON, 2, false, "load:http://example.com/dir/a.png|1:<img> event:19:<img>",
       STATUS_OK},
      {"refused", ON, -4095, false, "load:http://example.com/dir/a.png|1:<img> event:19:<img>",
       STATUS_OK},
      {"told within the load", ON, 2, true, "load:http://example.com/dir/a.png|1:<img>", STATUS_OK},
      {"images off", OFF, 1, false, "event:19:<img>", STATUS_OK},
      {"out of memory", ON, STATUS_NO_MEMORY.Value(), false,
       "load:http://example.com/dir/a.png|1:<img>", STATUS_NO_MEMORY},
  };
  for (const Row& row : rows) {
    Load("<img id=img src=old.png><input id=button type=image>");
    MarkupNode* img = ById("img");
    // The old source was loaded and told.
    InlineLoadRecord* record = InlineLoadRecord::Create(img, INLINE_KIND_IMAGE, nullptr);
    ASSERT_NE(record, nullptr);
    // Both marks of the earlier load are set, here on the record and below on the element. The "in
    // the cache" row still expects an event, so a mark left from the old source must not silence
    // the new one.
    record->SetFlag(InlineLoadRecord::FLAG_EVENT_SENT, true);
    ASSERT_GE(img->SetAttribute(ATTR_PRIVATE_EVENT_RAISED, ATTR_NUMBER, 1, false, ATTR_GROUP_MARKUP,
                                true, false, false, false, false),
              0);
    log_.text.clear();
    host_.images = row.images == ON;
    host_.load_answer = row.answer;
    host_.record_sends_event = row.record_sends;
    host_.record = record;
    EXPECT_EQ(Set(img, HTML_ATTRIBUTE_SRC, "a.png"), row.status) << row.name;
    EXPECT_EQ(log_.text, row.log) << row.name;
    // The element's mark is gone in each row, even where the load failed or was never tried.
    EXPECT_FALSE(img->HasAttribute(ATTR_PRIVATE_EVENT_RAISED, ATTR_GROUP_MARKUP, true)) << row.name;
    // A record in no URL's list is its owner's to free.
    delete record;
  }
  // An input of type image reloads the same way; other inputs do not.
  Load("<input id=button type=image><input id=text>");
  // The last row left the memory failure as the load's answer. With 2 the image button has its
  // event at once. Both elements are inputs and would log the same tag, so a single load and event
  // pair shows that the text field stayed quiet.
  host_.load_answer = 2;
  log_.text.clear();
  ASSERT_EQ(Set(ById("button"), HTML_ATTRIBUTE_SRC, "b.png"), STATUS_OK);
  ASSERT_EQ(Set(ById("text"), HTML_ATTRIBUTE_SRC, "b.png"), STATUS_OK);
  EXPECT_EQ(log_.text, "load:http://example.com/dir/b.png|1:<input> event:19:<input>");
}

TEST_F(AttributeReactionsTest, FramesOpenTheirNewSourceOnlyOnAShownPage) {
  Load("<iframe id=iframe></iframe><object id=object></object><div id=div></div>");
  // Keeps the told elements in order, so that a second notification for the same frame would show
  // as a second entry.
  struct FrameListener : FrameChangeListener {
    void Notify(MarkupNode* element) override { told.push_back(element); }
    std::vector<MarkupNode*> told;
  } listener;
  MarkupNode* iframe = ById("iframe");
  // An iframe opens by its src and an object by its data; a div with a src opens nothing, though
  // the attribute is still stored with success.
  ASSERT_EQ(Set(iframe, HTML_ATTRIBUTE_SRC, "f.html"), STATUS_OK);
  ASSERT_EQ(Set(ById("object"), HTML_ATTRIBUTE_DATA, "o.html"), STATUS_OK);
  ASSERT_EQ(Set(ById("div"), HTML_ATTRIBUTE_SRC, "d.html"), STATUS_OK);
  EXPECT_EQ(
      log_.text,
      "open:http://example.com/dir/f.html:<iframe> open:http://example.com/dir/o.html:<object>");

  // The listener hears of an opened frame, not of a missing one.
  const int32_t slot =
      iframe->FindAttributeIndex(HTML_ATTRIBUTE_SRC, nullptr, 0, false, false, false);
  // Runs only the reaction, for the value already stored in the slot, which is how the listener
  // can be passed directly. The slot index has to be looked up first, because the reaction reads
  // its attribute by position.
  ASSERT_EQ(iframe->ApplyAttributeChange(context_, &listener, slot, HTML_ATTRIBUTE_SRC, 0, false),
            STATUS_OK);
  // With no frame to open, the call still succeeds but the listener is not told, so its list keeps
  // the single entry from the call before.
  host_.has_frame = false;
  ASSERT_EQ(iframe->ApplyAttributeChange(context_, &listener, slot, HTML_ATTRIBUTE_SRC, 0, false),
            STATUS_OK);
  EXPECT_EQ(listener.told, std::vector<MarkupNode*>{iframe});

  log_.text.clear();
  // On a page that is not shown the new source is accepted and stored without opening a document.
  host_.shown = false;
  ASSERT_EQ(Set(iframe, HTML_ATTRIBUTE_SRC, "g.html"), STATUS_OK);
  EXPECT_EQ(log_.text, "");
}

TEST_F(AttributeReactionsTest, ACanvasSideBelowOneTakesItsDefault) {
  Load("<canvas id=canvas></canvas><canvas id=bare></canvas>");
  MarkupNode* canvas = ById("canvas");
  Own<AttrValueObject> object = MakeOwn<AttrValueObject>();
  // The element takes ownership of the object through the true that follows the value. It is
  // stored under a private attribute, and it is what makes the canvas one that can be resized.
  ASSERT_GE(canvas->SetAttribute(ATTR_PRIVATE_OBJECT, ATTR_VALUE_OBJECT,
                                 reinterpret_cast<uintptr_t>(object.get()), true, ATTR_GROUP_MARKUP,
                                 true, false, false, false, false),
            0);
  // Given up only after the attribute was stored. Released earlier, the object would leak if the
  // assertion failed; not released at all, it would be freed twice.
  object.release();
  // Below 1 the width becomes 300 and the height 150, whether the text was "0" or "-5"; 1 is the
  // smallest side that is kept. The size sent to the canvas and the stored number must agree, so
  // both are checked.
  struct Row {
    int32_t code;
    const char* text;
    const char* log;
    int32_t stored;
  } rows[] = {
      {HTML_ATTRIBUTE_WIDTH, "0", "canvas:300|width:<canvas>", 300},
      {HTML_ATTRIBUTE_WIDTH, "120", "canvas:120|width:<canvas>", 120},
      {HTML_ATTRIBUTE_HEIGHT, "-5", "canvas:150|height:<canvas>", 150},
      {HTML_ATTRIBUTE_HEIGHT, "1", "canvas:1|height:<canvas>", 1},
  };
  for (const Row& row : rows) {
    log_.text.clear();
    ASSERT_EQ(Set(canvas, row.code, row.text), STATUS_OK) << row.text;
    EXPECT_EQ(log_.text, row.log) << row.text;
    // Read back as a number, the attribute gives the corrected side: after setting "0" it is 300,
    // not 0.
    EXPECT_EQ(static_cast<int32_t>(canvas->GetAttribute(row.code, ATTR_NUMBER, 0, 0, false)),
              row.stored)
        << row.text;
  }
  // A canvas without its object (scripting off) has nothing to resize.
  log_.text.clear();
  // The value is below 1 as in the first row, so the silence here comes from the absent object and
  // not from a value that needed no correction.
  ASSERT_EQ(Set(ById("bare"), HTML_ATTRIBUTE_WIDTH, "0"), STATUS_OK);
  EXPECT_EQ(log_.text, "");
}

TEST_F(AttributeReactionsTest, NamesAndFormsFollowTheElementInTheDocument) {
  Load("<form id=form><input id=radio type=radio name=r><input id=text name=t></form>");
  MarkupNode* form = ById("form");
  MarkupNode* radio = ById("radio");
  // The new id is used two lines later as the radio's form, so the order of these changes matters.
  ASSERT_EQ(Set(form, HTML_ATTRIBUTE_ID, "form2"), STATUS_OK);
  ASSERT_EQ(Set(radio, HTML_ATTRIBUTE_NAME, "s"), STATUS_OK);
  ASSERT_EQ(Set(radio, HTML_ATTRIBUTE_FORM, "form2"), STATUS_OK);
  ASSERT_EQ(Set(ById("text"), HTML_ATTRIBUTE_NAME, "u"), STATUS_OK);
  // The id slot is an ID: the page's XML Events listeners bind again.
  EXPECT_EQ(log_.text, "rebind rename-form:<form> regroup:<input> regroup:<input>");
  // The three are the form's id and the two names. The form attribute points at an element without
  // naming the one that carries it.
  EXPECT_EQ(script_.renamed.size(), 3u);

  // A type change makes the value of the new type first, then regroups
  // whatever the new type: a button that stopped being a radio leaves its
  // group, a field that became one joins.
  log_.text.clear();
  ASSERT_EQ(Set(radio, HTML_ATTRIBUTE_TYPE, "checkbox"), STATUS_OK);
  ASSERT_EQ(Set(ById("text"), HTML_ATTRIBUTE_TYPE, "radio"), STATUS_OK);
  EXPECT_EQ(log_.text, "input-type:<input> regroup:<input> input-type:<input> regroup:<input>");

  // Out of the document only the script side hears of the new names; an
  // input still takes a value of its new type.
  MarkupNode* loose_input = Element(HTML_ELEMENT_INPUT, XML_NS_INDEX_HTML);
  ASSERT_NE(loose_input, nullptr);
  log_.text.clear();
  ASSERT_EQ(Set(loose_input, HTML_ATTRIBUTE_TYPE, "checkbox"), STATUS_OK);
  ASSERT_EQ(Set(loose_input, HTML_ATTRIBUTE_DISABLED, ""), STATUS_OK);
  ASSERT_EQ(Set(loose_input, HTML_ATTRIBUTE_VALUE, "v"), STATUS_OK);
  // The disabled change between the two leaves no entry, and the type change brings no regroup as
  // it did in the document. The value change does reach the field, marked "out" where an input in
  // the document is marked "in".
  EXPECT_EQ(log_.text, "input-type:<input> field:45|out:<input>");
  // No tree owns a loose element, so the test must delete it itself, or the check at teardown
  // would find it not returned.
  MarkupNode::DeleteSubtree(loose_input);
  MarkupNode* loose = Element(HTML_ELEMENT_FORM, XML_NS_INDEX_HTML);
  ASSERT_NE(loose, nullptr);
  log_.text.clear();
  script_.renamed.clear();
  ASSERT_EQ(Set(loose, HTML_ATTRIBUTE_ID, "f"), STATUS_OK);
  // The same change in the document logged a rebind and a form rename. Here the host hears
  // nothing, while the script side is still told once.
  EXPECT_EQ(log_.text, "");
  EXPECT_EQ(script_.renamed, std::vector<MarkupNode*>{loose});
  MarkupNode::DeleteSubtree(loose);

  // A slot declared as an ID rebinds the page's XML Events listeners.
  MarkupNode* text = ById("text");
  const int32_t slot =
      text->FindAttributeIndex(HTML_ATTRIBUTE_NAME, nullptr, 0, false, false, false);
  ASSERT_GE(slot, 0);
  // The entry is copied out and written back to its own slot with everything unchanged except the
  // ID mark. The NoCopy setter keeps the same value pointer, so the ownership flag has to be
  // carried over with it.
  const AttrEntry entry = text->Slots()[slot];
  text->SetAttributeAtNoCopy(slot, entry.Code(), entry.Kind(), entry.value, entry.Namespace(),
                             entry.OwnsValue(), entry.IsSpecial(), true, entry.IsSpecified(),
                             false);
  log_.text.clear();
  // The code and namespace passed are not those of the stored name attribute, so the rebind can
  // come only from the slot's ID mark.
  ASSERT_EQ(text->ApplyAttributeChange(context_, nullptr, slot, 77, XML_NS_INDEX_XML, false),
            STATUS_OK);
  EXPECT_EQ(log_.text, "rebind");
}

// xml:id names the element as an id does: the script side's named look-ups
// forget it when it is set, changed or removed by any of the setters, and
// the page's XML Events listeners bind again; a removal leaves no ID slot
// behind to say so.
TEST_F(AttributeReactionsTest, XmlIdChangesReachTheNamedLookups) {
  Load("<p id=p></p>");
  MarkupNode* p = ById("p");
  ASSERT_NE(p, nullptr);
  // The steps run in order on one element and depend on each other: the change needs the value set
  // before it, and each removal needs the attribute that the step before left behind.
  struct Step {
    const char* what;
    std::function<Status()> change;
  } const steps[] = {
      {"set",
       [&] { return p->SetAttributeByNameFromScript(context_, u"id", XML_NS_INDEX_XML, u"x"); }},
      {"changed",
       [&] { return p->SetAttributeByNameFromScript(context_, u"id", XML_NS_INDEX_XML, u"y"); }},
      {"removed", [&] { return p->RemoveAttributeFromScript(context_, u"id", XML_NS_INDEX_XML); }},
      {"set present",
       [&] {
         return p->SetAttributeFromScript(context_, MARKUP_UNKNOWN_ATTRIBUTE, u"id",
                                          XML_NS_INDEX_XML, true);
       }},
      {"removed by presence",
       [&] {
         return p->SetAttributeFromScript(context_, MARKUP_UNKNOWN_ATTRIBUTE, u"id",
                                          XML_NS_INDEX_XML, false);
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    script_.renamed.clear();
    log_.text.clear();
    ASSERT_EQ(step.change(), STATUS_OK);
    // Exactly one notice and one rebind per step; a setter that reported both the old and the new
    // value separately would fail here.
    EXPECT_EQ(script_.renamed, std::vector<MarkupNode*>{p});
    EXPECT_EQ(log_.text, "rebind");
  }
  // After the last removal the attribute must really be gone: -1 is the answer for no such slot.
  // The notices therefore cannot be read from a slot after the change.
  EXPECT_EQ(
      p->FindAttributeIndex(MARKUP_UNKNOWN_ATTRIBUTE, u"id", XML_NS_INDEX_XML, true, false, false),
      -1);
}

// A layout box that reports its style change to a list shared by several boxes, which makes the
// order of calls across the tree visible. The list is borrowed and must outlive the box.
class StyleBox : public LayoutNodeDouble {
 public:
  StyleBox(MarkupNode* element, std::vector<MarkupNode*>* told, bool fails = false,
           bool svg = false)
      : LayoutNodeDouble(element), told_(told), fails_(fails), svg_(svg) {}
  // The element is recorded before the failure is returned, so a failing box appears as the last
  // entry of the list.
  int32_t OnStyleChanged(LayoutPageDocument*) noexcept override {
    told_->push_back(GetElement());
    return fails_ ? STATUS_NO_MEMORY.Value() : 0;
  }
  bool IsSvgImageContent() const noexcept override { return svg_; }

 private:
  std::vector<MarkupNode*>* told_;
  bool fails_;
  bool svg_;
};

// Disabled and read-only reach the control whose widget shows them: an
// option's is its select's; elements without such a state ask nothing.
// An input's checked and value reach its value.
TEST_F(AttributeReactionsTest, DisabledAndReadOnlyReachTheWidgetThatShowsThem) {
  Load(
      "<select id=select><optgroup><option id=option>o</option></optgroup></select>"
      "<textarea id=area></textarea><input id=input><div id=div></div><fieldset id=set>"
      "</fieldset><button id=button>b</button>");
  // The expected log is complete, so an empty one means no reaction at all. A disabled option
  // gives two entries for two elements: the option itself is reported as disabled, but the control
  // state asked for is that of the select, found above the optgroup between them. Read-only
  // matters for the input and the textarea and not for the select.
  const struct {
    const char* id;
    int32_t code;
    const char* log;
  } rows[] = {
      {"input", HTML_ATTRIBUTE_DISABLED, "disabled:<input> control-state:<input>"},
      {"input", HTML_ATTRIBUTE_READONLY, "control-state:<input>"},
      {"area", HTML_ATTRIBUTE_READONLY, "control-state:<textarea>"},
      {"select", HTML_ATTRIBUTE_DISABLED, "disabled:<select> control-state:<select>"},
      {"select", HTML_ATTRIBUTE_READONLY, ""},
      {"option", HTML_ATTRIBUTE_DISABLED, "disabled:<option> control-state:<select>"},
      {"button", HTML_ATTRIBUTE_DISABLED, "disabled:<button> control-state:<button>"},
      {"set", HTML_ATTRIBUTE_DISABLED, "disabled:<fieldset> control-state:<fieldset>"},
      {"div", HTML_ATTRIBUTE_DISABLED, ""},
      // The value's own attributes.
      {"input", HTML_ATTRIBUTE_CHECKED, "field:87|in:<input>"},
      {"input", HTML_ATTRIBUTE_VALUE, "field:45|in:<input>"},
      {"area", HTML_ATTRIBUTE_VALUE, ""},
  };
  for (const auto& row : rows) {
    log_.text.clear();
    ASSERT_EQ(Set(ById(row.id), row.code, ""), STATUS_OK) << row.id;
    EXPECT_EQ(log_.text, row.log) << row.id << " " << row.code;
  }
  // Enabled again, the control is not one made disabled.
  log_.text.clear();
  // The first row left the input disabled, so there is something to remove. Its widget state is
  // asked for again, but the "disabled" entry of the first row must not come back.
  ASSERT_EQ(
      ById("input")->SetAttributeFromScript(context_, HTML_ATTRIBUTE_DISABLED, nullptr, 0, false),
      STATUS_OK);
  EXPECT_EQ(log_.text, "control-state:<input>");
}

// A control's style and a param's name and value are laid out by the
// parent; other elements' styles need no new structure above them.
TEST_F(AttributeReactionsTest, TheParentThatLaysItOutIsBuiltAgain) {
  // Each element with a style under test has a paragraph of its own, so a mark on one parent
  // cannot come from another row's change.
  Load(
      "<p id=p1><input id=input></p><p id=p2><select id=select></select></p>"
      "<p id=p3><textarea id=area></textarea></p><object id=object><param id=param></object>"
      "<p id=p4><span id=span></span></p>");
  tree_builder_test::PageDouble page;
  context_.page = &page;
  const struct {
    const char* id;
    int32_t code;
    const char* parent;
    bool rebuilt;
  } rows[] = {
      {"input", HTML_ATTRIBUTE_STYLE, "p1", true}, {"select", HTML_ATTRIBUTE_STYLE, "p2", true},
      {"area", HTML_ATTRIBUTE_STYLE, "p3", true},  {"param", HTML_ATTRIBUTE_NAME, "object", true},
      {"span", HTML_ATTRIBUTE_STYLE, "p4", false}, {"input", HTML_ATTRIBUTE_TITLE, "p1", false},
  };
  for (const auto& row : rows) {
    MarkupNode* parent = ById(row.parent);
    // Building the tree or an earlier row may have marked the parent already. Without clearing, a
    // row expecting true could pass for the wrong reason, and the second input row would find the
    // mark left by the first.
    parent->SetState(MarkupNode::STATE_STRUCTURE_DIRTY | MarkupNode::STATE_BOX_DIRTY, false);
    ASSERT_EQ(Set(ById(row.id), row.code, "color: red"), STATUS_OK) << row.id;
    EXPECT_EQ(parent->HasState(MarkupNode::STATE_STRUCTURE_DIRTY), row.rebuilt)
        << row.id << " " << row.code;
  }
  // The name row marked the object, so it is cleared once more before the value is tried.
  ById("object")->SetState(MarkupNode::STATE_STRUCTURE_DIRTY, false);
  ASSERT_EQ(Set(ById("param"), HTML_ATTRIBUTE_VALUE, "v"), STATUS_OK);
  EXPECT_TRUE(ById("object")->HasState(MarkupNode::STATE_STRUCTURE_DIRTY));
}

TEST_F(AttributeReactionsTest, ANewAccessKeyReplacesTheElementsOldOne) {
  Load("<a id=a href=x accesskey=q>a</a><a id=b href=y accesskey=z>b</a>");
  MarkupDocState& state = feeder_->State();
  // After these calls the first anchor holds q as its attribute's key and then s as its style's,
  // and the second anchor holds z.
  ASSERT_EQ(state.RegisterAccessKey(u"q", ById("a")), STATUS_OK);
  ASSERT_EQ(state.RegisterAccessKey(u"z", ById("b")), STATUS_OK);
  // A key the element's style gave is not the attribute's to take away.
  bool refused = true;
  // The flag starts as true so that the check below proves the call itself cleared it.
  ASSERT_EQ(state.RegisterAccessKeyChecked(u"s", ById("a"), &refused), STATUS_OK);
  ASSERT_FALSE(refused);

  ASSERT_EQ(Set(ById("a"), HTML_ATTRIBUTE_ACCESSKEY, "w"), STATUS_OK);
  // Only q goes. The keys were registered in lower case and are found by their capitals, so these
  // look-ups also show that the case is folded.
  EXPECT_EQ(state.FindAccessKey(u'Q'), nullptr);
  ASSERT_NE(state.FindAccessKey(u'W'), nullptr);
  EXPECT_EQ(state.FindAccessKey(u'W')->Element(), ById("a"));
  ASSERT_NE(state.FindAccessKey(u'S'), nullptr);
  ASSERT_NE(state.FindAccessKey(u'Z'), nullptr);
  EXPECT_EQ(state.FindAccessKey(u'Z')->Element(), ById("b"));

  // Removed, the attribute leaves the element no key of its own.
  ASSERT_EQ(
      ById("a")->SetAttributeFromScript(context_, HTML_ATTRIBUTE_ACCESSKEY, nullptr, 0, false),
      STATUS_OK);
  // Removing the attribute takes w away without bringing q back, and s stays because it came from
  // the style.
  EXPECT_EQ(state.FindAccessKey(u'W'), nullptr);
  EXPECT_NE(state.FindAccessKey(u'S'), nullptr);
}

// Arial is usable, Ghost known but not usable.
class TwoFaces : public FontFaceLookup {
 public:
  // Arial is 3, Ghost 4 and an unknown face -1, while only 3 counts as usable. A list must
  // therefore pass over both an unknown face and a known one that cannot be used.
  int32_t GetFontNumber(std::u16string_view face) override {
    return face == u"Arial" ? 3 : face == u"Ghost" ? 4 : -1;
  }
  bool IsUsable(int32_t number) override { return number == 3; }
  // Gives 5 for an unknown face instead of -1. No row expects 5, so a number taken from this
  // fallback would be noticed.
  int32_t GetFontNumberByName(std::u16string_view face) override {
    const int32_t number = GetFontNumber(face);
    return number < 0 ? 5 : number;
  }
};

// The element's font follows its new face list, in the document or out of
// it; a list naming no usable font leaves none, not the old one.
TEST_F(AttributeReactionsTest, ANewFaceListGivesTheElementItsFirstUsableFont) {
  TwoFaces faces;
  // The lookup is set for the whole program while faces is local to this test, so the last line
  // has to take it out again.
  SetFontFaceLookup(&faces);
  Load("<font id=f face=Start>x</font>");
  MarkupNode* font = ById("f");
  ASSERT_NE(font, nullptr);
  // The default is -1 cast to an unsigned word, returned when the element has no font number.
  // Going back through the signed word keeps the sign, so absence reads as -1.
  auto number = [&] {
    return static_cast<int32_t>(static_cast<intptr_t>(
        font->GetAttribute(ATTR_PRIVATE_FONT_NUMBER, ATTR_NUMBER, static_cast<uintptr_t>(-1),
                           ATTR_GROUP_MARKUP, true)));
  };
  // With "Ghost," in front, Arial starts at index 4096 and is not found. With ten blanks fewer it
  // starts at 4086, ends before 4096 and gives 3. The two rows lie on either side of the length
  // limit.
  const std::string far(4090, ' ');
  // The order matters: Arial comes before "Nope" and before the removal, so a number kept from the
  // old list would show as 3 where -1 is expected. The row with blanks and a double comma shows
  // that names are trimmed and empty ones skipped.
  const struct {
    std::string faces;  // "-": removed
    int32_t number;
  } rows[] = {
      {"Arial", 3},
      {"Nope", -1},
      {" Ghost ,, Arial", 3},
      {"Ghost", -1},
      {"Arial", 3},
      {"-", -1},
      {"Ghost," + far + "Arial", -1},
      {"Ghost," + far.substr(10) + "Arial", 3},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.faces.size() > 40 ? std::to_string(row.faces.size()) : row.faces);
    if (row.faces == "-")
      ASSERT_EQ(font->SetAttributeFromScript(context_, HTML_ATTRIBUTE_FACE, nullptr, 0, false),
                STATUS_OK);
    else
      ASSERT_EQ(Set(font, HTML_ATTRIBUTE_FACE, row.faces.c_str()), STATUS_OK);
    EXPECT_EQ(number(), row.number);
  }
  // Out of the document the number follows too.
  ASSERT_EQ(Set(font, HTML_ATTRIBUTE_FACE, "Arial"), STATUS_OK);
  // From here on the feeder's tree no longer holds the font, so the test deletes it below.
  font->DetachFromParent(DocumentContext{nullptr, context_.state}, nullptr);
  ASSERT_EQ(Set(font, HTML_ATTRIBUTE_FACE, "Ghost"), STATUS_OK);
  EXPECT_EQ(number(), -1);
  MarkupNode::DeleteSubtree(font);
  SetFontFaceLookup(nullptr);
}

// An object's frame keeps its margins; name and resizing reach it.
TEST_F(AttributeReactionsTest, FramesHearOfTheirNewNameResizingAndMargins) {
  Load("<iframe id=iframe></iframe><object id=object></object><div id=div></div>");
  // The iframe reports all four attributes, the object only its name and resizing, and the div
  // none. Since the whole log is compared at the end, the object's two margin changes are shown to
  // be silent.
  for (const char* id : {"iframe", "object", "div"}) {
    for (const int32_t code : {HTML_ATTRIBUTE_NAME, HTML_ATTRIBUTE_NORESIZE,
                               HTML_ATTRIBUTE_MARGINWIDTH, HTML_ATTRIBUTE_MARGINHEIGHT})
      ASSERT_EQ(Set(ById(id), code, "3"), STATUS_OK) << id << " " << code;
  }
  EXPECT_EQ(log_.text,
            "frame:18:<iframe> frame:116:<iframe> frame:156:<iframe> frame:166:<iframe> "
            "frame:18:<object> frame:116:<object>");
}

TEST_F(AttributeReactionsTest, BoxesOfTheSubtreeHearOfTheStyleChangeDepthFirst) {
  Load("<div id=top><p id=a><b id=b></b></p><i id=c></i></div><span id=after></span>");
  std::vector<MarkupNode*> told;
  // All four boxes share one list. The third is made to fail, and the last belongs to an element
  // outside the subtree that is walked.
  StyleBox top(ById("top"), &told), b(ById("b"), &told), c(ById("c"), &told, true),
      after(ById("after"), &told);
  // The nodes only point at these boxes, which live on the stack, so they are unhooked at the end
  // before the tree is torn down.
  for (StyleBox* box : {&top, &b, &c, &after}) box->GetElement()->SetLayoutBox(box);
  // p has no box and is passed; c fails and ends the walk.
  EXPECT_EQ(ById("top")->NotifyBoxesOfStyleChange(nullptr), STATUS_NO_MEMORY);
  EXPECT_EQ(told, (std::vector<MarkupNode*>{ById("top"), ById("b"), ById("c")}));
  told.clear();
  // Walking from the element without a box still reaches its child. The failing box is a sibling
  // of this subtree's root, so it is not visited and the result is success.
  EXPECT_EQ(ById("a")->NotifyBoxesOfStyleChange(nullptr), STATUS_OK);
  EXPECT_EQ(told, std::vector<MarkupNode*>{ById("b")});
  for (StyleBox* box : {&top, &b, &c, &after}) box->GetElement()->SetLayoutBox(nullptr);
}

TEST_F(AttributeReactionsTest, OnlyBoxesShowingAnSvgImageAreMarked) {
  Load("<div id=top><img id=svg><img id=png></div>");
  std::vector<MarkupNode*> told;
  // Both elements are images with a box; only what the box says of its content differs, so the tag
  // alone cannot decide which one is marked.
  StyleBox svg(ById("svg"), &told, false, true), png(ById("png"), &told);
  ById("svg")->SetLayoutBox(&svg);
  ById("png")->SetLayoutBox(&png);
  tree_builder_test::PageDouble page;
  ById("top")->MarkSvgImagesDirty(&page);
  EXPECT_TRUE(ById("svg")->HasState(MarkupNode::STATE_BOX_DIRTY));
  EXPECT_FALSE(ById("png")->HasState(MarkupNode::STATE_BOX_DIRTY));
  // The page is told of one box, matching the single image marked.
  EXPECT_EQ(page.boxes_told, 1);
  ById("svg")->SetLayoutBox(nullptr);
  ById("png")->SetLayoutBox(nullptr);
}

TEST_F(AttributeReactionsTest, AVeryDeepChainIsWalkedWithoutRecursion) {
  // A walk that used one stack frame per level would be likely to run out of stack at this depth.
  constexpr int32_t DEPTH = 100000;
  MarkupNode* root = MarkupNode::Create();
  ASSERT_NE(root, nullptr);
  MarkupNode* parent = root;
  for (int32_t i = 0; i < DEPTH; ++i) {
    MarkupNode* span = Element(HTML_ELEMENT_SPAN, XML_NS_INDEX_HTML);
    ASSERT_NE(span, nullptr);
    // Calls the base class's append by its qualified name, so only the plain tree links are made
    // for each of the 100000 spans.
    span->TreeNode::AppendTo(parent);
    parent = span;
  }
  std::vector<MarkupNode*> told;
  // Only the deepest node has a box, so the walk must pass through every level to find it.
  StyleBox deepest(parent, &told, false, true);
  parent->SetLayoutBox(&deepest);
  EXPECT_EQ(root->NotifyBoxesOfStyleChange(nullptr), STATUS_OK);
  EXPECT_EQ(told, std::vector<MarkupNode*>{parent});
  tree_builder_test::PageDouble page;
  root->MarkSvgImagesDirty(&page);
  EXPECT_TRUE(parent->HasState(MarkupNode::STATE_BOX_DIRTY));
  // The mark has to climb from the deepest node to the root, which must not recurse either.
  EXPECT_TRUE(root->HasState(MarkupNode::STATE_BOX_DIRTY));
  parent->SetLayoutBox(nullptr);
  MarkupNode::DeleteSubtree(root);
}

}  // namespace
