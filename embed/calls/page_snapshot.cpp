#include "embed/calls/page_snapshot.h"

#include "core/base/status/raise.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_string.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/pages/document/page_document.h"
#include "core/url/pages/generated_text.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"
#include "core/xml/xml_ns_registry.h"

namespace {

bool IsHtml(const MarkupNode* node, int32_t type) { return node->IsType(type, XML_NS_TYPE_HTML); }

uni_char Lower(uni_char c) { return c >= u'A' && c <= u'Z' ? static_cast<uni_char>(c + 32) : c; }

// Tabs and line breaks inside the text count for nothing, as an address
// parser drops them ("java&#9;script:" is still a script address).
bool StartsWithNoCase(const uni_char* text, const char* prefix) {
  for (; *prefix; ++prefix, ++text) {
    while (*text == u'\t' || *text == u'\n' || *text == u'\r') ++text;
    if (Lower(*text) != static_cast<uni_char>(*prefix)) return false;
  }
  return true;
}

// Script elements, and a refresh that would take the copy away (to a
// script address, too).
bool IsLeftOut(const MarkupNode* node) {
  if (!node->IsElement()) return false;
  if (IsHtml(node, HTML_ELEMENT_SCRIPT) || node->IsType(SVG_ELEMENT_SCRIPT, XML_NS_TYPE_SVG))
    return true;
  if (!IsHtml(node, HTML_ELEMENT_META) || !node->HasAttribute(HTML_ATTRIBUTE_HTTP_EQUIV, 0, false))
    return false;
  TextBuffer buffer;
  const uni_char* equiv =
      node->GetAttributeAsString(HTML_ATTRIBUTE_HTTP_EQUIV, 0, false, false, &buffer);
  return equiv && StartsWithNoCase(equiv, "refresh");
}

// Event handlers, and the text of an inline frame's own page.
bool RunsCode(const uni_char* name) {
  return (Lower(name[0]) == u'o' && Lower(name[1]) == u'n') || StartsWithNoCase(name, "srcdoc\0");
}

// An address that runs code when followed; the blanks and controls a page
// may put in front count for nothing, as the address parser skips them.
bool IsCodeAddress(const uni_char* value) {
  while (*value && *value <= u' ') ++value;
  return StartsWithNoCase(value, "javascript:") || StartsWithNoCase(value, "vbscript:");
}

class SnapshotWriter {
 public:
  SnapshotWriter(TextBuffer* out, const uni_char* base) : out_(out), base_(base) {}

  void Write(const MarkupNode* root) {
    const MarkupNode* node = root->FirstChildNode();
    while (node) {
      if (Enter(node) && node->FirstChild()) {
        node = node->FirstChildNode();
        continue;
      }
      Leave(node);
      for (;;) {
        if (node->NextSibling()) {
          node = node->NextSiblingNode();
          break;
        }
        node = node->ParentNode();
        if (!node || node == root) {
          node = nullptr;
          break;
        }
        Leave(node);
      }
    }
  }

 private:
  // Whether the node's children are to be written.
  bool Enter(const MarkupNode* node) {
    if (node->IsText() || node->Type() == NODE_TYPE_TEXT_GROUP) {
      const MarkupNode* up = node->ParentNode();
      while (up && !up->IsElement()) up = up->ParentNode();
      const bool raw = up && (IsHtml(up, HTML_ELEMENT_STYLE) || IsHtml(up, HTML_ELEMENT_XMP));
      MarkupNode::WriteTextContent(out_, node, false, raw);
      return false;
    }
    if (!node->IsElement()) return node->Type() == NODE_TYPE_ROOT;
    if (IsLeftOut(node)) return false;
    WriteStartTag(node);
    if (IsHtml(node, HTML_ELEMENT_HEAD) && base_ && *base_) {
      out_->AppendOrRaise(u"<base href=");
      MarkupNode::AppendEscapedText(out_, true, base_, true);
      out_->AppendCharOrRaise(u'>');
    }
    return true;
  }

  void Leave(const MarkupNode* node) {
    if (!node->IsElement() || IsLeftOut(node) || node->HasNoEndTag()) return;
    out_->AppendOrRaise(u"</");
    WriteName(node);
    out_->AppendCharOrRaise(u'>');
  }

  void WriteName(const MarkupNode* node) {
    const uni_char* name = node->GetTagName();
    out_->AppendOrRaise(name ? name : u"span");
  }

  void WriteStartTag(const MarkupNode* element) {
    out_->AppendCharOrRaise(u'<');
    WriteName(element);
    const AttrEntry* slots = element->Slots();
    TextBuffer scratch;
    for (int32_t i = 0; slots && i < element->SlotCount() && slots[i].Code() != 0; ++i) {
      if (slots[i].IsSpecial()) continue;
      const uni_char* name = element->GetAttributeName(i);
      if (!name || !*name || RunsCode(name)) continue;
      const uni_char* value = element->GetAttributeAsStringAt(i, slots[i].Code(), true, &scratch);
      if (value && IsCodeAddress(value)) continue;
      out_->AppendCharOrRaise(u' ');
      out_->AppendOrRaise(name);
      if (!value) continue;
      out_->AppendCharOrRaise(u'=');
      MarkupNode::AppendEscapedText(out_, true, value, true);
    }
    out_->AppendCharOrRaise(u'>');
  }

  TextBuffer* out_;
  const uni_char* base_;
};

}  // namespace

Status DruvWritePageSnapshot(PageDocument* page, UrlHandle* out) {
  *out = UrlHandle();
  UrlModule* urls = UrlModule::Current();
  MarkupNode* root = page ? page->GetRootElement() : nullptr;
  if (!urls || !urls->Facade() || !root) return STATUS_ERROR;
  UniString base;
  if (!page->GetUrl().IsEmpty())
    RETURN_IF_ERROR(page->GetUrl().CopyUniStringAttribute(URL_USTR_NAME, &base));
  TextBuffer markup;
  RETURN_IF_ERROR(RecoveryFrame::Run([&] {
    markup.AppendOrRaise(u"<!DOCTYPE html>\n");
    SnapshotWriter(&markup, base.CStr()).Write(root);
  }));
  UrlHandle url;
  RETURN_IF_ERROR(urls->Facade()->GetNewInternalUrl(&url));
  RETURN_IF_ERROR(url.SetStringAttribute(URL_STR_CONTENT_TYPE, "text/html"));
  RETURN_IF_ERROR(AppendGeneratedText(
      url, GENERATED_RAW,
      std::u16string_view(markup.CStr(), static_cast<size_t>(markup.Length()))));
  RETURN_IF_ERROR(FinishGeneratedData(url));
  *out = url;
  return STATUS_OK;
}
