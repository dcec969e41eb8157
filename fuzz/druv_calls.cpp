// Byte-coded call sequences across the embedding interface, in direct and in
// marshalled mode, over the test doubles of the platform and the
// implementation: any call type (beyond 300 too), null and live handles,
// extreme integers, texts and rectangles copied. Every synchronous call must
// come back with its implementation's answer, and every byte must be back
// once DRUV_Shutdown is done.
#include "embed/druv_calls.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/uni_char.h"
#include "embed/calls/druv_call_table.h"
#include "embed/druv_async_queue.h"
#include "embed/druv_call_types.h"
#include "embed/druv_interface.h"
#include "embed/druv_numbers.h"
#include "embed/tests/fake_druv_platform.h"

namespace {

constexpr uint32_t BUMP = 40;

int32_t Expected(uint32_t type, uintptr_t first) {
  if (!DruvCallHasCase(type)) return 1;
  if (type == BUMP) ++first;
  return static_cast<int32_t>(type + static_cast<uint32_t>(first));
}

int32_t Host(void*, void*, int32_t, DruvHostMessage*) { return 0; }

// Ended as a text of either width: a call whose texts are UTF-16 reads
// two-byte units up to a zero one, which the four zero bytes give at
// either parity of the length.
void* Copy(const uint8_t* bytes, size_t length) {
  void* block = CoreAlloc(length + 4);
  if (!block) return nullptr;
  if (length) std::memcpy(block, bytes, length);
  std::memset(static_cast<char*>(block) + length, 0, 4);
  return block;
}

const intptr_t WORDS[] = {0, 1, -1, INT32_MAX, INT32_MIN, INTPTR_MAX, INTPTR_MIN, 0x40};

// What the arguments of one call through its row point at; texts are the
// input's own bytes, terminated.
struct RowArguments {
  char text8[65] = {};
  uni_char text16[33] = {};
  uint8_t bytes[64] = {};
  intptr_t scratch[16] = {};
  DruvRect rect;
  DruvSearchRequest search;
  DruvCookieTexts cookie;
  uintptr_t words[DruvCallRecord::ARGUMENT_COUNT] = {};
};

// One call of the type through its row's function body, every kind filled
// from the input (null or live, extreme integers, random texts). Async
// calls answer 0 once marshalled; nothing may fault or leak.
template <class Next>
void CallByRow(uint32_t type, Next&& next, RowArguments* a) {
  const DruvCallRow& row = DruvCallRowOf(type);
  const int count = row.ArgumentCount();
  for (size_t i = 0; i < 64; ++i) a->text8[i] = static_cast<char>(next() | 1);
  a->text8[next() % 65] = 0;
  for (size_t i = 0; i < 32; ++i) {
    const uint8_t high = next();
    const uint8_t low = next();
    a->text16[i] = static_cast<uni_char>(high << 8 | low | 1);
  }
  a->text16[next() % 33] = 0;
  a->rect = DruvRect{static_cast<int32_t>(WORDS[next() % 8]), INT32_MIN, INT32_MAX, -1};
  a->cookie.texts[0] = next() & 1 ? a->text8 : nullptr;
  a->cookie.texts[2] = a->text8;
  for (int i = 0; i < count && i < DruvCallRecord::ARGUMENT_COUNT; ++i) {
    const uint8_t choice = next();
    uintptr_t word = 0;
    switch (row.kinds[i]) {
      case 'w':
        word = static_cast<uintptr_t>(WORDS[choice % 8]);
        // A buffer's length never runs past the buffer, but may be negative.
        if (i > 0 && row.kinds[i - 1] == 'B' && static_cast<intptr_t>(word) > 64) word = 64;
        break;
      case 'c': word = static_cast<uintptr_t>(WORDS[choice % 8]); break;
      case 's': case 'S': word = reinterpret_cast<uintptr_t>(a->text8); break;
      case 'u': case 'U': word = reinterpret_cast<uintptr_t>(a->text16); break;
      case 'R': word = reinterpret_cast<uintptr_t>(&a->rect); break;
      case 'B': word = reinterpret_cast<uintptr_t>(a->bytes); break;
      case 'Q': word = reinterpret_cast<uintptr_t>(&a->search); break;
      case 'K': word = reinterpret_cast<uintptr_t>(&a->cookie); break;
      case 'C': word = reinterpret_cast<uintptr_t>(a->bytes); break;
      default: word = reinterpret_cast<uintptr_t>(&a->scratch[i % 16]); break;
    }
    // Any pointer may be null.
    if ((choice & 0xC0) == 0xC0 && row.kinds[i] != 'w' && row.kinds[i] != 'c') word = 0;
    a->words[i] = word;
  }
  const int32_t answer = DruvCallByTable(type, a->words, count);
  if (row.mode == DruvRowMode::ASYNC && !DruvCallRunsDirectly(type) && answer != 0 &&
      answer != row.copy_failure && answer != row.record_failure && answer != -3) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DruvAsyncQueue::Get().ResetForTests();
  const size_t bytes = CoreAllocator::BytesInUse();
  {
    auto platform = std::make_unique<druv_test::FakeDruvPlatform>();
    auto implementation = std::make_unique<druv_test::FakeImplementation>();
    for (uint32_t type = 0; type <= DRUV_CALL_LAST; ++type) {
      implementation->On(type, [type](DruvCallRecord& r) {
        if (type == BUMP) r.arguments[0] += 1;
        r.result = static_cast<int32_t>(type + static_cast<uint32_t>(r.arguments[0]));
      });
    }
    DruvInstall(platform.get(), implementation.get());
    if (DRUV_Start() != 0) std::abort();
    void* instance = nullptr;
    if (DRUV_CreateInstance(&instance, &Host, nullptr) != 0) std::abort();
    size_t at = 0;
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    while (at < size) {
      const uint8_t op = next();
      const uint8_t type_high = next();
      const uint8_t type_low = next();
      const uint32_t type = (static_cast<uint32_t>(type_high) << 8 | type_low) % 320;
      const uintptr_t first = static_cast<uintptr_t>(WORDS[next() % 8]);
      DruvCallArguments arguments;
      arguments.words[0] = first;
      arguments.words[1] = static_cast<uintptr_t>(WORDS[op % 8]);
      arguments.count = 2;
      switch (op % 8) {
        case 0:
        case 1: {
          const bool sync = op % 7 == 0;
          int32_t answer =
              DruvMakeCall(type, &arguments, sync ? DruvCallMode::SYNC : DruvCallMode::ASYNC, -1);
          if (DruvCallRunsDirectly(type) || sync) {
            if (answer != Expected(type, first)) std::abort();
          } else if (answer != 0) {
            std::abort();
          }
          break;
        }
        case 2: {
          // A text or a rectangle the call owns.
          size_t length = op & 0x80 ? 16 : next() % 64;
          if (length > size - at) length = size - at;
          arguments.words[2] = reinterpret_cast<uintptr_t>(Copy(data + at, length));
          at += length;
          if (arguments.words[2]) arguments.copies = 1u << 2;
          arguments.count = 3;
          static_cast<void>(DruvMakeCall(type, &arguments, DruvCallMode::ASYNC, -1));
          break;
        }
        case 3: {
          arguments.words[0] = first & 0xFFFF;
          const uintptr_t before = arguments.words[0];
          int32_t answer = DruvMakeCall(BUMP, &arguments, DruvCallMode::SYNC_KEEP, -1);
          if (answer != Expected(BUMP, before) || arguments.words[0] != before + 1) std::abort();
          break;
        }
        case 4: {
          const uint8_t clicks = next();
          const uint8_t button = next();
          const intptr_t y = WORDS[next() % 8];
          const intptr_t x = WORDS[next() % 8];
          const int kind = next() % 4;
          if (DRUV_SendPointerEvent(kind, x, y, button, clicks, nullptr, nullptr) != 0 &&
              !DruvCallRunsDirectly(DRUV_CALL_SEND_POINTER_EVENT)) {
            std::abort();
          }
          break;
        }
        case 5:
          DRUV_Wake(instance);
          break;
        case 7: {
          // The stored function would be called through the input's own bytes.
          if (type == 172 || type > DRUV_CALL_LAST) break;
          RowArguments row_arguments;
          CallByRow(type, next, &row_arguments);
          break;
        }
        default:
          if (op & 1) {
            DRUV_BeginUserInput();
          } else {
            DRUV_EndUserInput();
          }
          break;
      }
    }
    DRUV_Shutdown();
    DruvAsyncQueue::Get().ResetForTests();
    DruvInstall(nullptr, nullptr);
  }
  if (CoreAllocator::BytesInUse() != bytes) std::abort();
  return 0;
}
