// The transaction as a node: what it hears from its link, what it tells
// its loader and listeners, and how body bytes pass its transfer decoders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/messages/message_router.h"
#include "core/base/status/raise.h"
#include "core/encodings/mime/deflate_decoder.h"
#include "core/net/http_server_entry.h"
#include "core/net/http_transaction.h"
#include "core/net/tests/gzip_text.h"
#include "core/net/net_node.h"
#include "core/url/testing/url_module_fixture.h"
#include "core/url/model/url_host.h"

namespace {

// Drives HTTP transactions between a scripted link below and a recording loader above, and checks
// what comes out on each side. Body bytes go from the link's string through the transaction's
// ReadRaw and any transfer decoders to the caller. Link messages are handed straight to the
// transaction's HandleMessage, using the link's id; what it posts in turn reaches the recording
// listener when RunDue runs, so the tests call RunDue before they look. The link and the loader
// are shared fixture members while transactions are locals, so the loader has to be detached
// before a transaction dies.
struct Heard {
  MessageId id;
  MessageParam first;
  MessageParam second;
  bool operator==(const Heard& other) const {
    return id == other.id && first == other.first && second == other.second;
  }
};

// Keeps messages in the order of delivery, so a test can compare the whole vector and so catch
// extra or repeated messages as well as missing ones.
class Ear final : public MessageListener {
 public:
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override {
    heard.push_back({id, first, second});
  }
  std::vector<Heard> heard;
};

// A link answering from a string; it counts what the transaction asks.
class ScriptLink final : public NetLayer, public HttpEntryLink {
 public:
  ScriptLink() noexcept : NetLayer(nullptr, nullptr, nullptr) {}
  NetNode* LinkNode() override { return this; }
  bool IsIdleAndUsable() override { return false; }
  bool CanTakeRequest() override { return true; }
  void StopTaking() override {}
  void ClearConnectionItem() override {}
  uint32_t LinkFlags() override { return 0; }
  void SetLinkFlags(uint32_t, bool) override {}
  void RemoveRequest(HttpTransaction*) override { ++removed; }
  bool HasCurrentTransaction() override { return false; }
  HttpConnectionItem* ConnectionItem() override { return nullptr; }
  void HandleMessage(MessageId, MessageParam, MessageParam) override {}
  // Hands out bytes from the front of body and erases them, so an empty body means the transaction
  // has taken everything. With 10 bytes left and a capacity of 7, successive calls return 7, 3 and
  // then 0.
  uint32_t ReadRaw(uint8_t* buffer, uint32_t capacity) override {
    const uint32_t count = std::min<uint32_t>(capacity, static_cast<uint32_t>(body.size()));
    std::copy_n(body.data(), count, buffer);
    body.erase(0, count);
    return count;
  }
  int AtEnd() override { return 0; }
  std::string body;
  int removed = 0;
};

// The loader above: it takes the transaction as its sink.
class LoaderNode final : public NetLayer {
 public:
  LoaderNode() noexcept : NetLayer(nullptr, nullptr, nullptr) {}
  // The sink is a transaction owned by the test's own pointer, so the loader lets go of it here
  // and does not keep it as its own.
  ~LoaderNode() override { (void)DetachSink(); }
  void HandleMessage(MessageId, MessageParam, MessageParam) override {}
  void OnDataReady(MessageParam) override { ++data_ready; }
  // Folds kind and text into one string for easy comparison, such as "8 given"; a null text is
  // recorded as "-", because building a string from null is undefined.
  void ReportProgress(int kind, int, const char* text, void*) override {
    progress.push_back(std::to_string(kind) + " " + (text ? text : "-"));
  }
  int data_ready = 0;
  std::vector<std::string> progress;
};

class HttpTransactionNodeTest : public UrlModuleFixture {
 protected:
  void SetUp() override {
    UrlModuleFixture::SetUp();
    servers_ = std::make_unique<HttpServerEntryList>(&router_, nullptr);
    ASSERT_EQ(STATUS_OK, hosts_.Create());
    ASSERT_EQ(STATUS_OK, hosts_.FindOrAdd("a.example", true, &origin_));
    ASSERT_EQ(STATUS_OK, hosts_.FindOrAdd("proxy.example", true, &proxy_));
  }
  void TearDown() override {
    // The entries were built with the router and under the base fixture's set-up, so they go
    // before the base is torn down.
    servers_.reset();
    UrlModuleFixture::TearDown();
  }

