/*
 * Fills the style defaults a document keeps, for the html or body element it is given.
 * Declarations are applied first, then computed values are read into a local record, and only a
 * successful read is copied over. An html call takes font and colour from the body but the
 * background from its own style, hence two reads.
 */
#include "core/doctree/layout/document_style_defaults.h"

#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/xml/xml_ns_registry.h"

DocumentStyleSource::~DocumentStyleSource() = default;

int32_t MarkupDocState::ComputeBodyDefaults(MarkupNode* element) noexcept {
  DocumentStyleDefaults& record = style_defaults_;
  const bool html = element && element->IsType(HTML_ELEMENT_HTML, XML_NS_TYPE_HTML);
  // A body after the first keeps the background the first one gave: reset
  // and not taken again, it would be lost.
  const bool take_background = html || !record.background_from_body;
  // The reset comes before the early returns, so a failing call that takes the background leaves
  // the initial one, not a stale one.
  if (take_background) record.ResetBackground();
  if (!element || !style_source_) return BODY_DEFAULTS_NO_ELEMENT;
  const int32_t applied = style_source_->ApplyElementStyle(element);
  if (applied < 0) return applied;
  MarkupNode* body = element;
  if (html) body = IsBuildingReplacement() ? ReplacementBody() : BodyElement();
  if (!body) return BODY_DEFAULTS_NO_ELEMENT;

  DocumentStyleDefaults values;
  if (!style_source_->ReadStyleDefaults(body, &values)) return BODY_DEFAULTS_NO_CASCADE;
  record.font_size = values.font_size;
  record.color = values.color;
  if (html) {
    record.text = values.text;
    DocumentStyleDefaults own;
    if (!style_source_->ReadStyleDefaults(element, &own)) return BODY_DEFAULTS_NO_CASCADE;
    record.background = own.background;
  } else if (take_background) {
    record.background = values.background;
    record.background_from_body = true;
  }
  return BODY_DEFAULTS_DONE;
}
