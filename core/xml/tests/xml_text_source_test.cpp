/*
 * Exercises the stack of inputs an XML scanner reads from, with the document at the bottom and
 * entities pushed above it. A source gets text from its caller, a replacement string, a mapped
 * file or a URL; the scanner reads it through GetData and Consume, and the scanned part is then
 * released or dropped before more is brought in. Opening an entity by URL first passes the load
 * policy, then goes through the router or a page. The fixture supplies the served URLs, and the
 * last tests run a real scanner and make allocations fail.
 */
#include "core/xml/xml_text_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/base/memory/scratch_buffers.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/messages/message_router.h"
#include "core/encodings/charsets/charset_factory.h"
#include "core/xml/testing/xml_scan_recorder.h"
#include "core/xml/testing/xml_test_entity_files.h"
#include "core/xml/testing/xml_test_stack_owner.h"
#include "core/xml/testing/xml_test_url.h"

namespace {

// Makes no copy, so the view holds only until the source is next changed. The allocation sweep
// compares through it where Unread would allocate.
std::u16string_view UnreadView(const XmlInputSource& source) {
  return std::u16string_view(source.GetData(), static_cast<size_t>(source.GetAvailable()));
}

std::u16string Unread(const XmlInputSource& source) { return std::u16string(UnreadView(source)); }

using Owner = XmlTestStackOwner;

TEST(XmlTextSourceTest, CallerTextIsScannedInPlaceAndWhatIsLeftIsOfferedAgain) {
  Owner owner;
  XmlSourceStack stack(&owner, nullptr, false);
  ASSERT_EQ(stack.CreateDocumentSource(XmlUrl()), STATUS_OK);
  XmlTextSource& source = *stack.Document();

  const std::u16string first = u"<a>text";
  // The third argument says that more text will follow; passing false is what makes IsComplete
  // true below.
  ASSERT_EQ(source.AppendText(first.data(), 7, true, false), STATUS_OK);
  EXPECT_EQ(source.GetData(), first.data());
  source.Consume(3);
  // The count goes in as the length offered and comes back as what the source is done with: 7 in,
  // 3 out after the tag. The other 4 units are the caller's to offer again, and the source forgets
  // them, so nothing is available.
  int32_t consumed = 7;
  ASSERT_EQ(source.ReleaseCallerText(false, &consumed), STATUS_OK);
  EXPECT_EQ(consumed, 3);
  EXPECT_EQ(source.GetAvailable(), 0);

  // Offered again in front of new text, now complete; a construct across
  // the two feeds' text is joined into a copy that counts as consumed.
  const std::u16string second = u"text</a>";
  ASSERT_EQ(source.AppendText(second.data(), 8, false, false), STATUS_OK);
  EXPECT_TRUE(source.IsComplete());
  source.Consume(4);
  const std::u16string third = u"<b/>";
  ASSERT_EQ(source.AppendText(third.data(), 4, false, false), STATUS_OK);
  ASSERT_TRUE(source.Merge());
  EXPECT_EQ(Unread(source), u"</a><b/>");
  // The count covers the latest feed alone, the 4 units of third, although 8 are now held. They
  // stay readable after the release because the joined text is the source's own.
  consumed = 4;
  ASSERT_EQ(source.ReleaseCallerText(false, &consumed), STATUS_OK);
  EXPECT_EQ(consumed, 4);
  EXPECT_EQ(Unread(source), u"</a><b/>");

  // One chunk of the caller's from which nothing was scanned: it has to be
  // kept, so it is copied and counts as consumed.
  XmlSourceStack other(&owner, nullptr, false);
  ASSERT_EQ(other.CreateDocumentSource(XmlUrl()), STATUS_OK);
  XmlTextSource& lone = *other.Document();
  std::u16string cut = u"<a hr";
  ASSERT_EQ(lone.AppendText(cut.data(), 5, true, false), STATUS_OK);
  EXPECT_FALSE(lone.Merge());
  consumed = 5;
  ASSERT_EQ(lone.ReleaseCallerText(false, &consumed), STATUS_OK);
  EXPECT_EQ(consumed, 5);
  cut.assign(u"XXXXX");
  EXPECT_EQ(Unread(lone), u"<a hr");
  EXPECT_FALSE(lone.IsComplete());
}

// Feeds 2000 pieces with nothing consumed, as one construct of 2,920,000 units would arrive.
// Doubling from 1460 units gets there in 11 steps, since 1460 times 2048 is 2,990,080; growing by
// one piece at a time could copy the whole text at each of the 2000.
TEST(XmlTextSourceTest, ALongConstructIsJoinedWithoutCopyingItAtEveryPiece) {
  Owner owner;
  XmlSourceStack stack(&owner, nullptr, false);
  ASSERT_EQ(stack.CreateDocumentSource(XmlUrl()), STATUS_OK);
  XmlTextSource& source = *stack.Document();
  std::u16string piece(1460, u'x');
  int moves = 0;
  const uni_char* last = nullptr;
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(source.AppendText(piece.data(), 1460, true, false), STATUS_OK);
    while (source.Merge()) {
    }
    // A new address means the held text was copied. The first pass counts too, as last starts out
    // null.
    if (source.GetData() != last) ++moves;
    last = source.GetData();
    int32_t consumed = 1460;
    ASSERT_EQ(source.ReleaseCallerText(false, &consumed), STATUS_OK);
  }
  EXPECT_EQ(source.GetAvailable(), 2000 * 1460);
  // Each move copies everything held: doubling keeps them few.
  EXPECT_LE(moves, 16);
  EXPECT_LE(source.OwnedCapacity(), 2 * 2000 * 1460 + 1460);
}

