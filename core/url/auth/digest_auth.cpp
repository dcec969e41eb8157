#include "core/url/auth/digest_auth.h"

#include <cstring>

#include "core/base/records/byte_array.h"
#include "core/base/strings/integer_text.h"
#include "core/url/headers/name_value_list.h"

namespace {

DigestCrypto* g_crypto = nullptr;

constexpr std::string_view METHOD_NAMES[] = {"GET",     "POST",   "HEAD",  "CONNECT", "PUT",
                                             "OPTIONS", "DELETE", "TRACE", "SEARCH"};
constexpr int METHOD_POST = 1;
constexpr int METHOD_PUT = 4;
constexpr size_t BODY_CHUNK = 8191;

bool SameNoCase(std::string_view a, std::string_view b) noexcept {
  return NameCompareNoCase(a, b) == 0;
}

const NameValueItem* Find(const NameValueList& list, std::string_view name) noexcept {
  return list.FindByName(name);
}

std::string_view ValueOf(const NameValueList& list, std::string_view name) noexcept {
  const NameValueItem* item = Find(list, name);
  return item ? item->Value() : std::string_view();
}

// A text holding secrets: zeros before its memory goes.
class WipedText {
 public:
  WipedText() noexcept = default;
  WipedText(const WipedText&) = delete;
  WipedText& operator=(const WipedText&) = delete;
  ~WipedText() { WipeText(&text_); }
  Status Add(std::string_view part) {
    return text_.Append(part.data(), static_cast<int>(part.size()));
  }
  std::string_view View() const noexcept {
    return std::string_view(text_.CStr(), static_cast<size_t>(text_.Length()));
  }
  ByteString& Text() noexcept { return text_; }

 private:
  ByteString text_;
};

void WriteHex(const uint8_t* bytes, size_t length, char* out) noexcept {
  static constexpr char DIGITS[] = "0123456789abcdef";
  for (size_t i = 0; i < length; ++i) {
    out[2 * i] = DIGITS[bytes[i] >> 4];
    out[2 * i + 1] = DIGITS[bytes[i] & 15];
  }
  out[2 * length] = 0;
}

// Finishes the hash into lowercase hexadecimal; the raw digest is wiped.
Status FinishHex(DigestMd5* md5, char out[DIGEST_HEX_LENGTH + 1]) noexcept {
  uint8_t raw[DIGEST_MD5_BYTES] = {};
  const bool done = md5->Finish(raw);
  WriteHex(raw, sizeof raw, out);
  WipeBytes(raw, sizeof raw);
  return done ? STATUS_OK : STATUS_ERROR;
}

Status HashHex(std::string_view text, char out[DIGEST_HEX_LENGTH + 1]) {
  if (!g_crypto) return STATUS_ERROR;
  Own<DigestMd5> md5 = g_crypto->NewMd5();
  if (!md5) return STATUS_NO_MEMORY;
  md5->Update(text.data(), text.size());
  return FinishHex(md5.get(), out);
}

void CountHex(uint32_t count, char out[9]) noexcept {
  static constexpr char DIGITS[] = "0123456789abcdef";
  for (int i = 7; i >= 0; --i) {
    out[i] = DIGITS[count & 15];
    count >>= 4;
  }
  out[8] = 0;
}

Status SetView(ByteString* out, std::string_view text) {
  WipeText(out);
  return out->Set(text.data(), static_cast<int>(text.size()));
}

std::string_view View(const ByteString& text) noexcept {
  return std::string_view(text.CStr(), static_cast<size_t>(text.Length()));
}

// The digest URI: host ":" port for a proxy's tunnel request, else the path.
Status DigestUri(WipedText* uri, bool proxy, int method, DigestRequest& request) {
  if (proxy && method == DIGEST_METHOD_CONNECT) {
    char port[DECIMAL_TEXT_SIZE];
    const int n = FormatDecimal(static_cast<int32_t>(request.TargetPort()), port);
    RETURN_IF_ERROR(uri->Add(request.TargetHost()));
    RETURN_IF_ERROR(uri->Add(":"));
    return uri->Add(std::string_view(port, static_cast<size_t>(n)));
  }
  return uri->Add(request.Path().empty() ? std::string_view("/") : request.Path());
}

// Quoted-string content: a quote or backslash is escaped.
Status AddQuoted(ByteString* out, std::string_view text) {
  for (char c : text) {
    if (c == '"' || c == '\\') RETURN_IF_ERROR(out->AppendChar('\\'));
    RETURN_IF_ERROR(out->AppendChar(c));
  }
  return STATUS_OK;
}

// The response (and rspauth) value: HA1 ":" nonce ":", with a quality of
// protection its count, client nonce and name, then the A2 hash.
Status ResponseHex(std::string_view ha1, std::string_view nonce, const char* count, std::string_view cnonce,
                   std::string_view qop, const char* a2_hex, char out[DIGEST_HEX_LENGTH + 1]) {
  WipedText input;
  RETURN_IF_ERROR(input.Add(ha1));
  RETURN_IF_ERROR(input.Add(":"));
  RETURN_IF_ERROR(input.Add(nonce));
  RETURN_IF_ERROR(input.Add(":"));
  if (count) {
    RETURN_IF_ERROR(input.Add(count));
    RETURN_IF_ERROR(input.Add(":"));
    RETURN_IF_ERROR(input.Add(cnonce));
    RETURN_IF_ERROR(input.Add(":"));
    RETURN_IF_ERROR(input.Add(qop));
    RETURN_IF_ERROR(input.Add(":"));
  }
  RETURN_IF_ERROR(input.Add(a2_hex));
  return HashHex(input.View(), out);
}

}  // namespace

