// Two symbolic programs: a term rewriter that proves a formula a tautology
// by rewriting it with lemmas into if-normal form, and a chart parser that
// counts the parses of a highly ambiguous grammar.

// ---- Rewriting ----
// A term is a symbol name (a string) or an array [name, argument...];
// in lemmas, names starting with "?" are variables.
function isVariable(t) { return typeof t === "string" && t.charAt(0) === "?"; }
function match(pattern, term, bindings) {
  if (isVariable(pattern)) {
    if (bindings.hasOwnProperty(pattern)) return equal(bindings[pattern], term);
    bindings[pattern] = term;
    return true;
  }
  if (typeof pattern === "string") return pattern === term;
  if (typeof term === "string" || term.length !== pattern.length || term[0] !== pattern[0]) return false;
  for (var i = 1; i < pattern.length; i++) if (!match(pattern[i], term[i], bindings)) return false;
  return true;
}
function equal(a, b) {
  if (typeof a === "string" || typeof b === "string") return a === b;
  if (a.length !== b.length) return false;
  for (var i = 0; i < a.length; i++) if (!equal(a[i], b[i])) return false;
  return true;
}
function substitute(t, bindings) {
  if (isVariable(t)) return bindings[t];
  if (typeof t === "string") return t;
  var out = [t[0]];
  for (var i = 1; i < t.length; i++) out.push(substitute(t[i], bindings));
  return out;
}
var lemmas = {};
function lemma(left, right) {
  (lemmas[left[0]] = lemmas[left[0]] || []).push({ left: left, right: right });
}
lemma(["and", "?p", "?q"], ["if", "?p", ["if", "?q", "t", "f"], "f"]);
lemma(["or", "?p", "?q"], ["if", "?p", "t", ["if", "?q", "t", "f"]]);
lemma(["not", "?p"], ["if", "?p", "f", "t"]);
lemma(["implies", "?p", "?q"], ["if", "?p", ["if", "?q", "t", "f"], "t"]);
lemma(["iff", "?p", "?q"], ["and", ["implies", "?p", "?q"], ["implies", "?q", "?p"]]);
lemma(["if", ["if", "?a", "?b", "?c"], "?d", "?e"], ["if", "?a", ["if", "?b", "?d", "?e"], ["if", "?c", "?d", "?e"]]);
var rewrites = 0;
// A lemma's result is rewritten again in the loop, not by a deeper call.
function rewrite(t) {
  while (true) {
    if (typeof t === "string") return t;
    var args = [t[0]];
    for (var i = 1; i < t.length; i++) args.push(rewrite(t[i]));
    var rules = lemmas[t[0]], applied = false;
    if (rules) {
      for (var r = 0; r < rules.length && !applied; r++) {
        var bindings = {};
        if (match(rules[r].left, args, bindings)) {
          rewrites++;
          t = substitute(rules[r].right, bindings);
          applied = true;
        }
      }
    }
    if (!applied) return args;
  }
}
// Walks an if-normal term under assumptions: true when every branch gives t.
function tautology(t, trueNames, falseNames) {
  if (typeof t === "string") return t === "t" || trueNames.hasOwnProperty(t);
  if (t[0] !== "if") return false;
  var test = t[1];
  if (typeof test !== "string") return false;
  if (test === "t" || trueNames.hasOwnProperty(test)) return tautology(t[2], trueNames, falseNames);
  if (test === "f" || falseNames.hasOwnProperty(test)) return tautology(t[3], trueNames, falseNames);
  trueNames[test] = true;
  var yes = tautology(t[2], trueNames, falseNames);
  delete trueNames[test];
  if (!yes) return false;
  falseNames[test] = true;
  var no = tautology(t[3], trueNames, falseNames);
  delete falseNames[test];
  return no;
}
// The chained implications over n names: the rewriting grows about sevenfold a name.
function chain(n) {
  var names = [];
  for (var i = 0; i < n; i++) names.push("x" + i);
  var premise = ["implies", names[0], names[1]];
  for (var k = 1; k < n - 1; k++) premise = ["and", premise, ["implies", names[k], names[k + 1]]];
  return ["implies", premise, ["implies", names[0], names[n - 1]]];
}
var proved = 0;
for (var round = 0; round < 8; round++) {
  if (tautology(rewrite(chain(4 + round % 2)), {}, {})) proved++;
  if (tautology(rewrite(["iff", ["and", "a", "b"], ["and", "b", "a"]]), {}, {})) proved++;
  if (!tautology(rewrite(["implies", ["or", "a", "b"], ["and", "a", "b"]]), {}, {})) proved++;
}

