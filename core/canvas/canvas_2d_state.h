// Canvas2DState: the native side of a canvas's 2D context: the current path
// in user space, the current drawing state and the stack of saved ones, and
// the layers and blend filter that compositing modes draw through. Script
// objects and the canvas hold counted references; once the canvas is gone
// (DetachCanvas) every drawing call does nothing. Calls given a number that
// is not finite do nothing, as the web's canvas does. Colours cross this
// interface as 0xAABBGGRR. Shadows are stored and reported, never drawn.
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/graphics/raster/affine_transform.h"
#include "core/graphics/raster/vector_path.h"

class BlendFilter;
class Canvas;
class CanvasGradientData;
class CanvasPatternData;
class MemorySurface;
class PortBitmap;
class RasterSurface;
class VectorRasterizer;

// Composite mode ids.
inline constexpr int32_t CANVAS_SOURCE_ATOP = 0;
inline constexpr int32_t CANVAS_SOURCE_IN = 1;
inline constexpr int32_t CANVAS_SOURCE_OUT = 2;
inline constexpr int32_t CANVAS_SOURCE_OVER = 3;
inline constexpr int32_t CANVAS_DESTINATION_ATOP = 4;
inline constexpr int32_t CANVAS_DESTINATION_IN = 5;
inline constexpr int32_t CANVAS_DESTINATION_OUT = 6;
inline constexpr int32_t CANVAS_DESTINATION_OVER = 7;
inline constexpr int32_t CANVAS_DARKER = 8;
inline constexpr int32_t CANVAS_LIGHTER = 9;
inline constexpr int32_t CANVAS_COPY = 10;
inline constexpr int32_t CANVAS_XOR = 11;

// One drawing state; a saved one links to the one below it. Clip masks are
// shared between levels by pointer; the state frees each when the last
// level drops it.
struct CanvasDrawingState {
  AffineTransform transform;
  RasterSurface* clipMask = nullptr;
  int32_t globalAlpha = 255;
  int32_t compositeMode = CANVAS_SOURCE_OVER;
  CanvasGradientData* strokeGradient = nullptr;
  CanvasPatternData* strokePattern = nullptr;
  uint32_t strokeColor = 0xFF000000;
  CanvasGradientData* fillGradient = nullptr;
  CanvasPatternData* fillPattern = nullptr;
  uint32_t fillColor = 0xFF000000;
  float lineWidth = 1;
  int32_t lineCap = LINE_CAP_BUTT;
  int32_t lineJoin = LINE_JOIN_MITER;
  float miterLimit = 10;
  float shadowOffsetX = 0;
  float shadowOffsetY = 0;
  float shadowBlur = 0;
  uint32_t shadowColor = 0;
  CanvasDrawingState* next = nullptr;
};

class Canvas2DState {
 public:
  // A state with one reference; -2 when memory runs out.
  static Status Create(Canvas* canvas, VectorRasterizer* rasterizer, Canvas2DState** out);
  Canvas2DState(const Canvas2DState&) = delete;
  Canvas2DState& operator=(const Canvas2DState&) = delete;

  void AddRef() { ++refCount; }
  void Release();
  void DetachCanvas() { canvas = nullptr; }
  Canvas* GetCanvas() const { return canvas; }
  // Draws into the surface from now on; the path starts again.
  [[nodiscard]] Status BindSurface(RasterSurface* surface);
  void ResetStyles();

  [[nodiscard]] Status Save();
  void Restore();
  int32_t GetStateDepth() const;

  void Scale(double sx, double sy);
  void Rotate(double radians);
  void Translate(double tx, double ty);
  void Transform(double m11, double m12, double m21, double m22, double dx, double dy);
  void SetTransform(double m11, double m12, double m21, double m22, double dx, double dy);
  const AffineTransform& GetTransform() const { return current.transform; }

  void SetGlobalAlpha(double alpha);
  void SetCompositeMode(int32_t id);
  void SetFillColor(uint32_t colour);
  void SetFillGradient(CanvasGradientData* gradient);
  void SetFillPattern(CanvasPatternData* pattern);
  void SetStrokeColor(uint32_t colour);
  void SetStrokeGradient(CanvasGradientData* gradient);
  void SetStrokePattern(CanvasPatternData* pattern);
  void SetLineWidth(double width);
  // Script codes: caps 0 round, 1 square, 2 butt; joins 0 round, 1 bevel, 2 miter.
  void SetLineCap(int32_t code);
  void SetLineJoin(int32_t code);
  void SetMiterLimit(double limit);
  void SetShadowOffsetX(double x);
  void SetShadowOffsetY(double y);
  void SetShadowBlur(double blur);
  void SetShadowColor(uint32_t colour);

