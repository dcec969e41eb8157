/*
 * Turns what a handshake found out about a server into one verdict, asks the user when there is a
 * problem, and carries the link on or ends it by the answer. Suite and chain problems are gathered
 * as bits in one word; the worst of them picks the kind of question and the alert, and the others
 * become extra lines in the dialog. VerificationOutcome builds the question, ShowQuestion parks it
 * in question_ with the user wait raised, and Answered takes it out again. ContinueAfterStep then
 * resumes the record the handshake stopped in. The flags stored in the session before asking are
 * those later remembered with an accepted certificate.
 */
#include "core/security/tls/tls_outcome.h"

#include <iterator>
#include <string_view>

#include "core/base/language/language_module.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/messages/message_router.h"
#include "core/base/strings/integer_text.h"
#include "core/security/cert/cert_dialog.h"
#include "core/security/cert/cert_chain.h"
#include "core/security/cert/cert_host_names.h"
#include "core/security/tls/tls_client_link.h"
#include "core/security/tls/tls_key_exchange.h"
#include "core/security/tls/tls_question_windows.h"
#include "core/security/tls/tls_server_info.h"
#include "core/security/tls/tls_session.h"
#include "core/security/tls/tls_settings.h"
#include "core/security/tls/tls_suites.h"
#include "core/url/model/url_host.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/url/service/url_module.h"

