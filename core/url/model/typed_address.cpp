/*
 * Turns what a user typed into a URL string. Normalize trims the text, refuses control characters,
 * then tries a device path, a named scheme and, if the flags allow it, a guessed scheme, in that
 * order; the first form that matches decides the outcome. The helpers append to one string that
 * starts empty, so each writes its own scheme part before the rest. The caller's string is set
 * only when all of it has succeeded.
 */
#include "core/url/model/typed_address.h"

#include "core/url/model/url_scheme_table.h"

namespace {

bool IsSpace(char16_t c) noexcept { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
bool IsLetter(char16_t c) noexcept { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsDigit(char16_t c) noexcept { return c >= u'0' && c <= u'9'; }
char16_t Lower(char16_t c) noexcept { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }
bool IsSlash(char16_t c) noexcept { return c == u'/' || c == u'\\'; }

// prefix must be in lower case, as only the characters of text are folded.
bool StartsNoCase(std::u16string_view text, std::u16string_view prefix) noexcept {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (Lower(text[i]) != prefix[i]) return false;
  }
  return true;
}

// Length of the scheme name before its ':', 0 when the text starts with none.
size_t SchemeLength(std::u16string_view text) noexcept {
  if (text.empty() || !IsLetter(text[0])) return 0;
  size_t i = 1;
  while (i < text.size() && (IsLetter(text[i]) || IsDigit(text[i]) || text[i] == u'+' || text[i] == u'-' ||
                             text[i] == u'.')) {
    ++i;
  }
  // The name counts only with a ':' right behind it, so "a.b/c:d" has none: the scan stops at the
  // slash.
  return i < text.size() && text[i] == u':' ? i : 0;
}

// Where the query or fragment starts: backslashes after it are data.
size_t PathEnd(std::u16string_view text, size_t from) noexcept {
  const size_t end = text.find_first_of(u"?#", from);
  return end == std::u16string_view::npos ? text.size() : end;
}

// Replaces backslashes before path_end by slashes and copies everything between them in whole
// runs. path_end is an index into text as passed, so a caller that cuts the front off must lower
// it by as much.
Status AppendTurned(UniString* out, std::u16string_view text, size_t path_end) {
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i < path_end && text[i] == u'\\') {
      RETURN_IF_ERROR(out->Append(text.data() + run, static_cast<int>(i - run)));
      RETURN_IF_ERROR(out->AppendChar(u'/'));
      run = i + 1;
    }
  }
  return out->Append(text.data() + run, static_cast<int>(text.size() - run));
}

Status AppendLower(UniString* out, std::u16string_view text) {
  for (char16_t c : text) RETURN_IF_ERROR(out->AppendChar(Lower(c)));
  return STATUS_OK;
}

// A raw file path: every separator turned, and the characters that would
// end or escape a path in a name escaped.
Status AppendFilePath(UniString* out, std::u16string_view path) {
  for (char16_t c : path) {
    switch (c) {
      case u'\\': RETURN_IF_ERROR(out->AppendChar(u'/')); break;
      case u' ': RETURN_IF_ERROR(out->Append(u"%20")); break;
      case u'#': RETURN_IF_ERROR(out->Append(u"%23")); break;
      // The path is a raw name, not a URL, so a '%' in it is literal: a file called "a%20b"
      // becomes "a%2520b" and decodes back to its own name.
      case u'%': RETURN_IF_ERROR(out->Append(u"%25")); break;
      default: RETURN_IF_ERROR(out->AppendChar(c)); break;
    }
  }
  return STATUS_OK;
}

// Reads text[0] unchecked, so text must not be empty; Normalize has refused empty text by then.
bool IsDevicePath(std::u16string_view text) noexcept {
  if (IsSlash(text[0])) return true;
  return text.size() >= 3 && IsLetter(text[0]) && text[1] == u':' && IsSlash(text[2]);
}

// Two leading separators name a server; any other number a local path.
Status NormalizeDevicePath(std::u16string_view text, UniString* out) {
  size_t slashes = 0;
  while (slashes < text.size() && IsSlash(text[slashes])) ++slashes;
  if (slashes == 2) {
    RETURN_IF_ERROR(out->Append(u"file://"));
    return AppendFilePath(out, text.substr(2));
  }
  RETURN_IF_ERROR(out->Append(u"file:///"));
  return AppendFilePath(out, text.substr(slashes));
}

// "file:x", "FILE:\x", "file:/x" and "file:///x" all become "file:///x";
// "file://host/x" keeps its host.
Status NormalizeFileName(std::u16string_view rest, UniString* out) {
  RETURN_IF_ERROR(out->Append(u"file:"));
  const size_t path_end = PathEnd(rest, 0);
  size_t slashes = 0;
  while (slashes < path_end && IsSlash(rest[slashes])) ++slashes;
  if (slashes == 2) return AppendTurned(out, rest, path_end);
  RETURN_IF_ERROR(out->Append(u"///"));
  rest.remove_prefix(slashes);
  // The end moves back by the separators removed: for "\x?a\b" it goes from 2 to 1, and the
  // backslash in the query stays.
  return AppendTurned(out, rest, path_end - slashes);
}

