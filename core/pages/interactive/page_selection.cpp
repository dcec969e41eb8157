/*
 * Holds the selected range, the range a find continues from, and the list of find-all hits, and
 * keeps the layout's marks in step with them. The layout resolves points, searches and marks; the
 * host repaints, scrolls and moves focus. Marks are taken off while the old end points are still
 * known, then the range or hit is changed or dropped. A find leaves its match in both ranges, so
 * that the next one can go on from it. Elements must be forgotten while still linked to their
 * parents, since ranges and hits keep plain node pointers.
 */
#include "core/pages/interactive/page_selection.h"

#include "core/doctree/nodes/markup_node.h"

FindTextObject::~FindTextObject() = default;
SearchHitSink::~SearchHitSink() = default;
SelectionLayout::~SelectionLayout() = default;
SelectionDocumentHost::~SelectionDocumentHost() = default;

PageSelection::~PageSelection() {
  // The elements outlive the document's table; their reference marks go
  // with it.
  currentHit = nullptr;
  elementReferences.DeleteBackend();
  hitList.DeleteAll();
}

// A range inside a text control has equal ends on the control's element, so its object alone makes
// it count as non-empty. A range with an unset end is empty even with an object.
bool PageSelection::IsEmpty(const PageRange* range) noexcept {
  if (!range || !range->start.IsSet() || !range->end.IsSet()) return true;
  if (range->object) return false;
  return range->start == range->end;
}

// The marks must go before the range does, since its end points are what tells the layout where
// they are. A null range is left alone.
void PageSelection::ClearRange(Own<PageRange>* range) noexcept {
  if (!*range) return;
  if (!IsEmpty(range->get())) layout_->MarkRange((*range)->start, (*range)->end, false);
  range->reset();
}

// Copies into the existing range when there is one, so memory can run out only on the first copy.
Status PageSelection::CopyRange(const PageRange* from, Own<PageRange>* to) noexcept {
  if (!*to) {
    *to = MakeOwn<PageRange>();
    if (!*to) return STATUS_NO_MEMORY;
  }
  **to = *from;
  return STATUS_OK;
}

// The old marks come off before the end points are overwritten, or they could no longer be
// located. The ends are then put in document order: a drag from offset 8 back to offset 3 of the
// same text gives start 3 and end 8.
void PageSelection::SelectBetween(PageRange* range, const TextPoint& a,
                                  const TextPoint& b) noexcept {
  if (!IsEmpty(range)) layout_->MarkRange(range->start, range->end, false);
  const bool reversed = a.IsSet() && b.IsSet() && layout_->IsBefore(b, a);
  range->start = reversed ? b : a;
  range->end = reversed ? a : b;
  if (!IsEmpty(range)) layout_->MarkRange(range->start, range->end, true);
}

// Leaves a collapsed range at the point, which counts as empty until it is extended. The old
// selection is cleared first, so it is gone even when no point is found.
Status PageSelection::StartSelectionAt(int32_t x, int32_t y) noexcept {
  ClearSelection(false, true);
  TextPoint point;
  RETURN_IF_ERROR(layout_->PointAt(x, y, &point));
  Own<PageRange> range = MakeOwn<PageRange>();
  if (!range) return STATUS_NO_MEMORY;
  range->anchor = point;
  range->start = point;
  range->end = point;
  selection = std::move(range);
  return STATUS_OK;
}

void PageSelection::ExtendSelectionTo(int32_t x, int32_t y) noexcept {
  if (!selection) return;
  TextPoint point;
  if (layout_->PointAt(x, y, &point).IsError()) return;
  // The anchor stays where the drag began while start and end are reordered around it, so a drag
  // can cross its own beginning and come back.
  SelectBetween(selection.get(), selection->anchor, point);
  // Once a drag covers something, the form element holding the keyboard loses the focus; a mere
  // click, with an empty range, leaves it.
  if (host_->GetKeyboardFormElement() && !IsEmpty(selection.get())) {
    host_->SetFocusedFormElement(nullptr);
  }
}

// Replaces the selection but keeps the search selection, which a find in progress still needs. The
// anchor becomes the earlier end, whichever order the points came in.
Status PageSelection::SetSelection(const TextPoint& a, const TextPoint& b) noexcept {
  ClearSelection(false, false);
  Own<PageRange> range = MakeOwn<PageRange>();
  if (!range) return STATUS_NO_MEMORY;
  SelectBetween(range.get(), a, b);
  range->anchor = range->start;
  selection = std::move(range);
  return STATUS_OK;
}

