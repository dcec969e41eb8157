// The document's bookkeeping of single elements: the references dropped
// before an element goes, and an import into another document that moves
// listeners, drops inline loads and adopts or drops value objects.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/hooks/markup_environment.h"
#include "core/doctree/loads/inline_load_record.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/document_page_doubles.h"
#include "core/doctree/tests/markup_environment_double.h"
#include "core/doctree/tests/script_attr_double.h"
#include "core/doctree/tests/tree_builder_doubles.h"
#include "core/doctree/tests/tree_builder_feeder.h"

namespace document_test {
namespace {

using tree_builder_test::Wide;

class DocumentBookkeepingTest : public doctree_test::DoctreeFixture {};

// Stands in for the page's view. It keeps the elements it was told to forget, in the order of the
// calls, and hands out whatever script environment a test has put in place; null means the page
// has none.
class ForgettingPage : public tree_builder_test::PageDouble {
 public:
  void ForgetElement(MarkupNode* element) override { forgotten.push_back(element); }
  ScriptEnvironmentView* PageScriptEnvironment() override { return environment; }
  std::vector<MarkupNode*> forgotten;
  ScriptEnvironmentView* environment = nullptr;
};

struct LoadedPage {
  explicit LoadedPage(const char* markup) {
    // The markup is loaded first and the layout state handed over afterwards, so loading runs
    // without one.
    load.Run(Wide(markup), {});
    document.SetLayoutState(&layout_state);
  }
  // The pointer belongs to the document's tree; it is null when no element has the id.
  MarkupNode* Element(const char* id) { return document.FindById(Wide(id).c_str()); }

  // Members are built in the order they are declared. The page and the view stand before the
  // document, which takes their addresses, and the load comes after the document it works on.
  PageHost page;
  ForgettingPage view;
  MarkupDocument document{&page, nullptr, &view, nullptr};
  PageLoad load{&document, &page};
  LayoutStateDouble layout_state;
};

TEST_F(DocumentBookkeepingTest, ReferencesGoFromTheDocumentItsLayoutAndItsPage) {
  LoadedPage loaded("<div id=outer><p id=inner>x</p></div>");
  MarkupNode* inner = loaded.Element("inner");
  MarkupNode* outer = loaded.Element("outer");
  // The mark is set by hand and is the first thing expected to be gone after the call.
  inner->SetHasDocumentReferences(true);
  // Makes the layout point at the element that is about to lose its references, so the call has
  // something to redirect.
  loaded.layout_state.SetResumeElement(inner);
  inner->RemoveDocumentReferences(&loaded.document);
  EXPECT_FALSE(inner->HasDocumentReferences());
  // A reflow to resume at the element resumes at its parent.
  EXPECT_EQ(loaded.layout_state.ResumeElement(), outer);
  // The page's view was told once, about this element and no other.
  EXPECT_EQ(loaded.view.forgotten, std::vector<MarkupNode*>{inner});

  // The document element is forgotten as such.
  MarkupNode* html = loaded.document.State()->DocumentElement();
  ASSERT_NE(html, nullptr);
  // The html element goes the same way, but here the document's own pointer to it has to become
  // null as well.
  html->SetHasDocumentReferences(true);
  html->RemoveDocumentReferences(&loaded.document);
  EXPECT_EQ(loaded.document.State()->DocumentElement(), nullptr);

  // Without a document only the mark goes.
  outer->SetHasDocumentReferences(true);
  outer->RemoveDocumentReferences(nullptr);
  EXPECT_FALSE(outer->HasDocumentReferences());
  // Still the two entries for inner and html: with a null document nobody was told about outer.
  EXPECT_EQ(loaded.view.forgotten.size(), 2u);
}

// A value that moves or refuses to.
class Movable : public AttrValueObject {
 public:
  // The list is shared by the values of a test and not owned, so it records their calls in one
  // sequence.
  Movable(bool moves, std::vector<MarkupDocument*>* adopted) : moves_(moves), adopted_(adopted) {}
  // The target is recorded before the answer is given. A refusal therefore leaves an entry too,
  // and the number of entries is the number of times values were asked.
  bool Adopt(MarkupDocument* document) noexcept override {
    adopted_->push_back(document);
    return moves_;
  }

