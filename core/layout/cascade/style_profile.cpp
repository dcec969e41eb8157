/*
 * Builds a table of default entries at compile time, one slot for each element code from kFirst to
 * kLast, and hands out references into it. Small constexpr functions make the entries, the table's
 * constructor puts them in their slots, and the two getters read them. Nothing here changes at run
 * time, so a lookup needs no setup and the references stay valid for the whole program.
 */
#include "core/layout/cascade/style_profile.h"

#include <initializer_list>

#include "core/doctree/names/markup_codes.h"

namespace {

// em in twenty-fourths, rounded: 0.67em 16, 0.75em 18, 0.83em 20, 1.12em
// 27, 1.5em 36, 1.67em 40.
constexpr StyleProfileEntry Vertical(int32_t top_bottom) {
  return {{0, 0, 0, 0, top_bottom, top_bottom}, false, false, {nullptr, 4, 0}, false, 0};
}
constexpr StyleProfileEntry Heading(int32_t margin, int32_t pixels) {
  return {{0, 0, 0, 0, margin, margin}, false, true, {nullptr, 7, pixels}, false, 0};
}
constexpr StyleProfileEntry Monospace(int32_t top_bottom) {
  return {{0, 0, 0, 0, top_bottom, top_bottom}, false, true, {u"monospace", 4, 13}, false, 0};
}
constexpr StyleProfileEntry Spacing(int32_t left, int32_t right, int32_t top_bottom) {
  return {{left, right, 0, 0, top_bottom, top_bottom}, false, false, {nullptr, 4, 0}, false, 0};
}
constexpr StyleProfileEntry kNone = {{0, 0, 0, 0, 0, 0}, false, false, {nullptr, 4, 0}, false, 0};
constexpr StyleProfileEntry kControl = {{0, 0, 0, 0, 0, 0}, false, true,
                                        {nullptr, 4, 13},   false, 0};

constexpr int32_t kFirst = HTML_ELEMENT_A;
constexpr int32_t kLast = HTML_ELEMENT_EVENT_SOURCE;

struct Profile {
  StyleProfileEntry entries[kLast - kFirst + 1] = {};
  constexpr Profile() {
    // Slots must start as kNone: a value-initialized entry would have font weight 0, outside the
    // range of 1 to 9, where kNone has 4. Element codes that are not set below keep this entry.
    for (auto& entry : entries) entry = kNone;
    auto set = [this](int32_t type, const StyleProfileEntry& entry) {
      entries[type - kFirst] = entry;
    };
    set(HTML_ELEMENT_H1, Heading(-16, 32));
    set(HTML_ELEMENT_H2, Heading(-18, 24));
    set(HTML_ELEMENT_H3, Heading(-20, 19));
    set(HTML_ELEMENT_H4, Heading(-27, 16));
    set(HTML_ELEMENT_H5, Heading(-36, 13));
    set(HTML_ELEMENT_H6, Heading(-40, 11));
    for (int32_t type : {HTML_ELEMENT_P, HTML_ELEMENT_FORM, HTML_ELEMENT_DL})
      set(type, Vertical(-27));
    for (int32_t type : {HTML_ELEMENT_UL, HTML_ELEMENT_OL, HTML_ELEMENT_DIR, HTML_ELEMENT_MENU})
      set(type, Spacing(40, 0, -27));
    set(HTML_ELEMENT_BLOCKQUOTE, Spacing(40, 40, -27));
    set(HTML_ELEMENT_BQ, Spacing(40, 40, -27));
    set(HTML_ELEMENT_DD, Spacing(40, 0, 0));
    set(HTML_ELEMENT_FIELDSET, Spacing(0, 0, -27));
    for (int32_t type :
         {HTML_ELEMENT_PRE, HTML_ELEMENT_XMP, HTML_ELEMENT_LISTING, HTML_ELEMENT_PLAINTEXT})
      set(type, Monospace(0));
    for (int32_t type : {HTML_ELEMENT_TT, HTML_ELEMENT_CODE, HTML_ELEMENT_KBD, HTML_ELEMENT_SAMP})
      set(type, Monospace(0));
  }
};

constexpr Profile kProfile;

}  // namespace

const StyleProfileEntry& GetStyleProfileEntry(int32_t element_type) noexcept {
  // A code outside the table would index past its ends, so it gets kNone and the caller still has
  // a usable entry.
  if (element_type < kFirst || element_type > kLast) return kNone;
  return kProfile.entries[element_type - kFirst];
}

const StyleProfileEntry& GetFormControlProfileEntry(int32_t kind) noexcept {
  (void)kind;
  // The kind makes no difference: each one gets the same entry, a 13 pixel font of normal weight
  // and no spacing.
  return kControl;
}
