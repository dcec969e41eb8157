// A multipart/form-data body with a non-ASCII file name, read through rooms
// of random sizes and sent over a NetConnection to a python3 server, which
// reads the request with Python's email package and answers what it read.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "core/base/strings/text_converter.h"
#include "core/encodings/charsets/utf8_converters.h"
#include "core/net/mime_boundary.h"
#include "core/net/net_connection.h"
#include "core/net/post_part.h"
#include "core/net/tests/net_port_fixture.h"
#include "core/url/headers/name_value_list.h"
#include "core/url/model/url_host.h"

namespace {

using namespace network_testing;

// Reads one request, gives its header lines and body to the email package,
// and answers one line per part.
constexpr const char* FORM_READER_PEER = R"(
import email, email.policy
def read_form(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        data += conn.recv(65536)
    head, _, body = data.partition(b"\r\n\r\n")
    lines = head.split(b"\r\n")[1:]
    length = int([l.split(b":", 1)[1] for l in lines if l.lower().startswith(b"content-length:")][0])
    while len(body) < length:
        body += conn.recv(65536)
    m = email.message_from_bytes(b"\r\n".join(lines) + b"\r\n\r\n" + body, policy=email.policy.default)
    out = ""
    for p in m.walk():
        if p.is_multipart():
            continue
        out += "%s %s %s %s\n" % (p.get_content_type(), p.get_param("name", header="content-disposition"),
                                  p.get_filename(), p.get_payload(decode=True).hex())
    conn.sendall(b"HTTP/1.0 200 OK\r\n\r\n" + out.encode("utf-8"))
    conn.close()
serve_tcp(read_form)
)";

// Offers one conversion, UTF-8 encoding, its name matched without regard to case. Decoders and
// other charsets are refused with STATUS_OUT_OF_RANGE, and out is null on each refusal, so a
// caller finds no stale pointer there.
class Utf8Charsets : public CharsetConverterFactory {
 public:
  Status CreateDecoder(const char*, CharsetDecoder** out) override {
    *out = nullptr;
    return STATUS_OUT_OF_RANGE;
  }
  Status CreateEncoder(const char* charset, CharsetEncoder** out) override {
    *out = nullptr;
    if (NameCompareNoCase(charset, "utf-8") != 0) return STATUS_OUT_OF_RANGE;
    *out = MakeOwn<Utf8Encoder>().release();
    // The encoder passes to the caller as a raw pointer; a failed allocation shows as null and is
    // reported as such.
    return *out ? STATUS_OK : STATUS_NO_MEMORY;
  }
};

// Sends the request line and the body's chunks as the connection asks for
// more, and keeps what comes back.
class FormSender : public NetLayer {
 public:
  // The body is held as a plain pointer and is not freed here, so it must outlive the sender.
  FormSender(NetConnection* sink, PostPart* body, std::string head)
      : NetLayer(nullptr, nullptr, sink), body_(body), head_(std::move(head)) {}

  void HandleMessage(MessageId, MessageParam, MessageParam) override {}
  // Sends at most one chunk a call: the whole head first, then one read of the body each time
  // until Read sets done_. Swapping empties head_, which is what moves the next call on to the
  // body.
  void OnSendReady() override {
    std::string chunk;
    if (!head_.empty()) {
      chunk.swap(head_);
    } else if (!done_) {
      // Rooms of 1 to 600 bytes, now and then a large one.
      size_t room = 1 + random_() % 600 + (random_() % 8 == 0 ? random_() % 9000 : 0);
      // Read lowers room to what is left over, so the bytes written are counted from the returned
      // end pointer instead.
      chunk.resize(room);
      char* end = body_->Read(chunk.data(), &room, &done_);
      chunk.resize(static_cast<size_t>(end - chunk.data()));
      ++chunks;
    }
    // Reached with nothing to send once the body is done, or when Read could write nothing into a
    // small room.
    if (chunk.empty()) return;
    Own<uint8_t[]> buffer = MakeOwnArray<uint8_t>(chunk.size());
    ASSERT_TRUE(buffer);
    std::memcpy(buffer.get(), chunk.data(), chunk.size());
    SendBytes(std::move(buffer), static_cast<uint32_t>(chunk.size()));
  }
  // Drains the layer until a read gives 0 bytes. The answer is kept raw, status line included.
  void OnDataReady(MessageParam) override {
    uint8_t buffer[4096];
    while (uint32_t got = ReadBytes(buffer, sizeof(buffer))) received.append(reinterpret_cast<char*>(buffer), got);
  }

  std::string received;
  int chunks = 0;

