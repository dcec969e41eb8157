/*
 * Checks how TLS and certificate problems, held as bits of one mask, become an error description,
 * the question put to the user and the warning lines under it. Suite problems and chain problems
 * are gathered separately; TlsWorstProblem picks the one that decides, and TlsAddWrongHost may
 * then add its own, so it has to run after that choice. TlsAddWarningLines lists the problems that
 * the question does not already state. The text tests load small translation files, so expected
 * strings depend on nothing but the test's own data.
 */
#include "core/security/tls/tls_outcome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/language/language_module.h"
#include "core/base/testing/core_fixture.h"
#include "core/security/cert/cert_chain.h"
#include "core/security/cert/cert_dialog.h"
#include "core/security/tls/tls_session.h"
#include "core/security/tls/tls_suites.h"

namespace {

std::u16string Text(const UniString& text) { return std::u16string(text.CStr()); }

// A missing suite is reported as a failure, but the function must still return a valid reference,
// so it falls back to the first row. ADD_FAILURE is used because fatal assertions cannot stand in
// a function that returns a value.
const TlsSuiteRow& Row(uint16_t suite) {
  for (const TlsSuiteRow& row : TlsSuiteTable::ROWS) {
    if (row.suite_id == suite) return row;
  }
  ADD_FAILURE() << suite;
  return TlsSuiteTable::ROWS[0];
}

TEST(TlsOutcomeTest, TheWorstProblemChoosesTheErrorAndTheQuestion) {
  struct Case {
    const char* name;
    uint32_t problems;
    uint32_t description;
    int outcome;
  } cases[] = {
      {"none", 0, 0, TLS_OUTCOME_NONE},
      {"anonymous over an unknown issuer", 0x100 | 0x10, 71, TLS_OUTCOME_ANONYMOUS},
      {"unknown issuer over dates", 0x10 | 0x4, 48, TLS_OUTCOME_ISSUER},
      {"self-signed root", 0x20, 48, TLS_OUTCOME_ISSUER},
      {"not an authority", 0x1000, 48, TLS_OUTCOME_ISSUER},
      {"dates over a warned authority", 0x8 | 0x1, 45, TLS_OUTCOME_DATES},
      {"a warned authority", 0x1, 49, TLS_OUTCOME_WARNED_AUTHORITY},
      {"both low bits are no warning", 0x3, 0, TLS_OUTCOME_NONE},
      {"no encryption over low security", 0x200 | 0x40, 346, TLS_OUTCOME_NO_ENCRYPTION},
      {"weak configuration", 0x80, 71, TLS_OUTCOME_WEAK_CONFIGURATION},
      {"low security", 0x40, 71, TLS_OUTCOME_LOW_SECURITY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TlsOutcome outcome = TlsWorstProblem(c.problems);
    // The mask comes back whole. For 0x100 | 0x10 the anonymous problem decides the description,
    // 71 rather than the issuer's 48, yet both bits are kept for the warning lines.
    EXPECT_EQ(outcome.problems, c.problems);
    EXPECT_EQ(outcome.description, c.description);
    EXPECT_EQ(outcome.outcome, c.outcome);
  }
  // A wrong host is the question only when nothing worse was found.
  TlsOutcome clean = TlsWorstProblem(0);
  TlsAddWrongHost(clean);
  EXPECT_EQ(clean.problems, TLS_PROBLEM_WRONG_HOST);
  EXPECT_EQ(clean.description, 49u);
  EXPECT_EQ(clean.outcome, TLS_OUTCOME_WRONG_HOST);
  TlsOutcome expired = TlsWorstProblem(0x4);
  // The bit is added here too, but the outcome already chosen stays: dates remain the question and
  // the wrong host can only become a warning line.
  TlsAddWrongHost(expired);
  EXPECT_EQ(expired.problems, 0x4 | TLS_PROBLEM_WRONG_HOST);
  EXPECT_EQ(expired.outcome, TLS_OUTCOME_DATES);
}

TEST(TlsOutcomeTest, TheSuiteGivesItsProblemsBeforeTheChain) {
  struct Case {
    const char* name;
    uint16_t suite;
    int level;
    bool anonymous;
    bool weak_configuration;
    uint32_t problems;
  } cases[] = {
      {"a strong suite", 0x002F, 3, false, true, 0},
      {"no encryption", 0x0001, 1, false, false, TLS_PROBLEM_NO_ENCRYPTION},
      {"anonymous", 0x0018, 1, true, true, TLS_PROBLEM_ANONYMOUS},
      // Low security carries the suite's flags above it.
      {"a strong suite lowered to level 1", 0x002F, 1, false, true, TLS_PROBLEM_LOW_SECURITY},
      {"a level-1 suite", 0x0018, 1, false, false, TLS_PROBLEM_LOW_SECURITY | 0x1000},
      {"a level-1 suite, weak configuration", 0x0018, 1, false, true, TLS_PROBLEM_WEAK_CONFIGURATION | 0x1000},
  };
  // The weak-configuration flag counts only at level 1, so the level-3 row gives 0 despite it.
  // Missing encryption and an anonymous suite stand alone, without a low-security bit, although
  // their rows are at level 1 as well.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TlsSession session;
    // The session is handed its own object made from the table row; release() ends the test's
    // ownership of it.
    session.SetSuite(MakeOwn<TlsSuiteInfo>(Row(c.suite)).release());
    session.SetSecurityLevel(c.level);
    EXPECT_EQ(TlsSuiteProblems(session, c.anonymous, c.weak_configuration), c.problems);
  }
  // No suite agreed protects nothing.
  TlsSession none;
  EXPECT_EQ(TlsSuiteProblems(none, false, false), TLS_PROBLEM_NO_ENCRYPTION);
}

// Appends an entry whose issuer and dates are the same fixed words each time, so a finished line
// reveals which field it was filled from. The returned reference holds only until the vector
// reallocates.
CertProblemEntry& Entry(std::vector<CertProblemEntry>& entries, uint32_t flags, const char16_t* subject) {
  CertProblemEntry& entry = entries.emplace_back();
  entry.flags = flags;
  EXPECT_EQ(entry.subject_name.Set(subject), STATUS_OK);
  EXPECT_EQ(entry.issuer_name.Set(u"Issuer"), STATUS_OK);
  EXPECT_EQ(entry.valid_until.Set(u"until"), STATUS_OK);
  EXPECT_EQ(entry.valid_from.Set(u"from"), STATUS_OK);
  return entry;
}

TEST(TlsOutcomeTest, WarningsNeedActionUnlessHarmless) {
  struct Case {
    uint32_t level;
    uint32_t description;
    bool acceptable;
    uint32_t text_id;
  } cases[] = {
      {0, 45, true, 0x7993A389},    {1, 0, true, 0},   {1, 41, true, 0},
      {1, 90, true, 0},             {1, 100, true, 0}, {1, 42, false, 0xDDD40B1F},
      {2, 0, false, 0},             {2, 112, false, 0xC5299C78},
      {2, 115, false, 0xB58E7D96},  {2, 317, false, 0x7993A389},
      {2, 554, false, 0x322F2E16},  {2, 1322, false, 0x822024A2},
  };
  // The level affects only whether the warning is acceptable; the text id follows from the
  // description alone. Level 0 with 45 is therefore acceptable and still has a text.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << "," << c.description);
    EXPECT_EQ(TlsWarningAcceptable(c.level, c.description), c.acceptable);
    EXPECT_EQ(TlsWarningTextId(c.description), c.text_id);
  }
}

class TlsWarningTextTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    // The module goes in before InitCore, so that it is started together with the core.
    ASSERT_EQ(g_core.InstallModule(LanguageModule::SLOT, &language_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    static const char FILE[] =
        "[Translation]\n4269962340=\"Peer said %1:\"\n3207786174=\"We found %1\"\n2290182736=\"Denied.\"\n";
    // The terminating null of the array is not part of the file, hence the size less one.
    ASSERT_EQ(language_.Manager()->LoadFromBytes(FILE, sizeof(FILE) - 1), STATUS_OK);
  }
  // Installed by address, so it must outlive the core's use of it; as a member it lasts until
  // after TearDown.
  LanguageModule language_;
};

TEST_F(TlsWarningTextTest, TheTextIsTitleUrlDescriptionAndTheErrorsOwnText) {
  UniString text;
  // The flag picks the title: true gives the "Peer said" string, false the "We found" one. %1
  // becomes the description number, and a null last argument adds neither text nor separator.
  ASSERT_EQ(TlsComposeWarning(49, true, u"https://a.example/", nullptr, text), STATUS_OK);
  EXPECT_EQ(Text(text), u"Peer said 49:\r\n\r\nhttps://a.example/\r\n\r\nDenied.");
  ASSERT_EQ(TlsComposeWarning(49, false, u"u", u"more", text), STATUS_OK);
  EXPECT_EQ(Text(text), u"We found 49\r\n\r\nu\r\n\r\nDenied.\r\n\r\nmore");
  // A harmless description shows nothing; a missing string leaves its place empty.
  ASSERT_EQ(TlsComposeWarning(100, true, u"u", nullptr, text), STATUS_OK);
  // The same string object is used throughout, so an empty result also shows that earlier text is
  // replaced.
  EXPECT_EQ(Text(text), u"");
  ASSERT_EQ(TlsComposeWarning(48, false, u"u", nullptr, text), STATUS_OK);
  EXPECT_EQ(Text(text), u"We found 48\r\n\r\nu\r\n\r\n");
}

