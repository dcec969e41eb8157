// Doubles for the box painting tests: a view that records every drawing
// call as a line of text (with the translation it was made at), a document
// whose answers the test sets, and a table host over one geometry.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/graphics/images/image_handle.h"
#include "core/layout/paint/box_paint_document.h"
#include "core/layout/paint/box_paint_view.h"
#include "core/layout/paint/box_painter.h"
#include "core/layout/paint/table_cell_paint.h"
#include "core/layout/text/testing/fixed_advance_view.h"

namespace layout_test {

// Turns drawing calls into text that a test can compare: a drawing override formats its arguments
// and hands the line to Add, which puts a nonzero translation before it and appends it to calls.
// The doubles answer questions from public fields, which a test sets before the paint and reads
// after it. Clips, layers and outlines are also counted, up at a begin and down at an end, so a
// balanced paint leaves those counts at zero. Format writes into 256 bytes, so a longer line is
// cut at 255 characters.
inline std::string Format(const char* format, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

class RecordingPaintView : public FixedFontStateView<BoxPaintView> {
 public:
  // One unit a character whatever the font, so a test can work out positions by counting: a run of
  // five characters is 5 wide.
  int32_t GetTextRunWidth(const uni_char*, int32_t length, int32_t) override { return length; }
  int32_t GetTextWidth(const uni_char*, int32_t length, int32_t) override { return length; }

  bool HasPainter() override { return painter; }
  void GetTranslation(int32_t* x, int32_t* y) override {
    *x = tx;
    *y = ty;
  }
  // Replaces the translation instead of adding to it, so a caller that nests offsets has to read
  // the old value first and set it back.
  void SetTranslation(int32_t x, int32_t y) override {
    tx = x;
    ty = y;
  }
  void GetViewPosition(int32_t* x, int32_t* y) override {
    *x = view_x;
    *y = view_y;
  }
  int32_t GetVisibleWidth() override { return visible_width; }
  int32_t GetVisibleHeight() override { return visible_height; }

  int32_t FillBackground(const BackgroundPaintRequest&, const PixelRect& r,
                         int32_t color) override {
    // The rectangle is recorded as passed, relative to the translation. The colour is padded to
    // six digits but not cut to them: 0xFF gives #0000ff, while -1 gives #ffffffff.
    Add(Format("fill %d,%d %dx%d #%06x", r.x, r.y, r.width, r.height, color));
    // Fills, border sides and images answer 1, 2 and 3, so a result passed on by the painter shows
    // which call it came from.
    return 1;
  }
  int32_t DrawBorderSide(const BorderSideDraw& s) override {
    Add(Format("side %s %d,%d len %d w %d style %d #%06x %s corners %d %d",
               s.horizontal ? "h" : "v", s.x, s.y, s.length, s.width, s.style, s.color,
               s.leading ? "leading" : "trailing", s.start_neighbour, s.end_neighbour));
    return 2;
  }
  int32_t DrawBackgroundImage(MarkupNode*, const PixelRect& a, const ImageHandle&,
                              const PixelRect& c, int32_t ox, int32_t oy, int32_t state, int32_t sx,
                              int32_t sy) override {
    Add(Format("image %d,%d %dx%d clip %d,%d %dx%d offset %d,%d state %d scale %d %d", a.x, a.y,
               a.width, a.height, c.x, c.y, c.width, c.height, ox, oy, state, sx, sy));
    return 3;
  }
  void BeginUnscaledPaint(UnscaledPaintState* state, const PixelRect& r) override {
    state->rect = r;
    Add("begin unscaled");
  }
  void EndUnscaledPaint(const UnscaledPaintState&) override { Add("end unscaled"); }
  void NoteEmptyBackground(const BackgroundPaintRequest&, const PixelRect& r) override {
    Add(Format("empty %d,%d %dx%d", r.x, r.y, r.width, r.height));
  }
  void AddFixedBackgroundArea(const PixelRect& r) override {
    Add(Format("fixed area %d,%d %dx%d", r.x, r.y, r.width, r.height));
  }
  void InvalidateRect(const PixelRect& r, bool) override {
    Add(Format("invalidate %d,%d %dx%d", r.x, r.y, r.width, r.height));
  }

  // Not recorded by itself; the colour shows up in the text, rect, ellipse and box lines drawn
  // after it.
  void SetColor(uint32_t value) override { color = value; }
  uint32_t GetColor() const override { return color; }
  void DrawTextRun(int32_t x, int32_t y, const uni_char* text, int32_t length,
                   int32_t flags) override {
    // Each character is narrowed to one char, so only ASCII text can be compared reliably in the
    // recorded line.
    Add(Format("text %d,%d \"%s\" #%06x flags %d", x, y, std::string(text, text + length).c_str(),
               color, flags));
  }
  void FillRect(const PixelRect& r) override {
    Add(Format("rect %d,%d %dx%d #%06x", r.x, r.y, r.width, r.height, color));
  }
  void FillEllipseValues(int32_t x, int32_t y, int32_t width, int32_t height) override {
    Add(Format("ellipse fill %d,%d %dx%d #%06x", x, y, width, height, color));
  }
  void DrawEllipseValues(int32_t x, int32_t y, int32_t width, int32_t height) override {
    Add(Format("ellipse line %d,%d %dx%d #%06x", x, y, width, height, color));
  }
  void DrawBorderBox(int32_t x, int32_t y, int32_t width, int32_t height, int32_t style) override {
    Add(Format("box %d,%d %dx%d style %d #%06x", x, y, width, height, style, color));
  }
  Status BeginClipping(const PixelRect& r) override {
    Add(Format("clip %d,%d %dx%d", r.x, r.y, r.width, r.height));
    ++open_clips;
    return STATUS_OK;
  }
  void EndClipping(int32_t skip) override {
    // A nonzero skip leaves both the record and open_clips alone, so a clip that was really begun
    // must be ended with zero.
    if (skip) return;
    Add("end clip");
    --open_clips;
  }
  int32_t BeginOpacityLayer(const PixelRect& r, int32_t opacity) override {
    Add(Format("layer %d,%d %dx%d opacity %d", r.x, r.y, r.width, r.height, opacity));
    // Only the answer 0 opens a layer. With another layer_answer the attempt is still recorded,
    // and a painter that ends the layer anyway takes open_layers to -1.
    if (layer_answer == 0) ++open_layers;
    return layer_answer;
  }
  void EndLayer() override {
    Add("end layer");
    --open_layers;
  }
  int32_t BeginBlurLayer(const PixelRect& r, int32_t radius) override {
    Add(Format("blur %d,%d %dx%d radius %d", r.x, r.y, r.width, r.height, radius));
    // Shares its count with the opacity layers; the lines in calls tell the two kinds apart.
    if (layer_answer == 0) ++open_layers;
    return layer_answer;
  }
  void EndBlurLayer() override {
    Add("end blur");
    --open_layers;
  }
  void FlushElementBackgrounds(MarkupNode*) override { ++flushes; }
  void RegisterFixedArea(const PixelRect& r) override {
    Add(Format("fixed %d,%d %dx%d", r.x, r.y, r.width, r.height));
  }
  void InvalidateDuringPaint(const PixelRect& r) override {
    Add(Format("repaint %d,%d %dx%d", r.x, r.y, r.width, r.height));
  }
  // The colour comes before the style in the parameters but after it in the line.
  Status BeginOutline(int32_t width, uint32_t value, int32_t style, MarkupNode*) override {
    Add(Format("outline w %d style %d #%06x", width, style, value));
    ++open_outlines;
    return STATUS_OK;
  }
  Status AddOutlineRect(const PixelRect& r) override {
    // A rectangle outside an outline is refused and not recorded, so an "outline rect" line proves
    // that an outline was open.
    if (open_outlines == 0) return STATUS_ERROR;
    Add(Format("outline rect %d,%d %dx%d", r.x, r.y, r.width, r.height));
    return STATUS_OK;
  }
  void NoteOutlineContent(int32_t kind) override {
    // Kind 0 sets 1 and kind 1 sets 2, so both together give 3. The bits gather over the whole
    // paint, since ending an outline does not clear them.
    if (open_outlines > 0) outline_content |= 1 << kind;
  }
  void EndOutline() override {
    Add("end outline");
    --open_outlines;
  }

  // Each call with the translation it was made at, when not (0, 0).
  void Add(const std::string& call) {
    // One nonzero coordinate is enough for the prefix: at (20, 0) a line starts with "@20,0 ". The
    // prefix is joined on after formatting, so it takes no room from the call's 255 characters.
    calls.push_back(tx || ty ? Format("@%d,%d ", tx, ty) + call : call);
  }
  // The calls of one kind (the text before the first space, after any
  // translation).
  std::vector<std::string> Only(const std::string& kind) const {
    std::vector<std::string> out;
    for (const std::string& call : calls) {
      // In "@20,10 fill 0,0" the first space is at 6, so the kind is looked for from 7.
      const size_t start = call[0] == '@' ? call.find(' ') + 1 : 0;
      // The space is compared too, so the whole first word must match: "fix" finds nothing, while
      // "fixed" finds both the "fixed" and the "fixed area" lines.
      if (call.compare(start, kind.size() + 1, kind + " ") == 0) out.push_back(call);
    }
    return out;
  }

  bool painter = true;
  int32_t tx = 0;
  int32_t ty = 0;
  int32_t view_x = 0;
  int32_t view_y = 0;
  // A test that paints a larger page sets both sizes first, as the table tests do with 800 by 600.
  int32_t visible_width = 320;
  int32_t visible_height = 240;
  uint32_t color = 0;
  int32_t layer_answer = 0;
  int32_t open_layers = 0;
  int32_t open_clips = 0;
  int32_t open_outlines = 0;
  // Bit 0 text, bit 1 an image, noted inside an open outline.
  int32_t outline_content = 0;
  int flushes = 0;
  std::vector<std::string> calls;
};

class PaintDocumentDouble : public BoxPaintDocument {
 public:
  uint32_t GetFlags() override { return flags; }
  void SetFixedBackground() override { fixed_background = true; }
  int32_t GetLayoutMode() override { return layout_mode; }
  bool BackgroundsFollowBoxZoom() override { return box_zoom; }
  MarkupDocState* GetParseState() override { return parse_state; }
  bool RootIsHtmlOrXml() override { return root_html; }
  bool GetCanvasBackground(CanvasBackground* out) override {
    if (!has_canvas) return false;
    *out = canvas;
    return true;
  }
  bool BodyBackgroundOnCanvas() override { return body_on_canvas; }
  bool ShowsThrough() override { return shows_through; }
  void SetTransparent() override { transparent = true; }
  int32_t GetDefaultBackgroundColor() override { return default_color; }
  int32_t GetDocumentWidth() override { return document_width; }
  int32_t GetDocumentHeight(int32_t flags) override {
    // An exact comparison: 256 combined with another flag gets the ordinary height.
    return flags == 256 ? document_height_below : document_height;
  }
  int32_t GetScrollOriginX() override { return scroll_origin_x; }

  std::u16string_view GetReferenceText(uint32_t reference) override {
    // An unknown reference gives an empty text. A found one is a view into the map, so its entry
    // must stay unchanged while the caller uses it.
    auto found = references.find(reference);
    return found == references.end() ? std::u16string_view() : found->second;
  }
  bool GetBackgroundImage(MarkupNode*, std::u16string_view text,
                          BackgroundImageLoad* out) override {
    // Noted before the answer is chosen, so a refused "none:" is in the list as well.
    asked.emplace_back(text);
    if (text == u"none:") return false;
    *out = load;
    return true;
  }
  bool RenderSvgBackground(MarkupNode*, int32_t width, int32_t height, int32_t* out_width,
                           int32_t* out_height, ImageHandle* out) override {
    // Holds the latest request only, and is set even when rendering is then refused. A successful
    // rendering hands out the image from load.
    svg_asked = Format("%dx%d", width, height);
    if (!svg_renders) return false;
    *out_width = svg_width;
    *out_height = svg_height;
    *out = load.image;
    return true;
  }
  bool SwitchBackgroundRecord(MarkupNode*) override { return record_switches; }
  void NoteInlineImageArea(MarkupNode*, const PixelRect& r, uint32_t paint_flags) override {
    noted.push_back(Format("%d,%d %dx%d flags %u", r.x, r.y, r.width, r.height, paint_flags));
  }
  void DecodeNow(MarkupNode*) override { ++decodes; }
  bool PaintSkinPart(BoxPaintView* view, std::u16string_view name, const PixelRect& r) override {
    // The cast is unchecked, so this document may only be painted into a RecordingPaintView. The
    // skin's line goes into the view's own calls, which keeps its order among the other drawing.
    auto* recording = static_cast<RecordingPaintView*>(view);
    recording->Add(Format("skin %s %d,%d %dx%d", std::string(name.begin(), name.end()).c_str(), r.x,
                          r.y, r.width, r.height));
    return true;
  }
  MarkupNode* GetHighlightedElement() override { return highlighted; }

  uint32_t flags = 2;
  bool fixed_background = false;
  int32_t layout_mode = 0;
  bool box_zoom = false;
  // Borrowed, so the state must outlive the paint; PaintFixture points it at its own.
  MarkupDocState* parse_state = nullptr;
  bool root_html = true;
  bool has_canvas = false;
  CanvasBackground canvas;
  bool body_on_canvas = false;
  bool shows_through = false;
  bool transparent = false;
  int32_t default_color = 0xFFFFFF;
  int32_t document_width = 0;
  int32_t document_height = 0;
  int32_t document_height_below = 0;
  int32_t scroll_origin_x = 0;
  MarkupNode* highlighted = nullptr;
  std::map<uint32_t, std::u16string> references;
  // May hold an image from the core's image manager, which is why PaintFixture empties it before
  // tearing the core down.
  BackgroundImageLoad load;
  bool svg_renders = true;
  int32_t svg_width = 0;
  int32_t svg_height = 0;
  std::string svg_asked;
  bool record_switches = false;
  std::vector<std::u16string> asked;
  std::vector<std::string> noted;
  int decodes = 0;
};

class CellHostDouble : public TableCellPaintHost {
 public:
  // Construction makes this the installed host and destruction leaves none, without bringing back
  // an earlier one, so two of these should not overlap.
  CellHostDouble() { TableCellPaintHost::Install(this); }
  ~CellHostDouble() override { TableCellPaintHost::Install(nullptr); }
  bool GetCellGeometry(TableCellBox*, CascadeNode*, CellTableGeometry* out) override {
    *out = geometry;
    return true;
  }
  CellTableGeometry geometry;
};

}  // namespace layout_test
