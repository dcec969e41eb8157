// Out of memory at each allocation in turn over a page load that runs
// scripts (inline, written and external), meets meta elements and takes
// the response's link headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/strings/text_buffer.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/parse/markup_lexer.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/tests/document_page_doubles.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/tree_builder_feeder.h"

namespace document_test {
namespace {

class DocumentMemorySweepTest : public doctree_test::DoctreeFixture {};

bool AnyProvisional(const MarkupNode* root) {
  for (const TreeNode* walk = root->FirstChild(); walk; walk = walk->Next())
    if (static_cast<const MarkupNode*>(walk)->Origin() == NODE_ORIGIN_DEFERRED_EVENTS) return true;
  return false;
}

// The scripts' commands, a write that ran out of memory counted: the
// script hears of it as its document.write failing.
class CountingSink : public DocumentSink {
 public:
  bool Execute(FakeTask* task, const FakeCommand& command) override {
    if (command.op == 'w' || command.op == 'l') {
      const Status written =
          document->State()->GetScriptLoadQueue()->Write(task, command.argument, command.op == 'l');
      failed_writes += written == STATUS_NO_MEMORY;
      return written != STATUS_NO_MEMORY;
    }
    return DocumentSink::Execute(task, command);
  }
  int32_t failed_writes = 0;
};

// The page document's loop as PageLoad runs it, with its buffers made
// before the sweep arms its failure, so that every shortage falls in the
// document or the script queue.
class SweptLoad {
 public:
  SweptLoad(const std::u16string& text, std::u16string_view source) : text_(text), source_(source) {
    chunk_.reserve(text.size() + 1);
    tail_.reserve(text.size() + 1);
    page_.loads.reserve(64);
    page_.events.reserve(256);
    page_.reopened.reserve(64);
    page_.links.push_back({u"h.css", u"stylesheet", u"", u"", u"", u"", u""});
    page_.decoder = "utf-8";
    page_.env = &env_;
    sink_.document = &document_;
    finished_.reserve(64);
  }

  void Run(const std::vector<size_t>& cuts) {
    for (size_t i = 0; i <= cuts.size() && !page_.stop; ++i) {
      last_ = i == cuts.size();
      Offer(last_ ? text_.size() : std::max(cuts[i], at_));
      Pump();
    }
  }
  MarkupDocument& Document() { return document_; }
  int32_t Calls() const { return calls_; }
  // Shortages the calls other than LoadData answered with.
  int32_t OtherReports() const { return other_reports_ + sink_.failed_writes; }

 private:
  void Pump() {
    for (int round = 0; round < 10000; ++round) {
      bool acted = env_.Tasks()->RunReady();
      if (!env_.Finished().empty()) {
        finished_.assign(env_.Finished().begin(), env_.Finished().end());
        env_.Finished().clear();
        MarkupDocState* state = document_.State();
        for (MarkupNode* element : finished_) {
          PendingScript* head = state->FirstPendingScript();
          if (state->IsQueueRunning() && head && head->element == element) Note(state->ScriptFinished());
        }
        acted = true;
      }
      while (loaded_ < page_.loads.size()) {
        MarkupNode* element = page_.loads[loaded_++].element;
        TextBuffer buffer;
        const uni_char* src = element->GetAttributeAsString(HTML_ATTRIBUTE_SRC, 0, false, false, &buffer);
        if (src && std::u16string_view(src) == u"e.js")
          Note(document_.ExternalScriptLoaded(element, source_));
        else
          Note(document_.ExternalScriptFailed(element));
        acted = true;
      }
      if (page_.posted && !stopped_) {
        page_.posted = false;
        stopped_ = page_.stop;
        Offer(received_);
        acted = true;
      }
      if (!acted) break;
    }
  }
  void Note(Status status) { other_reports_ += status == STATUS_NO_MEMORY; }
  bool ApplyReopen() {
    if (page_.reopen < 0) return false;
    at_ = static_cast<size_t>(page_.reopen);
    page_.reopen = -1;
    tail_.clear();
    return true;
  }
  void Offer(size_t to) {
    ApplyReopen();
    to = std::max(to, at_);
    chunk_.assign(tail_);
    chunk_.append(text_, at_, to - at_);
    at_ = to;
    received_ = std::max(received_, to);
    ++calls_;
    const int32_t left = document_.LoadData(url_, chunk_.data(), static_cast<int32_t>(chunk_.size()), nullptr,
                                            !stopped_ && !(last_ && at_ == text_.size()), 0);
    EXPECT_GE(left, 0);
    EXPECT_LE(static_cast<size_t>(left), chunk_.size());
    // No pushed-back token outlives the call: it would point into chunk_.
    EXPECT_EQ(MarkupModule::ActiveLexer()->TakePushedBack().text, nullptr);
    if (ApplyReopen()) {
      page_.posted = true;
      return;
    }
    tail_.assign(chunk_, chunk_.size() - static_cast<size_t>(std::max(left, 0)));
  }

