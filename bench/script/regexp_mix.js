// Regular expressions of the kinds pages use, each over generated lines:
// tags and attributes, addresses, numbers, dates, trimming and escaping,
// through test, exec, match, replace and split.
var names = ["home", "news", "mail", "search", "login", "about", "help", "shop"];
var lines = [];
for (var i = 0; i < 400; i++) {
  var name = names[i % names.length];
  lines.push("  <a href=\"http://www." + name + ".example.com/" + name + "/" + i + "?id=" + (i * 7) + "&amp;x=1\" class=\"link " +
             name + "\">" + name.toUpperCase() + " " + i + "</a> user" + i + "@" + name + ".example.org 2026-" +
             (1 + i % 12) + "-" + (1 + i % 28) + " price $" + (i * 3.25).toFixed(2) + "  ");
}
var tag = /<(\w+)((?:\s+\w+="[^"]*")*)\s*>/g;
var attribute = /(\w+)="([^"]*)"/g;
var address = /\b([\w.]+)@([\w-]+(?:\.[\w-]+)+)\b/;
var url = /^(\w+):\/\/([^\/?#]+)(\/[^?#]*)?(?:\?([^#]*))?/;
var date = /(\d{4})-(\d{1,2})-(\d{1,2})/;
var price = /\$(\d+)\.(\d\d)/;
var trim = /^\s+|\s+$/g;
var entity = /&(amp|lt|gt|quot);/g;
var entities = { amp: "&", lt: "<", gt: ">", quot: "\"" };
var totals = { tags: 0, attributes: 0, hosts: 0, days: 0, cents: 0, query: 0, words: 0, length: 0 };
for (var round = 0; round < 40; round++) {
  for (var k = 0; k < lines.length; k++) {
    var line = lines[k].replace(trim, "");
    var found;
    tag.lastIndex = 0;
    while ((found = tag.exec(line)) !== null) {
      totals.tags++;
      attribute.lastIndex = 0;
      var pair;
      while ((pair = attribute.exec(found[2])) !== null) {
        totals.attributes++;
        if (pair[1] === "href") {
          var parts = url.exec(pair[2].replace(entity, function (all, e) { return entities[e]; }));
          if (parts !== null) {
            totals.hosts += parts[2].length;
            totals.query += parts[4].split("&").length;
          }
        }
      }
    }
    var mail = address.exec(line);
    if (mail !== null) totals.hosts += mail[2].split(".").length;
    var day = line.match(date);
    if (day !== null) totals.days += parseInt(day[3], 10);
    var cost = price.exec(line);
    if (cost !== null) totals.cents += parseInt(cost[1], 10) * 100 + parseInt(cost[2], 10);
    var text = line.replace(/<[^>]+>/g, " ").replace(/\s+/g, " ");
    totals.words += text.split(" ").length;
    if (/^<a\b/i.test(line)) totals.length += text.length;
  }
}
var out = [], keys = ["tags", "attributes", "hosts", "days", "cents", "query", "words", "length"];
for (var n = 0; n < keys.length; n++) out.push(keys[n] + " " + totals[keys[n]]);
print(out.join(", "));
