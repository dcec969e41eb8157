/*
 * Ties the visited list to its file and to the current time and expiry preference: loaded at
 * start, saved and freed at stop, trimmed or cleared in between.
 */
#include "core/url/visited/visited_module.h"

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/current_time.h"
#include "core/prefs/pref_module.h"
#include "core/url/cache/url_store_file.h"

namespace {

int64_t Now() noexcept { return static_cast<int64_t>(GetCurrentTimeSeconds()); }
int64_t MaxAge() noexcept { return VisitExpirySeconds(CurrentPrefGroup(PREF_GROUP_NETWORK)); }

}  // namespace

Own<VisitedLinks> StartVisitedLinksOrRaise() {
  Own<VisitedLinks> links = MakeOwn<VisitedLinks>();
  if (!links) RaiseNoMemory();
  // Time and age are read once, so every record of the file is judged by the same moment.
  const int64_t now = Now();
  const int64_t max_age = MaxAge();
  // Damage was told to the console; what was good stands.
  const Status loaded = LoadStoreFile(VISITED_LINKS_FILE, VISITED_LINKS_FOLDER,
                                      [&](RecordFileIo* io) { return links->Load(io, now, max_age); });
  // Only a memory shortage raises; after any other status the list stands with what was loaded.
  if (loaded == STATUS_NO_MEMORY) RaiseNoMemory();
  return links;
}

void StopVisitedLinks(Own<VisitedLinks>* links) noexcept {
  if (!*links) return;
  const int64_t now = Now();
  const int64_t max_age = MaxAge();
  VisitedLinks* kept = links->get();
  const Status saved = SaveStoreFile(VISITED_LINKS_FILE, VISITED_LINKS_FOLDER,
                                     [&](RecordFileIo* io) { return kept->Save(io, now, max_age); });
  if (saved == STATUS_NO_MEMORY) RecordErrorCondition(saved).Ignore();
  // The list is freed whether or not the save worked.
  links->reset();
}

void RemoveExpiredVisits(VisitedLinks* links) noexcept {
  if (links) links->RemoveExpired(Now(), MaxAge());
}

Status ClearVisitedLinks(VisitedLinks* links) noexcept {
  if (links) links->Clear();
  // The file is deleted even when there is no list in memory.
  return DeleteStoreFile(VISITED_LINKS_FILE, VISITED_LINKS_FOLDER);
}
