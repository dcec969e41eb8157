#include "core/net/post_part.h"

#include <algorithm>
#include <cstring>

#include "core/base/records/byte_array.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/service/url_module.h"
#include "core/url/resource/content_codes.h"
#include "core/url/headers/name_value_list.h"
#include "core/url/resource/url_reader.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"

namespace {

constexpr std::string_view CONTENT_TYPE = "Content-Type";
constexpr std::string_view CONTENT_DISPOSITION = "Content-Disposition";

// The bare MIME type of a Content-Type value.
std::string_view BareType(std::string_view text) noexcept {
  const size_t cut = text.find_first_of(" ;,\t");
  return cut == std::string_view::npos ? text : text.substr(0, cut);
}

Status SetText(ByteString* out, std::string_view text) {
  ByteString next;
  RETURN_IF_ERROR(next.Set(text.data(), static_cast<int>(text.size())));
  *out = std::move(next);
  return STATUS_OK;
}

}  // namespace

PostPartBase::~PostPartBase() = default;

size_t PostPartBase::GetHeaderLength() const noexcept {
  if (no_header_) return 0;
  if (xml_) return element_.GetLength() + (ExtraElementLine() ? 2 : 0);
  return headers_.GetLength() + 2;
}

char* PostPartBase::WriteHeader(char* buffer, size_t* room, bool* done) noexcept {
  *done = false;
  if (header_written_) {
    *done = true;
    return buffer;
  }
  const size_t length = GetHeaderLength();
  if (length >= *room) return buffer;
  char* out = buffer;
  if (xml_) {
    out = element_.Write(out);
    if (ExtraElementLine()) {
      *out++ = '\r';
      *out++ = '\n';
    }
  } else {
    out = headers_.Write(out);
    *out++ = '\r';
    *out++ = '\n';
  }
  *room -= static_cast<size_t>(out - buffer);
  header_written_ = true;
  *done = true;
  return out;
}

Status PostPartBase::SetContentType(std::string_view text) noexcept {
  const MimeHeaderField* field = headers_.FindField(CONTENT_TYPE, true);
  if (field && !field->Values().IsEmpty()) return STATUS_OK;
  ByteString bare;
  RETURN_IF_ERROR(SetText(&bare, BareType(text)));
  RETURN_IF_ERROR(headers_.SetValue(CONTENT_TYPE, text));
  content_type_ = std::move(bare);
  return STATUS_OK;
}

Status PostPartBase::KeepContentType(std::string_view text) noexcept {
  return SetText(&content_type_, BareType(text));
}

Status PostPartBase::SetCharset(std::string_view charset) noexcept {
  RETURN_IF_ERROR(SetText(&charset_, charset));
  if (charset.empty()) return STATUS_OK;
  return headers_.SetParameter(CONTENT_TYPE, "charset", charset, false);
}

Status PostPartBase::SetContentDisposition(std::string_view value) noexcept {
  return headers_.SetValue(CONTENT_DISPOSITION, value);
}

Status PostPartBase::SetContentDispositionParameter(std::string_view name, std::string_view value,
                                                    bool quote) noexcept {
  return headers_.SetParameter(CONTENT_DISPOSITION, name, value, quote);
}

size_t PostPartBase::ParseHeaderBlock(const char* bytes, size_t length, bool whole_block, int exclusion_type,
                                      MimeNameTable extra, Status* status) noexcept {
  return headers_.ParseHeaderBlock(bytes, length, whole_block, exclusion_type, extra, status);
}

namespace {

constexpr size_t SCAN_BUFFER_FLOOR = 32768;
constexpr size_t SMALL_BUFFER = 1024;
constexpr uint64_t BASE64_FROM = 0x400000;
constexpr size_t QP_ROOM = 7;
constexpr int QP_LINE = 72;
constexpr int BASE64_LINE_BREAK_AT = 60;
constexpr int PREPARE_TRIES = 64;
constexpr size_t BOUNDARY_MINIMUM = 24;
constexpr char HEX[] = "0123456789ABCDEF";
constexpr char BASE64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

uint64_t Base64Length(uint64_t n) noexcept { return 4 * ((n + 2) / 3) + 2 * ((n + 47) / 48); }

bool IsHexEscaped(unsigned char c) noexcept { return c == '=' || (c < 32 && c != '\t') || c >= 127; }

}  // namespace

PostPart::~PostPart() { FreeWorkBuffer(); }

void PostPart::FreeWorkBuffer() noexcept {
  // Form data passes through here.
  if (work_) WipeBytes(work_.get(), work_capacity_);
  work_.reset();
  work_capacity_ = 0;
  work_filled_ = 0;
  work_consumed_ = 0;
}

uint64_t PostPart::GetTotalLength() const noexcept {
  uint64_t length = GetHeaderLength();
  if (IsXml()) length += Element().EndTagLength();
  return length + encoded_length_;
}

