/* The CSS grammar: one LALR(1) automaton for every start mode, whose
   actions build through the StyleSheetParser. bison turns it into tables at
   build time. Actions never raise: a failed step stops the engine, which
   frees its grown stack, and Parse raises afterwards. */
%{
#include <cmath>

#include "core/base/format/rounding.h"
#include "core/base/memory/core_alloc.h"
#include "core/style/names/css_token_codes.h"
#include "core/style/parser/style_sheet_parser.h"
#include "core/style/values/css_hsl_to_rgb.h"

#define YYINITDEPTH 32
#define YYMAXDEPTH 10000
#define YYMALLOC CoreAlloc
#define YYFREE CoreFree

#define P parser
// A failed step ends the engine; the parser remembers why.
#define STEP(x) do { if (!(x)) YYABORT; } while (0)
%}

%code requires {
#include "core/style/parser/css_value_term.h"
class StyleSheetParser;
}

%code {
static int yylex(CssGrammarValue* value, StyleSheetParser* parser) { return parser->Lex(value); }
// The error productions report; the engine only marks the parse failed.
static void yyerror(StyleSheetParser* parser, const char*) { parser->NoteSyntaxError(); }

namespace {

int32_t Lookahead(int yychar) { return yychar > 0 ? yychar : 0; }

CssValueTerm Term(uint32_t type, const CssGrammarValue& v) {
  CssValueTerm term;
  term.type = type;
  term.start = v.token.start;
  term.length = v.token.length;
  term.number = v.token.number;
  return term;
}

CssGrammarValue Word(int32_t word) {
  CssGrammarValue v;
  v.word = word;
  v.token.start = 0;
  v.token.length = 0;
  v.token.number = 0;
  return v;
}

// The numbers of a number term: integers become floats.
CssGrammarValue NumberTerm(int32_t token, const CssGrammarValue& v) {
  uint32_t type = CSS_VALUE_NUMBER;
  float number = v.token.number;
  switch (token) {
    case CSS_TOKEN_INTEGER: number = static_cast<float>(v.token.integer); break;
    case CSS_TOKEN_PERCENTAGE: type = CSS_VALUE_PERCENTAGE; break;
    case CSS_TOKEN_TIME: type = CSS_VALUE_TIME; break;
    case CSS_TOKEN_EMS: type = CSS_VALUE_EMS; break;
    case CSS_TOKEN_EXS: type = CSS_VALUE_EXS; break;
    case CSS_TOKEN_PX: type = CSS_VALUE_PX; break;
    case CSS_TOKEN_CM: type = CSS_VALUE_CM; break;
    case CSS_TOKEN_MM: type = CSS_VALUE_MM; break;
    case CSS_TOKEN_IN: type = CSS_VALUE_IN; break;
    case CSS_TOKEN_PT: type = CSS_VALUE_PT; break;
    case CSS_TOKEN_PC: type = CSS_VALUE_PC; break;
    case CSS_TOKEN_FREQ: type = CSS_VALUE_FREQ; break;
    case CSS_TOKEN_ANGLE: type = CSS_VALUE_ANGLE; break;
    case CSS_TOKEN_DIMENSION: type = CSS_VALUE_DIMENSION; break;
    case CSS_TOKEN_DPI: type = CSS_VALUE_DPI; break;
    default: break;
  }
  CssGrammarValue out = v;
  out.word = static_cast<int32_t>(type);
  out.token.number = number;
  return out;
}

// In double precision, so that 50% is 127.5 and rounds to 128.
int32_t ClampPercent(float percent) {
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  return RoundHalfUp(static_cast<double>(percent) * 255 * 0.01);
}

int32_t ClampByte(int32_t value) { return value < 0 ? 0 : value > 255 ? 255 : value; }

CssGrammarValue Rgb(int32_t r, int32_t g, int32_t b) {
  CssGrammarValue v = Word(static_cast<int32_t>(CSS_VALUE_RGB));
  v.token.start = r | (g << 8) | (b << 16);
  return v;
}

CssGrammarValue Hsl(float hue, float saturation, float lightness) {
  float h = std::fmod(hue, 360.0f);
  if (h < 0) h += 360.0f;
  CssGrammarValue v = Word(static_cast<int32_t>(CSS_VALUE_RGB));
  v.token.start = static_cast<int32_t>(CssHslToRgb(h, saturation, lightness));
  return v;
}

}  // namespace
}

%define api.pure full
%define api.value.type {CssGrammarValue}
%define api.token.prefix {GRAMMAR_}
%define api.prefix {css_grammar_}
%param {StyleSheetParser* parser}
%expect 0

