/*
 * Exercises UrlReader over CacheContent: Store writes bytes into the content, CreateReader makes a
 * reader with or without decoder stages, FetchMore fills its buffer, Data shows the bytes and
 * Discard consumes them. The fixture installs doubles for the decoder hook, the windows and the
 * HTTP information through global setters, and a Recorder notes what the router delivers. Notices
 * are posted, so tests call RunDue before they look at the recorder. Further tests cover buffer
 * growth and wiping, charset detection, failed chains, allocation failures, part URLs and content
 * that lies in a local file.
 */
#include "core/url/resource/url_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/messages/message_router.h"
#include "core/base/records/byte_array.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/file/tests/device_folder_fixture.h"
#include "core/url/resource/cache_content.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_content_element.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/net_errors.h"
#include "core/url/service/url_service.h"
#include "core/url/testing/http_info_double.h"

namespace {

// A stage that upper-cases what it pulls, naming a charset and, when asked,
// a detected one, and failing on a "!" in its input.
class UpperDecoder : public Data_Decoder {
 public:
  const char* charset = "iso-8859-1";
  const char* detected = nullptr;
  int stops = 0;

  size_t Read(uint8_t* out, size_t room, DataDecoderSource* source, bool* reached, bool* more) override {
    // The base class pulls the bytes from the source into out; this stage then changes them in
    // place, so the count stays the same.
    size_t n = Data_Decoder::Read(out, room, source, reached, more);
    for (size_t i = 0; i < n; ++i) {
      // The failure is only marked here: the bytes of this read are still changed and returned
      // with it.
      if (out[i] == '!') SetFailed();
      out[i] = static_cast<uint8_t>(toupper(out[i]));
    }
    // Input that has ended is not enough: while more is set there is output left to give, and
    // finishing then would cut it off.
    if (InputEnded() && !*more) SetFinished();
    return n;
  }
  const char* GetCharset() const override { return charset; }
  const char* GetDetectedCharset() const override { return detected; }
  void StopDetection() override { ++stops; }
};

class HookDouble : public UrlReaderHook {
 public:
  std::vector<DecoderKind> made;
  std::vector<std::string> encodings;
  const char* detected = nullptr;
  UpperDecoder* last = nullptr;
  // A kind answered as one the hook has no stage for.
  bool has_wbxml = true;

  Status MakeDecoder(DecoderKind kind, UrlReader*, Window*, Own<Data_Decoder>* out) override {
    // Noted before the refusal below, so made lists the kinds asked for, not just those that got a
    // stage.
    made.push_back(kind);
    if (kind == DecoderKind::WBXML && !has_wbxml) return STATUS_NOT_SUPPORTED;
    Own<UpperDecoder> decoder = MakeOwn<UpperDecoder>();
    if (!decoder) return STATUS_NO_MEMORY;
    decoder->detected = detected;
    last = decoder.get();
    *out = std::move(decoder);
    return STATUS_OK;
  }
  Status AddContentEncodingDecoders(UrlReader* reader, std::string_view value) override {
    encodings.emplace_back(value);
    // A plain base stage passes bytes on unchanged, so content marked "gzip" can be stored as
    // plain text in these tests.
    Own<Data_Decoder> decoder = MakeOwn<Data_Decoder>();
    if (!decoder) return STATUS_NO_MEMORY;
    reader->AppendDecoder(std::move(decoder));
    return STATUS_OK;
  }
};

class WindowDouble : public DataDecoderWindow {
 public:
  const char* forced = "AUTODETECT-JP";
  int kind = 0;
  const char* ForcedCharsetSetting() const override { return forced; }
  int Kind() const override { return kind; }
};

// One window, shown by one handler.
class WindowsDouble : public UrlReaderWindows {
 public:
  WindowDouble window;
  MessageRouter* shown_by = nullptr;
  int reloads = 0;