size_t PostPart::ReadLength(char* buffer, size_t length, bool* done) noexcept {
  size_t room = length;
  return static_cast<size_t>(Read(buffer, &room, done) - buffer);
}

char* PostPart::Read(char* buffer, size_t* room, bool* done) noexcept {
  *done = false;
  bool header_done = false;
  char* out = WriteHeader(buffer, room, &header_done);
  if (!header_done) return out;
  if (encoding_ == POST_ENCODING_QUOTED_PRINTABLE || encoding_ == POST_ENCODING_BASE64) {
    out = ReadEncoded(out, room);
  } else if (!input_finished_) {
    bool more = false;
    const size_t n = ReadRaw(out, *room, &more);
    out += n;
    *room -= n;
    input_finished_ = !more;
  }
  if (!input_finished_ || work_consumed_ < work_filled_) return out;
  if (IsXml() && !end_tag_written_) {
    const size_t tag = Element().EndTagLength();
    if (tag > *room) return out;
    out = Element().WriteEndTag(out);
    *room -= tag;
    end_tag_written_ = true;
  }
  *done = true;
  return out;
}

char* PostPart::ReadEncoded(char* out, size_t* room) noexcept {
  if (!work_) {
    input_finished_ = true;
    return out;
  }
  for (;;) {
    if (work_consumed_ > 0) {
      std::memmove(work_.get(), work_.get() + work_consumed_, work_filled_ - work_consumed_);
      work_filled_ -= work_consumed_;
      work_consumed_ = 0;
    }
    bool fed = false;
    if (!input_finished_ && work_filled_ < work_capacity_) {
      bool more = false;
      const size_t n = ReadRaw(work_.get() + work_filled_, work_capacity_ - work_filled_, &more);
      work_filled_ += n;
      input_finished_ = !more;
      fed = n > 0 || !more;
    }
    const size_t written = encoding_ == POST_ENCODING_BASE64 ? EncodeBase64(out, *room)
                                                              : EncodeQuotedPrintable(out, *room);
    out += written;
    *room -= written;
    if (written == 0 && !fed) return out;
    if (input_finished_ && work_consumed_ == work_filled_) return out;
  }
}

size_t PostPart::EncodeQuotedPrintable(char* out, size_t room) noexcept {
  const auto* in = reinterpret_cast<const unsigned char*>(work_.get());
  char* start = out;
  auto soft_break = [&] {
    *out++ = '=';
    *out++ = '\r';
    *out++ = '\n';
    column_ = 0;
  };
  while (work_consumed_ < work_filled_ && static_cast<size_t>(out - start) + QP_ROOM <= room) {
    const size_t at = work_consumed_;
    const unsigned char c = in[at];
    const bool last = at + 1 == work_filled_;
    if (c == ' ' || c == '\t') {
      // Whether a line break follows decides the soft break.
      if (last && !input_finished_) break;
      *out++ = static_cast<char>(c);
      ++column_;
      if (last || in[at + 1] == '\r' || in[at + 1] == '\n') soft_break();
      work_consumed_ = at + 1;
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && last && !input_finished_) break;
      *out++ = '\r';
      *out++ = '\n';
      column_ = 0;
      work_consumed_ = at + (c == '\r' && !last && in[at + 1] == '\n' ? 2 : 1);
      continue;
    } else if (IsHexEscaped(c)) {
      *out++ = '=';
      *out++ = HEX[c >> 4];
      *out++ = HEX[c & 15];
      column_ += 3;
      work_consumed_ = at + 1;
    } else {
      *out++ = static_cast<char>(c);
      ++column_;
      work_consumed_ = at + 1;
    }
    if (column_ >= QP_LINE) soft_break();
  }
  return static_cast<size_t>(out - start);
}

size_t PostPart::EncodeBase64(char* out, size_t room) noexcept {
  const auto* in = reinterpret_cast<const unsigned char*>(work_.get());
  char* start = out;
  for (;;) {
    const size_t left = work_filled_ - work_consumed_;
    if (left == 0 || (left < 3 && !input_finished_)) break;
    const bool last = input_finished_ && left <= 3;
    const bool line_break = last || column_ >= BASE64_LINE_BREAK_AT;
    if (static_cast<size_t>(out - start) + (line_break ? 6 : 4) > room) break;
    const unsigned char* g = in + work_consumed_;
    const size_t n = left < 3 ? left : 3;
    const uint32_t bits = (uint32_t{g[0]} << 16) | (n > 1 ? uint32_t{g[1]} << 8 : 0) | (n > 2 ? g[2] : 0);
    *out++ = BASE64[(bits >> 18) & 63];
    *out++ = BASE64[(bits >> 12) & 63];
    *out++ = n > 1 ? BASE64[(bits >> 6) & 63] : '=';
    *out++ = n > 2 ? BASE64[bits & 63] : '=';
    column_ += 4;
    work_consumed_ += n;
    if (line_break) {
      *out++ = '\r';
      *out++ = '\n';
      column_ = 0;
    }
  }
  return static_cast<size_t>(out - start);
}

