// Queries and edits of the certificate stores over certificates made by
// openssl, and the personal store as the source of client certificates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/security/settings/cert_display_name.h"
#include "core/security/crypto/tls_public_key.h"
#include "core/security/settings/personal_certificates.h"
#include "core/security/tests/cert_tools.h"
#include "core/security/tests/settings_fixture.h"
#include "core/security/tls/tls_messages.h"

namespace {

using namespace settings_testing;

std::string Utf8(const UniString& text) {
  char* utf8 = text.DupUtf8();
  std::string out = utf8 ? utf8 : "<none>";
  CoreFree(utf8);
  return out;
}

// Set is checked with EXPECT because gtest's ASSERT macros need a function returning void; the
// record is returned even if Set failed. Callers that write *Record(...) use it only within that
// statement, after which the temporary is freed.
Own<ByteArrayRecord> Record(const Bytes& bytes) {
  Own<ByteArrayRecord> record = MakeOwn<ByteArrayRecord>(4, 0xFFFFFFu);
  EXPECT_EQ(record->Set(bytes.data(), bytes.size()), STATUS_OK);
  return record;
}

class TlsSettingsStoresTest : public SettingsFixture {
 protected:
  static void SetUpTestSuite() {
    MakeCertFolder("nimbo-stores");
    // Pairs of file name and subject. The three "same" certificates share one subject, so that a
    // search for an issuer by name has several matches to walk through.
    const char* subjects[][2] = {
        {"named", "/CN=Name/O=Org"},   {"org", "/O=Org"}, {"unit_town", "/O=Org/OU=Unit/L=Town"},
        {"unit", "/O=Org/OU=Unit"},    {"same_1", "/CN=Same"}, {"same_2", "/CN=Same"},
        {"same_3", "/CN=Same"},
    };
    for (const auto& s : subjects) {
      Request(s[0], s[1]);
      Sign(s[0], "", AUTHORITY_EXTENSIONS);
    }
    // Signed from the top down, root, inter, leaf, because each signing needs the issuer's
    // certificate and key to be there already.
    Request("root", "/CN=Client Root");
    Sign("root", "", AUTHORITY_EXTENSIONS);
    Request("inter", "/CN=Client Inter");
    Sign("inter", "root", AUTHORITY_EXTENSIONS);
    Request("leaf", "/CN=Client Leaf", RSA_KEY_COMMAND);
    Sign("leaf", "inter", "keyUsage = digitalSignature");
    // Two authorities that name each other as issuer.
    Request("loop_y0", "/CN=Loop Y");
    Sign("loop_y0", "", AUTHORITY_EXTENSIONS);
    Request("loop_x", "/CN=Loop X");
    Sign("loop_x", "loop_y0", AUTHORITY_EXTENSIONS);
    // Neither of two certificates that sign each other can be made first, so loop_y0 stands in to
    // sign loop_x. loop_y then takes the same key and subject and is signed by loop_x; the
    // signature on loop_x fits loop_y as well, which closes the circle.
    RunTool("cp loop_y0.key loop_y.key && openssl req -new -key loop_y.key -subj '/CN=Loop Y' -out loop_y.csr");
    Sign("loop_y", "loop_x", AUTHORITY_EXTENSIONS);
  }
  static void TearDownTestSuite() { RemoveCertFolder(); }

  void SetUp() override {
    SettingsFixture::SetUp();
    ASSERT_TRUE(TlsSettings::InitGlobal());
    settings_ = TlsSettings::Global();
  }

