/*
 * Keeps a small XML tree in memory with a cursor, and builds, reads, parses and writes it. The
 * cursor is the current element plus a stack of child positions, one for each open level; building
 * inserts at that point and reading enters elements from it. Parsing sends text or a replayed tree
 * through a sink that appends nodes to fresh content, which Adopt then rewinds and installs. URLs,
 * streams and raw bytes are first gathered into one text and end in Parse, while writing
 * serializes the tree to text and then encodes it. Building and reading share the one cursor, so
 * an element opened or entered has to be closed or left before work goes on in its parent.
 */
#include "core/xml/xml_snippet.h"

#include <new>
#include <string_view>

#include "core/base/encoding/base64_decode.h"
#include "core/base/encoding/mime_encode.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/records/chunked_buffer.h"
#include "core/base/status/raise.h"
#include "core/base/strings/text_converter.h"
#include "core/base/strings/uni_cstring.h"
#include "core/encodings/charsets/charset_guesser.h"
#include "core/xml/xml_char_classes.h"
#include "core/xml/xml_content_sink.h"
#include "core/xml/xml_ns_binding.h"
#include "core/xml/serialize/xml_tree_replayer.h"
#include "core/xml/serialize/xml_tree_serializer.h"
#include "core/xml/xml_reader.h"

namespace {

// A negative length means the text is null-terminated and gets counted; a null text then counts as
// 0. A length of 0 or more is taken as given, without a look at the text.
int32_t Measure(const uni_char* text, int32_t length) noexcept {
  if (length >= 0) return length;
  return text ? static_cast<int32_t>(UniStrLen(text)) : 0;
}

bool IsSpace(uni_char c) noexcept { return XmlIsWhitespace(c); }

bool IsAllSpace(const uni_char* text, int32_t length) noexcept {
  for (int32_t i = 0; i < length; ++i)
    if (!IsSpace(text[i])) return false;
  return true;
}

// A null-terminated array holds count items in the smallest power of two,
// at least 8, above the count.
template <class T>
int32_t CountOf(T* const* array) noexcept {
  // No count is stored anywhere, so each call walks the array up to its null. A null array counts
  // as empty.
  int32_t count = 0;
  while (array && array[count]) ++count;
  return count;
}

// The capacity is derived from the count instead of being stored: counts 0 to 7 give 8, 8 to 15
// give 16. An array that has lost items is taken for smaller than it is, which at worst makes it
// grow early.
int32_t CapacityFor(int32_t count) noexcept {
  int32_t capacity = 8;
  while (capacity <= count) capacity *= 2;
  return capacity;
}

// Puts the item before the one at index; an index out of range, such as -1, appends. On failure
// the array is as it was and the item still belongs to the caller.
template <class T>
Status InsertInto(T*** array, int32_t index, T* item) noexcept {
  const int32_t count = CountOf(*array);
  if (index < 0 || index > count) index = count;
  // One slot must stay free for the null. With 6 items the seventh fits and the null takes slot 7;
  // with 7 items the array grows to 16 first, which is also what CapacityFor gives for the new
  // count of 8.
  if (!*array || count + 1 >= CapacityFor(count)) {
    const int32_t capacity = *array ? CapacityFor(count) * 2 : 8;
    auto* grown = static_cast<T**>(CoreAlloc(sizeof(T*) * capacity));
    if (!grown) return STATUS_NO_MEMORY;
    // The slots past the old items are cleared as well, so the new array is null-terminated before
    // the insertion.
    for (int32_t i = 0; i < capacity; ++i) grown[i] = i < count ? (*array)[i] : nullptr;
    CoreFree(*array);
    *array = grown;
  }
  // Shifts from the back, so that no item is overwritten before it has been copied.
  for (int32_t i = count; i > index; --i) (*array)[i] = (*array)[i - 1];
  (*array)[index] = item;
  (*array)[count + 1] = nullptr;
  return STATUS_OK;
}

// The words of the text, one space between them; the flags tell whether it
// began with white space and whether white space followed a word.
Status Collapse(const uni_char* text, int32_t length, UniString* out, bool* leading, bool* trailing) noexcept {
  *leading = length > 0 && IsSpace(text[0]);
  *trailing = false;
  bool word_seen = false;
  for (int32_t i = 0; i < length;) {
    if (IsSpace(text[i])) {
      // Only provisional: the next word clears the flag again, so it ends up true just when white
      // space follows the last word. For "  a  b " the words are "a b" and both flags are true;
      // for white space alone only leading is.
      if (word_seen) *trailing = true;
      ++i;
      continue;
    }
    int32_t end = i;
    while (end < length && !IsSpace(text[end])) ++end;
    if (word_seen) RETURN_IF_ERROR(out->AppendChar(u' '));
    RETURN_IF_ERROR(out->Append(text + i, end - i));
    word_seen = true;
    *trailing = false;
    i = end;
  }
  return STATUS_OK;
}

// Adds the text to the end (or the front) of a text node's text.
Status JoinText(UniString* target, const uni_char* text, int32_t length, bool front, bool preserve) noexcept {
  // Preserved text goes in character for character; otherwise it is collapsed first, and a single
  // space is added at the seam where the flags call for one.
  if (preserve) return front ? target->Insert(0, text, length) : target->Append(text, length);
  UniString words;
  bool leading = false;
  bool trailing = false;
  RETURN_IF_ERROR(Collapse(text, length, &words, &leading, &trailing));
  if (front) {
    // Text put in front needs its space at its own end: "foo " before "bar" gives "foo bar".
    if (trailing && target->Length() > 0) RETURN_IF_ERROR(words.AppendChar(u' '));
    return target->Insert(0, words.CStr(), words.Length());
  }
  // Text put behind needs its space at its start: " b" after "a" gives "a b". An empty target gets
  // none, so a collapsed text does not begin with a space.
  if (leading && target->Length() > 0 && words.Length() > 0) RETURN_IF_ERROR(target->AppendChar(u' '));
  return target->Append(words.CStr(), words.Length());
}

}  // namespace

