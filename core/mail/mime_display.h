// The mail display: a message is shown as a generated HTML page written into
// the document URL's data, which embeds the header list as a small XML
// document in the mail markup, HTML bodies and images as objects, and
// everything else as attachment links. The parts' own display classes live
// here. Core thread only.
#pragma once

#include <string_view>

#include "core/mail/mime_body_part.h"

// The object type of documents in the mail markup.
inline constexpr std::u16string_view MAIL_MARKUP_TYPE = u"application/vnd.nimbo.vmx+xml";

// Images, style sheets, scripts and text with a non-inline disposition:
// shown as an object (images once complete) or kept for the page's own
// documents.
class MimeEmbeddedPart : public MimeBodyPart {
 public:
  using MimeBodyPart::MimeBodyPart;
  Status WriteBody(const UrlHandle& document, CacheContent* content) override;
};

// HTML, XHTML, XML and WML bodies: one "text/html" object each.
class MimeHtmlPart : public MimeBodyPart {
 public:
  using MimeBodyPart::MimeBodyPart;
  Status WriteBody(const UrlHandle& document, CacheContent* content) override;
};

// Registers the part's alias URLs and its part URL with the message's cache
// object.
Status RegisterPartUrls(const MimeBodyPart& part, CacheContent* content);
