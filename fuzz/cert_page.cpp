// An arbitrary certificate written as each kind of certificate page. The
// writer answers success, or -2 for a key it cannot read; a finished page is
// loaded; the markup holds no element but the writer's own, so whatever the
// certificate's names and extensions say stays text. The labels carry
// markup characters too.
#include <openssl/x509.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/console/console_module.h"
#include "core/base/language/language_module.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/security/cert/cert_chain.h"
#include "core/security/cert/cert_page.h"
#include "core/security/security_module.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/url_page_units.h"

namespace {

// Every label the pages ask for.
constexpr uint32_t LABELS[] = {
    0x32604E37, 0x2D524D31, 0x873CB9EF, 0x6A8935A4, 0x0964248F, 0xC9E9F50E, 0xF4C85CA3, 0xA4EE6C6F,
    0x5EA00D2B, 0xD057BB89, 0x619589BF, 0xE9DB27E4, 0xA575BED2, 0xCBE0D018, 0xD2D319C6, 0x94355CC4,
    0x337CF4E4, 0x89309A0C, 0x0746E12B, 0x55F9E267, 0xE9C00869, 0xE9C0086A, 0x3ED1FBDD, 0x3ED1FBDE,
    0x5D351E1A, 0xB6B966A1, 0xB6B966A2, 0xB6B96699, 0xB6B9669A, 0xB6B96690, 0x331B699E, 0x8D2F60A4,
    0x2491162D, 0x24911624, 0x4D8B60F5, 0x469821C9, 0xB9AB4294, 0x58708464,
};

// Each entry is compared with everything between '<' and '>', so attributes and the slash of col/
// and br/ are part of the entry. Markup the writer newly emits needs its exact text here, or the
// check aborts on good pages.
constexpr std::u16string_view ELEMENTS[] = {
    u"certificate", u"table class=\"certificate\"", u"table", u"caption", u"col/", u"tr", u"th", u"td",
    u"address", u"subject", u"issuer", u"cn", u"o", u"ou", u"lo", u"pr", u"co", u"br/", u"namex", u"namex_id",
    u"version", u"serialnumber", u"pre", u"issued", u"expires", u"fingerprint class=\"md5\"",
    u"fingerprint class=\"sha-1\"", u"fingerprint", u"keytype", u"keysize", u"keyconfiguration", u"keyalg",
    u"keyname", u"keydata", u"signatureconfiguration", u"signaturealgorithm", u"signaturedata", u"extensions",
    u"extensionname", u"extensioncritical", u"extensiondata", u"!--    --", u"body", u"html",
};

// The modules are static because the core is handed their addresses and uses them after this
// function returns. All four are installed before InitModules runs, inside a RecoveryFrame that
// turns a raised error into a status. The language manager is filled last, once its module is
// initialised.
bool SetUpCore() {
  static ConsoleModule console;
  static UrlModule urls;
  static SecurityModule security;
  static LanguageModule language;
  if (Core::Create().IsError()) return false;
  if (g_core.InstallModule(ConsoleModule::SLOT, &console).IsError() ||
      g_core.InstallModule(UrlModule::SLOT, &urls).IsError() ||
      g_core.InstallModule(SecurityModule::SLOT, &security).IsError() ||
      g_core.InstallModule(LanguageModule::SLOT, &language).IsError()) {
    return false;
  }
  if (RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsError()) return false;
  std::string texts = "[Info]\nLanguage=en\n[Translation]\n";
  for (uint32_t id : LABELS) texts += std::to_string(id) + "=\"<a&b>\"\n";
  return language.Manager()->LoadFromBytes(texts.data(), texts.size()).IsOk();
}

// Every element after the body's start is one of the writer's.
void CheckElements(const std::u16string& page) {
  // The head is not checked. The search resumes one unit past the '<' of the body tag, so that tag
  // itself is skipped.
  size_t at = page.find(u"<body>");
  fuzz::Check(at != std::u16string::npos);
  for (at = page.find(u'<', at + 1); at != std::u16string::npos; at = page.find(u'<', at + 1)) {
    const size_t end = page.find(u'>', at);
    // A '<' that is never closed fails too, and one inside another element, as in <a<b>, is read
    // as the unknown element a<b.
    fuzz::Check(end != std::u16string::npos);
    std::u16string_view element(page.data() + at + 1, end - at - 1);
    // One leading slash is dropped so that /td matches td, while br/ keeps its trailing one.
    if (!element.empty() && element[0] == u'/') element.remove_prefix(1);
    bool known = false;
    for (std::u16string_view name : ELEMENTS) known = known || element == name;
    fuzz::Check(known);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Set-up runs once per process; if it fails, every input is skipped.
  static bool ready = SetUpCore();
  if (!ready || size == 0) return 0;
  ByteArrayRecord der;
  if (der.Set(data, size).IsError()) return 0;
  TlsCertChain chain;
  // Bytes that do not load as a certificate are an ordinary input, not a failure.
  if (!chain.LoadCertificate(der)) return 0;
  for (int kind : {CERT_PAGE_MARKUP, CERT_PAGE_TEXT, CERT_PAGE_SUBJECT, CERT_PAGE_ISSUER, CERT_PAGE_DETAILS,
                   CERT_PAGE_VALID_FROM, CERT_PAGE_VALID_TO}) {
    UrlHandle url;
    // Only the markup page is given a label id; the other kinds pass 0.
    const Status written = chain.WriteCertificatePage(0, url, kind == CERT_PAGE_MARKUP ? LABELS[0] : 0, kind);
    fuzz::Check(written == STATUS_OK || written == STATUS_NO_MEMORY);
    // The URL must be set even when the writer reports an error, so this comes before the early
    // continue.
    fuzz::Check(!url.IsEmpty());
    if (written.IsError()) continue;
    fuzz::Check(url.GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADED);
    if (kind == CERT_PAGE_MARKUP) CheckElements(fuzz::UrlPageUnits(url));
  }
  UrlHandle past;
  // The chain holds one certificate, so index 1 is the first past its end.
  fuzz::Check(chain.WriteCertificatePage(1, past, 0, CERT_PAGE_TEXT) == STATUS_OUT_OF_RANGE);
  return 0;
}
