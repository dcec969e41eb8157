/*
 * Defaults LayoutView's destructor out of line, giving it one definition.
 */
#include "core/layout/text/layout_view.h"

LayoutView::~LayoutView() = default;
