// StyleDocumentView: what the style code asks of the view a document is shown
// in: the font it selects on the view for an element, that font's metrics,
// the device resolution and the user's text scale. The document view of the
// display code answers it; tests use FixedStyleDocumentView.
//
// Core thread only.
#pragma once

#include <cstdint>

class StyleDocumentView {
 public:
  virtual ~StyleDocumentView();

  // Each setter marks the view's font for re-creation only when its value
  // changes.
  virtual void SetFontNumber(int32_t face_number) = 0;
  virtual void SetFontSize(int32_t px) = 0;
  // 1 to 9, in hundreds.
  virtual void SetFontWeight(int32_t weight) = 0;
  virtual void SetItalic(bool italic) = 0;
  virtual void SetSmallCaps(bool small_caps) = 0;
  virtual void SetLetterSpacing(int32_t px) = 0;

  // Metrics of the view's current font, in document units.
  virtual int32_t GetFontAscent() = 0;
  virtual int32_t GetFontDescent() = 0;
  virtual int32_t GetFontInternalLeading() = 0;
  virtual int32_t GetFontAverageCharWidth() = 0;

  // Dots per inch, across and down.
  virtual int32_t GetHorizontalResolution() const = 0;
  virtual int32_t GetVerticalResolution() const = 0;
  // The user's text scale in percent (100 unscaled).
  virtual int32_t GetTextScale() const = 0;
};
