// The colour, convolution, morphology, displacement and lighting filters against numpy
// references written from the SVG 1.1 filter definitions (morphology with the
// window i - r .. i + r - 1 this rasterizer uses), run by Debian's python3
// over the same pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/graphics/raster/filters/color_filter.h"
#include "core/graphics/raster/filters/convolve_filter.h"
#include "core/graphics/raster/filters/displacement_filter.h"
#include "core/graphics/raster/filters/lighting_filter.h"
#include "core/graphics/raster/filters/morphology_filter.h"
#include "core/graphics/raster/vector_rasterizer.h"
#include "core/graphics/tests/filters/filter_test_image.h"
#include "testing/one_shot_oracle.h"

namespace {

using filter_test::Ch;
using filter_test::SamplePixels;
using filter_test::TestImage;

// The script below repeats both sizes as plain numbers. They have to change together: its reshape
// to H rows of W fails when the word count differs.
constexpr int32_t W = 11, H = 9;

// Each case's lines: "name" then its parameters as numpy reads them.
constexpr const char* ORACLE = R"(
import sys, json
import numpy as np
folder = sys.argv[1]
W, H = 11, 9
def load(name):
    words = np.frombuffer(open(folder + '/' + name, 'rb').read(), dtype='<u4').reshape(H, W)
    # straight channels A, R, G, B as floats 0..255
    return np.stack([(words >> s) & 255 for s in (24, 16, 8, 0)], axis=-1).astype(np.float64)
src = load('in.raw')
dmap = load('map.raw')
cases = json.load(open(folder + '/cases.json'))

def premul(img):
    out = img.copy()
    out[..., 1:] = img[..., 1:] * img[..., :1] / 255.0
    return out

def matrix(img, m):
    m = np.array(m, dtype=np.float64).reshape(4, 5)
    rgba = np.stack([img[..., 1], img[..., 2], img[..., 3], img[..., 0], np.full(img.shape[:2], 255.0)], axis=-1)
    res = np.clip(rgba @ m.T, 0, 255)
    return np.stack([res[..., 3], res[..., 0], res[..., 1], res[..., 2]], axis=-1), False

def luminance(img):
    a = 0.2125 * img[..., 1] + 0.7154 * img[..., 2] + 0.0721 * img[..., 3]
    z = np.zeros(img.shape[:2])
    return np.stack([a, z, z, z], axis=-1), False

def transfer_channel(c, fn):
    kind, p = fn['type'], fn['values']
    C = c / 255.0
    n = len(p)
    if kind == 'table' and n:
        k = np.minimum(np.floor(C * (n - 1)).astype(int), n - 1)
        k1 = np.minimum(k + 1, n - 1)
        v = np.array(p)[k] + (C - k / max(n - 1, 1)) * (n - 1) * (np.array(p)[k1] - np.array(p)[k])
    elif kind == 'discrete' and n:
        k = np.minimum(np.floor(C * n).astype(int), n - 1)
        v = np.array(p)[k]
    elif kind == 'linear':
        v = p[0] * C + p[1]
    elif kind == 'gamma':
        v = p[0] * np.power(C, p[1]) + p[2]
    else:
        v = C
    return np.clip(v, 0, 1) * 255

def transfer(img, fns):
    # functions given for R, G, B, A
    r, g, b, a = (transfer_channel(img[..., i], fns[j]) for i, j in ((1, 0), (2, 1), (3, 2), (0, 3)))
    return np.stack([a, r, g, b], axis=-1), False

def edge_index(p, n, mode):
    if mode == 'duplicate':
        return np.clip(p, 0, n - 1), np.ones_like(p, dtype=bool)
    if mode == 'wrap':
        return np.mod(p, n), np.ones_like(p, dtype=bool)
    return np.clip(p, 0, n - 1), (p >= 0) & (p < n)

def convolve(img, c):
    ox, oy, tx, ty = c['orderX'], c['orderY'], c['targetX'], c['targetY']
    kernel = np.array(c['kernel'], dtype=np.float64).reshape(oy, ox)
    divisor = c['divisor'] or (kernel.sum() or 1.0)
    preserve = c['preserveAlpha']
    # the input premultiplied into bytes, as filter images are stored
    base = img if preserve else np.floor(premul(img) + 0.5)
    acc = np.zeros(img.shape)
    ys, xs = np.mgrid[0:H, 0:W]
    for i in range(oy):
        for j in range(ox):
            py, vy = edge_index(ys - ty + i, H, c['edge'])
            px, vx = edge_index(xs - tx + j, W, c['edge'])
            w = kernel[oy - 1 - i, ox - 1 - j]
            acc += w * base[py, px] * (vy & vx)[..., None]
    acc = acc / divisor + c['bias'] * 255
    if preserve:
        acc[..., 0] = img[..., 0]
        acc[..., 1:] = np.clip(acc[..., 1:], 0, 255)
        return premul(acc), True
    acc[..., 0] = np.clip(acc[..., 0], 0, 255)
    acc[..., 1:] = np.clip(acc[..., 1:], 0, acc[..., :1])
    return acc, True

def morphology(img, c):
    def axis(data, r, n, along):
        out = np.empty_like(data)
        for i in range(n):
            lo, hi = i - r, i + r - 1
            idx = [k % n for k in range(lo, hi + 1)] if c['wrap'] else list(range(max(lo, 0), min(hi, n - 1) + 1))
            if not idx:
                fill = 0.0 if c['op'] == 'dilate' else 255.0
                if along == 1: out[:, i] = fill
                else: out[i, :] = fill
                continue
            window = data[:, idx] if along == 1 else data[idx, :]
            red = window.max(axis=along) if c['op'] == 'dilate' else window.min(axis=along)
            if along == 1: out[:, i] = red
            else: out[i, :] = red
        return out
    rows = axis(img, min(c['rx'], W), W, 1)
    # compared straight: it only picks existing values
    return axis(rows, min(c['ry'], H), H, 0), True

def displacement(img, c):
    sel = {'R': 1, 'G': 2, 'B': 3, 'A': 0}
    scale = c['scale']
    out = np.zeros(img.shape)
    for y in range(H):
        for x in range(W):
            dx = scale * (dmap[y, x, sel[c['x']]] / 255.0 - 0.5)
            dy = scale * (dmap[y, x, sel[c['y']]] / 255.0 - 0.5)
            sx, sy = int(np.floor(x + dx + 0.5)), int(np.floor(y + dy + 0.5))
            if 0 <= sx < W and 0 <= sy < H:
                out[y, x] = img[sy, sx]
    return out, False

def normals(alpha, scale):
    # SVG 1.1's Sobel kernels with its edge forms, on alpha 0..1
    A = alpha / 255.0
    nx = np.zeros((H, W)); ny = np.zeros((H, W))
    for y in range(H):
        for x in range(W):
            def a(dx, dy):
                return A[min(max(y + dy, 0), H - 1), min(max(x + dx, 0), W - 1)]
            l, r = x > 0, x < W - 1
            t, b = y > 0, y < H - 1
            rows = [d for d, ok in ((-1, t), (0, True), (1, b)) if ok]
            cols = [d for d, ok in ((-1, l), (0, True), (1, r)) if ok]
            def axis(lo_ok, hi_ok, across, pick, n_across):
                if not (lo_ok or hi_ok) or n_across == 1 and False:
                    return 0.0
                lo, hi = (-1 if lo_ok else 0), (1 if hi_ok else 0)
                if hi == lo:
                    return 0.0
                total = wsum = 0.0
                for d in across:
                    w = 2.0 if d == 0 else 1.0
                    total += w * (pick(hi, d) - pick(lo, d))
                    wsum += w
                # 1/4 inside, 1/3 and 1/2 at edges, 2/3 at corners
                return total * 2.0 / ((hi - lo) * wsum)
            nx[y, x] = axis(l, r, rows, lambda k, d: a(k, d), len(rows))
            ny[y, x] = axis(t, b, cols, lambda k, d: a(d, k), len(cols))
    n = np.stack([-scale * nx, -scale * ny, np.ones((H, W))], axis=-1)
    return n / np.linalg.norm(n, axis=-1, keepdims=True)

def lighting(img, c):
    scale = c['surfaceScale']
    N = normals(img[..., 0], scale)
    out = np.zeros(img.shape)
    colour = np.array(c['colour'], dtype=np.float64)
    for y in range(H):
        for x in range(W):
            if c['light'] == 'distant':
                L = np.array(c['position'], dtype=np.float64)
            else:
                px, py, pz = c['position']
                L = np.array([px - x, py - y, pz - scale * img[y, x, 0] / 255.0])
                L = L / np.linalg.norm(L)
            lit = colour.copy()
            if c['light'] == 'spot':
                S = np.array(c['pointsAt']) - np.array(c['position'], dtype=np.float64)
                S = S / np.linalg.norm(S)
                minus = -L.dot(S)
                f = 0.0
                if minus > 0:
                    f = minus ** c['spotExponent']
                    cone = c['cone']
                    if cone < 360:
                        inner, outer = np.cos(np.radians(cone)), np.cos(np.radians(cone + 1))
                        # the edge fades over one more degree
                        if minus <= outer: f = 0.0
                        elif minus < inner: f *= (minus - outer) / (inner - outer)
                lit = lit * f
            if c['type'] == 'diffuse':
                d = max(N[y, x].dot(L), 0.0)
                rgb = np.clip(c['constant'] * d * lit, 0, 255)
                out[y, x] = [255, rgb[0], rgb[1], rgb[2]]
            else:
                Hv = L + np.array([0, 0, 1.0])
                Hv = Hv / np.linalg.norm(Hv)
                d = max(N[y, x].dot(Hv), 0.0)
                rgb = np.clip(c['constant'] * d ** c['specularExponent'] * lit, 0, 255)
                out[y, x] = [rgb.max(), rgb[0], rgb[1], rgb[2]]
    # specular results are premultiplied already; diffuse ones are opaque
    return out, True

for c in cases:
    kind = c['kind']
    if kind == 'matrix': res, pm = matrix(src, c['matrix'])
    elif kind == 'luminance': res, pm = luminance(src)
    elif kind == 'transfer': res, pm = transfer(src, c['functions'])
    elif kind == 'convolve': res, pm = convolve(src, c)
    elif kind == 'morphology': res, pm = morphology(src, c)
    elif kind == 'lighting': res, pm = lighting(src, c)
    else: res, pm = displacement(src, c)
    # premultiplied answers in doubles, one line per case
    if not pm: res = premul(res)
    print(c['name'], ' '.join('%.4f' % v for v in res.reshape(-1)))
)";