%token CSS_TOKEN_SPACE 258 CSS_TOKEN_CDO 259 CSS_TOKEN_CDC 260 CSS_TOKEN_INCLUDES 261
%token CSS_TOKEN_DASHMATCH 262 CSS_TOKEN_PREFIXMATCH 263 CSS_TOKEN_SUFFIXMATCH 264
%token CSS_TOKEN_SUBSTRINGMATCH 265 CSS_TOKEN_INVALID_STRING 266 CSS_TOKEN_STRING 267
%token CSS_TOKEN_IDENT 268 CSS_TOKEN_HASH 269 CSS_TOKEN_IMPORT_SYM 270 CSS_TOKEN_PAGE_SYM 271
%token CSS_TOKEN_MEDIA_SYM 272 CSS_TOKEN_FONT_FACE_SYM 273 CSS_TOKEN_CHARSET_SYM 274
%token CSS_TOKEN_NAMESPACE_SYM 275 CSS_TOKEN_ATKEYWORD 276 CSS_TOKEN_IMPORTANT_SYM 277
%token CSS_TOKEN_EMS 278 CSS_TOKEN_EXS 279 CSS_TOKEN_PX 280 CSS_TOKEN_CM 281 CSS_TOKEN_MM 282
%token CSS_TOKEN_IN 283 CSS_TOKEN_PT 284 CSS_TOKEN_PC 285 CSS_TOKEN_ANGLE 286 CSS_TOKEN_TIME 287
%token CSS_TOKEN_FREQ 288 CSS_TOKEN_DIMENSION 289 CSS_TOKEN_PERCENTAGE 290 CSS_TOKEN_DPI 291
%token CSS_TOKEN_NUMBER 292 CSS_TOKEN_INTEGER 293 CSS_TOKEN_NTH_N 294 CSS_TOKEN_URI 295
%token CSS_TOKEN_FUNCTION 296 CSS_TOKEN_UNICODE_RANGE 297 CSS_TOKEN_RGB_FUNC 298
%token CSS_TOKEN_HSL_FUNC 299 CSS_TOKEN_NOT_FUNC 300 CSS_TOKEN_RGBA_FUNC 301
%token CSS_TOKEN_HSLA_FUNC 302 CSS_TOKEN_ATTR_FUNC 303 CSS_TOKEN_COUNTER_FUNC 304
%token CSS_TOKEN_COUNTERS_FUNC 305 CSS_TOKEN_RECT_FUNC 306 CSS_TOKEN_RESERVED_307 307
%token CSS_TOKEN_MEDIA_AND 308 CSS_TOKEN_MEDIA_NOT 309 CSS_TOKEN_MEDIA_ONLY 310
%token CSS_TOKEN_LANG_FUNC 311 CSS_TOKEN_SKIN_FUNC 312 CSS_TOKEN_LANGUAGE_STRING_FUNC 313
%token CSS_TOKEN_NTH_CHILD_FUNC 314 CSS_TOKEN_NTH_OF_TYPE_FUNC 315 CSS_TOKEN_NTH_LAST_CHILD_FUNC 316
%token CSS_TOKEN_NTH_LAST_OF_TYPE_FUNC 317 CSS_TOKEN_EOF 318 CSS_TOKEN_DELIM 319
%token CSS_START_STYLE_ATTR_QUIRKS 320 CSS_START_STYLE_ATTR_STRICT 321 CSS_START_PROPERTY_VALUE 322
%token CSS_START_RULE 323 CSS_START_STYLE_RULE 324 CSS_START_CHARSET_RULE 325
%token CSS_START_IMPORT_RULE 326 CSS_START_MEDIA_RULE 327 CSS_START_FONT_FACE_RULE 328
%token CSS_START_PAGE_RULE 329 CSS_START_SELECTOR 330 CSS_START_PAGE_SELECTOR 331
%token CSS_START_MEDIA_LIST 332 CSS_START_MEDIA_QUERY 333

%start start

%%

start
  : sgml_comments rule_list CSS_TOKEN_EOF
  | CSS_START_STYLE_ATTR_STRICT recovery_point opt_space declaration_list opt_close_brace CSS_TOKEN_EOF
  | CSS_START_STYLE_ATTR_QUIRKS recovery_point opt_space quirks_attribute_body
  | CSS_START_PROPERTY_VALUE opt_space value_expression priority CSS_TOKEN_EOF
      { STEP(P->HasDeclarationList() || P->SetDeclarationList());
        STEP(P->ParseDeclarationValue(P->PropertyId(), $4.word != 0)); }
  | CSS_START_STYLE_RULE opt_space ruleset opt_space CSS_TOKEN_EOF
  | CSS_START_CHARSET_RULE opt_space charset_rule opt_space CSS_TOKEN_EOF
  | CSS_START_IMPORT_RULE opt_space import_rule opt_space CSS_TOKEN_EOF
  | CSS_START_MEDIA_RULE opt_space media_rule opt_space CSS_TOKEN_EOF
  | CSS_START_FONT_FACE_RULE opt_space font_face_rule opt_space CSS_TOKEN_EOF
  | CSS_START_PAGE_RULE opt_space page_rule opt_space CSS_TOKEN_EOF
  | CSS_START_RULE opt_space single_rule opt_space CSS_TOKEN_EOF
  | CSS_START_SELECTOR opt_space selector_list CSS_TOKEN_EOF
      { if ($3.word) STEP(P->ReplaceSelectors(0, 0)); else P->EmptySelectorLists(); }
  | CSS_START_PAGE_SELECTOR opt_space page_start CSS_TOKEN_EOF
      { STEP(P->ReplaceSelectors($3.token.start, $3.token.length)); }
  | CSS_START_MEDIA_LIST opt_space media_list CSS_TOKEN_EOF
  | CSS_START_MEDIA_QUERY opt_space media_query CSS_TOKEN_EOF
  ;

