// What the origin checker needs from above the security layer: its
// patterns compiled by the core's regular expressions, and the URL layer's
// origin questions put to it.
//
// Core thread only.
#pragma once

#include <string_view>

#include "core/base/memory/own.h"
#include "core/script/regexp/simple_regexp.h"
#include "core/security/origin/origin_checker.h"

class UrlHandle;

class SimpleOriginPattern final : public OriginPattern {
 public:
  // Case-sensitive, single-line.
  static Status Compile(std::u16string_view pattern, Own<OriginPattern>* out);
  bool Matches(std::u16string_view text) const override;

 private:
  SimpleRegExp expression_;
};

// The URL layer's check: the accessor's charset may be lent to the target
// (kind 3) or one may reach the other; false without a checker.
bool CheckUrlOrigin(const UrlHandle& accessor, const UrlHandle& target, int kind);