 private:
  bool moves_;
  std::vector<MarkupDocument*>* adopted_;
};

// Adds the forgotten listeners to the registered ones that the base class records. With one such
// object for each document, a test can see a listener leave one side and arrive at the other.
class ForgettingEnvironment : public doctree_test::RecordingEnvironment {
 public:
  void ForgetXmlEventsListener(MarkupNode*, XmlEventsListener* listener) override {
    forgotten.push_back(listener);
  }
  std::vector<XmlEventsListener*> forgotten;
};

TEST_F(DocumentBookkeepingTest, AnImportMovesListenersDropsInlineLoadsAndAdoptsValues) {
  LoadedPage from("<p id=p>x</p>");
  LoadedPage to("<div></div>");
  ForgettingEnvironment old_environment;
  ForgettingEnvironment new_environment;
  // Both documents only point to these environments. The environments are declared later and so
  // are destroyed first, which is why the pointers are set back to null at the end of the test.
  from.document.State()->SetEnvironment(&old_environment);
  to.document.State()->SetEnvironment(&new_environment);
  MarkupNode* p = from.Element("p");
  ASSERT_NE(p, nullptr);

  std::vector<MarkupDocument*> adopted;
  // Stores a value whose ownership passes to the element. A result of zero or more means success.
  // A failed ASSERT returns from the lambda only, so the test itself goes on.
  auto store = [&](int32_t code, uint32_t kind, uintptr_t value) {
    ASSERT_GE(p->SetAttribute(code, kind, value, true, ATTR_GROUP_MARKUP, true, false, false, false,
                              false),
              0);
  };
  Own<XmlEventsListener> listener = MakeOwn<XmlEventsListener>();
  // The address is kept for the comparisons below, since release gives the listener itself over to
  // the attribute.
  XmlEventsListener* moved = listener.get();
  store(XmlEventsListener::PRIVATE_CODE, ATTR_EVENT_BINDING,
        reinterpret_cast<uintptr_t>(listener.release()));
  // Creating the record also puts an attribute under the image code on the element, the one
  // expected to be gone after the move.
  InlineLoadRecord* record = InlineLoadRecord::Create(p, INLINE_KIND_IMAGE, nullptr);
  ASSERT_NE(record, nullptr);
  // One value that agrees to move is followed by two that refuse. The second refusal comes right
  // after a removal, the place where a walk over the slots could skip a value or ask one twice.
  store(60, ATTR_VALUE_OBJECT,
        reinterpret_cast<uintptr_t>(new (std::nothrow) Movable(true, &adopted)));
  store(61, ATTR_VALUE_OBJECT,
        reinterpret_cast<uintptr_t>(new (std::nothrow) Movable(false, &adopted)));
  store(62, ATTR_VALUE_OBJECT,
        reinterpret_cast<uintptr_t>(new (std::nothrow) Movable(false, &adopted)));
  const int32_t image_code = InlineLoadAttributeCode(INLINE_KIND_IMAGE);

  ASSERT_EQ(p->MoveToDocument(&from.document, &to.document), STATUS_OK);
  // The old document's environment is told to forget the listener and the new one to register it,
  // each exactly once, while the attribute stays on the element.
  EXPECT_EQ(old_environment.forgotten, std::vector<XmlEventsListener*>{moved});
  EXPECT_EQ(new_environment.registered, std::vector<XmlEventsListener*>{moved});
  EXPECT_TRUE(p->HasAttribute(XmlEventsListener::PRIVATE_CODE, ATTR_GROUP_MARKUP, true));
  // The import removes the attribute of the inline load but does not delete the record; the test
  // does that at the end.
  EXPECT_FALSE(p->HasAttribute(image_code, ATTR_GROUP_MARKUP, true));
  // Each value was asked once, also the one moved into a freed slot.
  EXPECT_EQ(adopted, (std::vector<MarkupDocument*>{&to.document, &to.document, &to.document}));
  // Only the value that agreed is still there; those under 61 and 62 were dropped.
  EXPECT_TRUE(p->HasAttribute(60, ATTR_GROUP_MARKUP, true));
  EXPECT_FALSE(p->HasAttribute(61, ATTR_GROUP_MARKUP, true));
  EXPECT_FALSE(p->HasAttribute(62, ATTR_GROUP_MARKUP, true));
  // The element's own attribute keeps its value.
  TextBuffer buffer;
  EXPECT_EQ(std::u16string(p->GetAttributeAsString(HTML_ATTRIBUTE_ID, 0, false, false, &buffer)),
            u"p");
  delete record;
  from.document.State()->SetEnvironment(nullptr);
  to.document.State()->SetEnvironment(nullptr);
}

// A listener list whose entries are allocated, as a page's is: joining it
// can run out of memory.
class ListingEnvironment : public doctree_test::RecordingEnvironment {
 public:
  // Each Remove takes the first entry away, so the loop ends with an empty list. The entries are
  // freed, not the listeners, which belong to their elements.
  ~ListingEnvironment() override {
    while (first_) Remove(first_->listener);
  }
  // The new entry goes to the front. If it cannot be allocated the list stays as it was and the
  // caller gets the shortage. A listener registered twice would have two entries, which Holds
  // would count.
  Status RegisterXmlEventsListener(MarkupNode*, XmlEventsListener* listener) override {
    auto* entry = new (std::nothrow) Entry{listener, first_};
    if (!entry) return STATUS_NO_MEMORY;
    first_ = entry;
    return STATUS_OK;
  }
  void ForgetXmlEventsListener(MarkupNode*, XmlEventsListener* listener) override {
    Remove(listener);
  }
  // The listener's entry moves to the other list.
  void GiveTo(ListingEnvironment* other, const XmlEventsListener* listener) {
    // The loop holds the address of the link rather than the entry, so the first entry and a later
    // one are unlinked in the same way. A listener that is not in the list changes nothing.
    for (Entry** at = &first_; *at; at = &(*at)->next) {
      if ((*at)->listener != listener) continue;
      Entry* moved = *at;
      *at = moved->next;
      // The entry is linked into the other list as it is. Nothing is allocated, so this step
      // cannot fail in the middle of a sweep.
      moved->next = other->first_;
      other->first_ = moved;
      return;
    }
  }
  // Counts entries instead of stopping at the first, so a listener listed twice shows up as 2.
  int32_t Holds(const XmlEventsListener* listener) const {
    int32_t count = 0;
    for (const Entry* at = first_; at; at = at->next) count += at->listener == listener;
    return count;
  }