namespace {

// These bits are tested on single entries in TlsAddWarningLines and on the bits of all counted
// entries together in TlsWorstProblem.
constexpr uint32_t ENTRY_ISSUER_UNKNOWN = 0x10;
constexpr uint32_t ENTRY_SELF_SIGNED_ROOT = 0x20;
constexpr uint32_t ENTRY_EXPIRED = 0x4;
constexpr uint32_t ENTRY_NOT_YET_VALID = 0x8;
constexpr uint32_t ENTRY_AUTHORITY = 0x1000;
constexpr uint32_t ENTRY_WARNED = 1;

// An outcome's description is also a key into WARNING_TEXTS: 48 set for an unknown issuer finds
// the row with text 0xA72A0AE0.
constexpr uint32_t DESC_INSUFFICIENT_SECURITY = 71;
constexpr uint32_t DESC_UNKNOWN_CA = 48;
constexpr uint32_t DESC_CERTIFICATE_EXPIRED = 45;
constexpr uint32_t DESC_ACCESS_DENIED = 49;

constexpr uint32_t TITLE_FROM_PEER = 0xFE827464;
constexpr uint32_t TITLE_LOCAL = 0xBF32EEBE;
constexpr uint32_t TEXT_OTHER = 0xB58E7D96;
constexpr uint32_t ALERT_USER_CANCELED = 90;

struct ConnectionLine {
  uint32_t problem;
  int own_outcome;  // the line is left out when this is the question's kind
  uint32_t text_id;
};

// The dialog's connection lines come in the order of these rows, whatever the order in which the
// problems were found.
constexpr ConnectionLine CONNECTION_LINES[] = {
    {TLS_PROBLEM_LOW_SECURITY, TLS_OUTCOME_LOW_SECURITY, 0x00EF7AF9},
    {TLS_PROBLEM_WEAK_CONFIGURATION, TLS_OUTCOME_WEAK_CONFIGURATION, 0xB7ECE3F2},
    {TLS_PROBLEM_ANONYMOUS, TLS_OUTCOME_ANONYMOUS, 0x757C8F06},
    {TLS_PROBLEM_NO_ENCRYPTION, TLS_OUTCOME_NO_ENCRYPTION, 0x2236D2CE},
    {0x1000, -1, 0x96C7D309},
    {0x2000, -1, 0x52025529},
    {0x4000, -1, 0x64D3D598},
    {0x8000, -1, 0xD8E1DD55},
};

// A range of descriptions, both ends included, that share a text. A text_id of 0 means that
// nothing is shown.
struct WarningText {
  uint32_t first;
  uint32_t last;
  uint32_t text_id;
};

// Searched from the top, and the first row that holds the number wins. Description 21 falls in the
// row 20 to 22 and gives 0xC5299C78; a number in no row gets TEXT_OTHER. The rows with text 0 are
// the same four descriptions that TlsWarningAcceptable lets pass at warning level, but here they
// are silent at every level.
constexpr WarningText WARNING_TEXTS[] = {
    {0, 0, 0},           {41, 41, 0},           {90, 90, 0},           {100, 100, 0},
    {10, 10, 0xC5299C78}, {20, 22, 0xC5299C78}, {30, 30, 0xC5299C78}, {47, 47, 0xC5299C78},
    {50, 51, 0xC5299C78}, {110, 114, 0xC5299C78}, {40, 40, 0xDBB2B1FC}, {42, 42, 0xDDD40B1F},
    {43, 43, 0x7B03E061}, {44, 44, 0x366674E8}, {45, 45, 0x7993A389}, {46, 46, 0x318C1248},
    {48, 48, 0xA72A0AE0}, {49, 49, 0x88816A50}, {60, 60, 0x09CB0C04}, {336, 336, 0xDC53451D},
    {848, 848, 0x47F4CA61}, {16639, 16639, 0xBF0B3431}, {346, 346, 0x2236D2CE}, {70, 70, 0x5E173B5B},
    {71, 71, 0x52E8D2AB}, {80, 80, 0xDC53451D}, {808, 808, 0x40FF2620}, {298, 298, 0xC624AC3D},
    {554, 554, 0x322F2E16}, {1066, 1066, 0x822024A2}, {1322, 1322, 0x822024A2}, {810, 810, 0x5D84CC8F},
    {296, 296, 0xE16C742D}, {552, 552, 0x06D00B6D}, {317, 317, 0x7993A389}, {592, 592, 0xF0137675},
    {1104, 1104, 0x9EE34095}, {327, 327, 0x52E8D2AB},
};

// The UI string with its first "%1" replaced by the number.
Status NumberedText(uint32_t text_id, uint32_t number, UniString& out) {
  UniString text;
  // Only lack of memory is passed on. Any other failure goes on with whatever text there is, at
  // worst an empty one, so a missing string does not stop the warning.
  if (GetUiString(int32_t(text_id), &text) == STATUS_NO_MEMORY) return STATUS_NO_MEMORY;
  uni_char digits[DECIMAL_TEXT_SIZE];
  FormatDecimal(int32_t(number), digits);
  const uni_char* whole = text.CStr() ? text.CStr() : u"";
  for (const uni_char* at = whole; *at; ++at) {
    if (at[0] == u'%' && at[1] == u'1') {
      RETURN_IF_ERROR(out.Append(whole, int(at - whole)));
      RETURN_IF_ERROR(out.Append(digits));
      return out.Append(at + 2);
    }
  }
  return out.Append(whole);
}

Status AppendUiString(uint32_t text_id, UniString& out) {
  UniString text;
  const Status got = GetUiString(int32_t(text_id), &text);
  if (got == STATUS_NO_MEMORY) return got;
  return text.IsEmpty() ? STATUS_OK : out.Append(text.CStr());
}

// The certificate's names as shown: each once, in their order, ";"
// between (a common name often repeats a DNS name).
Status ShownNames(const ByteArrayRecord& joined, UniString& out) {
  // A view into the joined bytes, not a copy: joined must stay unchanged while the loop runs.
  const std::string_view all(reinterpret_cast<const char*>(joined.Data()), joined.Length());
  for (size_t start = 0; start < all.size();) {
    size_t end = all.find(';', start);
    if (end == std::string_view::npos) end = all.size();
    const std::string_view name = all.substr(start, end - start);
    bool seen = false;
    // Compares with each earlier whole name, so "a.com" is not taken for a repeat of "aa.com". For
    // "a.com;b.com;a.com" the third name starts at 12, matches the one at 0 and is left out,
    // giving "a.com;b.com". The search for ";" cannot fail here, since one stands just before
    // start.
    for (size_t at = 0; !seen && at < start;) {
      size_t next = all.find(';', at);
      seen = all.substr(at, next - at) == name;
      at = next + 1;
    }
    if (!name.empty() && !seen) {
      if (!out.IsEmpty()) RETURN_IF_ERROR(out.AppendChar(u';'));
      // The names come from the server's certificate, so their bytes are escaped before they
      // become dialog text.
      RETURN_IF_ERROR(TlsEscapeBytes(reinterpret_cast<const uint8_t*>(name.data()), name.size(), out));
    }
    start = end + 1;
  }
  return STATUS_OK;
}

}  // namespace

