#include "core/doctree/scripts/script_load_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/testing/fake_script_runner.h"
#include "core/doctree/tests/doctree_fixture.h"

namespace doctree_test {
namespace {

using doctree_testing::FakeScriptDocument;

class ScriptLoadQueueTest : public DoctreeFixture {};

std::u16string Wide(std::string_view text) { return std::u16string(text.begin(), text.end()); }

std::string Text(const ScriptWriteBuffer& buffer) {
  std::string out;
  for (const ListItem* item = buffer.FirstChunk(); item; item = item->Next()) {
    const TextChunk* chunk = static_cast<const TextChunk*>(item);
    for (int32_t i = 0; i < chunk->Length(); ++i)
      out.push_back(static_cast<char>(chunk->Text()[i]));
  }
  return out;
}

TEST_F(ScriptLoadQueueTest, WrittenTextIsChunkedConsumedAndCoalescedWithoutLoss) {
  {
    Own<ScriptWriteBuffer> buffer = ScriptWriteBuffer::Create();
    ASSERT_NE(buffer, nullptr);
    // Three chunks: 32766 + 32766 + 8 characters, each a repeating pattern.
    std::u16string text;
    for (int32_t i = 0; i < 2 * 32766 + 8; ++i) text.push_back(static_cast<char16_t>('a' + i % 26));
    ASSERT_EQ(buffer->Append(text.data(), 40000), STATUS_OK);
    ASSERT_EQ(buffer->Append(text.data() + 40000, static_cast<int32_t>(text.size()) - 40000),
              STATUS_OK);
    EXPECT_EQ(buffer->ChunkCount(), 3);
    EXPECT_EQ(buffer->FirstChunk()->Length(), TextChunk::APPEND_CAPACITY - 1);
    std::string expected(text.begin(), text.end());
    EXPECT_EQ(Text(*buffer), expected);
    // Partly into the first chunk: it is refilled from the next ones.
    buffer->Consume(5);
    expected.erase(0, 5);
    EXPECT_EQ(Text(*buffer), expected);
    EXPECT_EQ(buffer->FirstChunk()->Length(), TextChunk::APPEND_CAPACITY - 1);
    EXPECT_EQ(buffer->ChunkCount(), 3);
    // Past the first chunk.
    buffer->Consume(32770);
    expected.erase(0, 32770);
    EXPECT_EQ(Text(*buffer), expected);
    EXPECT_EQ(buffer->TotalLength(), static_cast<int32_t>(expected.size()));
    ASSERT_EQ(buffer->Coalesce(), STATUS_OK);
    EXPECT_EQ(buffer->ChunkCount(), 1);
    EXPECT_EQ(Text(*buffer), expected);

    Own<ScriptWriteBuffer> other = ScriptWriteBuffer::Create();
    ASSERT_EQ(other->Append(u"tail", 4), STATUS_OK);
    ASSERT_EQ(buffer->TakeAll(other.get()), STATUS_OK);
    EXPECT_EQ(Text(*buffer), expected + "tail");
    EXPECT_FALSE(other->HasText());
  }
  ExpectAllReturned();
}

struct PageRow {
  const char* page;
  const char* dump;
};

// Scripts write in place; nested writes nest; failing and bad scripts stop
// where they are; inserted scripts run before their writer goes on.
TEST_F(ScriptLoadQueueTest, WrittenTextIsParsedInPlaceAndInOrder) {
  const PageRow rows[] = {
      {"a<s>w(b)</s>c", "a[s]bc"},
      {"<s>l(x)</s>y", "[s]x\ny"},
      {"<s>w(b);w(c)</s>d", "[s]bcd"},
      {"<s>w(<s>w(x)</s>y)</s>z", "[s][s]xyz"},
      {"<s>w(<d>);w(a)</s>b", "[s]<d>ab</d>"},
      {"<s>w(<s>w(<s>w(1)</s>2)</s>3);w(4)</s>5", "[s][s][s]12345"},
      {"<s>w(a);f;w(b)</s>c", "[s]ac"},
      {"a<s>w(b)", "a<s>w(b)"},
      {"<s>i(w(b));w(c)</s>d", "[s]bcd"},
      {"<s>i(i(w(a));w(b));w(c)</s>d", "[s]abcd"},
      {"<s>w(<s>i(w(a))</s>b)</s>c", "[s][s]abc"},
      {"<s>c;w(a)</s>b", "[s]ab"},
  };
  for (const PageRow& row : rows) {
    SCOPED_TRACE(row.page);
    {
      FakeScriptDocument document;
      document.Load(Wide(row.page));
      EXPECT_EQ(document.Dump(), row.dump);
      EXPECT_TRUE(document.Finished());
      EXPECT_EQ(document.Queue()->FirstEntry(), nullptr);
      EXPECT_EQ(document.Env()->Tasks()->LiveCount(), 0);
      EXPECT_EQ(document.Env()->Protected(), 0);
    }
    ExpectAllReturned();
  }
}

TEST_F(ScriptLoadQueueTest, ACompileErrorRunsNothingAndThePageGoesOn) {
  FakeScriptDocument document;
  document.Load(u"a<s>q(</s>b<s>w(c)</s>");
  EXPECT_EQ(document.Dump(), "a[s]b[s]c");
  EXPECT_EQ(document.Env()->CompileErrors(), 1);
  EXPECT_EQ(document.Env()->Kinds(), (std::vector<std::string>{"inline", "inline"}));
}

// A script its "BeforeScript" listener prevented runs nothing, and what
// waited behind it goes on.
TEST_F(ScriptLoadQueueTest, APreventedScriptLeavesTheQueueAndThePageGoesOn) {
  FakeScriptDocument document;
  document.HoldSources(true);
  document.Load(u"a<s>x(w(Y))</s>b");
  const ScriptLoadEntry* entry = document.Queue()->FirstEntry();
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->Element()->CancelScript(document.State()), STATUS_OK);
  document.LoadSources();
  document.Pump();
  EXPECT_EQ(document.Dump(), "a[s]b");
  EXPECT_EQ(document.Queue()->FirstEntry(), nullptr);
  EXPECT_EQ(document.LoadEvents(), 0);
  // Without a document there is no queue to leave.
  EXPECT_EQ(document.Root()->CancelScript(nullptr), STATUS_OK);
}

// A loaded precompiled program runs in its element's place; data that does
// not verify runs nothing and the page goes on.
TEST_F(ScriptLoadQueueTest, AProgramRunsWhereItsElementStandsAndDataThatDoesNotVerifyRunsNothing) {
  const struct {
    std::string data;
    const char* dump;
    int32_t refused;
  } rows[] = {
      {"NFP1w(X)", "a[s]Xb", 0},
      {"NFP0w(X)", "a[s]b", 1},
      {"NFP", "a[s]b", 1},
      {"NFP1)(", "a[s]b", 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.data);
    FakeScriptDocument document;
    document.HoldSources(true);
    document.Load(u"a<s>x(w(Y))</s>b");
    const ScriptLoadEntry* entry = document.Queue()->FirstEntry();
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->State(), ScriptLoadEntry::STATE_EXTERNAL_LOADING);
    const Status ran = document.Queue()->RunProgramScript(
        entry->Element(), reinterpret_cast<const uint8_t*>(row.data.data()), row.data.size());
    EXPECT_FALSE(ran.IsError());
    document.Pump();
    EXPECT_EQ(document.Dump(), row.dump);
    EXPECT_EQ(document.Env()->RefusedPrograms(), row.refused);
    EXPECT_EQ(document.Queue()->FirstEntry(), nullptr);
    EXPECT_EQ(document.CountProvisional(), 0);
  }
}

