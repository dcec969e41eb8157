/*
 * Checks what a client remembers about a TLS server between connections, without running a
 * handshake. A host carries one entry per port, and each entry holds a reference on the host along
 * with cached sessions, accepted certificates, a chosen client certificate and quirks. Connection
 * states point at an entry, put their sessions into its list and share them by count, so a session
 * can outlast both its usefulness and its entry. The host-wide functions walk the entries to
 * forget sessions or credentials, or to delete the entries. Most tests therefore follow list
 * counts and reference counts through these steps.
 */
#include "core/security/tls/tls_server_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/security/tls/tls_connection_state.h"
#include "core/url/model/url_parts.h"
#include "core/url/model/url_host.h"
#include "core/url/resource/url_record.h"
#include "core/url/model/url_scheme_table.h"

namespace {

// Connection states need a factory for key exchanges, but these tests stop before one is wanted,
// so it just reports that it has none.
Own<TlsKeyExchange> MakeNoKeyExchange(uint32_t, uint32_t, Status* status) {
  *status = STATUS_NOT_SUPPORTED;
  return nullptr;
}

Own<ByteArrayRecord> Bytes(std::string_view text) {
  Own<ByteArrayRecord> record = MakeOwn<ByteArrayRecord>();
  EXPECT_EQ(record->Set(reinterpret_cast<const uint8_t*>(text.data()), text.size()), STATUS_OK);
  return record;
}

// A host held by the test; its server entries are deleted with the fixture.
class ServerInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A new host starts with no references, so the fixture's AddRef makes its own hold the first
    // one.
    host_ = new UrlHost;
    host_->AddRef();
  }
  void TearDown() override {
    // The entries must go first, since each holds the host. A count other than 1 afterwards means
    // that a reference was leaked or dropped twice.
    TlsDeleteHostServerInfo(host_);
    EXPECT_EQ(host_->References(), 1);
    host_->Release();
  }

  // A connection to port 443 holding a new session that it cached.
  Own<TlsConnectionState> Connect(TlsServerInfo* info) {
    // The entry is set before the session is cached, because CacheSession on the state files it in
    // that entry's list. The returned state keeps using the session.
    Own<TlsConnectionState> state = MakeOwn<TlsConnectionState>(MakeNoKeyExchange);
    state->SetServerInfo(info);
    state->NewSession();
    state->CacheSession(state->Session());
    return state;
  }

  // Puts a session straight into the list without a connection, so no state holds it and
  // forgetting its certificate can remove it at once. An empty chain gives a session without any
  // certificate.
  static void AddSessionWithChain(TlsServerInfo* info, std::vector<std::string_view> chain) {
    TlsSession* session = new TlsSession;
    auto& vector = session->ServerChain().Vector();
    ASSERT_EQ(vector.SetCount(chain.size()), STATUS_OK);
    for (size_t i = 0; i < chain.size(); ++i) {
      ASSERT_EQ(vector.At(i)->Set(reinterpret_cast<const uint8_t*>(chain[i].data()), chain[i].size()),
                STATUS_OK);
    }
    session->SetResumable(false);  // several may then sit in one list
    session->AppendTo(info->Sessions());
  }

  UrlHost* host_ = nullptr;
};

