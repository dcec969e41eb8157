// The certificate dialog model as the user interface drives it: answers to
// a connection question and what they store, the install action that a
// connection question never offers, the texts read back from certificate
// pages, and the authorities manager over the profile's store files.
#include "core/security/cert/cert_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/language/language_module.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/messages/message_ids.h"
#include "core/security/settings/cert_store_entry.h"
#include "core/security/testing/tls_https_setup.h"
#include "core/security/tests/settings_fixture.h"
#include "core/security/tests/tls_https_fixture.h"
#include "core/url/service/url_module.h"

namespace {

// Hears the dialog's answer message.
class AnswerListener final : public MessageListener {
 public:
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override {
    // Messages are only recorded here; the test checks them after pumping the loop.
    heard.push_back({id, first, second});
  }
  struct Heard {
    MessageId id;
    MessageParam first;
    MessageParam second;
  };
  std::vector<Heard> heard;
};

// Drives CertDialog over the running modules of the HTTPS fixture. The router delivers the answer
// message to listener_, and the language module supplies the texts that the dialog formats.
class CertDialogTest : public TlsHttpsFixture {
 protected:
  // This static method hides the base one, and GoogleTest calls only this one, so the base set-up
  // has to be called by hand. The extra authority is signed here but not put into any store, which
  // the install test relies on.
  static void SetUpTestSuite() {
    TlsHttpsFixture::SetUpTestSuite();
    Request("stray", "/CN=Stray Root", RSA_KEY_COMMAND);
    Sign("stray", "", AUTHORITY_EXTENSIONS);
  }
  Status StartModules() override {
    // The language module goes into its slot before the base starts the other modules; a failure
    // here stops the start at once.
    RETURN_IF_ERROR(g_core.InstallModule(LanguageModule::SLOT, &language_));
    return TlsHttpsFixture::StartModules();
  }
  void SetUp() override {
    TlsHttpsFixture::SetUp();
    // A failed ASSERT in the base method returns only from that method, so without this check the
    // set-up would go on over modules that did not start.
    if (HasFatalFailure()) return;
    const std::string texts = ReadFile(std::string(NIMBO_SOURCE_DIR) + "/data/english.lng");
    ASSERT_EQ(language_.Manager()->LoadFromBytes(texts.data(), texts.size()), STATUS_OK);
    ASSERT_EQ(g_core.MainRouter()->Subscribe(&listener_, MSG_TLS_CERT_ANSWER, TARGET), STATUS_OK);
  }
  void TearDown() override {
    // The listener is a member of the fixture, so it leaves the router before the base takes the
    // modules down.
    g_core.MainRouter()->UnsubscribeListener(&listener_);
    TlsHttpsFixture::TearDown();
  }

  // Links a question to its listener: the fixture subscribes with this value, Question sets it as
  // answer_target, and it comes back as the first parameter of the message.
  static constexpr MessageParam TARGET = 0x4711;

  // A connection question of the kind about the named certificates.
  Own<CertDialog> Question(int kind, std::initializer_list<const char*> names) {
    Own<CertDialog> dialog = MakeOwn<CertDialog>(kind);
    CertificateList list;
    EXPECT_EQ(list.Vector().SetCount(names.size()), STATUS_OK);
    size_t i = 0;
    for (const char* name : names) {
      // Certificates keep the order of the names, so with {"rsa", "ca"} the leaf is item 0 and its
      // authority item 1.
      const Bytes der = Der(name);
      EXPECT_EQ(list.Vector().At(i++)->Set(der.data(), der.size()), STATUS_OK);
    }
    EXPECT_EQ(dialog->SetCertificates(list), STATUS_OK);
    // The dialog needs the certificates twice: as the list set above and as a parsed chain. The
    // chain is loaded from a certificate message holding a copy of the same list, so the two
    // always agree.
    CertificateMessage message;
    EXPECT_EQ(message.Certificates().Vector().CopyFrom(list.Vector()), STATUS_OK);
    Own<TlsCertChain> chain = MakeOwn<TlsCertChain>();
    EXPECT_TRUE(chain->LoadMessage(message));
    dialog->from_connection = true;
    dialog->host = host_;
    dialog->port = 443;
    dialog->answer_message = MSG_TLS_CERT_ANSWER;
    dialog->answer_target = TARGET;
    // Ownership of the chain passes to the dialog here; the local pointer must not be used
    // afterwards.
    dialog->SetChain(std::move(chain), true);
    return dialog;
  }
  int Entries(TlsSettings& settings, int store) {
    int count = 0;
    while (settings.GetStoreEntry(store, count)) ++count;
    return count;
  }
  std::string Title(TlsSettings& settings, int index) {
    UniString text;
    if (settings.GetEntryTitle(CERT_STORE_AUTHORITIES, index, text) != 1) return "<none>";
    std::string out;
    for (const uni_char* c = text.CStr(); c && *c; ++c) out += char(*c);
    return out;
  }
  // Keeps the low byte of each character, which is enough for the ASCII parts the tests compare. A
  // null text gives an empty result.
  static std::string Narrow(const UniString& text) {
    std::string out;
    for (const uni_char* c = text.CStr(); c && *c; ++c) out += char(*c);
    return out;
  }

