// UrlReader: how a consumer reads a URL's loaded data. The reader pulls
// through its decoder chain (the first decoder is the last stage) into its
// own buffer; the chain's bottom reads a raw reader over the stored bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/messages/message_listener.h"
#include "core/base/status/status.h"
#include "core/encodings/mime/data_decoder.h"

class CacheContent;
class MessageRouter;
class UrlReader;
class UrlHandle;
class UrlRecord;
class Window;

inline constexpr size_t URL_READER_FIRST_BUFFER = 6144;
inline constexpr size_t URL_READER_BUFFER_STEP = 4096;

// The decoding side of readers: the encodings subsystem's stage makers,
// installed by the program's composition. Without it readers that need
// decoders cannot be set up.
class UrlReaderHook {
 public:
  enum class DecoderKind { WBXML, CHARSET, GZIP };
  virtual ~UrlReaderHook() = default;
  // *out the stage of the kind for the reader; STATUS_NO_MEMORY, or
  // STATUS_NOT_SUPPORTED when the hook makes no stage of that kind.
  virtual Status MakeDecoder(DecoderKind kind, UrlReader* reader, Window* window, Own<Data_Decoder>* out) = 0;
  // Appends the decoders of a Content-Encoding value to the reader's chain.
  virtual Status AddContentEncodingDecoders(UrlReader* reader, std::string_view value) = 0;
};
void SetUrlReaderHook(UrlReaderHook* hook) noexcept;
UrlReaderHook* GetUrlReaderHook() noexcept;

// What readers ask of the windows and documents that consume them, filled
// by the windows subsystem. Without it readers know no window and a newly
// detected charset asks no reload.
class UrlReaderWindows {
 public:
  virtual ~UrlReaderWindows() = default;
  // The charset settings of the window; null for none.
  virtual DataDecoderWindow* DecodingWindow(Window* window) = 0;
  // The window the handler's document is shown in; null for none.
  virtual Window* WindowOf(MessageRouter* handler) = 0;
  // The handler is to load the record's data again under its new charset.
  virtual void AskReload(MessageRouter* handler, UrlRecord* record) = 0;
};
void SetUrlReaderWindows(UrlReaderWindows* windows) noexcept;

// The origin check of the security subsystem: whether the document of
// accessor may reach target under the check kind. Without it no check
// passes.
using UrlOriginCheck = bool (*)(const UrlHandle& accessor, const UrlHandle& target, int kind);
void SetUrlOriginCheck(UrlOriginCheck check) noexcept;
inline constexpr int URL_ORIGIN_CHECK_INHERIT_CHARSET = 3;

class UrlReader final : public DataDecoderSource {
 public:
  // The reader holds a use of the record. Content code CONTENT_UNDETERMINED
  // takes the URL's; charset id 0: none named. A null content reads nothing.
  UrlReader(UrlRecord* record, MessageRouter* handler, Window* window, int content_code, int charset_id,
            CacheContent* content) noexcept;
  UrlReader(const UrlReader&) = delete;
  UrlReader& operator=(const UrlReader&) = delete;
  ~UrlReader() override;

  // Fills the free part of the buffer and answers the bytes in it. A chain
  // that failed fails the load with NETERR_UNDECODABLE; may raise.
  size_t FetchMoreOrRaise();
  // The same inside a recovery frame (a failure is recorded and the bytes
  // already held answered);
  // *more: more can be had at once, or the reader has a handler and its URL
  // still loads.
  size_t FetchMore(bool* more) override;
  // The last FetchMore ran out of memory: its false *more tells no end of
  // the data.
  bool FetchRanOutOfMemory() const noexcept { return fetch_out_of_memory_; }
  const uint8_t* Data() const noexcept override { return buffer_.get(); }
  size_t Used() const noexcept { return used_; }
  size_t BufferSize() const noexcept { return size_; }
  // Drops consumed bytes from the front and moves the position on.
  void Discard(size_t count) noexcept override;
  bool IsFinished() const noexcept override;
  bool HasHandler() const noexcept override { return handler_ != nullptr; }

