/*
 * Checks the URL double that XML tests load from: texts are served under a URL and scripted to
 * come in chunks, fail, redirect or carry a status, and loads move on only as the service is
 * stepped. A test first serves and scripts a URL, then starts its load with a router or a page,
 * then steps. With a router the messages reach a recorder and the text is read through a reader
 * taken from the URL; with a page, inline listeners are called instead.
 */
#include "core/xml/testing/xml_test_url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/memory/scratch_buffers.h"
#include "core/base/messages/message_listener.h"
#include "core/encodings/charsets/charset_factory.h"

namespace {

class Recorder : public MessageListener {
 public:
  struct Message {
    MessageId id;
    MessageParam first;
    MessageParam second;
  };
  std::vector<Message> messages;
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override {
    messages.push_back({id, first, second});
  }
};

class XmlTestUrlTest : public testing::Test {
 protected:

  // Loads the URL on the router, stepping, and reads every character.
  std::u16string LoadAndRead(const XmlUrl& url) {
    for (MessageId id : {MSG_URL_DATA_ARRIVED, MSG_URL_LOAD_ERROR, MSG_URL_REDIRECTED}) {
      EXPECT_EQ(router_.Subscribe(&recorder_, id, url.Id()), STATUS_OK);
    }
    EXPECT_EQ(url->LoadDocument(&router_, XmlUrl()), 1);
    Own<XmlUrlReader> reader;
    std::u16string text;
    // One reader serves the whole load, so a character cut between two chunks can be completed by
    // the next. It is asked for after the first step and, if it is still null, again after each
    // later one.
    while (service_.Step()) {
      if (!reader) {
        EXPECT_EQ(url->GetReader(&router_, &reader), STATUS_OK);
      }
      if (!reader) continue;
      bool more = true;
      while (more) {
        // Everything held is discarded each round, since text left in the reader would be appended
        // a second time.
        int32_t held = reader->FetchMore(&more);
        text.append(reader->Data(), static_cast<size_t>(held));
        reader->Discard(held);
      }
    }
    if (reader) {
      EXPECT_TRUE(reader->IsFinished());
    }
    return text;
  }

  XmlTestCharsets charsets_;
  XmlTestUrlService service_;
  MessageRouter router_;
  Recorder recorder_;
};

// Runs 6 byte strings with 3 chunk sizes and 2 fetch limits, 36 loads in all. Chunks of one byte
// part the two UTF-8 bytes of U+00E9 and split the byte order marks, so the decoder has to keep
// its state from chunk to chunk.
TEST_F(XmlTestUrlTest, DecodesByBomOrDeclarationElseUtf8InEveryChunkSize) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u16string text;
  };
  // The UTF-16 rows give their length because the bytes hold zeros, at which a plain literal would
  // be taken to end. In the cut row 9 bytes make four units and one odd byte, which reads as
  // U+FFFD.
  const std::vector<Case> cases = {
      {"plain utf-8", "<a>\xC3\xA9</a>", u"<a>\u00E9</a>"},
      {"utf-8 bom", "\xEF\xBB\xBF<a/>", u"<a/>"},
      {"utf-16le bom", std::string("\xFF\xFE<\0a\0/\0>\0", 10), u"<a/>"},
      {"utf-16be bom", std::string("\xFE\xFF\0<\0a\0/\0>", 10), u"<a/>"},
      // Little-endian by its pattern; the last unit is cut, yet the body ends.
      {"utf-16le cut in a unit", std::string("<\0a\0/\0>\0x", 9), u"<a/>\uFFFD"},
      {"declared latin-1", "<?xml version='1.0' encoding='iso-8859-1'?><a>\xE9</a>",
       u"<?xml version='1.0' encoding='iso-8859-1'?><a>\u00E9</a>"},
  };
  int serial = 0;
  for (const Case& c : cases) {
    for (size_t chunk : {0, 1, 3}) {
      for (int32_t limit : {0, 2}) {
        SCOPED_TRACE(testing::Message() << c.name << " chunk " << chunk << " limit " << limit);
        ++serial;
        // Each load needs a URL of its own, as the service keeps one record per text and a used
        // one is already loaded. Serial 1 gives "ba", serial 26 "ab" and serial 36 "kb".
        std::u16string name = u"http://a.test/" + std::u16string(1, static_cast<char16_t>(u'a' + serial % 26)) +
                              std::u16string(1, static_cast<char16_t>(u'a' + serial / 26));
        service_.ServeText(name, c.bytes);
        service_.Script(name, XmlTestUrlScript::Chunked(chunk));
        service_.SetFetchLimit(limit);
        EXPECT_EQ(LoadAndRead(service_.Get(name)), c.text);
      }
    }
  }
}

