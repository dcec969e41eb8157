// Records that answer some of a URL's numbered attributes for the URL's
// resource: the HTTP exchange, a mailto: URL's fields, and the two small
// records below. An id a record does not know reads as the neutral value
// (the empty URL, null, 0, empty text) and is ignored when set.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/uni_string.h"
#include "core/url/resource/url_handle.h"

class UrlResource;

class UrlAttributeRecord {
 public:
  UrlAttributeRecord() noexcept = default;
  UrlAttributeRecord(const UrlAttributeRecord&) = delete;
  UrlAttributeRecord& operator=(const UrlAttributeRecord&) = delete;
  virtual ~UrlAttributeRecord() = default;

  // The URL's own resource answers itself; every other record null. Read
  // on each load of a URL, where a search of the class tree would cost more
  // than the load's other reads of the record.
  virtual UrlResource* AsResource() noexcept { return nullptr; }
  const UrlResource* AsResource() const noexcept {
    return const_cast<UrlAttributeRecord*>(this)->AsResource();
  }

  virtual UrlHandle GetUrlAttribute(int id) const;
  virtual UrlHandle GetSecondUrlAttribute(int id) const;
  // Pointer and 64-bit values: *word is left as it is for an unknown id.
  virtual void GetOtherAttribute(int id, uintptr_t* word) const;
  // The stored text, or null.
  virtual const UniString* GetUniStringAttribute(int id) const;
  virtual const ByteString* GetStringAttribute(int id) const;
  virtual int32_t GetIntAttribute(int id) const;
  // Replace *out; an unknown id empties it.
  virtual Status CopyUniStringAttribute(int id, UniString* out) const;
  virtual Status CopyStringAttribute(int id, ByteString* out) const;

  // STATUS_OK, or STATUS_NO_MEMORY with the old value kept.
  virtual Status SetIntAttribute(int id, int32_t value);
  virtual Status SetUrlAttribute(int id, const UrlHandle& url);
  virtual Status SetOtherAttribute(int id, uintptr_t word);
  virtual Status SetUniStringAttribute(int id, std::u16string_view text);
  virtual Status SetStringAttribute(int id, std::string_view text);
};

// The stored modification-time text of a listing entry (narrow 59).
class UrlStoredTimeRecord final : public UrlAttributeRecord {
 public:
  const ByteString* GetStringAttribute(int id) const override;
  Status CopyStringAttribute(int id, ByteString* out) const override;
  Status SetStringAttribute(int id, std::string_view text) override;

 private:
  ByteString stored_time_;
};

// What a resource keeps beside its data: the alias and base URLs, two
// flags, the text pending for display and a spare word for its users.
class UrlResourceExtras final : public UrlAttributeRecord {
 public:
  UrlHandle GetUrlAttribute(int id) const override;
  void GetOtherAttribute(int id, uintptr_t* word) const override;
  const UniString* GetUniStringAttribute(int id) const override;
  int32_t GetIntAttribute(int id) const override;
  Status CopyUniStringAttribute(int id, UniString* out) const override;

  Status SetIntAttribute(int id, int32_t value) override;
  Status SetUrlAttribute(int id, const UrlHandle& url) override;
  Status SetOtherAttribute(int id, uintptr_t word) override;
  // 38 replaces the pending text, 39 appends to it; a text that is not
  // empty is followed by CR LF.
  Status SetUniStringAttribute(int id, std::u16string_view text) override;

 private:
  UrlHandle alias_;
  UrlHandle base_;
  UniString pending_text_;
  uintptr_t spare_word_ = 0;
  uint32_t flags_ = 0;
};
