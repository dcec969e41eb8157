// Test support: one value text for each property, of the kind its handler
// reads (lists, texts, URLs and shorthands where the handler takes them),
// for sweeps over every property.
#pragma once

#include <cstdint>
#include <string>

std::u16string CssSampleValue(int32_t property);
// "name: value" of the property.
std::u16string CssSampleDeclaration(int32_t property);
