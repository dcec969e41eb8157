// PrefGroup: one group of preferences, addressed by group id and index. A
// group has a table of integer and a table of string preferences (section,
// key, default and, for integers, the accepted range); it reads them from
// the preference IniFile, writes changes back to it and tells its
// listeners. Every read may name a host: the base group has no per-host
// values and ignores it, HostPrefGroup overrides the reads to answer them.
#pragma once

#include <cstdint>

#include "core/base/containers/ptr_vector.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/base/strings/uni_string.h"
#include "core/prefs/listener_list.h"

class IniFile;

enum PrefGroupId : int32_t {
  PREF_GROUP_CORE = 0,
  PREF_GROUP_NETWORK = 1,
  PREF_GROUP_DISPLAY = 2,
  PREF_GROUP_UI = 3,
  PREF_GROUP_FONT_COLOR = 4,
  PREF_GROUP_INSTALL = 6,
  PREF_GROUP_FOLDERS = 7,
  PREF_GROUP_SCRIPT = 8,
  PREF_GROUP_DEBUGGER = 9,
  PREF_GROUP_SLOTS = 10,
};

// What a value read from a file outside the range becomes.
enum PrefRangeRule : int8_t {
  PREF_OUT_OF_RANGE_DEFAULT = 0,
  PREF_OUT_OF_RANGE_CLAMP = 1,
};

// A row of a group's integer table. A row with a null key keeps an index
// free: it reads as its default and cannot be written.
struct PrefIntDef {
  const char* section;
  const char* key;
  int32_t default_value;
  int32_t min_value;
  int32_t max_value;
  PrefRangeRule range_rule;
};

// A row of a group's string table. folder is the folder id of a file or
// folder preference (-1 for plain text).
struct PrefStringDef {
  const char* section;
  const char* key;
  const char* default_value;
  int8_t folder;
};

struct PrefTable {
  const PrefIntDef* ints;
  int32_t int_count;
  const PrefStringDef* strings;
  int32_t string_count;
};

// Told of every change written through a group. The slots keep this order
// (string, then integer); both do nothing unless overridden.
class PrefListener {
 public:
  virtual ~PrefListener();
  virtual void PrefStringChanged(int32_t group_id, int32_t index, const uni_char* value);
  virtual void PrefIntChanged(int32_t group_id, int32_t index, int32_t value);
};

class PrefGroup {
 public:
  PrefGroup(int32_t id, const PrefTable& table) noexcept;
  virtual ~PrefGroup();
  PrefGroup(const PrefGroup&) = delete;
  PrefGroup& operator=(const PrefGroup&) = delete;

  int32_t Id() const noexcept { return id_; }
  const PrefTable& Table() const noexcept { return table_; }
  int32_t IntCount() const noexcept { return table_.int_count; }
  int32_t StringCount() const noexcept { return table_.string_count; }

  // Reads every value of the table from the file, which the group then
  // writes to. A value outside its range follows the row's range rule; a
  // string the group does not accept keeps its default. -2 keeps the values
  // held before.
  virtual Status Load(IniFile* file);
  IniFile* File() const noexcept { return file_; }

