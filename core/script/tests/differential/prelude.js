// Before every script: line() prints "label: value", or the name of what
// the value's expression threw, so that one failing line ends no script.
function line(label, value) {
  var text;
  try {
    text = String(value());
  } catch (e) {
    text = "threw " + (e instanceof Error ? e.name : String(e));
  }
  print(label + ": " + text.split("\r\n").join("/"));
}
