/*
 * Keeps the finished bodies of URLs as files in one folder, with an index of entries sorted by URL
 * name. Store copies a content into a new body file and inserts its entry; Restore finds the
 * entry, points the content at the file and puts the saved headers back on the URL. All removals
 * during a run go through Drop, which keeps total_ right and notes in doomed_ the bodies that
 * could not be deleted yet. SaveIndex writes the entries out; LoadIndex reads them back, checks
 * each against its body and deletes the bodies that no entry names.
 */
#include "core/url/cache/disk_cache.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "core/base/records/record_file.h"
#include "core/file/core_file.h"
#include "core/file/folder_lister.h"
#include "core/prefs/pref_group.h"
#include "core/url/cache/url_store_file.h"
#include "core/url/headers/name_value_list.h"
#include "core/url/model/url_authority.h"
#include "core/url/model/url_scheme_table.h"
#include "core/url/resource/cache_content.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"

namespace {

using Text = std::string_view;

// Where the counter starts when no index supplied one. UrlCacheNextFileName counts on before its
// first try, so the first name tried is the one after this.
constexpr uni_char FIRST_NAME[] = u"nbr00000c";

// Kinds of record at the top level of the index. The numbers are written to disk, so changing one
// makes an existing index read wrongly.
constexpr uint32_t TAG_ENTRY = 0x01;
constexpr uint32_t TAG_COUNTER = 0x02;
constexpr uint32_t TAG_DOOMED = 0x03;
constexpr uint32_t TAG_LINK = 0x04;
// Fields inside a link record. They reuse the numbers of the top-level tags, which is no clash, as
// the enclosing record tells which set applies.
constexpr uint32_t TAG_LINK_VALUE = 0x01;
constexpr uint32_t TAG_LINK_TARGET = 0x02;
constexpr uint32_t TAG_LINK_PARAMETERS = 0x03;
// Past it a link record is damage.
constexpr int32_t MAX_LINKS = 32;
// Fields inside an entry record; counter and doomed records use TAG_FILE from this set for their
// one name.
constexpr uint32_t TAG_URL = 0x01;
constexpr uint32_t TAG_FILE = 0x02;
constexpr uint32_t TAG_MIME_TYPE = 0x03;
constexpr uint32_t TAG_CHARSET = 0x04;
constexpr uint32_t TAG_LAST_MODIFIED = 0x05;
constexpr uint32_t TAG_ETAG = 0x06;
constexpr uint32_t TAG_DATE = 0x07;
constexpr uint32_t TAG_SIZE = 0x08;
constexpr uint32_t TAG_LOAD_TIME = 0x09;
constexpr uint32_t TAG_EXPIRES = 0x0A;
constexpr uint32_t TAG_CONTENT_CODE = 0x0B;
constexpr uint32_t TAG_AGE = 0x0C;
constexpr uint32_t TAG_STATUS = 0x0D;
constexpr uint32_t TAG_FLAGS = 0x0E;
// A URL name and a few headers; past it the record is damage.
constexpr size_t MAX_RECORD_BYTES = 64 * 1024;
// Size of the stack buffer through which Store copies a body.
constexpr size_t COPY_BYTES = 8192;
// Past it a stored size is damage (and the totals could overflow).
constexpr int64_t MAX_BODY_BYTES = int64_t{1} << 40;

// Both overloads only borrow the text: the view ends with the string or entry it was taken from.
Text View(const ByteString& s) noexcept { return Text(s.CStr(), s.Length()); }
Text View(const DiskCacheText& s) noexcept { return s.View(); }


// Tells the cache's own body names from other files: the exact length, the prefix nbr, then only
// ASCII letters and digits. A dot or path separator is refused, so a name that passes stays inside
// the cache folder. The length is tested first, which keeps the reads of the prefix within the
// text.
bool IsCacheName(const uni_char* s, int length) noexcept {
  if (length != CACHE_NAME_LENGTH || s[0] != u'n' || s[1] != u'b' || s[2] != u'r') return false;
  for (int i = CACHE_NAME_FIRST_COUNTED; i < CACHE_NAME_LENGTH; ++i) {
    const uni_char c = s[i];
    if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))) return false;
  }
  return true;
}

// Content codes that the setting for documents governs. MayStore asks this before it asks about
// figures, and whatever is in neither group falls under the setting for the rest.
bool IsDocument(int code) noexcept {
  switch (code) {
    case CONTENT_HTML: case CONTENT_XML: case CONTENT_WML: case CONTENT_TEXT: case CONTENT_CSS:
    case CONTENT_SCRIPT: case CONTENT_TEXT_UNTYPED:
      return true;
    default:
      return false;
  }
}

// Body names are ASCII.
Status Narrow(const uni_char* text, int length, ByteString* out) {
  char* buffer = out->ReserveBuffer(length);
  if (!buffer) return STATUS_NO_MEMORY;
  for (int i = 0; i < length; ++i) buffer[i] = static_cast<char>(text[i]);
  buffer[length] = 0;
  return STATUS_OK;
}
Status Narrow(const UniString& text, ByteString* out) { return Narrow(text.CStr(), text.Length(), out); }

Status CopyAttribute(const UrlHandle& url, int id, ByteString* out) {
  return url.CopyStringAttribute(id, out);
}

// One set of hooks for all DiskCache objects. While a hook is null its half is skipped: without
// each_link Store keeps no links, without add_stored RestoreLinks does nothing.
DiskCacheLinkHooks g_link_hooks;