// Deeper than the nesting limit the written text waits in the queue and is
// parsed once the level above has returned, in the same order.
TEST_F(ScriptLoadQueueTest, WritesNestedPastTheLimitWaitAndKeepTheirOrder) {
  for (int32_t depth :
       {ScriptLoadQueue::MAX_WRITE_NESTING - 1, ScriptLoadQueue::MAX_WRITE_NESTING + 5, 60}) {
    SCOPED_TRACE(depth);
    // Level k writes a script for level k + 1, then its own number.
    std::string script = "w(end)";
    std::string expected_tail = "end";
    std::string scripts;
    for (int32_t k = depth; k >= 1; --k) {
      script = "w(<s>" + script + "</s>);w(" + std::to_string(k) + ")";
      expected_tail += std::to_string(k);
      scripts += "[s]";
    }
    FakeScriptDocument document;
    document.Load(Wide("<s>" + script + "</s>!"));
    EXPECT_EQ(document.Dump(), "[s]" + scripts + expected_tail + "!");
    EXPECT_LE(document.Queue()->WriteNesting(), 0);
    EXPECT_LE(document.Env()->Tasks()->MaxDepth(), ScriptLoadQueue::MAX_WRITE_NESTING + 2);
    EXPECT_EQ(document.CountProvisional(), 0);
  }
}

