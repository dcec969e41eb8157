/*
 * Runs an XML reader end to end, from text or bytes to the recorded tokens, errors and console
 * messages. A reader is either fed by its owner through Feed or loads its own URL after StartLoad;
 * in the second case the tests pump a message queue and a scripted URL service until both are
 * idle. The fixture holds the services, observer and handler that the readers point to, so readers
 * are locals that die first. Many tests reuse its handler and therefore clear the tokens between
 * cases. The later tests compare with xmllint, feed entity limits and check how bytes become
 * characters.
 */
#include "core/xml/xml_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/console/message_console.h"
#include "core/base/messages/message_queue.h"
#include "core/base/messages/message_router.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/time/core_clock.h"
#include "core/prefs/host/host_override_store.h"
#include "core/prefs/ini_file.h"
#include "core/prefs/pref_groups.h"
#include "core/xml/testing/xml_scan_recorder.h"
#include "core/xml/testing/xml_test_entity_files.h"
#include "core/xml/testing/xml_test_url.h"
#include "core/xml/testing/xml_xmllint_support.h"
#include "core/xml/xml_error_messages.h"

namespace {

// The base class records tokens and can suspend the parse at a chosen one. This adds how often the
// end was told, which must be once per reader, and the object through which a suspended parse is
// resumed.
class Handler : public XmlRecordingSink {
 public:
  void ParseEnded(XmlReader*) override { ++ended; }
  void Suspended(XmlReaderResume* given) override { resume = given; }

  int ended = 0;
  XmlReaderResume* resume = nullptr;
};

// Counts the calls a reader makes to its owner and answers redirects with allow_redirect, so one
// class serves both the permitting and the refusing cases.
class Observer : public XmlReaderObserver {
 public:
  void MoreTextWanted(XmlReader*, XmlInputSource*) override { ++more_wanted; }
  void ParseFinished(XmlReader*) override { ++finished; }
  bool AllowRedirect(XmlReader*, MessageParam) override {
    ++redirects;
    return allow_redirect;
  }

  int more_wanted = 0;
  int finished = 0;
  int redirects = 0;
  bool allow_redirect = true;
};

// Feeds the text in pieces, offering again what was not consumed, until
// the reader is done; answers the number of feeds.
int FeedInPieces(XmlReader& reader, std::u16string_view text, size_t piece) {
  // Holds text the reader was offered but did not consume; it is put in front of the next piece,
  // because the reader relies on seeing it again.
  std::u16string pending;
  size_t at = 0;
  int feeds = 0;
  // The bound on the feeds ends the loop for a reader that makes no progress, so a defect shows as
  // a failed check and not as a hang.
  while (!reader.IsFinished() && !reader.IsFailed() && feeds < 100000) {
    // A piece size of 0 means the whole text at once. When the text is used up, take is 0 and the
    // reader is offered just the pending rest.
    const size_t take = piece ? std::min(piece, text.size() - at) : text.size() - at;
    pending.append(text.substr(at, take));
    at += take;
    // The flag turns false with the feed that holds the last piece, not with one after it. The
    // reader then knows that an unfinished construct is an error.
    const bool more = at < text.size();
    int32_t consumed = 0;
    EXPECT_EQ(reader.Feed(pending.data(), static_cast<int32_t>(pending.size()), more, &consumed),
              STATUS_OK);
    EXPECT_LE(consumed, static_cast<int32_t>(pending.size()));
    pending.erase(0, static_cast<size_t>(consumed));
    ++feeds;
    // All text has been offered and the reader asks for no further run, so feeding again could not
    // change anything.
    if (!more && !reader.NeedsContinue() && !reader.IsFinished() && !reader.IsFailed()) break;
  }
  return feeds;
}

class XmlReaderTest : public testing::Test {
 protected:
  void SetUp() override {
    queue_.SetClock(&clock_);
    ASSERT_EQ(console_.Construct(16).Value() == STATUS_NO_MEMORY.Value(), false);
    // The services hold plain pointers to members. Tests that repoint one do so before Make, which
    // is where a reader is given them.
    services_.urls = &urls_;
    services_.console = &console_;
    services_.ui_prefs = &ui_;
    prefs_.CreateParts();
    prefs_.SetFile(new MemoryIniSource());
    // The preference file has to be loaded before the group reads its values from it.
    ASSERT_EQ(prefs_.Load(), STATUS_OK);
    ASSERT_EQ(ui_.Load(&prefs_), STATUS_OK);
  }

  // With a null url the reader gets an empty XmlUrl and lives from Feed alone. The two flags leave
  // out the observer or the router, to give readers that nobody watches.
  Own<XmlReader> Make(const char16_t* url, bool observed = true, bool own_router = true) {
    Own<XmlReader> reader;
    XmlUrl target = url ? urls_.Get(url) : XmlUrl();
    EXPECT_EQ(XmlReader::Make(&reader, observed ? &observer_ : nullptr,
                              own_router ? &router_ : nullptr, &handler_, target, services_),
              STATUS_OK);
    return reader;
  }
  Own<XmlReader> MakeWith(const char16_t* url, const XmlReaderOptions& options,
                          bool observed = true) {
    Own<XmlReader> reader = Make(url, observed);
    reader->SetOptions(options);
    return reader;
  }

  // A reader of its own URL with external loading on, run to its end.
  Own<XmlReader> LoadWithExternals(const std::u16string& url, bool excerpt = false) {
    XmlReaderOptions options;
    options.external_entities = XmlReaderOptions::EXTERNAL_ALLOWED;
    options.build_error_excerpt = excerpt;
    Own<XmlReader> reader = MakeWith(url.c_str(), options);
    // The false says that the reader does not delete itself when done, so it can be returned and
    // examined after the loads have run.
    EXPECT_EQ(reader->StartLoad(XmlUrl(), false), STATUS_OK);
    Drain();
    return reader;
  }

  // Runs loads and posted messages until nothing is left; answers the
  // messages dispatched.
  int Drain() {
    // Only messages are counted, not the steps of the URL service.
    int dispatched = 0;
    for (int guard = 0; guard < 1000000; ++guard) {
      // Queued messages go before the next step of a load, so a reader has handled one delivery
      // before another arrives. The run ends when the queue is empty and no load can step; the
      // guard ends it if that never happens.
      if (queue_.DispatchNext(clock_.TickMs())) {
        ++dispatched;
      } else if (!urls_.Step()) {
        break;
      }
    }
    return dispatched;
  }

  std::u16string LastConsoleContext() const {
    const ConsoleEntry* entry = console_.GetEntry(console_.Newest());
    // Without any entry the answer is an empty text, so a comparison fails instead of reading a
    // null entry.
    return entry ? std::u16string(entry->context.CStr()) : u"";
  }
  std::u16string LastConsoleMessage() const {
    const ConsoleEntry* entry = console_.GetEntry(console_.Newest());
    return entry ? std::u16string(entry->message.CStr()) : u"";
  }

