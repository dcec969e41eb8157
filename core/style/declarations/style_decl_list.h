// StyleDeclList: the counted list of declarations that a style rule or a
// style attribute holds. Its reference count starts at 0 and each holder
// adds one; the last Release deletes every declaration and frees the list.
// The append operations are how the value parser and the presentational
// attributes make declarations; the list operations serve the parser
// (RemoveOverridden), the object model (Merge, TakeProperty, GetItemText)
// and copying. Core thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "core/base/containers/list_item.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/style/declarations/style_decl.h"

class TextBuffer;

class StyleDeclList : public ListHead {
 public:
  StyleDeclList() noexcept = default;
  // Deletes every declaration.
  ~StyleDeclList() override;

  // Lists live in counted memory, as declarations do.
  static void* operator new(size_t bytes);
  static void* operator new(size_t bytes, const std::nothrow_t&) noexcept;
  static void operator delete(void* memory, size_t bytes) noexcept;
  static void* operator new[](size_t) = delete;
  static void operator delete[](void*) = delete;

  // A new empty list with a count of 0, or null / a raise of
  // STATUS_NO_MEMORY.
  static StyleDeclList* Create() noexcept;
  static StyleDeclList* CreateOrRaise();

  void AddRef() noexcept { ++references_; }
  // Drops one reference; at 0 the list is deleted.
  void Release() noexcept;
  int32_t References() const noexcept { return references_; }

  StyleDecl* FirstDecl() const noexcept { return static_cast<StyleDecl*>(First()); }
  StyleDecl* LastDecl() const noexcept { return static_cast<StyleDecl*>(Last()); }

  // Each makes a declaration of the kind in counted memory, appends it and
  // sets the important and origin bits as given; a failed allocation or
  // value copy raises STATUS_NO_MEMORY with nothing appended. They answer
  // the declaration.
  StyleDecl* AppendKeyword(int32_t property, int32_t code, bool important, bool origin);
  StyleDecl* AppendShortList(int32_t property, const int16_t* entries, int32_t count, bool important, bool origin);
  StyleDecl* AppendLong(int32_t property, int32_t value, bool important, bool origin);
  // A copy of length units; a null text or length 0 stores no string.
  StyleDecl* AppendString(int32_t property, const uni_char* text, int32_t length, bool important, bool origin,
                          int32_t string_kind, bool no_document);
  // Takes over a string from CoreAlloc, which is freed when the allocation
  // raises.
  StyleDecl* AppendStringTaken(int32_t property, uni_char* string, bool important, bool origin,
                               int32_t string_kind, bool no_document);
  StyleDecl* AppendNumber(int32_t property, float number, uint32_t unit, bool important, bool origin);
  StyleDecl* AppendNumberPair(int32_t property, float number1, float number2, uint32_t unit1, uint32_t unit2,
                              bool important, bool origin);
  // The items and their texts copied.
  StyleDecl* AppendArray(int32_t property, const StyleArrayItem* items, int32_t count, bool important, bool origin);
  StyleDecl* AppendFourNumbers(int32_t property, const uint32_t units[4], const float numbers[4], bool important,
                               bool origin);
  StyleDecl* AppendColorKeyword(int32_t property, uint32_t value, bool important, bool origin);

  // Keeps one declaration a property: the last important one, or the last
  // one when none is important.
  void RemoveOverridden() noexcept;
  // The object model's setting of properties: each declaration of the
  // other list (marked important when asked) replaces those of its
  // property here unless one of them already has its value and priority;
  // moved declarations leave the other list, the rest stay the caller's.
  // Answers whether this list changed.
  bool Merge(StyleDeclList* other, bool important) noexcept;
  // The last declaration of the property, unlinked (the earlier ones
  // deleted), or null. An important one is taken only when *important is 1
  // on entry; otherwise *important becomes 1 and nothing changes from there.
  StyleDecl* TakeProperty(int32_t property, int32_t* important) noexcept;
  // A new list (count 0) with copies of every declaration; raises
  // STATUS_NO_MEMORY with the partial copy freed.
  StyleDeclList* CreateCopy() const;

  // "name: value" for each declaration, "; " between them. Raises when the
  // buffer cannot grow.
  void Serialize(TextBuffer* buffer) const;
  // The lower-case name (id 208 as "color") of the declaration at index
  // into name, which holds CSS_PROPERTY_NAME_LONGEST + 1 units, its value
  // into the buffer and its important bit. An index outside the list does
  // nothing and answers STATUS_OK; a raise while writing is answered.
  Status GetItemText(int32_t index, uni_char* name, TextBuffer* value, bool* important) const noexcept;

  // The declaration's property name as listed: id 208 is "color".
  static int32_t ListedPropertyId(int32_t property) noexcept {
    return property == STYLE_PROPERTY_INTERNAL_COLOR ? STYLE_PROPERTY_COLOR : property;
  }

 private:
  // Appends the new declaration with its bits; deletes it and raises when
  // the value failed.
  StyleDecl* Finish(StyleDecl* decl, bool important, bool origin, Status value) noexcept(false);

  int32_t references_ = 0;
};