void SetDigestCrypto(DigestCrypto* crypto) noexcept { g_crypto = crypto; }

DigestCrypto* CurrentDigestCrypto() noexcept { return g_crypto; }

std::string_view DigestMethodName(int method) noexcept {
  return method >= 0 && method <= DIGEST_METHOD_LAST ? METHOD_NAMES[method] : std::string_view();
}

void DigestExchange::Release() noexcept {
  WipeText(&ha1_);
  WipeText(&nonce_);
  WipeText(&cnonce_);
  count_ = 0;
  body_.reset();
}

void DigestExchange::FeedBody(const void* bytes, size_t length) noexcept {
  if (body_ && length > 0) body_->Update(bytes, length);
}

Status DigestExchange::VerifyAuthenticationInfo(int* result, const NameValueList* parameters,
                                                bool proxy, bool body_complete,
                                                DigestRequest& request, AuthElement* recorded) {
  // No header is nothing that mismatches.
  *result = DIGEST_VERIFIED;
  if (!parameters) return STATUS_OK;
  DigestExchange* sent = request.Exchange(proxy);
  const NameValueItem* qop = Find(*parameters, "qop");
  const std::string_view qop_value = qop ? qop->Value() : std::string_view();
  const bool auth_int = qop && SameNoCase(qop_value, "auth-int");
  bool failed = false;
  if (qop && !auth_int && !SameNoCase(qop_value, "auth")) failed = true;
  if (!failed && auth_int && !body_complete) {
    *result = sent && sent->HasBodyDigest() ? DIGEST_AFTER_BODY : DIGEST_MISMATCH;
    return STATUS_OK;
  }
  const std::string_view cnonce = ValueOf(*parameters, "cnonce");
  if (!failed && !cnonce.empty() && (!sent || cnonce != View(sent->cnonce_))) failed = true;
  const NameValueItem* nc = Find(*parameters, "nc");
  if (!nc) nc = Find(*parameters, "nonce-count");
  if (!failed && nc) {
    const std::string_view digits = nc->Value();
    uint32_t count = 0;
    if (!qop || !sent || digits.empty() ||
        HexDigitValue(static_cast<uni_char>(static_cast<unsigned char>(digits.front()))) < 0 ||
        !nc->GetValueNumber(16, &count) || count != sent->count_) {
      failed = true;
    }
  }
  const NameValueItem* rspauth = Find(*parameters, "rspauth");
  if (!failed && rspauth) {
    if (!sent) {
      failed = true;
    } else {
      int method = request.MethodIndex();
      if (method & 0x8000) method = 0;
      if (proxy && request.OpensTunnel()) method = DIGEST_METHOD_CONNECT;
      WipedText a2;
      RETURN_IF_ERROR(a2.Add(":"));
      RETURN_IF_ERROR(DigestUri(&a2, proxy, method, request));
      if (auth_int) {
        char body_hex[DIGEST_HEX_LENGTH + 1];
        if (sent->body_) {
          RETURN_IF_ERROR(FinishHex(sent->body_.get(), body_hex));
        } else {
          RETURN_IF_ERROR(HashHex({}, body_hex));
        }
        RETURN_IF_ERROR(a2.Add(":"));
        RETURN_IF_ERROR(a2.Add(body_hex));
      }
      char a2_hex[DIGEST_HEX_LENGTH + 1];
      RETURN_IF_ERROR(HashHex(a2.View(), a2_hex));
      char count[9];
      CountHex(sent->count_, count);
      char expected[DIGEST_HEX_LENGTH + 1];
      RETURN_IF_ERROR(ResponseHex(View(sent->ha1_), View(sent->nonce_), qop ? count : nullptr, View(sent->cnonce_),
                                  qop_value, a2_hex, expected));
      if (!SameNoCase(rspauth->Value(), expected)) failed = true;
      WipeBytes(expected, sizeof expected);
    }
  }
  *result = failed ? DIGEST_MISMATCH : DIGEST_VERIFIED;
  return recorded ? recorded->TakeAuthenticationInfo(*parameters) : STATUS_OK;
}

