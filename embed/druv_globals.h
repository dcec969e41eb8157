// DruvGlobals: the embedding layer's first process-wide object, made before
// any instance: the host views, the key-code table, the colour words the
// colour calls read and set, the host's URL schemes and the primary window.
//
// Threads: the thread that runs implementations (the calling thread before
// the first wake, the core thread afterwards); no lock.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/strings/byte_string.h"

class DruvCoreSetup;
class DruvHostView;
class DruvWindow;

class DruvGlobals {
 public:
  static constexpr int KEY_CODE_COUNT = 95;
  static constexpr uint32_t HOST_KEY_BASE = 0xE000;
  static constexpr int COLOUR_WORD_COUNT = 17;

  // 0; -1 when memory ran out (the record or the font engine); 1 when the
  // font engine failed otherwise. g_core stays constructed in every case.
  static int32_t Init(DruvCoreSetup* setup);
  // 0; -2 without globals.
  static int32_t Destroy(DruvCoreSetup* setup);
  static DruvGlobals* Get();
  // The first host view, which screen queries fall back to; null without
  // one or without globals.
  static DruvHostView* GetDefaultView();
  // The view behind a host's handle when it is one of the list's; null
  // for any other word.
  static DruvHostView* FindHostView(const void* handle);

  // One pointer, wheel or key event of the host into the random pool's
  // input entropy, timed against the one before; nothing without globals
  // or while the pool collects no events. On the thread that runs
  // implementations.
  static void AddInputEntropy(uint32_t kind, uint32_t first, uint32_t second, uint32_t third);

  // The core key value of a host key; 0 for a key outside the table.
  uint16_t MapHostKey(uint32_t host_key) const;

  ListHead* HostViews() { return &host_views_; }
  uint32_t* ColourWords() { return colours_; }
  // The colour getters the port paints with: a word as it is stored, except
  // w10 and w12, which display preferences 212 and 213 replace (and are
  // replaced by) while those are non-zero. 0 for an index out of range.
  uint32_t ColourWord(int index);
  // A word's four bytes in memory order.
  void ColourBytes(int index, uint8_t bytes[4]) const;
  // w3's first three bytes, the first the highest.
  uint32_t ScrollbarColour() const;
  // w7's red, green and blue (bytes 1 to 3) shaded by step s, red lowest.
  uint32_t ShadedBackground(int step) const;
  ListHead* HostProtocols() { return &host_protocols_; }
  DruvWindow* PrimaryWindow() const { return primary_window_; }
  void SetPrimaryWindow(DruvWindow* window) { primary_window_ = window; }
  uint8_t KeyModifiers() const { return key_modifiers_; }
  void SetKeyModifiers(uint8_t flags) { key_modifiers_ = flags; }
  ByteString* WindowTitle() { return &window_title_; }
  // The UTF-8 folder path the host last asked for.
  ByteString* FolderPathText() { return &folder_path_; }
  // The plug-in host's object list is loaded once in the globals' life:
  // true the first time only.
  bool TakeObjectListLoad() {
    const bool first = !object_list_loaded_;
    object_list_loaded_ = true;
    return first;
  }

  explicit DruvGlobals(uint32_t window_text_colour) noexcept;
  ~DruvGlobals();
  DruvGlobals(const DruvGlobals&) = delete;
  DruvGlobals& operator=(const DruvGlobals&) = delete;

 private:
  void FillKeyCodes();

  // Members in the record's order.
  ListHead host_views_;
  uint16_t key_codes_[KEY_CODE_COUNT] = {};
  uint32_t colours_[COLOUR_WORD_COUNT];
  void* buffer_ = nullptr;
  ListHead host_protocols_;
  uintptr_t reserved_[2] = {};
  uint8_t key_modifiers_ = 0;
  DruvWindow* primary_window_ = nullptr;
  ByteString window_title_;
  ByteString folder_path_;
  bool object_list_loaded_ = false;
  double last_input_ms_ = 0;
};
