// The URLs an XML reader loads and the page it may load them through, as the
// reader and its sources use them. The URL service and the page document
// implement these over their own objects.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/messages/message_ids.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class MessageRouter;
class XmlUrl;

// The real URL types the reader tells apart.
enum XmlUrlType : int32_t {
  XML_URL_HTTP = 0,
  XML_URL_FILE = 4,
  XML_URL_HTTPS = 9,
  XML_URL_INTERNAL = 10,
  XML_URL_DATA = 32,
  XML_URL_NO_NAME = 42,
};

enum XmlUrlLoadState : int32_t {
  XML_URL_UNLOADED = 1,
  XML_URL_LOADED = 2,
  XML_URL_LOADING = 3,
  XML_URL_FAILED = 5,
};

// Scheme, host and port; a URL without a server (file:, data:, no name) has
// none, and a missing origin equals no other.
struct XmlUrlOrigin {
  std::u16string_view scheme;
  std::u16string_view host;
  int32_t port = 0;

  bool SameAs(const XmlUrlOrigin& other) const noexcept {
    return scheme == other.scheme && host == other.host && port == other.port;
  }
};

// The loaded data of a URL decoded to UTF-16, read on from the front.
class XmlUrlReader {
 public:
  XmlUrlReader() noexcept = default;
  XmlUrlReader(const XmlUrlReader&) = delete;
  XmlUrlReader& operator=(const XmlUrlReader&) = delete;
  virtual ~XmlUrlReader();

  // Pulls what has arrived; the characters now held at Data(). more is set
  // when further characters can be had at once. Raises STATUS_NO_MEMORY.
  virtual int32_t FetchMore(bool* more) = 0;
  virtual const uni_char* Data() const noexcept = 0;
  // The first characters were used.
  virtual void Discard(int32_t characters) noexcept = 0;
  // No more characters will come.
  virtual bool IsFinished() const noexcept = 0;
  // The charset the bytes are decoded with (a label; null before it is
  // known), and whether it is settled: named by the transport or shown by
  // a byte-order mark, so that a declaration in the text does not count.
  virtual const char* Charset() const noexcept = 0;
  virtual bool CharsetSettled() const noexcept = 0;
  // The charset was settled by a byte-order mark (not by the transport).
  virtual bool CharsetFromByteOrderMark() const noexcept { return false; }
  // Byte sequences the decoder could not read and gave as U+FFFD so far
  // (the converter's error count).
  virtual int32_t ReplacedCount() const noexcept { return 0; }
  // Decodes again from the first byte with the charset: the next FetchMore
  // holds the text from its start (what Data() holds stays until then).
  // False, and nothing changes, when the charset has no decoder.
  virtual bool DecodeAgain(const char* charset) noexcept = 0;
};

// Keeps a URL's loaded data while it lives.
class XmlUrlDataPin {
 public:
  virtual ~XmlUrlDataPin();
};

// One URL, counted: held through XmlUrl values.
class XmlUrlRecord {
 public:
  XmlUrlRecord() noexcept = default;
  XmlUrlRecord(const XmlUrlRecord&) = delete;
  XmlUrlRecord& operator=(const XmlUrlRecord&) = delete;

  void AddRef() noexcept { ++references_; }
  void Release() noexcept {
    if (--references_ == 0) delete this;
  }