TEST_F(ScriptLoadQueueTest, AnInsertedScriptHoldsItsWriterUntilItHasRun) {
  FakeScriptDocument document;
  document.HoldSources(true);
  document.Load(u"<s>x(w(b));w(c);x(w(e));w(d)</s>f");
  // The first external script holds the writer (reason 10) while it loads.
  EXPECT_EQ(document.Dump(), "[s]");
  const std::vector<int32_t>& blocks = document.Env()->Tasks()->Blocks();
  ASSERT_FALSE(blocks.empty());
  EXPECT_EQ(blocks.back(), SCRIPT_BLOCK_INSERTED_SCRIPTS);
  document.LoadSources();
  // Once the chain holds an external script the next one does not hold the
  // writer: it runs after the writer's entry.
  EXPECT_EQ(document.Dump(), "[s]bcd");
  document.LoadSources();
  EXPECT_EQ(document.Dump(), "[s]bcdef");
  // An external script that ran gets "load"; inline ones do not.
  EXPECT_EQ(document.LoadEvents(), 2);
  EXPECT_TRUE(document.Finished());
}

TEST_F(ScriptLoadQueueTest, StopFromAQueuedScriptWaitsForTheQueueToEmpty) {
  FakeScriptDocument document;
  document.Load(u"<s>s;w(a)</s>b<s>w(c)</s>");
  EXPECT_TRUE(document.StopLoadingCalled());
  // The queued script went on to the end; the page after it is not loaded.
  EXPECT_EQ(document.Dump(), "[s]a");

  FakeScriptDocument other;
  other.Queue()->RequestStop(nullptr);
  EXPECT_TRUE(other.StopLoadingCalled());
  EXPECT_FALSE(other.Queue()->IsStopPending());
}

// Two writers while a script ahead of them loads: their texts are parsed
// in queue order, each writer held (reason 2) until the entries ahead of
// it are done.
TEST_F(ScriptLoadQueueTest, ForeignWritersComeAfterTheDocumentsOwnEntriesInOrder) {
  FakeScriptDocument document;
  document.HoldSources(true);
  document.Load(u"<s>x(w(b));w(c)</s>d");
  // Threads of another document's scheduler write while this one waits.
  doctree_testing::FakeDomEnv other_env(nullptr);
  ScriptTask* writers[2];
  for (ScriptTask*& writer : writers) {
    Own<ScriptTask> task =
        MakeOwn<doctree_testing::FakeTask>(MakeOwn<doctree_testing::FakeProgram>());
    writer = task.get();
    ASSERT_EQ(other_env.Scheduler()->AddTask(&task, nullptr), SCRIPT_QUEUED);
  }
  ASSERT_EQ(document.Queue()->Write(writers[0], u"F", false), STATUS_OK);
  ASSERT_EQ(document.Queue()->Write(writers[1], u"G", false), STATUS_OK);
  ASSERT_EQ(document.Queue()->Write(writers[0], u"H", false), STATUS_OK);
  const ScriptLoadEntry* last = document.Queue()->FirstEntry();
  while (last->NextEntry()) last = last->NextEntry();
  EXPECT_TRUE(last->IsForeign());
  EXPECT_EQ(document.Dump(), "[s]");
  EXPECT_TRUE(writers[0]->IsBlocked());
  EXPECT_TRUE(writers[1]->IsBlocked());
  EXPECT_EQ(writers[1]->BlockReason(), SCRIPT_BLOCK_WRITTEN_TEXT);
  document.LoadSources();
  // The first writer's texts; the second waits until it has ended.
  EXPECT_EQ(document.Dump(), "[s]bcFH");
  EXPECT_TRUE(writers[1]->IsBlocked());
  other_env.Tasks()->RunReady();
  document.Pump();
  EXPECT_EQ(document.Dump(), "[s]bcFHG");
  // The page goes on once the second has ended too.
  other_env.Tasks()->RunReady();
  document.Pump();
  EXPECT_EQ(document.Dump(), "[s]bcFHGd");
}