// One filter setup told twice: json for the script, make for the factory. Nothing ties the two
// together, so a parameter changed in one must change in the other. The name goes into the JSON,
// comes back as the first word of the script's output line and is the key to the reference values,
// so it has to be unique and free of spaces.
struct Case {
  std::string name;
  std::string json;  // the case as the oracle reads it
  std::function<Status(Own<RasterFilter>*, TestImage* map)> make;
  // With 1 the limits become 2 on opaque and 3 on partly transparent pixels. A negative value,
  // whatever its size, means something else: straight channels are compared, within 0.5, which for
  // whole numbers is exact.
  int slack = 0;      // beyond 1 on opaque and 2 on partly transparent results
  // Takes precedence over slack and makes no difference between opaque and partly transparent
  // pixels.
  int tolerance = 0;  // when above 0, for every result
};

// Writes a JSON list, so {0, 0.5f} gives [0, 0.5] and an empty vector gives []. The stream's
// default six digits turn 0.1f into 0.1, so the script works with the short decimal rather than
// the exact float.
std::string Floats(const std::vector<float>& v) {
  std::ostringstream out;
  out << "[";
  for (size_t i = 0; i < v.size(); ++i) out << (i ? ", " : "") << v[i];
  out << "]";
  return out.str();
}

// Takes made by value, so the callers store the status in a variable first. With the factory call
// and std::move(f) in one argument list, the order of evaluation is open and f could be moved out
// while still null. It moves the handle whatever the status is, and the test checks the status
// before using the filter.
template <class F>
Status Into(Own<RasterFilter>* out, Status status, Own<F> made) {
  *out = std::move(made);
  return status;
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  VectorRasterizer factory;
  // Four rows for R, G, B and A, each with weights for R, G, B and A and a constant that counts in
  // units of 255. The red row's 0.02 adds 5.1 levels and the blue row's -0.05 takes off 12.75, so
  // dark and bright pixels reach the clamp to 0..255. Alpha stays as it is.
  const std::vector<float> saturate = {0.6f, 0.3f, 0.1f, 0, 0.02f,  0.2f, 0.7f, 0.1f, 0, 0,
                                       0.1f, 0.2f, 0.7f, 0, -0.05f, 0,    0,    0,    1, 0};
  // Green becomes blue plus 25.5, blue becomes green, and alpha mixes all four channels. Its
  // weights add up to 1.1, so an opaque white pixel runs over and must clamp to 255.
  const std::vector<float> with_alpha = {1, 0, 0, 0, 0, 0,    0,    1,    0,    0.1f,
                                         0, 1, 0, 0, 0, 0.2f, 0.3f, 0.1f, 0.5f, 0};
  for (const auto& [name, m] :
       {std::pair{"matrix", saturate}, std::pair{"matrix_alpha", with_alpha}}) {
    cases.push_back({name, "{\"kind\": \"matrix\", \"matrix\": " + Floats(m) + "}",
                     [m = m, &factory](Own<RasterFilter>* out, TestImage*) {
                       Own<ColorFilter> f;
                       // The closure has its own copy of the vector, which keeps the pointer valid
                       // when the case runs later. That copy is const inside the lambda, while the
                       // factory wants the address of a float pointer, hence the cast. Not being
                       // null, the pointer supplies the matrix here.
                       float* values = const_cast<float*>(m.data());
                       const Status s = factory.CreateColorMatrixFilter(&f, &values);
                       return Into(out, s, std::move(f));
                     }});
  }
  // The fixed-point weights 27/128, 183/256 and 9/128 and the truncation of
  // the sum sit up to one more level below the decimal weights.
  cases.push_back({"luminance", "{\"kind\": \"luminance\"}",
                   [&factory](Own<RasterFilter>* out, TestImage*) {
                     // White shows the gap: the three weights add up to 255/256, so 255 gives
                     // 254.004 and truncates to 254, where the decimal weights give 255. The
                     // result goes into alpha and the colours are 0. The slack of 1 at the end of
                     // this case makes room for the difference.
                     Own<ColorFilter> f;
                     const Status s = factory.CreateLuminanceFilter(&f);
                     return Into(out, s, std::move(f));
                   },
                   1});
  // The type is the word the script looks for and the code is the factory's constant for it, so
  // the two must name the same function.
  struct Fn {
    const char* type;
    int32_t code;
    std::vector<float> values;
  };
  // Each set lists R, G, B, A. A table of n values is interpolated over n - 1 steps: input 0.5 in
  // {0, 0.5, 1, 0.2} falls halfway between entries 1 and 2 and gives 0.75. A discrete list has n
  // steps and input 1 must stay on the last one, so {0.1, 0.9, 0.4} gives 0.4, not a read past the
  // end. The table {1, 0} and the linear {-1, 1} both invert. A single table value of 0.3 is a
  // constant, unlike an empty table.
  const std::vector<std::vector<Fn>> transfers = {
      {{"table", TRANSFER_TABLE, {0, 0.5f, 1, 0.2f}},
       {"discrete", TRANSFER_DISCRETE, {0.1f, 0.9f, 0.4f}},
       {"linear", TRANSFER_LINEAR, {0.5f, 0.25f}},
       {"gamma", TRANSFER_GAMMA, {2, 0.5f, -0.1f}}},
      {{"gamma", TRANSFER_GAMMA, {1, 2.2f, 0}},
       {"table", TRANSFER_TABLE, {1, 0}},
       {"discrete", TRANSFER_DISCRETE, {0, 1}},
       {"linear", TRANSFER_LINEAR, {-1, 1}}},
      // Empty tables are the identity.
      {{"table", TRANSFER_TABLE, {}},
       {"discrete", TRANSFER_DISCRETE, {}},
       {"table", TRANSFER_TABLE, {0.3f}},
       {"linear", TRANSFER_LINEAR, {1.5f, -0.2f}}},
  };
  for (size_t t = 0; t < transfers.size(); ++t) {
    std::string json = "{\"kind\": \"transfer\", \"functions\": [";
    for (size_t i = 0; i < 4; ++i) {
      json += std::string(i ? ", " : "") + "{\"type\": \"" + transfers[t][i].type +
              "\", \"values\": " + Floats(transfers[t][i].values) + "}";
    }
    json += "]}";
    cases.push_back({"transfer" + std::to_string(t), json,
                     [fns = transfers[t], &factory](Own<RasterFilter>* out, TestImage*) {
                       Own<ColorFilter> f;
                       // The closure's copy of the set owns the arrays. An empty one is passed
                       // with a count of 0 and a data pointer that may be null.
                       const Status s = factory.CreateComponentTransferFilter(
                           &f, fns[0].code, fns[0].values.data(), int32_t(fns[0].values.size()),
                           fns[1].code, fns[1].values.data(), int32_t(fns[1].values.size()),
                           fns[2].code, fns[2].values.data(), int32_t(fns[2].values.size()),
                           fns[3].code, fns[3].values.data(), int32_t(fns[3].values.size()));
                       return Into(out, s, std::move(f));
                     }});
  }
  // The kernel has oy rows of ox weights, and tx, ty is the cell that lies on the pixel being
  // computed. A divisor of 0 stands for the sum of the weights, or 1 when that sum is 0.
  struct Conv {
    std::vector<float> kernel;
    int32_t ox, oy, tx, ty;
    float divisor, bias;
  };
  // The weights are applied turned by 180 degrees, and these lopsided kernels and off-centre
  // targets would show a missing turn. For the last one, with target 4, pixel x gets 2 * p[x] -
  // p[x-1] + p[x-2] + p[x-4], where an unturned kernel would put the 2 on p[x-4]. Its divisor of 0
  // becomes 3, and that of the first kernel becomes 8.
  const Conv kernels[] = {
      {{1, 2, 0, -1, 4, 1, 0, 3, -2}, 3, 3, 1, 1, 0, 0},
      {{1, 1, 1, 1, 1, 1}, 3, 2, 0, 1, 6, 0},
      {{0, -1, 0, -1, 5, -1, 0, -1, 0}, 3, 3, 2, 0, 1, 0},
      {{2, -1, 1, 0, 1}, 5, 1, 4, 0, 0, 0},
  };
  // The index is passed to the factory as its edge mode, so the order here has to follow the
  // factory's numbers.
  const char* edges[] = {"duplicate", "wrap", "none"};
  // Numbers the cases as kernel * 6 + edge * 2 + preserve, so a failure in convolve15 means the
  // third kernel with wrap and preserved alpha.
  int n = 0;
  for (const Conv& k : kernels) {
    for (int32_t edge = 0; edge < 3; ++edge) {
      // With 0 the premultiplied bytes are convolved and colours are held at or below the new
      // alpha. With 1 the straight colours are convolved and the input's alpha is kept.
      for (int32_t preserve = 0; preserve < 2; ++preserve) {
        std::ostringstream json;
        json << "{\"kind\": \"convolve\", \"kernel\": " << Floats(k.kernel)
             << ", \"orderX\": " << k.ox << ", \"orderY\": " << k.oy << ", \"targetX\": " << k.tx
             << ", \"targetY\": " << k.ty << ", \"divisor\": " << k.divisor
             << ", \"bias\": " << k.bias << ", \"edge\": \"" << edges[edge]
             << "\", \"preserveAlpha\": " << (preserve ? "true" : "false") << "}";
        // Within one level of the definition, partly transparent results too.
        cases.push_back({"convolve" + std::to_string(n++), json.str(),
                         [k, edge, preserve, &factory](Own<RasterFilter>* out, TestImage*) {
                           Own<ConvolveFilter> f;
                           const Status s = factory.CreateConvolveFilter(
                               &f, k.kernel.data(), k.ox, k.oy, k.tx, k.ty, k.divisor, k.bias, edge,
                               preserve);
                           return Into(out, s, std::move(f));
                         },
                         0, 1});
      }
    }
  }
  // The radii are rx and ry. As the window runs from i - r to i + r - 1 it holds 2r pixels and not
  // 2r + 1: radius 1 covers the pixel and the one before it.
  struct Morph {
    int32_t op, rx, ry;
    bool wrap;
  };
  // Radius 40 is wider than the image, so each row turns into its maximum. Radius 0 doesn't leave
  // an axis alone: its window is empty, which gives 0 for dilate and 255 for erode. The fifth case
  // therefore ends up all 0 and the last one all 255. The wrapping cases take pixels from the
  // opposite edge, where the others cut the window off.
  const Morph morphs[] = {{MORPHOLOGY_ERODE, 1, 1, false},   {MORPHOLOGY_DILATE, 2, 1, false},
                          {MORPHOLOGY_ERODE, 3, 2, true},    {MORPHOLOGY_DILATE, 1, 3, true},
                          {MORPHOLOGY_DILATE, 40, 0, false}, {MORPHOLOGY_ERODE, 0, 2, false}};
  // Names only need to be unique together with their prefix, so each kind counts from 0 again.
  n = 0;
  for (const Morph& m : morphs) {
    std::ostringstream json;
    json << "{\"kind\": \"morphology\", \"op\": \""
         << (m.op == MORPHOLOGY_DILATE ? "dilate" : "erode") << "\", \"rx\": " << m.rx
         << ", \"ry\": " << m.ry << ", \"wrap\": " << (m.wrap ? "true" : "false") << "}";
    // Morphology only picks existing values: exact, on straight channels.
    cases.push_back({"morphology" + std::to_string(n++), json.str(),
                     [m, &factory](Own<RasterFilter>* out, TestImage*) {
                       Own<MorphologyFilter> f;
                       const Status s =
                           factory.CreateMorphologyFilter(&f, m.op, m.rx, m.ry, m.wrap);
                       return Into(out, s, std::move(f));
                     },
                     -9});
  }
  // The selectors xs and ys are for the factory and the letters xn and yn for the script: 0 is R,
  // 1 is G, 2 is B and 3 is A. Each pair must name the same channel.
  struct Disp {
    float scale;
    int32_t xs, ys;
    const char *xn, *yn;
  };
  // The negative scale turns the direction round: a channel of 255 moves by -5 instead of +5. At
  // scale 20 the largest move is 10, more than the image is high, so some reads miss the input and
  // give 0.
  const Disp disps[] = {{10, 0, 1, "R", "G"}, {-10, 2, 3, "B", "A"}, {20, 3, 0, "A", "R"}};
  n = 0;
  for (const Disp& d : disps) {
    std::ostringstream json;
    json << "{\"kind\": \"displacement\", \"scale\": " << d.scale << ", \"x\": \"" << d.xn
         << "\", \"y\": \"" << d.yn << "\"}";
    cases.push_back({"displacement" + std::to_string(n++), json.str(),
                     [d, &factory](Own<RasterFilter>* out, TestImage* map) {
                       Own<DisplacementFilter> f;
                       const Status s =
                           factory.CreateDisplacementFilter(&f, &map->surface, d.scale, d.xs, d.ys);
                       return Into(out, s, std::move(f));
                     },
                     1});
  }
  // For a distant light x, y, z is the direction towards the light, for the others its position in
  // pixels. The at_ fields, spot_exponent and cone only matter to a spot light, and exponent only
  // to specular lighting.
  struct Light {
    int32_t kind, type;
    float constant, exponent, scale;
    uint32_t colour;
    float x, y, z, at_x, at_y, at_z, spot_exponent, cone;
  };
  // A distant light's vector is given normalised, as the factory takes it.
  const float el = 0.6f, az = 0.8f;
  // The first spot's cone of 20 degrees fades to nothing between 20 and 21 degrees, while 360 in
  // the last one means no cone limit. That last light also stands outside the image, at -2,-2. The
  // specular distant light shines straight down, along 0, 0, 1.
  const Light lights[] = {
      {LIGHTING_DIFFUSE, LIGHT_DISTANT, 1, 1, 2, 0xFFFFFFFF, std::cos(az) * std::cos(el),
       std::sin(az) * std::cos(el), std::sin(el), 0, 0, 0, 0, 0},
      {LIGHTING_DIFFUSE, LIGHT_POINT, 0.8f, 1, 3, 0xFFFFC080, 4, 3, 6, 0, 0, 0, 0, 0},
      {LIGHTING_SPECULAR, LIGHT_POINT, 1.2f, 8, 1.5f, 0xFF80FFFF, 7, 2, 5, 0, 0, 0, 0, 0},
      {LIGHTING_SPECULAR, LIGHT_DISTANT, 1, 20, 4, 0xFFFFFFFF, 0, 0, 1, 0, 0, 0, 0, 0},
      {LIGHTING_DIFFUSE, LIGHT_SPOT, 1, 1, 1, 0xFFFFFFFF, 5, 4, 8, 6, 5, 0, 2, 20},
      {LIGHTING_SPECULAR, LIGHT_SPOT, 1, 4, 2, 0xFFFFFFFF, -2, -2, 6, 5, 4, 0, 1, 360},
  };
  n = 0;
  for (const Light& l : lights) {
    std::ostringstream json;
    // Indexed by the light type, so distant, point and spot have to stay in the order of the
    // LIGHT_ constants.
    const char* types[] = {"distant", "point", "spot"};
    // The colour is split into R, G and B and its alpha is left out, so 0xFFFFC080 is written as
    // [255, 192, 128].
    json << "{\"kind\": \"lighting\", \"type\": \""
         << (l.kind == LIGHTING_SPECULAR ? "specular" : "diffuse") << "\", \"light\": \""
         << types[l.type] << "\", \"constant\": " << l.constant
         << ", \"specularExponent\": " << l.exponent << ", \"surfaceScale\": " << l.scale
         << ", \"colour\": [" << ((l.colour >> 16) & 255) << ", " << ((l.colour >> 8) & 255) << ", "
         << (l.colour & 255) << "], \"position\": [" << l.x << ", " << l.y << ", " << l.z
         << "], \"pointsAt\": [" << l.at_x << ", " << l.at_y << ", " << l.at_z
         << "], \"spotExponent\": " << l.spot_exponent << ", \"cone\": " << l.cone << "}";
    cases.push_back({"lighting" + std::to_string(n++), json.str(),
                     [l, &factory](Own<RasterFilter>* out, TestImage*) {
                       LightingRecord record;
                       record.kind = l.kind;
                       record.constant = l.constant;
                       record.specularExponent = l.exponent;
                       record.surfaceScale = l.scale;
                       record.lightColor = l.colour;
                       Own<LightingFilter> f;
                       // Only a starting value: the type of each light listed above matches one of
                       // the three branches, which replaces it.
                       Status s = STATUS_OK;
                       if (l.type == LIGHT_DISTANT)
                         s = factory.CreateDistantLightFilter(&f, record, l.x, l.y, l.z);
                       if (l.type == LIGHT_POINT)
                         s = factory.CreatePointLightFilter(&f, record, l.x, l.y, l.z);
                       if (l.type == LIGHT_SPOT) {
                         s = factory.CreateSpotLightFilter(&f, record, l.x, l.y, l.z, l.at_x,
                                                           l.at_y, l.at_z, l.spot_exponent, l.cone);
                       }
                       return Into(out, s, std::move(f));
                     },
                     0, 3});
  }
  return cases;
}