// ---- Chart parsing ----
// Grammar: S -> S S | S "+" S | "a"; the number of parses of a run of a's
// grows as the Catalan numbers, so the chart holds many items per set.
var grammar = [
  { left: "S", right: ["S", "S"] },
  { left: "S", right: ["S", "+", "S"] },
  { left: "S", right: ["a"] },
];
function countParses(words) {
  var n = words.length;
  // count[i][j]: derivations of S over words i..j-1 by dynamic chart filling.
  var chart = [];
  for (var i = 0; i <= n; i++) {
    chart.push([]);
    for (var j = 0; j <= n; j++) chart[i].push(0);
  }
  for (var span = 1; span <= n; span++) {
    for (var from = 0; from + span <= n; from++) {
      var to = from + span, total = 0;
      for (var r = 0; r < grammar.length; r++) {
        var right = grammar[r].right;
        if (right.length === 1) {
          if (span === 1 && words[from] === right[0]) total += 1;
        } else if (right.length === 2) {
          for (var mid = from + 1; mid < to; mid++) total += chart[from][mid] * chart[mid][to];
        } else {
          for (var plus = from + 1; plus < to - 1; plus++) {
            if (words[plus] === "+") total += chart[from][plus] * chart[plus + 1][to];
          }
        }
      }
      chart[from][to] = total % 1000000007;
    }
  }
  return chart[0][n];
}
// Earley recognition of the same grammar: items {rule, dot, origin} per set.
function recognise(words) {
  var sets = [];
  for (var i = 0; i <= words.length; i++) sets.push({ items: [], seen: {} });
  function add(k, rule, dot, origin) {
    var key = rule + "," + dot + "," + origin;
    if (sets[k].seen[key]) return;
    sets[k].seen[key] = true;
    sets[k].items.push({ rule: rule, dot: dot, origin: origin });
  }
  for (var r = 0; r < grammar.length; r++) add(0, r, 0, 0);
  var items = 0;
  for (var k = 0; k <= words.length; k++) {
    var list = sets[k].items;
    for (var x = 0; x < list.length; x++) {
      items++;
      var item = list[x], right = grammar[item.rule].right;
      if (item.dot < right.length) {
        var next = right[item.dot];
        if (next === "S") {
          for (var p = 0; p < grammar.length; p++) add(k, p, 0, k);
          // A completed S at k already: move over it (nullable-free grammar needs no more).
        } else if (k < words.length && words[k] === next) {
          add(k + 1, item.rule, item.dot + 1, item.origin);
        }
      } else {
        var back = sets[item.origin].items;
        for (var y = 0; y < back.length; y++) {
          var waiting = back[y], wanted = grammar[waiting.rule].right;
          if (waiting.dot < wanted.length && wanted[waiting.dot] === "S") add(k, waiting.rule, waiting.dot + 1, waiting.origin);
        }
      }
    }
  }
  var accepted = false;
  var last = sets[words.length].items;
  for (var z = 0; z < last.length; z++) {
    if (last[z].origin === 0 && last[z].dot === grammar[last[z].rule].right.length) accepted = true;
  }
  return (accepted ? "yes " : "no ") + items;
}
var sentence = [];
for (var w = 0; w < 61; w++) sentence.push(w % 7 === 3 ? "+" : "a");
var parses = countParses(sentence);
var earley = [];
for (var run = 0; run < 3; run++) earley.push(recognise(sentence.slice(0, 40 + run * 10)));
earley.push(recognise(["a", "+"]));
print("proved " + proved + " rewrites " + rewrites + " parses " + parses + " earley " + earley.join(" "));
