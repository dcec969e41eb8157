/*
 * Makes, serves and takes down the one record of process-wide state, whose pointer sits in the
 * embedding module. Init publishes that pointer only once the core, the record and the font engine
 * exist, and the static lookups test it before they read. Destroy takes down the font engine and
 * the record but not the core. Keys map through a table filled once, while colours are stored
 * words that two preferences can overwrite.
 */
#include "embed/druv_globals.h"

#include <cmath>
#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/own.h"
#include "core/base/time/current_time.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/security/crypto/random_pool.h"
#include "embed/calls/druv_call_services.h"
#include "embed/druv_core_setup.h"
#include "embed/druv_embedding_module.h"
#include "embed/druv_host_view.h"

namespace {

// The pointer lives in the embedding module.
DruvGlobals*& Globals() { return DruvEmbeddingModule::Get().globals; }

// Display preferences that, when set, override the link colour words.
constexpr int32_t PREF_DISPLAY_COLOUR_W10 = 212;
constexpr int32_t PREF_DISPLAY_COLOUR_W12 = 213;

// Entries first_entry to last_entry, both included, take consecutive values from first_value on.
struct KeyRange {
  int first_entry;
  int last_entry;
  uint16_t first_value;
};

// Host keys 0xE001 to 0xE00C, 0xE025 to 0xE03B and 0xE055 to 0xE05E; every
// other entry stays 0, which the key call refuses.
constexpr KeyRange KEY_RANGES[] = {{1, 12, 0xE00B}, {37, 59, 0xE017}, {85, 94, 0xE001}};

}  // namespace

// A value's position is its word index: ScrollbarColour reads w3, ShadedBackground w7, and the
// window text colour lands in w11.
DruvGlobals::DruvGlobals(uint32_t window_text_colour) noexcept
    : colours_{0xFF6464u, 0xFFFFFFu, 0xFFFFFFu, 0xFFC0C0C0u, 0, 0, 13,
               // Bytes 0, 208, 205, 200 in address order.
               0xC8CDD000u, 0, 0xFFFFFFu, 0x3366FFu, window_text_colour, 0xFFFF66u, 0xC0C0C0u,
               0x808080u, 0x808080u, 0} {}

DruvGlobals::~DruvGlobals() {
  host_views_.DeleteAll();
  host_protocols_.DeleteAll();
  CoreFree(buffer_);
}

void DruvGlobals::FillKeyCodes() {
  for (uint16_t& entry : key_codes_) entry = 0;
  for (const KeyRange& range : KEY_RANGES) {
    uint16_t value = range.first_value;
    // Host key 0xE025 is entry 37 and gets 0xE017, entry 38 gets 0xE018, and so on to 0xE02D at
    // entry 59.
    for (int i = range.first_entry; i <= range.last_entry; ++i) key_codes_[i] = value++;
  }
}

uint32_t DruvGlobals::ColourWord(int index) {
  if (index < 0 || index >= COLOUR_WORD_COUNT) return 0;
  if (index == 10 || index == 12) {
    const PrefGroup* display = CurrentPrefGroup(PREF_GROUP_DISPLAY);
    const int32_t pref = index == 10 ? PREF_DISPLAY_COLOUR_W10 : PREF_DISPLAY_COLOUR_W12;
    const int32_t value = display && pref < display->IntCount() ? display->GetInt(pref) : 0;
    // The preference is written into the word itself, so its colour stays after the preference
    // returns to 0. ColourBytes does not look at preferences and sees only what is stored.
    if (value != 0) colours_[index] = static_cast<uint32_t>(value);
  }
  return colours_[index];
}

void DruvGlobals::ColourBytes(int index, uint8_t bytes[4]) const {
  if (index < 0 || index >= COLOUR_WORD_COUNT) {
    std::memset(bytes, 0, 4);
    return;
  }
  std::memcpy(bytes, &colours_[index], 4);
}

uint32_t DruvGlobals::ScrollbarColour() const {
  uint8_t bytes[4];
  ColourBytes(3, bytes);
  // On a little-endian machine a stored 0xFF112233 has the bytes 0x33, 0x22, 0x11, 0xFF and gives
  // 0x332211; the fourth byte is dropped.
  return uint32_t{bytes[0]} << 16 | uint32_t{bytes[1]} << 8 | bytes[2];
}

uint32_t DruvGlobals::ShadedBackground(int step) const {
  uint8_t bytes[4];
  ColourBytes(7, bytes);
  uint32_t result = 0;
  for (int i = 0; i < 3; ++i) {
    const int c = bytes[i + 1];
    // Each step adds an eighth of the channel: 208 becomes 234 at step 1 and 182 at step -1, while
    // step 2 gives 260, which is cut to 255.
    int value = c + ((step * c) >> 3);
    value = value < 0 ? 0 : value > 255 ? 255 : value;
    result |= static_cast<uint32_t>(value) << (8 * i);
  }
  return result;
}

uint16_t DruvGlobals::MapHostKey(uint32_t host_key) const {
  if (host_key < HOST_KEY_BASE || host_key - HOST_KEY_BASE >= KEY_CODE_COUNT) return 0;
  return key_codes_[host_key - HOST_KEY_BASE];
}

void DruvGlobals::AddInputEntropy(uint32_t, uint32_t first, uint32_t second, uint32_t third) {
  DruvGlobals* globals = Get();
  RandomPool* pool = RandomPool::Current();
  if (!globals || !pool) return;
  const double now = GetCurrentTimeMs();
  // A time that is not finite would make the integer cast undefined and, once stored, spoil the
  // next gap.
  if (!std::isfinite(now)) return;
  // The gap wraps at 32 bits: what counts is its low bits.
  const auto elapsed = static_cast<uint32_t>(static_cast<int64_t>(now - globals->last_input_ms_));
  globals->last_input_ms_ = now;
  pool->AddInputEvent(elapsed, first, second, third);
}

int32_t DruvGlobals::Init(DruvCoreSetup* setup) {
  // A repeated call succeeds without running any setup step again.
  if (Globals()) return 0;
  setup->StartClockCalibration();
  if (setup->CreateCore().IsError()) return -1;
  Own<DruvGlobals> globals = MakeOwn<DruvGlobals>(setup->WindowTextColour());
  if (!globals) return -1;
  Status engine = setup->CreateFontEngine();
  // Returning here frees the record through its Own and leaves the pointer null, so a later Init
  // runs all the steps again.
  if (engine.IsError()) return engine == STATUS_NO_MEMORY ? -1 : 1;
  globals->FillKeyCodes();
  Globals() = globals.release();
  return 0;
}

int32_t DruvGlobals::Destroy(DruvCoreSetup* setup) {
  if (!Globals()) return -2;
  setup->DestroyFontEngine();
  // Lists the host never gave back go with the interface.
  DruvFreeHeldCompletions();
  Own<DruvGlobals> globals(Globals());
  // Cleared before the Own deletes the record on return, so Get() already gives null while the
  // host views are destroyed.
  Globals() = nullptr;
  return 0;
}

DruvGlobals* DruvGlobals::Get() { return Globals(); }

DruvHostView* DruvGlobals::GetDefaultView() {
  if (!Globals()) return nullptr;
  return static_cast<DruvHostView*>(Globals()->host_views_.First());
}

DruvHostView* DruvGlobals::FindHostView(const void* handle) {
  if (!Globals() || !handle) return nullptr;
  for (ListItem* item = Globals()->host_views_.First(); item; item = item->Next()) {
    auto* view = static_cast<DruvHostView*>(item);
    if (view == handle) return view;
  }
  return nullptr;
}
