/*
 * Splits the container parts of a message into child readers while the bytes are still arriving. A
 * common base owns the children and keeps at most one of them current: starting a part ends the
 * one before, and bytes go to the current one. The containers scan their decoded buffer for the
 * places where a child begins or ends, feed what is certain and consume it. Since input can stop
 * at any byte, the unfinished rest stays in the buffer or in members until the next call.
 * MimeExternalRef has no children and turns its header parameters into a URL.
 */
#include "core/mail/mime_part_list.h"

#include <cstring>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/mail/mime_message_view.h"
#include "core/mail/mime_part_factory.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/service/mime_builtin_table.h"
#include "core/url/service/url_service.h"

namespace {

// The header id is looked up in lists built on NV_TABLE_HEADER_NAMES and the word ids among the
// parameters of a field, so the two kinds cannot be swapped.
constexpr int32_t HEADER_CONTENT_TYPE = 15;
constexpr int32_t WORD_ACCESS_TYPE = 1;
constexpr int32_t WORD_BOUNDARY = 4;
constexpr int32_t WORD_DIRECTORY = 12;
constexpr int32_t WORD_NAME = 27;
constexpr int32_t WORD_SITE = 28;
constexpr int32_t WORD_START = 29;

// Wider than the set RFC 2046 allows. A character outside it, such as a double quote or a tab,
// ends the boundary in SetBoundary.
constexpr std::string_view BOUNDARY_CHARACTERS =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789'()+_-,./:=?@%#<>[]!&;{}\\^~|* $";

bool IsWhiteSpace(char c) noexcept { return c == ' ' || c == '\t' || (c >= '\n' && c <= '\r'); }

// The view borrows the buffer, so it must not be used after the buffer is consumed or compacted.
std::string_view View(const uint8_t* data, size_t start, size_t end) noexcept {
  return std::string_view(reinterpret_cast<const char*>(data) + start, end - start);
}

// The type the built-in table gives the extension after the last '.', when
// it names one with a '/'.
std::string_view TypeForFileName(std::string_view name) noexcept {
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    const char* type = BuiltInMimeTypeForExtension(name.substr(dot + 1));
    if (type && std::strchr(type, '/')) return type;
  }
  return "application/octet-stream";
}

// Header fields of a file found inside another part.
Status FileHeaders(std::string_view name, std::string_view transfer_encoding, Own<NameValueList>* out) {
  // The fields look as if they had arrived with the file, so the part made from them goes through
  // ordinary header processing.
  Own<NameValueList> headers = MakeOwn<NameValueList>(NV_TABLE_HEADER_NAMES);
  if (!headers) return STATUS_NO_MEMORY;
  ByteString disposition;
  RETURN_IF_ERROR(disposition.Set("attachment; filename=\""));
  for (char c : name) {
    // Quotes and backslashes are escaped so that the name cannot end the quoted string early: a"b
    // is written as a\"b.
    if (c == '"' || c == '\\') RETURN_IF_ERROR(disposition.AppendChar('\\'));
    RETURN_IF_ERROR(disposition.AppendChar(c));
  }
  RETURN_IF_ERROR(disposition.AppendChar('"'));
  // Adding a field raises on failure; the frame turns that into a status, and nothing is handed
  // out then.
  const Status status = RecoveryFrame::Run([&] {
    headers->AddOrRaise("Content-Type", TypeForFileName(name));
    headers->AddOrRaise("Content-Disposition", std::string_view(disposition.CStr(), disposition.Length()));
    headers->AddOrRaise("Content-Transfer-Encoding", transfer_encoding);
  });
  RETURN_IF_ERROR(status);
  *out = std::move(headers);
  return STATUS_OK;
}

// The attachment title without its "?#;" tail and its path.
std::string_view CleanTitle(std::string_view title) noexcept {
  const size_t mark = title.find("?#;");
  if (mark != std::string_view::npos) title = title.substr(0, mark);
  // Either separator counts, so C:\docs\a.txt gives a.txt. A title that ends in a separator gives
  // an empty name.
  const size_t slash = title.find_last_of("/\\");
  if (slash != std::string_view::npos) title.remove_prefix(slash + 1);
  return title;
}

const NameValueItem* Parameter(const NameValueList& words, int32_t keyword) noexcept {
  return words.First() ? words.FindById(keyword, NV_FIND_ANY, words.First()) : nullptr;
}

}  // namespace

// ---- MimePartList

MimePartList::~MimePartList() { parts_.DeleteAll(); }

