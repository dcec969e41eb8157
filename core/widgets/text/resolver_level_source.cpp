#include "core/widgets/text/resolver_level_source.h"

#include "core/base/unicode/uni_bidi.h"
#include "core/widgets/text/bidi_level_resolver.h"

namespace {

// Embedding controls take no room in the settled runs.
bool IsExplicit(int bidi_class) { return bidi_class >= BIDI_LRE && bidi_class <= BIDI_PDF; }

}  // namespace

Status ResolverLevelSource::ResolveRunLevels(const RunLevelInput* runs, int32_t count, bool right_to_left,
                                             bool override_direction, uint8_t* levels) {
  ListHead output;
  BidiLevelResolver resolver;
  resolver.SetOutput(&output);
  resolver.Reset(right_to_left ? 2 : 1, override_direction);
  bool failed = false;
  for (int32_t i = 0; i < count && !failed; ++i) {
    failed = resolver.Add(runs[i].bidi_class, runs[i].length, 0, runs[i].start) == BIDI_ADD_FAILED;
  }
  resolver.Pop();
  if (failed || resolver.Flush().IsError()) {
    output.DeleteAll();
    return STATUS_NO_MEMORY;
  }
  // Each input run takes the level of the settled run its first character
  // falls in; a control takes the level before it.
  const BidiLevelRun* settled = static_cast<const BidiLevelRun*>(output.First());
  int32_t settled_end = settled ? settled->length : 0;
  int32_t position = 0;
  uint8_t previous = right_to_left ? 1 : 0;
  for (int32_t i = 0; i < count; ++i) {
    if (IsExplicit(runs[i].bidi_class)) {
      levels[i] = previous;
      continue;
    }
    while (settled && position >= settled_end && settled->Next()) {
      settled = static_cast<const BidiLevelRun*>(settled->Next());
      settled_end += settled->length;
    }
    if (settled) previous = static_cast<uint8_t>(settled->level < 0 ? 0 : settled->level);
    levels[i] = previous;
    position += runs[i].length;
  }
  output.DeleteAll();
  return STATUS_OK;
}
