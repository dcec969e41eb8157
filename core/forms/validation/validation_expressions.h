// The expressions an e-mail and a url input's text must match.
#pragma once

#include "core/base/strings/uni_char.h"

extern const uni_char* const EMAIL_EXPRESSION;
extern const uni_char* const URL_EXPRESSION;
