/*
 * Picks the reader class for one part of a message and brings it to a usable state. The text entry
 * point parses a header block, reduces its content type to a code and passes both to the code
 * entry point. That one constructs the reader, attaches it to its parent, passes settings and base
 * URL down and initialises it. Initialising comes last because header processing may already read
 * what was inherited. The caller's pointer is filled only when every step has succeeded.
 */
#include "core/mail/mime_part_factory.h"

#include "core/mail/mime_body_part.h"
#include "core/mail/mime_display.h"
#include "core/mail/mime_part_list.h"

namespace {

constexpr int32_t HEADER_CONTENT_DISPOSITION = 7;
constexpr int32_t HEADER_CONTENT_TYPE = 15;
constexpr int32_t WORD_INLINE = 18;

// Counts the given part and its ancestors; null gives 0, so a top-level part is made at depth 0.
int Depth(const MimePartReader* part) noexcept {
  int depth = 0;
  for (; part; part = part->Parent()) ++depth;
  return depth;
}

// A sub-part whose disposition is other than inline is a file, not text.
bool IsFileDisposition(const NameValueList& headers) {
  const NameValueItem* item = headers.FindById(HEADER_CONTENT_DISPOSITION, NV_FIND_WITH_VALUE);
  if (!item) return false;
  NameValueList words(NV_TABLE_PARAMETER_WORDS);
  // A disposition that cannot be parsed counts as inline, so the text stays part of the message.
  if (words.Parse(item->Value(), NV_PARSE_MIME_TYPE) != STATUS_OK || !words.First()) return false;
  return !words.First()->Name().empty() && words.First()->KeywordId() != WORD_INLINE;
}

Own<MimePartReader> MakeOfCode(MimeMessageContext* context, const MimePartReader* parent, int code,
                               Own<NameValueList> headers) {
  // At the nesting limit the code is replaced, so even a multipart or message becomes a plain
  // MimeBodyPart. This bounds the depth of the tree however the input is nested.
  const bool nested_too_deep = Depth(parent) >= MIME_MAX_NESTING;
  switch (nested_too_deep ? MIME_CODE_OTHER : code) {
    case MIME_CODE_ALTERNATIVE:
      return MakeOwn<MimeMultiBody>(context, std::move(headers), true);
    case MIME_CODE_MULTIPART:
      return MakeOwn<MimeMultiBody>(context, std::move(headers), false);
    case MIME_CODE_APPLICATION_MIME:
    case MIME_CODE_MESSAGE:
      return MakeOwn<mail::MimeMessagePart>(context, std::move(headers));
    case MIME_CODE_TEXT_PLAIN:
    case MIME_CODE_TEXT:
      // Needs a parent: a top-level text part is read as text even when its disposition says
      // attachment.
      if (parent && IsFileDisposition(*headers)) return MakeOwn<MimeEmbeddedPart>(context, std::move(headers));
      return MakeOwn<MimeUuText>(context, std::move(headers));
    case MIME_CODE_EXTERNAL_BODY:
      return MakeOwn<MimeExternalRef>(context, std::move(headers));
    case MIME_CODE_TNEF:
      return MakeOwn<MimeTnefPart>(context, std::move(headers));
    case MIME_CODE_RELATED:
      return MakeOwn<MimeRelatedPart>(context, std::move(headers));
    case MIME_CODE_TEXT_HTML:
    case MIME_CODE_XML:
      return MakeOwn<MimeHtmlPart>(context, std::move(headers));
    case MIME_CODE_JAVASCRIPT:
    case MIME_CODE_CSS:
    case MIME_CODE_IMAGE:
    case MIME_CODE_GIF:
    case MIME_CODE_JPEG:
    case MIME_CODE_PNG:
    case MIME_CODE_BMP:
    case MIME_CODE_SVG:
      return MakeOwn<MimeEmbeddedPart>(context, std::move(headers));
    default:
      return MakeOwn<MimeBodyPart>(context, std::move(headers));
  }
}

}  // namespace

Status CreateMimePartReader(MimeMessageContext* context, MimePartReader* parent, int code,
                            Own<NameValueList> headers, const MimePartSettings& settings, const UrlHandle& message,
                            Own<MimePartReader>* out) {
  out->reset();
  if (!headers) return STATUS_NO_MEMORY;
  Own<MimePartReader> part = MakeOfCode(context, parent, code, std::move(headers));
  if (!part) return STATUS_NO_MEMORY;
  MimePartSettings inherited = settings;
  // The parent's settings replace the caller's; the argument counts only for a top-level part.
  if (parent) inherited = parent->Settings();
  part->Adopt(parent, inherited, message);
  if (parent && !parent->BaseUrl().IsEmpty()) part->SetBaseUrl(parent->BaseUrl());
  // On failure the new part is destroyed here and the output stays empty.
  RETURN_IF_ERROR(part->Init());
  *out = std::move(part);
  return STATUS_OK;
}

Status CreateMimePartFromText(MimeMessageContext* context, MimePartReader* parent, std::string_view header_text,
                              const MimePartSettings& settings, const UrlHandle& message, Own<MimePartReader>* out) {
  out->reset();
  Own<NameValueList> headers = MakeOwn<NameValueList>(NV_TABLE_HEADER_NAMES);
  if (!headers) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(headers->Parse(header_text, NV_PARSE_HEADER_BLOCK));
  int code = MIME_CODE_TEXT_PLAIN;
  if (const NameValueItem* type = headers->FindById(HEADER_CONTENT_TYPE, NV_FIND_WITH_VALUE)) {
    NameValueList words(NV_TABLE_PARAMETER_WORDS);
    RETURN_IF_ERROR(words.Parse(type->Value(), NV_PARSE_MIME_TYPE));
    // A Content-Type field with an empty first word keeps the text/plain code.
    if (words.First() && !words.First()->Name().empty()) code = MimeTypeCodeOf(words.First()->Name());
  }
  return CreateMimePartReader(context, parent, code, std::move(headers), settings, message, out);
}
