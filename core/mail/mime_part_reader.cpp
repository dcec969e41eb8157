/*
 * Takes one message part from stored bytes to decoded data for the part's class. ProcessHeaders
 * has to run first, because the MIME code and transfer encoding it sets decide how TransferDecode
 * reads the bytes. Feed appends to raw_, a decoder writes what it can to decoded_, and
 * ConsumeDecoded takes it from there; input that ends in mid-unit waits in raw_ for the next Feed.
 * Finish runs the same path with final set, so that the rest is used up, and then calls
 * OnFinished. The decoders of one message share the context's scratch area, so they empty it
 * before data is delivered to a class that may feed sub-parts.
 */
#include "core/mail/mime_part_reader.h"

#include <cstring>

#include "core/base/encoding/base64_decode.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/integer_text.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/encodings/mime/header_value_decode.h"
#include "core/url/service/url_service.h"

namespace {

struct CodeRow {
  const char* text;
  int code;
};

// Searched before the prefixes, so "text/html" gets its own code and not MIME_CODE_TEXT. A bare
// "text" can match only here, since the prefix row needs the slash.
constexpr CodeRow EXACT_CODES[] = {
    {"application/mime", MIME_CODE_APPLICATION_MIME},
    {"application/ms-tnef", MIME_CODE_TNEF},
    {"application/octet-stream", MIME_CODE_OCTET_STREAM},
    {"application/xhtml+xml", MIME_CODE_XML},
    {"application/xml", MIME_CODE_XML},
    {"text/vnd.wap.wml", MIME_CODE_XML},
    {"text/xml", MIME_CODE_XML},
    {"image/bmp", MIME_CODE_BMP},
    {"image/x-windows-bmp", MIME_CODE_BMP},
    {"image/gif", MIME_CODE_GIF},
    {"image/jpeg", MIME_CODE_JPEG},
    {"image/png", MIME_CODE_PNG},
    {"image/svg+xml", MIME_CODE_SVG},
    {"message/external-body", MIME_CODE_EXTERNAL_BODY},
    {"multipart/alternative", MIME_CODE_ALTERNATIVE},
    {"multipart/related", MIME_CODE_RELATED},
    {"text", MIME_CODE_TEXT_PLAIN},
    {"text/plain", MIME_CODE_TEXT_PLAIN},
    {"text/css", MIME_CODE_CSS},
    {"text/html", MIME_CODE_TEXT_HTML},
    {"text/javascript", MIME_CODE_JAVASCRIPT},
};

constexpr CodeRow PREFIX_CODES[] = {
    {"multipart/", MIME_CODE_MULTIPART}, {"text/", MIME_CODE_TEXT},   {"audio/", MIME_CODE_AUDIO},
    {"video/", MIME_CODE_VIDEO},         {"image/", MIME_CODE_IMAGE}, {"message/", MIME_CODE_MESSAGE},
};

constexpr CodeRow TRANSFER_CODES[] = {
    {"7bit", MIME_TE_7BIT},
    {"8bit", MIME_TE_8BIT},
    {"binary", MIME_TE_BINARY},
    {"quoted-printable", MIME_TE_QUOTED_PRINTABLE},
    {"base64", MIME_TE_BASE64},
    {"x-uuencode", MIME_TE_UUENCODE},
};

// Header-name keyword ids.
constexpr int32_t HEADER_CONTENT_LOCATION = 12;
constexpr int32_t HEADER_CONTENT_TRANSFER_ENCODING = 14;
constexpr int32_t HEADER_CONTENT_TYPE = 15;

// Scratch fill levels at which the area is appended to the decoded buffer.
constexpr size_t FLUSH_AT = 8175;
constexpr size_t UU_FLUSH_AT = 8127;
constexpr size_t QP_LONG_LINE = 80;

// The range from tab to CR also covers LF, vertical tab and form feed, which makes this the white
// space of the C locale.
bool IsScanfSpace(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view TrimBlanks(std::string_view text) noexcept {
  while (!text.empty() && IsScanfSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsScanfSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool IsMultipartCode(int code) noexcept {
  return code == MIME_CODE_ALTERNATIVE || code == MIME_CODE_MULTIPART || code == MIME_CODE_RELATED;
}

// An encoded word's opening "=?charset?X?" with a closing "?=" later.
bool FindHeaderCharset(std::string_view value, std::string_view* charset) noexcept {
  for (size_t open = value.find("=?"); open != std::string_view::npos; open = value.find("=?", open + 1)) {
    // For "=?utf-8?B?eA==?=" open is 0 and question is 7, so the charset is the five bytes from
    // offset 2, "utf-8".
    const size_t question = value.find('?', open + 2);
    // Giving up at once is enough: a later "=?" would look for its '?' at this place or further
    // on, and fail in the same way.
    if (question == std::string_view::npos || question + 2 >= value.size()) return false;
    const char letter = value[question + 1];
    const bool is_letter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
    if (!is_letter || value[question + 2] != '?') continue;
    // The search starts behind the '?' after the letter. In "=?utf-8?Q?=41?=" that '?' and the '='
    // of "=41" would otherwise pass for the closing "?=".
    if (value.find("?=", question + 3) == std::string_view::npos) continue;
    *charset = value.substr(open + 2, question - open - 2);
    return true;
  }
  return false;
}

}  // namespace

int MimeTypeCodeOf(std::string_view mime_type) noexcept {
  for (const CodeRow& row : EXACT_CODES) {
    if (NameCompareNoCase(mime_type, row.text) == 0) return row.code;
  }
  for (const CodeRow& row : PREFIX_CODES) {
    const size_t length = std::strlen(row.text);
    // "image/webp" has no exact row, so its first six characters match "image/" and it gets
    // MIME_CODE_IMAGE.
    if (mime_type.size() >= length && NameCompareNoCase(mime_type.substr(0, length), row.text) == 0) return row.code;
  }
  return MIME_CODE_OTHER;
}

// "C:\docs\a.txt.." gives "a.txt". Names such as "docs/" or ".." give an empty view, which callers
// must be ready for. The result points into the caller's text.
std::u16string_view SanitizeFileName(std::u16string_view name) noexcept {
  const size_t cut = name.find_last_of(u"/\\:");
  if (cut != std::u16string_view::npos) name.remove_prefix(cut + 1);
  while (!name.empty() && name.back() == u'.') name.remove_suffix(1);
  return name;
}

bool FindLineEnd(const uint8_t* data, size_t start, size_t end, size_t* next_start, size_t* line_length,
                 bool accept_end) noexcept {
  for (size_t i = start; i < end; ++i) {
    if (data[i] == '\n') {
      *line_length = i - start;
      *next_start = i + 1;
      return true;
    }
    if (data[i] != '\r') continue;
    // If "ab\r" ends this piece and "\n" opens the next, ending the line here would turn that LF
    // into an extra empty line.
    if (i + 1 == end && !accept_end) {
      *line_length = i - start;
      *next_start = end;
      return false;
    }
    *line_length = i - start;
    *next_start = i + 1 < end && data[i + 1] == '\n' ? i + 2 : i + 1;
    return true;
  }
  *line_length = end - start;
  *next_start = end;
  // With accept_end an empty range also answers true, without moving on, so a loop over lines has
  // to test start < end itself, as the decoders do.
  return accept_end;
}

// "begin 644 a b.txt" gives "a b.txt": blanks inside the name stay. The white space may be missing
// altogether, so "begin644x" matches too, with the name "x".
bool MatchUuencodeBegin(std::string_view line, std::string_view* name) noexcept {
  constexpr std::string_view BEGIN = "begin";
  if (line.substr(0, BEGIN.size()) != BEGIN) return false;
  size_t i = BEGIN.size();
  while (i < line.size() && IsScanfSpace(line[i])) ++i;
  // %*3o: a sign counts against the width; at least one digit.
  size_t width = 0;
  // The sign uses up one of the three places. "-644 a" therefore reads the digits 6 and 4 and
  // leaves "4 a" as the name.
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) {
    ++i;
    ++width;
  }
  size_t digits = 0;
  while (width < 3 && i < line.size() && line[i] >= '0' && line[i] <= '7') {
    ++i;
    ++width;
    ++digits;
  }
  if (digits == 0) return false;
  while (i < line.size() && IsScanfSpace(line[i])) ++i;
  // Bytes past the 255th are left out of the name; the line still matches.
  size_t length = 0;
  while (length < 255 && i + length < line.size() && line[i + length] != '\r' && line[i + length] != '\n') ++length;
  if (length == 0) return false;
  *name = line.substr(i, length);
  return true;
}

// ---- MimeMessageContext

MimeMessageContext::~MimeMessageContext() { aliases_.DeleteAll(); }

Status MimeMessageContext::GetString(int32_t id, UniString* out) const {
  // Clearing first means that a missing lookup gives an empty text and success, not what the
  // caller's string held before.
  RETURN_IF_ERROR(out->Set(u""));
  return lookup_ ? lookup_(id, out) : STATUS_OK;
}

Status MimeMessageContext::AddAlias(const UrlHandle& alias, const UrlHandle& part) {
  // An empty URL on either side is no error; there is just nothing to record.
  if (alias.IsEmpty() || part.IsEmpty()) return STATUS_OK;
  Own<Alias> entry = MakeOwn<Alias>();
  if (!entry) return STATUS_NO_MEMORY;
  entry->alias = alias;
  entry->part = part;
  // From here the list owns the entry, and the destructor deletes it. An alias added twice gets
  // two entries, and alias_count_ counts both.
  entry.release()->AppendTo(&aliases_);
  ++alias_count_;
  return STATUS_OK;
}

UrlHandle MimeMessageContext::FindAlias(const UrlHandle& alias) const {
  // The latest part wins, as a later Content-Location replaces an earlier.
  for (ListItem* item = aliases_.Last(); item; item = item->Previous()) {
    const Alias* entry = static_cast<const Alias*>(item);
    // Handles are compared by the record they refer to, not by their URL text.
    if (entry->alias.Record() == alias.Record()) return entry->part;
  }
  return UrlHandle();
}

// ---- MimePartReader

MimePartReader::MimePartReader(MimeMessageContext* context, Own<NameValueList> headers) noexcept
    : context_(context), headers_(std::move(headers)) {}

namespace {

// Null when there is no charset module. Callers then work without ids: SetCharsetId stores 0 and
// PartCharset turns to the Content-Type parameter.
CharsetRegistry* PartCharsetRegistry() noexcept {
  CharsetModule* module = CharsetModule::Current();
  return module ? &module->Registry() : nullptr;
}

}  // namespace

// Gives back the charset reference the reader holds. In a destructor the call runs this class's
// SetCharsetId, not an override in a subclass.
MimePartReader::~MimePartReader() { SetCharsetId(0); }

void MimePartReader::SetCharsetId(int id) noexcept {
  if (id == charset_id_) return;
  CharsetRegistry* registry = PartCharsetRegistry();
  if (registry) {
    if (id > 0) registry->AddRef(static_cast<uint16_t>(id));
    if (charset_id_ > 0) registry->Release(static_cast<uint16_t>(charset_id_));
  }
  // A positive charset_id_ stands for one reference in the registry. Without a registry none was
  // taken, so the id must become 0, or a later Release would have no matching AddRef.
  charset_id_ = registry ? id : 0;
}

// When a registry exists only the id counts: with id 0 the answer is empty, even if the
// Content-Type names a charset.
std::string_view MimePartReader::PartCharset() const noexcept {
  if (CharsetRegistry* registry = PartCharsetRegistry()) {
    const char* name = charset_id_ > 0 ? registry->NameOf(static_cast<uint16_t>(charset_id_)) : nullptr;
    return name ? std::string_view(name) : std::string_view();
  }
  const NameValueItem* param = ContentTypeParameter(MIME_WORD_CHARSET);
  return param ? param->Value() : std::string_view();
}

void MimePartReader::Adopt(MimePartReader* parent, const MimePartSettings& settings,
                           const UrlHandle& message) noexcept {
  parent_ = parent;
  settings_ = settings;
  message_ = message;
  // The flag is only added here and in SetSecure; passing false changes settings_ and leaves the
  // flag as it is.
  if (settings.secure) flags_ |= MIME_SECURE;
}

Status MimePartReader::SetFileName(std::string_view) { return STATUS_OK; }
Status MimePartReader::WriteBody(const UrlHandle&, CacheContent*) { return STATUS_OK; }
Status MimePartReader::WriteAttachmentLinks(const UrlHandle&, CacheContent*, bool) { return STATUS_OK; }
Status MimePartReader::OnFinished() { return STATUS_OK; }

// Called after every decoding pass that leaves data, and once more at the end. Bytes an override
// does not consume stay in front of the next ones.
Status MimePartReader::ConsumeDecoded(bool) {
  // The base has no use for the data.
  decoded_.Consume(decoded_.Length());
  return STATUS_OK;
}

void MimePartReader::SetSecure(bool secure) {
  if (secure) flags_ |= MIME_SECURE;
  settings_.secure = secure;
}

// The word comes back as parsed, without the trimming that ProcessContentType does before it looks
// up the code.
std::string_view MimePartReader::ContentTypeWord() const noexcept {
  if (!content_type_words_ || content_type_words_->GetCount() == 0) return {};
  return content_type_words_->First()->Name();
}

const NameValueItem* MimePartReader::ContentTypeParameter(int32_t keyword) const noexcept {
  if (!content_type_words_) return nullptr;
  const NameValueItem* item = content_type_words_->FindById(keyword, NV_FIND_ANY, content_type_words_->First());
  return item;
}

Status MimePartReader::ProcessHeaders() {
  flags_ |= MIME_HEADERS_PROCESSED;
  // The first header value that holds a complete encoded word decides the header charset; with
  // none, header_charset_ stays empty.
  for (const NameValueItem* item = headers_->First(); item; item = headers_->Next(item)) {
    std::string_view charset;
    if (!FindHeaderCharset(item->Value(), &charset)) continue;
    RETURN_IF_ERROR(header_charset_.Set(charset.data(), static_cast<int>(charset.size())));
    break;
  }
  // Must come before ProcessTransferEncoding, which tests mime_code_ to limit the encodings of
  // multipart bodies.
  RETURN_IF_ERROR(ProcessContentType());
  ProcessTransferEncoding();
  return ProcessContentLocation();
}

Status MimePartReader::ProcessContentType() {
  const NameValueItem* item = headers_->FindById(HEADER_CONTENT_TYPE, NV_FIND_WITH_VALUE);
  // Set before the early returns: a missing, empty or blank Content-Type means plain text, with
  // content_type_ left null. A type that is present but unknown gets MIME_CODE_OTHER instead.
  mime_code_ = MIME_CODE_TEXT_PLAIN;
  if (!item || item->Value().empty()) return STATUS_OK;
  Own<NameValueList> words = MakeOwn<NameValueList>(NV_TABLE_PARAMETER_WORDS);
  if (!words) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(words->Parse(item->Value(), NV_PARSE_MIME_TYPE));
  if (words->GetCount() == 0 || TrimBlanks(words->First()->Name()).empty()) return STATUS_OK;
  // Points into headers_, which this reader owns, so it stays valid as long as the list keeps the
  // item.
  content_type_ = item;
  content_type_words_ = std::move(words);
  mime_code_ = MimeTypeCodeOf(TrimBlanks(content_type_words_->First()->Name()));
  // The charset travels as a registry id, as documents and readers carry it.
  const NameValueItem* charset = ContentTypeParameter(MIME_WORD_CHARSET);
  CharsetRegistry* registry = PartCharsetRegistry();
  if (charset && registry && !charset->Value().empty()) {
    ByteString name;
    // The value is a view with a length while IdOf takes a C string, hence the copy.
    RETURN_IF_ERROR(name.Set(charset->Value().data(), static_cast<int>(charset->Value().size())));
    uint16_t id = 0;
    RETURN_IF_ERROR(RecoveryFrame::Run([&] { id = registry->IdOf(name.CStr()); }));
    SetCharsetId(id);
  }
  return STATUS_OK;
}

void MimePartReader::ProcessTransferEncoding() noexcept {
  const NameValueItem* item = headers_->FindById(HEADER_CONTENT_TRANSFER_ENCODING);
  if (item) {
    const std::string_view value = TrimBlanks(item->Value());
    // Stays in force for a name not in the table, so the data passes through unchanged and the
    // part is flagged.
    transfer_encoding_ = MIME_TE_BINARY;
    bool known = false;
    for (const CodeRow& row : TRANSFER_CODES) {
      if (NameCompareNoCase(value, row.text) != 0) continue;
      transfer_encoding_ = row.code;
      known = true;
      break;
    }
    if (!known) SetError();
  }
  // Sub-parts carry encodings of their own, so the multipart body around them is not decoded. A
  // base64 multipart is flagged and read as binary; one without the header goes from MIME_TE_NONE
  // to binary without a flag.
  if (IsMultipartCode(mime_code_) && transfer_encoding_ != MIME_TE_7BIT && transfer_encoding_ != MIME_TE_8BIT &&
      transfer_encoding_ != MIME_TE_BINARY) {
    if (item) SetError();
    transfer_encoding_ = MIME_TE_BINARY;
  }
}

Status MimePartReader::ProcessContentLocation() {
  const NameValueItem* item = headers_->FindById(HEADER_CONTENT_LOCATION, NV_FIND_WITH_VALUE);
  if (!item || !context_->Service()) return STATUS_OK;
  UniString decoded;
  const char* cursor = item->Value().data();
  RETURN_IF_ERROR(DecodeHeaderValue(&decoded, &cursor, item->Value().size(), true, false,
                                    context_->ForcedCharset().CStr(), nullptr));
  UniString text;
  for (const uni_char* c = decoded.CStr(); *c; ++c) {
    // Quotes and blanks go wherever they stand, not only at the ends, so an address folded over
    // several header lines is joined again.
    if (*c == u'"' || *c == u' ' || *c == u'\t' || *c == u'\r' || *c == u'\n') continue;
    RETURN_IF_ERROR(text.AppendChar(*c));
  }
  if (text.IsEmpty()) return STATUS_OK;
  std::u16string_view name(text.CStr(), static_cast<size_t>(text.Length()));
  UniString normalized;
  // Only text with a colon can carry a scheme. Anything else is left alone and resolved as a
  // relative address by MakeUrl.
  if (text.FindChar(u':') >= 0) {
    const Status typed = context_->Service()->NormalizeTypedAddress(name, 0, &normalized);
    // Other failures are let through: name then still refers to the text as it was written.
    if (typed == STATUS_NO_MEMORY) return typed;
    if (typed == STATUS_OK && !normalized.IsEmpty()) {
      name = std::u16string_view(normalized.CStr(), static_cast<size_t>(normalized.Length()));
    }
  }
  UrlHandle location;
  RETURN_IF_ERROR(
      context_->Service()->MakeUrl(&location, base_url_.IsEmpty() ? nullptr : &base_url_, name, false));
  if (location.IsEmpty()) return STATUS_OK;
  content_location_ = location;
  // Done after MakeUrl, since a relative location is resolved against the base inherited so far;
  // later relative addresses resolve against the new one.
  base_url_ = location;
  flags_ |= MIME_HAS_CONTENT_LOCATION;
  return STATUS_OK;
}

Status MimePartReader::Feed(const uint8_t* bytes, size_t count) {
  if (IsFinished()) return STATUS_OK;
  Status status = raw_.Write(bytes, count);
  if (status == STATUS_OK) status = TransferDecode(false);
  if (status != STATUS_OK) {
    // Marking the part finished turns later Feed and Finish calls into successful no-ops, so
    // OnFinished does not run after a failed Feed.
    flags_ |= MIME_FINISHED | MIME_DECODING_ERROR;
    if (status == STATUS_NO_MEMORY) RecordErrorCondition(status).Ignore();
  }
  return status;
}

Status MimePartReader::Finish() {
  if (IsFinished()) return STATUS_OK;
  Status status = TransferDecode(true);
  // Set even when decoding failed, and before the last delivery, so ConsumeDecoded(false) and
  // OnFinished already see a finished part and a nested Finish returns at once.
  flags_ |= MIME_FINISHED;
  // Runs with an empty buffer too: TransferDecode passes true even in its final run, so this call
  // is what tells the class that the data has ended.
  if (status == STATUS_OK) status = DeliverDecoded(false);
  if (status == STATUS_OK) status = OnFinished();
  if (status != STATUS_OK) {
    SetError();
    if (status == STATUS_NO_MEMORY) RecordErrorCondition(status).Ignore();
  }
  return status;
}

Status MimePartReader::DeliverDecoded(bool more) {
  const Status status = ConsumeDecoded(more);
  if (status != STATUS_OK) SetError();
  return status;
}

Status MimePartReader::TransferDecode(bool final) {
  while (raw_.Length() > 0) {
    size_t used = 0;
    switch (transfer_encoding_) {
      case MIME_TE_QUOTED_PRINTABLE:
        RETURN_IF_ERROR(DecodeQuotedPrintable(final, &used));
        break;
      case MIME_TE_BASE64:
        RETURN_IF_ERROR(DecodeBase64(final, &used));
        break;
      case MIME_TE_UUENCODE:
        RETURN_IF_ERROR(DecodeUuencode(final, &used));
        break;
      default:
        // MIME_TE_NONE, 7bit, 8bit and binary all end up here and are copied as they are.
        used = raw_.Length();
        RETURN_IF_ERROR(decoded_.Write(raw_.Data(), used));
        break;
    }
    raw_.Consume(used);
    if (raw_.Length() == 0) raw_.Compact();
    if (decoded_.Length() > 0) RETURN_IF_ERROR(DeliverDecoded(true));
    // Before the end one pass is enough, since the rest waits for more input. In the final run the
    // loop goes on until raw_ is empty, and a pass that used nothing stops it from spinning.
    if (!final || used == 0) break;
  }
  return STATUS_OK;
}

Status MimePartReader::FlushScratch(size_t* fill) {
  if (*fill == 0) return STATUS_OK;
  const Status status = decoded_.Write(context_->Scratch(), *fill);
  *fill = 0;
  return status;
}

Status MimePartReader::PutScratch(size_t* fill, uint8_t byte, size_t limit) {
  // The byte is stored before the test, so the fill can reach limit + 1. With 8175 that is 8176 of
  // SCRATCH_SIZE's 8192 bytes; a limit above 8191 would let the index run past the area.
  context_->Scratch()[(*fill)++] = byte;
  return *fill > limit ? FlushScratch(fill) : STATUS_OK;
}

// Works on whole lines, so an escape is not cut in two between Feed calls. "a=3D=" followed by "b"
// gives "a=b": "=3D" becomes '=', and the '=' at the line's end joins the two lines.
Status MimePartReader::DecodeQuotedPrintable(bool final, size_t* used) {
  const uint8_t* data = raw_.Data();
  const size_t end = raw_.Length();
  size_t start = 0;
  size_t fill = 0;
  size_t next = 0;
  size_t length = 0;
  while (start < end && FindLineEnd(data, start, end, &next, &length, final)) {
    // Blanks before a line end are padding added in transport and do not count. They have to go
    // first, so that "text=  " is still seen as a soft break.
    size_t content = length;
    while (content > 0 && IsBlank(static_cast<char>(data[start + content - 1]))) --content;
    if (content > QP_LONG_LINE) SetError();
    const size_t content_end = start + content;
    bool soft_break = false;
    for (size_t i = start; i < content_end; ++i) {
      const uint8_t c = data[i];
      if (c != '=') {
        // Bytes that should have been escaped set the error flag but are kept.
        if (c > '~' || c == '\r' || (c < 0x20 && c != '\t')) SetError();
        RETURN_IF_ERROR(PutScratch(&fill, c, FLUSH_AT));
        continue;
      }
      if (i + 1 == content_end) {
        soft_break = true;
        break;
      }
      const uint8_t first = data[i + 1];
      // The bound is the end of the data, not of the line, so second may be a line-end byte; that
      // is why the code below tests content_end again before copying it.
      const bool has_second = i + 2 < end;
      const uint8_t second = has_second ? data[i + 2] : 0;
      if (IsBlank(static_cast<char>(first))) {
        if (next == end && !final) SetError();
        soft_break = true;
        break;
      }
      const int value = has_second ? HexPairValue(static_cast<char>(first), static_cast<char>(second)) : -1;
      if (value >= 0) {
        RETURN_IF_ERROR(PutScratch(&fill, static_cast<uint8_t>(value), FLUSH_AT));
        i += 2;
        continue;
      }
      // A malformed escape is passed on as text: "=ZQ" comes out as "=ZQ". The step of 2 or 1,
      // plus the loop's own, skips the characters handled here.
      SetError();
      RETURN_IF_ERROR(PutScratch(&fill, '=', FLUSH_AT));
      RETURN_IF_ERROR(PutScratch(&fill, first, FLUSH_AT));
      if (has_second && i + 2 < content_end && second >= 0x20 && second <= '~') {
        RETURN_IF_ERROR(PutScratch(&fill, second, FLUSH_AT));
      }
      i += has_second && i + 2 < content_end ? 2 : 1;
    }
    const size_t tail = next - content_end;
    const bool has_line_end = next > start + length;
    if (tail > 0 && tail <= 2 && data[content_end] != '\r' && data[content_end] != '\n' && has_line_end) SetError();
    // Every hard line end is written as CR LF, whatever form it had. The last line of the final
    // data gets none, so text that stops without a line end does not gain one.
    if (!soft_break && !(final && next == end)) {
      RETURN_IF_ERROR(PutScratch(&fill, '\r', FLUSH_AT));
      RETURN_IF_ERROR(PutScratch(&fill, '\n', FLUSH_AT));
    }
    start = next;
  }
  *used = start;
  return FlushScratch(&fill);
}

Status MimePartReader::DecodeBase64(bool final, size_t* used) {
  const char* input = reinterpret_cast<const char*>(raw_.Data());
  const size_t length = raw_.Length();
  size_t taken = 0;
  size_t produced = 0;
  while (taken < length) {
    size_t step = 0;
    bool error = false;
    const size_t n = Base64DecodeBuffer(input + taken, length - taken, &step, context_->Scratch(), &error,
                                        MimeMessageContext::SCRATCH_SIZE);
    if (error) SetError();
    if (n > 0) RETURN_IF_ERROR(decoded_.Write(context_->Scratch(), n));
    produced += n;
    taken += step;
    // No progress means the rest is an incomplete group. It stays in raw_ until more bytes arrive
    // or, in the final run, is dropped below with the error flag set.
    if (step == 0) break;
  }
  if (final && taken < length) {
    // A group that never completed.
    if (produced == 0 || taken < length) SetError();
    taken = length;
  }
  *used = taken;
  return STATUS_OK;
}

Status MimePartReader::DecodeUuencode(bool final, size_t* used) {
  const uint8_t* data = raw_.Data();
  const size_t end = raw_.Length();
  // Whatever follows the "end" line is reported as used, so that raw_ empties and nothing more is
  // decoded.
  if (flags_ & MIME_UUENCODE_ENDED) {
    *used = end;
    return STATUS_OK;
  }
  size_t start = 0;
  size_t fill = 0;
  size_t next = 0;
  size_t length = 0;
  while (start < end && FindLineEnd(data, start, end, &next, &length, final)) {
    const std::string_view line(reinterpret_cast<const char*>(data + start), length);
    start = next;
    if (!(flags_ & MIME_IN_UUENCODE)) {
      std::string_view name;
      // Lines ahead of the "begin" line are skipped without an error.
      if (!MatchUuencodeBegin(line, &name)) continue;
      RETURN_IF_ERROR(SetFileName(name));
      flags_ |= MIME_IN_UUENCODE;
      continue;
    }
    if (line.size() == 3 && NameCompareNoCase(line, "end") == 0) {
      flags_ |= MIME_UUENCODE_ENDED;
      start = end;
      break;
    }
    if (line.empty()) continue;
    // The first character holds the line's byte count: 'M' is 77 - 32 = 45. The mask makes '`' (96
    // - 32 = 64) count as 0, just like a space.
    const size_t count = static_cast<size_t>((line[0] - 32) & 63);
    size_t produced = 0;
    for (size_t i = 1; i + 4 <= line.size() && produced < count; i += 4) {
      uint32_t group = 0;
      // Four characters of six bits make three bytes. In "#0V%T" the count is 3 and the values 16,
      // 54, 5 and 52 join to 0x436174, "Cat".
      for (size_t k = 0; k < 4; ++k) group = group << 6 | static_cast<uint32_t>((line[i + k] - 32) & 63);
      // Stopping at count keeps the padding of the last group out of the output: a count of 1
      // writes one byte of the three.
      for (int shift = 16; shift >= 0 && produced < count; shift -= 8, ++produced) {
        RETURN_IF_ERROR(PutScratch(&fill, static_cast<uint8_t>(group >> shift), UU_FLUSH_AT));
      }
    }
    // A line too short for its count keeps the bytes it gave and flags the part.
    if (produced != count) SetError();
  }
  *used = start;
  return FlushScratch(&fill);
}