// Nodes.

XmlSnippetNode::~XmlSnippetNode() {
  // Frees the attributes and both arrays, but not the child nodes. A node that still has children
  // has to go through DeleteTree, or they are lost.
  for (int32_t i = 0; attributes && attributes[i]; ++i) delete attributes[i];
  CoreFree(attributes);
  CoreFree(children);
  XmlNsBinding::Release(declarations);
}

// Deletes the node and everything below it with a loop instead of recursion, so a deeply nested
// tree does not use up the call stack. The caller must already have taken top out of its parent's
// array, as that array is not touched here.
void XmlSnippetNode::DeleteTree(XmlSnippetNode* top) noexcept {
  XmlSnippetNode* node = top;
  while (node) {
    // The last child leaves the array before it goes down, so each node
    // is met once with its children gone.
    const int32_t count = CountOf(node->children);
    if (count > 0) {
      XmlSnippetNode* child = node->children[count - 1];
      node->children[count - 1] = nullptr;
      node = child;
      continue;
    }
    // The climb ends at top even if top has a parent, so a subtree can be deleted without going on
    // into the tree around it.
    XmlSnippetNode* parent = node == top ? nullptr : node->parent;
    delete node;
    node = parent;
  }
}

int32_t XmlSnippetNode::ChildCount() const noexcept { return CountOf(children); }
XmlSnippetNode* XmlSnippetNode::Child(int32_t index) const noexcept {
  return index >= 0 && index < ChildCount() ? children[index] : nullptr;
}
int32_t XmlSnippetNode::AttributeCount() const noexcept { return CountOf(attributes); }
XmlSnippetAttribute* XmlSnippetNode::AttributeAt(int32_t index) const noexcept {
  return index >= 0 && index < AttributeCount() ? attributes[index] : nullptr;
}

// The parent link is set only once the array holds the child. On failure the child is unchanged
// and the caller still has to delete it.
Status XmlSnippetNode::InsertChild(int32_t index, XmlSnippetNode* child) noexcept {
  RETURN_IF_ERROR(InsertInto(&children, index, child));
  child->parent = this;
  return STATUS_OK;
}

Status XmlSnippetNode::AppendAttribute(XmlSnippetAttribute* attribute) noexcept {
  return InsertInto(&attributes, -1, attribute);
}

// Content.

XmlSnippetContent::XmlSnippetContent() noexcept = default;

XmlSnippetContent::~XmlSnippetContent() {
  // The root is a member: only what hangs below it is deleted as a tree.
  for (int32_t i = root.ChildCount() - 1; i >= 0; --i) {
    // Each child leaves the root's array before its deletion, so the root's own destructor later
    // finds only the array to free.
    XmlSnippetNode* child = root.children[i];
    root.children[i] = nullptr;
    XmlSnippetNode::DeleteTree(child);
  }
  CoreFree(positions);
}

// Makes positions[0] to positions[wanted] usable. It may move the array, so a pointer or reference
// into positions must be taken after this call and not before it.
Status XmlSnippetContent::ReserveDepth(int32_t wanted) noexcept {
  if (positions && wanted <= capacity) return STATUS_OK;
  int32_t grown = capacity > 0 ? capacity : 8;
  while (grown < wanted) grown *= 2;
  // One entry more than the capacity, because the root's level 0 needs a position too: a wanted
  // depth of 9 grows 8 to 16 and allocates 17 entries.
  auto* larger = static_cast<int32_t*>(CoreAlloc(sizeof(int32_t) * (grown + 1)));
  if (!larger) return STATUS_NO_MEMORY;
  // The entries up to top carry the cursor and are kept; the deeper ones start at 0.
  for (int32_t i = 0; i <= grown; ++i) larger[i] = positions && i <= top ? positions[i] : 0;
  CoreFree(positions);
  positions = larger;
  capacity = grown;
  return STATUS_OK;
}

// Building.

XmlSnippet::~XmlSnippet() = default;

// Content is made on first use. It is installed only after its position stack exists, so code that
// finds content_ set can index positions without a check.
Status XmlSnippet::EnsureContent() noexcept {
  if (content_) return STATUS_OK;
  Own<XmlSnippetContent> made = MakeOwn<XmlSnippetContent>();
  if (!made) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(made->ReserveDepth(8));
  content_ = std::move(made);
  return STATUS_OK;
}

// Inserts a new element at the cursor and goes into it. The parent's position stays on the element
// until CloseElement steps over it.
Status XmlSnippet::OpenElement(const XmlPrefixedName& name) noexcept {
  RETURN_IF_ERROR(EnsureContent());
  XmlSnippetContent& content = *content_;
  // Room for the new level is made before the node goes into the tree, so after the insertion
  // nothing can fail any more and the cursor always follows.
  RETURN_IF_ERROR(content.ReserveDepth(content.top + 1));
  auto* element = new (std::nothrow) XmlSnippetNode(XmlSnippetNode::KIND_ELEMENT);
  if (!element) return STATUS_NO_MEMORY;
  Status status = element->name.Set(name);
  if (status == STATUS_OK) status = content.current->InsertChild(content.positions[content.top], element);
  if (status != STATUS_OK) {
    delete element;
    return status;
  }
  content.current = element;
  content.positions[++content.top] = 0;
  return STATUS_OK;
}

// Goes up to the parent and moves its position past the element just closed, so the next insertion
// or read happens behind it. At the root this does nothing, so a surplus call does no harm.
void XmlSnippet::CloseElement() noexcept {
  if (!content_ || content_->top == 0) return;
  XmlSnippetContent& content = *content_;
  content.current = content.current->parent;
  --content.top;
  ++content.positions[content.top];
}

