/*
 * Mixes the seed file, the clock and input event timings into the crypto library's generator and
 * draws random bytes from it. A draw loads the seed file on first use, flushes the collected
 * events as a seed, then hands the current time to the generator as additional input. The record
 * functions wrap a draw and put failures on the record, while the static functions use the
 * security module's pool or go straight to the library when there is none. Shutdown writes fresh
 * output to the seed file and returns the pool to its unloaded state.
 */
#include "core/security/crypto/random_pool.h"

#include <cstring>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/scratch_buffers.h"
#include "core/base/status/raise.h"
#include "core/base/time/current_time.h"
#include "core/file/core_file.h"
#include "core/file/core_safe_file.h"
#include "core/security/security_module.h"

namespace {

// The shared scratch bytes, or a local block where none is installed.
class TransferBuffer {
 public:
  TransferBuffer() {
    CoreScratchBuffers* scratch = CoreScratchBuffers::Shared();
    bytes_ = scratch ? reinterpret_cast<uint8_t*>(scratch->ByteBuffer(0)) : local_;
  }
  // Wiped because seed material passes through the block. This also clears the first 8192 bytes of
  // the shared scratch, so nothing else may rely on that buffer while an object of this class
  // lives.
  ~TransferBuffer() { OPENSSL_cleanse(bytes_, RandomPool::SEED_FILE_SIZE); }
  TransferBuffer(const TransferBuffer&) = delete;
  TransferBuffer& operator=(const TransferBuffer&) = delete;
  uint8_t* Bytes() { return bytes_; }

 private:
  uint8_t* bytes_;
  uint8_t local_[RandomPool::SEED_FILE_SIZE] = {};
};

// The destructor and the file reads use the full seed size whichever block was chosen, so the
// shared one must be at least as large.
static_assert(CoreScratchBuffers::BYTE_BUFFER_SIZE >= RandomPool::SEED_FILE_SIZE);

RandomPool::SeedObserver g_seed_observer = nullptr;

void SeedLibrary(const void* bytes, size_t length) {
  if (g_seed_observer) g_seed_observer(bytes, length);
  // RAND_seed takes its length as an int, so a longer block goes in by steps of at most INT32_MAX
  // bytes.
  while (length > 0) {
    int step = length > size_t(INT32_MAX) ? INT32_MAX : int(length);
    RAND_seed(bytes, step);
    bytes = static_cast<const uint8_t*>(bytes) + step;
    length -= size_t(step);
  }
}

}  // namespace

// The clock values a draw mixes in, handed to the generator with the draw
// itself: each seed call reseeds the library's primary generator from the
// system, several times the cost of the draw.
class DrawInput {
 public:
  void Add(const void* bytes, size_t length) {
    if (g_seed_observer) g_seed_observer(bytes, length);
    // What does not fit is cut off. The longest input built here is that of FillTlsRandom: 4 bytes
    // of seconds, 8 of milliseconds and 4 more of seconds from Draw, 16 of the 32.
    if (length > sizeof(bytes_) - length_) length = sizeof(bytes_) - length_;
    std::memcpy(bytes_ + length_, bytes, length);
    length_ += length;
  }
  const uint8_t* Bytes() const { return bytes_; }
  size_t Length() const { return length_; }

 private:
  uint8_t bytes_[32] = {};
  size_t length_ = 0;
};

namespace {

Status LibraryBytes(uint8_t* buffer, size_t length, const DrawInput* input = nullptr) {
  if (length == 0) return STATUS_OK;
  bool ok = RAND_status() == 1;
  EVP_RAND_CTX* generator = nullptr;
  if (ok && input && input->Length()) {
    // Without the generator the input goes in as a seed first.
    generator = RAND_get0_public(nullptr);
    if (!generator) RAND_seed(input->Bytes(), int(input->Length()));
  }
  if (ok && generator) {
    // The generator takes any length in steps of its own.
    ok = EVP_RAND_generate(generator, buffer, length, 0, 0, input->Bytes(), input->Length()) == 1;
  }
  // Runs only when no generator was obtained, as the call above has otherwise filled the whole
  // buffer already.
  for (size_t done = 0; ok && !generator && done < length;) {
    int step = length - done > size_t(INT32_MAX) ? INT32_MAX : int(length - done);
    ok = RAND_bytes(buffer + done, step) == 1;
    done += size_t(step);
  }
  if (ok) return STATUS_OK;
  // A later step can fail after earlier ones wrote, so the whole buffer is wiped and no partial
  // output remains.
  OPENSSL_cleanse(buffer, length);
  return STATUS_ERROR;
}

}  // namespace