// The checks go from worst to mildest and the first that holds returns alone: an anonymous suite
// without a key is reported only as having no encryption.
uint32_t TlsSuiteProblems(const TlsSession& session, bool anonymous, bool weak_configuration) {
  const TlsSuiteInfo* suite = session.Suite();
  if (suite == nullptr || suite->KeyLength() == 0) return TLS_PROBLEM_NO_ENCRYPTION;
  if (anonymous) return TLS_PROBLEM_ANONYMOUS;
  // A session level above 1 ends the check with no problem, so the suite's own level and flags
  // count only for levels 0 and 1.
  if (session.SecurityLevel() > 1) return 0;
  // A weak configuration is blamed only when the suite is below level 3 too. Level 2 with a weak
  // configuration gives the weak configuration bit; level 3 with the same setting gives the low
  // security bit.
  const uint32_t low = suite->SecurityLevel() < 3 && weak_configuration ? TLS_PROBLEM_WEAK_CONFIGURATION
                                                                        : TLS_PROBLEM_LOW_SECURITY;
  // The suite's flags move up 12 bits to where CONNECTION_LINES looks for them: flag 2 becomes
  // 0x2000. The mask keeps the result within 21 bits.
  return (low | (uint32_t(suite->SecurityFlags()) << 12)) & 0x1FFFFF;
}

// Joins the bits of the entries that are not marked ignored. A null list or a count of 0 gives 0,
// no problem.
uint32_t TlsChainProblems(const CertProblemEntry* entries, uint32_t count) {
  uint32_t problems = 0;
  for (uint32_t i = 0; entries && i < count; ++i) {
    if (!(entries[i].flags & CERT_PROBLEM_IGNORED)) problems |= entries[i].flags;
  }
  return problems;
}

// The order of the tests is the ranking. With 0x14, issuer unknown and expired, the issuer test
// comes first, so the outcome is TLS_OUTCOME_ISSUER with description 48, and the expiry survives
// only in problems, from which TlsAddWarningLines still makes a line. When no test holds, the
// outcome keeps its initial value.
TlsOutcome TlsWorstProblem(uint32_t problems) {
  TlsOutcome result;
  result.problems = problems;
  auto set = [&](uint32_t description, int outcome) {
    result.description = description;
    result.outcome = outcome;
    return result;
  };
  if (problems & TLS_PROBLEM_ANONYMOUS) return set(DESC_INSUFFICIENT_SECURITY, TLS_OUTCOME_ANONYMOUS);
  if (problems & (ENTRY_ISSUER_UNKNOWN | ENTRY_SELF_SIGNED_ROOT | ENTRY_AUTHORITY)) {
    return set(DESC_UNKNOWN_CA, TLS_OUTCOME_ISSUER);
  }
  if (problems & (ENTRY_EXPIRED | ENTRY_NOT_YET_VALID)) return set(DESC_CERTIFICATE_EXPIRED, TLS_OUTCOME_DATES);
  // Bit 1 counts only while bit 2 is clear: a low pair of 1 matches, 3 does not.
  if ((problems & 3) == ENTRY_WARNED) return set(DESC_ACCESS_DENIED, TLS_OUTCOME_WARNED_AUTHORITY);
  if (problems & TLS_PROBLEM_NO_ENCRYPTION) return set(ALERT_NO_ENCRYPTION, TLS_OUTCOME_NO_ENCRYPTION);
  if (problems & TLS_PROBLEM_WEAK_CONFIGURATION) {
    return set(DESC_INSUFFICIENT_SECURITY, TLS_OUTCOME_WEAK_CONFIGURATION);
  }
  if (problems & TLS_PROBLEM_LOW_SECURITY) return set(DESC_INSUFFICIENT_SECURITY, TLS_OUTCOME_LOW_SECURITY);
  return result;
}

