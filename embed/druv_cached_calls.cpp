#include "embed/druv_cached_calls.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

#include "embed/calls/druv_call_table.h"

namespace {

constexpr uint32_t GET_SKIN_IMAGE = 214;
constexpr uint32_t GET_SKIN_COLOR = 215;
constexpr uint32_t GET_UI_STRING = 261;

struct Caches {
  std::unordered_map<intptr_t, std::u16string> strings;
  std::unordered_map<std::u16string, DruvSkinImage> images;
  std::unordered_map<std::u16string, uint32_t> colours;
};

// The calling thread's own: the host's UI thread in practice, but a call
// from any other thread then finds no cache shared without a lock.
Caches& TheCaches() {
  thread_local Caches caches;
  return caches;
}

size_t Length(const uni_char* text) {
  size_t length = 0;
  while (text[length]) ++length;
  return length;
}

// Adds an entry; a cache that runs out of memory simply does not keep it.
template <class Map, class Key, class Value>
bool Remember(Map& map, Key&& key, Value&& value) {
  try {
    map.insert_or_assign(std::forward<Key>(key), std::forward<Value>(value));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// "%s+%s" of the two names; false when memory ran out.
bool ColourKey(const uni_char* section, const uni_char* name, std::u16string* key) {
  try {
    key->assign(section, Length(section));
    key->push_back(u'+');
    key->append(name, Length(name));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

int32_t Call(uint32_t type, uintptr_t a, uintptr_t b, uintptr_t c) {
  const uintptr_t words[] = {a, b, c};
  return DruvCallByTable(type, words, 3);
}

}  // namespace

int32_t DRUV_GetSkinImage(const uni_char* name, DruvSkinImage* description, intptr_t state) {
  Caches& caches = TheCaches();
  if (name && description) {
    std::u16string key;
    try {
      key.assign(name, Length(name));
      auto found = caches.images.find(key);
      if (found != caches.images.end()) {
        *description = found->second;
        return 1;
      }
    } catch (const std::bad_alloc&) {
      // No cache: ask the core.
    }
    const int32_t result = Call(GET_SKIN_IMAGE, reinterpret_cast<uintptr_t>(name),
                                reinterpret_cast<uintptr_t>(description), static_cast<uintptr_t>(state));
    // Only a found image is kept; a failure of the call passes through.
    if (result <= 0) return result;
    return !key.empty() && Remember(caches.images, std::move(key), *description) ? 1 : 0;
  }
  return Call(GET_SKIN_IMAGE, reinterpret_cast<uintptr_t>(name),
              reinterpret_cast<uintptr_t>(description), static_cast<uintptr_t>(state));
}

int32_t DRUV_GetSkinColor(const uni_char* section, const uni_char* name, uint32_t* colour) {
  Caches& caches = TheCaches();
  std::u16string key;
  const bool keyed = section && name && colour && ColourKey(section, name, &key);
  if (keyed) {
    auto found = caches.colours.find(key);
    if (found != caches.colours.end()) {
      *colour = found->second;
      return 1;
    }
  }
  const int32_t result = Call(GET_SKIN_COLOR, reinterpret_cast<uintptr_t>(section),
                              reinterpret_cast<uintptr_t>(name), reinterpret_cast<uintptr_t>(colour));
  // Only a found colour is kept: a failed call wrote none.
  if (result > 0 && keyed) static_cast<void>(Remember(caches.colours, std::move(key), *colour));
  return result;
}

int32_t DRUV_GetUiString(intptr_t id, intptr_t size, uni_char* buffer) {
  Caches& caches = TheCaches();
  auto found = caches.strings.find(id);
  if (found != caches.strings.end() && buffer && size > 0) {
    const size_t count = std::min<size_t>(found->second.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, found->second.data(), count * sizeof(uni_char));
    buffer[count] = 0;
    return 0;
  }
  const int32_t result = Call(GET_UI_STRING, static_cast<uintptr_t>(id), static_cast<uintptr_t>(size),
                              reinterpret_cast<uintptr_t>(buffer));
  if (result == 0 && buffer && size > 0) {
    try {
      static_cast<void>(Remember(caches.strings, id, std::u16string(buffer, Length(buffer))));
    } catch (const std::bad_alloc&) {
      // Not kept; the next call asks again.
    }
  }
  return result;
}

int32_t DRUV_Reserved() { return 1; }

int32_t DRUV_Reserved237() {
  const uintptr_t* none = nullptr;
  return DruvCallByTable(237, none, 0);
}

void DruvClearCachesForTests() {
  Caches& caches = TheCaches();
  // Swapped out, so the buckets go too.
  decltype(caches.strings)().swap(caches.strings);
  decltype(caches.images)().swap(caches.images);
  decltype(caches.colours)().swap(caches.colours);
}
