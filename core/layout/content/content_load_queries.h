// ContentLoadQueries: what a content asks of the document when a load made
// progress: whether an image's size is known, whether the window keeps
// image maps as images, the render-mode image classification, and the
// structure marking that makes the element's boxes again. The document
// installs it; without one a load changes nothing.
//
// Core thread only.
#pragma once

#include <cstdint>

class LayoutPageDocument;
class MarkupNode;

class ContentLoadQueries {
 public:
  virtual ~ContentLoadQueries();
  virtual bool IsImageSizeKnown(MarkupNode* element, LayoutPageDocument* document) = 0;
  virtual bool KeepsImageMapsAsImages(LayoutPageDocument* document) = 0;
  // Non-zero when the render mode shows the element as an image.
  virtual int32_t ClassifyImageForRenderMode(MarkupNode* element, LayoutPageDocument* document) = 0;
  virtual void MarkStructureDirty(MarkupNode* element, LayoutPageDocument* document) = 0;

  static ContentLoadQueries* Current() noexcept;
  // Null uninstalls.
  static void Install(ContentLoadQueries* queries) noexcept;
};
