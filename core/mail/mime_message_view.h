// MimeMessageView: one plain-text piece of a message, shown as a document
// in the mail markup ("plain.xml") that keeps quote levels, paragraphs and
// the signature. Its text is read through a reader of its own part URL,
// which decodes the charset. Core thread only.
#pragma once

#include "core/mail/mime_body_part.h"
#include "core/url/resource/url_reader.h"

class MimeMessageView : public MimeBodyPart {
 public:
  static constexpr int MAX_QUOTE_LEVEL = 31;
  // Text without a line end waits for more, unless it is this long and
  // holds no ':' (which might be an address cut in two).
  static constexpr size_t LONG_TEXT = 1024;

  using MimeBodyPart::MimeBodyPart;
  ~MimeMessageView() override;

  Status WriteBody(const UrlHandle& document, CacheContent* content) override;

 private:
  enum class Mode { WRAPPED, FLOWED, FLOWED_DELSP };

  Status Begin(const UrlHandle& document, CacheContent* content);
  Status TakeText(bool* ended);
  Status WriteLine(std::u16string_view line, bool has_line_end, bool more_follows);
  Status SetQuoteLevel(int level);
  Status End();
  Status Put(std::u16string_view markup);

  int quote_level_ = 0;
  bool soft_break_ = false;
  bool paragraph_opened_ = false;
  bool in_signature_ = false;
  Own<UrlReader> reader_;
  UrlHandle view_url_;
  UrlPin view_pin_;
  Mode mode_ = Mode::WRAPPED;
  bool begun_ = false;
  // Text read but not yet written: a line waiting for its end.
  UniString pending_;
};