int32_t PageSelection::SelectAll(bool select, MarkupNode* element) noexcept {
  // This has to be read before the clearing below, because deselecting answers whether there was
  // anything to clear.
  const bool had_something = HasSelection() || !hitList.IsEmpty();
  ClearSelection(element == nullptr, true);
  if (!select) return had_something ? FIND_FOUND : FIND_NOT_FOUND;
  if (!layout_->HasLaidOutRoot()) return FIND_FOUND;
  TextPoint start;
  TextPoint end;
  const Status status = layout_->ElementContents(element, &start, &end);
  // Errors travel in the same integer as the find results, as the raw status value.
  if (status.IsError()) return status.Value();
  const Status set = SetSelection(start, end);
  return set.IsError() ? set.Value() : FIND_FOUND;
}

bool PageSelection::HasSelection() noexcept { return selection && !IsEmpty(selection.get()); }

bool PageSelection::GetSelectionPoints(TextPoint* start, TextPoint* end) noexcept {
  if (!HasSelection()) return false;
  *start = selection->start;
  *end = selection->end;
  return true;
}

bool PageSelection::GetSelectedText(uni_char* buffer, int32_t size) noexcept {
  if (!HasSelection() || !buffer || size <= 0) return false;
  return layout_->GetText(selection->start, selection->end, buffer, size) >= 0;
}

int32_t PageSelection::GetSelectedTextLength() noexcept {
  if (!HasSelection()) return 0;
  // A null buffer of size 0 asks the layout only for the count; a negative answer, a failure, is
  // reported as 0.
  const int32_t count = layout_->GetText(selection->start, selection->end, nullptr, 0);
  return count < 0 ? 0 : count;
}

bool PageSelection::GetSelectionRect(int32_t* x, int32_t* y, int32_t* width,
                                     int32_t* height) noexcept {
  if (!HasSelection()) return false;
  SelectionRect rect;
  if (!layout_->GetRect(selection->start, selection->end, &rect)) return false;
  int32_t scroll_x = 0;
  int32_t scroll_y = 0;
  // The layout answers in document coordinates, and taking off the scroll makes them relative to
  // the view: a left edge of 500 with a scroll of 120 gives 380.
  host_->GetScrollPosition(&scroll_x, &scroll_y);
  *x = rect.left - scroll_x;
  *y = rect.top - scroll_y;
  *width = rect.right - rect.left;
  *height = rect.bottom - rect.top;
  return true;
}

void PageSelection::UpdateSelectionDisplay(int32_t kind) noexcept {
  // Kinds 1, 2 and 3 act on a selection in state 0, 1 and 2.
  if (!selection || selection->state != kind - 1 || IsEmpty(selection.get())) return;
  layout_->UpdateMarks(selection->start, selection->end, kind);
}

// Clears the selection and the find-all hits in every case, but the search selection only on
// request, so that a later find can still go on from it.
int32_t PageSelection::ClearSelection(bool update, bool also_search) noexcept {
  ClearRange(&selection);
  if (also_search) ClearRange(&searchSelection);
  ClearSearchMarks();
  // The highlight is repainted before its flags are reset, since those flags decide which element
  // the repaint is for.
  UpdateHighlight();
  highlightIsArea = false;
  highlightSet = false;
  return update ? host_->UpdateHighlightDisplay() : 0;
}

void PageSelection::ForgetInRange(PageRange* range, MarkupNode* element) noexcept {
  if (!range) return;
  // A point inside the removed subtree would dangle: the range collapses.
  auto inside = [element](const TextPoint& point) {
    for (const MarkupNode* node = point.node; node; node = node->ParentNode()) {
      if (node == element) return true;
    }
    return false;
  };
  // One dangling point unsets all three, so the range reads as empty and is neither marked nor
  // asked for text afterwards. The walk up the parents also catches points deep inside the
  // element.
  if (inside(range->start) || inside(range->end) || inside(range->anchor)) {
    range->start = TextPoint{};
    range->end = TextPoint{};
    range->anchor = TextPoint{};
  }
  if (range->object && range->object->GetElement() == element) range->object = nullptr;
}

