// The parameters handed to a plug-in: copies of an embed's, object's or
// applet's attribute parameters and param children, as two parallel arrays
// of texts a plug-in interface takes as they are.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class MarkupNode;

class PluginParameters {
 public:
  PluginParameters() noexcept = default;
  PluginParameters(const PluginParameters&) = delete;
  PluginParameters& operator=(const PluginParameters&) = delete;
  ~PluginParameters() { Clear(); }

  int32_t Count() const noexcept { return count_; }
  const uni_char* Name(int32_t row) const noexcept { return names_[row]; }
  const uni_char* Value(int32_t row) const noexcept { return values_[row]; }
  const uni_char* const* Names() const noexcept { return names_; }
  const uni_char* const* Values() const noexcept { return values_; }
  void Clear() noexcept;

 private:
  friend class MarkupNode;
  // Room for capacity rows; the old ones go first.
  Status Allocate(int32_t capacity) noexcept;
  // Copies of both; an absent value is the empty text.
  Status Add(const uni_char* name, const uni_char* value) noexcept;

  int32_t count_ = 0;
  int32_t capacity_ = 0;
  uni_char** names_ = nullptr;
  uni_char** values_ = nullptr;
};
