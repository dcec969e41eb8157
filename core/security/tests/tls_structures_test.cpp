/*
 * Builds TLS message structures, writes them to bytes, reads them back and compares both
 * directions with wire forms spelled out by hand. Written, ReadWhole, Cat and Framed are the
 * shared tools: the first two run one element through a memory sink or source, the others assemble
 * the expected bytes. SplitSource plays a connection whose data comes in pieces, and FakeContext
 * stands for the session that status messages read from and store into. Refused input is checked
 * twice, by the status of the read and by the alert level and description the structure keeps
 * afterwards. The last test repeats reading and selecting while allocations fail.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/tests/records_test_support.h"
#include "core/security/tls/tls_messages.h"
#include "core/security/tls/tls_struct.h"
#include "core/security/tls/tls_vector.h"

namespace {

// Hands out the bytes that have arrived so far.
class SplitSource : public RecordSource {
 public:
  // Keeps only a reference, so the bytes must outlive the source; a temporary passed here would
  // dangle.
  explicit SplitSource(const Bytes& data) : data_(data) {}
  size_t Read(uint8_t* out, size_t n) override {
    // Relies on arrived_ never falling below position_. ArriveUpTo must therefore be called with
    // growing ends, or this unsigned subtraction wraps to a huge count.
    size_t left = arrived_ - position_;
    if (n > left) n = left;
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (n) std::memcpy(out, data_.data() + position_, n);
    position_ += n;
    return n;
  }
  // Stays true while bytes are held back, even when all that arrived has been read. A reader can
  // so tell a pause, where a read of 0 means try later, from the real end.
  bool MoreToCome() const override { return arrived_ < data_.size(); }
  void ArriveUpTo(size_t end) { arrived_ = end < data_.size() ? end : data_.size(); }

 private:
  const Bytes& data_;
  size_t arrived_ = 0;
  size_t position_ = 0;
};

// Uses EXPECT because ASSERT needs a void function. After a failed write the caller still gets
// whatever reached the sink, so its comparison fails as well.
Bytes Written(const RecordElement& element) {
  VectorSink sink;
  EXPECT_EQ(element.WriteTo(sink, RecordElement::WRITE_WHOLE), STATUS_OK);
  return sink.data;
}

// Reports the status only. Whether bytes were left unread is not checked here; HandshakeMessage is
// the one tested for that below.
Status ReadWhole(RecordElement& element, const Bytes& bytes) {
  MemoryRecordSource source(bytes.data(), bytes.size());
  return element.ReadFrom(source);
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(TlsStructTest, AnAlertIsWrittenAsTwoBytes) {
  // Only the low byte of the description reaches the wire: 554 is 0x22A, so 0x2A is written. The
  // pair (7, 113) is not kept at all but replaced by 511 and 80.
  ErrorInfo alert(2, 554);
  EXPECT_EQ(Written(alert), (Bytes{0x02, 0x2A}));
  ErrorInfo replaced(7, 113);
  EXPECT_EQ(replaced.Level(), 511u);
  EXPECT_EQ(replaced.Description(), 80u);

  struct Case {
    Bytes wire;
    bool valid;
  } cases[] = {{{1, 0}, true}, {{2, 20}, true}, {{0, 100}, true},
               {{3, 40}, false}, {{2, 113}, false}, {{2, 0xFF}, false}};
  // Reading accepts any two bytes and HasNoError judges them later. Level 3 fails by its level,
  // 113 and 0xFF by their description, and each of them is reported as 80, internal_error.
  for (const Case& c : cases) {
    ErrorInfo read;
    ASSERT_EQ(ReadWhole(read, c.wire), STATUS_OK);
    ErrorFields info;
    EXPECT_EQ(read.HasNoError(&info), c.valid) << int(c.wire[0]) << "/" << int(c.wire[1]);
    if (!c.valid) {
      EXPECT_EQ(info.Description(), 80u);
    }
  }
}

TEST(TlsStructTest, VersionsCompareMajorFirst) {
  struct Case {
    uint8_t major, minor;
    int expected;
  } cases[] = {{3, 2, -1}, {2, 9, 1}, {3, 1, 0}, {3, 0, 1}, {4, 0, -1}};
  ProtocolVersion version;  // 3.1
  // The result is the sign of this version against the arguments. For 2.9 it is 1, since major 3
  // beats 2 and the minors 1 and 9 are not looked at.
  for (const Case& c : cases) EXPECT_EQ(version.Compare(c.major, c.minor), c.expected);
  EXPECT_EQ(Written(version), (Bytes{3, 1}));
  CipherSuiteId suite;
  EXPECT_EQ(suite.Id(), 0);
  ASSERT_EQ(ReadWhole(suite, {0x00, 0x2F}), STATUS_OK);
  EXPECT_EQ(suite.Id(), 0x2F);
}

TEST(TlsStructTest, StoreBigEndianPadsBeyondThirtyTwoBits) {
  uint8_t buffer[6];
  // Returns the position after the last byte written, so calls can be chained. Six bytes are two
  // more than a 32-bit value fills, and those two lead as zeros.
  EXPECT_EQ(StoreBigEndian(buffer, 0x01020304, 6), buffer + 6);
  EXPECT_EQ(Bytes(buffer, buffer + 6), (Bytes{0, 0, 1, 2, 3, 4}));
  // Too narrow a width drops the high bytes silently: 0xA1B2C3 in two bytes loses 0xA1.
  StoreBigEndian(buffer, 0xA1B2C3, 2);
  EXPECT_EQ(Bytes(buffer, buffer + 2), (Bytes{0xB2, 0xC3}));
}

// Suite lists built from ids.
void Fill(CipherSuiteList& list, std::initializer_list<uint16_t> ids) {
  // A failed ASSERT leaves Fill only, not the test that called it. The count is set first because
  // the loop writes into elements that must already exist.
  ASSERT_EQ(list.Vector().SetCount(ids.size()), STATUS_OK);
  size_t i = 0;
  for (uint16_t id : ids) list.Vector().At(i++)->SetId(id);
}

std::vector<uint16_t> Ids(const CipherSuiteList& list) {
  std::vector<uint16_t> ids;
  for (size_t i = 0; i < list.Vector().Count(); ++i) ids.push_back(list.Vector().At(i)->Id());
  return ids;
}

TEST(TlsVectorTest, SelectCommonKeepsThePreferredOrder) {
  enum : uint16_t { A = 0x0A, B = 0x0B, C = 0x0C };
  struct Case {
    std::initializer_list<uint16_t> preferred, offered;
    bool reverse;
    std::vector<uint16_t> expected;
  } cases[] = {
      {{A, B, C}, {C, A}, false, {A, C}},
      {{A, B, C}, {C, A}, true, {C, A}},
      {{A, B, C}, {A, A}, false, {A, A}},
      {{A, B, C}, {}, false, {}},
      {{}, {A}, false, {}},
      {{A, B, C}, {0x0D}, false, {}},
      // More matches than preferred elements: the first ones are kept.
      {{A}, {A, A, A}, false, {A}},
      {{A, B}, {B, A, A, B}, false, {A, A}},
  };
  for (const Case& c : cases) {
    CipherSuiteList preferred, offered, result;
    Fill(preferred, c.preferred);
    Fill(offered, c.offered);
    // Starts with five unrelated ids, more than any case selects, so the call has to shrink the
    // result and a stale element would show.
    Fill(result, {0x99, 0x98, 0x97, 0x96, 0x95});
    // Each preferred id is matched against the whole offered list, and repeats count. With {A, B}
    // against {B, A, A, B}, A matches twice and fills both places, so B is left out. The result
    // never grows past the preferred count.
    ASSERT_EQ(result.Vector().SelectCommon(preferred.Vector(), offered.Vector(), c.reverse), STATUS_OK);
    EXPECT_EQ(Ids(result), c.expected);
  }
  // The result may be one of the inputs.
  CipherSuiteList own, offered;
  Fill(own, {A, B, C});
  Fill(offered, {C, B});
  // The result is also the preferred input here, so storing matches must not disturb ids still to
  // be compared. B comes before C as in own, although the peer lists C first.
  ASSERT_EQ(own.Vector().SelectCommon(own.Vector(), offered.Vector(), false), STATUS_OK);
  EXPECT_EQ(Ids(own), (std::vector<uint16_t>{B, C}));
}

TEST(TlsVectorTest, IndexingCopyingAndTheSpareElement) {
  CipherSuiteList list, small;
  Fill(list, {0x35, 0x2F, 0x0A});
  Fill(small, {1, 2});
  // Both outputs start with values the calls must overwrite. A missing id sets index to 0, which
  // is also a valid position, so callers have to look at found.
  size_t index = 9;
  bool found = false;
  ASSERT_EQ(list.Vector().IndexOf(CipherSuiteId(0x0A), &index, &found), STATUS_OK);
  EXPECT_TRUE(found);
  EXPECT_EQ(index, 2u);
  ASSERT_EQ(list.Vector().IndexOf(CipherSuiteId(0x05), &index, &found), STATUS_OK);
  EXPECT_FALSE(found);
  EXPECT_EQ(index, 0u);

  // Asks for three elements from the start of list, to be put at position 1 of a two-element
  // vector. Only 0x35 fits; the rest is dropped and the status is still OK.
  ASSERT_EQ(small.Vector().CopyRange(1, list.Vector(), 0, 3), STATUS_OK);
  EXPECT_EQ(Ids(small), (std::vector<uint16_t>{1, 0x35}));  // not grown
  // A start equal to the count leaves no room, which is a copy of nothing and no error.
  ASSERT_EQ(small.Vector().CopyRange(2, list.Vector(), 0, 3), STATUS_OK);
  EXPECT_EQ(Ids(small), (std::vector<uint16_t>{1, 0x35}));

  // Any index past the end yields the same spare element, never null, so a null test does not
  // detect a bad index. Compare with Count instead.
  RecordElement* spare = small.Vector().ElementAt(5);
  ASSERT_NE(spare, nullptr);
  EXPECT_EQ(spare, small.Vector().ElementAt(2));
  // Unlike CopyRange, this takes over the size of the source: two elements become three.
  ASSERT_EQ(small.Vector().CopyFrom(list.Vector()), STATUS_OK);
  EXPECT_EQ(Ids(small), Ids(list));

  OpaqueList names;
  ByteArrayRecord one(2);
  one.SetCString("CN=x");
  ASSERT_EQ(names.Vector().SetSingleBytes(one), STATUS_OK);
  // The outer length 6 covers the inner two-byte length and the four letters. The ByteList below
  // has a one-byte length and elements without any.
  EXPECT_EQ(Written(names), (Bytes{0, 6, 0, 4, 'C', 'N', '=', 'x'}));
  ByteList types;
  ASSERT_EQ(types.Vector().SetSingleValue(ByteField(64)), STATUS_OK);
  EXPECT_EQ(Written(types), (Bytes{1, 64}));
}

TEST(TlsVectorTest, AVectorEndingInsideAnElementDoesNotComplete) {
  struct Case {
    Bytes wire;
    Status status;
    size_t count;
  } cases[] = {
      {{0, 4, 0, 1, 0, 2}, STATUS_OK, 2},
      {{0, 0}, STATUS_OK, 0},
      {{0, 3, 0, 1, 0}, STATUS_BAD_FORMAT, 1},  // length cuts the second suite
      {{0, 4, 0, 1}, STATUS_BAD_FORMAT, 0},     // length beyond the data
  };
  for (const Case& c : cases) {
    CipherSuiteList list;
    EXPECT_EQ(ReadWhole(list, c.wire), c.status);
    // The count tells how far a failed read got. A length of 3 holds one whole suite and half of
    // another, so one is kept; a length of 4 with two bytes present keeps none.
    EXPECT_EQ(list.Vector().Count(), c.count);
    ErrorFields info;
    EXPECT_EQ(list.Validate(&info), c.status == STATUS_OK);
    if (c.status != STATUS_OK) {
      EXPECT_EQ(info.Description(), 80u);
    }
  }
}

const std::string HOST = "examplehost";  // 11 letters

// The connection's side as message handling sees it.
class FakeContext : public TlsMessageContext {
 public:
  ByteArrayRecord& SessionOcspResponse() override { return response; }
  ByteArrayRecord& SessionOcspRequest() override { return request; }
  void SetSessionAskedForStatus() override { asked = true; }
  Status MakeOcspRequestExtensions(ByteArrayRecord& out) override {
    // Fails before out is touched, so the caller gets a status and no partial extensions.
    if (fail) return STATUS_NO_MEMORY;
    out.SetTrapped(extensions.data(), extensions.size());
    return STATUS_OK;
  }
  // An arbitrary step that the Process tests expect to get back unchanged, which shows that the
  // answer came from here.
  int NextKeyExchangeStep() override { return 12; }

  // 16777215 is the largest length that three bytes can hold.
  ByteArrayRecord response{3, 16777215};
  ByteArrayRecord request;
  Bytes extensions{0x30, 0x00};
  bool asked = false;
  bool fail = false;
};

TEST(ClientHelloTest, ServerNameOnlyForHostNames) {
  struct Case {
    std::string host;
    bool named;
  } cases[] = {{HOST, true},        {"10.0.0.1", false}, {"[::1]", false},
               {"", false},         {"1.2.3.4a", true},  {"123", false}};
  for (const Case& c : cases) EXPECT_EQ(ClientHello::NamesServer(c.host), c.named) << c.host;

  ClientHello hello;
  ASSERT_EQ(hello.SetExtensions(HOST, nullptr), STATUS_OK);
  // The lengths nest: 11 letters, plus 3 for name type and length give 14, plus 2 for the list
  // length give 16, plus 4 for extension type and length give 20 (0x14).
  const Bytes name = Cat({{0x00, 0x0E, 0x00, 0x00, 0x0B}, Text(HOST)});
  EXPECT_EQ(Collect(hello.Extensions()), Cat({{0x00, 0x14, 0x00, 0x00, 0x00, 0x10}, name}));

  FakeContext context;
  CertificateStatusRequest request;
  // Has to run before SetExtensions. It fetches the request extensions, leaves them in the session
  // for later and marks the session as having asked for a status.
  request.PrepareOcsp(&context);
  EXPECT_TRUE(context.asked);
  EXPECT_EQ(Collect(context.request), context.extensions);
  // An address brings no server name, so status_request stands alone. Its 7 bytes are type 1, an
  // empty responder list (0, 0), the length 0, 2 and the two extension bytes; type and length make
  // it 11.
  ASSERT_EQ(hello.SetExtensions("10.1.1.1", &request), STATUS_OK);
  EXPECT_EQ(Collect(hello.Extensions()),
            (Bytes{0, 11, 0, 5, 0, 7, 1, 0, 0, 0, 2, 0x30, 0x00}));

  FakeContext failing;
  failing.fail = true;
  CertificateStatusRequest refused;
  // The failure is kept inside the request and comes out again in SetExtensions. The session is
  // not marked as having asked, so no status is expected for a request that never went out.
  refused.PrepareOcsp(&failing);
  EXPECT_FALSE(failing.asked);
  EXPECT_EQ(refused.ToStatus(), STATUS_NO_MEMORY);
  EXPECT_EQ(hello.SetExtensions(HOST, &refused), STATUS_NO_MEMORY);
}

TEST(ClientHelloTest, WithoutExtensionsItEndsAfterTheCompressionMethods) {
  ClientHello hello;
  // The temporary array is gone after this statement, so the 0x11 bytes expected below depend on
  // SetTrapped keeping its own copy.
  hello.Random().SetTrapped(Bytes(32, 0x11).data(), 32);
  Fill(hello.CipherSuites(), {0x2F});
  ASSERT_EQ(hello.CompressionMethods().Vector().SetSingleValue(ByteField(0)), STATUS_OK);
  ASSERT_EQ(hello.SetExtensions("192.168.0.1", nullptr), STATUS_OK);
  // After the random come an empty session id, two bytes of suites and one compression method.
  // Without extensions the message ends there, with no zero length in their place.
  const Bytes expected = Cat({{3, 1}, Bytes(32, 0x11), {0, 0, 2, 0, 0x2F, 1, 0}});
  EXPECT_EQ(Written(hello), expected);

  ASSERT_EQ(hello.SetExtensions("a.b", nullptr), STATUS_OK);
  const Bytes named = Written(hello);
  // The extra 14 bytes are the list length (2), extension type and length (4), the name's list
  // length, type and length (5) and the three letters of a.b.
  EXPECT_EQ(named.size(), expected.size() + 2 + 4 + 5 + 3);
}

// The extensions are appended as given, so a caller includes their own two-byte length; an empty
// array means the field is absent.
Bytes ServerHelloBody(const Bytes& version, const Bytes& extensions) {
  return Cat({version, Bytes(32, 0x22), {1, 0x77, 0x00, 0x35, 0x00}, extensions});
}

TEST(ServerHelloTest, OnlyEmptyServerNameStatusRequestAndRenegotiationInfoAreAccepted) {
  struct Case {
    const char* what;
    Bytes version, extensions;
    bool good, status_follows;
    bool secure_renegotiation = false;
  } cases[] = {
      {"empty renegotiation_info", {3, 1}, {0, 5, 0xFF, 0x01, 0, 1, 0}, true, false, true},
      {"renegotiation_info and status", {3, 1}, {0, 9, 0, 5, 0, 0, 0xFF, 0x01, 0, 1, 0}, true, true, true},
      {"renegotiation_info without its length", {3, 1}, {0, 4, 0xFF, 0x01, 0, 0}, false, false},
      {"renegotiation_info with verify data", {3, 1}, {0, 6, 0xFF, 0x01, 0, 2, 1, 7}, false, false},
      {"two renegotiation_info", {3, 1}, {0, 10, 0xFF, 0x01, 0, 1, 0, 0xFF, 0x01, 0, 1, 0}, false, false},
      {"none", {3, 1}, {}, true, false},
      {"empty list", {3, 1}, {0, 0}, true, false},
      {"server_name", {3, 1}, {0, 4, 0, 0, 0, 0}, true, false},
      {"status_request", {3, 2}, {0, 4, 0, 5, 0, 0}, true, true},
      {"both", {3, 1}, {0, 8, 0, 5, 0, 0, 0, 0, 0, 0}, true, true},
      {"named data", {3, 1}, {0, 5, 0, 0, 0, 1, 7}, false, false},
      {"type 35", {3, 1}, {0, 4, 0, 35, 0, 0}, false, false},
      {"two names", {3, 1}, {0, 8, 0, 0, 0, 0, 0, 0, 0, 0}, false, false},
      {"short list", {3, 1}, {0, 6, 0, 0, 0, 0}, false, false},
      {"trailing byte", {3, 1}, {0, 4, 0, 0, 0, 0, 9}, false, false},
      {"ssl 3.0 ignores them", {3, 0}, {0xFF, 0xFF, 1}, true, false},
  };
  for (const Case& c : cases) {
    ServerHello hello;
    // Reading succeeds even for malformed extensions, which are kept raw until CheckExtensions
    // judges them. That is why every case, good or bad, must pass this line.
    ASSERT_EQ(ReadWhole(hello, ServerHelloBody(c.version, c.extensions)), STATUS_OK) << c.what;
    EXPECT_EQ(hello.CipherSuite().Id(), 0x35);
    // Starts as true so that a check which leaves it unset is noticed; a refused hello must also
    // come out as false.
    bool follows = true;
    EXPECT_EQ(hello.CheckExtensions(&follows), c.good) << c.what;
    EXPECT_EQ(follows, c.status_follows) << c.what;
    EXPECT_EQ(hello.ShowedSecureRenegotiation(), c.secure_renegotiation) << c.what;
    if (!c.good) {
      EXPECT_EQ(hello.Error().Level(), 2u);
      EXPECT_EQ(hello.Error().Description(), 50u);
    }
  }
}

TEST(MessageBodyTest, CertificateStatusAndClientKeyExchangeForms) {
  CertificateStatus empty_ocsp;
  // A fresh status is of the OCSP type with a three-byte length of zero. For another type the
  // layout is unknown, so the bytes after it are kept raw, as the next case shows.
  EXPECT_EQ(Written(empty_ocsp), (Bytes{1, 0, 0, 0}));

  CertificateStatus other;
  ASSERT_EQ(ReadWhole(other, {2, 0xAA, 0xBB}), STATUS_OK);
  EXPECT_EQ(other.StatusType(), 2u);
  EXPECT_EQ(Collect(other.Rest()), (Bytes{0xAA, 0xBB}));
  CertificateStatus ocsp;
  ASSERT_EQ(ReadWhole(ocsp, {1, 0, 0, 2, 0x30, 0}), STATUS_OK);
  EXPECT_EQ(Collect(ocsp.OcspResponse()), (Bytes{0x30, 0}));

  struct Case {
    ProtocolVersion version;
    Bytes wire;
  } cases[] = {{ProtocolVersion(3, 0), {9, 8}}, {ProtocolVersion(3, 1), {0, 2, 9, 8}},
               {ProtocolVersion(3, 2), {0, 2, 9, 8}}};
  for (const Case& c : cases) {
    // The version is fixed at construction because it decides the layout: SSL 3.0 sends the key
    // bytes bare, later versions put a two-byte length before them.
    ClientKeyExchange exchange(c.version);
    exchange.ExchangeKeys().SetTrapped(reinterpret_cast<const uint8_t*>("\x09\x08"), 2);
    EXPECT_EQ(Written(exchange), c.wire) << int(c.version.Minor());
  }
}

TEST(MessageBodyTest, ACertificateStatusGoesToTheSession) {
  struct Case {
    Bytes wire;
    int step;
    Bytes kept;
    uint32_t description;
  } cases[] = {
      {{1, 0, 0, 2, 0x30, 0}, 12, {0x30, 0}, 511},
      {{1, 0, 0, 0}, 12, {}, 511},
      {{2, 0xAA}, TlsStruct::STEP_STOP_ON_ERROR, {}, 80},
  };
  for (const Case& c : cases) {
    FakeContext context;
    CertificateStatus status;
    ASSERT_EQ(ReadWhole(status, c.wire), STATUS_OK);
    // An OCSP response goes into the session and the context names the next step. An empty one is
    // accepted too. Type 2 stores nothing and stops with 80; 511 is the description when no error
    // was set.
    EXPECT_EQ(status.Process(&context), c.step);
    EXPECT_EQ(Collect(context.response), c.kept);
    EXPECT_EQ(status.Error().Description(), c.description);
  }
  CertificateStatus alone;
  // With no context there is nowhere to put the response and no one to ask for the next step, so
  // even a well-formed status stops.
  EXPECT_EQ(alone.Process(nullptr), TlsStruct::STEP_STOP_ON_ERROR);
  EXPECT_EQ(alone.Error().Level(), 511u);
}

// The top byte of the three-byte length is always zero here, so a body must stay below 65536
// bytes. Twelve bytes of type 20 begin with 20, 0, 0, 12.
Bytes Framed(uint8_t type, const Bytes& body) {
  return Cat({{type, 0, uint8_t(body.size() >> 8), uint8_t(body.size())}, body});
}

struct MessageCase {
  const char* what;
  Bytes wire;
  Status status;
  uint32_t level, description;  // 0, 511 when clean
};

// Two kinds of refusal are kept apart. Bytes left over after a complete body, or an empty
// certificate, give a fatal 47, illegal_parameter. Data that ends before a stated length is met
// gives 511 and 80, as with a list of 2 that holds one byte.
std::vector<MessageCase> MessageCases() {
  const Bytes cert = {0, 0, 9, 0, 0, 3, 1, 2, 3, 0, 0, 0};  // one certificate, then an empty one
  return {
      {"hello request", Framed(0, {}), STATUS_OK, 0, 511},
      {"server hello", Framed(2, ServerHelloBody({3, 1}, {0, 4, 0, 5, 0, 0})), STATUS_OK, 0, 511},
      {"certificate", Framed(11, {0, 0, 6, 0, 0, 3, 1, 2, 3}), STATUS_OK, 0, 511},
      {"empty certificate", Framed(11, cert), STATUS_BAD_FORMAT, 2, 47},
      {"certificate request", Framed(13, {1, 1, 0, 4, 0, 2, 0x30, 0}), STATUS_OK, 0, 511},
      {"done", Framed(14, {}), STATUS_OK, 0, 511},
      {"finished", Framed(20, Bytes(12, 0xF0)), STATUS_OK, 0, 511},
      {"status", Framed(22, {1, 0, 0, 1, 0x30}), STATUS_OK, 0, 511},
      {"key exchange kept raw", Framed(12, {0, 1, 5, 0, 1, 2}), STATUS_OK, 0, 511},
      {"leftover after done", Framed(14, {0}), STATUS_BAD_FORMAT, 2, 47},
      {"leftover after status", Framed(22, {1, 0, 0, 0, 7}), STATUS_BAD_FORMAT, 2, 47},
      {"leftover after client hello",
       Framed(1, Cat({{3, 1}, Bytes(32, 1), {0, 0, 2, 0, 0x2F, 1, 0}})), STATUS_OK, 0, 511},
      {"truncated list", Framed(13, {2, 1}), STATUS_BAD_FORMAT, 511, 80},
      {"body beyond data", {2, 0, 0, 40, 3, 1}, STATUS_BAD_FORMAT, 511, 80},
  };
}

TEST(HandshakeMessageTest, BodiesByTypeAndWhatIsLeftOver) {
  for (const MessageCase& c : MessageCases()) {
    HandshakeMessage message;
    EXPECT_EQ(ReadWhole(message, c.wire), c.status) << c.what;
    EXPECT_EQ(message.Error().Level(), c.level) << c.what;
    EXPECT_EQ(message.Error().Description(), c.description) << c.what;
    if (c.status == STATUS_OK) {
      EXPECT_EQ(message.Type(), c.wire[0]);
      EXPECT_EQ(Written(message), c.wire) << c.what;  // writes back byte for byte
    }
  }
}

TEST(HandshakeMessageTest, ASplitMessageResumesAtEverySplit) {
  for (const MessageCase& c : MessageCases()) {
    if (c.status != STATUS_OK) continue;
    // Stops short of the full size, where the first read would already succeed. Split 0 covers a
    // read before anything has arrived.
    for (size_t split = 0; split < c.wire.size(); ++split) {
      // Message and source are new for each split because both hold progress. The second ReadFrom
      // must go to the same pair, or the bytes already consumed would be lost.
      HandshakeMessage message;
      SplitSource source(c.wire);
      source.ArriveUpTo(split);
      EXPECT_EQ(message.ReadFrom(source), STATUS_NEED_DATA) << c.what << " at " << split;
      source.ArriveUpTo(c.wire.size());
      ASSERT_EQ(message.ReadFrom(source), STATUS_OK) << c.what << " at " << split;
      EXPECT_EQ(Written(message), c.wire) << c.what << " at " << split;
    }
    // And byte by byte.
    HandshakeMessage message;
    SplitSource source(c.wire);
    Status status = STATUS_NEED_DATA;
    // A four-byte done message needs three reads that ask for more and a fourth that completes.
    // This also resumes inside the header and inside length fields, many times in one message.
    for (size_t end = 1; end <= c.wire.size() && status == STATUS_NEED_DATA; ++end) {
      source.ArriveUpTo(end);
      status = message.ReadFrom(source);
    }
    EXPECT_EQ(status, STATUS_OK) << c.what;
  }
}

TEST(HandshakeMessageTest, AMessageIsWrittenAroundItsBody) {
  Finished finished;
  finished.VerifyData().SetTrapped(Bytes(12, 0x5C).data(), 12);
  // The message is handed the address of a local body, so finished is declared first and outlives
  // it.
  HandshakeMessage message(HandshakeMessage::FINISHED, &finished);
  EXPECT_EQ(Written(message), Framed(20, Bytes(12, 0x5C)));
}

TEST(ChangeCipherSpecTest, OnlyTheValueOne) {
  ChangeCipherSpec change;
  EXPECT_EQ(Written(change), (Bytes{1}));
  ASSERT_EQ(ReadWhole(change, {1}), STATUS_OK);
  ChangeCipherSpec wrong;
  // The value is judged during the read itself, unlike an alert, whose bad values are read with
  // STATUS_OK and refused later.
  EXPECT_EQ(ReadWhole(wrong, {2}), STATUS_BAD_FORMAT);
  EXPECT_EQ(wrong.Error().Level(), 2u);
  EXPECT_EQ(wrong.Error().Description(), 47u);
}

TEST(TlsStructuresMemoryTest, OutOfMemoryWhileReadingOrSelectingIsRecorded) {
  // Built before the sweep, so that none of its own allocations are among those made to fail.
  const Bytes wire = Framed(2, ServerHelloBody({3, 1}, {0, 4, 0, 5, 0, 0}));
  uint64_t runs = SweepAllocationFailures([&] {
    HandshakeMessage message;
    Status status = ReadWhole(message, wire);
    if (status.IsError()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      // The message must remember the failure as well as return it, for callers that look at it
      // only later.
      EXPECT_EQ(message.ToStatus(), STATUS_NO_MEMORY);
    } else {
      // Compared without allocating through the failing allocator's new.
      ByteArray written;
      // Writing can run out of memory too, which is allowed; the bytes are compared only when it
      // succeeded.
      if (message.WriteTo(written, RecordElement::WRITE_WHOLE).IsOk()) {
        EXPECT_EQ(written.Length(), wire.size());
        EXPECT_EQ(std::memcmp(written.Data(), wire.data(), wire.size()), 0);
      }
    }
  });
  EXPECT_GT(runs, 0u);
  runs = SweepAllocationFailures([] {
    CipherSuiteList preferred, offered, result;
    // Setting up the inputs may be what fails in a given run, and there is then nothing to select
    // from.
    if (preferred.Vector().SetCount(3).IsError() || offered.Vector().SetCount(2).IsError()) return;
    Status status = result.Vector().SelectCommon(preferred.Vector(), offered.Vector(), false);
    EXPECT_TRUE(status.IsOk() || status == STATUS_NO_MEMORY);
  });
  // Shows that the sweep ran its body at all; without it, a sweep of no runs would pass.
  EXPECT_GT(runs, 0u);
}

}  // namespace
