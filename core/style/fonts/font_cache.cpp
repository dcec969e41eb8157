/*
 * Serves a request from a list of shared fonts: a hit counts one more user, a miss builds the font
 * from the registry's face name or from the downloadable source. GetFont may evict one idle entry
 * before it builds, and ReleaseFont deletes an entry whose last user leaves while the list is
 * overfull. Entries in use are passed over by both, so the list can outgrow KEPT_ENTRIES. Deletion
 * runs through DeleteEntry, which keeps list, count and hook in step; Destroy alone deletes
 * entries that still have users.
 */
#include "core/style/fonts/font_cache.h"

#include "core/base/module/core.h"
#include "core/prefs/font_setting.h"
#include "core/style/fonts/font_face_registry.h"

FontDocument::~FontDocument() = default;
DownloadableFontSource::~DownloadableFontSource() = default;

namespace {

FontCache::FontDeletedHook g_font_deleted = nullptr;

FontCacheEntry* Entry(ListItem* item) { return static_cast<FontCacheEntry*>(item); }

// Multiplies in 64 bits, drops the fraction and clamps to the int32 range: size 15 at 110 percent
// is 16.
int32_t ScaledSize(int32_t size, int32_t percent) {
  const int64_t v = int64_t{size} * percent / 100;
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}

}  // namespace

FontCache::~FontCache() { Destroy(); }

void FontCache::SetFontDeletedHook(FontDeletedHook hook) noexcept { g_font_deleted = hook; }

const FontCacheEntry* FontCache::FindEntry(const CoreFont* font) const {
  for (ListItem* item = entries_.First(); item; item = item->Next()) {
    if (Entry(item)->font.get() == font) return Entry(item);
  }
  return nullptr;
}

CoreFont* FontCache::GetFont(const FontSpec& request, int32_t scale_percent,
                             FontDocument* document) {
  // The entry keeps the percentage in 31 unsigned bits, which hold exactly the non-negative int32
  // values.
  if (scale_percent < 0) return nullptr;
  const uint32_t scale = uint32_t(scale_percent);
  FontCacheEntry* oldest_unused = nullptr;
  for (ListItem* item = entries_.First(); item; item = item->Next()) {
    FontCacheEntry* entry = Entry(item);
    if (entry->scale == scale && entry->request.Equals(request)) {
      ++entry->references;
      entry->stamp = ++useCounter_;
      entry->PrependTo(&entries_);
      return entry->font.get();
    }
    if (entry->references == 0 && (!oldest_unused || entry->stamp < oldest_unused->stamp)) {
      oldest_unused = entry;
    }
  }
  // Runs before the new font is made: 32 entries with one idle become 31, then 32 again. With none
  // idle the list grows to 33.
  if (count_ >= KEPT_ENTRIES && oldest_unused) DeleteEntry(oldest_unused);

  bool downloaded = false;
  Own<CoreFont> font =
      MakeFont(request, ScaledSize(request.size, scale_percent), document, &downloaded);
  if (!font) return nullptr;
  const uint32_t stamp = ++useCounter_;
  Own<FontCacheEntry> entry = MakeOwn<FontCacheEntry>();
  if (!entry) {
    (void)RecordErrorCondition(STATUS_NO_MEMORY);
    return nullptr;
  }
  entry->font = std::move(font);
  entry->request = request;
  entry->stamp = stamp;
  entry->scale = scale;
  entry->downloaded = downloaded ? 1 : 0;
  // Read before release(), after which entry no longer points at anything.
  CoreFont* answer = entry->font.get();
  // The list owns its entries from here; DeleteEntry deletes them.
  entry.release()->PrependTo(&entries_);
  ++count_;
  return answer;
}

Own<CoreFont> FontCache::MakeFont(const FontSpec& request, int32_t pixel_size,
                                  FontDocument* document, bool* downloaded) {
  if (!registry_) return nullptr;
  const uni_char* face = registry_->GetFaceName(request.face);
  // A downloaded face has a number past the listed ones; its name is the
  // request's own.
  if (!face && request.record) face = request.record->FaceName();
  const int32_t weight = request.weight & 0xFF;
  // With FaceCount() 100, faces from 102 up ask the source first; if it has none, the font manager
  // tries the same name.
  if (downloadable_ && request.face > registry_->FaceCount() + 1) {
    Own<CoreFont> font = downloadable_->CreateDownloadedFont(
        face, pixel_size, weight, request.smallCaps != 0, request.italic != 0, document);
    if (font) {
      *downloaded = true;
      return font;
    }
  }
  FontManager* fonts = registry_->GetFontManager();
  if (!fonts) return nullptr;
  return fonts->CreateFont(face, pixel_size, weight, request.italic != 0, false);
}

void FontCache::ReleaseFont(CoreFont* font) {
  if (!font) return;
  FontCacheEntry* entry = const_cast<FontCacheEntry*>(FindEntry(font));
  if (!entry || entry->references <= 0) return;
  --entry->references;
  // At 32 entries or fewer an idle font stays for reuse; at 33 it goes at once.
  if (entry->references == 0 && count_ > KEPT_ENTRIES) DeleteEntry(entry);
}

void FontCache::DeleteEntry(FontCacheEntry* entry) {
  // The hook runs when the entry has left the list but its font still exists, so it can drop what
  // it derived from the font.
  entry->Unlink();
  --count_;
  if (g_font_deleted) g_font_deleted(entry->font.get());
  delete entry;
}

void FontCache::PurgeUnused() {
  ListItem* item = entries_.First();
  while (item) {
    // Read first, because DeleteEntry frees the item.
    ListItem* next = item->Next();
    if (Entry(item)->references == 0) DeleteEntry(Entry(item));
    item = next;
  }
}

void FontCache::PurgeUnusedDownloaded() {
  ListItem* item = entries_.First();
  while (item) {
    ListItem* next = item->Next();
    if (Entry(item)->references == 0 && Entry(item)->downloaded) DeleteEntry(Entry(item));
    item = next;
  }
}

void FontCache::Destroy() {
  // Pointers from GetFont that are still held are dead after this.
  PurgeUnused();
  while (!entries_.IsEmpty()) DeleteEntry(Entry(entries_.First()));
}
