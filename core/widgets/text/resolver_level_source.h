// Run levels settled by the full bidirectional resolver: weak, neutral and
// implicit rules and embeddings, as paragraphs of the page get them.
//
// Core thread only.
#pragma once

#include "core/widgets/text/text_run_hooks.h"

class ResolverLevelSource final : public RunLevelSource {
 public:
  Status ResolveRunLevels(const RunLevelInput* runs, int32_t count, bool right_to_left, bool override_direction,
                          uint8_t* levels) override;
};
