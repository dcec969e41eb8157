/*
 * Both functions set all three error fields before raising, so no detail or name of an earlier
 * error remains when the caller sees STATUS_COMPILE_ERROR.
 */
#include "core/script/compiler/script_compile_request.h"

#include "core/base/status/raise.h"

void RaiseCompileError(CompileRequest* request, int32_t code, int32_t detail) {
  request->error_code = code;
  request->error_detail = detail;
  request->error_name = EngineValue::Undefined();
  RaiseFailure(STATUS_COMPILE_ERROR);
}

void RaiseCompileErrorName(CompileRequest* request, int32_t code, const EngineValue& name) {
  request->error_code = code;
  request->error_detail = 0;
  request->error_name = name;
  RaiseFailure(STATUS_COMPILE_ERROR);
}