recovery_point
  : %empty { P->MarkRecoveryPoint(Lookahead(yychar)); }
  ;

opt_close_brace
  : %empty
  | '}' { P->UndoLastDeclaration(); }
  ;

quirks_attribute_body
  : declaration_list opt_close_brace CSS_TOKEN_EOF
  | '{' recovery_point opt_space declaration_list '}' opt_space CSS_TOKEN_EOF
  ;

single_rule
  : ruleset | charset_rule | import_rule | media_rule | font_face_rule | page_rule
  ;

rule_list
  : %empty
  | rule_list recovery_point rule sgml_comments
  ;

rule
  : ruleset { P->RaiseRuleOrder(2); }
  | media_rule { P->RaiseRuleOrder(2); }
  | page_rule { P->RaiseRuleOrder(2); }
  | font_face_rule { P->RaiseRuleOrder(2); }
  | import_rule
  | namespace_rule { P->RaiseRuleOrder(1); }
  | unknown_at_rule
  | charset_rule
  | error CSS_TOKEN_CDC
      { P->EmptySelectorLists(); P->ReportError(u"Syntax error before comment end (\"-->\")", 3); }
  ;

charset_rule
  : CSS_TOKEN_CHARSET_SYM opt_space CSS_TOKEN_STRING opt_space ';'
      { STEP(P->CreateCharsetRule($3.token.start, $3.token.length)); }
  | CSS_TOKEN_CHARSET_SYM at_rule_error { P->ReportError(u"@charset syntax error", 3); }
  ;

at_rule_error
  : error ';' { P->EmptySelectorLists(); P->SkipAfterError(';', false); }
  | error '}' { P->EmptySelectorLists(); P->SkipAfterError('}', false); }
  ;

namespace_rule
  : CSS_TOKEN_NAMESPACE_SYM opt_space CSS_TOKEN_IDENT opt_space namespace_uri opt_space ';'
      { STEP(P->AddNamespace($3.token.start, $3.token.length, $5.token.start, $5.token.length)); }
  | CSS_TOKEN_NAMESPACE_SYM opt_space namespace_uri opt_space ';'
      { STEP(P->AddNamespace(0, -1, $3.token.start, $3.token.length)); }
  | CSS_TOKEN_NAMESPACE_SYM at_rule_error { P->ReportError(u"@namespace syntax error", 3); }
  ;

namespace_uri : CSS_TOKEN_STRING | CSS_TOKEN_URI ;
import_href : CSS_TOKEN_STRING | CSS_TOKEN_URI ;

unknown_at_rule
  : CSS_TOKEN_ATKEYWORD opt_space any_token_list unknown_at_rule_end { P->ReportError(u"Unknown at-rule", 2); }
  | CSS_TOKEN_ATKEYWORD at_rule_error { P->ReportError(u"Unknown at-rule with syntax error", 3); }
  ;

unknown_at_rule_end : block | ';' ;

block : '{' opt_space block_contents '}' ;

block_contents
  : %empty
  | block_contents block_item
  ;

block_item
  : any_token opt_space
  | block opt_space
  | CSS_TOKEN_IMPORT_SYM opt_space
  | CSS_TOKEN_PAGE_SYM opt_space
  | CSS_TOKEN_MEDIA_SYM opt_space
  | CSS_TOKEN_FONT_FACE_SYM opt_space
  | CSS_TOKEN_CHARSET_SYM opt_space
  | CSS_TOKEN_NAMESPACE_SYM opt_space
  | CSS_TOKEN_ATKEYWORD opt_space
  | ';' opt_space
  ;

any_token
  : CSS_TOKEN_IDENT | CSS_TOKEN_NUMBER | CSS_TOKEN_INTEGER | CSS_TOKEN_NTH_N | CSS_TOKEN_IMPORTANT_SYM
  | CSS_TOKEN_EMS | CSS_TOKEN_EXS | CSS_TOKEN_PX | CSS_TOKEN_CM | CSS_TOKEN_MM | CSS_TOKEN_IN
  | CSS_TOKEN_PT | CSS_TOKEN_PC | CSS_TOKEN_ANGLE | CSS_TOKEN_TIME | CSS_TOKEN_FREQ
  | CSS_TOKEN_PERCENTAGE | CSS_TOKEN_DPI | CSS_TOKEN_DIMENSION | CSS_TOKEN_INVALID_STRING
  | CSS_TOKEN_STRING | CSS_TOKEN_URI | CSS_TOKEN_HASH | CSS_TOKEN_UNICODE_RANGE
  | CSS_TOKEN_INCLUDES | CSS_TOKEN_DASHMATCH | CSS_TOKEN_PREFIXMATCH | CSS_TOKEN_SUFFIXMATCH
  | CSS_TOKEN_SUBSTRINGMATCH
  | CSS_TOKEN_MEDIA_AND | CSS_TOKEN_MEDIA_NOT | CSS_TOKEN_MEDIA_ONLY | CSS_TOKEN_DELIM
  | ':' | '.' | ',' | '/' | '+' | '-' | '>' | '*' | '$' | '~' | '#'
  | '(' any_token_list ')'
  | '[' any_token_list ']'
  /* A function's arguments run to its ")", which the tokenizer gives as a
     code of its own: without them any function in a skipped block would
     be a syntax error there. */
  | any_function opt_space any_token_list ')'
  ;

