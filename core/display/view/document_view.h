// DocumentView: the painting device and visible window of one frame. Layout
// works in document units; the view holds the scale (a reduced fraction),
// the scroll position, the translation of nested boxes and the view's
// origin on the painter, and maps every drawing call through them onto the
// platform painter that is set while a paint runs.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/ptr_vector.h"
#include "core/base/memory/own.h"
#include "core/base/messages/message_listener.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/display/deferred/background_piece_painter.h"
#include "core/display/deferred/deferred_paint_state.h"
#include "core/display/outlines/outline_list.h"
#include "core/display/view/layer_record.h"
#include "core/display/view/rect_accumulator.h"
#include "core/layout/paint/box_paint_view.h"
#include "core/port/font_request.h"
#include "core/port/pixel_rect.h"
#include "core/prefs/input/input_target.h"
#include "core/widgets/input/ui_control_listener.h"
#include "core/widgets/input/widget_kinds.h"

struct AreaOutlineShape;
class BackgroundDeferral;
class ControlHost;
class InputCommand;
class ScrollbarCorner;
class ScrollbarWidget;
class SkinPart;
class SkinRegistry;
class UiControl;
class ViewScrollListener;
class ViewActionHook;
class ViewNodeInputListener;
class ViewPaintHook;
class ViewPanCapture;
class ViewSoundPlayer;
class ViewSoundPlayerMaker;
class ViewScrollbarPainting;
class CoreFont;
class FontCache;
class ImageHandle;
class ImageListener;
class PortBitmap;
class FontFaceRegistry;
class ViewPageDocument;
class NativeChildWindow;
class ViewPluginWindowMaker;
class DocumentViewNode;
class MessageRouter;
class ViewSettings;
class PortPainter;
class PortScreenInfo;
class PortUiDefaults;
class ViewNavigationManager;
class ViewTextDrawing;
class ViewColorFill;
class ViewWindow;
class ViewTreeLink;
class ViewNode;
class PortWindow;
class PortChildView;

// Reserved colour arguments of the fill and border methods.
inline constexpr uint32_t VIEW_COLOR_NONE = 0x6000000u;
inline constexpr uint32_t VIEW_COLOR_INVERT = 0x7000000u;
inline constexpr uint32_t VIEW_COLOR_CURRENT = 0xFFFFFFFFu;
// A bevel whose colour was not given: the default greys for its shades,
// the current colour for any other style.
inline constexpr uint32_t VIEW_COLOR_DEFAULT_BEVEL = 0x5000000u;

struct ViewPoint {
  int32_t x = 0;
  int32_t y = 0;
};

// Display conversion flags beyond layout's measuring flags: the run is in
// visual order already, so only mirroring is needed.
inline constexpr int32_t TEXT_MEASURE_VISUAL_ORDER = 0x100;
// Runs up to this long are converted in the shared scratch buffer.
inline constexpr int32_t VIEW_SCRATCH_TEXT_LENGTH = 4096;

// What SavePaintState keeps and RestorePaintState puts back.
struct ViewPaintState {
  int32_t translationX = 0;
  int32_t translationY = 0;
  uint32_t color = 0;
  int32_t letterSpacing = 0;
  FontSpec font = FontSpec::Initial();
};

// The storage a run is converted into: the budget's scratch buffer for a
// run that fits, else a buffer of its own, freed with this object.
class DisplayTextBuffer {
 public:
  DisplayTextBuffer() = default;
  ~DisplayTextBuffer();
  DisplayTextBuffer(const DisplayTextBuffer&) = delete;
  DisplayTextBuffer& operator=(const DisplayTextBuffer&) = delete;
  // Room for length characters; null when it cannot be had.
  uni_char* Reserve(int32_t length);
  bool OwnsStorage() const { return owned_ != nullptr; }

 private:
  uni_char* owned_ = nullptr;
};

// Converts a run for display into out (sized after shaping, so a shaped
// run never writes past it): bidirectional controls dropped, no-break
// spaces made plain, case transforms, and for right-to-left runs the
// reversal and mirroring. *length becomes the output's; null when out
// cannot be had.
const uni_char* ConvertTextForDisplay(const uni_char* text, DisplayTextBuffer* out, int32_t* length,
                                      int32_t flags);
// The length of the leading run whose characters are all upper-case
// letters or all not.
int32_t CountSameCaseRun(const uni_char* text, int32_t count);

// Scrolling modes.
inline constexpr int32_t VIEW_SCROLLING_NEVER = 0;
inline constexpr int32_t VIEW_SCROLLING_ALWAYS = 1;
inline constexpr int32_t VIEW_SCROLLING_AUTO = 2;
// Pan states.
inline constexpr int32_t VIEW_PAN_ARMED = -1;
inline constexpr int32_t VIEW_PAN_IDLE = 0;
inline constexpr int32_t VIEW_PAN_PANNING = 1;
// The saved cursor while no pan cursor replaced one.
inline constexpr int32_t VIEW_NO_SAVED_CURSOR = 22;
inline constexpr int32_t VIEW_PAN_CURSOR = 4;
// Pointer moves up to this far from the press are no drag.
inline constexpr int32_t VIEW_PAN_SLOP = 5;
// Message 139 follows the last scroll by this many milliseconds.
inline constexpr int32_t VIEW_SCROLL_SETTLE_DELAY = 200;

// The skin the highlight draws with: its elements by name, null when the
// skin has none. The registry's own lookup in the program; doubles in tests.
class ViewSkin {
 public:
  virtual ~ViewSkin();
  virtual SkinPart* FindElement(const char* name) = 0;
};

// The loaded skins' elements of type 0 and size 0.
class SkinRegistryViewSkin final : public ViewSkin {
 public:
  explicit SkinRegistryViewSkin(SkinRegistry* registry) : registry_(registry) {}
  SkinPart* FindElement(const char* name) override;

 private:
  SkinRegistry* registry_;
};

// Euclid's algorithm; b = 0 gives a.
int32_t GreatestCommonDivisor(int32_t a, int32_t b);
// The bevel shades of a colour (0x00BBGGRR) for grooved, ridged, inset and
// outset borders; greys get a stronger contrast. Black has no darker
// shade, so its bevel is two mid greys rather than black and grey.
void GetBevelColors(uint32_t color, uint32_t* shadow, uint32_t* highlight);
// The colour's luminance as a grey.
uint32_t GetGrayColor(uint32_t color);

