// A document for the element code's tests: a WML one, and an environment
// that records what it is asked and answers simply.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/memory/own.h"
#include "core/base/strings/uni_string.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/attributes/attr_value_object.h"
#include "core/doctree/attributes/attr_values.h"
#include "core/doctree/hooks/markup_environment.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/url/resource/url_handle.h"

namespace doctree_test {

// Answers yes to both the XML and the WML question, as a WML deck is an XML document too. GetUrl
// hands out a reference to the member, so it is valid only while the document lives.
class WmlDocument : public MarkupDocStateOwner {
 public:
  const UrlHandle& GetUrl() const override { return url_; }
  bool IsXmlDocument() const override { return true; }
  bool IsWmlDocument() const override { return true; }

 private:
  UrlHandle url_;
};

// Holds only what it was made from, so that making it can fail only once.
class MarkedStyle : public AttrValueObject {
 public:
  explicit MarkedStyle(std::u16string_view text) : text(text) {}
  // A view, not a copy: the characters stay with the caller and must outlive this object. An
  // owning string could need a second allocation.
  std::u16string_view text;
};

// Records what parsing asks of the document. Its lists have room made
// first, as the allocation sweeps fail every allocation in turn.
class RecordingEnvironment : public MarkupEnvironment {
 public:
  // Eight entries fit in each of these four lists; a ninth would make push_back allocate in the
  // middle of a parse.
  RecordingEnvironment() {
    svg_calls.reserve(8);
    noted.reserve(8);
    compiled.reserve(8);
    registered.reserve(8);
  }
  Status ParseStyleAttribute(std::u16string_view text, const UrlHandle&,
                             Own<AttrValueObject>* out) override {
    // Text without a colon holds no declaration.
    if (text.find(u':') != std::u16string_view::npos)
      *out = MakeOwn<MarkedStyle>(text);
    // Reads as (no colon, or an object was made) ? OK : NO_MEMORY. "red" succeeds and leaves *out
    // as it was; "color:red" succeeds only if MakeOwn gave an object.
    return text.find(u':') == std::u16string_view::npos || *out ? STATUS_OK : STATUS_NO_MEMORY;
  }
  // Unlike the style answer there is no test of the text, so even empty text yields an object.
  Status ParseMediaAttribute(std::u16string_view text, Own<AttrValueObject>* out) override {
    *out = MakeOwn<MarkedStyle>(text);
    return *out ? STATUS_OK : STATUS_NO_MEMORY;
  }
  // The value is just the length of the text, so a test can foretell it: "10px" comes back as the
  // number 4. What was asked is kept as a pair of code and namespace index.
  Status ParseSvgAttribute(MarkupNode*, int32_t code, int32_t namespace_index,
                           std::u16string_view text, uintptr_t* value, uint32_t* kind) override {
    svg_calls.push_back({code, namespace_index});
    *value = text.size();
    *kind = ATTR_NUMBER;
    return STATUS_OK;
  }
  void NoteHandlerType(int32_t event_type) override { noted.push_back(event_type); }
  Status CompileEventHandler(MarkupNode*, int32_t event_type, std::u16string_view text) override {
    // The text is copied because the view need not outlast the call. The entry is made before
    // compile_status is returned, so a compile told to fail is still on record.
    compiled.push_back({event_type, std::u16string(text)});
    return compile_status;
  }
  Status EnsureWmlContext() override { return wml_status; }
  // Shares its flag with HasScriptEnvironment, so the two answers agree: with scripting false,
  // constructing fails and none is reported.
  Status ConstructScriptEnvironment() override { return scripting ? STATUS_OK : Status(-1); }
  bool HasScriptEnvironment() override { return scripting; }
  Status RegisterXmlEventsListener(MarkupNode*, XmlEventsListener* listener) override {
    registered.push_back(listener);
    return STATUS_OK;
  }
  Status RebindXmlEventsListener(MarkupNode*, XmlEventsListener*) override {
    ++rebinds;
    return STATUS_OK;
  }

  Status AssociateFormControl(MarkupNode*, std::u16string_view form_id) override {
    forms.push_back(std::u16string(form_id));
    return STATUS_OK;
  }
  Status CreateCanvasObject(MarkupNode*, Own<AttrValueObject>* out) override {
    *out = MakeOwn<AttrValueObject>();
    return *out ? STATUS_OK : STATUS_NO_MEMORY;
  }
  Status CreateFormValue(MarkupNode*, Own<AttrValueObject>* out) override {
    *out = MakeOwn<AttrValueObject>();
    return *out ? STATUS_OK : STATUS_NO_MEMORY;
  }
  Status BindObjectPlugin(MarkupNode*, std::u16string_view type) override {
    plugins.push_back(std::u16string(type));
    return STATUS_OK;
  }
  Status AnnounceSvgElement(MarkupNode*) override {
    // Counted even when svg_status makes the call fail.
    ++svg_elements;
    return svg_status;
  }
  void ClearPageLayoutFlag() override { ++layout_flag_cleared; }
  bool AllowsLinkCharset(const UrlHandle&, const char* document_charset, const UrlHandle&,
                         const char* charset) override {
    // Each check is kept as "document>link", such as "utf-8>iso-8859-1". Both pointers must be
    // non-null, as a std::string cannot be built from or extended by a null one.
    charset_checks.push_back(std::string(document_charset) + ">" + charset);
    return allow_charset;
  }
  // "$(x)" reads "X".
  Status SubstituteWmlVariables(std::u16string_view text, UniString* out) override {
    std::u16string result(text);
    // Searches from the start after each replacement. It ends because every pass takes out four
    // characters and puts in a capital X, which cannot form a new "$(x)": "a$(x)b$(x)" becomes
    // "aX" and then "aXbX".
    for (size_t at; (at = result.find(u"$(x)")) != std::u16string::npos;) result.replace(at, 4, u"X");
    return out->Set(result.data(), static_cast<int>(result.size()));
  }
  bool IsWrapperDocument() override { return wrapper_document; }

  std::vector<std::u16string> forms;
  std::vector<std::u16string> plugins;
  int svg_elements = 0;
  int rebinds = 0;
  int layout_flag_cleared = 0;
  std::vector<std::string> charset_checks;
  // Link charsets are refused unless a test sets this.
  bool allow_charset = false;
  Status svg_status = STATUS_OK;
  std::vector<std::pair<int32_t, int32_t>> svg_calls;
  std::vector<int32_t> noted;
  std::vector<std::pair<int32_t, std::u16string>> compiled;
  // Raw pointers without ownership: an entry may be followed only while its listener lives.
  std::vector<XmlEventsListener*> registered;
  Status compile_status = STATUS_OK;
  Status wml_status = STATUS_OK;
  bool scripting = true;
  bool wrapper_document = false;
};

}  // namespace doctree_test