  LanguageModule language_;
  AnswerListener listener_;
};

TEST_F(CertDialogTest, AnswersToAConnectionQuestionAndWhatTheyStore) {
  const Bytes leaf = Der("rsa");
  ByteArrayRecord first;
  ASSERT_EQ(first.Set(leaf.data(), leaf.size()), STATUS_OK);
  // The flag matters when no choice is given: with choice 0 and the flag set the question is
  // simply refused, while choice 0 without the flag is refused and also records an internal error.
  // Only the rows with CHOICE_REMEMBER leave anything in the stores.
  const struct {
    uint32_t choice;
    bool flag;
    int answer;
    bool trusted;
    bool untrusted;
    bool error;
  } rows[] = {
      {CertDialog::CHOICE_OK, false, 1, false, false, false},
      {CertDialog::CHOICE_ACCEPT, false, 1, false, false, false},
      {CertDialog::CHOICE_ACCEPT | CertDialog::CHOICE_REMEMBER, false, 1, true, false, false},
      {CertDialog::CHOICE_DECLINE, false, 0, false, false, false},
      {CertDialog::CHOICE_DECLINE | CertDialog::CHOICE_REMEMBER, false, 0, false, true, false},
      {0, true, 0, false, false, false},
      {0, false, 0, false, false, true},
  };
  TlsSettings& global = *TlsSettings::Global();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.choice);
    // Each row starts with neither memory.
    if (CertStoreEntry* site = global.FindTrusted(first, host_, 443)) delete site;
    // Without this the distrust stored by the fifth row would still be found in the sixth and
    // seventh, which expect none. The trusted site of the third row would spoil the fourth in the
    // same way.
    if (CertStoreEntry* bad = global.FindUntrusted(first)) delete bad;
    // Emptied before the answer, so the wait below ends on this row's message and not on one left
    // from the row before.
    listener_.heard.clear();
    Own<CertDialog> dialog = Question(CertDialog::KIND_UNKNOWN_ISSUER, {"rsa", "ca"});
    dialog->Answer(row.flag, row.choice);
    EXPECT_EQ(dialog->AnswerValue(), row.answer);
    EXPECT_EQ(global.FindTrusted(first, host_, 443) != nullptr, row.trusted);
    EXPECT_EQ(global.FindUntrusted(first) != nullptr, row.untrusted);
    EXPECT_EQ(dialog->Error().Description() == ALERT_INTERNAL_ERROR, row.error);
    // The answer message is waited for through the message loop. The wait is an ASSERT because the
    // next lines index heard[0].
    ASSERT_TRUE(PumpUntil([&] { return !listener_.heard.empty(); }));
    EXPECT_EQ(listener_.heard[0].first, TARGET);
    // The second parameter is 1 even for a refusal: the CHOICE_DECLINE row has AnswerValue 0 and
    // still hears 1. A listener must therefore read the answer from the dialog, not from the
    // message.
    EXPECT_EQ(listener_.heard[0].second, 1);
  }
}