class DocumentView : public MessageListener, public BoxPaintView, public BackgroundPiecePainter {
 public:
  DocumentView();
  ~DocumentView() override;
  DocumentView(const DocumentView&) = delete;
  DocumentView& operator=(const DocumentView&) = delete;

  // ---- Creation and lifetime (document_view_lifecycle.cpp).
  // A top-level view: in the platform window, sized to it and shown; with
  // no window, a view without a node of the tree. Null when it cannot be
  // made.
  static Own<DocumentView> CreateDocumentView(PortWindow* window, ViewNavigationManager* manager,
                                              int32_t scrolling_mode);
  // Makes the view's nodes of the tree, its scroll bars and listeners; the
  // view is then built and not shown.
  [[nodiscard]] Status Init(PortWindow* window, ViewNode* parent);
  // Showing a view hidden with destruction builds its parts again; -1
  // without a view node.
  [[nodiscard]] Status Show(bool show, bool destroy_when_hidden, int32_t dx, int32_t dy,
                            ViewNode* parent);
  // A top-level view made before its window had a platform window: its
  // parts are made again in window's tree (none when null) and shown.
  [[nodiscard]] Status MoveToPlatformWindow(PortWindow* window);
  PortWindow* GetPlatformWindow() const { return platformWindow; }
  // The page brackets its reflow with these.
  void LockContainerUpdates();
  void UnlockContainerUpdates();
  // Hands the stored layout viewport size to the navigation manager.
  void ApplyLayoutSize(bool relayout);
  // The platform view of the container holding the view node, and the
  // host node; null without them.
  PortChildView* GetPortView() const;
  ViewNode* GetHostViewNode() const;
  // The view node's paint: rect in node pixels, the node's place at
  // (offset_x, offset_y) more than its container's.
  void PaintThroughNode(const PixelRect& rect, PortPainter* target, int32_t offset_x,
                        int32_t offset_y);
  // A rectangle of the view's own pixels, bars included, to paint again.
  void InvalidateViewPixels(const PixelRect& rect);
  // The pointer rests over the page at a view point: hover follows it.
  void HoverAt(ViewPoint point);

