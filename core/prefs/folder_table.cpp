/*
 * Keeps one path per folder id in a form that a file name can be appended to directly. SetDefaults
 * and SetFrom both store through SetPath, which is where the closing backslash is ensured. Both
 * stop at the first error, with the folders handled before it already changed.
 */
#include "core/prefs/folder_table.h"

// The "" for an unknown id is never null, so MakePath then simply answers the bare name.
const uni_char* FolderTable::GetPath(int32_t id) const noexcept {
  if (id < 0 || id >= FOLDER_COUNT) return u"";
  return paths_[id].CStr();
}

Status FolderTable::SetPath(int32_t id, const uni_char* path, bool) {
  if (id < 0 || id >= FOLDER_COUNT) return STATUS_OUT_OF_RANGE;
  UniString text;
  Status status = text.Set(path ? path : u"");
  int length = text.Length();
  // "\p\cache" becomes "\p\cache\", while "\p\locale\" stays as it is. The work is done on a local
  // text, so an error leaves the stored path untouched.
  if (status.IsOk() && length > 0 && text.CStr()[length - 1] != u'\\') status = text.AppendChar(u'\\');
  if (status.IsError()) return status;
  paths_[id] = static_cast<UniString&&>(text);
  return STATUS_OK;
}

namespace {

struct DefaultFolder {
  int32_t id;
  const uni_char* sub_folder;
};

// In the order the folders are built.
constexpr DefaultFolder DEFAULT_FOLDERS[] = {
    {3, u""},          {5, u"styles"},     {6, u"styles/user"}, {7, u"mystyles"},     {8, u""},
    {9, u""},          {11, u""},          {10, u""},           {2, u"tmp"},          {4, u""},
    {12, u"cache"},    {13, u"locale\\"},  {14, u"images"},     {16, u""},            {19, u""},
    {20, u"download"}, {15, u"scripts"},   {17, u"skin"},       {18, u"skin"},        {22, u"jsplugins"},
    {21, u"feeds"},    {23, u"tmpdownload"}, {24, u"secure"},   {25, nullptr},
};

}  // namespace

Status FolderTable::SetDefaults(const uni_char* root) {
  UniString base;
  RETURN_IF_ERROR(base.Set(root ? root : u""));
  int length = base.Length();
  if (length > 0 && base.CStr()[length - 1] != u'\\') RETURN_IF_ERROR(base.AppendChar(u'\\'));
  for (const DefaultFolder& folder : DEFAULT_FOLDERS) {
    // A null sub-folder clears the path, whereas u"" stands for the root itself.
    if (!folder.sub_folder) {
      RETURN_IF_ERROR(SetPath(folder.id, u""));
      continue;
    }
    UniString path;
    RETURN_IF_ERROR(path.SetConcat(base.CStr(), folder.sub_folder));
    RETURN_IF_ERROR(SetPath(folder.id, path.CStr()));
  }
  return STATUS_OK;
}

Status FolderTable::SetFrom(const uni_char* const* paths, int32_t count) {
  for (int32_t id = 0; id < FOLDER_COUNT; ++id) {
    // Ids at or beyond count are emptied too, not left at their old paths; the count test also
    // keeps the read inside the array.
    Status status = SetPath(id, id < count && paths[id] ? paths[id] : u"");
    if (status.IsError()) return status;
  }
  return STATUS_OK;
}

Status FolderTable::MakePath(int32_t id, const uni_char* name, UniString* out) const {
  return out->SetConcat(GetPath(id), name);
}
