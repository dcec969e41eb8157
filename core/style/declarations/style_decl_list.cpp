/*
 * Builds, edits, copies and writes out an ordered list of CSS declarations that the list owns. The
 * append methods allocate one declaration, fill it and hand it to Finish, which either links and
 * flags it or deletes it and raises. Order carries meaning: RemoveOverridden resolves duplicates
 * from the end, while Merge and TakeProperty walk from the start. The loops that delete or move
 * declarations read the neighbour first, because the current item may be gone afterwards. Failures
 * travel as raises, but Create answers null and GetItemText answers a Status.
 */
#include "core/style/declarations/style_decl_list.h"

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/strings/text_buffer.h"
#include "core/style/declarations/accounted_memory.h"
#include "core/style/names/css_names.h"
#include "core/style/values/css_serialize.h"

StyleDeclList::~StyleDeclList() { DeleteAll(); }

void* StyleDeclList::operator new(size_t bytes) { return AllocAccountedOrRaise(bytes); }

void* StyleDeclList::operator new(size_t bytes, const std::nothrow_t&) noexcept { return AllocAccounted(bytes); }

// The destructor is virtual, so the size passed here is that of the object really allocated and
// the budget gets back what new counted.
void StyleDeclList::operator delete(void* memory, size_t bytes) noexcept { FreeAccounted(memory, bytes); }

StyleDeclList* StyleDeclList::Create() noexcept { return new (std::nothrow) StyleDeclList(); }

StyleDeclList* StyleDeclList::CreateOrRaise() { return new StyleDeclList(); }

// A list that nobody has added a reference to is also deleted by one Release, as 0 drops to -1.
void StyleDeclList::Release() noexcept {
  if (--references_ <= 0) delete this;
}

// The value's status is checked before linking, so a half-made declaration is never seen in the
// list. It has to be deleted before the raise, which does not return here.
StyleDecl* StyleDeclList::Finish(StyleDecl* decl, bool important, bool origin, Status value) {
  if (value.IsError()) {
    delete decl;
    RaiseNoMemory();
  }
  decl->AppendTo(this);
  if (important) decl->AddFlags(STYLE_DECL_IMPORTANT);
  if (origin) decl->AddFlags(STYLE_DECL_ORIGIN);
  return decl;
}

StyleDecl* StyleDeclList::AppendKeyword(int32_t property, int32_t code, bool important, bool origin) {
  return Finish(new StyleDecl(property, code), important, origin, STATUS_OK);
}

StyleDecl* StyleDeclList::AppendShortList(int32_t property, const int16_t* entries, int32_t count, bool important,
                                          bool origin) {
  StyleShortListDecl* decl = new StyleShortListDecl(property);
  return Finish(decl, important, origin, decl->SetEntries(entries, count));
}

StyleDecl* StyleDeclList::AppendLong(int32_t property, int32_t value, bool important, bool origin) {
  return Finish(new StyleLongDecl(property, value), important, origin, STATUS_OK);
}

// With a null text the declaration is still appended, holding no string; CreateCopy later leaves
// such a one out.
StyleDecl* StyleDeclList::AppendString(int32_t property, const uni_char* text, int32_t length, bool important,
                                       bool origin, int32_t string_kind, bool no_document) {
  StyleStringDecl* decl = new StyleStringDecl(property, string_kind, no_document, false);
  return Finish(decl, important, origin, decl->SetString(text, length));
}

StyleDecl* StyleDeclList::AppendStringTaken(int32_t property, uni_char* string, bool important, bool origin,
                                            int32_t string_kind, bool no_document) {
  // The nothrow form is needed because the string already belongs to this call: a raise from new
  // would leave before CoreFree could run.
  StyleStringDecl* decl = new (std::nothrow) StyleStringDecl(property, string, string_kind, no_document);
  if (!decl) {
    CoreFree(string);
    RaiseNoMemory();
  }
  return Finish(decl, important, origin, STATUS_OK);
}

StyleDecl* StyleDeclList::AppendNumber(int32_t property, float number, uint32_t unit, bool important, bool origin) {
  return Finish(new StyleNumberDecl(property, number, unit), important, origin, STATUS_OK);
}

StyleDecl* StyleDeclList::AppendNumberPair(int32_t property, float number1, float number2, uint32_t unit1,
                                           uint32_t unit2, bool important, bool origin) {
  return Finish(new StyleNumberPairDecl(property, number1, number2, unit1, unit2), important, origin, STATUS_OK);
}

StyleDecl* StyleDeclList::AppendArray(int32_t property, const StyleArrayItem* items, int32_t count, bool important,
                                      bool origin) {
  StyleArrayDecl* decl = new StyleArrayDecl(property, count);
  // The cast only satisfies SetValues, which can also take an array over; with copy true the items
  // and texts stay the caller's.
  return Finish(decl, important, origin, decl->SetValues(const_cast<StyleArrayItem*>(items), count, true));
}