// The parameters of a link value: the text after the target's first ";".
Text ParameterText(Text value) noexcept {
  // A target in angle brackets may hold a semicolon of its own, so the search starts at the
  // closing bracket; a bracket that is never closed gives no parameters. For the value "/a;
  // rel=next" the result is "rel=next", without the blank.
  size_t from = 0;
  if (!value.empty() && value[0] == '<') {
    from = value.find('>', 1);
    if (from == Text::npos) return Text();
  }
  const size_t separator = value.find(';', from);
  if (separator == Text::npos) return Text();
  Text rest = value.substr(separator + 1);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  return rest;
}

// Callback that Store hands to the each_link hook; context is the link list of the new entry.
// Links past MAX_LINKS are passed over without an error, so of 40 links the first 32 are kept.
// TakeLink applies the same limit when reading, so what is saved here is not refused there for its
// number.
Status KeepLink(void* context, Text value, Text target) {
  auto* links = static_cast<OwningPtrVector<DiskCacheLink>*>(context);
  if (links->GetCount() >= MAX_LINKS) return STATUS_OK;
  Own<DiskCacheLink> link = MakeOwn<DiskCacheLink>();
  if (!link) return STATUS_NO_MEMORY;
  const Text parameters = ParameterText(value);
  RETURN_IF_ERROR(link->value.Set(value.data(), static_cast<int>(value.size())));
  RETURN_IF_ERROR(link->target.Set(target.data(), static_cast<int>(target.size())));
  RETURN_IF_ERROR(link->parameters.Set(parameters.data(), static_cast<int>(parameters.size())));
  return links->Add(std::move(link));
}

// Parses the parameters of each link afresh, since only their text is stored, and hands the link
// to the hook. The first failure ends the work, with the links before it already added.
Status RestoreLinks(const UrlHandle& url, const DiskCacheEntry& entry) {
  if (!g_link_hooks.add_stored) return STATUS_OK;
  for (const DiskCacheLink* link : entry.links) {
    NameValueList parameters(NV_TABLE_PARAMETER_WORDS);
    if (!link->parameters.IsEmpty()) RETURN_IF_ERROR(parameters.Parse(View(link->parameters), NV_PARSE_LINK_PARAMETERS));
    RETURN_IF_ERROR(g_link_hooks.add_stored(url, View(link->value), View(link->target), parameters));
  }
  return STATUS_OK;
}

}  // namespace

void SetDiskCacheLinkHooks(const DiskCacheLinkHooks& hooks) noexcept { g_link_hooks = hooks; }

// Puts all six texts into one allocation, each with a closing zero, and points the views into it.
// A URL of 9 characters with five empty texts takes 10 + 5 = 15 bytes. On failure the entry keeps
// its former texts. The old buffer is freed only after copying, so the arguments may point into
// it.
Status DiskCacheEntry::SetTexts(const Texts& texts) {
  // The two arrays are walked with one index, so their order must match.
  const Text* parts[] = {&texts.url, &texts.mime_type, &texts.charset, &texts.last_modified, &texts.etag, &texts.date};
  DiskCacheText* views[] = {&url, &mime_type, &charset, &last_modified, &etag, &date};
  size_t total = 0;
  for (const Text* part : parts) {
    // Each view's length is an int.
    if (part->size() > static_cast<size_t>(INT32_MAX / 8)) return STATUS_NO_MEMORY;
    // Six parts of at most INT32_MAX / 8 bytes each keep the sum below INT32_MAX too.
    total += part->size() + 1;
  }
  Own<char[]> buffer = MakeOwnArray<char>(total);
  if (!buffer) return STATUS_NO_MEMORY;
  char* at = buffer.get();
  for (size_t i = 0; i < std::size(parts); ++i) {
    if (!parts[i]->empty()) std::memcpy(at, parts[i]->data(), parts[i]->size());
    at[parts[i]->size()] = 0;
    views[i]->data_ = at;
    views[i]->length_ = static_cast<int>(parts[i]->size());
    at += parts[i]->size() + 1;
  }
  texts_ = std::move(buffer);
  return STATUS_OK;
}

// Takes a name read from the index. Only the length is checked here, so Take asks IsCacheName
// afterwards. The cast to unsigned char keeps a byte such as 0xE9 at 0x00E9 instead of spreading
// its sign bit.
bool DiskCacheEntry::SetFile(Text name) noexcept {
  if (name.size() != CACHE_NAME_LENGTH) return false;
  for (int i = 0; i < CACHE_NAME_LENGTH; ++i) file.name[i] = static_cast<unsigned char>(name[i]);
  file.name[CACHE_NAME_LENGTH] = 0;
  return true;
}

bool DiskCacheEntry::SetFile(const uni_char* name, int length) noexcept {
  if (length != CACHE_NAME_LENGTH) return false;
  std::memcpy(file.name, name, CACHE_NAME_LENGTH * sizeof(uni_char));
  file.name[CACHE_NAME_LENGTH] = 0;
  return true;
}

// Counts a name up by one from the given position leftwards. A digit runs from 0 through 9, then A
// through Z, and then wraps to 0 and carries: 00009 becomes 0000A, and 0000Z becomes 00010. A
// lower-case letter counts on to z and wraps likewise. The result is true only when the carry ran
// out past first, with every position from there on wrapped.
bool UrlCacheIncrementName(uni_char* name, int last, int first, int position) noexcept {
  if (position > last) position = last;
  for (int i = position; i >= first; --i) {
    uni_char& c = name[i];
    if (c == u'-' || c == u'_') {
      c = u'0';
      return false;
    }
    if (c == u'9') {
      c = u'A';
      return false;
    }
    if (c == u'Z' || c == u'z') {
      c = u'0';
      continue;
    }
    ++c;
    return false;
  }
  return true;
}