Status PostPart::EnsureWorkBuffer(uint64_t raw_length) noexcept {
  const size_t wanted = std::min<uint64_t>(std::max(preferred_size_, SCAN_BUFFER_FLOOR),
                                           std::max<uint64_t>(raw_length, SMALL_BUFFER));
  if (work_ && work_capacity_ >= wanted) return STATUS_OK;
  Own<char[]> next = MakeOwnArray<char>(wanted);
  if (!next) return STATUS_NO_MEMORY;
  FreeWorkBuffer();
  work_ = std::move(next);
  work_capacity_ = wanted;
  return STATUS_OK;
}

Status PostPart::ScanForBoundary(const MimeBoundary& boundary) noexcept {
  RewindRaw();
  size_t kept = 0;
  bool more = true;
  Status status = STATUS_OK;
  while (more) {
    const size_t n = ReadRaw(work_.get() + kept, work_capacity_ - kept, &more);
    if (n == 0 && more) break;  // nothing more can be had now
    const size_t filled = kept + n;
    size_t position = 0;
    const int found = boundary.FindInData(work_.get(), filled, &position);
    if (found == 2) {
      status = STATUS_BOUNDARY_IN_DATA;
      break;
    }
    // A partial match at the end is carried over to meet the next read.
    kept = found == 1 ? filled - position : 0;
    if (kept > 0) std::memmove(work_.get(), work_.get() + position, kept);
    if (kept == work_capacity_) kept = 0;
  }
  WipeBytes(work_.get(), work_capacity_);
  RewindRaw();
  return status;
}

Status PostPart::Prepare(MimeBoundaryList* boundaries, int mode, size_t* result) noexcept {
  ResetHeaderState();
  const uint64_t n = GetRawLength();
  if (IsBodyLengthKnown()) {
    if (mode != POST_MODE_HTTP && encoding_ == POST_ENCODING_CHOOSE) {
      if (Charset().CompareNoCase("iso-2022-jp") == 0) {
        encoding_ = POST_ENCODING_ISO2022JP;
      } else if (n >= BASE64_FROM) {
        encoding_ = POST_ENCODING_BASE64;
      }
    }
    const MimeBoundary* boundary = boundaries ? boundaries->First() : nullptr;
    const bool scan = (boundary && encoding_ != POST_ENCODING_BASE64) || encoding_ == POST_ENCODING_QUOTED_PRINTABLE;
    if (scan || encoding_ == POST_ENCODING_QUOTED_PRINTABLE || encoding_ == POST_ENCODING_BASE64) {
      RETURN_IF_ERROR(EnsureWorkBuffer(n));
    }
    if (scan && boundary) RETURN_IF_ERROR(ScanForBoundary(*boundary));
  }
  if (encoding_ == POST_ENCODING_CHOOSE) encoding_ = POST_ENCODING_NONE;
  if (encoding_ == POST_ENCODING_BASE64) {
    encoded_length_ = Base64Length(n);
    RETURN_IF_ERROR(Headers().ReplaceValue("Content-Transfer-Encoding", "Base64"));
    SetElementLine(true);
  } else {
    encoded_length_ = n;
    if (encoding_ == POST_ENCODING_QUOTED_PRINTABLE) {
      RETURN_IF_ERROR(Headers().ReplaceValue("Content-Transfer-Encoding", "Quoted-Printable"));
    }
  }
  if (encoding_ == POST_ENCODING_QUOTED_PRINTABLE || encoding_ == POST_ENCODING_BASE64) {
    RETURN_IF_ERROR(EnsureWorkBuffer(n));
  }
  // The length a request announces must be the bytes it sends.
  if (encoding_ == POST_ENCODING_QUOTED_PRINTABLE) encoded_length_ = CountEncoded();
  if (IsXml()) Element().SetEmptyElement(encoded_length_ == 0);
  Reset();
  *result = GetHeaderLength() + 1;
  return STATUS_OK;
}

uint64_t PostPart::CountEncoded() noexcept {
  Reset();
  char scratch[512];
  uint64_t total = 0;
  for (;;) {
    size_t room = sizeof(scratch);
    const char* end = ReadEncoded(scratch, &room);
    total += static_cast<uint64_t>(end - scratch);
    if ((input_finished_ && work_consumed_ == work_filled_) || end == scratch) break;
  }
  WipeBytes(scratch, sizeof(scratch));
  return total;
}