// Must run after TlsWorstProblem, because a wrong host ranks below every problem found there. The
// bit is added in any case, so the dialog can still name the mismatch when another problem picked
// the question.
void TlsAddWrongHost(TlsOutcome& outcome) {
  outcome.problems |= TLS_PROBLEM_WRONG_HOST;
  if (outcome.outcome != TLS_OUTCOME_NONE) return;
  outcome.description = DESC_ACCESS_DENIED;
  outcome.outcome = TLS_OUTCOME_WRONG_HOST;
}

// Adds lines in a fixed order: the host mismatch, the connection, then each certificate. Null
// names and a null entry list are allowed.
void TlsAddWarningLines(CertDialog& question, const TlsOutcome& outcome, const CertProblemEntry* entries,
                        uint32_t count, const uni_char* server_names, const uni_char* certificate_name) {
  auto text = [](const uni_char* value) { return std::u16string_view(value ? value : u""); };
  auto text_of = [](const UniString& value) {
    return std::u16string_view(value.CStr() ? value.CStr() : u"", size_t(value.Length()));
  };
  const uint32_t problems = outcome.problems;
  if (problems & TLS_PROBLEM_WRONG_HOST) {
    question.AddWarningLine(0xDAB09FF1, text(server_names), text(certificate_name));
  }
  for (const ConnectionLine& line : CONNECTION_LINES) {
    // The question's own kind gets no line, as the dialog is already about it; the other problems
    // of the connection do.
    if ((problems & line.problem) && outcome.outcome != line.own_outcome) question.AddWarningLine(line.text_id, u"", u"");
  }
  for (uint32_t i = 0; entries && i < count; ++i) {
    const CertProblemEntry& entry = entries[i];
    const uint32_t flags = entry.flags;
    if (flags & CERT_PROBLEM_IGNORED) continue;
    const std::u16string_view subject = text_of(entry.subject_name);
    // One certificate gets at most one line about its issuer and one about its dates. The
    // self-signed root wins over the unknown issuer, and not yet valid wins over expired.
    if (flags & ENTRY_SELF_SIGNED_ROOT) {
      question.AddWarningLine(0x7D6E23DB, subject, text_of(entry.issuer_name));
    } else if (flags & ENTRY_ISSUER_UNKNOWN) {
      question.AddWarningLine(0x88DBA7B7, subject, text_of(entry.issuer_name));
    }
    if (flags & ENTRY_NOT_YET_VALID) {
      question.AddWarningLine(0xB4B4BAF5, subject, text_of(entry.valid_from));
    } else if (flags & ENTRY_EXPIRED) {
      question.AddWarningLine(0xF2D39AAA, subject, text_of(entry.valid_until));
    }
    if ((flags & 3) == ENTRY_WARNED) question.AddWarningLine(0x402977D6, subject, u"");
    if (flags & ENTRY_AUTHORITY) question.AddWarningLine(0x2D5AB23A, subject, u"");
  }
}

// Level none passes with any description. At warning level only 0, 41, 90 and 100 pass; the same
// numbers at fatal level do not.
bool TlsWarningAcceptable(uint32_t level, uint32_t description) {
  if (level == ALERT_LEVEL_NONE) return true;
  return level == ALERT_LEVEL_WARNING &&
         (description == 0 || description == 41 || description == 90 || description == 100);
}