 private:
  struct Entry {
    XmlEventsListener* listener;
    Entry* next;
  };
  // Frees the first entry for the listener and leaves the list alone when there is none.
  void Remove(XmlEventsListener* listener) {
    for (Entry** at = &first_; *at; at = &(*at)->next) {
      if ((*at)->listener != listener) continue;
      Entry* gone = *at;
      *at = gone->next;
      delete gone;
      return;
    }
  }
  Entry* first_ = nullptr;
};

// Out of memory while an import moves a listener: each listener is in
// exactly one document's list and the element keeps it.
TEST_F(DocumentBookkeepingTest, AnImportThatRunsOutOfMemoryLeavesEachListenerInOneList) {
  LoadedPage from("<p id=p>x</p>");
  LoadedPage to("<div></div>");
  ListingEnvironment old_environment;
  ListingEnvironment new_environment;
  from.document.State()->SetEnvironment(&old_environment);
  to.document.State()->SetEnvironment(&new_environment);
  MarkupNode* p = from.Element("p");
  ASSERT_NE(p, nullptr);
  const int32_t image_code = InlineLoadAttributeCode(INLINE_KIND_IMAGE);
  std::vector<XmlEventsListener*> listeners;
  for (int i = 0; i < 2; ++i) {
    Own<XmlEventsListener> listener = MakeOwn<XmlEventsListener>();
    // The address is noted before release hands the listener to the attribute, because the sweep
    // compares by it.
    listeners.push_back(listener.get());
    // Two listeners: private codes of their own beside the usual one.
    ASSERT_GE(p->SetAttribute(XmlEventsListener::PRIVATE_CODE + 100 * i, ATTR_EVENT_BINDING,
                              reinterpret_cast<uintptr_t>(listener.release()), true,
                              ATTR_GROUP_MARKUP, true, false, false, false, false),
              0);
    // The list is filled directly, so each listener starts with exactly one entry, in the old
    // document's list.
    ASSERT_EQ(old_environment.RegisterXmlEventsListener(p, listeners.back()), STATUS_OK);
  }
  const uint64_t failures = SweepAllocationFailures([&] {
    // The move drops the record's attribute, so each run needs a new record. When creating it
    // fails, nothing has been moved yet and the state is still the starting one.
    InlineLoadRecord* record = InlineLoadRecord::Create(p, INLINE_KIND_IMAGE, nullptr);
    if (!record) return;
    const Status moved = p->MoveToDocument(&from.document, &to.document);
    // A shortage need not make the move fail, so both results are accepted here. What has to hold
    // for both is checked below.
    EXPECT_TRUE(moved == STATUS_OK || moved == STATUS_NO_MEMORY);
    if (moved == STATUS_OK) {
      EXPECT_FALSE(p->HasAttribute(image_code, ATTR_GROUP_MARKUP, true));
    }
    for (int i = 0; i < 2; ++i) {
      XmlEventsListener* listener = listeners[static_cast<size_t>(i)];
      EXPECT_TRUE(
          p->HasAttribute(XmlEventsListener::PRIVATE_CODE + 100 * i, ATTR_GROUP_MARKUP, true));
      // The sum is 1 whether the listener moved or stayed. 0 would mean it was lost between the
      // lists, and 2 that it was registered anew without being forgotten.
      EXPECT_EQ(old_environment.Holds(listener) + new_environment.Holds(listener), 1) << i;
      if (moved == STATUS_OK) {
        EXPECT_EQ(new_environment.Holds(listener), 1) << i;
      }
      // Back where the next run starts, without allocating.
      new_environment.GiveTo(&old_environment, listener);
    }
    // Deleted on success and on failure alike, so the next run can create its own.
    delete record;
  });
  EXPECT_GT(failures, 0u);
  from.document.State()->SetEnvironment(nullptr);
  to.document.State()->SetEnvironment(nullptr);
}

// A context is filled from a page, a markup document or a script
// environment; each field is null where the one it is reached from has
// none.
TEST_F(DocumentBookkeepingTest, AContextIsFilledFromItsPageDocumentOrEnvironment) {
  LoadedPage shown("<p id=p>x</p>");
  doctree_test::ScriptEnvironmentDouble environment(shown.document.State());
  shown.view.environment = &environment;
  // Turns the four fields into plain addresses in a fixed order, so that a whole context is
  // compared in one step.
  auto fields = [](const DocumentContext& c) {
    return std::vector<const void*>{c.page, c.markup, c.state, c.script};
  };
  // The document is seen here as its base class. The two addresses may differ once they are plain
  // pointers, so the expected list names the view and the document separately.
  PageDocumentView* view = &shown.document;
  const std::vector<const void*> whole = {view, &shown.document, shown.document.State(),
                                          &environment};
  DocumentContext context;
  // One context is filled again and again, so each call has to set all four fields, whatever the
  // previous one left.
  DocumentContext::InitFromDocument(&context, view);
  EXPECT_EQ(fields(context), whole);
  DocumentContext::InitFromMarkupDocument(&context, &shown.document);
  EXPECT_EQ(fields(context), whole);
  DocumentContext::InitFromEnvironment(&context, &environment);
  EXPECT_EQ(fields(context), whole);
  // Another environment of the same page keeps its own place.
  doctree_test::ScriptEnvironmentDouble other(shown.document.State());
  // The script field takes the environment that was passed, not the one the page's view would
  // name; the state is still that of the shared document.
  DocumentContext::InitFromEnvironment(&context, &other);
  EXPECT_EQ(context.script, &other);
  EXPECT_EQ(context.state, shown.document.State());

  const std::vector<const void*> none = {nullptr, nullptr, nullptr, nullptr};
  // The context is full at this point, so the four nulls show that a null source clears it instead
  // of leaving it alone.
  DocumentContext::InitFromDocument(&context, nullptr);
  EXPECT_EQ(fields(context), none);
  DocumentContext::InitFromMarkupDocument(&context, nullptr);
  EXPECT_EQ(fields(context), none);
  DocumentContext::InitFromEnvironment(&context, nullptr);
  EXPECT_EQ(fields(context), none);
  // An environment whose window has gone has no page document.
  doctree_test::ScriptEnvironmentDouble orphan(nullptr);
  // The environment is still entered as the script; only the fields reached through the document
  // stay null.
  DocumentContext::InitFromEnvironment(&context, &orphan);
  EXPECT_EQ(fields(context), (std::vector<const void*>{nullptr, nullptr, nullptr, &orphan}));
  // A page without a script environment yet.
  shown.view.environment = nullptr;
  // The script field is null while the others are filled as before, so a missing environment does
  // not keep the document out.
  DocumentContext::InitFromDocument(&context, view);
  EXPECT_EQ(context.script, nullptr);
  EXPECT_EQ(context.state, shown.document.State());
}

}  // namespace
}  // namespace document_test