  DataDecoderWindow* DecodingWindow(Window* w) override {
    // The Window pointer is only a token made by casting the address of the double; it is compared
    // and never dereferenced here.
    return w == reinterpret_cast<Window*>(&window) ? &window : nullptr;
  }
  Window* WindowOf(MessageRouter* handler) override {
    // The null test comes first because shown_by may be null too, and a missing handler would
    // otherwise match it and get the window.
    return handler && handler == shown_by ? reinterpret_cast<Window*>(&window) : nullptr;
  }
  void AskReload(MessageRouter*, UrlRecord*) override { ++reloads; }
};

class Recorder : public MessageListener {
 public:
  struct Seen {
    MessageId id;
    MessageParam first, second;
  };
  std::vector<Seen> seen;
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override {
    seen.push_back({id, first, second});
  }
};

class UrlReaderTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(service_.Init(), STATUS_OK);
    MakeUrl("http://h/a");
    // The recorder hears these three messages and no others, so the counts in the tests refer to
    // them alone.
    for (MessageId id : {MSG_URL_DATA_ARRIVED, MSG_URL_LOAD_ERROR, MSG_URL_HEADERS_READY}) {
      ASSERT_EQ(router_.Subscribe(&recorder_, id, 0), STATUS_OK);
    }
    SetUrlReaderHook(&hook_);
    windows_.shown_by = &router_;
    SetUrlReaderWindows(&windows_);
    // The language and referrer live in the URL's HTTP information.
    SetUrlHttpInfoFactory(&HttpInfoDouble::Make);
  }
  void TearDown() override {
    // The global setters hold addresses of members of this fixture, so they are cleared before it
    // goes. The origin check and the wipe observer are cleared here as well because a failed
    // ASSERT can leave a test before its own cleanup.
    SetUrlReaderHook(nullptr);
    SetUrlReaderWindows(nullptr);
    SetUrlOriginCheck(nullptr);
    SetUrlHttpInfoFactory(nullptr);
    SetByteWipeObserver(nullptr);
    // Dropped by hand while the core is still up; as a member it would otherwise live until after
    // CoreFixture::TearDown.
    url_ = UrlHandle();
    CoreFixture::TearDown();
  }

  // Replaces both url_ and content_. The content pointer is borrowed from the resource, whose
  // ownership then passes to the record; the object itself stays in place. A test that calls this
  // again must be done with readers and pointers of the previous URL, or hold its own handle to
  // it.
  void MakeUrl(const char* name) {
    ASSERT_EQ(service_.MakeUrlNarrow(&url_, nullptr, name, false), STATUS_OK);
    Own<UrlResource> resource = MakeOwn<UrlResource>(url_.Record());
    ASSERT_NE(resource, nullptr);
    ASSERT_EQ(resource->EnsureContent(&content_), STATUS_OK);
    url_.Record()->SetResource(std::move(resource));
  }
  void Store(const std::string& bytes, bool finish) {
    ASSERT_EQ(content_->Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), STATUS_OK);
    // Finishing closes the content to further writes; a test that wants to store again has to call
    // Empty first.
    if (finish) content_->Finish();
  }
  Own<UrlReader> Reader(int code, bool no_decoders, MessageRouter* handler = nullptr) {
    Own<UrlReader> reader;
    // A function that returns a value cannot use ASSERT, so a failure is recorded and the caller
    // may get a null reader.
    EXPECT_EQ(content_->CreateReader(handler, no_decoders, false, nullptr, code, 0, &reader), STATUS_OK);
    return reader;
  }
  // Everything the reader gives, consumed as it comes.
  static std::string Drain(UrlReader* reader, int max_rounds = 100) {
    std::string got;
    // The bound matters: a reader with a handler can report more with no bytes at hand while its
    // URL loads, and the loop would then not end by itself.
    for (int round = 0; round < max_rounds; ++round) {
      bool more = false;
      size_t n = reader->FetchMore(&more);
      got.append(reinterpret_cast<const char*>(reader->Data()), n);
      // Consuming what was copied makes room; a full buffer would otherwise give the same bytes
      // again and they would be appended twice.
      reader->Discard(n);
      if (!more && n == 0) break;
    }
    return got;
  }
  std::string Narrow(int id) {
    ByteString text;
    EXPECT_EQ(url_.CopyStringAttribute(id, &text), STATUS_OK);
    return text.IsEmpty() ? "" : text.CStr();
  }

  UrlService service_;
  UrlHandle url_;
  CacheContent* content_ = nullptr;
  HookDouble hook_;
  WindowsDouble windows_;
  MessageRouter router_;
  Recorder recorder_;
};

// The letters repeat with a period of 26, so bytes lost or shifted by any other amount show up in
// a comparison. Pattern(28) ends in "ab" again.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

TEST_F(UrlReaderTest, RawReaderFillsItsFirstBufferThenMovesOn) {
  // More than one buffer holds, so the reader must consume and refill to reach the end.
  const std::string data = Pattern(20000);
  Store(data, true);
  Own<UrlReader> reader = Reader(CONTENT_TEXT, true);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->FirstDecoder(), nullptr);
  bool more = false;
  EXPECT_EQ(reader->FetchMore(&more), URL_READER_FIRST_BUFFER);
  EXPECT_TRUE(more);
  EXPECT_EQ(reader->BufferSize(), URL_READER_FIRST_BUFFER);
  // A full buffer gives nothing new until the caller consumes.
  EXPECT_EQ(reader->FetchMore(&more), URL_READER_FIRST_BUFFER);
  EXPECT_TRUE(more);
  reader->Discard(100);
  EXPECT_EQ(reader->Position(), 100u);
  // Data and Position move together: after 100 bytes are dropped, the first byte held is the one
  // at offset 100, a 'w', since 100 % 26 is 22.
  EXPECT_EQ(reader->Data()[0], static_cast<uint8_t>(data[100]));
  std::string rest = Drain(reader.get());
  EXPECT_EQ(rest, data.substr(100));
  EXPECT_EQ(reader->Position(), 20000u);
  EXPECT_TRUE(reader->IsFinished());
  // Discarding more than is held drops only what is held.
  reader->Discard(50);
  EXPECT_EQ(reader->Position(), 20000u);
}

