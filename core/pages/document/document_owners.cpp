/*
 * Defines the scroller interface's virtual destructor once, outside its header.
 */
#include "core/pages/document/document_owners.h"

DocumentScroller::~DocumentScroller() = default;
