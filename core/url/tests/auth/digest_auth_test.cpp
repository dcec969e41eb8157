// Digest credentials: the published worked example, every method, algorithm
// and quality of protection checked against python3's hashlib, challenges
// that are refused, stale and nextnonce renewals, and the checks of a
// response's "Authentication-Info".
#include "core/url/auth/digest_auth.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/url/headers/name_value_list.h"
#include "core/url/tests/digest_test_doubles.h"
#include "core/url/tests/digest_test_texts.h"

namespace {

using Request = DigestRequestDouble;
using digest_testing::Fields;
using digest_testing::Md5Hex;
using digest_testing::Parameters;

// The element is not const because making a text changes it: the nonce count goes up. The call
// also records the exchange in the request, which the checks of a server's answer need later, so
// some tests call this only for that effect.
std::string Text(DigestAuthElement& element, Request& request) {
  ByteString out;
  EXPECT_EQ(STATUS_OK, element.MakeRequestCredentialText(&out, &request));
  return out.CStr();
}

class DigestAuthTest : public testing::Test {
 protected:
  // The digest code is pointed at a member of this fixture, so TearDown must take the pointer back
  // before the member is destroyed.
  void SetUp() override { SetDigestCrypto(&crypto_); }
  void TearDown() override { SetDigestCrypto(nullptr); }

  // The defaults are the user, password and realm of the worked example. The realm is passed
  // beside the challenge, so challenges that name none can be used as well. Only challenges that
  // are accepted belong here, since a refusal fails the expectation.
  Own<DigestAuthElement> Element(const std::string& challenge, uint32_t flags = AUTH_FLAG_DIGEST,
                                 const char* user = "Mufasa",
                                 const char* password = "Circle Of Life",
                                 const char* realm = "testrealm@host.com") {
    auto element = MakeOwn<DigestAuthElement>(80, flags, 0);
    Own<NameValueList> parameters = Parameters(challenge);
    EXPECT_EQ(STATUS_OK, element->SetCredentials(*parameters, realm, user, password)) << challenge;
    return element;
  }

