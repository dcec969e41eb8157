// URL attributes resolved against arbitrary xml:base chains, codebases,
// values and base URLs: the value keeps one URL until its subtree forgets
// it, that URL is what resolving the text again gives, after a new base and
// a forget it follows the new base, after a changed xml:base, codebase or
// value the element is told of it follows the change (and a script reads
// it), and the tree gives back all it took.
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/strings/text_buffer.h"
#include "core/doctree/attributes/attr_keywords.h"
#include "core/doctree/attributes/token_attribute.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/service/url_module.h"
#include "fuzz/markup_fuzz.h"

namespace {

constexpr int32_t XML_BASE = 10;

constexpr const char16_t* DOCUMENTS[] = {u"http://example.com/dir/page.html", u"file://localhost/c/page.htm",
                                         u"https://h.example/a/b?q#f", u""};

struct Kind {
  int32_t type;
  int32_t code;
} constexpr KINDS[] = {{HTML_ELEMENT_A, HTML_ATTRIBUTE_HREF},     {HTML_ELEMENT_LINK, HTML_ATTRIBUTE_HREF},
                       {HTML_ELEMENT_OBJECT, HTML_ATTRIBUTE_DATA}, {HTML_ELEMENT_IMG, HTML_ATTRIBUTE_USEMAP},
                       {HTML_ELEMENT_IMG, HTML_ATTRIBUTE_SRC},     {HTML_ELEMENT_SCRIPT, HTML_ATTRIBUTE_SRC}};

UrlHandle MakeUrl(std::u16string_view name) {
  UrlHandle url;
  if (!name.empty()) fuzz::Check(UrlModule::Current()->Facade()->GetUrl(&url, name) != STATUS_NO_MEMORY);
  return url;
}

// Unique URLs ("javascript:") are new records each time: compared by name.
std::u16string Name(const UrlHandle& url) {
  UniString name;
  if (!url.IsEmpty()) fuzz::Check(url.CopyUniStringAttribute(URL_USTR_FULL, &name).IsOk());
  return name.CStr() ? std::u16string(name.CStr()) : std::u16string();
}

void Run(const uint8_t* data, size_t size) {
  std::vector<std::u16string> fields(5);
  size_t field = 0;
  for (char16_t c : fuzz::SeamTestText(data, size)) {
    if (c == 0 && field + 1 < fields.size())
      ++field;
    else
      fields[field] += c;
  }
  const Kind kind = KINDS[data[1] % 6];
  MarkupDocState state;
  state.SetStandardsMode(data[1] & 0x80);
  state.SetBaseUrl(MakeUrl(DOCUMENTS[data[2] & 3]));
  if (data[2] & 4) state.SetBaseHref(MakeUrl(u"http://base.example/b/"));

  const fuzz::MarkupBalance balance(XmlNsRegistry::Current());
  MarkupNode* parent = MarkupNode::Create();
  fuzz::Check(parent && parent->Construct(&state, XML_NS_INDEX_HTML, HTML_ELEMENT_DIV, nullptr, 0, false).IsOk());
  TokenAttribute tokens[3];
  tokens[0].code = kind.code;
  tokens[0].value = fields[2].c_str();
  tokens[0].value_length = static_cast<int32_t>(fields[2].size());
  if (data[3] & 1) {
    tokens[1].code = HTML_ATTRIBUTE_CODEBASE;
    tokens[1].value = fields[3].c_str();
    tokens[1].value_length = static_cast<int32_t>(fields[3].size());
  }
  MarkupNode* node = MarkupNode::Create();
  fuzz::Check(node && node->Construct(&state, XML_NS_INDEX_HTML, kind.type, tokens, 0, false).IsOk());
  node->AppendTo(parent);
  auto set_xml_base = [](MarkupNode* element, const std::u16string& text) {
    fuzz::Check(element->SetAttribute(XML_BASE, ATTR_STRING, reinterpret_cast<uintptr_t>(text.c_str()), false,
                                      XML_NS_INDEX_XML, false, false, false, true, false) >= 0);
  };
  if (data[3] & 2) set_xml_base(parent, fields[0]);
  if (data[3] & 4) set_xml_base(node, fields[1]);

  // The value as stored (an object's data is collapsed when parsed).
  auto fresh = [&] {
    auto text = reinterpret_cast<const uni_char*>(node->GetAttribute(kind.code, ATTR_STRING, 0, 0, false));
    UrlHandle url;
    fuzz::Check(node->ResolveUrl(&url, text ? text : u"", &state, kind.code).IsOk());
    return url;
  };
  const UrlHandle* url = node->GetResolvedUrlAttribute(kind.code, 0, false, &state);
  fuzz::Check(url && Name(*url) == Name(fresh()));
  fuzz::Check(node->GetResolvedUrlAttribute(kind.code, 0, false, &state) == url);

  const UrlHandle old = *url;
  state.SetBaseHref(MakeUrl(fields[4]));
  fuzz::Check(node->GetResolvedUrlAttribute(kind.code, 0, false, &state)->Record() == old.Record());
  parent->ForgetResolvedUrls();
  url = node->GetResolvedUrlAttribute(kind.code, 0, false, &state);
  fuzz::Check(url && Name(*url) == Name(fresh()));

  // An attribute changed after the element was built and the element told:
  // what it keeps follows the change.
  MarkupNode* changed = node;
  int32_t code = kind.code;
  int32_t namespace_index = 0;
  const std::u16string* text = &fields[3];
  switch (data[3] >> 3 & 3) {
    case 0:
      changed = parent;
      code = XML_BASE;
      namespace_index = XML_NS_INDEX_XML;
      text = &fields[1];
      break;
    case 1: code = HTML_ATTRIBUTE_CODEBASE; text = &fields[0]; break;
    case 2: break;
    default: code = HTML_ATTRIBUTE_TITLE; break;
  }
  fuzz::Check(changed->SetAttribute(code, ATTR_STRING, reinterpret_cast<uintptr_t>(text->c_str()), false,
                                    namespace_index, false, false, false, true, false) >= 0);
  DocumentContext context;
  context.state = &state;
  fuzz::Check(changed->OnAttributeChanged(context, code, namespace_index, false).IsOk());
  url = node->GetResolvedUrlAttribute(kind.code, 0, false, &state);
  fuzz::Check(url && Name(*url) == Name(fresh()));
  // A script reads the URL it keeps, or nothing when it makes none.
  TextBuffer buffer;
  const uni_char* read = node->GetAttributeAsText(&state, kind.code, nullptr, 0, &buffer, true);
  fuzz::Check(IsResolvedUrlAttribute(kind.type, kind.code) ? (read == nullptr) == url->IsEmpty() : read != nullptr);

  MarkupNode::DeleteSubtree(parent);
  balance.CheckBack();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  static ManualClock clock(0, 1.6e12);
  SetCoreClock(&clock);
  fuzz::Check(Core::Create().IsOk());
  {
    ConsoleModule console;
    UrlModule urls;
    MarkupModule markup;
    fuzz::Check(g_core.InstallModule(ConsoleModule::SLOT, &console).IsOk());
    fuzz::Check(g_core.InstallModule(UrlModule::SLOT, &urls).IsOk());
    fuzz::Check(g_core.InstallModule(MarkupModule::SLOT, &markup).IsOk());
    fuzz::Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
    Run(data, size);
    g_core.DestroyModules();
  }
  Core::Delete();
  SetCoreClock(nullptr);
  return 0;
}
