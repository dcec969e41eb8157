// UrlHandle: how every subsystem names a URL. Two counted pointers: the
// record of the name, shared by equal names, and the anchor (fragment), so
// "page#a" and "page#b" are one URL with two anchors. An empty handle names
// nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/uni_string.h"

class MessageRouter;
class UrlBodyElement;
class UrlParts;
class UrlReader;
class UrlRecord;
class UrlResource;
class UrlTable;
class VisitedLinks;
class Window;

// A fragment in both widths, shared by the handles copied from one another.
// The visits the handles consult and MarkVisited records (the URL module's
// while it runs): integer 2 with follow and pointer 4 read the visit of the
// name with the handle's anchor. Not owned; null: none.
void SetUrlVisitedLinks(VisitedLinks* visited) noexcept;

class UrlAnchor {
 public:
  // Null when memory runs out; the anchor starts with no references.
  static UrlAnchor* Make(std::string_view fragment);

  const char* Text() const noexcept { return text_.CStr(); }
  const uni_char* UniText() const noexcept { return uni_text_.CStr(); }
  void AddRef() noexcept { ++references_; }
  void Release() noexcept;

 private:
  ByteString text_;
  UniString uni_text_;
  int32_t references_ = 0;
};

// Redirect steps a chain is followed.
inline constexpr int URL_MAX_REDIRECTS = 20;

class UrlHandle {
 public:
  UrlHandle() noexcept = default;
  UrlHandle(const UrlHandle& other) noexcept;
  UrlHandle& operator=(const UrlHandle& other) noexcept;
  ~UrlHandle();

  // The handle of the parsed name: its record found or added in the table
  // (a record of its own with unique), and its fragment as the anchor.
  static Status Make(UrlTable* table, const UrlParts& parts, bool unique, UrlHandle* out);
  // The same, taking the parts into the record when a new one is made.
  static Status MakeTaking(UrlTable* table, UrlParts* parts, bool unique, UrlHandle* out);
  // A handle on the record, without an anchor.
  static UrlHandle OfRecord(UrlRecord* record) noexcept;
  // The same record under another anchor (none when the fragment is null).
  Status CopyWithAnchor(const UrlHandle& url, const char* fragment);

  bool IsEmpty() const noexcept { return record_ == nullptr; }
  UrlRecord* Record() const noexcept { return record_; }
  // URL_TYPE_NONE for an empty handle.
  int Type() const noexcept;
  // Null when the handle has no anchor.
  const char* GetAnchor() const noexcept;
  const uni_char* GetUniAnchor() const noexcept;

  // Mode 0 compares the hosts; any other mode also the ports (a missing
  // port counting as the scheme's default). Empty handles share no server.
  bool SameServer(const UrlHandle& other, int mode) const noexcept;

  // The end of the redirect chain: the URL itself when it has no target;
  // a chain is followed at most URL_MAX_REDIRECTS steps.
  UrlHandle GetFinalTarget() const;

  // Numbered attributes (url_attributes.h). With follow the final target
  // answers; for the visited mark (2) follow instead asks that the anchor,
  // when there is one, was visited too. An empty handle answers the
  // neutral value and sets nothing. Pointer 4 is the visit time of the
  // name with the anchor (0: never, or no visits kept).
  int32_t GetIntAttribute(int id, bool follow = false) const;
  Status SetIntAttribute(int id, int32_t value);
  void SetIntAttributeOrRaise(int id, int32_t value);
  // Copy: STATUS_OK or STATUS_NO_MEMORY; Get raises the failure instead.
  // Texts 2 and the name forms are the handle's, the rest its record's.
  Status CopyStringAttribute(int id, ByteString* out, bool follow = false) const;
  void GetStringAttribute(int id, ByteString* out, bool follow = false) const;
  Status SetStringAttribute(int id, std::string_view text);
  void SetStringAttributeOrRaise(int id, std::string_view text);
  Status CopyUniStringAttribute(int id, UniString* out, bool follow = false) const;
  void GetUniStringAttribute(int id, UniString* out, bool follow = false) const;
  Status SetUniStringAttribute(int id, std::u16string_view text);
  void SetUniStringAttributeOrRaise(int id, std::u16string_view text);
  UrlHandle GetUrlAttribute(int id, bool follow = false) const;
  uintptr_t GetOtherAttribute(int id, bool follow = false) const;
  Status SetOtherAttribute(int id, uintptr_t word);
  void SetOtherAttributeOrRaise(int id, uintptr_t word);

