// The tag-soup table: markup and the tree dump the builder gives for it.
#pragma once

#include <string_view>

namespace tree_builder_test {

// One case: input, settings and expected tree. It is an aggregate that the table fills by
// position, so the order of the members is part of every row. A row that needs a later member must
// also spell out those before it: the noscript row writes "false, true" to reach no_scripts, and
// the isindex rows write "false, false" before their second tree. A new member therefore belongs
// at the end with a default, or the existing rows would shift or fail to compile. The views point
// into string literals, so copies of a row stay valid.
struct TagSoupRow {
  // The input as bytes. A hex escape takes every hex digit that follows, so the byte-order-mark
  // rows split their literals; "\xBF" straight before "a" would be read as one number. At the
  // start of the data that mark leaves no trace in the tree, while after "<p>" its three bytes
  // become three characters of text, \00ef, \00bb and \00bf in the dump. A view made from a
  // literal also ends at the first zero byte, so markup holding one would be cut short without an
  // error from the compiler.
  std::string_view markup;
  // One line per node, two spaces deeper per level, each ending in a line break; text is quoted,
  // and a tab inside it shows as \0009. Doctypes get no line. "o1" stands on elements the markup
  // did not write, such as the tbody and tr for "<table><td>x", and "o7" on the caption made for
  // stray table content, as in "<table>text<tr>". The p of "<p>a" is left open and has no "c",
  // while the pre with an end tag has one. The comparison is by exact text, so a missing space or
  // line break matters.
  std::string_view dump;
  // Off means quirks mode unless the markup itself decides. With "<p><table>" the table lands
  // inside the p when this is off and beside it when on, so the same markup stands in the table
  // twice and markup alone does not identify a row. A doctype at the start, even after a comment,
  // has the same effect with the flag off. One that comes after "<p>a" is too late: the table
  // there stays inside its p.
  bool standards = false;
  // Decides how noscript is read. When set, its content is parsed as markup and the noscript
  // element itself is not in the tree, so the p sits straight in the div. When clear, the element
  // is kept and its content is a single text, "<p>a</p>", tags included. Both forms stand in the
  // table with the same markup.
  bool no_scripts = false;
  // The tree with the document's insertion hooks, where they add to it;
  // empty when it is the same.
  std::string_view hooked_dump = {};