any_function
  : CSS_TOKEN_FUNCTION | CSS_TOKEN_RGB_FUNC | CSS_TOKEN_RGBA_FUNC | CSS_TOKEN_HSL_FUNC
  | CSS_TOKEN_HSLA_FUNC | CSS_TOKEN_ATTR_FUNC | CSS_TOKEN_LANG_FUNC | CSS_TOKEN_SKIN_FUNC
  ;

any_token_list
  : %empty
  | any_token_list any_token opt_space
  ;

sgml_comments
  : %empty
  | sgml_comments CSS_TOKEN_SPACE
  | sgml_comments CSS_TOKEN_CDO
  | sgml_comments CSS_TOKEN_CDC
  ;

opt_space
  : %empty
  | opt_space CSS_TOKEN_SPACE
  ;

space
  : CSS_TOKEN_SPACE
  | space CSS_TOKEN_SPACE
  ;

import_rule
  : CSS_TOKEN_IMPORT_SYM opt_space import_href opt_space media_list import_end
      { STEP(P->CreateImportRule($3.token.start, $3.token.length)); }
  | CSS_TOKEN_IMPORT_SYM opt_space import_href opt_space import_end
      { STEP(P->CreateImportRule($3.token.start, $3.token.length)); }
  | CSS_TOKEN_IMPORT_SYM at_rule_error { P->ReportError(u"@import syntax error", 3); }
  ;

import_end
  : ';'
  | CSS_TOKEN_EOF { P->Tokenizer().RepeatEndMarker(); }
  ;

media_rule
  : CSS_TOKEN_MEDIA_SYM opt_space media_list open_media_rule '{' opt_space media_rule_body '}'
      { P->EndMediaRule(); }
  | CSS_TOKEN_MEDIA_SYM at_rule_error { P->DropMediaRule(); P->ReportError(u"@media syntax error", 3); }
  ;

open_media_rule
  : %empty { STEP(P->CreateMediaRule()); }
  ;

media_rule_body
  : %empty
  | media_rule_body recovery_point ruleset opt_space
  ;

media_list
  : media_query { STEP(P->SetMediaList()); }
  | media_list ',' opt_space media_query { STEP(P->AppendMediaQuery()); }
  ;

media_query
  : media_query_prefix CSS_TOKEN_IDENT opt_space open_media_query media_expression_list
  | open_media_query_for_all media_expression opt_space media_expression_list
  ;

open_media_query
  : %empty { STEP(P->OpenMediaQuery($-1.token.start, $-1.token.length, $-2.word != 0)); }
  ;

/* A query that starts with its first feature test stands for all media. */
open_media_query_for_all
  : %empty { STEP(P->OpenMediaQueryForAll()); }
  ;

media_query_prefix
  : %empty { $$ = Word(0); }
  | CSS_TOKEN_MEDIA_ONLY opt_space { $$ = Word(0); }
  | CSS_TOKEN_MEDIA_NOT opt_space { $$ = Word(1); }
  ;

media_expression_list
  : %empty
  | media_expression_list CSS_TOKEN_MEDIA_AND opt_space media_expression opt_space
  ;

media_expression
  : '(' opt_space CSS_TOKEN_IDENT opt_space ')'
      { P->ClearValueTerms(); STEP(P->AddMediaExpression($3.token.start, $3.token.length)); }
  | '(' opt_space CSS_TOKEN_IDENT opt_space ':' opt_space value_expression ')'
      { STEP(P->AddMediaExpression($3.token.start, $3.token.length)); P->ClearValueTerms(); }
  | '(' error ')' { P->ClearValueTerms(); P->ReportError(u"Invalid media feature", 3); }
  ;

page_start
  : CSS_TOKEN_PAGE_SYM opt_space { $$ = Word(0); }
  | CSS_TOKEN_PAGE_SYM opt_space page_name opt_space { $$ = $3; }
  | CSS_TOKEN_PAGE_SYM opt_space pseudo_page opt_space { $$ = Word(0); }
  | CSS_TOKEN_PAGE_SYM opt_space page_name pseudo_page opt_space { $$ = $3; }
  ;

page_name : CSS_TOKEN_IDENT ;