// The counter moves on before each try and stays moved even when the call fails, so the next call
// does not test the same names again. After its last value the counter starts over, and the test
// for an existing file then passes over names still in use. On failure the name is left empty,
// except when memory ran out.
Status UrlCacheNextFileName(UniString* counter, int32_t folder_id, UniString* name) {
  if (counter->Length() < CACHE_NAME_LENGTH) RETURN_IF_ERROR(counter->Set(FIRST_NAME));
  for (int tries = 0; tries < CACHE_MAX_NAME_TRIES; ++tries) {
    UrlCacheIncrementName(counter->Data(), counter->Length() - 1, CACHE_NAME_FIRST_COUNTED,
                          CACHE_NAME_LAST_COUNTED);
    RETURN_IF_ERROR(name->Set(counter->CStr(), CACHE_NAME_LENGTH));
    CoreFile file;
    const Status made = file.Construct(name->CStr(), folder_id);
    if (made == STATUS_NO_MEMORY) return made;
    // A folder that cannot be named fails every name alike: no more tries.
    if (made.IsError()) break;
    if (!file.Exists()) return STATUS_OK;
  }
  name->Set(nullptr).Ignore();
  return STATUS_ERROR;
}

// Resets to the defaults first, so without a preference group nothing of an earlier reading
// remains.
void DiskCache::ReadSettings(const PrefGroup* network) noexcept {
  settings_ = Settings();
  if (!network) return;
  settings_.size_kilobytes = network->GetInt(PREF_SIZE);
  settings_.docs = network->GetInt(PREF_CACHE_DOCS) != 0;
  settings_.figures = network->GetInt(PREF_CACHE_FIGS) != 0;
  settings_.other = network->GetInt(PREF_CACHE_OTHER) != 0;
  settings_.https = network->GetInt(PREF_CACHE_HTTPS) != 0;
  settings_.empty_on_exit = network->GetInt(PREF_EMPTY_ON_EXIT) != 0;
}

// HTTPS needs two permissions: its own setting and the one for the kind of content. A size of zero
// or less turns storing off whatever the other settings say.
bool DiskCache::MayStore(int url_type, int content_code) const noexcept {
  if (settings_.size_kilobytes <= 0) return false;
  if (url_type == URL_TYPE_HTTPS && !settings_.https) return false;
  if (IsDocument(content_code)) return settings_.docs;
  if (IsFigureContentCode(content_code)) return settings_.figures;
  return settings_.other;
}

// Index of the first entry whose URL is not below the given one, or the count when all are below.
// It rests on entries_ being sorted by URL in byte order, so nothing may be added out of place.
// Callers must compare the entry found, as it may be another URL.
int32_t DiskCache::LowerBound(Text url) const noexcept {
  int32_t low = 0, high = entries_.GetCount();
  while (low < high) {
    const int32_t mid = low + (high - low) / 2;
    if (View(entries_.Get(mid)->url) < url) low = mid + 1;
    else high = mid;
  }
  return low;
}

// The entry still belongs to the cache, and the pointer ends when the entry is dropped.
const DiskCacheEntry* DiskCache::Find(Text url) const noexcept {
  const int32_t at = LowerBound(url);
  if (at < entries_.GetCount() && View(entries_.Get(at)->url) == url) return entries_.Get(at);
  return nullptr;
}

Status DiskCache::BodyPath(const uni_char* file, UniString* path) const {
  return MakeFolderPath(file, folder_id_, path);
}

// True tells the caller that nothing is left to do, which includes a name not of the cache's form.
// False means the body may still be there, and Drop and Take then keep the name in doomed_ for
// another try.
bool DiskCache::DeleteBody(const uni_char* file) const noexcept {
  // Only names of the cache's own making are deleted.
  if (!IsCacheName(file, static_cast<int>(std::char_traits<uni_char>::length(file)))) return true;
  CoreFile body;
  if (body.Construct(file, folder_id_).IsError()) return false;
  return body.DeleteRecursive(false).IsOk() && !body.Exists();
}

// Takes the entry out of the index whether or not its body can be deleted, so the totals count
// only listed bodies. The index must be in range. Later entries move down by one, which is why
// loops that drop entries run from the end.
void DiskCache::Drop(int32_t index) noexcept {
  changed_ = true;
  Own<DiskCacheEntry> entry = entries_.Take(index);
  total_ -= entry->size;
  if (DeleteBody(entry->file.CStr())) return;
  Own<UniString> name = MakeOwn<UniString>();
  // Without memory the body stays behind, as an unlisted file does.
  if (name && name->Set(entry->file.CStr()).IsOk()) doomed_.Add(std::move(name)).Ignore();
}

// Runs backwards, because taking out a name shifts only the ones already visited.
void DiskCache::RetryDoomed() noexcept {
  for (int32_t i = doomed_.GetCount() - 1; i >= 0; --i)
    if (DeleteBody(doomed_.Get(i)->CStr())) doomed_.Take(i);
}

void DiskCache::Remove(Text url) noexcept {
  const int32_t at = LowerBound(url);
  if (at < entries_.GetCount() && View(entries_.Get(at)->url) == url) Drop(at);
}

