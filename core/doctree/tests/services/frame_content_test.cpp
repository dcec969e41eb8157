// What scripts reach through frame elements: the frame, and the script
// environment of the document it shows, null where any step is missing.
#include <gtest/gtest.h>

#include <vector>

#include "core/doctree/hooks/element_frame_host.h"
#include "core/doctree/testing/fake_script_runner.h"
#include "core/doctree/tests/doctree_fixture.h"

namespace {

// Checks the path from an element to its frame and on to the script environment of the document
// shown there. A host double plays the page: it knows a frame for one chosen element, returns a
// chosen status when asked for the environment, and records each lookup. Each table row builds one
// element and compares the status, the pointer handed out and the number of lookups.
class FrameHostDouble : public ElementFrameHost {
 public:
  ElementFrame* FindFrameForElement(MarkupNode* element) override {
    asked.push_back(element);
    return element == framed ? Frame() : nullptr;
  }
  // Hands out the environment only together with STATUS_OK; any other answer leaves null in the
  // out pointer.
  Status ConstructFrameEnvironment(ElementFrame* frame, DomEnv** out) override {
    EXPECT_EQ(frame, Frame());
    *out = answer == STATUS_OK ? environment : nullptr;
    return answer;
  }
  // A frame stands for itself only: its address is enough.
  ElementFrame* Frame() { return reinterpret_cast<ElementFrame*>(&frame_); }

  MarkupNode* framed = nullptr;
  DomEnv* environment = nullptr;
  Status answer = STATUS_OK;
  std::vector<MarkupNode*> asked;

 private:
  int frame_ = 0;
};

class FrameContentTest : public doctree_test::DoctreeFixture {
 protected:
  void TearDown() override {
    ExpectAllReturned();
    DoctreeFixture::TearDown();
  }
};

TEST_F(FrameContentTest, FrameElementsReachTheEnvironmentOfTheDocumentTheyShow) {
  doctree_testing::FakeDomEnv environment(nullptr);
  enum Has { FRAME, NO_FRAME };
  struct Row {
    int32_t type;
    Has has;
    // What the host returns; the next field is what the element must return. STATUS_NOT_SUPPORTED
    // turns into STATUS_OK with a null environment, while STATUS_NO_MEMORY passes through
    // unchanged.
    Status answer;
    Status status;
    bool reached;
  } rows[] = {
      {HTML_ELEMENT_FRAME, FRAME, STATUS_OK, STATUS_OK, true},
      {HTML_ELEMENT_IFRAME, FRAME, STATUS_OK, STATUS_OK, true},
      {HTML_ELEMENT_IFRAME, NO_FRAME, STATUS_OK, STATUS_OK, false},
      // Scripting off in the frame: scripts see nothing, not a failure.
      {HTML_ELEMENT_IFRAME, FRAME, STATUS_NOT_SUPPORTED, STATUS_OK, false},
      {HTML_ELEMENT_IFRAME, FRAME, STATUS_NO_MEMORY, STATUS_NO_MEMORY, false},
      // Other elements are not asked for a frame.
      {HTML_ELEMENT_OBJECT, FRAME, STATUS_OK, STATUS_OK, false},
      {HTML_ELEMENT_DIV, FRAME, STATUS_OK, STATUS_OK, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    MarkupNode* element = Element(row.type, XML_NS_INDEX_HTML);
    ASSERT_NE(element, nullptr);
    FrameHostDouble page;
    page.framed = row.has == FRAME ? element : nullptr;
    page.environment = &environment;
    page.answer = row.answer;
    // Starts out non-null, so a null afterwards proves that the call wrote it.
    DomEnv* out = &environment;
    EXPECT_EQ(element->GetContentEnvironment(&page, &out), row.status);
    EXPECT_EQ(out, row.reached ? &environment : nullptr);
    const bool frame_element = row.type == HTML_ELEMENT_FRAME || row.type == HTML_ELEMENT_IFRAME;
    // Counted before GetFrameNode runs, because that call puts its own question to the same host.
    EXPECT_EQ(page.asked.size(), frame_element ? 1u : 0u);
    // The frame does not depend on the script answer: the STATUS_NO_MEMORY row still gets it.
    EXPECT_EQ(element->GetFrameNode(&page),
              frame_element && row.has == FRAME ? page.Frame() : nullptr);
    EXPECT_EQ(element->GetFrameNode(nullptr), nullptr);
    // Having no host counts as a missing step, not as a failure, for every type in the table.
    EXPECT_EQ(element->GetContentEnvironment(nullptr, &out), STATUS_OK);
    EXPECT_EQ(out, nullptr);
    // The element was never attached to a tree, so the row deletes it itself before TearDown
    // checks that everything was returned.
    MarkupNode::DeleteSubtree(element);
  }
}

}  // namespace