// Map channel values whose displacements at the cases' scales stay clear of
// half pixels, where rounding could pick either neighbour.
std::vector<uint32_t> MapPixels() {
  // For example 77 at scale 10 gives 10 * (77 / 255 - 0.5) = -1.98, and at scale 20 it gives
  // -3.96, both close to a whole pixel. A new level or a new scale in the displacement cases needs
  // the same check, since a float and a double could round a half differently.
  const uint32_t levels[] = {0, 26, 77, 128, 178, 230, 255};
  std::vector<uint32_t> out;
  uint32_t state = 11;
  for (int32_t i = 0; i < W * H; ++i) {
    uint32_t p = 0;
    for (int c = 0; c < 4; ++c) {
      // Unsigned arithmetic wraps by definition, so each run and each platform gets the same map.
      state = state * 1664525u + 1013904223u;
      // The top byte is used because the low bits of such a generator repeat after a few steps.
      // The 7 is the number of levels and has to follow that list. The first draw ends up in
      // alpha, the last in blue.
      p = (p << 8) | levels[(state >> 24) % 7];
    }
    out.push_back(p);
  }
  return out;
}

// Copies the words as they lie in memory. The script reads them as little-endian, so the two agree
// on a little-endian machine, where 0xAARRGGBB is stored as BB GG RR AA.
std::string Raw(const std::vector<uint32_t>& words) {
  std::string raw(words.size() * 4, '\0');
  std::memcpy(raw.data(), words.data(), raw.size());
  return raw;
}