RandomPool::~RandomPool() { FreeEvents(); }

void RandomPool::FreeEvents() {
  if (event_buffer_) {
    OPENSSL_cleanse(event_buffer_, size_t(event_capacity_) * sizeof(uint32_t));
    CoreFree(event_buffer_);
  }
  event_buffer_ = nullptr;
  event_count_ = 0;
  event_capacity_ = 0;
}

Status RandomPool::LoadSeed() {
  if (initialised_) return STATUS_OK;
  // Set before the work starts: FlushEvents below calls Seed, which calls LoadSeed again, and that
  // inner call must return at once instead of recursing.
  initialised_ = true;
  MixFile(SEED_FOLDER, SEED_FILE);
  event_count_ = 0;
  event_capacity_ = EVENT_WORDS;
  event_buffer_ = static_cast<uint32_t*>(CoreAlloc(EVENT_WORDS * sizeof(uint32_t)));
  // Running out of memory only costs the event collection. With capacity 0, AddInputEvent and
  // FlushEvents return early, and draws go on without events.
  if (event_buffer_ == nullptr) {
    event_capacity_ = 0;
    return STATUS_OK;
  }
  // Zeroed: the first flush mixes in known bytes, never leftovers.
  std::memset(event_buffer_, 0, EVENT_WORDS * sizeof(uint32_t));
  // Marks the buffer as full so that the flush takes all 1024 words, 4096 bytes; with a count of 0
  // it would do nothing.
  event_count_ = EVENT_WORDS;
  FlushEvents();
  event_count_ = 0;
  return STATUS_OK;
}

void RandomPool::MixFile(int32_t folder_id, const uni_char* name) {
  CoreFile file;
  if (file.Construct(name, folder_id).IsError() || file.Open(FILE_MODE_READ).IsError()) return;
  TransferBuffer transfer;
  // Mixes in the block as it stands before the first read: zeros for the local block, the previous
  // contents for the shared scratch.
  SeedLibrary(transfer.Bytes(), SEED_FILE_SIZE);
  for (;;) {
    int64_t count = 0;
    if (file.Read(transfer.Bytes(), SEED_FILE_SIZE, &count).IsError() || count <= 0) break;
    SeedLibrary(transfer.Bytes(), size_t(count));
    // A short read ends the loop only at the end of the file, so one in the middle is followed by
    // another. A file of exactly 8192 bytes does not stop here but at the next read, which brings
    // nothing.
    if (count < int64_t(SEED_FILE_SIZE) && file.AtEnd()) break;
  }
  file.Close().Ignore();
}

void RandomPool::FlushEvents() {
  if (event_capacity_ == 0 || event_count_ == 0 || event_buffer_ == nullptr) return;
  Seed(event_buffer_, size_t(event_count_) * sizeof(uint32_t));
  event_count_ = 0;
}

void RandomPool::Seed(const void* bytes, size_t length) {
  // The seed file goes in ahead of the first block a caller adds. When LoadSeed itself led here,
  // this call returns at once.
  LoadSeed().Ignore();
  uint32_t now = GetCurrentTimeSeconds();
  SeedLibrary(&now, sizeof(now));
  if (bytes && length) SeedLibrary(bytes, length);
}

Status RandomPool::Draw(uint8_t* buffer, size_t length) {
  DrawInput input;
  return Draw(buffer, length, input);
}

Status RandomPool::Draw(uint8_t* buffer, size_t length, DrawInput& input) {
  LoadSeed().Ignore();
  // Events still waiting must reach the library before the bytes are drawn, or they would not
  // affect this draw.
  FlushEvents();
  uint32_t now = GetCurrentTimeSeconds();
  input.Add(&now, sizeof(now));
  return LibraryBytes(buffer, length, &input);
}

void RandomPool::FillRecord(ByteArrayRecord& record, size_t length) {
  DrawInput input;
  FillRecord(record, length, input);
}

