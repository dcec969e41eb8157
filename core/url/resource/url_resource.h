// The per-URL load and data state, made when a URL is first loaded and
// owned by its record. This is its attribute side: the values it keeps
// itself, and the ids it hands to its records (the HTTP exchange, the
// extras, the stored time), each made on first use.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/containers/ptr_vector.h"
#include "core/base/memory/own.h"
#include "core/base/messages/message_listener.h"
#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"
#include "core/url/resource/cache_content.h"
#include "core/url/resource/mime_message_process.h"
#include "core/url/resource/url_attribute_record.h"
#include "core/url/resource/url_loader.h"
#include "core/url/resource/url_part_store.h"
#include "core/url/resource/url_request_body.h"

class UrlRecord;
class UrlService;

// Load states (integer attribute 13).
inline constexpr int URL_LOAD_STATE_NEVER = 0;
inline constexpr int URL_LOAD_STATE_UNLOADED = 1;
inline constexpr int URL_LOAD_STATE_LOADED = 2;
inline constexpr int URL_LOAD_STATE_LOADING = 3;
inline constexpr int URL_LOAD_STATE_ABORTED = 4;
inline constexpr int URL_LOAD_STATE_FAILED = 5;

// Makes the HTTP information record of a URL; null when memory runs out.
// The network layer installs it; until then no URL has one.
using UrlHttpInfoFactory = Own<UrlAttributeRecord> (*)(UrlRecord* record);
void SetUrlHttpInfoFactory(UrlHttpInfoFactory factory) noexcept;
// Makes the record of a URL's mail fields (texts 66 to 68, the body element
// as pointer 23); null when memory runs out. The mail layer installs it.
using UrlMailtoInfoFactory = Own<UrlAttributeRecord> (*)(UrlRecord* record);
void SetUrlMailtoInfoFactory(UrlMailtoInfoFactory factory) noexcept;

// Content sniffing, filled by the file loader's side: the content code of
// the stored data, or CONTENT_UNDETERMINED while more data is needed.
class UrlContentSniffer {
 public:
  virtual ~UrlContentSniffer() = default;
  virtual int Sniff(UrlResource* resource, const CacheContent& content) = 0;
};
void SetUrlContentSniffer(UrlContentSniffer* sniffer) noexcept;

class UrlResource final : public UrlAttributeRecord {
 public:
  // The record is not owned: it owns the resource.
  explicit UrlResource(UrlRecord* record) noexcept : record_(record) {}
  ~UrlResource() override;

  using UrlAttributeRecord::AsResource;
  UrlResource* AsResource() noexcept override { return this; }

  UrlRecord* Record() const noexcept { return record_; }
  // The HTTP information record, made on first use; null without a factory
  // or when memory runs out.
  UrlAttributeRecord* EnsureHttpInfo();
  UrlAttributeRecord* HttpInfo() const noexcept { return http_.get(); }
  // The mail record, made on first use; null without a factory or when
  // memory runs out.
  UrlAttributeRecord* EnsureMailtoInfo();

  // The bodies go to the information records. STATUS_NOT_SUPPORTED when
  // no record takes them (none installed, or it keeps no body);
  // STATUS_NO_MEMORY, also for a null element.
  Status SetRequestBody(std::string_view body, bool new_data, bool includes_headers);
  Status SetRequestBodyElement(Own<UrlBodyElement> element, bool new_data);
  Status SetMailBodyElement(Own<UrlBodyElement> element);

