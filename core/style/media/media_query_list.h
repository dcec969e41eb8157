// MediaQueryList: the parsed form of a media list (a media attribute, the
// list of an @media or @import rule, a script's media list), its queries in
// source order. It parses itself through the style sheet parser, compares,
// writes and evaluates itself against the document's view and the device
// screen. Counted against the document memory budget. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/style/media/media_query.h"

class MarkupDocState;
class TextBuffer;

class MediaQueryList {
 public:
  MediaQueryList() noexcept;
  ~MediaQueryList();
  MediaQueryList(const MediaQueryList&) = delete;
  MediaQueryList& operator=(const MediaQueryList&) = delete;

  // A whole media list replaces the queries. Blank text empties the list;
  // STATUS_NO_MEMORY and a syntax error (STATUS_CSS_PARSE_ERROR) leave it
  // as it was.
  [[nodiscard]] Status Parse(const uni_char* text, int32_t length) noexcept;
  // The media attribute: without html the same as Parse; with it each
  // comma-separated part is a query of its own, and a part that does not
  // parse is read by its leading name. Only STATUS_NO_MEMORY fails.
  [[nodiscard]] Status ParseAttribute(const uni_char* text, int32_t length, bool html) noexcept;
  // One query: an equal query leaves the list (*found true), and append
  // adds the new one at the end. A query that does not parse, blank text
  // included, is STATUS_CSS_PARSE_ERROR and changes nothing.
  [[nodiscard]] Status AppendMedium(const uni_char* text, int32_t length, bool* found) noexcept;
  [[nodiscard]] Status DeleteMedium(const uni_char* text, int32_t length, bool* found) noexcept;

  // Takes the query, which goes last.
  void AppendQuery(MediaQuery* query) noexcept { query->AppendTo(&queries_); }
  // Moves every query of the other list to the end of this one.
  void TakeQueries(MediaQueryList* other) noexcept { queries_.AppendAll(&other->queries_); }
  void Clear() noexcept { queries_.DeleteAll(); }
  // True when an equal query was found, unlinked and deleted.
  bool RemoveEqual(const MediaQuery& query) noexcept;

  MediaQuery* First() const noexcept { return static_cast<MediaQuery*>(queries_.First()); }
  int32_t Count() const noexcept { return queries_.Count(); }
  bool IsEmpty() const noexcept { return queries_.IsEmpty(); }

  // The union of the queries' media-type sets.
  int32_t GetMediaTypes() const noexcept;
  // The media types the list matches (bit 128: all); an empty list gives
  // 128. The document's view gives the viewport, else the device does.
  int32_t Evaluate(const MarkupDocState* doc_state) const noexcept;
  int32_t Evaluate(const MediaValues& values) const noexcept;

  // The queries separated by ", ".
  [[nodiscard]] Status Serialize(TextBuffer* out) const noexcept;
  // STATUS_ERROR (-1) for an index not below the count.
  [[nodiscard]] Status SerializeItem(int32_t index, TextBuffer* out) const noexcept;

  bool Equals(const MediaQueryList& other) const noexcept;
  // An equal list; null when memory ran out.
  Own<MediaQueryList> Copy() const noexcept;

 private:
  enum class Mode { kList, kAppend, kDelete };
  Status ParseWith(Mode mode, const uni_char* text, int32_t length, bool* found) noexcept;

  ListHead queries_;
};