void RandomPool::FillRecord(ByteArrayRecord& record, size_t length, DrawInput& input) {
  // A length of 0 means the record keeps its present size and is filled to that; an empty record
  // is left alone without an error.
  if (length != 0) record.ResizeTrapped(length);
  if (record.IsPending() || record.Length() == 0) return;
  uint8_t* bytes = record.MutableData();
  if (bytes == nullptr) {
    record.RaiseStatus(STATUS_NO_MEMORY);
    return;
  }
  if (Draw(bytes, record.Length(), input).IsError()) {
    record.RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
  }
}

void RandomPool::FillTlsRandom(ByteArrayRecord& record, bool time_stamped) {
  LoadSeed().Ignore();
  DrawInput input;
  double clock_ms = GetCurrentTimeMs();
  uint32_t now = GetCurrentTimeSeconds();
  input.Add(&now, sizeof(now));
  input.Add(&clock_ms, sizeof(clock_ms));
  // The length of 0 means the caller must have sized the record beforehand.
  FillRecord(record, 0, input);
  if (!time_stamped || record.IsPending() || record.Length() < 4) return;
  uint8_t* bytes = record.MutableData();
  // Overwrites random bytes after the draw: a time of 0x01020304 gives 1, 2, 3, 4. Doing this
  // before the fill would lose the stamp.
  for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(now >> (24 - 8 * i));
}

Status RandomPool::SaveSeed() {
  if (!initialised_) return STATUS_OK;
  // Collected events go in first, so that they influence the bytes written to the new seed.
  FlushEvents();
  CoreSafeFile file;
  RETURN_IF_ERROR(file.Construct(SEED_FILE, SEED_FOLDER));
  RETURN_IF_ERROR(file.Open(FILE_MODE_WRITE));
  TransferBuffer transfer;
  Status status = LibraryBytes(transfer.Bytes(), SEED_FILE_SIZE);
  // The old seed is replaced only by a whole new one.
  if (status.IsOk()) status = file.Write(transfer.Bytes(), SEED_FILE_SIZE);
  if (status.IsOk()) return file.Commit();
  file.Close().Ignore();
  return status;
}

Status RandomPool::Shutdown() {
  // Must come before the two steps below: saving flushes the events that FreeEvents discards, and
  // it does nothing once the pool is marked as not initialised.
  Status status = SaveSeed();
  FreeEvents();
  // A module started again loads the saved seed and collects once more.
  initialised_ = false;
  return status;
}

void RandomPool::AddInputEvent(uint32_t elapsed_ms, uint32_t a, uint32_t b, uint32_t c) {
  if (event_capacity_ == 0 || event_buffer_ == nullptr) return;
  // An event takes up to two words, so room for both is made first. With 1023 of 1024 used, the
  // buffer is flushed and the event starts at index 0.
  if (event_capacity_ - event_count_ < 2) FlushEvents();
  event_buffer_[event_count_++] = elapsed_ms;
  uint32_t mixed = a ^ b ^ c;
  // A zero is not stored: values 5, 5 and 0 cancel out, and the event then takes just the one word
  // for its time.
  if (mixed != 0) event_buffer_[event_count_++] = mixed;
}

RandomPool* RandomPool::Current() {
  SecurityModule* module = SecurityModule::Current();
  return module ? &module->Pool() : nullptr;
}

Status RandomPool::TryBytes(uint8_t* buffer, size_t length) {
  RandomPool* pool = Current();
  // Without a pool the bytes come from the library alone, with no seed file, events or clock value
  // added.
  return pool ? pool->Draw(buffer, length) : LibraryBytes(buffer, length);
}

void RandomPool::Bytes(uint8_t* buffer, size_t length) { RaiseIfError(TryBytes(buffer, length)); }

void RandomPool::Fill(ByteArrayRecord& record, size_t length) {
  RandomPool* pool = Current();
  if (pool) {
    pool->FillRecord(record, length);
    return;
  }
  // The same steps as FillRecord, repeated for the case where there is no pool to draw through.
  if (length != 0) record.ResizeTrapped(length);
  if (record.IsPending() || record.Length() == 0) return;
  uint8_t* bytes = record.MutableData();
  if (bytes == nullptr) {
    record.RaiseStatus(STATUS_NO_MEMORY);
  } else if (LibraryBytes(bytes, record.Length()).IsError()) {
    record.RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
  }
}

void RandomPool::SetSeedObserver(SeedObserver observer) { g_seed_observer = observer; }