  // Adds a certificate made by the suite to a store as a finished entry. A key_id other than 0
  // becomes one byte in each of the three key material fields; 0 leaves them empty, as for the
  // authorities.
  void Store(int store, const std::string& name, const std::string& title, uint8_t key_id = 0) {
    Own<CertStoreEntry> entry = MakeOwn<CertStoreEntry>();
    ASSERT_EQ(entry->Certificate().Set(Der(name).data(), Der(name).size()), STATUS_OK);
    TlsCertChain chain;
    ASSERT_TRUE(chain.LoadCertificate(entry->Certificate()));
    // The subject name and type are read from the certificate itself, since searches go by these
    // fields of the entry; FindIssuer, for one, is given a subject name.
    ASSERT_EQ(chain.SubjectName(0, entry->SubjectName()), STATUS_OK);
    ASSERT_EQ(entry->Title().SetFromUtf8(title.c_str()), STATUS_OK);
    entry->client_certificate_type = chain.CertificateType(0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(entry->KeyMaterial(i).Set(&key_id, key_id ? 1 : 0), STATUS_OK);
    settings_->AddStoreEntry(store, std::move(entry));
  }

  // Borrowed from TlsSettings::Global() and fetched again in each SetUp, once InitGlobal has
  // succeeded; the fixture does not delete it here.
  TlsSettings* settings_ = nullptr;
};

TEST_F(TlsSettingsStoresTest, ACertificateIsShownByItsNameOrganisationOrUnitAndTown) {
  struct Case {
    const char* name;
    const char* shown;
  };
  // The common name wins over the organisation ("Name", not "Org"). Without one, the unit comes
  // before the organisation, with the town added after a comma if there is one; the organisation
  // is shown when it stands alone.
  for (const Case& c : {Case{"named", "Name"}, Case{"org", "Org"}, Case{"unit_town", "Unit, Town"},
                        Case{"unit", "Unit"}}) {
    CertStoreEntry* entry = settings_->AddUntrusted(*Record(Der(c.name)));
    ASSERT_NE(entry, nullptr) << c.name;
    EXPECT_EQ(Utf8(entry->Title()), c.shown);
  }
  TlsTextList few;
  UniString text;
  // An empty list of name parts is no error: the call succeeds and the text stays empty.
  EXPECT_EQ(CertDisplayName(few, text), STATUS_OK);
  EXPECT_TRUE(text.IsEmpty());
  // The same certificate again is the entry there.
  ASSERT_EQ(settings_->EnsureStoreLoaded(CERT_STORE_UNTRUSTED), STATUS_OK);
  const int count = settings_->StoreList(CERT_STORE_UNTRUSTED)->Count();
  EXPECT_EQ(settings_->AddUntrusted(*Record(Der("org"))), settings_->FindUntrusted(*Record(Der("org"))));
  EXPECT_EQ(settings_->StoreList(CERT_STORE_UNTRUSTED)->Count(), count);
  // 0x30 0x00 is an empty DER sequence: well-formed encoding, but no certificate, so no entry may
  // come of it.
  EXPECT_EQ(settings_->AddUntrusted(*Record(Bytes{0x30, 0x00})), nullptr);
  EXPECT_EQ(settings_->AddUntrusted(ByteArrayRecord()), nullptr);
}

TEST_F(TlsSettingsStoresTest, ASiteAcceptedTwiceHasOneEntryOnItsPort) {
  UrlHost* host = nullptr;
  ASSERT_EQ(urls_.Service()->GetHost("site.test", true, &host), STATUS_OK);
  ASSERT_EQ(settings_->EnsureStoreLoaded(CERT_STORE_TRUSTED_SITES), STATUS_OK);
  // Port 0 is stored as 443, which is why the second call, naming 443, meets this same entry. The
  // last argument decides the expiry: false leaves 0, true sets a time counted from now_.
  CertStoreEntry* first = settings_->AddTrustedSite(*Record(Der("named")), host, 0, false);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->port, 443);
  EXPECT_EQ(first->expiry, 0);
  EXPECT_EQ(Utf8(first->Title()), "site.test:443 Name");
  // Accepting another certificate for the same host and port takes the place of the first: the
  // count stays 1 and the "named" certificate is no longer found. The test does not use the first
  // pointer after this.
  CertStoreEntry* second = settings_->AddTrustedSite(*Record(Der("org")), host, 443, true);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->expiry, int64_t(now_) + 7776000);
  EXPECT_EQ(settings_->StoreList(CERT_STORE_TRUSTED_SITES)->Count(), 1);
  EXPECT_EQ(settings_->FindTrusted(*Record(Der("org")), host, 443), second);
  // An empty record matches by host and port alone, whatever certificate is remembered there.
  EXPECT_EQ(settings_->FindTrusted(ByteArrayRecord(), host, 443), second);
  EXPECT_EQ(settings_->FindTrusted(*Record(Der("named")), host, 443), nullptr);
  EXPECT_EQ(settings_->AddTrustedSite(*Record(Der("org")), nullptr, 443, true), nullptr);
  // One that does not parse leaves the site without an entry.
  EXPECT_EQ(settings_->AddTrustedSite(*Record(Bytes{0x30, 0x00}), host, 443, true), nullptr);
  EXPECT_EQ(settings_->StoreList(CERT_STORE_TRUSTED_SITES)->Count(), 0);
  const Own<ByteArrayRecord> named = Record(Der("named"));
  // The list is empty at this point, and the record is made outside the sweep so that its own
  // allocations are not among those failed. However far a call gets, a null result must mean no
  // entry and a returned one exactly one, never a half-made entry left in the list.
  SweepAllocationFailures([&] {
    CertStoreEntry* made = settings_->AddTrustedSite(*named, host, 8443, false);
    EXPECT_LE(settings_->StoreList(CERT_STORE_TRUSTED_SITES)->Count(), 1);
    EXPECT_EQ(settings_->StoreList(CERT_STORE_TRUSTED_SITES)->Count(), made ? 1 : 0);
  });
}

