// Placeholder substitution for translated texts, whose arguments are always
// texts and whose order the translation may change. Both functions write at
// most size - 1 characters and always terminate (with size above 0); null
// texts count as empty. They answer the length the whole text needs, so an
// answer of size or more means the output was cut.
#pragma once

#include "core/base/strings/uni_char.h"

// "%1" becomes first and "%2" second; everything else is copied.
int SubstituteTwoArgs(uni_char* out, int size, const uni_char* text, const uni_char* first,
                      const uni_char* second) noexcept;
// "%1", "%2" and "%3" become the texts and "%%" a "%"; other "%" pairs are
// copied as they stand.
int SubstitutePercentArgs(uni_char* out, int size, const uni_char* text, const uni_char* first,
                          const uni_char* second, const uni_char* third) noexcept;
