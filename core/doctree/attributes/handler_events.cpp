// The events that the handler attributes of HTML and SVG serve.
#include "core/doctree/document/markup_module.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/xml/xml_ns_registry.h"

namespace {

struct HandlerRow {
  // These codes mean something only within their own table, since HTML and SVG number their
  // attributes separately. A lookup must therefore settle the namespace first.
  int32_t code;
  int32_t event;
};

// "onabort" serves no event in HTML.
constexpr HandlerRow kHtmlHandlers[] = {
    {HTML_ATTRIBUTE_ONLOAD, 19},       {HTML_ATTRIBUTE_ONBLUR, 28},
    {HTML_ATTRIBUTE_ONCLICK, 7},       {HTML_ATTRIBUTE_ONERROR, 22},
    {HTML_ATTRIBUTE_ONFOCUS, 27},      {HTML_ATTRIBUTE_ONRESET, 26},
    {HTML_ATTRIBUTE_ONKEYUP, 18},      {HTML_ATTRIBUTE_ONINPUT, 31},
    {HTML_ATTRIBUTE_ONCHANGE, 24},     {HTML_ATTRIBUTE_ONRESIZE, 0},
    {HTML_ATTRIBUTE_ONSCROLL, 1},      {HTML_ATTRIBUTE_ONSUBMIT, 25},
    {HTML_ATTRIBUTE_ONUNLOAD, 20},     {HTML_ATTRIBUTE_ONSELECT, 23},
    {HTML_ATTRIBUTE_ONKEYDOWN, 17},    {HTML_ATTRIBUTE_ONMOUSEUP, 9},
    {HTML_ATTRIBUTE_ONINVALID, 46},    {HTML_ATTRIBUTE_ONMOUSEOUT, 12},
    {HTML_ATTRIBUTE_ONDBLCLICK, 29},   {HTML_ATTRIBUTE_ONKEYPRESS, 16},
    {HTML_ATTRIBUTE_ONMOUSEOVER, 10},  {HTML_ATTRIBUTE_ONMOUSEDOWN, 8},
    {HTML_ATTRIBUTE_ONMOUSEMOVE, 11},  {HTML_ATTRIBUTE_ONFORMINPUT, 47},
    {HTML_ATTRIBUTE_ONFORMCHANGE, 48}, {HTML_ATTRIBUTE_ONMOUSEWHEEL, 13},
};

// Both tables share event numbers for the mouse handlers (click is 7 in each), but load, unload,
// error, resize and scroll have SVG numbers of their own: load is 19 in HTML and 54 here.
constexpr HandlerRow kSvgHandlers[] = {
    {SVG_ATTRIBUTE_ONEND, 62},       {SVG_ATTRIBUTE_ONUNLOAD, 55},
    {SVG_ATTRIBUTE_ONLOAD, 54},      {SVG_ATTRIBUTE_ONMOUSEUP, 9},
    {SVG_ATTRIBUTE_ONZOOM, 60},      {SVG_ATTRIBUTE_ONFOCUSIN, 34},
    {SVG_ATTRIBUTE_ONCLICK, 7},      {SVG_ATTRIBUTE_ONFOCUSOUT, 35},
    {SVG_ATTRIBUTE_ONABORT, 56},     {SVG_ATTRIBUTE_ONACTIVATE, 36},
    {SVG_ATTRIBUTE_ONERROR, 57},     {SVG_ATTRIBUTE_ONMOUSEOUT, 12},
    {SVG_ATTRIBUTE_ONBEGIN, 61},     {SVG_ATTRIBUTE_ONMOUSEDOWN, 8},
    {SVG_ATTRIBUTE_ONREPEAT, 63},    {SVG_ATTRIBUTE_ONMOUSEOVER, 10},
    {SVG_ATTRIBUTE_ONRESIZE, 58},    {SVG_ATTRIBUTE_ONMOUSEMOVE, 11},
    {SVG_ATTRIBUTE_ONSCROLL, 59},
};

// The array is taken by reference so that its length comes from its type, and a table can grow
// without a count to update. The rows need no order.
template <size_t N>
int32_t FindEvent(const HandlerRow (&rows)[N], int32_t code) noexcept {
  for (const HandlerRow& row : rows) {
    if (row.code == code) return row.event;
  }
  // HTML's resize handler yields event 0, so callers must compare with HANDLER_EVENT_NONE and not
  // test for zero.
  return HANDLER_EVENT_NONE;
}

}  // namespace

int32_t MarkupNode::GetHandlerEventType(int32_t code, int32_t namespace_index) const noexcept {
  XmlNsRegistry* registry = MarkupModule::ActiveRegistry();
  if (!registry) return HANDLER_EVENT_NONE;
  // Index 0 stands for the element's own namespace. SVG_ATTRIBUTE_ONLOAD asked with 0 on an SVG
  // element thus gives 54.
  switch (registry->GetType(namespace_index ? namespace_index : NamespaceIndex())) {
    case XML_NS_TYPE_HTML:
      return FindEvent(kHtmlHandlers, code);
    case XML_NS_TYPE_SVG:
      return FindEvent(kSvgHandlers, code);
    default:
      return HANDLER_EVENT_NONE;
  }
}
