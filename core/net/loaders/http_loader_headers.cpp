/*
 * Reduces a response's headers to an HttpResponseFacts, using a name lookup for each header
 * concerned and reparsing structured values into temporary lists. The file name takes the longest
 * path: its bytes are picked from the headers, decoded to UTF-16, then cut down to the last path
 * component. Malformed values count as missing; running out of memory is raised instead, so the
 * caller needs a recovery frame around the call.
 */
#include "core/net/loaders/http_loader_headers.h"

#include "core/base/status/raise.h"
#include "core/base/strings/integer_text.h"
#include "core/base/strings/utf_convert.h"

namespace {

char Lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// word is lower case.
bool ContainsNoCase(std::string_view text, std::string_view word) noexcept {
  // Adding on the left keeps the unsigned arithmetic from wrapping when text is shorter than word.
  for (size_t i = 0; i + word.size() <= text.size(); ++i) {
    bool same = true;
    for (size_t j = 0; same && j < word.size(); ++j) same = Lower(text[i + j]) == word[j];
    if (same) return true;
  }
  return false;
}

bool IsUtf8(std::string_view bytes) noexcept {
  for (size_t at = 0; at < bytes.size();) {
    const Utf8Lead lead = ClassifyUtf8Lead(static_cast<unsigned char>(bytes[at++]));
    // A negative trail marks a byte that cannot start a sequence. The subtraction cannot wrap,
    // since at never passes the size.
    if (lead.trail < 0 || bytes.size() - at < static_cast<size_t>(lead.trail)) return false;
    for (int i = 0; i < lead.trail; ++i) {
      if (!IsUtf8Trail(lead, i, static_cast<unsigned char>(bytes[at++]))) return false;
    }
  }
  return true;
}

void Parse(NameValueList* list, std::string_view text, bool* parsed) {
  const Status status = list->Parse(text, NV_PARSE_PARAMETERS);
  // Other parse errors just clear the flag, so one bad header does not fail the response.
  if (status == STATUS_NO_MEMORY) RaiseIfError(status);
  *parsed = status.IsOk();
}

}  // namespace

void ReadResponseHeaderFacts(const NameValueList& headers, int status, HttpResponseFacts* out,
                             FileNameCharsetChooser* chooser) {
  bool parsed = false;
  if (const NameValueItem* refresh = headers.FindByName("Refresh");
      refresh && refresh->Value().size() < HTTP_REFRESH_LIMIT) {
    NameValueList words(NV_TABLE_PARAMETER_WORDS);
    Parse(&words, refresh->Value(), &parsed);
    if (parsed && words.First()) {
      int32_t delay = 0;
      // A value such as "5; url=next.html" gives 5. A delay of 40000 is beyond 32767 and leaves
      // -1, yet its url is still taken below.
      if (ParseDecimal(words.First()->Name(), &delay) && delay >= 0 && delay <= 0x7fff) out->refresh_delay = delay;
      if (const NameValueItem* target = words.FindByName("url")) {
        out->has_refresh_url = true;
        out->refresh_url = std::string(target->Value());
      }
    }
  }

  // The last "filename" of the last header that has one.
  std::string name;
  bool disposition = false;
  for (const NameValueItem* item = headers.FindByName("Content-Disposition"); item;
       item = headers.FindByName("Content-Disposition", NV_FIND_ANY, item)) {
    disposition = true;
    NameValueList parameters(NV_TABLE_PARAMETER_WORDS);
    Parse(&parameters, item->Value(), &parsed);
    if (!parsed) continue;
    for (const NameValueItem* p = parameters.FindByName("filename"); p; p = parameters.FindByName("filename", NV_FIND_ANY, p)) {
      name = std::string(p->Value());
    }
  }
  while (!name.empty() && name.back() == '.') name.pop_back();
  // Content-Location stands in only when a Content-Disposition was present but gave no usable
  // name.
  if (name.empty() && disposition) {
    if (const NameValueItem* location = headers.FindByName("Content-Location")) name = std::string(location->Value());
  }
  if (!name.empty()) {
    UniString wide;
    const char* charset = chooser ? chooser->Choose(name) : nullptr;
    Status decoded = STATUS_ERROR;
    if (charset) {
      decoded = wide.SetDecodedByCharset(charset, name.data(), static_cast<int>(name.size()));
      if (decoded == STATUS_NO_MEMORY) RaiseIfError(decoded);
    }
    // Bytes that are no UTF-8 are taken one character each.
    if (decoded.IsError()) {
      RaiseIfError(IsUtf8(name) ? wide.SetFromUtf8(name.data(), static_cast<int>(name.size()))
                                : wide.SetFrom8(name.data(), static_cast<int>(name.size())));
    }
    std::u16string_view text(wide.CStr(), static_cast<size_t>(wide.Length()));
    // The path goes first, then the query: "a/b.txt?x=1" becomes "b.txt?x=1" and then "b.txt".
    const size_t cut = text.find_last_of(u":/\\");
    if (cut != std::u16string_view::npos) text.remove_prefix(cut + 1);
    text = text.substr(0, text.find(u'?'));
    RaiseIfError(out->file_name.Set(text.data(), static_cast<int>(text.size())));
  }

  out->ranges = -1;
  // The first header that names either word settles it, and "bytes" is tried before "none".
  for (const NameValueItem* item = headers.FindByName("Accept-Ranges"); item && out->ranges < 0;
       item = headers.FindByName("Accept-Ranges", NV_FIND_ANY, item)) {
    if (ContainsNoCase(item->Value(), "bytes")) {
      out->ranges = 2;
    } else if (ContainsNoCase(item->Value(), "none")) {
      out->ranges = 0;
    }
  }
  // A 206 is itself a served range, so it counts as support even without the header.
  if (out->ranges < 0) out->ranges = status == 206 ? 2 : 1;
}