 private:
  PostPart* body_;
  std::string head_;
  bool done_ = false;
  // A fixed seed, so that a failing run can be repeated.
  std::mt19937 random_{15};
};

class PostFormConnectionTest : public NetPortFixture {
 protected:
  void SetUp() override {
    NetPortFixture::SetUp();
    // An ASSERT in the base SetUp returns from that function alone, so the failure has to be asked
    // for here.
    if (HasFatalFailure()) return;
    SetCharsetConverterFactory(&charsets_);
    SeedMimeBoundaryRandom(5);
  }
  // Undoes the globals first, then runs the housekeeping while the network window and core still
  // exist. The socket count is checked once the network is closed and before the core goes.
  void TearDown() override {
    SeedMimeBoundaryRandom(0);
    SetCharsetConverterFactory(nullptr);
    if (UrlModuleState* state = UrlModuleState::Current()) state->RunNetHousekeeping();
    CloseNetwork();
    EXPECT_EQ(WinPortSocket::LiveCount(), 0);
    NetPortFixture::TearDown();
  }

  Utf8Charsets charsets_;
};

TEST_F(PostFormConnectionTest, PythonsEmailPackageReadsTheFormThatCrossedTheConnection) {
  TestPeer peer;
  ASSERT_TRUE(StartPeer(&peer, FORM_READER_PEER)) << peer.Error();

  // Declared before the sender, which keeps a pointer to it, and so destroyed after it.
  PostMultipart form;
  ASSERT_EQ(form.SetMultipartType("multipart/form-data", nullptr), STATUS_OK);
  Own<PostStringPart> note = MakeOwn<PostStringPart>();
  ASSERT_EQ(note->SetText("caf\xc3\xa9 = 1\r\n", "text/plain", "utf-8", POST_ENCODING_NONE, nullptr), STATUS_OK);
  ASSERT_EQ(note->SetContentDisposition("form-data"), STATUS_OK);
  ASSERT_EQ(note->SetContentDispositionParameter("name", "note", true), STATUS_OK);
  ASSERT_EQ(form.AddPart(std::move(note)), STATUS_OK);
  // A file part of 40,000 bytes, so the body crosses in many chunks.
  std::string bytes(40000, '\0');
  // As 31 is odd, every run of 256 bytes holds each byte value once, among them NUL, CR and LF.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 % 256);
  Own<PostStringPart> file = MakeOwn<PostStringPart>();
  ASSERT_EQ(file->SetText(bytes, "application/x-thing", {}, POST_ENCODING_NONE, nullptr), STATUS_OK);
  ASSERT_EQ(file->SetContentDisposition("form-data"), STATUS_OK);
  ASSERT_EQ(file->SetContentDispositionParameter("name", "upload", true), STATUS_OK);
  ASSERT_EQ(file->SetContentDispositionParameter("filename", "\xc3\xa9t\xc3\xa9.bin", true), STATUS_OK);
  ASSERT_EQ(form.AddPart(std::move(file)), STATUS_OK);
  size_t result = 0;
  ASSERT_EQ(form.PrepareMessage(POST_MODE_HTTP, &result), STATUS_OK);
  // The lengths are read after PrepareMessage has built the header block. That block, with its
  // blank line, counts in the total but not in Content-Length. The head below therefore ends with
  // a single CR LF and leaves the blank line to the form.
  const uint64_t body_length = form.GetTotalLength() - form.GetHeaderLength();
  // The form's own header lines follow the request's.
  const std::string head =
      "POST /form HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body_length) + "\r\n";

  Own<NetConnection> connection = NetConnection::Create(
      g_core.MainRouter(), urls_.Facade()->GetHostNarrow("127.0.0.1", true), static_cast<uint16_t>(peer.Port()), 0);
  ASSERT_NE(connection, nullptr);
  FormSender sender(connection.release(), &form, head);
  EXPECT_EQ(sender.Load(), 1);
  ASSERT_TRUE(PumpUntil([&] { return sender.received.find("upload") != std::string::npos; })) << sender.received;

  std::string expected_file;
  static const char HEX[] = "0123456789abcdef";
  // High half first, as Python's hex() writes it: the second byte is 31, or 0x1f, and adds "1f".
  for (unsigned char c : bytes) expected_file += {HEX[c >> 4], HEX[c & 15]};
  EXPECT_EQ(sender.received, "HTTP/1.0 200 OK\r\n\r\n"
                             "text/plain note None 636166c3a9203d20310d0a\n"
                             "application/x-thing upload \u00e9t\u00e9.bin " +
                                 expected_file + "\n");
  // Rooms can reach 9,599 bytes, so five reads could carry the file; more than 20 shows that the
  // body really crossed in small pieces.
  EXPECT_GT(sender.chunks, 20);
}

}  // namespace
