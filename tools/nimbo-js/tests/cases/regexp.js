// nimbo-js
// peer: node
var s = '';
for (var i = 0; i < 21; i++) s += 'a';
// Fails only after backtracking through every split of the a's: the b it
// needs stands after a c.
var slow = /(a|aa)+(b)/;
print(slow.exec(s + 'cb'), slow.exec(s + 'b')[2], RegExp.$1);
print('2006-03-15'.replace(/(\d+)-(\d+)-(\d+)/, '$3.$2.$1'), 'x1y22'.replace(/\d+/g, function (m) { return '<' + m + '>'; }));
var words = 'The quick brown fox'.match(/\b\w/g);
print(words.join(''), words.length, 'abcabc'.search(/c/), /o+/.exec('foo').index);
var r = /o/g;
var seen = '';
while (r.test('foo boo')) seen += r.lastIndex + ' ';
print(seen, r.lastIndex, String(new RegExp('x+', 'gi')), /A/i.test('a'));
try {
  new RegExp('(');
} catch (e) {
  print(e.name, e instanceof SyntaxError);
}