// A size asked for beyond the first buffer goes up to the next multiple of 4096: 6145 gives 8192
// and 12289 gives 16384. Asking for 0 leaves the choice to the reader, which adds a step of 4096
// only when little room is free.
TEST_F(UrlReaderTest, GrowBufferSizes) {
  Store(Pattern(6144), true);
  Own<UrlReader> reader = Reader(CONTENT_TEXT, true);
  const struct {
    size_t ask;
    size_t want;
  } steps[] = {
      {0, 6144},  // no buffer yet: the first size
      {1, 6144},  // never shrinks
      {6145, 8192},
      {8192, 8192},
      {12289, 16384},
      {0, 16384},  // plenty free
  };
  // The steps share one reader, so each starts from the size the previous one left; their order is
  // part of the test.
  for (const auto& step : steps) EXPECT_EQ(reader->GrowBuffer(step.ask), step.want) << step.ask;

  Own<UrlReader> full = Reader(CONTENT_TEXT, true);
  bool more = false;
  ASSERT_EQ(full->FetchMore(&more), 6144u);
  // Fewer than 12 bytes free: one step, and the bytes stay.
  EXPECT_EQ(full->GrowBuffer(0), 6144u + 4096u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(full->Data()), 6144), Pattern(6144));
  full->Discard(10);
  // With 6134 bytes held in 10240 there are 4106 free, so asking for 0 does not grow the buffer
  // again.
  EXPECT_EQ(full->GrowBuffer(0), 10240u);
}

std::vector<size_t> g_wiped;
void NoteWipe(const uint8_t* data, size_t size) {
  // Only a buffer that is zero throughout is noted, so an entry proves that the bytes were cleared
  // and not merely that the observer was called.
  bool zero = true;
  for (size_t i = 0; i < size; ++i) zero = zero && data[i] == 0;
  if (zero) g_wiped.push_back(size);
}

TEST_F(UrlReaderTest, SecureUrlsWipeOldBuffers) {
  for (const char* name : {"https://h/s", "http://h/p"}) {
    SCOPED_TRACE(name);
    MakeUrl(name);
    // More than the first buffer takes, so the fetch leaves it full of content before it is
    // replaced.
    Store(Pattern(7000), true);
    g_wiped.clear();
    SetByteWipeObserver(&NoteWipe);
    {
      // The inner scope destroys the reader while the observer is still installed; otherwise the
      // wipe of its last buffer would go unseen.
      Own<UrlReader> reader = Reader(CONTENT_TEXT, true);
      bool more = false;
      reader->FetchMore(&more);
      // 9000 goes up to 12288, and the old buffer of 6144 bytes is given up. These are the two
      // sizes expected for the https URL.
      EXPECT_EQ(reader->GrowBuffer(9000), 12288u);
    }
    SetByteWipeObserver(nullptr);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    const bool secure = std::string(name).rfind("https", 0) == 0;
    // The grown-out buffer, then the last one with the reader.
    std::vector<size_t> want = secure ? std::vector<size_t>{6144, 12288} : std::vector<size_t>{};
    EXPECT_EQ(g_wiped, want);
  }
}

TEST_F(UrlReaderTest, AReaderWithAHandlerReportsMoreWhileTheUrlLoads) {
  ASSERT_EQ(url_.SetIntAttribute(URL_INT_LOAD_STATE, 3), STATUS_OK);
  // The content is left unfinished. A reader with a handler can be told when data arrives, so it
  // reports more; one without a handler treats the stored bytes as all there is.
  Store("abc", false);
  Own<UrlReader> with = Reader(CONTENT_TEXT, true, &router_);
  Own<UrlReader> without = Reader(CONTENT_TEXT, true);
  bool more = false;
  EXPECT_EQ(with->FetchMore(&more), 3u);
  EXPECT_TRUE(more);
  EXPECT_EQ(without->FetchMore(&more), 3u);
  EXPECT_FALSE(more);
  EXPECT_FALSE(with->IsFinished());
  // The load state alone ends the reader here: nothing is written and the content is not finished
  // in between.
  ASSERT_EQ(url_.SetIntAttribute(URL_INT_LOAD_STATE, 2), STATUS_OK);
  with->Discard(3);
  EXPECT_EQ(with->FetchMore(&more), 0u);
  EXPECT_FALSE(more);
  EXPECT_TRUE(with->IsFinished());
}