  virtual std::u16string_view Text() const noexcept = 0;
  // The parameter the URL's messages carry.
  virtual MessageParam Id() const noexcept = 0;
  virtual XmlUrlType Type() const noexcept = 0;
  // False when the URL has no server.
  virtual bool GetOrigin(XmlUrlOrigin* origin) const noexcept = 0;
  virtual XmlUrlLoadState LoadState() const noexcept = 0;
  // Data can be read (a loading URL may have none yet).
  virtual bool HasData() const noexcept = 0;
  // 0 for a URL that is neither http nor https.
  virtual int32_t HttpStatus() const noexcept = 0;
  // Loaded with no content at all.
  virtual bool HasEmptyContent() const noexcept = 0;
  // The URL a load was redirected to, or an empty value.
  virtual XmlUrl RedirectTarget() const noexcept;
  // Tells the URL its content is XML when its type says otherwise.
  virtual Status MarkContentXml() noexcept = 0;
  // A document load with the referrer (may be empty): MSG_URL_DATA_ARRIVED,
  // MSG_URL_LOAD_ERROR and MSG_URL_REDIRECTED with Id() follow on the
  // router. 1 when the load started or joins one running, LOAD_NO_MEMORY
  // when memory ran out (the load is not missing, the parse cannot go on).
  static constexpr int32_t LOAD_NO_MEMORY = -2;
  virtual int32_t LoadDocument(MessageRouter* router, const XmlUrl& referrer) noexcept = 0;
  // A reader over the data, following redirects; null with STATUS_OK when
  // no data can be read yet.
  virtual Status GetReader(MessageRouter* router, Own<XmlUrlReader>* reader) noexcept = 0;
  virtual Status PinData(Own<XmlUrlDataPin>* pin) noexcept = 0;

 protected:
  virtual ~XmlUrlRecord();

 private:
  int32_t references_ = 0;
};

// A counted URL value; an empty value stands for no URL.
class XmlUrl {
 public:
  XmlUrl() noexcept = default;
  explicit XmlUrl(XmlUrlRecord* record) noexcept : record_(record) {
    if (record_) record_->AddRef();
  }
  XmlUrl(const XmlUrl& other) noexcept : XmlUrl(other.record_) {}
  XmlUrl(XmlUrl&& other) noexcept : record_(other.record_) { other.record_ = nullptr; }
  XmlUrl& operator=(XmlUrl other) noexcept {
    XmlUrlRecord* old = record_;
    record_ = other.record_;
    other.record_ = old;
    return *this;
  }
  ~XmlUrl() {
    if (record_) record_->Release();
  }

  bool IsEmpty() const noexcept { return record_ == nullptr; }
  XmlUrlRecord* operator->() const noexcept { return record_; }
  XmlUrlRecord* Get() const noexcept { return record_; }
  bool operator==(const XmlUrl& other) const noexcept { return record_ == other.record_; }

  std::u16string_view Text() const noexcept { return record_ ? record_->Text() : std::u16string_view(); }
  MessageParam Id() const noexcept { return record_ ? record_->Id() : 0; }

 private:
  XmlUrlRecord* record_ = nullptr;
};

inline XmlUrl XmlUrlRecord::RedirectTarget() const noexcept { return XmlUrl(); }

// Makes URLs from their text.
class XmlUrlService {
 public:
  virtual ~XmlUrlService();
  // The text resolved against the base (which may be empty).
  virtual Status Resolve(const XmlUrl& base, std::u16string_view text, XmlUrl* result) noexcept = 0;
};

// Told about an inline load that a page runs for it.
class InlineLoadListener {
 public:
  virtual ~InlineLoadListener();
  virtual void InlineDataArrived(const XmlUrl& url) = 0;
  // The data were complete before the listener was added.
  virtual void InlineDataComplete(const XmlUrl& url) = 0;
  // True to follow the redirect.
  virtual bool InlineAllowRedirect(const XmlUrl& url, const XmlUrl& target) = 0;
};

// The page document a reader inside a page loads through.
class XmlPage {
 public:
  // Answers of AddInlineLoadListener besides STATUS_INLINE_REFUSED (the load
  // failed at once), STATUS_INLINE_NOT_LOADED (the page refuses the URL) and
  // STATUS_NO_MEMORY.
  static constexpr Status LISTENER_ADDED{1};
  static constexpr Status DATA_COMPLETE{2};

  virtual ~XmlPage();
  // Starts or joins the inline load of the URL; with DATA_COMPLETE the
  // listener's InlineDataComplete has been called.
  virtual Status AddInlineLoadListener(const XmlUrl& url, InlineLoadListener* listener) noexcept = 0;
  virtual void RemoveInlineLoadListener(const XmlUrl& url, InlineLoadListener* listener) noexcept = 0;
  virtual MessageRouter* Router() noexcept = 0;
  virtual uint32_t WindowId() const noexcept = 0;
};