TEST_F(XmlTestUrlTest, ScriptedLoadsPostTheirMessagesWithTheUrlId) {
  service_.ServeText(u"http://a.test/ok", "<a/>");
  service_.ServeText(u"http://a.test/missing", "gone");
  service_.Script(u"http://a.test/missing", XmlTestUrlScript::WithStatus(404));
  service_.ServeText(u"http://a.test/empty", "");
  service_.ServeText(u"http://a.test/broken", "<a/>");
  service_.Script(u"http://a.test/broken", XmlTestUrlScript::Failing());
  service_.ServeText(u"http://a.test/moved", "");
  service_.Script(u"http://a.test/moved", XmlTestUrlScript::RedirectTo(u"http://b.test/there"));
  service_.ServeText(u"http://b.test/there", "<b/>");

  XmlUrl ok = service_.Get(u"http://a.test/ok");
  EXPECT_EQ(LoadAndRead(ok), u"<a/>");
  EXPECT_EQ(ok->HttpStatus(), 200);
  EXPECT_EQ(ok->LoadState(), XML_URL_LOADED);
  ASSERT_EQ(recorder_.messages.size(), 1u);
  EXPECT_EQ(recorder_.messages[0].id, MSG_URL_DATA_ARRIVED);
  EXPECT_EQ(recorder_.messages[0].first, ok.Id());

  recorder_.messages.clear();
  XmlUrl missing = service_.Get(u"http://a.test/missing");
  // The HTTP status does not decide whether a load succeeds: the body of a 404 is read like that
  // of a 200.
  EXPECT_EQ(LoadAndRead(missing), u"gone");
  EXPECT_EQ(missing->HttpStatus(), 404);

  XmlUrl empty = service_.Get(u"http://a.test/empty");
  EXPECT_EQ(LoadAndRead(empty), u"");
  EXPECT_TRUE(empty->HasEmptyContent());
  EXPECT_FALSE(ok->HasEmptyContent());

  recorder_.messages.clear();
  XmlUrl broken = service_.Get(u"http://a.test/broken");
  // The served text is not seen: a scripted failure gives one error message and no data message.
  EXPECT_EQ(LoadAndRead(broken), u"");
  EXPECT_EQ(broken->LoadState(), XML_URL_FAILED);
  ASSERT_EQ(recorder_.messages.size(), 1u);
  EXPECT_EQ(recorder_.messages[0].id, MSG_URL_LOAD_ERROR);

  recorder_.messages.clear();
  XmlUrl moved = service_.Get(u"http://a.test/moved");
  EXPECT_EQ(LoadAndRead(moved), u"<b/>");
  ASSERT_EQ(recorder_.messages.size(), 2u);
  EXPECT_EQ(recorder_.messages[0].id, MSG_URL_REDIRECTED);
  EXPECT_EQ(recorder_.messages[0].second, service_.Get(u"http://b.test/there").Id());
  EXPECT_EQ(moved->RedirectTarget().Text(), u"http://b.test/there");
  // The recorder never subscribed for the target's id, so the data message too was posted under
  // the id of the URL first asked for.
  EXPECT_EQ(recorder_.messages[1].id, MSG_URL_DATA_ARRIVED);
}

TEST_F(XmlTestUrlTest, OnlyServedUrlsLoad) {
  XmlUrl elsewhere = service_.Get(u"http://elsewhere.test/x.dtd");
  EXPECT_EQ(elsewhere->LoadDocument(&router_, XmlUrl()), 0);
  // The refused load queued nothing, so there is no step to take. The request is still listed,
  // which lets a test tell a URL that was asked for from one that was not.
  EXPECT_FALSE(service_.Step());
  ASSERT_EQ(service_.Requests().size(), 1u);
  EXPECT_EQ(service_.Requests()[0], u"http://elsewhere.test/x.dtd");

  service_.ServeFolder(u"file:///doc/", std::string(NIMBO_SOURCE_DIR) + "/core/xml/tests/data/");
  EXPECT_EQ(service_.Get(u"file:///doc/no-such-file")->LoadDocument(&router_, XmlUrl()), 0);
}

