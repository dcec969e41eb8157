// The replayer over a tree double and over snippets: the events a sink
// gets, skipping, stopping, pausing and resuming through the message
// queue, the completion, depth and out of memory.
#include "core/xml/serialize/xml_tree_replayer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/messages/message_queue.h"
#include "core/base/messages/message_router.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/xml/serialize/snippet_tree_cursor.h"
#include "core/xml/testing/xml_tree_double.h"
#include "core/xml/xml_snippet.h"

namespace {

using xml_tree_double::Cursor;
using xml_tree_double::Node;

// Cuts each UTF-16 unit down to one char, which is enough for the ASCII names and texts used here;
// a unit above 0xFF would lose its high byte. The length is taken from the caller, so the text
// needs no terminator.
std::string Narrow(const uni_char* text, int32_t length) {
  std::string out;
  for (int32_t i = 0; i < length; ++i) out.push_back(static_cast<char>(text[i]));
  return out;
}

// Writes each event as a short line; pauses, skips or stops at the
// elements it is told.
class RecordingSink : public XmlContentSink {
 public:
  RecordingSink() : XmlContentSink(nullptr) {}

  Status StartEntity(const XmlUrl&, const XmlDeclInfo*, bool) override { return Log("doc"); }
  // Pushes the name on open because EndElement is given none. A skipped element is pushed too: it
  // still gets its EndElement, so pushes and pops stay paired.
  Status StartElement(const XmlQName& name, bool target, bool* skip) override {
    const std::string local = Narrow(name.local, name.local_length);
    open.push_back(local);
    *skip = skip_at.count(local) > 0;
    const std::string uri = name.uri ? "{" + Narrow(name.uri, name.uri_length) + "}" : "";
    return Log("<" + uri + local + (target ? " top" : ""));
  }
  Status Attribute(const XmlTokenAttribute& attribute, const uni_char* value, int32_t length, bool specified,
                   bool) override {
    return Log("@" + Narrow(attribute.name.local, attribute.name.local_length) + "=" + Narrow(value, length) +
               (specified ? "" : " default"));
  }
  Status EndAttributes() override { return Log(">"); }
  // The kind goes into the line as its number. In ALL_EVENTS 0 is plain text, 2 is CDATA and 1 is
  // white space, which includes a text of no characters: it comes out as "1:".
  Status Characters(CharactersKind kind, const uni_char* text, int32_t length) override {
    return Log(std::to_string(kind) + ":" + Narrow(text, length));
  }
  Status ProcessingInstruction(const uni_char* target, int32_t target_length, const uni_char* data,
                               int32_t data_length) override {
    return Log("?" + Narrow(target, target_length) + " " + Narrow(data, data_length));
  }
  // Pops the name pushed by the matching StartElement; an end without a start would read back() of
  // an empty vector. Pause and stop are therefore decided by local name, for every element that
  // bears it.
  Status EndElement(bool* suspend, bool* stop) override {
    const std::string local = open.back();
    open.pop_back();
    *suspend = wait_at.count(local) > 0;
    *stop = stop_at.count(local) > 0;
    return Log("</" + local);
  }
  void SetResumeHandle(XmlReaderResume* resume) override { handle = resume; }
  Status EndEntity() override { return Log("end"); }

  // Logs first and fails afterwards, so the failing event is itself in the list. fail_at counts
  // from 1: with 6, the sixth event is recorded and returns STATUS_ERROR. With 0 no event fails.
  Status Log(const std::string& line) {
    events.push_back(line);
    return fail_at && static_cast<int>(events.size()) == fail_at ? STATUS_ERROR : STATUS_OK;
  }