  // Loading. Listeners are the routers told of the load (not owned; each
  // is removed before it goes).
  Status AddListener(MessageRouter* router);
  void RemoveListener(MessageRouter* router) noexcept;
  // The old router's place goes to the new one (dropped when it listens
  // already); its reader's messages follow it.
  void MoveListener(MessageRouter* from, MessageRouter* to) noexcept;
  const PtrVector<MessageRouter>& Routers() const noexcept { return routers_; }
  int32_t Listeners() const noexcept { return routers_.GetCount(); }
  bool IsListener(const MessageRouter* router) const noexcept { return routers_.Find(router) >= 0; }
  MessageRouter* FirstListener() const noexcept {
    return routers_.GetCount() ? routers_.Get(0) : nullptr;
  }
  // Observers hear the URL's messages as listeners do but hold no load:
  // stopping the last listener's load stops it for them too (not owned;
  // each is removed before it goes).
  Status AddObserver(MessageRouter* router);
  void RemoveObserver(MessageRouter* router) noexcept;
  bool IsObserver(const MessageRouter* router) const noexcept {
    return observers_.Find(router) >= 0;
  }
  // Makes and starts the loader by the URL's type (data: URLs are decoded
  // here at once; a bare http or https host name goes to host-name
  // expansion, which fails the load when it cannot start). A loader that
  // cannot be made or whose start answers outside 1 to 4 fails the load
  // with NETERR_NO_MEMORY. A user name its server was not given is asked
  // about first (unless the load is unattended or nobody listens for
  // questions): the load waits, loading, for the answer; a yes accepts the
  // name and starts the loader, anything else ends the load aborted with
  // NETERR_DECLINED. STATUS_OK when the load started, waits or ended;
  // STATUS_NO_MEMORY.
  Status CreateLoader(MessageRouter* router, const UrlHandle& referrer);
  UrlLoader* Loader() const noexcept { return loader_.get(); }
  // A maker that gives no loader has ended the load, or handed it to a
  // module that ends it later (this mark); otherwise the load fails.
  void MarkLoadHandedOver() noexcept { handed_over_ = true; }
  // The loader's messages (data ready, failed, finished, restart, repeat
  // the last progress report, a host look-up that found nothing), and the
  // answers to the user-name and redirect questions.
  void HandleMessage(MessageId id, MessageParam first, MessageParam second);
  // Takes what the loader has into the content, then tells the listeners.
  void PullData();
  // Posts to every listener, the URL's id as the first parameter.
  void NotifyAll(MessageId id, MessageParam second);
  // Stops and drops the loader; load state failed; the error to every
  // listener.
  void FailLoad(int error);
  // Drops the loader, finishes the content; load state loaded.
  void FinishLoadAsLoaded();
  // The data the core wrote into the URL is complete: finished, load state
  // loaded, the listeners told (47 first when not yet, then 128).
  void FinishGeneratedData();
  // Stops (with abort) and drops the loader; load state aborted.
  void AbortLoad();
  // Ends the load with a loader's error. NETERR_NETWORK ends it as loaded
  // (cut short, integer 38) when data was stored; NETERR_NO_FINAL_ANSWER is
  // told to the first listener's window instead (the loader keeps its
  // request), unless the request is unattended (62) or nobody is told.
  void EndLoadWithError(int error);
  // The load continues on the redirect target: its listeners are told
  // (MSG_URL_MOVED) and load the target. A 307 answer to a POST or PUT
  // towards http or https asks the user first (url_questions.h); the move
  // waits for the answer, and without a yes (or anyone to ask) the load
  // ends with what it has. STATUS_NOT_ALLOWED without a target;
  // STATUS_NO_MEMORY.
  Status MoveToRedirectTarget();
  bool IsAskingAboutRedirect() const noexcept { return asking_redirect_; }
  bool IsAskingAboutUserName() const noexcept { return asking_user_name_; }
  // True when the data must be fetched again before use: not loaded,
  // internal pages, and http or https data that expired or must be checked
  // (integer 34; with strict also "must-revalidate", 65).
  bool NeedsRefetch(bool strict, int64_t now) const;
  // The content code by the MIME type (none: null), then the file name's
  // or extension's and the path's extension (null: the URL's own path).
  // With trust a given type decides alone (unknown types give
  // CONTENT_UNKNOWN); without, a type the table does not know leaves it to
  // the names. *code is left as it is when nothing decides.
  // STATUS_NO_MEMORY.
  Status DetectContentType(int* code, const uni_char* mime_type, const uni_char* file_name,
                           const uni_char* path, bool trust) const;

