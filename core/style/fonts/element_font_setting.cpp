#include "core/style/fonts/element_font_setting.h"

Status ElementFontSetting::SetFont(const FontSpec& request) {
  if (request.record == nullptr) {
    record_.reset();
    request_ = request;
    face_ = request.face;
    return STATUS_OK;
  }
  if (!record_) {
    record_ = MakeOwn<FontSetting>();
    if (!record_) return STATUS_NO_MEMORY;
    record_->changed = true;
  }
  if (request.record != record_.get()) *record_ = *request.record;
  request_.record = record_.get();
  request_.face = request.face;
  // The record's face is known by name: a face list read anew may have
  // numbered it otherwise.
  const FontFaceDatabase* database = FontSetting::FaceDatabase();
  const uni_char* name = record_->FaceName();
  face_ = database != nullptr && name != nullptr ? database->GetFaceNumber(name) : record_->face;
  return STATUS_OK;
}

void ElementFontSetting::ReleaseFont() noexcept {
  record_.reset();
  request_.record = nullptr;
}
