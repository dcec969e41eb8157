// The URL side of a protocol loader: what a URL's resource relies on. The
// network layer joins it to its node class, which supplies the node id,
// the start, the raw reads, message handling and deferred deletion.
#pragma once

#include <cstddef>
#include <cstdint>

#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/messages/message_ids.h"
#include "core/base/strings/uni_string.h"

class MessageRouter;
class UrlAuthElement;
class UrlHandle;
class UrlRecord;
class UrlResource;

// Progress report kinds the URL side gives a meaning of its own.
inline constexpr int URL_PROGRESS_REQUEST_STARTS = 14;   // the text is the host name; clears the kept report
inline constexpr int URL_PROGRESS_SECURITY = 18;         // security level in the low 4 bits
inline constexpr int URL_PROGRESS_KEPT_AS_11 = 19;
inline constexpr int URL_PROGRESS_BYTES_RECEIVED = 21;   // kept as kind 13
inline constexpr int URL_PROGRESS_SHOWN_TEXT = 30;       // a text for the user (a server reply, a warning): appended to the pending text
inline constexpr int URL_PROGRESS_SCRIPT_RELEASED = 31;  // the listeners get message 131
inline constexpr int URL_PROGRESS_SECURITY_PAGE = 34;    // a URL: the page that shows the session's security information
inline constexpr int URL_PROGRESS_NONE = 36;

// The windows of a URL's listeners, filled by the document layer: how a
// report reaches the window behind a router.
class UrlWindowHook {
 public:
  virtual ~UrlWindowHook() = default;
  virtual void ReportProgress(MessageRouter* router, UrlRecord* record, int kind, int32_t number,
                              std::u16string_view text) = 0;
};
// The second parameter of a question's answer message (url_questions.h).
inline constexpr int URL_ANSWER_YES = 6;
inline constexpr int URL_ANSWER_NO = 7;
void SetUrlWindowHook(UrlWindowHook* hook) noexcept;
UrlWindowHook* GetUrlWindowHook() noexcept;

class UrlLoader {
 public:
  // The record is not counted: it outlives its loader.
  explicit UrlLoader(UrlRecord* record) noexcept : record_(record) {}
  UrlLoader(const UrlLoader&) = delete;
  UrlLoader& operator=(const UrlLoader&) = delete;
  virtual ~UrlLoader() = default;

  // The loader's id: the first parameter of every message it posts.
  virtual MessageParam NodeId() const noexcept = 0;
  // Messages of the loader's own children.
  virtual void HandleMessage(MessageId id, MessageParam first, MessageParam second) = 0;
  // 1 to 4 when the load is under way, 0 when it could not start.
  virtual int Load() = 0;
  // Copies received bytes; answers the count (0: nothing now).
  virtual size_t ReadRaw(uint8_t* buffer, size_t size) = 0;
  // Takes the loader over and deletes it once none of its calls is on the
  // stack.
  virtual void DestroyWhenIdle(Own<UrlLoader> self) = 0;

  // Data arrived: the resource pulls at once.
  virtual void OnDataReady();
  // Remembers the report the listeners' windows may be shown again, and
  // passes it to them (by kind).
  virtual void ReportProgress(int kind, int32_t number, std::u16string_view text);
  // The kinds whose report is a URL (the security page: the HTTP
  // information pins it); the others are not the URL side's.
  void ReportProgressUrl(int kind, const UrlHandle& url);
  // Passes the kept report again (nothing when none is kept).
  void RepeatLastReport();
  int LastReportKind() const noexcept { return report_kind_; }
  int32_t LastReportNumber() const noexcept { return report_number_; }
  const UniString& LastReportText() const noexcept { return report_text_; }
  virtual void ApplyCredentials(UrlAuthElement* /*element*/) {}
  virtual bool IsWaitingForCredentials(const UrlAuthElement* /*element*/, bool /*proxy*/) { return true; }
  // Authentication is given up for the reason (FailAuthentication's); true
  // when the loader ended the load itself.
  virtual bool GiveUpCredentials(int /*reason*/) { return false; }
  // Abort (the user or the URL layer) or, without abort, superseded.
  virtual void Stop(bool /*abort*/) {}
  // The data goes to a file of the user's; the URL leaves the URL table.
  virtual void DetachFromCache() {}

  UrlRecord* Record() const noexcept { return record_; }
  // The resource the loader fills, set when the resource takes it.
  UrlResource* Resource() const noexcept { return resource_; }
  void SetResource(UrlResource* resource) noexcept { resource_ = resource; }
  uintptr_t SpareWord() const noexcept { return spare_; }
  void SetSpareWord(uintptr_t word) noexcept { spare_ = word; }

 private:
  void Keep(int kind, int32_t number, std::u16string_view text);
  void PassToWindows(int kind, int32_t number, std::u16string_view text);

  UrlRecord* record_;
  UrlResource* resource_ = nullptr;
  uintptr_t spare_ = 0;
  int report_kind_ = URL_PROGRESS_NONE;
  int32_t report_number_ = 0;
  UniString report_text_;
};

// Makes the loader for a URL type; null when none can be made. The network
// layer installs them by type; data: URLs are loaded by the URL layer.
using UrlLoaderMaker = Own<UrlLoader> (*)(UrlResource* resource, MessageRouter* router, const UrlHandle& referrer);
// Type -1 is the maker for every type without one of its own (the
// registered external protocol handlers).
inline constexpr int URL_LOADER_OTHER_TYPES = -1;
void SetUrlLoaderMaker(int type, UrlLoaderMaker maker) noexcept;
UrlLoaderMaker GetUrlLoaderMaker(int type) noexcept;
// The loader that finds the site behind a bare http or https host name
// (it tries names built from the expansion prefixes and suffixes), installed
// by the network layer; without one such URLs load as they are. The
// resource listens for its messages under its id like any loader's.
void SetUrlHostExpansionMaker(UrlLoaderMaker maker) noexcept;
UrlLoaderMaker GetUrlHostExpansionMaker() noexcept;