TEST_F(UrlReaderTest, DecodersFollowTheContent) {
  using Kind = UrlReaderHook::DecoderKind;
  // The kinds are listed in the order the hook is asked for them. The WBXML MIME types win over
  // the content code, as the GIF row shows, and are matched without regard to case.
  const struct {
    int code;
    const char* mime;
    std::vector<Kind> kinds;
  } cases[] = {
      {CONTENT_HTML, "text/html", {Kind::CHARSET}},
      {CONTENT_CSS, "", {Kind::CHARSET}},
      {CONTENT_SITE_PREFS, "", {Kind::CHARSET}},
      {CONTENT_SVG, "image/svg+xml", {Kind::CHARSET, Kind::GZIP}},
      {CONTENT_WML, "Application/VND.WAP.WMLC", {Kind::WBXML}},
      {CONTENT_GIF, "application/vnd.wap.wbxml", {Kind::WBXML}},
      {CONTENT_GIF, "image/gif", {}},
      {CONTENT_TEXT_UNTYPED, "", {}},
      {CONTENT_UNKNOWN, "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_EQ(url_.SetStringAttribute(URL_STR_MIME_TYPE, c.mime), STATUS_OK);
    hook_.made.clear();
    Own<UrlReader> reader = Reader(c.code, false);
    EXPECT_EQ(hook_.made, c.kinds);
    // The code of the URL when the reader is made with 38.
    ASSERT_EQ(url_.SetIntAttribute(URL_INT_CONTENT_CODE, c.code), STATUS_OK);
    hook_.made.clear();
    // CONTENT_UNDETERMINED makes the reader take the code from the URL, so the stages must be the
    // same as when the code was passed in, and ContentCode gives the code found.
    Own<UrlReader> by_url = Reader(CONTENT_UNDETERMINED, false);
    EXPECT_EQ(hook_.made, c.kinds);
    EXPECT_EQ(by_url->ContentCode(), c.code);
  }
  hook_.made.clear();
  Own<UrlReader> raw = Reader(CONTENT_HTML, true);
  EXPECT_TRUE(hook_.made.empty());

  SetUrlReaderHook(nullptr);
  Own<UrlReader> none;
  // Without a hook, content that needs a stage gets no reader at all, so undecoded bytes are not
  // passed off as text.
  EXPECT_EQ(content_->CreateReader(nullptr, false, false, nullptr, CONTENT_HTML, 0, &none), STATUS_NOT_SUPPORTED);
  EXPECT_EQ(none, nullptr);
  // The last row above left the MIME type empty, so GIF needs no stage and works without a hook.
  EXPECT_EQ(content_->CreateReader(nullptr, false, false, nullptr, CONTENT_GIF, 0, &none), STATUS_OK);
}

TEST_F(UrlReaderTest, AKindTheHookHasNoStageForIsNotOutOfMemory) {
  ASSERT_EQ(url_.SetStringAttribute(URL_STR_MIME_TYPE, "application/vnd.wap.wmlc"), STATUS_OK);
  hook_.has_wbxml = false;
  Own<UrlReader> reader;
  EXPECT_EQ(content_->CreateReader(nullptr, false, false, nullptr, CONTENT_WML, 0, &reader), STATUS_NOT_SUPPORTED);
  EXPECT_EQ(reader, nullptr);
  // A refused kind must not start the low memory cycle, which is meant for allocations that fail;
  // freeing memory would not produce the missing stage.
  EXPECT_FALSE(g_core.LowMemory()->CyclePending());
  // Text still gets its stage.
  ASSERT_EQ(url_.SetStringAttribute(URL_STR_MIME_TYPE, "text/html"), STATUS_OK);
  EXPECT_EQ(content_->CreateReader(nullptr, false, false, nullptr, CONTENT_HTML, 0, &reader), STATUS_OK);
  EXPECT_NE(reader->FirstDecoder(), nullptr);
}

TEST_F(UrlReaderTest, TheCharsetStageReadsAndWritesTheUrlRecord) {
  using Text = DataDecoderSource::UrlText;
  MakeUrl("http://www.example.jp/page");
  // The fields get different values, so reading one in place of another would show.
  ASSERT_EQ(url_.SetStringAttribute(URL_STR_CHARSET_MODE, "AUTODETECT-JP"), STATUS_OK);
  ASSERT_EQ(url_.SetStringAttribute(URL_STR_CHARSET, "euc-jp"), STATUS_OK);
  ASSERT_EQ(url_.SetStringAttribute(URL_STR_LOAD_CHARSET, "shift_jis"), STATUS_OK);
  ASSERT_EQ(url_.SetStringAttribute(URL_STR_LANGUAGE, "ja"), STATUS_OK);
  Store("x", true);
  // Made without stages, since the test itself makes the calls that a charset stage would make on
  // its source.
  Own<UrlReader> reader = Reader(CONTENT_HTML, true, &router_);
  const struct {
    Text which;
    const char* want;
  } texts[] = {
      {Text::HOST, "www.example.jp"}, {Text::CHARSET_MODE, "AUTODETECT-JP"}, {Text::CHARSET, "euc-jp"},
      {Text::LOAD_CHARSET, "shift_jis"}, {Text::LANGUAGE, "ja"},
  };
  for (const auto& t : texts) {
    ByteString got;
    ASSERT_EQ(reader->GetUrlText(t.which, &got), STATUS_OK);
    EXPECT_STREQ(got.CStr(), t.want);
  }
  // Only the charset and its mode are the stage's to write; null clears.
  ASSERT_EQ(reader->SetUrlText(Text::CHARSET, "big5"), STATUS_OK);
  ASSERT_EQ(reader->SetUrlText(Text::CHARSET_MODE, nullptr), STATUS_OK);
  // Writing a text the stage does not own succeeds without effect, so the check is on the URL's
  // attributes below, not on the status.
  ASSERT_EQ(reader->SetUrlText(Text::LOAD_CHARSET, "koi8-r"), STATUS_OK);
  ASSERT_EQ(reader->SetUrlText(Text::HOST, "other"), STATUS_OK);
  EXPECT_EQ(Narrow(URL_STR_CHARSET), "big5");
  EXPECT_EQ(Narrow(URL_STR_CHARSET_MODE), "");
  EXPECT_EQ(Narrow(URL_STR_LOAD_CHARSET), "shift_jis");
  EXPECT_EQ(Narrow(URL_STR_HOST), "www.example.jp");

  EXPECT_FALSE(reader->UrlTrusted());
  ASSERT_EQ(url_.SetIntAttribute(URL_INT_TRUSTED, 1), STATUS_OK);
  EXPECT_TRUE(reader->UrlTrusted());

  // The handler's window; none for a reader without a handler or a window
  // no handler shows.
  EXPECT_EQ(reader->HandlerWindow(), &windows_.window);
  EXPECT_EQ(Reader(CONTENT_HTML, true)->HandlerWindow(), nullptr);
  MessageRouter elsewhere;
  EXPECT_EQ(Reader(CONTENT_HTML, true, &elsewhere)->HandlerWindow(), nullptr);

  // The data-arrived notice is one pending message to the handler.
  reader->NotifyDataArrived();
  EXPECT_TRUE(reader->HasPendingMessage());
  // Sent while the first notice is still pending, so it is swallowed and RunDue delivers one
  // message.
  reader->NotifyDataArrived();
  RunDue();
  ASSERT_EQ(recorder_.seen.size(), 1u);
  EXPECT_EQ(recorder_.seen[0].id, MSG_URL_DATA_ARRIVED);
  EXPECT_EQ(recorder_.seen[0].first, reinterpret_cast<MessageParam>(url_.Record()));
}

UrlHandle g_checked_from;
UrlHandle g_checked_to;
bool SameHostCheck(const UrlHandle& from, const UrlHandle& to, int kind) {
  g_checked_from = from;
  g_checked_to = to;
  // Checks the kind as well as the server, so a reader that asked with another kind would be
  // refused and the rows that expect a charset would fail.
  return kind == URL_ORIGIN_CHECK_INHERIT_CHARSET && from.SameServer(to, 1);
}

TEST_F(UrlReaderTest, AReferrersCharsetPassesOnlyTheOriginCheck) {
  // The charset of the referrer comes first, and its load charset is used only when that is empty.
  // Without an installed check nothing is passed on, even between URLs of one host.
  const struct {
    const char* referrer;  // null: none
    const char* charset;
    const char* load_charset;
    bool check;
    const char* want;
  } cases[] = {
      {"http://h/doc", "windows-1251", "", true, "windows-1251"},
      {"http://h/doc", "", "koi8-r", true, "koi8-r"},  // the one its element named
      {"http://h/doc", "windows-1251", "koi8-r", true, "windows-1251"},
      {"http://other/doc", "windows-1251", "", true, ""},  // another origin
      {"http://h/doc", "windows-1251", "", false, ""},    // no check installed
      {"http://h/doc", "", "", true, ""},
      {nullptr, "", "", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.referrer ? c.referrer : "none");
    MakeUrl("http://h/style.css");
    // Holds the style sheet's own handle for the comparisons below.
    UrlHandle style = url_;
    if (c.referrer) {
      UrlHandle referrer;
      ASSERT_EQ(service_.MakeUrlNarrow(&referrer, nullptr, c.referrer, false), STATUS_OK);
      Own<UrlResource> resource = MakeOwn<UrlResource>(referrer.Record());
      ASSERT_NE(resource, nullptr);
      referrer.Record()->SetResource(std::move(resource));
      ASSERT_EQ(referrer.SetStringAttribute(URL_STR_CHARSET, c.charset), STATUS_OK);
      ASSERT_EQ(referrer.SetStringAttribute(URL_STR_LOAD_CHARSET, c.load_charset), STATUS_OK);
      ASSERT_EQ(style.Record()->SetUrlAttribute(URL_URL_REFERRER, referrer), STATUS_OK);
    }
    SetUrlOriginCheck(c.check ? &SameHostCheck : nullptr);
    Store("x", true);
    Own<UrlReader> reader = Reader(CONTENT_CSS, true);
    ByteString got;
    ASSERT_EQ(reader->GetReferrerCharset(&got), STATUS_OK);
    EXPECT_EQ(std::string(got.IsEmpty() ? "" : got.CStr()), c.want);
    // The globals are looked at only in rows where a charset passed; in other rows the check may
    // not have run and they could still hold an earlier pair.
    if (c.check && c.want[0]) {
      // The referring document asks to reach this one.
      EXPECT_EQ(g_checked_to.Record(), style.Record());
      EXPECT_NE(g_checked_from.Record(), style.Record());
    }
  }
  // These handles are global and would otherwise keep the records past the end of the fixture's
  // service.
  g_checked_from = UrlHandle();
  g_checked_to = UrlHandle();
}

TEST_F(UrlReaderTest, ReadsThroughTheChainFromANestedRawReader) {
  const std::string data = Pattern(15000);
  Store(data, true);
  ASSERT_EQ(content_->SetContentEncoding("gzip"), STATUS_OK);
  Own<UrlReader> reader;
  // Called directly rather than through Reader(), which passes false for the third argument; with
  // true the stored content encoding is given to the hook.
  ASSERT_EQ(content_->CreateReader(&router_, false, true, nullptr, CONTENT_TEXT, 0, &reader), STATUS_OK);
  EXPECT_EQ(hook_.encodings, std::vector<std::string>{"gzip"});
  std::string upper = data;
  for (char& ch : upper) ch = static_cast<char>(toupper(ch));
  // Upper case shows that the text stage ran, and the full length that nothing was lost between
  // the nested reader and the outer one across several buffers.
  EXPECT_EQ(Drain(reader.get()), upper);
  EXPECT_STREQ(reader->GetCharset(), "iso-8859-1");
  // Two readers over the content (the decoding one and its source).
  EXPECT_EQ(content_->Readers(), 2);
  reader.reset();
  // Destroying the outer reader takes its nested source with it; a leftover would keep the count
  // above zero.
  EXPECT_EQ(content_->Readers(), 0);
}

TEST_F(UrlReaderTest, AFailedChainFailsTheLoadOnce) {
  // The handler hears of it once, whether or not it listens to the load.
  for (bool listener : {false, true}) {
    SCOPED_TRACE(listener);
    MakeUrl(listener ? "http://h/listened" : "http://h/alone");
    UrlResource* resource = static_cast<UrlResource*>(url_.Record()->Resource());
    if (listener) {
      ASSERT_EQ(resource->AddListener(&router_), STATUS_OK);
    }
    recorder_.seen.clear();
    ASSERT_EQ(url_.SetIntAttribute(URL_INT_LOAD_STATE, 3), STATUS_OK);
    // The "!" makes UpperDecoder fail, which is what turns this load into an error.
    Store("ok!rest", true);
    Own<UrlReader> reader = Reader(CONTENT_TEXT, false, &router_);
    // Allows further fetches after the failure, which must not report it again.
    Drain(reader.get(), 3);
    RunDue();
    // The state goes from 3 to 5 through the reader alone; the test does not set it.
    EXPECT_EQ(url_.GetIntAttribute(URL_INT_LOAD_STATE), 5);
    ASSERT_EQ(recorder_.seen.size(), 1u);
    EXPECT_EQ(recorder_.seen[0].id, MSG_URL_LOAD_ERROR);
    EXPECT_EQ(recorder_.seen[0].first, reinterpret_cast<MessageParam>(url_.Record()));
    EXPECT_EQ(recorder_.seen[0].second, NETERR_UNDECODABLE);
    reader.reset();
    resource->RemoveListener(&router_);
  }
}

TEST_F(UrlReaderTest, ANewlyDetectedCharsetIsStoredAndAsksOneReload) {
  // A null mode means that nothing may change: no reload, and both charset texts as they were
  // stored. Otherwise the detected charset is stored along with the mode.
  const struct {
    const char* stored;
    const char* detected;
    bool trusted;
    bool shown;     // the handler shows its document in the window
    const char* mode;  // null: no reload
  } cases[] = {
      {"", "shift_jis", false, true, "AUTODETECT-JP"},  // the window's setting
      {"", "shift_jis", true, true, "AUTODETECT"},      // a trusted URL ignores it
      {"", "shift_jis", false, false, "AUTODETECT"},    // no window, no preference
      {"", "ISO-8859-1", false, true, nullptr},  // the same as the stage's, without case
      {"", nullptr, false, true, nullptr},
      {"utf-8", "shift_jis", false, true, nullptr},  // the URL has a charset already
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.detected ? c.detected : "none");
    ASSERT_EQ(url_.SetStringAttribute(URL_STR_CHARSET, c.stored), STATUS_OK);
    ASSERT_EQ(url_.SetStringAttribute(URL_STR_CHARSET_MODE, ""), STATUS_OK);
    ASSERT_EQ(url_.SetIntAttribute(URL_INT_TRUSTED, c.trusted ? 1 : 0), STATUS_OK);
    windows_.shown_by = c.shown ? &router_ : nullptr;
    // The rows share one URL, and the content was finished by the row before; emptying it opens it
    // for writing again.
    content_->Empty();
    // Longer than the first buffer, so the chain is read more than once and a reload asked for on
    // each fetch would be counted.
    Store(Pattern(9000), true);
    windows_.reloads = 0;
    // Set before the reader is made, because the hook copies the value into a stage when it
    // creates it.
    hook_.detected = c.detected;
    Own<UrlReader> reader = Reader(CONTENT_HTML, false, &router_);
    Drain(reader.get());
    EXPECT_EQ(windows_.reloads, c.mode ? 1 : 0);
    EXPECT_EQ(Narrow(URL_STR_CHARSET), c.mode ? c.detected : c.stored);
    EXPECT_EQ(Narrow(URL_STR_CHARSET_MODE), c.mode ? c.mode : "");
  }
}

