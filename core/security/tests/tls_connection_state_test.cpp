/*
 * Drives a TlsConnectionState through a client's handshake steps with no network, using a fixed
 * pre-master secret in place of a real key exchange. The order matters: settings, session and
 * version go in first, then SetupSuite picks the suite's parts, MakeMasterSecret turns the
 * pre-master into the master secret, and ComputeKeys readies the read and write states. For record
 * tests a server side is built from the same master secret, so that each side must undo what the
 * other protects. Other cases check version and suite refusal, key-size grading, session reference
 * counts and failing allocations. The security module is shared by the whole suite, while settings
 * are made anew for each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/tests/records_test_support.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_tables.h"
#include "core/security/security_module.h"
#include "core/security/tls/tls_connection_state.h"

namespace {

// A key exchange that needs no server message and sends a fixed secret.
class FixedKeyExchange : public TlsKeyExchange {
 public:
  bool NeedsServerKeyExchange() override { return false; }
  int TakeServerCertificate(TlsConnectionState*) override { return 0; }
  void MakeExchangeKeys() override {}
  // Gives 48 bytes counting up from 0x30 to 0x5F, so every run starts from the same pre-master
  // secret.
  void ComputePreMaster(ByteArrayRecord& out) override {
    uint8_t secret[48];
    for (size_t i = 0; i < sizeof(secret); ++i) secret[i] = uint8_t(0x30 + i);
    out.SetTrapped(secret, sizeof(secret));
  }
};

// Kinds asked for, for the last maker call.
uint32_t g_key_exchange = 0;
// Nothing resets these two between tests, and MakeNone does not write them, so they keep the
// values of the last MakeFixed call.
uint32_t g_signature = 0;

// A failed allocation is reported twice, as a null result and as STATUS_NO_MEMORY; the allocation
// sweep at the end of the file depends on this.
Own<TlsKeyExchange> MakeFixed(uint32_t key_exchange, uint32_t signature, Status* status) {
  g_key_exchange = key_exchange;
  g_signature = signature;
  Own<TlsKeyExchange> made = MakeOwn<FixedKeyExchange>();
  *status = made ? STATUS_OK : STATUS_NO_MEMORY;
  return made;
}

// Refuses every pair of kinds, to reach SetupSuite's failure path for a suite that is itself
// known.
Own<TlsKeyExchange> MakeNone(uint32_t, uint32_t, Status* status) {
  *status = STATUS_NOT_SUPPORTED;
  return nullptr;
}

// Answers the minimum security level from memory and 0 for every other integer preference, so a
// row of a test table can set the level directly.
class MinimumLevel : public PrefGroup {
 public:
  explicit MinimumLevel(int32_t level) : PrefGroup(PREF_GROUP_NETWORK, NETWORK_PREF_TABLE), level_(level) {}
  int32_t GetInt(int32_t index, const uni_char*, bool*) const override {
    return index == TlsConnectionState::PREF_MINIMUM_SECURITY_LEVEL ? level_ : 0;
  }

 private:
  int32_t level_;
};

class TlsConnectionStateTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { module_.Init(CoreStartupInfo()); }
  static void TearDownTestSuite() { module_.Destroy(); }
  void SetUp() override {
    settings_ = TlsSettings::Create(0, TlsSettings::PROFILE_FOLDER);
    ASSERT_TRUE(settings_);
  }

  // A state with a new session of the suite at the version, set up.
  Own<TlsConnectionState> Negotiated(uint16_t suite, ProtocolVersion version) {
    // NewSession must come before the Session() calls, which are dereferenced at once. SetupSuite
    // is left to the caller, so that a test can still change preferences or mark the session
    // complete. The state gets a plain pointer to the fixture's settings, which outlive it because
    // a test's locals are destroyed before the fixture's members.
    Own<TlsConnectionState> state = MakeOwn<TlsConnectionState>(MakeFixed);
    state->SetSettings(settings_.get());
    state->NewSession();
    state->SetVersion(version);
    state->Session()->Version().Assign(version);
    state->Session()->SuiteId().SetId(suite);
    return state;
  }

  static SecurityModule module_;
  Own<TlsSettings> settings_;
};

SecurityModule TlsConnectionStateTest::module_;

TEST_F(TlsConnectionStateTest, VersionsAndTheirProtocolObjects) {
  struct Case {
    uint8_t major, minor;
    bool accepted;
    bool tls;
  };
  // 3.0 is accepted but its protocol object is not a TlsVersion10; 3.1 and 3.2 both give one. The
  // last three rows are refused.
  const Case cases[] = {{3, 0, true, false}, {3, 1, true, true}, {3, 2, true, true},
                        {3, 3, false, false}, {2, 0, false, false}, {4, 1, false, false}};
  for (const Case& c : cases) {
    TlsConnectionState state(MakeFixed);
    state.SetVersion(ProtocolVersion(c.major, c.minor));
    // The asked version is recorded in all three places even when it is refused, so these checks
    // come before the split on accepted.
    EXPECT_EQ(state.Version().Minor(), c.minor);
    EXPECT_EQ(state.ReadVersion().Minor(), c.minor);
    EXPECT_EQ(state.WriteVersion().Major(), c.major);
    if (!c.accepted) {
      EXPECT_EQ(state.Protocol(), nullptr);
      EXPECT_EQ(state.Error().Level(), ALERT_LEVEL_FATAL);
      EXPECT_EQ(state.Error().Description(), ALERT_HANDSHAKE_FAILURE);
      continue;
    }
    ASSERT_NE(state.Protocol(), nullptr);
    EXPECT_EQ(dynamic_cast<TlsVersion10*>(state.Protocol()) != nullptr, c.tls);
    EXPECT_EQ(state.Protocol()->Version().Minor(), c.minor);
    EXPECT_FALSE(state.IsPending());
  }
}

TEST_F(TlsConnectionStateTest, DescriptionsAndKeySizeRules) {
  struct Case {
    uint16_t suite;
    uint8_t minor;
    int32_t minimum;
    int key_bits;
    int level;
    uint32_t flags;
    const char16_t* text;
  };
  // The rows sit on both sides of the limits. With minimum 0, 768 bits is weak (level 1), 999 is
  // reduced (level 2) and 1000 keeps level 3. Raising the minimum raises the limits: 1010 is
  // already reduced at minimum 1, and at minimum 5 even 1024 is weak and 1200 reduced.
  const Case cases[] = {
      {0x000A, 1, 0, 1024, 3, 0, u"TLS v1.0 168 bit 3DES_EDE_CBC (1024 bit RSA/SHA)"},
      {0x002F, 1, 0, 2048, 3, 0, u"TLS v1.0 128 bit AES (2048 bit RSA/SHA)"},
      {0x0035, 2, 0, 2048, 3, 0, u"TLS v1.1 256 bit AES (2048 bit RSA/SHA)"},
      {0x0016, 0, 0, 1024, 3, 0, u"SSL v3.0 168 bit 3DES_EDE_CBC (1024 bit DHE_RSA/SHA)"},
      {0x002F, 1, 0, 768, 1, TlsSession::FLAG_WEAK_KEY, u"TLS v1.0 128 bit AES (768 bit RSA/SHA)"},
      {0x002F, 1, 0, 1000, 3, 0, u"TLS v1.0 128 bit AES (1000 bit RSA/SHA)"},
      {0x002F, 1, 0, 999, 2, TlsSession::FLAG_REDUCED_KEY, u"TLS v1.0 128 bit AES (999 bit RSA/SHA)"},
      {0x002F, 1, 1, 1010, 2, TlsSession::FLAG_REDUCED_KEY, u"TLS v1.0 128 bit AES (1010 bit RSA/SHA)"},
      {0x002F, 1, 5, 1024, 1, TlsSession::FLAG_WEAK_KEY, u"TLS v1.0 128 bit AES (1024 bit RSA/SHA)"},
      {0x002F, 1, 5, 1200, 2, TlsSession::FLAG_REDUCED_KEY, u"TLS v1.0 128 bit AES (1200 bit RSA/SHA)"},
      // The anonymous and keyless suites start at level 1: no change.
      {0x0018, 1, 0, 512, 1, 1, u"TLS v1.0 128 bit ARC4_128 (512 bit DH_Anon/MD5)"},
      {0x0002, 1, 0, 0, 1, 1, u"TLS v1.0 0 bit No encryption (0 bit RSA/SHA)"},
  };
  for (const Case& c : cases) {
    // Each row needs a fresh state, since a session keeps the smallest key size it was described
    // with and would carry it into the next row.
    Own<TlsConnectionState> state = Negotiated(c.suite, ProtocolVersion(3, c.minor));
    MinimumLevel network(c.minimum);
    state->SetNetworkPrefs(&network);
    ASSERT_TRUE(state->SetupSuite()) << c.suite;
    state->Describe(c.key_bits);
    TlsSession& session = *state->Session();
    EXPECT_EQ(session.SecurityLevel(), c.level) << c.suite << " " << c.key_bits;
    // Compares the whole flag word, so an unexpected extra flag fails the row too.
    EXPECT_EQ(session.Flags(), c.flags) << c.suite << " " << c.key_bits;
    EXPECT_EQ(std::u16string(session.Description().CStr()), c.text);
  }

  // A later, larger key keeps the smaller one.
  Own<TlsConnectionState> state = Negotiated(0x002F, ProtocolVersion(3, 1));
  ASSERT_TRUE(state->SetupSuite());
  state->Describe(2048);
  state->Describe(4096);
  EXPECT_EQ(state->Session()->KeyBits(), 2048);
}

TEST_F(TlsConnectionStateTest, SuiteSetUpFailures) {
  // SetId takes the id without complaint; it is SetupSuite that refuses it, with an internal error
  // alert.
  Own<TlsConnectionState> unknown = Negotiated(0x0003, ProtocolVersion(3, 1));
  EXPECT_FALSE(unknown->SetupSuite());
  EXPECT_EQ(unknown->Error().Description(), ALERT_INTERNAL_ERROR);

  // Without a session ComputeKeys returns false but raises no alert, so the return value alone
  // does not tell a caller that an error was recorded.
  TlsConnectionState no_session(MakeFixed);
  EXPECT_FALSE(no_session.ComputeKeys());
  EXPECT_EQ(no_session.Error().Level(), ALERT_LEVEL_UNSPECIFIED);

  // Built by hand because Negotiated always passes MakeFixed.
  TlsConnectionState no_maker(MakeNone);
  no_maker.SetSettings(settings_.get());
  no_maker.NewSession();
  no_maker.SetVersion(ProtocolVersion(3, 1));
  no_maker.Session()->SuiteId().SetId(0x0035);
  EXPECT_FALSE(no_maker.SetupSuite());
  EXPECT_TRUE(no_maker.IsPending());

  // A resumed session keeps the level it had.
  Own<TlsConnectionState> resumed = Negotiated(0x0004, ProtocolVersion(3, 1));
  // The complete mark is what makes SetupSuite treat the session as resumed and leave level 2 in
  // place.
  resumed->Session()->SetComplete(true);
  resumed->Session()->SetSecurityLevel(2);
  ASSERT_TRUE(resumed->SetupSuite());
  EXPECT_EQ(resumed->Session()->SecurityLevel(), 2);
  EXPECT_EQ(g_key_exchange, TLS_KX_RSA);
  EXPECT_EQ(g_signature, TLS_SIGN_NONE);
  EXPECT_EQ(resumed->Session()->Suite()->Id().Id(), 0x0004);
}

// The server's two states for the client's negotiated keys.
void ServerStates(TlsConnectionState& client, uint16_t suite_id, TlsCipherState& read,
                  TlsCipherState& write) {
  // Suite() is filled in by SetupSuite, so the client must have been set up before this runs.
  const TlsSuiteInfo* suite = client.Session()->Suite();
  ASSERT_EQ(suite->Id().Id(), suite_id);
  // Each direction gets its own cipher and MAC objects, because each has its own keys and running
  // state.
  for (TlsCipherState* state : {&read, &write}) {
    Status status;
    Own<TlsCipher> cipher = TlsCreateCipher(int(suite->CipherId()), &status);
    ASSERT_TRUE(cipher);
    cipher->SetDirection(state == &read);
    // Taken from the client's protocol object so that the MAC construction matches the negotiated
    // version.
    Own<TlsMacSpec> mac = client.Protocol()->NewMacSpec();
    mac->SelectHash(suite->HashId());
    // The states take ownership here, and both must hold their cipher and MAC before InstallKeys
    // gives them keys.
    state->SetCipher(std::move(cipher));
    state->SetMacSpec(std::move(mac));
  }
  // The client's keys are the server's reading keys.
  client.Protocol()->InstallKeys(client.Session()->MasterSecret(), read, write);
}

TEST_F(TlsConnectionStateTest, KeysFromTheMasterSecretProtectBothWays) {
  struct Case {
    uint16_t suite;
    uint8_t minor;
    bool encrypts;
  };
  // The last suite, 0x0002, authenticates records but does not encrypt them.
  const Case cases[] = {{0x002F, 1, true}, {0x0035, 2, true}, {0x000A, 1, true}, {0x0002, 1, false}};
  for (const Case& c : cases) {
    Own<TlsConnectionState> client = Negotiated(c.suite, ProtocolVersion(3, c.minor));
    ByteArrayRecord random(2);
    random.ResizeTrapped(32);
    RandomPool::Fill(random, 32);
    // Both randoms must be in place before MakeMasterSecret, because the master secret and the key
    // block are derived from them.
    client->Protocol()->SetSecret(TlsVersion::CLIENT_RANDOM, random);
    RandomPool::Fill(random, 32);
    client->Protocol()->SetSecret(TlsVersion::SERVER_RANDOM, random);
    ASSERT_TRUE(client->SetupSuite());
    client->MakeMasterSecret();
    // The pre-master secret is emptied once the 48-byte master secret exists.
    EXPECT_EQ(client->PreMasterSecret().Length(), 0u);
    ASSERT_EQ(client->Session()->MasterSecret().Length(), 48u);
    // For the suite without encryption false comes with a warning, not a fatal alert, and the keys
    // still work: the exchange below runs for that row too.
    EXPECT_EQ(client->ComputeKeys(), c.encrypts) << c.suite;
    if (c.encrypts) {
      EXPECT_FALSE(client->IsPending());
    } else {
      EXPECT_EQ(client->Error().Level(), ALERT_LEVEL_WARNING);
      EXPECT_EQ(client->Error().Description(), ALERT_NO_ENCRYPTION);
    }
    TlsCipherState server_read, server_write;
    ServerStates(*client, c.suite, server_read, server_write);
    const Bytes data = {'G', 'E', 'T', ' ', '/'};
    TlsRecord plain;
    plain.SetVersion(ProtocolVersion(3, c.minor));
    ASSERT_EQ(plain.Set(data.data(), data.size()), STATUS_OK);
    for (int turn = 0; turn < 2; ++turn) {
      // Turn 0 sends from client to server, turn 1 from server to client, so a mix-up of the two
      // key sets would fail.
      TlsCipherState& sender = turn == 0 ? *client->WriteState() : server_write;
      TlsCipherState& receiver = turn == 0 ? server_read : *client->ReadState();
      Own<TlsRecord> sent = plain.Protect(&sender);
      ASSERT_TRUE(sent) << c.suite;
      // From TLS 1.1 (minor 2) a block cipher record carries its own IV, and the receiver has to
      // know this before it unprotects the record.
      sent->SetExplicitIv(c.minor > 1);
      Own<TlsRecord> got = sent->Unprotect(&receiver);
      ASSERT_TRUE(got) << c.suite << " turn " << turn;
      EXPECT_EQ(Collect(*got), data);
      if (c.encrypts) {
        // 8 divides both the 3DES block (8) and the AES block (16). For example, 5 data bytes and
        // a 20-byte SHA-1 MAC make 25, which padding brings to at least 32.
        EXPECT_EQ(Bytes(sent->Data(), sent->Data() + sent->Length()).size() % 8, 0u);
      }
    }
  }
}

TEST_F(TlsConnectionStateTest, SessionsLiveWhileUsed) {
  TlsConnectionState first(MakeFixed), second(MakeFixed);
  first.NewSession();
  TlsSession* session = first.Session();
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->RefCount(), 1u);
  EXPECT_TRUE(session->Resumable());
  EXPECT_EQ(session->SecurityLevel(), TlsSession::INITIAL_SECURITY_LEVEL);
  second.UseSession(session);
  EXPECT_EQ(session->RefCount(), 2u);
  // Must be set before the last reference goes, as it decides whether that release deletes the
  // session.
  session->SetResumable(false);
  first.ReleaseSession();
  EXPECT_EQ(session->RefCount(), 1u);
  // The last release of a session that cannot resume deletes it (leak check).
  second.Clear();
  EXPECT_EQ(second.Session(), nullptr);
  // Clearing drops the session but still leaves the state with a usable read state.
  ASSERT_NE(second.ReadState(), nullptr);
}

TEST_F(TlsConnectionStateTest, UnderFailingAllocations) {
  TlsSettings* settings = settings_.get();
  // The settings were made in SetUp, outside the sweep, so only the connection's own allocations
  // are made to fail.
  uint64_t runs = SweepAllocationFailures([settings] {
    Own<TlsConnectionState> state = MakeOwn<TlsConnectionState>(MakeFixed);
    if (!state) return;
    state->SetSettings(settings);
    state->NewSession();
    state->SetVersion(ProtocolVersion(3, 1));
    // NewSession and SetVersion are called without a result to check; a failure shows as a null
    // session or protocol with an out-of-memory alert.
    if (state->Session() == nullptr || state->Protocol() == nullptr) {
      EXPECT_EQ(state->Error().Description(), ALERT_OUT_OF_MEMORY);
      return;
    }
    state->Session()->SuiteId().SetId(0x002F);
    if (!state->SetupSuite()) {
      EXPECT_TRUE(state->IsPending());
      return;
    }
    // Results are ignored here: these steps only have to get through a failed allocation without
    // crashing.
    state->MakeMasterSecret();
    state->ComputeKeys();
  });
  // Guards against a sweep that ran nothing and so passed without testing anything.
  EXPECT_GT(runs, 0u);
}

}  // namespace
