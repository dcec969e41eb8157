/*
 * Splits a raw multipart body at its boundary lines and undoes each part's transfer encoding
 * before the data is stored. ParseRaw moves state_ from PREAMBLE through HEADERS and DATA to
 * EPILOGUE, returning to HEADERS at each further opening boundary. Header lines gather in headers_
 * until an empty line lets StartPartFromHeaders open the part; data lines then pass through
 * WriteData to WritePartData. The body may be cut at any byte, so a held line end, an unfinished
 * base64 group and the position inside a long line are carried from one call to the next.
 */
#include "core/net/loaders/multipart_http_content.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/base/encoding/base64_decode.h"
#include "core/base/status/raise.h"
#include "core/base/strings/integer_text.h"
#include "core/url/headers/name_value_list.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/net_errors.h"

namespace {

constexpr size_t LONG_LINE = 1000;
constexpr size_t DECODE_CHUNK = 8192;

struct TransferWord {
  std::string_view word;
  int code;
};
// Sorted for the binary search.
constexpr TransferWord TRANSFER_WORDS[] = {
    {"7bit", TRANSFER_7BIT},     {"8bit", TRANSFER_8BIT},
    {"base64", TRANSFER_BASE64}, {"binary", TRANSFER_BINARY},
    {"quoted-printable", TRANSFER_QUOTED_PRINTABLE}, {"x-uuencode", TRANSFER_UUENCODE},
};

// Folds only A to Z. A word that is the start of the other sorts first, so "7bit" comes before
// "7bits"; TRANSFER_WORDS has to keep to this order.
int CompareNoCase(std::string_view a, std::string_view b) noexcept {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

std::optional<std::string_view> ValueOf(const NameValueList& headers, std::string_view name) {
  const NameValueItem* item = headers.FindByName(name);
  if (!item) return std::nullopt;
  return item->Value();
}

bool IsBlank(uint8_t c) noexcept { return c == ' ' || c == '\t'; }

bool IsBase64Letter(char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// How much of a quoted-printable run cut before its line end can be decoded
// now: an "=" near the end may start an escape or a soft line break that
// the next bytes complete.
size_t QuotedCut(const uint8_t* bytes, size_t length) noexcept {
  // "abc=" and "abc=4" are both cut to 3 bytes, while "abc=41" is whole and stays at 6. If the "="
  // is the very first byte the full length is answered, because a cut of 0 would leave ParseRaw
  // without progress.
  size_t cut = length;
  while (cut > 0 && IsBlank(bytes[cut - 1])) --cut;
  if (cut > 0 && bytes[cut - 1] == '=') return cut - 1 > 0 ? cut - 1 : length;
  if (cut == length && length >= 2 && bytes[length - 2] == '=') return length - 2 > 0 ? length - 2 : length;
  return length;
}

}  // namespace

int TransferEncodingCode(std::string_view word) noexcept {
  size_t low = 0, high = sizeof TRANSFER_WORDS / sizeof TRANSFER_WORDS[0];
  // For "Base64" the search meets "binary" at 3, then "8bit" at 1, then matches at 2.
  while (low < high) {
    const size_t middle = (low + high) / 2;
    const int order = CompareNoCase(word, TRANSFER_WORDS[middle].word);
    if (order == 0) return TRANSFER_WORDS[middle].code;
    if (order < 0) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return 0;
}

Own<HttpMultipartContent> HttpMultipartContent::Make(UrlRecord* record, MultipartEvents* events, int code,
                                                     std::string_view content_type,
                                                     std::string_view default_boundary) {
  Own<HttpMultipartContent> content = MakeOwn<HttpMultipartContent>(record, events, code);
  if (!content) return nullptr;
  NameValueList parameters;
  // A boundary named by the response wins over the default. If neither gives one, IsBoundaryLine
  // takes it from the body.
  std::string_view boundary = default_boundary;
  if (!content_type.empty() && parameters.Parse(content_type, NV_PARSE_MIME_TYPE) == STATUS_OK) {
    if (const NameValueItem* item = parameters.FindByName("boundary", NV_FIND_WITH_VALUE)) boundary = item->Value();
  }
  if (content->boundary_.Set(boundary.data(), static_cast<int>(boundary.size())) != STATUS_OK) return nullptr;
  return content;
}

void HttpMultipartContent::Reset() noexcept {
  MultipartContent::Reset();
  state_ = PREAMBLE;
  headers_.Consume(headers_.Length());
  headers_.Compact();
  encoding_ = TRANSFER_BINARY;
  line_end_kept_ = false;
  // Left set, this would make the new body's first line look like the rest of an old one, and a
  // boundary there would be missed.
  in_line_ = false;
  soft_break_ = false;
  base64_carried_ = 0;
}

Own<HttpPartStore> HttpPartStore::Make(UrlResource* resource, int code, std::string_view content_type,
                                       std::string_view default_boundary) {
  Own<HttpPartStore> store = MakeOwn<HttpPartStore>(resource);
  if (!store) return nullptr;
  // The content keeps the address of events_, so the store is made first; moving its Own later
  // does not move the store itself.
  store->content_ = HttpMultipartContent::Make(resource->Record(), &store->events_, code, content_type, default_boundary);
  return store->content_ ? std::move(store) : nullptr;
}

// The caller has checked that the line starts with "--", which the cuts by 2 below rely on.
bool HttpMultipartContent::IsBoundaryLine(std::string_view line, bool* closing) {
  if (state_ == PREAMBLE && boundary_.Length() == 0) {
    // A line that long may arrive cut into pieces, so what it would name
    // would hang on how the body was cut.
    if (line.size() >= LONG_LINE) return false;
    RaiseIfError(boundary_.Set(line.data() + 2, static_cast<int>(line.size() - 2)));
    *closing = false;
    return true;
  }
  // A boundary given with its leading "--".
  if (state_ == PREAMBLE && Boundary() == line) {
    // With "--abc" given as the boundary, the line "--abc" shows that the dashes were included,
    // and "abc" is kept from then on. The copy is needed because the view points into the string
    // being set.
    const std::string bare(Boundary().substr(2));
    RaiseIfError(boundary_.Set(bare.data(), static_cast<int>(bare.size())));
  }
  const std::string_view boundary = Boundary();
  const std::string_view after = line.substr(2);
  if (after.size() == boundary.size() && after == boundary) {
    *closing = false;
    return true;
  }
  if (after.size() == boundary.size() + 2 && after.substr(0, boundary.size()) == boundary &&
      after.substr(boundary.size()) == "--") {
    *closing = true;
    return true;
  }
  return false;
}

void HttpMultipartContent::StartPartFromHeaders() {
  NameValueList headers;
  const std::string_view text(reinterpret_cast<const char*>(headers_.Data() ? headers_.Data() : nullptr),
                              headers_.Length());
  if (!text.empty()) RaiseIfError(headers.Parse(text, NV_PARSE_HEADER_BLOCK));
  Events()->PartCookies(headers);
  StartPart(ValueOf(headers, "Content-Type"), ValueOf(headers, "Content-Encoding"),
            Record() && Record()->GetIntAttribute(URL_INT_PROTECTED) != 0);
  const std::optional<std::string_view> transfer = ValueOf(headers, "Content-Transfer-Encoding");
  const int code = transfer ? TransferEncodingCode(*transfer) : TRANSFER_BINARY;
  // A code outside this range is treated as binary, so the part's bytes are stored as they came.
  encoding_ = code >= TRANSFER_BINARY && code <= TRANSFER_BASE64 ? code : TRANSFER_BINARY;
  // Freed only after the last header value was read, as the values may lie in this buffer.
  headers_.Free();
  soft_break_ = false;
  base64_carried_ = 0;
}

void HttpMultipartContent::EndPart() {
  WritePartData(nullptr, 0, false);
  // Without this the next part's base64 text would begin with characters left over from this one.
  base64_carried_ = 0;
  soft_break_ = false;
}

void HttpMultipartContent::WriteDecoded(const uint8_t* bytes, size_t length) {
  if (length > 0) WritePartData(bytes, length, true);
}

// line_content: the bytes are one line's content (without its line end);
// otherwise they are a line end.
void HttpMultipartContent::WriteData(const uint8_t* bytes, size_t length, bool line_content) {
  if (encoding_ == TRANSFER_BINARY) {
    WriteDecoded(bytes, length);
    return;
  }
  if (encoding_ == TRANSFER_QUOTED_PRINTABLE) {
    if (!line_content) {
      // The line end after a soft line break joins the lines.
      if (!soft_break_) WriteDecoded(bytes, length);
      soft_break_ = false;
      return;
    }
    uint8_t out[DECODE_CHUNK];
    size_t used = 0;
    for (size_t i = 0; i < length; ++i) {
      if (used == sizeof out) {
        WriteDecoded(out, used);
        used = 0;
      }
      if (bytes[i] == '=') {
        // An "=" with nothing but blanks after it is a soft break: "ab=", a line end and "cd" are
        // stored as "abcd".
        size_t blank = i + 1;
        while (blank < length && IsBlank(bytes[blank])) ++blank;
        if (blank == length) {
          soft_break_ = true;
          break;
        }
        // "=41" becomes the byte 0x41. An "=" without two hex digits after it is kept as plain
        // text.
        if (i + 2 < length) {
          const int value = HexPairValue(static_cast<char>(bytes[i + 1]), static_cast<char>(bytes[i + 2]));
          if (value >= 0) {
            out[used++] = static_cast<uint8_t>(value);
            i += 2;
            continue;
          }
        }
      }
      out[used++] = bytes[i];
    }
    WriteDecoded(out, used);
    return;
  }
  // Base64: line ends are white space to the decoder.
  if (!line_content) return;
  uint8_t out[DECODE_CHUNK];
  size_t at = 0;
  while (at < length || base64_carried_ > 0) {
    char input[DECODE_CHUNK];
    // Carried characters go in front of the new ones. If one piece ends in "QUJDRA", "QUJD" gives
    // "ABC" and "RA" is carried; a next piece "==" completes the group and gives "D". A full input
    // of 8192 characters yields at most 6144 bytes, so out has room.
    size_t n = base64_carried_;
    std::memcpy(input, base64_carry_, n);
    const size_t take = std::min(length - at, sizeof input - n);
    std::memcpy(input + n, bytes + at, take);
    n += take;
    at += take;
    size_t used = 0;
    const size_t decoded = Base64DecodeBuffer(input, n, &used, out, nullptr, sizeof out);
    WriteDecoded(out, decoded);
    // Only the characters of an unfinished group are carried over: white
    // space, bytes outside the alphabet and padding that opens a group
    // would be skipped when read again, and kept they could push out a
    // character of the group.
    base64_carried_ = 0;
    for (size_t i = used; i < n && base64_carried_ < sizeof base64_carry_; ++i) {
      const char c = input[i];
      if (IsBase64Letter(c) || (c == '=' && base64_carried_ >= 2))
        base64_carry_[base64_carried_++] = c;
    }
    // With the input used up, a carried group would otherwise keep the loop running forever.
    if (at >= length) break;
  }
}

void HttpMultipartContent::ParseRaw(bool ended) {
  const uint8_t* data = RawData();
  const size_t size = RawLength();
  size_t pos = 0, consumed = 0;
  // The data line end held back, not yet written.
  size_t pending = 0, pending_length = 0;
  bool has_pending = false;
  // The raw data now begins with the line end the last call held back. It is still undecided, so
  // scanning starts behind it.
  if (line_end_kept_ && state_ == DATA && size > 0) {
    if (data[0] == '\r' && size == 1 && !ended) return;
    pending_length = data[0] == '\r' && size > 1 && data[1] == '\n' ? 2 : 1;
    has_pending = true;
    pos = pending_length;
  }
  line_end_kept_ = false;
  while (state_ != EPILOGUE && pos < size) {
    size_t end = pos;
    while (end < size && data[end] != '\r' && data[end] != '\n') ++end;
    size_t eol = 0;
    // The longest boundary line is the boundary plus 4 dashes, so a run 5 bytes longer than the
    // boundary cannot be one. Shorter runs wait, up to at least 1000 bytes.
    if (end == size) {
      // A line that may still be a boundary is held whole until its end comes.
      if (end - pos < std::max(LONG_LINE, Boundary().size() + 5) && !ended) break;
      if (!ended && state_ == DATA && encoding_ == TRANSFER_QUOTED_PRINTABLE) end = pos + QuotedCut(data + pos, end - pos);
    } else if (data[end] == '\r') {
      if (end + 1 == size && !ended) break;  // a CR LF may be cut in two
      eol = end + 1 < size && data[end + 1] == '\n' ? 2 : 1;
    } else {
      eol = 1;
    }
    const std::string_view line(reinterpret_cast<const char*>(data + pos), end - pos);
    const size_t next = end + eol;
    // The rest of a long line taken before its end is never a boundary.
    const bool continued = in_line_;
    in_line_ = eol == 0;
    // The continued check matters when a long header line was taken in pieces: if just its line
    // end is left, the line looks empty but does not end the headers.
    if (!continued && state_ == HEADERS && line.empty()) {
      StartPartFromHeaders();
      state_ = DATA;
      pos = consumed = next;
      continue;
    }
    bool closing = false;
    if (!continued && line.size() >= 2 && line[0] == '-' && line[1] == '-' && IsBoundaryLine(line, &closing)) {
      if (state_ == PREAMBLE) {
        state_ = closing ? EPILOGUE : HEADERS;
      } else {
        // The line end before the boundary is the boundary's.
        if (state_ == HEADERS) StartPartFromHeaders();
        EndPart();
        state_ = closing ? EPILOGUE : HEADERS;
        // EndPart has left no current part, so this call only checks whether the load is over.
        if (closing && ended) FinishCurrentPart(0);
      }
      // For "abc", a line end and a boundary, only "abc" is stored.
      has_pending = false;
      pos = consumed = next;
      continue;
    }
    if (state_ == HEADERS) {
      // The 2 is for the line end written after the line. Moving to EPILOGUE first keeps later
      // bytes from being parsed as headers.
      if (headers_.Length() + line.size() + 2 > NV_MAX_HEADER_BLOCK) {
        state_ = EPILOGUE;
        Events()->LoadFailed(NETERR_GENERIC);
        RaiseFailure(STATUS_OUT_OF_RANGE);
      }
      RaiseIfError(headers_.Write(reinterpret_cast<const uint8_t*>(line.data()), line.size()));
      // A piece of a long line gets no line end, so the next piece joins it.
      if (eol > 0) RaiseIfError(headers_.Write(reinterpret_cast<const uint8_t*>("\r\n"), 2));
    } else if (state_ == DATA) {
      // Another data line has come, so the line end before it belongs to the data and not to a
      // boundary.
      if (has_pending) WriteData(data + pending, pending_length, false);
      WriteData(data + pos, line.size(), true);
      pending = end;
      pending_length = eol;
      has_pending = eol > 0;
    }
    pos = next;
    consumed = state_ == DATA && has_pending ? end : next;
  }
  if (state_ == DATA && has_pending) {
    if (ended) {
      WriteData(data + pending, pending_length, false);
      consumed = pending + pending_length;
    } else {
      // Consuming only up to the line end leaves it at the start of the raw data, where the next
      // call looks for it.
      line_end_kept_ = true;
      consumed = pending;
    }
  }
  if (ended && state_ == DATA) EndPart();
  // A body that stops within the headers still makes a part, though one without data; a boundary
  // with no header bytes after it makes none.
  if (ended && state_ == HEADERS && headers_.Length() > 0) {
    StartPartFromHeaders();
    EndPart();
  }
  // Preamble and epilogue are dropped with what was scanned.
  if (state_ == EPILOGUE || ended) consumed = size;
  // Done last, since data and the line views point into the buffer this compacts.
  DiscardRaw(consumed);
}