StyleDecl* StyleDeclList::AppendFourNumbers(int32_t property, const uint32_t units[4], const float numbers[4],
                                            bool important, bool origin) {
  StyleFourNumberDecl* decl = new StyleFourNumberDecl(property);
  for (int32_t i = 0; i < 4; ++i) decl->SetValue(i, numbers[i], units[i]);
  return Finish(decl, important, origin, STATUS_OK);
}

StyleDecl* StyleDeclList::AppendColorKeyword(int32_t property, uint32_t value, bool important, bool origin) {
  return Finish(new StyleColorKeywordDecl(property, value), important, origin, STATUS_OK);
}

// From the last declaration to the first, the first seen of a property is
// kept until an important one is seen before a plain one that was kept.
void StyleDeclList::RemoveOverridden() noexcept {
  StyleDecl* kept[STYLE_DECL_PROPERTY_MASK + 1] = {};
  StyleDecl* decl = LastDecl();
  while (decl) {
    // Read before any delete. The slot's declaration lies later in the list than this one, so
    // deleting it cannot invalidate previous.
    StyleDecl* previous = decl->PreviousDecl();
    StyleDecl*& slot = kept[decl->PropertyId()];
    if (!slot) {
      slot = decl;
    } else if (decl->IsImportant() && !slot->IsImportant()) {
      delete slot;
      slot = decl;
    } else {
      delete decl;
    }
    decl = previous;
  }
}

bool StyleDeclList::Merge(StyleDeclList* other, bool important) noexcept {
  bool changed = false;
  StyleDecl* next = nullptr;
  for (StyleDecl* n = other->FirstDecl(); n; n = next) {
    // Appending n to this list changes its links, so the walk of the other list needs its
    // successor now.
    next = n->NextDecl();
    if (important) n->AddFlags(STYLE_DECL_IMPORTANT);
    StyleDecl* q = nullptr;
    StyleDecl* after = nullptr;
    // Reduces this list's declarations of the property to one survivor, q: the first important
    // one, or the first one when all are plain.
    for (StyleDecl* d = FirstDecl(); d; d = after) {
      after = d->NextDecl();
      if (d->PropertyId() != n->PropertyId()) continue;
      if (!q) {
        q = d;
      } else if (!d->IsImportant() || q->IsImportant()) {
        delete d;
        changed = true;
      } else {
        delete q;
        q = d;
        changed = true;
      }
    }
    // The value and its priority both have to stay for the old one to.
    if (q && (!q->Equals(n) || q->IsImportant() != n->IsImportant())) {
      delete q;
      q = nullptr;
    }
    if (!q) {
      n->AppendTo(this);
      changed = true;
    }
  }
  return changed;
}

StyleDecl* StyleDeclList::TakeProperty(int32_t property, int32_t* important) noexcept {
  StyleDecl* remembered = nullptr;
  for (StyleDecl* d = FirstDecl(); d;) {
    StyleDecl* next = d->NextDecl();
    if (d->PropertyId() == property) {
      // Earlier plain duplicates may already be deleted here, but the remembered one is still
      // linked. With plain A, plain B, important C and 0 on entry, A is deleted, B and C stay, and
      // the answer is null.
      if (d->IsImportant() && *important == 0) {
        *important = 1;
        return nullptr;
      }
      delete remembered;
      remembered = d;
    }
    d = next;
  }
  // Unlinked only once the whole walk has succeeded; the caller then owns the declaration.
  if (remembered) remembered->Unlink();
  return remembered;
}

StyleDeclList* StyleDeclList::CreateCopy() const {
  StyleDeclList* copy = CreateOrRaise();
  auto guard = OnRaise([copy] { delete copy; });
  for (StyleDecl* d = FirstDecl(); d; d = d->NextDecl()) {
    StyleDecl* made = d->CopyOrRaise();
    // Null means a string declaration without a string, so the copy can be shorter than this list.
    if (made) made->AppendTo(copy);
  }
  return copy;
}

void StyleDeclList::Serialize(TextBuffer* buffer) const {
  for (StyleDecl* d = FirstDecl(); d; d = d->NextDecl()) {
    if (d != FirstDecl()) buffer->AppendNarrowOrRaise("; ");
    SerializePropertyName(ListedPropertyId(d->PropertyId()), buffer);
    SerializeDeclarationValue(buffer, d, false);
  }
}

Status StyleDeclList::GetItemText(int32_t index, uni_char* name, TextBuffer* value, bool* important) const noexcept {
  // Without this test a negative index would skip the loop below and answer the first declaration.
  if (index < 0) return STATUS_OK;
  StyleDecl* d = FirstDecl();
  for (int32_t i = 0; d && i < index; ++i) d = d->NextDecl();
  if (!d) return STATUS_OK;
  CssLowerPropertyName(ListedPropertyId(d->PropertyId()), name);
  *important = d->IsImportant();
  // The method is noexcept, so a raise must be turned into a status here. The name and important
  // bit are already set by then, even if the value fails.
  return RecoveryFrame::Run([&] { SerializeDeclarationValue(value, d, false); });
}
