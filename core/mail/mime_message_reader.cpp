/*
 * Drives one message from its header block to the displayed page. MakeMimeMessageReader creates
 * the reader, loads the preferences into the shared context and then makes the top part from the
 * headers; this order lets the first part already see the forced charset. From then on Feed,
 * Finish and Display pass straight to the top part.
 */
#include "core/mail/mime_message_reader.h"

#include "core/base/language/language_module.h"
#include "core/base/language/language_manager.h"
#include "core/base/status/raise.h"
#include "core/mail/mime_part_factory.h"
#include "core/prefs/folder_pref_group.h"
#include "core/prefs/folder_table.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/url/service/url_module.h"
#include "core/url/resource/url_resource.h"

MimeMessageReader::MimeMessageReader(UrlService* service, const UrlHandle& message) noexcept
    : context_(service), message_(message) {
  context_.SetStringLookup(&MimeLanguageString);
}

MimeMessageReader::~MimeMessageReader() = default;

namespace {

// Preference indexes: "Force Encoding" of the display group, "MIME Style
// File" of the folder group.
constexpr int32_t PREF_FORCE_ENCODING = 6;
constexpr int32_t PREF_MIME_STYLE_FILE = 19;

}  // namespace

Status MimeMessageReader::ReadPreferences() {
  if (PrefGroup* display = CurrentPrefGroup(PREF_GROUP_DISPLAY)) {
    UniString forced;
    RETURN_IF_ERROR(display->GetString(&forced, PREF_FORCE_ENCODING));
    ByteString narrow;
    // Copying stops at the first character outside ASCII, so "utf-8é" gives "utf-8".
    for (const uni_char* c = forced.CStr(); *c && *c < 0x80; ++c) RETURN_IF_ERROR(narrow.AppendChar(static_cast<char>(*c)));
    RETURN_IF_ERROR(context_.SetForcedCharset(std::string_view(narrow.CStr(), narrow.Length())));
  }
  if (auto* folders = static_cast<FolderPrefGroup*>(CurrentPrefGroup(PREF_GROUP_FOLDERS))) {
    UniString style;
    RETURN_IF_ERROR(folders->GetFilePath(PREF_MIME_STYLE_FILE, &style));
    if (!style.IsEmpty()) RETURN_IF_ERROR(context_.SetStyleFile(std::u16string_view(style.CStr(), style.Length())));
  }
  if (const FolderTable* table = CurrentFolderTable()) {
    // Trailing separators are removed because WriteAttachmentLinks puts its own slash before the
    // icon's file name.
    std::u16string_view images(table->GetPath(FOLDER_IMAGES));
    while (!images.empty() && (images.back() == u'\\' || images.back() == u'/')) images.remove_suffix(1);
    RETURN_IF_ERROR(context_.SetIconFolder(images));
  }
  return STATUS_OK;
}

Status MimeMessageReader::Begin(std::string_view header_block, const MimeMessageSettings& settings) {
  MimePartSettings part;
  part.part_url_type = settings.part_url_type;
  part.storage_kind = settings.storage_kind;
  part.secure = settings.secure;
  part.prefer_plain_text = settings.prefer_plain_text;
  return CreateMimePartFromText(&context_, nullptr, header_block, part, message_, &top_);
}

// top_ is filled by Begin, so Feed, Finish and Display may be called only after Begin has
// succeeded.
Status MimeMessageReader::Feed(const uint8_t* data, size_t size) { return top_->Feed(data, size); }

Status MimeMessageReader::Finish() { return top_->Finish(); }

Status MimeMessageReader::Display() {
  UrlResource* resource = message_.EnsureResource();
  // Stays null if the message URL has no resource; the display methods accept that and skip
  // registering URLs.
  CacheContent* content = nullptr;
  if (resource) RETURN_IF_ERROR(resource->EnsureContent(&content));
  return top_->Display(message_, content);
}

Status MimeLanguageString(int32_t id, UniString* out) {
  const LanguageManager* manager = CoreLanguageManager();
  // Without a language manager the result is OK and out is left as it was, so callers have to test
  // for an empty text.
  if (!manager) return STATUS_OK;
  return RecoveryFrame::Run([&] { manager->GetString(id, out); });
}

Status MakeMimeMessageReader(std::string_view header_block, const MimeMessageSettings& settings,
                             const UrlHandle& message, Own<MimeMessagePart>* out) {
  UrlModule* module = UrlModule::Current();
  if (!module || !module->Service()) return STATUS_NOT_SUPPORTED;
  Own<MimeMessageReader> reader = MakeOwn<MimeMessageReader>(module->Service(), message);
  if (!reader) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(reader->ReadPreferences());
  // The result is handed over only after this last step; on an earlier failure the reader is
  // destroyed and out keeps its value.
  RETURN_IF_ERROR(reader->Begin(header_block, settings));
  *out = std::move(reader);
  return STATUS_OK;
}
