/*
 * Asks libxml2, through Python's lxml or through xmllint, what a batch of XPath texts gives, and
 * returns the answers as text lines in input order. The lxml way writes documents, prefixes and
 * rows into one JSON file, runs the embedded script once and splits what it prints. The xmllint
 * way runs one sh script that feeds each text to `--xpath` or to xmllint's shell, cuts the joined
 * output apart and merges the two streams by asking XmllintNeedsShell again. Calls share no state.
 * A process that could not run gives an empty vector and the reason in *error.
 */
#include "core/xslt/tests/xpath_oracle.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <sstream>

#include "core/xslt/tests/xpath_tree_fixture.h"
#include "testing/one_shot_oracle.h"

namespace xpath_test {
namespace {

// lxml returns text as strings with an owner, so the script stands ('text', owner) or ('tail',
// owner) in for text nodes and numbers them among the other children. A path lists 1-based child
// positions from the document down: in <r>x<b/></r> the text is /1/1 and b is /1/2. Comments and
// PIs beside the root element take positions too. Numbers print as the hex of their bits, so that
// -0 and the last digit count: 1 is n:3ff0000000000000. NaNs all print as n:nan, whatever their
// bits.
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
  // The keys written here are the ones SCRIPT reads; a new field has to be added on both sides.
  std::ostringstream json;
  json << "{\"documents\": [";
  for (size_t i = 0; i < documents.size(); ++i)
    json << (i ? "," : "") << "{\"name\": " << Json(documents[i].name) << ", \"xml\": " << Json(documents[i].xml)
         << "}";
  json << "], \"prefixes\": [";
  for (size_t i = 0; i < prefixes.size(); ++i)
    json << (i ? "," : "") << "[" << Json(prefixes[i].first) << ", " << Json(prefixes[i].second) << "]";
  json << "], \"rows\": [";
  // The script sorts an unordered row's paths as strings, /1/10 before /1/2, so the side compared
  // with it must sort the same way.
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
  // Line i answers row i: the script replaces newlines in error messages and prints strings
  // JSON-escaped, so neither can spill onto a second line.
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  if (lines.size() != rows.size()) *error = "the oracle answered " + std::to_string(lines.size()) + " rows";
  return lines;
}

// Looks for "prefix:" with no name character directly before it: with prefix p, "//p:a" matches
// and "xp:a" does not. The search is purely textual, so "p:" inside a quoted string matches as
// well. AskXmllint calls this once to send a text and again to collect its answer, so the result
// must depend on the arguments alone.
bool XmllintNeedsShell(const std::string& xpath,
                       const std::vector<std::pair<std::string, std::string>>& prefixes) {
  for (const auto& prefix : prefixes) {
    const std::string named = prefix.first + ":";
    for (size_t at = xpath.find(named); at != std::string::npos; at = xpath.find(named, at + 1)) {
      const char before = at ? xpath[at - 1] : ' ';
      // The cast is needed because isalnum is undefined for negative values, which bytes of
      // non-ASCII text have where char is signed.
      if (!std::isalnum(static_cast<unsigned char>(before)) && before != '-' && before != '_' &&
          before != '.')
        return true;
    }
  }
  return false;
}

std::vector<std::string> AskXmllint(const std::string& xml, const std::vector<std::string>& xpaths,
                                    const std::vector<std::pair<std::string, std::string>>& prefixes,
                                    std::string* error) {
  // The shell's texts as commands, the others one file each, all run in one
  // go; an end mark follows each --xpath answer (an empty node-set ends
  // xmllint with status 10).
  const std::string mark = "<<end of answer>>\n";
  std::map<std::string, std::string> files = {{"doc.xml", xml}};
  std::string commands;
  // The setns commands go first: the prefixes must be bound before use, and their empty answers
  // are later dropped from the front by count.
  for (const auto& [prefix, uri] : prefixes) commands += "setns " + prefix + "=" + uri + "\n";
  size_t in_shell = 0;
  for (size_t i = 0; i < xpaths.size(); ++i) {
    if (XmllintNeedsShell(xpaths[i], prefixes)) {
      commands += "xpath " + xpaths[i] + "\n";
      ++in_shell;
    } else {
      char name[32];
      // The zero padding makes the glob's name order the input order; unpadded, q10 would sort
      // before q2 and answers would change places.
      std::snprintf(name, sizeof name, "q%06zu.txt", i);
      files[name] = xpaths[i];
    }
  }
  files["commands.txt"] = commands;
  // sh -c takes the argument after the script as $0, here the folder. With no q file the glob
  // stays literal, the -e test fails and the loop ends. The mark loses its newline because printf
  // writes it from the \n in its format.
  const std::string script =
      "for f in \"$0\"/q*.txt; do [ -e \"$f\" ] || break; xmllint --nocdata --xpath \"$(cat \"$f\")\" "
      "\"$0/doc.xml\" 2>&1; printf '" + mark.substr(0, mark.size() - 1) + "\\n'; done; "
      "printf '<<shell>>\\n'; xmllint --nocdata --shell \"$0/doc.xml\" <\"$0/commands.txt\" 2>&1";
  nimbo_testing::OneShotOracle xmllint;
  if (!xmllint.Run({"sh", "-c", script, "{dir}"}, files)) {
    *error = xmllint.Error();
    return {};
  }
  const std::string& out = xmllint.Output();
  const size_t shell_start = out.find("<<shell>>\n");
  if (shell_start == std::string::npos) {
    *error = "xmllint's shell did not start: " + out;
    return {};
  }
  std::vector<std::string> printed;
  for (size_t at = 0; at < shell_start;) {
    const size_t end = out.find(mark, at);
    // A piece without its mark ahead of the shell section ends the loop; the count check below
    // then reports the shortfall.
    if (end == std::string::npos || end > shell_start) break;
    std::string answer = out.substr(at, end - at);
    if (!answer.empty() && answer.back() == '\n') answer.pop_back();
    printed.push_back("xpath " + answer);
    at = end + mark.size();
  }
  // Each shell answer follows the prompt its command was read at; setns
  // answers nothing, and the last prompt meets the end of the commands.
  const std::string prompt = "/ > ";
  std::vector<std::string> shown;
  // 10 is the length of "<<shell>>\n".
  const std::string shell = out.substr(shell_start + 10);
  for (size_t at = shell.find(prompt); at != std::string::npos;) {
    const size_t start = at + prompt.size();
    const size_t next = shell.find(prompt, start);
    std::string answer =
        shell.substr(start, next == std::string::npos ? std::string::npos : next - start);
    if (!answer.empty() && answer.back() == '\n') answer.pop_back();
    shown.push_back(answer);
    at = next;
  }
  // With 2 prefixes and 3 shell texts there are 6 prompts: dropping the last piece leaves 5,
  // dropping the setns answers leaves 3. The min keeps the erase in range when the shell stopped
  // early.
  if (!shown.empty()) shown.pop_back();
  shown.erase(shown.begin(),
              shown.begin() + static_cast<std::ptrdiff_t>(std::min(prefixes.size(), shown.size())));
  // The merge below indexes both lists without bounds checks, so both counts must be right first.
  if (printed.size() + in_shell != xpaths.size() || shown.size() != in_shell) {
    *error = "xmllint answered " + std::to_string(printed.size()) + " texts and " +
             std::to_string(shown.size()) + " shell commands of " + std::to_string(xpaths.size());
    return {};
  }
  // Only these three headings are shortened, "Object is a number : 5" to "number 5"; another
  // answer, such as a node-set or an error message, passes unchanged.
  const char* const heads[][2] = {{"Object is a number : ", "number "},
                                  {"Object is a string : ", "string "},
                                  {"Object is a Boolean : ", "boolean "}};
  std::vector<std::string> lines;
  // Each list keeps the order of its own texts, so one cursor per list is enough to restore the
  // input order.
  size_t next_printed = 0;
  size_t next_shown = 0;
  for (const std::string& xpath : xpaths) {
    if (!XmllintNeedsShell(xpath, prefixes)) {
      lines.push_back(printed[next_printed++]);
      continue;
    }
    std::string answer = shown[next_shown++];
    for (const auto& head : heads) {
      if (answer.rfind(head[0], 0) == 0) {
        answer = head[1] + answer.substr(std::string(head[0]).size());
        break;
      }
    }
    lines.push_back(answer);
  }
  return lines;
}

}  // namespace xpath_test
