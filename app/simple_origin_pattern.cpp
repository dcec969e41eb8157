/*
 * Matches the origin checker's patterns with the core's regular expressions and puts the URL
 * layer's origin questions to the current checker. CheckUrlOrigin describes both URLs as
 * OriginInfo, adding a charset when one is to be lent, and answers false whenever a step fails.
 */
#include "app/simple_origin_pattern.h"

#include "core/base/strings/byte_string.h"
#include "core/security/origin/origin_info.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/url/resource/url_reader.h"

Status SimpleOriginPattern::Compile(std::u16string_view pattern, Own<OriginPattern>* out) {
  Own<SimpleOriginPattern> made = MakeOwn<SimpleOriginPattern>();
  if (!made) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(made->expression_.Compile(pattern, SimpleRegExpOptions{0, 0, 0}));
  *out = std::move(made);
  return STATUS_OK;
}

bool SimpleOriginPattern::Matches(std::u16string_view text) const {
  SimpleRegExpResult result;
  // A match without an error may still have found nothing; only a start of 0 or more counts.
  return expression_.Match(text, &result).IsOk() && result.start >= 0;
}

bool CheckUrlOrigin(const UrlHandle& accessor, const UrlHandle& target, int kind) {
  OriginChecker* checker = OriginChecker::Current();
  if (!checker) return false;
  bool allowed = false;
  if (kind == URL_ORIGIN_CHECK_INHERIT_CHARSET) {
    // The charset lent is the accessor's own, as the reader takes it.
    ByteString charset;
    if (accessor.CopyStringAttribute(URL_STR_CHARSET, &charset).IsError()) return false;
    // The load charset is asked for only when the URL has none of its own.
    if (charset.IsEmpty() && accessor.CopyStringAttribute(URL_STR_LOAD_CHARSET, &charset).IsError()) return false;
    const OriginInfo source = OriginInfo::FromUrlAndContext(&accessor, charset.CStr());
    // The target is described with the charset it would receive, not with its own.
    const OriginInfo lent_to = OriginInfo::FromUrlAndContext(&target, charset.CStr());
    return checker->Check(ORIGIN_CHECK_CHARSET, source, lent_to, &allowed).IsOk() && allowed;
  }
  const OriginInfo source = OriginInfo::FromUrl(&accessor);
  const OriginInfo reached = OriginInfo::FromUrl(&target);
  return checker->Check(kind, source, reached, &allowed).IsOk() && allowed;
}
