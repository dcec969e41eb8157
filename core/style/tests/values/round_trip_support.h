// What a written-back text needs to read as the same values: a font registry
// double, whose numbers answer the face names they were made for, and the
// one written form a longhand reads otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/doctree/text/document_text.h"
#include "core/prefs/font_setting.h"

// Each face name gets a number the first time it is looked up; names are
// kept without allocating, so the double can serve allocation sweeps. The
// names lie end to end in one store, so a long name (the registry reads up
// to 4095 characters of one) keeps its number as a short one does.
class FontFaceRegistryDouble : public FontFaceLookup, public FontFaceDatabase {
 public:
  static constexpr int32_t MAX_FACES = 256;
  static constexpr size_t STORE = 1 << 16;

  int32_t GetFontNumber(std::u16string_view face) override { return GetFontNumberByName(face); }
  bool IsUsable(int32_t) override { return true; }
  // Past the double's room every name is the one unknown face.
  int32_t GetFontNumberByName(std::u16string_view face) override {
    for (int32_t i = 0; i < count_; ++i) {
      if (SameName(store_ + starts_[i], face)) return i + 1;
    }
    if (count_ == MAX_FACES || face.size() >= STORE - used_) return MAX_FACES + 1;
    starts_[count_] = used_;
    face.copy(store_ + used_, face.size());
    used_ += face.size();
    store_[used_++] = 0;
    return ++count_;
  }
  const uni_char* GetFaceName(int32_t face) const noexcept override {
    return face >= 1 && face <= count_ ? store_ + starts_[face - 1] : nullptr;
  }
  int32_t GetFaceNumber(const uni_char*) const noexcept override { return 0; }

  // Installs the double as the core's registry until destroyed.
  void Install() noexcept {
    SetFontFaceLookup(this);
    FontSetting::SetFaceDatabase(this);
  }
  ~FontFaceRegistryDouble() override {
    SetFontFaceLookup(nullptr);
    FontSetting::SetFaceDatabase(nullptr);
  }

 private:
  static char16_t Lower(char16_t c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char16_t>(c + 32) : c;
  }
  static bool SameName(const uni_char* kept, std::u16string_view face) {
    size_t i = 0;
    for (; i < face.size(); ++i) {
      if (!kept[i] || Lower(kept[i]) != Lower(face[i])) return false;
    }
    return kept[i] == 0;
  }

  uni_char store_[STORE] = {};
  size_t starts_[MAX_FACES] = {};
  size_t used_ = 0;
  int32_t count_ = 0;
};

// The written text of rules with the plain 0 of a box shorthand ("margin:
// 0" keeps a plain number, written "0") in the form its longhand reads it
// back as, 0px, so texts compare as the same values.
inline std::u16string ZeroAsPx(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text.compare(i, 3, u": 0") != 0 || i + 3 >= text.size()) continue;
    const char16_t next = text[i + 3];
    if (next != ';' && next != ' ') continue;
    if (next == ' ' && i + 4 < text.size() && text[i + 4] != '}' && text[i + 4] != '!') continue;
    out += u" 0px";
    i += 2;
  }
  return out;
}