uint32_t TlsWarningTextId(uint32_t description) {
  for (const WarningText& row : WARNING_TEXTS) {
    if (description >= row.first && description <= row.last) return row.text_id;
  }
  return TEXT_OTHER;
}

// An empty out with STATUS_OK means that there is nothing to show, which ReportWarning relies on.
// Otherwise the parts are the numbered title, the URL and the text, with a blank line between
// them, then error_text when it is not empty. On failure out may hold only some of the parts.
Status TlsComposeWarning(uint32_t description, bool from_peer, const uni_char* url, const uni_char* error_text,
                         UniString& out) {
  out.Delete(0);
  const uint32_t text_id = TlsWarningTextId(description);
  if (text_id == 0) return STATUS_OK;
  RETURN_IF_ERROR(NumberedText(from_peer ? TITLE_FROM_PEER : TITLE_LOCAL, description, out));
  RETURN_IF_ERROR(out.Append(u"\r\n\r\n"));
  if (url) RETURN_IF_ERROR(out.Append(url));
  RETURN_IF_ERROR(out.Append(u"\r\n\r\n"));
  RETURN_IF_ERROR(AppendUiString(text_id, out));
  if (error_text && *error_text) {
    RETURN_IF_ERROR(out.Append(u"\r\n\r\n"));
    RETURN_IF_ERROR(out.Append(error_text));
  }
  return STATUS_OK;
}

// The link's side: the outcome of a checked chain, the question, and the
// answer.

UrlHandle TlsClientLink::CurrentUrlHandle() {
  // The layer above answers with the URL itself; none answers leaves it empty.
  UrlHandle url;
  ReportProgress(PROGRESS_URL, 0, nullptr, &url);
  return url;
}

// An empty URL is no error: out is then empty and the status is OK.
Status TlsClientLink::CurrentUrl(UniString& out) {
  out.Delete(0);
  const UrlHandle url = CurrentUrlHandle();
  return url.IsEmpty() ? STATUS_OK : url.BuildUniName(URL_STR_NAME, false, &out);
}