DigestAuthElement::~DigestAuthElement() {
  WipeText(&password_);
  WipeText(&nonce_);
  WipeText(&cnonce_);
  WipeText(&opaque_);
  WipeBytes(ha1_, sizeof ha1_);
}

Status DigestAuthElement::Fail() noexcept {
  state_ = -1;
  return STATUS_ERROR;
}

Status DigestAuthElement::SetCredentials(const NameValueList& challenge, std::string_view realm,
                                         std::string_view user, std::string_view password) {
  RETURN_IF_ERROR(SetNames(realm, user));
  RETURN_IF_ERROR(SetView(&password_, password));
  return ParseChallenge(challenge);
}

Status DigestAuthElement::NewClientNonce() {
  if (!g_crypto) return STATUS_ERROR;
  uint8_t random[DIGEST_CNONCE_BYTES];
  const Status made = g_crypto->RandomBytes(random, sizeof random);
  char text[DIGEST_CNONCE_LENGTH + 1];
  if (made.IsOk()) Base64EncodeText(random, sizeof random, text);
  WipeBytes(random, sizeof random);
  RETURN_IF_ERROR(made);
  return SetView(&cnonce_, text);
}

Status DigestAuthElement::SetClientNonce(std::string_view cnonce) {
  RETURN_IF_ERROR(SetView(&cnonce_, cnonce));
  return ComputeHa1();
}

Status DigestAuthElement::ComputeHa1() {
  WipeBytes(ha1_, sizeof ha1_);
  WipedText input;
  RETURN_IF_ERROR(input.Add(GetUserName()));
  RETURN_IF_ERROR(input.Add(":"));
  RETURN_IF_ERROR(input.Add(GetRealm()));
  RETURN_IF_ERROR(input.Add(":"));
  RETURN_IF_ERROR(input.Add(View(password_)));
  RETURN_IF_ERROR(HashHex(input.View(), ha1_));
  if (algorithm_ != DIGEST_ALGORITHM_MD5_SESS) return STATUS_OK;
  WipedText session;
  RETURN_IF_ERROR(session.Add(ha1_));
  RETURN_IF_ERROR(session.Add(":"));
  RETURN_IF_ERROR(session.Add(View(nonce_)));
  RETURN_IF_ERROR(session.Add(":"));
  RETURN_IF_ERROR(session.Add(View(cnonce_)));
  return HashHex(session.View(), ha1_);
}

