/*
 * Answers the style objects' questions out of maps that a test fills in beforehand or the objects
 * fill through the setters. A missing entry gives null, or leaves the output untouched in the case
 * of an href. The setters are noexcept, so a map that can't grow must be caught and reported as
 * STATUS_NO_MEMORY. Inline lists are kept by reference count, sheets and media lists by owning
 * pointers.
 */
#include "core/style/tests/om/fake_style_host.h"

#include <cmath>
#include <new>

#include "core/style/declarations/style_decl.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/values/style_declaration_target.h"

FakeStyleHost::~FakeStyleHost() {
  for (auto& [element, list] : inline_lists) list->Release();
}

// The value's text is parsed anew at each call. The pseudo-element and the current flag are
// ignored, so all modes get the same answer.
StyleDecl* FakeStyleHost::GetComputedDecl(MarkupNode* element, int32_t property, int32_t,
                                          bool) noexcept {
  const auto found = computed.find({element, property});
  if (found == computed.end()) return nullptr;
  Status status = STATUS_OK;
  StyleDeclList* list = CssParsePropertyValueList(property, found->second, base, &state, &status);
  if (!list) return nullptr;
  StyleDecl* decl = list->FirstDecl();
  // Taken out of the list so that releasing the list leaves it to the caller.
  if (decl) decl->Unlink();
  list->Release();
  return decl;
}

// The number is floored before it is multiplied, and its unit is ignored: 2.7 with pixels_per_unit
// 3 gives 6, or 7 when horizontal.
int32_t FakeStyleHost::LengthToPixels(MarkupNode*, const StyleDecl* decl,
                                      bool horizontal) noexcept {
  return static_cast<int32_t>(std::floor(decl->GetNumber(0))) * pixels_per_unit +
         (horizontal ? 1 : 0);
}

StyleDeclList* FakeStyleHost::GetStyleDeclarations(MarkupNode* element) noexcept {
  const auto found = inline_lists.find(element);
  return found == inline_lists.end() ? nullptr : found->second;
}

Status FakeStyleHost::SetStyleDeclarations(MarkupNode* element, StyleDeclList* list) noexcept {
  // The maps' own memory may run out as well.
  try {
    // Makes the entry before any reference is taken, so a failure here leaves the count alone. An
    // entry already there is kept, and the lookup below then has nothing to allocate.
    inline_lists.emplace(element, nullptr);
  } catch (const std::bad_alloc&) {
    return STATUS_NO_MEMORY;
  }
  // Comes before the Release below: when the same list is set again, its count must not fall to
  // zero in between.
  list->AddRef();
  StyleDeclList*& slot = inline_lists[element];
  if (slot) slot->Release();
  slot = list;
  return STATUS_OK;
}

StyleSheet* FakeStyleHost::GetStyleSheet(MarkupNode* element) noexcept {
  const auto found = sheets.find(element);
  return found == sheets.end() ? nullptr : found->second.get();
}

Status FakeStyleHost::AdoptStyleSheet(MarkupNode* element, Own<StyleSheet> sheet) noexcept {
  if (fail_adopt) return STATUS_NO_MEMORY;
  try {
    sheets[element] = std::move(sheet);
  } catch (const std::bad_alloc&) {
    return STATUS_NO_MEMORY;
  }
  return STATUS_OK;
}

void FakeStyleHost::DeleteSheet(MarkupNode* element) { sheets.erase(element); }

Status FakeStyleHost::GetResolvedHref(MarkupNode* element, UniString* out) noexcept {
  const auto found = hrefs.find(element);
  if (found == hrefs.end()) return STATUS_OK;
  return out->Set(reinterpret_cast<const uni_char*>(found->second.c_str()));
}

MediaQueryList* FakeStyleHost::GetMediaQueryList(MarkupNode* element) noexcept {
  const auto found = media.find(element);
  return found == media.end() ? nullptr : found->second.get();
}

Status FakeStyleHost::SetMediaList(MarkupNode* element, Own<MediaQueryList> list) noexcept {
  try {
    media[element] = std::move(list);
  } catch (const std::bad_alloc&) {
    return STATUS_NO_MEMORY;
  }
  return STATUS_OK;
}