// Replaces an entry of the same URL, deleting its body. The position stays right after that Drop,
// as the next entry has moved into it.
Status DiskCache::Insert(Own<DiskCacheEntry> entry) {
  const Text url = View(entry->url);
  const int32_t at = LowerBound(url);
  if (at < entries_.GetCount() && View(entries_.Get(at)->url) == url) Drop(at);
  // Read before the move, which leaves entry empty. The total grows only once the insertion has
  // worked.
  const int64_t size = entry->size;
  RETURN_IF_ERROR(entries_.Insert(at, std::move(entry)));
  total_ += size;
  changed_ = true;
  return STATUS_OK;
}

// Drops the least recently used entries until the total and the reserve fit the limit. With a
// limit of 10240 bytes, a total of 9000 and a reserve of 2000, entries go until the total is 8240
// or less. The reserve stands for a body about to be written. checking_ makes a nested call return
// at once.
void DiskCache::CheckSize(int64_t reserve) noexcept {
  if (checking_) return;
  checking_ = true;
  RetryDoomed();
  const int64_t limit = settings_.size_kilobytes > 0 ? settings_.size_kilobytes * 1024 : 0;
  while (entries_.GetCount() > 0 && total_ + reserve > limit) {
    // The list is sorted by URL, so finding the oldest takes a full pass for each entry dropped.
    int32_t oldest = 0;
    for (int32_t i = 1; i < entries_.GetCount(); ++i)
      if (entries_.Get(i)->last_used < entries_.Get(oldest)->last_used) oldest = i;
    Drop(oldest);
  }
  checking_ = false;
}

// Answers 0 or a CACHE_ERR_ code. keep_anyway skips the settings, the size test and the refusal of
// password-bound answers; such an answer is then marked THIS_RUN_ONLY. Only content that is
// finished and whole is taken, as a partial body would later be restored as if complete.
int DiskCache::Store(const UrlHandle& url, int64_t now, bool keep_anyway) {
  UrlResource* resource = url.IsEmpty() ? nullptr : static_cast<UrlResource*>(url.Record()->Resource());
  CacheContent* content = resource ? resource->Content() : nullptr;
  if (!content || !content->IsFinished() || !content->IsWhole()) return CACHE_ERR_NO_DATA;
  const int64_t size = static_cast<int64_t>(content->Size());
  if (!keep_anyway && (!MayStore(url.Type(), content->ContentCode()) || size > settings_.size_kilobytes * 1024)) {
    return CACHE_ERR_NOT_CACHED;
  }
  // A password may be in the name (a GET form's query) or have been what
  // the answer was for: neither goes into the lasting index.
  const bool this_run_only = url.GetIntAttribute(URL_INT_SENT_PASSWORD) != 0;
  if (this_run_only && !keep_anyway) return CACHE_ERR_NOT_CACHED;

  Own<DiskCacheEntry> entry = MakeOwn<DiskCacheEntry>();
  if (!entry) return CACHE_ERR_NO_MEMORY;
  ByteString name, mime_type, charset, last_modified, etag, date;
  // The name without credentials is the key of the index. Restore must build it in the same form,
  // or the entry would not be found.
  Status status = url.BuildName(URL_FORM_NO_CREDENTIALS, false, &name);
  if (status.IsOk()) status = mime_type.Set(content->MimeType());
  // A loader may have given the type to the URL only.
  if (status.IsOk() && mime_type.IsEmpty()) status = CopyAttribute(url, URL_STR_MIME_TYPE, &mime_type);
  if (status.IsOk()) status = CopyAttribute(url, URL_STR_CHARSET, &charset);
  if (status.IsOk()) status = CopyAttribute(url, URL_STR_LAST_MODIFIED, &last_modified);
  if (status.IsOk()) status = CopyAttribute(url, URL_STR_ETAG, &etag);
  if (status.IsOk()) status = CopyAttribute(url, URL_STR_DATE, &date);
  if (status.IsOk())
    status = entry->SetTexts({View(name), View(mime_type), View(charset), View(last_modified), View(etag), View(date)});
  if (status.IsOk() && g_link_hooks.each_link) status = g_link_hooks.each_link(url, &KeepLink, &entry->links);
  // From BuildName on, the first failure skips the remaining steps, and any of them is reported as
  // lack of memory.
  if (status.IsError()) return CACHE_ERR_NO_MEMORY;
  entry->size = size;
  entry->load_time = now;
  entry->expires = static_cast<int64_t>(url.GetOtherAttribute(URL_PTR_EXPIRY));
  entry->content_code = content->ContentCode();
  entry->corrected_age = url.GetIntAttribute(URL_INT_CORRECTED_AGE);
  entry->http_status = url.GetIntAttribute(URL_INT_HTTP_STATUS);
  if (url.GetIntAttribute(URL_INT_RECHECK)) entry->flags |= DiskCacheEntry::RECHECK;
  if (url.GetIntAttribute(URL_INT_MUST_REVALIDATE)) entry->flags |= DiskCacheEntry::MUST_REVALIDATE;
  if (url.GetIntAttribute(URL_INT_EXPIRY_CHECK)) entry->flags |= DiskCacheEntry::EXPIRY_CHECK;
  if (this_run_only) entry->flags |= DiskCacheEntry::THIS_RUN_ONLY;
  // Use is ordered by a running number and not by the clock, so a change of the system time does
  // not disturb which entry is the oldest.
  entry->last_used = ++sequence_;

  // An older copy of this URL makes room first.
  Remove(View(entry->url));
  // Room is made before the new entry is in the list, so the check cannot pick the new entry
  // itself. The older copy is gone by now: if a later step fails, the URL has no entry at all.
  CheckSize(size);
  UniString file_name;
  status = UrlCacheNextFileName(&counter_, folder_id_, &file_name);
  if (status == STATUS_NO_MEMORY) return CACHE_ERR_NO_MEMORY;
  if (status.IsError() || !entry->SetFile(file_name.CStr(), file_name.Length())) return CACHE_ERR_NO_FILE_NAME;

  UniString path;
  if (BodyPath(entry->file.CStr(), &path).IsError()) return CACHE_ERR_NO_MEMORY;
  {
    CoreFile body;
    status = body.Construct(path.CStr(), FOLDER_ID_FULL_PATH);
    if (status.IsOk()) status = body.Open(FILE_MODE_WRITE);
    uint8_t buffer[COPY_BYTES];
    for (uint64_t at = 0; status.IsOk() && at < content->Size();) {
      const size_t n = content->CopyAt(at, buffer, sizeof buffer);
      // Without this a content that yields nothing before its stated size would keep the loop
      // running forever.
      if (n == 0) {
        status = STATUS_ERROR;
        break;
      }
      status = body.Write(buffer, static_cast<int64_t>(n));
      at += n;
    }
    // The buffer held part of the body, so it is wiped before the stack space is used again.
    WipeBytes(buffer, sizeof buffer);
    // Closing can fail where the writes seemed to work, so its result counts as a write error; an
    // earlier error takes precedence.
    const Status closed = body.Close();
    if (status.IsOk()) status = closed;
  }
  // The body must be closed before the content is pointed at the file. A failure here is handled
  // like a failed write, and the file is deleted.
  if (status.IsOk()) status = content->ConstructLocalFile(path.CStr());
  if (status.IsError()) {
    DeleteBody(entry->file.CStr());
    return status == STATUS_NO_MEMORY ? CACHE_ERR_NO_MEMORY : CACHE_ERR_WRITE;
  }
  // The code was read before the content changed over to the file, and is set again from the
  // entry.
  content->SetContentCode(entry->content_code);
  if (Insert(std::move(entry)).IsError()) {
    // The entry has been moved away, so the name comes from file_name.
    DeleteBody(file_name.CStr());
    return CACHE_ERR_NO_MEMORY;
  }
  // Wide 32 names the body from now on.
  const Status named = resource->SetUniStringAttribute(URL_USTR_CACHE_FILE, std::u16string_view(path.CStr(), path.Length()));
  return named.IsOk() ? 0 : CACHE_ERR_NO_MEMORY;
}

