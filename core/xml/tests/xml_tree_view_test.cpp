/*
 * Checks what XmlTreeView does with its derived operations when it has a navigator and when it has
 * none. PrimitiveTree answers the primitives with fixed values, and when built as navigated it
 * installs a RecordingNavigator that writes the operation and its arguments to a log. The tests
 * run the same calls on a navigated tree and on one that stands alone, then compare answers and
 * log entries. Trees and navigators share one log and one deletion counter by pointer, so both
 * must be declared before the trees: the destructors still write to the counter.
 */
#include "core/xml/views/xml_tree_view.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/base/strings/text_buffer.h"
#include "core/xml/xml_names.h"

namespace {

// A tree that gives the primitives only; its navigator, when it has one,
// records the derived operations it is asked for and answers 7.
class PrimitiveTree : public XmlTreeView {
 public:
  PrimitiveTree(std::vector<std::string>* log, int* deleted, bool navigated);
  // A navigated tree adds two to the counter, one for itself and one for its navigator, which
  // derives from this class too.
  ~PrimitiveTree() override { ++*deleted_; }

  bool IsXml() const noexcept override { return true; }
  int32_t GetNodeType(XmlTreeNode) noexcept override { return XML_TREE_ELEMENT; }
  XmlTreeNode GetRoot(XmlTreeNode) noexcept override { return 1; }
  XmlTreeNode GetParent(XmlTreeNode) noexcept override { return 0; }
  XmlTreeNode GetFirstChild(XmlTreeNode) noexcept override { return 0; }
  XmlTreeNode GetLastChild(XmlTreeNode) noexcept override { return 0; }
  XmlTreeNode GetNextSibling(XmlTreeNode) noexcept override { return 0; }
  XmlTreeNode GetPreviousSibling(XmlTreeNode) noexcept override { return 0; }
  bool IsEmptyText(XmlTreeNode) noexcept override { return false; }
  bool IsWhitespaceText(XmlTreeNode) noexcept override { return false; }
  // The local name depends on the node, so the test can tell that GetName passed node 2 on rather
  // than some other number.
  void GetNameInto(XmlPrefixedName* name, XmlTreeNode node) noexcept override {
    name->SetShallow(u"urn:u", u"p", node == 2 ? u"two" : u"other");
  }
  const uni_char* GetPiTarget(XmlTreeNode) noexcept override { return nullptr; }
  XmlTreeAttributeList* GetAttributesInto(XmlTreeAttributeList** list, XmlTreeNode element, bool specified_only,
                                          bool without_declarations) noexcept override {
    // Both flags show in the entry: element 4 with specified_only alone logs "into 4 specified",
    // with both flags "into 4 specified plain".
    log_->push_back("into " + std::to_string(element) + (specified_only ? " specified" : "") +
                    (without_declarations ? " plain" : ""));
    *list = &list_;
    return &list_;
  }
  Status GetText(const uni_char** text, XmlTreeNode, TextBuffer*) noexcept override {
    *text = nullptr;
    return STATUS_OK;
  }
  Status GetDocumentUrl(UrlHandle*) noexcept override { return STATUS_OK; }
  const XmlDeclInfo* GetDocumentInfo() noexcept override { return nullptr; }

 private:
  class EmptyList : public XmlTreeAttributeList {
   public:
    // With a count of 0 no index is in range, which is why Get has just the one answer.
    int32_t Count() const noexcept override { return 0; }
    Status Get(int32_t, XmlPrefixedName*, const uni_char**, bool*, bool*, TextBuffer*) noexcept override {
      return STATUS_OUT_OF_RANGE;
    }
  };

