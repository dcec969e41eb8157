/*
 * Keeps one sorted list of visits keyed by name and fragment, and answers lookups by binary search
 * in it. Mark and VisitedAt both go through LowerBound, and Mark inserts at the place it returns,
 * which is what keeps the list in order. MarkUrl and ApplyTo translate between URL handles and
 * those keys, while Save and Load move the list to and from a record file. Expired visits are left
 * out in both directions, using the time and maximum age the caller passes.
 */
#include "core/url/visited/visited_links.h"

#include "core/base/memory/own.h"
#include "core/base/records/record_file.h"
#include "core/prefs/pref_group.h"
#include "core/url/cache/url_store_file.h"
#include "core/url/model/url_authority.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"

namespace {

// TAG_LINK marks the outer record and the others are fields inside it, so TAG_NAME may share its
// value.
constexpr uint32_t TAG_LINK = 0x01;
constexpr uint32_t TAG_NAME = 0x01;
constexpr uint32_t TAG_FRAGMENT = 0x02;
constexpr uint32_t TAG_VISITED = 0x03;
// A name and fragment no page would make; past it the record is damage.
constexpr size_t MAX_RECORD_BYTES = 64 * 1024;

using Text = std::string_view;

// Names decide first and fragments break the tie. An empty fragment sorts lowest, so a page's own
// entry stands before the entries for its parts.
int Order(const VisitedLink& link, Text name, Text fragment) noexcept {
  const int by_name = Text(link.name.CStr(), link.name.Length()).compare(name);
  if (by_name != 0) return by_name;
  return Text(link.fragment.CStr(), link.fragment.Length()).compare(fragment);
}

// The limit is exclusive: with a maximum age of 100, a visit made 99 seconds ago is current and
// one made 100 seconds ago is not. A visit later than now counts as current.
bool IsCurrent(int64_t visited, int64_t now, int64_t max_age) noexcept {
  return visited > 0 && now - visited < max_age;
}


}  // namespace

// 10 days and 10 hours give (240 + 10) * 3600 = 900000 seconds. Both counts are widened to 64 bits
// before the multiplication, so large values do not overflow.
int64_t VisitExpirySeconds(int32_t days, int32_t hours) noexcept {
  const int64_t d = days > 0 ? days : 0;
  const int64_t h = hours > 0 ? hours : 0;
  return (d * 24 + h) * 3600;
}

int64_t VisitExpirySeconds(const PrefGroup* network) noexcept {
  if (!network) return VisitExpirySeconds(10, 10);
  return VisitExpirySeconds(network->GetInt(PREF_LINK_EXPIRY_DAYS), network->GetInt(PREF_LINK_EXPIRY_HOURS));
}

// Finds the first entry not below the key. The result may equal the count when every entry is
// smaller, so callers check the bound before they read the entry.
int32_t VisitedLinks::LowerBound(Text name, Text fragment) const noexcept {
  int32_t low = 0, high = links_.GetCount();
  while (low < high) {
    const int32_t mid = low + (high - low) / 2;
    if (Order(*links_.Get(mid), name, fragment) < 0) low = mid + 1;
    else high = mid;
  }
  return low;
}

Status VisitedLinks::Mark(Text name, Text fragment, int64_t now) {
  const int32_t at = LowerBound(name, fragment);
  if (at < links_.GetCount() && Order(*links_.Get(at), name, fragment) == 0) {
    // A known key only gets its time changed, which leaves the order untouched. The new time is
    // stored even when it is earlier, so Load compares first.
    links_.Get(at)->visited = now;
    return STATUS_OK;
  }
  Own<VisitedLink> link = MakeOwn<VisitedLink>();
  if (!link) return STATUS_NO_MEMORY;
  // A view made from nothing has a null data pointer, so an empty literal is passed in its place.
  RETURN_IF_ERROR(link->name.Set(name.data() ? name.data() : "", static_cast<int>(name.size())));
  RETURN_IF_ERROR(link->fragment.Set(fragment.data() ? fragment.data() : "", static_cast<int>(fragment.size())));
  link->visited = now;
  // The index from the search is still right here, because nothing has changed the list since.
  return links_.Insert(at, std::move(link));
}

int64_t VisitedLinks::VisitedAt(Text name, Text fragment) const noexcept {
  const int32_t at = LowerBound(name, fragment);
  if (at < links_.GetCount() && Order(*links_.Get(at), name, fragment) == 0) return links_.Get(at)->visited;
  return 0;
}

