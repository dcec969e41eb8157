// The hellos of a renegotiation tie it to the handshake it renegotiates.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/base/records/record_element.h"
#include "core/base/tests/records_test_support.h"
#include "core/security/tls/tls_messages.h"

namespace {

// Verify data is 12 bytes a side, and the two fill values differ so that the client's half cannot
// pass for the server's.
const Bytes CLIENT(12, 0xC1);
const Bytes SERVER(12, 0x5E);

Bytes Join(const Bytes& first, const Bytes& second) {
  Bytes all = first;
  all.insert(all.end(), second.begin(), second.end());
  return all;
}

// The extension list of one renegotiation_info holding the bytes.
Bytes RenegotiationInfo(const Bytes& data) {
  // Counts the data and its own length byte; the list adds 4 for the extension's type and length.
  // CLIENT gives 13 and 17, both halves together 25 and 29. The high length bytes are fixed at 0,
  // so the data may hold at most 250 bytes.
  const size_t inner = data.size() + 1;
  Bytes list = {0, uint8_t(inner + 4), 0xFF, 0x01, 0, uint8_t(inner), uint8_t(data.size())};
  return Join(list, data);
}

TEST(TlsRenegotiationTest, TheAnswerToARenegotiationCarriesBothVerifyDataExactly) {
  ByteArrayRecord renegotiated;
  const Bytes both = Join(CLIENT, SERVER);
  ASSERT_EQ(renegotiated.Set(both.data(), both.size()), STATUS_OK);
  Bytes altered = both;
  // Flips one bit in the server's half and keeps the length, so only comparing the contents can
  // refuse it.
  altered.back() ^= 1;
  struct Case {
    const char* what;
    Bytes extensions;
    bool renegotiating;
    bool good;
    bool secure;
  } cases[] = {
      {"both verify data", RenegotiationInfo(both), true, true, true},
      {"an empty answer", RenegotiationInfo({}), true, false, false},
      {"the client's half only", RenegotiationInfo(CLIENT), true, false, false},
      {"the server's half altered", RenegotiationInfo(altered), true, false, false},
      // Shown as not secure: the handshake refuses it.
      {"no renegotiation_info", {}, true, true, false},
      {"verify data in a first handshake", RenegotiationInfo(both), false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The body is the version, 32 random bytes, an empty session id, the suite and null
    // compression. Without extensions it ends there and must still parse.
    Bytes body = {3, 1};
    body.insert(body.end(), 32, 0x22);
    body.insert(body.end(), {0, 0x00, 0x2F, 0x00});
    body.insert(body.end(), c.extensions.begin(), c.extensions.end());
    ServerHello hello;
    MemoryRecordSource source(body.data(), body.size());
    ASSERT_EQ(hello.ReadFrom(source), STATUS_OK);
    bool follows = true;
    // A null record stands for a first handshake, where verify data has nothing to match and is
    // refused.
    EXPECT_EQ(hello.CheckExtensions(&follows, c.renegotiating ? &renegotiated : nullptr), c.good);
    EXPECT_EQ(hello.ShowedSecureRenegotiation(), c.secure);
    if (!c.good) {
      EXPECT_EQ(hello.Error().Description(), 50u);
    }
  }
}

TEST(TlsRenegotiationTest, ARenegotiatingHelloCarriesTheClientsVerifyData) {
  ByteArrayRecord client;
  ASSERT_EQ(client.Set(CLIENT.data(), CLIENT.size()), STATUS_OK);
  ClientHello hello;
  ASSERT_EQ(hello.SetExtensions("", nullptr, &client), STATUS_OK);
  EXPECT_EQ(Collect(hello.Extensions()), RenegotiationInfo(CLIENT));
  // After the server's name, when the hello names one.
  ASSERT_EQ(hello.SetExtensions("a.b", nullptr, &client), STATUS_OK);
  const Bytes named = Collect(hello.Extensions());
  // The list length, then the name's extension header and its 8 bytes (list length 2, type 1, name
  // length 2, "a.b" 3), then the renegotiation header and its 13.
  ASSERT_EQ(named.size(), 2 + 4 + 8 + 4 + 13u);
  const Bytes alone = RenegotiationInfo(CLIENT);
  // Skips the list length of the lone form, 19 - 2 = 17 bytes, because that field differs once a
  // name precedes the extension.
  EXPECT_EQ(Bytes(named.end() - 17, named.end()), Bytes(alone.begin() + 2, alone.end()));
}

}  // namespace