Status PostPart::PrepareMessage(int mode, size_t* result) noexcept {
  if (mode != POST_MODE_HTTP) RETURN_IF_ERROR(Headers().ReplaceValue("MIME-Version", "1.0"));
  Status status = STATUS_BOUNDARY_IN_DATA;
  // Fresh random boundaries meet the data again only by chance; a body
  // made to collide with every try is refused in the end.
  for (int tries = 0; tries < PREPARE_TRIES && status == STATUS_BOUNDARY_IN_DATA; ++tries) {
    Own<MimeBoundaryList> list = MakeOwn<MimeBoundaryList>();
    Own<MimeBoundary> boundary = MakeOwn<MimeBoundary>();
    if (!list || !boundary) return STATUS_NO_MEMORY;
    RETURN_IF_ERROR(boundary->Generate(nullptr, BOUNDARY_MINIMUM));
    list->Add(std::move(boundary));
    status = Prepare(list.get(), mode, result);
    if (status.IsOk()) status = list->MakeUnique();
    if (status.IsOk()) boundaries_ = std::move(list);
  }
  return status;
}

void PostPart::Reset() noexcept {
  ResetHeaderState();
  RewindRaw();
  input_finished_ = false;
  work_filled_ = 0;
  work_consumed_ = 0;
  column_ = 0;
}

void PostPart::ReleaseBuffers() noexcept { FreeWorkBuffer(); }

Status PostPart::SetTransferEncoding(int encoding, const char* const* header_names) noexcept {
  encoding_ = encoding;
  return header_names ? Headers().EnsureFields(header_names, MIME_SEPARATOR_SEMICOLON) : STATUS_OK;
}

PostBufferPart::~PostBufferPart() { FreeData(); }

void PostBufferPart::FreeData() noexcept {
  if (owned_ && data_) {
    char* owned = const_cast<char*>(data_);
    WipeBytes(owned, length_);
    Own<char[]> gone(owned);
  }
  data_ = nullptr;
  length_ = 0;
  position_ = 0;
  owned_ = false;
}

Status PostBufferPart::SetData(const char* bytes, size_t length, int mode, std::string_view content_type,
                               std::string_view charset, int encoding, const char* const* header_names) noexcept {
  if (mode == POST_DATA_HEADERS && length > 0) {
    Status status = STATUS_OK;
    const size_t consumed = ParseHeaderBlock(bytes, length, false,
                                             content_type.empty() ? MIME_EXCLUDE_REQUEST : MIME_EXCLUDE_PART, {}, &status);
    RETURN_IF_ERROR(status);
    // Without a whole header block every byte is body.
    if (consumed > 0 && consumed <= length) {
      bytes += consumed;
      length -= consumed;
    }
  }
  const char* data = bytes;
  bool owned = mode == POST_DATA_TAKE;
  if (mode == POST_DATA_COPY || mode == POST_DATA_HEADERS) {
    Own<char[]> copy = MakeOwnArray<char>(length ? length : 1);
    if (!copy) return STATUS_NO_MEMORY;
    if (length) std::memcpy(copy.get(), bytes, length);
    data = copy.release();
    owned = true;
  }
  FreeData();
  data_ = data;
  length_ = length;
  owned_ = owned;
  RETURN_IF_ERROR(SetTransferEncoding(encoding, header_names));
  if (!content_type.empty()) RETURN_IF_ERROR(SetContentType(content_type));
  if (!charset.empty()) RETURN_IF_ERROR(SetCharset(charset));
  return STATUS_OK;
}

size_t PostBufferPart::ReadRaw(char* buffer, size_t length, bool* more) noexcept {
  const size_t left = length_ - position_;
  const size_t n = left < length ? left : length;
  if (n) std::memcpy(buffer, data_ + position_, n);
  position_ += n;
  *more = position_ < length_;
  return n;
}

Status PostStringPart::SetText(std::string_view text, std::string_view content_type, std::string_view charset,
                               int encoding, const char* const* header_names) noexcept {
  return SetData(text.data(), text.size(), POST_DATA_COPY, content_type, charset, encoding, header_names);
}

PostEmbeddedPart::~PostEmbeddedPart() {
  if (owned_) Own<PostPart> gone(inner_);
}

Status PostEmbeddedPart::Init(PostPart* inner, bool owned, bool whole_text, std::string_view content_type,
                              int encoding, const char* const* header_names) noexcept {
  if (owned_ && inner_ != inner) Own<PostPart> gone(inner_);
  inner_ = inner;
  owned_ = owned;
  whole_text_ = whole_text;
  RETURN_IF_ERROR(SetTransferEncoding(encoding, header_names));
  if (content_type.empty() && whole_text) content_type = "application/mime";
  return content_type.empty() ? STATUS_OK : SetContentType(content_type);
}

size_t PostEmbeddedPart::GetHeaderLength() const noexcept {
  const size_t own = PostPart::GetHeaderLength();
  if (!Merges()) return own;
  // The inner lines stand in place of this block's blank line.
  return own + inner_->GetHeaderLength() - 2;
}