  LibcryptoDigestCrypto crypto_;
};

constexpr const char* RFC_CHALLENGE =
    "realm=\"testrealm@host.com\", qop=\"auth\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
    "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"";

TEST_F(DigestAuthTest, TheWorkedExampleGivesItsPrintedTextFieldByFieldInOrder) {
  Own<DigestAuthElement> element = Element(RFC_CHALLENGE);
  // Fixes the client nonce, which is otherwise drawn anew and would make the response differ from
  // the printed one. The challenge names no algorithm, and the text states MD5 all the same.
  ASSERT_EQ(STATUS_OK, element->SetClientNonce("0a4f113b"));
  Request request;
  request.path = "/dir/index.html";
  EXPECT_EQ(
      "Digest username=\"Mufasa\", realm=\"testrealm@host.com\", uri=\"/dir/index.html\", "
      "algorithm=MD5, "
      "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", cnonce=\"0a4f113b\", "
      "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\", qop=auth, nc=00000001, "
      "response=\"6629fae49393a05397450978507c4ef1\"",
      Text(*element, request));
  // The count rises with every text.
  EXPECT_NE(std::string::npos, Text(*element, request).find("nc=00000002"));
  EXPECT_EQ(2u, element->NonceCount());
}

TEST(Base64EncodeTextTest, TheBasicExampleAndThePaddings) {
  char out[64];
  const char* aladdin = "Aladdin:open sesame";
  // 19 bytes are six groups of three and one byte over, so seven groups of four characters: 28.
  // The returned length leaves out the terminator.
  EXPECT_EQ(28u, Base64EncodeText(reinterpret_cast<const uint8_t*>(aladdin), 19, out));
  EXPECT_STREQ("QWxhZGRpbjpvcGVuIHNlc2FtZQ==", out);
  // One byte over gives two padding signs, two bytes over give one, and a full group none. The
  // last row has bytes above 0x7f, which must be read as unsigned.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"\xff\xfe\xfd\xfc", "//79/A=="}};
  for (const auto& c : cases) {
    Base64EncodeText(reinterpret_cast<const uint8_t*>(c.in), std::strlen(c.in), out);
    EXPECT_STREQ(c.out, out) << c.in;
  }
  ByteString basic;
  ASSERT_EQ(STATUS_OK, MakeBasicAuthorization(&basic, "Aladdin", "open sesame"));
  EXPECT_STREQ("Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==", basic.CStr());
}

// One credential text and what python3 computes for the same inputs.
struct Made {
  // The fields parsed back from the element's own text, the response included. The script takes
  // its inputs from here, so a client nonce drawn at random need not be known beforehand.
  std::map<std::string, std::string> fields;
  std::string method, body, password;
};

// Runs python3's hashlib over every case; answers one response per case.
std::vector<std::string> PythonResponses(const std::vector<Made>& made) {
  // An array and not a literal pointer, because mkdtemp writes the chosen name over the X
  // characters.
  char folder[] = "/tmp/digest_testXXXXXX";
  EXPECT_NE(nullptr, mkdtemp(folder));
  const std::string cases = std::string(folder) + "/cases.txt";
  {
    // The block around this stream closes the file, and so flushes it, before python3 reads it.
    std::ofstream out(cases, std::ios::binary);
    // Hex lets colons, spaces and bytes outside ASCII survive the script's splitting at blanks:
    // p:w travels as 703a77. An empty field would vanish in the split and shift the rest, so it is
    // sent as a dash, which the script turns back into nothing.
    auto hex = [](const std::string& text) {
      std::string h;
      char two[3];
      // The unsigned type matters: a negative char would be widened and printed as ffffffc3
      // instead of c3.
      for (unsigned char c : text) {
        std::snprintf(two, sizeof two, "%02x", c);
        h += two;
      }
      return h.empty() ? std::string("-") : h;
    };
    for (const Made& m : made) {
      const auto& f = m.fields;
      // A field absent from the text counts as empty, which is how the script recognises a
      // challenge without qop.
      auto get = [&](const char* name) {
        auto it = f.find(name);
        return it == f.end() ? std::string() : it->second;
      };
      // The order has to match the names the script unpacks, with all eleven columns present on
      // each line.
      out << hex(get("username")) << ' ' << hex(get("realm")) << ' ' << hex(m.password) << ' '
          << hex(get("algorithm")) << ' ' << hex(get("nonce")) << ' ' << hex(get("cnonce")) << ' '
          << hex(get("qop")) << ' ' << hex(get("nc")) << ' ' << hex(m.method) << ' '
          << hex(get("uri")) << ' ' << hex(m.body) << '\n';
    }
  }
  const std::string script = std::string(folder) + "/digest.py";
  // The temporary stream closes at the end of this statement, before the script is run. The script
  // hashes user:realm:password, and for MD5-sess hashes that again with both nonces. It then
  // hashes method:uri, adding the body's hash for auth-int. With a qop the final hash also takes
  // in the count, client nonce and qop; without one it leaves them out.
  std::ofstream(script) << R"(import hashlib, sys
def h(b): return hashlib.md5(b).hexdigest().encode()
for line in open(sys.argv[1]):
    user, realm, pw, alg, nonce, cnonce, qop, nc, method, uri, body = [
        b"" if x == "-" else bytes.fromhex(x) for x in line.split()]
    ha1 = h(user + b":" + realm + b":" + pw)
    if alg.upper() == b"MD5-SESS":
        ha1 = h(ha1 + b":" + nonce + b":" + cnonce)
    a2 = method + b":" + uri
    if qop == b"auth-int":
        a2 += b":" + h(body)
    if qop:
        r = h(ha1 + b":" + nonce + b":" + nc + b":" + cnonce + b":" + qop + b":" + h(a2))
    else:
        r = h(ha1 + b":" + nonce + b":" + h(a2))
    print(r.decode())
)";
  FILE* pipe = popen(("python3 " + script + " " + cases).c_str(), "r");
  EXPECT_NE(nullptr, pipe);
  std::vector<std::string> responses;
  char line[128];
  while (pipe && std::fgets(line, sizeof line, pipe))
    responses.emplace_back(line, std::strcspn(line, "\n"));
  if (pipe) {
    // pclose waits for the script and returns its exit status, so a missing python3 or an error in
    // the script fails here.
    EXPECT_EQ(0, pclose(pipe));
  }
  std::remove(cases.c_str());
  std::remove(script.c_str());
  // rmdir takes only an empty folder, so both files are removed first.
  rmdir(folder);
  return responses;
}