// The caller has to look at *answered as well as the result. OUTCOME_GOES_ON comes back both when
// nothing is wrong and when a question is now open or an error was raised in its place; in those
// last two cases *answered is false. OUTCOME_NOT_SHOWN means that a step failed and its error has
// been raised.
int TlsClientLink::VerificationOutcome(bool* answered) {
  *answered = true;
  TlsConnectionState* pending = Pending();
  TlsSession* session = pending->Session();
  TlsKeyExchange* exchange = pending->KeyExchange();
  if (session == nullptr || exchange == nullptr) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return OUTCOME_NOT_SHOWN;
  }
  // The chain check found the leaf among those accepted for this host and port.
  if (session->UserAccepted()) return OUTCOME_GOES_ON;

  uint32_t count = 0;
  const CertProblemEntry* entries = exchange->ProblemList(&count);
  TlsSettings* settings = Settings();
  TlsOutcome outcome = TlsWorstProblem(
      TlsSuiteProblems(*session, exchange->IsAnonymous(), settings && settings->WeakConfiguration()) |
      TlsChainProblems(entries, count));

  UniString server_names;
  UniString certificate_name;
  TlsCertChain* chain = pending->Chain();
  UrlHost* host = Server();
  if (host && server_names.Set(host->GetHostName()).IsError()) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return OUTCOME_NOT_SHOWN;
  }
  // Both forms are shown when the typed name differs from the host's name: host "a" typed as "b"
  // gives "a/b".
  if (host && host->HasTypedName() && server_names.Compare(host->TypedName()) != 0 &&
      (server_names.Append(u"/").IsError() || server_names.Append(host->TypedName()).IsError())) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return OUTCOME_NOT_SHOWN;
  }
  bool named = false;
  if (chain && chain->Count() > 0 && host) {
    UrlModule* urls = UrlModule::Current();
    CertHostNames names(urls ? urls->Service() : nullptr);
    chain->CollectServerNames(0, names);
    const ByteArrayRecord& joined = names.JoinedNames();
    // CollectServerNames gives no result to test here, so a failure in it is looked for as a
    // pending error on the names or the chain.
    if (names.IsPending() || chain->IsPending() ||
        ShownNames(joined, certificate_name).IsError()) {
      RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
      return OUTCOME_NOT_SHOWN;
    }
    named = names.MatchHost(host);
  }
  // The first certificate field becomes the session's certificate name, which RememberAcceptance
  // later copies into its record. This happens only when the host matched.
  if (named) {
    OwningPtrVector<UniString>& fields = session->CertificateFields();
    if (fields.GetCount() > 0 && session->CertificateName().Set(fields.Get(0)->CStr()).IsError()) {
      RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
      return OUTCOME_NOT_SHOWN;
    }
  } else if (chain && chain->Count() > 0) {
    // An anonymous exchange has no certificate whose names could miss.
    *answered = false;
    TlsAddWrongHost(outcome);
  }
  // Stored after the host check, so that bit is included, and before any return below, because
  // RememberAcceptance takes the flags from the session once the user has accepted.
  session->SetVerificationFlags(outcome.problems);
  if (outcome.outcome == TLS_OUTCOME_NONE) return OUTCOME_GOES_ON;
  *answered = false;
  // Nobody may be asked: the problem is the answer.
  if (pending->NoInteraction()) {
    RaiseError(ALERT_LEVEL_FATAL, outcome.description);
    return OUTCOME_GOES_ON;
  }

  Own<CertDialog> question = MakeOwn<CertDialog>(outcome.outcome);
  bool made = question != nullptr;
  if (made) {
    CertDialog& q = *question;
    q.version.Set(session->Version().Major(), session->Version().Minor());
    q.error_.Set(ALERT_LEVEL_FATAL, outcome.description);
    q.url = CurrentUrlHandle();
    q.host = host;
    q.port = Port();
    q.from_connection = true;
    q.expiry_problem = (outcome.problems & (ENTRY_EXPIRED | ENTRY_NOT_YET_VALID)) != 0;
    // The message and the target must be the pair that ShowQuestion subscribes to, or the answer
    // would not reach this link.
    q.answer_message = MSG_TLS_CERT_ANSWER;
    q.answer_target = uintptr_t(Id());
    // The dialog's own chain: the link's goes on with the handshake.
    Own<TlsCertChain> shown = chain ? chain->Clone() : nullptr;
    // No chain at all is fine; a chain that could not be cloned is a failure.
    made = (chain == nullptr || shown != nullptr) && q.SetCertificates(session->ServerChain()).IsOk() &&
           q.suite_description.Set(session->Description().CStr()).IsOk();
    if (made) {
      q.SetChain(std::move(shown), false);
      TlsAddWarningLines(q, outcome, entries, count, server_names.CStr(), certificate_name.CStr());
      ReportProgress(PROGRESS_WINDOW, 0, nullptr, &q.window);
    }
  }
  if (!made) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return OUTCOME_NOT_SHOWN;
  }
  return ShowQuestion(std::move(question)) ? OUTCOME_GOES_ON : OUTCOME_NOT_SHOWN;
}

// Takes over the question. On failure the error is raised, and the subscription, the user wait and
// question_ are undone, so the link is not left waiting for an answer that cannot come.
bool TlsClientLink::ShowQuestion(Own<CertDialog> question) {
  MessageRouter* router = Router();
  const MessageParam id = static_cast<MessageParam>(Id());
  // Subscribed before the dialog is shown, so that an early answer has a receiver.
  if (router == nullptr || router->Subscribe(this, MSG_TLS_CERT_ANSWER, id).IsError()) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return false;
  }
  question_ = std::move(question);
  // Raised first: an answer given at once finds the link waiting.
  RaiseUserWait();
  if (!TlsShowQuestion(*question_)) {
    LowerUserWait();
    router->Unsubscribe(this, MSG_TLS_CERT_ANSWER, id);
    question_.reset();
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return false;
  }
  return true;
}