  // The charset stage's questions, answered from the URL record's
  // attributes (texts 5, 29, 35, 39 and 43, trusted flag 11, referrer 7).
  void NotifyDataArrived() override;
  Status GetUrlText(UrlText which, ByteString* out) const override;
  Status SetUrlText(UrlText which, const char* value) override;
  // Sets the content code of the URL's final record.
  Status SetUrlContentCode(int code) override;
  bool UrlTrusted() const override;
  Status GetReferrerCharset(ByteString* out) const override;
  DataDecoderWindow* HandlerWindow() const override;
  // The charset settings of a window as the installed windows side gives
  // them; null without one.
  static DataDecoderWindow* DecodingWindow(Window* window);

  // A size is rounded up to a multiple of the step, at least the first
  // size; 0 grows by one step when fewer than 12 bytes are free. Never
  // shrinks. Answers the new size, 0 when memory runs out. The old buffer is
  // wiped for a secure URL.
  size_t GrowBuffer(size_t size);

  // A data message posted and not yet answered by a fetch, here or in the
  // source reader.
  bool HasPendingMessage() const noexcept override;
  // Posts a loading message to the handler; a data message only when none
  // is pending.
  void NotifyHandler(MessageId id, MessageParam url, MessageParam parameter);

  // Appends the decoders for the content (nothing with no_decoders).
  // STATUS_NO_MEMORY; STATUS_NOT_SUPPORTED when decoders are needed and no
  // hook makes them, or the hook makes no stage of a needed kind.
  Status SetupDecoders(bool no_decoders, Window* window);
  // Takes the decoder; it becomes the stage under the present ones.
  void AppendDecoder(Own<Data_Decoder> decoder) noexcept;
  // Takes every stage of the chain, in its order, under the present ones.
  void AppendDecoders(ListHead* chain) noexcept;
  Data_Decoder* FirstDecoder() const noexcept { return static_cast<Data_Decoder*>(decoders_.First()); }

  // The charset the first stage decodes from; without a stage the
  // registry's name of the reader's charset id; null: none.
  const char* GetCharset() const;
  int CharsetId() const noexcept override { return charset_id_; }
  // The content code it reads as (the URL's when made with 38).
  int ContentCode() const override;

  // Position of the buffer's first byte in the decoded data; some callers
  // keep only 32 bits.
  uint64_t Position() const noexcept { return position_; }
  uint32_t Position32() const noexcept { return static_cast<uint32_t>(position_); }
  UrlRecord* Record() const noexcept { return record_; }
  MessageRouter* Handler() const noexcept { return handler_; }
  // The source reader follows.
  void SetHandler(MessageRouter* handler) noexcept;

  // Threads the readers of one content, oldest first.
  class ContentLink final : public ListItem {
   public:
    explicit ContentLink(UrlReader* reader) noexcept : reader_(reader) {}
    UrlReader* Reader() const noexcept { return reader_; }

   private:
    UrlReader* reader_;
  };

 private:
  friend class CacheContent;
  bool IsSecure() const noexcept;
  bool UrlLoading() const noexcept;
  // The end of the stored bytes the reader has taken; UINT64_MAX when its
  // source reader takes them for it.
  uint64_t ContentTaken() const noexcept;
  size_t Pull(bool* more);
  void CheckDetectedCharset();

  UrlRecord* record_;
  MessageRouter* handler_;
  Window* window_;
  CacheContent* content_;
  ListHead decoders_;
  Own<UrlReader> source_;
  Own<uint8_t[]> buffer_;
  size_t size_ = 0;
  size_t used_ = 0;
  uint64_t position_ = 0;
  int content_code_;
  int charset_id_;
  ContentLink link_{this};
  bool pending_ = false;
  bool pull_more_ = false;
  bool fetch_out_of_memory_ = false;
};
