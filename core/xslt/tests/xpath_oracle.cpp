#include "core/xslt/tests/xpath_oracle.h"

#include <map>
#include <sstream>

#include "core/xslt/tests/xpath_tree_fixture.h"
#include "testing/one_shot_oracle.h"

namespace xpath_test {
namespace {

const char* const SCRIPT = R"PY(
import json, struct, sys, os
from lxml import etree
folder = sys.argv[1]
rows_file = json.load(open(os.path.join(folder, 'rows.json'), encoding='utf-8'))
parser = etree.XMLParser(strip_cdata=True, resolve_entities=False)
trees = {d['name']: etree.fromstring(d['xml'].encode('utf-8'), parser).getroottree() for d in rows_file['documents']}
ns = dict(rows_file['prefixes'])

def children(container):
    if isinstance(container, etree._ElementTree):
        r = container.getroot()
        before = list(r.itersiblings(preceding=True))
        before.reverse()
        return before + [r] + list(r.itersiblings())
    out = []
    if container.text:
        out.append(('text', container))
    for c in container:
        out.append(c)
        if c.tail:
            out.append(('tail', c))
    return out

def container_of(node, tree):
    p = node.getparent()
    return tree if p is None else p

def path_of(node, tree):
    numbers = []
    while True:
        if isinstance(node, tuple):
            kind, owner = node
            container = owner if kind == 'text' else container_of(owner, tree)
        else:
            container = container_of(node, tree)
        kids = children(container)
        numbers.append(kids.index(node) + 1)
        if container is tree:
            break
        node = container
    return ''.join('/%d' % n for n in reversed(numbers))

def describe(r, tree):
    if isinstance(r, tuple):
        return 'ns(%s=%s)' % (r[0] or '', r[1])
    if isinstance(r, str):
        owner = r.getparent()
        if r.is_attribute:
            return path_of(owner, tree) + '/@' + r.attrname
        return path_of(('text', owner) if r.is_text else ('tail', owner), tree)
    return path_of(r, tree)

def number_line(v):
    if v != v:
        return 'n:nan'
    return 'n:%016x' % struct.unpack('<Q', struct.pack('<d', v))[0]

for row in rows_file['rows']:
    tree = trees[row['document']]
    context = tree
    if row['context']:
        context = tree.xpath(row['context'], namespaces=ns)[0]
    try:
        got = context.xpath(row['xpath'], namespaces=ns)
    except Exception as failure:
        print('error:' + str(failure).replace('\n', ' '))
        continue
    if isinstance(got, bool):
        print('b:' + ('true' if got else 'false'))
    elif isinstance(got, float):
        print(number_line(got))
    elif isinstance(got, str):
        print('s:' + json.dumps(str(got)))
    else:
        count = int(context.xpath('count(' + row['xpath'] + ')', namespaces=ns))
        paths = [describe(r, tree) for r in got]
        if row['unordered']:
            paths.sort()
        print(' '.join(['N:%d' % count] + paths))
)PY";

std::string Json(const std::string& text) { return JsonString(text); }

}  // namespace

std::vector<std::string> AskLxml(const std::vector<OracleDocument>& documents, const std::vector<OracleRow>& rows,
                                 const std::vector<std::pair<std::string, std::string>>& prefixes,
                                 std::string* error) {
  std::ostringstream json;
  json << "{\"documents\": [";
  for (size_t i = 0; i < documents.size(); ++i)
    json << (i ? "," : "") << "{\"name\": " << Json(documents[i].name) << ", \"xml\": " << Json(documents[i].xml)
         << "}";
  json << "], \"prefixes\": [";
  for (size_t i = 0; i < prefixes.size(); ++i)
    json << (i ? "," : "") << "[" << Json(prefixes[i].first) << ", " << Json(prefixes[i].second) << "]";
  json << "], \"rows\": [";
  for (size_t i = 0; i < rows.size(); ++i)
    json << (i ? "," : "") << "{\"document\": " << Json(rows[i].document) << ", \"context\": " << Json(rows[i].context)
         << ", \"xpath\": " << Json(rows[i].xpath) << ", \"unordered\": " << (rows[i].unordered ? "true" : "false")
         << "}";
  json << "]}";
  nimbo_testing::OneShotOracle oracle;
  if (!oracle.RunPython(SCRIPT, {{"rows.json", json.str()}})) {
    *error = oracle.Error();
    return {};
  }
  std::vector<std::string> lines;
  std::istringstream out(oracle.Output());
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  if (lines.size() != rows.size()) *error = "the oracle answered " + std::to_string(lines.size()) + " rows";
  return lines;
}

}  // namespace xpath_test