// The list takes ownership and current_ is only a bare pointer into it. The part must not be null
// and must already be initialised.
void MimePartList::AddPart(Own<MimePartReader> part) noexcept {
  current_ = part.get();
  part.release()->AppendTo(&parts_);
}

// For parts whose class the caller has chosen itself; it repeats the adopting steps of the
// factory. A null part means that its allocation failed, so callers can pass the result of MakeOwn
// unchecked. A part whose Init fails never enters the list.
Status MimePartList::AddOwnPart(Own<MimePartReader> part) {
  if (!part) return STATUS_NO_MEMORY;
  part->Adopt(this, Settings(), MessageUrl());
  part->SetBaseUrl(BaseUrl());
  RETURN_IF_ERROR(part->Init());
  AddPart(std::move(part));
  return STATUS_OK;
}

Status MimePartList::CreatePart(int code, Own<NameValueList> headers, Own<MimePartReader>* out) {
  return CreateMimePartReader(Context(), this, code, std::move(headers), Settings(), MessageUrl(), out);
}

// Ends the current part, then makes the next one from its header block. If parsing or creation
// fails, this container is marked as faulty and the result of RecordErrorCondition is returned. No
// part is current after that, so callers test Current() even when the status is good.
Status MimePartList::BeginPart(std::string_view header_text) {
  RETURN_IF_ERROR(EndPart());
  Own<NameValueList> headers = MakeOwn<NameValueList>(NV_TABLE_HEADER_NAMES);
  Status status = headers ? headers->Parse(header_text, NV_PARSE_HEADER_BLOCK) : STATUS_NO_MEMORY;
  int code = MIME_CODE_TEXT_PLAIN;
  if (status == STATUS_OK) {
    if (const NameValueItem* type = headers->FindById(HEADER_CONTENT_TYPE, NV_FIND_WITH_VALUE)) {
      NameValueList words(NV_TABLE_PARAMETER_WORDS);
      status = words.Parse(type->Value(), NV_PARSE_MIME_TYPE);
      if (status == STATUS_OK && words.First() && !words.First()->Name().empty()) {
        code = MimeTypeCodeOf(words.First()->Name());
      }
    }
  }
  Own<MimePartReader> part;
  if (status == STATUS_OK) status = CreatePart(code, std::move(headers), &part);
  if (status != STATUS_OK) {
    SetError();
    return RecordErrorCondition(status);
  }
  AddPart(std::move(part));
  return STATUS_OK;
}

// The pointer is cleared before Finish, so a failing Finish leaves no current part behind and a
// second call does nothing.
Status MimePartList::EndPart() {
  MimePartReader* part = current_;
  current_ = nullptr;
  return part ? part->Finish() : STATUS_OK;
}

Status MimePartList::FeedCurrent(const uint8_t* bytes, size_t count) {
  if (!current_) return STATUS_MISSING;
  return current_->Feed(bytes, count);
}

// One faulty part is enough to make the whole list report an error.
bool MimePartList::HasDecodingError() const noexcept {
  if (MimePartReader::HasDecodingError()) return true;
  for (const MimePartReader* part = FirstPart(); part; part = NextPart(part)) {
    if (part->HasDecodingError()) return true;
  }
  return false;
}

bool MimePartList::NeedsAttachmentLink() const {
  for (const MimePartReader* part = FirstPart(); part; part = NextPart(part)) {
    if (part->NeedsAttachmentLink()) return true;
  }
  return false;
}

// Reaches only the parts that exist at the time of the call.
void MimePartList::SetSecure(bool secure) {
  MimePartReader::SetSecure(secure);
  for (MimePartReader* part = FirstPart(); part; part = NextPart(part)) part->SetSecure(secure);
}

void MimePartList::SetCharsetId(int id) noexcept {
  MimePartReader::SetCharsetId(id);
  for (MimePartReader* part = FirstPart(); part; part = NextPart(part)) part->SetCharsetId(id);
}

// ---- MimeMultiBody

Status MimeMultiBody::ProcessHeaders() {
  RETURN_IF_ERROR(MimePartReader::ProcessHeaders());
  const NameValueItem* boundary = ContentTypeParameter(WORD_BOUNDARY);
  if (boundary && boundary->HasValue() && !boundary->Value().empty()) {
    if (!SetBoundary(boundary->Value())) return STATUS_NO_MEMORY;
    return STATUS_OK;
  }
  // A missing boundary is no failure: ConsumeDecoded then takes the boundary from the first line
  // that starts with "--".
  state_ |= MULTI_NO_BOUNDARY;
  SetError();
  return STATUS_OK;
}

