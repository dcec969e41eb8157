/*
 * Finds the text side of a widget view: the view's own one wins, and the installed source is asked
 * only without it.
 */
#include "core/widgets/text/text_drawing_view.h"

#include "core/widgets/host/widget_view.h"

namespace {
TextViewSource* g_source = nullptr;
}

void TextViewSource::Install(TextViewSource* source) { g_source = source; }

TextDrawingView* TextViewSource::For(WidgetView* view) {
  if (view == nullptr) return nullptr;
  if (TextDrawingView* own = view->GetOwnTextView()) return own;
  return g_source != nullptr ? g_source->GetTextView(view) : nullptr;
}
