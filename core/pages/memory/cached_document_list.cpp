/*
 * Brings the memory used by documents back under the budget by asking pages kept in history to
 * drop their content, from the front of the list on. Enforce works out how many bytes are too
 * many, and FreeCachedDocuments walks cached_, parking tried entries in holding_ and joining the
 * lists again at the end. A document may call RemoveCachedDocument during that walk, so its entry
 * is looked up afresh once it has dropped its content. Preferences can override the limits.
 */
#include "core/pages/memory/cached_document_list.h"

#include "core/base/time/current_time.h"
#include "core/graphics/images/image_manager.h"
#include "core/pages/document/base_document.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/script/host/script_engine_service.h"
#include "core/url/service/url_module.h"
#include "core/url/service/url_service.h"

namespace {

constexpr int32_t CORE_CACHE_DOCS = 0;
constexpr int32_t CORE_CACHE_FIGS = 1;
constexpr int32_t NETWORK_AUTOMATIC_RAM_CACHE = 66;
constexpr int32_t SCRIPT_ECMASCRIPT_CACHE = 0;
// Free passes that found nothing, and the seconds between them, before the
// URL service is asked to clean up.
constexpr int32_t EMPTY_PASSES_BEFORE_CLEANUP = 20;
constexpr int32_t SECONDS_BETWEEN_CLEANUPS = 20;

// The fallback stands in for a missing preference group, not for a value of 0. The cache switches
// pass 1, so missing preferences do not read as a cache turned off.
int32_t ReadPref(int32_t group_id, int32_t index, int32_t fallback) {
  const PrefGroup* group = CurrentPrefGroup(group_id);
  return group ? group->GetInt(index) : fallback;
}

bool AutomaticRamCache() {
  return ReadPref(PREF_GROUP_NETWORK, NETWORK_AUTOMATIC_RAM_CACHE, 0) != 0;
}

}  // namespace

CachedDocumentList::~CachedDocumentList() {
  cached_.DeleteAll();
  holding_.DeleteAll();
}

CachedDocumentItem* CachedDocumentList::Find(const ListHead& list, BaseDocument* document) const {
  for (ListItem* item = list.First(); item; item = item->Next()) {
    auto* entry = static_cast<CachedDocumentItem*>(item);
    if (entry->Document() == document) return entry;
  }
  return nullptr;
}

Status CachedDocumentList::AddCachedDocument(BaseDocument* document) {
  if (CachedDocumentItem* item = Find(cached_, document)) {
    item->AppendTo(&cached_);
    return STATUS_OK;
  }
  Own<CachedDocumentItem> item = MakeOwn<CachedDocumentItem>(document);
  if (!item) return STATUS_NO_MEMORY;
  item.release()->AppendTo(&cached_);
  return STATUS_OK;
}

void CachedDocumentList::RemoveCachedDocument(BaseDocument* document) {
  while (CachedDocumentItem* item = Find(cached_, document)) Own<CachedDocumentItem> drop(item);
  while (CachedDocumentItem* item = Find(holding_, document)) Own<CachedDocumentItem> drop(item);
}

void CachedDocumentList::Enforce() {
  uint32_t used = static_cast<uint32_t>(budget_->Used());
  if (!AutomaticRamCache() && ReadPref(PREF_GROUP_CORE, CORE_CACHE_DOCS, 1) == 0) {
    (void)FreeCachedDocuments(used);
    return;
  }
  // With a limit of 100 and 130 in use this asks for 30 bytes, and the pass stops once use is
  // below 100.
  if (budget_->Limit() < used) (void)FreeCachedDocuments(used - budget_->Limit());
}

int CachedDocumentList::FreeCachedDocuments(uint32_t bytes) {
  auto used = [this] { return static_cast<uint32_t>(budget_->Used()); };
  // Asking for as much as is in use gives a target of 0, which an unsigned count cannot fall
  // below, so the pass then goes through the whole list.
  uint32_t target = used() > bytes ? used() - bytes : 0;
  int result = 0;
  bool reached = false;
  while (ListItem* first = cached_.First()) {
    auto* item = static_cast<CachedDocumentItem*>(first);
    BaseDocument* document = item->Document();
    (void)document->Undisplay(true);
    if (used() < target) {
      reached = true;
      break;
    }
    // Leaving cached_ lets the loop end: a document that keeps its content is not met again in
    // this pass.
    item->Unlink();
    // The document may remove itself from the lists while it drops its
    // content; the item is then gone.
    item->AppendTo(&holding_);
    int dropped = document->Undisplay(false);
    if (CachedDocumentItem* still = Find(holding_, document)) {
      if (dropped != 0) {
        Own<CachedDocumentItem> drop(still);
        result = 1;
      }
    } else if (dropped != 0) {
      result = 1;
    }
    if (used() < target) {
      reached = true;
      break;
    }
  }
  if (!reached) {
    int32_t now = static_cast<int32_t>(GetCurrentTimeSeconds());
    int32_t count = budget_->FreeCallCounter();
    budget_->SetFreeCallCounter(count + 1);
    // count is the value before this pass, so starting from 0 the 22nd pass that misses its target
    // is the first to qualify. A pass that reaches the target leaves the counter alone.
    if (count > EMPTY_PASSES_BEFORE_CLEANUP &&
        now - budget_->LastCleanupSeconds() > SECONDS_BETWEEN_CLEANUPS) {
      budget_->SetFreeCallCounter(0);
      budget_->SetLastCleanupSeconds(now);
      if (UrlModule* urls = UrlModule::Current(); urls && urls->Service())
        (void)urls->Service()->PeriodicCleanup(true);
    }
  }
  // Entries tried but not dropped go behind those not reached, so the next pass begins with the
  // latter.
  cached_.AppendAll(&holding_);
  return result;
}

void CachedDocumentList::SetImageCacheLimit(int32_t bytes) {
  if (!AutomaticRamCache() && ReadPref(PREF_GROUP_CORE, CORE_CACHE_FIGS, 1) == 0)
    budget_->StoreImageCacheLimit(0);
  if (images_) images_->SetCacheLimit(budget_->ImageCacheLimit(), 0);
  (void)bytes;
}

void CachedDocumentList::CheckScriptMemory() {
  if (!scripts_) return;
  ScriptMemorySettings settings;
  settings.automatic_ram_cache = AutomaticRamCache();
  settings.ecmascript_kilobytes = ReadPref(PREF_GROUP_SCRIPT, SCRIPT_ECMASCRIPT_CACHE, 2000);
  (void)scripts_->CheckMemory(settings, budget_);
}