// Each line's text shows its own id and the two texts it was given.
TEST_F(TlsWarningTextTest, EachProblemThatIsNotTheQuestionsOwnGetsALine) {
  const uint32_t ids[] = {0xDAB09FF1, 0x00EF7AF9, 0x52025529, 0x7D6E23DB, 0x88DBA7B7,
                          0xB4B4BAF5, 0xF2D39AAA, 0x402977D6, 0x2D5AB23A};
  std::string file = "[Translation]\n";
  // Keys in a translation file are decimal, so the hexadecimal ids are written out with to_string.
  for (uint32_t id : ids) file += std::to_string(id) + "=\"" + std::to_string(id) + ":%1|%2\"\n";
  ASSERT_EQ(language_.Manager()->LoadFromBytes(file.data(), file.size()), STATUS_OK);
  std::vector<CertProblemEntry> entries;
  entries.reserve(8);
  // Both issuer bits are set, but only the self-signed line is expected: 0x20 takes precedence
  // over 0x10. In the same way 0xC gives just the "from" line, whereas 0x1 | 0x1000 gives two
  // lines.
  Entry(entries, 0x20 | 0x10, u"root");
  Entry(entries, 0x10, u"orphan");
  Entry(entries, 0xC, u"early");
  Entry(entries, 0x4, u"late");
  Entry(entries, 0x1 | 0x1000, u"warned");
  Entry(entries, 0x10 | CERT_PROBLEM_IGNORED, u"ignored");
  // The union covers the problem bits of the entries; the ignored marker itself is not in it.
  EXPECT_EQ(TlsChainProblems(entries.data(), uint32_t(entries.size())), 0x20u | 0x10 | 0xC | 0x1 | 0x1000);
  TlsOutcome outcome = TlsWorstProblem(TLS_PROBLEM_LOW_SECURITY | TLS_PROBLEM_NO_ENCRYPTION | 0x2000);
  TlsAddWrongHost(outcome);
  // The lines depend on which problem became the question, so the comparison below has meaning
  // only with this outcome.
  ASSERT_EQ(outcome.outcome, TLS_OUTCOME_NO_ENCRYPTION);
  CertDialog question(outcome.outcome);
  TlsAddWarningLines(question, outcome, entries.data(), uint32_t(entries.size()), u"a.example/typed", u"b.example");
  auto line = [](uint32_t id, const std::u16string& first, const std::u16string& second) {
    const std::string number = std::to_string(id);
    return std::u16string(number.begin(), number.end()) + u":" + first + u"|" + second;
  };
  const std::vector<std::u16string> expected = {
      line(0xDAB09FF1, u"a.example/typed", u"b.example"),
      // No-encryption is the question itself: no line of its own.
      line(0x00EF7AF9, u"", u""),
      line(0x52025529, u"", u""),
      line(0x7D6E23DB, u"root", u"Issuer"),
      line(0x88DBA7B7, u"orphan", u"Issuer"),
      line(0xB4B4BAF5, u"early", u"from"),
      line(0xF2D39AAA, u"late", u"until"),
      line(0x402977D6, u"warned", u""),
      line(0x2D5AB23A, u"warned", u""),
  };
  std::vector<std::u16string> lines;
  // Lines are read in dialog order: the wrong host and the connection's problems first, then the
  // certificates in the order of their entries.
  for (int i = 0; i < question.WarningCount(); ++i) lines.push_back(Text(*question.WarningLine(i)));
  EXPECT_EQ(lines, expected);
}

}  // namespace
