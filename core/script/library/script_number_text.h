// The digits of an integral number in a radix other than ten, behind
// Number.prototype.toString(radix).
#pragma once

struct ScriptEngineGlobals;
struct StringCell;

// Lower-case digits, highest first, "-" before a negative number's. A
// radix outside 2 to 36, ten, or a number that is not finite gives the
// decimal text. Room for the 1,024 binary digits of the largest double.
StringCell* NumberToRadixText(ScriptEngineGlobals& globals, double value, int radix);
