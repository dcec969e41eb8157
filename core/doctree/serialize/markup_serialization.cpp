// Writing a subtree back as markup, as the source had it. The walk follows
// the TreeNode links in a loop, so any depth is safe.
#include "core/base/status/raise.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_cstring.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// Type codes are matched together with a namespace, so an element of another namespace with the
// same number doesn't count as the HTML one.
bool IsHtml(const MarkupNode* node, int32_t type) noexcept {
  return node->IsType(type, XML_NS_TYPE_HTML);
}

// Text below these is written as it is.
bool HoldsRawText(const MarkupNode* element) noexcept {
  // The style element is tested once per namespace, HTML and SVG. The other names count only as
  // HTML.
  return IsHtml(element, HTML_ELEMENT_SCRIPT) || IsHtml(element, HTML_ELEMENT_XMP) ||
         IsHtml(element, HTML_ELEMENT_STYLE) || element->IsType(SVG_ELEMENT_STYLE, XML_NS_TYPE_SVG);
}

// A text group counts as text: Enter hands it to WriteText whole and the walk doesn't go down into
// it.
bool IsTextLike(const MarkupNode* node) noexcept {
  return node->IsText() || node->Type() == NODE_TYPE_TEXT_GROUP;
}

const uni_char* StoredText(const MarkupNode* node, int32_t code) noexcept {
  return reinterpret_cast<const uni_char*>(node->GetAttribute(code, ATTR_STRING, 0, 0, false));
}

// Holds no state between nodes; the caller keeps the order: Enter, then the children if Enter
// answered true, then Leave. Leave is also called when Enter answered false.
class MarkupWriter {
 public:
  MarkupWriter(TextBuffer* buffer, bool raw, const MarkupNode* stop, bool xml) noexcept
      : buffer_(buffer), raw_(raw), stop_(stop), xml_(xml) {}

  // Writes what stands before the node's children; false when its
  // children are written with it (or not at all).
  bool Enter(const MarkupNode* node) {
    if (IsTextLike(node)) {
      WriteText(node);
      // Overlapping source puts an ancestor's end in the middle of another subtree, so the end tag
      // is written where it stood, not when the walk leaves the ancestor.
      if (node->CarriesEndTag()) WriteCarriedEndTags(node);
      return false;
    }
    switch (node->Type()) {
      case NODE_TYPE_COMMENT:
        buffer_->AppendOrRaise(u"<!--");
        buffer_->AppendOrRaise(StoredText(node, HTML_ATTRIBUTE_CONTENT));
        buffer_->AppendOrRaise(u"-->");
        return false;
      case NODE_TYPE_PROCESSING_INSTRUCTION:
        buffer_->AppendOrRaise(u"<?");
        buffer_->AppendOrRaise(StoredText(node, HTML_ATTRIBUTE_TARGET));
        buffer_->AppendCharOrRaise(u' ');
        buffer_->AppendOrRaise(StoredText(node, HTML_ATTRIBUTE_CONTENT));
        buffer_->AppendOrRaise(u"?>");
        return false;
      default:
        break;
    }
    // Other node types write nothing themselves, but their children are still walked.
    if (!node->IsElement()) return true;
    // Raw output has no element tags from here: a BR becomes a newline and other elements
    // contribute only what their children write.
    if (raw_) {
      if (!IsHtml(node, HTML_ELEMENT_BR)) return true;
      buffer_->AppendCharOrRaise(u'\n');
      return false;
    }
    WriteStartTag(node);
    // For source like <b><p></b>x</p>, where P carries B's end tag, this gives <B><P></B>x</P>:
    // the carried tag follows P's start tag and precedes P's children.
    if (node->CarriesEndTag()) WriteCarriedEndTags(node);
    return true;
  }

  // The element's end tag, after its children.
  void Leave(const MarkupNode* node) {
    // An element with an end tag node had its end tag written by WriteCarriedEndTags, so writing
    // it here would double it. One that was not closed gets none.
    if (raw_ || !node->IsElement() || node->GetEndTagNode(false) || !node->IsClosed()) return;
    // In XML an element without non-generated children was already ended by the slash in its start
    // tag; both tests must stay the same.
    if (xml_ ? !node->FirstChildNonGenerated() : node->HasNoEndTag()) return;
    WriteEndTag(node);
  }

 private:
  void WriteName(const MarkupNode* node) {
    if (xml_) WritePrefix(node->NamespaceIndex());
    const uni_char* name = node->GetTagName();
    if (!name) name = u"UNKNOWN";
    // Only known HTML elements outside XML are upper-cased, and only the letters a to z: h1
    // becomes H1. Unknown elements keep their stored case.
    const bool upper = !xml_ && node->GetNamespaceType() == XML_NS_TYPE_HTML &&
                       node->Type() != NODE_TYPE_UNKNOWN_ELEMENT;
    for (const uni_char* c = name; *c; ++c)
      buffer_->AppendCharOrRaise(upper && *c >= u'a' && *c <= u'z' ? static_cast<uni_char>(*c - 32)
                                                                   : *c);
  }

  void WritePrefix(int32_t namespace_index) {
    const uni_char* uri = nullptr;
    const uni_char* prefix = nullptr;
    // Without a registered or non-empty prefix the name stands alone, with no colon.
    if (!MarkupNode::GetNamespaceUriAndPrefix(namespace_index, &uri, &prefix) || !prefix ||
        !*prefix)
      return;
    buffer_->AppendOrRaise(prefix);
    buffer_->AppendCharOrRaise(u':');
  }