pseudo_page
  : ':' CSS_TOKEN_IDENT { STEP(P->AddPageSelector($2.token.start, $2.token.length)); }
  ;

page_rule
  : page_start '{' opt_space recovery_point declaration_list '}'
      { STEP(P->CreatePageRule($1.token.start, $1.token.length)); }
  | CSS_TOKEN_PAGE_SYM at_rule_error { P->ReportError(u"@page syntax error", 3); }
  ;

font_face_rule
  : CSS_TOKEN_FONT_FACE_SYM opt_space '{' opt_space recovery_point declaration_list '}'
      { STEP(P->CreateFontFaceRule()); }
  | CSS_TOKEN_FONT_FACE_SYM at_rule_error { P->ReportError(u"@font-face syntax error", 3); }
  ;

ruleset
  : selector_list '{' opt_space recovery_point declaration_list '}'
      { if ($1.word) STEP(P->CreateStyleRule()); else P->EmptySelectorLists(); }
  | error '{' opt_space bad_selector declaration_list '}' { P->EmptySelectorLists(); }
  | error error '}' { P->EmptySelectorLists(); P->ReportError(u"Expected ruleset", 3); }
  ;

bad_selector
  : %empty
      { P->MarkRecoveryPoint(Lookahead(yychar)); P->EmptySelectorLists();
        P->ReportError(u"Selector syntax error", 3); }
  ;

declaration_list
  : new_declaration_list declaration
  | declaration_list recovery_point ';' opt_space declaration
  ;

new_declaration_list
  : %empty { STEP(P->SetDeclarationList()); }
  ;

declaration
  : property ':' opt_space value_expression priority
      { if ($1.word < 0) { P->ClearUndoPoint(); P->ClearValueTerms(); }
        else STEP(P->ParseDeclarationValue($1.word, $5.word != 0)); }
  | %empty { P->ClearUndoPoint(); }
  | error ';'
      { P->ReportError(u"Declaration syntax error", 3); P->ClearUndoPoint(); P->ClearValueTerms();
        P->SkipAfterError(';', true); }
  | error '}'
      { P->ReportError(u"Declaration syntax error", 3); P->ClearUndoPoint(); P->ClearValueTerms();
        P->SkipAfterError('}', true); }
  | error CSS_TOKEN_EOF
      { P->Tokenizer().RepeatEndMarker(); P->ClearUndoPoint(); P->ReportError(u"Declaration syntax error", 3); }
  ;

property
  : CSS_TOKEN_IDENT opt_space
      { $$ = $1; $$.word = P->Source().LookupPropertyName($1.token.start, $1.token.length);
        if ($$.word < 0) STEP(P->ReportUnknownProperty($1.token.start, $1.token.length)); }
  ;

priority
  : CSS_TOKEN_IMPORTANT_SYM opt_space { $$ = Word(1); }
  | %empty { $$ = Word(0); }
  ;

selector_list
  : selector
      { $$ = Word($1.word); if ($1.word) STEP(P->FinishSelector()); }
  | selector_list ',' opt_space selector
      { $$ = Word($1.word && $4.word); if ($$.word) STEP(P->FinishSelector()); }
  ;

selector
  : compound_selector
      { if ($1.word) STEP(P->StartSelector()); else P->DeleteLastCompound(); }
  | compound_selector space
      { $$ = $1; if ($1.word) STEP(P->StartSelector()); else P->DeleteLastCompound(); }
  | compound_selector combinator selector
      { $$ = Word($1.word && $3.word);
        if ($$.word) STEP(P->AddCompoundToSelector($2.word));
        else { P->DeleteLastCompound(); P->DropCurrentSelector(); } }
  | compound_selector space combinator selector
      { $$ = Word($1.word && $4.word);
        if ($$.word) STEP(P->AddCompoundToSelector($3.word));
        else { P->DeleteLastCompound(); P->DropCurrentSelector(); } }
  | compound_selector space selector
      { $$ = Word($1.word && $3.word);
        if ($$.word) STEP(P->AddCompoundToSelector(0));
        else { P->DeleteLastCompound(); P->DropCurrentSelector(); } }
  ;

combinator
  : '+' opt_space { $$ = Word('+'); }
  | '>' opt_space { $$ = Word('>'); }
  | '~' opt_space { $$ = Word('~'); }
  ;

compound_selector
  : element_name specifier_list { $$ = Word($2.word); }
  | '|' no_namespace element_name default_namespace specifier_list { $$ = Word($5.word); }
  | '*' '|' any_namespace element_name default_namespace specifier_list { $$ = Word($6.word); }
  | CSS_TOKEN_IDENT '|' prefix_namespace element_name default_namespace specifier_list
      { $$ = Word($6.word && $4.word != -1); }
  | universal_compound nonempty_specifier_list { $$ = Word($2.word); }
  ;

no_namespace : %empty { P->SetNamespaceIndex(0); } ;
any_namespace : %empty { P->SetNamespaceIndex(-2); } ;
prefix_namespace
  : %empty { P->SetNamespaceIndex(P->LookupNamespacePrefix($-1.token.start, $-1.token.length)); }
  ;
