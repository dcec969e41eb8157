// A fluid on a square grid by stable fluids: sources added, then diffusion,
// advection and projection of the velocity and the density each frame; the
// sum of the density field is printed.
var N = 48, SIZE = (N + 2) * (N + 2), ITERATIONS = 20, FRAMES = 15;
var dt = 0.1, diffusion = 0.0, viscosity = 0.0;
function IX(i, j) { return i + (N + 2) * j; }
function field() {
  var a = new Array(SIZE);
  for (var i = 0; i < SIZE; i++) a[i] = 0;
  return a;
}
var u = field(), v = field(), uPrev = field(), vPrev = field(), dens = field(), densPrev = field();

function addSource(x, s) {
  for (var i = 0; i < SIZE; i++) x[i] += dt * s[i];
}
// The walls: the normal component reflects, the others copy their neighbour.
function setBoundary(b, x) {
  var row = N + 2;
  for (var i = 1; i <= N; i++) {
    x[i] = b === 2 ? -x[i + row] : x[i + row];
    x[i + (N + 1) * row] = b === 2 ? -x[i + N * row] : x[i + N * row];
    x[i * row] = b === 1 ? -x[1 + i * row] : x[1 + i * row];
    x[(N + 1) + i * row] = b === 1 ? -x[N + i * row] : x[N + i * row];
  }
  x[IX(0, 0)] = 0.5 * (x[IX(1, 0)] + x[IX(0, 1)]);
  x[IX(0, N + 1)] = 0.5 * (x[IX(1, N + 1)] + x[IX(0, N)]);
  x[IX(N + 1, 0)] = 0.5 * (x[IX(N, 0)] + x[IX(N + 1, 1)]);
  x[IX(N + 1, N + 1)] = 0.5 * (x[IX(N, N + 1)] + x[IX(N + 1, N)]);
}
// Gauss-Seidel relaxation of x = (x0 + a * neighbours) / c.
function linearSolve(b, x, x0, a, c) {
  var row = N + 2;
  if (a === 0 && c === 1) {
    for (var j = 1; j <= N; j++) {
      var at = j * row + 1;
      for (var i = 0; i < N; i++, at++) x[at] = x0[at];
    }
    setBoundary(b, x);
    return;
  }
  var inverse = 1 / c;
  for (var k = 0; k < ITERATIONS; k++) {
    for (var jj = 1; jj <= N; jj++) {
      var p = jj * row + 1;
      for (var ii = 0; ii < N; ii++, p++) {
        x[p] = (x0[p] + a * (x[p - 1] + x[p + 1] + x[p - row] + x[p + row])) * inverse;
      }
    }
    setBoundary(b, x);
  }
}
function diffuse(b, x, x0, rate) {
  var a = dt * rate * N * N;
  linearSolve(b, x, x0, a, 1 + 4 * a);
}
function advect(b, d, d0, velocityX, velocityY) {
  var step = dt * N;
  for (var j = 1; j <= N; j++) {
    for (var i = 1; i <= N; i++) {
      var at = IX(i, j);
      var x = i - step * velocityX[at], y = j - step * velocityY[at];
      if (x < 0.5) x = 0.5;
      if (x > N + 0.5) x = N + 0.5;
      if (y < 0.5) y = 0.5;
      if (y > N + 0.5) y = N + 0.5;
      var i0 = Math.floor(x), j0 = Math.floor(y), i1 = i0 + 1, j1 = j0 + 1;
      var s1 = x - i0, s0 = 1 - s1, t1 = y - j0, t0 = 1 - t1;
      d[at] = s0 * (t0 * d0[IX(i0, j0)] + t1 * d0[IX(i0, j1)]) + s1 * (t0 * d0[IX(i1, j0)] + t1 * d0[IX(i1, j1)]);
    }
  }
  setBoundary(b, d);
}
// Takes the divergence out of the velocity.
function project(velocityX, velocityY, p, divergence) {
  var h = -0.5 / N;
  for (var j = 1; j <= N; j++) {
    for (var i = 1; i <= N; i++) {
      var at = IX(i, j);
      divergence[at] = h * (velocityX[at + 1] - velocityX[at - 1] + velocityY[at + N + 2] - velocityY[at - N - 2]);
      p[at] = 0;
    }
  }
  setBoundary(0, divergence);
  setBoundary(0, p);
  linearSolve(0, p, divergence, 1, 4);
  for (var jj = 1; jj <= N; jj++) {
    for (var ii = 1; ii <= N; ii++) {
      var q = IX(ii, jj);
      velocityX[q] -= 0.5 * N * (p[q + 1] - p[q - 1]);
      velocityY[q] -= 0.5 * N * (p[q + N + 2] - p[q - N - 2]);
    }
  }
  setBoundary(1, velocityX);
  setBoundary(2, velocityY);
}
function densityStep() {
  addSource(dens, densPrev);
  var swap = densPrev; densPrev = dens; dens = swap;
  diffuse(0, dens, densPrev, diffusion);
  swap = densPrev; densPrev = dens; dens = swap;
  advect(0, dens, densPrev, u, v);
}
function velocityStep() {
  addSource(u, uPrev);
  addSource(v, vPrev);
  var swap = uPrev; uPrev = u; u = swap;
  diffuse(1, u, uPrev, viscosity);
  swap = vPrev; vPrev = v; v = swap;
  diffuse(2, v, vPrev, viscosity);
  project(u, v, uPrev, vPrev);
  swap = uPrev; uPrev = u; u = swap;
  swap = vPrev; vPrev = v; v = swap;
  advect(1, u, uPrev, uPrev, vPrev);
  advect(2, v, vPrev, uPrev, vPrev);
  project(u, v, uPrev, vPrev);
}
// Each frame a source of density and an upward push in the middle.
function addForces(frame) {
  for (var i = 0; i < SIZE; i++) uPrev[i] = vPrev[i] = densPrev[i] = 0;
  var middle = IX(N >> 1, N >> 1);
  densPrev[middle] = 100 + frame;
  vPrev[middle] = -20;
  uPrev[middle] = frame % 2 === 0 ? 5 : -5;
}
for (var frame = 0; frame < FRAMES; frame++) {
  addForces(frame);
  velocityStep();
  densityStep();
}
var total = 0;
for (var k = 0; k < SIZE; k++) total += dens[k];
print("density " + Math.round(total * 1000) / 1000);