  // Builds a prepared request for "/" on a.example port 80. With via_proxy the target's first host
  // and port become proxy.example and 3128 while the origin pair stays the same. The checks are
  // EXPECT because gtest's ASSERT macros need a function that returns void.
  Own<HttpTransaction> Make(int16_t method, bool via_proxy = false) {
    HttpComposeContext context;
    context.servers = servers_.get();
    context.router = &router_;
    auto target = MakeOwn<HttpRequestTarget>(via_proxy ? proxy_ : origin_, via_proxy ? 3128 : 80, origin_, 80);
    EXPECT_EQ(STATUS_OK, target->RequestText().Set("/"));
    auto transaction = MakeOwn<HttpTransaction>(context, method, std::move(target), false);
    EXPECT_TRUE(RecoveryFrame::Run([&] { transaction->Prepare(); }).IsOk());
    return transaction;
  }

  // The link answers the transaction and the loader reads it.
  void Attach(HttpTransaction* transaction) {
    // One object fills both roles: as link it is asked to remove the request, as sink it supplies
    // the bytes. Both pointers have to be gone after the transaction leaves, which is why tests
    // check Link() and Sink() separately.
    transaction->SetLink(&link_);
    transaction->SetSink(&link_);
    loader_.SetSink(transaction);
  }

  void Hear(HttpTransaction* transaction) {
    ASSERT_EQ(STATUS_OK, transaction->AttachListener(&ear_, nullptr));
  }

  // Builds the message a listener should receive. Its first parameter is the transaction's own id,
  // not the id of the link whose message set it off.
  Heard From(const HttpTransaction* transaction, MessageId id, MessageParam second = 0) const {
    return {id, static_cast<MessageParam>(transaction->Id()), second};
  }

  // Reads until the source is used up. The slice must not exceed the 4096-byte buffer, since
  // nothing here checks it.
  std::string ReadAll(HttpTransaction* transaction, uint32_t slice) {
    std::string out;
    uint8_t buffer[4096];
    for (int round = 0; round < 100000; ++round) {
      const uint32_t read = transaction->ReadRaw(buffer, slice);
      // A read of 0 alone is not the end: a decoder may take in input without yet giving output.
      // The loop stops when the link has nothing left either.
      if (read == 0 && link_.body.empty()) break;
      out.append(reinterpret_cast<char*>(buffer), read);
    }
    return out;
  }