// Out of memory at each allocation in turn: items or texts that cannot be
// made are missing or fail with -2, never half made.
TEST_F(CertDialogTest, OutOfMemoryLeavesItemsWholeOrMissing) {
  // Has no fixed end: nth grows by one each pass until a pass finishes without reaching its nth
  // allocation. By then every allocation of the two calls has failed once.
  for (uint64_t nth = 1;; ++nth) {
    Own<CertDialog> dialog = Question(CertDialog::KIND_UNKNOWN_ISSUER, {"rsa", "ca"});
    // Armed only after the question is built, so the failures fall into ItemCount and ItemTexts
    // and not into the fixture's own set-up.
    CoreAllocator::FailNthAllocation(nth);
    const int count = dialog->ItemCount();
    UniString subject, issuer, information;
    bool allowed = true, warn = false;
    const Status texts = dialog->ItemTexts(0, subject, issuer, information, &allowed, &warn);
    // Read before the injection is switched off. Switching it off matters in the last pass, where
    // the failure is still pending and would otherwise strike later code such as the teardown.
    const bool hit = CoreAllocator::InjectedFailureHit();
    CoreAllocator::FailNthAllocation(0);
    EXPECT_LE(count, 2) << nth;
    EXPECT_TRUE(texts.IsOk() || texts == STATUS_NO_MEMORY) << nth;
    // The pass without a failure proves that the calls do give both items and full texts, so the
    // sweep cannot pass by always returning nothing.
    if (!hit) {
      EXPECT_EQ(count, 2);
      EXPECT_TRUE(texts.IsOk());
      EXPECT_NE(Narrow(subject).find("localhost"), std::string::npos);
      break;
    }
  }
}

TEST_F(CertDialogTest, AConnectionQuestionNeverOffersToInstallTheRoot) {
  // The root is not in the store; the server sent it.
  Own<CertDialog> connection = Question(CertDialog::KIND_UNKNOWN_ISSUER, {"stray"});
  EXPECT_EQ(connection->ActionIsInstall(), 0u);
  EXPECT_FALSE(connection->HasItemAction());
  EXPECT_EQ(connection->MessageId(), 0x3C1718F5u);
  // The item action is sent although it was not offered. It must count as a refusal and add
  // nothing to the authorities, which the count below confirms.
  connection->Answer(false, CertDialog::CHOICE_ITEM_ACTION);
  EXPECT_EQ(connection->AnswerValue(), 0);
  int count = 0;
  while (TlsSettings::Global()->GetStoreEntry(CERT_STORE_AUTHORITIES, count)) ++count;
  EXPECT_EQ(count, 1) << "only the suite's own authority";
}

TEST_F(CertDialogTest, TextsComeFromTheCertificatePages) {
  Own<CertDialog> dialog = Question(CertDialog::KIND_UNKNOWN_ISSUER, {"rsa", "ca"});
  // The address is set before the items are first asked for, because it becomes the first line of
  // the information text checked below.
  ASSERT_EQ(UrlModule::Current()->Facade()->GetUrlNarrow(&dialog->url, "https://localhost/"),
            STATUS_OK);
  ASSERT_EQ(dialog->suite_description.Set(u"128 bit AES"), STATUS_OK);
  dialog->show_warnings = true;
  // A format of the language file with its two places, and a first text
  // too long to show whole.
  const std::u16string long_name(5000, u'x');
  // The 5000 characters are cut so that the whole line, not just the inserted name, comes to
  // exactly CERT_WARNING_MAX.
  dialog->AddWarningLine(2296096695u, long_name, u"Https Authority");
  dialog->AddWarningLine(0x12345678u, u"a", u"b");  // no such text: no line
  ASSERT_EQ(dialog->WarningCount(), 1);
  EXPECT_EQ(dialog->WarningLine(0)->Length(), int32_t(CERT_WARNING_MAX));
  EXPECT_EQ(dialog->WarningLine(1), nullptr);

  ASSERT_EQ(dialog->ItemCount(), 2);
  CertDialogItem* leaf = dialog->FindItem(0);
  ASSERT_NE(leaf, nullptr);
  // Two items have the indexes 0 and 1, so 2 is the first index past the end and gives null.
  EXPECT_EQ(dialog->FindItem(2), nullptr);
  EXPECT_EQ(Narrow(leaf->Name()), "localhost");
  EXPECT_NE(Narrow(leaf->Subject()).find("localhost"), std::string::npos);
  EXPECT_NE(Narrow(leaf->Issuer()).find("Https Authority"), std::string::npos);
  const std::string information = Narrow(leaf->Information());
  // Searching backwards from position 0 can match only at the very start, so this tests a prefix.
  EXPECT_EQ(information.rfind("https://localhost/\r\n", 0), 0u) << information;
  EXPECT_NE(information.find(" : TLS v1.0   128 bit AES\r\n\r\n"), std::string::npos)
      << information;
  // With show_warnings set, the shortened warning line is part of the item's information as well.
  EXPECT_NE(information.find("xxxx"), std::string::npos);
  EXPECT_FALSE(leaf->ValidFrom().IsEmpty());
  EXPECT_FALSE(leaf->ValidTo().IsEmpty());
}