void PageSelection::ForgetElement(MarkupNode* element) noexcept {
  if (!element) return;
  ForgetInRange(selection.get(), element);
  ForgetInRange(searchSelection.get(), element);
  void* data = nullptr;
  elementReferences.Remove(element, &data).Ignore();
  for (SearchHit* hit = FirstHit(); hit;) {
    // The next hit is taken first, because this one may be deleted below.
    SearchHit* next = hit->NextHit();
    auto holds = [element](const TextPoint& point) {
      for (const MarkupNode* node = point.node; node; node = node->ParentNode()) {
        if (node == element) return true;
      }
      return false;
    };
    if (holds(hit->start) || holds(hit->end) ||
        (hit->object && hit->object->GetElement() == element)) {
      // With no current hit, the next step begins at the first hit, or at the last when going
      // backwards.
      if (currentHit == hit) currentHit = nullptr;
      MarkupNode* holder = HolderOf(hit);
      // Several hits can share a holder, and the table keeps only the first. The entry goes only
      // if it points to this hit; otherwise it belongs to another one.
      if (FindElementReference(holder) == hit) elementReferences.Remove(holder, nullptr).Ignore();
      hit->Unlink();
      delete hit;  // hits are owned by the list
    }
    hit = next;
  }
  if (findElement == element) findElement = nullptr;
  if (findObject && findObject->GetElement() == element) findObject = nullptr;
  if (highlightElement == element) {
    highlightElement = nullptr;
    highlightSet = false;
  }
  if (highlightArea == element) {
    highlightArea = nullptr;
    highlightIsArea = false;
  }
}

void PageSelection::ForgetElementAndObject(MarkupNode* element) noexcept {
  ForgetElement(element);
  host_->CleanUpElement(element);
}

// Null or empty text returns before anything is touched, so the selection survives. Longer text is
// cut to the limit, and only that part is searched for.
int32_t PageSelection::FindText(const uni_char* text, int32_t length, bool forward, bool match_case,
                                bool whole_word, bool repeat, bool wrap, int32_t extra,
                                SelectionRect* out) noexcept {
  if (!text || length <= 0) return FIND_NOT_FOUND;
  if (length > FIND_TEXT_LIMIT) length = FIND_TEXT_LIMIT;
  return FindOnce(text, length, forward, match_case, whole_word, repeat, wrap, extra, out);
}