// An OK result with restored false means that the cache has no usable copy and the URL must be
// loaded. The flag turns true only after the last step, so an error on the way leaves it false.
Status DiskCache::Restore(const UrlHandle& url, int64_t now, bool* restored) {
  (void)now;
  *restored = false;
  if (url.IsEmpty()) return STATUS_OK;
  ByteString name;
  RETURN_IF_ERROR(url.BuildName(URL_FORM_NO_CREDENTIALS, false, &name));
  const int32_t at = LowerBound(View(name));
  if (at >= entries_.GetCount() || View(entries_.Get(at)->url) != View(name)) return STATUS_OK;
  DiskCacheEntry* entry = entries_.Get(at);
  UniString path;
  RETURN_IF_ERROR(BodyPath(entry->file.CStr(), &path));
  UrlResource* resource = url.EnsureResource();
  if (!resource) return STATUS_NO_MEMORY;
  CacheContent* content = nullptr;
  RETURN_IF_ERROR(resource->EnsureContent(&content));
  const Status opened = content->ConstructLocalFile(path.CStr());
  // Lack of memory says nothing about the file, so the entry is kept. Any other failure to open it
  // counts as a lost body.
  if (opened == STATUS_NO_MEMORY) return opened;
  if (opened.IsError() || static_cast<int64_t>(content->Size()) != entry->size) {
    // The body is gone or changed: the entry goes with it.
    content->Empty();
    Drop(at);
    return STATUS_OK;
  }
  content->SetContentCode(entry->content_code);
  RETURN_IF_ERROR(content->SetMimeType(View(entry->mime_type)));
  RETURN_IF_ERROR(resource->SetUniStringAttribute(URL_USTR_CACHE_FILE, std::u16string_view(path.CStr(), path.Length())));
  UrlHandle target = url;
  RETURN_IF_ERROR(target.SetStringAttribute(URL_STR_MIME_TYPE, View(entry->mime_type)));
  // Empty texts and zero numbers were not known at storing time, so the attributes they stand for
  // are left as they are.
  if (!entry->charset.IsEmpty()) RETURN_IF_ERROR(target.SetStringAttribute(URL_STR_CHARSET, View(entry->charset)));
  if (!entry->last_modified.IsEmpty())
    RETURN_IF_ERROR(target.SetStringAttribute(URL_STR_LAST_MODIFIED, View(entry->last_modified)));
  if (!entry->etag.IsEmpty()) RETURN_IF_ERROR(target.SetStringAttribute(URL_STR_ETAG, View(entry->etag)));
  if (!entry->date.IsEmpty()) RETURN_IF_ERROR(target.SetStringAttribute(URL_STR_DATE, View(entry->date)));
  if (entry->expires) RETURN_IF_ERROR(target.SetOtherAttribute(URL_PTR_EXPIRY, static_cast<uintptr_t>(entry->expires)));
  if (entry->http_status) RETURN_IF_ERROR(target.SetIntAttribute(URL_INT_HTTP_STATUS, entry->http_status));
  if (entry->corrected_age) RETURN_IF_ERROR(target.SetIntAttribute(URL_INT_CORRECTED_AGE, entry->corrected_age));
  // The three flags are set even when they are off, so that a value left on the URL from before
  // does not outlive the restoring.
  RETURN_IF_ERROR(target.SetIntAttribute(URL_INT_RECHECK, (entry->flags & DiskCacheEntry::RECHECK) != 0));
  RETURN_IF_ERROR(
      target.SetIntAttribute(URL_INT_MUST_REVALIDATE, (entry->flags & DiskCacheEntry::MUST_REVALIDATE) != 0));
  RETURN_IF_ERROR(target.SetIntAttribute(URL_INT_EXPIRY_CHECK, (entry->flags & DiskCacheEntry::EXPIRY_CHECK) != 0));
  RETURN_IF_ERROR(target.SetIntAttribute(URL_INT_CONTENT_CODE, entry->content_code));
  RETURN_IF_ERROR(RestoreLinks(target, *entry));
  RETURN_IF_ERROR(target.SetIntAttribute(URL_INT_HEADERS_REPORTED, 1));
  // The URL is marked loaded only after its content, headers and links are in place; an earlier
  // return does not reach this.
  RETURN_IF_ERROR(target.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADED));
  // Restoring counts as use and moves the entry to the back of the queue that CheckSize drops
  // from.
  entry->last_used = ++sequence_;
  *restored = true;
  return STATUS_OK;
}