// Keeps the longest leading run of permitted characters, at most MAX_BOUNDARY of them. Cutting
// anything off marks an error but parsing goes on; false means only that the text could not be
// stored.
bool MimeMultiBody::SetBoundary(std::string_view text) {
  size_t length = 0;
  while (length < text.size() && BOUNDARY_CHARACTERS.find(text[length]) != std::string_view::npos) ++length;
  if (length > MAX_BOUNDARY) length = MAX_BOUNDARY;
  if (length < text.size()) SetError();
  if (boundary_.Set(text.data(), static_cast<int>(length)) != STATUS_OK) {
    SetFlag(MIME_FINISHED);
    SetError();
    return false;
  }
  state_ &= ~MULTI_NO_BOUNDARY;
  return true;
}

// Accepts "--", the boundary, an optional "--" and then nothing but white space. With the boundary
// abc, the lines "--abc", "--abc--" and "--abc " match, while "--abcd" does not.
bool MimeMultiBody::IsBoundaryLine(std::string_view line) const noexcept {
  const std::string_view boundary = Boundary();
  if (line.size() < 2 + boundary.size() || line.substr(0, 2) != "--" || line.substr(2, boundary.size()) != boundary) {
    return false;
  }
  // A boundary of full length may have been cut by SetBoundary, so what follows it on the line
  // proves nothing and is not checked.
  if (boundary.size() == MAX_BOUNDARY) return true;
  std::string_view rest = line.substr(2 + boundary.size());
  if (rest.substr(0, 2) == "--") rest.remove_prefix(2);
  for (char c : rest) {
    if (!IsWhiteSpace(c)) return false;
  }
  return true;
}

// Call this only for a line that IsBoundaryLine has accepted. That guarantees the line reaches the
// end of the boundary; on a shorter one substr would throw.
bool MimeMultiBody::IsClosingBoundary(std::string_view line) const noexcept {
  return line.substr(2 + Boundary().size(), 2) == "--";
}

Status MimeMultiBody::FeedPending(const uint8_t* data, size_t start, size_t end) {
  if (end <= start) return STATUS_OK;
  if (Current()) return FeedCurrent(data + start, end - start);
  // Body text without a part to take it (a header block cut by the next
  // boundary before any part began) is dropped.
  SetError();
  return STATUS_OK;
}

