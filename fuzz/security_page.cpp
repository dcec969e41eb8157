// A session with arbitrary texts (suite description, certificate name and
// fields, status check failure, the server's host name) and problem flags
// written as its security page: the writer answers success or -2, and the
// page it finished is well-formed to the XML reader, so no text of the
// session or host becomes markup. The labels carry markup characters too.
// The first byte picks the session's marks, the second its accepted
// problems; the rest is the texts, split at 0x01 bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/language/language_module.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/security/cert/security_page_writer.h"
#include "core/security/security_module.h"
#include "core/security/tls/tls_server_info.h"
#include "core/security/tls/tls_session.h"
#include "core/url/model/url_host.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"
#include "core/xml/testing/xml_scan_recorder.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/url_page_units.h"

namespace {

constexpr uint32_t LABELS[] = {
    SecurityPageWriter::STRING_TITLE,        SecurityPageWriter::STRING_PROTOCOL,
    SecurityPageWriter::STRING_SERVER_NAME,  SecurityPageWriter::STRING_ISSUED_TO,
    SecurityPageWriter::STRING_ISSUED_BY,    SecurityPageWriter::STRING_SERVER_CHAIN,
    SecurityPageWriter::STRING_VALIDATED_CHAIN, SecurityPageWriter::STRING_CLIENT_CHAIN,
};

// The accepted problems the page names, one per bit of the second byte.
constexpr uint32_t PROBLEMS[] = {0x100, 0x10, 0x1000, 0x8, 0x4, 0x1, 0x200, 0x40};

UrlModule g_urls;

bool SetUpCore() {
  static ConsoleModule console;
  static SecurityModule security;
  static LanguageModule language;
  if (Core::Create().IsError()) return false;
  if (g_core.InstallModule(ConsoleModule::SLOT, &console).IsError() ||
      g_core.InstallModule(UrlModule::SLOT, &g_urls).IsError() ||
      g_core.InstallModule(SecurityModule::SLOT, &security).IsError() ||
      g_core.InstallModule(LanguageModule::SLOT, &language).IsError()) {
    return false;
  }
  if (RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsError()) return false;
  std::string texts = "[Info]\nLanguage=en\n[Translation]\n";
  for (uint32_t id : LABELS) texts += std::to_string(id) + "=\"<a&b> \\\"q\\\" ]]>\"\n";
  return language.Manager()->LoadFromBytes(texts.data(), texts.size()).IsOk();
}

std::vector<std::u16string> Texts(const uint8_t* data, size_t size, bool pairs) {
  std::vector<std::u16string> texts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0x01) {
      texts.emplace_back();
    } else if (pairs && i + 1 < size && data[i + 1] != 0x01) {
      texts.back().push_back(char16_t(data[i] | data[i + 1] << 8));
      ++i;
    } else {
      texts.back().push_back(char16_t(data[i]));
    }
  }
  return texts;
}

Status SetText(UniString& out, const std::u16string& text) { return out.Set(text.c_str(), int(text.size())); }

// A host name the URL layer takes: the text's printable ASCII, or a
// default.
std::string HostName(const std::u16string& text) {
  std::string name;
  for (char16_t c : text) {
    if (c > 0x20 && c < 0x7F && c != u'/' && c != u'?' && c != u'#' && c != u'@' && c != u':') name.push_back(char(c));
  }
  return name.empty() ? "localhost" : name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = SetUpCore();
  if (!ready || size < 2) return 0;
  const uint8_t marks = data[0];
  uint32_t accepted = 0;
  for (size_t bit = 0; bit < std::size(PROBLEMS); ++bit) {
    if (data[1] & (1u << bit)) accepted |= PROBLEMS[bit];
  }
  const std::vector<std::u16string> texts = Texts(data + 2, size - 2, marks & 0x80);
  auto text = [&](size_t index) { return index < texts.size() ? texts[index] : std::u16string(); };

  UrlHost* host = g_urls.Facade()->GetHostNarrow(HostName(text(0)).c_str(), true);
  if (host == nullptr) return 0;
  host->AddRef();
  TlsServerInfo* server = TlsServerInfo::FindOrCreate(host, uint16_t(marks & 0x08 ? 443 : 4433));
  TlsSession session;
  bool made = server != nullptr && SetText(session.Description(), text(1)).IsOk() &&
              SetText(session.CertificateName(), text(2)).IsOk() &&
              SetText(session.OcspFailureText(), text(3)).IsOk();
  for (size_t i = 4; made && i < texts.size() && i < 12; ++i) {
    Own<UniString> field = MakeOwn<UniString>();
    made = field && SetText(*field, texts[i]).IsOk() && session.CertificateFields().Add(std::move(field)).IsOk();
  }
  if (made) {
    session.SetUserAccepted(marks & 0x01);
    session.SetVerificationFlags(accepted | (marks & 0x02 ? 0x400 : 0) | (marks & 0x04 ? 0x20 : 0));
    session.SetFlags((marks & 0x10 ? TlsSession::FLAG_OCSP_REQUEST_FAILED : 0) |
                     (marks & 0x20 ? TlsSession::FLAG_OCSP_RESPONSE_FAILED : 0));
    UrlHandle url;
    fuzz::Check(g_urls.Facade()->GetNewInternalUrl(&url).IsOk() && !url.IsEmpty());
    SecurityPageWriter writer(url, session, *server);
    const Status written = writer.Write();
    fuzz::Check(written == STATUS_OK || written == STATUS_NO_MEMORY);
    if (written.IsOk()) {
      fuzz::Check(url.GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADED);
      const std::u16string page = fuzz::UrlPageUnits(url);
      fuzz::Check(!page.empty());
      const XmlScanOutcome outcome = XmlScanDocument(page);
      fuzz::Check(outcome.status == Status(XmlScanner::RUN_ENDED));
    }
  }
  TlsDeleteHostServerInfo(host);
  host->Release();
  return 0;
}
