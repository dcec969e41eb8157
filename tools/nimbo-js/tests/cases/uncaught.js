// nimbo-js
print('before');
function fail() { throw 'boom'; }
fail();
print('never');