  std::vector<std::string> events;
  std::vector<std::string> open;
  std::set<std::string> skip_at, wait_at, stop_at;
  XmlReaderResume* handle = nullptr;
  int fail_at = 0;
};

class Completion : public XmlTreeCompletion {
 public:
  void TreeProcessed(int32_t result) override { results.push_back(result); }
  // A list and not just the last value, so that comparing it with one expected result also catches
  // a completion told twice.
  std::vector<int32_t> results;
};

// A document of every kind: r holding a, a comment, b with text, CDATA,
// white space and a PI, and c.
struct Fixture {
  Fixture() {
    document.Add(XmlTreeCursor::KIND_DOCTYPE);
    Node* r = document.Element(u"r");
    // The false marks "d" as not specified, as an attribute supplied by a default would be; the
    // sink writes it with " default" at the end.
    r->Attr(u"k", u"v")->Attr(u"d", u"w", nullptr, false);
    r->Element(u"a")->Text(u"in a");
    r->Add(XmlTreeCursor::KIND_COMMENT)->text = u"c";
    Node* b = r->Element(u"b");
    b->Text(u"t");
    b->Text(u"x<y", XmlTreeCursor::KIND_CDATA);
    b->Text(u" \n");
    b->Text(u"");
    b->Pi(u"p", u"d");
    r->Element(u"c");
  }
  Node document;
};

// The doctype and the comment of the fixture have no line here, and " top" stands at r alone, the
// element at the top of the replay. Other tests cut this list, so its order matters: the first
// nine lines end with "</a".
const std::vector<std::string> ALL_EVENTS = {
    "doc", "<r top", "@k=v",    "@d=w default", ">",    "<a", ">",   "0:in a", "</a", "<b", ">", "0:t",
    "2:x<y", "1: \n", "1:",   "?p d",         "</b", "<c", ">",  "</c",    "</r", "end",
};

class XmlTreeReplayerTest : public ::testing::Test {
 protected:
  // Dispatches until nothing is due. The time is read again in each round, so a message posted by
  // a handler is taken in the same call.
  void Pump() {
    while (queue_.DispatchNext(queue_.NowMs())) {
    }
  }