default_namespace : %empty { P->RestoreDefaultNamespace(); } ;
universal_compound : %empty { STEP(P->AddUniversalCompound()); } ;

element_name
  : CSS_TOKEN_IDENT
      { $$ = Word(P->NamespaceIndex()); STEP(P->AddElementCompound(-1, $1.token.start, $1.token.length)); }
  | '*' { $$ = Word(P->NamespaceIndex()); STEP(P->AddElementCompound(254, 0, 0)); }
  ;

specifier_list
  : %empty { $$ = Word(1); }
  | specifier_list specifier { $$ = Word($1.word && $2.word); }
  ;

nonempty_specifier_list
  : specifier_list specifier { $$ = Word($1.word && $2.word); }
  ;

specifier
  : CSS_TOKEN_HASH
      { bool valid = false; STEP(P->AddIdCondition($1.token.start, $1.token.length, &valid)); $$ = Word(valid); }
  | class_selector
  | attribute_selector
  | pseudo_selector
  | negation
  ;

class_selector
  : '.' CSS_TOKEN_IDENT
      { bool valid = false; STEP(P->AddTextCondition(9, 0, $2.token.start, $2.token.length, &valid)); $$ = Word(valid); }
  ;

negation
  : ':' CSS_TOKEN_NOT_FUNC specifier ')'
      { bool valid = $3.word != 0; if (valid) P->NegateSpecifier(&valid); $$ = Word(valid); }
  | ':' CSS_TOKEN_NOT_FUNC negation_type ')'
      { P->NegateLastConditionUnchecked(); $$ = Word($3.word); }
  ;

negation_type
  : namespace_prefix '|' local_name default_namespace { $$ = Word($3.word); }
  | '|' no_namespace local_name default_namespace { $$ = Word($3.word); }
  | local_name
  ;

namespace_prefix
  : CSS_TOKEN_IDENT { P->SetNamespaceIndex(P->LookupNamespacePrefix($1.token.start, $1.token.length)); }
  | '*' { P->SetNamespaceIndex(-2); }
  ;

local_name
  : CSS_TOKEN_IDENT
      { bool valid = false; STEP(P->AddTypeCondition($1.token.start, $1.token.length, &valid)); $$ = Word(valid); }
  | '*'
      { bool valid = false; STEP(P->AddTypeCondition(0, -1, &valid)); $$ = Word(valid); }
  ;

attribute_selector
  : '[' opt_space attribute_name opt_space ']'
      { bool valid = false; STEP(P->AddAttributeCondition($3, -1, nullptr, &valid)); $$ = Word(valid); }
  | '[' opt_space attribute_name opt_space attribute_match opt_space attribute_value opt_space ']'
      { bool valid = false; STEP(P->AddAttributeCondition($3, $5.word, &$7, &valid)); $$ = Word(valid); }
  ;

attribute_name
  : CSS_TOKEN_IDENT '|' CSS_TOKEN_IDENT
      { $$ = $3; $$.word = P->FindNamespacePrefix($1.token.start, $1.token.length); }
  | '*' '|' CSS_TOKEN_IDENT { $$ = $3; $$.word = -2; }
  | '|' CSS_TOKEN_IDENT { $$ = $2; $$.word = 0; }
  | CSS_TOKEN_IDENT { $$ = $1; $$.word = 0; }
  ;

attribute_match
  : '=' { $$ = Word(0); }
  | CSS_TOKEN_INCLUDES { $$ = Word(1); }
  | CSS_TOKEN_DASHMATCH { $$ = Word(3); }
  | CSS_TOKEN_PREFIXMATCH { $$ = Word(4); }
  | CSS_TOKEN_SUFFIXMATCH { $$ = Word(5); }
  | CSS_TOKEN_SUBSTRINGMATCH { $$ = Word(6); }
  ;

attribute_value : CSS_TOKEN_IDENT | CSS_TOKEN_STRING ;

pseudo_selector
  : ':' CSS_TOKEN_IDENT
      { bool valid = false; STEP(P->AddPseudoClass($2.token.start, $2.token.length, false, &valid)); $$ = Word(valid); }
  | ':' ':' CSS_TOKEN_IDENT
      { bool valid = false; STEP(P->AddPseudoClass($3.token.start, $3.token.length, true, &valid)); $$ = Word(valid); }
  | ':' CSS_TOKEN_LANG_FUNC opt_space CSS_TOKEN_IDENT opt_space ')'
      { bool valid = false; STEP(P->AddTextCondition(8, 1, $4.token.start, $4.token.length, &valid)); $$ = Word(valid); }
  | ':' nth_function nth_expression ')'
      { bool valid = false; STEP(P->AddNthCondition($2.word, $3, &valid)); $$ = Word(valid); }
  ;