  // The request or mail body, kept by the URL's information records (see
  // UrlResource). STATUS_NOT_SUPPORTED for an empty handle.
  Status SetRequestBody(std::string_view body, bool new_data, bool includes_headers) const;
  Status SetRequestBodyElement(Own<UrlBodyElement> element, bool new_data) const;
  Status SetMailBodyElement(Own<UrlBodyElement> element) const;

  // Sets the visited mark and records the visit, anchor and all, at now.
  Status MarkVisited(VisitedLinks* visited, int64_t now);
  // The same at the current time in the visits set by SetUrlVisitedLinks
  // (the record alone without them); with_fragment also marks the relative
  // part, else only the page.
  Status MarkVisited(bool with_fragment);
  int MoveToDiskCache(class DiskCache* cache, int64_t now) const;  // data into a disk-cache file: 0 or a CACHE_ERR_ code

  // Loading. The router is told of the load (47, 128, 132). *started is 1
  // when a load runs or the data is current (47 and 128 then posted to the
  // router at once; a data: URL is loaded before this returns), else 0.
  // STATUS_NO_MEMORY.
  Status StartLoad(MessageRouter* router, const UrlHandle& referrer, int* started) const;
  // Detaches the router (null: every listener); a load nobody listens to
  // any more is stopped and marked aborted.
  void AbortLoad(MessageRouter* router) const;
  // Loads the URL again for the router: with conditional the data stays
  // as the old content and the request asks whether it is current (53),
  // else the data is dropped (kept only for its readers) and fetched in
  // full. A running load is stopped first. *started as for StartLoad.
  Status StartReload(MessageRouter* router, const UrlHandle& referrer, bool conditional, int* started) const;
  // Continues a load that stopped part way (resume, 46: the loader asks for
  // the rest); complete data is reported to the router again (47, 128), a
  // running load is joined.
  Status ResumeLoad(MessageRouter* router, const UrlHandle& referrer, int* started) const;
  // The first router told of the URL's load, or null.
  MessageRouter* FirstListener() const noexcept;
  // The load's messages go to another router from now on.
  void MoveListener(MessageRouter* from, MessageRouter* to) const noexcept;
  // The data written into the URL (pages/generated_text.h) is complete:
  // loaded, and the listeners told. STATUS_NO_MEMORY.
  Status FinishGeneratedData() const;
  // Loads a file: or data: URL at once; true when it is loaded.
  bool LoadLocalNow() const;
  // Stops the load and deletes the URL's resource, data and all, unless a
  // reader or a data pin still needs it (false then).
  bool DropResource() const;
  // Users that need the loaded data. Raise makes the resource when missing:
  // STATUS_NO_MEMORY.
  Status RaiseLoadedDataCount() const;
  void LowerLoadedDataCount() const noexcept;
  // Bytes of data held.
  uint64_t GetContentLoaded() const noexcept;
  // Asks the processor to bring the stored data's record into its cache
  // while other work goes on: a page's inline load reads its size later,
  // and the records of a page's many URLs are rarely cached. Reads only
  // the resource, which the caller has just read anyway.
  void PrefetchContent() const noexcept;
  // The data from its first byte is still held (what has arrived of it):
  // false once it was freed, or streamed past the memory it may keep.
  bool HoldsDataFromStart() const noexcept;
  // Writes the loaded data into the file (replacing it). STATUS_NOT_ALLOWED
  // without data; file failures pass up.
  Status CopyDataToFile(const uni_char* path) const;
  // The same from the cache object (a MIME archive's message, not its
  // display): 0, or CACHE_ERR_NO_DATA while nothing or not all is loaded,
  // CACHE_ERR_WRITE when the file cannot be written, CACHE_ERR_NO_MEMORY.
  int CopyDataToFileViaCache(const uni_char* path) const;
  // True when the data must be fetched again before use (see
  // UrlResource::NeedsRefetch); an empty handle needs nothing.
  bool NeedsRefetch(bool strict) const;

