// Feeds the crypto library's random pool: the seed file kept from the last
// run at first use, the clock and the timing of the user's input as it
// comes, and fresh pool output back into the seed file at shutdown. The
// library's own seeding stays; this only adds to it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/records/byte_array_record.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class DrawInput;

class RandomPool {
 public:
  static constexpr size_t SEED_FILE_SIZE = 8192;
  static constexpr uint32_t EVENT_WORDS = 1024;
  static constexpr const uni_char* SEED_FILE = u"nbrand.dat";
  static constexpr int32_t SEED_FOLDER = 8;

  RandomPool() = default;
  RandomPool(const RandomPool&) = delete;
  RandomPool& operator=(const RandomPool&) = delete;
  // Frees the event buffer; saving is Shutdown's.
  ~RandomPool();

  // Once: mixes in the seed file and starts collecting input events.
  Status LoadSeed();
  // Nothing before LoadSeed; else a write failure.
  Status SaveSeed();
  // A file that does not open adds nothing.
  void MixFile(int32_t folder_id, const uni_char* name);
  void FlushEvents();
  // The time in seconds, then the bytes.
  void Seed(const void* bytes, size_t length);
  // STATUS_ERROR (the buffer wiped) when the library has no random bytes.
  Status Draw(uint8_t* buffer, size_t length);
  // Resizes the record when length is not 0, then fills all of it; a
  // failure is recorded there, (511, 80) for the library's.
  void FillRecord(ByteArrayRecord& record, size_t length);
  // A hello random: the clock in with the draw, the payload filled, and with time_stamped
  // its first four bytes the time in seconds, most significant first.
  void FillTlsRandom(ByteArrayRecord& record, bool time_stamped);
  // Saves the seed and stops collecting; answers the save.
  Status Shutdown();
  // One input event: the milliseconds since the previous one and its
  // three values.
  void AddInputEvent(uint32_t elapsed_ms, uint32_t a, uint32_t b, uint32_t c);

  bool Initialised() const { return initialised_; }
  uint32_t EventCount() const { return event_count_; }
  uint32_t EventCapacity() const { return event_capacity_; }

  // The security module's pool, or null.
  static RandomPool* Current();
  // Through the current pool, or straight from the library without one;
  // raises (511, 80) as STATUS_ERROR on failure.
  static void Bytes(uint8_t* buffer, size_t length);
  static Status TryBytes(uint8_t* buffer, size_t length);
  static void Fill(ByteArrayRecord& record, size_t length);

  // Sees every block mixed into the library (tests); null for none.
  using SeedObserver = void (*)(const void* bytes, size_t length);
  static void SetSeedObserver(SeedObserver observer);

 private:
  void FreeEvents();
  // The draw's clock values go to the generator with it.
  Status Draw(uint8_t* buffer, size_t length, DrawInput& input);
  void FillRecord(ByteArrayRecord& record, size_t length, DrawInput& input);

  bool initialised_ = false;
  uint32_t* event_buffer_ = nullptr;
  uint32_t event_count_ = 0;
  uint32_t event_capacity_ = 0;
};