  // Declared ahead of the members that use it, so it is destroyed after them.
  MessageRouter router_;
  std::unique_ptr<HttpServerEntryList> servers_;
  UrlHostTable hosts_;
  UrlHost* origin_ = nullptr;
  UrlHost* proxy_ = nullptr;
  ScriptLink link_;
  LoaderNode loader_;
  Ear ear_;
};

TEST_F(HttpTransactionNodeTest, ListenersAreSubscribedButAConnectTellsOnlyTheSecond) {
  struct Case {
    int16_t method;
    bool second_given;
    bool first_hears, second_hears;
  };
  // A GET subscribes whichever listeners it is given; a CONNECT leaves the first one out even
  // though it was passed.
  const Case cases[] = {
      {HTTP_METHOD_GET, false, true, false},
      {HTTP_METHOD_GET, true, true, true},
      {HTTP_METHOD_CONNECT, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    auto transaction = Make(c.method);
    Ear first;
    LoaderNode second;
    ASSERT_EQ(STATUS_OK, transaction->AttachListener(&first, c.second_given ? &second : nullptr));
    const auto id = static_cast<MessageParam>(transaction->Id());
    for (MessageId message : {MSG_NODE_DATA_READY, MSG_NODE_FAILED, MSG_NODE_FINISHED}) {
      EXPECT_EQ(c.first_hears, router_.IsSubscribed(&first, message, id));
      EXPECT_EQ(c.second_hears, router_.IsSubscribed(&second, message, id));
    }
    // Both listeners die at the end of this round while the router lives on, so their
    // subscriptions must go first.
    router_.UnsubscribeListener(&first);
    router_.UnsubscribeListener(&second);
  }
}

TEST_F(HttpTransactionNodeTest, LinkMessagesReachTheLoaderAndTheListeners) {
  auto transaction = Make(HTTP_METHOD_GET);
  Hear(transaction.get());
  Attach(transaction.get());
  const auto link_id = static_cast<MessageParam>(link_.Id());

  // Data ready goes up to the loader, not to the listeners.
  transaction->HandleMessage(MSG_NODE_DATA_READY, link_id, 0);
  // Checked before RunDue: the loader is called directly, not through a posted message. RunDue
  // then shows that nothing was posted to the listener as well.
  EXPECT_EQ(1, loader_.data_ready);
  RunDue();
  EXPECT_TRUE(ear_.heard.empty());

  // Failure: the link is left (not disposed of) and the code passed on.
  transaction->HandleMessage(MSG_NODE_FAILED, link_id, 32864);
  RunDue();
  EXPECT_EQ(nullptr, transaction->Link());
  EXPECT_EQ(nullptr, transaction->Sink());
  // Comparing the whole vector proves that the failure was posted once, with the code unchanged as
  // second parameter.
  EXPECT_EQ(std::vector<Heard>{From(transaction.get(), MSG_NODE_FAILED, 32864)}, ear_.heard);

  // Without a loader the transaction posts data ready for its listeners.
  (void)loader_.DetachSink();
  transaction->HandleMessage(MSG_NODE_DATA_READY, link_id, 0);
  RunDue();
  ASSERT_EQ(2u, ear_.heard.size());
  EXPECT_EQ(From(transaction.get(), MSG_NODE_DATA_READY), ear_.heard[1]);
}

TEST_F(HttpTransactionNodeTest, FinishingReleasesTheTunnelAndStopsListening) {
  auto tunnel = Make(HTTP_METHOD_CONNECT);
  auto transaction = Make(HTTP_METHOD_GET);
  Hear(transaction.get());
  Attach(transaction.get());
  const auto link_id = static_cast<MessageParam>(link_.Id());
  // Subscribes explicitly so that the last check means something: a subscription that is known to
  // exist must be gone after the finish.
  ASSERT_EQ(STATUS_OK, router_.Subscribe(transaction.get(), MSG_NODE_DATA_READY, link_id));
  transaction->SetTunnel(tunnel.get());
  // The tunnel counts as busy while a transaction holds it; the same call gives 1 once the finish
  // has released it.
  EXPECT_EQ(0, tunnel->IsIdle(0, 0));

  transaction->HandleMessage(MSG_NODE_FINISHED, link_id, 0);
  RunDue();
  EXPECT_EQ(std::vector<Heard>{From(transaction.get(), MSG_NODE_FINISHED)}, ear_.heard);
  EXPECT_EQ(nullptr, transaction->Tunnel());
  EXPECT_EQ(1, tunnel->IsIdle(0, 0));
  EXPECT_EQ(nullptr, transaction->Link());
  EXPECT_FALSE(router_.IsSubscribed(transaction.get(), MSG_NODE_DATA_READY, link_id));
  (void)loader_.DetachSink();
}

TEST_F(HttpTransactionNodeTest, ProgressThroughAProxyNamesBothHosts) {
  struct Case {
    int kind;
    bool via_proxy;
    const char* seen;
  };
  // Kinds 8, 26 and 4 have their text replaced by origin and proxy names when a proxy is used.
  // Kinds 22 and 5 keep "given" even through a proxy, and so does kind 8 without one.
  const Case cases[] = {
      {8, true, "8 a.example (proxy.example)"},  {26, true, "26 a.example (proxy.example)"},
      {4, true, "4 a.example (proxy.example)"},  {22, true, "22 given"},
      {8, false, "8 given"},                      {5, true, "5 given"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    auto transaction = Make(HTTP_METHOD_GET, c.via_proxy);
    Attach(transaction.get());
    loader_.progress.clear();
    transaction->ReportProgress(c.kind, 0, "given", nullptr);
    EXPECT_EQ(std::vector<std::string>{c.seen}, loader_.progress);
    (void)loader_.DetachSink();
    // The link is shared by all rounds, so this transaction leaves it before the next one is
    // attached.
    transaction->LeaveLink();
  }
}

TEST_F(HttpTransactionNodeTest, OnlyATunnelPassesSendReadyUp) {
  struct CountingLoader final : NetLayer {
    CountingLoader() noexcept : NetLayer(nullptr, nullptr, nullptr) {}
    ~CountingLoader() override { (void)DetachSink(); }
    void HandleMessage(MessageId, MessageParam, MessageParam) override {}
    void OnSendReady() override { ++ready; }
    int ready = 0;
  };
  for (int16_t method : {HTTP_METHOD_GET, HTTP_METHOD_POST, HTTP_METHOD_CONNECT}) {
    auto transaction = Make(method);
    // Declared after the transaction, so it is destroyed first and its destructor detaches from a
    // sink that still exists.
    CountingLoader above;
    above.SetSink(transaction.get());
    transaction->OnSendReady();
    EXPECT_EQ(method == HTTP_METHOD_CONNECT ? 1 : 0, above.ready) << method;
  }
}

TEST_F(HttpTransactionNodeTest, TransferDecodingGivesTheBodyInAnySliceSize) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + "\n";
  const std::string gzip = GzipText(text);
  // The text is 28890 bytes, which none of these sizes divides evenly: 7-byte reads give 4127 full
  // slices and one last byte, far below ReadAll's limit on rounds. Each size gets a new
  // transaction, and with it a fresh decoder.
  for (uint32_t slice : {7u, 1460u, 4096u}) {
    SCOPED_TRACE(slice);
    auto transaction = Make(HTTP_METHOD_GET);
    Attach(transaction.get());
    bool usable = false;
    ASSERT_EQ(STATUS_OK, AddTransferCodingDecoder(transaction->TransferDecoders(), DEFLATE_KIND_GZIP, &usable));
    ASSERT_TRUE(usable);
    link_.body = gzip;
    EXPECT_EQ(text, ReadAll(transaction.get(), slice));
    (void)loader_.DetachSink();
  }
}

TEST_F(HttpTransactionNodeTest, DecodedBodyTellsItsListenersWhenToReadOn) {
  const std::string text(20000, 'z');
  auto transaction = Make(HTTP_METHOD_GET);
  Hear(transaction.get());
  Attach(transaction.get());
  bool usable = false;
  ASSERT_EQ(STATUS_OK, AddTransferCodingDecoder(transaction->TransferDecoders(), DEFLATE_KIND_GZIP, &usable));
  (void)loader_.DetachSink();
  // With no loader above, data ready is posted to the listener, where the test can see it.
  link_.body = GzipText(text);
  uint8_t buffer[64];

  // Output left in the decoder: read on at once.
  ASSERT_EQ(64u, transaction->ReadRaw(buffer, sizeof buffer));
  RunDue();
  EXPECT_EQ(std::vector<Heard>{From(transaction.get(), MSG_NODE_DATA_READY)}, ear_.heard);

  // The link has finished; the decoder still holds output, so the end is
  // told only once it is read.
  ear_.heard.clear();
  transaction->HandleMessage(MSG_NODE_FINISHED, static_cast<MessageParam>(link_.Id()), 0);
  RunDue();
  EXPECT_EQ(std::vector<Heard>{From(transaction.get(), MSG_NODE_DATA_READY)}, ear_.heard);
  ear_.heard.clear();
  // Starts at 64 for the read already made above. The 20000 bytes take 313 reads of 64 in all, the
  // last giving 32, so 1000 rounds are ample.
  size_t total = 64;
  for (int round = 0; round < 1000; ++round) {
    total += transaction->ReadRaw(buffer, sizeof buffer);
    RunDue();
    if (!ear_.heard.empty() && ear_.heard.back().id == MSG_NODE_FINISHED) break;
    // Until the end every read asks for the next one.
    ASSERT_EQ(From(transaction.get(), MSG_NODE_DATA_READY), ear_.heard.back());
  }
  ASSERT_FALSE(ear_.heard.empty());
  EXPECT_EQ(From(transaction.get(), MSG_NODE_FINISHED), ear_.heard.back());
  EXPECT_EQ(text.size(), total);
}

TEST_F(HttpTransactionNodeTest, FinishedDecoderOnALinkRetriesAfterAPause) {
  const std::string text = "short body";
  auto transaction = Make(HTTP_METHOD_GET);
  Hear(transaction.get());
  Attach(transaction.get());
  (void)loader_.DetachSink();
  bool usable = false;
  // A zlib stream knows its own end; a gzip one may be followed by another
  // member until the link ends.
  ASSERT_EQ(STATUS_OK, AddTransferCodingDecoder(transaction->TransferDecoders(), DEFLATE_KIND_DEFLATE, &usable));
  link_.body = GzipText(text, 15);
  uint8_t buffer[256];
  // The 10 bytes of text fit the buffer, so a single read returns the whole body and brings the
  // decoder to its end.
  ASSERT_EQ(text.size(), transaction->ReadRaw(buffer, sizeof buffer));
  ASSERT_TRUE(static_cast<Data_Decoder*>(transaction->TransferDecoders()->First())->IsFinished());
  RunDue();
  // Nothing is due yet, since the next data ready is posted with a delay; moving the clock on by
  // DECODED_RETRY_MS releases it.
  EXPECT_TRUE(ear_.heard.empty());
  clock_.Advance(HttpTransaction::DECODED_RETRY_MS);
  RunDue();
  EXPECT_EQ(std::vector<Heard>{From(transaction.get(), MSG_NODE_DATA_READY)}, ear_.heard);
}

TEST_F(HttpTransactionNodeTest, UndecodableBodyFailsAndLeavesTheLink) {
  auto transaction = Make(HTTP_METHOD_GET);
  Hear(transaction.get());
  Attach(transaction.get());
  bool usable = false;
  ASSERT_EQ(STATUS_OK, AddTransferCodingDecoder(transaction->TransferDecoders(), DEFLATE_KIND_GZIP, &usable));
  std::string broken = GzipText(std::string(5000, 'q'));
  // The first 20 bytes stay intact, covering gzip's fixed 10-byte header, so the stream is still
  // recognised and decoding breaks further in. XOR with a nonzero value changes every byte it
  // touches.
  for (size_t i = 20; i < broken.size(); i += 3) broken[i] = static_cast<char>(broken[i] ^ 0x5A);
  link_.body = broken;
  uint8_t buffer[512];
  uint32_t read = 0;
  for (int round = 0; round < 50 && ear_.heard.empty(); ++round) {
    read = transaction->ReadRaw(buffer, sizeof buffer);
    RunDue();
  }
  // Holds the result of the last round, so the read that ran into the failure must have returned
  // no bytes.
  EXPECT_EQ(0u, read);
  ASSERT_FALSE(ear_.heard.empty());
  EXPECT_EQ(From(transaction.get(), MSG_NODE_FAILED, HTTP_ERROR_UNDECODABLE), ear_.heard.back());
  // The entry forgot it: the link took it off and lost its sink role.
  EXPECT_EQ(1, link_.removed);
  EXPECT_EQ(nullptr, transaction->Link());
  EXPECT_EQ(nullptr, transaction->Sink());
  (void)loader_.DetachSink();
}

TEST_F(HttpTransactionNodeTest, StopLeavesTheLinkAndTheQueue) {
  auto transaction = Make(HTTP_METHOD_GET);
  HttpServerEntry* entry = transaction->ServerEntry();
  ASSERT_NE(nullptr, entry);
  // Puts the transaction in its entry's queue as well as on the link, so that Stop has two places
  // to clear.
  ASSERT_EQ(STATUS_OK, entry->AddWaitingRequest(transaction.get()));
  Attach(transaction.get());
  transaction->Stop();
  EXPECT_EQ(1, link_.removed);
  EXPECT_TRUE(entry->WaitingRequests()->IsEmpty());
  EXPECT_FALSE(router_.IsSubscribed(entry, MSG_NODE_FINISHED, static_cast<MessageParam>(transaction->Id())));
  EXPECT_EQ(nullptr, transaction->Sink());
  // The link is still whole: it belongs to its entry.
  EXPECT_EQ(nullptr, link_.Parent());
  (void)loader_.DetachSink();
}

TEST_F(HttpTransactionNodeTest, DeletingAWaitingTransactionLeavesNoTraceInItsEntry) {
  // Entry and id are copied out of the inner scope because the checks run after the transaction is
  // gone.
  HttpServerEntry* entry = nullptr;
  uint32_t id = 0;
  {
    auto transaction = Make(HTTP_METHOD_GET);
    entry = transaction->ServerEntry();
    id = transaction->Id();
    ASSERT_EQ(STATUS_OK, entry->AddWaitingRequest(transaction.get()));
    Attach(transaction.get());
    (void)loader_.DetachSink();
  }
  // Stop was not called here, so the removal comes from destroying the transaction.
  EXPECT_EQ(1, link_.removed);
  EXPECT_TRUE(entry->WaitingRequests()->IsEmpty());
  EXPECT_FALSE(router_.IsSubscribed(entry, MSG_NODE_DATA_READY, static_cast<MessageParam>(id)));
}

}  // namespace
