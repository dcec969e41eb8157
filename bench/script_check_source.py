#!/usr/bin/env python3
"""Writes an ES3 program of about SIZE bytes (default 1,000,000) whose
functions are never called, for timing a compile as a whole process:
`nimbo-js --check FILE` against other engines running FILE, which then only
compile it and define the functions."""
import random
import sys

TEMPLATES = [
    """function f{n}(a, b, c) {{
  var total = 0, i, item;
  for (i = 0; i < a.length; i++) {{
    item = a[i];
    if (item && typeof item.value == "number") total += item.value * {k};
    else if (item === null) continue;
    else total -= b;
  }}
  return total > c ? total : c;
}}
""",
    """function f{n}(node) {{
  var out = [], stack = [node], current;
  while (stack.length) {{
    current = stack.pop();
    switch (current.kind) {{
      case {k}: out.push("leaf " + current.name); break;
      case "branch": stack.push(current.left, current.right); break;
      default: out[out.length] = current;
    }}
  }}
  return out.join(",");
}}
""",
    """var o{n} = {{
  name: "object {n}",
  count: {k},
  step: function (x) {{ return this.count += x % 7; }},
  check: function (text) {{
    try {{
      return /^[a-z]+[0-9]*$/i.test(text) && text.length < {k};
    }} catch (e) {{
      return false;
    }} finally {{
      this.count++;
    }}
  }}
}};
""",
    """function f{n}(s) {{
  var map = {{}}, words = s.split(" "), w, j = 0;
  do {{
    w = words[j];
    map[w] = (map[w] || 0) + 1;
    j++;
  }} while (j < words.length);
  for (w in map) if (map[w] > {k}) delete map[w];
  return function (key) {{ return map.hasOwnProperty(key) ? map[key] : -1; }};
}}
""",
    """function f{n}(x, y) {{
  var r = (x << 3) ^ (y >>> 2) | {k} & 0xff;
  r = r > 0 ? Math.floor(r / 3.5) : -r % 11;
  with (Math) {{ r += round(sin(x) * 100) + max(x, y, {k}); }}
  return r == y ? "same" : r != x ? "other" : void 0;
}}
""",
]


def main():
    size = int(sys.argv[1]) if len(sys.argv) > 1 else 1000000
    rng = random.Random(24)
    parts = []
    written = 0
    n = 0
    while written < size:
        text = TEMPLATES[n % len(TEMPLATES)].format(n=n, k=rng.randrange(1, 1000))
        parts.append(text)
        written += len(text)
        n += 1
    sys.stdout.write("".join(parts))


if __name__ == "__main__":
    main()