char* PostEmbeddedPart::WriteHeader(char* buffer, size_t* room, bool* done) noexcept {
  if (!Merges() || IsHeaderWritten()) {
    return PostPart::WriteHeader(buffer, room, done);
  }
  *done = false;
  const size_t length = GetHeaderLength();
  if (length >= *room) return buffer;
  char* out = Headers().Write(buffer);
  out = inner_->Headers().Write(out);
  *out++ = '\r';
  *out++ = '\n';
  *room -= length;
  // The block is written: the base's writer then only reports it.
  MarkHeaderWritten();
  *done = true;
  return out;
}

Status PostEmbeddedPart::Prepare(MimeBoundaryList* boundaries, int mode, size_t* result) noexcept {
  if (!inner_) return STATUS_MISSING;
  if (prepare_inner_) {
    size_t inner_result = 0;
    RETURN_IF_ERROR(inner_->Prepare(boundaries, mode, &inner_result));
    RaisePreferredBufferSize(inner_result);
  }
  return PostPart::Prepare(boundaries, mode, result);
}

void PostEmbeddedPart::Reset() noexcept { PostPart::Reset(); }

size_t PostEmbeddedPart::ReadRaw(char* buffer, size_t length, bool* more) noexcept {
  if (!inner_) {
    *more = false;
    return 0;
  }
  if (!whole_text_) return inner_->ReadRaw(buffer, length, more);
  size_t room = length;
  bool done = false;
  char* end = inner_->Read(buffer, &room, &done);
  *more = !done;
  return static_cast<size_t>(end - buffer);
}

uint64_t PostEmbeddedPart::GetRawLength() const noexcept {
  if (!inner_) return 0;
  return whole_text_ ? inner_->GetTotalLength() : inner_->GetRawLength();
}

void PostEmbeddedPart::RewindRaw() noexcept {
  if (!inner_) return;
  if (whole_text_) {
    inner_->Reset();
  } else {
    inner_->RewindRaw();
  }
}

bool PostEmbeddedPart::IsBodyLengthKnown() const noexcept {
  return inner_ && !whole_text_ && inner_->IsBodyLengthKnown();
}

PostMultipart::~PostMultipart() { parts_.DeleteAll(); }

Status PostMultipart::SetContentType(std::string_view text) noexcept {
  return PostPart::SetContentType(text.empty() ? std::string_view("multipart/mixed") : text);
}

Status PostMultipart::SetMultipartType(std::string_view text, const char* const* header_names) noexcept {
  RETURN_IF_ERROR(SetTransferEncoding(TransferEncoding(), header_names));
  return SetContentType(text);
}

Status PostMultipart::AddPart(Own<PostPart>&& part) noexcept {
  if (!part) return STATUS_MISSING;
  part.release()->AppendTo(&parts_);
  return STATUS_OK;
}

void PostMultipart::AddPartsFrom(PostMultipart* other) noexcept {
  if (!other || other == this) return;
  while (PostPart* part = other->FirstPart()) part->AppendTo(&parts_);
  other->current_ = nullptr;
}

namespace {

// A boundary parameter of an earlier preparation goes: the new one replaces it.
void DropBoundaryParameters(MimeHeaderSet* headers) noexcept {
  MimeHeaderField* field = headers->FindField("Content-Type", true);
  if (!field) return;
  MimeValueElement* element = field->Values().First();
  while (element) {
    auto* next = static_cast<MimeValueElement*>(element->Next());
    if (dynamic_cast<BoundaryParam*>(element)) Own<MimeValueElement> gone(element);
    element = next;
  }
}

}  // namespace

Status PostMultipart::Prepare(MimeBoundaryList* boundaries, int mode, size_t* result) noexcept {
  DropBoundaryParameters(&Headers());
  boundary_ = nullptr;
  if (!IsXml()) {
    if (!boundaries || !boundaries->First()) return STATUS_MISSING;
    Own<MimeBoundary> boundary = MakeOwn<MimeBoundary>();
    Own<BoundaryParam> param = MakeOwn<BoundaryParam>();
    if (!boundary || !param) return STATUS_NO_MEMORY;
    RETURN_IF_ERROR(boundary->Generate(boundaries->First(), BOUNDARY_MINIMUM));
    boundary_ = boundary.get();
    boundaries->Add(std::move(boundary));
    RETURN_IF_ERROR(param->Bind("boundary", boundary_, false));
    if (!Headers().FindField("Content-Type")) RETURN_IF_ERROR(SetContentType({}));
    RETURN_IF_ERROR(Headers().AddValueElement("Content-Type", std::move(param)));
  } else {
    SetElementLine(true);
  }
  size_t last = 0;
  for (PostPart* part = FirstPart(); part; part = part->NextPart()) {
    RETURN_IF_ERROR(part->Prepare(boundaries, mode, &last));
  }
  if (FirstPart()) RaisePreferredBufferSize(last + 3 * (boundary_ ? boundary_->Text().size() : 0));
  RETURN_IF_ERROR(PostPart::Prepare(boundaries, mode, result));
  if (IsXml()) Element().SetEmptyElement(FirstPart() == nullptr);
  return STATUS_OK;
}

