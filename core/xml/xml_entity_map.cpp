/*
 * Loads a list of external entities and their local replacement files from an ini file, and feeds
 * the text of those files to the XML parser. Find first calls Refresh, which reloads the list only
 * when its folder or modification time differs from the one last read, then answers with the first
 * matching entry. ReadInto is a separate step: it takes a file name, decodes that file and streams
 * it into the source. Names are checked both when the list is read and when a file is opened, so
 * ReadInto also holds for names that did not come from Find.
 */
#include "core/xml/xml_entity_map.h"

#include "core/base/console/bad_file_report.h"
#include "core/base/containers/string_vector.h"
#include "core/base/status/raise.h"
#include "core/encodings/charsets/charset_guesser.h"
#include "core/encodings/charsets/text_file.h"
#include "core/file/core_file.h"
#include "core/prefs/core_file_ini_source.h"
#include "core/prefs/ini_file.h"

namespace {

std::u16string_view View(const UniString& text) noexcept { return std::u16string_view(text.CStr()); }

// The charset a BOM or XML declaration names at the file's start, or null.
const char* DeclaredCharset(CoreFile* file) {
  // Only the first 512 bytes are examined. The file is closed before the read's status is raised,
  // so a failed read leaves it closed too.
  uint8_t bytes[512];
  int64_t count = 0;
  RaiseIfError(file->Open(FILE_MODE_READ));
  Status read = file->Read(bytes, sizeof bytes, &count);
  RaiseIfError(file->Close());
  RaiseIfError(read);
  return CharsetGuesser::CharsetFromXmlDeclaration(bytes, static_cast<size_t>(count), false);
}

}  // namespace

XmlEntityMap::~XmlEntityMap() = default;

bool XmlEntityMap::IsAcceptableFileName(std::u16string_view name) noexcept {
  // The ".." test applies anywhere in the name: "a..b" is refused like "..", while "a.b.dtd"
  // passes. An empty name is refused here, so Read tests for it first, as an entry may go without
  // a file.
  return !name.empty() && name.find(u'\\') == std::u16string_view::npos &&
         name.find(u'/') == std::u16string_view::npos && name.find(u':') == std::u16string_view::npos &&
         name.find(u"..") == std::u16string_view::npos;
}

Status XmlEntityMap::Refresh() noexcept {
  int32_t folder = 0;
  uint32_t time = 0;
  // The first file found wins outright; the two lists are not merged.
  for (int32_t candidate : {FOLDER_PROFILE, FOLDER_PROGRAM}) {
    CoreFile file;
    Status made = file.Construct(FILE_NAME, candidate);
    if (made == STATUS_NO_MEMORY) return made;
    if (made != STATUS_OK || !file.Exists()) continue;
    folder = candidate;
    time = file.GetModificationTime();
    break;
  }
  // Any difference in time counts, so putting back an older file also reloads the list.
  if (folder == folder_ && (folder == 0 || time == modification_time_)) return STATUS_OK;
  entries_.Destroy();
  folder_ = folder;
  modification_time_ = time;
  if (folder == 0) return STATUS_OK;
  Status status = RecoveryFrame::Run([&] { RaiseIfError(Read(folder)); });
  if (status != STATUS_OK) {
    // A failed read may have added some entries; a partial list is not kept. For failures other
    // than memory, folder_ and the time stay set, so a broken file is not read again until it
    // changes.
    entries_.Destroy();
    // Read again at the next refresh.
    if (status == STATUS_NO_MEMORY) folder_ = 0;
    return status == STATUS_NO_MEMORY ? status : STATUS_OK;
  }
  return STATUS_OK;
}

