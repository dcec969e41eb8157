// Byte-coded pointer actions (moves, presses, releases, clicks, moves
// outside the view) and completions of events in flight through the
// interactive document over a small page: presses and releases reach the
// page in the order they came, the queue never passes its cap, the count
// in flight never goes below 0, and once every event finished the queue is
// empty.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "core/pages/interactive/interactive_document.h"
#include "core/url/service/url_module.h"
#include "fuzz/markup_fuzz.h"

namespace {

using fuzz::Check;
using tree_builder_test::TreeFeeder;
using tree_builder_test::Wide;

// One press or release, reduced to its event code and x. Both the sent and the delivered lists
// hold this pair, so two presses of the same code at the same x can't be told apart.
struct Press {
  int32_t code;
  int32_t x;
};

// Stands in for the page: the document under test calls back into it. Most answers are fixed, and
// the hit target depends on x alone, so the same input bytes lead to the same run.
class QueueHost : public InteractivePageHost {
 public:
  // Counts every node from the root on, the root included. HitTest divides by this count, so the
  // root must not be null.
  explicit QueueHost(MarkupNode* root) : root_(root) {
    for (const TreeNode* walk = root; walk; walk = walk->Next()) ++nodes_;
  }
  MarkupNode* GetRootElement() override { return root_; }
  Status HitTest(int32_t x, int32_t, PointerHit* hit) override {
    int32_t counter = 0;
    // Multiples of 7 hit nothing, so x = 14 gives a null target and x = 15 asks for node 15 %
    // nodes_. The modulo keeps the index below the node count.
    hit->element = x % 7 == 0 ? nullptr : root_->FindNthNode(x % nodes_, &counter);
    return STATUS_OK;
  }
  MarkupNode* AreaAt(MarkupNode*, int32_t, int32_t) override { return nullptr; }
  MarkupNode* GetBodyElement() override { return nullptr; }
  Status HandleMouseEvent(const PointerEventInput& input) override {
    Check(input.target == nullptr || root_->IsAncestorOf(input.target));
    // Moves and clicks get the target check above but aren't recorded, since the order rule covers
    // presses and releases only.
    if (input.type == PAGE_EVENT_MOUSEDOWN || input.type == PAGE_EVENT_MOUSEUP)
      delivered.push_back(Press{input.type, input.document_x});
    return STATUS_OK;
  }
  Status Restyle(MarkupNode* element, uint32_t) override {
    Check(root_->IsAncestorOf(element));
    return STATUS_OK;
  }
  Status DispatchEvent(int32_t, MarkupNode*, int32_t) override { return STATUS_OK; }
  void MarkFieldChanged(MarkupNode*, bool) override {}
  bool HasFocusedObject(MarkupNode*) override { return false; }
  void ReleaseObjectFocus(MarkupNode*, int32_t) override {}
  void SetHighlightedMark(MarkupNode*, bool) override {}
  int32_t GetDocumentWidth() override { return 0; }
  void MarkRootForLayout() override {}
  void ClearLinkStatus() override {}
  void ClearStatusText() override {}
  void RecordError(Status) override {}
  bool IsBeingTornDown() override { return false; }

  std::vector<Press> delivered;

 private:
  MarkupNode* root_;
  int32_t nodes_ = 0;
};

// The presses and releases the page heard came in this order among those
// sent: queued ones may be dropped at the cap, never reordered.
bool IsInOrder(const std::vector<Press>& delivered, const std::vector<Press>& sent) {
  // This index only moves forward. With down 5, up 5, down 9 sent, a delivery of down 5, down 9
  // passes and leaves it at 3; down 9 before down 5 fails, as nothing is left to match the second.
  size_t at = 0;
  for (const Press& press : delivered) {
    while (at < sent.size() && (sent[at].code != press.code || sent[at].x != press.x)) ++at;
    if (at == sent.size()) return false;
    // Steps past the matched entry, so one sent press can't account for two deliveries.
    ++at;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Static, so one clock object serves every call; it is attached before the core is created and
  // detached after the core is deleted.
  static ManualClock clock(0, 1.6e12);
  SetCoreClock(&clock);
  Check(Core::Create().IsOk());
  // The modules are locals installed by address, so DestroyModules has to run before this function
  // returns.
  ConsoleModule console;
  UrlModule urls;
  MarkupModule markup;
  Check(g_core.InstallModule(ConsoleModule::SLOT, &console).IsOk());
  Check(g_core.InstallModule(UrlModule::SLOT, &urls).IsOk());
  Check(g_core.InstallModule(MarkupModule::SLOT, &markup).IsOk());
  Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
  {
    // This block ends the tree, and the one inside it the document, before the modules are
    // destroyed.
    TreeFeeder feeder;
    feeder.Feed(Wide("<div><b>x</b> y</div><p>z<a href=q>w</a></p><div>v</div>"), false);
    MarkupNode* root = feeder.Root();
    // Every other element restyles by hover.
    bool flip = false;
    for (TreeNode* walk = root; walk; walk = walk->Next()) {
      auto* node = static_cast<MarkupNode*>(walk);
      // The flip sits behind the element test, so text nodes don't disturb the alternation: the
      // first, third and fifth elements get the state.
      if (node->IsElement() && (flip = !flip))
        node->SetState(MarkupNode::STATE_DYNAMIC_PSEUDO_DEPENDENT, true);
    }
    QueueHost host(root);
    std::vector<Press> sent;
    {
      InteractiveDocument document(&host);
      // Each action takes two bytes, the kind and then x from 0 to 255; an odd last byte is
      // ignored.
      for (size_t at = 0; at + 2 <= size; at += 2) {
        const int32_t x = data[at + 1];
        switch (data[at] & 7) {
          case 0:
            document.PointerAction(PAGE_EVENT_MOUSEMOVE, x, 0, 0, 0, false);
            break;
          case 1:
          case 2: {
            const int32_t code = (data[at] & 7) == 1 ? PAGE_EVENT_MOUSEDOWN : PAGE_EVENT_MOUSEUP;
            sent.push_back(Press{code, x});
            document.PointerAction(code, x, 0, 1, 0, false);
            break;
          }
          case 3:
            document.PointerAction(PAGE_EVENT_CLICK, x, 0, 1, 0, false);
            break;
          case 4:
            document.PointerAction(PAGE_EVENT_MOUSEMOVE, x, 0, 0, 0, true);
            break;
          case 5:
            document.ForceDrain();
            [[fallthrough]];
          default:
            // Also runs with nothing in flight, which is what puts the lower bound checked below
            // to the test.
            document.OnPointerEventDone();
            break;
        }
        Check(document.GetQueueLength() <= POINTER_QUEUE_CAP);
        Check(document.GetEventsInFlight() >= 0);
      }
      // The guard turns a count that never drains into a failed check instead of an endless loop.
      for (int32_t guard = 0; guard < 100000 && document.GetEventsInFlight() > 0; ++guard)
        document.OnPointerEventDone();
      Check(document.GetEventsInFlight() == 0);
      Check(document.GetQueueLength() == 0);
    }
    // Compared after the document is destroyed, so presses delivered during its teardown count
    // too.
    Check(IsInOrder(host.delivered, sent));
  }
  g_core.DestroyModules();
  Core::Delete();
  SetCoreClock(nullptr);
  return 0;
}