  XmlTestCharsets charsets_;
  XmlTestUrlService urls_;
  ManualClock clock_;
  MessageQueue queue_;
  // The router is constructed with the queue's address, so the queue is declared before it and
  // destroyed after it.
  MessageRouter router_{&queue_};
  MessageConsole console_;
  IniFile prefs_;
  UiPrefGroup ui_;
  XmlReaderServices services_;
  Observer observer_;
  Handler handler_;
};

// Chosen for places where a cut hurts: references, a CDATA section, a comment, a processing
// instruction, a "\r\n" pair that must fold to one line end even when split, and a character
// reference beyond U+FFFF, which becomes two UTF-16 units.
constexpr const char16_t* kDocuments[] = {
    u"<?xml version='1.0' encoding='utf-8'?><!DOCTYPE r [<!ENTITY e 'x&amp;y'><!ATTLIST r d CDATA "
    u"'v'>]>"
    u"<r a='1 &amp; 2'>t&e;<![CDATA[c]]><!--m--><?p q?><s/></r>",
    u"<a><b>one</b>\r\n<b>two &#x10000; &lt;</b></a>",
    // A tokenized value that folds away to nothing.
    u"<!DOCTYPE r [<!ATTLIST e k ID #IMPLIED>]><r><e k=' '/><e k='x'/></r>",
};

TEST_F(XmlReaderTest, PiecesOfAnySizeGiveTheTokensOfOneWholeFeed) {
  for (const char16_t* document : kDocuments) {
    std::vector<std::u16string> whole;
    {
      Own<XmlReader> reader = Make(nullptr);
      // The tokens of one whole feed are the reference for the pieces; no expected list is written
      // down.
      FeedInPieces(*reader, document, 0);
      ASSERT_TRUE(reader->IsFinished()) << XmlTestNarrow(document);
      whole = handler_.tokens;
    }
    // Size 1 cuts at every position, while the odd sizes let the cuts drift across the constructs.
    for (size_t piece : {1, 2, 5, 13}) {
      handler_.tokens.clear();
      Own<XmlReader> reader = Make(nullptr);
      FeedInPieces(*reader, document, piece);
      EXPECT_TRUE(reader->IsFinished());
      EXPECT_FALSE(reader->IsFailed());
      EXPECT_EQ(handler_.tokens, whole) << piece;
    }
    handler_.tokens.clear();
  }
  // Each of the 3 documents is read by 5 readers, one whole and four in pieces, and each reader
  // tells its end once.
  EXPECT_EQ(handler_.ended, 5 * 3);
  EXPECT_EQ(observer_.finished, 5 * 3);
}

TEST_F(XmlReaderTest, TextCutInsideATagIsOfferedAgainFromTheTagsStart) {
  Own<XmlReader> reader = Make(nullptr);
  std::u16string text = u"<a>text<b x='1";
  int32_t consumed = 0;
  ASSERT_EQ(reader->Feed(text.data(), static_cast<int32_t>(text.size()), true, &consumed),
            STATUS_OK);
  // "<a>" and "text" are 3 + 4 = 7 characters, so the cut tag starts at offset 7. Consuming more
  // would lose the start of <b, which the next feed has to offer again.
  EXPECT_LE(consumed, 7);
  text.erase(0, static_cast<size_t>(consumed));
  // The rest of the tag is joined to what was left, so the second feed sees "<b x='1'/>" in one
  // stretch.
  text += u"'/></a>";
  ASSERT_EQ(reader->Feed(text.data(), static_cast<int32_t>(text.size()), false, &consumed),
            STATUS_OK);
  EXPECT_TRUE(reader->IsFinished());
  EXPECT_EQ(handler_.tokens,
            (std::vector<std::u16string>{u"<a>", u"T:text", u"<b x=1/>", u"</a>", u"EOF"}));
}

// The owner's copy of a fed document, handed out in small chunks.
class TextProvider : public XmlDocumentTextProvider {
 public:
  explicit TextProvider(std::u16string text) : text_(std::move(text)) {}
  bool CanRead() noexcept override { return can_read; }
  Status Read(const uni_char** text, int32_t* length) noexcept override {
    // Counted before the failure check, so a provider that fails still shows that it was asked.
    ++reads;
    if (fail) return STATUS_ERROR;
    // Three characters at a time split lines and tags across chunks. At the end of the text the
    // length given is 0.
    const size_t take = std::min<size_t>(3, text_.size() - at_);
    *text = text_.data() + at_;
    *length = static_cast<int32_t>(take);
    // The read that reports the end also moves back to the start, so the document can be read
    // through a second time.
    at_ = take ? at_ + take : 0;
    return STATUS_OK;
  }

  bool can_read = true;
  bool fail = false;
  int reads = 0;