// The managers over the profile's own store files.
class CertManagerTest : public settings_testing::SettingsFixture {
 protected:
  static void SetUpTestSuite() {
    MakeCertFolder("nimbo-cert-manager");
    // Five authorities fill the store file. The two imported ones stay out of it, so that an
    // import of either adds a new entry.
    for (int i = 0; i < 5; ++i) {
      const std::string name = "auth" + std::to_string(i);
      Request(name, "/CN=Authority " + std::to_string(i));
      Sign(name, "", AUTHORITY_EXTENSIONS);
    }
    Request("imported_der", "/CN=Imported Der");
    Sign("imported_der", "", AUTHORITY_EXTENSIONS);
    Request("imported_pem", "/CN=Imported Pem");
    Sign("imported_pem", "", AUTHORITY_EXTENSIONS);
  }
  static void TearDownTestSuite() { RemoveCertFolder(); }
  void SetUp() override {
    settings_testing::SettingsFixture::SetUp();
    if (HasFatalFailure()) return;
    // The profile folder the store files go to.
    PutFile(u"\\Profile\\readme.txt", "");
    // The settings started by the base are dropped and started again, now that the profile folder
    // exists.
    TlsSettings::ReleaseGlobal();
    ASSERT_TRUE(TlsSettings::InitGlobal());
  }
  void TearDown() override {
    // Released while the base fixture still stands, since the settings work on its files.
    TlsSettings::ReleaseGlobal();
    settings_testing::SettingsFixture::TearDown();
  }
  // Store entries are numbered from 0 without gaps, so the first null index is the count.
  static int Entries(TlsSettings& settings, int store) {
    int count = 0;
    while (settings.GetStoreEntry(store, count)) ++count;
    return count;
  }
  static std::string Title(TlsSettings& settings, int index) {
    UniString text;
    // A missing entry gives a marker instead of an empty text, so it cannot be taken for an entry
    // whose title is empty.
    if (settings.GetEntryTitle(CERT_STORE_AUTHORITIES, index, text) != 1) return "<none>";
    std::string out;
    for (const uni_char* c = text.CStr(); c && *c; ++c) out += char(*c);
    return out;
  }
  static std::string Narrow(const UniString& text) {
    std::string out;
    for (const uni_char* c = text.CStr(); c && *c; ++c) out += char(*c);
    return out;
  }
};