TEST_F(XmlTestUrlTest, UrlsResolveAndTellTheirOrigins) {
  struct Case {
    std::u16string base;
    std::u16string text;
    std::u16string resolved;
    XmlUrlType type;
    bool has_origin;
    std::u16string host;
    int32_t port;
  };
  // A missing port becomes the scheme's, 80 or 443. Steps up stop at the root: from /doc/a/ three
  // of them pass /doc/ and / and stay there, giving /x. Eleven nines as a port read as 99999,
  // where the full number would not fit an int32_t.
  const std::vector<Case> cases = {
      {u"http://a.test/d/doc.xml", u"x.dtd", u"http://a.test/d/x.dtd", XML_URL_HTTP, true, u"a.test", 80},
      {u"http://a.test/d/e/doc.xml", u"../x.dtd", u"http://a.test/d/x.dtd", XML_URL_HTTP, true, u"a.test", 80},
      {u"https://a.test:8443/d/doc.xml", u"/x.dtd", u"https://a.test:8443/x.dtd", XML_URL_HTTPS, true, u"a.test",
       8443},
      {u"https://a.test/doc.xml", u"x", u"https://a.test/x", XML_URL_HTTPS, true, u"a.test", 443},
      {u"http://a.test/doc.xml", u"file:///etc/x", u"file:///etc/x", XML_URL_FILE, false, u"", 0},
      {u"file:///doc/a/b.xml", u"../../../x", u"file:///x", XML_URL_FILE, false, u"", 0},
      {u"", u"data:,<a/>", u"data:,<a/>", XML_URL_DATA, false, u"", 0},
      {u"", u"nimbo:config", u"nimbo:config", XML_URL_INTERNAL, false, u"", 0},
      // Nonsense the double must survive: no authority, a port past any.
      {u"", u"http: ", u"http: ", XML_URL_NO_NAME, false, u"", 0},
      {u"", u"http://a.test:99999999999x/", u"http://a.test:99999999999x/", XML_URL_HTTP, true, u"a.test", 99999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.resolved.begin(), c.resolved.end()));
    XmlUrl base = c.base.empty() ? XmlUrl() : service_.Get(c.base);
    XmlUrl url;
    ASSERT_EQ(service_.Resolve(base, c.text, &url), STATUS_OK);
    EXPECT_EQ(url.Text(), c.resolved);
    EXPECT_EQ(url->Type(), c.type);
    XmlUrlOrigin origin;
    ASSERT_EQ(url->GetOrigin(&origin), c.has_origin);
    if (!c.has_origin) continue;
    EXPECT_EQ(origin.host, c.host);
    EXPECT_EQ(origin.port, c.port);
  }
  // One record per text: the same id twice.
  EXPECT_EQ(service_.Get(u"http://a.test/x").Id(), service_.Get(u"http://a.test/x").Id());
}

class InlineRecorder : public InlineLoadListener {
 public:
  std::vector<std::string> calls;
  bool allow = true;
  void InlineDataArrived(const XmlUrl&) override { calls.emplace_back("data"); }
  void InlineDataComplete(const XmlUrl&) override { calls.emplace_back("complete"); }
  bool InlineAllowRedirect(const XmlUrl&, const XmlUrl&) override {
    calls.emplace_back("redirect");
    return allow;
  }
};

TEST_F(XmlTestUrlTest, PageRunsInlineLoadsAndRefusesWhatItMust) {
  XmlTestPage page(&service_, 7);
  EXPECT_EQ(page.WindowId(), 7u);
  service_.ServeText(u"http://a.test/e.ent", "x");
  service_.Script(u"http://a.test/e.ent", XmlTestUrlScript::Chunked(1));
  service_.ServeText(u"http://a.test/moved", "");
  service_.Script(u"http://a.test/moved", XmlTestUrlScript::RedirectTo(u"http://a.test/e.ent"));
  service_.ServeText(u"http://a.test/no", "x");
  page.Refuse(u"http://a.test/no");

  InlineRecorder first;
  XmlUrl url = service_.Get(u"http://a.test/e.ent");
  EXPECT_EQ(page.AddInlineLoadListener(url, &first), XmlPage::LISTENER_ADDED);
  service_.RunAll();
  // A listener that was there for the data is not told of completion as well.
  EXPECT_EQ(first.calls, std::vector<std::string>({"data"}));

  InlineRecorder late;
  // The load is over, so the listener hears of it inside this call, with no step between, and is
  // not kept.
  EXPECT_EQ(page.AddInlineLoadListener(url, &late), XmlPage::DATA_COMPLETE);
  EXPECT_EQ(late.calls, std::vector<std::string>({"complete"}));

  InlineRecorder refused;
  EXPECT_EQ(page.AddInlineLoadListener(service_.Get(u"http://a.test/no"), &refused), STATUS_INLINE_NOT_LOADED);
  EXPECT_EQ(page.AddInlineLoadListener(service_.Get(u"http://other.test/x"), &refused), STATUS_INLINE_NOT_LOADED);
  EXPECT_TRUE(refused.calls.empty());

  InlineRecorder moved;
  XmlUrl moved_url = service_.Get(u"http://a.test/moved");
  EXPECT_EQ(page.AddInlineLoadListener(moved_url, &moved), XmlPage::LISTENER_ADDED);
  // The first listener still counts although its load has ended, because nothing removed it; the
  // late one was never added.
  EXPECT_EQ(page.ListenerCount(), 2u);
  service_.Step();
  // Removed between the redirect and the data, so the rest of the load must not reach it.
  page.RemoveInlineLoadListener(moved_url, &moved);
  service_.RunAll();
  EXPECT_EQ(moved.calls, std::vector<std::string>({"redirect"}));
  EXPECT_EQ(page.ListenerCount(), 1u);
}

TEST_F(XmlTestUrlTest, DataPinsAreCounted) {
  XmlUrl url = service_.Get(u"http://a.test/x");
  {
    Own<XmlUrlDataPin> pin;
    ASSERT_EQ(url->PinData(&pin), STATUS_OK);
    // The cast holds because the service makes its URLs as XmlTestUrl. A pin counts until its
    // owner goes out of scope, and needs no load.
    EXPECT_EQ(static_cast<XmlTestUrl*>(url.Get())->PinCount(), 1);
  }
  EXPECT_EQ(static_cast<XmlTestUrl*>(url.Get())->PinCount(), 0);
}

}  // namespace