 private:
  std::u16string text_;
  size_t at_ = 0;
};

// The excerpt's text as "line:text", one entry per line shown.
std::vector<std::u16string> ExcerptLines(const XmlErrorExcerpt* excerpt) {
  // Consecutive items of the same line are joined, whatever pieces the excerpt cut them into.
  std::vector<std::u16string> lines;
  int32_t last = -1;
  for (int32_t i = 0; excerpt && i < excerpt->Count(); ++i) {
    const XmlErrorExcerpt::Item& item = excerpt->Get(i);
    if (item.kind != XmlErrorExcerpt::TEXT && item.kind != XmlErrorExcerpt::LINE_END) continue;
    // Since last starts at -1, the first item opens an entry, and the append below has one to go
    // to.
    if (item.line != last) lines.push_back(Utf16(std::to_string(item.line)) + u":");
    last = item.line;
    // An item without text is taken as empty, because append must not be given a null pointer.
    lines.back().append(item.text ? item.text : u"", static_cast<size_t>(item.length));
  }
  return lines;
}

TEST_F(XmlReaderTest, AFedReaderReadsItsDocumentAgainThroughItsTextProvider) {
  std::u16string document = u"<r>";
  for (int i = 1; i <= 8; ++i)
    document += u"\n<e" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u"/>";
  document += u"\n<a></b>\n</r>";
  struct Case {
    bool provided, can_read, fail;
    std::vector<std::u16string> lines;
  };
  const Case cases[] = {
      {true, true, false, {u"6:<e6/>", u"7:<e7/>", u"8:<e8/>", u"9:<a></b>", u"10:</r>"}},
      {false, true, false, {}},
      {true, false, false, {}},
      {true, true, true, {}},
  };
  XmlReaderOptions options;
  options.build_error_excerpt = true;
  for (const Case& test : cases) {
    TextProvider provider(document);
    provider.can_read = test.can_read;
    provider.fail = test.fail;
    Own<XmlReader> reader = MakeWith(nullptr, options);
    if (test.provided) reader->SetTextProvider(&provider);
    // Fed in pieces: the reader keeps none of the document's text.
    FeedInPieces(*reader, document, 4);
    ASSERT_TRUE(reader->IsFailed());
    // A provider that returns an error costs the excerpt and must not turn the parse error into
    // one of memory.
    EXPECT_FALSE(reader->IsOutOfMemory());
    EXPECT_EQ(reader->GetErrorRange().start_line, 9);
    EXPECT_EQ(reader->GetErrorExcerpt() != nullptr, !test.lines.empty());
    EXPECT_EQ(ExcerptLines(reader->GetErrorExcerpt()), test.lines);
    // The provider that fails has been asked; the one whose CanRead is false must not be read at
    // all.
    EXPECT_EQ(provider.reads > 0, test.provided && test.can_read);
  }
}

TEST_F(XmlReaderTest, TheTokenLimitEndsASliceAndTheOwnerFeedsAgain) {
  XmlReaderOptions options;
  // A run stops after about three tokens, so one feed of the whole text does not finish the
  // document.
  options.tokens_per_run = 3;
  Own<XmlReader> reader = MakeWith(nullptr, options);
  std::u16string document = u"<r>";
  for (int i = 0; i < 20; ++i) document += u"<e/>";
  document += u"</r>";
  const int feeds = FeedInPieces(*reader, document, 0);
  EXPECT_TRUE(reader->IsFinished());
  // The start, 20 elements, the end and EOF make 23 tokens. Six runs of three give just 18, so
  // fewer than seven feeds would mean that the limit was not kept.
  EXPECT_GE(feeds, 7);
  EXPECT_EQ(handler_.tokens.size(), 23u);
}

TEST_F(XmlReaderTest, ASelfLoadingReaderReadsItsUrlOverSeveralContinueMessages) {
  // One start, 10000 empty elements, one end and EOF make the 10003 tokens expected below.
  std::string body = "<r>";
  for (int i = 0; i < 10000; ++i) body += "<e/>";
  body += "</r>";
  urls_.ServeText(u"http://a.test/big.xml", body);
  Own<XmlReader> reader = Make(u"http://a.test/big.xml");
  ASSERT_EQ(reader->StartLoad(XmlUrl(), false), STATUS_OK);
  auto* url = static_cast<XmlTestUrl*>(reader->GetUrl().Get());
  // The reader pins its URL while it loads, and the count must be back at 0 when it has finished.
  EXPECT_EQ(url->PinCount(), 1);
  // At 4096 tokens a run the 10003 tokens split into 4096, 4096 and 1811, so two runs must be
  // started by messages the reader posts to itself.
  const int messages = Drain();
  EXPECT_TRUE(reader->IsFinished());
  EXPECT_FALSE(reader->IsFailed());
  EXPECT_EQ(handler_.tokens.size(), 10003u);
  // 4096 tokens per run: the data message's run and two continues.
  EXPECT_EQ(messages, 2);
  EXPECT_EQ(url->PinCount(), 0);
  EXPECT_EQ(observer_.finished, 1);
  EXPECT_EQ(handler_.ended, 1);
  EXPECT_EQ(router_.RegistrationCount(), 0);
}

TEST_F(XmlReaderTest, OwnLoadOutcomes) {
  struct Case {
    const char* body;
    XmlTestUrlScript script;
    bool fragment;
    bool failed;
    int32_t error;
  };
  // Shows how failures differ: a load that fails or answers 404 fails the reader without an error
  // text from the parser, while 304 reads like a normal answer. An empty body is an error for a
  // document but not for a fragment. The error column is compared with 0 only.
  const std::vector<Case> cases = {
      {"<a/>", XmlTestUrlScript(), false, false, 0},
      // An empty document is fed as empty text: no root element.
      {"", XmlTestUrlScript(), false, true, 64},
      {"", XmlTestUrlScript(), true, false, 0},
      {"<a/>", XmlTestUrlScript::WithStatus(404), false, true, 0},
      {"<a/>", XmlTestUrlScript::WithStatus(304), false, false, 0},
      {"<a/>", XmlTestUrlScript::Failing(), false, true, 0},
      {"<a>", XmlTestUrlScript::Chunked(1), false, true, 40},
  };
  for (const Case& c : cases) {
    // A URL service per case, so that the same address can have another body and script each time.
    XmlTestUrlService urls;
    services_.urls = &urls;
    urls.ServeText(u"http://a.test/d.xml", c.body);
    urls.Script(u"http://a.test/d.xml", c.script);
    Observer observer;
    Handler handler;
    XmlReaderOptions options;
    options.fragment = c.fragment;
    Own<XmlReader> reader;
    ASSERT_EQ(XmlReader::Make(&reader, &observer, &router_, &handler,
                              urls.Get(u"http://a.test/d.xml"), services_),
              STATUS_OK);
    reader->SetOptions(options);
    ASSERT_EQ(reader->StartLoad(XmlUrl(), false), STATUS_OK);
    // Written out instead of using Drain, which steps the fixture's service and not the one of
    // this case.
    for (int guard = 0; guard < 1000 && (queue_.DispatchNext(clock_.TickMs()) || urls.Step());
         ++guard) {
    }
    SCOPED_TRACE(testing::Message() << c.body << " " << c.script.status);
    EXPECT_EQ(reader->IsFailed(), c.failed);
    EXPECT_EQ(reader->IsFinished(), !c.failed);
    const uni_char *message, *base, *anchor;
    EXPECT_EQ(reader->GetErrorText(&message, &base, &anchor) > 0, c.error != 0);
    // Whether it succeeded or failed, the end is told once to the observer and once to the
    // handler.
    EXPECT_EQ(observer.finished, 1);
    EXPECT_EQ(handler.ended, 1);
    // Finished, a reader of its own URL listens no more.
    EXPECT_EQ(router_.RegistrationCount(), 0);
    // Deleting a reader that has already ended must not tell the handler again.
    reader.reset();
    EXPECT_EQ(router_.RegistrationCount(), 0);
    EXPECT_EQ(handler.ended, 1);
  }
}

TEST_F(XmlReaderTest, RedirectsOfTheReadersUrl) {
  struct Case {
    const char16_t* target;
    bool observed;
    bool allow;
    bool failed;
  };
  // With an observer its answer decides, even across hosts. Without one the scheme and the host
  // must stay the same: another file on the host passes, another host fails, and so does going
  // from http to https.
  const std::vector<Case> cases = {
      {u"http://b.test/d.xml", true, true, false},
      {u"http://b.test/d.xml", true, false, true},
      // Unwatched, only within the origin.
      {u"http://a.test/other.xml", false, false, false},
      {u"http://b.test/d.xml", false, false, true},
      {u"https://a.test/d.xml", false, false, true},
  };
  for (const Case& c : cases) {
    XmlTestUrlService urls;
    services_.urls = &urls;
    // The first address has an empty body, so any token recorded must come from the redirect's
    // target.
    urls.ServeText(u"http://a.test/d.xml", "");
    urls.Script(u"http://a.test/d.xml", XmlTestUrlScript::RedirectTo(c.target));
    urls.ServeText(c.target, "<moved/>");
    Observer observer;
    observer.allow_redirect = c.allow;
    Handler handler;
    Own<XmlReader> reader;
    ASSERT_EQ(XmlReader::Make(&reader, c.observed ? &observer : nullptr, &router_, &handler,
                              urls.Get(u"http://a.test/d.xml"), services_),
              STATUS_OK);
    ASSERT_EQ(reader->StartLoad(XmlUrl(), false), STATUS_OK);
    for (int guard = 0; guard < 1000 && (queue_.DispatchNext(clock_.TickMs()) || urls.Step());
         ++guard) {
    }
    SCOPED_TRACE(XmlTestNarrow(c.target));
    EXPECT_EQ(reader->IsFailed(), c.failed);
    // An unwatched reader decides by itself, so the observer made for the case must not have been
    // asked.
    EXPECT_EQ(observer.redirects, c.observed ? 1 : 0);
    const std::vector<std::u16string> moved = {u"<moved/>", u"EOF"};
    // A refused redirect fails before anything is parsed, so not even EOF is recorded.
    EXPECT_EQ(handler.tokens, c.failed ? std::vector<std::u16string>() : moved);
    EXPECT_EQ(handler.ended, 1);
  }
}

TEST_F(XmlReaderTest, ASuspendedParseWaitsForItsResume) {
  const std::u16string document = u"<a><b/><c/></a>";
  // The code passed to Resume settles the outcome: 0 goes on, 1 fails the parse, and 7 counts as a
  // lack of memory.
  for (int32_t code : {0, 1, 7}) {
    Handler handler;
    // The handler suspends at its second token, so <a> and <b/> are recorded and <c/> must wait.
    handler.suspend_at = 2;
    Observer observer;
    Own<XmlReader> reader;
    ASSERT_EQ(XmlReader::Make(&reader, &observer, &router_, &handler, XmlUrl(), services_),
              STATUS_OK);
    std::u16string pending = document;
    int32_t consumed = 0;
    ASSERT_EQ(reader->Feed(pending.data(), static_cast<int32_t>(pending.size()), true, &consumed),
              STATUS_OK);
    ASSERT_TRUE(reader->IsSuspended());
    ASSERT_NE(handler.resume, nullptr);
    EXPECT_EQ(handler.tokens, (std::vector<std::u16string>{u"<a>", u"<b/>"}));
    // What the first feed consumed is dropped here, since the feeds after the suspension start
    // from the rest.
    pending.erase(0, static_cast<size_t>(consumed));
    // Until resumed a feed does nothing.
    ASSERT_EQ(reader->Feed(pending.data(), static_cast<int32_t>(pending.size()), false, &consumed),
              STATUS_OK);
    EXPECT_EQ(consumed, 0);
    EXPECT_EQ(handler.tokens.size(), 2u);
    // Noted before Resume, because earlier feeds may have asked for text as well.
    const int wanted = observer.more_wanted;
    handler.resume->Resume(code);
    EXPECT_FALSE(reader->IsSuspended());
    if (code == 0) {
      // This reader has no load of its own to go on with, so on Resume it asks its owner, who
      // feeds the pending rest again.
      EXPECT_EQ(observer.more_wanted, wanted + 1);
      ASSERT_EQ(
          reader->Feed(pending.data(), static_cast<int32_t>(pending.size()), false, &consumed),
          STATUS_OK);
      EXPECT_TRUE(reader->IsFinished());
      EXPECT_EQ(handler.tokens,
                (std::vector<std::u16string>{u"<a>", u"<b/>", u"<c/>", u"</a>", u"EOF"}));
    } else {
      // A stopped parse never passes as complete.
      EXPECT_TRUE(reader->IsFailed());
      EXPECT_EQ(reader->IsOutOfMemory(), code != 1);
      EXPECT_EQ(observer.finished, 1);
      EXPECT_EQ(handler.ended, 1);
    }
  }
}

TEST_F(XmlReaderTest, ConsoleTextNamesTheExternalEntityAndTheRange) {
  urls_.ServeText(u"http://a.test/d.xml", "<!DOCTYPE r SYSTEM 'a.dtd'><r/>");
  urls_.ServeText(u"http://a.test/a.dtd", "<!ENTITY a 'x'>\n<!ENTITY b 'y'>\n    <!BOGUS>");
  XmlReaderOptions options;
  options.external_entities = XmlReaderOptions::EXTERNAL_ALLOWED;
  Own<XmlReader> reader = MakeWith(u"http://a.test/d.xml", options);
  ASSERT_EQ(reader->StartLoad(XmlUrl(), false), STATUS_OK);
  Drain();
  ASSERT_TRUE(reader->IsFailed());
  EXPECT_EQ(reader->GetCurrentSourceUrl(), u"http://a.test/a.dtd");
  XmlRange range = reader->GetErrorRange();
  ASSERT_EQ(range.start_line, 2);
  ASSERT_EQ(range.start_column, 4);
  range.end_line = -1;
  reader->ReportErrorToConsole(CONSOLE_SEVERITY_ERROR, range, u"undefined entity");
  EXPECT_EQ(LastConsoleContext(), u"External entity: http://a.test/a.dtd; Tag at line 3, column 4");
  EXPECT_EQ(LastConsoleMessage(), u"undefined entity");
  range.end_line = 4;
  range.end_column = 1;
  reader->ReportErrorToConsole(CONSOLE_SEVERITY_ERROR, range, u"m");
  EXPECT_EQ(LastConsoleContext(),
            u"External entity: http://a.test/a.dtd; Tag at line 3, column 4 to line 5, column 1");
  const ConsoleEntry* entry = console_.GetEntry(console_.Newest());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->source, CONSOLE_SOURCE_XML);
  // The entry keeps the document's URL, while the context names the entity the error is in.
  EXPECT_EQ(std::u16string(entry->url.CStr()), u"http://a.test/d.xml");
}

