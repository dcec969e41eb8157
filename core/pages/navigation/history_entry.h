// HistoryEntry: one position of a window's or frame's history: the URL
// shown there, its document (owned, or shared with the entry it was jumped
// from), its number and title. The history list's own rules (merging,
// renumbering, restoring saved state) grow on this record.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/strings/uni_string.h"
#include "core/url/resource/url_handle.h"

class BaseDocument;

class HistoryEntry : public ListItem {
 public:
  // The entry owns the document when owns is set.
  HistoryEntry(const UrlHandle& url, BaseDocument* document, bool owns, int32_t position);
  ~HistoryEntry() override;

  const UrlHandle& GetUrl() const { return url_; }
  void SetUrl(const UrlHandle& url) { url_ = url; }
  BaseDocument* GetDocument() const { return document_; }
  bool OwnsDocument() const { return owned_ != nullptr; }
  // Gives up the document without deleting it.
  BaseDocument* ReleaseDocument();
  // Deletes an owned document and takes the new one, owned.
  void ReplaceDocument(Own<BaseDocument> document);
  int32_t GetPosition() const { return position_; }
  void SetPosition(int32_t position) { position_ = position; }
  const UniString& GetTitle() const { return title_; }
  Status SetTitle(std::u16string_view title) { return title_.Set(title.data(), static_cast<int>(title.size())); }
  const UrlHandle& GetReferrer() const { return referrer_; }
  void SetReferrer(const UrlHandle& referrer) { referrer_ = referrer; }
  // Whether a referrer is sent when the entry is loaded again.
  int32_t GetKindWord() const { return kind_word_; }
  void SetKindWord(int32_t word) { kind_word_ = word; }
  bool IsReplaceable() const { return replaceable_; }
  void SetReplaceable(bool on) { replaceable_ = on; }
  bool IsScriptWritten() const { return script_written_; }
  void SetScriptWritten(bool on) { script_written_ = on; }
  // Where the page was scrolled when the entry was left (y -1: never left),
  // and the paged-media page holding that y.
  int32_t GetSavedScrollX() const { return saved_scroll_x_; }
  int32_t GetSavedScrollY() const { return saved_scroll_y_; }
  int32_t GetSavedPageNumber() const { return saved_page_number_; }
  void SavePagePosition(int32_t x, int32_t y, int32_t page_number) {
    saved_scroll_x_ = x;
    saved_scroll_y_ = y;
    saved_page_number_ = page_number;
  }

  // The frame keypad navigation had active while the entry held the
  // window's position; -1 none.
  int32_t GetActiveFrameId() const { return active_frame_id_; }
  void SetActiveFrameId(int32_t id) { active_frame_id_ = id; }

  HistoryEntry* NextEntry() const { return static_cast<HistoryEntry*>(Next()); }
  HistoryEntry* PreviousEntry() const { return static_cast<HistoryEntry*>(Previous()); }

 private:
  UrlHandle url_;
  BaseDocument* document_;
  Own<BaseDocument> owned_;
  int32_t position_;
  int32_t saved_scroll_x_ = 0;
  int32_t saved_scroll_y_ = -1;
  int32_t saved_page_number_ = 1;
  UniString title_;
  UrlHandle referrer_;
  int32_t kind_word_ = 1;
  bool replaceable_ = false;
  bool script_written_ = false;
  int32_t active_frame_id_ = -1;
};
