#include "core/pages/document/document_owners.h"

SpatialNavigator::~SpatialNavigator() = default;
DocumentScroller::~DocumentScroller() = default;