// Walks the buffer line by line. Within it, start is the first byte not yet handed on, end is
// where the body text known so far stops, and pos is the next line to examine. The line break
// after end is held back, because it belongs to the boundary if a boundary line follows. A header
// block stays in the buffer until it is complete, and the positions are saved in scan_ and
// body_end_ for the next call.
Status MimeMultiBody::ConsumeDecoded(bool more) {
  ByteArray& decoded = Decoded();
  const uint8_t* data = decoded.Data();
  const size_t n = decoded.Length();
  if (state_ & MULTI_EPILOGUE) {
    decoded.Consume(n);
    decoded.Compact();
    scan_ = body_end_ = 0;
    return STATUS_OK;
  }
  size_t start = 0;
  size_t end = body_end_;
  size_t pos = scan_;
  while (pos < n) {
    size_t next = 0;
    size_t length = 0;
    // Once no more input will come, a last line without a line end is accepted as whole.
    const bool whole = FindLineEnd(data, pos, n, &next, &length, !more);
    if (state_ & MULTI_LONG_LINE) {
      // The rest of an overlong line is body text, unexamined.
      if (!(state_ & (MULTI_PREAMBLE | MULTI_IN_HEADERS))) end = pos + length;
      if (!whole) {
        pos = pos + length;
        break;
      }
      state_ &= ~MULTI_LONG_LINE;
      pos = next;
      continue;
    }
    std::string_view line = View(data, pos, pos + length);
    bool boundary = false;
    if (!whole) {
      // A cut line waits for its end, so that a message gives the same parts
      // however it arrives; only a long line that can be no boundary line
      // goes on as body text now. Waiting is bounded like a header block.
      const bool may_be_boundary =
          line.substr(0, 2) == "--" && ((state_ & MULTI_NO_BOUNDARY) || IsBoundaryLine(line));
      // Even a line that could still be a boundary, such as "--abc" followed by endless spaces, is
      // not held beyond this size.
      const bool held_long = length > NV_MAX_HEADER_BLOCK;
      // A header line without an end has made the block too big. The part begins with the headers
      // read so far, and the rest of that line becomes body text through MULTI_LONG_LINE.
      if ((state_ & MULTI_IN_HEADERS) && pos + length - start > NV_MAX_HEADER_BLOCK) {
        SetError();
        RETURN_IF_ERROR(BeginPart(View(data, start, pos + length)));
        state_ &= ~MULTI_IN_HEADERS;
        state_ |= MULTI_LONG_LINE;
        start = end = pos = pos + length;
        break;
      }
      if (length > EXAMINED_LINE && !(state_ & MULTI_IN_HEADERS) && (!may_be_boundary || held_long)) {
        if (!(state_ & MULTI_PREAMBLE)) end = pos + length;
        state_ |= MULTI_LONG_LINE;
        pos = pos + length;
        break;
      }
      break;
    }
    if (!boundary && (state_ & MULTI_NO_BOUNDARY)) {
      if (line.substr(0, 2) == "--") {
        // Trailing white space is not part of the learned boundary: "--xyz " gives xyz. The same
        // line then goes through the boundary test below, so it can open the first part itself.
        std::string_view rest = line.substr(2);
        while (!rest.empty() && IsWhiteSpace(rest.back())) rest.remove_suffix(1);
        if (!SetBoundary(rest)) return STATUS_NO_MEMORY;
      } else {
        start = end = pos = next;
        continue;
      }
    }
    if (!boundary) boundary = IsBoundaryLine(line);
    if (boundary) {
      // Feeding stops at end and not at the start of this line, which leaves out the line break in
      // front of the boundary.
      if (!(state_ & MULTI_PREAMBLE)) RETURN_IF_ERROR(FeedPending(data, start, end));
      state_ &= ~(MULTI_PREAMBLE | MULTI_IN_HEADERS);
      start = end = pos = next;
      if (IsClosingBoundary(line)) {
        state_ |= MULTI_EPILOGUE;
        RETURN_IF_ERROR(EndPart());
        // What follows the closing boundary is dropped, here for this buffer and at the top of the
        // method for later ones.
        start = end = pos = n;
        break;
      }
      state_ |= MULTI_IN_HEADERS;
      continue;
    }
    if (state_ & MULTI_PREAMBLE) {
      start = end = pos = next;
      continue;
    }
    if (state_ & MULTI_IN_HEADERS) {
      // A blank line ends the headers. A block that grows too large ends as well, with an error,
      // and the part still begins with what was collected.
      if (length == 0 || next - start > NV_MAX_HEADER_BLOCK) {
        if (length != 0) SetError();
        RETURN_IF_ERROR(BeginPart(View(data, start, next)));
        state_ &= ~MULTI_IN_HEADERS;
        start = end = pos = next;
        continue;
      }
      end = pos + length;
      pos = next;
      continue;
    }
    end = pos + length;
    pos = next;
  }
  // Body text is passed on without waiting for the boundary, except for the last line break. If
  // the buffer holds "Hi" and CR LF, "Hi" is fed and the two break bytes stay. They go out in
  // front of the next line if that is text, and are dropped if it is a boundary.
  if (!(state_ & (MULTI_PREAMBLE | MULTI_IN_HEADERS | MULTI_EPILOGUE))) {
    RETURN_IF_ERROR(FeedPending(data, start, end));
    start = end;
  }
  if (state_ & MULTI_PREAMBLE) start = end = pos;
  decoded.Consume(start);
  decoded.Compact();
  // Positions are rebased to the bytes that remain. In the example above start and end are 2 and
  // pos is 4, so scan_ becomes 2 and body_end_ 0.
  scan_ = pos - start;
  body_end_ = end - start;
  return STATUS_OK;
}

Status MimeMultiBody::OnFinished() {
  // The preamble flag is cleared only by a boundary line, so here it means that none was ever
  // found.
  if (state_ & MULTI_PREAMBLE) SetError();
  return EndPart();
}