TEST_F(TlsSettingsStoresTest, EntriesAreCountedWithoutTheDeletedOnesAndIssuersFoundAuthoritiesFirst) {
  ASSERT_EQ(settings_->EnsureStoreLoaded(CERT_STORE_AUTHORITIES), STATUS_OK);
  // The intermediate goes in first and an unrelated authority sits between the two matches, so the
  // expected "First Second Third" shows that authorities are searched before intermediates,
  // whatever the order of adding, and that other subjects are passed over.
  Store(CERT_STORE_INTERMEDIATE, "same_3", "Third");
  Store(CERT_STORE_AUTHORITIES, "same_1", "First");
  Store(CERT_STORE_AUTHORITIES, "named", "Other");
  Store(CERT_STORE_AUTHORITIES, "same_2", "Second");
  ByteArrayRecord subject;
  TlsCertChain chain;
  ASSERT_TRUE(chain.LoadCertificate(*Record(Der("same_1"))));
  ASSERT_EQ(chain.SubjectName(0, subject), STATUS_OK);
  std::string walked;
  // Null starts the search; handing back the last match continues after it, until null ends the
  // walk.
  for (CertStoreEntry* entry = settings_->FindIssuer(subject, nullptr); entry;
       entry = settings_->FindIssuer(subject, entry)) {
    walked += Utf8(entry->Title()) + " ";
  }
  EXPECT_EQ(walked, "First Second Third ");

  // An edit copy marks; the index counts what is not marked.
  Own<TlsSettings> copy = TlsSettings::CreateCopy(1, TlsSettings::PROFILE_FOLDER);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->EnsureStoreLoaded(CERT_STORE_AUTHORITIES), STATUS_OK);
  for (int i = 0; i < 3; ++i) {
    Own<CertStoreEntry> entry = MakeOwn<CertStoreEntry>();
    ASSERT_EQ(entry->Title().SetFromUtf8(std::to_string(i).c_str()), STATUS_OK);
    copy->AddStoreEntry(CERT_STORE_AUTHORITIES, std::move(entry));
  }
  // Entry "1" is only marked: the list still counts 3, but indexes skip it. Index 1 therefore
  // means entry "2" from the next line on, so the flags land on that one, and index 2 finds
  // nothing.
  copy->DeleteStoreEntry(CERT_STORE_AUTHORITIES, 1);
  copy->SetAuthorityFlags(CERT_STORE_AUTHORITIES, 1, true, false);
  UniString title;
  EXPECT_EQ(copy->GetEntryTitle(CERT_STORE_AUTHORITIES, 1, title), 1);
  EXPECT_EQ(Utf8(title), "2");
  EXPECT_EQ(copy->GetStoreEntry(CERT_STORE_AUTHORITIES, 2), nullptr);
  EXPECT_EQ(copy->StoreList(CERT_STORE_AUTHORITIES)->Count(), 3);
  EXPECT_EQ(copy->GetStoreEntry(CERT_STORE_AUTHORITIES, 1)->state, CertStoreEntry::STATE_CHANGED);
  EXPECT_TRUE(copy->GetStoreEntry(CERT_STORE_AUTHORITIES, 1)->warn);
  // Leaving edit mode settles the marks: the deleted entry really goes, taking the list from 3 to
  // 2, and the changed one counts as unchanged.
  copy->SetEditMode(0);
  EXPECT_EQ(copy->StoreList(CERT_STORE_AUTHORITIES)->Count(), 2);
  EXPECT_EQ(copy->GetStoreEntry(CERT_STORE_AUTHORITIES, 1)->state, CertStoreEntry::STATE_UNCHANGED);
  EXPECT_EQ(copy->GetStoreEntry(CERT_STORE_AUTHORITIES, 7), nullptr);
  EXPECT_EQ(copy->GetStoreEntry(2, 0), nullptr) << "store type 2 has no list";
}

