// PageSelection: the interactive document's text selection and find in
// page: the selection and the search selection it continues from, the hits
// of a find-all with the current one, the table of elements the hits hold,
// and the navigation highlight that shares these fields. Where text lies,
// how a range is marked and how the search text is matched is the layout's
// (SelectionLayout); the rest of the interactive document answers through
// SelectionDocumentHost.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/containers/ptr_hash_table.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"

class MarkupNode;

// Answers of the find and select calls.
inline constexpr int32_t FIND_NOT_FOUND = 2;
inline constexpr int32_t FIND_FOUND = 3;

// Search hit kinds.
inline constexpr int32_t SEARCH_HIT_CURRENT = 1;
inline constexpr int32_t SEARCH_HIT_OTHER = 2;

// Start modes handed to a form control that finds in its own text.
inline constexpr int32_t OBJECT_FIND_CONTINUE = 0;
inline constexpr int32_t OBJECT_FIND_FROM_START = 1;
inline constexpr int32_t OBJECT_FIND_FROM_END = 2;

// A place in the page's text; no node means unset.
struct TextPoint {
  MarkupNode* node = nullptr;
  int32_t offset = 0;

  bool IsSet() const noexcept { return node != nullptr; }
  bool operator==(const TextPoint& other) const noexcept {
    return node == other.node && offset == other.offset;
  }
};

struct SelectionRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// A text field or text area (or plug-in) that searches and selects in its
// own text.
class FindTextObject {
 public:
  virtual ~FindTextObject();
  virtual MarkupNode* GetElement() = 0;
  // The text the control shows; a password field's is never searched.
  virtual bool GetOwnText(const uni_char** text, int32_t* length) = 0;
  virtual bool IsPassword() = 0;
  virtual bool FindText(const uni_char* text, int32_t length, bool forward, bool match_case,
                        bool whole_word, int32_t start_mode) = 0;
  virtual void SelectText(int32_t offset, int32_t length) = 0;
  virtual void ClearSelection() = 0;
};

struct FindRequest {
  const uni_char* text = nullptr;
  int32_t length = 0;
  bool forward = true;
  bool matchCase = false;
  bool wholeWord = false;
  bool fromStart = true;
  int32_t extra = 0;
  // Forwards: matching begins here (one further on a repeat); backwards:
  // the last match that ends before it. Unset: the whole page.
  TextPoint start;
  FindTextObject* startObject = nullptr;
  // Nothing beyond a text start: the whole page is searched again in the
  // same walk, as a new search would.
  bool wrap = false;
};

struct FindMatch {
  TextPoint start;
  TextPoint end;
  // The match lies in this object's own text instead.
  FindTextObject* object = nullptr;
  // The search went round: no match lay beyond the start.
  bool wrapped = false;
};

// Takes each match of a find-all walk in document order.
class SearchHitSink {
 public:
  virtual ~SearchHitSink();
  virtual Status AddSearchHit(const TextPoint& start, const TextPoint& end, bool current) = 0;
};

// The layout's share: the page's text between points, its marks and its
// matching.
class SelectionLayout {
 public:
  virtual ~SelectionLayout();
  // The page has a root element with a layout box.
  virtual bool HasLaidOutRoot() = 0;
  // The text point nearest the document point.
  virtual Status PointAt(int32_t x, int32_t y, TextPoint* out) = 0;
  // Whole content of the element (or of the root when null); false when empty.
  virtual Status ElementContents(MarkupNode* element, TextPoint* start, TextPoint* end) = 0;
  virtual bool IsBefore(const TextPoint& first, const TextPoint& second) = 0;
  // The characters between the points; with a buffer at most size - 1 and a
  // terminating 0 are written. Answers the count (written or, without a
  // buffer, all), -2 when memory ran out.
  virtual int32_t GetText(const TextPoint& start, const TextPoint& end, uni_char* buffer,
                          int32_t size) = 0;
  // False when the range shows nowhere.
  virtual bool GetRect(const TextPoint& start, const TextPoint& end, SelectionRect* out) = 0;
  // The holds-selection marks of the range's elements.
  virtual void MarkRange(const TextPoint& start, const TextPoint& end, bool on) = 0;
  virtual void UpdateMarks(const TextPoint& start, const TextPoint& end, int32_t kind) = 0;
  // STATUS_OK with match->start unset and no object when nothing matched.
  virtual Status Find(const FindRequest& request, FindMatch* match) = 0;
  virtual Status FindAll(const FindRequest& request, SearchHitSink* sink) = 0;
  virtual void MarkHits(const TextPoint* starts, const TextPoint* ends, int32_t count, bool on) = 0;
  // The form control or plug-in object of an element; null for others.
  virtual FindTextObject* ObjectOf(MarkupNode* element) = 0;
};

class SelectionDocumentHost {
 public:
  virtual ~SelectionDocumentHost();
  virtual MarkupNode* GetKeyboardFormElement() = 0;
  virtual void SetFocusedFormElement(MarkupNode* element) = 0;
  virtual MarkupNode* GetFocusedElement() = 0;
  // The document's highlight display; its answer is ClearSelection's.
  virtual int32_t UpdateHighlightDisplay() = 0;
  // Null: the whole view.
  virtual void Repaint(const SelectionRect* rect) = 0;
  virtual void ScrollRectIntoView(const SelectionRect& rect) = 0;
  virtual void GetScrollPosition(int32_t* x, int32_t* y) = 0;
  virtual void MoveNavigationHighlight(MarkupNode* element) = 0;
  // The interactive document's own clean-up of a removed element.
  virtual void CleanUpElement(MarkupNode* element) = 0;
};

