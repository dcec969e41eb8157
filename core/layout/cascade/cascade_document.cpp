/*
 * Defines both interfaces' virtual destructors out of line, in one translation unit.
 */
#include "core/layout/cascade/cascade_document.h"

CascadeDocument::~CascadeDocument() = default;
GlobalStyleSheets::~GlobalStyleSheets() = default;
