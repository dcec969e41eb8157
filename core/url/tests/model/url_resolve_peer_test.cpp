// Resolution against a second resolver: every generated reference on every
// base gives the same name, but for the marked rows (the base's own scheme
// without "//"), once the peer's full spelling of an IPv6 address is undone.
#include <gtest/gtest.h>
#include <uriparser/Uri.h>

#include <string>

#include "core/url/model/url_parts.h"
#include "core/url/model/url_scheme_table.h"
#include "core/url/testing/url_reference_generator.h"

namespace {

// The peer's resolved text, or empty when it refuses.
std::string PeerResolve(const std::string& base_text, const std::string& reference) {
  UriUriA base, relative, absolute;
  const char* error = nullptr;
  std::string result;
  if (uriParseSingleUriA(&base, base_text.c_str(), &error) != URI_SUCCESS) return result;
  if (uriParseSingleUriA(&relative, reference.c_str(), &error) == URI_SUCCESS) {
    if (uriAddBaseUriA(&absolute, &relative, &base) == URI_SUCCESS) {
      int chars = 0;
      if (uriToStringCharsRequiredA(&absolute, &chars) == URI_SUCCESS) {
        result.resize(static_cast<size_t>(chars) + 1);
        if (uriToStringA(result.data(), &absolute, chars + 1, nullptr) == URI_SUCCESS) result.resize(chars);
        else result.clear();
      }
      uriFreeUriMembersA(&absolute);
    }
    uriFreeUriMembersA(&relative);
  }
  uriFreeUriMembersA(&base);
  return result;
}

// Our name for a text, taken alone: lower-case scheme and host, no default
// port, "/" for an empty http path.
std::string Normalised(const UrlSchemeTable& schemes, const std::string& text, const UrlParts* base) {
  UrlParts parts;
  if (ParseUrlName(schemes, text, base, &parts) != STATUS_OK) return "(refused)";
  ByteString name;
  EXPECT_EQ(BuildUrlName(parts, 0, true, &name), STATUS_OK);
  return name.CStr();
}

TEST(UrlResolvePeerTest, GeneratedReferencesAgree) {
  UrlSchemeTable schemes;
  int compared = 0, marked = 0, marked_differ = 0, respelled = 0;
  const auto& bases = url_testing::ReferenceBases();
  for (size_t b = 0; b < bases.size(); ++b) {
    UrlParts base;
    ASSERT_EQ(ParseUrlName(schemes, bases[b], nullptr, &base), STATUS_OK);
    url_testing::ReferenceGenerator generator(static_cast<uint32_t>(b + 1));
    for (int i = 0; i < 2000; ++i) {
      const url_testing::GeneratedReference reference = generator.Next(bases[b]);
      const std::string peer = PeerResolve(bases[b], reference.text);
      ASSERT_FALSE(peer.empty()) << reference.text;
      const std::string ours = Normalised(schemes, reference.text, &base);
      std::string theirs = Normalised(schemes, peer, nullptr);
      // The peer writes an IPv6 address with every group in full.
      const std::string full = "[0000:0000:0000:0000:0000:0000:0000:0001]";
      if (const size_t at = theirs.find(full); at != std::string::npos) {
        ++respelled;
        theirs.replace(at, full.size(), "[::1]");
      }
      if (reference.same_scheme_relative) {
        ++marked;
        if (ours != theirs) ++marked_differ;
        continue;
      }
      ++compared;
      EXPECT_EQ(ours, theirs) << bases[b] << " + " << reference.text;
    }
  }
  EXPECT_EQ(compared + marked, 10000);
  EXPECT_GT(marked_differ, 0);  // the strict peer reads them as absolute
  EXPECT_GT(respelled, 0);
}

}  // namespace
