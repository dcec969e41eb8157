#include "core/widgets/skin/skin_registry.h"

#include "core/port/port_ui_defaults.h"
#include "core/widgets/skin/skin_color.h"
#include "core/widgets/skin/skin_part.h"
#include "core/widgets/skin/skin_storage.h"

Status SkinRegistry::OpenSkinFile(Own<SkinStorage> storage, Own<SkinFile>* out) {
  Own<SkinFile> file = MakeOwn<SkinFile>(decoder_, ui_);
  if (file == nullptr) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(file->Open(std::move(storage)));
  file->SetScale(scale_);
  file->SetSpecialEffects(preferences_.special_effects);
  file->Flush();
  ReadGenericValues(*file);
  *out = std::move(file);
  return STATUS_OK;
}

void SkinRegistry::ReadGenericValues(const SkinFile& file) noexcept {
  selected_text_color_ = file.ReadColor("Generic", "Selected Text color", SKIN_GENERIC_COLOR_NOT_SET);
  selected_text_background_ = file.ReadColor("Generic", "Selected Text bgcolor", SKIN_GENERIC_COLOR_NOT_SET);
  selected_text_color_no_focus_ =
      file.ReadColor("Generic", "Selected Text color nofocus", SKIN_GENERIC_COLOR_NOT_SET);
  selected_text_background_no_focus_ =
      file.ReadColor("Generic", "Selected Text bgcolor nofocus", SKIN_GENERIC_COLOR_NOT_SET);
  fieldset_border_color_ = file.ReadColor("Generic", "Fieldset Border color", DEFAULT_FIELDSET_BORDER_COLOR);
  draw_focus_rect_ = file.GetIni().ReadInt("Generic", "Draw Focusrect", 1);
  line_padding_ = file.GetIni().ReadInt("Generic", "Line padding", 1);
}

Status SkinRegistry::Load(const SkinPreferences& preferences, Own<SkinStorage> standard, Own<SkinStorage> selected) {
  preferences_ = preferences;
  scale_ = preferences.scale > 0 ? preferences.scale : 100;
  if (standard != nullptr) {
    const Status opened = OpenSkinFile(std::move(standard), &standard_);
    if (opened == STATUS_NO_MEMORY) return opened;
  }
  if (selected != nullptr) {
    const Status chosen = SetSkin(std::move(selected));
    if (chosen == STATUS_NO_MEMORY) return chosen;
  }
  return standard_ != nullptr ? STATUS_OK : STATUS_ERROR;
}

Status SkinRegistry::SetSkin(Own<SkinStorage> storage) {
  Own<SkinFile> file;
  const Status opened = OpenSkinFile(std::move(storage), &file);
  if (opened.IsError()) return opened == STATUS_NO_MEMORY ? opened : STATUS_ERROR;
  if (selected_ == nullptr && standard_ != nullptr) standard_->Flush();
  selected_ = std::move(file);
  fallback_foreground_ = selected_->ReadOptionInt("Fallback foreground", 1);
  fallback_background_ = selected_->ReadOptionInt("Fallback background", 1);
  return STATUS_OK;
}

SkinPart* SkinRegistry::FindIn(SkinFile* file, const char* name, int32_t position, int32_t size) {
  if (file == nullptr) return nullptr;
  if (SkinPart* part = file->GetPart(name, position, size)) return part;
  if (position != 0) {
    if (SkinPart* part = file->GetPart(name, 0, size)) return part;
  }
  if (size != 0) {
    if (SkinPart* part = file->GetPart(name, position, 0)) return part;
    if (position != 0) {
      if (SkinPart* part = file->GetPart(name, 0, 0)) return part;
    }
  }
  return nullptr;
}

SkinPart* SkinRegistry::FindElement(const char* name, int32_t position, int32_t size, bool foreground) {
  if (name == nullptr) return nullptr;
  if (SkinPart* part = FindIn(selected_.get(), name, position, size)) return part;
  if (selected_ != nullptr && (foreground ? fallback_foreground_ : fallback_background_) == 0) return nullptr;
  return FindIn(standard_.get(), name, position, size);
}

int32_t SkinRegistry::DrawElement(SkinCanvas* canvas, const char* name, const PixelRect& rect, uint8_t flags,
                                  int32_t hover_amount, const PixelRect* clip, int32_t position, int32_t size,
                                  bool foreground) {
  SkinPart* part = FindElement(name, position, size, foreground);
  if (part == nullptr) return -1;
  return part->Draw(canvas, rect.x, rect.y, rect.width, rect.height, flags, hover_amount, clip);
}

int32_t SkinRegistry::DrawElementAt(SkinCanvas* canvas, const char* name, int32_t x, int32_t y, uint8_t flags,
                                    int32_t hover_amount, const PixelRect* clip, int32_t position, int32_t size,
                                    bool foreground) {
  SkinPart* part = FindElement(name, position, size, foreground);
  if (part == nullptr) return -1;
  return part->DrawAt(canvas, x, y, flags, hover_amount, clip);
}

