/*
 * Builds the page that describes a TLS session: the host and port, the protocol, the certificate's
 * names, the problems the user accepted and three certificate chains. MakePage gets a fresh
 * internal URL and runs Write on it, and Write appends the parts in page order and hands the
 * finished URL to the session as its last step. Fixed markup goes in through Append, while text
 * from the session, the host or the language file goes through AppendValue. The first failing step
 * ends the writing and its status is returned.
 */
#include "core/security/cert/security_page_writer.h"

#include <iterator>
#include <string_view>

#include "core/base/language/language_module.h"
#include "core/base/module/core.h"
#include "core/base/strings/uni_string.h"
#include "core/prefs/folder_pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/security/cert/cert_chain.h"
#include "core/security/cert/cert_page.h"
#include "core/security/tls/tls_messages.h"
#include "core/security/tls/tls_server_info.h"
#include "core/security/tls/tls_session.h"
#include "core/url/model/punycode.h"
#include "core/url/model/url_host.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"

namespace {

// The view borrows the string's buffer, so the UniString must outlive it and stay unchanged. A
// null buffer is replaced by an empty literal.
std::u16string_view View(const UniString& text) noexcept {
  return std::u16string_view(text.CStr() ? text.CStr() : u"", size_t(text.Length()));
}

// Folds ASCII letters only; other characters must match exactly in EqualNoCase.
uni_char Lower(uni_char c) { return c >= u'A' && c <= u'Z' ? uni_char(c - u'A' + u'a') : c; }

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// The host's name as its reader knows it: each label in the ASCII-compatible
// form decoded, a label that does not decode kept as it is.
Status DisplayName(std::string_view ascii, UniString* out) {
  RETURN_IF_ERROR(out->Set(u""));
  size_t start = 0;
  for (;;) {
    const size_t dot = ascii.find('.', start);
    const std::string_view label =
        ascii.substr(start, dot == std::string_view::npos ? dot : dot - start);
    // A host label has at most 63 characters, so 64 places are enough for its decoded form. The
    // prefix test below takes "XN--" as well as "xn--"; "xn--mnchen-3ya" comes out as "münchen".
    uint32_t points[64];
    size_t count = 0;
    const bool encoded = label.size() > 4 && (label[0] | 0x20) == 'x' && (label[1] | 0x20) == 'n' &&
                         label[2] == '-' && label[3] == '-' &&
                         PunycodeDecode(label.substr(4), points, std::size(points), &count).IsOk();
    if (!encoded) RETURN_IF_ERROR(out->Append8(label.data(), int(label.size())));
    for (size_t i = 0; encoded && i < count; ++i) {
      const uint32_t c = points[i];
      // Code points past 16 bits need a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which
      // gives 0xD83D and 0xDE00.
      if (c >= 0x10000) {
        RETURN_IF_ERROR(out->AppendChar(uni_char(0xD800 + ((c - 0x10000) >> 10))));
        RETURN_IF_ERROR(out->AppendChar(uni_char(0xDC00 + ((c - 0x10000) & 0x3FF))));
      } else {
        RETURN_IF_ERROR(out->AppendChar(uni_char(c)));
      }
    }
    if (dot == std::string_view::npos) return STATUS_OK;
    RETURN_IF_ERROR(out->AppendChar(u'.'));
    // After a trailing dot, start equals the size of the name; substr still allows that and gives
    // an empty last label.
    start = dot + 1;
  }
}

// The file: URL of the certificate style sheet; empty without one.
Status StyleSheetUrl(UniString* out) {
  RETURN_IF_ERROR(out->Set(u""));
  auto* folders = static_cast<FolderPrefGroup*>(CurrentPrefGroup(PREF_GROUP_FOLDERS));
  UrlModule* module = UrlModule::Current();
  UniString path;
  if (!folders || !module || !module->Service()) return STATUS_OK;
  if (folders->GetFilePath(SecurityPageWriter::FILE_PREF_CERTIFICATE_STYLE, &path) != STATUS_OK ||
      path.Length() == 0) {
    return STATUS_OK;
  }
  const Status made = module->Service()->NormalizeTypedAddress(View(path), 0, out);
  // Only lack of memory is passed on. With any other failure the page is still written, just
  // without a style sheet, and out is cleared of whatever the attempt left there.
  if (made == STATUS_NO_MEMORY) return made;
  if (made != STATUS_OK) return out->Set(u"");
  return STATUS_OK;
}

// Whether the unit at index stands for a character the page's markup may
// carry; a surrogate counts only in its pair.
bool MarkupCharacter(std::u16string_view text, size_t index) {
  // These are the characters XML 1.0 allows. Both halves of a pair are tested on their own and
  // each looks at its neighbour, so a whole pair passes and a lone half fails.
  const char16_t c = text[index];
  if (c < 0x20) return c == 0x9 || c == 0xA || c == 0xD;
  auto high = [](char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
  auto low = [](char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
  if (high(c)) return index + 1 < text.size() && low(text[index + 1]);
  if (low(c)) return index > 0 && high(text[index - 1]);
  return c != 0xFFFE && c != 0xFFFF;
}

}  // namespace

Status SecurityPageWriter::AppendValue(std::u16string_view text) {
  // A name or text of the session with a character no markup may carry
  // would leave the page unreadable: such characters show as the
  // replacement character.
  size_t start = 0;
  // start is the first unit not yet appended, so good text goes out in runs: "a", 0x01, "b" is
  // written as "a", the replacement character and "b". Surrogate pairs are never split between
  // runs.
  for (size_t i = 0; i < text.size(); ++i) {
    if (MarkupCharacter(text, i)) continue;
    RETURN_IF_ERROR(AppendText(text.substr(start, i - start)));
    RETURN_IF_ERROR(AppendText(u"\uFFFD"));
    start = i + 1;
  }
  return AppendText(text.substr(start));
}

SecurityPageWriter::SecurityPageWriter(const UrlHandle& target, TlsSession& session,
                                       const TlsServerInfo& server) noexcept
    : GeneratedPage(target, PAGE_FORM_XHTML_BASIC), session_(session), server_(server) {}

// Nothing is returned to the caller: without a URL the method just leaves, and of Write's failures
// only lack of memory is recorded.
void SecurityPageWriter::MakePage(TlsSession& session, const TlsServerInfo& server) {
  UrlModule* module = UrlModule::Current();
  UrlFacade* facade = module ? module->Facade() : nullptr;
  UrlHandle url;
  if (facade == nullptr || facade->GetNewInternalUrl(&url).IsError() || url.IsEmpty()) return;
  SecurityPageWriter writer(url, session, server);
  const Status written = writer.Write();
  if (written == STATUS_NO_MEMORY) RecordErrorCondition(written).Ignore();
}

// The string is looked up before anything is appended, so a failed look-up does not leave before
// standing in the page without its text. before and after must be well-formed pieces of markup.
Status SecurityPageWriter::WriteLabeled(std::u16string_view before, uint32_t id, std::u16string_view after) {
  UniString text;
  RETURN_IF_ERROR(GetUiString(int32_t(id), &text));
  RETURN_IF_ERROR(Append(before));
  RETURN_IF_ERROR(AppendValue(View(text)));
  return Append(after);
}

Status SecurityPageWriter::WriteChain(CertificateList& list, uint32_t caption_id) {
  Own<TlsCertChain> chain = MakeOwn<TlsCertChain>();
  if (!chain) return STATUS_NO_MEMORY;
  if (chain->IsPending()) return chain->ToStatus();
  // An empty list is no failure: the caller's chain element simply stays empty.
  if (list.Vector().Count() == 0) return STATUS_OK;
  CertificateMessage message;
  // The chain loads from a message, so the list is copied into a local one and the session's own
  // list is left as it is.
  RETURN_IF_ERROR(message.Certificates().Vector().CopyFrom(list.Vector()));
  // A load that fails while the chain reports no error still answers STATUS_ERROR; otherwise the
  // failure would pass as success.
  if (!chain->LoadMessage(message)) return chain->ToStatus().IsError() ? chain->ToStatus() : STATUS_ERROR;
  UrlHandle target = Target();
  for (uint32_t i = 0; i < chain->Count(); ++i) {
    RETURN_IF_ERROR(chain->WriteCertificatePage(i, target, caption_id, CERT_PAGE_MARKUP));
  }
  return STATUS_OK;
}

// Most bits are tested on their own, so several elements can appear together: 0x411 gives
// unknownca, ConfiguredWarning and ServernameMismatch. The outer element is written even when no
// bit matches.
Status SecurityPageWriter::WriteProblems() {
  const uint32_t flags = session_.VerificationFlags();
  RETURN_IF_ERROR(Append(u"<userconfirmedcertificate>"));
  if (flags & 0x100) RETURN_IF_ERROR(Append(u"<Anonymous_Connection/>"));
  if (flags & 0x30) RETURN_IF_ERROR(Append(u"<unknownca/>"));
  if (flags & 0x1000) RETURN_IF_ERROR(Append(u"<Bad_CA_Flags/>"));
  // One validity element at most: with both bits set, 0x8 wins over 0x4.
  if (flags & 0x8) {
    RETURN_IF_ERROR(Append(u"<CertNotYetValid/>"));
  } else if (flags & 0x4) {
    RETURN_IF_ERROR(Append(u"<Certexpired/>"));
  }
  // The two low bits are read as one number, and only the value 1 counts; 2 and 3 write nothing.
  if ((flags & 3) == 1) RETURN_IF_ERROR(Append(u"<ConfiguredWarning/>"));
  if (flags & 0x200) RETURN_IF_ERROR(Append(u"<AuthenticationOnly_NoEncryption/>"));
  if (flags & 0x40) RETURN_IF_ERROR(Append(u"<LowEncryptionlevel/>\r\n"));
  if (flags & 0x400) RETURN_IF_ERROR(Append(u"<ServernameMismatch/>\r\n"));
  return Append(u"</userconfirmedcertificate>\r\n");
}

Status SecurityPageWriter::Write() {
  UrlHandle target = Target();
  if (target.IsEmpty()) return STATUS_MISSING;
  UniString title, style;
  // Title and style address are fetched before WriteHead, so a failure here returns with nothing
  // written. style lives to the end of the method, which keeps the view given to SetStyleSheet
  // valid.
  RETURN_IF_ERROR(GetUiString(int32_t(STRING_TITLE), &title));
  RETURN_IF_ERROR(StyleSheetUrl(&style));
  SetStyleSheet(View(style));
  RETURN_IF_ERROR(WriteHead(View(title)));
  RETURN_IF_ERROR(WriteBodyStart(u""));
  if (!target.EnsureResource()) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(target.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADING));

  const UrlHost* host = server_.Host();
  UniString ascii, unicode;
  // Two forms of the host are kept: ascii as the server record holds it, unicode with its labels
  // decoded. Without a host both stay empty, and so does the url element.
  if (host) {
    RETURN_IF_ERROR(ascii.SetFromUtf8(host->Name().CStr(), int(host->Name().Length())));
    RETURN_IF_ERROR(DisplayName(std::string_view(host->Name().CStr() ? host->Name().CStr() : "",
                                                 size_t(host->Name().Length())),
                                &unicode));
  }
  const std::u16string_view display = View(unicode);
  RETURN_IF_ERROR(WriteLabeled(u"<securityinformation>\n<h1>", STRING_TITLE, u": <secureserver><url>"));
  RETURN_IF_ERROR(AppendValue(display));
  RETURN_IF_ERROR(Append(u"</url>:<port>"));
  RETURN_IF_ERROR(AppendNumber(server_.Port()));
  RETURN_IF_ERROR(Append(u"</port></secureserver></h1>\r\n"));

  RETURN_IF_ERROR(WriteLabeled(u"<table>\r\n<tr><th>", STRING_PROTOCOL, u"</th><td><protocol>"));
  RETURN_IF_ERROR(AppendValue(View(session_.Description())));
  RETURN_IF_ERROR(Append(u"</protocol></td></tr>\r\n"));

  const std::u16string_view name = View(session_.CertificateName());
  if (!name.empty()) {
    RETURN_IF_ERROR(WriteLabeled(u"<tr><th>", STRING_SERVER_NAME, u"</th><td><certificate_servername>"));
    RETURN_IF_ERROR(AppendValue(name));
    RETURN_IF_ERROR(Append(u"</certificate_servername></td></tr>"));
    // The host is added only when it differs from the certificate's name, ignoring ASCII case. The
    // comparison uses the decoded form, so a certificate name of "xn--mnchen-3ya.example" differs
    // from the displayed "münchen.example" even for that very host.
    if (!EqualNoCase(name, display)) {
      RETURN_IF_ERROR(Append(u"(<servername>"));
      RETURN_IF_ERROR(AppendValue(display));
      RETURN_IF_ERROR(Append(u"</servername>)"));
      // uniservername carries the undecoded form, and only if decoding changed something; a plain
      // ASCII host is not written twice.
      if (!EqualNoCase(display, View(ascii))) {
        RETURN_IF_ERROR(Append(u", <uniservername>"));
        RETURN_IF_ERROR(AppendValue(View(ascii)));
        RETURN_IF_ERROR(Append(u"</uniservername>"));
      }
    }
  }
  const OwningPtrVector<UniString>& fields = session_.CertificateFields();
  for (int32_t i = 0; i < fields.GetCount(); ++i) {
    // The order of the fields decides the label: index 0 is the subject's row, and each later one
    // gets an issuer row. Three fields give one issued_to and two issued_by.
    const bool first = i == 0;
    RETURN_IF_ERROR(WriteLabeled(u"<tr><th>", first ? STRING_ISSUED_TO : STRING_ISSUED_BY,
                                 first ? u"</th><td><issued_to>" : u"</th><td><issued_by>"));
    RETURN_IF_ERROR(AppendValue(View(*fields.Get(i))));
    RETURN_IF_ERROR(Append(first ? u"</issued_to></td></tr>\r\n" : u"</issued_by></td></tr>\r\n"));
  }
  RETURN_IF_ERROR(Append(u"</table>\r\n"));

  // The problems are listed only for a session the user accepted; verification flags alone do not
  // bring them into the page.
  if (session_.UserAccepted()) RETURN_IF_ERROR(WriteProblems());
  if (session_.Flags() & TlsSession::FLAG_OCSP_REQUEST_FAILED) RETURN_IF_ERROR(Append(u"<OcspRequestFailed/>\r\n"));
  if (session_.Flags() & TlsSession::FLAG_OCSP_RESPONSE_FAILED) {
    // The text is escaped for the attribute, double quote and all.
    RETURN_IF_ERROR(Append(u"<OcspResponseFailed reason=\""));
    RETURN_IF_ERROR(AppendValue(View(session_.OcspFailureText())));
    RETURN_IF_ERROR(Append(u"\"/>\r\n"));
  }

  // The three chain elements are written even for empty lists. A chain that fails returns at once,
  // leaving the elements open and the load state at loading.
  RETURN_IF_ERROR(Append(u"<servercertchain>\r\n"));
  RETURN_IF_ERROR(WriteChain(session_.ServerChain(), STRING_SERVER_CHAIN));
  RETURN_IF_ERROR(Append(u"</servercertchain>\r\n<validatedcertchain>\r\n"));
  RETURN_IF_ERROR(WriteChain(session_.ValidatedChain(), STRING_VALIDATED_CHAIN));
  RETURN_IF_ERROR(Append(u"</validatedcertchain>\r\n<clientcertchain>\r\n"));
  RETURN_IF_ERROR(WriteChain(session_.ClientChain(), STRING_CLIENT_CHAIN));
  RETURN_IF_ERROR(Append(u"</clientcertchain>\n</securityinformation>\n"));
  RETURN_IF_ERROR(WriteEnd());
  // The state becomes loaded only after WriteEnd, and the session gets the URL only after that, so
  // it is never given a page that broke off halfway.
  RETURN_IF_ERROR(target.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADED));
  return session_.SetSecurityPage(target);
}
