/*
 * Saves a style sheet with its resource references renamed. Save picks the text and the charset,
 * then has RewriteStyleSource build the new sheet, with ResolvedNames turning each URL text into a
 * handle and asking the page saver for its name. The result is complete in memory before the path
 * is opened, so a failed rewrite does not touch the file. A writer passed in is written to but not
 * closed.
 */
#include "core/net/saved_page/style_sheet_saver.h"

#include <cstring>

#include "core/base/status/raise.h"
#include "core/encodings/charsets/text_file.h"
#include "core/net/saved_page/collected_urls.h"
#include "core/net/saved_page/style_resources.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/service/url_service.h"

namespace {

// A missing group or entry counts as the setting being on.
bool SubfolderNames() {
  const PrefGroup* ui = CurrentPrefGroup(PREF_GROUP_UI);
  const int32_t index = ui ? ui->FindInt("User Prefs", "Save With Images Use Subfolder") : -1;
  return index < 0 || ui->GetInt(index) != 0;
}

// The 11 units are the prefix with its hyphen; what follows it does not matter.
bool IsAutodetect(const char* charset) noexcept {
  return std::strncmp(charset, "AUTODETECT-", 11) == 0 || std::strncmp(charset, "autodetect-", 11) == 0;
}

// The URL texts of the sheet resolved against it, and named by the saver.
class ResolvedNames final : public StyleLocalNames {
 public:
  ResolvedNames(UrlService* service, const UrlHandle& sheet, SavedResourceNames* saver, bool second_form) noexcept
      : service_(service), sheet_(sheet), saver_(saver), second_form_(second_form) {}
  bool LocalName(std::u16string_view url_text, UniString* name) override {
    UrlHandle url;
    const Status made = service_->MakeUrl(&url, &sheet_, url_text, false);
    // The bool answer cannot carry a status, so short memory is remembered here for Save to check
    // after the rewrite. Any other failure just leaves the reference as it was.
    if (made == STATUS_NO_MEMORY) failed_ = made;
    if (made.IsError() || url.IsEmpty()) return false;
    return saver_->LocalName(url, second_form_, name);
  }
  Status failed_ = STATUS_OK;

 private:
  UrlService* service_;
  const UrlHandle& sheet_;
  SavedResourceNames* saver_;
  bool second_form_;
};

Status Write(TextFileWriter* writer, const UniString& text) {
  return RecoveryFrame::Run([&] { writer->Write(text.CStr() ? text.CStr() : u"", text.Length()); });
}

Status Save(UrlService* service, const UrlHandle& sheet, const uni_char* path, const char* charset,
            SavedResourceNames* saver, TextFileWriter* writer, const std::u16string_view* source, bool subfolder_form) {
  if (!service || !saver || (!writer && !path)) return STATUS_ERROR;
  UniString text;
  std::u16string_view sheet_source;
  // A source without a NUL is used in place, with no copy, so the caller's text must stay alive
  // during the call.
  if (source && source->find(u'\0') == std::u16string_view::npos) {
    sheet_source = *source;
  } else if (source) {
    // As the style sheet reads it: a NUL is a replacement character, so no
    // text after it is lost.
    for (const char16_t unit : *source) RETURN_IF_ERROR(text.AppendChar(unit == 0 ? u'\uFFFD' : unit));
    sheet_source = std::u16string_view(text.CStr() ? text.CStr() : u"", static_cast<size_t>(text.Length()));
  } else {
    const Status read = ReadStyleSheetText(sheet, &text);
    // A failed read ends the save only when memory ran short or the URL does have loaded bytes.
    // With none loaded, saving goes on with what the text holds.
    if (read.IsError() && (read == STATUS_NO_MEMORY || sheet.GetOtherAttribute(URL_PTR_LOADED_BYTES) != 0)) {
      return read;
    }
    sheet_source = std::u16string_view(text.CStr() ? text.CStr() : u"", static_cast<size_t>(text.Length()));
  }
  // Declared outside the branch because use may point into it until the file is opened.
  ByteString url_charset;
  const char* use = charset && *charset && !IsAutodetect(charset) ? charset : nullptr;
  if (!use) {
    RETURN_IF_ERROR(sheet.CopyStringAttribute(URL_STR_CHARSET, &url_charset));
    use = url_charset.Length() > 0 ? url_charset.CStr() : "utf-8";
  }
  Own<StyleTokenWalk> walk = MakeStyleTokenWalk(sheet_source);
  if (!walk) return STATUS_NO_MEMORY;
  ResolvedNames names(service, sheet, saver, subfolder_form && SubfolderNames());
  UniString out;
  RETURN_IF_ERROR(RewriteStyleSource(sheet_source, walk.get(), &names, &out));
  // Checked before any output, so a sheet whose names were cut short by memory is not written.
  RETURN_IF_ERROR(names.failed_);
  if (writer) return Write(writer, out);
  TextFileWriter file;
  RETURN_IF_ERROR(file.Open(path, use));
  const Status written = Write(&file, out);
  // The file is closed even when writing failed; the write's error is then the one returned.
  const Status closed = file.Close();
  RETURN_IF_ERROR(written);
  return closed;
}

}  // namespace

Status SaveStyleSheetRewritten(UrlService* service, const UrlHandle& sheet, const uni_char* path, const char* charset,
                               SavedResourceNames* saver, TextFileWriter* writer, const std::u16string_view* source,
                               bool subfolder_form) {
  // The saver may raise while it saves a resource to name it.
  Status result = STATUS_OK;
  const Status raised = RecoveryFrame::Run(
      [&] { result = Save(service, sheet, path, charset, saver, writer, source, subfolder_form); });
  // A raise leaves result at its first value, STATUS_OK, so the raised status goes first.
  return raised.IsError() ? raised : result;
}