// Adds text at the cursor, joining it to a text node on either side so that no two text nodes lie
// next to each other. Collapsing drops text that is empty or all white space; preserving keeps it
// and marks the element.
Status XmlSnippet::AddText(const uni_char* text, int32_t length, int32_t mode) noexcept {
  length = Measure(text, length);
  const bool preserve = mode == MODE_PRESERVE;
  if (!preserve && IsAllSpace(text, length)) return STATUS_OK;
  RETURN_IF_ERROR(EnsureContent());
  XmlSnippetContent& content = *content_;
  XmlSnippetNode* element = content.current;
  // A reference into the position stack. It stays valid because nothing below this line calls
  // ReserveDepth.
  int32_t& at = content.positions[content.top];
  if (preserve) element->preserve_space = true;
  XmlSnippetNode* before = element->Child(at - 1);
  // The joined text lies before the cursor already, so the position does not move.
  if (before && before->kind == XmlSnippetNode::KIND_TEXT) return JoinText(&before->text, text, length, false, preserve);
  XmlSnippetNode* after = element->Child(at);
  if (after && after->kind == XmlSnippetNode::KIND_TEXT) {
    RETURN_IF_ERROR(JoinText(&after->text, text, length, true, preserve));
    // The text went into the node behind the cursor, so the cursor steps over that node and again
    // stands after what was added.
    ++at;
    return STATUS_OK;
  }
  auto* node = new (std::nothrow) XmlSnippetNode(XmlSnippetNode::KIND_TEXT);
  if (!node) return STATUS_NO_MEMORY;
  Status status = JoinText(&node->text, text, length, false, preserve);
  if (status == STATUS_OK) status = element->InsertChild(at, node);
  if (status != STATUS_OK) {
    delete node;
    return status;
  }
  ++at;
  return STATUS_OK;
}

// Once the element is open it is closed again even if the text fails, so the cursor is back at the
// caller's level. The element itself stays in the tree in that case.
Status XmlSnippet::AddTextElement(const XmlNsName& name, const uni_char* text, int32_t length,
                                  int32_t mode) noexcept {
  XmlPrefixedName element;
  element.SetFromNsName(name);
  RETURN_IF_ERROR(OpenElement(element));
  const Status status = AddText(text, length, mode);
  CloseElement();
  return status;
}

// Writes the bytes as Base64 text in an element of their own. The encoding is finished and copied
// before OpenElement, so a failure there leaves the tree untouched.
Status XmlSnippet::AddBinaryElement(const XmlNsName& name, const uint8_t* bytes, size_t count) noexcept {
  char* encoded = nullptr;
  size_t length = 0;
  if (MimeEncodeBuffer(&encoded, &length, bytes, count, 0, MIME_ENCODING_BASE64_PLAIN) != MIME_ENCODE_OK)
    return STATUS_NO_MEMORY;
  UniString text;
  Status status = text.SetFrom8(encoded, static_cast<int>(length));
  // The encoder allocated this buffer. It is freed before the status is looked at, so the error
  // path frees it too.
  CoreFree(encoded);
  RETURN_IF_ERROR(status);
  XmlPrefixedName element;
  element.SetFromNsName(name);
  RETURN_IF_ERROR(OpenElement(element));
  status = text.Length() > 0 ? AddText(text.CStr(), text.Length(), MODE_COLLAPSE) : STATUS_OK;
  CloseElement();
  return status;
}

Status XmlSnippet::AddBinaryElementFromBuffer(const XmlNsName& name, const ChunkedBuffer& bytes) noexcept {
  uint8_t* flat = bytes.Flatten(false);
  // A null result is a failure only when there were bytes to flatten; an empty buffer goes on and
  // gives an element without text.
  if (!flat && bytes.Length() > 0) return STATUS_NO_MEMORY;
  const Status status = AddBinaryElement(name, flat, bytes.Length());
  CoreFree(flat);
  return status;
}

// Sets an attribute on the current element. A name already there gets the new value in its old
// place, so the order of attributes does not change and no name appears twice.
Status XmlSnippet::SetAttribute(const XmlPrefixedName& name, const uni_char* value, int32_t mode) noexcept {
  RETURN_IF_ERROR(EnsureContent());
  XmlSnippetNode* element = content_->current;
  XmlSnippetAttribute* attribute = nullptr;
  for (int32_t i = 0; i < element->AttributeCount() && !attribute; ++i)
    if (element->attributes[i]->name.Equals(name)) attribute = element->attributes[i];
  Own<XmlSnippetAttribute> made;
  if (!attribute) {
    made = MakeOwn<XmlSnippetAttribute>();
    if (!made) return STATUS_NO_MEMORY;
    RETURN_IF_ERROR(made->name.Set(name));
    attribute = made.get();
  }
  const int32_t length = Measure(value, -1);
  // The value is prepared in a local string first. If that fails, an existing attribute keeps its
  // old value and a new one has not been added.
  UniString stored;
  if (mode == MODE_PRESERVE) {
    RETURN_IF_ERROR(stored.Set(value ? value : u"", length));
  } else {
    RETURN_IF_ERROR(JoinText(&stored, value ? value : u"", length, false, false));
  }
  if (made) RETURN_IF_ERROR(element->AppendAttribute(made.get()));
  // From the append on the element owns the attribute. Letting go any earlier would leak it on a
  // failed append, and not letting go would delete it twice.
  made.release();
  return attribute->value.Set(stored.CStr(), stored.Length());
}