TEST_F(DigestAuthTest, EveryMethodAlgorithmAndProtectionAgreesWithHashlib) {
  // Indexed by the request's method number, so the order is fixed: 0 is GET, 1 POST and 4 PUT. A
  // method added to the digest code needs its name here too, because the loop runs up to
  // DIGEST_METHOD_LAST.
  const char* methods[] = {"GET",     "POST",   "HEAD",  "CONNECT", "PUT",
                           "OPTIONS", "DELETE", "TRACE", "SEARCH"};
  // The tail completes the challenge; the other two members are what the text must state. Offered
  // both auth and auth-int, the element picks auth-int. MD5-sess comes back in capitals however
  // the challenge spelled it.
  struct Kind {
    const char* challenge_tail;
    const char* algorithm;
    const char* qop;
  } kinds[] = {
      {"", "MD5", ""},
      {", qop=\"auth\"", "MD5", "auth"},
      {", qop=\"auth,auth-int\"", "MD5", "auth-int"},
      {", algorithm=MD5-sess, qop=\"auth\"", "MD5-SESS", "auth"},
      {", algorithm=md5-sess, qop=\"auth-int\"", "MD5-SESS", "auth-int"},
      {", algorithm=\"MD5\"", "MD5", ""},
  };
  std::vector<Made> made;
  for (const Kind& kind : kinds) {
    for (int method = 0; method <= DIGEST_METHOD_LAST; ++method) {
      SCOPED_TRACE(testing::Message() << kind.challenge_tail << " " << methods[method]);
      // The user has bytes outside ASCII and the password a colon, to show that both are hashed
      // exactly as given.
      Own<DigestAuthElement> element =
          Element(std::string("realm=\"r\", nonce=\"n0nce\"") + kind.challenge_tail,
                  AUTH_FLAG_DIGEST, "u\xc3\xa9", "p:w", "r");
      Request request;
      request.method = method;
      request.path = "/a/b?c=d";
      // The condition covers both comparisons: POST and PUT carry 20003 bytes, the other methods
      // none.
      request.body = method == 1 || method == 4 ? std::string(20000, 'b') + "end" : "";
      Made m;
      m.fields = Fields(Text(*element, request));
      m.method = methods[method];
      m.body = request.body;
      m.password = "p:w";
      EXPECT_EQ(kind.algorithm, m.fields["algorithm"]);
      EXPECT_EQ(kind.qop, m.fields["qop"]);
      EXPECT_EQ("/a/b?c=d", m.fields["uri"]);
      if (*kind.qop) {
        EXPECT_EQ(DIGEST_CNONCE_LENGTH, m.fields["cnonce"].size());
        EXPECT_EQ("00000001", m.fields["nc"]);
      } else {
        // Without a qop no client nonce is sent, since the response does not depend on one.
        EXPECT_EQ(0u, m.fields.count("cnonce"));
      }
      // The body is read whole for auth-int and left at its start.
      EXPECT_EQ(std::string(kind.qop) == "auth-int" && !request.body.empty() ? 2 : 0,
                request.rewinds);
      made.push_back(m);
    }
  }
  // The script runs once for all the texts. The size check guards the indexing below, as a script
  // that stopped early would return fewer lines.
  const std::vector<std::string> expected = PythonResponses(made);
  ASSERT_EQ(made.size(), expected.size());
  for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(expected[i], made[i].fields["response"]) << i;
}

TEST_F(DigestAuthTest, UnusableChallengesAreRefused) {
  // Two algorithms that are not supported, one bare and one quoted, and a qop that is present but
  // empty. A missing qop is a different matter and is accepted in the test above.
  const char* refused[] = {
      "realm=\"r\", nonce=\"n\", algorithm=SHA",
      "realm=\"r\", nonce=\"n\", algorithm=\"SHA-256\"",
      "realm=\"r\", nonce=\"n\", qop=\"\"",
  };
  for (const char* challenge : refused) {
    SCOPED_TRACE(challenge);
    DigestAuthElement element(80, AUTH_FLAG_DIGEST, 0);
    Own<NameValueList> parameters = Parameters(challenge);
    EXPECT_EQ(STATUS_ERROR, element.SetCredentials(*parameters, "r", "u", "p"));
    // A refused challenge leaves the state at -1.
    EXPECT_EQ(-1, element.State());
  }
  // Without a crypto library nothing is taken.
  crypto_.ready = false;
  DigestAuthElement element(80, AUTH_FLAG_DIGEST, 0);
  EXPECT_EQ(STATUS_ERROR, element.SetCredentials(*Parameters("nonce=\"n\""), "r", "u", "p"));
  // Unknown qop words alone offer no protection.
  crypto_.ready = true;
  Own<DigestAuthElement> plain = Element("nonce=\"n\", qop=\"auth-conf\"");
  // An unknown word is not refused as an empty qop is; the element is usable, with no protection
  // bits set.
  EXPECT_EQ(0u, plain->Protection());
}