// Carries the old position over, lets the layout look for the next match, and passes into a text
// control when the layout answers with one. A match ends up as the selection and as the search
// selection.
int32_t PageSelection::FindOnce(const uni_char* text, int32_t length, bool forward, bool match_case,
                                bool whole_word, bool repeat, bool wrap, int32_t extra,
                                SelectionRect* out) noexcept {
  if (!layout_->HasLaidOutRoot()) return FIND_NOT_FOUND;
  FindRequest request;
  request.text = text;
  request.length = length;
  request.forward = forward;
  request.matchCase = match_case;
  request.wholeWord = whole_word;
  request.fromStart = !repeat;
  request.extra = extra;

  // A live selection, such as a drag's, overrides the last search position. Without one, the
  // search selection stays and is copied back below, so the find goes on from the previous match.
  if (HasSelection() && CopyRange(selection.get(), &searchSelection).IsError()) {
    return STATUS_NO_MEMORY.Value();
  }
  // The old marks go; the extent is kept in a fresh copy.
  ClearRange(&selection);
  ClearSearchMarks();
  if (searchSelection && CopyRange(searchSelection.get(), &selection).IsError()) {
    return STATUS_NO_MEMORY.Value();
  }
  const bool had_selection = selection && !IsEmpty(selection.get());
  FindTextObject* previous_object = selection ? selection->object : nullptr;
  // A position in page text is given as a point; one inside a control is given through the start
  // object, as its range holds only the control's element.
  if (had_selection && !selection->object) request.start = selection->start;
  // The control of the last range comes first, then the object set for finding, then the control
  // remembered from an earlier find.
  request.startObject = previous_object ? previous_object
                        : findObject    ? findObject
                        : findElement   ? layout_->ObjectOf(findElement)
                                        : nullptr;

  FindMatch match;
  bool found = false;
  bool wrapped = false;
  request.wrap = wrap && had_selection;
  // A control that has no further match hands the search on to the page
  // after it (before it, backwards): at most once per control.
  for (int32_t pass = 0; pass < 3; ++pass) {
    const Status walked = layout_->Find(request, &match);
    if (walked.IsError()) return walked.Value();
    // Handled once: only the first pass may ask for a wrap, since the request's flag is turned off
    // right after it.
    if (match.wrapped && !wrapped) {
      // The search starts over as a new one would.
      wrapped = true;
      ClearSelection(false, true);
      findElement = nullptr;
      previous_object = nullptr;
    }
    request.wrap = false;
    // Without an object the match, if there is one, lies in page text and is dealt with after the
    // loop.
    if (!match.object) break;
    if (previous_object && previous_object != match.object) previous_object->ClearSelection();
    ClearRange(&selection);
    Own<PageRange> range = MakeOwn<PageRange>();
    if (!range) return STATUS_NO_MEMORY.Value();
    range->object = match.object;
    // Both ends sit at offset 0 of the control's element; the match itself is kept by the control,
    // and the object keeps the range from counting as empty.
    range->start = TextPoint{match.object->GetElement(), 0};
    range->end = range->start;
    selection = std::move(range);
    if (!findObject) findElement = match.object->GetElement();
    // Only the control the search started from goes on from its old match. One newly entered is
    // searched from its near end: the start going forward, the end going backwards.
    const int32_t mode = match.object == request.startObject ? OBJECT_FIND_CONTINUE
                         : forward                           ? OBJECT_FIND_FROM_START
                                                             : OBJECT_FIND_FROM_END;
    found = match.object->FindText(text, length, forward, match_case, whole_word, mode);
    if (found) {
      if (out && !layout_->GetRect(selection->start, selection->end, out)) *out = SelectionRect{};
      break;
    }
    match.object->ClearSelection();
    previous_object = nullptr;
    request.startObject = nullptr;
    // The search resumes just outside the control: offset 1 lies behind its element for a forward
    // search, offset 0 before it for a backward one. Without this the walk would answer with the
    // same control again.
    request.start = TextPoint{match.object->GetElement(), forward ? 1 : 0};
    request.fromStart = true;
    // The match is emptied so that, if this was the last pass, the code below does not take the
    // exhausted control for a result.
    match = FindMatch{};
  }

  // A match in a control has already set the selection and the rectangle inside the loop.
  if (found) {
  } else if (match.start.IsSet() && match.end.IsSet()) {
    ClearRange(&selection);
    if (SetSelection(match.start, match.end).IsError()) return STATUS_NO_MEMORY.Value();
    if (out && !layout_->GetRect(selection->start, selection->end, out)) *out = SelectionRect{};
    // The search has left the control: the next one must not continue
    // inside it from its old match.
    findElement = nullptr;
    found = true;
  } else if (wrap && had_selection && !wrapped) {
    ClearSelection(false, true);
    findElement = nullptr;
    // The second try passes wrap as false, so it cannot recurse again. Both ranges are cleared by
    // then, so it starts without an old position.
    return FindOnce(text, length, forward, match_case, whole_word, repeat, false, extra, out);
  }

  // The result is saved as the next find's starting point. After a miss with nothing selected, an
  // unset range is made instead, so the search selection exists on either return.
  if (selection) {
    if (CopyRange(selection.get(), &searchSelection).IsError()) return STATUS_NO_MEMORY.Value();
  } else if (!searchSelection) {
    searchSelection = MakeOwn<PageRange>();
    if (!searchSelection) return STATUS_NO_MEMORY.Value();
  }
  return found ? FIND_FOUND : FIND_NOT_FOUND;
}

// Each hit is appended in the order it is reported, which is the order stepping follows. For a hit
// in a control the offset and length are kept as well: offsets 4 to 9 give offset 4 and length 5,
// which is what the control is later told to select.
Status PageSelection::AddSearchHit(const TextPoint& start, const TextPoint& end,
                                   bool current) noexcept {
  Own<SearchHit> hit = MakeOwn<SearchHit>();
  if (!hit) return STATUS_NO_MEMORY;
  hit->start = start;
  hit->end = end;
  hit->object = layout_->ObjectOf(start.node);
  if (hit->object) {
    hit->offset = start.offset;
    hit->length = end.offset - start.offset;
  }
  hit->kind = current ? SEARCH_HIT_CURRENT : SEARCH_HIT_OTHER;
  // The list owns the hit from here on; the current hit is only a pointer into that list.
  SearchHit* raw = hit.release();
  raw->AppendTo(&hitList);
  if (current) currentHit = raw;
  return STATUS_OK;
}