// Moves the top-level nodes of the other snippet to the cursor without copying them, so afterwards
// they are gone from there. Text at either end is merged into a text neighbour here.
Status XmlSnippet::InsertSnippet(XmlSnippet* other) noexcept {
  if (!other || !other->content_ || other->content_->root.ChildCount() == 0) return STATUS_OK;
  RETURN_IF_ERROR(EnsureContent());
  XmlSnippetContent& content = *content_;
  XmlSnippetNode& from = other->content_->root;
  // The other snippet's capacity is at least the depth of its tree, so the sum covers the moved
  // nodes at their new level. This has to come before the reference to the position below, since
  // growing replaces the array.
  RETURN_IF_ERROR(content.ReserveDepth(content.top + other->content_->capacity));
  XmlSnippetNode* element = content.current;
  int32_t& at = content.positions[content.top];
  const int32_t count = from.ChildCount();
  int32_t first = 0;
  int32_t last = count;
  XmlSnippetNode* head = from.children[0];
  XmlSnippetNode* tail = from.children[count - 1];
  XmlSnippetNode* before = element->Child(at - 1);
  if (before && before->kind == XmlSnippetNode::KIND_TEXT && head->kind == XmlSnippetNode::KIND_TEXT) {
    RETURN_IF_ERROR(before->text.Append(head->text.CStr(), head->text.Length()));
    first = 1;
  }
  XmlSnippetNode* after = element->Child(at);
  // The test of last against first matters for a lone text node: once it has been joined to the
  // text before the cursor, it must not be joined to the text behind it as well.
  if (last > first && after && after->kind == XmlSnippetNode::KIND_TEXT && tail->kind == XmlSnippetNode::KIND_TEXT) {
    RETURN_IF_ERROR(after->text.Insert(0, tail->text.CStr(), tail->text.Length()));
    --last;
  }
  int32_t moved = first;
  Status status = STATUS_OK;
  // With children text, A, B, text and text on both sides of the cursor, first is 1 and last is 3,
  // so A and B move and the position advances by 2. On a failed insertion the break skips the
  // increment, and moved still names the node that did not get across.
  for (; moved < last && status == STATUS_OK; ++moved) {
    status = element->InsertChild(at, from.children[moved]);
    if (status != STATUS_OK) break;
    ++at;
  }
  // What did not move stays with the other snippet, in order; the joined
  // texts go.
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i) {
    XmlSnippetNode* node = from.children[i];
    // Nodes from first up to moved match neither branch below: they belong to this tree now and
    // must not be deleted or kept.
    const bool joined = (i < first) || (i >= last);
    if (joined) {
      XmlSnippetNode::DeleteTree(node);
    } else if (i >= moved) {
      from.children[kept++] = node;
    }
  }
  from.children[kept] = nullptr;
  return status;
}

// Reading.

bool XmlSnippet::Enter(const XmlNsName* name) noexcept {
  if (!content_) return false;
  XmlSnippetContent& content = *content_;
  XmlSnippetNode* element = content.current;
  int32_t at = content.positions[content.top];
  while (element->Child(at) && element->Child(at)->kind == XmlSnippetNode::KIND_TEXT) ++at;
  XmlSnippetNode* next = element->Child(at);
  if (!next || (name && !next->name.XmlNsName::Equals(*name))) return false;
  // Running out of memory here looks to the caller like a name that did not match. Opening,
  // inserting and adopting all reserve the depth beforehand, so for their trees no allocation is
  // needed at this point.
  if (content.ReserveDepth(content.top + 1) != STATUS_OK) return false;
  // The position is changed only after every check, so a failed attempt leaves the cursor where it
  // was. It now names the entered element itself, with the text before it skipped.
  content.positions[content.top] = at;
  content.current = next;
  content.positions[++content.top] = 0;
  // The attribute position lives in the node, so entering an element again starts NextAttribute
  // from the first attribute.
  next->attribute_position = 0;
  return true;
}

bool XmlSnippet::EnterElement(const XmlNsName& name) noexcept { return Enter(&name); }
bool XmlSnippet::EnterNextElement() noexcept { return Enter(nullptr); }

// Looks ahead from the cursor without moving it. Elements already passed do not count.
bool XmlSnippet::HasNextElement() const noexcept {
  if (!content_) return false;
  const XmlSnippetNode* element = content_->current;
  for (int32_t at = content_->positions[content_->top]; element->Child(at); ++at)
    if (element->Child(at)->kind == XmlSnippetNode::KIND_ELEMENT) return true;
  return false;
}

// Gives the text directly at the cursor and does not step over it; an element there gives an empty
// string. The pointer goes into the node, so it must not be used after that text has changed or
// been deleted.
const uni_char* XmlSnippet::GetText() const noexcept {
  if (!content_) return u"";
  const XmlSnippetNode* child = content_->current->Child(content_->positions[content_->top]);
  return child && child->kind == XmlSnippetNode::KIND_TEXT ? child->text.CStr() : u"";
}

// Appends the text of the whole current element at every depth in document order, wherever the
// position stands, and leaves the cursor alone.
Status XmlSnippet::GetAllText(TextBuffer* buffer) const noexcept {
  if (!content_) return STATUS_OK;
  const XmlSnippetNode* top = content_->current;
  // Down to first children, then on to the next sibling of the nearest
  // node that has one; the index in the parent is looked up, as snippets
  // are small and their depth is not.
  const XmlSnippetNode* node = top->Child(0);
  // For x, an element holding y, then z, the walk appends x, goes on to the element and down to y,
  // climbs back, finds z as the next sibling and ends when it reaches top, giving "xyz".
  while (node) {
    if (node->kind == XmlSnippetNode::KIND_TEXT) RETURN_IF_ERROR(buffer->Append(node->text.CStr(), node->text.Length()));
    if (const XmlSnippetNode* child = node->Child(0)) {
      node = child;
      continue;
    }
    while (node && node != top) {
      const XmlSnippetNode* parent = node->parent;
      int32_t index = 0;
      while (parent->Child(index) != node) ++index;
      if (const XmlSnippetNode* next = parent->Child(index + 1)) {
        node = next;
        break;
      }
      node = parent;
    }
    if (node == top) break;
  }
  return STATUS_OK;
}

