// Test doubles of the services the embedding layer's own call bodies and
// globals reach: the device set-up, bitmap surfaces over plain memory, a
// global history of fixed entries and a backlight that counts its users.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/own.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_string.h"
#include "core/file/core_file.h"
#include "core/prefs/ini_file.h"
#include "embed/calls/druv_call_services.h"
#include "embed/druv_bitmap_surface.h"
#include "embed/druv_core_setup.h"

namespace druv_test {

// What the process makes once on first use and keeps (the file layer's own
// object on the first file read, the test framework's trace stack), made
// before a test counts its bytes, so a test run alone counts only its own.
inline void MakeFirstUseObjects() {
  {
    SCOPED_TRACE("first use");
  }
  IniFile ini;
  CoreFile file;
  if (file.Construct(u"\\nothing.ini", FOLDER_ID_FULL_PATH).IsOk()) {
    ini.CreateParts();
    ini.SetFile(file);
    static_cast<void>(ini.Load());
  }
}

class FakeCoreSetup : public DruvCoreSetup {
 public:
  void StartClockCalibration() override { ++clock_starts; }
  Status CreateCore() override { return Core::Exists() ? STATUS_OK : Core::Create(); }
  Status CreateFontEngine() override {
    if (font_engine_answer.IsOk()) ++font_engines;
    return font_engine_answer;
  }
  void DestroyFontEngine() override { --font_engines; }
  uint32_t WindowTextColour() override { return 0x00102030; }

  int clock_starts = 0;
  int font_engines = 0;
  Status font_engine_answer = STATUS_OK;
};

// Pixels from the core allocator, rows of width times the kind's bytes
// rounded up to 4.
class FakeSurface : public DruvBitmapSurface {
 public:
  FakeSurface(int32_t kind, int* live) : kind_(kind), live_(live) { ++*live_; }
  ~FakeSurface() override {
    CoreFree(pixels_);
    --*live_;
  }
  Status Create(void* host_context, int32_t width, int32_t height, intptr_t* row_length,
                void** pixels) override {
    host_context_ = host_context;
    return Make(width, height, row_length, pixels);
  }
  Status Resize(int32_t width, int32_t height, intptr_t* row_length, void** pixels) override {
    return Make(width, height, row_length, pixels);
  }
  void* MemoryContext() const override { return const_cast<int*>(&context_); }

  void* host_context_ = nullptr;

 private:
  Status Make(int32_t width, int32_t height, intptr_t* row_length, void** pixels) {
    const int bytes = kind_ == 3 ? 2 : 4;
    const intptr_t row = (static_cast<intptr_t>(width) * bytes + 3) / 4 * 4;
    void* block = CoreAlloc(static_cast<size_t>(row * height));
    if (!block) return STATUS_NO_MEMORY;
    CoreFree(pixels_);
    pixels_ = block;
    *row_length = row;
    *pixels = block;
    return STATUS_OK;
  }
  int32_t kind_;
  int* live_;
  void* pixels_ = nullptr;
  int context_ = 0;
};

class FakeSurfaceFactory : public DruvBitmapSurfaceFactory {
 public:
  Own<DruvBitmapSurface> NewSurface(int32_t kind) override {
    return MakeOwn<FakeSurface>(kind, &live);
  }
  int live = 0;
};

class FakeHistory : public DruvGlobalHistorySource {
 public:
  struct Entry {
    std::u16string url;
    std::u16string title;
    intptr_t time;
    intptr_t age;
  };
  int32_t EntryCount() override { return static_cast<int32_t>(entries.size()); }
  void RemoveAll() override { entries.clear(); }
  void Save(bool now) override { saves.push_back(now); }
  bool EntryAt(int32_t index, UniString* url, UniString* title, intptr_t* visit_time, intptr_t* age,
               Status* status) override {
    if (index < 0 || index >= EntryCount()) return false;
    const Entry& entry = entries[static_cast<size_t>(index)];
    *status = url->Set(entry.url.c_str());
    if (status->IsOk()) *status = title->Set(entry.title.c_str());
    *visit_time = entry.time;
    *age = entry.age;
    return true;
  }
  // Entries whose address starts with the text, in order (mode 0) or
  // reversed (mode 2, standing for a ranking).
  Status Complete(const uni_char* text, int32_t mode, int32_t max,
                  DruvCompletionSink* sink) override {
    if (fail_with.IsError()) return fail_with;
    if (mode != 0 && mode != 2) return STATUS_ERROR;
    std::vector<const Entry*> found;
    for (const Entry& entry : entries) {
      if (entry.url.rfind(text, 0) == 0) found.push_back(&entry);
    }
    if (mode == 2) std::reverse(found.begin(), found.end());
    for (size_t i = 0; i < found.size() && static_cast<int32_t>(i) < max; ++i) {
      RETURN_IF_ERROR(sink->Add(found[i]->url.c_str(), found[i]->title.c_str()));
    }
    return STATUS_OK;
  }
  std::vector<Entry> entries;
  std::vector<bool> saves;
  Status fail_with = STATUS_OK;
};

class FakeBacklight : public DruvBacklight {
 public:
  void AddUser(int32_t power_state) override {
    ++users;
    state = power_state;
  }
  void Release(bool all) override {
    if (all) users = 0;
    else if (users > 0) --users;
  }
  void ResetIdleTimer() override { ++idle_resets; }
  int users = 0;
  int idle_resets = 0;
  int32_t state = 0;
};

}  // namespace druv_test
