/*
 * Keeps the joiner function for internal file sources and answers the image style sheet with a
 * file named by a folder preference.
 */
#include "core/url/pages/internal_file_source.h"

#include "core/prefs/folder_pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"

namespace {

constexpr int32_t FILE_PREF_IMAGE_STYLE = 15;

// Null until a joiner is set; a later call replaces the earlier one.
InternalFileSourceJoiner g_joiner = nullptr;

}  // namespace

void SetInternalFileSourceJoiner(InternalFileSourceJoiner joiner) noexcept { g_joiner = joiner; }
InternalFileSourceJoiner GetInternalFileSourceJoiner() noexcept { return g_joiner; }

Status ImageStyleSheetSource::Open(const UrlHandle& url, UniString* file) {
  auto* folders = static_cast<FolderPrefGroup*>(CurrentPrefGroup(PREF_GROUP_FOLDERS));
  // Without the folder preferences no file can be named, and the URL keeps its attributes.
  if (!folders) return STATUS_NOT_SUPPORTED;
  UrlHandle target = url;
  RETURN_IF_ERROR(target.SetIntAttribute(URL_INT_CONTENT_CODE, CONTENT_CSS));
  RETURN_IF_ERROR(target.SetStringAttribute(URL_STR_CHARSET, "utf-8"));
  return folders->GetFilePath(FILE_PREF_IMAGE_STYLE, file);
}