// An external entity read whole stands as a source of its own: errors in
// its text are told in its lines, with its URL and its own excerpt.
TEST_F(XmlReaderTest, AnErrorInAnExternalEntityStandsInTheEntitysText) {
  struct Case {
    const char* entity;
    int32_t line, column;
    const char16_t* context;
    const char16_t* excerpt_line;
  };
  const Case cases[] = {
      {"<a>\n<b>\n  x<c></b>\n</a>", 2, 6,
       u"External entity: http://a.test/1/e.xml; Tag at line 3, column 6", u"2:  x<c></b>"},
      {"<a>\n\n  <!BOGUS></a>", 2, 2,
       u"External entity: http://a.test/2/e.xml; Tag at line 3, column 2", u"2:  <!BOGUS></a>"},
  };
  int folder = 0;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.entity);
    // A folder per case lets both documents use the relative name e.xml without meeting the other
    // case's entity.
    const std::u16string base = u"http://a.test/" + Utf16(std::to_string(++folder)) + u"/";
    urls_.ServeText(base + u"d.xml", "<!DOCTYPE r [<!ENTITY e SYSTEM 'e.xml'>]>\n<r>\n&e;</r>");
    urls_.ServeText(base + u"e.xml", test.entity);
    Own<XmlReader> reader = LoadWithExternals(base + u"d.xml", true);
    ASSERT_TRUE(reader->IsFailed());
    EXPECT_EQ(reader->GetCurrentSourceUrl(), base + u"e.xml");
    XmlRange range = reader->GetErrorRange();
    EXPECT_EQ(range.start_line, test.line);
    EXPECT_EQ(range.start_column, test.column);
    // Cuts the range to its start, so the expected context has no end part.
    range.end_line = -1;
    reader->ReportErrorToConsole(CONSOLE_SEVERITY_ERROR, range, u"m");
    EXPECT_EQ(LastConsoleContext(), test.context);
    const std::vector<std::u16string> lines = ExcerptLines(reader->GetErrorExcerpt());
    EXPECT_NE(std::find(lines.begin(), lines.end(), test.excerpt_line), lines.end());
    reader.reset();
  }
  // The document's own errors stay in its lines.
  urls_.ServeText(u"http://a.test/f.xml",
                  "<!DOCTYPE r [<!ENTITY e SYSTEM 'g.xml'>]>\n<r>&e;\n</x>");
  urls_.ServeText(u"http://a.test/g.xml", "<a>\n</a>");
  Own<XmlReader> reader = LoadWithExternals(u"http://a.test/f.xml");
  ASSERT_TRUE(reader->IsFailed());
  EXPECT_EQ(reader->GetCurrentSourceUrl(), u"http://a.test/f.xml");
  EXPECT_EQ(reader->GetErrorRange().start_line, 2);
}