  // The tree to expect when the hooks are on. Only the isindex rows give one of their own: there
  // the element gains an hr, the prompt text, a br, an input and another hr as children. For the
  // rest this falls back to dump, so a caller need not know which rows differ. Because empty means
  // "the same", a row cannot use hooked_dump to say that the hooked tree is empty.
  std::string_view HookedDump() const { return hooked_dump.empty() ? dump : hooked_dump; }
};

// "e#N" and "*" show elements that end before their last descendant. N is the number of a dump
// line, counted from 1, and that line carries the "*". In "<b>1<i>2</b>3</i>4" the lines are html,
// head, body, b, "1", i and "2", so b has e#7: it ends after "2", although "3" still sits below it
// in the tree. Adding or removing a line above the marked one means renumbering. Nested cases may
// mark several lines, as the ul row does with 10 and 11. Being inline, the table is one object
// however many sources include it.
inline constexpr TagSoupRow TAG_SOUP_ROWS[] = {
    {"<p>a",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <p>\n"
         "      \"a\"\n"},
    {"a<b",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    \"a<b\"\n"},
    // A "<" before a space or a digit is text.
    {"a < b<1 c",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    \"a < b<1 c\"\n"},
    // The line break after <pre> is not content.
    {"<pre>\r\ntext</pre>",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <pre> c\n"
         "      \"text\"\n"},
    // A self-closed script with a source.
    {"<script src=x/>a",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "    <script> src=\"x/\" c\n"
         "  <body> o1 c\n"
         "    \"a\"\n"},
    // The short doctype is standards mode: the table ends the p.
    {"<!DOCTYPE html><p><table>",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <p>\n"
         "    <table>\n"},
    // "<!-->": an empty comment in quirks mode; in standards mode the
    // comment runs to the next "-->".
    {"<!-->a-->b",
         "<!---->\n"
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    \"a-->b\"\n"},
    {"<!-->a-->b",
         "<!-->a-->\n"
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    \"b\"\n", true},
    // An unclosed comment at the end of the data: in quirks mode it ends at
    // the first ">"; in standards mode it takes the rest.
    {"<p><!-- abc > def",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <p>\n"
         "      <!-- abc -->\n"
         "      \" def\"\n"},
    {"<p><!-- abc > def",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <p>\n"
         "      <!-- abc > def-->\n", true},
    // A quoted ">" stays in the value; a quote the data ends in is read
    // again, the value stopping at the ">".
    {"<a href=\"x>y\">t</a>",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <a> href=\"x>y\" c\n"
         "      \"t\"\n"},
    {"<a href=\"x>y",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <a> href=\"x\"\n"
         "      \"y\"\n"},
    // "</>" is an end tag without a name.
    {"a</>b",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    \"a\"\n"
         "    \"b\"\n"},
    {"<b>1<i>2</b>3</i>4",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <b> e#7\n"
         "      \"1\"\n"
         "      <i> c\n"
         "        \"2\" *\n"
         "        \"3\"\n"
         "    \"4\"\n"},
    {"<div><span>a</div>b",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <div> c\n"
         "      <span>\n"
         "        \"a\"\n"
         "    \"b\"\n"},
    {"<p><b>x<div>y</div>z",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <p> e#6\n"
         "      <b>\n"
         "        \"x\" *\n"
         "        <div> c\n"
         "          \"y\"\n"
         "        \"z\"\n"},
    {"<table><td>x",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <table>\n"
         "      <tbody> o1\n"
         "        <tr> o1\n"
         "          <td>\n"
         "            \"x\"\n"},
    {"<table>text<tr> <td>c",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <table>\n"
         "      <caption> o7 c\n"
         "        \"text\"\n"
         "      <tbody> o1\n"
         "        <tr>\n"
         "          <td>\n"
         "            \"c\"\n"},
    {"<table> <tr>t</tr></table>",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <table> c\n"
         "      <tbody> o1 c\n"
         "        <tr> c\n"
         "          <caption> o7 c\n"
         "            \"t\"\n"},
    {"<select><option>a<select>b",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <select> c\n"
         "      <option>\n"
         "        \"a\"\n"
         "    \"b\"\n"},
    {"<table><tr><td><table><tr><td>x</table>y</table>z",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <table> c\n"
         "      <tbody> o1 c\n"
         "        <tr>\n"
         "          <td>\n"
         "            <table> c\n"
         "              <tbody> o1 c\n"
         "                <tr>\n"
         "                  <td>\n"
         "                    \"x\"\n"
         "            \"y\"\n"
         "    \"z\"\n"},
    {"<table><table>",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <table>\n"
         "    <table>\n"},
    {"<p><table>",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <p>\n"
         "      <table>\n"},
    {"<p><table>",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <p>\n"
         "    <table>\n", true},
    {"<table></p>z</table>",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <table> c\n"
         "      <caption> o7 c\n"
         "        <p> c\n"
         "        \"z\"\n"},
    {"<div></p></p>x</div>",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <div> c\n"
         "      <p> c\n"
         "      \"x\"\n"},
    {"<ul><li>a<ol><li>b</li></ol><li>c</ul>",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <ul> c\n"
         "      <li>\n"
         "        \"a\"\n"
         "        <ol> c\n"
         "          <li> c\n"
         "            \"b\"\n"
         "      <li>\n"
         "        \"c\"\n"},
    {"<ul><li>a<ol><b>x</li>y</ol>z</ul>",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <ul> e#11\n"
         "      <li> e#11\n"
         "        \"a\"\n"
         "        <ol> e#10\n"
         "          <b>\n"
         "            \"x\"\n"
         "            \"y\" *\n"
         "            \"z\" *\n"},
    {"<h1>a</h3>b",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <h1> c\n"
         "      \"a\"\n"
         "    \"b\"\n"},
    {"<table><tr><td>a</tr>b",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <table>\n"
         "      <tbody> o1\n"
         "        <tr>\n"
         "          <td>\n"
         "            \"a\"\n"
         "            \"b\"\n"},
    {"<a name=x><div>y</div>",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <a> name=\"x\"\n"
         "    <div> c\n"
         "      \"y\"\n"},
    {"<a href=x><div>y</div>",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <a> href=\"x\"\n"
         "      <div> c\n"
         "        \"y\"\n"},
    {"<a onclick=f><div>y</div>",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <a> onclick=\"f\"\n"
         "      <div> c\n"
         "        \"y\"\n"},
    {"<form><form id=2><input></form>",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <form> c\n"
         "      <input>\n"},
    {"<div><form>a</div>b</form>c",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <div> c\n"
         "      <form> c\n"
         "        \"a\"\n"
         "    \"b\"\n"
         "    \"c\"\n"},
    {"<head> </head> <body>x",
         "<html> o1 c\n"
         "  <head> c\n"
         "    \" \"\n"
         "  <body>\n"
         "    \"x\"\n"},
    {"x<body>",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    \"x\"\n"},
    {"<head><body>y",
         "<html> o1 c\n"
         "  <head> c\n"
         "  <body>\n"
         "    \"y\"\n"},
    {"<html><body>a<html lang=en>b",
         "<html> lang=\"en\"\n"
         "  <head> o1 c\n"
         "  <body>\n"
         "    \"a\"\n"
         "    \"b\"\n"},
    {"<body bgcolor=red>a<body text=blue>b</body>c</html>d",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> bgcolor=\"red\" text=\"blue\" c\n"
         "    \"a\"\n"
         "    \"b\"\n"
         "    \"c\"\n"
         "    \"d\"\n"},
    {"\xEF""\xBB""\xBF""<p>a",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <p>\n"
         "      \"a\"\n"},
    {"<p>\xEF""\xBB""\xBF""a",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <p>\n"
         "      \"\\00ef\\00bb\\00bfa\"\n"},
    {"<!-- c --><!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\"><p><table>",
         "<!-- c -->\n"
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <p>\n"
         "    <table>\n"},
    {"<p>a<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\"><p><table>",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <p>\n"
         "      \"a\"\n"
         "    <p>\n"
         "      <table>\n"},
    {"<div><noscript><p>a</p></noscript></div>",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <div> c\n"
         "      <p> c\n"
         "        \"a\"\n", false, true},
    {"<div><noscript><p>a</p></noscript></div>",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <div> c\n"
         "      <noscript> c\n"
         "        \"<p>a</p>\"\n"},
    {"<p>a<li>b<li>c",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <p>\n"
         "      \"a\"\n"
         "    <li>\n"
         "      \"b\"\n"
         "    <li>\n"
         "      \"c\"\n"},
    {"<dl><dt>a<dd>b<dt>c</dl>",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <dl> c\n"
         "      <dt>\n"
         "        \"a\"\n"
         "      <dd>\n"
         "        \"b\"\n"
         "      <dt>\n"
         "        \"c\"\n"},
    {"<p>x<dt>y",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <p>\n"
         "      \"x\"\n"
         "    <dt>\n"
         "      \"y\"\n"},
    {"<nobr>a<nobr>b</nobr>c",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <nobr>\n"
         "      \"a\"\n"
         "    <nobr> c\n"
         "      \"b\"\n"
         "    \"c\"\n"},
    {"<b><nobr>a<i>b</nobr>c</i>d",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <b>\n"
         "      <nobr> e#8\n"
         "        \"a\"\n"
         "        <i> c\n"
         "          \"b\" *\n"
         "          \"c\"\n"
         "      \"d\"\n"},
    {"<button>a<button>b",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <button>\n"
         "      \"a\"\n"
         "    <button>\n"
         "      \"b\"\n"},
    {"<button><input>x</button>",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <button> c\n"
         "      \"x\"\n"},
    {"<select><input>a",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <select>\n"
         "    <input>\n"
         "    \"a\"\n"},
    {"<select><option>a<option>b<optgroup>c</select>d",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <select> c\n"
         "      <option>\n"
         "        \"a\"\n"
         "      <option>\n"
         "        \"b\"\n"
         "      <optgroup>\n"
         "    \"d\"\n"},
    {"<table><colgroup><col>x",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <table>\n"
         "      <colgroup>\n"
         "        <col>\n"
         "      <caption> o7\n"
         "        \"x\"\n"},
    {"<frameset><frame><p>x</frameset>",
         "<html> o1 c\n"
         "  <frameset> c\n"
         "    <frame>\n"},
    {"<plaintext>a<b>&amp;</plaintext>",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <plaintext>\n"
         "      \"a<b>&amp;</plaintext>\"\n"},
    {"<title>a&amp;b<i></title>c",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "    <title> c\n"
         "      \"a&b<i>\"\n"
         "  <body> o1 c\n"
         "    \"c\"\n"},
    {"<textarea>x<b>&lt;</textarea>y",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <textarea> c\n"
         "      \"x<b><\"\n"
         "    \"y\"\n"},
    {"<xmp>a<b>&amp;</xmp>",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <xmp> c\n"
         "      \"a<b>&amp;\"\n"},
    {"<p>a</br>b",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <p>\n"
         "      \"a\"\n"
         "      <br>\n"
         "      \"b\"\n"},
    {"<foo>a<bar>b</FOO>c",
         "<html> o1 c\n"
         "  <body> o1 c\n"
         "    <foo>\n"
         "      \"a\"\n"
         "      <bar>\n"
         "        \"b\"\n"
         "        \"c\"\n"},
    {"<foo>a</bar>b",
         "<html> o1 c\n"
         "  <body> o1 c\n"
         "    <foo>\n"
         "      \"a\"\n"
         "      \"b\"\n"},
    // A comment left open at the end is text from its "<!--"; the blank
    // text before it is whole, wherever the data is cut.
    {"\t<!--\t<!--x",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    \"<!--\\0009<!--x\"\n"},
    {"<!-- a --><?pi x?><!x><p>y<!-- z -->",
         "<!-- a -->\n"
         "<? x>\n"
         "<!x>\n"
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <p>\n"
         "      \"y\"\n"
         "      <!-- z -->\n"},
    {"<p><![CDATA[a<b]]>c",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <p>\n"
         "      \"a<bc\"\n"},
    {"<style>p{a:b}</style><p>x",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "    <style> c\n"
         "      \"p{a:b}\"\n"
         "  <body> o1 c\n"
         "    <p>\n"
         "      \"x\"\n"},
    {"<script>if(a<b)x()</script>y",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "    <script> c\n"
         "      \"if(a<b)x()\"\n"
         "  <body> o1 c\n"
         "    \"y\"\n"},
    {"<script src=a.js />z",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "    <script> src=\"a.js\" c\n"
         "  <body> o1 c\n"
         "    \"z\"\n"},
    {"<head><title>t</title><link rel=x><meta name=a></head>b",
         "<html> o1 c\n"
         "  <head> c\n"
         "    <title> c\n"
         "      \"t\"\n"
         "    <link> rel=\"x\"\n"
         "    <meta> name=\"a\"\n"
         "  <body> o1 c\n"
         "    \"b\"\n"},
    {"<map><area></map>x",
         "<html> o1 c\n"
         "  <map> c\n"
         "    <area>\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    \"x\"\n"},
    {"<table><caption>c<td>d",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <table>\n"
         "      <caption>\n"
         "        \"c\"\n"
         "      <tbody> o1\n"
         "        <tr> o1\n"
         "          <td>\n"
         "            \"d\"\n"},
    {"<table><tr><td>a<td>b<tr><th>c",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <table>\n"
         "      <tbody> o1\n"
         "        <tr>\n"
         "          <td>\n"
         "            \"a\"\n"
         "          <td>\n"
         "            \"b\"\n"
         "        <tr>\n"
         "          <th>\n"
         "            \"c\"\n"},
    {"<table><tbody><tr><td>a</tbody><tfoot><tr><td>f",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <table>\n"
         "      <tbody> c\n"
         "        <tr>\n"
         "          <td>\n"
         "            \"a\"\n"
         "      <tfoot>\n"
         "        <tr>\n"
         "          <td>\n"
         "            \"f\"\n"},
    {"<div>a<p>b<p>c</div>d",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <div> c\n"
         "      \"a\"\n"
         "      <p>\n"
         "        \"b\"\n"
         "      <p>\n"
         "        \"c\"\n"
         "    \"d\"\n"},
    {"<center><p>a<center>b",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <center>\n"
         "      <p>\n"
         "        \"a\"\n"
         "      <center>\n"
         "        \"b\"\n"},
    {"<ul><li>a</ul><li>b",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <ul> c\n"
         "      <li>\n"
         "        \"a\"\n"
         "    <li>\n"
         "      \"b\"\n"},
    {"<a href=1>a<a href=2>b",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <a> href=\"1\"\n"
         "      \"a\"\n"
         "    <a> href=\"2\"\n"
         "      \"b\"\n"},
    {"<b>a<p>b</b>c</p>d",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <b> e#7\n"
         "      \"a\"\n"
         "      <p> c\n"
         "        \"b\" *\n"
         "        \"c\"\n"
         "    \"d\"\n"},
    {"<i>a<div>b</i>c</div>",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <i> e#7\n"
         "      \"a\"\n"
         "      <div> c\n"
         "        \"b\" *\n"
         "        \"c\"\n"},
    {"<span><div>a</div></span>b",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <span> c\n"
         "      <div> c\n"
         "        \"a\"\n"
         "    \"b\"\n"},
    {"<div><span>a</p>b</div>",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <div> c\n"
         "      <span>\n"
         "        \"a\"\n"
         "        <p> c\n"
         "        \"b\"\n"},
    {"<p>a<form>b</form>",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <p>\n"
         "      \"a\"\n"
         "    <form> c\n"
         "      \"b\"\n"},
    {"<span>a</div>b",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <span>\n"
         "      \"a\"\n"
         "      \"b\"\n"},
    {"<table><tr><td><select><option>a</td>b</table>c",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <table> c\n"
         "      <tbody> o1 c\n"
         "        <tr>\n"
         "          <td> c\n"
         "            <select>\n"
         "              <option>\n"
         "                \"a\"\n"
         "          <caption> o7 c\n"
         "            \"b\"\n"
         "    \"c\"\n"},
    {"<table><form><tr><td>a</form>b</table>",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <table> c\n"
         "      <caption> o7 c\n"
         "        <form> c\n"
         "      <tbody> o1 c\n"
         "        <tr>\n"
         "          <td>\n"
         "            \"a\"\n"
         "            \"b\"\n"},
    {"</p>",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <p> c\n"},
    {"</b>a",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    \"a\"\n"},
    {"<BR>a</BR>b",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <br>\n"
         "    \"a\"\n"
         "    <br>\n"
         "    \"b\"\n"},
    {"<isindex>",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <isindex>\n",
         false, false,
         // Its content is made from the prompt, here the missing default.
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <isindex>\n"
         "      <hr>\n"
         "      \"\"\n"
         "      <br>\n"
         "      <input> type=\"text\" size=\"20\"\n"
         "      <hr>\n"},
    // The head takes an isindex; the body comes after the head.
    {"<head><isindex><title>t</title></head>x",
         "<html> o1 c\n"
         "  <head> c\n"
         "    <isindex>\n"
         "    <title> c\n"
         "      \"t\"\n"
         "  <body> o1 c\n"
         "    \"x\"\n",
         false, false,
         "<html> o1 c\n"
         "  <head> c\n"
         "    <isindex>\n"
         "      <hr>\n"
         "      \"\"\n"
         "      <br>\n"
         "      <input> type=\"text\" size=\"20\"\n"
         "      <hr>\n"
         "    <title> c\n"
         "      \"t\"\n"
         "  <body> o1 c\n"
         "    \"x\"\n"},
    {"<p><isindex prompt=\"Find &amp; go\">x",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <p>\n"
         "      <isindex> prompt=\"Find & go\"\n"
         "      \"x\"\n",
         false, false,
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <p>\n"
         "      <isindex> prompt=\"Find & go\"\n"
         "        <hr>\n"
         "        \"Find & go\"\n"
         "        <br>\n"
         "        <input> type=\"text\" size=\"20\"\n"
         "        <hr>\n"
         "      \"x\"\n"},
    {"<img src=a alt=b>",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <img> src=\"a\" alt=\"b\"\n"},
    {"<basefont size=9><p>a",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <basefont> size=\"9\"\n"
         "    <p>\n"
         "      \"a\"\n"},
    {"<option>a<optgroup>b",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <option>\n"
         "    \"a\"\n"
         "    <optgroup>\n"
         "    \"b\"\n"},
    {"<td>a",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    \"a\"\n"},
    {"<caption>a",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    \"a\"\n"},
    {"<legend>a",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <legend>\n"
         "    \"a\"\n"},
    {"<fieldset><legend>a</legend>b",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <fieldset>\n"
         "      <legend> c\n"
         "        \"a\"\n"
         "      \"b\"\n"},
    {"<html><head><script>a</script><style>b</style></head><body><p>c</p></body></html>",
         "<html> c\n"
         "  <head> c\n"
         "    <script> c\n"
         "      \"a\"\n"
         "    <style> c\n"
         "      \"b\"\n"
         "  <body> c\n"
         "    <p> c\n"
         "      \"c\"\n"},
    {"<listing>a</listing><pre>b",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <listing> c\n"
         "      \"a\"\n"
         "    <pre>\n"
         "      \"b\"\n"},
    {"<map>a</map>b",
         "<html> o1 c\n"
         "  <body> o1 c\n"
         "    <map> c\n"
         "      \"a\"\n"
         "    \"b\"\n"},
    {"<html><map><b>a</b></map>c",
         "<html>\n"
         "  <body> o1 c\n"
         "    <map> c\n"
         "      <b> c\n"
         "        \"a\"\n"
         "    \"c\"\n"},
    {"<table><tr><td>a<b>b</td>c</table>d",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <table> c\n"
         "      <tbody> o1 c\n"
         "        <tr>\n"
         "          <td> c\n"
         "            \"a\"\n"
         "            <b>\n"
         "              \"b\"\n"
         "          <caption> o7 c\n"
         "            \"c\"\n"
         "    \"d\"\n"},
    {"<div><b>a</div>b</b>c",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <div> e#6\n"
         "      <b> c\n"
         "        \"a\" *\n"
         "        \"b\"\n"
         "    \"c\"\n"},
    {"<h1>a<h2>b</h2>c",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <h1>\n"
         "      \"a\"\n"
         "      <h2> c\n"
         "        \"b\"\n"
         "      \"c\"\n"},
    {"<dl><dd>a<p>b<dt>c</dl>",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <dl> c\n"
         "      <dd>\n"
         "        \"a\"\n"
         "        <p>\n"
         "          \"b\"\n"
         "      <dt>\n"
         "        \"c\"\n"},
    {"<textarea></textarea>",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <textarea> c\n"},
    {"<p>a<table><tr><td>b</table>c",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <p>\n"
         "      \"a\"\n"
         "      <table> c\n"
         "        <tbody> o1 c\n"
         "          <tr>\n"
         "            <td>\n"
         "              \"b\"\n"
         "      \"c\"\n"},
    {"  < x",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    \"  < x\"\n"},
    {"<table>  < x<tr> </table>",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <table> c\n"
         "      <caption> o7 c\n"
         "        \"  < x\"\n"
         "      <tbody> o1 c\n"
         "        <tr>\n"},
    {"<table> <!-- b > c --> </table>x",
         "<html> o1 c\n"
         "  <head> o1 c\n"
         "  <body> o1 c\n"
         "    <table> c\n"
         "      <!-- b > c -->\n"
         "    \"x\"\n"},
};

}  // namespace tree_builder_test
