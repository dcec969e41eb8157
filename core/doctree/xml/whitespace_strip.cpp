/*
 * Walks a tree in document order without recursion and deletes runs of sibling texts that are
 * wholly white space where stripping is on and preserving is off. Advance picks the next node and
 * FrameStack holds the settings in force, with a frame only for the root and for elements that
 * change them. The two depend on each other: Advance must report each element it leaves, or the
 * settings of an inner element would go on applying to what follows it.
 */
#include "core/doctree/xml/whitespace_strip.h"

#include <new>

#include "core/base/strings/uni_cstring.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/xml/xml_element_names.h"
#include "core/xml/xml_names.h"
#include "core/xml/xml_ns_registry.h"

WhitespaceStripFilter::~WhitespaceStripFilter() = default;

namespace {

constexpr int32_t XML_SPACE_CODE = 11;

bool IsTextLike(const MarkupNode* node) noexcept {
  return node->IsText() || node->Type() == NODE_TYPE_TEXT_GROUP;
}

// The element's xml:space as written, or null.
const uni_char* XmlSpaceOf(const MarkupNode* element) noexcept {
  const int32_t index =
      element->FindAttributeIndex(XML_SPACE_CODE, nullptr, XML_NS_INDEX_XML, true, false, false);
  return index < 0 ? nullptr
                   : element->GetAttributeAsStringAt(index, XML_SPACE_CODE, false, nullptr);
}

bool Is(const uni_char* text, const char* word) noexcept {
  return text && UniStrCompare8(text, word) == 0;
}

// The settings in force inside an element.
struct Frame {
  const MarkupNode* element;
  bool strip;
  bool preserve;
};

class FrameStack {
 public:
  ~FrameStack() { delete[] frames_; }
  bool Push(const Frame& frame) noexcept {
    // Grows from 16 by doubling. The old array is freed only after the copy, so a failed
    // allocation leaves the stack as it was.
    if (count_ == capacity_) {
      const int32_t grown = capacity_ ? capacity_ * 2 : 16;
      Frame* frames = new (std::nothrow) Frame[grown];
      if (!frames) return false;
      for (int32_t i = 0; i < count_; ++i) frames[i] = frames_[i];
      delete[] frames_;
      frames_ = frames;
      capacity_ = grown;
    }
    frames_[count_++] = frame;
    return true;
  }
  // Needs at least one frame; the walk pushes the root's first and Leave does not remove it.
  const Frame& Top() const noexcept { return frames_[count_ - 1]; }
  // Leaving the element: its settings go with it.
  void Leave(const MarkupNode* element) noexcept {
    // Most moves leave a node that has no frame, so the top goes only when it belongs to this very
    // node.
    if (count_ > 1 && frames_[count_ - 1].element == element) --count_;
  }

 private:
  Frame* frames_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

// The next node in document order inside the root, into the node's
// children only with descend; null at the end. Each element left on the
// way leaves the stack.
MarkupNode* Advance(MarkupNode* node, bool descend, const MarkupNode* root,
                    FrameStack* frames) noexcept {
  if (descend && node->FirstChildNode()) return node->FirstChildNode();
  // Climbs until some ancestor has a next sibling. From the last text in b of a(b, c), b is left
  // first and its frame dropped, then c is returned; reaching the root ends the walk.
  while (node && node != root) {
    frames->Leave(node);
    if (MarkupNode* next = node->NextSiblingNode()) return next;
    node = node->ParentNode();
  }
  return nullptr;
}

}  // namespace

Status StripWhitespaceText(MarkupDocument* document, WhitespaceStripFilter* filter,
                           MarkupNode* root, bool strip, bool preserve) noexcept {
  if (!root) return STATUS_OK;
  const DocumentContext context{document, document ? document->State() : nullptr};
  FrameStack frames;
  if (!frames.Push(Frame{root, strip, preserve})) return STATUS_NO_MEMORY;
  MarkupNode* node = root->FirstChildNode();
  while (node) {
    const Frame in_force = frames.Top();
    if (node->IsElement()) {
      // The element's own name decides for its texts, as xsl:strip-space
      // does; xml:space only turns preserving on and off.
      const uni_char* space = XmlSpaceOf(node);
      Frame inner{node, in_force.strip, in_force.preserve};
      if (!in_force.preserve && Is(space, "preserve")) inner.preserve = true;
      if (in_force.preserve && Is(space, "default")) inner.preserve = false;
      XmlNsName name;
      SetNsNameFromElement(&name, node);
      // Replaces the outer strip setting instead of inheriting it. With a null filter, strip
      // passed as true therefore touches only the root's own texts.
      inner.strip = filter && filter->ShouldStrip(name);
      // An element that changes nothing gets no frame, so the stack grows with changes of settings
      // and not with depth.
      if ((inner.strip != in_force.strip || inner.preserve != in_force.preserve) &&
          !frames.Push(inner))
        return STATUS_NO_MEMORY;
      node = Advance(node, true, root, &frames);
      continue;
    }
    if (IsTextLike(node) && in_force.strip && !in_force.preserve) {
      MarkupNode* last = node;
      MarkupNode* kept = nullptr;
      for (MarkupNode* run = node; run && IsTextLike(run); run = run->NextSiblingNode()) {
        if (!run->IsWhitespaceOnly()) {
          kept = run;
          break;
        }
        last = run;
      }
      if (kept) {
        // A later part of the same run is looked at as a run of its own.
        node = Advance(kept, false, root, &frames);
        continue;
      }
      // Found before anything is removed, since a detached node's sibling and parent links can no
      // longer lead onward.
      MarkupNode* const after = Advance(last, false, root, &frames);
      for (MarkupNode* run = node;;) {
        // Read before the detach for the same reason; last bounds the run, so the loop stops
        // there.
        MarkupNode* const next = run == last ? nullptr : run->NextSiblingNode();
        if (run->DetachFromParent(context, nullptr)) MarkupNode::DeleteSubtree(run);
        if (!next) break;
        run = next;
      }
      node = after;
      continue;
    }
    node = Advance(node, true, root, &frames);
  }
  return STATUS_OK;
}

// With stripping off at the start the root's own texts stay, and the filter decides from its child
// elements down.
Status StripSubtreeWhitespace(MarkupDocument* document, MarkupNode* root,
                              WhitespaceStripFilter* filter) noexcept {
  return StripWhitespaceText(document, filter, root, false, false);
}