TEST(XmlTextSourceTest, ReplacementTextRewindsToItsStart) {
  Owner owner;
  XmlSourceStack stack(&owner, nullptr, false);
  ASSERT_EQ(stack.CreateDocumentSource(XmlUrl()), STATUS_OK);
  XmlInputSource* pushed = nullptr;
  const std::u16string text = u"<x/>";
  ASSERT_EQ(stack.PushText(&pushed, text.data(), 4), STATUS_OK);
  EXPECT_EQ(stack.Current(), pushed);
  EXPECT_EQ(pushed->Enclosing(), stack.Document());
  pushed->Consume(4);
  EXPECT_TRUE(pushed->HasEnded());
  EXPECT_EQ(pushed->Rewind(), XmlInputSource::REWIND_DONE);
  EXPECT_EQ(Unread(*pushed), u"<x/>");
  EXPECT_EQ(stack.CountSources(), 2);

  // The document source was never fed here, so its rewind takes the text from the owner, already
  // complete.
  owner.document_text = u"<doc/>";
  EXPECT_EQ(stack.Document()->Rewind(), XmlInputSource::REWIND_DONE);
  EXPECT_EQ(Unread(*stack.Document()), u"<doc/>");
  EXPECT_TRUE(stack.Document()->IsComplete());
}

