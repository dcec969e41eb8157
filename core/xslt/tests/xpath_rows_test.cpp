// The table of rows: each an expression in the test notation with its XPath
// text, over fixture documents, answered by the builders and the machine and
// compared with libxml2's XPath through python3-lxml on the same text.
// Rows where the rules here differ from libxml2 carry their own answer.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/xml/xml_namespaces.h"
#include "core/xslt/tests/xpath_oracle.h"
#include "core/xslt/tests/xpath_tree_fixture.h"
#include "testing/one_shot_oracle.h"

namespace {

using xpath_test::AskLxml;
using xpath_test::EvalOptions;
using xpath_test::Evaluate;
using xpath_test::OracleDocument;
using xpath_test::OracleRow;
using xpath_test::XmlTree;

// One case, written twice: notation goes to Evaluate and xpath to lxml, so the two must ask the
// same question. Both answers are a single line of text. For nodes it is N: with the count and the
// paths, as in N:2 /3 /3/7 for the parents of the e elements in "mixed". Numbers are n: with the
// bits of the double, booleans are b:true or b:false, and strings are s: with JSON quoting.
struct Row {
  // Has to be one of the names in Documents(). The tests look the tree up with operator[] and
  // dereference what they find, which for an unknown name would be an empty pointer.
  const char* document;
  const char* notation;
  // The notation can say more than this text. (var 3) and a plain 3 both stand beside "//v = 3",
  // so one lxml answer covers two ways of building the same comparison.
  const char* xpath;
  // Set on rows that list namespace nodes, whose order XPath 1.0 leaves to the implementation.
  // Evaluate then sorts the path texts before joining them, and the flag is passed to the lxml
  // side too.
  bool unordered = false;
  // Where the rules here answer otherwise than libxml2: the answer line.
  const char* own = nullptr;
};

// The names are the keys that rows use. Adding or moving a node in a fixture renumbers the paths
// in the rows' own answers. In "mixed" the root's children are comment 1, instruction 2, r 3 and
// comment 4, which is why paths inside r begin with /3.
const std::vector<OracleDocument>& Documents() {
  // Built at the first call and kept until the program ends, so the returned reference stays
  // valid, and so does the pointer to one element that the union test keeps. Building on demand
  // also lets another source file ask for the list during its own start-up.
  static const std::vector<OracleDocument> documents = {
      {"xhtml",
       "<html xmlns='http://www.w3.org/1999/xhtml'><head><title>T</title></head><body>"
       "<p id='a'>one <a href='x'>link</a> two</p><p id='b' class='c'>three<br/>four</p>"
       "<div><a href='y' id='x'>y</a><a>z</a><a id='x2' href=''>w</a></div></body></html>"},
      {"svg",
       "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='10'>"
       "<g id='g1'><rect x='1' y='2'/><use xlink:href='#g1'/></g><text>hi</text></svg>"},
      {"ns",
       "<r xmlns:p='urn:p' xmlns='urn:d'><p:a p:at='1' at='2'>x</p:a><b xmlns=''>y<c/></b><p:a>z</p:a></r>"},
      {"mixed",
       "<?xml version='1.0'?><!--top--><?top data?><r>a<![CDATA[b]]>c<e n='1'>d</e><!--c1--><?pi x?>tail"
       "<e n='2'/><e n='3'><e n='4'>e</e></e><f/></r><!--after-->"},
      {"nums",
       "<r><v>1</v><v>3</v><w>3</w><w>x</w><price>150</price><price>50</price><empty/><z>-0</z>"
       "<item><price>120</price></item><item><price>80</price></item></r>"},
      {"nest", "<r><a><a><b/></a><b/></a><a><b/><c><b/></c></a></r>"},
      // The element d taken out of its document; libxml2 reads it alone.
      {"detached", "<d id='1'>a<e n='1'>b<!--k--></e><e n='2'/>c<?t x?></d>"},
  };
  return documents;
}

// The text the C++ side reads: detached documents are cut from a larger one.
std::string OurText(const OracleDocument& document, bool* detach) {
  *detach = document.name == "detached";
  // The element w and the f after d give the detached element a former parent and sibling. A walk
  // that left the detached tree would meet them, while lxml reads d alone: "(//f)[last()]" on
  // "detached" must find nothing, and following::node() from the first e must stop at the end of
  // d.
  return *detach ? "<w>" + document.xml + "<f/></w>" : document.xml;
}

// The same bindings go to the notation builder and to lxml, so a prefix means one URI on both
// sides. The prefix d is needed for the default namespace of "ns", because an unprefixed name in
// XPath 1.0 is in no namespace: //b finds the b with xmlns='', and //d:b finds nothing there.
const std::vector<std::pair<std::string, std::string>>& Prefixes() {
  static const std::vector<std::pair<std::string, std::string>> prefixes = {
      {"h", "http://www.w3.org/1999/xhtml"},
      {"svg", "http://www.w3.org/2000/svg"},
      {"xlink", "http://www.w3.org/1999/xlink"},
      {"p", "urn:p"},
      {"d", "urn:d"},
  };
  return prefixes;
}

// Axes, node tests and order.
const Row AXES[] = {
    {"mixed", "(/ (child node))", "/child::node()"},
    {"mixed", "(/ (descendant node))", "/descendant::node()"},
    {"mixed", "(/ (descendant-or-self node))", "/descendant-or-self::node()"},
    {"mixed", "(/ (child r) (child text))", "/r/text()"},
    {"mixed", "(/ (child r) (child node))", "/r/node()"},
    {"mixed", "(/ (descendant e))", "/descendant::e"},
    {"mixed", "(/ (descendant e) (child e))", "//e/e"},
    {"mixed", "(/ (descendant e) (parent node))", "//e/parent::node()"},
    {"mixed", "(/ (descendant e (= (. (attribute n)) '4')) (ancestor node))", "//e[@n='4']/ancestor::node()"},
    {"mixed", "(/ (descendant e (= (. (attribute n)) '4')) (ancestor-or-self node))",
     "//e[@n='4']/ancestor-or-self::node()"},
    {"mixed", "(/ (descendant e (= (. (attribute n)) '1')) (following node))", "//e[@n='1']/following::node()"},
    {"mixed", "(/ (descendant e (= (. (attribute n)) '1')) (following-sibling node))",
     "//e[@n='1']/following-sibling::node()"},
    {"mixed", "(/ (descendant e (= (. (attribute n)) '4')) (preceding node))", "//e[@n='4']/preceding::node()"},
    {"mixed", "(/ (descendant e (= (. (attribute n)) '3')) (preceding-sibling node))",
     "//e[@n='3']/preceding-sibling::node()"},
    {"mixed", "(/ (descendant e (= (. (attribute n)) '3')) (preceding-sibling node 1))",
     "//e[@n='3']/preceding-sibling::node()[1]"},
    {"mixed", "(/ (descendant e) (self e))", "//e/self::e"},
    {"mixed", "(/ (descendant e) (attribute node))", "//e/attribute::node()"},
    {"mixed", "(/ (descendant e) (attribute n) (parent node))", "//e/@n/parent::node()"},
    // The following axis of an attribute begins with its element's first
    // child (libxml2 starts after the element's subtree).
    {"mixed", "(/ (descendant e 1) (attribute n) (following node))", "(//e)[1]/@n/following::node()", false,
     "N:10 /3/2/1 /3/3 /3/4 /3/5 /3/6 /3/7 /3/7/1 /3/7/1/1 /3/8 /4"},
    {"mixed", "(/ (child r) (child e 1) (attribute n) (preceding node))", "/r/e[1]/@n/preceding::node()"},
    {"mixed", "(/ (descendant e) (attribute n) (self node))", "//e/@n/self::node()"},
    {"mixed", "(/ (descendant e) (attribute n) (child node))", "//e/@n/child::node()"},
    {"mixed", "(/ (descendant e) (attribute n) (ancestor-or-self node))", "//e/@n/ancestor-or-self::node()"},
    {"mixed", "(/ (descendant comment))", "//comment()"},
    {"mixed", "(/ (descendant pi))", "//processing-instruction()"},
    {"mixed", "(/ (descendant pi=pi))", "//processing-instruction('pi')"},
    {"mixed", "(/ (descendant-or-self node) (child text))", "//text()"},
    {"mixed", "(/ (descendant text) (following-sibling node))", "/descendant::text()/following-sibling::node()"},
    {"ns", "(/ (descendant p:a))", "//p:a"},
    {"ns", "(/ (descendant d:b))", "//d:b"},
    {"ns", "(/ (descendant b))", "//b"},
    {"ns", "(/ (descendant p:*))", "//p:*"},
    {"ns", "(/ (descendant *))", "//*"},
    {"ns", "(/ (descendant node) (attribute *))", "//@*"},
    {"ns", "(/ (descendant node) (attribute p:*))", "//@p:*"},
    {"ns", "(/ (descendant node) (attribute p:at))", "//@p:at"},
    {"ns", "(/ (descendant node) (attribute at))", "//@at"},
    {"ns", "(/ (child d:r) (namespace node))", "/d:r/namespace::node()", true},
    // xmlns='' takes the default namespace away: no namespace node for it
    // (libxml2 gives one with an empty URI).
    {"ns", "(/ (descendant b) (namespace *))", "//b/namespace::*", true,
     "N:2 ns(p=urn:p) ns(xml=http://www.w3.org/XML/1998/namespace)"},
    {"ns", "(/ (descendant p:a 1) (namespace node) (parent node))", "(//p:a)[1]/namespace::node()/parent::node()"},
    {"svg", "(/ (descendant svg:use) (attribute xlink:href))", "//svg:use/@xlink:href"},
    {"svg", "(/ (descendant svg:*) (attribute *))", "//svg:*/@*"},
    {"nest", "(/ (descendant-or-self node) (child a))", "//a"},
    {"nest", "(/ (descendant-or-self node) (child a 1))", "//a[1]"},
    {"nest", "(/ (descendant-or-self node) (child a) (descendant-or-self node) (child b))", "//a//b"},
    {"nest", "(/ (descendant a) (descendant b))", "/descendant::a/descendant::b"},
    {"nest", "(/ (descendant a) (child b))", "/descendant::a/child::b"},
    {"nest", "(/ (descendant b) (ancestor a))", "/descendant::b/ancestor::a"},
    {"nest", "(/ (descendant b) (parent node))", "//b/.."},
    {"nest", "(/ (descendant b) (following a))", "//b/following::a"},
    {"nest", "(/ (descendant b) (preceding a))", "//b/preceding::a"},
    {"detached", "(/ (descendant-or-self node))", "/descendant-or-self::node()"},
    {"detached", "(/ (child d) (child node))", "/d/node()"},
    {"detached", "(/ (descendant e 1) (following node))", "/descendant::e[1]/following::node()"},
    {"detached", "(/ (descendant e (last)) (preceding node))", "/descendant::e[last()]/preceding::node()"},
    {"detached", "(/ (descendant comment) (ancestor node))", "//comment()/ancestor::node()"},
    {"detached", "(/ (descendant node) (attribute node))", "//attribute::node()"},
};

// Predicates, positions and unions.
const Row PREDICATES[] = {
    {"mixed", "(/ (child r) (child e 2))", "/r/e[2]"},
    {"mixed", "(/ (child r) (child e (last)))", "/r/e[last()]"},
    {"mixed", "(/ (descendant e (last)))", "/descendant::e[last()]"},
    {"mixed", "(filter (/ (descendant e)) (last))", "(//e)[last()]"},
    {"mixed", "(filter (/ (descendant e)) 2)", "(//e)[2]"},
    {"mixed", "(/ (child r) (child e 0))", "/r/e[0]"},
    {"mixed", "(/ (child r) (child e 1.5))", "/r/e[1.5]"},
    {"mixed", "(/ (child r) (child e (neg 1)))", "/r/e[-1]"},
    {"mixed", "(/ (child r) (child e 4294967296))", "/r/e[4294967296]"},
    {"mixed", "(/ (child r) (child e (= (position) (last))))", "/r/e[position()=last()]"},
    {"mixed", "(/ (child r) (child e 2 1))", "/r/e[2][1]"},
    {"mixed", "(/ (child r) (child e (> (position) 1) 2))", "/r/e[position()>1][2]"},
    // A position after a test that is no position still counts among each
    // parent's children.
    {"nest", "(/ (descendant-or-self node) (child a (. (child b)) 1))", "//a[b][1]"},
    {"nest", "(/ (descendant-or-self node) (child b (. (parent a)) (last)))",
     "//b[../self::a][last()]"},
    {"mixed", "(/ (child r) (child e 'x'))", "/r/e['x']"},
    {"mixed", "(/ (child r) (child e ''))", "/r/e['']"},
    {"mixed", "(/ (child r) (child e (. (child e))))", "/r/e[e]"},
    {"mixed", "(/ (child r) (child e (- (last) 1)))", "/r/e[last()-1]"},
    {"mixed", "(/ (descendant e) (ancestor-or-self node 2))", "//e/ancestor-or-self::node()[2]"},
    {"mixed", "(/ (descendant e (= (. (attribute n)) '4')) (ancestor node (last)))",
     "//e[@n='4']/ancestor::node()[last()]"},
    {"mixed", "(| (/ (descendant e)) (/ (descendant f)))", "//e | //f"},
    {"mixed", "(| (/ (descendant e)) (/ (descendant e)))", "//e | //e"},
    {"mixed", "(| (/ (descendant f)) (/ (child r) (child e 1)))", "//f | /r/e[1]"},
    {"mixed", "(filter (| (/ (descendant f)) (/ (descendant e))) 1)", "(//f | //e)[1]"},
    {"mixed", "(count (| (/ (descendant e)) (/ (descendant e))))", "count(//e | //e)"},
    {"mixed", "(| (| (/ (descendant e) (attribute n)) (/ (descendant f))) (/ (descendant e 2)))",
     "//e/@n | //f | /descendant::e[2]"},
    {"mixed", "(| (/ (descendant e) (descendant e)) (/ (descendant e) (attribute node)))",
     "//e//e | //e/@*"},
    {"mixed", "(filter (| (/ (descendant f)) (/ (descendant e))) (last))", "(//f | //e)[last()]"},
    // Two names from one start are one walk: nested, namespaced, a wildcard
    // of a namespace, a name that matches nothing, three names.
    {"nest", "(| (/ (descendant b)) (/ (descendant a)))", "//b | //a"},
    {"ns", "(| (/ (descendant p:a)) (/ (descendant c)))", "//p:a | //c"},
    {"ns", "(| (/ (descendant b)) (/ (descendant p:*)))", "//b | //p:*"},
    {"xhtml", "(| (/ (descendant h:a)) (/ (descendant a)))", "//h:a | //a"},
    {"xhtml", "(| (| (/ (descendant h:a)) (/ (descendant h:p))) (/ (descendant h:title)))",
     "//h:a | //h:p | //h:title"},
    {"detached", "(| (/ (descendant-or-self e)) (/ (descendant-or-self d)))",
     "/descendant-or-self::e | /descendant-or-self::d"},
    // The last node of a walk from the root, found from the end: the last
    // element deep inside, a comment inside an element, none at all, the
    // root's own tree ending in a comment after the document element.
    {"detached", "(filter (/ (descendant e)) (last))", "(//e)[last()]"},
    {"detached", "(filter (/ (descendant comment)) (last))", "(//comment())[last()]"},
    {"detached", "(filter (/ (descendant f)) (last))", "(//f)[last()]"},
    {"mixed", "(filter (/ (descendant-or-self *)) (last))", "(/descendant-or-self::*)[last()]"},
    {"mixed", "(filter (/ (descendant pi)) (last))", "(//processing-instruction())[last()]"},
    {"mixed", "(filter (/ (descendant comment)) (last))", "(//comment())[last()]"},
    {"nest", "(filter (/ (descendant b)) (last))", "(//b)[last()]"},
    {"mixed", "(| (/ (descendant e) (parent node)) (/ (descendant e)))", "//e/.. | //e"},
    {"xhtml", "(/ (descendant-or-self node) (child h:a (. (attribute href))))", "//h:a[@href]"},
    {"xhtml", "(/ (descendant-or-self node) (child * (= (. (attribute id)) 'x')))", "//*[@id='x']"},
    {"xhtml", "(/ (descendant-or-self node) (child * (!= (. (attribute id)) 'x')))",
     "//*[@id!='x']"},
    {"xhtml", "(/ (descendant-or-self node) (child h:a (= (. (attribute href)) '')))",
     "//h:a[@href='']"},
    {"xhtml", "(/ (descendant-or-self node) (child h:a (= (. (attribute *)) 'x')))",
     "//h:a[@*='x']"},
    {"xhtml", "(/ (descendant-or-self node) (child h:a (= (. (attribute id)) (var 'x'))))",
     "//h:a[@id='x']"},
    {"xhtml", "(/ (descendant h:p (= (. (attribute id)) 'b')) (child node))",
     "//h:p[@id='b']/node()"},
    {"nums", "(/ (descendant item (> (. (child price)) 100)))", "//item[price > 100]"},
    {"nums", "(/ (descendant price (> (number) 100)))", "//price[number() > 100]"},
};

// Comparisons, arithmetic, conversions and string values.
const Row SCALARS[] = {
    {"nums", "(= (/ (descendant v)) 3)", "//v = 3"},
    {"nums", "(!= (/ (descendant v)) 3)", "//v != 3"},
    {"nums", "(> (/ (descendant v)) 2)", "//v > 2"},
    {"nums", "(< (/ (descendant v)) 1)", "//v < 1"},
    {"nums", "(> 2 (/ (descendant v)))", "2 > //v"},
    {"nums", "(= (/ (descendant v)) (/ (descendant w)))", "//v = //w"},
    {"nums", "(!= (/ (descendant v)) (/ (descendant w)))", "//v != //w"},
    {"nums", "(!= (/ (descendant w)) (/ (descendant w)))", "//w != //w"},
    {"nums", "(!= (/ (child r) (child v 2)) (/ (child r) (child w 1)))", "/r/v[2] != /r/w[1]"},
    {"nums", "(< (/ (descendant v)) (/ (descendant price)))", "//v < //price"},
    {"nums", "(>= (/ (descendant v)) (/ (descendant price)))", "//v >= //price"},
    {"nums", "(<= (/ (descendant w)) (/ (descendant v)))", "//w <= //v"},
    {"nums", "(= (/ (descendant v)) '3')", "//v = '3'"},
    {"nums", "(= (/ (descendant none)) (/ (descendant none)))", "//none = //none"},
    {"nums", "(!= (/ (descendant none)) (/ (descendant none)))", "//none != //none"},
    {"nums", "(= (/ (descendant none)) (false))", "//none = false()"},
    {"nums", "(= (/ (descendant none)) (true))", "//none = true()"},
    {"nums", "(= (var (/ (descendant none))) (false))", "//none = false()"},
    {"nums", "(= (var (/ (descendant none))) (true))", "//none = true()"},
    {"nums", "(= (var (/ (descendant v))) (var 3))", "//v = 3"},
    {"nums", "(< (var (/ (descendant v))) (var (/ (descendant price))))", "//v < //price"},
    {"nums", "(= (/ (descendant v)) (true))", "//v = true()"},
    {"nums", "(< (/ (descendant none)) (true))", "//none < true()"},
    {"nums", "(= (true) 1)", "true() = 1"},
    {"nums", "(= '1' 1)", "'1' = 1"},
    {"nums", "(= 'abc' 'abc')", "'abc' = 'abc'"},
    {"nums", "(< '2' '10')", "'2' < '10'"},
    {"nums", "(!= (number 'x') (number 'x'))", "number('x') != number('x')"},
    {"nums", "(= (number 'x') (number 'x'))", "number('x') = number('x')"},
    {"nums", "(< (number 'x') 1)", "number('x') < 1"},
    {"nums", "(div 1 0)", "1 div 0"},
    {"nums", "(div (neg 1) 0)", "-1 div 0"},
    {"nums", "(div 0 0)", "0 div 0"},
    {"nums", "(mod 5 2)", "5 mod 2"},
    {"nums", "(mod 5 (neg 2))", "5 mod -2"},
    {"nums", "(mod (neg 5) 2)", "-5 mod 2"},
    {"nums", "(mod 5 0)", "5 mod 0"},
    {"nums", "(neg 0)", "-(0)"},
    {"nums", "(div 1 (neg 0))", "1 div -(0)"},
    {"nums", "(* (div 1 0) 0)", "(1 div 0) * 0"},
    {"nums", "(+ 0.1 0.2)", "0.1 + 0.2"},
    {"nums", "(- (/ (child r) (child price 1)) (/ (child r) (child price 2)))",
     "/r/price[1] - /r/price[2]"},
    {"nums", "(and (/ (descendant v)) (/ (descendant none)))", "//v and //none"},
    {"nums", "(or (/ (descendant none)) (= 1 1))", "//none or 1 = 1"},
    {"nums", "(string (div 1 0))", "string(1 div 0)"},
    {"nums", "(string (div (neg 1) 0))", "string(-1 div 0)"},
    {"nums", "(string (div 0 0))", "string(0 div 0)"},
    {"nums", "(string (neg 0))", "string(-0)"},
    {"nums", "(string 0.1)", "string(0.1)"},
    // Number texts: the shortest digits that read back, never an exponent
    // (libxml2 prints 15 significant digits and exponents).
    {"nums", "(string (+ 0.1 0.2))", "string(0.1 + 0.2)", false, "s:\"0.30000000000000004\""},
    {"nums", "(string (neg 1.5))", "string(-1.5)"},
    {"nums", "(string 123456789012)", "string(123456789012)", false, "s:\"123456789012\""},
    {"nums", "(string 0.000001)", "string(0.000001)", false, "s:\"0.000001\""},
    {"nums", "(string 1e21)", "string(1e21)", false, "s:\"1000000000000000000000\""},
    {"nums", "(string (neg 1.5e21))", "string(-1.5e21)", false, "s:\"-1500000000000000000000\""},
    {"nums", "(string 1.5e-7)", "string(1.5e-7)", false, "s:\"0.00000015\""},
    {"nums", "(string (neg 1.5e-7))", "string(-1.5e-7)", false, "s:\"-0.00000015\""},
    {"nums", "(string 1.2345678901234568e20)", "string(1.2345678901234568e20)", false,
     "s:\"123456789012345680000\""},
    {"nums", "(number ' 12 ')", "number(' 12 ')"},
    {"nums", "(number '12a')", "number('12a')"},
    {"nums", "(number '')", "number('')"},
    {"nums", "(number '.5')", "number('.5')"},
    {"nums", "(number '5.')", "number('5.')"},
    {"nums", "(number '.')", "number('.')"},
    {"nums", "(number '-.5')", "number('-.5')"},
    {"nums", "(number '1e3')", "number('1e3')"},
    {"nums", "(number '+5')", "number('+5')", false, "n:4014000000000000"},
    {"nums", "(number 'infinity')", "number('infinity')", false, "n:7ff0000000000000"},
    {"nums", "(number (/ (descendant z)))", "number(//z)"},
    {"nums", "(number (/ (descendant v)))", "number(//v)"},
    {"nums", "(number (true))", "number(true())"},
    {"nums", "(boolean (div 0 0))", "boolean(0 div 0)"},
    {"nums", "(boolean (neg 0))", "boolean(-0)"},
    {"nums", "(boolean 'false')", "boolean('false')"},
    {"nums", "(boolean (/ (descendant none)))", "boolean(//none)"},
    {"nums", "(boolean (/ (descendant v)))", "boolean(//v)"},
    {"nums", "(string (true))", "string(true())"},
    {"mixed", "(string (/))", "string(/)"},
    {"mixed", "(string (/ (child r)))", "string(/r)"},
    {"mixed", "(string (/ (child r) (child text)))", "string(/r/text())"},
    {"mixed", "(string (/ (descendant e) (attribute n)))", "string(//e/@n)"},
    {"mixed", "(string (/ (descendant comment)))", "string(//comment())"},
    {"mixed", "(string (/ (descendant pi=pi)))", "string(//processing-instruction('pi'))"},
    {"mixed", "(= (/ (child r) (child text)) 'abc')", "/r/text() = 'abc'"},
    {"mixed", "(= (/ (child r) (child text)) 'ab')", "/r/text() = 'ab'"},
    {"ns", "(string (/ (descendant p:a) (namespace p)))", "string(//p:a/namespace::p)"},
    {"ns", "(string (/ (descendant p:a) (attribute p:at)))", "string(//p:a/@p:at)"},
    {"xhtml", "(string (/ (descendant h:p 1)))", "string(//h:p[1])"},
    {"detached", "(string (/))", "string(/)"},
    {"detached", "(count (/ (descendant-or-self node)))", "count(/descendant-or-self::node())"},
    // Counted by the walk alone.
    {"detached", "(count (/ (descendant *)))", "count(//*)"},
    {"detached", "(count (/ (descendant comment)))", "count(//comment())"},
    {"mixed", "(count (/ (descendant-or-self *)))", "count(/descendant-or-self::*)"},
    {"mixed", "(count (/ (descendant pi)))", "count(//processing-instruction())"},
    {"nest", "(count (/ (descendant b)))", "count(//b)"},
    {"nest", "(count (/ (descendant f)))", "count(//f)"},
    {"detached", "(= (/ (descendant e) (attribute n)) 2)", "//e/@n = 2"},
    {"xhtml", "(count (/ (descendant-or-self node) (child h:a (. (attribute href)))))",
     "count(//h:a[@href])"},
};

// Runs a whole table in two ways. Check compares the answers with lxml or with the row's own line.
// CheckResumed compares interrupted runs with an uninterrupted one of the same expression, so it
// needs no outside process and treats rows with an own answer like the others.
class XPathRowsTest : public doctree_test::DoctreeFixture {
 protected:
  // Parses the fixtures, sends the whole table to lxml in one call, then evaluates the rows one by
  // one from the root and compares line i with row i. A wrong answer is reported and the loop goes
  // on, while a failed evaluation ends the table at that row.
  void Check(const Row* rows, size_t count) {
    // The trees are parsed once per table and shared by its rows, so a row must not depend on what
    // an earlier one did to the view.
    std::map<std::string, std::unique_ptr<XmlTree>> trees;
    for (const OracleDocument& document : Documents()) {
      bool detach = false;
      const std::string text = OurText(document, &detach);
      // The flag that OurText wrote travels with its text. Without it the tree for "detached"
      // would still have w as its outermost element, and the paths would no longer match those
      // lxml gives for d alone.
      trees[document.name] = std::make_unique<XmlTree>(text, detach);
    }
    EvalOptions options;
    for (const auto& [prefix, uri] : Prefixes()) options.prefixes[prefix] = uri;
    std::vector<OracleRow> asked;
    for (size_t i = 0; i < count; ++i) asked.push_back({rows[i].document, "", rows[i].xpath, rows[i].unordered});
    std::string error;
    // One call serves the whole table, so the external interpreter need not be started for each
    // row. The answers are matched to the rows by index alone, and asked must therefore keep the
    // order of rows.
    const std::vector<std::string> lines = AskLxml(Documents(), asked, Prefixes(), &error);
    // Guards the indexing below: if lxml could not be run or gave too few lines, the test stops
    // here and shows the error text instead of reading past the end of lines.
    ASSERT_EQ(lines.size(), count) << error;
    for (size_t i = 0; i < count; ++i) {
      const Row& row = rows[i];
      XmlTree& tree = *trees[row.document];
      ASSERT_TRUE(tree.view);
      // One options object is reused for the table, so the flag has to be written for each row;
      // otherwise a namespace row would leave sorting switched on for the rows after it and hide
      // mistakes in their order.
      options.unordered = row.unordered;
      const xpath_test::Evaluation got = Evaluate(tree.view.get(), tree.Root(), row.notation, options);
      // The status is tested before the line, since a failed run can leave the line empty or cut
      // short, and got.error says more than a mismatch would.
      ASSERT_EQ(got.status, STATUS_OK) << row.xpath << ": " << got.error;
      if (row.own) {
        EXPECT_EQ(got.line, row.own) << row.xpath;
        // An own answer is kept only as long as the two engines really differ. For string(1e21)
        // ours is s:"1000000000000000000000"; should libxml2 start to print the same digits, this
        // fails and the row can lose its own answer.
        EXPECT_NE(lines[i], row.own) << row.xpath << ": libxml2 now agrees; the row needs no answer of its own";
      } else {
        EXPECT_EQ(got.line, lines[i]) << row.xpath;
      }
      // Evaluate takes these counts after the nodes or the value have been released and the
      // producer reset, so anything above zero is an item or value block that the expression kept
      // hold of. A right answer with a leak still fails the row.
      EXPECT_EQ(got.items_in_use, 0) << row.xpath;
      EXPECT_EQ(got.value_blocks_in_use, 0) << row.xpath;
    }
  }

