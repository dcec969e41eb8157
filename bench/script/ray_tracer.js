// A ray tracer: spheres and a plane, one light, shadows and reflections,
// rendered to a small image whose colour sum is printed.
function Vec(x, y, z) { this.x = x; this.y = y; this.z = z; }
Vec.prototype.add = function (v) { return new Vec(this.x + v.x, this.y + v.y, this.z + v.z); };
Vec.prototype.sub = function (v) { return new Vec(this.x - v.x, this.y - v.y, this.z - v.z); };
Vec.prototype.scale = function (k) { return new Vec(this.x * k, this.y * k, this.z * k); };
Vec.prototype.dot = function (v) { return this.x * v.x + this.y * v.y + this.z * v.z; };
Vec.prototype.norm = function () { return this.scale(1 / Math.sqrt(this.dot(this))); };

function Sphere(centre, radius, colour, shine) {
  this.centre = centre; this.r2 = radius * radius; this.colour = colour; this.shine = shine;
}
Sphere.prototype.hit = function (origin, dir) {
  var oc = this.centre.sub(origin);
  var b = oc.dot(dir);
  var disc = b * b - oc.dot(oc) + this.r2;
  if (disc < 0) return -1;
  var t = b - Math.sqrt(disc);
  return t > 1e-6 ? t : -1;
};
Sphere.prototype.normal = function (p) { return p.sub(this.centre).norm(); };

function Plane(normal, offset, colour) { this.n = normal; this.offset = offset; this.colour = colour; this.shine = 0.2; }
Plane.prototype.hit = function (origin, dir) {
  var d = this.n.dot(dir);
  if (d > -1e-9) return -1;
  var t = -(this.n.dot(origin) + this.offset) / d;
  return t > 1e-6 ? t : -1;
};
Plane.prototype.normal = function () { return this.n; };

var things = [
  new Sphere(new Vec(0, 1, 3), 1, new Vec(0.9, 0.2, 0.2), 0.5),
  new Sphere(new Vec(-1.8, 0.6, 4), 0.6, new Vec(0.2, 0.9, 0.3), 0.3),
  new Sphere(new Vec(1.6, 0.8, 2.5), 0.8, new Vec(0.3, 0.3, 0.9), 0.7),
  new Plane(new Vec(0, 1, 0), 0, new Vec(0.8, 0.8, 0.8))
];
var light = new Vec(-3, 5, -2);

function nearest(origin, dir) {
  var best = -1, thing = null;
  for (var i = 0; i < things.length; i++) {
    var t = things[i].hit(origin, dir);
    if (t > 0 && (best < 0 || t < best)) { best = t; thing = things[i]; }
  }
  return thing === null ? null : { t: best, thing: thing };
}

function trace(origin, dir, depth) {
  var hit = nearest(origin, dir);
  if (hit === null) return new Vec(0.1, 0.1, 0.15);
  var p = origin.add(dir.scale(hit.t));
  var n = hit.thing.normal(p);
  var toLight = light.sub(p).norm();
  var lit = 0.15;
  if (nearest(p, toLight) === null) lit += Math.max(0, n.dot(toLight));
  var colour = hit.thing.colour.scale(lit);
  if (depth < 3 && hit.thing.shine > 0) {
    var reflected = dir.sub(n.scale(2 * n.dot(dir)));
    colour = colour.scale(1 - hit.thing.shine).add(trace(p, reflected, depth + 1).scale(hit.thing.shine));
  }
  return colour;
}

function render(width, height) {
  var eye = new Vec(0, 1.5, -3), sum = 0;
  for (var y = 0; y < height; y++) {
    for (var x = 0; x < width; x++) {
      var dir = new Vec((x - width / 2) / width, (height / 2 - y) / height, 1).norm();
      var c = trace(eye, dir, 0);
      sum += Math.floor(Math.min(1, c.x) * 255) + Math.floor(Math.min(1, c.y) * 255) + Math.floor(Math.min(1, c.z) * 255);
    }
  }
  return sum;
}
print(render(240, 180));