TEST_F(TlsSettingsStoresTest, ThePersonalStoreOffersItsCertificatesByTypeWithTheirIssuers) {
  ASSERT_EQ(settings_->EnsureStoreLoaded(CERT_STORE_AUTHORITIES), STATUS_OK);
  ASSERT_EQ(settings_->EnsureStoreLoaded(CERT_STORE_PERSONAL), STATUS_OK);
  Store(CERT_STORE_AUTHORITIES, "root", "Client Root");
  Store(CERT_STORE_INTERMEDIATE, "inter", "Client Inter");
  Store(CERT_STORE_PERSONAL, "leaf", "Mine", 7);
  PersonalCertificateSource source;
  struct Case {
    int type;
    size_t authorities;
    int candidates;
  };
  // The leaf has an RSA key, so it is offered for certificate type 1 and not for type 2. Asking
  // for two authorities, whose names are left unset here, does not rule it out.
  for (const Case& c : {Case{1, 0, 1}, Case{1, 2, 1}, Case{2, 0, 0}}) {
    SCOPED_TRACE(c.type);
    CertificateRequest request;
    ASSERT_EQ(request.SetCounts(1, c.authorities), STATUS_OK);
    request.CertificateTypes().Vector().At(0)->SetValue(uint8_t(c.type));
    ClientCertCandidates candidates;
    ASSERT_EQ(source.Collect(request, candidates), STATUS_OK);
    ASSERT_EQ(candidates.GetCount(), c.candidates);
    if (c.candidates == 0) continue;
    const ClientCertChoice& choice = *candidates.Get(0);
    EXPECT_EQ(Hex(choice.certificate), Hex(*Record(Der("leaf"))));
    // The issuers run from the nearest upwards, inter and then root, without the leaf itself.
    ASSERT_EQ(choice.issuers.GetCount(), 2);
    EXPECT_EQ(Hex(*choice.issuers.Get(0)), Hex(*Record(Der("inter"))));
    EXPECT_EQ(Hex(*choice.issuers.Get(1)), Hex(*Record(Der("root"))));
    // The key stays with the password manager.
    ErrorStatus status;
    EXPECT_EQ(source.LoadPrivateKey(choice, status), nullptr);
    ErrorFields error;
    ASSERT_TRUE(status.GetError(&error));
    EXPECT_EQ(error.Level(), 2u);
    EXPECT_EQ(error.Description(), 90u);
  }
  // A reference into the personal list; it stays valid below because the deletions are made in the
  // other two stores.
  const CertStoreEntry& leaf = *static_cast<CertStoreEntry*>(settings_->StoreList(CERT_STORE_PERSONAL)->First());
  ClientCertChoice choice;
  ErrorStatus status;
  EXPECT_EQ(BuildClientChain(*settings_, choice, leaf, 0, status), CLIENT_CHAIN_TO_ROOT);
  // Without the root the chain is partial; without issuers and asked for
  // authorities, none.
  delete settings_->StoreList(CERT_STORE_AUTHORITIES)->Last();
  EXPECT_EQ(BuildClientChain(*settings_, choice, leaf, 3, status), CLIENT_CHAIN_PARTIAL);
  // Deleting an entry has to unlink it from its list too, as the next call searches the same
  // stores.
  delete settings_->StoreList(CERT_STORE_INTERMEDIATE)->Last();
  EXPECT_EQ(BuildClientChain(*settings_, choice, leaf, 3, status), CLIENT_CHAIN_NO_ISSUER);
  // The stores are as in the call before; only the number of authorities asked for differs. With
  // 0, a chain without any issuer still passes as partial.
  EXPECT_EQ(BuildClientChain(*settings_, choice, leaf, 0, status), CLIENT_CHAIN_PARTIAL);
  EXPECT_FALSE(status.IsPending());
}

TEST_F(TlsSettingsStoresTest, AuthoritiesThatNameEachOtherEndTheChain) {
  ASSERT_EQ(settings_->EnsureStoreLoaded(CERT_STORE_PERSONAL), STATUS_OK);
  Store(CERT_STORE_AUTHORITIES, "loop_x", "X");
  Store(CERT_STORE_AUTHORITIES, "loop_y", "Y");
  // The client certificate is loop_x itself, so its chain runs Y, X, Y and so on, and never
  // reaches a root.
  Store(CERT_STORE_PERSONAL, "loop_x", "Mine", 9);
  const CertStoreEntry& mine = *static_cast<CertStoreEntry*>(settings_->StoreList(CERT_STORE_PERSONAL)->First());
  ClientCertChoice choice;
  ErrorStatus status;
  EXPECT_EQ(BuildClientChain(*settings_, choice, mine, 0, status), CLIENT_CHAIN_PARTIAL);
  // Only the limit on links ends such a chain. The issuers gathered up to it are kept, and the
  // result is partial rather than an error.
  EXPECT_EQ(size_t(choice.issuers.GetCount()), CLIENT_CHAIN_MAX_LINKS);
}

}  // namespace