TEST_F(DigestAuthTest, StaleRenewsOnlyTheNonceAndNextnonceTooKeepingTheSessionHashRight) {
  Own<DigestAuthElement> element =
      Element("nonce=\"first\", opaque=\"op\", algorithm=MD5-sess, qop=\"auth\"");
  Request request;
  // Two texts bring the count to 2, so the 00000001 seen after the renewal shows that it started
  // again.
  Text(*element, request);
  Text(*element, request);
  const std::string first_cnonce = element->ClientNonce();
  // This challenge names only a nonce. The opaque value, the algorithm and the qop have to survive
  // from the first one, while the client nonce is drawn anew.
  ASSERT_EQ(STATUS_OK, element->ParseChallenge(*Parameters("nonce=\"second\", stale=TRUE")));
  EXPECT_STREQ("second", element->Nonce());
  EXPECT_STREQ("op", element->Opaque());
  EXPECT_EQ(DIGEST_ALGORITHM_MD5_SESS, element->Algorithm());
  EXPECT_NE(first_cnonce, element->ClientNonce());

  std::vector<Made> made;
  // Makes one text and keeps its fields with the method and password that the script needs; the
  // password is the default of Element.
  auto take = [&] {
    Made m;
    m.fields = Fields(Text(*element, request));
    m.method = "GET";
    m.password = "Circle Of Life";
    made.push_back(m);
  };
  take();
  EXPECT_EQ("00000001", made.back().fields["nc"]);
  EXPECT_EQ("op", made.back().fields["opaque"]);

  // A stale answer naming no nonce still draws a client nonce, which an
  // MD5-sess HA1 follows.
  const std::string before = element->ClientNonce();
  ASSERT_EQ(STATUS_OK, element->ParseChallenge(*Parameters("stale=true")));
  EXPECT_NE(before, element->ClientNonce());
  // The comparison at the end judges this text: a session hash kept from before the new client
  // nonce would give a response that differs from the script's.
  take();

  // "nextnonce" from an answer: a new nonce, count and client nonce.
  ASSERT_EQ(STATUS_OK, element->TakeAuthenticationInfo(*Parameters("nextnonce=\"third\"")));
  take();
  EXPECT_EQ("third", made.back().fields["nonce"]);
  // Without the restart the count would have gone on from the texts made under the second nonce.
  EXPECT_EQ("00000001", made.back().fields["nc"]);

  // A stale challenge without a usable earlier one is taken whole.
  Own<DigestAuthElement> fresh = Element("nonce=\"x\", stale=true, opaque=\"o2\"");
  EXPECT_STREQ("o2", fresh->Opaque());

  const std::vector<std::string> expected = PythonResponses(made);
  ASSERT_EQ(made.size(), expected.size());
  for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(expected[i], made[i].fields["response"]) << i;
}

TEST_F(DigestAuthTest, AProxyTunnelUsesHostAndPortAsItsUri) {
  Own<DigestAuthElement> element =
      Element("nonce=\"n\", qop=\"auth\"", AUTH_FLAG_DIGEST | URL_AUTH_PROXY);
  Request request;
  // Method 0 alone would mean GET, and the path would be /inner. For a proxy element the tunnel
  // flag overrides both, giving CONNECT and secure.example:443.
  request.method = 0;
  request.tunnel = true;
  request.host = "secure.example";
  request.port = 443;
  request.path = "/inner";
  Made m;
  m.fields = Fields(Text(*element, request));
  m.method = "CONNECT";
  m.password = "Circle Of Life";
  EXPECT_EQ("secure.example:443", m.fields["uri"]);
  // A server element on the same request keeps the path and method.
  Own<DigestAuthElement> server = Element("nonce=\"n\"");
  EXPECT_EQ("/inner", Fields(Text(*server, request))["uri"]);
  // Past the last method there is no text; the top bit counts as GET.
  request.method = DIGEST_METHOD_LAST + 1;
  EXPECT_EQ("", Text(*server, request));
  // The low bit alone would be method 1, POST; with the top bit set the rest is disregarded and
  // the text is made as for GET.
  request.method = 0x8001;
  Made get;
  get.fields = Fields(Text(*server, request));
  get.method = "GET";
  get.password = "Circle Of Life";
  // One run serves both: index 0 is the proxy's text and index 1 the server's.
  const std::vector<std::string> expected = PythonResponses({m, get});
  ASSERT_EQ(2u, expected.size());
  EXPECT_EQ(expected[0], m.fields["response"]);
  EXPECT_EQ(expected[1], get.fields["response"]);
}

