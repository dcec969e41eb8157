// nimbo-js
// peer: node
var x = 'global';
function local() { var x = 'local'; return eval('x'); }
print(eval('1 + 2 * 3'), local(), eval('var made = 5; made') + made);
function defines() { eval('var inside = 9'); return inside; }
print(defines(), typeof inside);
try { eval('var = 1'); } catch (e) { print(e.name); }
print(eval('({ a: 1 }).a'), eval(''), eval(42));
