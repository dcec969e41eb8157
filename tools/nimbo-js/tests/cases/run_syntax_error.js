// nimbo-js
print("compiled first");
var = 1;