nth_function
  : CSS_TOKEN_NTH_CHILD_FUNC { $$ = Word(12); }
  | CSS_TOKEN_NTH_OF_TYPE_FUNC { $$ = Word(13); }
  | CSS_TOKEN_NTH_LAST_CHILD_FUNC { $$ = Word(14); }
  | CSS_TOKEN_NTH_LAST_OF_TYPE_FUNC { $$ = Word(15); }
  ;

/* word: 1 when a and b are known; token.start a, token.length b. */
nth_expression
  : CSS_TOKEN_NTH_N opt_space sign opt_space CSS_TOKEN_INTEGER opt_space
      { $$ = Word(1); $$.token.start = $1.token.integer; $$.token.length = $3.word * $5.token.integer; }
  | sign CSS_TOKEN_NTH_N opt_space sign opt_space CSS_TOKEN_INTEGER opt_space
      { $$ = Word(1); $$.token.start = $1.word * $2.token.integer; $$.token.length = $4.word * $6.token.integer; }
  | CSS_TOKEN_NTH_N opt_space { $$ = Word(1); $$.token.start = $1.token.integer; }
  | sign CSS_TOKEN_NTH_N opt_space { $$ = Word(1); $$.token.start = $1.word * $2.token.integer; }
  | CSS_TOKEN_INTEGER opt_space { $$ = Word(1); $$.token.length = $1.token.integer; }
  | sign CSS_TOKEN_INTEGER opt_space { $$ = Word(1); $$.token.length = $1.word * $2.token.integer; }
  | CSS_TOKEN_IDENT opt_space { $$ = P->NthKeyword($1.token.start, $1.token.length); }
  ;

sign
  : '-' { $$ = Word(-1); }
  | '+' { $$ = Word(1); }
  ;

value_expression
  : term { if ($1.word != 0) P->PushValueTerm(Term(static_cast<uint32_t>($1.word), $1)); }
  | value_expression value_separator term
      { if ($2.word != 0) P->PushValueTerm(Term(static_cast<uint32_t>($2.word), Word(0)));
        if ($3.word != 0) P->PushValueTerm(Term(static_cast<uint32_t>($3.word), $3)); }
  ;

value_separator
  : '/' opt_space { $$ = Word('/'); }
  | ',' opt_space { $$ = Word(','); }
  | %empty { $$ = Word(0); }
  ;

term
  : sign number_term { $$ = $2; $$.token.number = static_cast<float>($1.word) * $2.token.number; }
  | number_term
  | CSS_TOKEN_STRING opt_space { $$ = $1; $$.word = CSS_VALUE_STRING; }
  | CSS_TOKEN_IDENT opt_space { $$ = $1; $$.word = CSS_VALUE_IDENT; }
  | CSS_TOKEN_URI opt_space { $$ = $1; $$.word = CSS_VALUE_URI; }
  | CSS_TOKEN_UNICODE_RANGE opt_space { $$ = Word(CSS_VALUE_UNUSABLE); }
  | hex_colour
  | block opt_space { $$ = Word(CSS_VALUE_UNUSABLE); }
  | CSS_TOKEN_ATKEYWORD opt_space { $$ = Word(CSS_VALUE_UNUSABLE); }
  | '*' opt_space { $$ = Word('*'); }
  | '#' opt_space { $$ = Word('#'); }
  | CSS_TOKEN_RGB_FUNC opt_space signed_percentage opt_space ',' opt_space signed_percentage opt_space ','
    opt_space signed_percentage opt_space ')' opt_space
      { $$ = Rgb(ClampPercent($3.token.number), ClampPercent($7.token.number), ClampPercent($11.token.number)); }
  | CSS_TOKEN_RGB_FUNC opt_space CSS_TOKEN_INTEGER opt_space ',' opt_space CSS_TOKEN_INTEGER opt_space ','
    opt_space CSS_TOKEN_INTEGER opt_space ')' opt_space
      { $$ = Rgb(ClampByte($3.token.integer), ClampByte($7.token.integer), ClampByte($11.token.integer)); }
  | CSS_TOKEN_HSL_FUNC opt_space signed_number opt_space ',' opt_space signed_percentage opt_space ','
    opt_space signed_percentage opt_space ')' opt_space
      { $$ = Hsl($3.token.number, $7.token.number, $11.token.number); }
  | CSS_TOKEN_ATTR_FUNC opt_space CSS_TOKEN_IDENT opt_space ')' opt_space
      { $$ = $3; $$.word = CSS_VALUE_ATTR; }
  | CSS_TOKEN_COUNTER_FUNC opt_space CSS_TOKEN_IDENT opt_space ')' opt_space
      { $$ = $3; $$.word = CSS_VALUE_COUNTER; }
  | CSS_TOKEN_COUNTER_FUNC opt_space CSS_TOKEN_IDENT opt_space ',' opt_space CSS_TOKEN_IDENT opt_space ')' opt_space
      { $$ = $3; $$.word = CSS_VALUE_COUNTER;
        $$.token.length = $7.token.start + $7.token.length - $3.token.start; }
  | CSS_TOKEN_COUNTERS_FUNC opt_space CSS_TOKEN_IDENT opt_space ',' opt_space CSS_TOKEN_STRING opt_space ')' opt_space
      { $$ = $3; $$.word = CSS_VALUE_COUNTERS;
        $$.token.length = $7.token.start + $7.token.length + 1 - $3.token.start; }
  | CSS_TOKEN_COUNTERS_FUNC opt_space CSS_TOKEN_IDENT opt_space ',' opt_space CSS_TOKEN_STRING opt_space ','
    opt_space CSS_TOKEN_IDENT opt_space ')' opt_space
      { $$ = $3; $$.word = CSS_VALUE_COUNTERS;
        $$.token.length = $11.token.start + $11.token.length - $3.token.start; }
  | CSS_TOKEN_RECT_FUNC opt_space term term term term ')' opt_space
      { P->PushRect($3, $4, $5, $6); $$ = Word(CSS_VALUE_RECT); }
  | CSS_TOKEN_RECT_FUNC opt_space term ',' opt_space term ',' opt_space term ',' opt_space term ')' opt_space
      { P->PushRect($3, $6, $9, $12); $$ = Word(CSS_VALUE_RECT); }
  | CSS_TOKEN_SKIN_FUNC opt_space CSS_TOKEN_STRING opt_space ')' opt_space
      { $$ = $3; $$.word = CSS_VALUE_SKIN; }
  | CSS_TOKEN_LANGUAGE_STRING_FUNC opt_space CSS_TOKEN_INTEGER opt_space ')' opt_space
      { $$ = Word(CSS_VALUE_LANGUAGE_STRING); $$.token.integer = $3.token.integer; }
  | CSS_TOKEN_LANGUAGE_STRING_FUNC opt_space sign CSS_TOKEN_INTEGER opt_space ')' opt_space
      { $$ = Word(CSS_VALUE_LANGUAGE_STRING); $$.token.integer = $3.word * $4.token.integer; }
  ;