Status DigestAuthElement::ParseChallenge(const NameValueList& challenge) {
  if (!g_crypto || !g_crypto->Ready()) return STATUS_ERROR;
  const NameValueItem* stale = Find(challenge, "stale");
  const bool renew_only = stale && SameNoCase(stale->Value(), "true") && state_ == 1;
  if (!renew_only) {
    count_ = 0;
    WipeText(&opaque_);
    algorithm_ = DIGEST_ALGORITHM_NONE;
    WipeBytes(ha1_, sizeof ha1_);
    protection_ = 0;
    const NameValueItem* algorithm = Find(challenge, "algorithm");
    if (algorithm && !algorithm->Value().empty()) {
      if (SameNoCase(algorithm->Value(), "MD5")) {
        algorithm_ = DIGEST_ALGORITHM_MD5;
      } else if (SameNoCase(algorithm->Value(), "MD5-sess")) {
        algorithm_ = DIGEST_ALGORITHM_MD5_SESS;
      } else {
        return Fail();
      }
    } else {
      algorithm_ = DIGEST_ALGORITHM_MD5;
    }
    if (const NameValueItem* opaque = Find(challenge, "opaque")) {
      if (!SetView(&opaque_, opaque->Value()).IsOk()) return Fail();
    }
    if (const NameValueItem* qop = Find(challenge, "qop")) {
      NameValueList offered;
      if (!offered.Parse(qop->Value(), NV_PARSE_WORD_LIST).IsOk() || offered.GetCount() == 0)
        return Fail();
      for (const NameValueItem* word = offered.First(); word; word = offered.Next(word)) {
        if (SameNoCase(word->Name(), "auth")) protection_ |= DIGEST_QOP_OFFERED | DIGEST_QOP_AUTH;
        if (SameNoCase(word->Name(), "auth-int"))
          protection_ |= DIGEST_QOP_OFFERED | DIGEST_QOP_AUTH_INT;
      }
    }
  }
  if (const NameValueItem* nonce = Find(challenge, "nonce")) {
    if (!SetView(&nonce_, nonce->Value()).IsOk()) return Fail();
    count_ = 0;
    state_ = 0;
  }
  if ((protection_ & DIGEST_QOP_OFFERED) && !NewClientNonce().IsOk()) return Fail();
  // Always anew: an MD5-sess HA1 follows every change of the client nonce.
  if (!ComputeHa1().IsOk()) return Fail();
  state_ = 1;
  return STATUS_OK;
}

Status DigestAuthElement::MakeCredentialText(ByteString* out) const {
  WipeText(out);
  return STATUS_ERROR;
}