void PageSelection::ClearSearchMarks() noexcept {
  // Emptying keeps the storage, so it cannot fail.
  searchText.Set(nullptr).Ignore();
  currentHit = nullptr;
  const bool had_hits = !hitList.IsEmpty();
  // The marks come off while the hits still exist, as their end points tell the layout where to
  // look.
  if (had_hits && MarkAllHits(false).IsError()) {
    // Without room for one walk over them all, one at a time.
    for (SearchHit* hit = FirstHit(); hit; hit = hit->NextHit()) {
      layout_->MarkHits(&hit->start, &hit->end, 1, false);
    }
  }
  // The referenced mark stays: other owners share it, and removal asks
  // every owner, so a stale mark costs one look-up.
  elementReferences.DeleteBackend();
  hitList.DeleteAll();
  if (had_hits) host_->Repaint(nullptr);
}

// Collects all hits before marking any. Each failure after the walk empties everything again,
// because the stepping code takes a non-empty list for a finished search and would go through a
// half-built one.
int32_t PageSelection::FindAll(SearchOptions* options, MarkupNode* start_element,
                               int32_t start_offset) noexcept {
  ClearSearchMarks();
  if (!options || !options->text || options->length <= 0) return FIND_NOT_FOUND;
  if (!layout_->HasLaidOutRoot()) return FIND_NOT_FOUND;
  const int32_t length = options->length > FIND_TEXT_LIMIT ? FIND_TEXT_LIMIT : options->length;
  FindRequest request;
  request.text = options->text;
  request.length = length;
  request.matchCase = options->matchCase;
  request.wholeWord = options->wholeWord;
  request.extra = options->extra;
  request.start = TextPoint{start_element, start_offset};
  // This object is the sink that receives the hits, so the hit list fills up during the call.
  const Status walked = layout_->FindAll(request, this);
  if (walked.IsError()) {
    ClearSearchMarks();
    return walked.Value();
  }
  if (hitList.IsEmpty()) return FIND_NOT_FOUND;
  if (searchText.Set(options->text, length).IsError()) {
    ClearSearchMarks();
    return STATUS_NO_MEMORY.Value();
  }
  for (SearchHit* hit = FirstHit(); hit; hit = hit->NextHit()) {
    if (AddElementReference(HolderOf(hit), hit).IsError()) {
      ClearSearchMarks();
      return STATUS_NO_MEMORY.Value();
    }
  }
  // One marking walk over the page for every hit; a hit's rectangle is
  // found when it is stepped to.
  if (MarkAllHits(true).IsError()) {
    ClearSearchMarks();
    return STATUS_NO_MEMORY.Value();
  }
  host_->Repaint(nullptr);
  return FIND_FOUND;
}

// Makes the hit the page's selection, then repaints and scrolls to it. If no range can be
// allocated, the selection stays null but the hit is still shown.
void PageSelection::SelectHit(SearchHit* hit) noexcept {
  hit->kind = SEARCH_HIT_CURRENT;
  ClearRange(&selection);
  Own<PageRange> range = MakeOwn<PageRange>();
  if (range) {
    range->start = hit->start;
    range->end = hit->end;
    range->anchor = hit->start;
    range->object = hit->object;
    if (!IsEmpty(range.get())) layout_->MarkRange(range->start, range->end, true);
    selection = std::move(range);
  }
  // The rectangle is fetched on the first visit and kept on the hit, so stepping back to it needs
  // no new look-up.
  if (!hit->HasRect() && !layout_->GetRect(hit->start, hit->end, &hit->rect))
    hit->rect.left = 0x7fffffff;
  host_->MoveNavigationHighlight(hit->start.node);
  if (hit->HasRect()) {
    // The copy is one unit larger to the right and below, so a right edge of 19 becomes 20; the
    // hit's own rectangle stays as it was.
    SelectionRect wider = hit->rect;
    wider.right += 1;
    wider.bottom += 1;
    host_->Repaint(&wider);
    host_->ScrollRectIntoView(wider);
  }
  // A control shows its own selection, so it is given the stored offset and length.
  if (hit->object) hit->object->SelectText(hit->offset, hit->length);
}

