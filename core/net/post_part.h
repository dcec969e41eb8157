// Body parts of requests and composed messages: a header block (or, for a
// form sent as XML, an element) and a body from memory, from a URL's data,
// from another part or from sub-parts joined by a boundary. A part is
// prepared (encoding chosen, boundaries made and checked against the data,
// length known) and then read out in pieces of whatever size the consumer
// offers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/containers/list_item.h"
#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"
#include "core/net/mime_header_set.h"

// The header block and the element form of a part, with what it says of
// the part's content.
class PostPartBase : public ListItem {
 public:
  PostPartBase() noexcept = default;
  ~PostPartBase() override;

  virtual int Query() const noexcept { return 0; }
  // 0 with no header block, the start tag's length in XML mode, else the
  // block's length with its closing blank line.
  virtual size_t GetHeaderLength() const noexcept;
  // The block (or start tag) only when all of it fits the room: *room then
  // loses its length and *done becomes true. Answers the position after
  // what was written.
  virtual char* WriteHeader(char* buffer, size_t* room, bool* done) noexcept;

  // Does nothing when "Content-Type" already has a value; the type kept for
  // the part is the text cut at its first space, ";", "," or TAB.
  virtual Status SetContentType(std::string_view text) noexcept;
  // Also the "charset" parameter of "Content-Type".
  virtual Status SetCharset(std::string_view charset) noexcept;
  virtual Status SetContentDisposition(std::string_view value) noexcept;
  virtual Status SetContentDispositionParameter(std::string_view name, std::string_view value, bool quote) noexcept;
  // MimeHeaderSet::ParseHeaderBlock into the part's headers.
  virtual size_t ParseHeaderBlock(const char* bytes, size_t length, bool whole_block, int exclusion_type,
                                  MimeNameTable extra, Status* status) noexcept;

  MimeHeaderSet& Headers() noexcept { return headers_; }
  const MimeHeaderSet& Headers() const noexcept { return headers_; }
  XmlElementHeader& Element() noexcept { return element_; }
  const ByteString& ContentType() const noexcept { return content_type_; }
  const ByteString& Charset() const noexcept { return charset_; }

  // The part has no header block (which then counts as written).
  void SetNoHeader(bool no_header) noexcept { no_header_ = no_header; }
  bool HasNoHeader() const noexcept { return no_header_; }
  // Rendered as an XML element instead of a header block.
  void SetXml(bool xml) noexcept { xml_ = xml; }
  bool IsXml() const noexcept { return xml_; }
  bool IsHeaderWritten() const noexcept { return header_written_; }

 protected:
  void ResetHeaderState() noexcept {
    header_written_ = no_header_;
    end_tag_written_ = false;
  }
  bool end_tag_written_ = false;

 private:
  MimeHeaderSet headers_;
  XmlElementHeader element_;
  bool header_written_ = false;
  bool no_header_ = false;
  bool xml_ = false;
  ByteString content_type_;
  ByteString charset_;
};
