// What an element's reaction to a script's attribute change asks of the
// page document that shows it: image loads and load events, the frames that
// elements hold, canvas objects, XML Events listeners and the forms'
// registry. A document context without one changes only the tree; test
// doubles record the calls until the page document fills it.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"

class MarkupNode;
class UrlHandle;

// Told when a script's change opened a URL in a frame.
class FrameChangeListener {
 public:
  virtual ~FrameChangeListener();
  virtual void Notify(MarkupNode* element) = 0;
};

class ElementChangeHost {
 public:
  virtual ~ElementChangeHost();
  virtual bool IsShown() = 0;
  virtual bool ShowsImages() = 0;
  // PageDocument::LoadInline: 1 when a load started anew, other
  // non-negative answers when nothing is loading, negative ones when it
  // failed (STATUS_NO_MEMORY's value when out of memory).
  virtual int32_t LoadInline(MarkupNode* element, const UrlHandle& url, int32_t kind) = 0;
  // The event is sent for the element at once.
  virtual Status SendEvent(MarkupNode* element, int32_t type) = 0;
  // Opens the URL in the frame the element holds, with the script's
  // current URL as the referrer; *opened false when the element has no
  // frame, even with layout brought up to date.
  virtual Status OpenInElementFrame(MarkupNode* element, const UrlHandle& url, bool* opened) = 0;
  // The element's canvas takes the new width (or, when vertical, height)
  // and keeps its other side.
  virtual Status ResizeCanvas(MarkupNode* canvas, int32_t size, bool vertical) = 0;
  // Every XML Events listener of the page finds its observer and target
  // again.
  virtual Status RebindXmlEventsListeners() = 0;
  // The form registry: a form's id changed; a radio button's group may have.
  virtual Status RenameForm(MarkupNode* form) = 0;
  virtual Status RegroupRadio(MarkupNode* radio) = 0;
  // An input's type changed: it takes a form value of the new type that
  // keeps the old one's state, and its old widget goes. On failure the
  // type attribute names the old value's type again.
  virtual Status ChangeInputType(MarkupNode* input) = 0;
  // An input's checked or value attribute changed: a check box or radio
  // button's checked state follows checked; a text field takes value as
  // its current text when in the document.
  virtual Status FieldAttributeChanged(MarkupNode* input, int32_t code, bool in_document) = 0;
  // The control's widget follows its disabled and read-only attributes.
  virtual Status ApplyControlState(MarkupNode* control) = 0;
  // The element was made disabled; the page notes it when its running
  // script is handling an input event.
  virtual void ControlDisabled(MarkupNode* element) = 0;
  // The frame the element holds takes its new name, no-resize flag or
  // margins (its document then styled again); nothing when it holds none.
  virtual Status FrameAttributeChanged(MarkupNode* element, int32_t code) = 0;
};
