// Saving a window's document: its loaded bytes, its text, the page with its
// inline files, or a transfer the host runs.
#include <string_view>

#include "core/base/host/error_message_box.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_cstring.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/hooks/text_content_source.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/encodings/charsets/text_file.h"
#include "core/pages/document/page_document.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/windows/browser_window.h"
#include "core/url/cache/cache_errors.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"

PageWithInlinesSaver::~PageWithInlinesSaver() = default;

namespace {

PageWithInlinesSaver* g_inlines_saver = nullptr;

// The save error box's title: the default one.
constexpr int32_t SAVE_ERROR_TITLE = 0;

// A memory failure keeps its own value so that callers can tell it apart; each other failure
// becomes SAVE_NOT_DONE.
int32_t Answer(Status status) {
  if (status == STATUS_NO_MEMORY) return STATUS_NO_MEMORY.Value();
  return status.IsOk() ? SAVE_DONE : SAVE_NOT_DONE;
}

// Compares the last four characters without regard to case, so "page.TXT" matches and a path
// shorter than four characters cannot.
bool EndsWithTxt(const UniString& path) {
  const int length = path.Length();
  if (length < 4) return false;
  return UniStrCompareNoCase(path.CStr() + length - 4, u".txt") == 0;
}

// The extension of a default name keeps only what a file name may hold.
Status AppendCleanExtension(const UniString& extension, UniString* name) {
  for (const uni_char* c = extension.CStr(); *c; ++c) {
    // Control characters go first, then separators, wildcards and the dot: "h?t.m" is kept as
    // "htm".
    if (*c < 0x20 || *c == 0x7F) continue;
    if (UniStrChr(u"\\/:*?\"<>|.", *c)) continue;
    RETURN_IF_ERROR(name->AppendChar(*c));
  }
  return STATUS_OK;
}

}  // namespace

// The saver is held as a plain pointer and not owned, so it must outlive its use here. Passing
// null turns saving with inline files off: SaveDocument then answers SAVE_NOT_DONE.
void SetPageWithInlinesSaver(PageWithInlinesSaver* saver) noexcept { g_inlines_saver = saver; }

// Builds the target path first, then takes the first way that applies: a transfer run by the host,
// the page with its inline files, the loaded bytes, or the page's text. The transfer option
// therefore wins over with_inlines when both are set.
int32_t BrowserWindow::SaveDocument(const UrlHandle& url, const uni_char* folder,
                                    const SaveDocumentOptions& options) {
  if (!folder || !*folder) return SAVE_NOT_DONE;
  uni_char suggested[260];
  SuggestFileName(url, suggested, 260);
  UniString name;
  Status status = name.Set(suggested);
  // With no name to suggest, the file is called "default" plus the cleaned extension: "htm" gives
  // "default.htm", and an extension with nothing left after cleaning gives plain "default".
  if (status.IsOk() && !options.name_is_path && name.IsEmpty()) {
    UniString extension;
    status = url.CopyUniStringAttribute(URL_USTR_EXTENSION, &extension);
    if (status.IsOk()) status = name.Set(u"default");
    UniString cleaned;
    if (status.IsOk()) status = cleaned.Set(u"");
    if (status.IsOk()) status = AppendCleanExtension(extension, &cleaned);
    if (status.IsOk() && !cleaned.IsEmpty())
      status = name.SetConcat(u"default", u".", cleaned.CStr());
  }
  UniString path;
  if (status.IsOk()) status = path.Set(folder);
  // With name_is_path set, the folder argument is already the whole file path and nothing is
  // appended.
  if (status.IsOk() && !options.name_is_path) {
    if (name.IsEmpty()) return SAVE_NOT_DONE;
    const int length = path.Length();
    // The index is valid because an empty folder was turned away at the top.
    if (path.CStr()[length - 1] != u'\\') status = path.AppendChar(u'\\');
    if (status.IsOk()) status = path.Append(name.CStr());
  }
  if (!status.IsOk()) return Answer(status);

  if (options.transfer) {
    // The file is written before the host is asked to start the transfer, so a failed copy never
    // reaches the host. Without a window control the copy stays on disk and the answer is
    // SAVE_NOT_DONE.
    status = url.CopyDataToFile(path.CStr());
    if (status.IsOk()) {
      status = control_ ? control_->StartTransfer(url, std::u16string_view(path.CStr()),
                                                  options.transfer_kind_one ? 1 : 2)
                        : STATUS_NOT_SUPPORTED;
    }
    if (status == STATUS_NO_MEMORY) RaiseErrorStatus(status);
    return Answer(status);
  }

  if (options.with_inlines) {
    if (!g_inlines_saver) return SAVE_NOT_DONE;
    const char* charset = forced_encoding_.IsEmpty() ? nullptr : forced_encoding_.CStr();
    return Answer(
        g_inlines_saver->SaveWithInlines(url, path.CStr(), charset, this, options.option));
  }

  const int code = url.GetIntAttribute(URL_INT_CONTENT_CODE);
  const bool markup = code == CONTENT_HTML || code == CONTENT_XML;
  // Only HTML or XML going to a ".txt" path is turned into text. The same page saved as "a.htm" is
  // copied byte for byte.
  if (!markup || !EndsWithTxt(path)) {
    const int error = url.CopyDataToFileViaCache(path.CStr());
    if (error == 0) return SAVE_DONE;
    UniString shown;
    UniString detail;
    static_cast<void>(url.CopyUniStringAttribute(URL_USTR_NAME, &shown));
    static_cast<void>(url.CopyUniStringAttribute(URL_USTR_ERROR_NAME, &detail));
    // The box's owner is the browser window, as the embedding's boxes take it.
    static_cast<void>(ShowErrorMessageBox(SAVE_ERROR_TITLE, CacheErrorText(error), this,
                                          {shown.CStr(), detail.CStr()}));
    return Answer(MapCacheError(error));
  }

  // A page saved as text: the text of the page this window shows for it.
  PageDocument* page = manager_ ? manager_->CurrentPage() : nullptr;
  // The text is taken from the document tree of the page on show, so a URL with another record
  // cannot be saved this way.
  if (!page || page->GetUrl().Record() != url.Record()) return SAVE_NOT_DONE;
  MarkupNode* root = page->GetRootElement();
  MarkupDocument* document = page->GetMarkupDocument();
  TextBuffer text;
  // A page without a root element leaves the text empty, and the file is still made.
  if (root) {
    DocumentTextContentSource source(document ? document->State() : nullptr);
    status = root->AppendTextContent(&source, &text);
    if (!status.IsOk()) return Answer(status);
  }
  TextFileWriter writer;
  status = writer.Open(path.CStr(), forced_encoding_.IsEmpty() ? "utf-8" : forced_encoding_.CStr());
  if (!status.IsOk()) return Answer(status);
  // The write runs in a recovery frame that hands its failure back as a status, so the file is
  // closed either way. A write error takes precedence over the result of closing.
  status = RecoveryFrame::Run([&] { writer.Write(text.CStr(), text.Length()); });
  const Status closed = writer.Close();
  return Answer(status.IsOk() ? closed : status);
}