// Scores the parts by type and by the plain-text preference. For a plain part followed by an HTML
// part the scores are 2 and 4, so HTML is chosen; with plain text preferred they are 4 and 3, and
// the plain part stays. Types that are not listed score 0 and are never chosen, so the result can
// be null.
MimePartReader* MimeMultiBody::ChooseAlternative() const noexcept {
  const bool plain = Settings().prefer_plain_text;
  MimePartReader* chosen = nullptr;
  int best = 0;
  for (MimePartReader* part = FirstPart(); part; part = NextPart(part)) {
    int score = 0;
    switch (part->MimeCode()) {
      case MIME_CODE_TEXT_PLAIN:
        score = plain ? 4 : 2;
        break;
      case MIME_CODE_TEXT_HTML:
        score = plain ? 3 : 4;
        break;
      case MIME_CODE_XML:
        score = plain ? 2 : 3;
        break;
      case MIME_CODE_ALTERNATIVE:
      case MIME_CODE_MULTIPART:
      case MIME_CODE_RELATED:
        score = plain ? 1 : 4;
        break;
      case MIME_CODE_APPLICATION_MIME:
      case MIME_CODE_MESSAGE:
      case MIME_CODE_GIF:
      case MIME_CODE_JPEG:
      case MIME_CODE_PNG:
      case MIME_CODE_BMP:
      case MIME_CODE_SVG:
        score = 4;
        break;
      default:
        break;
    }
    // On a tie the later part wins, since senders put the richest alternative last.
    if (score > 0 && score >= best) {
      best = score;
      chosen = part;
    }
  }
  return chosen;
}

// ---- MimeRelatedPart

Status MimeRelatedPart::ProcessHeaders() {
  RETURN_IF_ERROR(MimeMultiBody::ProcessHeaders());
  if (const NameValueItem* start = ContentTypeParameter(WORD_START)) {
    RETURN_IF_ERROR(MakeCidUrl(Context()->Service(), start->Value(), &start_url_));
    start_pin_.SetUrl(start_url_);
  }
  // A base URL or Content-Location that is already there is kept, and no URL is made up.
  if (!BaseUrl().IsEmpty() || !ContentLocation().IsEmpty()) return STATUS_OK;
  // One made-up base, so that the parts resolve references alike.
  AttachmentUrlRequest request;
  request.url_type = Settings().part_url_type;
  request.secure = Settings().secure;
  request.content_type = ContentTypeWord();
  request.storage_kind = Settings().storage_kind;
  RETURN_IF_ERROR(CreateAttachmentUrl(Context()->Service(), request, &own_url_, nullptr));
  own_pin_.SetUrl(own_url_);
  SetBaseUrl(own_url_);
  SetFlag(MIME_HAS_CONTENT_LOCATION);
  return STATUS_OK;
}

// Matches by URL record, not by text. When the start parameter is absent or names no part, the
// first part is the root, so the answer can change while parts are still arriving. It is null
// while there are none.
MimePartReader* MimeRelatedPart::Root() const noexcept {
  if (!start_url_.IsEmpty()) {
    for (MimePartReader* part = FirstPart(); part; part = NextPart(part)) {
      if (part->GetPartUrl().Record() == start_url_.Record()) return part;
    }
  }
  return FirstPart();
}

// ---- mail::MimeMessagePart

namespace mail {

// The only child gets its headers from the front of the buffer and everything after them as body.
// Until the blank line is found nothing is consumed, and each call searches again from the first
// byte.
Status MimeMessagePart::ConsumeDecoded(bool more) {
  ByteArray& decoded = Decoded();
  if (!FirstPart()) {
    const uint8_t* data = decoded.Data();
    const size_t n = decoded.Length();
    size_t header_end = n;
    bool found = false;
    for (size_t i = 0; i + 1 < n; ++i) {
      if (data[i] != '\n') continue;
      if (data[i + 1] == '\n') {
        header_end = i + 2;
        found = true;
        break;
      }
      // The blank line may end in CR LF too. In "A: b", CR LF, CR LF, "Hi" the match is at index
      // 5, so the headers end at 8, where "Hi" starts.
      if (data[i + 1] == '\r' && i + 2 < n && data[i + 2] == '\n') {
        header_end = i + 3;
        found = true;
        break;
      }
    }
    // A header block that never ends is all the part has.
    if (!found && more && n <= NV_MAX_HEADER_BLOCK) return STATUS_OK;
    RETURN_IF_ERROR(BeginPart(View(data, 0, header_end)));
    if (Current()) Current()->SetFlag(MIME_SHOW_HEADERS);
    decoded.Consume(header_end);
  }
  if (decoded.Length() > 0 && Current()) RETURN_IF_ERROR(FeedCurrent(decoded.Data(), decoded.Length()));
  decoded.Consume(decoded.Length());
  decoded.Compact();
  return STATUS_OK;
}

}  // namespace mail

// ---- MimeUuText

Status MimeUuText::ProcessHeaders() {
  RETURN_IF_ERROR(MimePartReader::ProcessHeaders());
  // The first text piece exists before any body byte arrives, so ordinary text has a part to go
  // to.
  return BeginTextPiece();
}

