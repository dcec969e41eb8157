#include "core/net/post_part.h"

#include <cstring>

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
  if (xml_) return element_.GetLength();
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