// Does nothing when no question is held, so it may be called more than once, and the user wait is
// lowered only for a question that ShowQuestion raised it for.
void TlsClientLink::DropQuestion() {
  if (!question_) return;
  // Nobody will hear the answer now.
  TlsWithdrawQuestion(*question_);
  question_.reset();
  if (MessageRouter* router = Router()) router->Unsubscribe(this, MSG_TLS_CERT_ANSWER, static_cast<MessageParam>(Id()));
  LowerUserWait();
}

// Saves the accepted leaf with its name, fields and problem flags in the server info. False means
// that nothing was added: the record is filled completely before it is handed over, so a failure
// halfway leaves the server info as it was.
bool TlsClientLink::RememberAcceptance() {
  TlsSession* session = Pending()->Session();
  TlsServerInfo* info = ServerInfo();
  if (session == nullptr || info == nullptr) return false;
  // An anonymous server shows no certificate to be known by again.
  if (session->ServerChain().Vector().Count() == 0) return true;
  Own<AcceptedCertificate> record = MakeOwn<AcceptedCertificate>();
  // The server's own certificate is the first in its chain.
  const ByteArrayRecord& leaf = *session->ServerChain().Vector().At(0);
  if (!record || record->Certificate().Set(leaf.Data(), leaf.Length()).IsError() ||
      record->Name().Set(session->CertificateName().CStr()).IsError()) {
    return false;
  }
  for (UniString* field : session->CertificateFields()) {
    Own<UniString> copy = MakeOwn<UniString>();
    if (!copy || copy->Set(field->CStr()).IsError() || record->Fields().Add(std::move(copy)).IsError()) return false;
  }
  record->SetProblemFlags(session->VerificationFlags());
  info->AddAcceptedCertificate(std::move(record));
  certificate_accepted_ = true;
  return true;
}

// Takes the answer and returns the link's next state. The question is moved out first, which frees
// question_ for another question that the resumed handshake may ask, and the old dialog data lives
// until this call returns. The user wait must already be lowered, since ContinueAfterStep reads on
// only at a count of 0.
int TlsClientLink::Answered(int64_t answer) {
  Own<CertDialog> question = std::move(question_);
  int state = state_;
  if (state == STATE_ASKED_CERTIFICATE) {
    // The dialog holds the user's choice; the message says that it came.
    if (question && TlsAnswerAccepts(answer) && question->AnswerValue() == 1) {
      if (!RememberAcceptance()) {
        RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
        return FailPending(STATE_FAILED, true);
      }
      TlsSession* session = Pending()->Session();
      // The accepted mark makes VerificationOutcome go on at once if this session is checked
      // again. Level 1 is not above 1, so TlsSuiteProblems still reports a weak suite for it.
      session->SetSecurityLevel(1);
      session->SetUserAccepted(true);
      session->SetFlags(session->Flags() | TlsSession::FLAG_USER_ACCEPTED);
      state = STATE_READING_SERVER;
    } else {
      // The refusal is the question's error (a dialog closed unanswered
      // has its own), shown to the user.
      may_fall_back_ = false;
      const uint32_t level = question ? question->Error().Level() : ALERT_LEVEL_UNSPECIFIED;
      const uint32_t description = question ? question->Error().Description() : ALERT_INTERNAL_ERROR;
      ReportWarning(level, description, false);
      state_ = state = Fail(level, description, STATE_FAILED, true);
    }
  } else if (!TlsAnswerAccepts(answer)) {
    // The record the question stopped in is not to be processed after a refusal.
    DiscardCurrentRecord();
    if (handshake_done_) {
      state_ = state = CloseLink(STATE_CLOSING_OPEN);
    } else {
      // Mid-handshake the server waits for us: a close would wait for it
      // for ever. The refusal ends the attempt.
      may_fall_back_ = false;
      state_ = state = Fail(ALERT_LEVEL_FATAL, ALERT_USER_CANCELED, STATE_FAILED, true);
    }
  } else if (state == STATE_ASKED_CLIENT_CERTIFICATE) {
    // The question is only lent for this call and may be null.
    state = ClientCertificateChosen(question.get());
    if (state == STATE_FAILED) return FailPending(STATE_FAILED, false);
    state_ = state;
  } else if (state == STATE_WAIT_STATUS || state == STATE_WAIT_STATUS_AGAIN || state == STATE_WAIT_OTHER) {
    // These waits need no more than consent: reading the server's messages goes on.
    state_ = state = STATE_READING_SERVER;
  } else {
    state_ = state = CloseLink(state);
  }
  return ContinueAfterStep(state);
}