  void WriteStartTag(const MarkupNode* element) {
    buffer_->AppendCharOrRaise(u'<');
    WriteName(element);
    const AttrEntry* slots = element->Slots();
    TextBuffer scratch;
    // The used slots come first: a code of 0 ends the list even before SlotCount.
    for (int32_t i = 0; slots && i < element->SlotCount() && slots[i].Code() != 0; ++i) {
      if (slots[i].IsSpecial()) continue;
      const uni_char* name = element->GetAttributeName(i);
      if (!name) continue;
      buffer_->AppendCharOrRaise(u' ');
      // The default namespace declaration is kept under an empty name.
      if (!*name) {
        buffer_->AppendOrRaise(u"xmlns");
      } else {
        if (xml_) WritePrefix(slots[i].Namespace());
        buffer_->AppendOrRaise(name);
      }
      const uni_char* text = element->GetAttributeAsStringAt(i, slots[i].Code(), true, &scratch);
      // An attribute without a text value is written as its bare name, with no equals sign.
      if (!text) continue;
      buffer_->AppendCharOrRaise(u'=');
      MarkupNode::AppendEscapedText(buffer_, xml_, text, true);
    }
    if (xml_ && !element->FirstChildNonGenerated()) buffer_->AppendCharOrRaise(u'/');
    buffer_->AppendCharOrRaise(u'>');
  }

  void WriteEndTag(const MarkupNode* element) {
    buffer_->AppendOrRaise(u"</");
    WriteName(element);
    buffer_->AppendCharOrRaise(u'>');
  }

  // Every ancestor below the stop node that ended at this node, inner first.
  void WriteCarriedEndTags(const MarkupNode* node) {
    // Climbing from the node gives the inner end tags first. The stop node itself is excluded, and
    // a null stop lets the climb reach the root.
    for (const MarkupNode* up = node->ParentNode(); up && up != stop_; up = up->ParentNode()) {
      if (up->GetEndTagNode(false) == node) WriteEndTag(up);
    }
  }

  void WriteText(const MarkupNode* node) {
    if (node->IsCDataSection()) {
      buffer_->AppendOrRaise(u"<![CDATA[");
      // Character data goes out unescaped whatever the mode, since the section's delimiters
      // protect it.
      MarkupNode::WriteTextContent(buffer_, node, xml_, true);
      buffer_->AppendOrRaise(u"]]>");
      return;
    }
    bool raw = raw_;
    if (!raw) {
      // Text inside a group has the group as its parent, so groups are skipped to find the element
      // that decides whether escaping applies.
      const MarkupNode* up = node->ParentNode();
      while (up && IsTextLike(up)) up = up->ParentNode();
      raw = up && HoldsRawText(up);
    }
    MarkupNode::WriteTextContent(buffer_, node, xml_, raw);
  }

  TextBuffer* buffer_;
  bool raw_;
  // Not owned; null means no limit.
  const MarkupNode* stop_;
  bool xml_;
};

}  // namespace

// Walks the subtree in document order without recursion: down after Enter, sideways to a sibling,
// or up with a Leave for each parent finished. With include_self false only the children are
// written, and an empty node writes nothing.
void MarkupNode::SerializeMarkup(TextBuffer* buffer, bool raw, bool include_self,
                                 const MarkupNode* stop, bool xml) const {
  // The default stop lets this node's own end tag be carried only when the node itself is written.
  // A stop higher up also lets end tags of ancestors outside the subtree be written, if they ended
  // inside it.
  if (!stop) stop = include_self ? ParentNode() : this;
  MarkupWriter writer(buffer, raw, stop, xml);
  const MarkupNode* node = include_self ? this : FirstChildNode();
  while (node) {
    if (writer.Enter(node) && node->FirstChild()) {
      node = node->FirstChildNode();
      continue;
    }
    writer.Leave(node);
    // Up to the next node whose subtree is still to be written.
    for (;;) {
      // Tested before the sibling step, or the walk would run on into the siblings of the starting
      // node. For a P holding one text, the climb leaves P, writes its end tag, and the next round
      // ends here.
      if (node == this) {
        node = nullptr;
        break;
      }
      if (node->NextSibling()) {
        node = node->NextSiblingNode();
        break;
      }
      node = node->ParentNode();
      // Without include_self the climb ends before Leave, as no start tag was written for this
      // node.
      if (!node || (node == this && !include_self)) {
        node = nullptr;
        break;
      }
      writer.Leave(node);
    }
  }
}

Status MarkupNode::SerializeMarkupSafe(TextBuffer* buffer, bool raw, bool include_self,
                                       const MarkupNode* stop, bool xml) const noexcept {
  // Taken before the run, so that text already in the buffer survives a failure: with 10
  // characters before and 25 at the failure, it is cut back to 10.
  const int length = buffer->Length();
  const Status status =
      RecoveryFrame::Run([&] { SerializeMarkup(buffer, raw, include_self, stop, xml); });
  // A caller that goes on after the failure finds what it had written.
  if (status != STATUS_OK && buffer->Length() > length) buffer->SetLength(length);
  return status;
}