Status MimeUuText::BeginTextPiece() {
  RETURN_IF_ERROR(EndPart());
  Own<NameValueList> headers = MakeOwn<NameValueList>(NV_TABLE_HEADER_NAMES);
  if (!headers) return STATUS_NO_MEMORY;
  // The content type is copied so that the text after an embedded file is read with the same
  // charset as the text before it.
  if (ContentType()) RETURN_IF_ERROR(headers->CopyItem(*ContentType()));
  // Made here, not by type: a text piece of this part is never split again.
  return AddOwnPart(MakeOwn<MimeMessageView>(Context(), std::move(headers)));
}

// The class follows from the file name's extension. The encoding field matters because the part is
// fed the raw lines, from "begin" to "end", and has to decode them itself.
Status MimeUuText::BeginFilePart(std::string_view file_name) {
  RETURN_IF_ERROR(EndPart());
  Own<NameValueList> headers;
  RETURN_IF_ERROR(FileHeaders(file_name, "x-uuencode", &headers));
  Own<MimePartReader> part;
  RETURN_IF_ERROR(CreatePart(MimeTypeCodeOf(TypeForFileName(file_name)), std::move(headers), &part));
  AddPart(std::move(part));
  return STATUS_OK;
}

// Only whole lines are examined, so a "begin" line cut in two is still recognised on the next
// call. Bytes from given to pos have been examined but not yet fed; they go out in one run when
// the part changes or the buffer ends.
Status MimeUuText::ConsumeDecoded(bool more) {
  ByteArray& decoded = Decoded();
  const uint8_t* data = decoded.Data();
  const size_t n = decoded.Length();
  size_t given = 0;
  size_t pos = 0;
  size_t next = 0;
  size_t length = 0;
  while (pos < n && FindLineEnd(data, pos, n, &next, &length, !more)) {
    const std::string_view line = View(data, pos, pos + length);
    if (!in_file_) {
      std::string_view name;
      if (length > 6 && line.substr(0, 6) == "begin " && MatchUuencodeBegin(line, &name)) {
        if (pos > given && Current()) RETURN_IF_ERROR(FeedCurrent(data + given, pos - given));
        // The "begin" line itself is left unfed here, so it becomes the first line of the file
        // part.
        given = pos;
        RETURN_IF_ERROR(BeginFilePart(name));
        in_file_ = true;
      }
    } else if (length == 3 && NameCompareNoCase(line, "end") == 0) {
      // Counting up to next includes the "end" line in the file. The word has this meaning only
      // inside a file; elsewhere it is text.
      if (Current()) RETURN_IF_ERROR(FeedCurrent(data + given, next - given));
      given = next;
      in_file_ = false;
      RETURN_IF_ERROR(BeginTextPiece());
    }
    pos = next;
  }
  if (pos > given && Current()) RETURN_IF_ERROR(FeedCurrent(data + given, pos - given));
  decoded.Consume(pos);
  decoded.Compact();
  return STATUS_OK;
}

// ---- MimeTnefPart

bool MimeTnefPart::TakeField(const uint8_t* data, size_t count, size_t* at, size_t size, uint32_t* value) noexcept {
  while (field_fill_ < size && *at < count) field_[field_fill_++] = data[(*at)++];
  // Bytes already taken stay in field_, so a field may be spread over several calls. The caller
  // must ask again for the same size.
  if (field_fill_ < size) return false;
  uint32_t result = 0;
  // The lowest byte comes first: the bytes 01 02 give 2 * 256 + 1 = 513.
  for (size_t i = size; i > 0; --i) result = result << 8 | field_[i - 1];
  *value = result;
  field_fill_ = 0;
  return true;
}

Status MimeTnefPart::StartPlainPart(const uint8_t* data, size_t count) {
  state_ |= TNEF_NOT_TNEF;
  SetError();
  Own<NameValueList> headers = MakeOwn<NameValueList>(NV_TABLE_HEADER_NAMES);
  if (!headers) return STATUS_NO_MEMORY;
  for (const NameValueItem* item = Headers().First(); item; item = Headers().Next(item)) {
    RETURN_IF_ERROR(headers->CopyItem(*item));
  }
  // The class is fixed here because choosing it by the copied content type could produce another
  // MimeTnefPart for the same bytes.
  RETURN_IF_ERROR(AddOwnPart(MakeOwn<MimeBodyPart>(Context(), std::move(headers))));
  return count > 0 ? FeedCurrent(data, count) : STATUS_OK;
}