TEST(XmlTextSourceTest, EntityLoadPolicy) {
  XmlTestUrlService urls;
  struct Case {
    const char16_t* document;
    const char16_t* requested;
    const char16_t* final_url;
    bool listed;
    bool allowed;
  };
  // Scheme, host and port must match the document's unless the entity is listed. A listing covers
  // the address asked for, not a redirect to a third origin, and does not help an absent document
  // or a data: one. A file document reaches what lies below its own folder: /etc stays closed even
  // when listed, and /docs/ begins with the same letters as /doc/ but is another folder.
  const std::vector<Case> cases = {
      {u"http://a.test/d.xml", u"http://a.test/e.dtd", u"http://a.test/e.dtd", false, true},
      {u"http://a.test/d.xml", u"https://a.test/e.dtd", u"https://a.test/e.dtd", false, false},
      {u"http://a.test/d.xml", u"http://a.test:8080/e.dtd", u"http://a.test:8080/e.dtd", false, false},
      {u"http://a.test/d.xml", u"http://b.test/e.dtd", u"http://b.test/e.dtd", false, false},
      {u"http://a.test/d.xml", u"http://b.test/e.dtd", u"http://b.test/e.dtd", true, true},
      {u"http://a.test/d.xml", u"http://b.test/e.dtd", u"http://c.test/e.dtd", true, false},
      {u"http://a.test/d.xml", u"http://a.test/e.dtd", u"http://c.test/e.dtd", false, false},
      {u"", u"http://a.test/e.dtd", u"http://a.test/e.dtd", true, false},
      {u"data:,<a/>", u"data:,x", u"data:,x", true, false},
      {u"file:///doc/d.xml", u"file:///doc/sub/e.dtd", u"file:///doc/sub/e.dtd", false, true},
      {u"file:///doc/d.xml", u"file:///etc/passwd", u"file:///etc/passwd", true, false},
      {u"file:///doc/d.xml", u"file:///docs/e.dtd", u"file:///docs/e.dtd", false, false},
      {u"http://a.test/d.xml", u"file:///doc/e.dtd", u"file:///doc/e.dtd", true, false},
      {u"http://a.test/d.xml", u"nimbo:config", u"nimbo:config", true, false},
      {u"nimbo:about", u"nimbo:config", u"nimbo:config", true, false},
  };
  for (const Case& c : cases) {
    std::u16string requested = c.requested;
    SCOPED_TRACE(testing::Message() << std::string(requested.begin(), requested.end()) << " listed " << c.listed);
    XmlUrl document = *c.document ? urls.Get(c.document) : XmlUrl();
    EXPECT_EQ(XmlEntityLoadAllowed(document, urls.Get(c.requested), urls.Get(c.final_url), c.listed), c.allowed);
  }
}

class XmlSourceStackTest : public testing::Test {
 protected:
  void SetUp() override {
    owner_.urls = &urls_;
    owner_.router = &router_;
    owner_.document = urls_.Get(u"http://a.test/doc.xml");
    urls_.ServeText(u"http://a.test/e.ent", "entity text");
    // 11 bytes in chunks of 4 arrive as 4, 4 and 3, which is why the owner is later expected to be
    // told at least three times to continue.
    urls_.Script(u"http://a.test/e.ent", XmlTestUrlScript::Chunked(4));
    urls_.ServeText(u"http://b.test/e.ent", "other");
    urls_.ServeText(u"http://a.test/missing.ent", "not found page");
    urls_.Script(u"http://a.test/missing.ent", XmlTestUrlScript::WithStatus(404));
    urls_.ServeText(u"http://b.test/moved.ent", "");
    urls_.Script(u"http://b.test/moved.ent", XmlTestUrlScript::RedirectTo(u"http://c.test/e.ent"));
    urls_.ServeText(u"http://c.test/e.ent", "third");
  }

  // The document URL is read from the owner here, so a test that needs another one sets it before
  // this call.
  Own<XmlSourceStack> MakeStack(bool allowed) {
    Own<XmlSourceStack> stack = MakeOwn<XmlSourceStack>(&owner_, &files_, allowed);
    EXPECT_EQ(stack->CreateDocumentSource(owner_.document), STATUS_OK);
    return stack;
  }
  XmlTextSource* Open(XmlSourceStack& stack, const char16_t* system_id, const char16_t* public_id = nullptr) {
    XmlInputSource* source = nullptr;
    // A refused or unreadable entity is no error: the status stays STATUS_OK and the source is
    // null, which the cast keeps null.
    EXPECT_EQ(stack.OpenExternalEntity(&source, public_id, system_id, nullptr), STATUS_OK);
    return static_cast<XmlTextSource*>(source);
  }
  // Steps the loads, scanning everything the source gets as the reader does.
  std::u16string ReadAll(XmlTextSource* source) {
    std::u16string text;
    for (int guard = 0; guard < 1000; ++guard) {
      // Pulling comes before stepping, so data already there are read without waiting for a
      // message. The drop has to follow Consume, as it lets go of the scanned part only.
      EXPECT_EQ(source->PullUrlData(), STATUS_OK);
      text += Unread(*source);
      source->Consume(source->GetAvailable());
      EXPECT_EQ(source->DropScannedUrlData(false), STATUS_OK);
      if (source->HasEnded() || !urls_.Step()) break;
    }
    return text;
  }