// Bytes of an external part decoded as UTF-8 because nothing told the
// reader otherwise: its text declaration decodes them again, unless the
// transport named the charset.
TEST_F(XmlReaderTest, ATextDeclarationDecodesAnExternalPartAgain) {
  struct Case {
    const char* name;
    const char* document;
    const char* part;
    std::string charset;
    bool sniff;
    size_t chunk;
    const char16_t* text;
  };
  // The byte E9 is é in ISO-8859-1 but no valid UTF-8, so those parts read correctly only if
  // decoded again from their bytes. The part with a transport charset has é as two UTF-8 bytes
  // beside a declaration of ISO-8859-1; following that declaration would give two characters.
  const Case cases[] = {
      {"entity", "<!DOCTYPE r [<!ENTITY e SYSTEM 'p.xml'>]><r>&e;</r>",
       "<?xml encoding='iso-8859-1'?>caf\xe9!", "", false, 0, u"caf\u00e9!"},
      {"entity in pieces", "<!DOCTYPE r [<!ENTITY e SYSTEM 'p.xml'>]><r>&e;</r>",
       "<?xml encoding='iso-8859-1'?>caf\xe9!", "", false, 7, u"caf\u00e9!"},
      {"subset", "<!DOCTYPE r SYSTEM 'p.xml'><r>&x;</r>",
       "<?xml encoding='latin1'?><!ENTITY x 'caf\xe9!'>", "", false, 0, u"caf\u00e9!"},
      {"transport charset", "<!DOCTYPE r [<!ENTITY e SYSTEM 'p.xml'>]><r>&e;</r>",
       "<?xml encoding='iso-8859-1'?>caf\xc3\xa9!", "utf-8", false, 0, u"caf\u00e9!"},
      {"declared as decoded", "<!DOCTYPE r [<!ENTITY e SYSTEM 'p.xml'>]><r>&e;</r>",
       "<?xml encoding='UTF8'?>caf\xc3\xa9!", "", false, 0, u"caf\u00e9!"},
      {"sniffed", "<!DOCTYPE r [<!ENTITY e SYSTEM 'p.xml'>]><r>&e;</r>",
       "<?xml encoding='iso-8859-1'?>caf\xe9!", "", true, 0, u"caf\u00e9!"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const std::u16string base = u"http://a.test/" + Utf16(test.name) + u"/";
    urls_.ServeText(base + u"d.xml", test.document);
    urls_.ServeText(base + u"p.xml", test.part);
    // Chunks of 7 bytes cut the declaration itself, so the reader has decoded part of the entity
    // before it can know the charset. A chunk of 0 sets no such cuts.
    XmlTestUrlScript script = XmlTestUrlScript::Chunked(test.chunk);
    script.charset = test.charset;
    script.sniff_declaration = test.sniff;
    urls_.Script(base + u"p.xml", script);
    handler_.tokens.clear();
    Own<XmlReader> reader = LoadWithExternals(base + u"d.xml");
    EXPECT_TRUE(reader->IsFinished());
    EXPECT_FALSE(reader->IsFailed()) << reader->GetErrorRange().start_line;
    // Searches for the one text token, because the tokens around it are the same in all cases.
    EXPECT_NE(std::find(handler_.tokens.begin(), handler_.tokens.end(),
                        u"T:" + std::u16string(test.text)),
              handler_.tokens.end());
  }
}

TEST_F(XmlReaderTest, ExternalEntityPolicy) {
  struct Case {
    const char16_t* document_url;
    XmlReaderOptions::ExternalEntities mode;
    int32_t preference;
    // A host override of the preference for a.test, -1 for none.
    int32_t host_override;
    const char16_t* dtd;
    // The local file's entry for the subset: 0 none, 1 listed, 2 with
    // "Always Use File".
    int32_t mapped;
    // Where &e; came from: "loaded", "mapped", or null.
    const char16_t* expanded;
    bool refused_on_console;
  };
  // The first four rows show the preference deciding and a host override beating it in both
  // directions. EXTERNAL_ALLOWED and EXTERNAL_NEVER disregard the preference. Even when loading is
  // allowed, another host, a redirect to another host and a file outside the document's folder are
  // refused, and these refusals are the ones told on the console.
  const std::vector<Case> cases = {
      {u"http://a.test/d.xml", XmlReaderOptions::EXTERNAL_BY_PREFERENCE, 0, -1, u"a.dtd", 0,
       nullptr, false},
      {u"http://a.test/d.xml", XmlReaderOptions::EXTERNAL_BY_PREFERENCE, 1, -1, u"a.dtd", 0,
       u"loaded", false},
      {u"http://a.test/d.xml", XmlReaderOptions::EXTERNAL_BY_PREFERENCE, 0, 1, u"a.dtd", 0,
       u"loaded", false},
      {u"http://a.test/d.xml", XmlReaderOptions::EXTERNAL_BY_PREFERENCE, 1, 0, u"a.dtd", 0, nullptr,
       false},
      {u"http://a.test/d.xml", XmlReaderOptions::EXTERNAL_ALLOWED, 0, -1, u"a.dtd", 0, u"loaded",
       false},
      {u"http://a.test/d.xml", XmlReaderOptions::EXTERNAL_NEVER, 1, -1, u"a.dtd", 0, nullptr,
       false},
      {u"http://a.test/d.xml", XmlReaderOptions::EXTERNAL_ALLOWED, 0, -1, u"http://b.test/a.dtd", 0,
       nullptr, true},
      {u"http://a.test/d.xml", XmlReaderOptions::EXTERNAL_ALLOWED, 0, -1, u"moved.dtd", 0, nullptr,
       true},
      {u"file:///doc/d.xml", XmlReaderOptions::EXTERNAL_ALLOWED, 0, -1, u"../a.dtd", 0, nullptr,
       true},
      {u"file:///doc/d.xml", XmlReaderOptions::EXTERNAL_ALLOWED, 0, -1, u"a.dtd", 0, u"loaded",
       false},
      // Mapped files stand in where loading is off, or always when asked.
      {u"http://a.test/d.xml", XmlReaderOptions::EXTERNAL_NEVER, 0, -1, u"a.dtd", 1, u"mapped",
       false},
      {u"http://a.test/d.xml", XmlReaderOptions::EXTERNAL_ALLOWED, 0, -1, u"a.dtd", 1, u"loaded",
       false},
      {u"http://a.test/d.xml", XmlReaderOptions::EXTERNAL_ALLOWED, 0, -1, u"a.dtd", 2, u"mapped",
       false},
  };
  for (const Case& c : cases) {
    XmlTestUrlService urls;
    services_.urls = &urls;
    UiPrefGroup ui;
    HostOverrideStore overrides;
    // The override store needs a loaded file of its own before it is attached to the preferences.
    overrides.SetFile(new MemoryIniSource());
    ASSERT_EQ(overrides.Load(), STATUS_OK);
    ASSERT_EQ(ui.Load(&prefs_), STATUS_OK);
    ASSERT_EQ(ui.SetOverrideStore(&overrides), STATUS_OK);
    ASSERT_EQ(ui.SetRuntimeInt(XmlReader::UI_LOAD_EXTERNAL_ENTITIES, c.preference), STATUS_OK);
    // Set for the host of the http documents; -1 leaves just the general preference.
    if (c.host_override >= 0) {
      ASSERT_EQ(ui.OverrideInt(u"a.test", XmlReader::UI_LOAD_EXTERNAL_ENTITIES, c.host_override),
                STATUS_OK);
    }
    services_.ui_prefs = &ui;
    XmlTestEntityFiles files;
    // The key is the resolved URL, although the document names the subset as a.dtd.
    if (c.mapped) files.entries[u"http://a.test/a.dtd"] = u"m.dtd";
    files.texts[u"m.dtd"] = u"<!ENTITY e 'mapped'>";
    files.always_use_file = c.mapped == 2;
    services_.entity_files = &files;
    const std::string body = "<!DOCTYPE r SYSTEM '" + XmlTestNarrow(c.dtd) + "'><r>&e;</r>";
    urls.ServeText(c.document_url, body);
    // The subset exists at each address a row can lead to, so an entity that is not expanded comes
    // from the policy and not from a missing file.
    for (const char16_t* dtd : {u"http://a.test/a.dtd", u"http://b.test/a.dtd",
                                u"http://c.test/a.dtd", u"file:///doc/a.dtd", u"file:///a.dtd"}) {
      urls.ServeText(dtd, "<!ENTITY e 'loaded'>");
    }
    urls.ServeText(u"http://a.test/moved.dtd", "");
    urls.Script(u"http://a.test/moved.dtd", XmlTestUrlScript::RedirectTo(u"http://c.test/a.dtd"));
    XmlReaderOptions options;
    options.external_entities = c.mode;
    // The newest entry's number before the load; a larger one afterwards means that something was
    // written to the console.
    const uint32_t messages = console_.Newest();
    Own<XmlReader> reader;
    ASSERT_EQ(XmlReader::Make(&reader, &observer_, &router_, &handler_, urls.Get(c.document_url),
                              services_),
              STATUS_OK);
    reader->SetOptions(options);
    ASSERT_EQ(reader->StartLoad(XmlUrl(), false), STATUS_OK);
    for (int guard = 0; guard < 1000 && (queue_.DispatchNext(clock_.TickMs()) || urls.Step());
         ++guard) {
    }
    SCOPED_TRACE(testing::Message()
                 << XmlTestNarrow(c.document_url) << " " << XmlTestNarrow(c.dtd) << " mode "
                 << c.mode << " pref " << c.preference << " host " << c.host_override);
    // A subset that is left out or refused does not fail the document: it finishes, with &e; not
    // expanded.
    EXPECT_TRUE(reader->IsFinished());
    const std::u16string expanded = c.expanded ? u"T:" + std::u16string(c.expanded) : u"";
    // Counting both texts rules out that the loaded and the mapped subset are used together.
    EXPECT_EQ(std::count(handler_.tokens.begin(), handler_.tokens.end(), u"T:loaded") +
                  std::count(handler_.tokens.begin(), handler_.tokens.end(), u"T:mapped"),
              c.expanded ? 1 : 0);
    if (c.expanded) {
      EXPECT_NE(std::find(handler_.tokens.begin(), handler_.tokens.end(), expanded),
                handler_.tokens.end());
    }
    // Loading that is switched off passes without a message; a refusal is reported.
    EXPECT_EQ(console_.Newest() > messages, c.refused_on_console);
    if (c.refused_on_console) {
      // With the start position 0, rfind answers 0 exactly when the message begins with the
      // refusal text.
      EXPECT_EQ(LastConsoleMessage().rfind(XmlSourceStack::REFUSED_TEXT, 0), 0u)
          << XmlTestNarrow(LastConsoleMessage());
    }
    handler_.tokens.clear();
  }
}

TEST_F(XmlReaderTest, AReaderOfTextLoadsNothing) {
  // Served under the bare relative name, so a request for it would succeed and show in the list of
  // requests.
  urls_.ServeText(u"a.dtd", "<!ENTITY e 'loaded'>");
  XmlReaderOptions options;
  options.external_entities = XmlReaderOptions::EXTERNAL_ALLOWED;
  Own<XmlReader> reader = MakeWith(nullptr, options);
  FeedInPieces(*reader, u"<!DOCTYPE r SYSTEM 'a.dtd'><r>&e;</r>", 0);
  EXPECT_TRUE(reader->IsFinished());
  EXPECT_TRUE(urls_.Requests().empty());
  // Without a URL there is nothing to load, so starting is an error, also after the text has been
  // read.
  EXPECT_EQ(reader->StartLoad(XmlUrl(), false), STATUS_ERROR);
}

TEST_F(XmlReaderTest, AReaderInsideAPageReadsThroughItsInlineLoads) {
  urls_.ServeText(u"http://a.test/d.xml", "<!DOCTYPE r SYSTEM 'a.dtd'><r>&e;</r>");
  // Small chunks make both the document and its subset arrive in several steps, which takes the
  // reader through waiting for either.
  urls_.Script(u"http://a.test/d.xml", XmlTestUrlScript::Chunked(5));
  urls_.ServeText(u"http://a.test/a.dtd", "<!ENTITY e 'loaded'>");
  urls_.Script(u"http://a.test/a.dtd", XmlTestUrlScript::Chunked(3));
  XmlTestPage page(&urls_, 9, &queue_);
  // Set before the loads, for the last part of the test.
  page.Refuse(u"http://a.test/refused.xml");
  XmlReaderOptions options;
  options.external_entities = XmlReaderOptions::EXTERNAL_ALLOWED;
  {
    Own<XmlReader> reader;
    ASSERT_EQ(XmlReader::MakeForDocument(&reader, &observer_, &page, &handler_,
                                         urls_.Get(u"http://a.test/d.xml"), services_),
              STATUS_OK);
    reader->SetOptions(options);
    ASSERT_EQ(reader->StartLoad(XmlUrl(), false), STATUS_OK);
    // Just the document is being loaded so far. The subset is found during parsing, and by the end
    // no listener may be left.
    EXPECT_EQ(page.ListenerCount(), 1u);
    Drain();
    EXPECT_TRUE(reader->IsFinished());
    EXPECT_EQ(handler_.tokens,
              (std::vector<std::u16string>{u"DOCTYPE", u"<r>", u"T:loaded", u"</r>", u"EOF"}));
    EXPECT_EQ(page.ListenerCount(), 0u);
  }
  {
    // Data complete before the reader listens: it drives itself.
    handler_.tokens.clear();
    Own<XmlReader> reader;
    ASSERT_EQ(XmlReader::MakeForDocument(&reader, &observer_, &page, &handler_,
                                         urls_.Get(u"http://a.test/d.xml"), services_),
              STATUS_OK);
    reader->SetOptions(options);
    ASSERT_EQ(reader->StartLoad(XmlUrl(), false), STATUS_OK);
    // Even with the data at hand StartLoad does not parse to the end inside the call, so the owner
    // is not called back with the end before StartLoad returns.
    EXPECT_FALSE(reader->IsFinished());
    // The URL has nothing more to deliver, so the run must come from a message of the reader's
    // own.
    EXPECT_GE(Drain(), 1);
    EXPECT_TRUE(reader->IsFinished());
    EXPECT_EQ(handler_.tokens,
              (std::vector<std::u16string>{u"DOCTYPE", u"<r>", u"T:loaded", u"</r>", u"EOF"}));
    reader->ReportErrorToConsole(CONSOLE_SEVERITY_ERROR, XmlRange(), u"m");
    const ConsoleEntry* entry = console_.GetEntry(console_.Newest());
    ASSERT_NE(entry, nullptr);
    // The page was made with window 9, and messages of a reader inside it must carry that number.
    EXPECT_EQ(entry->window_id, 9);
  }
  Own<XmlReader> refused;
  ASSERT_EQ(XmlReader::MakeForDocument(&refused, &observer_, &page, &handler_,
                                       urls_.Get(u"http://a.test/refused.xml"), services_),
            STATUS_OK);
  // The refusal is known at once: StartLoad returns the error and the reader has failed, without
  // any message.
  EXPECT_EQ(refused->StartLoad(XmlUrl(), false), STATUS_ERROR);
  EXPECT_TRUE(refused->IsFailed());
}

// An entity's reader hands out a few characters at a time: once its load
// has ended no message comes for what it still holds, so the reader reads
// it on by itself to the end, then goes back to the document.
TEST_F(XmlReaderTest, AnEntityHeldInPiecesIsReadOnAfterItsLoadEnds) {
  std::string chapter;
  std::vector<std::u16string> expected{u"DOCTYPE", u"<r>"};
  for (int i = 0; i < 40; ++i) {
    chapter += "<p>" + std::to_string(i) + "</p>";
    const std::string n = std::to_string(i);
    // Each number gives three tokens, so the 40 paragraphs must yield 120 in order; a piece lost
    // or read twice shifts the list.
    expected.insert(expected.end(), {u"<p>", u"T:" + std::u16string(n.begin(), n.end()), u"</p>"});
  }
  expected.insert(expected.end(), {u"<end/>", u"</r>", u"EOF"});
  urls_.ServeText(u"http://a.test/d.xml",
                  "<!DOCTYPE r [<!ENTITY c SYSTEM 'c.xml'>]><r>&c;<end/></r>");
  urls_.ServeText(u"http://a.test/c.xml", chapter);
  // The chapter is 10 * 8 + 30 * 9 = 350 characters, so at 64 a fetch it takes at least six
  // fetches, most of them after the load is over.
  urls_.SetFetchLimit(64);
  XmlTestPage page(&urls_, 9, &queue_);
  XmlReaderOptions options;
  options.external_entities = XmlReaderOptions::EXTERNAL_ALLOWED;
  Own<XmlReader> reader;
  ASSERT_EQ(XmlReader::MakeForDocument(&reader, &observer_, &page, &handler_,
                                       urls_.Get(u"http://a.test/d.xml"), services_),
            STATUS_OK);
  reader->SetOptions(options);
  ASSERT_EQ(reader->StartLoad(XmlUrl(), false), STATUS_OK);
  Drain();
  EXPECT_TRUE(reader->IsFinished());
  EXPECT_EQ(handler_.tokens, expected);
}

TEST_F(XmlReaderTest, AReaderDeletedMidLoadStopsListeningAndEndsOnce) {
  urls_.ServeText(u"http://a.test/d.xml", "<!DOCTYPE r SYSTEM 'a.dtd'><r>&e;</r>");
  urls_.ServeText(u"http://a.test/a.dtd", "<!ENTITY e 'loaded'>");
  // Chunks of 2 bytes keep the subset's load open long enough for the reader to be deleted in the
  // middle of it.
  urls_.Script(u"http://a.test/a.dtd", XmlTestUrlScript::Chunked(2));
  XmlReaderOptions options;
  options.external_entities = XmlReaderOptions::EXTERNAL_ALLOWED;
  Own<XmlReader> reader = MakeWith(u"http://a.test/d.xml", options);
  ASSERT_EQ(reader->StartLoad(XmlUrl(), false), STATUS_OK);
  // The document arrives; the subset is still loading.
  urls_.Step();
  urls_.Step();
  EXPECT_FALSE(reader->IsFinished());
  // More registrations than one load needs, which shows that the reader listens to the document
  // and the subset together.
  EXPECT_GT(router_.RegistrationCount(), 4);
  // Fetched before the reader goes, because the pin count is read afterwards.
  auto* url = static_cast<XmlTestUrl*>(reader->GetUrl().Get());
  reader.reset();
  EXPECT_EQ(router_.RegistrationCount(), 0);
  EXPECT_EQ(url->PinCount(), 0);
  // Deleting ends the parse for the handler but not for the observer, which is told of no finish.
  EXPECT_EQ(handler_.ended, 1);
  EXPECT_EQ(observer_.finished, 0);
  // Runs the rest of the abandoned loads; none of it may reach the deleted reader.
  Drain();
}

TEST_F(XmlReaderTest, ADoneReaderDeletesItselfWhenAsked) {
  // Reports its own destruction through a flag, since neither the handler nor the reader can be
  // looked at once the reader has deleted itself.
  class OwnedHandler : public XmlTokenSink {
   public:
    explicit OwnedHandler(bool* deleted) : deleted_(deleted) {}
    ~OwnedHandler() override { *deleted_ = true; }
    Result HandleToken(XmlToken*) override { return RESULT_CONTINUE; }

   private:
    bool* deleted_;
  };
  urls_.ServeText(u"http://a.test/d.xml", "<r/>");
  bool deleted = false;
  Own<XmlReader> reader;
  ASSERT_EQ(XmlReader::Make(&reader, &observer_, &router_, new OwnedHandler(&deleted),
                            urls_.Get(u"http://a.test/d.xml"), services_),
            STATUS_OK);
  // Passes the handler to the reader, so deleting the reader deletes it too.
  reader->OwnHandler();
  // The true asks the reader to delete itself when done. The test gives up its ownership right
  // after, before Drain lets the load end; otherwise the reader would be deleted twice.
  ASSERT_EQ(reader->StartLoad(XmlUrl(), true), STATUS_OK);
  (void)reader.release();
  Drain();
  EXPECT_EQ(observer_.finished, 1);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(router_.RegistrationCount(), 0);
}

TEST_F(XmlReaderTest, FeedingSurvivesEveryAllocationFailure) {
  // Copied outside the sweep, so this string's own allocation is not among those made to fail.
  const std::u16string document = kDocuments[0];
  uint64_t failures = SweepAllocationFailures([&] {
    Handler handler;
    Own<XmlReader> reader;
    Status status = XmlReader::Make(&reader, &observer_, &router_, &handler, XmlUrl(), services_);
    if (status != STATUS_OK) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      // A failed Make leaves the pointer null, so there is no reader to end and no end to be told.
      EXPECT_EQ(reader, nullptr);
      return;
    }
    int32_t consumed = 0;
    // The whole document in one feed with no more to come, so afterwards the reader must be
    // finished or failed.
    status = reader->Feed(document.data(), static_cast<int32_t>(document.size()), false, &consumed);
    if (status != STATUS_OK) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_TRUE(reader->IsOutOfMemory());
      EXPECT_TRUE(reader->IsFailed());
      EXPECT_EQ(handler.ended, 1);
    } else if (!reader->IsFinished()) {
      // Feed may answer STATUS_OK and still have stopped; the reader must then count as failed and
      // not as merely incomplete.
      EXPECT_TRUE(reader->IsFailed());
    }
  });
  EXPECT_GT(failures, 10u);
}