  // Every row again with the run's budget spent after 1, 2 and 5 steps:
  // each block goes on where it stopped, and the answers stay the same.
  void CheckResumed(const Row* rows, size_t count) {
    std::map<std::string, std::unique_ptr<XmlTree>> trees;
    for (const OracleDocument& document : Documents()) {
      bool detach = false;
      const std::string text = OurText(document, &detach);
      trees[document.name] = std::make_unique<XmlTree>(text, detach);
    }
    EvalOptions options;
    for (const auto& [prefix, uri] : Prefixes()) options.prefixes[prefix] = uri;
    for (size_t i = 0; i < count; ++i) {
      const Row& row = rows[i];
      XmlTree& tree = *trees[row.document];
      options.unordered = row.unordered;
      // Has to be put back for each row, because the inner loop leaves 5 in the shared options and
      // the baseline would then be an interrupted run as well.
      options.budget = 0;
      const std::string whole = Evaluate(tree.view.get(), tree.Root(), row.notation, options).line;
      // Different budgets stop the run at different places. With 1 it is interrupted as often as
      // it can be, while 2 and 5 let some steps run together and so stop in the middle of other
      // sequences.
      for (const uint64_t budget : {1u, 2u, 5u}) {
        options.budget = budget;
        const xpath_test::Evaluation got = Evaluate(tree.view.get(), tree.Root(), row.notation, options);
        EXPECT_EQ(got.status, STATUS_OK) << row.xpath;
        // The whole line is compared, so the count, the paths and their order must all survive the
        // interruptions.
        EXPECT_EQ(got.line, whole) << row.xpath << " blocked every " << budget;
        // Scalars without nodes take no steps; node-sets always do.
        if (budget == 1 && whole[0] == 'N') {
          // Shows that the run was really interrupted. If the budget had no effect, blocks would
          // be 0 and the equal answers above would prove nothing about resuming.
          EXPECT_GT(got.blocks, 0) << row.xpath;
        }
      }
    }
  }
};

// Besides the choice of nodes, these rows test order and uniqueness. In "mixed",
// //e/parent::node() starts from four e elements, three of them in r and one in the e with n='3',
// yet the answer names two nodes: N:2 /3 /3/7. The tables are passed with std::size because Check
// receives a plain pointer and cannot tell their length.
TEST_F(XPathRowsTest, AxesAndNodeTestsInDocumentOrder) { Check(AXES, std::size(AXES)); }
// Much here turns on what a position counts. In "mixed", /r/e[last()] counts the children of r and
// gives N:1 /3/7, while (//e)[last()] counts the whole set and gives the e nested in that one, N:1
// /3/7/1. In "nest", //a[b][1] counts anew under each parent and gives N:2 /1/1 /1/1/1.
TEST_F(XPathRowsTest, PredicatesPositionsAndUnions) { Check(PREDICATES, std::size(PREDICATES)); }
// Comparisons with a node-set ask whether some node fits. With v being 1 and 3, both //v = 3 and
// //v != 3 are true, and //v < 1 is false. Number answers are compared bit by bit, so zero and
// negative zero count as different results.
TEST_F(XPathRowsTest, ComparisonsArithmeticAndConversions) { Check(SCALARS, std::size(SCALARS)); }

// xmllint --xpath prints booleans and strings as they are; it cannot be
// given prefixes, so rows with prefixed names are left to lxml.
TEST_F(XPathRowsTest, XmllintAgreesWhereItPrintsAnAnswer) {
  // Trees for our side, including the detached one; xmllint gets the plain fixture text further
  // down.
  std::map<std::string, std::unique_ptr<XmlTree>> trees;
  for (const OracleDocument& document : Documents()) {
    bool detach = false;
    const std::string text = OurText(document, &detach);
    trees[document.name] = std::make_unique<XmlTree>(text, detach);
  }
  // Counts the rows that xmllint really answered, as the loop passes over many of them.
  int32_t asked = 0;
  for (const Row& row : SCALARS) {
    // Rows with an own answer are left out because xmllint evaluates with libxml2 itself and would
    // differ in the same way. The search for a colon drops prefixed names, and with them the rows
    // that spell out an axis, such as count(/descendant-or-self::node()).
    if (row.own || std::string(row.xpath).find(':') != std::string::npos) continue;
    XmlTree& tree = *trees[row.document];
    // Runs with default options and no prefixes, which is enough since no expression with a colon
    // gets this far.
    const xpath_test::Evaluation got = Evaluate(tree.view.get(), tree.Root(), row.notation);
    ASSERT_EQ(got.status, STATUS_OK) << row.xpath;
    // Numbers are passed over because our line holds the bits of the double, as in
    // n:4014000000000000 for 5, while xmllint prints decimal digits. That comparison is left to
    // the lxml rows.
    if (got.line[0] != 'b' && got.line[0] != 's') continue;
    // Looks up the fixture's own text and not the one from OurText: for "detached" xmllint must
    // read the element d alone, just as lxml does.
    std::string xml;
    for (const OracleDocument& document : Documents())
      if (document.name == row.document) xml = document.xml;
    nimbo_testing::OneShotOracle xmllint;
    // CDATA read as text, as the data model has it.
    ASSERT_TRUE(xmllint.Run({"xmllint", "--nocdata", "--xpath", row.xpath, "{dir}/doc.xml"}, {{"doc.xml", xml}}))
        << row.xpath << ": " << xmllint.Error();
    // A boolean loses its two-character mark, so b:true becomes true. A string is taken from
    // got.text, because the line carries JSON quotes and escapes that xmllint does not print.
    const std::string wanted = got.line[0] == 'b' ? got.line.substr(2) : got.text;
    std::string printed = xmllint.Output();
    // Takes off one line end at most, the one that closes the printout. Stripping more could eat
    // line ends that belong to the string itself, and an empty printout stays as it is.
    if (!printed.empty() && printed.back() == '\n') printed.pop_back();
    EXPECT_EQ(printed, wanted) << row.xpath;
    ++asked;
  }
  // Keeps the test from passing on nothing: if a change to the filters or to the answer marks made
  // the loop skip nearly every row, the comparisons would vanish without a failure.
  EXPECT_GT(asked, 20);
}

// Unions of two names walked from an element: the element itself taken
// when the axis includes it and it has either name.
TEST_F(XPathRowsTest, UnionsOfTwoNamesFromAnElement) {
  // A case that starts inside the tree instead of at the root. The expressions are relative, so
  // the element chosen decides the answer.
  struct ContextRow {
    int32_t element;  // the context, counted among the elements from 1
    const char* notation;
    const char* xpath;
  };
  // The elements of "nest" in document order are r 1, a 2, a 3, b 4, b 5, a 6, b 7, c 8 and b 9.
  // From 2, the first row takes the context itself and gives N:4 /1/1 /1/1/1 /1/1/1/1 /1/1/2,
  // while the third leaves it out because an a is neither b nor c. From 5, a b without children,
  // the last row gives N:0.
  const ContextRow rows[] = {
      {2, "(| (. (descendant-or-self a)) (. (descendant-or-self b)))",
       "descendant-or-self::a | descendant-or-self::b"},
      {2, "(| (. (descendant a)) (. (descendant b)))", "descendant::a | descendant::b"},
      {2, "(| (. (descendant-or-self b)) (. (descendant-or-self c)))",
       "descendant-or-self::b | descendant-or-self::c"},
      {6, "(| (. (descendant-or-self a)) (. (descendant-or-self c)))",
       "descendant-or-self::a | descendant-or-self::c"},
      {2, "(| (. (descendant a)) (. (descendant-or-self a)))",
       "descendant::a | descendant-or-self::a"},
      {5, "(| (. (descendant a)) (. (descendant b)))", "descendant::a | descendant::b"},
  };
  // Points into the static list, so it stays valid for the rest of the test.
  const OracleDocument* nest = nullptr;
  for (const OracleDocument& document : Documents())
    if (document.name == "nest") nest = &document;
  ASSERT_TRUE(nest);
  XmlTree tree(nest->xml, false);
  ASSERT_TRUE(tree.view);
  std::vector<OracleRow> asked;
  for (const ContextRow& row : rows)
    asked.push_back({"nest", "(//*)[" + std::to_string(row.element) + "]", row.xpath, false});
  std::string error;
  const std::vector<std::string> lines = AskLxml(Documents(), asked, Prefixes(), &error);
  ASSERT_EQ(lines.size(), std::size(rows)) << error;
  for (size_t i = 0; i < std::size(rows); ++i) {
    const ContextRow& row = rows[i];
    // Zero stands for no node, both as the end of the walk and as the sign that the context has
    // not been found yet.
    XmlTreeNode context = 0;
    int32_t seen = 0;
    for (XmlTreeNode node = tree.Root(); node && !context;
         node = tree.view->GetNextInDocument(node))
      if (tree.view->GetNodeType(node) == XML_TREE_ELEMENT && ++seen == row.element) context = node;
    // Fails when a row asks for an element number beyond the nine that "nest" has, before the zero
    // node can be used as a context.
    ASSERT_NE(context, 0u);
    EvalOptions options;
    // This run, made before a budget is set, is compared with lxml and then serves as the baseline
    // for the interrupted runs below.
    const xpath_test::Evaluation whole = Evaluate(tree.view.get(), context, row.notation, options);
    ASSERT_EQ(whole.status, STATUS_OK) << row.xpath << ": " << whole.error;
    EXPECT_EQ(whole.line, lines[i]) << row.xpath << " from element " << row.element;
    EXPECT_EQ(whole.items_in_use, 0) << row.xpath;
    // The loop ends at 3 and not 5, since these walks cover just a few nodes and a larger budget
    // might not be used up.
    for (const uint64_t budget : {1u, 2u, 3u}) {
      options.budget = budget;
      const xpath_test::Evaluation got = Evaluate(tree.view.get(), context, row.notation, options);
      EXPECT_EQ(got.line, whole.line) << row.xpath << " blocked every " << budget;
      // A walk that finds nothing has done no step to keep.
      if (budget == 1 && whole.line != "N:0") {
        // Makes sure that a walk with an answer was stopped at least once, so that the comparison
        // of lines tests resuming and not an undisturbed run.
        EXPECT_GT(got.blocks, 0) << row.xpath << " from element " << row.element;
      }
    }
  }
}

TEST_F(XPathRowsTest, BlockedRunsResumeWithTheSameAnswers) {
  CheckResumed(AXES, std::size(AXES));
  CheckResumed(PREDICATES, std::size(PREDICATES));
  CheckResumed(SCALARS, std::size(SCALARS));
}

}  // namespace