  XmlTestCharsets charsets_;
  XmlTestUrlService urls_;
  MessageRouter router_;
  Owner owner_;
  XmlTestEntityFiles files_;
};

TEST_F(XmlSourceStackTest, AnAllowedEntityLoadsOnTheRouterAndParsesOnAsItsDataArrive) {
  Own<XmlSourceStack> stack = MakeStack(true);
  XmlTextSource* source = Open(*stack, u"e.ent");
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(stack->Current(), source);
  EXPECT_TRUE(source->IsActive());
  EXPECT_EQ(std::u16string(source->GetUrl()), u"http://a.test/e.ent");
  EXPECT_EQ(ReadAll(source), u"entity text");
  EXPECT_TRUE(source->HasEnded());
  EXPECT_GE(owner_.continues, 3);
  EXPECT_TRUE(static_cast<XmlTestUrl*>(source->Url().Get())->MarkedXml());
  EXPECT_TRUE(owner_.console.empty());

  stack->Pop(source);
  EXPECT_EQ(stack->Current(), stack->Document());
  // The document has had no text yet, so once it is on top again the owner is asked for more.
  EXPECT_EQ(owner_.more_wanted, 1);
  EXPECT_EQ(router_.RegistrationCount(), 0);

  // Referred to again: its data are there already, with no message to wait for.
  XmlTextSource* again = Open(*stack, u"e.ent");
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(again->PullUrlData(), STATUS_OK);
  EXPECT_EQ(Unread(*again), u"entity text");
  EXPECT_TRUE(again->IsComplete());
}

TEST_F(XmlSourceStackTest, RefusalsAreNamedOnceAndNeverLoaded) {
  Own<XmlSourceStack> stack = MakeStack(true);
  const std::u16string refused = std::u16string(XmlSourceStack::REFUSED_TEXT) + u"http://b.test/e.ent";
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(Open(*stack, u"http://b.test/e.ent"), nullptr);
  }
  EXPECT_EQ(owner_.console, std::vector<std::u16string>({refused}));
  EXPECT_TRUE(urls_.Requests().empty());

  // A listed entity from another origin loads, until it is redirected to a
  // third one.
  files_.entries[u"http://b.test/moved.ent"] = u"unused.ent";
  owner_.console.clear();
  // The entry is there for its key, which lists the entity; no text is registered under its file
  // name, and the load goes to the URL.
  XmlTextSource* moved = Open(*stack, u"http://b.test/moved.ent");
  ASSERT_NE(moved, nullptr);
  EXPECT_TRUE(moved->IsListed());
  EXPECT_EQ(ReadAll(moved), u"");
  // The redirect is known only once the load runs, after the source was pushed. So the source ends
  // empty and is marked refused, the target's text is left out, and the console names the URL the
  // document asked for.
  EXPECT_TRUE(moved->IsRefused());
  EXPECT_TRUE(moved->HasEnded());
  EXPECT_EQ(owner_.console,
            std::vector<std::u16string>({std::u16string(XmlSourceStack::REFUSED_TEXT) + u"http://b.test/moved.ent"}));

  // A failed load is marked as well: one load, not one per reference.
  XmlTextSource* missing = Open(*stack, u"missing.ent");
  ASSERT_NE(missing, nullptr);
  // The 404 page has a body of its own, and none of it may enter the parse.
  EXPECT_EQ(ReadAll(missing), u"");
  EXPECT_TRUE(missing->HasEnded());
  stack->Pop(missing);
  EXPECT_EQ(Open(*stack, u"missing.ent"), nullptr);
  EXPECT_EQ(std::count(urls_.Requests().begin(), urls_.Requests().end(), u"http://a.test/missing.ent"), 1);
}