// A state machine over the flags in state_, so that input may stop inside any field. After the
// signature and the key, which are read once, attributes repeat: level (1 byte), id (4), length
// (4), data and checksum (2). Each turn of the loop handles the first field whose flag is not yet
// set.
Status MimeTnefPart::ConsumeDecoded(bool) {
  ByteArray& decoded = Decoded();
  const uint8_t* data = decoded.Data();
  const size_t n = decoded.Length();
  size_t at = 0;
  while (at < n && !IsFinished()) {
    if (state_ & TNEF_NOT_TNEF) {
      RETURN_IF_ERROR(FeedCurrent(data + at, n - at));
      at = n;
      break;
    }
    uint32_t value = 0;
    if (!(state_ & TNEF_SIGNATURE_READ)) {
      if (!TakeField(data, n, &at, 4, &value)) break;
      if (value != SIGNATURE) {
        // Not TNEF: the part's bytes, from the first, are a plain part.
        RETURN_IF_ERROR(StartPlainPart(field_, 4));
        continue;
      }
      state_ |= TNEF_SIGNATURE_READ;
      continue;
    }
    if (!(state_ & TNEF_KEY_READ)) {
      if (!TakeField(data, n, &at, 2, &value)) break;
      state_ |= TNEF_KEY_READ;
      continue;
    }
    if (!(state_ & TNEF_LEVEL_READ)) {
      if (!TakeField(data, n, &at, 1, &value)) break;
      const bool attachment_seen = (state_ & TNEF_ATTACHMENT_LEVEL) != 0;
      // Once level 2 has been seen, level 1 may not return. A wrong level means the position in
      // the stream is lost, so parsing stops here.
      if ((value != 1 && value != 2) || (attachment_seen && value != 2)) {
        SetFlag(MIME_FINISHED);
        SetError();
        break;
      }
      if (value == 2) state_ |= TNEF_ATTACHMENT_LEVEL;
      state_ |= TNEF_LEVEL_READ;
      continue;
    }
    if (!(state_ & TNEF_ID_READ)) {
      if (!TakeField(data, n, &at, 4, &attribute_id_)) break;
      state_ |= TNEF_ID_READ;
      continue;
    }
    if (!(state_ & TNEF_LENGTH_READ)) {
      if (!TakeField(data, n, &at, 4, &attribute_length_)) break;
      state_ |= TNEF_LENGTH_READ | TNEF_IN_DATA;
      attribute_read_ = 0;
      checksum_ = 0;
      if (attribute_id_ == ATTR_TITLE) {
        state_ |= TNEF_TITLE;
        title_.Clear();
        // A title over the limit is not collected at all, which leaves the file without a name.
        title_whole_ = attribute_length_ <= MAX_TITLE;
      }
      // The file is named by the title read so far, so a title that comes after the data is too
      // late for it. Without a title the name is empty and the type is application/octet-stream.
      if (attribute_id_ == ATTR_BODY || attribute_id_ == ATTR_DATA) {
        RETURN_IF_ERROR(EndPart());
        const std::string_view title = CleanTitle(std::string_view(title_.CStr(), title_.Length()));
        Own<NameValueList> headers;
        RETURN_IF_ERROR(FileHeaders(title, "binary", &headers));
        const int code = MimeTypeCodeOf(TypeForFileName(title));
        // Cleared only now because title is a view into it, and cleared at all so that the next
        // file does not inherit the name.
        title_.Clear();
        Own<MimePartReader> part;
        RETURN_IF_ERROR(CreatePart(code, std::move(headers), &part));
        AddPart(std::move(part));
        state_ |= TNEF_DATA_TO_PART;
      }
      continue;
    }
    if (state_ & TNEF_IN_DATA) {
      const size_t left = attribute_length_ - attribute_read_;
      const size_t take = left < n - at ? left : n - at;
      // The checksum is the sum of the data bytes modulo 65536, carried on from call to call.
      for (size_t i = 0; i < take; ++i) checksum_ = static_cast<uint16_t>(checksum_ + data[at + i]);
      if ((state_ & TNEF_TITLE) && title_whole_) {
        // Titles end at their first zero byte.
        size_t text = 0;
        while (text < take && data[at + text] != 0) ++text;
        if (title_.Length() + text <= MAX_TITLE) {
          RETURN_IF_ERROR(title_.Append(reinterpret_cast<const char*>(data + at), static_cast<int>(text)));
        }
        // A zero byte was found, so the rest of this attribute is ignored even if it arrives in a
        // later call.
        if (text < take) title_whole_ = false;
      }
      if ((state_ & TNEF_DATA_TO_PART) && take > 0) RETURN_IF_ERROR(FeedCurrent(data + at, take));
      attribute_read_ += static_cast<uint32_t>(take);
      at += take;
      if (attribute_read_ < attribute_length_) break;
      state_ &= ~TNEF_IN_DATA;
      // The part ends before the checksum is read; a mismatch therefore marks this container and
      // takes nothing back from the file.
      if (state_ & TNEF_DATA_TO_PART) RETURN_IF_ERROR(EndPart());
      continue;
    }
    if (!TakeField(data, n, &at, 2, &value)) break;
    if (value != checksum_) SetError();
    // The signature, key and attachment-level flags stay set because they hold for the whole
    // stream.
    state_ &= ~(TNEF_LEVEL_READ | TNEF_ID_READ | TNEF_LENGTH_READ | TNEF_DATA_TO_PART | TNEF_TITLE);
  }
  // Everything can go, even after an early stop, because partial fields are kept in members and
  // not in the buffer.
  decoded.Consume(n);
  decoded.Compact();
  return STATUS_OK;
}

