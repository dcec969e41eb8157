/*
 * Load progress ends here in at most one structure marking, made through whichever
 * ContentLoadQueries is installed at that moment. OnLoadProgress tries the image-map rule first
 * and the render-mode classification only when that rule did not mark. Child layout is handed to
 * the box side, and without a side both operations simply report CONTENT_DONE.
 */
#include "core/layout/content/inline_content.h"

#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/content/content_box_side.h"
#include "core/layout/content/content_load_queries.h"
#include "core/xml/xml_ns_registry.h"

namespace {
// Core thread only.
ContentLoadQueries* g_content_load_queries = nullptr;
}  // namespace

ContentLoadQueries::~ContentLoadQueries() = default;

ContentLoadQueries* ContentLoadQueries::Current() noexcept { return g_content_load_queries; }

// The pointer is only borrowed: the previous queries object is replaced, not deleted.
void ContentLoadQueries::Install(ContentLoadQueries* queries) noexcept {
  g_content_load_queries = queries;
}

bool MarkImageMapForImage(MarkupNode* element, LayoutPageDocument* document) noexcept {
  ContentLoadQueries* queries = ContentLoadQueries::Current();
  if (!element || !queries) return false;
  const int32_t type = element->Type();
  if (type != HTML_ELEMENT_IMG && type != HTML_ELEMENT_INPUT && type != HTML_ELEMENT_OBJECT) {
    return false;
  }
  if (!element->HasAttribute(HTML_ATTRIBUTE_USEMAP, XML_NS_INDEX_HTML, false)) return false;
  if (!queries->IsImageSizeKnown(element, document)) return false;
  if (!queries->KeepsImageMapsAsImages(document)) return false;
  queries->MarkStructureDirty(element, document);
  return true;
}

int32_t InlineContent::LayoutChildren(CascadeNode* node, LayoutContext* context, MarkupNode* start,
                                      int32_t position) noexcept {
  // A resumed layout keeps the width gathered so far; SetWidth leaves the pending bit as it was.
  if (position == CONTENT_FROM_START) SetWidth(0);
  ContentBoxSide* side = GetBoxSide();
  return side ? side->ReflowChildren(node, context, start, position) : CONTENT_DONE;
}

int32_t InlineContent::OnLoadProgress(LayoutPageDocument* document) noexcept {
  ContentBoxSide* side = GetBoxSide();
  MarkupNode* element = side ? side->GetElement() : nullptr;
  if (!element) return CONTENT_DONE;
  // Returning here keeps one load step from marking the same element twice.
  if (MarkImageMapForImage(element, document)) return CONTENT_DONE;
  ContentLoadQueries* queries = ContentLoadQueries::Current();
  if (queries && element->IsImageReplacementCandidate() &&
      queries->ClassifyImageForRenderMode(element, document) != 0) {
    queries->MarkStructureDirty(element, document);
  }
  return CONTENT_DONE;
}
