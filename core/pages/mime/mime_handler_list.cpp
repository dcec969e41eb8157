/*
 * Decides what happens to content by its MIME type or file extension: show it, give it to an
 * application or plug-in, or wait for data. The list is filled from the saved preferences first,
 * then the built-in rows, then the plug-in scan, and a type already listed is not added again, so
 * an earlier source keeps its row. The Determine methods combine the look-ups by type and
 * extension into an action. A handler's index mirrors its place in the list, so removal and
 * copying renumber. Failures come back as a status, except in LoadFromPreferences, which raises
 * them.
 */
#include "core/pages/mime/mime_handler_list.h"

#include <utility>

#include "core/base/format/substitute_args.h"
#include "core/base/language/language_module.h"
#include "core/base/memory/own.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_cstring.h"
#include "core/prefs/file_types_store.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_groups.h"
#include "core/prefs/pref_module.h"
#include "core/prefs/pref_store.h"
#include "core/url/headers/name_value_list.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/mime_builtin_table.h"

MimePluginEntry::~MimePluginEntry() = default;
MimeHandler::~MimeHandler() = default;
MimeHandlerHost::~MimeHandlerHost() = default;

namespace {

constexpr int32_t PREF_NETWORK_TRUST_SERVER_TYPES = 73;
// The longest "top/xml" type formed for a "+xml" subtype.
constexpr size_t MAX_XML_FALLBACK = 8192;
// The type text of the catch-all row, which DetermineActionForUrl consults after type and
// extension have given no action.
constexpr const char* DEFAULT_ROW_TYPE = "...";

uni_char Lower(uni_char c) noexcept {
  return c >= u'A' && c <= u'Z' ? static_cast<uni_char>(c + 32) : c;
}

// Folds only A to Z, which is enough for MIME types. The cast to unsigned keeps a byte above 0x7F
// from being sign-extended where char is signed: 0xE9 stays 0x00E9 instead of turning into 0xFFE9
// and matching another character.
template <class Char>
bool EqualsNoCase(std::u16string_view a, std::basic_string_view<Char> b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(static_cast<uni_char>(static_cast<std::make_unsigned_t<Char>>(b[i]))))
      return false;
  return true;
}

std::u16string_view View(const UniString& text) noexcept {
  return std::u16string_view(text.CStr(), static_cast<size_t>(text.Length()));
}
std::u16string_view View(const uni_char* text) noexcept {
  return text ? std::u16string_view(text) : u"";
}

// An empty view may carry a null pointer, so it clears the string instead of being passed to Set.
Status SetText(UniString* out, std::u16string_view text) {
  if (text.empty()) {
    out->Delete(0);
    return STATUS_OK;
  }
  return out->Set(text.data(), static_cast<int>(text.size()));
}
Status SetText(UniString* out, const uni_char* text) { return SetText(out, View(text)); }

bool IsListSeparator(uni_char c) noexcept { return c == u',' || c == u'.' || c == u' '; }

// One token of the list, between commas, dots or spaces, equals the
// extension.
bool ListHoldsExtension(std::u16string_view list, std::u16string_view extension) noexcept {
  // Adjacent separators, as in "htm, html", leave empty tokens between them; without this test a
  // URL with no extension would match such a list.
  if (extension.empty()) return false;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = start;
    while (end < list.size() && !IsListSeparator(list[end])) ++end;
    if (EqualsNoCase(list.substr(start, end - start), extension)) return true;
    start = end + 1;
  }
  return false;
}

// MIME types are ASCII; a text that is not cannot name a built-in type.
bool NarrowAscii(std::u16string_view text, ByteString* out, Status* status) {
  *status = STATUS_OK;
  for (uni_char c : text)
    if (c > 0x7F) return false;
  *status = out->SetFrom16(text.data(), static_cast<int>(text.size()));
  // False therefore covers two cases, a character outside ASCII and a failed conversion, and the
  // caller must look at the status to tell them apart.
  return status->IsOk();
}

int32_t BuiltInRowIndex(std::u16string_view type) noexcept {
  const auto rows = BuiltInMimeRows();
  for (size_t i = 0; i < rows.size(); ++i)
    if (EqualsNoCase(type, std::string_view(rows[i].mime_type))) return static_cast<int32_t>(i);
  return -1;
}

// "top/xml" for a subtype ending in "+xml"; false otherwise.
template <class Char>
bool XmlFallbackType(std::basic_string_view<Char> type, std::basic_string<Char>* out) {
  const size_t slash = type.find(Char('/'));
  // At least four characters must follow the slash, so the "+xml" tail cannot reach back across
  // it. "image/svg+xml" has its slash at 5 and 13 characters, passes the test against 10, and
  // becomes "image/xml".
  if (slash == type.npos || type.size() < slash + 1 + 4) return false;
  const auto tail = type.substr(type.size() - 4);
  const Char xml[] = {Char('+'), Char('x'), Char('m'), Char('l')};
  for (int i = 0; i < 4; ++i)
    if (Lower(static_cast<uni_char>(tail[i])) != static_cast<uni_char>(xml[i])) return false;
  if (slash + 4 >= MAX_XML_FALLBACK) return false;
  out->assign(type.substr(0, slash + 1));
  out->push_back(Char('x'));
  out->push_back(Char('m'));
  out->push_back(Char('l'));
  return true;
}

// A missing network group reads as false, which leaves the extension check in DetermineAction
// switched on.
bool TrustServerTypes() {
  const PrefGroup* network = CurrentPrefGroup(PREF_GROUP_NETWORK);
  return network && network->GetInt(PREF_NETWORK_TRUST_SERVER_TYPES) != 0;
}

