// The reader's input sources: the document's text, replacement texts and
// external entities read from URLs or mapped files, each a list of chunks
// scanned in place; and the stack of one reader's sources with the policy
// that decides whether an external entity loads.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/containers/ptr_vector.h"
#include "core/base/memory/own.h"
#include "core/base/messages/message_listener.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"
#include "core/xml/xml_reader_io.h"
#include "core/xml/xml_url.h"

class XmlEntityMap;
class XmlSourceStack;
class XmlTextSource;

// What the stack needs of the reader that owns it.
class XmlSourceStackOwner {
 public:
  virtual ~XmlSourceStackOwner();
  virtual XmlUrlService* Urls() noexcept = 0;
  // Null when the reader is not inside a page.
  virtual XmlPage* Page() noexcept = 0;
  // Null when the reader has none.
  virtual MessageRouter* Router() noexcept = 0;
  // The final URL of the reader's URL, else the URL itself.
  virtual XmlUrl DocumentUrl() noexcept = 0;
  // The current source got data: parse on (a feed without text).
  virtual void ContinueParse() noexcept = 0;
  // The document source is current again after an entity ended.
  virtual void MoreTextWanted() noexcept = 0;
  // A console message of source XML in the reader's window with the
  // document's URL as context.
  virtual void ReportToConsole(std::u16string_view message) noexcept = 0;
  // Memory ran out outside a parse run.
  virtual void StopOutOfMemory() noexcept = 0;
  // Appends the whole document text to the source again; false when the
  // reader cannot.
  virtual bool ReadDocumentAgain(XmlTextSource* source) noexcept = 0;
  // The reader of the document's own URL, null when the document is fed.
  virtual const XmlUrlReader* DocumentUrlReader() const noexcept { return nullptr; }
};

// Local files that stand for external entities.
class XmlEntityFiles {
 public:
  virtual ~XmlEntityFiles();
  // The file that stands for the entity (empty for none) and whether an
  // entry lists it; allowed is the stack's policy.
  virtual Status Find(std::u16string_view public_id, std::u16string_view url, bool allowed,
                      UniString* file, bool* listed) noexcept = 0;
  // The file's whole text appended to the source (copied); opened is false
  // when the file cannot be read.
  virtual Status ReadInto(std::u16string_view file, XmlTextSource* source,
                          bool* opened) noexcept = 0;
};

// What the module in g_core's markup slot offers besides the registry: the
// readers' entity map, null outside its Init to Destroy.
class XmlEntityMapSource {
 public:
  virtual XmlEntityMap* EntityMap() const noexcept = 0;

 protected:
  ~XmlEntityMapSource() = default;
};

// Whether a document may load an entity requested at one URL and, after
// redirects, read from another. Origins are compared whole (scheme, host,
// port) and a missing origin matches none; a file: entity loads only for a
// file: document, below its folder; an internal URL never loads.
bool XmlEntityLoadAllowed(const XmlUrl& document, const XmlUrl& requested, const XmlUrl& final_url,
                          bool listed) noexcept;

class XmlTextSource : public XmlInputSource, private MessageListener, private InlineLoadListener {
 public:
  enum Kind : int32_t { KIND_DOCUMENT, KIND_TEXT, KIND_URL, KIND_FILE };

  XmlTextSource(XmlSourceStack* stack, Kind kind) noexcept : stack_(stack), kind_(kind) {}
  ~XmlTextSource() override;

  Kind GetKind() const noexcept { return kind_; }
  const uni_char* GetDescription() const noexcept override;
  const uni_char* GetUrl() const noexcept override;
  const uni_char* GetData() const noexcept override;
  int32_t GetAvailable() const noexcept override;
  void Consume(int32_t n) noexcept override;
  bool Merge() override;
  bool HasEnded() const noexcept override;
  bool IsComplete() const noexcept override { return complete_; }
  RewindResult Rewind() override;
  // A source reading a URL whose charset the transport did not settle is
  // decoded again from its start when the declared encoding is another
  // (once).
  int32_t SetEncoding(const uni_char* name, int32_t length) noexcept override;
  bool EncodingContradicted(const uni_char* name, int32_t length) const noexcept override;
  bool HasReplacedBytes() const noexcept override;

  // A source over text that stays the caller's, read again from its start
  // on a rewind.
  Status SetGivenText(const uni_char* text, int32_t length) noexcept;
  // Text for the scanner: with copy an owned copy, else the caller's text
  // until ReleaseCallerText. more false declares the text complete.
  Status AppendText(const uni_char* text, int32_t length, bool more, bool copy) noexcept;
  // After a feed: drops the caller's text from the list; consumed (when
  // asked for) is set to what was scanned of it, and what was not scanned
  // is offered again by the caller. Without consumed, or when the text had
  // to be joined with later text, the rest is copied and counts as
  // consumed. discard_all frees everything.
  Status ReleaseCallerText(bool discard_all, int32_t* consumed) noexcept;
  // Before and after a run with a URL source: what its reader holds is
  // scanned in place, then what was scanned is dropped.
  Status PullUrlData() noexcept;
  Status DropScannedUrlData(bool discard_all) noexcept;
  // The last run took some of the reader's data and its reader had more
  // than it held: the rest can be read now, with no data message to come
  // for what a finished load still holds.
  bool CanReadOn() const noexcept { return can_read_on_; }