TEST_F(UrlReaderTest, OneDataMessageIsPendingAtATime) {
  Store("abc", true);
  Own<UrlReader> reader = Reader(CONTENT_TEXT, true, &router_);
  const MessageParam id = reinterpret_cast<MessageParam>(url_.Record());
  reader->NotifyHandler(MSG_URL_DATA_ARRIVED, id, 0);
  // Held back because the first notice has not been answered yet.
  reader->NotifyHandler(MSG_URL_DATA_ARRIVED, id, 0);
  EXPECT_TRUE(reader->HasPendingMessage());
  // Other messages are not held back.
  reader->NotifyHandler(MSG_URL_HEADERS_READY, id, 0);
  bool more = false;
  // The fetch is what answers a notice, not its delivery: the first message is still queued here,
  // and yet the next one may be posted. The three messages then arrive in the order they were
  // posted.
  reader->FetchMore(&more);
  EXPECT_FALSE(reader->HasPendingMessage());
  reader->NotifyHandler(MSG_URL_DATA_ARRIVED, id, 0);
  RunDue();
  std::vector<MessageId> ids;
  for (const auto& seen : recorder_.seen) ids.push_back(seen.id);
  EXPECT_EQ(ids, (std::vector<MessageId>{MSG_URL_DATA_ARRIVED, MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED}));
  // No handler: nothing is posted or pending.
  Own<UrlReader> quiet = Reader(CONTENT_TEXT, true);
  quiet->NotifyHandler(MSG_URL_DATA_ARRIVED, id, 0);
  EXPECT_FALSE(quiet->HasPendingMessage());
}

