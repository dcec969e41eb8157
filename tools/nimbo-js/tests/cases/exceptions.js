// nimbo-js
// peer: node
var log = '';
function f(n) {
  try {
    if (n == 0) throw 'zero';
    if (n == 1) return 'one';
    log += 'body ';
  } catch (e) {
    log += 'caught ' + e + ' ';
    return 'from catch';
  } finally {
    log += 'finally' + n + ' ';
  }
  return 'end';
}
print(f(0), f(1), f(2));
print(log);
function g() {
  try { return 'try'; } finally { log = 'g finally'; }
}
print(g(), log);
function h() {
  for (var i = 0; i < 3; i++) {
    try { if (i == 1) break; } finally { log += ' h' + i; }
  }
  return i;
}
log = '';
print(h(), log);
try {
  try { throw { code: 7 }; } finally { print('inner finally'); }
} catch (e) {
  print('outer', e.code);
}
try { null.x; } catch (e) { print(e.name); }
try { undefinedName; } catch (e) { print(e.name); }
var depth = 0;
function thrower(n) { if (n == 0) throw n; try { thrower(n - 1); } finally { depth++; } }
try { thrower(50); } catch (e) { print('unwound', depth, e); }
try { throw 1; } catch (e) { try { throw 2; } catch (e) { print(e); } print(e); }
