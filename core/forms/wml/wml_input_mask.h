// WML input masks: a text input's format attribute constrains each of its
// characters by letter class, and emptyok says whether it may stay empty.
// A passing text becomes the WML variable the input names; a card's inputs
// are checked before a task leaves it, with one error box for the first
// that fails.
//
// Core thread only.
#pragma once

#include <string_view>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class MarkupNode;
class WmlContext;
class WmlFormDocument;

// One value character against one mask letter of "AaNnXxMm"; false for
// any other letter.
bool WmlFormatCharMatches(uni_char letter, uni_char c);
// The value read against the mask from left to right. No mask, or one the
// reader cannot make sense of, accepts every value.
bool WmlMaskAccepts(std::u16string_view mask, std::u16string_view value);
// The element's emptyok decides an empty value when present; otherwise its
// format mask (the WML format attribute, else one named FORMAT) does.
bool CheckWmlFormat(const MarkupNode* element, std::u16string_view value);
// The control's current value, as the user typed it, against its mask;
// true when it has no text to check or memory runs out reading it.
bool WmlInputMaskCheck(MarkupNode* input);

// Nothing is checked (*committed true) outside a WML document for an input
// without a WML format or emptyok. The input's widget text, empty without
// a widget, is checked against its mask: a passing one becomes the
// variable of the input's name; a failing one in a widget marks the card
// state's input failure and leaves *committed false. STATUS_NO_MEMORY.
[[nodiscard]] Status CommitWmlInput(WmlFormDocument* document, MarkupNode* input, bool* committed);
// The variable of the input's name when it passes the mask, else its value
// attribute when that passes, else null.
const uni_char* GetWmlInputInitialValue(WmlContext* context, const MarkupNode* input);
// Every input of the current card is committed in document order until one
// fails: that one takes the focus, one error box says why, the failure mark
// is cleared and *passed is false. STATUS_NO_MEMORY.
[[nodiscard]] Status CheckWmlInputs(WmlFormDocument* document, bool* passed);
