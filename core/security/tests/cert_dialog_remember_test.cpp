// A connection question answered with "remember": the answer is written to
// the security files, so settings read anew from them (as at the next
// start) know the trusted site or the distrusted certificate.
#include <gtest/gtest.h>

#include "core/security/cert/cert_dialog.h"
#include "core/security/tests/cert_tools.h"
#include "core/security/tests/settings_fixture.h"

namespace {

// One certificate is made for the whole suite; the test reads it back with Der and uses it both as
// the dialog's list and as the key of the lookups.
class CertDialogRememberTest : public settings_testing::SettingsFixture {
 protected:
  static void SetUpTestSuite() {
    MakeCertFolder("nimbo-remember");
    Request("site", "/CN=site.test", RSA_KEY_COMMAND);
    Sign("site", "", "subjectAltName = DNS:site.test");
  }
  static void TearDownTestSuite() { RemoveCertFolder(); }
};

TEST_F(CertDialogRememberTest, ARememberedAnswerOutlivesTheSettingsThatTookIt) {
  const Bytes der = Der("site");
  CertificateList list;
  ASSERT_EQ(list.Vector().SetCount(1), STATUS_OK);
  ASSERT_EQ(list.Vector().At(0)->Set(der.data(), der.size()), STATUS_OK);
  const ByteArrayRecord& leaf = *list.Vector().At(0);
  UrlHost* host = nullptr;
  ASSERT_EQ(urls_.Service()->GetHost("site.test", true, &host), STATUS_OK);
  // Rows share the files, so their order and ports matter. The site trusted at 444 stays stored,
  // yet the last row finds no trust at 445. The remembered refusal comes last because
  // FindUntrusted takes no port and would find it in any later row.
  const struct {
    const char* name;
    uint32_t choice;
    uint16_t port;
    bool trusted;
    bool untrusted;
  } rows[] = {
      {"accepted once", CertDialog::CHOICE_ACCEPT, 443, false, false},
      {"accepted and remembered", CertDialog::CHOICE_ACCEPT | CertDialog::CHOICE_REMEMBER, 444, true, false},
      {"refused and remembered", CertDialog::CHOICE_DECLINE | CertDialog::CHOICE_REMEMBER, 445, false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(TlsSettings::InitGlobal());
    {
      // The inner scope destroys the dialog before the settings it answered into are released.
      CertDialog question(CertDialog::KIND_UNKNOWN_ISSUER);
      ASSERT_EQ(question.SetCertificates(list), STATUS_OK);
      question.from_connection = true;
      question.host = host;
      question.port = row.port;
      question.Answer(false, row.choice);
      // Only the accept bit decides the value; the remember bit leaves it unchanged.
      EXPECT_EQ(question.AnswerValue(), row.choice & CertDialog::CHOICE_ACCEPT ? 1 : 0);
    }
    // A new start: the settings as their files hold them.
    TlsSettings::ReleaseGlobal();
    ASSERT_TRUE(TlsSettings::InitGlobal());
    TlsSettings& global = *TlsSettings::Global();
    // Both stores are loaded first, so a null from the lookups below means there is no entry, not
    // that a store is still unread.
    ASSERT_EQ(global.EnsureStoreLoaded(CERT_STORE_TRUSTED_SITES), STATUS_OK);
    ASSERT_EQ(global.EnsureStoreLoaded(CERT_STORE_UNTRUSTED), STATUS_OK);
    EXPECT_EQ(global.FindTrusted(leaf, host, row.port) != nullptr, row.trusted);
    EXPECT_EQ(global.FindUntrusted(leaf) != nullptr, row.untrusted);
    TlsSettings::ReleaseGlobal();
  }
}

}  // namespace