// A file document's entities stay below its folder, however a step up is
// spelt: what lies above is never asked for, and a redirect there gives the
// parse nothing of it.
TEST_F(XmlSourceStackTest, EscapedStepsUpLeaveNoFileFolder) {
  owner_.document = urls_.Get(u"file:///doc/d.xml");
  // %2e is a dot, %2f a slash and %5c a backslash. In the fourth id the first step up only leaves
  // sub and the second leaves /doc/, so a check that stopped at the first would miss it. The last
  // id has no escapes and must be refused too.
  const char16_t* climbing[] = {u"%2e%2e/a.dtd", u"%2E%2e%2fa.dtd", u"..%2fa.dtd", u"sub/..%5C..%5ca.dtd",
                                u"sub/%2e%2e/%2e%2e/a.dtd", u"... /a.dtd"};
  // Served under the very text the service gives each URL, so a null source below cannot be put
  // down to a missing text.
  for (const char16_t* id : climbing) urls_.ServeText(urls_.Get(u"file:///doc/" + std::u16string(id)).Text(), "x");
  urls_.ServeText(u"file:///doc/sub/in.dtd", "inside");
  urls_.ServeText(u"file:///doc/link.dtd", "");
  urls_.Script(u"file:///doc/link.dtd", XmlTestUrlScript::RedirectTo(u"file:///doc/%2E%2E/a.dtd"));
  urls_.ServeText(u"file:///doc/%2E%2E/a.dtd", "outside");
  Own<XmlSourceStack> stack = MakeStack(true);
  for (const char16_t* id : climbing) {
    SCOPED_TRACE(XmlTestNarrow(id));
    EXPECT_EQ(Open(*stack, id), nullptr);
  }
  EXPECT_TRUE(urls_.Requests().empty());

  XmlTextSource* inside = Open(*stack, u"sub/in.dtd");
  ASSERT_NE(inside, nullptr);
  EXPECT_EQ(ReadAll(inside), u"inside");
  stack->Pop(inside);
  // Its own address lies below the document's folder, so it opens; the refusal comes when the
  // redirect's target is known.
  XmlTextSource* link = Open(*stack, u"link.dtd");
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(ReadAll(link), u"");
  EXPECT_TRUE(link->IsRefused());
}

TEST_F(XmlSourceStackTest, PolicyOffLoadsOnlyMappedFiles) {
  files_.entries[u"-//T//DTD T//EN"] = u"t.dtd";
  files_.texts[u"t.dtd"] = u"<!ENTITY nbsp '&#160;'>";
  Own<XmlSourceStack> stack = MakeStack(false);
  EXPECT_EQ(Open(*stack, u"e.ent"), nullptr);
  // The public id finds the mapped file; the system id, which names another host, is not
  // requested.
  XmlTextSource* mapped = Open(*stack, u"http://elsewhere.test/t.dtd", u"-//T//DTD T//EN");
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(mapped->GetKind(), XmlTextSource::KIND_FILE);
  EXPECT_TRUE(mapped->IsComplete());
  EXPECT_EQ(Unread(*mapped), u"<!ENTITY nbsp '&#160;'>");
  mapped->Consume(mapped->GetAvailable());
  EXPECT_EQ(mapped->Rewind(), XmlInputSource::REWIND_DONE);
  EXPECT_EQ(Unread(*mapped), u"<!ENTITY nbsp '&#160;'>");
  EXPECT_TRUE(urls_.Requests().empty());

  // A mapped file that cannot be read leaves the entity unloaded.
  files_.entries[u"-//U//DTD U//EN"] = u"absent.dtd";
  EXPECT_EQ(Open(*stack, u"u.dtd", u"-//U//DTD U//EN"), nullptr);
}

TEST_F(XmlSourceStackTest, APoppedSourceBeingWorkedOnGoesWhenTheWorkEnds) {
  Own<XmlSourceStack> stack = MakeStack(true);
  XmlTextSource* source = Open(*stack, u"e.ent");
  ASSERT_NE(source, nullptr);
  // Stands for a scanner busy in this source. The pop takes it off the stack at once, so
  // CountSources gives 1, but it is kept as pending because the running code still holds the
  // pointer. EndWork lets it go, and source must not be used after that.
  source->BeginWork();
  stack->Pop(source);
  EXPECT_TRUE(source->IsDeletePending());
  EXPECT_EQ(stack->PendingCount(), 1);
  EXPECT_EQ(stack->CountSources(), 1);
  stack->EndWork(source);
  EXPECT_EQ(stack->PendingCount(), 0);
  EXPECT_EQ(router_.RegistrationCount(), 0);
  // Its URL's later messages reach nobody.
  urls_.RunAll();
}