  // Makes the Location of a redirect answer the URL's redirect target. The
  // target's redirect count is one above this URL's. STATUS_NOT_ALLOWED for
  // a 21st step, a script or news target, or a network URL's redirect to
  // other than http, https or ftp; STATUS_BAD_FORMAT when the location names
  // no URL; STATUS_NOT_SUPPORTED when the URL cannot keep its target (no
  // HTTP information); STATUS_NO_MEMORY.
  Status FollowRedirect(UrlService* service, std::string_view location);

  // A MIME archive (content code 30, integer 19 clear) is shown through
  // its display: its stored bytes go aside into the MIME decoding object,
  // which feeds them (and those the load still brings) to the message
  // process; what the MIME layer writes into the URL becomes the data. A
  // failure before anything was shown puts the bytes back as the data.
  // STATUS_NOT_ALLOWED for other data, none, or a reload under way;
  // STATUS_NOT_SUPPORTED without a part maker; the process's failures.
  Status DecodeMimeArchive();
  MimeDecodingContent* MimeDecoding() const noexcept { return mime_.get(); }

  // The stored data of the current load; null until data is stored.
  CacheContent* Content() const noexcept { return content_.get(); }
  // A multipart response's parts, which readers take in place of the data.
  UrlPartStore* PartStore() const noexcept { return parts_.get(); }
  void SetPartStore(Own<UrlPartStore> parts) noexcept { parts_ = std::move(parts); }
  // The content, made when missing: STATUS_OK or STATUS_NO_MEMORY.
  Status EnsureContent(CacheContent** out);
  // The content a reload fills while the current one is still read; the
  // pull writes there while it exists. STATUS_NO_MEMORY.
  Status BeginPendingContent(CacheContent** out);
  CacheContent* PendingContent() const noexcept { return pending_.get(); }
  // The pending content becomes the current one (finished with finish);
  // the current one goes unless readers still read it, then it is kept as
  // the old one until they let go.
  void AdoptPendingCache(bool finish);
  // Validation: the current content, finished, is kept as the old one (an
  // older one goes) and the load fills a new current one.
  void SetContentAside();
  // The old content is current again (the data did not change); false when
  // there is none.
  bool RestoreOldContent();
  CacheContent* OldContent() const noexcept { return old_.get(); }
  // Drops the stored data (the current content stays as the old one while
  // readers read it) so that new data can be written in its place.
  void DropData() noexcept;
  // Drops the old content once no reader reads it.
  void DropOldContent() noexcept;
  // Every stored content (current, old, pending) is read by nobody.
  bool HasReaders() const noexcept;

  // Users that need the loaded data (data pins); while any, the data stays.
  void RaiseLoadedDataCount() noexcept { ++data_users_; }
  void LowerLoadedDataCount() noexcept { data_users_ = data_users_ > 0 ? data_users_ - 1 : 0; }
  int32_t LoadedDataCount() const noexcept { return data_users_; }
  // Nothing loads, reads or needs the data: it may be dropped.
  bool IsIdle() const noexcept;
  // Empties the stored data of an idle resource; load state unloaded.
  // False when it is not idle.
  bool FreeLoadedData() noexcept;

  UrlHandle GetUrlAttribute(int id) const override;
  void GetOtherAttribute(int id, uintptr_t* word) const override;
  const UniString* GetUniStringAttribute(int id) const override;
  const ByteString* GetStringAttribute(int id) const override;
  int32_t GetIntAttribute(int id) const override;
  Status CopyUniStringAttribute(int id, UniString* out) const override;
  Status CopyStringAttribute(int id, ByteString* out) const override;

  Status SetIntAttribute(int id, int32_t value) override;
  Status SetUrlAttribute(int id, const UrlHandle& url) override;
  Status SetOtherAttribute(int id, uintptr_t word) override;
  Status SetUniStringAttribute(int id, std::u16string_view text) override;
  Status SetStringAttribute(int id, std::string_view text) override;

 private:
  // The record that answers the id; with make it is made when missing
  // (null when it cannot be). Null for the resource's own ids.
  UrlAttributeRecord* Holder(int kind, int id, bool make);
  const UrlAttributeRecord* Holder(int kind, int id) const;
  ByteString* OwnText(int id) noexcept;
  const ByteString* OwnText(int id) const noexcept;
  const UniString* OwnUniText(int id) const noexcept;

