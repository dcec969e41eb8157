// What building elements asks of the document above the tree: the style and
// media parsers, the SVG attribute parser and service, the script
// environment and its handler bookkeeping, XML Events listeners, the WML
// context, form values and associations, canvas and plug-in objects. A
// document state carries it; without one style and media stay text, SVG
// values and XLink references are stored as text, WML text is not
// substituted, the origin check refuses, and no script, form, canvas or
// plug-in work is done.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/base/strings/uni_string.h"
#include "core/doctree/attributes/attr_value_object.h"

class MarkupNode;
class UrlHandle;

// The XML Events listener of an element (slot kind 11, private 19 of group
// 23): which event it waits for, where and what it does.
class XmlEventsListener : public ElementObject {
 public:
  static constexpr int32_t PRIVATE_CODE = 19;

  XmlEventsListener() noexcept = default;
  ~XmlEventsListener() override;

  // Each keeps a copy; STATUS_NO_MEMORY leaves the old text.
  Status SetEventName(std::u16string_view text) noexcept { return Store(&event_name_, text); }
  Status SetTargetId(std::u16string_view text) noexcept { return Store(&target_id_, text); }
  Status SetHandler(std::u16string_view text) noexcept { return Store(&handler_, text); }
  Status SetObserverId(std::u16string_view text) noexcept { return Store(&observer_id_, text); }
  void SetCapture(bool on) noexcept { capture_ = on; }
  void SetStopPropagation(bool on) noexcept { stop_propagation_ = on; }
  void SetCancelDefault(bool on) noexcept { cancel_default_ = on; }

  // Null until set.
  const uni_char* EventName() const noexcept { return event_name_.get(); }
  const uni_char* TargetId() const noexcept { return target_id_.get(); }
  const uni_char* Handler() const noexcept { return handler_.get(); }
  const uni_char* ObserverId() const noexcept { return observer_id_.get(); }
  bool Capture() const noexcept { return capture_; }
  bool StopPropagation() const noexcept { return stop_propagation_; }
  bool CancelDefault() const noexcept { return cancel_default_; }

 private:
  static Status Store(Own<uni_char[]>* field, std::u16string_view text) noexcept;

  Own<uni_char[]> event_name_;
  Own<uni_char[]> target_id_;
  Own<uni_char[]> handler_;
  Own<uni_char[]> observer_id_;
  bool capture_ = false;
  bool stop_propagation_ = false;
  bool cancel_default_ = false;
};

class MarkupEnvironment {
 public:
  virtual ~MarkupEnvironment();

  // The declarations of a style attribute with its text; *out stays null
  // when the text gives none, and the attribute is then kept as text.
  virtual Status ParseStyleAttribute(std::u16string_view text, const UrlHandle& base,
                                     Own<AttrValueObject>* out) = 0;
  // The media query list of a media attribute with its text; *out null
  // keeps the attribute as text.
  virtual Status ParseMediaAttribute(std::u16string_view text, Own<AttrValueObject>* out) = 0;
  // An SVG (namespace index 4) or XLink (12) attribute: the parser sets
  // the stored value and kind itself.
  virtual Status ParseSvgAttribute(MarkupNode* element, int32_t code, int32_t namespace_index,
                                   std::u16string_view text, uintptr_t* value, uint32_t* kind) = 0;
  // A handler of the event type exists in the document.
  virtual void NoteHandlerType(int32_t event_type) = 0;
  // The handler of an element that already has a script object, at once.
  virtual Status CompileEventHandler(MarkupNode* element, int32_t event_type,
                                     std::u16string_view text) = 0;
  // The window's WML context, made when missing.
  virtual Status EnsureWmlContext() = 0;
  // Makes the script environment on first use: STATUS_OK when it exists,
  // another error when scripting is off, STATUS_NO_MEMORY.
  virtual Status ConstructScriptEnvironment() = 0;
  virtual bool HasScriptEnvironment() = 0;
  // A new listener of the element joins the document's list.
  virtual Status RegisterXmlEventsListener(MarkupNode* element, XmlEventsListener* listener) = 0;
  // A listener whose event, target, handler or observer changed binds
  // again in the document.
  virtual Status RebindXmlEventsListener(MarkupNode* element, XmlEventsListener* listener) = 0;
  // A listener moving to another document leaves this one's list and lets
  // its handler object go; an environment that keeps no list has nothing
  // to drop.
  virtual void ForgetXmlEventsListener(MarkupNode* /*element*/, XmlEventsListener* /*listener*/) {}

  // A form control names its form by id.
  virtual Status AssociateFormControl(MarkupNode* element, std::u16string_view form_id) = 0;
  // The canvas object of a canvas element; *out stays null while scripting
  // or canvas is off.
  virtual Status CreateCanvasObject(MarkupNode* element, Own<AttrValueObject>* out) = 0;
  // The form value of a control, as its kind needs.
  virtual Status CreateFormValue(MarkupNode* element, Own<AttrValueObject>* out) = 0;
  // An object element whose type a script plug-in serves is bound to it.
  virtual Status BindObjectPlugin(MarkupNode* element, std::u16string_view type) = 0;
  // The origin check between the document's URL read in its charset and a
  // linked URL read in the charset its element names.
  virtual bool AllowsLinkCharset(const UrlHandle& document_url, const char* document_charset,
                                 const UrlHandle& url, const char* charset) = 0;
  // A new svg element; a refusal is STATUS_NO_MEMORY.
  virtual Status AnnounceSvgElement(MarkupNode* element) = 0;
  // A document in visual-order Hebrew clears the page layout's flag that
  // starts set.
  virtual void ClearPageLayoutFlag() = 0;
  // The text with its WML variables replaced.
  virtual Status SubstituteWmlVariables(std::u16string_view text, UniString* out) = 0;
  // The page shows a generated wrapper for a lone image or plug-in in
  // place of its URL's own data.
  virtual bool IsWrapperDocument() = 0;
};