TEST_F(XmlSourceStackTest, InsideAPageEntitiesAreInlineLoads) {
  // Declared before the stack, so it outlives the sources that listen on it.
  XmlTestPage page(&urls_);
  owner_.page = &page;
  Own<XmlSourceStack> stack = MakeStack(true);
  XmlTextSource* source = Open(*stack, u"e.ent");
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(page.ListenerCount(), 1u);
  EXPECT_EQ(router_.RegistrationCount(), 0);
  EXPECT_EQ(ReadAll(source), u"entity text");

  page.Refuse(u"http://a.test/refused.ent");
  urls_.ServeText(u"http://a.test/refused.ent", "x");
  EXPECT_EQ(Open(*stack, u"refused.ent"), nullptr);

  // Deleting the stack mid-load stops every listener.
  urls_.ServeText(u"http://a.test/slow.ent", "slow");
  ASSERT_NE(Open(*stack, u"slow.ent"), nullptr);
  // The first entity has been read to its end but is still on the stack, so its listener counts
  // beside that of the slow one.
  EXPECT_EQ(page.ListenerCount(), 2u);
  stack.reset();
  EXPECT_EQ(page.ListenerCount(), 0u);
  urls_.RunAll();
}

TEST_F(XmlSourceStackTest, AUrlSourceRewindsByReadingItsDataAgain) {
  Own<XmlSourceStack> stack = MakeStack(true);
  XmlTextSource* source = Open(*stack, u"e.ent");
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(ReadAll(source), u"entity text");
  // ReadAll consumed and dropped everything, so the text has to come again from the URL, without a
  // step. It may come in parts: after one is consumed, GetAvailable tells whether another follows.
  EXPECT_EQ(source->Rewind(), XmlInputSource::REWIND_DONE);
  std::u16string again;
  do {
    again += Unread(*source);
    source->Consume(source->GetAvailable());
  } while (source->GetAvailable());
  EXPECT_EQ(again, u"entity text");
}

// The scanner over the stack as the reader drives it: a URL source pulls
// before its run and drops what was scanned after; a run that needs data
// waits for the next step of the loads.
TEST_F(XmlSourceStackTest, TheScannerReadsAnExternalSubsetArrivingInPieces) {
  struct Case {
    const char16_t* dtd;
    std::vector<std::u16string> tokens;
    size_t console;
  };
  urls_.ServeText(u"http://a.test/a.dtd", "<!ENTITY e 'expanded'><!ATTLIST a b CDATA 'default'>");
  urls_.Script(u"http://a.test/a.dtd", XmlTestUrlScript::Chunked(3));
  urls_.ServeText(u"http://b.test/a.dtd", "<!ENTITY e 'foreign'>");
  // With the first subset the entity expands and b gets its default. The second is refused as
  // foreign: the document still ends without an error, &e; yields no token and the console gets
  // one line.
  const std::vector<Case> cases = {
      {u"a.dtd", {u"DOCTYPE", u"<a b=default>", u"T:expanded", u"</a>", u"EOF"}, 0},
      {u"http://b.test/a.dtd", {u"DOCTYPE", u"<a>", u"</a>", u"EOF"}, 1},
  };
  for (const Case& c : cases) {
    owner_.console.clear();
    Own<XmlSourceStack> stack = MakeStack(true);
    const std::u16string document = u"<!DOCTYPE a SYSTEM '" + std::u16string(c.dtd) + u"'><a>&e;</a>";
    ASSERT_EQ(stack->Document()->AppendText(document.data(), static_cast<int32_t>(document.size()), false, false),
              STATUS_OK);
    XmlReaderOptions options;
    XmlScanner scanner(nullptr, &options);
    XmlRecordingSink sink;
    scanner.SetTokenHandler(&sink, false);
    scanner.SetInputStack(stack.get(), false);
    // As for a reader with an observer, which loads external parts.
    scanner.SetReportProgress(true);
    ASSERT_EQ(scanner.Start(stack->Document()), STATUS_OK);
    Status status = STATUS_OK;
    for (int guard = 0; guard < 1000; ++guard) {
      // Looked up anew each round, since a run may push an entity or pop the source it was
      // reading.
      auto* source = static_cast<XmlTextSource*>(stack->Current());
      const bool url = source->GetKind() == XmlTextSource::KIND_URL;
      if (url) {
        ASSERT_EQ(source->PullUrlData(), STATUS_OK);
      }
      // Keeps the source alive if the run pops it: its scanned data are still dropped below, and
      // EndWork has to come after that because it may delete the source.
      source->BeginWork();
      status = scanner.Run(source);
      if (url) {
        ASSERT_EQ(source->DropScannedUrlData(false), STATUS_OK);
      }
      stack->EndWork(source);
      if (status != Status(XmlScanner::RUN_PAUSED)) break;
      // A paused run with the same source on top is short of data, so the loads move on a step. If
      // the top changed, the new source is run first.
      if (stack->Current() == source) urls_.Step();
    }
    EXPECT_EQ(status, Status(XmlScanner::RUN_ENDED))
        << scanner.GetErrorCode() << " " << scanner.GetErrorRange().start_line << ":"
        << scanner.GetErrorRange().start_column;
    EXPECT_EQ(sink.tokens, c.tokens);
    EXPECT_EQ(owner_.console.size(), c.console);
    EXPECT_EQ(stack->PendingCount(), 0);
  }
}