// Runs the script once for all cases, then makes each filter and compares its pixels with the
// script's line for that name. Both sides start from the same input and map pixels, handed to the
// script as raw files.
TEST(FilterNumpyTest, FiltersMatchTheDefinitions) {
  const std::vector<uint32_t> pixels = SamplePixels(size_t(W * H), 5);
  const std::vector<uint32_t> map_pixels = MapPixels();
  const std::vector<Case> cases = Cases();
  std::string json = "[";
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string one = cases[i].json;
    // Position 1 is just behind the opening brace, so {"kind": "luminance"} becomes {"name":
    // "luminance", "kind": "luminance"}. The comma at the end of the inserted text relies on each
    // case having at least one field of its own.
    one.insert(1, "\"name\": \"" + cases[i].name + "\", ");
    json += (i ? ",\n" : "") + one;
  }
  json += "]";
  nimbo_testing::OneShotOracle oracle;
  ASSERT_TRUE(oracle.RunPython(
      ORACLE, {{"in.raw", Raw(pixels)}, {"map.raw", Raw(map_pixels)}, {"cases.json", json}}))
      << oracle.Error();
  // Holds 4 doubles per pixel for each name, in the order A, R, G, B, row by row.
  std::map<std::string, std::vector<double>> theirs;
  std::istringstream lines(oracle.Output());
  std::string line;
  // The inner loop stops by itself at the end of the line, as nothing but numbers follows the
  // name.
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string name;
    fields >> name;
    double v;
    while (fields >> v) theirs[name].push_back(v);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A name the script didn't print gets an empty entry from the lookup and stops the test here,
    // before ref points into nothing. Two cases with one name would have 792 values instead of 396
    // and stop here as well.
    ASSERT_EQ(theirs[c.name].size(), size_t(W * H * 4));
    // Fresh images for each case keep one filter's result away from the next, and the odd target
    // fill shows pixels that Apply didn't write.
    TestImage input(W, H, pixels), map(W, H, map_pixels), target(W, H, 0xDEADBEEF);
    Own<RasterFilter> filter;
    ASSERT_EQ(c.make(&filter, &map), STATUS_OK);
    filter->SetInput(&input.surface, false);
    ASSERT_EQ(filter->Apply(target.Bytes(), W, H, target.Line(), 0, 0, W, H), STATUS_OK);
    int worst = 0;
    for (int32_t i = 0; i < W * H; ++i) {
      double ours[4];
      const uint32_t p = target.Get(i % W, i / W);
      // Colours are compared multiplied by alpha because a straight colour says little when alpha
      // is low; at alpha 0 any colour gives the same four zeros.
      filter_test::Premultiplied(p, ours);
      if (c.slack < 0) {
        // The shifts 24, 16, 8 and 0 give A, R, G, B, the order of the reference. The script
        // leaves morphology results straight too, so neither side is rounded by a multiplication.
        for (int k = 0; k < 4; ++k) ours[k] = Ch(p, 24 - 8 * k);
      }
      const double* ref = &theirs[c.name][size_t(i) * 4];
      // The reference alpha is a double, so this takes in what would round to 255.
      const bool opaque = ref[0] >= 254.5;
      // Convolution gets 1 and lighting 3 for each pixel, morphology 0.5. Matrix and transfer
      // cases get 1 on opaque and 2 on other pixels, luminance and displacement 2 and 3.
      const double tolerance = c.tolerance > 0 ? c.tolerance
                               : c.slack < 0   ? 0.5
                                               : (opaque ? 1 : 2) + c.slack;
      for (int k = 0; k < 4; ++k) {
        const double diff = std::abs(ours[k] - ref[k]);
        worst = std::max(worst, int(diff + 0.5));
        EXPECT_LE(diff, tolerance)
            << "pixel " << i % W << "," << i / W << " channel " << k << " ours " << ours[k]
            << " numpy " << ref[k] << " input " << std::hex << pixels[size_t(i)];
      }
    }
  }
}

}  // namespace
