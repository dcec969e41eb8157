// The resolver the inline boxes find their lines through.
#include "core/layout/inline/inline_line_container.h"

namespace {
// Core thread only, like every box.
InlineLineResolver* g_inline_line_resolver = nullptr;
}  // namespace

InlineLineContainer::~InlineLineContainer() = default;
InlineLineResolver::~InlineLineResolver() = default;

InlineLineResolver* InlineLineResolver::Current() noexcept { return g_inline_line_resolver; }

void InlineLineResolver::Install(InlineLineResolver* resolver) noexcept {
  g_inline_line_resolver = resolver;
}
