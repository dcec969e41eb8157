// Canvas programs from one table run through the 2D state and as JavaScript
// in headless chromium, whose pixels come back through getImageData in the
// dumped page. Compared premultiplied: antialiased edges may differ by a
// row's edge tolerance, the mean difference stays below its mean tolerance.
// Where this canvas is deliberately old-style the row says so and its
// script draws what this canvas means. Data URLs decode in chromium and in
// Pillow to the pixels GetPixel answers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/canvas/canvas_gradient_data.h"
#include "core/canvas/canvas_pattern_data.h"
#include "core/canvas/tests/canvas_test_support.h"
#include "testing/one_shot_oracle.h"

namespace {

using canvas_test::Sized;

// Size of each program's canvas on both sides. Several scripts spell it out as 40 and 32, so a
// change here must be made in them as well.
constexpr int32_t W = 40, H = 32;

// Reports a failed call without stopping, so the rest of the program still draws and its pixels
// are still compared.
void Expect(Status s) { EXPECT_EQ(s, STATUS_OK); }

// One 8-bit channel of a packed pixel; in 0xAARRGGBB, shift 24 is alpha, 16 red, 8 green and 0
// blue.
int Ch(uint32_t p, int shift) { return int((p >> shift) & 255); }

// The 4 x 4 image of four quarters, 0xAARRGGBB straight.
const uint32_t QUARTERS[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFF00};

Own<MemoryBitmap> QuarterImage() {
  MemoryBitmap::Install();
  Own<MemoryBitmap> bitmap = MemoryBitmap::Make(4, 4, true, false, 0, false);
  for (int y = 0; y < 4; ++y) {
    uint32_t row[4];
    // Halving the coordinates picks the quarter: (3, 1) gives 0 * 2 + 1 = 1, green, and (2, 3)
    // gives 1 * 2 + 1 = 3, the half-transparent yellow. The page's script builds its copy with the
    // same index.
    for (int x = 0; x < 4; ++x) row[x] = QUARTERS[(y / 2) * 2 + x / 2];
    bitmap->SetLine(row, y);
  }
  return bitmap;
}

// One drawing written twice, as calls on our state and as a script, which must be kept in step by
// hand. Colours differ in notation: 0xFF2040E0 on our side has red in the low byte and is
// rgb(224,64,32) in the script.
struct Program {
  std::string name;
  std::function<void(Canvas2DState*, MemoryBitmap* image)> ours;
  std::string script;  // draws on "c", a 2D context; "img" is the quarters
  // Largest difference allowed in one channel of one pixel, in levels of 255; the check never goes
  // below 1.
  int edge = 0;
  // Largest average difference over all channels of all pixels; the check never goes below 0.05.
  double mean = 0;
};

// The position in each of these three tables is the code handed to our setter, while the text goes
// into the script. Moving an entry would compare one style with another.
const char* CAPS[] = {"round", "square", "butt"};
const char* JOINS[] = {"round", "bevel", "miter"};
const char* MODES[] = {"source-atop",
                       "source-in",
                       "source-out",
                       "source-over",
                       "destination-atop",
                       "destination-in",
                       "destination-out",
                       "destination-over",
                       "darker",
                       "lighter",
                       "copy",
                       "xor"};

// Builds the table in a fixed order that the test relies on: it draws rows 0 and 8 again for the
// data URL, and each row's position labels its result line. New rows are best added after the
// polylines, or those two indexes pick other drawings.
std::vector<Program> Programs() {
  std::vector<Program> out;
  out.push_back({"rectangle",
                 [](Canvas2DState* c, MemoryBitmap*) {
                   c->SetFillColor(0xFF2040E0);
                   // The fractions give partly covered edges: the right side falls at 21.5 and the
                   // bottom at 19.75, so coverage is compared as well as colour.
                   Expect(c->FillRect(1.5, 2.25, 20, 17.5));
                 },
                 "c.fillStyle='rgb(224,64,32)';c.fillRect(1.5,2.25,20,17.5);", 1, 0.05});
  out.push_back({"stroked rectangle",
                 [](Canvas2DState* c, MemoryBitmap*) {
                   // A width of 3 on whole coordinates reaches 1.5 to each side, so the left edge
                   // runs from 3.5 to 6.5 with half-covered pixels at both ends. The alpha 0xC0 is
                   // 192 / 255 = 0.752941 in the script.
                   c->SetLineWidth(3);
                   c->SetStrokeColor(0xC0008020);
                   Expect(c->StrokeRect(5, 4, 24, 18));
                 },
                 "c.lineWidth=3;c.strokeStyle='rgba(32,128,0,0.752941)';c.strokeRect(5,4,24,18);",
                 1, 0.05});
  // Each cap is paired with each join, nine rows in all, at positions 2 + 3 * cap + join of the
  // table.
  for (int cap = 0; cap < 3; ++cap) {
    for (int join = 0; join < 3; ++join) {
      std::string script =
          std::string("c.lineWidth=5;c.lineCap='") + CAPS[cap] + "';c.lineJoin='" + JOINS[join] +
          "';c.strokeStyle='rgb(0,0,200)';c.beginPath();c.moveTo(6,26);c.lineTo(16,6);"
          "c.lineTo(24,24);c.lineTo(34,10);c.stroke();";
      out.push_back({std::string("polyline cap ") + CAPS[cap] + " join " + JOINS[join],
                     [cap, join](Canvas2DState* c, MemoryBitmap*) {
                       c->SetLineWidth(5);
                       c->SetLineCap(cap);
                       c->SetLineJoin(join);
                       c->SetStrokeColor(0xFFC80000);
                       Expect(c->BeginPath());
                       Expect(c->MoveTo(6, 26));
                       Expect(c->LineTo(16, 6));
                       Expect(c->LineTo(24, 24));
                       Expect(c->LineTo(34, 10));
                       Expect(c->Stroke());
                     },
                     // Round caps: chromium covers rim pixels past their
                     // area (170 of 255 where the exact share is 110, ours
                     // 111), 59 levels apart at most. Other caps stay within
                     // the eighth of a pixel four sample rows can miss.
                     script, cap == 0 ? 60 : 32, 0.5});
    }
  }
  // The limits lie on either side of this corner's miter ratio. Each leg goes 16 across and 24
  // down, so the sine of half the angle is 16 / 28.84 = 0.555 and the ratio about 1.8: the limit
  // 1.5 cuts the tip to a bevel and 10 keeps it.
  for (const double limit : {1.5, 10.0}) {
    std::ostringstream script;
    script << "c.lineWidth=4;c.lineJoin='miter';c.miterLimit=" << limit
           << ";c.beginPath();c.moveTo(4,28);c.lineTo(20,4);c.lineTo(36,28);c.stroke();";
    out.push_back({"miter limit " + std::to_string(limit),
                   [limit](Canvas2DState* c, MemoryBitmap*) {
                     c->SetLineWidth(4);
                     c->SetLineJoin(2);
                     c->SetMiterLimit(limit);
                     Expect(c->BeginPath());
                     Expect(c->MoveTo(4, 28));
                     Expect(c->LineTo(20, 4));
                     Expect(c->LineTo(36, 28));
                     Expect(c->Stroke());
                   },
                   // The tips' slanted corners: 36 levels apart at most.
                   script.str(), 40, 0.5});
  }
  out.push_back(
      {"arcs",
       [](Canvas2DState* c, MemoryBitmap*) {
         c->SetFillColor(0xC00080FF);
         Expect(c->BeginPath());
         Expect(c->Arc(14, 14, 10, 0, 2 * M_PI, false));
         Expect(c->Fill());
         c->SetLineWidth(2);
         Expect(c->BeginPath());
         // The last argument turns the arc anticlockwise, from 0.3 down to 4.5 - 2 * pi = -1.78, a
         // sweep of about 2.08 radians. Taking the direction wrongly would draw the other 4.2.
         Expect(c->Arc(28, 18, 9, 0.3, 4.5, true));
         Expect(c->Stroke());
       },
       "c.fillStyle='rgba(255,128,0,0.752941)';c.beginPath();c.arc(14,14,10,0,2*Math.PI,false);"
       "c.fill();c.lineWidth=2;c.beginPath();c.arc(28,18,9,0.3,4.5,true);c.stroke();",
       // Chromium's ring reaches into a pixel it barely touches: 56 where
       // the exact share is 5, ours 0.
       60, 1.0});
  out.push_back({"curves",
                 [](Canvas2DState* c, MemoryBitmap*) {
                   c->SetFillColor(0xFF40A040);
                   Expect(c->BeginPath());
                   Expect(c->MoveTo(2, 30));
                   Expect(c->BezierCurveTo(10, -10, 30, 40, 38, 4));
                   Expect(c->QuadraticCurveTo(20, 20, 2, 30));
                   // Filling leaves the path in place, so the stroke below follows the same
                   // outline without building it again. No stroke colour is set on either side, so
                   // both use the initial black.
                   Expect(c->Fill());
                   c->SetLineWidth(1.5);
                   Expect(c->Stroke());
                 },
                 "c.fillStyle='rgb(64,160,64)';c.beginPath();c.moveTo(2,30);c.bezierCurveTo(10,-10,"
                 "30,40,38,4);"
                 "c.quadraticCurveTo(20,20,2,30);c.fill();c.lineWidth=1.5;c.stroke();",
                 // Chromium's thin stroke falls short of its area: 127 where
                 // the exact share is 170, ours its sample count 191.
                 64, 1.0});
  out.push_back(
      {"clip",
       [](Canvas2DState* c, MemoryBitmap*) {
         Expect(c->BeginPath());
         Expect(c->Arc(20, 16, 12, 0, 2 * M_PI, false));
         Expect(c->Clip());
         c->SetFillColor(0xFF0000FF);
         // The rectangle ends at x = 30 and y = 20 while the circle reaches 32 and 28, so the
         // result is bounded partly by the clip and partly by the rectangle's own edges.
         Expect(c->FillRect(0, 0, 30, 20));
       },
       "c.beginPath();c.arc(20,16,12,0,2*Math.PI,false);c.clip();c.fillStyle='rgb(255,0,0)';"
       "c.fillRect(0,0,30,20);",
       // A corner pixel of the circle's rim holds an eighth of it: ours keeps
       // that (31 of 255, the exact share 32), chromium's clip 66.
       36, 0.25});
  out.push_back({"clear inside a clip",
                 [](Canvas2DState* c, MemoryBitmap*) {
                   c->SetFillColor(0xFF00C000);
                   Expect(c->FillRect(0, 0, W, H));
                   // A fresh canvas has an empty path and FillRect adds nothing to it, so no
                   // BeginPath is needed before the clip is built.
                   Expect(c->Rect(4, 4, 20, 16));
                   Expect(c->Clip());
                   // The cleared area runs well past the clip; only its overlap, x from 10 to 24
                   // and y from 8 to 20, may become transparent.
                   Expect(c->ClearRect(10, 8, 30, 30));
                 },
                 "c.fillStyle='rgb(0,192,0)';c.fillRect(0,0,40,32);c.rect(4,4,20,16);c.clip();"
                 "c.clearRect(10,8,30,30);",
                 1, 0.05});
  out.push_back({"transformed",
                 [](Canvas2DState* c, MemoryBitmap*) {
                   // The calls reach the points in reverse: the 16 x 16 square is first scaled to
                   // 24 x 12, then turned, then centred on (20, 16). The script must make them in
                   // the same order.
                   c->Translate(20, 16);
                   c->Rotate(0.5);
                   c->Scale(1.5, 0.75);
                   c->SetFillColor(0xFF802040);
                   Expect(c->FillRect(-8, -8, 16, 16));
                 },
                 "c.translate(20,16);c.rotate(0.5);c.scale(1.5,0.75);c.fillStyle='rgb(64,32,128)';"
                 "c.fillRect(-8,-8,16,16);",
                 32, 0.5});
  // Shared ownership because the row's function runs after this one has returned, and
  // std::function needs captures that can be copied. The state is handed only a raw pointer, so
  // the capture is what keeps the gradient alive.
  auto linear = std::make_shared<CanvasGradientData>();
  linear->SetLinear(2, 3, 36, 28);
  Expect(linear->AddColorStop(0, 0xFF0000FF));
  Expect(linear->AddColorStop(0.6, 0x80FF8000));
  Expect(linear->AddColorStop(1, 0xFF00FF00));
  out.push_back({"linear gradient",
                 [linear](Canvas2DState* c, MemoryBitmap*) {
                   c->SetFillGradient(linear.get());
                   Expect(c->FillRect(0, 0, W, H));
                 },
                 "var g=c.createLinearGradient(2,3,36,28);g.addColorStop(0,'rgb(255,0,0)');"
                 "g.addColorStop(0.6,'rgba(0,128,255,0.501961)');g.addColorStop(1,'rgb(0,255,0)');"
                 "c.fillStyle=g;c.fillRect(0,0,40,32);",
                 3, 1.0});
  auto radial = std::make_shared<CanvasGradientData>();
  // The smaller circle comes first, so this gradient is not mirrored. Pixels inside radius 4 take
  // the first colour and those beyond 14 the last.
  radial->SetRadial(20, 16, 4, 20, 16, 14);
  Expect(radial->AddColorStop(0, 0xFF00FFFF));
  Expect(radial->AddColorStop(1, 0x80FF0000));
  out.push_back(
      {"radial gradient",
       [radial](Canvas2DState* c, MemoryBitmap*) {
         c->SetFillGradient(radial.get());
         Expect(c->FillRect(0, 0, W, H));
       },
       "var g=c.createRadialGradient(20,16,4,20,16,14);g.addColorStop(0,'rgb(255,255,0)');"
       "g.addColorStop(1,'rgba(0,0,255,0.501961)');c.fillStyle=g;c.fillRect(0,0,40,32);",
       2, 0.25});
  // The web's repeat names beside our code for each axis, 2 for repeat and 1 for none: repeat-x is
  // thus 2 across and 1 down.
  const struct {
    const char* repeat;
    int32_t x, y;
  } repeats[] = {{"repeat", 2, 2}, {"repeat-x", 2, 1}, {"repeat-y", 1, 2}, {"no-repeat", 1, 1}};
  for (const auto& r : repeats) {
    out.push_back(
        {std::string("pattern ") + r.repeat,
         [r, p = std::make_shared<CanvasPatternData>()](Canvas2DState* c, MemoryBitmap* image) {
           Expect(p->SetImage(image, r.x, r.y));
           // The tiles start at the moved origin, (3, 5) on the canvas, not at its corner. With no
           // repeat on either axis only one 4 x 4 copy appears and the rest of the rectangle stays
           // transparent.
           c->Translate(3, 5);
           c->SetFillPattern(p.get());
           Expect(c->FillRect(0, 0, 30, 20));
         },
         std::string("c.translate(3,5);c.fillStyle=c.createPattern(img,'") + r.repeat +
             "');c.fillRect(0,0,30,20);",
         1, 0.05});
  }
  // Scaled up three times: both sides interpolate, so only the blends
  // between quarters differ.
  out.push_back({"scaled image",
                 [](Canvas2DState* c, MemoryBitmap* image) {
                   Expect(c->DrawImage(image, false, 1, 1, 3, 3, 4, 2, 9, 9));
                   // The whole image is stretched five times across and six times down, so mixing
                   // up the axes would show.
                   Expect(c->DrawImage(image, false, 0, 0, 4, 4, 16, 4, 20, 24));
                 },
                 "c.drawImage(img,1,1,3,3,4,2,9,9);c.drawImage(img,0,0,4,4,16,4,20,24);", 16, 1.0});
  // ArcTo is the plain arc of older canvases: a new figure from (x1, y1),
  // the shorter arc of the radius turning anticlockwise to (x2, y2). The
  // script finds that arc's centre and draws it with arc().
  out.push_back({"arcTo as a plain arc",
                 [](Canvas2DState* c, MemoryBitmap*) {
                   c->SetLineWidth(2);
                   Expect(c->BeginPath());
                   Expect(c->MoveTo(4, 28));
                   Expect(c->LineTo(8, 18));
                   // With these numbers the script finds the centre near (18.4, 6.2), 13 from both
                   // (8, 14) and (30, 12). The line before ends at (8, 18), so a joining segment
                   // up to (8, 14) would show as a difference.
                   Expect(c->ArcTo(8, 14, 30, 12, 13));
                   Expect(c->Stroke());
                 },
                 "c.lineWidth=2;c.beginPath();c.moveTo(4,28);c.lineTo(8,18);"
                 "var x1=8,y1=14,x2=30,y2=12,r=13,hx=(x1-x2)/2,hy=(y1-y2)/2,d=hx*hx+hy*hy;"
                 "var k=-Math.sqrt(Math.abs((r*r-d)/d)),cx=k*hy+(x1+x2)/2,cy=-k*hx+(y1+y2)/2;"
                 "c.moveTo(x1,y1);c.arc(cx,cy,r,Math.atan2(y1-cy,x1-cx),Math.atan2(y2-cy,x2-cx),"
                 "true);c.stroke();",
                 // Chromium's rim falls short again: 123 where the exact
                 // share is 194, ours 191.
                 70, 1.0});
  // Copy empties the whole canvas, outside the clip too, as older canvases
  // did: the script clears it all before drawing the shape in the clip.
  out.push_back({"copy under a clip clears outside it",
                 [](Canvas2DState* c, MemoryBitmap*) {
                   c->SetFillColor(0xFFFF4000);
                   // Fills the whole canvas first, so that pixels the copy fails to empty outside
                   // the clip stay visible and fail the comparison.
                   Expect(c->FillRect(0, 0, W, H));
                   Expect(c->Rect(4, 4, 24, 20));
                   Expect(c->Clip());
                   c->SetCompositeMode(CANVAS_COPY);
                   c->SetFillColor(0xC00020FF);
                   Expect(c->BeginPath());
                   Expect(c->Arc(24, 18, 10, 0, 2 * M_PI, false));
                   Expect(c->Fill());
                 },
                 "c.fillStyle='rgb(0,64,255)';c.fillRect(0,0,40,32);c.clearRect(0,0,40,32);"
                 "c.rect(4,4,24,20);c.clip();c.fillStyle='rgba(255,32,0,0.752941)';c.beginPath();"
                 "c.arc(24,18,10,0,2*Math.PI,false);c.fill();",
                 40, 1.0});
  // Shadows are stored and reported, never drawn: the script draws none.
  out.push_back({"shadow not drawn",
                 [](Canvas2DState* c, MemoryBitmap*) {
                   c->SetShadowColor(0xFF000000);
                   c->SetShadowBlur(3);
                   c->SetShadowOffsetX(4);
                   c->SetShadowOffsetY(4);
                   c->SetFillColor(0xFF2040E0);
                   // The tolerances of this row are zero and so fall back to the smallest the
                   // check allows; a black shadow four pixels off would go far beyond them.
                   Expect(c->FillRect(6, 6, 16, 12));
                 },
                 "c.fillStyle='rgb(224,64,32)';c.fillRect(6,6,16,12);", 0, 0.0});
  for (int32_t id = 0; id < 12; ++id) {
    // Darker has no web counterpart any more: chromium ignores the name and
    // stays with source-over, so the row checks the drawing against the
    // blend filter's darken elsewhere and is left out here.
    if (id == CANVAS_DARKER) continue;
    out.push_back(
        {std::string("composite ") + MODES[id],
         [id](Canvas2DState* c, MemoryBitmap*) {
           c->SetFillColor(0xFFFF4000);
           Expect(c->FillRect(4, 4, 20, 16));
           // Set only after the rectangle, which must go down with source-over. The circle spans x
           // 14 to 34 and y 8 to 28, so the canvas holds all four cases a mode can treat
           // differently: both shapes, either one alone, and neither.
           c->SetCompositeMode(id);
           c->SetFillColor(0xC00020FF);
           Expect(c->BeginPath());
           Expect(c->Arc(24, 18, 10, 0, 2 * M_PI, false));
           Expect(c->Fill());
         },
         std::string(
             "c.fillStyle='rgb(0,64,255)';c.fillRect(4,4,20,16);c.globalCompositeOperation='") +
             MODES[id] +
             "';c.fillStyle='rgba(255,32,0,0.752941)';c.beginPath();c.arc(24,18,10,0,2*Math.PI,"
             "false);"
             "c.fill();",
         // The circle's rim: chromium 75 where the exact share is 130, ours 120.
         48, 1.0});
  }
  return out;
}

// Points asked of one path each, in both.
struct PointCase {
  std::function<void(Canvas2DState*)> ours;
  std::string script;
  // Asked in this order on both sides, each giving one character, 1 for inside and 0 for outside,
  // so the two strings line up point by point.
  std::vector<std::pair<double, double>> points;
};

std::vector<PointCase> PointCases() {
  // Points off the outlines: on an outline chromium answers inside, while
  // the path's crossing test answers by the side the flattened edge falls.
  const std::vector<std::pair<double, double>> points = {
      {20, 16}, {2, 2}, {14.5, 14}, {30, 5}, {27, 27}, {20, 4.5}, {35, 16}, {8.5, 16}};
  return {
      {[](Canvas2DState* c) {
         Expect(c->BeginPath());
         Expect(c->Arc(20, 16, 12, 0, 2 * M_PI, false));
       },
       "c.beginPath();c.arc(20,16,12,0,2*Math.PI,false);", points},
      {[](Canvas2DState* c) {
         Expect(c->BeginPath());
         Expect(c->Rect(4, 4, 20, 16));
         // Both rectangles turn the same way, so the inner one winds twice. The point (14.5, 14)
         // lies in it and tells the nonzero rule, which counts it inside, from the even-odd rule,
         // which would not.
         Expect(c->Rect(10, 8, 8, 8));
       },
       "c.beginPath();c.rect(4,4,20,16);c.rect(10,8,8,8);", points},
      {[](Canvas2DState* c) {
         // The path's points are transformed as they are added, but the points asked are plain
         // canvas coordinates. The corner (2, 2) lands near (6.3, 5.5), so asking for (2, 2) falls
         // outside the triangle.
         c->Translate(5, 3);
         c->Rotate(0.3);
         Expect(c->BeginPath());
         Expect(c->MoveTo(2, 2));
         Expect(c->LineTo(30, 4));
         Expect(c->LineTo(16, 26));
         Expect(c->ClosePath());
       },
       "c.translate(5,3);c.rotate(0.3);c.beginPath();c.moveTo(2,2);c.lineTo(30,4);c.lineTo(16,26);"
       "c.closePath();",
       points},
  };
}

// Builds one page that runs all the scripts, so chromium starts once. Results gather in an array
// of lines: p and a number with a canvas as hex, q and a number with the answers for points, and u
// with the size and pixels of the decoded data URL.
std::string Page(const std::vector<Program>& programs, const std::vector<PointCase>& point_cases,
                 const std::string& data_url) {
  std::ostringstream page;
  page << "<!DOCTYPE html><html><body><pre id='out'></pre><img id='url' src='" << data_url
       << "'><script>\n"
       << "function hex(c){var d=c.getImageData(0,0," << W << "," << H
       << ").data,s='';for(var i=0;i<d.length;i++){s+=(d[i]<16?'0':'')+d[i].toString(16);}return "
          "s;}\n"
       << "function fresh(){var e=document.createElement('canvas');e.width=" << W
       << ";e.height=" << H << ";return e.getContext('2d');}\n"
       << "var q=document.createElement('canvas');q.width=4;q.height=4;var qc=q.getContext('2d');"
       << "var qd=qc.createImageData(4,4);var cols=[";
  for (uint32_t p : QUARTERS) {
    // Image data takes its bytes as red, green, blue, alpha with straight colour, hence the shifts
    // 16, 8, 0 and 24.
    page << "[" << Ch(p, 16) << "," << Ch(p, 8) << "," << Ch(p, 0) << "," << Ch(p, 24) << "],";
  }
  page << "];for(var y=0;y<4;y++)for(var x=0;x<4;x++){var k=cols[(y>>1)*2+(x>>1)];for(var "
          "j=0;j<4;j++)"
       << "qd.data[(y*4+x)*4+j]=k[j];}qc.putImageData(qd,0,0);var img=q;\nvar out=[];\n";
  for (size_t i = 0; i < programs.size(); ++i) {
    // A function of its own keeps each script's variables apart, and fresh() gives it a new
    // canvas, so no style, clip or transform carries over from the row before.
    page << "(function(){var c=fresh();" << programs[i].script << "out.push('p" << i
         << " '+hex(c));})();\n";
  }
  for (size_t i = 0; i < point_cases.size(); ++i) {
    page << "(function(){var c=fresh();" << point_cases[i].script << "var r=[];";
    for (const auto& [x, y] : point_cases[i].points)
      page << "r.push(c.isPointInPath(" << x << "," << y << ")?1:0);";
    page << "out.push('q" << i << " '+r.join(''));})();\n";
  }
  // The data URL's image is ready only once the page has loaded, so it is drawn here, and the
  // whole result text is written in the same step.
  page << "window.onload=function(){var c=fresh();var "
          "u=document.getElementById('url');c.drawImage(u,0,0);"
       << "out.push('u '+u.naturalWidth+'x'+u.naturalHeight+' '+hex(c));"
       << "document.getElementById('out').textContent=out.join('\\n');};\n</script></body></html>";
  return page.str();
}

// Returns the page's result lines keyed by their label. On a failed run or a page without the
// result element the map is empty and the error says why.
std::map<std::string, std::string> RunChromium(const std::string& page, std::string* error) {
  nimbo_testing::OneShotOracle chromium;
  std::map<std::string, std::string> lines;
  if (!chromium.Run({"/usr/bin/chromium", "--headless", "--no-sandbox", "--disable-gpu",
                     "--user-data-dir={dir}/profile", "--virtual-time-budget=5000", "--dump-dom",
                     "file://{dir}/page.html"},
                    {{"page.html", page}}, 120000)) {
    *error = chromium.Error();
    return lines;
  }
  const std::string& dom = chromium.Output();
  // The page is written with single quotes, but the dumped document is serialized again with
  // double ones, so the search uses those. This opening tag is 14 characters long, the number
  // skipped when the text is cut out.
  const size_t start = dom.find("<pre id=\"out\">");
  const size_t end = dom.find("</pre>", start);
  if (start == std::string::npos || end == std::string::npos) {
    *error = "no results in the page";
    return lines;
  }
  std::istringstream text(dom.substr(start + 14, end - start - 14));
  std::string line;
  while (std::getline(text, line)) {
    const size_t space = line.find(' ');
    // Splits at the first space only: the u line holds another one between its size and its
    // pixels, which must stay in the value.
    if (space != std::string::npos) lines[line.substr(0, space)] = line.substr(space + 1);
  }
  return lines;
}

// getImageData's RGBA bytes as premultiplied 0xAARRGGBB words.
std::vector<uint32_t> FromHex(const std::string& hex) {
  std::vector<uint32_t> out;
  // Takes eight digits for each pixel and drops an incomplete tail; callers check the number of
  // pixels, so a short line still fails.
  for (size_t i = 0; i + 8 <= hex.size(); i += 8) {
    const uint32_t v = uint32_t(std::stoul(hex.substr(i, 8), nullptr, 16));
    const uint32_t r = v >> 24, g = (v >> 16) & 255, b = (v >> 8) & 255, a = v & 255;
    // Rounds to the nearest level, as Premultiplied does for our side: ff000080 has alpha 128, its
    // red becomes 128, and the word is 0x80800000.
    auto pm = [a](uint32_t c) { return uint32_t(std::lround(c * a / 255.0)); };
    out.push_back((a << 24) | (pm(r) << 16) | (pm(g) << 8) | pm(b));
  }
  return out;
}

// Takes straight 0xAARRGGBB: 0x80FFFF00 becomes 0x80808000. Any colour under zero alpha becomes 0,
// so invisible differences do not count.
uint32_t Premultiplied(uint32_t p) {
  const uint32_t a = p >> 24;
  auto c = [&](int shift) { return uint32_t(std::lround(Ch(p, shift) * a / 255.0)); };
  return (a << 24) | (c(16) << 16) | (c(8) << 8) | c(0);
}

// Collects all of chromium's answers in one run, then draws each program on our side and compares
// pixels, next the points, and last the decoded data URL.
TEST(CanvasChromiumTest, ProgramsDrawAsChromiumDraws) {
  const std::vector<Program> programs = Programs();
  const std::vector<PointCase> point_cases = PointCases();
  // The data URL of a canvas drawn by the first programs, for chromium to decode.
  Own<MemoryBitmap> image = QuarterImage();
  Sized drawn(W, H);
  programs[0].ours(drawn.ctx, image.get());
  // Row 8 is the polyline with butt caps and round joins, 2 + 3 * 2 + 0. It is drawn over the
  // rectangle of row 0 on one canvas, which works because it sets its own width, colour and path.
  programs[8].ours(drawn.ctx, image.get());
  ByteString url;
  ASSERT_EQ(drawn.canvas.ToDataUrl(&url), STATUS_OK);

  std::string error;
  const std::map<std::string, std::string> theirs =
      RunChromium(Page(programs, point_cases, url.CStr()), &error);
  // Without any results the checks below would fail once for a missing label and hide the real
  // cause, so chromium's own error is shown here.
  ASSERT_FALSE(theirs.empty()) << "chromium: " << error;

  for (size_t i = 0; i < programs.size(); ++i) {
    const Program& p = programs[i];
    SCOPED_TRACE(p.name);
    const auto found = theirs.find("p" + std::to_string(i));
    ASSERT_NE(found, theirs.end());
    const std::vector<uint32_t> chromium = FromHex(found->second);
    ASSERT_EQ(chromium.size(), size_t(W * H));
    // A new canvas for each program matches fresh() in the page.
    Sized s(W, H);
    p.ours(s.ctx, image.get());
    double total = 0;
    for (int32_t y = 0; y < H; ++y) {
      for (int32_t x = 0; x < W; ++x) {
        // The page's bytes run row by row from the top left, so pixel (x, y) is word y * W + x.
        const uint32_t a = Premultiplied(s.At(x, y)), b = chromium[size_t(y * W + x)];
        for (int shift = 0; shift < 32; shift += 8) {
          const int diff = std::abs(Ch(a, shift) - Ch(b, shift));
          total += diff;
          // Exact rows allow the one level of the premultiplied round trip.
          EXPECT_LE(diff, std::max(p.edge, 1))
              << "at " << x << "," << y << std::hex << " ours " << a << " chromium " << b;
        }
      }
    }
    // The sum covers 40 * 32 * 4 = 5120 channel values, so the smallest mean limit, 0.05, lets
    // them differ by 256 levels in total.
    EXPECT_LE(total / (W * H * 4), std::max(p.mean, 0.05));
  }

  for (size_t i = 0; i < point_cases.size(); ++i) {
    const auto found = theirs.find("q" + std::to_string(i));
    ASSERT_NE(found, theirs.end());
    Sized s(W, H);
    // Running the case only builds its path and transform; nothing is drawn, and the questions
    // follow on the same context.
    point_cases[i].ours(s.ctx);
    std::string ours;
    for (const auto& [x, y] : point_cases[i].points) ours += s.ctx->IsPointInPath(x, y) ? '1' : '0';
    EXPECT_EQ(ours, found->second) << "path " << i;
  }

  // Chromium's decoding of our data URL holds the pixels GetPixel answers.
  const auto decoded = theirs.find("u");
  ASSERT_NE(decoded, theirs.end());
  const std::string size = std::to_string(W) + "x" + std::to_string(H) + " ";
  // Checks the leading 40x32 before the pixels are read, since a URL that failed to decode would
  // not have that size. Only 20 characters are shown on failure, as the pixels take 10240 digits.
  ASSERT_EQ(decoded->second.compare(0, size.size(), size), 0) << decoded->second.substr(0, 20);
  const std::vector<uint32_t> pixels = FromHex(decoded->second.substr(size.size()));
  ASSERT_EQ(pixels.size(), size_t(W * H));
  for (int32_t i = 0; i < W * H; ++i) {
    uint32_t abgr = 0;
    ASSERT_EQ(drawn.ctx->GetPixel(i % W, i / W, &abgr), STATUS_OK);
    // Swaps red and blue and leaves alpha and green: 0x80112233 becomes 0x80332211.
    const uint32_t argb = (abgr & 0xFF00FF00u) | ((abgr >> 16) & 0xFF) | ((abgr & 0xFF) << 16);
    const uint32_t expected = Premultiplied(argb);
    for (int shift = 0; shift < 32; shift += 8) {
      // One level is allowed because chromium's pixels went through a premultiplied canvas and
      // back before they were read.
      EXPECT_LE(std::abs(Ch(pixels[size_t(i)], shift) - Ch(expected, shift)), 1) << "pixel " << i;
    }
  }
}

// Pillow reads the data URL's PNG to GetPixel's pixels exactly, and an
// undrawn canvas to a transparent 300 x 150 image.
TEST(CanvasChromiumTest, DataUrlsDecodeInPillow) {
  MemoryBitmap::Install();
  canvas_test::HostDouble host;
  // No size is set on this canvas, so the 300 x 150 expected below is what an unsized one encodes.
  Canvas blank(canvas_test::FakeElement(), &host);
  ByteString blank_url;
  ASSERT_EQ(blank.ToDataUrl(&blank_url), STATUS_OK);
  Sized s(7, 5);
  // Covers opaque, half and fully transparent pixels and alphas one step from either end, 0x01 and
  // 0xFE, where a conversion through premultiplied colour would lose the most or go unnoticed.
  const uint32_t colours[] = {0xFF0000FF, 0x80FF8040, 0x00000000, 0xFF123456,
                              0x01FFFFFF, 0xFE010203, 0x7F7F7F7F};
  // Stepping by 3 through seven colours uses each of them once in a row: the columns take entries
  // 0, 3, 6, 2, 5, 1 and 4.
  for (int32_t i = 0; i < 35; ++i) s.ctx->SetPixel(i % 7, i / 7, colours[(i * 3) % 7]);
  // Covers x from 2.5 to 5.5 and y from 1.5 to 3.5, so the set pixels also get blended,
  // half-covered edges on top of them.
  Expect(s.ctx->FillRect(2.5, 1.5, 3, 2));
  ByteString url;
  ASSERT_EQ(s.canvas.ToDataUrl(&url), STATUS_OK);
  nimbo_testing::OneShotOracle pillow;
  // Prints each image as its width, its height and one word of eight digits per pixel, all
  // separated by white space, so both can be read from one stream.
  ASSERT_TRUE(pillow.RunPython(
      "import sys, base64, io\nfrom PIL import Image\n"
      "for name in ('blank.txt', 'drawn.txt'):\n"
      "    text = open(sys.argv[1] + '/' + name).read()\n"
      "    head = 'data:image/png;base64,'\n"
      "    assert text.startswith(head)\n"
      "    im = Image.open(io.BytesIO(base64.b64decode(text[len(head):])))\n"
      "    im.load()\n"
      "    im = im.convert('RGBA')\n"
      "    print(im.size[0], im.size[1], ' '.join('%02x%02x%02x%02x' % p for p in im.getdata()))\n",
      {{"blank.txt", blank_url.CStr()}, {"drawn.txt", url.CStr()}}))
      << pillow.Error();
  std::istringstream lines(pillow.Output());
  int w = 0, h = 0;
  std::string word;
  ASSERT_TRUE(lines >> w >> h);
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 150);
  for (int i = 0; i < w * h; ++i) {
    ASSERT_TRUE(lines >> word);
    // The word is in RGBA order, so its last two digits are alpha; only that is required to be
    // zero on the blank canvas.
    ASSERT_EQ(word.substr(6), "00") << i;
  }
  ASSERT_TRUE(lines >> w >> h);
  ASSERT_EQ(w, 7);
  ASSERT_EQ(h, 5);
  for (int32_t i = 0; i < 35; ++i) {
    ASSERT_TRUE(lines >> word);
    uint32_t abgr = 0;
    ASSERT_EQ(s.ctx->GetPixel(i % 7, i / 7, &abgr), STATUS_OK);
    char expected[9];
    // Puts the bytes in the order Pillow prints, red from the low byte first: 0x80FF8040 becomes
    // 4080ff80. PNG keeps straight colour without loss, so the match must be exact.
    std::snprintf(expected, sizeof expected, "%02x%02x%02x%02x", abgr & 255, (abgr >> 8) & 255,
                  (abgr >> 16) & 255, abgr >> 24);
    // Fully transparent pixels carry no colour.
    EXPECT_EQ(word, abgr >> 24 ? std::string(expected) : std::string("00000000")) << "pixel " << i;
  }
}

}  // namespace
