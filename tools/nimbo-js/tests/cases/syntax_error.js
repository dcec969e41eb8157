// nimbo-js --check
var = 1;
