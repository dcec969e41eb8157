// ElementFontSetting: the font configured for one element type or one script
// in the font face registry: the font request it was given, its own copy of
// the request's font record, and the face number that record names.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/port/font_request.h"
#include "core/prefs/font_setting.h"

class ElementFontSetting {
 public:
  ElementFontSetting() noexcept = default;
  ElementFontSetting(const ElementFontSetting&) = delete;
  ElementFontSetting& operator=(const ElementFontSetting&) = delete;

  // Takes the request: its record is copied into the setting's own (made
  // when needed, -2 when it cannot be), and the face becomes the one the
  // record's face name names now. A request without a record frees the own
  // record. Afterwards the request refers to the own record, never to the
  // caller's.
  [[nodiscard]] Status SetFont(const FontSpec& request);
  // Frees the own record.
  void ReleaseFont() noexcept;

  const FontSpec& Request() const noexcept { return request_; }
  // Null without a record.
  const FontSetting* Record() const noexcept { return record_.get(); }
  int32_t Face() const noexcept { return face_; }

 private:
  FontSpec request_;
  Own<FontSetting> record_;
  int32_t face_ = FontSetting::NO_FACE;
};