// A stage that tells of data through its source on its first read and
// ends there, before its input does.
class EndsEarlyDecoder : public Data_Decoder {
 public:
  size_t Read(uint8_t* out, size_t room, DataDecoderSource* source, bool* reached, bool* more) override {
    // Reads after the end give nothing and send no second notice.
    if (IsFinished()) return 0;
    const size_t n = Data_Decoder::Read(out, room, source, reached, more);
    // The notice goes through the source, so it is the reader behind the stage that has a message
    // pending, not just the one the test fetches from.
    source->NotifyDataArrived();
    SetFinished();
    *more = false;
    return n;
  }
};

// A fetch answers what was posted through the source reader as well: the
// end of the load still reaches the handler when the chain no longer reads
// its source.
TEST_F(UrlReaderTest, TheEndReachesTheHandlerAfterAChainEndedEarly) {
  Store("abc", false);
  ASSERT_EQ(url_.Record()->SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADING), STATUS_OK);
  Own<UrlReader> reader = Reader(CONTENT_TEXT, true, &router_);
  // The reader is made without stages and gets this one by hand, which makes it the whole chain.
  reader->AppendDecoder(MakeOwn<EndsEarlyDecoder>());
  bool more = false;
  ASSERT_EQ(reader->FetchMore(&more), 3u);
  reader->Discard(3);
  RunDue();
  ASSERT_EQ(recorder_.seen.size(), 1u);
  // The handler answers the notice; the URL still loads.
  EXPECT_EQ(reader->FetchMore(&more), 0u);
  // The chain is finished, but the URL still loads, so the reader must not report the end yet.
  EXPECT_TRUE(more);
  // If the fetch left the notice pending, the one sent below would be swallowed and the handler
  // would never learn that the load ended.
  EXPECT_FALSE(reader->HasPendingMessage());
  ASSERT_EQ(url_.Record()->SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADED), STATUS_OK);
  reader->NotifyHandler(MSG_URL_DATA_ARRIVED, reinterpret_cast<MessageParam>(url_.Record()), 0);
  RunDue();
  EXPECT_EQ(recorder_.seen.size(), 2u);
  EXPECT_EQ(reader->FetchMore(&more), 0u);
  EXPECT_FALSE(more);
}

