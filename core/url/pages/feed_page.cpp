/*
 * Writes the fixed frame of the feed reader page and finds the style sheet and scripts it links
 * to. The files are looked up first, as device paths turned into URLs, and the result is passed to
 * the writer. A file that cannot be found yields an empty URL, and its link is then left out of
 * the page. Feed content is not written here; the page only hands the scripts the number of the
 * feed to preview.
 */
#include "core/url/pages/feed_page.h"

#include <initializer_list>
#include <utility>

#include "core/prefs/folder_pref_group.h"
#include "core/prefs/folder_table.h"
#include "core/prefs/pref_module.h"
#include "core/url/model/typed_address.h"
#include "core/url/pages/generated_page.h"
#include "core/url/service/url_module.h"

namespace {

constexpr int32_t FILE_PREF_FEED_STYLE = 28;

std::u16string_view Wide(const UniString& text) noexcept {
  return std::u16string_view(text.CStr() ? text.CStr() : u"", static_cast<size_t>(text.Length()));
}

// The file: URL of a device path; empty when it is none.
Status FileUrl(const UniString& path, UniString* out) {
  RETURN_IF_ERROR(out->Set(u""));
  UrlModule* module = UrlModule::Current();
  if (path.Length() == 0 || !module || !module->Service()) return STATUS_OK;
  const Status made = module->Service()->NormalizeTypedAddress(Wide(path), 0, out);
  // Only lack of memory is passed on. Another failure clears whatever the call left in the output,
  // so the caller sees a file without a URL.
  if (made == STATUS_NO_MEMORY) return made;
  if (made != STATUS_OK) return out->Set(u"");
  return STATUS_OK;
}

Status Script(GeneratedPage* page, const UniString& src) {
  if (src.Length() == 0) return STATUS_OK;
  RETURN_IF_ERROR(page->Append(u"<script type=\"text/javascript\" src=\""));
  RETURN_IF_ERROR(page->AppendText(Wide(src)));
  // A script element needs its own end tag in HTML, where a closing slash in the start tag is
  // ignored.
  return page->Append(u"\"></script>\n");
}

// Names and options are appended raw, so they must be literals without markup characters. An
// option's value is also its label: "5" gives an option that sends and shows 5.
Status Select(GeneratedPage* page, std::u16string_view name, std::initializer_list<std::u16string_view> options) {
  RETURN_IF_ERROR(page->Append(u"<select name=\""));
  RETURN_IF_ERROR(page->Append(name));
  RETURN_IF_ERROR(page->Append(u"\">"));
  for (std::u16string_view option : options) {
    RETURN_IF_ERROR(page->Append(u"<option value=\""));
    RETURN_IF_ERROR(page->Append(option));
    RETURN_IF_ERROR(page->Append(u"\">"));
    RETURN_IF_ERROR(page->Append(option));
    RETURN_IF_ERROR(page->Append(u"</option>"));
  }
  return page->Append(u"</select>\n");
}

}  // namespace

Status GetFeedPageFiles(FeedPageFiles* out) {
  UniString path;
  // The cast is unchecked: the group registered under this number must be a FolderPrefGroup. Null
  // is allowed, and leads to no files.
  auto* folders = static_cast<FolderPrefGroup*>(CurrentPrefGroup(PREF_GROUP_FOLDERS));
  if (folders && folders->GetFilePath(FILE_PREF_FEED_STYLE, &path) == STATUS_OK) {
    RETURN_IF_ERROR(FileUrl(path, &out->style_sheet));
  }
  const FolderTable* table = folders ? folders->Folders() : nullptr;
  // A field whose path cannot be made is not touched, so the caller should pass a fresh struct to
  // get empty texts. The path buffer is shared by the lookups.
  for (auto [name, url] : {std::pair{u"common.js", &out->common_script}, std::pair{u"substance.js", &out->substance_script}}) {
    if (table && table->MakePath(FOLDER_SCRIPTS, name, &path) == STATUS_OK) {
      RETURN_IF_ERROR(FileUrl(path, url));
    }
  }
  return STATUS_OK;
}

Status WriteFeedPage(GeneratedPage* page, const FeedPageFiles& files, int64_t feed_id) {
  // The style sheet must be set before the head is written, since the link to it is part of the
  // head.
  page->SetStyleSheet(Wide(files.style_sheet));
  RETURN_IF_ERROR(page->WriteHead(u"Feeds"));
  // WriteHead leaves the head open and WriteBodyStart closes it, so the scripts go between the
  // two. The files come before the inline script, which uses a feedsManager object this page does
  // not define.
  RETURN_IF_ERROR(Script(page, files.common_script));
  RETURN_IF_ERROR(Script(page, files.substance_script));
  RETURN_IF_ERROR(page->Append(u"<script type=\"text/javascript\">feedsManager.previewedFeedId = "));
  // Any negative number, not just FEED_PAGE_NO_FEED, is written as Infinity; feed 7 gives
  // "previewedFeedId = 7;".
  if (feed_id < 0) {
    RETURN_IF_ERROR(page->Append(u"Infinity"));
  } else {
    RETURN_IF_ERROR(page->AppendNumber(feed_id));
  }
  RETURN_IF_ERROR(page->Append(u";</script>\n"));
  // An empty heading writes no h1.
  RETURN_IF_ERROR(page->WriteBodyStart(u""));
  // The ids and field names are what scripts can find the elements by, so renaming one here must
  // be matched there. The moveToGroup list starts without options, unlike the lists below.
  RETURN_IF_ERROR(page->Append(
      u"<div id=\"feedEntries\"></div>\n"
      u"<div id=\"feedEntry\"></div>\n"
      u"<div id=\"feedsList\">\n"
      u"<div id=\"smartGroup_preview\"></div>\n"
      u"<div id=\"smartGroup_unviewed\"></div>\n"
      u"<div id=\"smartGroup_flagged\"></div>\n"
      u"</div>\n"
      u"<div id=\"settings\">\n<form action=\"\">\n"
      u"<input type=\"text\" name=\"feedName\" />\n"
      u"<input type=\"text\" name=\"moveToNewGroup\" />\n"
      u"<select name=\"moveToGroup\"></select>\n"));
  RETURN_IF_ERROR(Select(page, u"updateInterval", {u"5", u"15", u"30", u"60", u"180", u"360", u"720", u"1440"}));
  RETURN_IF_ERROR(Select(page, u"maxEntries", {u"10", u"20", u"50", u"100"}));
  RETURN_IF_ERROR(Select(page, u"maxAge", {u"10080", u"20160", u"40320", u"Infinity"}));
  RETURN_IF_ERROR(page->Append(
      u"<input type=\"checkbox\" name=\"showImages\" />\n"
      u"</form>\n</div>\n"
      u"<div id=\"darkBox\"></div>\n"
      u"<div id=\"strings\"></div>\n"));
  return page->WriteEnd();
}