// A reader of its own URL opening an external subset and an external
// entity: whatever allocation fails, the parse ends once, and either as a
// whole or failed, and leaves nothing behind.
TEST_F(XmlReaderTest, OpeningExternalPartsSurvivesEveryAllocationFailure) {
  urls_.ServeText(u"http://a.test/d.xml",
                  "<!DOCTYPE r SYSTEM 'a.dtd' [<!ENTITY e SYSTEM 'e.xml'>]><r>&e;&x;</r>");
  // The parameter entity p gives the name in the second declaration, so &x; expands to "y".
  // Opening it on the way adds its allocations to the sweep.
  urls_.ServeText(u"http://a.test/a.dtd", "<!ENTITY % p 'x'><!ENTITY %p; 'y'>");
  urls_.ServeText(u"http://a.test/e.xml", "<?xml encoding='utf-8'?><i>t</i>");
  const std::vector<std::u16string> whole = {u"DOCTYPE", u"<r>", u"<i>",  u"T:t",
                                             u"</i>",    u"T:y", u"</r>", u"EOF"};
  XmlReaderOptions options;
  options.external_entities = XmlReaderOptions::EXTERNAL_ALLOWED;
  uint64_t failures = SweepAllocationFailures([&] {
    Handler handler;
    Observer observer;
    {
      // Lives in an inner block so that it is destroyed before the handler and the router are
      // checked, while both still exist.
      Own<XmlReader> reader;
      Status status = XmlReader::Make(&reader, &observer, &router_, &handler,
                                      urls_.Get(u"http://a.test/d.xml"), services_);
      if (status != STATUS_OK) {
        EXPECT_EQ(status, STATUS_NO_MEMORY);
        return;
      }
      reader->SetOptions(options);
      status = reader->StartLoad(XmlUrl(), false);
      // A load that did not start has nothing to run; the checks behind the block apply to it all
      // the same.
      if (status == STATUS_OK) Drain();
      if (reader->IsFinished() && !reader->IsFailed()) {
        // The recording handler's own copy of a text may fail.
        bool same = handler.tokens.size() == whole.size();
        for (size_t i = 0; same && i < whole.size(); ++i) {
          // The recorder writes a placeholder when its own allocation fails. That is accepted,
          // because the reader's work was still complete.
          same = handler.tokens[i] == whole[i] || handler.tokens[i] == u"T:<no memory>";
        }
        EXPECT_TRUE(same) << handler.tokens.size();
      } else if (status == STATUS_OK) {
        EXPECT_TRUE(reader->IsFailed());
        EXPECT_EQ(observer.finished, 1);
      }
    }
    EXPECT_EQ(handler.ended, 1);
    EXPECT_EQ(router_.RegistrationCount(), 0);
    // Empties the queue, so messages left by a failed run do not reach the next one.
    while (queue_.DispatchNext(clock_.TickMs())) {
    }
  });
  EXPECT_GT(failures, 20u);
}