// The rspauth a server computes: A2 without the method.
std::string Rspauth(const std::string& ha1, const std::string& nonce, const std::string& nc,
                    const std::string& cnonce, const std::string& qop, const std::string& uri,
                    const std::string& body_hex) {

  std::string a2 = ":" + uri;
  // The parameter is already the hex hash of the answer's body, not the body itself.
  if (qop == "auth-int") a2 += ":" + body_hex;
  // With an empty qop the count, client nonce and qop drop out together, leaving ha1:nonce:hash as
  // the input.
  const std::string middle = qop.empty() ? "" : nc + ":" + cnonce + ":" + qop + ":";
  return Md5Hex(ha1 + ":" + nonce + ":" + middle + Md5Hex(a2));
}


TEST_F(DigestAuthTest, OnlyAPresentMismatchingAuthenticationInfoFails) {
  Own<DigestAuthElement> element = Element(RFC_CHALLENGE);
  ASSERT_EQ(STATUS_OK, element->SetClientNonce("0a4f113b"));
  Request request;
  request.path = "/dir/index.html";
  // Called for its side effect: the checks below compare against the exchange this records in the
  // request, with a count of 1.
  Text(*element, request);
  const std::string ha1 = Md5Hex("Mufasa:testrealm@host.com:Circle Of Life");
  const std::string nonce = "dcd98b7102dd2f0e8b11d0f600bfb0c093";
  const std::string good =
      Rspauth(ha1, nonce, "00000001", "0a4f113b", "auth", "/dir/index.html", "");
  // The same hash in capitals, to show that the comparison ignores the case of the hex digits.
  const std::string upper = [&] {
    std::string u = good;
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
  }();
  // A missing rspauth passes, but what is present must agree with what was sent. So a changed last
  // digit, another client nonce, a count of 2 where 1 was sent, a count that is not hex, or an
  // unknown qop all fail. The good hash also fails when its qop is left out, because the answer is
  // then checked by the form without count and client nonce, which the third row satisfies.
  const struct {
    std::string info;
    int result;
  } cases[] = {
      {"qop=auth, rspauth=\"" + good + "\", cnonce=\"0a4f113b\", nc=00000001", DIGEST_VERIFIED},
      {"qop=auth, rspauth=\"" + upper + "\"", DIGEST_VERIFIED},
      {"rspauth=\"" + Rspauth(ha1, nonce, "", "", "", "/dir/index.html", "") + "\"",
       DIGEST_VERIFIED},
      {"", DIGEST_VERIFIED},
      {"nextnonce=\"later\"", DIGEST_VERIFIED},
      {"qop=auth, rspauth=\"" + good.substr(0, 31) + "0\"", DIGEST_MISMATCH},
      {"qop=auth, rspauth=\"" + good + "\", cnonce=\"other\"", DIGEST_MISMATCH},
      {"qop=auth, rspauth=\"" + good + "\", nc=00000002", DIGEST_MISMATCH},
      {"rspauth=\"" + good + "\", nc=00000001", DIGEST_MISMATCH},
      {"qop=auth, nc=x1", DIGEST_MISMATCH},
      {"qop=auth-conf", DIGEST_MISMATCH},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.info);
    int result = -1;
    // The first flag picks the proxy's record over the server's, the second says that the body has
    // arrived whole. The last argument is the element to receive a nextnonce, and null leaves all
    // elements alone.
    EXPECT_EQ(STATUS_OK, DigestExchange::VerifyAuthenticationInfo(&result, Parameters(c.info).get(),
                                                                  false, true, request, nullptr));
    EXPECT_EQ(c.result, result);
  }
  // No header at all loads.
  int result = -1;
  EXPECT_EQ(STATUS_OK, DigestExchange::VerifyAuthenticationInfo(&result, nullptr, false, true,
                                                                request, nullptr));
  EXPECT_EQ(DIGEST_VERIFIED, result);
  // The recorded element takes a nextnonce from a checked answer.
  EXPECT_EQ(STATUS_OK,
            DigestExchange::VerifyAuthenticationInfo(
                &result, Parameters("qop=auth, rspauth=\"" + good + "\", nextnonce=\"n2\"").get(),
                false, true, request, element.get()));
  EXPECT_EQ(DIGEST_VERIFIED, result);
  // The nonce is renewed through the element passed in; the earlier calls passed null, so their
  // nextnonce row changed nothing here.
  EXPECT_STREQ("n2", element->Nonce());
}

