// What an element asks of its page document's script side for its handler
// attributes: the environment made on demand, a script object for the
// element, a handler compiled from an attribute's text, and whether
// listeners of a type exist. Without a host (a null pointer) there is no
// script environment: nothing is compiled and only attributes answer.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class MarkupNode;

class EventHandlerHost {
 public:
  virtual ~EventHandlerHost();
  // The page document's script environment, made when it has none;
  // STATUS_NO_MEMORY. Success does not promise one (scripting may be off).
  virtual Status ConstructScriptEnvironment() = 0;
  virtual bool HasScriptEnvironment() = 0;
  virtual bool IsScriptingEnabled() = 0;
  virtual bool HasNodeObject(MarkupNode* element) = 0;
  // The environment's object for the element; STATUS_NO_MEMORY.
  virtual Status MakeNodeObject(MarkupNode* element) = 0;
  // The text becomes the element object's handler of the type.
  virtual Status SetHandlerFromText(MarkupNode* element, int32_t type, const uni_char* text,
                                    int32_t length) = 0;
  // The environment's own answers: listeners on the element alone, or on
  // the element's event path.
  virtual bool HasListenerOnElement(MarkupNode* element, int32_t type) = 0;
  virtual bool HasListener(MarkupNode* element, int32_t type) = 0;
};