Status XmlEntityMap::Read(int32_t folder) {
  CoreFile file;
  RETURN_IF_ERROR(file.Construct(FILE_NAME, folder));
  IniFile ini;
  ini.CreateParts();
  // Read only: the map is never written.
  ini.SetGlobalFile(file);
  RETURN_IF_ERROR(ini.Load());
  StringVector sections;
  RETURN_IF_ERROR(ini.GetSectionNames(&sections));
  for (int i = 0; i < sections.Count(); ++i) {
    const uni_char* section = sections.Get(i)->CStr();
    Own<Entry> entry = MakeOwn<Entry>();
    if (!entry) return STATUS_NO_MEMORY;
    RETURN_IF_ERROR(ini.ReadString(section, u"Public ID", &entry->public_id));
    RETURN_IF_ERROR(ini.ReadString(section, u"System ID", &entry->system_id));
    RETURN_IF_ERROR(ini.ReadString(section, u"Filename", &entry->file_name));
    entry->always_use_file = ini.ReadInt(section, u"Always Use File", 0) != 0;
    // An entry with no identifier would match every entity by its empty
    // fields; a file name with a path could hand any local file to pages.
    if (entry->public_id.IsEmpty() && entry->system_id.IsEmpty()) {
      ReportBadFile(file.GetFullPath(), "an entity map entry without a Public ID or System ID was refused");
      continue;
    }
    if (!entry->file_name.IsEmpty() && !IsAcceptableFileName(View(entry->file_name))) {
      ReportBadFile(file.GetFullPath(), "an entity map file name with a path or \"..\" was refused");
      continue;
    }
    RETURN_IF_ERROR(entries_.Add(std::move(entry)));
  }
  return STATUS_OK;
}

Status XmlEntityMap::Find(std::u16string_view public_id, std::u16string_view url, bool allowed, UniString* file,
                          bool* listed) noexcept {
  *listed = false;
  RETURN_IF_ERROR(Refresh());
  for (const Entry* entry : entries_) {
    const bool by_public = !entry->public_id.IsEmpty() && View(entry->public_id) == public_id;
    const bool by_system = !entry->system_id.IsEmpty() && View(entry->system_id) == url;
    if (!by_public && !by_system) continue;
    *listed = true;
    // The first match ends the search even when it gives no file: with loading allowed and
    // always_use_file unset, *listed is true and *file is left untouched.
    if ((!allowed || entry->always_use_file) && !entry->file_name.IsEmpty()) return file->Set(entry->file_name.CStr());
    return STATUS_OK;
  }
  return STATUS_OK;
}

Status XmlEntityMap::ReadInto(std::u16string_view name, XmlTextSource* source, bool* opened) noexcept {
  *opened = false;
  UniString file_name;
  RETURN_IF_ERROR(file_name.Set(name.data(), static_cast<int>(name.size())));
  if (!IsAcceptableFileName(name)) return STATUS_OK;
  CoreFile file;
  if (file.Construct(file_name.CStr(), FOLDER_FILES) != STATUS_OK || !file.Exists()) return STATUS_OK;
  Status status = RecoveryFrame::Run([&] {
    const char* declared = DeclaredCharset(&file);
    TextFileReader reader;
    Status attached = declared ? reader.AttachForContent(&file, TextFileReader::CONTENT_XML, true)
                               : reader.AttachForText(&file, TextFileReader::RULE_UTF8, true);
    if (attached == STATUS_NO_MEMORY) RaiseNoMemory();
    if (attached != STATUS_OK) return;
    while (reader.HasMoreData()) {
      int bytes = 0;
      const uni_char* chunk = reader.ReadChunk(&bytes);
      if (!chunk) break;
      // The reader counts bytes and the source counts 16-bit units: 10 bytes are 5 units.
      RaiseIfError(source->AppendText(chunk, bytes / 2, true, true));
    }
    // The empty append closes the text. *opened is set only after it, so a raise midway leaves it
    // false although the source may already hold some text.
    RaiseIfError(source->AppendText(u"", 0, false, true));
    *opened = true;
  });
  if (status == STATUS_NO_MEMORY) return status;
  return STATUS_OK;
}