Status DigestAuthElement::MakeRequestCredentialText(ByteString* out, DigestRequest* request) {
  WipeText(out);
  if (!request || !g_crypto) return STATUS_ERROR;
  const bool proxy = (GetFlags() & URL_AUTH_PROXY) != 0;
  int method = request->MethodIndex();
  if (method & 0x8000) method = 0;
  if (proxy && request->OpensTunnel()) method = DIGEST_METHOD_CONNECT;
  if (DigestMethodName(method).empty()) return STATUS_OK;
  std::string_view qop;
  if (protection_ & DIGEST_QOP_OFFERED) {
    if (protection_ & DIGEST_QOP_AUTH_INT) {
      qop = "auth-int";
    } else if (protection_ & DIGEST_QOP_AUTH) {
      qop = "auth";
    }
  }
  WipedText uri;
  RETURN_IF_ERROR(DigestUri(&uri, proxy, method, *request));
  const bool with_cnonce = !qop.empty() && !cnonce_.IsEmpty();
  if (!qop.empty()) ++count_;
  char count[9];
  CountHex(count_, count);

  WipedText text;
  ByteString& t = text.Text();
  RETURN_IF_ERROR(t.Append("Digest username=\""));
  RETURN_IF_ERROR(AddQuoted(&t, GetUserName()));
  RETURN_IF_ERROR(t.Append("\", realm=\""));
  RETURN_IF_ERROR(AddQuoted(&t, GetRealm()));
  RETURN_IF_ERROR(t.Append("\", uri=\""));
  RETURN_IF_ERROR(AddQuoted(&t, uri.View()));
  RETURN_IF_ERROR(t.Append(algorithm_ == DIGEST_ALGORITHM_MD5_SESS
                               ? "\", algorithm=MD5-SESS, nonce=\""
                               : "\", algorithm=MD5, nonce=\""));
  RETURN_IF_ERROR(AddQuoted(&t, View(nonce_)));
  RETURN_IF_ERROR(t.Append("\", "));
  if (with_cnonce) {
    RETURN_IF_ERROR(t.Append("cnonce=\""));
    RETURN_IF_ERROR(AddQuoted(&t, View(cnonce_)));
    RETURN_IF_ERROR(t.Append("\", "));
  }
  if (!opaque_.IsEmpty()) {
    RETURN_IF_ERROR(t.Append("opaque=\""));
    RETURN_IF_ERROR(AddQuoted(&t, View(opaque_)));
    RETURN_IF_ERROR(t.Append("\", "));
  }
  if (!qop.empty()) {
    RETURN_IF_ERROR(text.Add("qop="));
    RETURN_IF_ERROR(text.Add(qop));
    RETURN_IF_ERROR(text.Add(", nc="));
    RETURN_IF_ERROR(text.Add(count));
    RETURN_IF_ERROR(text.Add(", "));
  }

  if (DigestExchange* exchange = request->Exchange(proxy)) {
    exchange->Release();
    exchange->body_ = g_crypto->NewMd5();
    if (!exchange->body_) return STATUS_NO_MEMORY;
    RETURN_IF_ERROR(exchange->ha1_.Set(ha1_));
    RETURN_IF_ERROR(exchange->nonce_.Set(nonce_));
    RETURN_IF_ERROR(exchange->cnonce_.Set(cnonce_));
    exchange->count_ = count_;
  }

  WipedText a2;
  RETURN_IF_ERROR(a2.Add(DigestMethodName(method)));
  RETURN_IF_ERROR(a2.Add(":"));
  RETURN_IF_ERROR(a2.Add(uri.View()));
  if (qop == "auth-int") {
    Own<DigestMd5> body = g_crypto->NewMd5();
    if (!body) return STATUS_NO_MEMORY;
    if (method == METHOD_POST || method == METHOD_PUT) {
      Own<char[]> chunk = MakeOwnArray<char>(BODY_CHUNK);
      if (!chunk) return STATUS_NO_MEMORY;
      request->RewindBody();
      bool done = false;
      while (!done) {
        const size_t n = request->ReadBody(chunk.get(), BODY_CHUNK, &done);
        if (n == 0 && !done) break;
        body->Update(chunk.get(), n);
      }
      WipeBytes(chunk.get(), BODY_CHUNK);
      request->RewindBody();
    }
    char body_hex[DIGEST_HEX_LENGTH + 1];
    RETURN_IF_ERROR(FinishHex(body.get(), body_hex));
    RETURN_IF_ERROR(a2.Add(":"));
    RETURN_IF_ERROR(a2.Add(body_hex));
  }
  char a2_hex[DIGEST_HEX_LENGTH + 1];
  RETURN_IF_ERROR(HashHex(a2.View(), a2_hex));

  char response[DIGEST_HEX_LENGTH + 1];
  RETURN_IF_ERROR(ResponseHex(ha1_, View(nonce_), qop.empty() ? nullptr : count, View(cnonce_), qop, a2_hex, response));
  RETURN_IF_ERROR(text.Add("response=\""));
  RETURN_IF_ERROR(text.Add(response));
  RETURN_IF_ERROR(text.Add("\""));
  out->StealFrom(t);
  return STATUS_OK;
}

Status DigestAuthElement::TakeAuthenticationInfo(const NameValueList& parameters) {
  const NameValueItem* next = Find(parameters, "nextnonce");
  if (!next) return STATUS_OK;
  RETURN_IF_ERROR(SetView(&nonce_, next->Value()));
  count_ = 0;
  if (protection_ & DIGEST_QOP_OFFERED) RETURN_IF_ERROR(NewClientNonce());
  if (algorithm_ == DIGEST_ALGORITHM_MD5_SESS) return ComputeHa1();
  return STATUS_OK;
}