// If the next element has another name the result is still STATUS_OK with nothing appended, so the
// status alone does not tell whether the element was there.
Status XmlSnippet::GetElementText(TextBuffer* buffer, const XmlNsName& name) noexcept {
  if (!EnterElement(name)) return STATUS_OK;
  const Status status = GetAllText(buffer);
  LeaveElement();
  return status;
}

// Returns BINARY_DECODED, BINARY_NOT_NEXT or the value of a failed status. Only on BINARY_DECODED
// does the caller get a block, which it frees with CoreFree.
int32_t XmlSnippet::GetBinaryElement(const XmlNsName& name, uint8_t** bytes, size_t* count) noexcept {
  *bytes = nullptr;
  *count = 0;
  TextBuffer text;
  if (!EnterElement(name)) return BINARY_NOT_NEXT;
  const Status collected = GetAllText(&text);
  // The element is left before any result is examined, so a failure in collecting or decoding does
  // not leave the cursor inside it.
  LeaveElement();
  if (collected != STATUS_OK) return collected.Value();
  // Base64 is ASCII: anything else cannot decode.
  const int length = text.Length();
  const uni_char* chars = text.CStr();
  auto* narrow = static_cast<char*>(CoreAlloc(static_cast<size_t>(length) + 1));
  if (!narrow) return STATUS_NO_MEMORY.Value();
  size_t letters = 0;
  bool bad = false;
  for (int i = 0; i < length; ++i) {
    const uni_char c = chars[i];
    if (XmlIsWhitespace(c)) {
      narrow[i] = '\n';
      continue;
    }
    // The cast below keeps only the low byte, which could turn a foreign character into a valid
    // letter: 0x141 would become 0x41, an "A". The flag remembers that such a character was seen.
    if (c >= 0x80) bad = true;
    narrow[i] = static_cast<char>(c);
    ++letters;
  }
  narrow[length] = 0;
  // Four letters give three bytes, rounded up to whole groups: 8 letters need 6 bytes, 10 letters
  // need 9. White space is not counted, and padding is, so the room is never too small.
  const size_t room = (letters + 3) / 4 * 3;
  // At least one byte is requested, so an empty element also yields a non-null block with a count
  // of 0.
  auto* out = static_cast<uint8_t*>(CoreAlloc(room ? room : 1));
  if (!out) {
    CoreFree(narrow);
    return STATUS_NO_MEMORY.Value();
  }
  size_t used = 0;
  bool error = false;
  const size_t written = Base64DecodeBuffer(narrow, static_cast<size_t>(length), &used, out, &error, room);
  CoreFree(narrow);
  // A group the end cut short is no base64 either.
  if (bad || error || used != static_cast<size_t>(length)) {
    CoreFree(out);
    return STATUS_ERROR.Value();
  }
  *bytes = out;
  *count = written;
  return BINARY_DECODED;
}

// On failure to append, the decoded block is still freed here and the failed status is returned as
// its value.
int32_t XmlSnippet::GetBinaryElementInto(const XmlNsName& name, ChunkedBuffer* bytes) noexcept {
  uint8_t* decoded = nullptr;
  size_t count = 0;
  const int32_t result = GetBinaryElement(name, &decoded, &count);
  if (result != BINARY_DECODED) return result;
  const Status appended = bytes->Append(decoded, count);
  CoreFree(decoded);
  return appended == STATUS_OK ? BINARY_DECODED : appended.Value();
}

// Null means there is no such attribute; one that is present but empty gives its empty value
// instead. The pointer goes into the attribute and ends with it or with its next change.
const uni_char* XmlSnippet::GetAttribute(const XmlNsName& name) const noexcept {
  if (!content_) return nullptr;
  const XmlSnippetNode* element = content_->current;
  for (int32_t i = 0; i < element->AttributeCount(); ++i)
    if (element->attributes[i]->name.XmlNsName::Equals(name)) return element->attributes[i]->value.CStr();
  return nullptr;
}

const uni_char* XmlSnippet::GetAttributeOr(const XmlNsName& name, const uni_char* fallback) const noexcept {
  const uni_char* value = GetAttribute(name);
  return value ? value : fallback;
}

const uni_char* XmlSnippet::GetIdAttribute() const noexcept {
  if (!content_) return nullptr;
  const XmlSnippetNode* element = content_->current;
  // Finds the first attribute whose id flag is set. The parser sets that flag from the reader's
  // report; SetAttribute does not, so an attribute built by hand is not found through it.
  for (int32_t i = 0; i < element->AttributeCount(); ++i)
    if (element->attributes[i]->id) return element->attributes[i]->value.CStr();
  return nullptr;
}

// Steps through the current element's attributes, one for each call, and returns false after the
// last. Both results point into the tree and are not written when it returns false.
bool XmlSnippet::NextAttribute(const XmlPrefixedName** name, const uni_char** value) noexcept {
  if (!content_) return false;
  XmlSnippetNode* element = content_->current;
  XmlSnippetAttribute* attribute = element->AttributeAt(element->attribute_position);
  if (!attribute) return false;
  ++element->attribute_position;
  *name = &attribute->name;
  *value = attribute->value.CStr();
  return true;
}

// Parsing.

// The content sink that builds a snippet's tree from a parse.
class XmlSnippetParser : public XmlContentSink {
 public:
  // The content is borrowed: the caller keeps ownership and must hold it for as long as the reader
  // or replayer can call this sink.
  XmlSnippetParser(XmlSnippetContent* content, int32_t whitespace_mode) noexcept
      : XmlContentSink(nullptr), content_(content), whitespace_mode_(whitespace_mode) {}