// Threads of a scheduler, as timers or handlers would start them, that
// have not run yet.
std::vector<ScriptTask*> AddWriters(doctree_testing::FakeDomEnv* env, int count) {
  std::vector<ScriptTask*> writers;
  for (int i = 0; i < count; ++i) {
    Own<ScriptTask> task =
        MakeOwn<doctree_testing::FakeTask>(MakeOwn<doctree_testing::FakeProgram>());
    writers.push_back(task.get());
    EXPECT_EQ(env->Scheduler()->AddTask(&task, nullptr), SCRIPT_QUEUED);
  }
  return writers;
}

// Two threads of the page's own scheduler write while the page's external
// script loads: each waits (reason 2) behind the entries ahead of it and
// the texts come in queue order.
TEST_F(ScriptLoadQueueTest, WritersOfTheDocumentWaitBehindALoadingScriptInQueueOrder) {
  FakeScriptDocument document;
  document.HoldSources(true);
  document.Load(u"<s>x(w(b));w(c)</s>d");
  const std::vector<ScriptTask*> writers = AddWriters(document.Env(), 2);
  ASSERT_EQ(document.Queue()->Write(writers[0], u"F", false), STATUS_OK);
  ASSERT_EQ(document.Queue()->Write(writers[1], u"G", false), STATUS_OK);
  for (ScriptTask* writer : writers) {
    EXPECT_TRUE(writer->IsBlocked());
    EXPECT_EQ(writer->BlockReason(), SCRIPT_BLOCK_WRITTEN_TEXT);
  }
  // The loading script and its writer first, then the writers in the
  // order they wrote.
  const ScriptLoadEntry* entry = document.Queue()->FirstEntry();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->State(), ScriptLoadEntry::STATE_EXTERNAL_LOADING);
  while (entry && entry->Thread() != writers[0]) entry = entry->NextEntry();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->Thread(), writers[0]);
  EXPECT_FALSE(entry->IsForeign());
  ASSERT_NE(entry = entry->NextEntry(), nullptr);
  EXPECT_EQ(entry->Thread(), writers[1]);
  document.LoadSources();
  EXPECT_EQ(document.Dump(), "[s]bcFGd");
  EXPECT_EQ(document.Queue()->FirstEntry(), nullptr);
  EXPECT_TRUE(document.Finished());
}

// A thread that ends before its text was parsed leaves the text behind: to
// the next entry, its own text first, or as an entry of text alone.
TEST_F(ScriptLoadQueueTest, TheTextOfAnEndedWriterGoesToTheNextEntryOrStaysAlone) {
  for (const bool with_next : {true, false}) {
    SCOPED_TRACE(with_next);
    FakeScriptDocument document;
    document.HoldSources(true);
    document.Load(u"<s>x(w(b));w(c)</s>d");
    const std::vector<ScriptTask*> writers = AddWriters(document.Env(), with_next ? 2 : 1);
    ASSERT_EQ(document.Queue()->Write(writers[0], u"F", false), STATUS_OK);
    if (with_next) {
      ASSERT_EQ(document.Queue()->Write(writers[1], u"G", false), STATUS_OK);
    }
    ASSERT_EQ(document.Env()->Scheduler()->Cancel(writers[0]), STATUS_OK);
    const ScriptLoadEntry* after = document.Queue()->FirstEntry();
    while (after->NextEntry()) after = after->NextEntry();
    ASSERT_NE(after->Buffer(), nullptr);
    if (with_next) {
      EXPECT_EQ(after->Thread(), writers[1]);
      EXPECT_EQ(Text(*after->Buffer()), "FG");
      EXPECT_TRUE(writers[1]->IsBlocked());
    } else {
      EXPECT_EQ(after->Thread(), nullptr);
      EXPECT_EQ(after->State(), ScriptLoadEntry::STATE_WROTE_TEXT);
      EXPECT_EQ(Text(*after->Buffer()), "F");
    }
    document.LoadSources();
    EXPECT_EQ(document.Dump(), with_next ? "[s]bcFGd" : "[s]bcFd");
    EXPECT_EQ(document.Queue()->FirstEntry(), nullptr);
    EXPECT_TRUE(document.Finished());
  }
  ExpectAllReturned();
}