// Documents of tests/data/external with external subsets, parameter
// entities and external general entities, read from file: URLs with
// external loading on: the verdicts and canonical forms of xmllint
// (--loaddtd --noent --nonet --c14n).
TEST_F(XmlReaderTest, ExternalPartsGiveXmllintsVerdictsAndCanonicalForm) {
  // A missing xmllint stops the test with a clear message instead of making each document look
  // like a different verdict.
  ASSERT_EQ(RunCommand("xmllint --version >/dev/null 2>&1").status, 0)
      << "xmllint comes with tools/setup";
  const std::string folder = NIMBO_TEST_DATA "/external/";
  urls_.ServeFolder(u"file:///fixtures/", folder);
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // Subsets and entities in the folder are parts of the documents and are not read on their own.
    if (entry.path().extension() != ".xml") continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const std::string quoted = "'" + entry.path().string() + "'";
    // The catalog path that does not exist keeps the machine's XML catalogs from changing what
    // xmllint loads.
    CommandResult theirs =
        RunCommand("XML_CATALOG_FILES=/nonexistent xmllint --loaddtd --noent --nonet --c14n " +
                   quoted + " 2>/dev/null");
    // Takes the handler's place and builds the canonical form straight from the tokens.
    CanonicalWriter writer;
    Own<XmlReader> reader;
    ASSERT_EQ(XmlReader::Make(&reader, &observer_, &router_, &writer,
                              urls_.Get(u"file:///fixtures/" + Utf16(name)), services_),
              STATUS_OK);
    XmlReaderOptions options;
    options.external_entities = XmlReaderOptions::EXTERNAL_ALLOWED;
    reader->SetOptions(options);
    ASSERT_EQ(reader->StartLoad(XmlUrl(), false), STATUS_OK);
    Drain();
    EXPECT_EQ(reader->IsFinished(), theirs.status == 0);
    // Exactly one of the two must hold, so a reader still waiting for a part does not pass.
    EXPECT_NE(reader->IsFinished(), reader->IsFailed());
    // For a rejected document just the verdict is compared, because neither side has a complete
    // canonical form.
    if (theirs.status == 0) {
      EXPECT_EQ(Utf8(writer.Output()), theirs.output);
    }
    ++compared;
  }
  // Keeps the loop from passing when files are missing; a document added to the folder needs this
  // number raised.
  EXPECT_EQ(compared, 5);
}

}  // namespace

namespace {

// Documents of tests/data/parameter_entities, whose parameter entities hold
// references to others, fed whole and in pieces: each ends, with the
// verdict its name gives (ok-, limit-: over the expansion limits, loop-: an
// entity that references itself).
TEST_F(XmlReaderTest, ParameterEntitiesInsideParameterEntitiesEndUnderTheLimits) {
  const std::string folder = NIMBO_TEST_DATA "/parameter_entities/";
  int read = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // The part of the file name before the first dash is the expected verdict, so a new file needs
    // no change to the test besides the count below.
    const std::string verdict = name.substr(0, name.find('-'));
    std::ifstream file(entry.path(), std::ios::binary);
    const std::u16string text = Utf16(std::string(std::istreambuf_iterator<char>(file), {}));
    // 0 feeds the file whole, and 7 cuts inside the declarations and references.
    for (size_t piece : {size_t{0}, size_t{7}}) {
      SCOPED_TRACE(testing::Message() << name << ", pieces of " << piece);
      Own<XmlReader> reader = Make(nullptr);
      FeedInPieces(*reader, text, piece);
      // Starts as null, so a reader without an error gives an empty text below.
      const uni_char *message = nullptr, *base, *anchor;
      reader->GetErrorText(&message, &base, &anchor);
      const std::u16string error = message ? message : u"";
      if (verdict == "ok") {
        EXPECT_TRUE(reader->IsFinished()) << XmlTestNarrow(error);
      } else {
        // A file name with another beginning fails here instead of being checked against the wrong
        // message.
        ASSERT_TRUE(verdict == "limit" || verdict == "loop");
        EXPECT_TRUE(reader->IsFailed());
        // Besides failing, the reader must name the right reason: running into the limit is told
        // apart from an entity that references itself.
        EXPECT_EQ(error, XmlErrorMessage(verdict == "limit" ? XML_ERROR_EXPANSION_LIMIT : 55));
      }
    }
    ++read;
  }
  EXPECT_EQ(read, 7);
}

}  // namespace

namespace {

// The charset of an entity is decided on the bytes its patterns need, not
// on the first piece that arrives: a UTF-32 or UTF-16 entity without a mark,
// and one with a mark only a longer one would complete, read the same in
// pieces of any size as whole.
TEST_F(XmlReaderTest, AnEntityDecodesTheSameHoweverItsBytesArrive) {
  // Puts each ASCII character into a unit of the given width, in the last byte for big-endian and
  // the first for little-endian: '<' at width 4 becomes 00 00 00 3C or 3C 00 00 00.
  auto wide = [](std::string_view text, int width, bool big_endian) {
    std::string bytes;
    for (char c : text) {
      std::string unit(static_cast<size_t>(width), '\0');
      unit[big_endian ? static_cast<size_t>(width - 1) : 0] = c;
      bytes += unit;
    }
    return bytes;
  };
  // The hard one is the mark FF FE 00 00: its first two bytes alone are the UTF-16 mark, so
  // deciding after a piece of two bytes would choose the wrong encoding. Its length is given as 4
  // because the literal contains zero bytes, which would otherwise end it early.
  const std::string entities[] = {
      wide("<b>t</b>", 4, false), wide("<b>t</b>", 4, true),
      wide("<b>t</b>", 2, false), std::string("\xFF\xFE\0\0", 4) + wide("<b>t</b>", 4, false),
      "\xEF\xBB\xBF<b>t</b>",     wide("<?xml version='1.0' encoding='UTF-16'?><b>t</b>", 2, true),
  };
  const std::vector<std::u16string> expected = {u"DOCTYPE", u"<r>",  u"<b>", u"T:t",
                                                u"</b>",    u"</r>", u"EOF"};
  int case_number = 0;
  for (const std::string& entity : entities) {
    ++case_number;
    // Size 0 stands for the whole entity and is the only one without a script. Sizes 1 to 9 end a
    // piece within and just behind a unit of two or four bytes.
    for (size_t piece = 0; piece <= 9; ++piece) {
      SCOPED_TRACE(testing::Message() << "entity " << case_number << ", pieces of " << piece);
      // The number keeps the addresses apart: entity 3 in pieces of 7 is served from folder 307.
      const std::u16string base =
          u"http://a.test/" + Utf16(std::to_string(case_number * 100 + piece)) + u"/";
      urls_.ServeText(base + u"d.xml", "<!DOCTYPE r [<!ENTITY x SYSTEM 'e.ent'>]><r>&x;</r>");
      urls_.ServeText(base + u"e.ent", entity);
      if (piece) urls_.Script(base + u"e.ent", XmlTestUrlScript::Chunked(piece));
      handler_.tokens.clear();
      Own<XmlReader> reader = LoadWithExternals(base + u"d.xml");
      EXPECT_TRUE(reader->IsFinished());
      EXPECT_EQ(handler_.tokens, expected);
    }
  }
}

}  // namespace