  Status StartEntity(const XmlUrl& url, const XmlDeclInfo* info, bool external) override {
    received_ = true;
    RETURN_IF_ERROR(PushEntityContext(url, info, true));
    // Only the first entity that is not external describes the document. Later ones still push a
    // context, which EndEntity pops, but do not overwrite the URL, version or declaration.
    if (external || document_started_) return STATUS_OK;
    document_started_ = true;
    content_->url = url;
    content_->xml_version = GetXmlVersion();
    return info ? content_->info.Copy(*info) : STATUS_OK;
  }

  Status StartElement(const XmlQName& name, bool, bool*) override {
    received_ = true;
    auto* element = new (std::nothrow) XmlSnippetNode(XmlSnippetNode::KIND_ELEMENT);
    if (!element) return STATUS_NO_MEMORY;
    Status status = element->name.SetFromSpan(name);
    if (status == STATUS_OK) status = content_->current->InsertChild(-1, element);
    if (status != STATUS_OK) {
      delete element;
      return status;
    }
    content_->current = element;
    // This is the sink's own EnterElement, paired with LeaveElement in EndElement, and not the
    // reading method of XmlSnippet.
    EnterElement();
    // Tracks how deep the position stack must be later. An element holding another one gives
    // levels 2 and 3, so deepest_ ends at 3.
    if (++level_ > deepest_) deepest_ = level_;
    return STATUS_OK;
  }

  Status Attribute(const XmlTokenAttribute& token, const uni_char* value, int32_t length, bool, bool id) override {
    received_ = true;
    RETURN_IF_ERROR(HandleAttribute(token.name, value, length));
    Own<XmlSnippetAttribute> attribute = MakeOwn<XmlSnippetAttribute>();
    if (!attribute) return STATUS_NO_MEMORY;
    RETURN_IF_ERROR(attribute->name.SetFromSpan(token.name));
    RETURN_IF_ERROR(attribute->value.Set(value ? value : u"", length));
    attribute->id = id;
    RETURN_IF_ERROR(content_->current->AppendAttribute(attribute.get()));
    attribute.release();
    return STATUS_OK;
  }

  Status EndAttributes() override {
    received_ = true;
    // The element keeps the declarations in force here, and its destructor releases them.
    XmlNsBinding::Assign(&content_->current->declarations, const_cast<XmlNsBinding*>(GetNamespaceDecl()));
    return STATUS_OK;
  }

  Status Characters(CharactersKind kind, const uni_char* text, int32_t length) override {
    received_ = true;
    const bool preserve = GetXmlSpace(whitespace_mode_) == 1;
    if (kind == CHARACTERS_WHITESPACE && !preserve) return STATUS_OK;
    XmlSnippetNode* element = content_->current;
    const int32_t count = element->ChildCount();
    XmlSnippetNode* last = count ? element->children[count - 1] : nullptr;
    // One run of text may arrive in several calls, so later pieces are joined to the text node
    // already last. Nodes are always appended here; the position stack is not used until Adopt.
    if (last && last->kind == XmlSnippetNode::KIND_TEXT) return JoinText(&last->text, text, length, false, preserve);
    auto* node = new (std::nothrow) XmlSnippetNode(XmlSnippetNode::KIND_TEXT);
    if (!node) return STATUS_NO_MEMORY;
    Status status = JoinText(&node->text, text, length, false, preserve);
    if (status == STATUS_OK) status = element->InsertChild(-1, node);
    if (status != STATUS_OK) delete node;
    return status;
  }

  Status EndElement(bool*, bool*) override {
    received_ = true;
    LeaveElement();
    // Stops at the root, which has no parent, so the current node is never null.
    if (content_->current->parent) content_->current = content_->current->parent;
    --level_;
    return STATUS_OK;
  }

  Status EndEntity() override {
    received_ = true;
    PopEntityContext();
    return STATUS_OK;
  }

  // Tells whether any event came since the last call and clears the mark, so each feed is judged
  // by itself.
  bool TakeReceived() noexcept {
    const bool received = received_;
    received_ = false;
    return received;
  }
  int32_t Deepest() const noexcept { return deepest_; }

 private:
  XmlSnippetContent* content_;
  int32_t whitespace_mode_;
  bool document_started_ = false;
  bool received_ = false;
  // The root counts as level 1.
  int32_t level_ = 1;
  int32_t deepest_ = 1;
};

Status XmlSnippet::Parse(const uni_char* text, int32_t length) noexcept {
  // The old content goes first, so a failed parse leaves the snippet empty. The text must
  // therefore not be one that GetText or GetAttribute returned from this same snippet.
  content_.reset();
  length = Measure(text, length);
  Own<XmlSnippetContent> content = MakeOwn<XmlSnippetContent>();
  if (!content) return STATUS_NO_MEMORY;
  XmlSnippetParser parser(content.get(), whitespace_mode_);
  Own<XmlContentSinkAdapter> adapter;
  RETURN_IF_ERROR(XmlContentSinkAdapter::Make(&adapter, &parser, nullptr));
  Own<XmlReader> reader;
  RETURN_IF_ERROR(XmlReader::Make(&reader, nullptr, nullptr, adapter.get(), XmlUrl(), XmlReaderServices()));
  XmlReaderOptions options;
  // A message names no other file to read.
  options.external_entities = XmlReaderOptions::EXTERNAL_NEVER;
  reader->SetOptions(options);
  // The reader takes what it can each time; a feed after which the sink
  // received nothing means it is stuck.
  const uni_char* rest = text ? text : u"";
  for (;;) {
    int32_t consumed = 0;
    RETURN_IF_ERROR(reader->Feed(rest, length, false, &consumed));
    if (consumed > 0 && consumed <= length) {
      rest += consumed;
      length -= consumed;
    }
    if (reader->IsFinished() || reader->IsFailed() || reader->IsOutOfMemory()) break;
    // TakeReceived has to be the left operand: it then runs on every round and clears its mark.
    // The other way round, a round that consumed input would leave the mark set and hide a later
    // standstill.
    if (!parser.TakeReceived() && consumed == 0) return STATUS_ERROR;
  }
  if (reader->IsOutOfMemory()) return STATUS_NO_MEMORY;
  if (reader->IsFailed() || !reader->IsFinished()) return STATUS_ERROR;
  // The reader reaches the content through the adapter and the parser, so it is ended before the
  // tree is handed on.
  reader.reset();
  return Adopt(std::move(content), parser.Deepest());
}