TEST_F(XmlSourceStackTest, OpeningAMappedEntityAndJoiningTextSurviveEveryAllocationFailure) {
  files_.entries[u"-//T//DTD T//EN"] = u"t.dtd";
  files_.texts[u"t.dtd"] = u"<!ENTITY nbsp '&#160;'>";
  const std::u16string document = u"<!DOCTYPE a PUBLIC '-//T//DTD T//EN' 't.dtd'><a/>";
  // The URLs the stack asks for exist before the sweep.
  urls_.Get(u"http://a.test/t.dtd");
  // The body runs many times, with allocations failing at different points, so each pass builds
  // its own stack and accepts STATUS_NO_MEMORY wherever it shows up.
  uint64_t failures = SweepAllocationFailures([&] {
    Own<XmlSourceStack> stack = MakeOwn<XmlSourceStack>(&owner_, &files_, false);
    if (!stack) return;
    Status status = stack->CreateDocumentSource(owner_.document);
    if (status != STATUS_OK) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      return;
    }
    XmlTextSource& source = *stack->Document();
    // The first 40 of the document's 49 units go in as two pieces of 20, so that Merge has
    // something to join.
    status = source.AppendText(document.data(), 20, true, false);
    if (status == STATUS_OK) status = source.AppendText(document.data() + 20, 20, true, false);
    // Merge gives no status for lack of memory; it raises, and the frame turns that into one.
    if (status == STATUS_OK) status = RecoveryFrame::Run([&] { source.Merge(); });
    if (status == STATUS_OK) {
      EXPECT_TRUE(UnreadView(source) == std::u16string_view(document).substr(0, 40));
      int32_t consumed = 40;
      status = source.ReleaseCallerText(false, &consumed);
    }
    if (status != STATUS_OK) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      return;
    }
    XmlInputSource* opened = nullptr;
    status = stack->OpenExternalEntity(&opened, u"-//T//DTD T//EN", u"t.dtd", nullptr);
    if (status != STATUS_OK) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(opened, nullptr);
      EXPECT_EQ(stack->Current(), stack->Document());
      return;
    }
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(UnreadView(*opened) == u"<!ENTITY nbsp '&#160;'>");
  });
  // At least five failures must have been provoked, as a sweep that met no allocation would pass
  // without testing anything.
  EXPECT_GT(failures, 4u);
}

}  // namespace