TEST_F(DigestAuthTest, AnAuthIntAnswerIsCheckedOverTheBodyOnceItIsWhole) {
  Own<DigestAuthElement> element =
      Element("realm=\"r\", nonce=\"nn\", qop=\"auth-int\"", AUTH_FLAG_DIGEST, "u", "p", "r");
  Request request;
  request.method = 1;
  request.path = "/form";
  request.body = "a=1";
  Text(*element, request);
  // Nobody set this client nonce, so it is read back from the element to compute the server's
  // side.
  const std::string cnonce = element->ClientNonce();
  const std::string answer = "an answer body";
  const std::string rspauth =
      Rspauth(Md5Hex("u:r:p"), "nn", "00000001", cnonce, "auth-int", "/form", Md5Hex(answer));
  Own<NameValueList> info = Parameters("qop=auth-int, rspauth=\"" + rspauth + "\", nc=00000001");
  int result = -1;
  EXPECT_EQ(STATUS_OK, DigestExchange::VerifyAuthenticationInfo(&result, info.get(), false, false,
                                                                request, nullptr));
  // Neither a pass nor a failure: the hash covers the answer's body, so the caller has to ask
  // again after feeding it.
  EXPECT_EQ(DIGEST_AFTER_BODY, result);
  // Fed as 3 and then 11 bytes, to show that the result does not depend on how the body is cut up.
  request.server_exchange.FeedBody(answer.data(), 3);
  request.server_exchange.FeedBody(answer.data() + 3, answer.size() - 3);
  EXPECT_EQ(STATUS_OK, DigestExchange::VerifyAuthenticationInfo(&result, info.get(), false, true,
                                                                request, nullptr));
  EXPECT_EQ(DIGEST_VERIFIED, result);
  // The proxy's record was never filled: nothing it could verify.
  EXPECT_EQ(STATUS_OK, DigestExchange::VerifyAuthenticationInfo(&result, info.get(), true, false,
                                                                request, nullptr));
  // An empty record is a mismatch at once, even though the body is reported as incomplete.
  EXPECT_EQ(DIGEST_MISMATCH, result);
}

TEST_F(DigestAuthTest, SecretsAreWipedWhenTheRecordsGo) {
  Own<DigestAuthElement> element = Element(RFC_CHALLENGE);
  Request request;
  Text(*element, request);
  DigestExchange& sent = request.server_exchange;
  // The record holds a body digest even here, where the qop is auth and not auth-int.
  EXPECT_TRUE(sent.HasBodyDigest());
  EXPECT_EQ(1u, sent.Count());
  sent.Release();
  EXPECT_FALSE(sent.HasBodyDigest());
  EXPECT_EQ(0u, sent.Count());
  int result = -1;
  EXPECT_EQ(STATUS_OK,
            DigestExchange::VerifyAuthenticationInfo(
                &result, Parameters("qop=auth, nc=00000001").get(), false, true, request, nullptr));
  // After Release the record is empty, so even the count that really was sent cannot be confirmed.
  EXPECT_EQ(DIGEST_MISMATCH, result);
}

TEST_F(DigestAuthTest, OutOfMemoryFailsCleanly) {
  // The lambda is run repeatedly while allocations fail, so it has to return quietly at the first
  // step that reports an error. Only a text that was reported as made is checked, and it must
  // begin with the scheme and the user.
  const uint64_t runs = SweepAllocationFailures([] {
    DigestAuthElement element(80, AUTH_FLAG_DIGEST, 0);
    Own<NameValueList> parameters = MakeOwn<NameValueList>();
    if (!parameters ||
        !parameters
             ->Parse("nonce=\"n\", qop=\"auth,auth-int\", algorithm=MD5-sess, opaque=\"o\"",
                     NV_PARSE_FEATURES)
             .IsOk()) {
      return;
    }
    if (!element.SetCredentials(*parameters, "r", "u", "p").IsOk()) return;
    Request request;
    request.method = 4;
    request.body = "xyz";
    ByteString out;
    const Status made = element.MakeRequestCredentialText(&out, &request);
    if (made.IsOk()) {
      EXPECT_EQ(0, out.Find("Digest username=\"u\""));
    }
  });
  // More than five runs show that the sweep got past the first few allocations and did not end at
  // once.
  EXPECT_GT(runs, 5u);
}

}  // namespace
