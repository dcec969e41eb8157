// XmlErrorPage: the page shown in place of a document whose XML parse
// failed: the error's position, its message and the reference it cites,
// the source lines around it with the error (and a related place, such as
// the start tag an end tag does not match) emphasised, and a link that
// shows the document read as HTML. Every text from the document is
// escaped; the page is markup the HTML parser reads.
//
// Core thread only.
#pragma once

#include <string_view>

#include "core/base/status/status.h"
#include "core/xml/xml_token.h"

class GeneratedPage;
class XmlErrorExcerpt;
class XmlReader;

class XmlErrorPage {
 public:
  // The error as the failed reader tells it.
  struct Error {
    // Lines and columns from 0; a line of -1 is unknown.
    XmlRange range;
    std::u16string_view message;
    // The XML recommendation the message cites, and the anchor within it.
    std::u16string_view reference;
    std::u16string_view anchor;
    // Null without one.
    const XmlErrorExcerpt* excerpt = nullptr;
  };

  // The link that shows the document again, read as HTML.
  static constexpr std::u16string_view SHOW_AS_HTML_URL = u"nimbo:forcehtml";

  // Writes the whole page, to its end. STATUS_NO_MEMORY or the page's
  // failure; a text missing from the language file is written in English.
  static Status Write(GeneratedPage* page, const XmlReader& reader) noexcept;
  static Status Write(GeneratedPage* page, const Error& error) noexcept;
};