bool IsPassiveType(std::u16string_view type) noexcept {
  auto starts = [&](std::string_view prefix) {
    return type.size() > prefix.size() && EqualsNoCase(type.substr(0, prefix.size()), prefix);
  };
  return starts("image/") || starts("audio/");
}

// The handler's chosen file for action 6, else its application.
Status ApplicationFor(const MimeHandler* handler, int32_t action, UniString* out) {
  return SetText(out, View(action == MIME_ACTION_APPLICATION ? handler->handler.file_path
                                                             : handler->application));
}

std::u16string_view Trim(std::u16string_view text) noexcept {
  while (!text.empty() && UniIsWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && UniIsWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Leading decimal digits with an optional sign, as the file's writer made
// them; anything else reads as 0.
int32_t ParseDecimal(std::u16string_view text) noexcept {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == u'-' || text.front() == u'+')) {
    negative = text.front() == u'-';
    text.remove_prefix(1);
  }
  int64_t value = 0;
  for (uni_char c : text) {
    if (c < u'0' || c > u'9') break;
    value = value * 10 + (c - u'0');
    // Testing after each digit keeps the 64-bit value from overflowing on a long run. The test
    // comes before the sign is applied, so -2147483648 also reads as 0, while "12px" stops at the
    // p and gives 12.
    if (value > INT32_MAX) return 0;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

// A null result means the string could not be made, not that the text was empty: empty text gives
// an empty string. TextOrNull then turns that into the null that AddHandler takes for an absent
// text.
Own<UniString> OwnText(std::u16string_view text) {
  Own<UniString> out = MakeOwn<UniString>();
  if (!out || !SetText(out.get(), text).IsOk()) return nullptr;
  return out;
}

const uni_char* TextOrNull(const Own<UniString>& text) {
  return text && !text->IsEmpty() ? text->CStr() : nullptr;
}

// One "File Types" value: "action,application,handler file,handler name,
// extensions,|description"; the extensions may hold commas themselves.
struct FileTypeFields {
  // These are views into the value given to SplitFileType and go stale when that string is changed
  // or read into again.
  std::u16string_view field[4];
  std::u16string_view extensions;
  std::u16string_view description;
};

// The four leading fields each end at a comma, so a value with fewer commas is refused. The rest
// is split at its last bar: "htm,html,|Page" has the bar at 9, and the first 8 characters give
// "htm,html", which drops the comma before the bar.
bool SplitFileType(std::u16string_view value, FileTypeFields* out) noexcept {
  for (auto& field : out->field) {
    const size_t comma = value.find(u',');
    if (comma == value.npos) return false;
    field = Trim(value.substr(0, comma));
    value.remove_prefix(comma + 1);
  }
  const size_t bar = value.rfind(u'|');
  if (bar == value.npos) {
    out->extensions = Trim(value);
    out->description = {};
  } else if (bar == 0) {
    // bar - 1 would wrap around here and take the whole rest as extensions.
    out->extensions = {};
    out->description = {};
  } else {
    // The writer puts a "," between the extensions and the "|".
    out->extensions = Trim(value.substr(0, bar - 1));
    out->description = Trim(value.substr(bar + 1));
  }
  return true;
}

// The next item of a "|" list; false at its end.
bool NextListItem(std::u16string_view* list, std::u16string_view* item) noexcept {
  if (list->empty()) return false;
  // Empty items in the middle are returned, which keeps parallel lists in step: "a||b" gives "a",
  // "" and "b". A bar at the very end adds no item, since nothing is left after it.
  const size_t bar = list->find(u'|');
  *item = list->substr(0, bar);
  *list = bar == list->npos ? std::u16string_view() : list->substr(bar + 1);
  return true;
}

}  // namespace

// A failure partway leaves the earlier texts already replaced, so the callers here fill a new
// entry and drop it on error. The path is stored trimmed, which is why AddPlugin and
// AddPluginEntry trim the incoming path before comparing.
Status MimePluginEntry::Set(const uni_char* path, const uni_char* product, const uni_char* text,
                            bool keep) {
  RETURN_IF_ERROR(SetText(&file_path, Trim(View(path))));
  RETURN_IF_ERROR(SetText(&product_name, Trim(View(product))));
  RETURN_IF_ERROR(SetText(&description, Trim(View(text))));
  kept = keep;
  return STATUS_OK;
}

Status MimeHandler::SetExtensionsFromBuiltIn() {
  const int32_t row = BuiltInRowIndex(View(mime_type));
  if (row < 0) return STATUS_OK;
  return extensions.SetFrom8(BuiltInMimeRows()[static_cast<size_t>(row)].extensions);
}

// ---- Look-ups

MimeHandler* MimeHandlerList::FindExact(std::string_view type) const noexcept {
  // At most one handler can match, because AddHandler and CopyFrom do not add a type that is
  // already listed.
  for (MimeHandler* handler : handlers_)
    if (EqualsNoCase(View(handler->mime_type), type)) return handler;
  return nullptr;
}

MimeHandler* MimeHandlerList::FindExact(std::u16string_view type) const noexcept {
  for (MimeHandler* handler : handlers_)
    if (EqualsNoCase(View(handler->mime_type), type)) return handler;
  return nullptr;
}

Status MimeHandlerList::FindByMimeType(std::string_view type, MimeHandler** out) const {
  *out = nullptr;
  NameValueList parsed;
  const Status parse = parsed.Parse(type, NV_PARSE_MIME_TYPE);
  if (parse == STATUS_NO_MEMORY) return parse;
  // Malformed type text counts as no handler, not as an error, so callers need to check *out as
  // well as the status.
  if (!parse.IsOk()) return STATUS_OK;
  const NameValueItem* first = parsed.First();
  if (!first || first->Name().empty()) return STATUS_OK;
  const std::string_view bare = first->Name();

  // Version parameters are folded into the key in the form the list stores them: "text/x-a;
  // version=2" looks for a handler named "text/x-a;2". Without such a handler the search goes on
  // with the bare type.
  std::string versioned;
  for (const NameValueItem* item = parsed.Next(first); item; item = parsed.Next(item)) {
    if (NameCompareNoCase(item->Name(), "version") != 0) continue;
    if (versioned.empty()) versioned.assign(bare);
    versioned.push_back(';');
    versioned.append(item->Value());
  }
  if (!versioned.empty()) {
    if ((*out = FindExact(std::string_view(versioned)))) return STATUS_OK;
  }

  for (MimeHandler* handler : handlers_) {
    const std::u16string_view own = View(handler->mime_type);
    if (own.size() < bare.size() || !EqualsNoCase(own.substr(0, bare.size()), bare)) continue;
    // The character after the common part must be a semicolon, so "text/x-a" finds "text/x-a;2"
    // but not "text/x-ab". The first fit in list order wins, even a versioned one listed before
    // the plain type.
    if (own.size() == bare.size() || own[bare.size()] == u';') {
      *out = handler;
      return STATUS_OK;
    }
  }

  std::string xml;
  if (XmlFallbackType(bare, &xml)) *out = FindExact(std::string_view(xml));
  return STATUS_OK;
}

Status MimeHandlerList::FindIndexByMimeType(std::string_view type, int32_t* index) const {
  MimeHandler* handler = nullptr;
  RETURN_IF_ERROR(FindByMimeType(type, &handler));
  *index = handler ? handler->index : static_cast<int32_t>(STATUS_FILE_NOT_FOUND.Value());
  return STATUS_OK;
}

Status MimeHandlerList::FindActionByMimeType(std::string_view type, int32_t* action) const {
  MimeHandler* handler = nullptr;
  RETURN_IF_ERROR(FindByMimeType(type, &handler));
  *action = handler ? handler->action : MIME_ACTION_NO_HANDLER;
  return STATUS_OK;
}

Status MimeHandlerList::FindApplicationByMimeType(std::string_view type, UniString* out) const {
  MimeHandler* handler = nullptr;
  RETURN_IF_ERROR(FindByMimeType(type, &handler));
  return SetText(out, handler ? View(handler->application) : u"");
}

Status MimeHandlerList::FindHandlerFileByMimeType(std::string_view type, UniString* out) const {
  MimeHandler* handler = nullptr;
  RETURN_IF_ERROR(FindByMimeType(type, &handler));
  return SetText(out, handler ? View(handler->handler.file_path) : u"");
}

// A handler of a built-in type beats others, and among those the lowest row wins; without one the
// first match in the list stands. If handler 0 has no row, handler 5 has row 12 and handler 7 has
// row 3, found goes 0, 5, 7. No match gives a status value, which callers here pass to Get and
// test for null.
int32_t MimeHandlerList::FindByExtension(std::u16string_view extension) const noexcept {
  int32_t found = -1;
  int32_t found_row = -1;
  for (MimeHandler* handler : handlers_) {
    if (!ListHoldsExtension(View(handler->extensions), extension)) continue;
    const int32_t row = BuiltInRowIndex(View(handler->mime_type));
    if (row >= 0 && (found_row < 0 || row < found_row)) {
      found = handler->index;
      found_row = row;
    } else if (found < 0) {
      found = handler->index;
    }
  }
  return found >= 0 ? found : static_cast<int32_t>(STATUS_DISK_FULL.Value());
}

// The text belongs to the handler and lasts until that handler is removed or its type changed.
const uni_char* MimeHandlerList::GetMimeTypeForExtension(
    std::u16string_view extension) const noexcept {
  const MimeHandler* handler = Get(FindByExtension(extension));
  return handler ? handler->mime_type.CStr() : nullptr;
}

// ---- By index

int32_t MimeHandlerList::GetAction(int32_t index) const noexcept {
  const MimeHandler* handler = Get(index);
  return handler ? handler->action : MIME_ACTION_NO_HANDLER;
}

// explicitly marks the action as chosen, and RegisterType then leaves it alone. Passing false does
// not take an earlier mark away.
void MimeHandlerList::SetAction(int32_t index, int32_t action, bool explicitly) noexcept {
  MimeHandler* handler = Get(index);
  if (!handler) return;
  handler->action = action;
  if (explicitly) handler->flags |= MIME_FLAG_ACTION_SET;
}

Status MimeHandlerList::SetApplication(int32_t index, const uni_char* application) {
  MimeHandler* handler = Get(index);
  return handler ? SetText(&handler->application, application) : STATUS_OK;
}

Status MimeHandlerList::SetExtensions(int32_t index, const uni_char* extensions) {
  MimeHandler* handler = Get(index);
  return handler ? SetText(&handler->extensions, extensions) : STATUS_OK;
}

Status MimeHandlerList::SetHandlerApp(int32_t index, const uni_char* file_path,
                                      const uni_char* product_name, const uni_char* description) {
  MimeHandler* handler = Get(index);
  if (!handler) return STATUS_OK;
  // Made aside first, so a failure leaves the old choice whole.
  MimeHandlerApp app;
  RETURN_IF_ERROR(SetText(&app.file_path, file_path));
  RETURN_IF_ERROR(SetText(&app.product_name, product_name));
  RETURN_IF_ERROR(SetText(&app.description, description));
  handler->handler = std::move(app);
  return STATUS_OK;
}

Status MimeHandlerList::ChoosePluginEntry(int32_t index, int32_t n) {
  MimeHandler* handler = Get(index);
  if (!handler) return STATUS_OK;
  const MimePluginEntry* entry = handler->plugins.Get(n);
  if (!entry) return STATUS_OUT_OF_RANGE;
  return SetHandlerApp(index, entry->file_path.CStr(), entry->product_name.CStr(),
                       entry->description.CStr());
}

MimePluginEntry* MimeHandlerList::FindPluginEntry(int32_t index,
                                                  std::u16string_view product_name) const noexcept {
  const MimeHandler* handler = Get(index);
  if (!handler) return nullptr;
  for (MimePluginEntry* entry : handler->plugins)
    if (View(entry->product_name) == product_name) return entry;
  return nullptr;
}

// An entry whose path is already listed keeps its old name, description and kept mark; the new
// values are not merged in.
Status MimeHandlerList::AddPluginEntry(int32_t index, const uni_char* file_path,
                                       const uni_char* product_name, const uni_char* description,
                                       bool kept) {
  MimeHandler* handler = Get(index);
  if (!handler) return STATUS_OK;
  // A rescan registers kept plug-ins again; they stay listed once.
  for (MimePluginEntry* entry : handler->plugins)
    if (EqualsNoCase(View(entry->file_path), Trim(View(file_path)))) return STATUS_OK;
  Own<MimePluginEntry> entry = MakeOwn<MimePluginEntry>();
  if (!entry) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(entry->Set(file_path, product_name, description, kept));
  return handler->plugins.Add(std::move(entry));
}

// Must follow a change that shifts handlers. The index is 16 bits wide, the reason AddHandler
// stops at INT16_MAX entries.
void MimeHandlerList::Renumber(int32_t from) noexcept {
  for (int32_t i = from; i < handlers_.GetCount(); ++i)
    handlers_.Get(i)->index = static_cast<int16_t>(i);
}

// Later handlers move down by one, so after removing 3 the former 4 answers to 3. Indexes from
// there on, and pointers to the removed handler, go stale.
void MimeHandlerList::RemoveHandler(int32_t index) noexcept {
  if (!Get(index)) return;
  delete handlers_.Remove(index);
  Renumber(index);
}

// ---- Plug-ins

const uni_char* MimeHandlerList::FindPluginName(std::u16string_view file_path) const noexcept {
  for (const MimePluginEntry* entry : plugins_)
    if (EqualsNoCase(View(entry->file_path), file_path)) return entry->product_name.CStr();
  return nullptr;
}

void MimeHandlerList::MovePluginToFront(std::u16string_view file_path,
                                        std::u16string_view product_name) noexcept {
  // The path may differ in letter case but the product name must match exactly. Remove hands the
  // entry over without deleting it, and the insert gives it back to the list.
  for (int32_t i = 0; i < plugins_.GetCount(); ++i) {
    MimePluginEntry* entry = plugins_.Get(i);
    if (!EqualsNoCase(View(entry->file_path), file_path) ||
        View(entry->product_name) != product_name)
      continue;
    // Removing first leaves room, so the insert cannot fail.
    plugins_.Remove(i);
    (void)plugins_.PtrVector<MimePluginEntry>::Insert(0, entry);
    return;
  }
}

void MimeHandlerList::RemovePlugins(bool keep_kept) noexcept {
  // Going backwards keeps the places still to be visited unchanged when an entry is taken out.
  auto sweep = [keep_kept](OwningPtrVector<MimePluginEntry>* entries) {
    for (int32_t i = entries->GetCount() - 1; i >= 0; --i)
      if (!keep_kept || !entries->Get(i)->kept) delete entries->Remove(i);
  };
  sweep(&plugins_);
  // The application chosen in a handler is left as it was, even when its plug-in is gone;
  // ChooseApplications settles that afterwards.
  for (MimeHandler* handler : handlers_) sweep(&handler->plugins);
}

Status MimeHandlerList::AddPlugin(const uni_char* file_path, const uni_char* product_name,
                                  const uni_char* description, bool kept) {
  for (const MimePluginEntry* entry : plugins_)
    if (EqualsNoCase(View(entry->file_path), Trim(View(file_path)))) return STATUS_OK;
  Own<MimePluginEntry> entry = MakeOwn<MimePluginEntry>();
  if (!entry) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(entry->Set(file_path, product_name, description, kept));
  return plugins_.Add(std::move(entry));
}

// ---- Building and saving

Status MimeHandlerList::AddHandler(int32_t action, std::u16string_view type,
                                   const uni_char* application, const uni_char* extensions,
                                   const uni_char* handler_file, const uni_char* handler_name,
                                   const uni_char* handler_description,
                                   const uni_char* extension_section_text, uint16_t flags,
                                   int32_t* index) {
  *index = static_cast<int32_t>(STATUS_MISSING.Value());
  // The type is kept as text, which ends at a NUL; no handler is without one.
  type = type.substr(0, type.find(u'\0'));
  if (type.empty()) return STATUS_MISSING;
  // A listed type is left untouched and the call still succeeds, with *index at the STATUS_MISSING
  // value. This is what lets AddBuiltInTypes run over a list that already holds the user's rows.
  if (FindExact(type)) return STATUS_OK;
  if (handlers_.GetCount() >= INT16_MAX) return STATUS_OUT_OF_RANGE;
  Own<MimeHandler> handler = MakeOwn<MimeHandler>();
  if (!handler) return STATUS_NO_MEMORY;

  bool ignored = false;
  // An ignored plug-in loses its file path but keeps its name and description. The preference read
  // runs in a recovery frame so that a raised error comes back as a status.
  if (handler_file && *handler_file) {
    if (auto* install = static_cast<InstallPrefGroup*>(CurrentPrefGroup(PREF_GROUP_INSTALL))) {
      RETURN_IF_ERROR(
          RecoveryFrame::Run([&] { ignored = install->IsPluginIgnored(handler_file); }));
    }
  }
  RETURN_IF_ERROR(SetText(&handler->mime_type, type));
  RETURN_IF_ERROR(SetText(&handler->application, application));
  RETURN_IF_ERROR(SetText(&handler->extensions, extensions));
  RETURN_IF_ERROR(SetText(&handler->extension_section_text, extension_section_text));
  RETURN_IF_ERROR(SetText(&handler->handler.file_path, ignored ? nullptr : handler_file));
  RETURN_IF_ERROR(SetText(&handler->handler.product_name, handler_name));
  RETURN_IF_ERROR(SetText(&handler->handler.description, handler_description));
  handler->action = action;
  handler->flags |= flags;

  // The content code comes from the built-in row of the type itself. For MIME_ACTION_SHOW a "+xml"
  // type without a row borrows that of its general form, "application/xml" for
  // "application/atom+xml", if there is one; otherwise the code keeps its default.
  ByteString narrow;
  Status status;
  if (NarrowAscii(type, &narrow, &status)) {
    const std::string_view bare(narrow.CStr());
    if (const MimeBuiltInRow* row = FindBuiltInMimeRow(bare)) {
      handler->content_code = row->content_code;
    } else if (action == MIME_ACTION_SHOW) {
      std::string xml;
      if (XmlFallbackType(bare, &xml))
        if (const MimeBuiltInRow* xml_row = FindBuiltInMimeRow(xml))
          handler->content_code = xml_row->content_code;
    }
  }
  RETURN_IF_ERROR(status);

  const int32_t at = handlers_.GetCount();
  handler->index = static_cast<int16_t>(at);
  RETURN_IF_ERROR(handlers_.Add(std::move(handler)));
  *index = at;
  return STATUS_OK;
}

Status MimeHandlerList::AddBuiltInTypes() {
  UniString type;
  UniString extensions;
  for (const MimeBuiltInRow& row : BuiltInMimeRows()) {
    RETURN_IF_ERROR(type.SetFrom8(row.mime_type));
    RETURN_IF_ERROR(extensions.SetFrom8(row.extensions));
    int32_t index = 0;
    RETURN_IF_ERROR(AddHandler(row.action, View(type), nullptr, extensions.CStr(), nullptr, nullptr,
                               nullptr, nullptr, 0, &index));
  }
  return STATUS_OK;
}

void MimeHandlerList::LoadFromPreferences(FileTypesStore* store) {
  UniString key;
  UniString value;
  UniString section_value;
  // first is true on the first read and false afterwards, which moves the store through its rows.
  // Without a store the built-in types and plug-ins are still loaded.
  for (bool first = true; store && store->ReadFileType(first, &key, &value); first = false) {
    FileTypeFields fields;
    if (key.IsEmpty() || !SplitFileType(View(value), &fields)) continue;
    // A later row replaces an earlier one of the same type; AddHandler alone would keep the
    // earlier.
    if (MimeHandler* old = FindExact(View(key))) RemoveHandler(old->index);

    Own<UniString> section_text;
    uint16_t flags = 0;
    if (store->ReadFileTypeExtension(key.CStr(), &section_value)) {
      const std::u16string_view whole = View(section_value);
      // The text runs to the first comma and the flags from there to the next: "abc,2,x" gives
      // "abc" and 2. Without a comma the whole value is text and the flags stay 0.
      const size_t comma = whole.find(u',');
      section_text = OwnText(Trim(whole.substr(0, comma)));
      if (!section_text) RaiseNoMemory();
      if (comma != whole.npos) {
        std::u16string_view rest = whole.substr(comma + 1);
        flags = static_cast<uint16_t>(ParseDecimal(rest.substr(0, rest.find(u','))));
      }
    }
    // The fields are views with no terminator of their own, while AddHandler takes terminated
    // strings, hence the copies. They hold application, handler file, handler name, extensions and
    // description, which is not the order of the arguments below.
    Own<UniString> texts[5] = {OwnText(fields.field[1]), OwnText(fields.field[2]),
                               OwnText(fields.field[3]), OwnText(fields.extensions),
                               OwnText(fields.description)};
    for (int i = 0; i < 5; ++i)
      if (!texts[i]) RaiseNoMemory();
    int32_t index = 0;
    RaiseIfError(AddHandler(ParseDecimal(fields.field[0]), View(key), TextOrNull(texts[0]),
                            TextOrNull(texts[3]), TextOrNull(texts[1]), TextOrNull(texts[2]),
                            TextOrNull(texts[4]), TextOrNull(section_text), flags, &index));
  }
  if (PrefStore* prefs = CurrentPrefStore()) prefs->CommitFiles();
  RaiseIfError(AddBuiltInTypes());
  if (host_) {
    // The scan needs the handlers in place, so that a plug-in's type joins the saved one, and the
    // choice of applications after it needs the plug-in entries.
    RaiseIfError(host_->ScanPlugins(this));
    host_->ReloadEmbeddedObjectList();
  }
  RaiseIfError(ChooseApplications(false));
}

// A new type starts out with this plug-in as its application. A listed one gains a plug-in entry,
// and takes the plug-in as its application when its action is undecided and the caller asks for
// it.
Status MimeHandlerList::RegisterType(std::u16string_view type, std::u16string_view extensions,
                                     std::u16string_view description, const uni_char* product_name,
                                     const uni_char* file_path, bool set_application, bool kept) {
  type = Trim(type);
  if (type.empty()) return STATUS_OK;
  Own<UniString> extension_text = OwnText(extensions);
  Own<UniString> description_text = OwnText(description);
  if (!extension_text || !description_text) return STATUS_NO_MEMORY;
  MimeHandler* handler = FindExact(type);
  if (!handler) {
    int32_t index = 0;
    RETURN_IF_ERROR(AddHandler(MIME_ACTION_APPLICATION, type, nullptr, TextOrNull(extension_text),
                               file_path, product_name, TextOrNull(description_text), nullptr, 0,
                               &index));
    handler = Get(index);
    // No index comes back when the type, cut at a NUL, turns out to be listed already.
    if (!handler) return STATUS_OK;
  }
  RETURN_IF_ERROR(
      AddPluginEntry(handler->index, file_path, product_name, TextOrNull(description_text), kept));
  if (set_application && handler->action == MIME_ACTION_NO_DECISION) {
    RETURN_IF_ERROR(
        SetHandlerApp(handler->index, file_path, product_name, TextOrNull(description_text)));
    // An undecided action that was set explicitly stays so; the plug-in is still remembered as the
    // handler's application.
    if (!(handler->flags & MIME_FLAG_ACTION_SET)) handler->action = MIME_ACTION_APPLICATION;
  }
  return STATUS_OK;
}

Status MimeHandlerList::RegisterPlugin(const uni_char* product_name, const uni_char* mime_types,
                                       const uni_char* extensions,
                                       const uni_char* type_descriptions,
                                       const uni_char* file_description, const uni_char* file_path,
                                       bool set_application, bool kept) {
  RETURN_IF_ERROR(AddPlugin(file_path, product_name, file_description, kept));
  std::u16string_view types = View(mime_types);
  std::u16string_view extension_lists = View(extensions);
  std::u16string_view descriptions = View(type_descriptions);
  std::u16string_view type;
  // The lists are read in step, so the second type takes the second extension list and
  // description. When one of those runs out, the remaining types get empty text: "a/x|b/y" with
  // "x" leaves b/y without extensions.
  while (NextListItem(&types, &type)) {
    std::u16string_view extension_list;
    std::u16string_view description;
    (void)NextListItem(&extension_lists, &extension_list);
    (void)NextListItem(&descriptions, &description);
    RETURN_IF_ERROR(RegisterType(type, extension_list, description, product_name, file_path,
                                 set_application, kept));
  }
  return STATUS_OK;
}

Status MimeHandlerList::RegisterPlugin(const uni_char* product_name,
                                       std::span<const uni_char* const> mime_types,
                                       std::span<const uni_char* const> extensions,
                                       std::span<const uni_char* const> type_descriptions,
                                       const uni_char* file_description, const uni_char* file_path,
                                       bool set_application, bool kept) {
  RETURN_IF_ERROR(AddPlugin(file_path, product_name, file_description, kept));
  for (size_t i = 0; i < mime_types.size(); ++i) {
    const uni_char* extension_list = i < extensions.size() ? extensions[i] : nullptr;
    const uni_char* description = i < type_descriptions.size() ? type_descriptions[i] : nullptr;
    RETURN_IF_ERROR(RegisterType(View(mime_types[i]), View(extension_list), View(description),
                                 product_name, file_path, set_application, kept));
  }
  return STATUS_OK;
}

Status MimeHandlerList::RescanPlugins() {
  // Kept entries survive; the rest come back if the scan registers them again. ChooseApplications
  // must run last, since a chosen plug-in may have gone.
  RemovePlugins(true);
  if (host_) {
    RETURN_IF_ERROR(host_->ScanPlugins(this));
    host_->ReloadEmbeddedObjectList();
  }
  return ChooseApplications(false);
}

Status MimeHandlerList::SaveToPreferences(FileTypesStore* store) {
  // The old rows are gone from here on, so an error that ends the loop leaves the store with the
  // rows written up to then.
  RETURN_IF_ERROR(store->ClearFileTypes());
  Status skipped = STATUS_OK;
  for (const MimeHandler* handler : handlers_) {
    const uni_char* key = handler->mime_type.CStr();
    Status status = store->WriteFileType(
        key, handler->action, handler->application.CStr(), handler->handler.file_path.CStr(),
        handler->handler.product_name.CStr(), handler->extensions.CStr(),
        handler->handler.description.CStr());
    if (status.IsOk())
      status = store->WriteFileTypeExtension(key, handler->extension_section_text.CStr(),
                                             handler->flags);
    // A row the store refuses for its format does not hold up the others. The status is remembered
    // and returned after the commit, so the caller learns that something was left out.
    if (status == STATUS_BAD_FORMAT) {
      skipped = status;
      continue;
    }
    RETURN_IF_ERROR(status);
  }
  if (PrefStore* prefs = CurrentPrefStore())
    RETURN_IF_ERROR(RecoveryFrame::Run([&] { prefs->CommitFiles(); }));
  return skipped;
}

Status MimeHandlerList::CopyFrom(const MimeHandlerList& other) {
  OwningPtrVector<MimeHandler> handlers{10};
  OwningPtrVector<MimePluginEntry> plugins{10};
  auto copy_entry = [](const MimePluginEntry* from,
                       OwningPtrVector<MimePluginEntry>* to) -> Status {
    Own<MimePluginEntry> entry = MakeOwn<MimePluginEntry>();
    if (!entry) return STATUS_NO_MEMORY;
    RETURN_IF_ERROR(entry->Set(from->file_path.CStr(), from->product_name.CStr(),
                               from->description.CStr(), from->kept));
    return to->Add(std::move(entry));
  };
  // Copies are made aside, so running out of memory here leaves this list as it was. The index is
  // not copied, as it would point to a place in the other list.
  for (const MimeHandler* from : other.handlers_) {
    Own<MimeHandler> handler = MakeOwn<MimeHandler>();
    if (!handler) return STATUS_NO_MEMORY;
    RETURN_IF_ERROR(SetText(&handler->application, View(from->application)));
    RETURN_IF_ERROR(SetText(&handler->extension_section_text, View(from->extension_section_text)));
    RETURN_IF_ERROR(SetText(&handler->mime_type, View(from->mime_type)));
    RETURN_IF_ERROR(SetText(&handler->extensions, View(from->extensions)));
    RETURN_IF_ERROR(SetText(&handler->handler.file_path, View(from->handler.file_path)));
    RETURN_IF_ERROR(SetText(&handler->handler.product_name, View(from->handler.product_name)));
    RETURN_IF_ERROR(SetText(&handler->handler.description, View(from->handler.description)));
    handler->action = from->action;
    handler->content_code = from->content_code;
    handler->flags = from->flags;
    for (const MimePluginEntry* entry : from->plugins)
      RETURN_IF_ERROR(copy_entry(entry, &handler->plugins));
    RETURN_IF_ERROR(handlers.Add(std::move(handler)));
  }
  for (const MimePluginEntry* entry : other.plugins_) RETURN_IF_ERROR(copy_entry(entry, &plugins));
  // Appended only once all is made; a type this list has already stays
  // this list's, so no two handlers share a type.
  for (int32_t i = 0; i < handlers.GetCount();) {
    if (FindExact(View(handlers.Get(i)->mime_type))) {
      delete handlers.Remove(i);
      continue;
    }
    ++i;
  }
  const int32_t first_handler = handlers_.GetCount();
  const int32_t first_plugin = plugins_.GetCount();
  Status status = STATUS_OK;
  while (status.IsOk() && handlers.GetCount() > 0) status = handlers_.Add(handlers.Take(0));
  while (status.IsOk() && plugins.GetCount() > 0) status = plugins_.Add(plugins.Take(0));
  // A failed append takes back what was added: with 10 handlers before and 13 now, 3 are deleted
  // from place 10 on.
  if (!status.IsOk()) {
    DeleteOwnedRange<MimeHandler>(&handlers_, first_handler, handlers_.GetCount() - first_handler);
    DeleteOwnedRange<MimePluginEntry>(&plugins_, first_plugin, plugins_.GetCount() - first_plugin);
    return status;
  }
  Renumber(first_handler);
  return STATUS_OK;
}

// Brings the chosen application in line with the plug-in entries: a choice that matches an entry
// stays, otherwise the first entry takes its place. With no entries, an action of
// MIME_ACTION_APPLICATION falls back to undecided and the choice is cleared; under other actions
// the choice is kept.
Status MimeHandlerList::ChooseApplication(MimeHandler* handler, bool ask) {
  if (!handler) return STATUS_OK;
  const MimePluginEntry* agreed = nullptr;
  // This view goes stale once SetHandlerApp below replaces the text, so it must not be read after
  // that.
  const std::u16string_view chosen = View(handler->handler.file_path);
  for (const MimePluginEntry* entry : handler->plugins)
    if (!chosen.empty() && EqualsNoCase(View(entry->file_path), chosen)) agreed = entry;
  if (!agreed && handler->plugins.GetCount() > 0) {
    agreed = handler->plugins.Get(0);
    RETURN_IF_ERROR(SetHandlerApp(handler->index, agreed->file_path.CStr(),
                                  agreed->product_name.CStr(), agreed->description.CStr()));
  }
  if (!agreed) {
    if (handler->action == MIME_ACTION_APPLICATION) {
      handler->action = MIME_ACTION_NO_DECISION;
      handler->handler = MimeHandlerApp();
    }
    return STATUS_OK;
  }
  // The question concerns types not yet opened with an application, and a "no" leaves their action
  // as it is.
  if (!ask || handler->action == MIME_ACTION_APPLICATION || !host_) return STATUS_OK;
  UniString format;
  // Without the language text the box still names the type.
  if (GetLanguageString(STRING_USE_PLUGIN_FOR_TYPE, &format) == STATUS_NO_MEMORY)
    return STATUS_NO_MEMORY;
  // The translation is text with placeholders, never a format of its own.
  const int needed = SubstitutePercentArgs(nullptr, 0, format.CStr(), agreed->product_name.CStr(),
                                           handler->mime_type.CStr(), nullptr);
  UniString question;
  // The first call with a null buffer measured the text; the extra place is for its terminator.
  uni_char* buffer = question.ReserveBuffer(needed + 1);
  if (!buffer) return STATUS_NO_MEMORY;
  (void)SubstitutePercentArgs(buffer, needed + 1, format.CStr(), agreed->product_name.CStr(),
                              handler->mime_type.CStr(), nullptr);
  if (host_->AskYesNo(View(question), View(handler->mime_type)))
    handler->action = MIME_ACTION_APPLICATION;
  return STATUS_OK;
}

Status MimeHandlerList::ChooseApplications(bool ask) {
  for (int32_t i = 0; i < handlers_.GetCount(); ++i)
    RETURN_IF_ERROR(ChooseApplication(handlers_.Get(i), ask));
  return STATUS_OK;
}

// ---- Decisions

Status MimeHandlerList::DetermineAction(const UrlHandle& url, UniString* application,
                                        ByteString* mime_type, bool want_application,
                                        int32_t* action, bool by_type) const {
  *action = MIME_ACTION_NO_HANDLER;
  RETURN_IF_ERROR(SetText(application, u""));
  // A view of the caller's string; it goes stale when StealFrom replaces that string below, after
  // the last use of type.
  const std::string_view type(mime_type->CStr());
  // A server's claim of plain text or octets may be upgraded by the file's
  // extension, but only to passive content: never to a page or a script.
  const bool generic = !type.empty() && (NameCompareNoCase(type, "application/octet-stream") == 0 ||
                                         NameCompareNoCase(type, "text/plain") == 0);
  const bool by_extension_first = generic && !by_type && !TrustServerTypes();

  auto decide_by_type = [&]() -> Status {
    MimeHandler* handler = nullptr;
    RETURN_IF_ERROR(FindByMimeType(type, &handler));
    if (!handler) return STATUS_OK;
    *action = handler->action;
    if (*action == MIME_ACTION_APPLICATION || want_application) {
      RETURN_IF_ERROR(SetText(application, View(handler->handler.file_path)));
      // This can arise only with want_application: an undecided type that has a handler file is
      // reported as MIME_ACTION_APPLICATION, though the handler itself is not changed.
      if (!application->IsEmpty() && *action == MIME_ACTION_NO_DECISION)
        *action = MIME_ACTION_APPLICATION;
    }
    return STATUS_OK;
  };

  if (!type.empty() && !by_extension_first) {
    RETURN_IF_ERROR(decide_by_type());
    if (*action != MIME_ACTION_NO_HANDLER) return STATUS_OK;
  }

  UniString extension;
  if (url.IsEmpty() || !url.CopyUniStringAttribute(URL_USTR_EXTENSION, &extension).IsOk())
    extension.Delete(0);
  std::u16string_view cut = View(extension);
  // The look-up uses at most three characters, "html" as "htm", and ListHoldsExtension compares
  // whole tokens, so a handler is found here by its short form. DetermineActionForUrl uses the
  // full extension.
  if (cut.size() > 3) cut = cut.substr(0, 3);
  const MimeHandler* handler = Get(FindByExtension(cut));
  // For "text/plain" and a file ending in png, an image/png handler takes over; for one ending in
  // htm, a text/html handler is dropped here and the claimed type decides.
  if (handler && by_extension_first && !IsPassiveType(View(handler->mime_type))) handler = nullptr;
  // In the extension-first case the type has not been tried yet; in the other there is nothing
  // left to try, and the action stays MIME_ACTION_NO_HANDLER.
  if (!handler) return by_extension_first ? decide_by_type() : STATUS_OK;
  *action = handler->action;
  ByteString handler_type;
  RETURN_IF_ERROR(handler_type.SetFrom16(handler->mime_type.CStr()));
  // The caller's type is replaced only when the extension decided, so that it agrees with the
  // handler.
  mime_type->StealFrom(handler_type);
  if (*action == MIME_ACTION_APPLICATION || want_application)
    RETURN_IF_ERROR(SetText(application, View(handler->handler.file_path)));
  return STATUS_OK;
}

Status MimeHandlerList::DetermineActionForUrl(const UrlHandle& loaded, int32_t* action,
                                              UniString* application) const {
  // The type found is written back on the URL's record.
  UrlHandle url = loaded;
  *action = MIME_ACTION_NO_HANDLER;
  RETURN_IF_ERROR(SetText(application, u""));
  ByteString type;
  RETURN_IF_ERROR(url.CopyStringAttribute(URL_STR_MIME_TYPE, &type));
  // A URL without a type gets one from its content code, if that has one; the extension is
  // consulted only when both are missing.
  if (type.IsEmpty()) {
    if (const char* by_code = MimeTypeForContentCode(url.GetIntAttribute(URL_INT_CONTENT_CODE)))
      RETURN_IF_ERROR(type.Set(by_code));
  }

  bool decided = false;
  if (type.IsEmpty()) {
    UniString extension;
    if (!url.CopyUniStringAttribute(URL_USTR_EXTENSION, &extension).IsOk()) extension.Delete(0);
    if (const MimeHandler* handler = Get(FindByExtension(View(extension)))) {
      *action = handler->action;
      RETURN_IF_ERROR(ApplicationFor(handler, *action, application));
      ByteString handler_type;
      RETURN_IF_ERROR(handler_type.SetFrom16(handler->mime_type.CStr()));
      if (!url.SetStringAttribute(URL_STR_CONTENT_TYPE, handler_type.CStr()).IsOk())
        RETURN_IF_ERROR(url.SetIntAttribute(URL_INT_SET_CONTENT_CODE,
                                            url.GetIntAttribute(URL_INT_CONTENT_CODE)));
    }
    decided = true;
  }
  if (!decided) {
    MimeHandler* handler = nullptr;
    RETURN_IF_ERROR(FindByMimeType(type.CStr(), &handler));
    if (handler) {
      *action = handler->action;
      RETURN_IF_ERROR(ApplicationFor(handler, *action, application));
    }
    RETURN_IF_ERROR(
        url.SetIntAttribute(URL_INT_SET_CONTENT_CODE, url.GetIntAttribute(URL_INT_CONTENT_CODE)));
  }
  if (*action >= 0 && *action != MIME_ACTION_NO_HANDLER) return STATUS_OK;
  const bool has_data = url.GetContentLoaded() > 0;
  // While the load runs and no data has arrived, the answer is put off instead of falling to the
  // default row.
  if (!has_data && url.GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADING) {
    *action = MIME_ACTION_WAIT_FOR_DATA;
    return STATUS_OK;
  }
  // Without a default row the action stays as it was found.
  if (const MimeHandler* fallback = FindExact(std::string_view(DEFAULT_ROW_TYPE))) {
    *action = fallback->action;
    RETURN_IF_ERROR(ApplicationFor(fallback, *action, application));
  }
  return STATUS_OK;
}
