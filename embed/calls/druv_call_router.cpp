#include "embed/calls/druv_call_router.h"

#include "embed/druv_globals.h"

bool DruvCheckContract(const DruvCall& call, int32_t* answer) {
  for (const DruvCallCheck& check : call.row->checks) {
    if (check.mask == 0) continue;
    bool failed = (check.mask & DRUV_CHECK_GLOBALS) && !DruvGlobals::Get();
    for (int i = 0; i < call.count && !failed; ++i) {
      if ((check.mask & (1u << i)) && call.args[i] == 0) failed = true;
    }
    if (failed) {
      *answer = check.answer;
      return true;
    }
  }
  return false;
}

void DruvRouteCall(DruvCallRecord* record) {
  const DruvCallRow& row = DruvCallRowOf(record->call_type);
  if (row.mode == DruvRowMode::NONE || row.group == DruvCallGroup::NONE) return;
  DruvCall call;
  call.row = &row;
  int word_of[DruvCallRecord::ARGUMENT_COUNT];
  int word = 0;
  for (const char* kind = row.kinds; *kind && word < DruvCallRecord::ARGUMENT_COUNT; ++kind) {
    word_of[call.count] = word;
    if (*kind == druv_kind::PACKED_COLOUR) {
      uint32_t colour = 0;
      for (int b = 0; b < 4 && word + b < DruvCallRecord::ARGUMENT_COUNT; ++b)
        colour |= static_cast<uint32_t>(record->arguments[word + b] & 0xFF) << (8 * b);
      call.args[call.count++] = colour;
      word += 4;
      continue;
    }
    call.args[call.count++] = record->arguments[word++];
  }
  int32_t answer = DRUV_NOT_AVAILABLE;
  if (!DruvCheckContract(call, &answer)) {
    switch (row.group) {
      case DruvCallGroup::EMBEDDING:
        answer = DruvRunEmbeddingCall(call);
        break;
      case DruvCallGroup::WINDOWS:
        answer = DruvRunWindowsCall(call);
        break;
      case DruvCallGroup::DOCUMENT:
        answer = DruvRunDocumentCall(call);
        break;
      case DruvCallGroup::BOOKMARKS:
        answer = DruvRunBookmarksCall(call);
        break;
      case DruvCallGroup::SERVICES:
        answer = DruvRunServicesCall(call);
        break;
      case DruvCallGroup::VIEWS:
        answer = DruvRunViewsCall(call);
        break;
      case DruvCallGroup::SETTINGS:
        answer = DruvRunSettingsCall(call);
        break;
      case DruvCallGroup::INTERFACE:
        answer = DruvRunInterfaceCall(call);
        break;
      default:
        break;
    }
  }
  record->result = answer;
  for (int i = 0; i < call.count; ++i) {
    if (row.kinds[i] == druv_kind::IN_OUT) record->arguments[word_of[i]] = call.args[i];
  }
}

int32_t DruvRunDirectly(uint32_t type, DruvCallArguments* arguments) {
  DruvCallRecord local;
  local.call_type = type;
  local.argument_count = arguments->count;
  for (int i = 0; i < DruvCallRecord::ARGUMENT_COUNT; ++i) local.arguments[i] = arguments->words[i];
  DruvRouteCall(&local);
  for (int i = 0; i < DruvCallRecord::ARGUMENT_COUNT; ++i) arguments->words[i] = local.arguments[i];
  return local.result;
}
