/*
 * Gives DocumentView's destructor its single, defaulted definition outside the header.
 */
#include "core/layout/text/document_view.h"

DocumentView::~DocumentView() = default;