void PostMultipart::Reset() noexcept { PostPart::Reset(); }

void PostMultipart::ReleaseBuffers() noexcept {
  PostPart::ReleaseBuffers();
  for (PostPart* part = FirstPart(); part; part = part->NextPart()) part->ReleaseBuffers();
}

void PostMultipart::RewindRaw() noexcept {
  for (PostPart* part = FirstPart(); part; part = part->NextPart()) part->Reset();
  current_ = FirstPart();
  opened_ = false;
  current_started_ = false;
  closed_ = false;
}

uint64_t PostMultipart::GetRawLength() const noexcept {
  uint64_t length = 0;
  uint64_t count = 0;
  for (PostPart* part = FirstPart(); part; part = part->NextPart(), ++count) length += part->GetTotalLength();
  if (IsXml() || !boundary_) return length;
  const uint64_t delimiter = boundary_->Text().size() + 6;
  return length + (count == 0 ? 2 : count + 1) * delimiter;
}

size_t PostMultipart::ReadRaw(char* buffer, size_t length, bool* more) noexcept {
  const bool delimited = !IsXml() && boundary_;
  char* out = buffer;
  size_t room = length;
  auto delimiter = [&](int form, size_t reserve) {
    const size_t size = boundary_->DelimiterLength(form);
    if (size + reserve > room) return false;
    out = boundary_->WriteDelimiter(out, room, form);
    room -= size;
    return true;
  };
  const size_t closing = delimited ? boundary_->DelimiterLength(MIME_DELIMITER_CLOSE) : 0;
  if (delimited && !opened_) {
    if (!delimiter(MIME_DELIMITER_FIRST, closing)) {
      *more = true;
      return 0;
    }
    opened_ = true;
    current_ = FirstPart();
    current_started_ = true;
  } else if (!delimited && !opened_) {
    opened_ = true;
    current_ = FirstPart();
    current_started_ = true;
  }
  while (current_) {
    if (!current_started_) {
      if (delimited && !delimiter(MIME_DELIMITER_NEXT, closing)) break;
      current_started_ = true;
    }
    // Room for the closing delimiter is kept back.
    if (room <= closing) break;
    size_t part_room = room - closing;
    bool done = false;
    char* end = current_->Read(out, &part_room, &done);
    room -= static_cast<size_t>(end - out);
    out = end;
    if (!done) break;
    current_ = current_->NextPart();
    current_started_ = false;
  }
  if (!current_ && !closed_) closed_ = !delimited || delimiter(MIME_DELIMITER_CLOSE, 0);
  *more = !closed_;
  return static_cast<size_t>(out - buffer);
}

namespace {

PostFileTypeHook g_file_type_hook = nullptr;

std::u16string_view Extension(std::u16string_view name) noexcept {
  const size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos) return {};
  const std::u16string_view extension = name.substr(dot + 1);
  return extension.find_first_of(u"/\\") == std::u16string_view::npos ? extension : std::u16string_view();
}

std::string_view NameCharset(const ByteString& charset) noexcept {
  if (charset.IsEmpty() || charset.CompareNoCase("utf-16") == 0) return "utf-8";
  return {charset.CStr(), static_cast<size_t>(charset.Length())};
}

UrlResource* ResourceOf(const UrlHandle& url) noexcept {
  return url.Record() ? dynamic_cast<UrlResource*>(url.Record()->Resource()) : nullptr;
}

}  // namespace

void SetPostFileTypeHook(PostFileTypeHook hook) noexcept { g_file_type_hook = hook; }

PostUrlPart::~PostUrlPart() { reader_.reset(); }

Status PostUrlPart::SetUrl(const UrlHandle& url) noexcept {
  reader_.reset();
  reader_done_ = false;
  body_offset_ = 0;
  names_added_ = false;
  url_ = url;
  if (url.IsEmpty()) {
    pin_.UnsetUrl();
    return STATUS_OK;
  }
  pin_.SetUrl(url);
  const int type = url.Type();
  if ((type != URL_TYPE_DATA && type != URL_TYPE_FILE) ||
      url.GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADED) {
    return STATUS_OK;
  }
  // Data and files are there as soon as they are asked for.
  UrlResource* resource = url.EnsureResource();
  if (!resource) return STATUS_NO_MEMORY;
  if (type == URL_TYPE_DATA) return resource->CreateLoader(nullptr, UrlHandle());
  UniString path;
  RETURN_IF_ERROR(url.CopyUniStringAttribute(URL_USTR_PATH, &path));
  CacheContent* content = nullptr;
  RETURN_IF_ERROR(resource->EnsureContent(&content));
  const Status opened = content->ConstructLocalFile(path.CStr());
  // A file that cannot be read gives an empty body.
  if (opened == STATUS_NO_MEMORY) return opened;
  if (opened.IsOk()) RETURN_IF_ERROR(url.Record()->SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADED));
  return STATUS_OK;
}

