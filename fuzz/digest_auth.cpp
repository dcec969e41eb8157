// Digest credentials over arbitrary challenges: a challenge (and a second
// one, as after a stale answer) through ParseChallenge and a credential
// text for a request, then an "Authentication-Info" through the check. The
// first byte picks the method, proxy and tunnel; lines split the rest into
// challenge, second challenge, answer parameters and body. A made text is
// a Digest text, the count only rises, and every result is a known one.
#include "core/url/auth/digest_auth.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "core/url/headers/name_value_list.h"
#include "core/url/tests/digest_test_doubles.h"
#include "fuzz/fuzz_support.h"

namespace {

using Request = DigestRequestDouble;


std::string_view Line(std::string_view* rest) {
  const size_t end = rest->find('\n');
  const std::string_view line = rest->substr(0, end);
  rest->remove_prefix(end == std::string_view::npos ? rest->size() : end + 1);
  return line;
}

void MakeText(DigestAuthElement& element, Request& request) {
  const uint32_t before = element.NonceCount();
  ByteString out;
  if (!element.MakeRequestCredentialText(&out, &request).IsOk() || out.IsEmpty()) return;
  fuzz::Check(out.Find("Digest username=\"") == 0);
  fuzz::Check(out.Find("response=\"") > 0);
  fuzz::Check(element.NonceCount() == before || element.NonceCount() == before + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  LibcryptoDigestCrypto crypto;
  SetDigestCrypto(&crypto);
  const uint8_t pick = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string_view challenge = Line(&rest);
  const std::string_view second = Line(&rest);
  const std::string_view info = Line(&rest);

  Request request;
  request.method = pick % 10;
  if (pick & 0x80) request.method |= 0x8000;
  request.tunnel = (pick & 0x20) != 0;
  request.body = std::string(rest);
  const uint32_t flags = AUTH_FLAG_DIGEST | ((pick & 0x10) ? URL_AUTH_PROXY : 0);
  {
    DigestAuthElement element(80, flags, 0);
    NameValueList first(NV_TABLE_AUTHENTICATION_WORDS);
    if (first.Parse(challenge, NV_PARSE_FEATURES).IsOk() &&
        element.SetCredentials(first, "realm", "user", "pw").IsOk()) {
      MakeText(element, request);
      NameValueList again(NV_TABLE_AUTHENTICATION_WORDS);
      if (again.Parse(second, NV_PARSE_FEATURES).IsOk() && element.ParseChallenge(again).IsOk()) {
        MakeText(element, request);
      }
      request.server_exchange.FeedBody(request.body.data(), request.body.size());
      request.proxy_exchange.FeedBody(request.body.data(), request.body.size());
      NameValueList answer(NV_TABLE_AUTHENTICATION_WORDS);
      if (answer.Parse(info, NV_PARSE_FEATURES).IsOk()) {
        for (bool body_complete : {false, true}) {
          int result = -1;
          (void)DigestExchange::VerifyAuthenticationInfo(&result, &answer, (pick & 0x40) != 0,
                                                         body_complete, request, &element);
          fuzz::Check(result == DIGEST_VERIFIED || result == DIGEST_MISMATCH ||
                      result == DIGEST_AFTER_BODY);
        }
        MakeText(element, request);
      }
    }
  }
  SetDigestCrypto(nullptr);
  return 0;
}