TEST_F(ServerInfoTest, OneEntryPerPortEachHoldingTheHost) {
  TlsServerInfo* https = TlsServerInfo::FindOrCreate(host_, 443);
  TlsServerInfo* other = TlsServerInfo::FindOrCreate(host_, 8443);
  ASSERT_NE(https, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(https, other);
  EXPECT_EQ(TlsServerInfo::FindOrCreate(host_, 443), https);
  // The repeated lookup of 443 above found the existing entry, so there are 2 and not 3. The
  // references are the fixture's one plus one for each entry.
  EXPECT_EQ(host_->ServerInfo()->Count(), 2);
  EXPECT_EQ(host_->References(), 3);
  EXPECT_EQ(https->protocol_state, 0);
  EXPECT_EQ(https->state_expiry, 0u);

  // A session cached on one port is not offered on the other.
  Own<TlsConnectionState> first = Connect(https);
  EXPECT_EQ(https->FindResumableSession(), first->Session());
  EXPECT_EQ(other->FindResumableSession(), nullptr);

  TlsServerInfo::SetServerQuirks(host_, 8443, true);
  // No entry exists for 444 yet, so this call has to make one for the answer to be kept. The
  // lookup below then finds it with its quirks known.
  TlsServerInfo::SetServerQuirks(host_, 444, false);
  EXPECT_EQ(other->quirks_known, 1);
  EXPECT_EQ(other->quirk_no_certificate_alert, 1);
  EXPECT_EQ(other->quirk_report_certificate, 1);
  TlsServerInfo* made = TlsServerInfo::FindOrCreate(host_, 444);
  // The flag is 0 but quirks_known is 1: a recorded "no" differs from a server not yet examined.
  EXPECT_EQ(made->quirk_report_certificate, 0);
  EXPECT_EQ(made->quirks_known, 1);
  EXPECT_EQ(host_->ServerInfo()->Count(), 3);

  // Deleting an entry directly unlinks it from the host and gives back its reference, taking the
  // counts from 3 and 4 to 2 and 3.
  delete made;
  EXPECT_EQ(host_->ServerInfo()->Count(), 2);
  EXPECT_EQ(host_->References(), 3);
}

TEST_F(ServerInfoTest, ANewResumableSessionRetiresTheCachedOne) {
  TlsServerInfo* info = TlsServerInfo::FindOrCreate(host_, 443);
  Own<TlsConnectionState> first = Connect(info);
  TlsSession* old = first->Session();
  first->ReleaseSession();  // cached and resumable: it stays
  EXPECT_EQ(info->Sessions()->Count(), 1);

  Own<TlsConnectionState> second = Connect(info);
  EXPECT_EQ(info->FindResumableSession(), second->Session());
  // Only the addresses are compared; old must not be dereferenced any more.
  EXPECT_NE(second->Session(), old);  // the retired one was unused and is gone
  EXPECT_EQ(info->Sessions()->Count(), 1);

  // A session already in a list is not cached twice.
  info->CacheSession(second->Session());
  EXPECT_EQ(info->Sessions()->Count(), 1);
  info->CacheSession(nullptr);
  EXPECT_EQ(info->Sessions()->Count(), 1);

  // A later connection resumes it; the caller raises the count.
  Own<TlsConnectionState> third = MakeOwn<TlsConnectionState>(MakeNoKeyExchange);
  third->SetServerInfo(info);
  third->ResumeCachedSession();
  ASSERT_EQ(third->Session(), second->Session());
  // Resuming left the count at 1 although two states now point at the session. This gives the
  // third state a use of its own, so that its release does not take the second's.
  third->Session()->AddRef();
  EXPECT_EQ(third->Session()->RefCount(), 2u);
}

TEST_F(ServerInfoTest, ASpentSessionInUseLivesUntilItsLastRelease) {
  TlsServerInfo* info = TlsServerInfo::FindOrCreate(host_, 443);
  Own<TlsConnectionState> first = Connect(info);
  Own<TlsConnectionState> second = MakeOwn<TlsConnectionState>(MakeNoKeyExchange);
  second->SetServerInfo(info);
  // Unlike ResumeCachedSession, UseSession takes a use of its own: the session below survives the
  // first release and goes with the second.
  second->UseSession(first->Session());

  // Forgetting makes the session unfit for resumption, but it stays listed while connections use
  // it.
  info->ForgetSessions();
  EXPECT_EQ(info->Sessions()->Count(), 1);
  EXPECT_EQ(info->FindResumableSession(), nullptr);
  EXPECT_EQ(info->Sessions()->Count(), 1);  // used: kept on the way
  first->ReleaseSession();
  EXPECT_EQ(info->Sessions()->Count(), 1);
  // The last release removes the session because it is spent; a resumable one would stay in the
  // list for the next connection.
  second->ReleaseSession();
  EXPECT_EQ(info->Sessions()->Count(), 0);

  // A server entry deleted under a connection leaves it its session.
  Own<TlsConnectionState> third = Connect(info);
  TlsDeleteHostServerInfo(host_);
  ASSERT_NE(third->Session(), nullptr);
  EXPECT_FALSE(third->Session()->IsLinked());
  // The entry is already deleted, so the state lets go of it before the release, which would
  // otherwise look to its list.
  third->SetServerInfo(nullptr);
  third->ReleaseSession();
}

TEST_F(ServerInfoTest, ForgettingACertificateTakesOnlyChainsStartingWithIt) {
  TlsServerInfo* info = TlsServerInfo::FindOrCreate(host_, 443);
  TlsServerInfo* other = TlsServerInfo::FindOrCreate(host_, 8443);
  AddSessionWithChain(info, {"leaf-a", "root"});
  AddSessionWithChain(info, {"root"});
  AddSessionWithChain(info, {"leaf-ab"});
  AddSessionWithChain(info, {});
  AddSessionWithChain(other, {"leaf-a"});
  AddSessionWithChain(other, {"leaf-"});
  struct Case {
    const char* certificate;
    bool found;
    int left_443;
    int left_8443;
    // The ports expected from the callback: one for each entry that lost a session, in the order
    // the entries were made.
    std::vector<uint16_t> closed;
  };
  // The rows run on the same lists, so their order matters. 443 starts with 4 sessions and 8443
  // with 2; "leaf-a" takes one from each, and "root" one more from 443. "leaf-ab" and "leaf-" stay
  // because the whole certificate must match, and an empty certificate does not match the empty
  // chain.
  const Case cases[] = {
      {"leaf-x", false, 4, 2, {}},
      {"leaf-a", true, 3, 1, {443, 8443}},
      {"root", true, 2, 1, {443}},
      {"leaf-a", false, 2, 1, {}},
      {"", false, 2, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.certificate);
    std::vector<uint16_t> closed;
    Own<ByteArrayRecord> owned = Bytes(c.certificate);
    const ByteArrayRecord& certificate = *owned;
    TlsForgetHostCertificate(
        host_, certificate,
        [](UrlHost*, uint16_t port, void* context) { static_cast<std::vector<uint16_t>*>(context)->push_back(port); },
        &closed);
    EXPECT_EQ(closed, c.closed);
    EXPECT_EQ(info->Sessions()->Count(), c.left_443);
    EXPECT_EQ(other->Sessions()->Count(), c.left_8443);
    // Nothing is left to forget, so a second pass over the same entry finds no match.
    EXPECT_EQ(info->ForgetSessionsOfCertificate(certificate), false);
  }
}

TEST_F(ServerInfoTest, AClientCertificateLivesFiveMinutesAfterItsLastUse) {
  Own<ByteArrayRecord> owned = Bytes("client-cert");
  const ByteArrayRecord& chosen = *owned;
  // Stands in for turning the stored bytes into a usable certificate; a plain copy lets the test
  // compare the result.
  auto build = [](const ByteArrayRecord& stored, ErrorStatus&) {
    Own<ByteArrayRecord> made = MakeOwn<ByteArrayRecord>();
    if (made) made->CopyFrom(stored);
    return made;
  };
  struct Case {
    const char* name;
    uint32_t take_at;     // 0: not taken
    uint32_t expire_at;
    bool taken;
    bool kept;
  };
  // Chosen at 1000.
  const Case cases[] = {
      {"taken at 299", 1299, 1599, true, true},
      {"taken at 299, expired 301 later", 1299, 1600, true, false},
      {"untaken at 300", 0, 1300, false, true},
      {"untaken at 301", 0, 1301, false, false},
      {"clock behind", 0, 900, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh entry without a host for each row, so no earlier time carries over.
    TlsServerInfo info(nullptr, 443);
    ASSERT_EQ(info.RememberClientCertificate(&chosen, 1000), STATUS_OK);
    ASSERT_TRUE(info.HasClientCertificate());
    if (c.take_at) {
      // Despite its name the call leaves the certificate stored; it hands out what build made and
      // moves the time of last use to take_at.
      Own<ByteArrayRecord> taken = info.TakeClientCertificate(build, c.take_at);
      ASSERT_EQ(taken != nullptr, c.taken);
      EXPECT_TRUE(taken->Equals(chosen));
      EXPECT_EQ(info.ClientCertificateTime(), c.take_at);
    }
    info.ExpireClientCertificate(c.expire_at);
    EXPECT_EQ(info.HasClientCertificate(), c.kept);
  }

  TlsServerInfo info(nullptr, 443);
  ASSERT_EQ(info.RememberClientCertificate(&chosen, 1000), STATUS_OK);
  // A failed build, or one that raised, keeps the stored one untouched.
  auto failing = [](const ByteArrayRecord&, ErrorStatus&) { return Own<ByteArrayRecord>(); };
  // Returns a good copy but raises an error as well, so a result alone must not count as success.
  auto raising = [](const ByteArrayRecord& stored, ErrorStatus& errors) {
    errors.RaiseError(ALERT_LEVEL_FATAL, ALERT_BAD_CERTIFICATE);
    Own<ByteArrayRecord> made = MakeOwn<ByteArrayRecord>();
    made->CopyFrom(stored);
    return made;
  };
  EXPECT_EQ(info.TakeClientCertificate(failing, 1100), nullptr);
  EXPECT_EQ(info.TakeClientCertificate(raising, 1100), nullptr);
  // Still 1000 and not 1100: a failed take does not prolong the certificate's life.
  EXPECT_EQ(info.ClientCertificateTime(), 1000u);
  // Choosing nothing, or an empty certificate, forgets it.
  const ByteArrayRecord empty;
  ASSERT_EQ(info.RememberClientCertificate(&empty, 1200), STATUS_OK);
  EXPECT_FALSE(info.HasClientCertificate());
  EXPECT_EQ(info.ClientCertificateTime(), 0u);
  EXPECT_EQ(info.TakeClientCertificate(build, 1200), nullptr);
}

TEST_F(ServerInfoTest, AcceptedCertificatesMatchByteForByteUntilCredentialsAreForgotten) {
  TlsServerInfo* info = TlsServerInfo::FindOrCreate(host_, 443);
  for (const char* text : {"cert-one", "cert-two", "cert-one"}) {
    Own<AcceptedCertificate> record = MakeOwn<AcceptedCertificate>();
    ASSERT_EQ(record->Certificate().Set(reinterpret_cast<const uint8_t*>(text), std::strlen(text)), STATUS_OK);
    // Numbers the records 1, 2 and 3 by the count before each is added. "cert-one" is added twice,
    // and finding flags 1 below shows that the earlier record wins.
    record->SetProblemFlags(info->AcceptedCertificates()->Count() + 1);
    info->AddAcceptedCertificate(std::move(record));
  }
  Own<ByteArrayRecord> chosen = Bytes("client");
  ASSERT_EQ(info->RememberClientCertificate(chosen.get(), 5), STATUS_OK);
  struct Case {
    const char* certificate;
    uint32_t flags;  // 0: none found
  };
  // A prefix and a longer text both find nothing, so length counts as well as content.
  const Case cases[] = {{"cert-one", 1}, {"cert-two", 2}, {"cert-on", 0}, {"cert-one!", 0}, {"", 0}};
  for (const Case& c : cases) {
    AcceptedCertificate* found = info->FindAcceptedCertificate(*Bytes(c.certificate));
    EXPECT_EQ(found ? found->ProblemFlags() : 0u, c.flags) << c.certificate;
  }
  TlsForgetHostCredentials(host_);
  EXPECT_EQ(info->FindAcceptedCertificate(*Bytes("cert-one")), nullptr);
  EXPECT_FALSE(info->HasClientCertificate());
  EXPECT_EQ(host_->ServerInfo()->Count(), 1);  // the entry itself stays
}

TEST_F(ServerInfoTest, ForgettingSessionsStopsSavingTheProtocolMemory) {
  TlsServerInfo* info = TlsServerInfo::FindOrCreate(host_, 443);
  info->state_expiry = 12345;
  info->protocol_state = 2;
  Own<TlsConnectionState> state = Connect(info);
  TlsForgetHostSessions(host_);
  EXPECT_EQ(info->state_expiry, 0u);
  EXPECT_EQ(info->protocol_state, 2);
  // The connection still uses the session, so it is only marked here; the list empties at the
  // release below.
  EXPECT_FALSE(state->Session()->Resumable());
  state->ReleaseSession();
  EXPECT_TRUE(info->Sessions()->IsEmpty());
}

TEST(ServerInfoHostTest, ALastHeldHostGoesWithItsServerEntries) {
  // Only the entries hold the host once its first holder let go.
  UrlHost* host = new UrlHost;
  host->AddRef();
  ASSERT_NE(TlsServerInfo::FindOrCreate(host, 443), nullptr);
  ASSERT_NE(TlsServerInfo::FindOrCreate(host, 8443), nullptr);
  host->Release();
  EXPECT_EQ(host->References(), 2);
  // The second entry's reference is the last one, so the host is freed during this call and the
  // pointer is dead afterwards.
  TlsDeleteHostServerInfo(host);  // the leak check sees the host freed
}

TEST(ServerInfoHostTest, MakingEntriesAndSessionsSurvivesEveryAllocationFailure) {
  uint64_t runs = SweepAllocationFailures([] {
    // Any allocation in this body may fail, including this one, so each result is tested before
    // use and every path must still clean up.
    UrlHost* host = new (std::nothrow) UrlHost;
    if (host == nullptr) return;
    host->AddRef();
    TlsServerInfo* info = TlsServerInfo::FindOrCreate(host, 443);
    if (info) {
      Own<TlsConnectionState> state = MakeOwn<TlsConnectionState>(MakeNoKeyExchange);
      if (state) {
        state->SetServerInfo(info);
        state->NewSession();
        if (state->Session() == nullptr) {
          // NewSession returns nothing, so a failure shows as a missing session and an error kept
          // in the state.
          EXPECT_EQ(state->Error().Description(), ALERT_OUT_OF_MEMORY);
        } else {
          state->CacheSession(state->Session());
          EXPECT_EQ(info->FindResumableSession(), state->Session());
        }
        Status status = state->BufferHandshakeMessage(reinterpret_cast<const uint8_t*>("hello"), 5);
        // Buffering is all or nothing: a failed call must not leave a partial message in the list.
        EXPECT_EQ(state->BufferedHashes().GetCount(), status.IsOk() ? 1 : 0);
      }
    } else {
      // A failed creation must not leave a half-made entry linked to the host.
      EXPECT_TRUE(host->ServerInfo()->IsEmpty());
    }
    // The state went out of scope above, so no connection points at the entry when it is deleted.
    // The test's own reference goes last.
    TlsDeleteHostServerInfo(host);
    host->Release();
  });
  EXPECT_GT(runs, 2u);
}

TEST(ConnectionStateTest, BufferedHandshakeMessagesKeepTheirOrderUntilAHandshakeStarts) {
  TlsConnectionState state(MakeNoKeyExchange);
  for (std::string_view message : {"client hello", "server hello", ""}) {
    ASSERT_EQ(state.BufferHandshakeMessage(reinterpret_cast<const uint8_t*>(message.data()), message.size()),
              STATUS_OK);
  }
  ASSERT_EQ(state.BufferedHashes().GetCount(), 3);
  EXPECT_TRUE(state.BufferedHashes().Get(1)->Equals(*Bytes("server hello")));
  // An empty message is still buffered as a record of its own, which keeps the count at 3.
  EXPECT_EQ(state.BufferedHashes().Get(2)->Length(), 0u);
  state.Clear();
  EXPECT_EQ(state.BufferedHashes().GetCount(), 0);
}

TEST(SessionTest, TheSecurityPageStaysInUseWhileTheSessionLives) {
  UrlSchemeTable schemes;
  UrlTable table;
  ASSERT_EQ(table.Create(), STATUS_OK);
  UrlParts parts;
  ASSERT_EQ(ParseUrlName(schemes, "http://h/security-info", nullptr, &parts), STATUS_OK);
  UrlHandle page;
  ASSERT_EQ(UrlHandle::Make(&table, parts, true, &page), STATUS_OK);
  // The handle outlives the session's block, so the record can still be asked for its uses after
  // the session is gone.
  UrlRecord* record = page.Record();
  {
    TlsSession session;
    EXPECT_EQ(session.SecurityPage(), nullptr);
    ASSERT_EQ(session.SetSecurityPage(page), STATUS_OK);
    ASSERT_NE(session.SecurityPage(), nullptr);
    EXPECT_EQ(session.SecurityPage()->Record(), record);
    // The count is 1 although page refers to the record too: a plain handle is no use, only the
    // session's hold is.
    EXPECT_EQ(record->Uses(), 1);
    ASSERT_EQ(session.SetSecurityPage(UrlHandle()), STATUS_OK);
    EXPECT_EQ(session.SecurityPage(), nullptr);
    EXPECT_EQ(record->Uses(), 0);
    // Set again so that the session's destructor, and not an explicit clear, has to give the use
    // back.
    ASSERT_EQ(session.SetSecurityPage(page), STATUS_OK);
  }
  EXPECT_EQ(record->Uses(), 0);
}

}  // namespace