signed_percentage
  : CSS_TOKEN_PERCENTAGE
  | sign CSS_TOKEN_PERCENTAGE { $$ = $2; $$.token.number = static_cast<float>($1.word) * $2.token.number; }
  ;

signed_number
  : CSS_TOKEN_NUMBER
  | CSS_TOKEN_INTEGER { $$ = $1; $$.token.number = static_cast<float>($1.token.integer); }
  | sign CSS_TOKEN_NUMBER { $$ = $2; $$.token.number = static_cast<float>($1.word) * $2.token.number; }
  | sign CSS_TOKEN_INTEGER { $$ = $2; $$.token.number = static_cast<float>($1.word * $2.token.integer); }
  ;

number_term
  : number_token opt_space
  | function_term { $$ = Word(0); }
  ;

number_token
  : CSS_TOKEN_NUMBER { $$ = NumberTerm(CSS_TOKEN_NUMBER, $1); }
  | CSS_TOKEN_INTEGER { $$ = NumberTerm(CSS_TOKEN_INTEGER, $1); }
  | CSS_TOKEN_PERCENTAGE { $$ = NumberTerm(CSS_TOKEN_PERCENTAGE, $1); }
  | CSS_TOKEN_PX { $$ = NumberTerm(CSS_TOKEN_PX, $1); }
  | CSS_TOKEN_CM { $$ = NumberTerm(CSS_TOKEN_CM, $1); }
  | CSS_TOKEN_MM { $$ = NumberTerm(CSS_TOKEN_MM, $1); }
  | CSS_TOKEN_IN { $$ = NumberTerm(CSS_TOKEN_IN, $1); }
  | CSS_TOKEN_PT { $$ = NumberTerm(CSS_TOKEN_PT, $1); }
  | CSS_TOKEN_PC { $$ = NumberTerm(CSS_TOKEN_PC, $1); }
  | CSS_TOKEN_EMS { $$ = NumberTerm(CSS_TOKEN_EMS, $1); }
  | CSS_TOKEN_EXS { $$ = NumberTerm(CSS_TOKEN_EXS, $1); }
  | CSS_TOKEN_ANGLE { $$ = NumberTerm(CSS_TOKEN_ANGLE, $1); }
  | CSS_TOKEN_TIME { $$ = NumberTerm(CSS_TOKEN_TIME, $1); }
  | CSS_TOKEN_FREQ { $$ = NumberTerm(CSS_TOKEN_FREQ, $1); }
  | CSS_TOKEN_DIMENSION { $$ = NumberTerm(CSS_TOKEN_DIMENSION, $1); }
  | CSS_TOKEN_DPI { $$ = NumberTerm(CSS_TOKEN_DPI, $1); }
  ;

function_term : CSS_TOKEN_FUNCTION opt_space function_arguments ')' opt_space ;

function_arguments
  : term
  | function_arguments value_separator term
  ;

hex_colour : CSS_TOKEN_HASH opt_space { $$ = $1; $$.word = CSS_VALUE_HASH; } ;

%%

int CssRunGrammar(StyleSheetParser* parser) { return css_grammar_parse(parser); }