  const std::u16string& text_;
  std::u16string_view source_;
  CountingSink sink_;
  FakeDomEnv env_{&sink_};
  PageHost page_;
  MarkupDocument document_{&page_, nullptr, nullptr, nullptr};
  UrlHandle url_;
  std::u16string chunk_, tail_;
  std::vector<MarkupNode*> finished_;
  size_t at_ = 0, received_ = 0, loaded_ = 0;
  bool last_ = false, stopped_ = false;
  int32_t calls_ = 0;
  int32_t other_reports_ = 0;
};

TEST_F(DocumentMemorySweepTest, AShortageAnywhereInAScriptedPageIsReportedAndLeavesAWholeTree) {
  const std::u16string text =
      u"<html><head><meta http-equiv=Content-Type content=\"text/html; charset=utf-8\">"
      u"<meta http-equiv=refresh content=\"5; url=next.html\">"
      u"<meta http-equiv=Link content=\"<a.css>; rel=stylesheet, <b.html>; rel=next\">"
      u"<title>t</title><script>w(<b id=w>B</b>)</script></head><body>"
      u"<p>x<script src=e.js></script>y<i id=i>z</i><script>l(<u>);w(q)</script>end";
  const std::vector<size_t> cuts = {40, 150, 260};
  const std::u16string_view source = u"w(<em>E</em>);w(<script>w(F)</scr);w(ipt>)";
  std::string whole;
  uint64_t runs = 0;
  for (uint64_t nth = 1;; ++nth) {
    SweptLoad load(text, source);
    CoreAllocator::FailNthAllocation(nth);
    load.Run(cuts);
    const bool hit = CoreAllocator::InjectedFailureHit();
    CoreAllocator::FailNthAllocation(0);
    MarkupDocument& document = load.Document();
    // A shortage is reported, once a call at most, and none is left
    // recorded; without one the page is whole.
    EXPECT_LE(document.OutOfMemoryReports(), load.Calls()) << nth;
    EXPECT_FALSE(document.State()->OutOfMemory()) << nth;
    if (MarkupNode* root = document.Root()) {
      doctree_test::ExpectLinksAgree(root);
      if (document.IsComplete()) {
        EXPECT_FALSE(AnyProvisional(root)) << nth;
      }
    }
    if (!hit) {
      EXPECT_EQ(document.OutOfMemoryReports(), 0);
      EXPECT_TRUE(document.IsComplete());
      whole = tree_builder_test::Dump(document.Root());
      break;
    }
    ++runs;
    // Each reaches the page as -2, or the script whose write failed.
    EXPECT_TRUE(document.OutOfMemoryReports() > 0 || load.OtherReports() > 0) << "shortage " << nth << " unreported";
  }
  EXPECT_GT(runs, 100u);
  // The run without a shortage built the whole page.
  for (const char* part : {"<em>", "\"Fy\"", "<u>", "qend\"", "<link>", "<meta>"})
    EXPECT_NE(whole.find(part), std::string::npos) << part << " in\n" << whole;
  ExpectAllReturned();
}

}  // namespace
}  // namespace document_test
