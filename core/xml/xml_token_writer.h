// XmlTokenWriter: a token written back as XML text, for a reader that
// cannot take a ready-made token as it is. Whatever the token holds reads
// back as that token: text and values are escaped, and a comment or CDATA
// section cannot end early.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/text_buffer.h"
#include "core/xml/xml_names.h"
#include "core/xml/xml_token.h"

class XmlTokenWriter {
 public:
  // Appends the token's text, escaping for the version (1 for XML 1.1).
  // STATUS_OK, STATUS_NO_MEMORY, or XML_STATUS_PARSE_ERROR for a
  // processing instruction whose data holds "?>".
  static Status Write(int32_t version, TextBuffer* buffer, const XmlToken& token) noexcept;
  // "prefix:local", or the local part alone. Raises STATUS_NO_MEMORY.
  static void WriteName(TextBuffer* buffer, const XmlQName& name);
};