  // The primary slots, in their order.
  // Message 140 ends the update delay.
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;
  // Invalidation, in document units. Rectangles are collected while
  // updates are locked or the update delay runs, and passed to the view
  // node as one.
  virtual void Invalidate(int32_t x, int32_t y, int32_t width, int32_t height, bool deferrable);
  virtual void InvalidateAll();
  // Fill with the background colour, or the "Background" colour while no
  // background has been set since ResetBackgroundColor.
  virtual void ClearRect(const PixelRect& rect);
  virtual void ClearRectEdges(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // The layout viewport size, in document units (0 until known).
  virtual int32_t GetLayoutWidth() { return layoutWidth; }
  virtual int32_t GetLayoutHeight() { return layoutHeight; }
  // The view's size in screen pixels, and that size less a visible
  // scrollbar.
  virtual int32_t GetViewWidth() const { return viewWidth; }
  virtual int32_t GetViewHeight() const { return viewHeight; }
  virtual int32_t GetVisibleScreenWidth();
  virtual int32_t GetVisibleScreenHeight();
  // The document area the view shows, bars left out.
  virtual void GetVisibleDocRect(PixelRect* out);
  // Kept in its place in the table; nothing asks it anything but 0.
  virtual int32_t Reserved14() { return 0; }
  // Page sounds through the player, made on first use: 1 when the player
  // reported a failure, else 0.
  virtual int32_t PlayWaveSound(const uni_char* path, int32_t option);
  virtual int32_t PlayMidiSound(const uni_char* path, int32_t option);
  virtual void ForwardSoundRequest(intptr_t a, intptr_t b);
  // The visible size in document units, as box painting lays the canvas
  // and fixed backgrounds out in it.
  int32_t GetVisibleWidth() override { return ScaleToDoc(GetVisibleScreenWidth()); }
  int32_t GetVisibleHeight() override { return ScaleToDoc(GetVisibleScreenHeight()); }
  // The resolution across and down: the painter's while one is set, else
  // the screen's.
  virtual void GetDisplayProperty(int32_t* x, int32_t* y);
  // A frame's view, with this view's services. The parent node, unless
  // given, is the parent document's view's node. -2 when memory runs out,
  // -1 when the parent frame has no view; *out is then null.
  [[nodiscard]] virtual Status CreateFrameView(Own<DocumentView>* out,
                                               ViewNavigationManager* manager,
                                               int32_t scrolling_mode, ViewNode* parent);
  // Zooms; relayout lays the page out for the new layout viewport.
  virtual void SetScale(int32_t percent, bool relayout);
  // a: the view may repaint at once and the settle message follows; b is
  // the caller's force.
  virtual void ScrollToDirect(int32_t x, int32_t y, bool a, bool b) { ScrollTo(x, y, a, b); }
  virtual void ScrollTo(int32_t x, int32_t y, bool a, bool b);
  virtual void ScrollToNow(int32_t x, int32_t y, bool a, bool force);
  // Stored without clamping.
  virtual void SetViewPosition(int32_t x, int32_t y);
  virtual void GetViewPosition(int32_t* x, int32_t* y) const;
  virtual void SetContentSize(int32_t width, int32_t height, int32_t left_overflow);
  virtual void SetContentSizeScaled(int32_t width, int32_t height);
  void GetViewPosition(int32_t* x, int32_t* y) override {
    static_cast<const DocumentView*>(this)->GetViewPosition(x, y);
  }

  // Objects above the view; each stays its owner's. The view queues its
  // backgrounds in its own deferred paint state unless given another.
  void SetNavigationManager(ViewNavigationManager* manager) { navigationManager = manager; }
  void SetBackgroundDeferral(BackgroundDeferral* deferral) { backgroundDeferral = deferral; }
  BackgroundDeferral* GetBackgroundDeferral() const { return backgroundDeferral; }
  void SetTextDrawing(ViewTextDrawing* drawing) { textDrawing = drawing; }
  void SetUiDefaults(PortUiDefaults* defaults) { uiDefaults = defaults; }
  // The page's side of the view node's pointer input (not owned; null
  // for none): presses, moves, releases and the wheel go to it, else a
  // drag only pans.
  void SetPageInput(ViewNodeInputListener* input);
  ViewNodeInputListener* GetPageInput() const { return pageInput; }
  // The page's paint of the view node (not owned; null for none): it may
  // lay the page out before the node paints, then paints it through the
  // view.
  void SetPagePaint(ViewPaintHook* paint);
  ViewPaintHook* GetPagePaint() const { return pagePaint; }
  void SetViewNode(DocumentViewNode* node) { viewNode = node; }
  DocumentViewNode* GetViewNode() const { return viewNode; }
  void SetSettings(ViewSettings* new_settings) { settings = new_settings; }
  // The router of the update delay's message.
  void SetRouter(MessageRouter* new_router) { router = new_router; }
  void SetScreenInfo(PortScreenInfo* info) { screenInfo = info; }
  // Colour-fill images draw nothing while there is none.
  void SetColorFill(ViewColorFill* fill) { colorFill = fill; }
  // Takes the fonts, settings, timers and the rest of what other draws and
  // measures with.
  void ShareServicesOf(const DocumentView* other);

  // Screen metrics for scripts; the available size is the whole screen.
  int32_t GetScreenWidth();
  int32_t GetScreenHeight();
  int32_t GetScreenPixelDepth();
  // Bits per pixel times the colour planes, of which this screen has one.
  int32_t GetScreenColorDepth();
  // Layout passes lengths and positions through these.
  int32_t AdjustLength(int32_t length) const { return length; }
  void AdjustPosition(DocumentView*, int32_t*) const {}
  ViewWindow* GetWindow() const;

  // Also makes the next paint cover the rectangle.
  void InvalidateDuringPaint(const PixelRect& rect) override;
  void LockUpdates(bool lock);
  void FlushInvalidation();
  void StartFirstUpdateDelay();
  void EndUpdateDelay();
  int32_t GetUpdateLockCount() const { return updateLockCount; }
  bool IsUpdateDelayPending() const { return delayedUpdatePending != 0; }
  const PixelRect& GetInvalidatedDuringPaint() const { return invalidatedDuringPaint; }
  // The document area a paint covers, view position included.
  void SetPaintArea(const PixelRect& area) {
    paintArea = area;
    paintAreaCopy = area;
  }
  void SetLayoutSize(int32_t width, int32_t height) {
    layoutWidth = width;
    layoutHeight = height;
  }

  // Scale.
  int32_t GetScalePercent() const;
  int32_t ScaleToScreen(int32_t v) const;
  int32_t ScaleToDoc(int32_t v) const;
  void ScalePointToScreen(ViewPoint* out, int32_t x, int32_t y) const;
  void ScaleRectToScreen(PixelRect* out, const int32_t& x, const int32_t& y, const int32_t& width,
                         const int32_t& height) const;
  void ScaleRectValuesToScreen(PixelRect* out, int32_t x, int32_t y, int32_t width,
                               int32_t height) const;
  void ScaleRectToDoc(PixelRect* out, const PixelRect& rect) const;
  int32_t ScaleLineWidth(int32_t w) const;
  void GetEnclosingDocRect(PixelRect* out, const PixelRect& screen_rect) const;
  // Answers the previous percentage; a percentage of 0 or below changes
  // nothing.
  int32_t SetScalePercent(int32_t percent);
  void UpdateScaledViewPosition();
  void BeginUnscaledPaint(UnscaledPaintState* state, const PixelRect& rect) override;
  void EndUnscaledPaint(const UnscaledPaintState& state) override;

  // Paints a screen rectangle (painter pixels relative to the view origin)
  // with the painter; a document that cannot be painted leaves the
  // rectangle in the "Background" colour and tells the window.
  Status Paint(const PixelRect& rect, PortPainter* paint_painter);
  // Black, no letter spacing, no translation.
  void ResetPaintState();
  void UpdateViewOrigin();
  void SetOriginOffset(int32_t x, int32_t y) {
    originOffsetX = x;
    originOffsetY = y;
  }
  void SetLetterSpacing(int32_t value) override { letterSpacing = value; }
  int32_t GetLetterSpacing() const { return letterSpacing; }
  void SavePaintState(ViewPaintState* out) const;
  void RestorePaintState(const ViewPaintState& state);
  const PixelRect& GetPaintArea() const { return paintArea; }
  const RectAccumulator& GetFixedContentArea() const { return fixedContentArea; }
  // A fixed box painted at a screen area since the last full paint.
  void AddFixedContentArea(const PixelRect& area) { fixedContentArea.Add(area); }

  // Position state.
  void SetTranslation(int32_t x, int32_t y) override {
    translationX = x;
    translationY = y;
  }
  void GetTranslation(int32_t* x, int32_t* y) override {
    *x = translationX;
    *y = translationY;
  }
  void Translate(int32_t dx, int32_t dy);
  void ResetTranslation() { SetTranslation(0, 0); }
  int32_t GetTranslationX() const { return translationX; }
  int32_t GetTranslationY() const { return translationY; }
  void SetViewOrigin(int32_t x, int32_t y) {
    viewOriginX = x;
    viewOriginY = y;
  }
  int32_t GetScaledViewX() const { return scaledViewX; }
  // The view's size in screen pixels.
  void SetViewSize(int32_t width, int32_t height) {
    viewWidth = width;
    viewHeight = height;
  }
  int32_t GetScaledViewY() const { return scaledViewY; }

  // The painter drawing goes to outside a paint (a widget or an embedded
  // view painting through this view).
  // The font is made again for the new painter before the next text.
  void SetPainter(PortPainter* new_painter) {
    painter = new_painter;
    fontSpec.changed = 1;
  }
  void ClearPainter() {
    painter = nullptr;
    fontSpec.changed = 1;
  }
  PortPainter* GetPainter() const { return painter; }
  bool HasPainter() override { return painter != nullptr; }

  // Colours (0x00BBGGRR once resolved).
  void SetColorRgb(int32_t red, int32_t green, int32_t blue);
  void SetColor(uint32_t value) override;
  void SetBackgroundColor(uint32_t value);
  void ResetBackgroundColor() { noBackgroundSet = 1; }
  uint32_t GetColor() const override { return currentColor; }
  uint32_t GetBackgroundColor() const { return backgroundColor; }
  uint32_t GetLightBackgroundColor() const { return lightBackgroundColor; }
  uint32_t GetDarkBackgroundColor() const { return darkBackgroundColor; }

  // Drawing, in document units; a painter must be set. A BeginClipping
  // that fails records out of memory and is still matched by its
  // EndClipping, which then does nothing.
  Status BeginClipping(const PixelRect& rect) override;
  void EndClipping(int32_t skip) override;
  void GetClipRect(PixelRect* out);
  void FillRect(const PixelRect& rect) override;
  void FillArea(const PixelRect& rect) { FillRect(rect); }
  void DrawRect(const PixelRect& rect);
  void InvertRect(const PixelRect& rect);
  void InvertBorder(const PixelRect& rect, int32_t width);
  void FillEllipse(const PixelRect& rect);
  void FillEllipseValues(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void DrawEllipseValues(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void DrawLine(ViewPoint from, ViewPoint to, int32_t width);
  void DrawAxisLine(ViewPoint start, int32_t length, bool horizontal, int32_t width);
  void FillRectColored(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t color);
  void DrawBorderEdge(int32_t x, int32_t y, int32_t length, int32_t width, int32_t style,
                      uint32_t color, bool horizontal, bool is_first_edge, int32_t start_mitre,
                      int32_t end_mitre);
  void DrawBorderBox(int32_t x, int32_t y, int32_t width, int32_t height, int32_t style) override;
  void DrawAltTextBox(int32_t x, int32_t y, int32_t width, int32_t height, const uni_char* text,
                      int32_t length);
  void DrawHatchedRect(const PixelRect& rect);

  // Images. A bitmap part at a screen rectangle, drawn in the best mode the
  // painter offers; view_relative takes the rectangle in scaled document
  // coordinates, else in pixels relative to the view. Always 0.
  int32_t DrawBitmap(PortBitmap* bitmap, const PixelRect& source, const PixelRect& dest,
                     bool view_relative);
  // Tiles a bitmap over a document rectangle whose translation is added;
  // the offset is the tiling origin's distance before the rectangle's
  // corner, in document units. Scales in per cent.
  Status DrawTiledBitmap(PortBitmap* bitmap, const PixelRect& rect, ViewPoint offset,
                         int32_t scale_x, int32_t scale_y);
  // A background image tiled over a document rectangle: one-pixel images
  // become a fill or nothing.
  Status DrawImageTiled(const ImageHandle& image, const PixelRect& rect, ViewPoint offset,
                        ImageListener* listener, int32_t scale_x, int32_t scale_y,
                        bool add_translation);
  // A part of an image scaled into a document rectangle.
  Status DrawImagePart(const ImageHandle& image, const PixelRect& source, const PixelRect& dest,
                       ImageListener* listener);

  // A colour fill, or an image whose content has no transparent pixels:
  // what it paints hides what lies under it.
  bool IsDeferrableImage(const ImageHandle& image, ImageListener* listener) const;

  // Deferred backgrounds, for the traversal; rectangles in box coordinates
  // (the translation is added), ignored outside the paint area. Before
  // anything is drawn that lets what lies under it show:
  void FlushBackgroundsUnder(const PixelRect& rect);
  // Content over the rectangle: opaque takes it out of the queued
  // backgrounds, otherwise they are cut so that a flush under it paints
  // exactly what lies under it.
  void CoverBackgrounds(const PixelRect& rect, bool opaque);
  // An opaque background colour, queued.
  void DrawBackgroundColor(MarkupNode* element, uint32_t color, const PixelRect& rect);
  // Paints one piece (document units, translation added) of a queued
  // background.
  void PaintBackgroundPiece(const PixelRect& piece, const BackgroundRecord& record) override;
  DeferredPaintState* GetDeferredPaintState() { return &deferredPaint; }

  // Outlines, for the traversal: an element's outline begins, collects its
  // box rectangles (box coordinates, cut to the clip) and ends; they are
  // drawn over everything at the end of the paint. -2 when memory runs
  // out; AddOutlineRect answers -1 without a begun outline.
  [[nodiscard]] Status BeginOutline(int32_t width, uint32_t color, int32_t style,
                                    MarkupNode* element) override;
  [[nodiscard]] Status AddOutlineRect(const PixelRect& rect) override;
  // Kind 1 an image inside the outlined element, 0 anything else.
  void NoteOutlineContent(int32_t kind) override { outlines.NoteContent(kind); }
  void EndOutline() override { outlines.End(); }
  const OutlineList& GetOutlines() const { return outlines; }

  // Box painting. The border sides of the request that are solid and
  // opaque are left out of the colour fill.
  int32_t FillBackground(const BackgroundPaintRequest& request, const PixelRect& rect,
                         int32_t color) override;
  int32_t DrawBorderSide(const BorderSideDraw& side) override;
  int32_t DrawBackgroundImage(MarkupNode* element, const PixelRect& area, const ImageHandle& image,
                              const PixelRect& clip, int32_t offset_x, int32_t offset_y,
                              int32_t image_state, int32_t scale_x, int32_t scale_y) override;
  void NoteEmptyBackground(const BackgroundPaintRequest& request, const PixelRect& area) override;
  // The painting walk's layers, flushes and fixed areas
  // (document_view_traversal.cpp).
  int32_t BeginOpacityLayer(const PixelRect& rect, int32_t opacity) override;
  void EndLayer() override;
  int32_t BeginBlurLayer(const PixelRect& rect, int32_t radius) override;
  void EndBlurLayer() override;
  // Offscreen layers (document_view_layers.cpp). 0 when painting now goes
  // to the layer, -1 when nothing is to be painted in one (no painter, an
  // empty area, no bitmap), -2 when memory runs out; out (when given) is
  // the new record, without a bitmap when the painter holds the layer.
  int32_t BeginLayer(const PixelRect& rect, int32_t opacity, bool clip_to_painter,
                     bool copy_background, LayerRecord** out);
  // Closes the newest layer; without draw its bitmap is left undrawn.
  void CloseLayer(bool draw);
  LayerRecord* GetNewestLayer() const;
  // Closes, drawing each, the layers opened after kept (null: all of them).
  void CloseLayersAfter(LayerRecord* kept);

  // Plug-in windows (document_view_plugins.cpp), in screen pixels relative
  // to the view. A windowed window gets a node of the view tree that keeps
  // it placed and clipped; a windowless one lives in the view node's
  // platform view. Create answers 0, -1 without a view node, or -2 with
  // everything it made deleted again and out unchanged.
  static void SetPluginWindowMaker(ViewPluginWindowMaker* maker);
  int32_t CreatePluginWindow(NativeChildWindow** out, int32_t x, int32_t y, int32_t width,
                             int32_t height, int32_t reserved, bool windowless);
  int32_t ShowPluginWindow(NativeChildWindow* window, bool show);
  void SetPluginWindowDetached(NativeChildWindow* window, int32_t detached);
  void DestroyPluginWindow(NativeChildWindow* window);
  void MovePluginWindow(NativeChildWindow* window, int32_t x, int32_t y, int32_t width,
                        int32_t height, bool set_position, bool place);
  // Keeps the control host's node out of its parent's child moves.
  void SetHostViewDetached(int32_t detached);
  ListHead* GetPluginWindows() { return &pluginWindows; }
  // The element's painting ended (document_view_images.cpp).
  void FlushElementBackgrounds(MarkupNode* element) override;
  void RegisterFixedArea(const PixelRect& rect) override;
  // Kept, in document units, for the scrolling code to register.
  void AddFixedBackgroundArea(const PixelRect& area) override;
  const RectAccumulator& GetFixedBackgroundArea() const { return fixedBackgroundArea; }
  // A document rectangle (translation included); now skips the update
  // delay.
  void InvalidateRect(const PixelRect& rect, bool now) override;

  // The font request. The setters only mark the font to be made again, and
  // only when a value changes; EnsureFont makes it.
  // A font in use goes back to the cache it came from.
  void SetFontCache(FontCache* cache);
  void SetFontFaceRegistry(FontFaceRegistry* registry) { faceRegistry = registry; }
  void SetFontNumber(int32_t number) override;
  void SetFontSize(int32_t px) override;
  void SetFontWeight(int32_t weight) override;
  void SetItalic(bool italic) override;
  void SetFontStyle(int32_t style) { SetItalic(style != 0); }
  void SetSmallCaps(bool small_caps) override;
  void SetFontSpec(const FontSpec& spec);
  const FontSpec& GetFontSpec() const { return fontSpec; }
  int32_t GetFontNumber() const override { return requestedFontNumber; }
  // Makes the current font when the request changed or there is none; -2
  // (the old font kept) when none can be made.
  Status EnsureFont(bool at_view_scale);
  // The current font after EnsureFont, or null.
  CoreFont* GetFont();
  // A font for the request at the view's percentage, not kept by the view;
  // the caller releases it through the font cache.
  CoreFont* MakeFontForRequest();
  // The window's zoom without reflow: fonts at 100 %, metrics as the font
  // gives them, text drawn at the zoomed size.
  bool IsUnscaledText() const;

  // Metrics in document units; 0 without a font.
  int32_t GetFontAscent() override;
  int32_t GetFontDescent() override;
  int32_t GetFontInternalLeading() override;
  int32_t GetFontHeight();
  int32_t GetFontAverageCharWidth() override;
  int32_t GetFontExtraMetric();
  int32_t GetHorizontalResolution() const override;
  int32_t GetVerticalResolution() const override;
  int32_t GetTextScale() const override { return textSizePercent; }
  void SetTextScale(int32_t percent) { textSizePercent = percent; }

  // Widths in document units.
  int32_t GetStringWidth(const uni_char* text, int32_t length);
  // In the current font, on the device when possible; at_view_scale makes
  // the font at the view's zoom even in unscaled-text mode.
  int32_t GetTextWidth(const uni_char* text, int32_t length, bool at_view_scale);
  // A run after display conversion (TEXT_MEASURE_* flags).
  int32_t GetTextRunWidth(const uni_char* text, int32_t length, int32_t flags) override;
  // Text that may need several faces: each font run measured as a run.
  int32_t GetTextWidth(const uni_char* text, int32_t length, int32_t flags) override;

  // Text at a document point in the current font and colour.
  void DrawString(int32_t x, int32_t y, const uni_char* text, int32_t length);
  void DrawTextRun(int32_t x, int32_t y, const uni_char* text, int32_t length,
                   int32_t flags) override;
  // These two take points whose translation is added already.
  void DrawStringCentered(int32_t x, int32_t y, int32_t text_width, int32_t box_width,
                          const uni_char* text, int32_t length);
  void DrawTextWithFallback(int32_t x, int32_t y, const uni_char* text, int32_t length);
  // The length of the first run one face can show; *font_number becomes
  // that face, or -1 when the current one serves.
  int32_t FindFontRun(const uni_char* text, int32_t length, ViewPageDocument* document,
                      int32_t* font_number);

  // ---- Geometry and scrolling (document_view_scroll.cpp). Sizes and the
  // position in the parent are screen pixels, content and view position
  // document units.
  void SetGeometry(int32_t x, int32_t y, int32_t width, int32_t height, int32_t dx, int32_t dy,
                   bool relayout, bool reflow_now);
  void SetSize(int32_t width, int32_t height);
  void SetPositionInParent(int32_t x, int32_t y, int32_t dx, int32_t dy);
  void UpdateLayoutSize();
  void Resize(int32_t visible_width, int32_t visible_height, bool from_scroll_bars, bool relayout,
              bool reflow_now);
  bool IsScrollbarOnLeft();
  void LayoutScrollbars();
  // "Enable Scrollbar Colors" for the host of the current document.
  bool ScrollbarColorsEnabled();
  void UpdateScrollbars(bool force);
  void InvalidateScrollbars();
  bool IsUnscaledTopFrame() const;
  void GetPointerPosition(ViewPoint* out);
  void MoveViewPosition(int32_t dx, int32_t dy);
  void ClearViewPosition();
  void SetScrollingMode(int32_t mode) { scrollingMode = mode; }
  int32_t GetScrollingMode() const { return scrollingMode; }
  bool IsAtBottomForLogWindow() const;
  void SetContentSizeAndScroll(int32_t width, int32_t height, int32_t left_overflow,
                               int32_t scroll_x, int32_t scroll_y, bool scroll, bool force);
  int32_t GetContentWidth() const { return contentWidth; }
  int32_t GetContentHeight() const { return contentHeight; }
  int32_t GetLeftOverflow() const { return leftOverflow; }
  void ScrollX(int32_t x) { ScrollTo(x, viewY, true, false); }
  void ScrollY(int32_t y) { ScrollTo(viewX, y, true, false); }
  // True when the view moved.
  bool ScrollByX(int32_t dx);
  // True when the view could not move.
  bool ScrollByY(int32_t dy);
  // The part of the delta that was not consumed stays in it; true when
  // nothing is left.
  bool ScrollByPoint(ViewPoint* delta);
  void ScrollRectContent(const PixelRect& rect, int32_t dx, int32_t dy);
  [[nodiscard]] Status AddScrollListener(ViewScrollListener* listener);
  void RemoveScrollListener(ViewScrollListener* listener);
  // The scroll bars; null until Init made them.
  ScrollbarWidget* GetVerticalScrollbar() const { return verticalBar; }
  ScrollbarCorner* GetScrollbarCorner() const { return scrollbarCorner; }
  ScrollbarWidget* GetHorizontalScrollbar() const { return horizontalBar; }
  // The host of the frame's widgets, made by Init; null before and while
  // the view's parts are released.
  ControlHost* GetControlHost() const { return controlHost.get(); }
  // The document view the control host paints its widgets through; null
  // without a host.
  DocumentView* GetHostDocumentView() const;
  // The widget the bars hang under: the control host's root, or for a
  // view outside the tree one of its own.
  UiControl* GetRootWidget() const;
  bool IsVerticalScrollbarVisible() const { return verticalVisible != 0; }
  bool IsHorizontalScrollbarVisible() const { return horizontalVisible != 0; }
  bool IsVerticalScrollbarKept() const { return verticalKept != 0; }
  // The corner square between two visible bars, view pixels.
  const PixelRect& GetCornerRect() const { return cornerRect; }
  bool IsCornerVisible() const { return cornerVisible != 0; }
  bool IsCornerThePlatformCorner() const { return cornerIsPlatformCorner != 0; }
  // The vertical bar's width and the horizontal bar's height.
  int32_t GetScrollbarThickness();
  int32_t GetHorizontalScrollbarThickness();
  // Makes the two bars, listened to by the view; -2 when memory runs out.
  [[nodiscard]] Status CreateScrollbars();
  // Paints the visible bars and their corner square onto a painter whose
  // origin is the view's top-left corner.
  void PaintScrollbars(PortPainter* target, const PixelRect& rect, int32_t origin_x = 0,
                       int32_t origin_y = 0);
  // The content node's size and its shift by a bar on the left.
  int32_t GetContentNodeWidth() const { return nodeWidth; }
  int32_t GetContentNodeHeight() const { return nodeHeight; }
  int32_t GetContentNodeX() const { return nodeX; }
  // The document area kept through the scrolls since the last paint.
  const PixelRect& GetKeptScrollArea() const { return keptScrollArea; }
  bool IsScrollingNow() const { return scrollingNow != 0; }
  void SetPartialBlit(const PixelRect& rect) {
    partialBlit = 1;
    partialBlitRect = rect;
  }
  void SetShown(bool shown) { shownFlag = shown ? 1 : 0; }
  bool IsShown() const { return shownFlag != 0; }
  // Whether a scroll may copy this view's pixels, checked again after a
  // reflow marked it.
  void UpdateScrollCopyFlag();
  void MarkFramesForScrollCopyCheck();
  void MarkForScrollCopyCheck() { needsVisibilityUpdate = 1; }
  bool IsScrollCopyRefused() const { return noScrollCopy != 0; }
  // Paints this view's widgets and embedded views while another view
  // paints (a rectangle of that view's painter pixels).
  void PaintWidgetsInto(const PixelRect& rect, DocumentView* target);

  // Zoom.
  void ZoomAroundRect(const PixelRect& rect, int32_t percent);
  void RecomputeLayoutSizeScaled();

  // Paged media: the page shown is kept across a relayout. The remembered
  // page answers the media type, or 1 for a single page.
  int32_t RememberPagePosition();
  void RestorePagePosition();
  // A document shown again without loading goes back to where it was.
  void ApplyPendingScroll();
  void SetPendingScroll(int32_t x, int32_t y) {
    pendingScrollX = x;
    pendingScrollY = y;
    pendingScroll = 1;
  }
  bool IsScrollRestorePending() const { return pendingScroll != 0; }
  void SetPageRestoreOffset(int32_t offset) { pageRestoreOffset = offset; }
  int32_t GetPageRestoreOffset() const { return pageRestoreOffset; }

  // ---- The active-element highlight and frame edges
  // (document_view_highlight.cpp). Rectangles relative to the visible area.
  void SetSkin(ViewSkin* new_skin) { skin = new_skin; }
  void DrawActiveHighlight(int32_t x, int32_t y, int32_t width, int32_t height, bool is_image);
  // 1 drawn, 0 refused (the rectangles lie too close together).
  int32_t DrawActiveHighlightRects(const PixelRect* rects, int32_t count);
  void InvalidateActiveHighlight(int32_t x, int32_t y, int32_t width, int32_t height);
  // The outline of an image-map area over its image's rectangle, inverted
  // so that it shows on any picture.
  void DrawAreaOutline(const AreaOutlineShape& area, const PixelRect& image);
  void InvalidateActiveFrameEdges(bool left, bool top, bool right, bool bottom);
  void DrawActiveFrameBorder();

  // ---- The view as input target (document_view_input.cpp).
  InputTarget* GetInputTarget() { return &inputPart; }
  // 1 handled, 0 not.
  int32_t OnInputAction(InputCommand* action);
  void OnFocusGained(InputTarget* previous, int32_t reason);
  void OnFocusLost(InputTarget* next);
  bool CanTakeFocus(int32_t reason);
  const char* GetShortcutSectionName() const { return "Browser Widget"; }
  void TakeFocus(int32_t reason);
  // Pointer panning, screen pixels. The capture, when given, shows the
  // pan cursor while the pan lasts.
  int32_t BeginPan(ViewPoint point, bool press_flag, ViewPanCapture* capture = nullptr);
  int32_t MovePan(ViewPoint point, InputTarget* target, ViewPanCapture* capture = nullptr);
  int32_t EndPan(ViewPanCapture* capture = nullptr);
  int32_t EndPanAndClear(ViewPanCapture* capture = nullptr);
  void StartPanning(ViewPanCapture* capture = nullptr);
  // A drag on an editable field selects its text instead of panning view.
  static void CancelPanForEditable(DocumentView* view);
  int32_t GetPanState() const { return panState; }
  bool IsPanning() const { return panState == VIEW_PAN_PANNING; }
  void SetPanPoint(int32_t x, int32_t y) {
    panCurrentX = x;
    panCurrentY = y;
  }
  void ResetPanState(int32_t x, int32_t y);
  int32_t GetPanDeltaX() const { return panLastX - panCurrentX; }
  int32_t GetPanDeltaY() const { return panLastY - panCurrentY; }
  int32_t GetPanRemainderX() const { return panRemainderX >> 16; }
  int32_t GetPanRemainderY() const { return panRemainderY >> 16; }
  void CommitPanX() {
    panLastX = panCurrentX;
    panRemainderX = panPendingX;
  }
  void CommitPanY() {
    panLastY = panCurrentY;
    panRemainderY = panPendingY;
  }
  // The document step of the axis and its pending 16.16 remainder.
  int32_t ComputePanStepX();
  int32_t ComputePanStepY();

  // What makes the players of every view; the plug-ins fill it.
  static void SetSoundPlayerMaker(ViewSoundPlayerMaker* maker);
  // Offered every action not aimed at the highlighted element first; the
  // embedding installs it.
  static void SetGlobalActionHook(ViewActionHook* hook);

 private:
  // A rectangle whose translation is already added, mapped onto the
  // painter; 64-bit inputs so that x + width never wraps.
  PixelRect MapTranslated(int64_t x, int64_t y, int64_t width, int64_t height) const;
  PixelRect MapRect(const PixelRect& rect) const;
  // A rectangle scaled value by value, translation added and moved.
  PixelRect MapValues(int64_t x, int64_t y, int32_t width, int32_t height) const;
  ViewPoint MapPoint(ViewPoint point) const;
  // The painter's clip within the view's own rectangle, once its size is
  // known: a painter's clip may reach past what it can draw.
  PixelRect PainterVisibleArea() const;
  // The document area (translation added) whose image covers the painter's
  // clip, with a margin of a pixel or more all round.
  PixelRect VisibleTranslatedArea() const;
  void RestorePainterColor();
  // Answers whether the delay runs; a failure to register or post is not
  // one.
  bool StartUpdateDelay(int32_t ms);
  void StopUpdateDelay();
  bool IsShownInTree() const;
  void SetPainterColor(uint32_t color);
  void RecordOutOfMemory();
  // Converted from font pixels unless in unscaled-text mode.
  int32_t FontToDoc(int32_t v) const;
  int32_t SmallCapsWidth(uni_char* text, int32_t length);
  void DrawSmallCaps(int32_t x, int32_t y, uni_char* text, int32_t length);
  void DrawSmallCapsScreen(int32_t x, int32_t y, uni_char* text, int32_t length);
  void DrawAtScreenPoint(ViewPoint at, const uni_char* text, int32_t length, int32_t spacing);
  void ReleaseCurrentFont();
  // Paints queued backgrounds under a document rectangle (translation
  // added) before something is drawn over it at once.
  void FlushTranslatedUnder(const PixelRect& rect);
  // Cuts the queue at a rectangle (translation added) that something not
  // opaque is drawn over, and paints what lies under it.
  void PrepareToDrawOver(const PixelRect& rect);
  bool MeetsPaintArea(const PixelRect& rect) const;
  // The same for a box rectangle, whose translation is added.
  void PrepareToDrawOverBox(int64_t x, int64_t y, int64_t width, int64_t height);
  PixelRect Translated(const PixelRect& rect) const;
  // A document rectangle (translation added) in the colour-fill colour.
  void FillWithColorFill(const PixelRect& rect);
  void FillTranslated(int64_t x, int64_t y, int64_t width, int64_t height, bool invert);
  void EdgeDashes(int64_t start, int64_t end, int64_t across, bool horizontal, int64_t dash,
                  int64_t gap, int64_t excess, int64_t anchor, const PixelRect& visible,
                  bool invert);

  // Geometry and scrolling.
  // The view node's rectangles start at the page's corner, right of a bar
  // on the left: the whole view, and a rectangle of view pixels, there.
  PixelRect WholeViewRect() const { return PixelRect{-nodeX, 0, viewWidth, viewHeight}; }
  PixelRect ViewToNode(const PixelRect& rect) const {
    return PixelRect{rect.x - nodeX, rect.y, rect.width, rect.height};
  }
  void ScrollPixels(int32_t dx, int32_t dy);
  int32_t EffectiveScrollingMode();
  bool IsWindowTopView() const;
  bool FramesShowActiveHere();
  void PostSettleMessage();
  void NarrowKeptScrollArea(int32_t dx, int32_t dy);
  // The highlight (document_view_highlight.cpp).
  int32_t HighlightMargin() const;
  bool IsHighlightSwitchOn() const;
  void DrawSkinPart(SkinPart* part, const PixelRect& document_rect);
  // Makes the sound player on first use; false without one.
  bool EnsureSoundPlayer();

  // The view's own part in the input router's chains.
  class InputPart : public InputTarget {
   public:
    explicit InputPart(DocumentView* owner) : owner_(owner) {}
    int32_t GetKind() const override { return WIDGET_KIND_DOCUMENT_VIEW; }
    bool HandleInputAction(InputCommand* action) override {
      return owner_->OnInputAction(action) != 0;
    }
    void OnFocusGained(InputTarget* new_target, InputTarget* old_target, int reason) override;
    void OnFocusLost(InputTarget* new_target, InputTarget* old_target, int reason) override;
    bool AcceptsFocus(int reason) override { return owner_->CanTakeFocus(reason); }
    const char* GetShortcutSectionName() const override { return owner_->GetShortcutSectionName(); }

   private:
    DocumentView* owner_;
  };
  // The scroll bars tell the view what the user did with them.
  class ScrollbarPart : public UiControlListener {
   public:
    explicit ScrollbarPart(DocumentView* owner) : owner_(owner) {}
    void OnScroll(UiControl* widget, int32_t old_value, int32_t new_value, bool by_user) override;

   private:
    DocumentView* owner_;
  };
  int32_t ComputePanStep(int32_t last, int32_t current, int32_t remainder, int32_t* pending) const;

  // Lets go of what Init made: nodes, host, bars, listeners and font.
  void ReleaseParts(bool destroying);
  // Inits the control host with its node in the tree: under parent, or
  // in window when parent is null.
  [[nodiscard]] Status InitControlHost(PortWindow* window, ViewNode* parent);
  void DeleteScrollbars();

  // Fields in the order the rest of the system expects them.
  // The input target part.
  InputPart inputPart{this};
  int32_t translationX = 0;
  int32_t translationY = 0;
  int32_t viewOriginX = 0;
  int32_t viewOriginY = 0;
  int32_t originOffsetX = 0;
  int32_t originOffsetY = 0;
  int32_t scrollingNow = 0;
  // The view node: the tree link's, or one set from outside.
  Own<ViewTreeLink> treeLink;
  ViewNodeInputListener* pageInput = nullptr;
  ViewPaintHook* pagePaint = nullptr;
  DocumentViewNode* viewNode = nullptr;
  int32_t pendingScrollX = 0;
  int32_t pendingScrollY = 0;
  int32_t pendingScroll = 0;
  // The open layers, oldest first.
  ListHead layers;
  PtrVector<ViewScrollListener> scrollListeners;
  OutlineList outlines;
  int32_t keptScrollAreaSet = 0;
  PixelRect keptScrollArea;
  PixelRect invalidatedDuringPaint;
  DeferredPaintState deferredPaint;
  RectAccumulator fixedContentArea;
  int32_t partialBlit = 0;
  PixelRect partialBlitRect;
  int32_t needsVisibilityUpdate = 1;
  // PluginViewEntry items in creation order; their content destroys them.
  ListHead pluginWindows;
  Own<ControlHost> controlHost;
  // The bars are children of the root widget, which owns them.
  ScrollbarWidget* verticalBar = nullptr;
  ScrollbarWidget* horizontalBar = nullptr;
  ScrollbarCorner* scrollbarCorner = nullptr;
  int32_t contentWidth = 0;
  int32_t leftOverflow = 0;
  int32_t contentHeight = 0;
  int32_t verticalVisible = 0;
  int32_t horizontalVisible = 0;
  int32_t verticalKept = 0;
  int32_t horizontalKept = 0;
  int32_t pageRestoreOffset = 1;
  int32_t positionX = 0;
  int32_t positionY = 0;
  int32_t viewWidth = 0;
  int32_t viewHeight = 0;
  PixelRect paintArea;
  PixelRect paintAreaCopy;
  int32_t layoutWidth = 0;
  int32_t layoutHeight = 0;
  int32_t viewX = 0;
  int32_t viewY = 0;
  int32_t scaledViewX = 0;
  int32_t scaledViewY = 0;
  int32_t scrollingMode = VIEW_SCROLLING_AUTO;
  ViewNavigationManager* navigationManager = nullptr;  // reference
  int32_t requestedFontNumber = 0;
  uint32_t backgroundColor = VIEW_COLOR_CURRENT;
  uint32_t lightBackgroundColor = VIEW_COLOR_CURRENT;
  uint32_t darkBackgroundColor = VIEW_COLOR_CURRENT;
  int32_t noBackgroundSet = 1;
  uint32_t currentColor = 0;
  int32_t letterSpacing = 0;
  FontSpec fontSpec = FontSpec::Initial();
  int32_t updateLockCount = 0;
  int32_t textSizePercent = 100;
  int32_t reservedWord = 0;
  PixelRect pendingInvalidation;
  int32_t invalidateEverything = 0;
  int32_t scrollbarsOnLeft = 0;
  int32_t delayedUpdatePending = 0;
  int32_t pointerRecheckPending = 0;
  int32_t atBottom = 1;
  int32_t scaleNumerator = 1;
  int32_t scaleDenominator = 1;
  int32_t panLastX = 0;
  int32_t panCurrentX = 0;
  int32_t panLastY = 0;
  int32_t panCurrentY = 0;
  int32_t panRemainderX = 0;
  int32_t panPendingX = 0;
  int32_t panRemainderY = 0;
  int32_t panPendingY = 0;
  int32_t panState = VIEW_PAN_IDLE;
  int32_t savedCursor = VIEW_NO_SAVED_CURSOR;
  int32_t shownFlag = 1;
  PortPainter* painter = nullptr;   // reference
  CoreFont* currentFont = nullptr;  // the font cache's
  // The scroll bars' listener; the tree link holds the node's two.
  ScrollbarPart scrollbarPart{this};
  Own<ViewSoundPlayer> soundPlayer;

  // What the view keeps beyond those.
  // Clips begun while an earlier one had failed; their ends do nothing.
  int32_t failedClips = 0;
  BackgroundDeferral* backgroundDeferral = &deferredPaint;
  // Backgrounds wait only while a paint runs: nothing else flushes them.
  int32_t deferring = 0;
  // How far past the painter's clip the layer being opened may reach: the
  // blur radius in painter pixels while a blur layer opens.
  int32_t layerBlurReach = 0;
  ViewTextDrawing* textDrawing = nullptr;
  FontCache* fontCache = nullptr;
  FontFaceRegistry* faceRegistry = nullptr;
  PortUiDefaults* uiDefaults = nullptr;
  ViewSettings* settings = nullptr;
  MessageRouter* router = nullptr;
  PortScreenInfo* screenInfo = nullptr;
  RectAccumulator fixedBackgroundArea;
  ViewColorFill* colorFill = nullptr;
  ViewSkin* skin = nullptr;
  int32_t cornerVisible = 0;
  int32_t cornerIsPlatformCorner = 0;
  PixelRect cornerRect;
  // A view given no tree (its node set from outside) keeps its bars
  // under a root widget of its own.
  Own<UiControl> looseRoot;
  Own<ViewScrollbarPainting> loosePainting;
  // The content node: its size and its position in the view.
  int32_t nodeWidth = 0;
  int32_t nodeHeight = 0;
  int32_t nodeX = 0;
  int32_t noScrollCopy = 0;
  PortWindow* platformWindow = nullptr;  // reference
  ViewNode* parentTreeNode = nullptr;    // reference
  int32_t partsReleased = 0;
};
