/*
 * Gives the view interface's virtual destructor its one out-of-line definition.
 */
#include "core/style/computed/style_document_view.h"

StyleDocumentView::~StyleDocumentView() = default;
