// Making part readers: the class for a part's MIME type, and the top-level
// part of a message from its header block.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/mail/mime_part_reader.h"

// Makes the reader of the code's class over the header list; with a parent
// the part inherits its storage kind, security, plain-text preference and
// (when it has none of its own) its base URL. The part is initialised
// (its headers processed). STATUS_NO_MEMORY.
Status CreateMimePartReader(MimeMessageContext* context, MimePartReader* parent, int code,
                            Own<NameValueList> headers, const MimePartSettings& settings, const UrlHandle& message,
                            Own<MimePartReader>* out);

// Parses the header block and makes the reader of its Content-Type's first
// word (text/plain without one).
Status CreateMimePartFromText(MimeMessageContext* context, MimePartReader* parent, std::string_view header_text,
                              const MimePartSettings& settings, const UrlHandle& message, Own<MimePartReader>* out);