// ---- MimeExternalRef

Status MimeExternalRef::ProcessHeaders() {
  RETURN_IF_ERROR(MimeBodyPart::ProcessHeaders());
  if (!ContentType()) {
    SetError();
    return STATUS_OK;
  }
  // A reference that cannot be built ends only this part, with an error; the message around it is
  // still read.
  const Status status = BuildUrl();
  if (status != STATUS_OK) {
    SetError();
    SetFlag(MIME_FINISHED);
    RecordErrorCondition(status).Ignore();
  }
  return STATUS_OK;
}

Status MimeExternalRef::BuildUrl() {
  NameValueList words(NV_TABLE_PARAMETER_WORDS);
  RETURN_IF_ERROR(words.Parse(ContentType()->Value(), NV_PARSE_MIME_TYPE));
  // An unknown or missing access type is handled like "uri": the name parameter is taken as the
  // complete URL.
  int access = 0;
  if (const NameValueItem* type = Parameter(words, WORD_ACCESS_TYPE)) {
    const struct {
      const char* name;
      int code;
    } ACCESS[] = {{"anon-ftp", 3}, {"ftp", 1}, {"local-file", 4}, {"tftp", 2}, {"uri", 0}};
    for (const auto& row : ACCESS) {
      if (NameCompareNoCase(type->Value(), row.name) == 0) access = row.code;
    }
  }
  const NameValueItem* name = Parameter(words, WORD_NAME);
  // Without a name there is nothing to refer to, and the part goes on as an ordinary body part.
  if (!name || !name->HasValue()) return STATUS_OK;
  ByteString text;
  if (access == 0) {
    RETURN_IF_ERROR(text.Set(name->Value().data(), static_cast<int>(name->Value().size())));
  } else {
    RETURN_IF_ERROR(text.Set(access == 2 ? "tftp" : access == 4 ? "file" : "ftp"));
    RETURN_IF_ERROR(text.Append("://"));
    const NameValueItem* site = Parameter(words, WORD_SITE);
    if (!site || site->Value() == "*") {
      RETURN_IF_ERROR(text.Append("localhost"));
    } else {
      RETURN_IF_ERROR(text.Append(site->Value().data(), static_cast<int>(site->Value().size())));
    }
    RETURN_IF_ERROR(text.AppendChar('/'));
    std::string_view directory;
    if (const NameValueItem* item = Parameter(words, WORD_DIRECTORY)) directory = item->Value();
    if (!directory.empty() && directory.front() == '/') directory.remove_prefix(1);
    RETURN_IF_ERROR(text.Append(directory.data(), static_cast<int>(directory.size())));
    // No second slash after an empty directory.
    if (!directory.empty() && directory.back() != '/') RETURN_IF_ERROR(text.AppendChar('/'));
    RETURN_IF_ERROR(text.Append(name->Value().data(), static_cast<int>(name->Value().size())));
  }
  UrlHandle url;
  RETURN_IF_ERROR(Context()->Service()->MakeUrlNarrow(&url, nullptr, std::string_view(text.CStr(), text.Length()),
                                                     false));
  if (url.IsEmpty()) return STATUS_OK;
  SetPartUrl(url);
  if (Flags() & MIME_SECURE) RETURN_IF_ERROR(url.SetIntAttribute(URL_INT_PROTECTED, 1));
  // Set only when a URL was made, since the content is then found there and not in this part's
  // body.
  SetFlag(MIME_FINISHED);
  return STATUS_OK;
}
