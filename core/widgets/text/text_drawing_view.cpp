#include "core/widgets/text/text_drawing_view.h"

namespace {
TextViewSource* g_source = nullptr;
}

void TextViewSource::Install(TextViewSource* source) { g_source = source; }

TextDrawingView* TextViewSource::For(WidgetView* view) {
  return g_source != nullptr && view != nullptr ? g_source->GetTextView(view) : nullptr;
}