TEST_F(UrlReaderTest, ReaderKeepsItsRecordInUse) {
  Store("abc", true);
  UrlRecord* record = url_.Record();
  Own<UrlReader> reader = Reader(CONTENT_TEXT, true);
  // The handle in url_ does not count as a use: the count is 1 with a reader and 0 without,
  // although url_ holds the record throughout.
  EXPECT_EQ(record->Uses(), 1);
  reader.reset();
  EXPECT_EQ(record->Uses(), 0);
}

TEST_F(UrlReaderTest, ContentWritesCountsAndEmpties) {
  Store("hello", false);
  EXPECT_FALSE(content_->IsEmpty());
  // Writing nothing is allowed, even with a null pointer.
  EXPECT_EQ(content_->Write(nullptr, 0), STATUS_OK);
  content_->Finish();
  EXPECT_EQ(content_->Write(reinterpret_cast<const uint8_t*>("x"), 1), STATUS_NOT_ALLOWED);
  EXPECT_EQ(content_->Size(), 5u);
  uint8_t out[8];
  // From offset 3 of "hello" there are two bytes left, so the copy is shorter than the room. At or
  // past the end it gives 0.
  EXPECT_EQ(content_->CopyAt(3, out, sizeof out), 2u);
  EXPECT_EQ(content_->CopyAt(5, out, sizeof out), 0u);
  EXPECT_EQ(content_->CopyAt(99, out, sizeof out), 0u);
  content_->Empty();
  EXPECT_TRUE(content_->IsEmpty());
  EXPECT_FALSE(content_->IsFinished());
  // Empty drops the bytes and the finished mark but not this running total, which goes from 5 to
  // 10 with the next five bytes.
  EXPECT_EQ(content_->BytesWritten(), 5u);
  Store("again", true);
  EXPECT_EQ(content_->BytesWritten(), 10u);
}

TEST_F(UrlReaderTest, PartUrlsAreKeptOnceAndCounted) {
  UrlHandle part1, part2;
  ASSERT_EQ(service_.MakeUrlNarrow(&part1, nullptr, "http://h/part1", false), STATUS_OK);
  ASSERT_EQ(service_.MakeUrlNarrow(&part2, nullptr, "http://h/part2", false), STATUS_OK);
  ASSERT_EQ(content_->AddPartUrl(part1, false, 7, true), STATUS_OK);
  ASSERT_EQ(content_->AddPartUrl(part1, true, 9, false), STATUS_OK);
  ASSERT_EQ(content_->AddPartUrl(part2, false, 0, true), STATUS_OK);
  // Three calls but two parts, since the same URL is kept once.
  EXPECT_EQ(content_->PartCount(), 2);
  bool displayed = false;
  uintptr_t spare = 0;
  ASSERT_TRUE(content_->FindPartUrl(part1, &displayed, &spare));
  EXPECT_TRUE(displayed);
  EXPECT_EQ(spare, 7u);  // the second call updates only the displayed flag
  UrlHandle other;
  ASSERT_EQ(service_.MakeUrlNarrow(&other, nullptr, "http://h/other", false), STATUS_OK);
  EXPECT_FALSE(content_->FindPartUrl(other, &displayed, &spare));
}

