// The security information page of a TLS session: a generated internal
// document in the system's own vocabulary (server, protocol, certificate
// names, accepted problems, status check failures and the three chains),
// styled by the certificate style sheet. Every value from the session or
// host is escaped. Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/status/status.h"
#include "core/security/tls/tls_vector.h"
#include "core/url/pages/generated_page.h"


class TlsServerInfo;
class TlsSession;

class SecurityPageWriter : public GeneratedPage {
 public:
  // UI strings of the page.
  static constexpr uint32_t STRING_TITLE = 0xACC6E8D9;
  static constexpr uint32_t STRING_PROTOCOL = 0x46250841;
  static constexpr uint32_t STRING_SERVER_NAME = 0x717FD4D7;
  static constexpr uint32_t STRING_ISSUED_TO = 0x43DFCAE1;
  static constexpr uint32_t STRING_ISSUED_BY = 0x43DFC899;
  static constexpr uint32_t STRING_SERVER_CHAIN = 0xEB1AC977;
  static constexpr uint32_t STRING_VALIDATED_CHAIN = 0x87AA6EAE;
  static constexpr uint32_t STRING_CLIENT_CHAIN = 0x840CE85F;
  // The file preference that names the style sheet.
  static constexpr int32_t FILE_PREF_CERTIFICATE_STYLE = 5;

  SecurityPageWriter(const UrlHandle& target, TlsSession& session, const TlsServerInfo& server) noexcept;

  // A new internal URL receives the session's page; out of memory is
  // recorded in the core's conditions. The session keeps the URL.
  static void MakePage(TlsSession& session, const TlsServerInfo& server);

  // The whole page, then the session keeps its URL: STATUS_OK or the first
  // failure, with what was written kept.
  Status Write();
  Status WriteLabeled(std::u16string_view before, uint32_t id, std::u16string_view after);
  // Each certificate of the list, first to last, in the certificate markup.
  Status WriteChain(CertificateList& list, uint32_t caption_id);

 private:
  Status WriteProblems();
  // The text escaped, with characters no markup may carry replaced.
  Status AppendValue(std::u16string_view text);
  TlsSession& session_;
  const TlsServerInfo& server_;
};
