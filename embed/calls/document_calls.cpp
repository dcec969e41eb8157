// The shown document, its view and its edit fields: the bodies behind their rows once the
// router has made the row's checks. Until a body is built its call answers
// that it is not available.
#include "embed/calls/druv_call_router.h"

int32_t DruvRunDocumentCall(DruvCall&) { return DRUV_NOT_AVAILABLE; }
