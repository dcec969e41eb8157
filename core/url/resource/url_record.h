// URL records: one per name, shared by every handle on that name, kept in
// the URL table until the last handle and the last use let go of it. Unique
// records (javascript:, form posts, searches) are never shared or found.
#pragma once

#include <cstdint>

#include "core/base/containers/named_item_store.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"
#include "core/url/model/url_parts.h"
#include "core/url/resource/url_attribute_record.h"

class UrlHost;
class UrlTable;

// Answers whether the image module can show a content code; the image flag
// (12) reads it over the URL's content code. Without one only a flag set
// directly counts.
using ImageTypeCheck = bool (*)(int32_t content_code);
void SetImageTypeCheck(ImageTypeCheck check) noexcept;

class UrlRecord : public NamedItem {
 public:
  UrlRecord() noexcept = default;
  ~UrlRecord() override;

  // The request-form name without the fragment: the key of the table.
  const char* GetItemName() const override { return name_.CStr(); }
  const ByteString& Name() const noexcept { return name_; }
  const UrlParts& Parts() const noexcept { return parts_; }
  int Type() const noexcept { return parts_.type; }
  // The text after the path's last "/" (the suggested file name when
  // nobody names one).
  std::string_view LastPathSegment() const noexcept;

  bool IsUnique() const noexcept { return unique_; }
  int32_t References() const noexcept { return references_; }
  int32_t Uses() const noexcept { return uses_; }

  // Lowers the reference count by n, never below zero and without deleting
  // the record; answers the count.
  int32_t DecRef(int32_t n) noexcept;

  // Integer attributes: the record's own flag word and the values of its
  // name; ids from 30 and the rest go to the resource, and a record without
  // one answers 0 for them; setting one makes the resource (STATUS_NO_MEMORY
  // when it cannot be made). The content code (4) is
  // the stored data's once determined, else the record's own (14); setting
  // it sets both. The id (3) is the low 32 bits of the record's address.
  int32_t GetIntAttribute(int id) const noexcept;
  Status SetIntAttribute(int id, int32_t value);
  // Narrow texts 5, 6 and 23 to 26 are the name's own; the rest are the
  // resource's, where every narrow text is set. A text set before any load
  // makes the resource that keeps it; an empty one on none changes nothing.
  Status CopyStringAttribute(int id, ByteString* out) const;
  Status SetStringAttribute(int id, std::string_view text);
  // Wide texts 7, 25 and 26 are the name's own. The other setters make the
  // resource as texts do: an empty text, URL or a zero word on none changes
  // nothing.
  Status CopyUniStringAttribute(int id, UniString* out) const;
  Status SetUniStringAttribute(int id, std::u16string_view text);
  UrlHandle GetUrlAttribute(int id) const;
  Status SetUrlAttribute(int id, const UrlHandle& url);
  // 3 is the record itself, 7 its host entry.
  uintptr_t GetOtherAttribute(int id) const;
  Status SetOtherAttribute(int id, uintptr_t word);

  // The entry of the name's host, counted; null without a host.
  UrlHost* Host() const noexcept { return host_; }
  void SetHost(UrlHost* host) noexcept;

  // The per-URL load and data state, owned; null until a load makes one.
  UrlAttributeRecord* Resource() const noexcept { return resource_.get(); }
  // The resource as the URL service made it, null for any other record.
  UrlResource* OwnResource() const noexcept {
    return resource_ ? resource_->AsResource() : nullptr;
  }
  // Null when memory runs out.
  UrlAttributeRecord* EnsureResource() noexcept;
  void SetResource(Own<UrlAttributeRecord> resource) noexcept { resource_ = std::move(resource); }

  void AddRef() noexcept { ++references_; }
  // Deletes the record, taking it out of its table, once it has neither
  // references nor uses.
  void Release() noexcept;
  void AddUse() noexcept { ++uses_; }
  void ReleaseUse() noexcept;

 private:
  friend class UrlTable;
  void DeleteIfUnused() noexcept;