// Text naming no scheme, taken for a host with an optional port and path.
Status GuessScheme(std::u16string_view text, UniString* out) {
  const size_t host_end = text.find_first_of(u"/\\?#");
  const std::u16string_view host = text.substr(0, host_end);
  if (host.empty()) return STATUS_BAD_FORMAT;
  // White space in the host part marks ordinary words rather than an address; after the host it is
  // let through.
  for (char16_t c : host) {
    if (IsSpace(c)) return STATUS_BAD_FORMAT;
  }
  static constexpr struct {
    std::u16string_view prefix;
    const uni_char* scheme;
  } kPrefixes[] = {
      {u"www.", u"http://"}, {u"ftp.", u"ftp://"}, {u"gopher.", u"gopher://"}, {u"wais.", u"wais://"}};
  const uni_char* scheme = nullptr;
  // A matching prefix is enough by itself and skips the test of the host name below.
  for (const auto& p : kPrefixes) {
    if (StartsNoCase(text, p.prefix)) scheme = p.scheme;
  }
  if (!scheme) {
    const size_t at = host.rfind(u'@');
    std::u16string_view name = at == std::u16string_view::npos ? host : host.substr(at + 1);
    const bool bracketed = !name.empty() && name[0] == u'[';
    // A bracketed address contains colons of its own, so it is not cut at the first one.
    if (!bracketed) name = name.substr(0, name.find(u':'));
    const bool local = name.size() == 9 && StartsNoCase(name, u"localhost");
    // A single word such as "news" is refused for having no dot, with "localhost" as the
    // exception. The search for a dot comes first, so front() is never reached on an empty name.
    if (!bracketed && !local && (name.find(u'.') == std::u16string_view::npos || name.front() == u'.')) {
      return STATUS_BAD_FORMAT;
    }
    scheme = u"http://";
  }
  RETURN_IF_ERROR(out->Append(scheme));
  return AppendTurned(out, text, PathEnd(text, 0));
}

// "host:8080" and "host:8080/x" have a port where a scheme would end.
bool IsPortAfter(std::u16string_view text, size_t colon) noexcept {
  // At least one digit is needed, and the digits must run to the end or to a '/', '\', '?' or '#'.
  // So "localhost:8080/x" has a port, but "a.b:80x" does not.
  size_t i = colon + 1;
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i > colon + 1 && (i == text.size() || IsSlash(text[i]) || text[i] == u'?' || text[i] == u'#');
}

Status Normalize(const UrlSchemeTable& schemes, std::u16string_view text, int flags, UniString* out) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  if (text.empty()) return STATUS_BAD_FORMAT;
  // Runs after the trimming, so a line break around the text is dropped while one inside it
  // refuses the whole text.
  for (char16_t c : text) {
    if (c < 0x20 || c == 0x7f) return STATUS_BAD_FORMAT;
  }
  // Must come before the scheme test, which would take the drive letter of "c:\dir" for a scheme
  // named "c".
  if (IsDevicePath(text)) return NormalizeDevicePath(text, out);

  const size_t scheme_length = SchemeLength(text);
  // With a port after the colon the text goes on to the guess, so "localhost:8080" is refused when
  // the flags do not allow guessing.
  if (scheme_length > 0 && !IsPortAfter(text, scheme_length)) {
    const std::u16string_view name = text.substr(0, scheme_length);
    const std::u16string_view rest = text.substr(scheme_length + 1);
    if (scheme_length == 4 && StartsNoCase(name, u"file")) return NormalizeFileName(rest, out);
    const UrlScheme* scheme = schemes.ByType(schemes.TypeFromName(name));
    if (!scheme) {
      // A scheme missing from the table is accepted only with "//" after its colon, and what
      // follows the colon is copied unchanged.
      if (rest.size() < 2 || rest[0] != u'/' || rest[1] != u'/') return STATUS_BAD_FORMAT;
      RETURN_IF_ERROR(AppendLower(out, name));
      RETURN_IF_ERROR(out->AppendChar(u':'));
      return out->Append(rest.data(), static_cast<int>(rest.size()));
    }
    RETURN_IF_ERROR(AppendLower(out, name));
    RETURN_IF_ERROR(out->AppendChar(u':'));
    // Without a server part the rest is not known to be a path, so its backslashes are kept.
    if (!scheme->has_server) return out->Append(rest.data(), static_cast<int>(rest.size()));
    return AppendTurned(out, rest, PathEnd(rest, 0));
  }
  if (!(flags & TYPED_ADDRESS_GUESS_SCHEME)) return STATUS_BAD_FORMAT;
  return GuessScheme(text, out);
}

}  // namespace

Status NormalizeTypedAddress(const UrlSchemeTable& schemes, std::u16string_view typed, int flags, UniString* out) {
  // Working in a separate string leaves *out untouched on a refusal, and lets typed view the text
  // of *out itself.
  UniString result;
  RETURN_IF_ERROR(result.Set(u""));
  RETURN_IF_ERROR(Normalize(schemes, typed, flags, &result));
  return out->Set(result.CStr(), result.Length());
}
