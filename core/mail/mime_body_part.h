// MimeBodyPart: a single part of a message whose decoded bytes become the
// data of a part URL ("attachment:/n/name", "cid:" aliases), from which
// documents, images and downloads read it. Also the naming of part URLs.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/mail/mime_part_reader.h"

// The process-wide attachment counter: raised by one for each part URL;
// answers the new value.
uint32_t NextAttachmentNumber() noexcept;

// The "cid:" URL of a Content-ID value (an identifier in angle brackets,
// else a bare one, at most 1000 bytes); empty when there is none.
Status MakeCidUrl(UrlService* service, std::string_view content_id, UrlHandle* out);

// The URL of a new part: its "cid:" URL when it has a usable Content-ID and
// no file name, else "attachment:/n/name" (news and secure-news parts use
// their own schemes) with the "cid:" URL made its alias. content_id and
// content_type may be null; default_extension and file_name may be empty.
struct AttachmentUrlRequest {
  int url_type = 15;
  bool secure = false;
  const NameValueItem* content_id = nullptr;
  std::string_view default_extension;
  std::string_view content_type;  // the first word; empty for none
  std::u16string_view file_name;
  int storage_kind = 1;
};
Status CreateAttachmentUrl(UrlService* service, const AttachmentUrlRequest& request, UrlHandle* out,
                           UrlHandle* out_cid);

class MimeBodyPart : public MimePartReader {
 public:
  MimeBodyPart(MimeMessageContext* context, Own<NameValueList> headers) noexcept
      : MimePartReader(context, std::move(headers)) {}
  ~MimeBodyPart() override;

  Status SetFileName(std::string_view name) override;
  Status ProcessHeaders() override;
  Status ConsumeDecoded(bool more) override;
  Status OnFinished() override;
  Status WriteAttachmentLinks(const UrlHandle& document, CacheContent* content, bool show) override;
  bool NeedsAttachmentLink() const override;
  UrlHandle GetPartUrl() const override { return part_url_; }
  void SetSecure(bool secure) override;
  void ShowInline() noexcept override { is_attachment_ = false; }

  const UniString& PartName() const noexcept { return part_name_; }
  const UniString& FileName() const noexcept { return file_name_; }
  bool IsAttachment() const noexcept { return is_attachment_; }
  const UrlHandle& CidUrl() const noexcept { return cid_url_; }
  const UrlHandle& LocationAlias() const noexcept { return location_alias_; }
  const UrlHandle& NameAlias() const noexcept { return name_alias_; }

 protected:
  // The part URL with the given default name (extension "tmp" and such
  // when empty).
  Status MakePartUrl(std::string_view default_name);
  void SetPartUrl(const UrlHandle& url) noexcept;

 private:
  Status BeginPartUrl();
  Status SetPartMimeType();
  Status AddAliases();
  Status ReportData();
  Status TakeParameter(const NameValueList& words, int32_t keyword, UniString* out);

  UniString part_name_;
  UniString file_name_;
  bool is_attachment_ = false;
  UrlHandle location_alias_;
  UrlHandle name_alias_;
  UrlHandle cid_url_;
  UrlHandle part_url_;
  UrlPin part_pin_;
};