// Makes the hit list when there is none or a new search is asked for, then moves one hit in the
// wanted direction. The options record which document holds the current hit, and a search that
// stands in another document is refused here.
int32_t PageSelection::FindNextHit(SearchOptions* options) noexcept {
  if (!options) return FIND_NOT_FOUND;
  bool just_made = false;
  if (hitList.IsEmpty() || options->newSearch) {
    // The starting position is read before the selection is cleared below. The focused element
    // wins over the selection's start.
    MarkupNode* start_element = host_->GetFocusedElement();
    int32_t start_offset = 0;
    if (!start_element && selection) {
      start_element = selection->start.node;
      start_offset = selection->start.offset;
    }
    ClearSelection(false, false);
    const int32_t found = FindAll(options, start_element, start_offset);
    if (found != FIND_FOUND) return found;
    options->newSearch = false;
    just_made = true;
  }
  if (options->document && options->document != this) return FIND_NOT_FOUND;

  // After a fresh search, a current hit chosen during the walk is shown as it is; stepping on at
  // once would skip it.
  if (currentHit && !just_made) {
    SearchHit* old = currentHit;
    old->kind = SEARCH_HIT_OTHER;
    currentHit = options->forward ? old->NextHit() : old->PreviousHit();
    if (old->HasRect()) host_->Repaint(&old->rect);
  } else if (!currentHit) {
    currentHit = options->forward ? FirstHit() : static_cast<SearchHit*>(hitList.Last());
    if (!currentHit) {
      options->document = nullptr;
      return FIND_NOT_FOUND;
    }
  }
  // With three hits and the third current, a forward step finds nothing and returns here; the call
  // after that shows the first.
  if (!currentHit) {
    // Past either end: no current hit, the next step starts over.
    options->document = nullptr;
    return FIND_NOT_FOUND;
  }
  SelectHit(currentHit);
  options->document = this;
  return FIND_FOUND;
}

// Passes all the hits to the layout as two parallel arrays, where the same index gives one hit's
// start and end. Allocation comes first, so running out of memory leaves the marks unchanged.
Status PageSelection::MarkAllHits(bool on) noexcept {
  const int32_t count = hitList.Count();
  if (count <= 0) return STATUS_OK;
  Own<TextPoint[]> starts = MakeOwnArray<TextPoint>(static_cast<size_t>(count));
  Own<TextPoint[]> ends = MakeOwnArray<TextPoint>(static_cast<size_t>(count));
  if (!starts || !ends) return STATUS_NO_MEMORY;
  int32_t at = 0;
  for (SearchHit* hit = FirstHit(); hit && at < count; hit = hit->NextHit(), ++at) {
    starts[at] = hit->start;
    ends[at] = hit->end;
  }
  layout_->MarkHits(starts.get(), ends.get(), at, on);
  return STATUS_OK;
}

// Hits in text are filed under the parent element, other hits under their own node. Adding,
// finding and removing a reference must all use this same key.
MarkupNode* PageSelection::HolderOf(const SearchHit* hit) noexcept {
  MarkupNode* node = hit->start.node;
  return node && node->IsText() ? node->ParentNode() : node;
}

Status PageSelection::AddElementReference(MarkupNode* element, void* data) noexcept {
  if (!element) return STATUS_OK;
  // The first hit of an element stands for it.
  if (elementReferences.Contains(element)) return STATUS_OK;
  RETURN_IF_ERROR(elementReferences.Add(element, data));
  // The element is flagged only after its entry is in the table, so a failed addition leaves it
  // unflagged.
  element->SetHasDocumentReferences(true);
  return STATUS_OK;
}

// Null means that no hit is filed under the element.
void* PageSelection::FindElementReference(MarkupNode* element) noexcept {
  void* data = nullptr;
  if (elementReferences.GetData(element, &data).IsError()) return nullptr;
  return data;
}

void PageSelection::SetHighlightElement(MarkupNode* element) noexcept {
  highlightSet = true;
  highlightElement = element;
  UpdateHighlight();
}

void PageSelection::UpdateHighlight() noexcept {
  // An area takes precedence over a highlighted element. With neither there is nothing to repaint.
  MarkupNode* element = highlightIsArea && highlightArea ? highlightArea
                        : highlightSet                   ? highlightElement
                                                         : nullptr;
  if (!element) return;
  TextPoint start{element, 0};
  SelectionRect rect;
  // Equal points at the element's start ask for the rectangle of the element itself, not of a
  // stretch of text; if there is none, nothing is repainted.
  if (layout_->GetRect(start, start, &rect)) host_->Repaint(&rect);
}
