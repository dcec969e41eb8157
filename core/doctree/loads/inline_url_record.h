// InlineUrlRecord: every inline load of one URL in one page document, kept
// in the page document's inline-load table. It owns the load records, pins
// the URL (and its data while loading), follows redirects, tells its
// listeners and keeps the URL's image feeder alive past a single element.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/doctree/loads/inline_load_record.h"
#include "core/url/resource/url_handle.h"

class InlineUrlRecord;

// The list of load records, which knows its URL record.
class InlineLoadList : public ListHead {
 public:
  explicit InlineLoadList(InlineUrlRecord* owner) noexcept : owner_(owner) {}
  InlineUrlRecord* Owner() const noexcept { return owner_; }
  InlineLoadRecord* FirstRecord() const noexcept { return static_cast<InlineLoadRecord*>(First()); }

 private:
  InlineUrlRecord* owner_;
};

// Told when the URL was redirected. A listener may remove itself (or be
// deleted) inside the call.
class InlineUrlListener : public ListItem {
 public:
  virtual void OnRedirect(const UrlHandle& url, const UrlHandle& target) = 0;
};

// Told of an inline URL loaded for it. It may remove itself inside a call.
class InlineDataListener : public InlineUrlListener {
 public:
  virtual void OnLoaded(const UrlHandle& url) = 0;
  virtual void OnRedirected(const UrlHandle& url, const UrlHandle& target) = 0;
  void OnRedirect(const UrlHandle& url, const UrlHandle& target) override {
    OnRedirected(url, target);
  }
  // New data arrived (the URL still loads).
  virtual void OnData(const UrlHandle&) {}
};

class InlineUrlRecord : public ListItem {
 public:
  static constexpr uint32_t FLAG_LOADING = 1;             // counted in progress, data pinned
  static constexpr uint32_t FLAG_LOADED = 2;              // loaded and counted
  static constexpr uint32_t FLAG_TABLE_ONLY = 0x10;       // made for kind 256
  static constexpr uint32_t FLAG_ANNOUNCE_CHANGE = 0x20;  // a content change must be told
  // Set while the page document works on the record.
  static constexpr uint32_t FLAG_BEING_PROCESSED = 8;

  // Null when out of memory.
  static Own<InlineUrlRecord> Create(const UrlHandle& url, int32_t kind) noexcept;
  // Destroy: every load record deleted, listeners unlinked (not deleted),
  // the feeder let go, pins and URL released.
  ~InlineUrlRecord() override;

  // The new record, or null (out of memory, or SetUrl failed with
  // set_url: the record is then deleted).
  InlineLoadRecord* AddLoad(MarkupNode* element, int32_t kind, InlineLoadDocument* document,
                            const UrlHandle& url, bool set_url) noexcept;
  bool HasLoadFor(const MarkupNode* element, int32_t kind) const noexcept;
  // 1 when the first record of the element and kind was deleted, else 0.
  int32_t RemoveLoad(const MarkupNode* element, int32_t kind) noexcept;
  void RemoveLoadsOf(const MarkupNode* element) noexcept;
  bool HasLoadOfKind(int32_t kind) const noexcept;
  bool HasNoLoads() const noexcept { return loads_.IsEmpty(); }

  // With hold the URL is pinned again when the pin holds another; without
  // it the pin goes, but a file: URL stays held.
  void HoldUrl(bool hold) noexcept;
  // STATUS_NO_MEMORY when the data cannot be pinned (the bit is set all
  // the same, so the load is still counted).
  [[nodiscard]] Status SetLoading(bool loading) noexcept;
  // Store and answer the counts now (the caller replaces the old stored
  // values in its progress totals).
  uint32_t UpdateLoadedSize() noexcept;
  uint32_t UpdateExpectedSize() noexcept;
  void FollowRedirect() noexcept;
  // After FollowRedirect: the redirect target becomes the record's URL, so
  // the document files and hears it by the target (false without one).
  bool TakeRedirectTarget() noexcept;
  void AnnounceContentChange() noexcept;
  // The URL's record, or while loading the kept data's.
  bool Matches(const UrlRecord* url) const noexcept;
  // 0, or STATUS_NO_MEMORY's value when the list cannot be made.
  int32_t AddListener(InlineUrlListener* item) noexcept;
  int32_t RemoveListener(InlineUrlListener* item) noexcept;
  void SetFeeder(UrlImageFeeder* feeder) noexcept;

  const UrlHandle& Url() const noexcept { return url_; }
  // Empty when the load was not redirected.
  UrlHandle RedirectTarget() const noexcept { return UrlHandle::OfRecord(redirect_pin_.Record()); }
  const UrlDataPin& KeptData() const noexcept { return kept_data_; }
  const InlineLoadList& Loads() const noexcept { return loads_; }
  InlineLoadRecord* FirstLoad() const noexcept { return loads_.FirstRecord(); }
  UrlImageFeeder* Feeder() const noexcept { return feeder_; }
  uint32_t Flags() const noexcept { return flags_; }
  bool HasFlag(uint32_t flag) const noexcept { return (flags_ & flag) != 0; }
  void SetFlag(uint32_t flag, bool on) noexcept { flags_ = on ? flags_ | flag : flags_ & ~flag; }
  uint32_t LoadedSize() const noexcept { return loaded_size_; }
  uint32_t ExpectedSize() const noexcept { return expected_size_; }
  bool HasListeners() const noexcept { return listeners_ && !listeners_->IsEmpty(); }
  // Null until the first listener came.
  ListHead* Listeners() const noexcept { return listeners_.get(); }
  InlineUrlRecord* NextUrlRecord() const noexcept { return static_cast<InlineUrlRecord*>(Next()); }

 private:
  InlineUrlRecord(const UrlHandle& url, int32_t kind) noexcept;

  UrlHandle url_;
  UrlPin held_url_;
  UrlPin redirect_pin_;
  UrlDataPin kept_data_;
  InlineLoadList loads_{this};
  Own<ListHead> listeners_;
  // The listeners still to be told while a redirect is announced.
  ListHead* pending_listeners_ = nullptr;
  UrlImageFeeder* feeder_ = nullptr;
  uint32_t flags_ = 0;
  uint32_t loaded_size_ = 0;
  uint32_t expected_size_ = 0;
};
