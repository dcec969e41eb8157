#include "core/layout/paint/box_paint_view.h"

#include "core/layout/paint/box_paint_document.h"

BoxPaintView::~BoxPaintView() = default;
BoxPaintDocument::~BoxPaintDocument() = default;
