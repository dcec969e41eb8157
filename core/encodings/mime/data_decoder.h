// The content decoder chain: stages between a URL's stored bytes and the
// buffer of the reader that consumes them. A reader keeps its stages in a
// list whose first item is the last stage; each stage pulls its input from
// the item after it, and the last one from the reader's source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/containers/list_item.h"
#include "core/base/status/status.h"
#include "core/encodings/charsets/charset_guesser.h"

class ByteString;

// The window a resource is shown in, as its decoding sees it.
class DataDecoderWindow : public CharsetGuesserWindow {
 public:
  // Window kinds whose forced charset applies to their documents.
  static bool KindTakesForcedCharset(int kind) noexcept {
    return kind == 0 || kind == 2 || kind == 3 || kind == 4 || kind == 14;
  }
  virtual int Kind() const = 0;
};

// What the last stage of a chain pulls from: a reader over stored data.
class DataDecoderSource {
 public:
  virtual ~DataDecoderSource() = default;
  // Pulls what it can into its buffer and answers the bytes now at Data();
  // *more is set when more can be had at once. May raise.
  virtual size_t FetchMore(bool* more) = 0;
  virtual const uint8_t* Data() const noexcept = 0;
  // Consumes count bytes from the front of Data().
  virtual void Discard(size_t count) noexcept = 0;
  // True when no more data will come.
  virtual bool IsFinished() const noexcept = 0;
  // A source with a handler reports more data for as long as its URL loads.
  virtual bool HasHandler() const noexcept = 0;

  // A data message is posted to the handler and not yet answered.
  virtual bool HasPendingMessage() const noexcept { return false; }
  // Posts the data-arrived message to the handler so that the consumer
  // comes back for what a stage still holds.
  virtual void NotifyDataArrived() {}

  // What the charset stage asks of the reader it decodes for and of its
  // URL. A source that knows none of it answers as a URL with nothing set.
  enum class UrlText { HOST, CHARSET_MODE, CHARSET, LOAD_CHARSET, LANGUAGE };
  // The reader's charset id (0: none named) and content code.
  virtual int CharsetId() const noexcept { return 0; }
  virtual int ContentCode() const { return -1; }
  // Empty for none; -2 when the copy cannot be made.
  virtual Status GetUrlText(UrlText which, ByteString* out) const;
  // Only CHARSET and CHARSET_MODE are written; empty clears.
  virtual Status SetUrlText(UrlText which, const char* value);
  // A stage that learns what the data is (a WBXML deck is WML) tells the
  // URL; a source without a URL keeps nothing.
  virtual Status SetUrlContentCode(int /*code*/) { return STATUS_OK; }
  // A trusted document ignores every forced charset.
  virtual bool UrlTrusted() const { return false; }
  // The referring document's charset (its own, else the one its element
  // named) when it passes the same-origin check against this URL; empty
  // otherwise.
  virtual Status GetReferrerCharset(ByteString* out) const;
  // The window of the reader's handler; null for none.
  virtual DataDecoderWindow* HandlerWindow() const { return nullptr; }
};

// A raw byte stream at the bottom of a chain the network link drives.
class DataDecoderStream {
 public:
  virtual ~DataDecoderStream() = default;
  // Reads up to size bytes; answers the count.
  virtual size_t ReadBytes(uint8_t* buffer, size_t size) = 0;
};

class Data_Decoder : public ListItem {
 public:
  Data_Decoder() noexcept = default;

  // Writes up to room bytes to out. The caller clears both flags first:
  // *source_reached is set when the source was read, *more when more output
  // can be had at once. The base passes its input through unchanged.
  virtual size_t Read(uint8_t* out, size_t room, DataDecoderSource* source, bool* source_reached, bool* more);
  // The same over a raw stream (null: none).
  virtual size_t ReadFromStream(uint8_t* out, size_t room, DataDecoderStream* stream, bool* source_reached);
  // The charset the stage decodes from, and its detection's current answer;
  // null for none.
  virtual const char* GetCharset() const { return nullptr; }
  virtual const char* GetDetectedCharset() const { return nullptr; }
  virtual void StopDetection() {}
  // Whether the stage answers to the class name (without case).
  virtual bool IsA(std::string_view class_name) const;

  // True when the decoder or a stage after it failed.
  static bool ChainFailed(const Data_Decoder* decoder) noexcept;

  // The stage this one pulls from; null: the source.
  Data_Decoder* NextStage() const noexcept { return static_cast<Data_Decoder*>(Next()); }
  bool InputEnded() const noexcept { return input_ended_; }
  bool IsFinished() const noexcept { return finished_; }
  bool HasFailed() const noexcept { return error_; }

 protected:
  void SetInputEnded(bool ended) noexcept { input_ended_ = ended; }
  void SetFinished() noexcept { finished_ = true; }
  // Once failed a decoder stays failed.
  void SetFailed() noexcept { error_ = true; }

 private:
  bool input_ended_ = false;
  bool finished_ = false;
  bool error_ = false;
};