// Takes over a finished tree and puts the cursor before the root's first child. If the depth
// cannot be reserved, the tree is dropped and content_ stays as the caller left it, which is empty
// after both kinds of parse.
Status XmlSnippet::Adopt(Own<XmlSnippetContent> content, int32_t deepest) noexcept {
  RETURN_IF_ERROR(content->ReserveDepth(deepest));
  content->current = &content->root;
  content->top = 0;
  content->positions[0] = 0;
  content_ = std::move(content);
  return STATUS_OK;
}

Status XmlSnippet::ParseNode(Own<XmlTreeCursor> cursor) noexcept {
  content_.reset();
  // A null cursor is reported as lack of memory, so a caller can pass on the result of a failed
  // creation without checking it.
  if (!cursor) return STATUS_NO_MEMORY;
  Own<XmlSnippetContent> content = MakeOwn<XmlSnippetContent>();
  if (!content) return STATUS_NO_MEMORY;
  XmlSnippetParser parser(content.get(), whitespace_mode_);
  Own<XmlTreeReplayer> replayer;
  RETURN_IF_ERROR(XmlTreeReplayer::Create(&replayer, &parser));
  RETURN_IF_ERROR(replayer->ReplayNode(nullptr, nullptr, std::move(cursor), nullptr));
  // The snippet's sink never pauses, so the replay has ended.
  if (replayer->IsRunning()) return STATUS_ERROR;
  return Adopt(std::move(content), parser.Deepest());
}

Status XmlSnippet::ToXmlText(TextBuffer* text, bool with_declaration, const char* encoding, bool pretty) noexcept {
  XmlDeclInfo declaration;
  XmlSerializerOptions options;
  if (with_declaration) {
    UniString name;
    if (encoding) RETURN_IF_ERROR(name.SetFrom8(encoding));
    const auto version = content_ && content_->xml_version == 1 ? XmlDeclInfo::VERSION_1_1 : XmlDeclInfo::VERSION_1_0;
    RETURN_IF_ERROR(declaration.SetXmlDeclaration(version, XmlDeclInfo::STANDALONE_NOT_GIVEN,
                                                  encoding ? name.CStr() : nullptr));
    // The options hold only a pointer, so the declaration is a local of the whole method and lives
    // until serialization ends.
    options.declaration = &declaration;
  }
  options.fix_namespaces = true;
  options.write_xml_space = true;
  options.pretty_print = pretty;
  options.encoding_name = encoding;
  Own<XmlTreeSerializer> serializer;
  RETURN_IF_ERROR(XmlTreeSerializer::Create(&serializer, text));
  RETURN_IF_ERROR(serializer->Configure(options));
  return serializer->SerializeSnippet(nullptr, nullptr, this, nullptr);
}

Status XmlSnippet::ToEncodedBytes(ChunkedBuffer* bytes, bool with_declaration, const char* encoding,
                                  bool pretty) noexcept {
  // An encoding is required here, while ToXmlText accepts null and then leaves the encoding out of
  // the declaration. The encoder is made before the serialization, so an unknown name fails early.
  if (!encoding) return STATUS_ERROR;
  Own<CharsetEncoder> encoder;
  const Status made = CharsetEncoder::Create(encoding, &encoder);
  if (made == STATUS_NO_MEMORY) return made;
  if (made != STATUS_OK || !encoder) return STATUS_ERROR;
  TextBuffer text;
  RETURN_IF_ERROR(ToXmlText(&text, with_declaration, encoding, pretty));
  // New bytes are appended to what the buffer already holds; this length marks the point to return
  // to on failure.
  const size_t start = bytes->Length();
  const auto* at = reinterpret_cast<const uint8_t*>(text.CStr());
  // The encoder takes its input in bytes, so at and left both count bytes and not characters.
  int left = text.Length() * static_cast<int>(sizeof(uni_char));
  Status status = STATUS_OK;
  while (status == STATUS_OK && left > 0) {
    uint8_t* space = nullptr;
    size_t size = 0;
    status = bytes->GetWriteSpace(&space, &size);
    if (status != STATUS_OK) break;
    int consumed = 0;
    int written = encoder->Convert(at, left, space, static_cast<int>(size), &consumed);
    if (written > 0 || consumed > 0) {
      // Only what was really written is committed. Input may be consumed without output, which
      // still counts as progress and commits 0 bytes.
      bytes->Commit(static_cast<size_t>(written > 0 ? written : 0));
    } else if (written == 0) {
      // A character that does not fit the chunk's end goes whole through
      // the scratch area.
      uint8_t scratch[64];
      written = encoder->Convert(at, left, scratch, sizeof scratch, &consumed);
      // If even the scratch area brings neither output nor consumed input, another round would
      // change nothing, so the loop ends with an error.
      if (written == 0 && consumed == 0) status = STATUS_ERROR;
      if (written > 0) status = bytes->Append(scratch, static_cast<size_t>(written));
    }
    if (written < 0) status = STATUS_NO_MEMORY;
    at += consumed;
    left -= consumed;
  }
  if (status == STATUS_OK) {
    char tail[64];
    // Called with null, Finish only tells how many closing bytes it needs; the second call writes
    // them. Usually that is none, and then nothing is appended.
    const int needed = encoder->Finish(nullptr);
    if (needed > 0 && needed <= static_cast<int>(sizeof tail)) {
      const int written = encoder->Finish(tail);
      status = bytes->Append(reinterpret_cast<const uint8_t*>(tail), static_cast<size_t>(written));
    }
  }
  // Nothing half-written stays.
  if (status != STATUS_OK) bytes->SetLength(start);
  return status;
}