// Another document's writer that closes this one waits, after this
// document's own entries, for the end of the parse; one that wrote first
// has its text parsed in order and holds the page until it has ended.
TEST_F(ScriptLoadQueueTest, AForeignWriterThatClosesWaitsForTheEndOfTheParse) {
  for (const bool wrote : {false, true}) {
    SCOPED_TRACE(wrote);
    FakeScriptDocument document;
    document.HoldSources(true);
    document.Queue()->SetOpenedByScript();
    document.Load(u"<s>x(w(b));w(c)</s>d");
    doctree_testing::FakeDomEnv other_env(nullptr);
    ScriptTask* writer = AddWriters(&other_env, 1)[0];
    if (wrote) {
      ASSERT_EQ(document.Queue()->Write(writer, u"F", false), STATUS_OK);
    }
    ASSERT_EQ(document.Queue()->Close(writer), STATUS_OK);
    EXPECT_FALSE(document.Queue()->IsOpenedByScript());
    const ScriptLoadEntry* last = document.Queue()->FirstEntry();
    while (last->NextEntry()) last = last->NextEntry();
    EXPECT_EQ(last->Thread(), writer);
    EXPECT_EQ(last->State(), ScriptLoadEntry::STATE_FOREIGN_CLOSED);
    EXPECT_TRUE(writer->IsBlocked());
    EXPECT_EQ(writer->BlockReason(), SCRIPT_BLOCK_WRITTEN_TEXT);
    document.LoadSources();
    if (wrote) {
      EXPECT_EQ(document.Dump(), "[s]bcF");
      EXPECT_FALSE(writer->IsBlocked());
      other_env.Tasks()->RunReady();
      document.Pump();
    }
    EXPECT_EQ(document.Dump(), wrote ? "[s]bcFd" : "[s]bcd");
    EXPECT_TRUE(document.Finished());
    EXPECT_FALSE(writer->IsBlocked());
    EXPECT_EQ(document.Queue()->FirstEntry(), nullptr);
  }
}

// document.close ends a document a script opened; without one it does
// nothing.
TEST_F(ScriptLoadQueueTest, CloseEndsTheScriptOpenedPhase) {
  FakeScriptDocument document;
  document.Queue()->SetOpenedByScript();
  EXPECT_TRUE(document.Queue()->IsOpenedAndEmpty());
  EXPECT_FALSE(document.Queue()->IsIdle());
  document.Load(u"<s>w(a);c;w(b)</s>d");
  EXPECT_FALSE(document.Queue()->IsOpenedByScript());
  EXPECT_EQ(document.Dump(), "[s]abd");
  EXPECT_TRUE(document.Finished());
  // A second close, after parsing finished, changes nothing.
  doctree_testing::FakeTask late(nullptr);
  EXPECT_EQ(document.Queue()->Close(&late), STATUS_OK);
  EXPECT_EQ(document.Queue()->FirstEntry(), nullptr);
}