TEST_F(CertManagerTest, TheAuthoritiesManagerChangesTheStoreOnlyWhenClosed) {
  // Five authorities in the profile's store file, as a saved profile has them.
  std::string lines;
  for (int i = 0; i < 5; ++i) {
    const Bytes der = Der("auth" + std::to_string(i));
    ByteArrayRecord certificate, subject;
    ASSERT_EQ(certificate.Set(der.data(), der.size()), STATUS_OK);
    TlsCertChain chain;
    ASSERT_TRUE(chain.LoadCertificate(certificate));
    // The subject is taken from the parsed certificate, so the subject and certificate fields of
    // one record belong together.
    ASSERT_EQ(chain.SubjectName(0, subject), STATUS_OK);
    lines += "0 2 nest\n1 33 text Authority" + std::to_string(i) + "\n1 32 int 1\n1 34 hex " +
             settings_testing::Hex(subject) + "\n1 35 hex " + settings_testing::Hex(certificate) +
             "\n";
  }
  Write(u"nbcacrt6.dat", 0x5050031, lines);
  Write(u"nbicacrt6.dat", 0x5050031, "");
  // The settings from SetUp were started before these files were written; only a new start is
  // certain to read them.
  TlsSettings::ReleaseGlobal();
  ASSERT_TRUE(TlsSettings::InitGlobal());
  TlsSettings& global = *TlsSettings::Global();
  ASSERT_EQ(global.EnsureStoreLoaded(CERT_STORE_AUTHORITIES), STATUS_OK);
  ASSERT_EQ(Entries(global, CERT_STORE_AUTHORITIES), 5);
  // Titles are noted before anything is deleted, because indexes shift afterwards. Despite their
  // names, these two hold the titles at indexes 2 and 3.
  const std::string second = Title(global, 2);
  const std::string third = Title(global, 3);

  // Deleting item 2 shows the former item 3 there; cancelling keeps all.
  {
    CertManager manager(new CertDialog(CertDialog::KIND_AUTHORITIES_MANAGER),
                        true);  // the manager deletes it
    ASSERT_EQ(manager.Open(), STATUS_OK);
    ASSERT_EQ(manager.Count(), 5);
    ASSERT_TRUE(manager.Delete(manager.Item(2)));
    EXPECT_EQ(manager.Count(), 4);
    UniString name;
    ASSERT_EQ(manager.Item(2)->Name(name), STATUS_OK);
    EXPECT_EQ(Narrow(name), third);
    // Cancel has to come before Close: a Close without it writes the deletion to the store, as the
    // next block shows.
    manager.Cancel();
    manager.Close();
  }
  EXPECT_EQ(Entries(*TlsSettings::Global(), CERT_STORE_AUTHORITIES), 5);

  // Deleting, warning and importing, then closing: the store and its file.
  {
    CertManager manager(new CertDialog(CertDialog::KIND_AUTHORITIES_MANAGER), true);
    ASSERT_EQ(manager.Open(), STATUS_OK);
    ASSERT_TRUE(manager.Delete(manager.Item(2)));
    CertManagerItem* first = manager.Item(0);
    ASSERT_NE(first, nullptr);
    // The flag is known to be off first, so setting it is a real change that the close has to
    // store.
    EXPECT_FALSE(first->Warn());
    first->SetWarn(true);
    manager.Close();
  }
  TlsSettings& after = *TlsSettings::Global();
  EXPECT_EQ(Entries(after, CERT_STORE_AUTHORITIES), 4);
  // A changed entry is kept at the end of the store.
  bool warned = false;
  for (int i = 0; i < 4; ++i) {
    // Entries may have moved, so they are recognised by title and not by index: the deleted title
    // must be gone, and only Authority0 may carry the warning.
    EXPECT_NE(Title(after, i), second);
    const CertStoreEntry* entry = after.GetStoreEntry(CERT_STORE_AUTHORITIES, i);
    EXPECT_EQ(entry->warn, Title(after, i) == "Authority0") << i;
    warned = warned || entry->warn;
  }
  EXPECT_TRUE(warned);
  // The file holds what the store holds.
  Own<TlsSettings> fresh = TlsSettings::Create(0, after.FolderId());
  // A separate settings object over the same folder has to read the file itself, so it cannot
  // merely repeat what the global object holds in memory.
  ASSERT_TRUE(fresh);
  EXPECT_EQ(Entries(*fresh, CERT_STORE_AUTHORITIES), 4);

  // A root in DER and one in PEM after blank lines come in; other files
  // do not.
  const Bytes der = Der("imported_der");
  PutFile(u"\\Profile\\root.cer", std::string(der.begin(), der.end()));
  PutFile(u"\\Profile\\root.pem", "\r\n  \r\n" + ReadFile(g_cert_dir + "/imported_pem.pem"));
  PutFile(u"\\Profile\\notes.txt", "not a certificate at all");
  {
    CertManager manager(new CertDialog(CertDialog::KIND_AUTHORITIES_MANAGER), true);
    ASSERT_EQ(manager.Open(), STATUS_OK);
    EXPECT_TRUE(manager.Import(u"\\Profile\\root.cer"));
    EXPECT_TRUE(manager.Import(u"\\Profile\\root.pem"));
    EXPECT_FALSE(manager.Import(u"\\Profile\\notes.txt"));
    EXPECT_FALSE(manager.Import(u"\\Profile\\missing.cer"));
    // Four entries were left and two of the four imports succeed, which makes 6; the refused file
    // and the missing one add nothing.
    EXPECT_EQ(manager.Count(), 6);
    manager.Close();
  }
  EXPECT_EQ(Entries(*TlsSettings::Global(), CERT_STORE_AUTHORITIES), 6);
  // Read again from its file the store keeps the imports, each titled by
  // its subject.
  Own<TlsSettings> reread = TlsSettings::Create(0, TlsSettings::Global()->FolderId());
  ASSERT_TRUE(reread);
  ASSERT_EQ(Entries(*reread, CERT_STORE_AUTHORITIES), 6);
  // The four older entries hold indexes 0 to 3, so the imports are at 4 and 5.
  for (int i = 4; i < 6; ++i) EXPECT_FALSE(Title(*reread, i).empty()) << i;
  // The personal store takes no import here.
  CertDialog personal(CertDialog::KIND_PERSONAL_MANAGER);
  EXPECT_FALSE(personal.ImportFile(u"\\Profile\\root.cer"));
}

