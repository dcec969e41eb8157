// How an object element is shown, decided from its attributes, its params
// and what is known of its data, and the params it is read from.
#include <string_view>

#include "core/base/strings/text_buffer.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/hooks/object_type_host.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/url/resource/url_resource.h"
#include "core/xml/xml_ns_registry.h"

ObjectTypeHost::~ObjectTypeHost() = default;

namespace {

bool IsHtml(const MarkupNode* node, int32_t type) noexcept {
  return node->IsType(type, XML_NS_TYPE_HTML);
}

uni_char Upper(uni_char c) noexcept {
  return c >= u'a' && c <= u'z' ? static_cast<uni_char>(c - 32) : c;
}

bool EqualsNoCase(std::u16string_view text, std::u16string_view upper) noexcept {
  if (text.size() != upper.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (Upper(text[i]) != upper[i]) return false;
  return true;
}

std::u16string_view View(const uni_char* text) noexcept {
  return text ? std::u16string_view(text) : std::u16string_view();
}

// The params below the element in document order, nested objects and
// applets passed over.
template <class Visit>
void ForEachParam(const MarkupNode* element, Visit&& visit) noexcept {
  if (IsHtml(element, HTML_ELEMENT_PARAM)) {
    visit(element);
    return;
  }
  const TreeNode* end = element->NextAfterSubtree();
  for (const TreeNode* walk = element->FirstChild(); walk && walk != end;) {
    const auto* node = static_cast<const MarkupNode*>(walk);
    if (IsHtml(node, HTML_ELEMENT_OBJECT) || IsHtml(node, HTML_ELEMENT_APPLET)) {
      walk = node->NextAfterSubtree();
      continue;
    }
    if (IsHtml(node, HTML_ELEMENT_PARAM) && !visit(node)) return;
    walk = walk->Next();
  }
}

const uni_char* ParamName(const MarkupNode* param, TextBuffer* buffer) noexcept {
  return param->GetAttributeAsString(HTML_ATTRIBUTE_NAME, 0, false, false, buffer);
}

bool HoldsEmbed(const MarkupNode* element) noexcept {
  if (IsHtml(element, HTML_ELEMENT_EMBED)) return true;
  const TreeNode* end = element->NextAfterSubtree();
  for (const TreeNode* walk = element->FirstChild(); walk && walk != end; walk = walk->Next())
    if (IsHtml(static_cast<const MarkupNode*>(walk), HTML_ELEMENT_EMBED)) return true;
  return false;
}

// Content codes as display kinds.
int32_t KindOfContent(int32_t code, ObjectTypeHost* host) noexcept {
  switch (code) {
    case 0:
    case 1:
    case 4:
    case 8:
      return HTML_ELEMENT_IFRAME;
    case 2:
      return !host || host->ShowsSvgAsFrame() ? HTML_ELEMENT_IFRAME : HTML_ELEMENT_OBJECT;
    case 5:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 32:
      return HTML_ELEMENT_IMG;
    case 15:
    case 16:
      return HTML_ELEMENT_EMBED;
    default:
      return HTML_ELEMENT_OBJECT;
  }
}

}  // namespace

const uni_char* MarkupNode::GetParamMovieSource(TextBuffer* buffer) const noexcept {
  const uni_char* found = nullptr;
  ForEachParam(this, [&](const MarkupNode* param) {
    TextBuffer name_buffer;
    const std::u16string_view name = View(ParamName(param, &name_buffer));
    if (!EqualsNoCase(name, u"FILENAME") && !EqualsNoCase(name, u"MOVIE") &&
        !EqualsNoCase(name, u"URL") && !EqualsNoCase(name, u"SRC"))
      return true;
    found = param->GetAttributeAsString(HTML_ATTRIBUTE_VALUE, 0, false, false, buffer);
    return false;
  });
  return found;
}

const uni_char* MarkupNode::FindParamType(const uni_char** code_type, TextBuffer* type_buffer,
                                          TextBuffer* code_buffer) const noexcept {
  const uni_char* type = nullptr;
  ForEachParam(this, [&](const MarkupNode* param) {
    TextBuffer name_buffer;
    const std::u16string_view name = View(ParamName(param, &name_buffer));
    if (EqualsNoCase(name, u"TYPE")) {
      type = param->GetAttributeAsString(HTML_ATTRIBUTE_VALUE, 0, false, false, type_buffer);
      return false;
    }
    if (code_type && !*code_type && EqualsNoCase(name, u"CODETYPE"))
      *code_type = param->GetAttributeAsString(HTML_ATTRIBUTE_VALUE, 0, false, false, code_buffer);
    return true;
  });
  return type;
}

int32_t MarkupNode::CountParams() const noexcept {
  int32_t count = 0;
  ForEachParam(this, [&](const MarkupNode*) {
    ++count;
    return true;
  });
  return count;
}

void MarkupNode::CollectParams(const uni_char** names, const uni_char** values,
                               int32_t* count) const noexcept {
  ForEachParam(this, [&](const MarkupNode* param) {
    // Names and values stand as written; a text made for the call would
    // not outlive it.
    const uni_char* name = ParamName(param, nullptr);
    if (!name || !*name) return true;
    const uni_char* value =
        param->GetAttributeAsString(HTML_ATTRIBUTE_VALUE, 0, false, false, nullptr);
    names[*count] = name;
    values[*count] = value ? value : u"";
    ++*count;
    return true;
  });
}

int32_t MarkupNode::ResolveObjectType(const UrlHandle& data, int32_t* kind, bool may_wait,
                                      ObjectTypeHost* host) const noexcept {
  constexpr int32_t DECIDED = 3;
  constexpr int32_t WAIT = 2;
  // An element whose end was parsed has all its params.
  const bool forced = IsClosed() || !may_wait;
  TextBuffer buffers[4];
  const std::u16string_view class_id =
      View(GetAttributeAsString(HTML_ATTRIBUTE_CLASSID, 0, false, false, &buffers[0]));
  if (!class_id.empty()) {
    // Java never runs here: a JAVA: class id decides nothing by itself.
    const std::u16string_view applet = host ? host->AppletClassId() : std::u16string_view();
    if (!applet.empty() && class_id.size() == applet.size()) {
      bool same = true;
      for (size_t i = 0; i < applet.size() && same; ++i)
        same = Upper(class_id[i]) == Upper(applet[i]);
      if (same) {
        *kind = HTML_ELEMENT_IFRAME;
        return forced ? DECIDED : WAIT;
      }
    }
  }
  if (data.Type() == URL_TYPE_TV) {
    *kind = HTML_ELEMENT_IMG;
    return DECIDED;
  }
  const uni_char* type = GetAttributeAsString(HTML_ATTRIBUTE_TYPE, 0, false, false, &buffers[1]);
  if (!type || !*type)
    type = GetAttributeAsString(HTML_ATTRIBUTE_CODETYPE, 0, false, false, &buffers[1]);
  if (!type || !*type) {
    const uni_char* code_type = nullptr;
    type = FindParamType(&code_type, &buffers[2], &buffers[3]);
    if (!type || !*type) type = code_type;
  }
  const std::u16string_view type_text = View(type);
  *kind = HTML_ELEMENT_OBJECT;
  if (type_text.empty() && !forced) return WAIT;
  if (data.IsEmpty() && !forced) return WAIT;
  if (data.IsEmpty()) {
    if (HoldsEmbed(this) || type_text.empty()) return DECIDED;
    if (host && host->IsPluginType(type_text)) *kind = HTML_ELEMENT_EMBED;
    return DECIDED;
  }
  const int32_t load_state = data.GetIntAttribute(URL_INT_LOAD_STATE);
  if (load_state == URL_LOAD_STATE_FAILED) return DECIDED;
  if (load_state == URL_LOAD_STATE_UNLOADED) return WAIT;
  const int32_t content = data.GetIntAttribute(URL_INT_CONTENT_CODE, true);
  if (load_state == URL_LOAD_STATE_LOADING && type_text.empty() && content == CONTENT_UNDETERMINED)
    return WAIT;
  if (data.Type() == URL_TYPE_HTTP || data.Type() == URL_TYPE_HTTPS) {
    const int32_t status = data.GetIntAttribute(URL_INT_HTTP_STATUS, true);
    if (status >= 400) return DECIDED;
    if (status == 0 && load_state == URL_LOAD_STATE_LOADING) return WAIT;
  }
  ByteString received;
  data.GetStringAttribute(URL_STR_MIME_TYPE, &received, true);
  UniString mime;
  if (!received.IsEmpty() && mime.SetFrom8(received.CStr()) != STATUS_OK)
    return STATUS_NO_MEMORY.Value();
  const std::u16string_view mime_type = mime.IsEmpty() ? type_text : View(mime.CStr());
  if (host && !mime_type.empty() && host->IsPluginType(mime_type)) {
    *kind = HTML_ELEMENT_EMBED;
    return forced ? DECIDED : WAIT;
  }
  int32_t code = content;
  if (code == CONTENT_UNDETERMINED) {
    code = host && !mime_type.empty() ? host->HandlerContentCode(mime_type) : -1;
    if (code < 0) return DECIDED;
  }
  *kind = KindOfContent(code, host);
  return DECIDED;
}

int32_t MarkupNode::GetObjectImageType(const UrlHandle* url, int32_t* type) const noexcept {
  *type = Type();
  if (!url || url->IsEmpty()) return 2;
  if (url->GetIntAttribute(URL_INT_CONTENT_CODE, true) == 2 &&
      url->GetIntAttribute(URL_INT_LOAD_STATE) != URL_LOAD_STATE_FAILED)
    *type = HTML_ELEMENT_IFRAME;
  return 3;
}

namespace {

// An object's data shown otherwise than as a plug-in: undecided, an image,
// or an SVG document in a frame.
bool DataShownWithoutPlugin(const MarkupNode* object, const MarkupDocState* state,
                            ObjectTypeHost* host) noexcept {
  const UrlHandle* data = object->GetResolvedUrlAttribute(HTML_ATTRIBUTE_DATA, 0, false, state);
  const UrlHandle empty;
  int32_t kind = 0;
  const int32_t answer = object->ResolveObjectType(data ? *data : empty, &kind, true, host);
  if (answer == 2) return true;
  if (answer != 3) return false;
  if (kind == HTML_ELEMENT_IMG) return true;
  int32_t image_type = 0;
  return kind == HTML_ELEMENT_IFRAME && object->GetObjectImageType(data, &image_type) == 3 &&
         image_type == HTML_ELEMENT_IFRAME;
}

bool HasUsemap(const MarkupNode* element) noexcept {
  return element->HasAttribute(HTML_ATTRIBUTE_USEMAP, 0, false);
}

}  // namespace

namespace {

struct PluginSettingChange {
  PageDocumentView* page;
  const MarkupDocState* state;
  bool plugins_on;
  MarkupNode* frame_element;
  ObjectTypeHost* host;
};

// One element's marks; true when its children are visited the same way.
bool MarkForPluginSetting(MarkupNode* element, const PluginSettingChange& change) noexcept {
  LayoutNode* box = element->GetLayoutBox();
  if (!box) return false;
  PageDocumentView* page = change.page;
  const bool depends = box->DependsOnDocument();
  if (box->ShowsInlineDocument() && element->IsType(SVG_ELEMENT_SVG, XML_NS_TYPE_SVG) &&
      !change.plugins_on) {
    MarkupNode* frame = change.frame_element;
    if (frame && IsHtml(frame, HTML_ELEMENT_OBJECT)) {
      MarkupNode* parent = frame->ParentNode();
      const bool generated_in_embed =
          frame->Origin() == NODE_ORIGIN_LAYOUT && parent && IsHtml(parent, HTML_ELEMENT_EMBED);
      if (!generated_in_embed) frame->MarkStructureDirty(page, 0);
    }
    return false;
  }
  if (depends && IsHtml(element, HTML_ELEMENT_OBJECT) && !change.plugins_on) {
    element->MarkStructureDirty(page, 0);
    return false;
  }
  if (!depends) {
    if (box->IsPluginContent() || box->IsImageContent()) return false;
    if (IsHtml(element, HTML_ELEMENT_OBJECT) && change.plugins_on) {
      if (DataShownWithoutPlugin(element, change.state, change.host))
        element->MarkStructureDirty(page, 0);
      return false;
    }
    if (HasUsemap(element)) {
      element->MarkStructureDirty(page, 0);
      return false;
    }
    if (box->HasBackgroundImage()) element->MarkBoxDirty(page, true, false);
    return true;
  }
  if (HasUsemap(element)) {
    element->MarkStructureDirty(page, 0);
    return false;
  }
  if (box->IsPluginContent() && change.plugins_on) {
    int32_t image_type = 0;
    if (element->GetObjectImageType(element->GetEmbedSrc(change.state), &image_type) == 3 &&
        image_type == HTML_ELEMENT_IFRAME) {
      element->MarkStructureDirty(page, 0);
      return false;
    }
  }
  element->MarkBoxDirty(page, true, false);
  return false;
}

}  // namespace

// Children are visited in document order by a walk, never by recursion.
void MarkupNode::InvalidateForPluginSetting(PageDocumentView* page, const MarkupDocState* state,
                                            bool plugins_on, MarkupNode* frame_element,
                                            ObjectTypeHost* host) noexcept {
  const PluginSettingChange change{page, state, plugins_on, frame_element, host};
  const TreeNode* end = NextAfterSubtree();
  for (TreeNode* walk = this; walk && walk != end;) {
    auto* node = static_cast<MarkupNode*>(walk);
    const bool descend = node->IsElement() && MarkForPluginSetting(node, change);
    walk = descend ? walk->Next() : node->NextAfterSubtree();
  }
}
