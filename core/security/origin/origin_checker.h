// OriginChecker: the one place that decides whether content of one origin
// may touch content of another (script access, data loads, plug-in
// scripts, charsets, XML document loads). It keeps nothing but the compiled
// location pattern. Core thread only, no locks.
#pragma once

#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/module/core_module.h"
#include "core/base/status/status.h"
#include "core/modules/module_slots.h"
#include "core/security/origin/origin_info.h"

enum OriginCheckKind {
  ORIGIN_CHECK_SAME_ORIGIN = 0,
  ORIGIN_CHECK_DATA_LOAD = 1,
  ORIGIN_CHECK_PLUGIN_SCRIPT = 2,
  ORIGIN_CHECK_CHARSET = 3,
  ORIGIN_CHECK_DOCUMENT_LOAD = 4,
  ORIGIN_CHECK_DOCUMENT_LOAD_2 = 5,
};

// A compiled pattern, from the composition's regular expressions.
class OriginPattern {
 public:
  virtual ~OriginPattern() = default;
  virtual bool Matches(std::u16string_view text) const = 0;
};

// Compiles the pattern case-sensitively and single-line: STATUS_OK,
// STATUS_ERROR for a bad pattern, STATUS_NO_MEMORY.
using OriginPatternCompiler = Status (*)(std::u16string_view pattern, Own<OriginPattern>* out);
// The composition's compiler; without one no pattern compiles.
void SetOriginPatternCompiler(OriginPatternCompiler compiler) noexcept;

// What an origin is compared by.
struct OriginTuple {
  int type = -1;
  int port = 0;
  std::u16string_view domain;
  int zone = -1;
};

class OriginChecker : public CoreModule {
 public:
  static constexpr int SLOT = MODULE_SLOT_ORIGIN_CHECKER;
  // A party without a host has this zone, unlike any host's.
  static constexpr int NO_ZONE = -1;
  // The javascript: URLs a plug-in of another origin may still run: those
  // that only yield the page's location.
  static constexpr char16_t LOCATION_PATTERN[] =
      u"^javascript:\\s*(?:(?:window|top|document)\\.)?location(?:\\.href)?"
      u"(?:\\s*\\+\\s*\\\"__flashplugin_unique__\\\")?\\s*;?\\s*$";
  // How far the creator walk goes from each document.
  static constexpr int MAX_CREATOR_STEPS = 16;

  OriginChecker();
  ~OriginChecker() override;
  // Raises STATUS_NO_MEMORY when its state cannot be had.
  void Init(const CoreStartupInfo& info) override;
  void Destroy() override;

  // Null outside a core holding one.
  static OriginChecker* Current() noexcept;

  // *allowed is always written. STATUS_OK, or for kind 2 the failure of
  // compiling the pattern (refused then).
  Status Check(int kind, const OriginInfo& source, const OriginInfo& target, bool* allowed);

  static bool CompareOrigins(int type_a, int port_a, std::u16string_view domain_a, int type_b, int port_b,
                             std::u16string_view domain_b);
  static bool SameOriginTuple(const OriginTuple& a, const OriginTuple& b);
  static bool DocumentSameOrigin(OriginDocument* a, OriginDocument* b);

 private:
  struct State;
  bool SameOrigin(const OriginInfo& source, const OriginInfo& target);
  bool DataLoad(const OriginInfo& source, const OriginInfo& target);
  Status PluginScript(const OriginInfo& source, const OriginInfo& target, bool* allowed);
  bool Charset(const OriginInfo& source, const OriginInfo& target);
  bool DocumentLoad(const OriginInfo& source, const OriginInfo& target);

  Own<State> state_;
};