Status PostUrlPart::Init(const UrlHandle& url, std::u16string_view display_name, std::string_view disposition,
                         std::string_view field_name, std::string_view charset, int encoding,
                         const char* const* header_names) noexcept {
  RETURN_IF_ERROR(display_name_.Set(display_name.data(), static_cast<int>(display_name.size())));
  RETURN_IF_ERROR(name_charset_.Set(charset.data(), static_cast<int>(charset.size())));
  RETURN_IF_ERROR(SetUrl(url));
  RETURN_IF_ERROR(SetTransferEncoding(encoding, header_names));

  ByteString type;
  if (!url.IsEmpty()) RETURN_IF_ERROR(url.CopyStringAttribute(URL_STR_MIME_TYPE, &type));
  if (type.IsEmpty() && g_file_type_hook) {
    UniString name;
    RETURN_IF_ERROR(FileName(&name));
    const std::u16string_view extension = Extension({name.CStr(), static_cast<size_t>(name.Length())});
    if (const char* known = extension.empty() ? nullptr : g_file_type_hook(extension)) RETURN_IF_ERROR(type.Set(known));
  }
  RETURN_IF_ERROR(SetContentType(type.IsEmpty() ? "application/octet-stream" : type.CStr()));
  RETURN_IF_ERROR(SetContentDisposition(disposition.empty() ? std::string_view("attachment") : disposition));
  if (!field_name.empty()) RETURN_IF_ERROR(SetContentDispositionParameter("name", field_name, true));
  ByteString data_charset;
  if (!url.IsEmpty()) RETURN_IF_ERROR(url.CopyStringAttribute(URL_STR_CHARSET, &data_charset));
  if (!data_charset.IsEmpty()) RETURN_IF_ERROR(SetCharset(data_charset.CStr()));
  if (GetRawLength() > POST_LARGE_BODY) RaisePreferredBufferSize(POST_LARGE_BUFFER);
  return STATUS_OK;
}

namespace {

Status TypedUrl(std::u16string_view typed, UrlHandle* out) noexcept {
  UrlModule* module = UrlModule::Current();
  UrlFacade* facade = module ? module->Facade() : nullptr;
  if (!facade) return STATUS_NOT_SUPPORTED;
  UniString name;
  if (!facade->NormalizeTypedAddress(typed, &name, 0)) return STATUS_BAD_FORMAT;
  RETURN_IF_ERROR(facade->GetUrl(out, {name.CStr(), static_cast<size_t>(name.Length())}));
  return out->IsEmpty() ? STATUS_BAD_FORMAT : STATUS_OK;
}

}  // namespace

Status PostUrlPart::InitFromTypedName(std::u16string_view typed, std::u16string_view display_name,
                                      std::string_view disposition, std::string_view field_name,
                                      std::string_view charset, int encoding,
                                      const char* const* header_names) noexcept {
  UrlHandle url;
  RETURN_IF_ERROR(TypedUrl(typed, &url));
  return Init(url, display_name, disposition, field_name, charset, encoding, header_names);
}

Status PostUrlPart::InitFromStoredPart(const UrlHandle& url, std::string_view charset, int encoding,
                                       const char* const* header_names) noexcept {
  display_name_.Set(nullptr).Ignore();
  RETURN_IF_ERROR(name_charset_.Set(charset.data(), static_cast<int>(charset.size())));
  RETURN_IF_ERROR(SetUrl(url));
  RETURN_IF_ERROR(SetTransferEncoding(encoding, header_names));
  RETURN_IF_ERROR(TakeStoredHeaders());
  // The names the stored block gives are the part's.
  names_added_ = true;
  return STATUS_OK;
}

Status PostUrlPart::InitFromStoredTypedName(std::u16string_view typed, std::string_view charset, int encoding,
                                            const char* const* header_names) noexcept {
  UrlHandle url;
  RETURN_IF_ERROR(TypedUrl(typed, &url));
  return InitFromStoredPart(url, charset, encoding, header_names);
}

Status PostUrlPart::TakeStoredHeaders() noexcept {
  const UrlResource* resource = ResourceOf(url_);
  const CacheContent* content = resource ? resource->Content() : nullptr;
  if (!content) return STATUS_OK;
  // The block is looked for within the limit a header block may have.
  const size_t available = static_cast<size_t>(std::min<uint64_t>(content->Size(), NV_MAX_HEADER_BLOCK));
  Own<char[]> head = MakeOwnArray<char>(available ? available : 1);
  if (!head) return STATUS_NO_MEMORY;
  const size_t copied = content->CopyAt(0, reinterpret_cast<uint8_t*>(head.get()), available);
  Status status = STATUS_OK;
  // No type is given, so the block's own one stands.
  const size_t consumed = ParseHeaderBlock(head.get(), copied, false, MIME_EXCLUDE_REQUEST, {}, &status);
  WipeBytes(head.get(), available);
  RETURN_IF_ERROR(status);
  if (consumed > 0 && consumed <= copied) body_offset_ = consumed;
  if (const MimeHeaderField* type = Headers().FindField("Content-Type")) {
    // The part's own record of its type follows the stored field.
    const size_t length = type->Values().GetLength();
    Own<char[]> text = MakeOwnArray<char>(length + 1);
    if (!text) return STATUS_NO_MEMORY;
    type->Values().Write(text.get());
    RETURN_IF_ERROR(KeepContentType({text.get(), length}));
  }
  return STATUS_OK;
}

