/*
 * Makes a platform folder lister step by step and returns null as soon as a step fails.
 */
#include "core/file/folder_lister.h"

#include "core/file/core_file.h"

Own<PortFolderLister> CreateFolderLister(int32_t folder_id, const uni_char* pattern, const uni_char* path) {
  if (!pattern) return nullptr;
  for (const uni_char* p = pattern; *p; ++p) {
    if (*p == u'\\' || *p == u'/') return nullptr;
  }
  UniString folder;
  // A null path counts as an empty one, and a refused path ends here.
  if (MakeFolderPath(path ? path : u"", folder_id, &folder).IsError()) return nullptr;
  Own<PortFolderLister> lister;
  if (PortFolderLister::Create(&lister).IsError() || !lister) return nullptr;
  if (lister->Construct(folder.CStr(), pattern).IsError()) return nullptr;
  return lister;
}