  // Must be declared before router_, which is given its address; members are destroyed in reverse,
  // so the router goes before its queue. The tests' own replayers are locals and go before both.
  MessageQueue queue_;
  MessageRouter router_{&queue_};
  RecordingSink sink_;
  Completion completion_;
  Fixture fixture_;
};

TEST_F(XmlTreeReplayerTest, EventsAreThoseOfAParseWithoutCommentsOrDoctype) {
  Own<XmlTreeReplayer> replayer;
  ASSERT_EQ(XmlTreeReplayer::Create(&replayer, &sink_), STATUS_OK);
  // No element pauses here, so the whole replay runs inside this call and the checks below need no
  // Pump.
  ASSERT_EQ(replayer->ReplayNode(&router_, nullptr, MakeOwn<Cursor>(&fixture_.document), &completion_), STATUS_OK);
  EXPECT_EQ(sink_.events, ALL_EVENTS);
  EXPECT_EQ(completion_.results, std::vector<int32_t>{XmlTreeCompletion::RESULT_DONE});
  EXPECT_FALSE(replayer->IsRunning());
}

TEST_F(XmlTreeReplayerTest, ASkippedElementEndsRightAfterItsStart) {
  // With b skipped, its ">" and its four texts and PI are left out, and "</b" follows "<b" at
  // once. The walk then goes on with c, the next sibling.
  sink_.skip_at = {"b"};
  Own<XmlTreeReplayer> replayer;
  ASSERT_EQ(XmlTreeReplayer::Create(&replayer, &sink_), STATUS_OK);
  ASSERT_EQ(replayer->ReplayNode(&router_, nullptr, MakeOwn<Cursor>(&fixture_.document), &completion_), STATUS_OK);
  const std::vector<std::string> expected = {"doc", "<r top", "@k=v", "@d=w default", ">", "<a", ">", "0:in a",
                                             "</a", "<b",     "</b",  "<c",          ">", "</c", "</r", "end"};
  EXPECT_EQ(sink_.events, expected);
}

TEST_F(XmlTreeReplayerTest, AStopEndsTheReplayWithoutTheDocumentsEnd) {
  // Stopping at a leaves out b, c, the end of r and "end". To the completion this is still
  // RESULT_DONE: a stop is a wanted end and not a failure.
  sink_.stop_at = {"a"};
  Own<XmlTreeReplayer> replayer;
  ASSERT_EQ(XmlTreeReplayer::Create(&replayer, &sink_), STATUS_OK);
  ASSERT_EQ(replayer->ReplayNode(&router_, nullptr, MakeOwn<Cursor>(&fixture_.document), &completion_), STATUS_OK);
  const std::vector<std::string> expected(ALL_EVENTS.begin(), ALL_EVENTS.begin() + 9);
  EXPECT_EQ(sink_.events, expected);
  EXPECT_EQ(completion_.results, std::vector<int32_t>{XmlTreeCompletion::RESULT_DONE});
  EXPECT_FALSE(replayer->IsRunning());
}

TEST_F(XmlTreeReplayerTest, APausedReplayGoesOnFromTheMessageQueueOnly) {
  sink_.wait_at = {"a", "b"};
  Own<XmlTreeReplayer> replayer;
  ASSERT_EQ(XmlTreeReplayer::Create(&replayer, &sink_), STATUS_OK);
  ASSERT_EQ(replayer->ReplayNode(&router_, nullptr, MakeOwn<Cursor>(&fixture_.document), &completion_), STATUS_OK);
  EXPECT_EQ(sink_.events.back(), "</a");
  ASSERT_TRUE(replayer->IsWaiting());
  ASSERT_NE(sink_.handle, nullptr);
  // One replay at a time.
  EXPECT_EQ(replayer->ReplayNode(&router_, nullptr, MakeOwn<Cursor>(&fixture_.document), nullptr), STATUS_ERROR);
  // Resuming never walks inside the sink's call; a second call posts no
  // second message.
  sink_.handle->Resume(XmlReaderResume::RESUME_CONTINUE);
  sink_.handle->Resume(XmlReaderResume::RESUME_CONTINUE);
  EXPECT_EQ(sink_.events.back(), "</a");
  EXPECT_EQ(queue_.Count(), 1);
  // A message for another object changes nothing.
  router_.HandleMessage(MSG_XML_CONTINUE, reinterpret_cast<MessageParam>(&sink_), 0);
  // Goes on from "</a" and runs as far as the next pause, at b. The completion stays untold there,
  // because a pause is not an end.
  Pump();
  EXPECT_EQ(sink_.events.back(), "</b");
  EXPECT_TRUE(completion_.results.empty());
  sink_.handle->Resume(XmlReaderResume::RESUME_CONTINUE);
  Pump();
  EXPECT_EQ(sink_.events, ALL_EVENTS);
  EXPECT_EQ(completion_.results, std::vector<int32_t>{XmlTreeCompletion::RESULT_DONE});
  EXPECT_FALSE(replayer->IsRunning());
}

TEST_F(XmlTreeReplayerTest, AResumeWithFailureEndsThePausedReplay) {
  // The code given to Resume reaches the completion unchanged and within the call: there is no
  // Pump here, unlike after RESUME_CONTINUE.
  for (const int32_t code : {1, 2}) {
    RecordingSink sink;
    sink.wait_at = {"a"};
    Completion completion;
    // Declared after the sink and the completion, so that it is destroyed before them. That
    // matters because the second replay below pauses at "a" again and is still waiting when the
    // round ends.
    Own<XmlTreeReplayer> replayer;
    ASSERT_EQ(XmlTreeReplayer::Create(&replayer, &sink), STATUS_OK);
    ASSERT_EQ(replayer->ReplayNode(&router_, nullptr, MakeOwn<Cursor>(&fixture_.document), &completion), STATUS_OK);
    sink.handle->Resume(code);
    EXPECT_EQ(completion.results, std::vector<int32_t>{code});
    EXPECT_FALSE(replayer->IsRunning());
    // The replayer takes a new replay.
    ASSERT_EQ(replayer->ReplayNode(&router_, nullptr, MakeOwn<Cursor>(&fixture_.document), nullptr), STATUS_OK);
  }
}

// Without a router the paused replay could never resume: it ends at once,
// told as failed, instead of waiting for ever.
TEST_F(XmlTreeReplayerTest, APauseWithNoWayToResumeEndsTheReplay) {
  sink_.wait_at = {"a"};
  Own<XmlTreeReplayer> replayer;
  ASSERT_EQ(XmlTreeReplayer::Create(&replayer, &sink_), STATUS_OK);
  EXPECT_EQ(replayer->ReplayNode(nullptr, nullptr, MakeOwn<Cursor>(&fixture_.document), &completion_), STATUS_ERROR);
  EXPECT_EQ(completion_.results, std::vector<int32_t>{XmlTreeCompletion::RESULT_FAILED});
  EXPECT_FALSE(replayer->IsRunning());
  // No handle was left with the sink, so it holds nothing that it could later resume a finished
  // replay with.
  EXPECT_EQ(sink_.handle, nullptr);
}

TEST_F(XmlTreeReplayerTest, ASinkFailureOrACursorOutOfMemoryEndsTheReplay) {
  // The sixth event is "<a": "doc", "<r top", two attributes and ">" come before it.
  sink_.fail_at = 6;
  Own<XmlTreeReplayer> replayer;
  ASSERT_EQ(XmlTreeReplayer::Create(&replayer, &sink_), STATUS_OK);
  EXPECT_EQ(replayer->ReplayNode(&router_, nullptr, MakeOwn<Cursor>(&fixture_.document), &completion_), STATUS_ERROR);
  EXPECT_EQ(sink_.events.size(), 6u);
  EXPECT_EQ(completion_.results, std::vector<int32_t>{XmlTreeCompletion::RESULT_FAILED});

  // A new sink, since sink_ would still fail at its sixth event and hide the cursor's failure.
  RecordingSink sink;
  Completion completion;
  auto cursor = MakeOwn<Cursor>(&fixture_.document);
  // Set before the cursor is moved into the replay, after which the test no longer holds it. The
  // status and the completion must both say out of memory and not a plain failure.
  cursor->fail_at_move = 4;
  ASSERT_EQ(XmlTreeReplayer::Create(&replayer, &sink), STATUS_OK);
  EXPECT_EQ(replayer->ReplayNode(&router_, nullptr, std::move(cursor), &completion), STATUS_NO_MEMORY);
  EXPECT_EQ(completion.results, std::vector<int32_t>{XmlTreeCompletion::RESULT_NO_MEMORY});
}

TEST_F(XmlTreeReplayerTest, ADeletedPausedReplayerLeavesTheRouterAndTellsNoOne) {
  sink_.wait_at = {"a"};
  {
    Own<XmlTreeReplayer> replayer;
    ASSERT_EQ(XmlTreeReplayer::Create(&replayer, &sink_), STATUS_OK);
    ASSERT_EQ(replayer->ReplayNode(&router_, nullptr, MakeOwn<Cursor>(&fixture_.document), &completion_), STATUS_OK);
    // A waiting replayer is registered with the router to get its message. Its destructor has to
    // take that back, or a later message would reach a deleted object.
    EXPECT_EQ(router_.RegistrationCount(), 1);
  }
  EXPECT_EQ(router_.RegistrationCount(), 0);
  EXPECT_TRUE(completion_.results.empty());
}

TEST_F(XmlTreeReplayerTest, ASnippetReplaysIntoAnotherSnippetAsItsParseWould) {
  XmlSnippet source;
  ASSERT_EQ(source.Parse(u"<a xmlns='urn:a' xmlns:p='urn:p' p:k='v'><b>one  two</b><c xml:space='preserve'> "
                         u"<d/> </c>tail</a>",
                         -1),
            STATUS_OK);
  // Takes the snippet through a cursor into a second snippet and returns the text of that one. It
  // uses EXPECT and not ASSERT, because ASSERT cannot stand in a function that returns a value.
  auto replayed = [](XmlSnippet* from) {
    XmlSnippet copy;
    Own<SnippetTreeCursor> cursor;
    EXPECT_EQ(SnippetTreeCursor::Create(&cursor, from), STATUS_OK);
    EXPECT_EQ(copy.ParseNode(std::move(cursor)), STATUS_OK);
    TextBuffer text;
    EXPECT_EQ(copy.ToXmlText(&text, false, nullptr, false), STATUS_OK);
    return std::u16string(text.CStr());
  };
  TextBuffer direct;
  ASSERT_EQ(source.ToXmlText(&direct, false, nullptr, false), STATUS_OK);
  // The copy is held against the source and the source against a literal, so that the same mistake
  // in both would not pass. In the literal "one  two" has collapsed to "one two", while the blanks
  // under xml:space="preserve" stay.
  EXPECT_EQ(replayed(&source), std::u16string(direct.CStr()));
  EXPECT_EQ(std::u16string(direct.CStr()),
            u"<a xmlns=\"urn:a\" xmlns:p=\"urn:p\" p:k=\"v\"><b>one two</b><c xml:space=\"preserve\"> <d/> </c>tail</a>");
}

TEST_F(XmlTreeReplayerTest, AHundredThousandLevelsReplayWithoutRecursion) {
  constexpr int DEPTH = 100000;
  XmlSnippet snippet;
  XmlPrefixedName name;
  name.SetShallow(nullptr, nullptr, u"e");
  for (int i = 0; i < DEPTH; ++i) ASSERT_EQ(snippet.OpenElement(name), STATUS_OK);
  Own<XmlTreeReplayer> replayer;
  ASSERT_EQ(XmlTreeReplayer::Create(&replayer, &sink_), STATUS_OK);
  ASSERT_EQ(replayer->ReplaySnippet(&router_, nullptr, &snippet, &completion_), STATUS_OK);
  // Three events for each element, its start, its ">" and its end, plus "doc" and "end": 300002.
  // The ends come although the snippet's elements were not closed. A call for each level could use
  // up the stack at this depth.
  EXPECT_EQ(sink_.events.size(), static_cast<size_t>(DEPTH) * 3 + 2);
  EXPECT_EQ(sink_.events.back(), "end");
}

// Allocates nothing of its own, so that every failure a sweep injects is
// the replay's.
class PausingSink : public XmlContentSink {
 public:
  PausingSink() : XmlContentSink(nullptr) {}
  Status StartElement(const XmlQName& name, bool, bool*) override {
    last_is_a = name.local_length == 1 && name.local[0] == 'a';
    ++events;
    return STATUS_OK;
  }
  Status EndElement(bool* suspend, bool*) override {
    *suspend = true;
    ++events;
    return STATUS_OK;
  }
  void SetResumeHandle(XmlReaderResume* resume) override { handle = resume; }
  Status EndEntity() override {
    ended = true;
    return STATUS_OK;
  }
  // Counts starts and ends of elements together; attributes and text are not counted.
  int events = 0;
  bool last_is_a = false;
  bool ended = false;
  XmlReaderResume* handle = nullptr;
};

TEST_F(XmlTreeReplayerTest, OutOfMemoryInAPausedReplayIsToldOnceAndLeavesNothing) {
  XmlSnippet snippet;
  ASSERT_EQ(snippet.Parse(u"<r><a k='v'>t</a><b/><a>u</a></r>", -1), STATUS_OK);
  const uint64_t runs = SweepAllocationFailures([&] {
    PausingSink sink;
    // Keeps a count and the last value where Completion keeps a list, so it too allocates nothing
    // during the sweep.
    struct : XmlTreeCompletion {
      void TreeProcessed(int32_t result) override {
        ++count;
        last = result;
      }
      int count = 0;
      int32_t last = -1;
    } completion;
    Own<XmlTreeReplayer> replayer;
    // No replay has begun at this point, so the completion is owed no call and the run ends before
    // the count is checked.
    if (XmlTreeReplayer::Create(&replayer, &sink) != STATUS_OK) return;
    Status status = replayer->ReplaySnippet(&router_, nullptr, &snippet, &completion);
    // Each element's end pauses, so an undisturbed run comes round here four times. status stays
    // that of the first call; a failure after a pause shows as IsWaiting turning false, and its
    // reason comes through the completion.
    while (status == STATUS_OK && replayer->IsWaiting()) {
      sink.handle->Resume(XmlReaderResume::RESUME_CONTINUE);
      Pump();
    }
    ASSERT_EQ(completion.count, 1);
    EXPECT_FALSE(replayer->IsRunning());
    if (completion.last == XmlTreeCompletion::RESULT_DONE) {
      EXPECT_TRUE(sink.ended);
      // Four elements, r, a, b and a, each with a start and an end.
      EXPECT_EQ(sink.events, 8);
    } else {
      EXPECT_EQ(completion.last, XmlTreeCompletion::RESULT_NO_MEMORY);
    }
    // The queue belongs to the fixture and is shared by all runs, so a message left by one must
    // not be dispatched in the next.
    queue_.Clear();
  });
  EXPECT_GT(runs, 2u);
}

}  // namespace
