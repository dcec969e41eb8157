// "userstyle.ini" in the profile folder: any bytes give a list without a
// fault, every sheet names a file inside the user style folder, and a flag
// changed is written so that the list read again after a restart has it.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/base/status/raise.h"
#include "core/file/core_file.h"
#include "core/prefs/folder_table.h"
#include "core/prefs/user_style_sheet_list.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr std::u16string_view USER_STYLES = u"\\Profile\\styles\\user\\";

class Folders : public CoreFolderResolver {
 public:
  Status GetFolderPath(int32_t folder_id, UniString* path) override {
    if (folder_id == FOLDER_HOME) return path->Set(u"\\Profile");
    if (folder_id == FOLDER_USER_STYLES) return path->Set(USER_STYLES.data(), static_cast<int>(USER_STYLES.size()));
    return STATUS_FILE_NOT_FOUND;
  }
};

// Every sheet inside the folder: no component of the rest climbs out.
void CheckInside(UserStyleSheetList* list) {
  for (int32_t i = 0; i < list->Count(); ++i) {
    const CoreFile* file = list->File(i);
    fuzz::Check(file != nullptr);
    std::u16string_view path(file->GetFullPath());
    fuzz::Check(path.substr(0, USER_STYLES.size()) == USER_STYLES);
    fuzz::Check(UserStyleSheetList::IsAcceptableName(std::u16string(path.substr(USER_STYLES.size())).c_str()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Folders folders;
  SetCoreFolderResolver(&folders);
  fuzz::PutDeviceFile(u"\\Profile\\userstyle.ini", std::string_view(reinterpret_cast<const char*>(data), size));

  int32_t count = 0;
  int32_t flag = 0;
  Status status = RecoveryFrame::Run([&] {
    UserStyleSheetList list;
    CheckInside(&list);
    count = list.Count();
    if (count == 0) return STATUS_OK;
    flag = 1 - list.Flag(0);
    bool changed = false;
    RETURN_IF_ERROR(list.SetFlag(0, flag, &changed));
    fuzz::Check(changed && list.Flag(0) == flag);
    return STATUS_OK;
  });
  if (status.IsError() || count == 0) return 0;

  status = RecoveryFrame::Run([&] {
    UserStyleSheetList again;
    fuzz::Check(again.Count() == count && again.Flag(0) == flag);
    return STATUS_OK;
  });
  fuzz::Check(status.IsOk());
  return 0;
}