  // What every load reads or counts comes first, on the cache line of the
  // item's own fields and the parts' type; a page touches thousands of
  // records in a row.
  // Bits 0-5 the own content code, 6-8 the load state, 9-11 the storage
  // kind, and one bit for each stored flag from 12.
  uint32_t flags_ = 38u | 1u << 9;
  int32_t references_ = 0;
  int32_t uses_ = 0;
  // Let go of first in the destructor, while the name is whole.
  Own<UrlAttributeRecord> resource_;
  UrlParts parts_;
  ByteString name_;
  UrlHost* host_ = nullptr;
  int64_t visited_time_ = 0;   // pointer attribute 4, seconds since 1970
  UrlTable* table_ = nullptr;  // null once taken out of the table
  int32_t ua_identity_ = 0;
  bool unique_ = false;
};

// The named-item store of the records: 509 buckets, names compared byte for
// byte (they are normalised), hashed with their escapes undone.
class UrlRecordStore {
 public:
  static constexpr uint32_t BUCKETS = 509;

  UrlRecordStore() noexcept : store_(BUCKETS) {}
  // STATUS_OK or STATUS_NO_MEMORY.
  Status Create() noexcept { return store_.Init(); }

  UrlRecord* Find(const char* name) const noexcept {
    return static_cast<UrlRecord*>(store_.Find(name));
  }
  Status Add(UrlRecord* record) noexcept { return store_.Add(record); }
  // Twins for a look-up that may be followed by an add of the same name.
  UrlRecord* Find(const char* name, uint32_t hash) const noexcept {
    return static_cast<UrlRecord*>(store_.Find(name, hash));
  }
  Status Add(UrlRecord* record, uint32_t hash) noexcept { return store_.Add(record, hash); }
  void Remove(UrlRecord* record) noexcept { store_.Remove(record); }
  UrlRecord* First() const noexcept { return static_cast<UrlRecord*>(store_.First()); }
  UrlRecord* Next(const UrlRecord* record) const noexcept {
    return static_cast<UrlRecord*>(store_.Next(record));
  }

 private:
  NamedItemStore store_;
};

class UrlTable {
 public:
  UrlTable() noexcept = default;
  UrlTable(const UrlTable&) = delete;
  UrlTable& operator=(const UrlTable&) = delete;
  // Records still held are taken out and live on until let go of.
  ~UrlTable();

  Status Create() noexcept { return store_.Create(); }

  // The record of the parsed name: the one in the table, or a new one added
  // to it; with unique always a new one kept out of the table. The answer
  // carries no reference of its own: the caller takes one at once.
  Status FindOrAdd(const UrlParts& parts, bool unique, UrlRecord** out);
  // The same, taking the parts into a new record (they are left as they are
  // when the record is found or the call fails).
  Status FindOrAddTaking(UrlParts* parts, bool unique, UrlRecord** out);
  // Takes the record out of the table and marks it unique.
  void RemoveRecord(UrlRecord* record) noexcept;

  // Visits every record the table keeps, unique ones too. A visit may let
  // go of other records (dropped data releases the URLs of its parts) but
  // must keep the one it visits and add none.
  // The visited record is held until the next one is known: a visit that
  // drops the record's resource may leave it unused, and it goes then.
  template <class Visit>
  void ForEachRecord(Visit&& visit) {
    ForEachRecordUntil([&visit](UrlRecord* record) {
      visit(record);
      return false;
    });
  }
  // The same, stopping after the first visit that answers true.
  template <class Visit>
  void ForEachRecordUntil(Visit&& visit) {
    for (UrlRecord* record = store_.First(); record;) {
      record->AddRef();
      const bool stop = visit(record);
      UrlRecord* next = stop ? nullptr : store_.Next(record);
      record->Release();
      if (stop) return;
      record = next;
    }
    for (ListItem* item = unique_.First(); item;) {
      auto* record = static_cast<UrlRecord*>(item);
      record->AddRef();
      const bool stop = visit(record);
      item = stop ? nullptr : item->Next();
      record->Release();
      if (stop) return;
    }
  }

  // Records in the table (unique ones not counted).
  int32_t Count() const noexcept { return count_; }
  ListHead* Authorities() noexcept { return &authorities_; }

 private:
  friend class UrlRecord;
  void Forget(UrlRecord* record) noexcept;
  Status FindOrAdd(const UrlParts& parts, UrlParts* taken, bool unique, UrlRecord** out);

  UrlRecordStore store_;
  ListHead unique_;  // threads the unique records, so they can be let go of
  ListHead authorities_;
  // The name of the last look-up, kept for its storage.
  ByteString lookup_name_;
  int32_t count_ = 0;
};
