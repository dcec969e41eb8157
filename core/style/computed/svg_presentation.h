// SvgPresentation: the SVG presentation properties a computed style may carry
// for an element of an SVG document. The SVG code makes and pools them; the
// style record owns one, resets it with the record, copies its values to a
// child and gives it back when it is done.
#pragma once

#include <cstdint>

class SvgPresentation {
 public:
  // Every property at its default.
  virtual void ResetToDefaults() noexcept = 0;
  // The property values of another object; nothing is allocated.
  virtual void CopyValuesFrom(const SvgPresentation& other) noexcept = 0;
  virtual void SetFontSize(int32_t px) noexcept = 0;
  // A new object with the same values, or null when out of memory.
  virtual SvgPresentation* Clone() const noexcept = 0;
  // Destroys the object and gives its memory back to its pool.
  virtual void Release() noexcept = 0;

 protected:
  // Only Release ends an object.
  ~SvgPresentation() = default;
};