int32_t SkinRegistry::GetElementSize(const char* name, int32_t* width, int32_t* height, uint8_t flags,
                                     int32_t position, int32_t size, bool foreground) {
  *width = *height = 0;
  SkinPart* part = FindElement(name, position, size, foreground);
  return part ? part->GetSize(width, height, flags) : -1;
}

int32_t SkinRegistry::GetElementMargins(const char* name, int32_t* left, int32_t* top, int32_t* right,
                                        int32_t* bottom, uint8_t flags, int32_t position, int32_t size,
                                        bool foreground) {
  *left = *top = *right = *bottom = 0;
  SkinPart* part = FindElement(name, position, size, foreground);
  return part ? part->GetMargins(left, top, right, bottom, flags) : -1;
}

int32_t SkinRegistry::GetElementPadding(const char* name, int32_t* left, int32_t* top, int32_t* right,
                                        int32_t* bottom, uint8_t flags, int32_t position, int32_t size,
                                        bool foreground) {
  *left = *top = *right = *bottom = SkinPartState::DEFAULT_PADDING;
  SkinPart* part = FindElement(name, position, size, foreground);
  return part ? part->GetPadding(left, top, right, bottom, flags) : -1;
}

int32_t SkinRegistry::GetElementSpacing(const char* name, int32_t* spacing, uint8_t flags, int32_t position,
                                        int32_t size, bool foreground) {
  *spacing = 0;
  SkinPart* part = FindElement(name, position, size, foreground);
  return part ? part->GetSpacing(spacing, flags) : -1;
}

int32_t SkinRegistry::GetElementTextColor(const char* name, int32_t* color, uint8_t flags, int32_t position,
                                          int32_t size, bool foreground) {
  SkinPart* part = FindElement(name, position, size, foreground);
  return part ? part->GetTextColor(color, flags) : -1;
}

int32_t SkinRegistry::GetElementTextBold(const char* name, int32_t* value, uint8_t flags) {
  SkinPart* part = FindElement(name);
  return part ? part->GetTextBold(value, flags) : -1;
}

int32_t SkinRegistry::GetElementTextUnderline(const char* name, int32_t* value, uint8_t flags) {
  SkinPart* part = FindElement(name);
  return part ? part->GetTextUnderline(value, flags) : -1;
}

int32_t SkinRegistry::GetElementTextZoom(const char* name, int32_t* value, uint8_t flags) {
  SkinPart* part = FindElement(name);
  return part ? part->GetTextZoom(value, flags) : -1;
}

int32_t SkinRegistry::GetOptionInt(const char* key, int32_t default_value) const noexcept {
  if (selected_ != nullptr && selected_->GetIni().HasKey("Options", key)) {
    return selected_->ReadOptionInt(key, default_value);
  }
  if (standard_ != nullptr) return standard_->ReadOptionInt(key, default_value);
  return default_value;
}

int32_t SkinRegistry::GetUiColour(int32_t type) const noexcept {
  int32_t generic = SKIN_GENERIC_COLOR_NOT_SET;
  switch (type) {
    case UI_COLOR_SELECTED_BACKGROUND:
      generic = selected_text_background_;
      break;
    case UI_COLOR_SELECTED_BACKGROUND_NO_FOCUS:
      generic = selected_text_background_no_focus_;
      break;
    case UI_COLOR_SELECTED_TEXT:
      generic = selected_text_color_;
      break;
    case UI_COLOR_SELECTED_TEXT_NO_FOCUS:
      generic = selected_text_color_no_focus_;
      break;
    default:
      break;
  }
  if (generic != SKIN_GENERIC_COLOR_NOT_SET) return generic;
  return ui_ ? static_cast<int32_t>(ui_->GetUiColor(type) & 0xFFFFFF) : 0;
}

int32_t SkinRegistry::ReadColor(const char* section, const char* key) const noexcept {
  const SkinFile* file = selected_ ? selected_.get() : standard_.get();
  return file ? file->ReadColor(section, key, SKIN_GENERIC_COLOR_NOT_SET) : SKIN_GENERIC_COLOR_NOT_SET;
}

PortBitmap* SkinRegistry::GetElementImage(const char* name, uint8_t flags) {
  SkinPart* part = FindElement(name, 0, 0, false);
  return part ? part->GetStateImage(flags) : nullptr;
}

void SkinRegistry::SetScale(int32_t percent) noexcept {
  scale_ = percent > 0 ? percent : 100;
  for (SkinFile* file : {selected_.get(), standard_.get()}) {
    if (file == nullptr) continue;
    file->SetScale(scale_);
    file->Flush();
  }
}

void SkinRegistry::Refresh() noexcept {
  if (selected_ != nullptr) selected_->Flush();
  if (standard_ != nullptr) standard_->Flush();
}
