// What a verified server chain and the agreed suite mean for a connection:
// the problem flags, the worst problem's error and outcome, the lines of the
// question put to the user, and the warning texts of failures.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class CertDialog;
class TlsSession;
class UniString;
struct CertProblemEntry;

// Problem flags of the connection besides the chain entries' own.
inline constexpr uint32_t TLS_PROBLEM_LOW_SECURITY = 0x40;
inline constexpr uint32_t TLS_PROBLEM_WEAK_CONFIGURATION = 0x80;
inline constexpr uint32_t TLS_PROBLEM_ANONYMOUS = 0x100;
inline constexpr uint32_t TLS_PROBLEM_NO_ENCRYPTION = 0x200;
inline constexpr uint32_t TLS_PROBLEM_WRONG_HOST = 0x400;

// Outcomes: the kind of question the worst problem asks.
inline constexpr int TLS_OUTCOME_NONE = 0;
inline constexpr int TLS_OUTCOME_WARNED_AUTHORITY = 4;
inline constexpr int TLS_OUTCOME_WRONG_HOST = 5;
inline constexpr int TLS_OUTCOME_ISSUER = 7;
inline constexpr int TLS_OUTCOME_DATES = 10;
inline constexpr int TLS_OUTCOME_LOW_SECURITY = 14;
inline constexpr int TLS_OUTCOME_ANONYMOUS = 15;
inline constexpr int TLS_OUTCOME_NO_ENCRYPTION = 16;
inline constexpr int TLS_OUTCOME_WEAK_CONFIGURATION = 17;

struct TlsOutcome {
  uint32_t problems = 0;
  // Of level 2; 0 with no problem.
  uint32_t description = 0;
  int outcome = TLS_OUTCOME_NONE;
};

// The suite's flags: no encryption, else an anonymous exchange, else for a
// session of level 1 or below low security (weak configuration under a
// suite below level 3 when the settings say so) with the session's flags
// in bits 12 to 20.
uint32_t TlsSuiteProblems(const TlsSession& session, bool anonymous, bool weak_configuration);
// The flags of the entries that are not ignored.
uint32_t TlsChainProblems(const CertProblemEntry* entries, uint32_t count);
// The worst of the flags chooses the error and the outcome.
TlsOutcome TlsWorstProblem(uint32_t problems);
// A host the certificate does not name: the flag, and when nothing worse
// was found the wrong-host error and outcome.
void TlsAddWrongHost(TlsOutcome& outcome);

// One line per problem that is not the question's own outcome, then one
// per problem of each entry with the entry's texts. A line whose text is
// missing or cannot be made is left out.
void TlsAddWarningLines(CertDialog& question, const TlsOutcome& outcome, const CertProblemEntry* entries,
                          uint32_t count, const uni_char* server_names, const uni_char* certificate_name);

// Whether an error needs no action: none, or one of the harmless warnings.
bool TlsWarningAcceptable(uint32_t level, uint32_t description);
// The UI string of a failure's description; 0 shows no text.
uint32_t TlsWarningTextId(uint32_t description);
// The title (the peer's alert or our own error, with its number), the URL,
// the description's text and the error's own text, blank lines between.
Status TlsComposeWarning(uint32_t description, bool from_peer, const uni_char* url, const uni_char* error_text,
                         UniString& out);