 protected:
  std::vector<std::string>* log_;
  int* deleted_;
  EmptyList list_;
};

class RecordingNavigator : public PrimitiveTree {
 public:
  // The false stops the recursion: a navigator that was itself navigated would build another
  // navigator, and so on without end.
  RecordingNavigator(std::vector<std::string>* log, int* deleted) : PrimitiveTree(log, deleted, false) {}
  XmlTreeNode GetDocumentElement(XmlTreeNode n) noexcept override { return Note("document element", n); }
  XmlTreeNode GetAncestor(XmlTreeNode n) noexcept override { return Note("ancestor", n); }
  XmlTreeNode GetNextInDocument(XmlTreeNode n) noexcept override { return Note("next", n); }
  XmlTreeNode GetNextDescendant(XmlTreeNode n, XmlTreeNode top) noexcept override {
    // Two arguments go into one number, the second times 100: node 3 under top 4 logs 403, while
    // swapped arguments would log 304. This stays unambiguous while the first argument is below
    // 100.
    return Note("descendant", n + top * 100);
  }
  XmlTreeNode GetFollowing(XmlTreeNode n) noexcept override { return Note("following", n); }
  XmlTreeNode GetPreviousInDocument(XmlTreeNode n) noexcept override { return Note("previous", n); }
  XmlTreeNode GetPreceding(XmlTreeNode n, XmlTreeNode c) noexcept override { return Note("preceding", n + c * 100); }
  // The 7 from Note turns into true here, so the table expects 1 for the bool operations.
  bool IsAncestorOrSelf(XmlTreeNode a, XmlTreeNode b) noexcept override { return Note("ancestor or self", a + b * 100); }
  bool Precedes(XmlTreeNode a, XmlTreeNode b) noexcept override { return Note("precedes", a + b * 100); }
  void SetStopNode(XmlTreeNode n) noexcept override { Note("stop", n); }
  // The cdata flag adds 100, so "type 1" in the walk test means type 1 with the flag off.
  void SetTypeFilter(int32_t type, bool cdata) noexcept override { Note("type", type + (cdata ? 100 : 0)); }
  // The failure is deliberate. It differs from the STATUS_NOT_SUPPORTED of a view without
  // navigator, and it makes the walk by name take its error path.
  Status SetNameFilter(const XmlNsName&, bool copy, int32_t*, int32_t*) noexcept override {
    Note("name", copy);
    return STATUS_NO_MEMORY;
  }
  Status SetAttributeNameFilter(const XmlNsName&, bool copy, int32_t*, int32_t*) noexcept override {
    Note("attribute name", copy);
    return STATUS_OK;
  }
  Status SetAttributeValueFilter(const uni_char*, bool copy) noexcept override {
    Note("attribute value", copy);
    return STATUS_OK;
  }
  void ClearFilters() noexcept override { Note("clear", 0); }
  bool Matches(XmlTreeNode n) noexcept override { return Note("matches", n); }
  int32_t IndexOfAttribute(XmlTreeNode n, const XmlNsName&) noexcept override {
    return static_cast<int32_t>(Note("index of attribute", n));
  }
  int32_t IndexOfNamespace(XmlTreeNode n, const uni_char*, const uni_char*) noexcept override {
    return static_cast<int32_t>(Note("index of namespace", n));
  }
  // The id text is not logged, so the entry reads "id 0" whatever is looked up; the 7 arrives
  // through the out parameter.
  Status GetElementById(XmlTreeNode* out, const uni_char*) noexcept override {
    *out = Note("id", 0);
    return STATUS_OK;
  }