// The fragment is a view of the handle's anchor text, not a copy, so the handle has to outlive its
// use.
static Status UrlKey(const UrlHandle& url, ByteString* name, Text* fragment) {
  // Credentials never go into the file.
  RETURN_IF_ERROR(url.BuildName(URL_FORM_NO_CREDENTIALS, false, name));
  const char* anchor = url.GetAnchor();
  *fragment = anchor ? Text(anchor) : Text();
  return STATUS_OK;
}

Status VisitedLinks::MarkUrl(const UrlHandle& url, int64_t now) {
  if (url.IsEmpty()) return STATUS_OK;
  ByteString name;
  Text fragment;
  RETURN_IF_ERROR(UrlKey(url, &name, &fragment));
  const Text n(name.CStr(), name.Length());
  // A visit to a relative part is a visit to the page too.
  if (!fragment.empty()) RETURN_IF_ERROR(Mark(n, Text(), now));
  RETURN_IF_ERROR(Mark(n, fragment, now));
  // The argument is const, so the attribute is set through a copy of the handle.
  UrlHandle target = url;
  return target.SetOtherAttribute(URL_PTR_VISITED_TIME, static_cast<uintptr_t>(now));
}

Status VisitedLinks::ApplyTo(UrlHandle* url) const {
  if (url->IsEmpty()) return STATUS_OK;
  ByteString name;
  RETURN_IF_ERROR(url->BuildName(URL_FORM_NO_CREDENTIALS, false, &name));
  const int64_t visited = VisitedAt(Text(name.CStr(), name.Length()), Text());
  if (visited == 0) return STATUS_OK;
  RETURN_IF_ERROR(url->SetOtherAttribute(URL_PTR_VISITED_TIME, static_cast<uintptr_t>(visited)));
  return url->SetIntAttribute(URL_INT_VISITED, 1);
}

void VisitedLinks::RemoveExpired(int64_t now, int64_t max_age) noexcept {
  // Runs from the end, so a removal shifts only entries already looked at. Remove gives the
  // pointer back and the delete frees it.
  for (int32_t i = links_.GetCount() - 1; i >= 0; --i)
    if (!IsCurrent(links_.Get(i)->visited, now, max_age)) delete links_.Remove(i);
}

Status VisitedLinks::Save(RecordFileIo* io, int64_t now, int64_t max_age) const {
  RecordFile file;
  RETURN_IF_ERROR(file.OpenForWriting(io, FILE_APP_VERSION, 1, 4));
  for (const VisitedLink* link : links_) {
    if (!IsCurrent(link->visited, now, max_age)) continue;
    FileRecord record(TAG_LINK, file);
    Status status = record.WriteStringRecord(TAG_NAME, link->name.CStr(), link->name.Length());
    // An empty fragment is not written; Load accepts a record without that field.
    if (status.IsOk() && !link->fragment.IsEmpty())
      status = record.WriteStringRecord(TAG_FRAGMENT, link->fragment.CStr(), link->fragment.Length());
    if (status.IsOk()) status = record.WriteInt64Record(TAG_VISITED, link->visited);
    if (status.IsOk()) status = record.WriteInto(file);
    if (status.IsError()) {
      // The close result is ignored so that the first error is the one returned.
      file.Close().Ignore();
      return status;
    }
  }
  return file.Close();
}

Status VisitedLinks::Load(RecordFileIo* io, int64_t now, int64_t max_age) {
  static constexpr StoreFileTexts TEXTS = {"The visited link file is of another version",
                                           "A damaged visited link record was skipped",
                                           "A visited link record that breaks the rules was skipped"};
  return ReadStoreRecords(io, FILE_APP_VERSION, 1u << TAG_LINK, MAX_RECORD_BYTES, TEXTS,
                          [&](uint32_t, const StoreFields& record) -> Status {
    // A name and a time are required, while the fragment may be missing.
    bool ok = record.Has(TAG_NAME) && record.Has(TAG_VISITED);
    ByteString name, fragment;
    RETURN_IF_ERROR(ReadStoreText(record, TAG_NAME, &name, &ok));
    RETURN_IF_ERROR(ReadStoreText(record, TAG_FRAGMENT, &fragment, &ok));
    const int64_t visited = record.Int64(TAG_VISITED);
    if (!ok || name.IsEmpty() || visited <= 0) return STATUS_BAD_FORMAT;
    // An expired visit is sound data, so it is skipped with success and not counted as damage.
    if (!IsCurrent(visited, now, max_age)) return STATUS_OK;
    const Text n(name.CStr(), name.Length()), f(fragment.CStr(), fragment.Length());
    // A later visit of the same name wins.
    if (VisitedAt(n, f) < visited) RETURN_IF_ERROR(Mark(n, f, visited));
    return STATUS_OK;
  });
}