// Bodies that cannot be deleted are tried once more here. The index that would list them is
// deleted, so those still left on disk are for RemoveUnnamedBodies to find at a later LoadIndex.
Status DiskCache::Clear() noexcept {
  while (entries_.GetCount() > 0) Drop(entries_.GetCount() - 1);
  total_ = 0;
  RetryDoomed();
  return DeleteStoreFile(INDEX_FILE, folder_id_);
}

// Writes the counter, the doomed names and then the entries in list order, which lets Take append
// them one after the other. The first failure stops the writing and is what the caller gets, even
// if closing fails too.
Status DiskCache::Save(RecordFileIo* io) const {
  RecordFile file;
  RETURN_IF_ERROR(file.OpenForWriting(io, FILE_APP_VERSION, 1, 4));
  Status status = STATUS_OK;
  if (counter_.Length() == CACHE_NAME_LENGTH) {
    ByteString counter;
    status = Narrow(counter_, &counter);
    FileRecord record(TAG_COUNTER, file);
    if (status.IsOk()) status = record.WriteStringRecord(TAG_FILE, counter.CStr(), counter.Length());
    if (status.IsOk()) status = record.WriteInto(file);
  }
  for (int32_t i = 0; status.IsOk() && i < doomed_.GetCount(); ++i) {
    ByteString body;
    status = Narrow(*doomed_.Get(i), &body);
    FileRecord record(TAG_DOOMED, file);
    if (status.IsOk()) status = record.WriteStringRecord(TAG_FILE, body.CStr(), body.Length());
    if (status.IsOk()) status = record.WriteInto(file);
  }
  // A run that ends without dropping its this-run-only bodies leaves them
  // to the next load to delete.
  for (int32_t i = 0; status.IsOk() && i < entries_.GetCount(); ++i) {
    const DiskCacheEntry* e = entries_.Get(i);
    if (!(e->flags & DiskCacheEntry::THIS_RUN_ONLY)) continue;
    ByteString body;
    status = Narrow(e->file.CStr(), CACHE_NAME_LENGTH, &body);
    FileRecord record(TAG_DOOMED, file);
    if (status.IsOk()) status = record.WriteStringRecord(TAG_FILE, body.CStr(), body.Length());
    if (status.IsOk()) status = record.WriteInto(file);
  }
  for (int32_t i = 0; status.IsOk() && i < entries_.GetCount(); ++i) {
    const DiskCacheEntry* e = entries_.Get(i);
    // Already written above as a doomed record holding the body name alone, so its URL does not
    // reach the index.
    if (e->flags & DiskCacheEntry::THIS_RUN_ONLY) continue;
    ByteString body;
    status = Narrow(e->file.CStr(), CACHE_NAME_LENGTH, &body);
    FileRecord record(TAG_ENTRY, file);
    if (status.IsOk()) status = record.WriteStringRecord(TAG_URL, e->url.CStr(), e->url.Length());
    if (status.IsOk()) status = record.WriteStringRecord(TAG_FILE, body.CStr(), body.Length());
    const struct {
      uint32_t tag;
      const DiskCacheText* text;
    } texts[] = {{TAG_MIME_TYPE, &e->mime_type}, {TAG_CHARSET, &e->charset}, {TAG_LAST_MODIFIED, &e->last_modified},
                 {TAG_ETAG, &e->etag},           {TAG_DATE, &e->date}};
    for (const auto& t : texts)
      if (status.IsOk() && !t.text->IsEmpty()) status = record.WriteStringRecord(t.tag, t.text->CStr(), t.text->Length());
    if (status.IsOk()) status = record.WriteInt64Record(TAG_SIZE, e->size);
    if (status.IsOk()) status = record.WriteInt64Record(TAG_LOAD_TIME, e->load_time);
    // Optional fields are left out when zero; Take reads a missing number into the same member.
    if (status.IsOk() && e->expires) status = record.WriteInt64Record(TAG_EXPIRES, e->expires);
    if (status.IsOk()) status = record.WriteIntRecord(TAG_CONTENT_CODE, e->content_code);
    if (status.IsOk() && e->corrected_age) status = record.WriteIntRecord(TAG_AGE, e->corrected_age);
    if (status.IsOk() && e->http_status) status = record.WriteIntRecord(TAG_STATUS, e->http_status);
    if (status.IsOk()) status = record.WriteIntRecord(TAG_FLAGS, static_cast<int32_t>(e->flags));
    if (status.IsOk()) status = record.WriteInto(file);
    // Each link follows its entry.
    for (int32_t k = 0; status.IsOk() && k < e->links.GetCount(); ++k) {
      const DiskCacheLink* link = e->links.Get(k);
      FileRecord kept(TAG_LINK, file);
      status = kept.WriteStringRecord(TAG_LINK_VALUE, link->value.CStr(), link->value.Length());
      if (status.IsOk()) status = kept.WriteStringRecord(TAG_LINK_TARGET, link->target.CStr(), link->target.Length());
      if (status.IsOk() && !link->parameters.IsEmpty())
        status = kept.WriteStringRecord(TAG_LINK_PARAMETERS, link->parameters.CStr(), link->parameters.Length());
      if (status.IsOk()) status = kept.WriteInto(file);
    }
  }
  if (status.IsError()) {
    file.Close().Ignore();
    return status;
  }
  return file.Close();
}

