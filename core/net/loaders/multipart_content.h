// A response stored as a sequence of parts (server push, mixed parts): the
// raw body arrives here, a parser splits it, each part keeps its own data,
// type and charset, and the URL's listeners are told of each part's
// headers, data and end. Readers take the parts one after another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/messages/message_ids.h"
#include "core/base/records/byte_array.h"
#include "core/base/status/status.h"
#include "core/url/resource/cache_content.h"

class MessageRouter;
class NameValueList;
class UrlReader;
class UrlRecord;

inline constexpr int MULTIPART_INITIAL = 1;
inline constexpr int MULTIPART_PART_ENDED = 2;
inline constexpr int MULTIPART_HEADERS_REPORTED = 3;
inline constexpr int MULTIPART_DATA_REPORTED = 4;
inline constexpr int MULTIPART_CATCH_UP = 5;

// Where the store's reports go: the URL's listeners, its load state, its
// cookies. UrlMultipartEvents is the form over a URL's resource.
class MultipartEvents {
 public:
  virtual ~MultipartEvents() = default;
  virtual void Report(MessageId id) = 0;
  // Every part is handed out: the load is over.
  virtual void LoadEnded() = 0;
  // The body cannot be stored: the load ends with the error.
  virtual void LoadFailed(int error) = 0;
  // Set-Cookie headers of a part.
  virtual void PartCookies(const NameValueList& headers) = 0;
};

class UrlResource;
// Reports to the resource's listeners; part cookies reach the cookie store
// only for http and https URLs.
class UrlMultipartEvents final : public MultipartEvents {
 public:
  explicit UrlMultipartEvents(UrlResource* resource) noexcept : resource_(resource) {}
  void Report(MessageId id) override;
  void LoadEnded() override;
  void LoadFailed(int error) override;
  void PartCookies(const NameValueList& headers) override;

 private:
  UrlResource* resource_;
};

class MultipartContent {
 public:
  // code and mime_type are those of the whole response.
  MultipartContent(UrlRecord* record, MultipartEvents* events, int code) noexcept;
  MultipartContent(const MultipartContent&) = delete;
  MultipartContent& operator=(const MultipartContent&) = delete;
  virtual ~MultipartContent();

  // Stores raw body bytes and lets the parser split them; a failure of the
  // parser is answered.
  Status WriteRaw(const uint8_t* bytes, size_t length);
  // The body is complete.
  void Finish();
  bool IsFinished() const noexcept { return finished_; }

  // Begins a part; no type: undetermined. Raises STATUS_NO_MEMORY.
  void StartPart(std::optional<std::string_view> content_type, std::optional<std::string_view> content_encoding,
                 bool protected_part);
  // Appends to the current part; without more it ends. Raises a write
  // failure.
  void WritePartData(const uint8_t* bytes, size_t length, bool more);
  void FinishCurrentPart(int flag);

  // A reader over the next part (*out empty when no part waits).
  Status CreateReader(MessageRouter* handler, Own<UrlReader>* out);
  int ContentCode() const noexcept;
  // The part's charset id (0: none named) as ContentCode chooses its part.
  int CharsetId() const noexcept;
  int ReportState() const noexcept { return report_state_; }
  // The bytes stored of the last part being read (0 without one), and
  // whether that part is complete.
  void ByteCounts(uint64_t* stored, bool* complete) const noexcept;
  // Every part goes, queued or being read (readers still open over one
  // read nothing more).
  void Clear() noexcept;
  // The store starts again for a new body: no part, no raw data, nothing
  // reported.
  virtual void Reset() noexcept;
  // Moves the report state on by the event; event 5 catches up with what is
  // stored. Answers 0, or the content's finished word for a catch-up.
  int Advance(int event);
  size_t QueuedParts() const noexcept { return queue_.size(); }
  // The stored data of a part no reader has taken yet, oldest first.
  const CacheContent* QueuedPart(size_t index) const noexcept {
    return index < queue_.size() ? queue_[index]->content.get() : nullptr;
  }

 protected:
  // Splits what RawData holds; ended: no more raw bytes will come. Raises.
  virtual void ParseRaw(bool ended) = 0;
  const uint8_t* RawData() const noexcept { return raw_.Data(); }
  size_t RawLength() const noexcept { return raw_.Length(); }
  void DiscardRaw(size_t count);
  UrlRecord* Record() const noexcept { return record_; }
  MultipartEvents* Events() const noexcept { return events_; }
  bool HasCurrentPart() const noexcept { return current_ != nullptr; }

 private:
  struct Part {
    Own<CacheContent> content;
    int charset = 0;
    bool finished = false;
  };
  bool IsFollowed(const Part* part, int state) const noexcept;
  const Part* ChoosePart() const noexcept;
  bool LastReadPartHasNoReader() const noexcept;

  UrlRecord* record_;
  MultipartEvents* events_;
  int whole_code_;
  SecureByteArray raw_;
  std::deque<Own<Part>> queue_;
  std::deque<Own<Part>> reading_;
  Part* current_ = nullptr;
  bool parts_started_ = false;
  bool reader_made_ = false;
  bool finished_ = false;
  int report_state_ = MULTIPART_INITIAL;
};