// The options record of find-all and hit stepping.
struct SearchOptions {
  class PageSelection* document = nullptr;
  const uni_char* text = nullptr;
  int32_t length = 0;
  bool newSearch = true;
  bool matchCase = false;
  bool wholeWord = false;
  int32_t extra = 0;
  bool forward = true;
};

struct SearchHit : public ListItem {
  TextPoint start;
  TextPoint end;
  FindTextObject* object = nullptr;
  int32_t kind = SEARCH_HIT_OTHER;
  SelectionRect rect{0x7fffffff, 0, 0, 0};
  int32_t offset = 0;
  int32_t length = 0;

  bool HasRect() const noexcept { return rect.left != 0x7fffffff; }
  SearchHit* NextHit() const noexcept { return static_cast<SearchHit*>(Next()); }
  SearchHit* PreviousHit() const noexcept { return static_cast<SearchHit*>(Previous()); }
};

// A selection between two points, kept from where it was made.
struct PageRange {
  TextPoint anchor;
  TextPoint start;
  TextPoint end;
  FindTextObject* object = nullptr;
  int32_t state = 0;
};

// Search texts longer than this are cut: the partial-match table grows
// with the text.
inline constexpr int32_t FIND_TEXT_LIMIT = 4096;

class PageSelection : public SearchHitSink {
 public:
  PageSelection(SelectionLayout* layout, SelectionDocumentHost* host) noexcept
      : layout_(layout), host_(host) {}
  ~PageSelection() override;
  PageSelection(const PageSelection&) = delete;
  PageSelection& operator=(const PageSelection&) = delete;

  [[nodiscard]] Status StartSelectionAt(int32_t x, int32_t y) noexcept;
  void ExtendSelectionTo(int32_t x, int32_t y) noexcept;
  [[nodiscard]] Status SetSelection(const TextPoint& a, const TextPoint& b) noexcept;
  // 2 or 3, -2 when memory ran out.
  int32_t SelectAll(bool select, MarkupNode* element) noexcept;
  bool HasSelection() noexcept;
  bool GetSelectionPoints(TextPoint* start, TextPoint* end) noexcept;
  bool GetSelectedText(uni_char* buffer, int32_t size) noexcept;
  int32_t GetSelectedTextLength() noexcept;
  bool GetSelectionRect(int32_t* x, int32_t* y, int32_t* width, int32_t* height) noexcept;
  void UpdateSelectionDisplay(int32_t kind) noexcept;
  int32_t ClearSelection(bool update, bool also_search) noexcept;
  void ForgetElement(MarkupNode* element) noexcept;
  void ForgetElementAndObject(MarkupNode* element) noexcept;

  // 2, 3 or -2; the rectangle of the match on 3.
  int32_t FindText(const uni_char* text, int32_t length, bool forward, bool match_case,
                   bool whole_word, bool repeat, bool wrap, int32_t extra,
                   SelectionRect* out) noexcept;
  int32_t FindAll(SearchOptions* options, MarkupNode* start_element, int32_t start_offset) noexcept;
  int32_t FindNextHit(SearchOptions* options) noexcept;
  [[nodiscard]] Status AddSearchHit(const TextPoint& start, const TextPoint& end,
                                    bool current) noexcept override;
  void ClearSearchMarks() noexcept;

  [[nodiscard]] Status AddElementReference(MarkupNode* element, void* data) noexcept;
  void* FindElementReference(MarkupNode* element) noexcept;

  void SetHighlightElement(MarkupNode* element) noexcept;
  // Invalidates the highlighted element's rectangle.
  void UpdateHighlight() noexcept;

  const PageRange* Selection() const noexcept { return selection.get(); }
  const PageRange* SearchSelection() const noexcept { return searchSelection.get(); }
  SearchHit* FirstHit() const noexcept { return static_cast<SearchHit*>(hitList.First()); }
  SearchHit* CurrentHit() const noexcept { return currentHit; }

  Own<PageRange> selection;
  Own<PageRange> searchSelection;
  ListHead hitList;
  SearchHit* currentHit = nullptr;
  UniString searchText;
  PtrHashTable elementReferences;
  MarkupNode* highlightElement = nullptr;
  bool highlightSet = false;
  MarkupNode* highlightArea = nullptr;
  bool highlightIsArea = false;
  // The element (or object) a find in a form control's own text remembers.
  MarkupNode* findElement = nullptr;
  FindTextObject* findObject = nullptr;

 private:
  bool IsEmpty(const PageRange* range) noexcept;
  void ClearRange(Own<PageRange>* range) noexcept;
  [[nodiscard]] Status CopyRange(const PageRange* from, Own<PageRange>* to) noexcept;
  void SelectBetween(PageRange* range, const TextPoint& a, const TextPoint& b) noexcept;
  void ForgetInRange(PageRange* range, MarkupNode* element) noexcept;
  int32_t FindOnce(const uni_char* text, int32_t length, bool forward, bool match_case,
                   bool whole_word, bool repeat, bool wrap, int32_t extra,
                   SelectionRect* out) noexcept;
  void SelectHit(SearchHit* hit) noexcept;
  // Every hit marked (or cleared) by one call of the layout.
  [[nodiscard]] Status MarkAllHits(bool on) noexcept;
  // The element a hit is entered under in the reference table.
  static MarkupNode* HolderOf(const SearchHit* hit) noexcept;

  SelectionLayout* layout_;
  SelectionDocumentHost* host_;
};
