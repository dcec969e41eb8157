// Multipart boundaries: the text that separates the parts of one body, made
// fresh for each message (a nested multipart extends its parent's), the
// search for it in part data, and the parameter that always shows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/containers/list_item.h"
#include "core/net/mime_header_set.h"

inline constexpr int MIME_BOUNDARY_CHANGED = 4096;

class MimeBoundary;

// Restarts the boundaries' pseudo-random characters from a seed (0: from
// the clock again at the next boundary); the same seed makes the same texts.
void SeedMimeBoundaryRandom(uint64_t seed) noexcept;

// Told when its boundary gets a new text. Observers form a chain through
// themselves, so registering never allocates.
class MimeBoundaryObserver {
 public:
  virtual ~MimeBoundaryObserver();
  virtual void OnBoundaryEvent(int event, const MimeBoundary& boundary) noexcept = 0;

 protected:
  void Observe(MimeBoundary* boundary) noexcept;
  void StopObserving() noexcept;

 private:
  friend class MimeBoundary;

// Restarts the boundaries' pseudo-random characters from a seed (0: from
// the clock again at the next boundary); the same seed makes the same texts.
void SeedMimeBoundaryRandom(uint64_t seed) noexcept;
  MimeBoundary* subject_ = nullptr;
  MimeBoundaryObserver* next_observer_ = nullptr;
};

// Delimiter forms of WriteDelimiter.
inline constexpr int MIME_DELIMITER_FIRST = 0;
inline constexpr int MIME_DELIMITER_NEXT = 1;
inline constexpr int MIME_DELIMITER_CLOSE = 2;

class MimeBoundary : public ListItem {
 public:
  ~MimeBoundary() override;

  // A parent's text (when not empty) and 8 random characters, else
  // "----------" and random characters up to the minimum length (24 below
  // 25); letters and digits only. Observers are told of the new text.
  Status Generate(const MimeBoundary* parent, size_t minimum_length) noexcept;
  std::string_view Text() const noexcept { return text_.View(); }

  // 2 when the text occurs in the data (position: where), 1 when the data
  // ends inside a partial match (position: where it starts; the caller keeps
  // that tail for the next search), 0 otherwise.
  int FindInData(const char* data, size_t length, size_t* position) const noexcept;

  // CR LF first for forms 1 and 2, "--" and the text, "--" for form 2, CR LF.
  size_t DelimiterLength(int form) const noexcept;
  // Nothing is written when the room is too small (the buffer comes back).
  char* WriteDelimiter(char* buffer, size_t room, int form) const noexcept;

 private:
  friend class MimeBoundaryList;
  friend class MimeBoundaryObserver;

  HeaderBytes text_;
  HeaderBytes prefix_;  // the parent's text it was made from
  size_t minimum_length_ = 0;
  MimeBoundaryObserver* observers_ = nullptr;
};

// The boundaries of one message being prepared (owned).
class MimeBoundaryList {
 public:
  MimeBoundaryList() noexcept = default;
  MimeBoundaryList(const MimeBoundaryList&) = delete;
  MimeBoundaryList& operator=(const MimeBoundaryList&) = delete;
  ~MimeBoundaryList() { boundaries_.DeleteAll(); }

  void Add(Own<MimeBoundary> boundary) noexcept {
    if (boundary) boundary.release()->AppendTo(&boundaries_);
  }
  MimeBoundary* First() const noexcept { return static_cast<MimeBoundary*>(boundaries_.First()); }
  // Generates boundaries again until no two texts are the same; a boundary
  // is made again when an earlier one has its text.
  Status MakeUnique() noexcept;

 private:
  ListHead boundaries_;
};

// The "boundary" parameter of a multipart's "Content-Type": its value
// follows the boundary's text.
class BoundaryParam : public MimeHeaderParam, public MimeBoundaryObserver {
 public:
  Status Bind(std::string_view name, MimeBoundary* boundary, bool quote) noexcept;
  void OnBoundaryEvent(int event, const MimeBoundary& boundary) noexcept override;

 private:
  bool quote_ = false;
};