TEST_F(CertManagerTest, SettingOneFlagOfAnAuthorityKeepsTheOtherAndIsStoredOnClose) {
  std::string lines;
  for (int i = 0; i < 2; ++i) {
    const Bytes der = Der("auth" + std::to_string(i));
    ByteArrayRecord certificate, subject;
    ASSERT_EQ(certificate.Set(der.data(), der.size()), STATUS_OK);
    TlsCertChain chain;
    ASSERT_TRUE(chain.LoadCertificate(certificate));
    ASSERT_EQ(chain.SubjectName(0, subject), STATUS_OK);
    lines += "0 2 nest\n1 33 text Authority" + std::to_string(i) + "\n1 32 int 1\n1 34 hex " +
             settings_testing::Hex(subject) + "\n1 35 hex " + settings_testing::Hex(certificate) +
             "\n";
  }
  // Each step sets one flag of item 0; both flags are read back after it.
  const struct {
    bool set_warn;
    bool value;
    bool warn;
    bool allowed;
  } steps[] = {
      {true, true, true, true},   {false, false, true, false}, {true, false, false, false},
      {false, true, false, true}, {true, true, true, true},    {false, false, true, false},
  };
  // Each pass runs the steps from 0 up to last and then closes, so the state after every step is
  // also stored once, not only the final one.
  for (size_t last = 0; last < std::size(steps); ++last) {
    SCOPED_TRACE(last);
    // The close of the previous pass changed the stored flags, so the file is written afresh. The
    // checks on the new item confirm that it starts allowed and without a warning.
    Write(u"nbcacrt6.dat", 0x5050031, lines);
    Write(u"nbicacrt6.dat", 0x5050031, "");
    TlsSettings::ReleaseGlobal();
    ASSERT_TRUE(TlsSettings::InitGlobal());
    {
      CertManager manager(new CertDialog(CertDialog::KIND_AUTHORITIES_MANAGER),
                          true);  // the manager deletes it
      ASSERT_EQ(manager.Open(), STATUS_OK);
      CertManagerItem* item = manager.Item(0);
      ASSERT_NE(item, nullptr);
      EXPECT_FALSE(item->Warn());
      EXPECT_TRUE(item->Allowed());
      for (size_t i = 0; i <= last; ++i) {
        if (steps[i].set_warn) {
          item->SetWarn(steps[i].value);
        } else {
          item->SetAllowed(steps[i].value);
        }
        EXPECT_EQ(item->Warn(), steps[i].warn) << i;
        EXPECT_EQ(item->Allowed(), steps[i].allowed) << i;
      }
      // A flag-only edit is a change the close keeps.
      manager.Close();
    }
    TlsSettings& after = *TlsSettings::Global();
    ASSERT_EQ(Entries(after, CERT_STORE_AUTHORITIES), 2);
    for (int i = 0; i < 2; ++i) {
      const CertStoreEntry* entry = after.GetStoreEntry(CERT_STORE_AUTHORITIES, i);
      // A changed entry may move within the store, so it is found by its title. The other
      // authority must keep both flags off in every pass.
      const bool changed = Title(after, i) == "Authority0";
      EXPECT_EQ(entry->warn, changed && steps[last].warn) << i;
      // The store keeps the opposite of Allowed: after step 1 the item is not allowed and deny is
      // true.
      EXPECT_EQ(entry->deny, changed && !steps[last].allowed) << i;
    }
  }
}

}  // namespace