TEST_F(ScriptLoadQueueTest, CancelAllDeletesEntriesWithoutThreadsAndCancelsTheRest) {
  FakeScriptDocument document;
  MarkupNode* root = document.Root();
  MarkupNode* first = MarkupNode::Create();
  MarkupNode* second = MarkupNode::Create();
  first->AppendTo(root);
  second->AppendTo(root);
  ScriptLoadQueue* queue = document.Queue();
  ASSERT_EQ(queue->AddScriptElement(first, false, nullptr), STATUS_OK);
  ASSERT_EQ(queue->AddScriptElement(second, true, nullptr), STATUS_OK);
  EXPECT_TRUE(queue->IsHeadWaiting());
  EXPECT_FALSE(queue->IsHeadBlocking());
  second->SetClosed(true);
  // The second went to the front: a registered element goes first.
  EXPECT_EQ(queue->FirstEntry()->Element(), second);
  EXPECT_TRUE(queue->IsHeadBlocking());
  ASSERT_EQ(queue->CancelAll(), STATUS_OK);
  EXPECT_EQ(queue->FirstEntry(), nullptr);
  EXPECT_TRUE(queue->IsIdle());
  EXPECT_EQ(document.Env()->Tasks()->Blocks().size(), 0u);
}

TEST_F(ScriptLoadQueueTest, ARefusedThreadCountsAsDoneAndThePageGoesOn) {
  FakeScriptDocument document;
  document.Env()->Tasks()->RefuseNext(1);
  document.Load(u"a<s>w(b)</s>c<s>w(d)</s>");
  EXPECT_EQ(document.Dump(), "a[s]c[s]d");
  EXPECT_EQ(document.Env()->Protected(), 0);
}

TEST_F(ScriptLoadQueueTest, WithoutAScriptEnvironmentNothingRuns) {
  FakeScriptDocument document;
  document.DisableScripting();
  document.Load(u"a<s>w(b)</s>c");
  EXPECT_EQ(document.Dump(), "a[s]c");
  EXPECT_TRUE(document.Finished());
}

// Parses written text by taking it whole; allocates nothing, for the sweep.
class TakingHost : public ScriptLoadHost {
 public:
  explicit TakingHost(ScriptLoadQueue* queue) : queue_(queue) {}
  DomEnv* ScriptEnvironment() noexcept override { return nullptr; }
  Status ParseWrittenTextNow() override {
    int32_t length = 0;
    bool more = false;
    const uni_char* text = queue_->GetWrittenText(&length, &more);
    for (int32_t i = 0; i < length && taken < static_cast<int32_t>(sizeof(parsed)) - 1; ++i)
      parsed[taken++] = static_cast<char>(text[i]);
    bool need_more = false;
    return queue_->ConsumeWrittenText(length, &need_more);
  }
  void PostContinue() override {}
  void PostNavigationDataArrived() override {}
  Status DispatchLoadEvent(MarkupNode*, ScriptTask*) override { return STATUS_OK; }
  void StopLoading() override {}
  void CheckLoadEnded() override {}
  void EndScriptOpenedPhase() override {}

  char parsed[64] = {};
  int32_t taken = 0;

 private:
  ScriptLoadQueue* queue_;
};

TEST_F(ScriptLoadQueueTest, OutOfMemoryLeavesTheQueueConsistent) {
  MarkupDocState state;
  ScriptLoadQueue* queue = state.GetScriptLoadQueue();
  TakingHost host(queue);
  queue->SetHost(&host);
  uint64_t runs = SweepAllocationFailures([&] {
    host.taken = 0;
    std::fill(std::begin(host.parsed), std::end(host.parsed), 0);
    {
      doctree_testing::FakeTask writer(nullptr);
      const Status written = queue->Write(&writer, u"abc", true);
      if (written == STATUS_OK) {
        EXPECT_STREQ(host.parsed, "abc\n");
      } else {
        EXPECT_EQ(written, STATUS_NO_MEMORY);
      }
      MarkupNode* element = MarkupNode::Create();
      if (element) {
        const Status added = queue->AddScriptElement(element, true, &writer);
        EXPECT_TRUE(added == STATUS_OK || added == STATUS_NO_MEMORY);
        if (added == STATUS_OK) {
          EXPECT_EQ(queue->FirstEntry()->Element(), element);
        }
      }
      EXPECT_FALSE(queue->HasWrittenText());
      queue->DeleteAll();
      if (element) MarkupNode::DeleteSubtree(element);
    }
    ExpectAllReturned();
  });
  EXPECT_GT(runs, 3u);
}

}  // namespace
}  // namespace doctree_test