Status XmlSnippet::ParseUrl(const XmlUrl& url) noexcept {
  content_.reset();
  if (url.IsEmpty()) return STATUS_ERROR;
  Own<XmlUrlReader> reader;
  RETURN_IF_ERROR(url->GetReader(nullptr, &reader));
  if (!reader) return STATUS_ERROR;
  // Messages are small: the whole text is gathered, then parsed.
  UniString text;
  // AppendOrRaise reports failure by raising, and the frame turns that into a status, so it does
  // not leave this method as a raise.
  RETURN_IF_ERROR(RecoveryFrame::Run([&] {
    for (bool more = true; more;) {
      const int32_t held = reader->FetchMore(&more);
      if (held > 0) text.AppendOrRaise(reader->Data(), held);
      reader->Discard(held);
      if (held == 0 && !more) break;
    }
  }));
  // The loop also ends when loading broke off, so only a reader that reports itself finished leads
  // on to parsing.
  if (!reader->IsFinished()) return STATUS_ERROR;
  return Parse(text.CStr(), text.Length());
}

XmlByteSource::~XmlByteSource() = default;

Status XmlSnippet::ParseStream(XmlByteSource* source, const char* charset) noexcept {
  content_.reset();
  if (!source) return STATUS_ERROR;
  ChunkedBuffer bytes;
  uint8_t block[STREAM_BLOCK];
  for (;;) {
    const int32_t got = source->Read(block, STREAM_BLOCK);
    if (got == 0) break;
    // A negative count is a status value. Lack of memory is passed on as such, and all other
    // failures become STATUS_ERROR.
    if (got < 0) return Status(got) == STATUS_NO_MEMORY ? STATUS_NO_MEMORY : STATUS_ERROR;
    // A source that claims more than it was given room for is not trusted.
    if (got > STREAM_BLOCK) return STATUS_ERROR;
    RETURN_IF_ERROR(bytes.Append(block, static_cast<size_t>(got)));
  }
  return ParseBytes(bytes, charset);
}

// Picks the charset in a fixed order: the caller's, the one from a byte order mark, the one from
// the XML declaration, then UTF-8. It then decodes everything to text and calls Parse.
Status XmlSnippet::ParseBytes(const ChunkedBuffer& bytes, const char* charset) noexcept {
  content_.reset();
  const size_t count = bytes.Length();
  uint8_t* flat = bytes.Flatten(false);
  if (!flat && count > 0) return STATUS_NO_MEMORY;
  // Frees the flat copy on every way out, of which there are several below. The decoder reads from
  // that copy, so it has to last until the method ends.
  struct Freed {
    uint8_t* block;
    ~Freed() { CoreFree(block); }
  } hold{flat};
  if (!charset) charset = CharsetGuesser::CharsetFromBom(flat, count, false);
  if (!charset) {
    const char* declared = CharsetGuesser::CharsetFromXmlDeclaration(flat, count, false);
    // A declaration read as ASCII cannot be right about a wide form.
    const std::string_view name(declared ? declared : "");
    // The prefix test also covers forms such as "utf-16le". Bytes without a mark whose declaration
    // says "utf-16" are decoded as UTF-8, since that declaration could be read one byte at a time.
    const bool wide = name.size() >= 6 && (name.substr(0, 6) == "utf-16" || name.substr(0, 6) == "UTF-16" ||
                                           name.substr(0, 6) == "utf-32" || name.substr(0, 6) == "UTF-32");
    charset = declared && !wide ? declared : "utf-8";
  }
  Own<CharsetDecoder> decoder;
  const Status made = CharsetDecoder::CreateFromName(charset, &decoder);
  if (made == STATUS_NO_MEMORY) return made;
  if (made != STATUS_OK || !decoder) return STATUS_ERROR;
  // Through a buffer of twice the chunk in characters, at least 1024.
  constexpr size_t UNITS = ChunkedBuffer::CHUNK_SIZE * 2 > 1024 ? ChunkedBuffer::CHUNK_SIZE * 2 : 1024;
  auto* units = static_cast<uni_char*>(CoreAlloc(UNITS * sizeof(uni_char)));
  if (!units) return STATUS_NO_MEMORY;
  UniString text;
  Status status = STATUS_OK;
  size_t at = 0;
  while (status == STATUS_OK) {
    int consumed = 0;
    const int written = decoder->Convert(flat + at, static_cast<int>(count - at), units,
                                         static_cast<int>(UNITS * sizeof(uni_char)), &consumed);
    if (written < 0) {
      status = STATUS_NO_MEMORY;
      break;
    }
    // The decoder need not take all its input at once; bytes it leaves, such as the start of a cut
    // character, are offered again in the next round.
    at += static_cast<size_t>(consumed);
    if (written > 0) status = text.Append(units, written / static_cast<int>(sizeof(uni_char)));
    // No output and no input taken means that the data is used up or that its rest is incomplete.
    if (written == 0 && consumed == 0) break;
  }
  if (status == STATUS_OK) {
    const int written =
        decoder->EndOfData(static_cast<int>(count - at), units, static_cast<int>(UNITS * sizeof(uni_char)));
    if (written > 0) status = text.Append(units, written / static_cast<int>(sizeof(uni_char)));
  }
  // Freed before the status is checked, so a failed append does not leak the buffer.
  CoreFree(units);
  RETURN_IF_ERROR(status);
  return Parse(text.CStr(), text.Length());
}