Status DiskCache::Load(RecordFileIo* io) {
  static constexpr StoreFileTexts TEXTS = {"The disk cache index is of another version",
                                           "A damaged disk cache record was skipped",
                                           "A disk cache record that breaks the rules was skipped"};
  // One bit for each record kind to be read: bits 1 to 4, which makes 0x1E.
  constexpr uint32_t TAGS = 1u << TAG_ENTRY | 1u << TAG_COUNTER | 1u << TAG_DOOMED | 1u << TAG_LINK;
  // Points at the entry that following link records belong to. It is cleared before and after
  // reading, as it owns nothing and would dangle once that entry is dropped.
  last_taken_ = nullptr;
  const Status status = ReadStoreRecords(io, FILE_APP_VERSION, TAGS, MAX_RECORD_BYTES, TEXTS,
                                         [&](uint32_t tag, const StoreFields& fields) { return Take(tag, fields); });
  last_taken_ = nullptr;
  return status;
}

Status DiskCache::TakeLink(const StoreFields& record) {
  // Links of an entry that was not taken go with it.
  if (!last_taken_) return STATUS_OK;
  // A link without a value or beyond the limit is refused alone; the entry and its earlier links
  // stay.
  bool ok = record.Has(TAG_LINK_VALUE) && last_taken_->links.GetCount() < MAX_LINKS;
  Own<DiskCacheLink> link = MakeOwn<DiskCacheLink>();
  if (!link) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(ReadStoreText(record, TAG_LINK_VALUE, &link->value, &ok));
  RETURN_IF_ERROR(ReadStoreText(record, TAG_LINK_TARGET, &link->target, &ok));
  RETURN_IF_ERROR(ReadStoreText(record, TAG_LINK_PARAMETERS, &link->parameters, &ok));
  if (!ok) return STATUS_BAD_FORMAT;
  return last_taken_->links.Add(std::move(link));
}