Status PostUrlPart::InitWithName(const UrlHandle& url, std::u16string_view display_name, std::string_view charset,
                                 int encoding, const char* const* header_names) noexcept {
  return Init(url, display_name, {}, {}, charset, encoding, header_names);
}

Status PostUrlPart::FileName(UniString* out) const noexcept {
  if (display_name_.Length() > 0) return out->Set(display_name_.CStr(), display_name_.Length());
  if (url_.IsEmpty()) return out->Set(nullptr);
  RETURN_IF_ERROR(url_.CopyUniStringAttribute(URL_USTR_FILE_NAME, out));
  if (out->Length() > 0) return STATUS_OK;
  return url_.CopyUniStringAttribute(URL_USTR_FALLBACK_NAME, out);
}

Status PostUrlPart::Prepare(MimeBoundaryList* boundaries, int mode, size_t* result) noexcept {
  // The names go in once: a repeated preparation (new boundaries) keeps them.
  if (!names_added_) {
    UniString name;
    RETURN_IF_ERROR(FileName(&name));
    const std::u16string_view text(name.CStr(), static_cast<size_t>(name.Length()));
    if (mode == POST_MODE_HTTP) {
      ByteString encoded;
      // The form's charset, else the data's.
      const std::string_view charset = NameCharset(name_charset_.IsEmpty() ? Charset() : name_charset_);
      ByteString charset_z;
      RETURN_IF_ERROR(charset_z.Set(charset.data(), static_cast<int>(charset.size())));
      if (!text.empty()) RETURN_IF_ERROR(encoded.SetEncodedByCharset(charset_z.CStr(), text.data(), static_cast<int>(text.size())));
      RETURN_IF_ERROR(SetContentDispositionParameter("filename", encoded.CStr(), true));
    } else {
      if (TransferEncoding() == POST_ENCODING_CHOOSE && (mode == POST_MODE_MAIL || mode == POST_MODE_ARCHIVE) &&
          ContentType().CompareNoCase("application/", 12) == 0) {
        RETURN_IF_ERROR(SetTransferEncoding(POST_ENCODING_BASE64, nullptr));
      }
      if (!text.empty()) {
        const std::string_view charset = NameCharset(name_charset_);
        RETURN_IF_ERROR(Headers().AddRfc2231Parameter("Content-Disposition", "filename", text, charset));
        RETURN_IF_ERROR(Headers().AddRfc2231Parameter("Content-Type", "name", text, charset));
      }
    }
    names_added_ = true;
  }
  return PostPart::Prepare(boundaries, mode, result);
}

size_t PostUrlPart::ReadRaw(char* buffer, size_t length, bool* more) noexcept {
  *more = false;
  if (url_.IsEmpty() || reader_done_) return 0;
  if (!reader_) {
    if (!url_.GetReader(nullptr, false, true, false, nullptr, 0, 0, &reader_).IsOk() || !reader_) {
      reader_done_ = true;
      return 0;
    }
    to_skip_ = body_offset_;
  }
  size_t copied = 0;
  while (copied < length) {
    bool available = false;
    if (reader_->Used() == 0 && reader_->FetchMore(&available) == 0) {
      if (!available || reader_->IsFinished()) {
        // The source has no more: the reader goes.
        reader_.reset();
        reader_done_ = true;
        return copied;
      }
      *more = true;
      return copied;
    }
    if (to_skip_ > 0) {
      const size_t skipped = static_cast<size_t>(std::min<uint64_t>(reader_->Used(), to_skip_));
      reader_->Discard(skipped);
      to_skip_ -= skipped;
      continue;
    }
    const size_t n = std::min(reader_->Used(), length - copied);
    std::memcpy(buffer + copied, reader_->Data(), n);
    reader_->Discard(n);
    copied += n;
  }
  *more = true;
  return copied;
}

uint64_t PostUrlPart::GetRawLength() const noexcept {
  const UrlResource* resource = ResourceOf(url_);
  const uint64_t size = resource && resource->Content() ? resource->Content()->Size() : 0;
  return size > body_offset_ ? size - body_offset_ : 0;
}

void PostUrlPart::RewindRaw() noexcept {
  reader_.reset();
  reader_done_ = false;
}