  // A new reader over the loaded data, owned by the caller; *out is null
  // when there is no data. With follow the final target's data; raw: no
  // decoders; decode_encoding: undo the stored Content-Encoding.
  Status GetReader(MessageRouter* router, bool follow, bool raw, bool decode_encoding, Window* window,
                   int content_code, int charset_id, Own<UrlReader>* out) const;
  // The resource, made when missing; null for an empty handle or when
  // memory runs out.
  UrlResource* EnsureResource() const;

  // The name in a name form, with the anchor when asked; empty for an empty
  // handle. Forms that show a password only compose requests.
  Status BuildName(int form, bool with_anchor, ByteString* out) const;
  Status BuildUniName(int form, bool with_anchor, UniString* out) const;
  // The same for the end of the redirect chain.
  Status BuildUniNameFollow(int form, bool with_anchor, UniString* out) const;
  // The name a console message shows, which the error log may keep on
  // disk: no user part, and no query when the request carried a password.
  Status BuildConsoleName(bool with_anchor, UniString* out) const;

 private:
  static Status Make(UrlTable* table, const UrlParts& parts, UrlParts* taken, bool unique, UrlHandle* out);
  void Set(UrlRecord* record, UrlAnchor* anchor) noexcept;

  UrlRecord* record_ = nullptr;
  UrlAnchor* anchor_ = nullptr;
};

// Holds a URL with its use count raised, so its record stays while no
// handle names it.
class UrlPin {
 public:
  UrlPin() noexcept = default;
  UrlPin(const UrlPin&) = delete;
  UrlPin& operator=(const UrlPin&) = delete;
  ~UrlPin() { UnsetUrl(); }

  void SetUrl(const UrlHandle& url) noexcept;
  void UnsetUrl() noexcept;
  UrlRecord* Record() const noexcept { return record_; }

 private:
  UrlRecord* record_ = nullptr;
};

// Holds a URL and keeps its loaded data while held.
class UrlDataPin {
 public:
  UrlDataPin() noexcept = default;
  UrlDataPin(const UrlDataPin&) = delete;
  UrlDataPin& operator=(const UrlDataPin&) = delete;
  ~UrlDataPin() { UnsetUrl(); }

  // STATUS_NO_MEMORY leaves the pin empty.
  Status SetUrl(const UrlHandle& url);
  void UnsetUrl() noexcept;
  const UrlHandle& Url() const noexcept { return url_; }

 private:
  UrlHandle url_;
};

inline constexpr int DOCUMENT_CACHE_USE = 0;       // the loaded data when there is any
inline constexpr int DOCUMENT_CACHE_LOAD = 1;      // load; the data stays only for its readers
inline constexpr int DOCUMENT_CACHE_BY_EXPIRY = 2;  // the loaded data unless it must be fetched again
inline constexpr int DOCUMENT_CACHE_VALIDATE = 3;  // ask the server whether the data is current
inline constexpr int DOCUMENT_CACHE_RELOAD = 4;    // fetch in full

struct DocumentLoadOptions {
  bool history = false;
  int cache_mode = DOCUMENT_CACHE_USE;
  uint32_t user_requested = 0;
};
// The cache mode of a document's inline loads: "Check Expiry Load", or
// "Check Expiry History" for a document shown again from the history
// (network group, section "Cache"; 0 and 2 without preferences). The value
// is read as a DOCUMENT_CACHE_ mode; only the modes that keep the loaded
// data count (use, by expiry, validate), any other reads as by expiry.
int CheckExpiryCacheMode(bool history);

inline constexpr int DOCUMENT_LOAD_NOTHING = 0;
inline constexpr int DOCUMENT_LOAD_FROM_STORE = 1;  // 47 and 128 already posted
inline constexpr int DOCUMENT_LOAD_STARTED = 2;

// Loads a document's URL for the router by the cache mode: one of the
// DOCUMENT_LOAD_ values, or STATUS_NO_MEMORY's value; an unknown mode
// answers STATUS_OUT_OF_RANGE's value.
int LoadDocumentUrl(const UrlHandle& url, MessageRouter* router, const UrlHandle& referrer,
                    const DocumentLoadOptions& options);
// A document's inline load (an image, a style sheet, a script) by the
// inline cache mode; history: the document is shown again from the history.
int LoadInlineUrl(const UrlHandle& url, MessageRouter* router, const UrlHandle& referrer, bool history);