// Takes one record of the index into the lists. Each record other than a link first clears
// last_taken_, so when an entry is refused, the links after it are passed over and do not join the
// entry before.
Status DiskCache::Take(uint32_t tag, const StoreFields& record) {
  if (tag == TAG_LINK) return TakeLink(record);
  last_taken_ = nullptr;
  // Body names are ASCII (any other is no name of the cache's form), read
  // straight from the record.
  const Text body = record.Text(TAG_FILE);
  // A name with a zero byte inside would be cut short wherever it is read as a C string, so it
  // counts as missing.
  const bool has_body = record.Has(TAG_FILE) && body.find('\0') == Text::npos;
  if (tag == TAG_COUNTER || tag == TAG_DOOMED) {
    UniString name;
    RETURN_IF_ERROR(name.SetFrom8(body.data(), static_cast<int>(body.size())));
    if (tag == TAG_COUNTER) {
      if (has_body && IsCacheName(name.CStr(), name.Length())) RETURN_IF_ERROR(counter_.Set(name.CStr()));
      return STATUS_OK;
    }
    // Deleting is tried during the load itself, and only a body that resists goes back on the
    // list. A name not of the cache's form is forgotten here, since DeleteBody answers true for
    // it.
    if (!has_body || DeleteBody(name.CStr())) return STATUS_OK;
    Own<UniString> doomed = MakeOwn<UniString>();
    if (!doomed) return STATUS_NO_MEMORY;
    RETURN_IF_ERROR(doomed->Set(name.CStr()));
    return doomed_.Add(std::move(doomed));
  }
  const Text url = record.Text(TAG_URL);
  if (!has_body || !record.Has(TAG_SIZE) || url.empty()) return STATUS_BAD_FORMAT;
  Own<DiskCacheEntry> e = MakeOwn<DiskCacheEntry>();
  if (!e) return STATUS_NO_MEMORY;
  if (!e->SetFile(body) || !IsCacheName(e->file.CStr(), CACHE_NAME_LENGTH)) return STATUS_BAD_FORMAT;
  const DiskCacheEntry::Texts texts = {url,
                                       record.Text(TAG_MIME_TYPE),
                                       record.Text(TAG_CHARSET),
                                       record.Text(TAG_LAST_MODIFIED),
                                       record.Text(TAG_ETAG),
                                       record.Text(TAG_DATE)};
  // The texts are kept with a closing zero, so one with a zero inside would read shorter through
  // CStr than its length says.
  for (Text t : {texts.url, texts.mime_type, texts.charset, texts.last_modified, texts.etag, texts.date})
    if (t.find('\0') != Text::npos) return STATUS_BAD_FORMAT;
  RETURN_IF_ERROR(e->SetTexts(texts));
  e->size = record.Int64(TAG_SIZE);
  e->load_time = record.Int64(TAG_LOAD_TIME);
  e->expires = record.Int64(TAG_EXPIRES);
  e->content_code = record.Has(TAG_CONTENT_CODE) ? record.Int(TAG_CONTENT_CODE) : CONTENT_UNDETERMINED;
  e->corrected_age = record.Int(TAG_AGE);
  e->http_status = record.Int(TAG_STATUS);
  e->flags = static_cast<uint32_t>(record.Int(TAG_FLAGS)) & DiskCacheEntry::STORED_FLAGS;
  if (e->size < 0 || e->size > MAX_BODY_BYTES ||
      e->content_code < 0 || e->content_code > 63) {
    return STATUS_BAD_FORMAT;
  }
  // The order of use is not saved: loaded entries count as used in the order of their records
  // until they are restored again.
  e->last_used = ++sequence_;
  // A saved index is in name order: each entry goes after the last.
  const int32_t count = entries_.GetCount();
  // The entry is owned through a pointer, so this address stays good when the list takes it over
  // and when the list grows.
  DiskCacheEntry* taken = e.get();
  if (count == 0 || View(entries_.Get(count - 1)->url) < View(e->url)) {
    const int64_t size = e->size;
    RETURN_IF_ERROR(entries_.Add(std::move(e)));
    total_ += size;
    last_taken_ = taken;
    return STATUS_OK;
  }
  // Insert would replace the entry already there and delete its body, so a repeated name is turned
  // away first. last_taken_ is still null, and the links of the repeat go with it.
  if (Find(View(e->url))) return STATUS_OK;  // the first of a name stands
  RETURN_IF_ERROR(Insert(std::move(e)));
  last_taken_ = taken;
  return STATUS_OK;
}

// With empty_on_exit set this deletes everything instead of saving. changed_ is cleared only after
// a successful write, so that SaveIndexIfChanged tries again after a failure.
Status DiskCache::SaveIndex() {
  if (settings_.empty_on_exit) return Clear();
  RetryDoomed();
  RETURN_IF_ERROR(SaveStoreFile(INDEX_FILE, folder_id_, [this](RecordFileIo* io) { return Save(io); }));
  changed_ = false;
  return STATUS_OK;
}

void DiskCache::DropThisRunEntries() noexcept {
  for (int32_t i = entries_.GetCount() - 1; i >= 0; --i)
    if (entries_.Get(i)->flags & DiskCacheEntry::THIS_RUN_ONLY) Drop(i);
}

Status DiskCache::SaveIndexIfChanged() {
  // SaveIndex would empty the cache when empty_on_exit is set, so a save in the middle of a run
  // must stop here.
  if (!changed_ || settings_.empty_on_exit) return STATUS_OK;
  return SaveIndex();
}

// Deletes body files that no entry names, such as those left when a run ended before its index was
// saved. It must run after the entries are loaded, or it would delete their bodies too. Without a
// lister the files simply stay.
Status DiskCache::RemoveUnnamedBodies() {
  Own<PortFolderLister> lister = CreateFolderLister(folder_id_, u"nbr*", u"");
  if (!lister) return STATUS_OK;
  while (lister->Next()) {
    const uni_char* name = lister->GetName();
    if (lister->IsFolder() || !name) continue;
    const std::u16string_view file(name);
    bool named = false;
    // The entries are sorted by URL and not by body name, so each file needs a pass through the
    // list.
    for (int32_t i = 0; !named && i < entries_.GetCount(); ++i) named = file == entries_.Get(i)->file.CStr();
    // The bodies of the index's doomed records go too.
    if (!named) DeleteBody(name);
  }
  return STATUS_OK;
}

Status DiskCache::LoadIndex() {
  // The result is held back until the end, so entries read before an error are still checked and
  // used.
  const Status status = LoadStoreFile(INDEX_FILE, folder_id_, [this](RecordFileIo* io) { return Load(io); });
  // A body that is gone or of another size is no entry.
  for (int32_t i = entries_.GetCount() - 1; i >= 0; --i) {
    const DiskCacheEntry* e = entries_.Get(i);
    CoreFile body;
    int64_t length = -1;
    const Status made = body.Construct(e->file.CStr(), folder_id_);
    if (made == STATUS_NO_MEMORY) return made;
    if (made.IsOk() && body.Exists() && body.GetLength(&length).IsOk() && length == e->size) continue;
    // Taken out directly instead of through Drop: a body of the wrong size has now lost its entry,
    // and RemoveUnnamedBodies deletes it below.
    total_ -= e->size;
    entries_.Take(i);
  }
  RETURN_IF_ERROR(RemoveUnnamedBodies());
  // Entries dropped just now do not count as a change: the next load would make the same checks
  // and drop them again.
  changed_ = false;
  return status;
}