  // Work on the source: a source popped meanwhile is deleted when the last
  // work ends.
  void BeginWork() noexcept { ++busy_; }
  int32_t BusyCount() const noexcept { return busy_; }
  bool IsDeletePending() const noexcept { return delete_pending_; }
  bool IsRefused() const noexcept { return refused_; }
  bool IsActive() const noexcept { return active_; }
  bool IsListed() const noexcept { return listed_; }
  const XmlUrl& Url() const noexcept { return url_; }
  // Characters in chunks the source owns (their sizes, not what is unread).
  int32_t OwnedCapacity() const noexcept;

 private:
  friend class XmlSourceStack;
  struct Chunk {
    const uni_char* text = nullptr;
    int32_t length = 0;
    int32_t offset = 0;
    Own<uni_char[]> buffer;
    int32_t capacity = 0;
  };

  Status SetUrl(const XmlUrl& url) noexcept;
  Status AddChunk(const uni_char* text, int32_t length, bool copy) noexcept;
  void FreeChunks() noexcept { chunks_.Destroy(); }
  Chunk* CallerChunk() const noexcept;
  bool CheckAllowed() noexcept;
  void Refuse() noexcept;
  Status Subscribe(const XmlUrl& url) noexcept;
  void Unsubscribe() noexcept;
  void HandleData() noexcept;
  void HandleRedirect(const XmlUrl& target) noexcept;

  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;
  void InlineDataArrived(const XmlUrl& url) override;
  void InlineDataComplete(const XmlUrl& url) override;
  bool InlineAllowRedirect(const XmlUrl& url, const XmlUrl& target) override;

  XmlSourceStack* stack_;
  Kind kind_;
  XmlUrl url_;
  UniString url_text_;
  XmlUrl final_url_;
  Own<XmlUrlReader> reader_;
  MessageRouter* router_ = nullptr;
  XmlPage* page_ = nullptr;
  MessageParam listening_id_ = 0;
  UniString file_;
  OwningPtrVector<Chunk> chunks_;
  // The replacement text a KIND_TEXT source rewinds to.
  const uni_char* given_text_ = nullptr;
  int32_t given_length_ = 0;
  int32_t busy_ = 0;
  int32_t last_reader_chunk_ = 0;
  bool last_reader_more_ = false;
  bool can_read_on_ = false;
  bool complete_ = false;
  bool delete_pending_ = false;
  bool refused_ = false;
  bool active_ = false;
  bool listed_ = false;
  bool must_copy_ = false;
  bool decoded_again_ = false;
};

// The sources of one reader, the document source at the bottom.
class XmlSourceStack : public XmlInputStack {
 public:
  // The refusal's console text, followed by the entity's URL.
  static constexpr std::u16string_view REFUSED_TEXT =
      u"This document is not allowed to load an external entity from: ";

  XmlSourceStack(XmlSourceStackOwner* owner, XmlEntityFiles* files,
                 bool external_entities_allowed) noexcept
      : XmlInputStack(external_entities_allowed), owner_(owner), files_(files) {}
  ~XmlSourceStack() override;

  // The bottom and top of the stack, with the reader's URL (may be empty).
  Status CreateDocumentSource(const XmlUrl& url) noexcept;
  XmlTextSource* Document() const noexcept { return static_cast<XmlTextSource*>(DocumentSource()); }

  Status PushText(XmlInputSource** result, const uni_char* text, int32_t length) noexcept override;
  Status OpenExternalEntity(XmlInputSource** result, const uni_char* public_id,
                            const uni_char* system_id, const uni_char* base_url) noexcept override;
  void Pop(XmlInputSource* source) noexcept override;
  // Ends work on the source; deletes it when it was popped meanwhile.
  void EndWork(XmlTextSource* source) noexcept;

  XmlSourceStackOwner* Owner() const noexcept { return owner_; }
  // Sources popped and waiting for their work to end.
  int32_t PendingCount() const noexcept;

 private:
  friend class XmlTextSource;
  Status Open(XmlInputSource** result, const uni_char* public_id, const uni_char* system_id,
              const uni_char* base_url);
  bool WasRefused(const XmlUrl& url) const noexcept;
  void MarkRefused(const XmlUrl& url) noexcept;
  void Delete(XmlTextSource* source) noexcept;

  XmlSourceStackOwner* owner_;
  XmlEntityFiles* files_;
  Own<XmlTextSource> document_;
  // Pushed sources, and popped ones whose work has not ended.
  OwningPtrVector<XmlTextSource> pushed_;
  // Entities refused or failed once: not opened again.
  OwningPtrVector<XmlUrl> refused_;
};
