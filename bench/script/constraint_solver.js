// An incremental constraint solver: variables joined by one-way equality
// and scale constraints of different strengths; adding or removing a
// constraint replans only what it reaches, and edits run through the plan.
var REQUIRED = 0, STRONG = 1, MEDIUM = 2, WEAK = 3, WEAKEST = 4;

function Variable(name, value) {
  this.name = name;
  this.value = value;
  this.constraints = [];
  this.determinedBy = null;
  this.walkStrength = WEAKEST;
  this.mark = 0;
}

// A constraint between an input and an output: output = input * scale + offset.
function Link(input, output, strength, scale, offset) {
  this.input = input;
  this.output = output;
  this.strength = strength;
  this.scale = scale;
  this.offset = offset;
  this.satisfied = false;
}
Link.prototype.execute = function () { this.output.value = this.input.value * this.scale + this.offset; };

// Holds a variable at an edited value.
function Edit(variable, strength) {
  this.output = variable;
  this.input = null;
  this.strength = strength;
  this.satisfied = false;
}
Edit.prototype.execute = function () {};

function Planner() { this.mark = 0; this.constraints = []; }
Planner.prototype.newMark = function () { return ++this.mark; };
Planner.prototype.add = function (c) {
  this.constraints.push(c);
  if (c.input !== null) c.input.constraints.push(c);
  c.output.constraints.push(c);
  this.satisfy(c);
};
// The constraint takes its output when it is stronger than what now
// determines it; the displaced one is resatisfied elsewhere if it can be.
Planner.prototype.satisfy = function (c) {
  var out = c.output;
  if (out.determinedBy !== null && out.determinedBy.strength <= c.strength) return;
  var previous = out.determinedBy;
  if (previous !== null) previous.satisfied = false;
  out.determinedBy = c;
  c.satisfied = true;
  out.walkStrength = c.input === null ? c.strength : Math.max(c.strength, c.input.walkStrength);
  this.propagateFrom(out);
  if (previous !== null) this.resatisfy(previous);
};
Planner.prototype.resatisfy = function (c) {
  if (c.input === null) return;
  var out = c.output;
  if (out.determinedBy === null || out.determinedBy.strength > c.strength) this.satisfy(c);
};
Planner.prototype.remove = function (c) {
  var out = c.output;
  removeFrom(out.constraints, c);
  if (c.input !== null) removeFrom(c.input.constraints, c);
  removeFrom(this.constraints, c);
  if (!c.satisfied) return;
  c.satisfied = false;
  out.determinedBy = null;
  out.walkStrength = WEAKEST;
  // Every unsatisfied constraint reaching the freed output gets another try.
  var waiting = this.constraints.slice(0);
  waiting.sort(function (a, b) { return a.strength - b.strength; });
  for (var i = 0; i < waiting.length; i++) if (!waiting[i].satisfied) this.satisfy(waiting[i]);
  this.propagateFrom(out);
};
// Recomputes every value downstream of v, in plan order.
Planner.prototype.propagateFrom = function (v) {
  var mark = this.newMark(), todo = [v];
  while (todo.length > 0) {
    var x = todo.pop();
    if (x.mark === mark) continue;
    x.mark = mark;
    for (var i = 0; i < x.constraints.length; i++) {
      var c = x.constraints[i];
      if (c.satisfied && c.input === x) {
        c.execute();
        c.output.walkStrength = Math.max(c.strength, x.walkStrength);
        todo.push(c.output);
      }
    }
  }
};
function removeFrom(list, item) {
  for (var i = 0; i < list.length; i++) if (list[i] === item) { list.splice(i, 1); return; }
}

// A chain v0 -> v1 -> ... -> vn; edits at the head flow to the tail.
function chain(n) {
  var planner = new Planner(), vars = [];
  for (var i = 0; i <= n; i++) vars.push(new Variable("v" + i, 0));
  for (var j = 0; j < n; j++) planner.add(new Link(vars[j], vars[j + 1], STRONG, 1, 1));
  var edit = new Edit(vars[0], REQUIRED);
  planner.add(edit);
  var total = 0;
  for (var k = 0; k < 20; k++) {
    vars[0].value = k;
    planner.propagateFrom(vars[0]);
    total += vars[n].value;
  }
  planner.remove(edit);
  return total;
}

// Pairs of scale constraints with a weaker reverse; removing the strong
// one lets the weak one take over.
function projection(n) {
  var planner = new Planner(), total = 0;
  var src = [], dst = [], links = [];
  for (var i = 0; i < n; i++) {
    src.push(new Variable("s" + i, i));
    dst.push(new Variable("d" + i, 0));
    var strong = new Link(src[i], dst[i], MEDIUM, 10, 1000);
    links.push(strong);
    planner.add(strong);
    planner.add(new Link(dst[i], src[i], WEAK, 0.1, -100));
  }
  for (var k = 0; k < n; k += 7) {
    src[k].value = k * 3;
    planner.propagateFrom(src[k]);
  }
  for (var m = 0; m < n; m += 3) total += dst[m].value;
  for (var r = 0; r < n; r += 50) planner.remove(links[r]);
  for (var s = 0; s < n; s += 50) total += src[s].value;
  return total;
}

var result = 0;
for (var round = 0; round < 60; round++) result += chain(400) + projection(300);
print(result);