  double GetGlobalAlpha() const { return current.globalAlpha * (1.0 / 255); }
  int32_t GetCompositeMode() const { return current.compositeMode; }
  uint32_t GetFillColor() const;
  uint32_t GetStrokeColor() const;
  double GetLineWidth() const { return current.lineWidth; }
  int32_t GetLineCap() const;
  int32_t GetLineJoin() const;
  double GetMiterLimit() const { return current.miterLimit; }
  double GetShadowOffsetX() const { return current.shadowOffsetX; }
  double GetShadowOffsetY() const { return current.shadowOffsetY; }
  double GetShadowBlur() const { return current.shadowBlur; }
  uint32_t GetShadowColor() const;
  // Depth 0 or less: the current state; n: the n-th saved one from the top;
  // null past the bottom.
  CanvasGradientData* GetFillGradient(int32_t depth) const;
  CanvasPatternData* GetFillPattern(int32_t depth) const;
  CanvasGradientData* GetStrokeGradient(int32_t depth) const;
  CanvasPatternData* GetStrokePattern(int32_t depth) const;

  void ApplyFillStyle();
  void ApplyStrokeStyle();

  // Path building, in user space.
  [[nodiscard]] Status BeginPath();
  [[nodiscard]] Status ClosePath();
  [[nodiscard]] Status MoveTo(double x, double y);
  [[nodiscard]] Status LineTo(double x, double y);
  [[nodiscard]] Status QuadraticCurveTo(double cpx, double cpy, double x, double y);
  [[nodiscard]] Status BezierCurveTo(double cp1x, double cp1y, double cp2x, double cp2y, double x, double y);
  // A plain arc of the radius from (x1, y1) to (x2, y2), as older canvases drew it.
  [[nodiscard]] Status ArcTo(double x1, double y1, double x2, double y2, double radius);
  [[nodiscard]] Status Rect(double x, double y, double w, double h);
  [[nodiscard]] Status Arc(double x, double y, double radius, double start, double end, bool anticlockwise);

  // Drawing; without a canvas or surface each does nothing and succeeds.
  [[nodiscard]] Status Fill();
  [[nodiscard]] Status Stroke();
  [[nodiscard]] Status FillRect(double x, double y, double w, double h);
  [[nodiscard]] Status StrokeRect(double x, double y, double w, double h);
  [[nodiscard]] Status ClearRect(double x, double y, double w, double h);
  [[nodiscard]] Status Clip();
  bool IsPointInPath(double x, double y);
  // other_origin: the image comes from another origin, which taints the
  // canvas for reading back. A zero source size draws nothing.
  [[nodiscard]] Status DrawImage(PortBitmap* image, bool other_origin, double sx, double sy, double sw, double sh,
                                 double dx, double dy, double dw, double dh);
  // The path, already in canvas pixels, through the composite mode and clip.
  [[nodiscard]] Status CompositeFill(VectorPath* path);

  void SetPixel(int32_t x, int32_t y, uint32_t colour);
  // STATUS_NOT_ALLOWED while the canvas holds pixels of another origin.
  [[nodiscard]] Status GetPixel(int32_t x, int32_t y, uint32_t* colour);

  const VectorPath& GetPath() const { return path; }
  RasterSurface* GetClipMask() const { return current.clipMask; }

 private:
  Canvas2DState(Canvas* owner, VectorRasterizer* raster);
  ~Canvas2DState();

  bool MaskHeldBySaved(const RasterSurface* mask) const;
  void DropMask(RasterSurface* mask);
  CanvasDrawingState* SavedAt(int32_t depth) const;
  void ApplyStyle(CanvasGradientData* gradient, CanvasPatternData* pattern, uint32_t colour);
  // Fills the path mapped through the transform with the style applied.
  [[nodiscard]] Status DrawTransformed(VectorPath* path, bool stroke_style);
  [[nodiscard]] Status StrokeOutline(VectorPath* source, bool stroke_style);
  // Pixels of the target inside the clip take the layer's pixels, mixed by
  // the clip's coverage; layer_line is its row length in pixels.
  [[nodiscard]] Status ReplaceInsideClip(const uint32_t* layer, int32_t layer_line);
  [[nodiscard]] Status ClearDeviceRect(double x0, double y0, double x1, double y1, const AffineTransform* transform);

  Canvas* canvas = nullptr;
  VectorRasterizer* rasterizer = nullptr;
  CanvasDrawingState current;
  CanvasDrawingState* savedStates = nullptr;
  VectorPath path;
  uint8_t hasSubpath = 0;
  Own<BlendFilter> blendFilter;
  RasterSurface* targetSurface = nullptr;
  Own<MemorySurface> scratchSurface;
  int32_t refCount = 1;
};
