/*
 * Flattens the laid-out tree into one array of characters, each with the node and offset it came
 * from, and answers text and search requests on that array. Flatten fills text_ and length_,
 * IndexOf turns a point into an array index, and StartOf and EndOf turn an index back into a
 * point. GetText, Find and FindAll make the array anew from the root before they read it, so an
 * index is good only until the next Flatten. Marks and rectangles do without the array and walk
 * the tree, element by element.
 */
#include "core/pages/interactive/tree_selection_layout.h"

#include "core/base/unicode/uni_case.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/xml/xml_ns_registry.h"

TextGeometry::~TextGeometry() = default;

namespace {

bool IsSpace(uni_char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Every character above 0x7f counts as part of a word. Breaks and the zero that stands for a
// control do not, so both end a word in a whole-word search.
bool IsWordChar(uni_char c) {
  return c > 0x7f || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsHtml(const MarkupNode* node, int32_t type) {
  return node->IsElement() && node->GetNamespaceType() == XML_NS_TYPE_HTML && node->Type() == type;
}

// The box that starts a line for the text inside it: a block, a row or a
// cell; null for text straight under the walked element.
const MarkupNode* LineOwner(const MarkupNode* node, const MarkupNode* within) {
  for (node = node->ParentNode(); node && node != within; node = node->ParentNode()) {
    const LayoutNode* box = node->GetLayoutBox();
    if (box && (box->IsBlockContainer() || box->IsTableCell() || box->IsTableRow())) return node;
  }
  // Text with no such box between it and the walked element belongs to the walked element itself.
  return within;
}

const MarkupNode* RowOf(const MarkupNode* node) {
  for (; node; node = node->ParentNode()) {
    const LayoutNode* box = node->GetLayoutBox();
    if (box && box->IsTableRow()) return node;
  }
  return nullptr;
}

const MarkupNode* CellOf(const MarkupNode* node) {
  for (; node; node = node->ParentNode()) {
    const LayoutNode* box = node->GetLayoutBox();
    if (box && box->IsTableCell()) return node;
  }
  return nullptr;
}

}  // namespace

// Replaces the text for all methods of the object. length_ is set only after the second pass, so
// an empty tree or a failed allocation leaves an empty text behind.
Status TreeSelectionLayout::Flatten(MarkupNode* within) noexcept {
  text_.reset();
  length_ = 0;
  if (!within) return STATUS_OK;
  const TreeNode* stop = within->NextAfterSubtree();
  // Two passes over one walk: the first counts, the second writes.
  for (int pass = 0; pass < 2; ++pass) {
    // The state starts afresh in each pass. Both passes have to take the same decisions, because
    // the array is exactly as long as the first one counted.
    int32_t count = 0;
    bool pending_space = false;
    // The collapsed space stands at the first white space of its run.
    MarkupNode* space_node = nullptr;
    int32_t space_offset = 0;
    bool at_line_start = true;
    const MarkupNode* line = nullptr;
    const MarkupNode* cell = nullptr;
    auto emit = [&](uni_char c, MarkupNode* node, int32_t offset) {
      if (pass == 1) text_[count] = FlatChar{c, node, offset};
      ++count;
    };
    // Ends a line or a cell. A space still pending is dropped, the text never starts with a break,
    // and a line that is already ended gets no second one. A TAB is written even at a line start,
    // so an empty line before it does not swallow it.
    auto break_line = [&](uni_char c) {
      pending_space = false;
      if (count == 0) return;
      if (c == '\t') {
        emit('\t', nullptr, 0);
      } else if (!at_line_start) {
        emit('\r', nullptr, 0);
        emit('\n', nullptr, 0);
      }
      at_line_start = true;
    };
    for (TreeNode* walk = within; walk && walk != stop;) {
      auto* node = static_cast<MarkupNode*>(walk);
      if (node->IsElement() && !node->GetLayoutBox()) {
        walk = walk->NextAfterSubtree();
        continue;
      }
      if (FindTextObject* object = node->IsElement() ? geometry_->ObjectOf(node) : nullptr) {
        // A control takes one place with offset -1 and its subtree is not read. A password field
        // takes no place at all, so a search cannot stop there.
        if (!object->IsPassword()) emit(0, node, -1);
        walk = walk->NextAfterSubtree();
        continue;
      }
      if (IsHtml(node, HTML_ELEMENT_BR)) {
        // A br on an empty line adds a line of its own: "a", br, br, "b" reads as a, break, break,
        // b. After a single br a new block adds nothing, since the line has already ended.
        if (at_line_start && count > 0) {
          emit('\r', nullptr, 0);
          emit('\n', nullptr, 0);
        } else {
          break_line('\n');
        }
        at_line_start = true;
      } else if (node->IsText()) {
        const uni_char* data = node->GetTextData();
        const int32_t size = data ? node->GetOwnTextLength() : 0;
        if (size > 0) {
          const MarkupNode* owner = LineOwner(node, within);
          // Text in inline elements shares its owner and so joins up without a break. With a new
          // owner, cells "a" and "b" of one row are parted by a TAB, while a cell of another row
          // starts a new line.
          if (owner != line) {
            const MarkupNode* new_cell = CellOf(node);
            const bool next_cell =
                new_cell && cell && new_cell != cell && RowOf(new_cell) == RowOf(cell);
            break_line(next_cell ? '\t' : '\n');
            line = owner;
            cell = new_cell;
          }
          for (int32_t i = 0; i < size; ++i) {
            if (IsSpace(data[i])) {
              if (!pending_space) {
                space_node = node;
                space_offset = i;
              }
              pending_space = true;
              continue;
            }
            // The space is written only once a visible character follows, which drops white space
            // at both ends of a line. For "a  b" the array holds offsets 0, 1 and 3.
            if (pending_space && !at_line_start) emit(' ', space_node, space_offset);
            pending_space = false;
            at_line_start = false;
            emit(data[i], node, i);
          }
        }
      }
      walk = walk->Next();
    }
    if (pass == 0) {
      if (count == 0) return STATUS_OK;
      text_ = MakeOwnArray<FlatChar>(static_cast<size_t>(count));
      if (!text_) return STATUS_NO_MEMORY;
    } else {
      length_ = count;
    }
  }
  return STATUS_OK;
}

// Finds the first character of the point's node at or after its offset. In "a  b" offset 2 was
// folded away and gives the index of "b". An offset past the node's last character gives the index
// after it, and a node without any place in the text gives -1.
int32_t TreeSelectionLayout::IndexOf(const TextPoint& point) const noexcept {
  if (!point.IsSet()) return -1;
  int32_t after_node = -1;
  for (int32_t i = 0; i < length_; ++i) {
    if (text_[i].node != point.node) continue;
    // A control's place: offset 0 stands before it, later ones after.
    if (IsObjectAt(i)) return point.offset <= 0 ? i : i + 1;
    if (text_[i].offset >= point.offset) return i;
    after_node = i + 1;
  }
  return after_node;
}

// Breaks and controls hold no text point, so the next real character is taken. When none follows,
// the point after the last character serves, and it is unset if the text has none.
TextPoint TreeSelectionLayout::StartOf(int32_t index) const noexcept {
  for (int32_t i = index; i < length_; ++i) {
    if (text_[i].node && !IsObjectAt(i)) return TextPoint{text_[i].node, text_[i].offset};
  }
  return EndOf(length_);
}

// The point just behind the last real character before index, hence offset + 1.
TextPoint TreeSelectionLayout::EndOf(int32_t index) const noexcept {
  for (int32_t i = index - 1; i >= 0; --i) {
    if (text_[i].node && !IsObjectAt(i)) return TextPoint{text_[i].node, text_[i].offset + 1};
  }
  return TextPoint{};
}

bool TreeSelectionLayout::HasLaidOutRoot() { return root_ && root_->GetLayoutBox(); }

Status TreeSelectionLayout::PointAt(int32_t x, int32_t y, TextPoint* out) {
  *out = TextPoint{};
  // The point was cleared first, so it stays unset unless the geometry writes one; the status is
  // OK either way.
  geometry_->TextPointAt(x, y, out);
  return STATUS_OK;
}

Status TreeSelectionLayout::ElementContents(MarkupNode* element, TextPoint* start, TextPoint* end) {
  // This leaves only the element's text in the array, which is why the methods that need the whole
  // page flatten the root again.
  RETURN_IF_ERROR(Flatten(element ? element : root_));
  *start = StartOf(0);
  *end = EndOf(length_);
  return STATUS_OK;
}

bool TreeSelectionLayout::IsBefore(const TextPoint& first, const TextPoint& second) {
  // The page's text runs in tree order, so the tree answers without
  // making the text again.
  if (!first.IsSet() || !second.IsSet()) return false;
  if (first.node == second.node) return first.offset < second.offset;
  return first.node->Precedes(second.node);
}

// A null buffer only counts, and size is then ignored. Otherwise at most size - 1 characters are
// copied and a zero is added: size 4 holds three. The result leaves out the zero, and it is the
// status value when memory runs out, with the buffer untouched.
int32_t TreeSelectionLayout::GetText(const TextPoint& start, const TextPoint& end, uni_char* buffer,
                                     int32_t size) {
  if (buffer && size <= 0) return 0;
  if (Flatten(root_).IsError()) return STATUS_NO_MEMORY.Value();
  const int32_t from = IndexOf(start);
  const int32_t to = IndexOf(end);
  // Covers a start or end without a place in the text as well as a reversed range.
  if (from < 0 || to < from) {
    if (buffer) buffer[0] = 0;
    return 0;
  }
  int32_t count = 0;
  for (int32_t i = from; i < to; ++i) {
    // A control's place holds a zero character, which would end the copied string early.
    if (IsObjectAt(i)) continue;
    if (buffer && count >= size - 1) break;
    if (buffer) buffer[count] = text_[i].c;
    ++count;
  }
  if (buffer) buffer[count] = 0;
  return count;
}

// Offsets play no part: an element counts as soon as one of its text nodes is met. It is visited
// once for each such text node, so visitors must bear repeats. A visitor that returns false ends
// the walk.
void TreeSelectionLayout::ForEachTextElement(const TextPoint& start, const TextPoint& end,
                                             bool (*visit)(MarkupNode*, void*),
                                             void* data) noexcept {
  if (!start.IsSet() || !end.IsSet()) return;
  const TreeNode* last = end.node;
  // The walk from the start node on meets the end node, or the page ends.
  for (TreeNode* walk = start.node; walk;) {
    auto* node = static_cast<MarkupNode*>(walk);
    if (node->IsElement() && !node->GetLayoutBox()) {
      // The end has to be checked before the subtree is skipped, or the walk would step past a
      // hidden end node.
      if (walk == last) return;
      walk = walk->NextAfterSubtree();
      continue;
    }
    if (node->IsText() && node->ParentNode() && !visit(node->ParentNode(), data)) return;
    if (walk == last) return;
    walk = walk->Next();
  }
}

// Joins the boxes of whole elements, so the result can be larger than the selected characters.
// When no element has a rectangle it returns false and out is left as it was.
bool TreeSelectionLayout::GetRect(const TextPoint& start, const TextPoint& end,
                                  SelectionRect* out) {
  struct Union {
    TextGeometry* geometry;
    SelectionRect* out;
    bool any;
  } join{geometry_, out, false};
  auto add = [](MarkupNode* element, void* data) {
    auto* u = static_cast<Union*>(data);
    SelectionRect rect;
    if (!element || !u->geometry->GetElementRect(element, &rect)) return true;
    // The first rectangle is copied, because what out held before must not be joined in.
    if (!u->any) {
      *u->out = rect;
      u->any = true;
      return true;
    }
    if (rect.left < u->out->left) u->out->left = rect.left;
    if (rect.top < u->out->top) u->out->top = rect.top;
    if (rect.right > u->out->right) u->out->right = rect.right;
    if (rect.bottom > u->out->bottom) u->out->bottom = rect.bottom;
    return true;
  };
  // The walk reports only parents of text nodes, so an element without text would never be found
  // there.
  if (start.node && start.node->IsElement() && start.node == end.node) {
    // An element's own rectangle (a form control, the highlight).
    add(start.node, &join);
    return join.any;
  }
  ForEachTextElement(start, end, add, &join);
  return join.any;
}

void TreeSelectionLayout::Mark(const TextPoint& start, const TextPoint& end, bool on) noexcept {
  auto mark = [](MarkupNode* element, void* data) {
    // The walk may start at a text node whose parent has no box, since it checks only the elements
    // it passes.
    if (element->GetLayoutBox()) element->GetLayoutBox()->SetElementMark(*static_cast<bool*>(data));
    return true;
  };
  ForEachTextElement(start, end, mark, &on);
}

void TreeSelectionLayout::MarkRange(const TextPoint& start, const TextPoint& end, bool on) {
  Mark(start, end, on);
}

// Only sets marks; the kind is not used, and elements outside the range are left as they are.
void TreeSelectionLayout::UpdateMarks(const TextPoint& start, const TextPoint& end, int32_t) {
  Mark(start, end, true);
}

void TreeSelectionLayout::MarkHits(const TextPoint* starts, const TextPoint* ends, int32_t count,
                                   bool on) {
  for (int32_t i = 0; i < count; ++i) Mark(starts[i], ends[i], on);
}

// Compares the request with the flat text at one index. A run of white space on the page is a
// single space here. For whole words the neighbours are looked at too: "cat" at index 3 of
// "concat" fails because of the "n" before it.
bool TreeSelectionLayout::MatchesAt(const FindRequest& request, int32_t at) const noexcept {
  if (at < 0 || at + request.length > length_) return false;
  for (int32_t i = 0; i < request.length; ++i) {
    const FlatChar& have = text_[at + i];
    // A match never spans a line or cell break or a control.
    if (!have.node || have.offset < 0) return false;
    uni_char a = have.c;
    uni_char b = request.text[i];
    if (!request.matchCase) {
      a = UniToLower(a);
      b = UniToLower(b);
    }
    if (a != b) return false;
  }
  if (!request.wholeWord) return true;
  const bool word_before = at > 0 && IsWordChar(text_[at - 1].c);
  const bool word_after = at + request.length < length_ && IsWordChar(text_[at + request.length].c);
  return !word_before && !word_after;
}

// Tells whether a control's own text holds the request, not where. That text is compared as it
// stands, without folding white space. The index must be a control's place.
bool TreeSelectionLayout::ObjectMatches(const FindRequest& request, int32_t at) noexcept {
  FindTextObject* object = geometry_->ObjectOf(text_[at].node);
  const uni_char* own = nullptr;
  int32_t own_length = 0;
  if (!object || object->IsPassword() || !object->GetOwnText(&own, &own_length) || !own)
    return false;
  for (int32_t start = 0; start + request.length <= own_length; ++start) {
    int32_t i = 0;
    for (; i < request.length; ++i) {
      uni_char a = own[start + i];
      uni_char b = request.text[i];
      if (!request.matchCase) {
        a = UniToLower(a);
        b = UniToLower(b);
      }
      if (a != b) break;
    }
    if (i < request.length) continue;
    if (!request.wholeWord) return true;
    const bool before = start > 0 && IsWordChar(own[start - 1]);
    const bool after =
        start + request.length < own_length && IsWordChar(own[start + request.length]);
    // A hit inside a longer word does not end the search: in "concat cat" the start at 3 is
    // refused and the one at 7 is taken.
    if (!before && !after) return true;
  }
  return false;
}

int32_t TreeSelectionLayout::ObjectIndex(const FindTextObject* object) noexcept {
  for (int32_t i = 0; object && i < length_; ++i) {
    if (IsObjectAt(i) && geometry_->ObjectOf(text_[i].node) == object) return i;
  }
  return -1;
}

Status TreeSelectionLayout::Find(const FindRequest& request, FindMatch* match) {
  *match = FindMatch{};
  if (!request.text || request.length <= 0) return STATUS_OK;
  RETURN_IF_ERROR(Flatten(root_));
  int32_t from = IndexOf(request.start);
  // A search that stands in a control goes on from it, the control first.
  const int32_t in_object = from < 0 ? ObjectIndex(request.startObject) : -1;
  int32_t found = -1;
  if (request.forward) {
    // A start in plain text is stepped over by one character unless fromStart is set, so that
    // repeating a search does not find the same hit again.
    int32_t at = in_object >= 0 ? in_object : from < 0 ? 0 : from + (request.fromStart ? 0 : 1);
    for (; at < length_ && found < 0; ++at) {
      if (IsObjectAt(at) ? ObjectMatches(request, at) : MatchesAt(request, at)) found = at;
    }
  } else {
    if (in_object >= 0 && ObjectMatches(request, in_object)) found = in_object;
    // Backwards a text match must end at or before the limit: from index 10, a request of length 3
    // can start at 7 at the latest.
    const int32_t limit = in_object >= 0 ? in_object : from < 0 ? length_ : from;
    for (int32_t at = limit - 1; at >= 0 && found < 0; --at) {
      if (IsObjectAt(at) ? ObjectMatches(request, at)
                         : at + request.length <= limit && MatchesAt(request, at)) {
        found = at;
      }
    }
  }
  if (found < 0 && request.wrap && from >= 0) {
    // Round again over the text already made, as a search of the whole
    // page from its start (its end, backwards).
    match->wrapped = true;
    if (request.forward) {
      for (int32_t at = 0; at < length_ && found < 0; ++at) {
        if (IsObjectAt(at) ? ObjectMatches(request, at) : MatchesAt(request, at)) found = at;
      }
    } else {
      for (int32_t at = length_ - 1; at >= 0 && found < 0; --at) {
        if (IsObjectAt(at) ? ObjectMatches(request, at)
                           : at + request.length <= length_ && MatchesAt(request, at)) {
          found = at;
        }
      }
    }
  }
  // No hit is not an error; the caller sees a match without points or control.
  if (found < 0) return STATUS_OK;
  if (IsObjectAt(found)) {
    match->object = geometry_->ObjectOf(text_[found].node);
    return STATUS_OK;
  }
  match->start = TextPoint{text_[found].node, text_[found].offset};
  // The last character may lie in another node than the first. For "foo" followed by "bar" in an
  // inline element, "foobar" starts at offset 0 of one node and ends at offset 3 of the other.
  const FlatChar& last = text_[found + request.length - 1];
  match->end = TextPoint{last.node, last.offset + 1};
  return STATUS_OK;
}

// Reports text hits only, since MatchesAt refuses a control's place. An error from the sink ends
// the search and is returned.
Status TreeSelectionLayout::FindAll(const FindRequest& request, SearchHitSink* sink) {
  if (!request.text || request.length <= 0) return STATUS_OK;
  RETURN_IF_ERROR(Flatten(root_));
  const int32_t length = length_;
  for (int32_t at = 0; at + request.length <= length; ++at) {
    if (!MatchesAt(request, at)) continue;
    const FlatChar& last = text_[at + request.length - 1];
    RETURN_IF_ERROR(sink->AddSearchHit(TextPoint{text_[at].node, text_[at].offset},
                                       TextPoint{last.node, last.offset + 1}, false));
    // Hits do not overlap: "aa" in "aaaa" is reported at 0 and 2. The loop's own step adds the
    // last one.
    at += request.length - 1;
  }
  return STATUS_OK;
}
