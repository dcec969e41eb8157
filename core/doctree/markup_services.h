// The services the node record asks of its neighbours. The name tables and
// text utilities of the document tree answer through MarkupTables; element
// services from above (plug-ins, the pointer-target record) through
// ElementReleaseHooks. Both are installed on the markup module; without them
// each call gives the answer of a tree with no environment: no name is in a
// table, references stay as written, nothing else is held for a node.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"

class MarkupNode;

class MarkupTables {
 public:
  virtual ~MarkupTables();
  // The attribute code of a name in a namespace type; 1 for a name outside
  // the table. reject_upper_case only affects HTML.
  virtual int32_t LookupAttributeCodeInNamespace(const uni_char* name, int32_t length,
                                                 uint32_t namespace_type,
                                                 bool reject_upper_case) const = 0;
  // The table's name of a code, or null.
  virtual const uni_char* GetAttributeNameInNamespace(int32_t code,
                                                      uint32_t namespace_type) const = 0;
  // The name of an element type in the namespace of a node's index, or null.
  virtual const uni_char* GetTagNameInNamespace(int32_t type, int32_t namespace_index) const = 0;
  // Decodes character references in place; answers the new length, never
  // more than count.
  virtual int32_t DecodeCharacterReferences(uni_char* text, int32_t count) const = 0;
  // The same under the rules for attribute values.
  virtual int32_t DecodeAttributeReferences(uni_char* text, int32_t count) const = 0;
  // A new text (CoreFree it) trimmed with inner white space collapsed; null
  // when out of memory.
  virtual uni_char* DupCollapsedText(const uni_char* text, int32_t count) const = 0;
};

class ElementReleaseHooks {
 public:
  virtual ~ElementReleaseHooks();
  virtual void DeletePluginObject(MarkupNode* element) = 0;
  // Clears the core's pointer-target record when it names the node.
  virtual void ForgetPointerTarget(MarkupNode* node) = 0;
};

// The cascade's pool of presentation arrays.
class PresentationArrayPool {
 public:
  virtual ~PresentationArrayPool();
  // Takes back an array the pool gave out, of entry_count entries.
  virtual void Release(void* entries, int32_t entry_count) = 0;
};

// Through the installed tables, else the no-environment answers.
int32_t MarkupLookupAttributeCode(const uni_char* name, int32_t length, uint32_t namespace_type,
                                  bool reject_upper_case) noexcept;
const uni_char* MarkupAttributeName(int32_t code, uint32_t namespace_type) noexcept;
const uni_char* MarkupTagName(int32_t type, int32_t namespace_index) noexcept;
int32_t MarkupDecodeCharacterReferences(uni_char* text, int32_t count) noexcept;
int32_t MarkupDecodeAttributeReferences(uni_char* text, int32_t count) noexcept;
// Without tables, a plain copy.
uni_char* MarkupDupCollapsedText(const uni_char* text, int32_t count) noexcept;