  class LoaderListener final : public MessageListener {
   public:
    explicit LoaderListener(UrlResource* resource) noexcept : resource_(resource) {}
    void HandleMessage(MessageId id, MessageParam first, MessageParam second) override {
      resource_->HandleMessage(id, first, second);
    }

   private:
    UrlResource* resource_;
  };
  void DropLoader(bool stop, bool abort) noexcept;
  // Every listener goes, each router counting one keeper less.
  void ClearListeners() noexcept;
  // Registers for the loader's messages under its id.
  Status ListenToLoader(const UrlHandle& referrer);
  // A bare http or https host name without an address is looked for
  // through host-name expansion (when switched on and not barred).
  bool WantsHostExpansion() const;
  Status StartHostExpansion(MessageRouter* router, const UrlHandle& referrer);
  // The host look-up of the load found nothing.
  void RetryAfterLookUp();
  Status StartLoader(MessageRouter* router, const UrlHandle& referrer);
  // Puts the user-name question; the load waits for MSG_URL_USERNAME_ANSWER.
  Status AskAboutUserName(const UrlHandle& referrer);
  void AnswerUserName(MessageParam answer);
  // Both questions: the answer listener registers for one answer each.
  Status ListenForAnswer(MessageId id);
  void StopListeningForAnswer(MessageId id, bool* asking) noexcept;
  bool MustAskBeforeMoving(const UrlHandle& target) const;
  Status MoveNow(const UrlHandle& target);
  void AnswerRedirect(MessageParam answer);
  // 47 unless sent already, then 128.
  void ReportLoadedData();
  Status LoadDataUrl();
  void SetLoadState(int state);
  // Feeds the MIME decoding what it has not had; with finish the message
  // is complete.
  void CatchUpMimeDecoding(bool finish);

  UrlRecord* record_;
  // Read on every load of the URL: kept in the object's first two cache
  // lines, the first of which the type check reads anyway; a page reads
  // thousands of resources in a row, each a miss. The information records
  // are looked at for the redirect, the expiry and the stored flags, the
  // listeners for the page's router.
  Own<CacheContent> content_;
  uintptr_t load_time_ = 0;
  uintptr_t expected_size_ = 0;
  uint32_t flags_ = 0;
  int32_t cache_kind_ = 0;
  int32_t data_users_ = 0;
  bool expanding_ = false;
  bool handed_over_ = false;
  Own<UrlAttributeRecord> http_;
  Own<UrlResourceExtras> extras_;
  Own<UrlStoredTimeRecord> stored_time_;
  Own<UrlAttributeRecord> mailto_;
  PtrVector<MessageRouter> routers_;
  // Dropped in the destructor's body, before the members go.
  Own<UrlLoader> loader_;
  MessageParam loader_id_ = 0;
  // A URL that is its own referrer is not held by itself (it would never go).
  void KeepReferrer(const UrlHandle& referrer) {
    self_referrer_ = !referrer.IsEmpty() && referrer.Record() == record_;
    referrer_ = self_referrer_ ? UrlHandle() : referrer;
  }
  UrlHandle KeptReferrer() const {
    return self_referrer_ ? UrlHandle::OfRecord(record_) : referrer_;
  }
  UrlHandle referrer_;
  bool self_referrer_ = false;
  LoaderListener loader_listener_{this};
  // Hears the answer to a question put about this URL.
  LoaderListener answer_listener_{this};
  bool asking_redirect_ = false;
  bool asking_user_name_ = false;
  PtrVector<MessageRouter> observers_;
  Own<CacheContent> old_;
  Own<CacheContent> pending_;
  Own<MimeDecodingContent> mime_;
  Own<UrlPartStore> parts_;
  // The narrow texts 29 to 40 the resource keeps itself.
  ByteString texts_[12];
  // Wide 31 (the cache file) and 34 (the security text).
  UniString cache_file_;
  UniString security_text_;
  int32_t ranges_ = 1;
  int32_t security_level_ = 0;
  int32_t drm_wait_ = 0;
  int32_t address_kind_ = 3;
};