// The same table as XPath text, for the parser's tests.
#include "core/xslt/tests/xpath/xpath_text_rows.h"

namespace xpath_test {

// These functions make the tables usable from other source files. Documents(), Prefixes() and
// OurText() sit in an unnamed namespace and cannot be linked to from outside, so they are passed
// on under xpath_test.
const std::vector<OracleDocument>& RowDocuments() { return Documents(); }
const std::vector<std::pair<std::string, std::string>>& RowPrefixes() { return Prefixes(); }
// Writes *detach in either case, so the pointer must not be null. The caller has to build its tree
// with that flag, as the tests above do.
std::string RowDocumentText(const OracleDocument& document, bool* detach) { return OurText(document, detach); }

// Joins the tables in the order axes, predicates, scalars and drops the notation. A null own
// becomes an empty text, so a reader recognises a row without its own answer by emptiness.
std::vector<TextRow> RowsAsText() {
  std::vector<TextRow> rows;
  // The tables are arrays of different lengths, hence different types. Inside std::pair they decay
  // to pointers, which gives the three entries one type for the loop, and the length is kept
  // beside the pointer because it is lost in the decay.
  for (const auto& [table, count] : {std::pair{AXES, std::size(AXES)}, std::pair{PREDICATES, std::size(PREDICATES)},
                                     std::pair{SCALARS, std::size(SCALARS)}})
    for (size_t i = 0; i < count; ++i)
      rows.push_back({table[i].document, table[i].xpath, table[i].unordered, table[i].own ? table[i].own : ""});
  return rows;
}

}  // namespace xpath_test
