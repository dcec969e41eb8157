/*
 * Serves the host's direct calls along two paths. The bitmap calls and the animation size work on
 * the calling thread, with bitmaps passed as untyped pointers that the host holds from creation to
 * release. The view record and the plug-in words go through RunOnCoreThread, which carries only
 * pointer-sized arguments. What does not fit stays on the caller's stack and is passed by address,
 * which holds only because that call is synchronous.
 */
#include "embed/layers/druv_direct_calls.h"

#include <algorithm>
#include <atomic>
#include <climits>

#include "embed/druv_calls_api.h"
#include "embed/druv_globals.h"
#include "embed/druv_plugin_host.h"
#include "embed/layers/druv_bitmap.h"

namespace {

std::atomic<int32_t> g_animation_width{0};
std::atomic<int32_t> g_animation_height{0};

int32_t Clamp32(intptr_t value) {
  return static_cast<int32_t>(std::clamp<intptr_t>(value, INT32_MIN, INT32_MAX));
}

void RunOnCoreThread(void (*function)(intptr_t, intptr_t, intptr_t), intptr_t first,
                     intptr_t second) {
  static_cast<void>(DRUV_CallOnCoreThreadSync(reinterpret_cast<void*>(function), first, second, 0));
}

struct RecordWords {
  void* view;
  intptr_t host_window;
  const DruvClipRect* rect;
  void* covered_region;
};

// (record words, unused).
void SetRecordOnCoreThread(intptr_t words, intptr_t, intptr_t) {
  const auto* record = reinterpret_cast<const RecordWords*>(words);
  DruvGlobals* globals = DruvGlobals::Get();
  // Comes before the records and the view are looked up, so the list loads even when no view is
  // found.
  if (globals && globals->TakeObjectListLoad()) {
    if (DruvPluginHost* host = DruvPluginHost::Installed()) host->LoadObjectList();
  }
  DruvViewRecords* records = DruvViewRecords::Installed();
  // The host's pointer is only a key for the look-up here. When no view is found nothing is set,
  // and DRUV_SetWindowRecord still answers 0.
  DruvHostView* view = DruvGlobals::FindHostView(record->view);
  if (records && view)
    records->Set(view, record->host_window, record->rect, record->covered_region);
}

// (first, second pair, out answer).
void StoreWordsOnCoreThread(intptr_t first, intptr_t second_and_answer, intptr_t) {
  auto* words = reinterpret_cast<intptr_t*>(second_and_answer);
  DruvPluginHost* host = DruvPluginHost::Installed();
  intptr_t* stored = host ? host->InstanceWords() : nullptr;
  if (!stored) return;
  // A first word of 0 keeps the stored one, while the second is written even when it is 0: (0, 5)
  // over a stored (7, 3) leaves (7, 5).
  if (first != 0) stored[0] = first;
  stored[1] = words[0];
  words[1] = 0;
}

}  // namespace

int32_t DRUV_CreateBitmap(void** out) {
  if (!out) return 1;
  *out = nullptr;
  Own<DruvBitmap> bitmap = MakeOwn<DruvBitmap>();
  if (!bitmap) return -1;
  *out = bitmap.release();  // the host's until DRUV_ReleaseBitmap
  return 0;
}

int32_t DRUV_BitmapFill(void* bitmap, DruvPair size, uint32_t colour) {
  if (!bitmap) return 1;
  const Status status = static_cast<DruvBitmap*>(bitmap)->Fill(size.first, size.second, colour);
  if (status.IsOk()) return 0;
  if (status == STATUS_NO_MEMORY) return -1;
  return status == STATUS_OUT_OF_RANGE ? -3 : 1;
}

void DRUV_ReleaseBitmap(void* bitmap) {
  Own<DruvBitmap> owned(static_cast<DruvBitmap*>(bitmap));  // made by DRUV_CreateBitmap
}

int32_t DRUV_SetAnimationSize(intptr_t width, intptr_t height) {
  // The answer is the clamped width, so 3,000,000,000 comes back as 2,147,483,647.
  const int32_t w = Clamp32(width);
  g_animation_width = w;
  g_animation_height = Clamp32(height);
  return w;
}

DruvPair DruvAnimationSize() {
  return DruvPair{g_animation_width.load(), g_animation_height.load()};
}

int32_t DRUV_SetWindowRecord(void* view, intptr_t host_window, const DruvClipRect* rect,
                             void* covered_region) {
  const RecordWords words{view, host_window, rect, covered_region};
  RunOnCoreThread(&SetRecordOnCoreThread, reinterpret_cast<intptr_t>(&words), 0);
  return 0;
}

int32_t DRUV_SetInstanceWords(intptr_t first, intptr_t second) {
  // The second word in, the answer out.
  intptr_t words[2] = {second, -2};
  // Only StoreWordsOnCoreThread turns the preset -2 into 0, so a function that never ran answers
  // the same as a missing plug-in host.
  RunOnCoreThread(&StoreWordsOnCoreThread, first, reinterpret_cast<intptr_t>(words));
  return static_cast<int32_t>(words[1]);
}
