/*
 * Receives the parse steps of a style parser when only media lists are wanted. The media_steps
 * functions do the building, turning handles into lists and queries and back. MediaParseTarget
 * forwards to them and remembers the latest list and query it made, while its rule-making steps
 * free what they were handed and refuse.
 */
#include "core/style/media/media_parse_target.h"

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/own.h"

namespace media_steps {

Status CreateMediaList(StyleHandle* list) noexcept {
  Own<MediaQueryList> made = MakeOwn<MediaQueryList>();
  // From here the handle is the only reference to the list, so it has to be given to an owner or
  // to DeleteMediaList.
  if (!made) return STATUS_NO_MEMORY;
  *list = Handle(made.release());
  return STATUS_OK;
}

// The temporary owner deletes the list as it goes out of scope.
void DeleteMediaList(StyleHandle list) noexcept { Own<MediaQueryList> gone(List(list)); }

Status CreateMediaQuery(int32_t word, StyleHandle* query) noexcept {
  Own<MediaQuery> made = MakeOwn<MediaQuery>(static_cast<uint32_t>(word));
  if (!made) return STATUS_NO_MEMORY;
  *query = Handle(made.release());
  return STATUS_OK;
}

void DeleteMediaQuery(StyleHandle query) noexcept { Own<MediaQuery> gone(Query(query)); }

Status AppendMediaQuery(StyleHandle list, StyleHandle query) noexcept {
  List(list)->AppendQuery(Query(query));
  return STATUS_OK;
}

namespace {

// The value types an expression can be written back with. Any other (a
// time, an angle, an unknown unit) never holds, and is kept as an invalid
// query, which fails just the same and writes no text it cannot read back.
bool IsWritableValue(uint32_t type) {
  // Type 0 is an expression with a feature but no value. The test from CSS_VALUE_EMS to
  // CSS_VALUE_PC relies on the order of the constants, so a unit added between them becomes
  // writable too.
  return type == 0 || type == CSS_VALUE_NUMBER || type == CSS_VALUE_PERCENTAGE ||
         (type >= CSS_VALUE_EMS && type <= CSS_VALUE_PC) || type == CSS_VALUE_DPI ||
         type == CSS_VALUE_IDENT || type == CSS_VALUE_RATIO;
}

}  // namespace

Status AddMediaExpression(StyleHandle query, const CssMediaExpression& expression) noexcept {
  if (!IsWritableValue(expression.type)) {
    // The expression itself is dropped and the step still succeeds, so the one query fails to
    // match without the parse stopping.
    Query(query)->MarkInvalid();
    return STATUS_OK;
  }
  Own<MediaQueryExpression> made = MakeOwn<MediaQueryExpression>(expression.feature);
  if (!made) return STATUS_NO_MEMORY;
  // For type 0 none of the setters runs, and the expression keeps only its feature.
  if (expression.type == CSS_VALUE_IDENT)
    made->SetKeyword(expression.keyword);
  else if (expression.type == CSS_VALUE_RATIO)
    made->SetRatio(expression.numerator, expression.denominator);
  else if (expression.type != 0)
    made->SetNumber(expression.type, expression.number);
  Query(query)->AddExpression(made.release());
  return STATUS_OK;
}

void MarkMediaQueryInvalid(StyleHandle query) noexcept { Query(query)->MarkInvalid(); }

int32_t GetMediaTypes(StyleHandle list) noexcept { return List(list)->GetMediaTypes(); }

}  // namespace media_steps

Status MediaParseTarget::CreatePageRule(uni_char* name, StyleHandle, StyleHandle*) noexcept {
  // The name belongs to this call even though the rule is refused, so it would leak if it were not
  // freed here.
  CoreFree(name);
  return Refused();
}

Status MediaParseTarget::CreateMediaRule(StyleHandle media_list, StyleHandle*) noexcept {
  // Calls the member function, not the one in media_steps, so last_list_ is cleared as well when
  // it is this list.
  if (media_list) DeleteMediaList(media_list);
  return Refused();
}

Status MediaParseTarget::CreateImportRule(MarkupDocState*, const UrlHandle&, StyleHandle media_list,
                                          StyleHandle*) noexcept {
  if (media_list) DeleteMediaList(media_list);
  return Refused();
}

Status MediaParseTarget::IndexRule(StyleHandle, uni_char* page_name) noexcept {
  CoreFree(page_name);
  return Refused();
}

Status MediaParseTarget::CreateMediaList(StyleHandle* list) noexcept {
  RETURN_IF_ERROR(media_steps::CreateMediaList(list));
  // Reached only on success, so a failed creation leaves the previous last_list_ in place.
  last_list_ = media_steps::List(*list);
  return STATUS_OK;
}

void MediaParseTarget::DeleteMediaList(StyleHandle list) noexcept {
  // Compared before the deletion, so last_list_ never points to a list deleted here.
  if (media_steps::List(list) == last_list_) last_list_ = nullptr;
  media_steps::DeleteMediaList(list);
}

Status MediaParseTarget::CreateMediaQuery(int32_t word, StyleHandle* query) noexcept {
  RETURN_IF_ERROR(media_steps::CreateMediaQuery(word, query));
  last_query_ = media_steps::Query(*query);
  return STATUS_OK;
}

void MediaParseTarget::DeleteMediaQuery(StyleHandle query) noexcept {
  MediaQuery* gone = media_steps::Query(query);
  // A taken query is left alone, and a request to delete it does nothing; the pointer in
  // last_query_ stays too.
  if (gone == taken_) return;
  // Only the latest query is tracked. If A and then B are made, deleting A leaves last_query_ at
  // B, and deleting B makes it null rather than going back to A.
  if (gone == last_query_) last_query_ = nullptr;
  media_steps::DeleteMediaQuery(query);
}

Status MediaParseTarget::AppendMediaQuery(StyleHandle list, StyleHandle query) noexcept {
  return media_steps::AppendMediaQuery(list, query);
}

Status MediaParseTarget::AddMediaExpression(StyleHandle query,
                                            const CssMediaExpression& expression) noexcept {
  return media_steps::AddMediaExpression(query, expression);
}

void MediaParseTarget::MarkMediaQueryInvalid(StyleHandle query) noexcept {
  media_steps::MarkMediaQueryInvalid(query);
}

int32_t MediaParseTarget::GetMediaTypes(StyleHandle list) const noexcept {
  return media_steps::GetMediaTypes(list);
}
