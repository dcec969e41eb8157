/*
 * Keeps one flag that a scope sets and its destructor restores, so nested scopes unwind correctly.
 */
#include "core/style/computed/style_query_scope.h"

namespace {

bool g_active = false;

}  // namespace

StyleQueryScope::StyleQueryScope() noexcept : was_active_(g_active) { g_active = true; }

StyleQueryScope::~StyleQueryScope() { g_active = was_active_; }

bool StyleQueryScope::IsActive() noexcept { return g_active; }