  // The value; the default when never set, 0 for an index outside the
  // table. overridden (may be null) says whether a host's own value answered.
  virtual int32_t GetInt(int32_t index, const uni_char* host = nullptr, bool* overridden = nullptr) const;
  // The text; out is left empty (null text) when the value is empty or the
  // index is outside the table. -2 when the copy cannot be made.
  virtual Status GetString(UniString* out, int32_t index, const uni_char* host = nullptr,
                           bool* overridden = nullptr) const;
  // The stored values without any host look-up.
  int32_t IntValue(int32_t index) const noexcept;
  // The stored text ("" outside the table), or the run-time default while
  // the stored text is empty; valid until the next write.
  const uni_char* StringValue(int32_t index) const noexcept;
  Status StringValue(int32_t index, UniString* out) const;
  int32_t DefaultInt(int32_t index) const noexcept;
  // The default as UTF-8 ("" outside the table).
  const char* DefaultString(int32_t index) const noexcept;
  // A default the program finds at run time (from the device, say). The
  // group answers it while the stored text is empty and never writes it to
  // the file, so it follows the device from one start to the next; what the
  // user writes is stored as before and wins. Null or empty removes it.
  // Listeners hear of the text now read when it changes. STATUS_OUT_OF_RANGE
  // for an index outside the table, -2 when the copy cannot be made.
  Status SetRuntimeDefault(int32_t index, const uni_char* value);
  const uni_char* RuntimeDefault(int32_t index) const noexcept;
  // An integer the program finds at run time, answered while the file holds
  // no value of the key; never written to the file, so the key's own value
  // (or one the user writes later) wins. Listeners hear of a change of the
  // value now read. STATUS_OUT_OF_RANGE for an index outside the table or a
  // value outside the row's range, STATUS_NOT_ALLOWED for a reserved row,
  // -2 when memory runs out. Clearing brings back the stored value.
  Status SetRuntimeInt(int32_t index, int32_t value);
  void ClearRuntimeInt(int32_t index);

  // Writes the preference's key to the file, keeps the value and tells the
  // listeners. STATUS_OUT_OF_RANGE for an index outside the table or a
  // value outside the row's range, STATUS_NOT_ALLOWED for a reserved row or
  // a key held by the fixed file, STATUS_BAD_FORMAT for a text the group
  // does not accept; -2 when memory runs out. Nothing changes on failure.
  Status WriteInt(int32_t index, int32_t value);
  Status WriteInt(const PrefIntDef& entry, int32_t index, int32_t value);
  Status WriteString(int32_t index, const uni_char* value);
  Status WriteString(const PrefStringDef& entry, int32_t index, const uni_char* value);

  // No duplicates; -2 when the listener cannot be kept.
  Status AddListener(PrefListener* listener);
  void RemoveListener(PrefListener* listener) noexcept;

  // Index of the row with this section and key (case of ASCII letters
  // ignored), or -1.
  int32_t FindInt(const char* section, const char* key) const noexcept;
  int32_t FindString(const char* section, const char* key) const noexcept;
  // The store's by-key access: true when the group's table has the key.
  // The current value, or the default when use_default; raises -2.
  virtual bool GetPrefByKey(const char* section, const char* key, UniString* out, bool use_default);
  // true when the group has the key and wrote the value (an integer as
  // decimal text). Refusals answer false; out of memory raises.
  virtual bool WritePrefByKey(const char* section, const char* key, const uni_char* value);

  // A counted array of strings made with CoreAlloc; frees each, then the
  // array.
  static void FreeStringArray(UniString* strings, int32_t count) noexcept;

 protected:
  // A group's own check of a text to store: it may change the text (to a
  // canonical form) or refuse it with a negative status.
  virtual Status CheckString(int32_t index, UniString* value) const;
  // After a value was stored and before the listeners hear of it.
  virtual void OnIntChanged(int32_t index, int32_t value);
  virtual void OnStringChanged(int32_t index, const uni_char* value);

  void NotifyInt(int32_t index, int32_t value);
  void NotifyString(int32_t index, const uni_char* value);

 private:
  Status AllocateValues();
  int32_t ReadIntFromFile(const PrefIntDef& row) const noexcept;
  bool AnswersRuntimeInt(int32_t index) const noexcept;
  void ChangeRuntimeInt(int32_t index, bool set, int32_t value);

  struct RuntimeInt {
    int32_t value;
    bool set;
  };

  int32_t id_;
  PrefTable table_;
  IniFile* file_ = nullptr;
  int32_t* int_values_ = nullptr;
  Own<UniString[]> string_values_;
  Own<UniString[]> runtime_defaults_;  // null until one is set
  Own<RuntimeInt[]> runtime_ints_;     // null until one is set
  ListenerList<PrefListener> listeners_;
};
