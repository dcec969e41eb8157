#include "core/prefs/font_setting.h"

namespace {

// The core runs on one thread; the database registers at its start.
const FontFaceDatabase* g_face_database = nullptr;

}  // namespace

FontFaceDatabase::~FontFaceDatabase() = default;

const uni_char* FontSetting::FaceName() const noexcept {
  if (face == NO_FACE || !g_face_database) return nullptr;
  return g_face_database->GetFaceName(face);
}

void FontSetting::SetFaceDatabase(const FontFaceDatabase* database) noexcept { g_face_database = database; }

const FontFaceDatabase* FontSetting::FaceDatabase() noexcept { return g_face_database; }