TEST_F(UrlReaderTest, ContentElementCopiesTheStoredBytes) {
  const std::string data = Pattern(10000);
  UrlContentElement element(content_);
  MemoryRecordSource source(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  // Reading into the element writes to the content it was built on, so what is copied back below
  // comes from the content's own storage.
  ASSERT_EQ(element.ReadFrom(source), STATUS_OK);
  EXPECT_TRUE(element.IsComplete());
  EXPECT_EQ(element.Size(RecordElement::WRITE_WHOLE), data.size());
  ByteArray copy;
  ASSERT_EQ(RecordElement::CopyFromSource(copy, element), STATUS_OK);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy.Data()), copy.Length()), data);
  // Clearing the element empties the content underneath, not just the element.
  element.Clear();
  EXPECT_TRUE(content_->IsEmpty());
}

TEST_F(UrlReaderTest, AllocationFailuresLeaveNoReaderAndNoLeak) {
  Store(Pattern(9000), true);
  UrlRecord* record = url_.Record();
  // The hook appends to this list during the sweep. Reserving first, together with a clear that
  // keeps the capacity, keeps the test's own list from allocating in there.
  hook_.made.reserve(8);
  SweepAllocationFailures([&]() -> Status {
    hook_.made.clear();
    Own<UrlReader> reader;
    RETURN_IF_ERROR(content_->CreateReader(&router_, false, false, nullptr, CONTENT_TEXT, 0, &reader));
    bool more = false;
    size_t n = reader->FetchMore(&more);
    // There are 9000 bytes stored, so a fetch that gives none can only have run out of memory;
    // saying so tells the sweep that this run failed.
    if (n == 0) return STATUS_NO_MEMORY;
    EXPECT_EQ(reader->Data()[0], 'A');
    return STATUS_OK;
  });
  // Holds after the failed runs as well: a reader that was only half made must give back its use
  // of the record and its place in the reader count.
  EXPECT_EQ(record->Uses(), 0);
  EXPECT_EQ(content_->Readers(), 0);
}

// Memory running out while a decoding chain reads its nested source is
// never taken for the end of the data: a drain either brings the whole
// text or a fetch says it ran out of memory.
TEST_F(UrlReaderTest, ANestedSourceRunningOutOfMemoryIsNoEndOfTheData) {
  const std::string data = Pattern(15000);
  Store(data, true);
  ASSERT_EQ(content_->SetContentEncoding("gzip"), STATUS_OK);
  std::string upper = data;
  for (char& ch : upper) ch = static_cast<char>(toupper(ch));
  std::string got;
  // The test's own buffers are reserved up front so that the failures hit the readers and stages
  // and not the bookkeeping.
  got.reserve(data.size() + 16);
  hook_.encodings.reserve(64);
  hook_.made.reserve(64);
  const uint64_t runs = SweepAllocationFailures([&]() -> Status {
    hook_.encodings.clear();
    hook_.made.clear();
    Own<UrlReader> reader;
    RETURN_IF_ERROR(
        content_->CreateReader(&router_, false, true, nullptr, CONTENT_TEXT, 0, &reader));
    got.clear();
    bool failed = false;
    for (int round = 0; round < 100 && !failed; ++round) {
      bool more = false;
      const size_t n = reader->FetchMore(&more);
      // Asked after each fetch, since a count of 0 without more looks the same for a failure and
      // for the end of the data.
      failed = reader->FetchRanOutOfMemory();
      got.append(reinterpret_cast<const char*>(reader->Data()), n);
      reader->Discard(n);
      if (!more && n == 0) break;
    }
    // A run in which no fetch reported a failure must have the whole text; a shorter one would
    // mean that a failed read was taken for the end.
    if (!failed) {
      EXPECT_EQ(got, upper);
    }
    return failed ? STATUS_NO_MEMORY : STATUS_OK;
  });
  // Guards against a sweep that did nothing, which would let the test pass without checking
  // anything.
  EXPECT_GT(runs, 0u);
}

class LocalFileContentTest : public UrlReaderTest {
 protected:
  void SetUp() override {
    UrlReaderTest::SetUp();
    folder_.SetUp();
  }
  void TearDown() override {
    // The folder is set up after the base fixture and so is taken down before it.
    folder_.TearDown();
    UrlReaderTest::TearDown();
  }
  DeviceFolder folder_;
};

TEST_F(LocalFileContentTest, ReadersReadTheFileWhereItLies) {
  const std::string data = Pattern(13000);
  folder_.PutFile(u"\\Docs\\page.txt", data);
  // Turns the fixture's content from memory into a view of the file. It is finished from the start
  // and refuses writes, since its bytes are those of the file.
  ASSERT_EQ(content_->ConstructLocalFile(u"\\Docs\\page.txt"), STATUS_OK);
  EXPECT_EQ(content_->GetKind(), CacheContent::Kind::LOCAL_FILE);
  EXPECT_TRUE(content_->IsFinished());
  EXPECT_EQ(content_->Size(), data.size());
  EXPECT_EQ(content_->Write(reinterpret_cast<const uint8_t*>("x"), 1), STATUS_NOT_ALLOWED);
  Own<UrlReader> reader = Reader(CONTENT_TEXT, true);
  // 13000 bytes are more than the first buffer takes, so the file is read in several fetches.
  EXPECT_EQ(Drain(reader.get()), data);
  CacheContent missing(url_.Record());
  EXPECT_NE(missing.ConstructLocalFile(u"\\Docs\\none.txt"), STATUS_OK);
  // A failed call leaves the content of the kind it had before.
  EXPECT_EQ(missing.GetKind(), CacheContent::Kind::MEMORY);
}

}  // namespace
