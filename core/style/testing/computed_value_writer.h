// Test support: a computed style record written as a browser's
// getComputedStyle serialises the same properties, so that tests compare
// our styles with another browser's property by property.
#pragma once

#include <string>
#include <vector>

class ComputedStyle;

// The properties the writer knows, lower case as CSS names them.
const std::vector<std::string>& ComputedValueProperties();

// The value of one property as text: lengths in px, colours as rgb() or
// rgba(0, 0, 0, 0), keywords by name, font weights in hundreds, numeric
// line heights resolved against the font size. A width or height held as a
// percentage is written as one, and a border colour that follows `color`
// as that colour. False when the property is not one the writer knows, or
// the record holds it in a form that has no plain computed value (a
// percentage margin, a colour marker, a keyword code without a name).
bool WriteComputedValue(const ComputedStyle& style, const std::string& property, std::string* out);
