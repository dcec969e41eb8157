// What form association asks of the markup document a control lies in:
// its root, how it was parsed, its id index, whether scripts may run, and
// what the layout and plug-ins say of object elements. The page area
// implements it; plug-ins answer -1 until they exist.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"

class FormPageDocument;
class MarkupNode;
class UniString;

class FormAssociationDocument {
 public:
  virtual ~FormAssociationDocument() = default;
  virtual MarkupNode* GetRoot() = 0;
  virtual bool IsXmlDocument() = 0;
  virtual bool IsWmlDocument() = 0;
  virtual bool HasWmlContext() = 0;
  virtual bool IsScriptingAllowed() = 0;
  // The first element of the named-element index whose id is exactly the
  // text; *has_index false when the document keeps no index, and the tree
  // is searched instead.
  virtual MarkupNode* FindIndexedId(const uni_char* id, bool* has_index) = 0;
  // The object's layout content shows the object itself, not its fallback.
  virtual bool ShowsObjectItself(MarkupNode* object) = 0;
  // 0 with the form value the object's plug-in reports, or -1.
  virtual int32_t GetObjectFormValue(MarkupNode* object, UniString* out) = 0;
  // The interactive side: radio groups and value notices; may be null.
  virtual FormPageDocument* GetPageDocument() = 0;
};