// The candidates go into the dialog. Its answer comes by the same message and id as a certificate
// question; the state tells Answered which of the two it was.
bool TlsClientLink::AskClientCertificate(Own<ClientCertCandidates> candidates) {
  TlsSession* session = Pending()->Session();
  Own<CertDialog> question = MakeOwn<CertDialog>(CertDialog::KIND_CLIENT_CERTIFICATE);
  bool made = question != nullptr && session != nullptr;
  if (made) {
    CertDialog& q = *question;
    q.client_candidates = std::move(candidates);
    q.version.Set(session->Version().Major(), session->Version().Minor());
    q.url = CurrentUrlHandle();
    q.host = Server();
    q.port = Port();
    q.answer_message = MSG_TLS_CERT_ANSWER;
    q.answer_target = uintptr_t(Id());
    made = q.suite_description.Set(session->Description().CStr()).IsOk();
    ReportProgress(PROGRESS_WINDOW, 0, nullptr, &q.window);
  }
  if (!made) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return false;
  }
  return ShowQuestion(std::move(question));
}

// Picks up reading where a question interrupted it. Idle, failed and closing states have nothing
// left to read and come back unchanged.
int TlsClientLink::ContinueAfterStep(int state) {
  if (state == STATE_IDLE || state == STATE_FAILED || state == STATE_CLOSING_OPEN || state == STATE_CLOSING) {
    return state;
  }
  TlsRecord* record = CurrentRecordPayload();
  // The accepting branch of Answered changes only its local state; here it becomes the link's,
  // before the handshake is processed further.
  state_ = state;
  if (record && record->ContentType() == TLS_CONTENT_HANDSHAKE) {
    // The rest of the record the question stopped in.
    int next = ProcessHandshakeRecord();
    // A pending error ends the link here only if no new question is open.
    if (IsPending() && UserWaitCount() == 0) next = FailPending(next, false);
    state_ = next;
    // The handshake asked again. The record is kept, because the next answer has to continue in
    // it.
    if (UserWaitCount() != 0) return state_;
    DiscardCurrentRecord();
  }
  // Later records are taken up only when nobody is being asked and the link is not idle.
  if (UserWaitCount() == 0 && state_ != STATE_IDLE) {
    DecryptInbound();
    OnDataReady(0);
  }
  return state_;
}

// Shows a warning unless it is an acceptable one. A failure to build the text is swallowed, as the
// warning is only information beside the link's own error handling.
void TlsClientLink::ReportWarning(uint32_t level, uint32_t description, bool from_peer) {
  if (TlsWarningAcceptable(level, description)) return;
  UniString url;
  UniString text;
  if (CurrentUrl(url).IsError() || TlsComposeWarning(description, from_peer, url.CStr(), nullptr, text).IsError()) {
    return;
  }
  // Set even when there is no text: a fatal 90 is not acceptable, but its table row has text 0, so
  // it counts as shown without anything being reported.
  warning_shown_ = true;
  if (text.IsEmpty()) return;
  char* utf8 = text.DupUtf8();
  if (utf8 == nullptr) return;
  // The text is freed right after this call, so a receiver that needs it longer must copy it.
  ReportProgress(PROGRESS_WARNING, 0, utf8, nullptr);
  CoreFree(utf8);
}