 private:
  // Returning 7 from one place lets a test tell a forwarded answer from the 0 or 1 that the
  // primitives give.
  XmlTreeNode Note(const char* what, XmlTreeNode n) {
    log_->push_back(std::string(what) + " " + std::to_string(n));
    return 7;
  }
};


// Defined down here because MakeOwn needs RecordingNavigator to be a complete type, and that class
// in turn derives from this one.
PrimitiveTree::PrimitiveTree(std::vector<std::string>* log, int* deleted, bool navigated)
    : log_(log), deleted_(deleted) {
  if (navigated) SetNavigator(MakeOwn<RecordingNavigator>(log, deleted));
}

TEST(XmlTreeViewTest, DerivedOperationsGoToTheNavigatorWithTheirArguments) {
  std::vector<std::string> log;
  int deleted = 0;
  XmlNsName name;
  name.SetUriAndLocal(u"urn:u", u"x");
  struct Row {
    // Nodes, bools, indexes and status values are all widened to int64_t so that one table can
    // hold them.
    std::function<int64_t(XmlTreeView*)> call;
    std::string logged;
    int64_t without;
    // A bool or a status of the navigator's passes as it is.
    int64_t navigated = 7;
  };
  const Row rows[] = {
      {[](XmlTreeView* v) { return int64_t(v->GetDocumentElement(3)); }, "document element 3", 0},
      {[](XmlTreeView* v) { return int64_t(v->GetAncestor(3)); }, "ancestor 3", 0},
      {[](XmlTreeView* v) { return int64_t(v->GetNextInDocument(3)); }, "next 3", 0},
      {[](XmlTreeView* v) { return int64_t(v->GetNextDescendant(3, 4)); }, "descendant 403", 0},
      {[](XmlTreeView* v) { return int64_t(v->GetFollowing(3)); }, "following 3", 0},
      {[](XmlTreeView* v) { return int64_t(v->GetPreviousInDocument(3)); }, "previous 3", 0},
      {[](XmlTreeView* v) { return int64_t(v->GetPreceding(3, 5)); }, "preceding 503", 0},
      {[](XmlTreeView* v) { return int64_t(v->IsAncestorOrSelf(3, 5)); }, "ancestor or self 503", 0, 1},
      {[](XmlTreeView* v) { return int64_t(v->Precedes(3, 5)); }, "precedes 503", 0, 1},
      {[](XmlTreeView* v) { return int64_t(v->Matches(3)); }, "matches 3", 0, 1},
      {[&](XmlTreeView* v) { return int64_t(v->SetNameFilter(name, true, nullptr, nullptr).Value()); }, "name 1",
       STATUS_NOT_SUPPORTED.Value(), STATUS_NO_MEMORY.Value()},
      {[&](XmlTreeView* v) { return int64_t(v->IndexOfAttribute(3, name)); }, "index of attribute 3", -1},
      {[&](XmlTreeView* v) { return int64_t(v->IndexOfNamespace(3, u"urn:u", nullptr)); }, "index of namespace 3",
       -1},
      {[](XmlTreeView* v) {
         // Starting at 9 shows whether the out parameter was written. A failure subtracts 100: a
         // node reset to 0 gives the expected -100, an untouched one would give -91.
         XmlTreeNode found = 9;
         const Status status = v->GetElementById(&found, u"i");
         return status == STATUS_OK ? int64_t(found) : int64_t(found) - 100;
       },
       "id 0", -100},
  };
  {
    // The inner scope destroys both trees before the deletions are counted.
    PrimitiveTree navigated(&log, &deleted, true);
    PrimitiveTree alone(&log, &deleted, false);
    for (const Row& row : rows) {
      // Clearing first means the comparison below also proves that the call reached the navigator
      // exactly once.
      log.clear();
      const int64_t answer = row.call(&navigated);
      EXPECT_EQ(log, std::vector<std::string>{row.logged});
      EXPECT_EQ(answer, row.navigated) << row.logged;
      log.clear();
      EXPECT_EQ(row.call(&alone), row.without) << row.logged;
      EXPECT_TRUE(log.empty());
    }
    // The two the base builds itself.
    XmlPrefixedName got;
    // The old parts must be gone afterwards, so a GetName that did nothing would be noticed.
    got.SetShallow(u"old", u"old", u"old");
    EXPECT_EQ(alone.GetName(&got, 2), &got);
    EXPECT_EQ(std::u16string(got.Local()), u"two");
    log.clear();
    EXPECT_EQ(alone.GetAttributes(4, true, false)->Count(), 0);
    EXPECT_EQ(log, std::vector<std::string>{"into 4 specified"});
    EXPECT_EQ(deleted, 0);
  }
  // The view and its navigator.
  EXPECT_EQ(deleted, 3);
  // Null is accepted and deletes nothing; the count goes from 3 to 5 through the next call only.
  XmlTreeView::Free(nullptr);
  XmlTreeView::Free(new PrimitiveTree(&log, &deleted, true));
  EXPECT_EQ(deleted, 5);
}

// A view without a walk of its own walks by its filters: a name it cannot
// take is reported with no node, and the filters are left clear.
TEST(XmlTreeViewTest, AWalkByNameWithoutItsOwnGoesThroughTheFilters) {
  std::vector<std::string> log;
  int deleted = 0;
  XmlNsName name;
  name.SetUriAndLocal(u"urn:u", u"x");
  XmlTreeNameWalk walk;
  // The walk keeps a pointer to the name, which therefore has to outlive it.
  walk.names[0] = &name;
  PrimitiveTree navigated(&log, &deleted, true);
  PrimitiveTree alone(&log, &deleted, false);
  XmlTreeNode next = 9;
  EXPECT_EQ(navigated.GetNextNamedDescendant(&next, &walk, 3, 4), STATUS_NO_MEMORY);
  EXPECT_EQ(next, 0u);
  // The filters are cleared, the type set and the name passed without a copy; when that fails they
  // are cleared again. No "stop" or "descendant" entry follows, so the walk did not start.
  EXPECT_EQ(log, (std::vector<std::string>{"clear 0", "type 1", "name 0", "clear 0"}));
  log.clear();
  next = 9;
  EXPECT_EQ(alone.GetNextNamedDescendant(&next, &walk, 3, 4), STATUS_NOT_SUPPORTED);
  EXPECT_EQ(next, 0u);
  EXPECT_TRUE(log.empty());
}

}  // namespace
