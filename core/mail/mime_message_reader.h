// The top-level part of a stored message as the URL layer drives it: the
// message's shared context, its first part reader, and the page written
// into the message URL. MakeMimeMessageReader is the URL layer's part maker.
#pragma once

#include <string_view>

#include "core/mail/mime_part_reader.h"
#include "core/url/resource/mime_message_process.h"

class MimeMessageReader final : public MimeMessagePart {
 public:
  MimeMessageReader(UrlService* service, const UrlHandle& message) noexcept;
  ~MimeMessageReader() override;

  // "Force Encoding", "MIME Style File" and the image folder (the file icon)
  // from the running preferences; none are read without them.
  Status ReadPreferences();
  Status Begin(std::string_view header_block, const MimeMessageSettings& settings);
  Status Feed(const uint8_t* data, size_t size) override;
  Status Finish() override;
  Status Display() override;

  MimeMessageContext* Context() noexcept { return &context_; }
  MimePartReader* Top() const noexcept { return top_.get(); }

 private:
  MimeMessageContext context_;
  UrlHandle message_;
  Own<MimePartReader> top_;
};

// Translated texts from the core's language file.
Status MimeLanguageString(int32_t id, UniString* out);

Status MakeMimeMessageReader(std::string_view header_block, const MimeMessageSettings& settings,
                             const UrlHandle& message, Own<MimeMessagePart>* out);