namespace {

// An encoding declaration may not contradict what the first bytes settled:
// a byte-order mark's encoding, or 8 bits for bytes without a mark. A
// charset named by the transport overrides the declaration instead.
TEST_F(XmlReaderTest, AnEncodingDeclarationTheFirstBytesContradictIsAnError) {
  auto utf16le = [](std::string_view text) {
    // Starts with the little-endian byte-order mark; each ASCII character is then followed by its
    // zero high byte.
    std::string bytes = "\xFF\xFE";
    for (char c : text) bytes += std::string{c, '\0'};
    return bytes;
  };
  const std::string bom8 = "\xEF\xBB\xBF";
  // The same declarations appear on both sides: UTF-16 fails for 8-bit bytes without a mark, but
  // reads behind a UTF-16 mark or when the transport names utf-8. Rows without an entity in the
  // document leave the entity text empty.
  const struct {
    std::string document;
    std::string entity;
    const char* transport_charset;
    bool ends;
  } cases[] = {
      {utf16le("<?xml version='1.0' encoding='utf-8'?><a/>"), "", nullptr, false},
      {"<?xml version='1.0' encoding=\"UTF-16\"?><a/>", "", nullptr, false},
      {bom8 + "<?xml version='1.0' encoding='iso-8859-1'?><a/>", "", nullptr, false},
      {"<!DOCTYPE a [<!ENTITY e SYSTEM 'e.ent'>]><a>&e;</a>",
       bom8 + "<?xml encoding='iso-8859-1'?>x", nullptr, false},
      {"<!DOCTYPE a [<!ENTITY e SYSTEM 'e.ent'>]><a>&e;</a>", "<?xml encoding='UTF-16'?>x", nullptr,
       false},
      // What agrees, and what the transport settles, reads.
      {utf16le("<?xml version='1.0' encoding='UTF-16'?><a/>"), "", nullptr, true},
      {utf16le("<?xml version='1.0' encoding='utf-16le'?><a/>"), "", nullptr, true},
      {bom8 + "<?xml version='1.0' encoding='utf-8'?><a/>", "", nullptr, true},
      {"<?xml version='1.0' encoding='iso-8859-1'?><a/>", "", nullptr, true},
      {"<?xml version='1.0' encoding='UTF-16'?><a/>", "", "utf-8", true},
      {"<!DOCTYPE a [<!ENTITY e SYSTEM 'e.ent'>]><a>&e;</a>", bom8 + "<?xml encoding='UTF-8'?>x",
       nullptr, true},
  };
  int number = 0;
  for (const auto& c : cases) {
    // Traces count from 0 and folders from 1, because the number is raised in the next statement:
    // "case 3" is served from folder 4.
    SCOPED_TRACE(testing::Message() << "case " << number);
    const std::u16string base = u"http://enc.test/" + Utf16(std::to_string(++number)) + u"/";
    urls_.ServeText(base + u"d.xml", c.document);
    // Only the rows that name a transport charset get a script; the others must be decided from
    // the bytes and the declaration.
    if (c.transport_charset) {
      XmlTestUrlScript script;
      script.charset = c.transport_charset;
      urls_.Script(base + u"d.xml", script);
    }
    urls_.ServeText(base + u"e.ent", c.entity);
    Own<XmlReader> reader = LoadWithExternals(base + u"d.xml");
    EXPECT_EQ(reader->IsFinished(), c.ends);
    // Rules out a reader that neither finished nor failed, which the check above alone would
    // accept for the contradicting rows.
    EXPECT_NE(reader->IsFinished(), reader->IsFailed());
  }
}

}  // namespace

namespace {

// Bytes that are not UTF-8 are a fatal error in an XML document (XML 1.0,
// 4.3.3), not the U+FFFD the decoder puts in their place; the error stands
// where the replacement would. A U+FFFD that is written as such is text.
TEST_F(XmlReaderTest, MalformedUtf8IsAnErrorWhereItStands) {
  // The first sequence has the three-byte form of U+D800, and the third spells a surrogate pair as
  // two such forms. Their bytes look well-built, so a decoder that checks just the lead and
  // continuation bytes would accept them.
  const struct {
    std::string bad;
    bool in_entity;
  } cases[] = {
      {"\xED\xA0\x80", false},              // an encoded surrogate
      {"\xF7\x80\x80\x80", false},          // beyond U+10FFFF
      {"\xED\xA0\xBD\xED\xB8\x80", false},  // a pair as two 3-byte sequences
      {"\xED\xA0\x80", true},
      {"\xF7\x80\x80\x80", true},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << number);
    const std::u16string base = u"http://utf.test/" + Utf16(std::to_string(++number)) + u"/";
    if (c.in_entity) {
      urls_.ServeText(base + u"d.xml", "<!DOCTYPE a [<!ENTITY e SYSTEM 'e.ent'>]><a>&e;</a>");
      // The bad bytes stand between two letters, so the error has a column of its own and is not
      // at the start or the end.
      urls_.ServeText(base + u"e.ent", "x" + c.bad + "y");
    } else {
      urls_.ServeText(base + u"d.xml", "<a>x" + c.bad + "y</a>");
    }
    Own<XmlReader> reader = LoadWithExternals(base + u"d.xml");
    EXPECT_TRUE(reader->IsFailed());
    const uni_char *message = nullptr, *address, *anchor;
    reader->GetErrorText(&message, &address, &anchor);
    EXPECT_EQ(std::u16string(message ? message : u""), XmlErrorMessage(1));
    // Columns count from 0: "<a>x" fills 0 to 3, so the error in the document is at 4. In the
    // entity just "x" stands before it, and the column is the entity's own, 1.
    EXPECT_EQ(reader->GetErrorRange().start_column, c.in_entity ? 1 : 4);
  }
  // Here EF BF BD, the proper UTF-8 form of U+FFFD, is in an attribute value and in text. The
  // reader must tell it from the replacement its decoder puts in.
  urls_.ServeText(u"http://utf.test/written/d.xml", "<a t='\xEF\xBF\xBD'>x\xEF\xBF\xBDy</a>");
  Own<XmlReader> reader = LoadWithExternals(u"http://utf.test/written/d.xml");
  EXPECT_TRUE(reader->IsFinished());
}

// A character cut off by the end of the document or of an entity is the
// same fatal error, where its replacement would stand.
TEST_F(XmlReaderTest, ACharacterCutByTheEndIsAnErrorWhereItStands) {
  const struct {
    std::string document;
    std::string entity;  // empty: none
    int column;
  } cases[] = {
      {"<a>x\xC3", "", 4},
      {"<a>xy\xE3\x81", "", 5},
      {"<!DOCTYPE a [<!ENTITY e SYSTEM 'e.ent'>]><a>&e;</a>", "xy\xE3\x81", 2},
      {"<!DOCTYPE a [<!ENTITY e SYSTEM 'e.ent'>]><a>&e;</a>", "x\xF0\x9F\x98", 1},
  };
  int number = 0;
  // In the entity rows the document goes on with "</a>" behind the reference. Those bytes must not
  // be taken to complete the cut character, which ends with its entity.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << number);
    const std::u16string base = u"http://cut.test/" + Utf16(std::to_string(++number)) + u"/";
    urls_.ServeText(base + u"d.xml", c.document);
    if (!c.entity.empty()) urls_.ServeText(base + u"e.ent", c.entity);
    Own<XmlReader> reader = LoadWithExternals(base + u"d.xml");
    // The document rows also lack their end tag, so failing is not enough: the message and the
    // column below show that the cut character is the error reported.
    EXPECT_TRUE(reader->IsFailed());
    const uni_char *message = nullptr, *address, *anchor;
    reader->GetErrorText(&message, &address, &anchor);
    EXPECT_EQ(std::u16string(message ? message : u""), XmlErrorMessage(1));
    EXPECT_EQ(reader->GetErrorRange().start_column, c.column);
  }
}

}  // namespace
