// XPathEvaluation: the interface through which a caller reads one run of an
// expression, and through which an extension function reads its arguments.
// Every Get answers 3 done, 2 blocked (call again later), -1 failed (the
// message from GetErrorMessage), -2 out of memory. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class XPathNodeRef;

// Requested result types.
inline constexpr uint32_t XPATH_TYPE_NUMBER = 1;
inline constexpr uint32_t XPATH_TYPE_BOOLEAN = 2;
inline constexpr uint32_t XPATH_TYPE_STRING = 4;
inline constexpr uint32_t XPATH_TYPE_SINGLE_NODE = 16;
inline constexpr uint32_t XPATH_TYPE_NODE_ITERATOR = 32;
inline constexpr uint32_t XPATH_TYPE_NODE_SNAPSHOT = 64;
inline constexpr uint32_t XPATH_TYPE_DOCUMENT_ORDER = 256;

class XPathEvaluation {
 public:
  virtual ~XPathEvaluation();
  // Takes the handle's reference.
  [[nodiscard]] virtual Status SetContext(XPathNodeRef* node, uint32_t position,
                                          uint32_t size) noexcept = 0;
  virtual void SetExtensionData(void* data) noexcept = 0;
  virtual void SetRequestedTypes(uint32_t number, uint32_t boolean, uint32_t string,
                                 uint32_t node_set) noexcept = 0;
  virtual void SetRequestedType(uint32_t type) noexcept = 0;
  [[nodiscard]] virtual Status GetResultType(uint32_t* type) noexcept = 0;
  [[nodiscard]] virtual Status GetNumber(double* number) noexcept = 0;
  [[nodiscard]] virtual Status GetBoolean(bool* value) noexcept = 0;
  // The text stays the evaluation's.
  [[nodiscard]] virtual Status GetString(const uni_char** text) noexcept = 0;
  // Handles stay the evaluation's; null at the end or for none.
  [[nodiscard]] virtual Status GetSingleNode(XPathNodeRef** node) noexcept = 0;
  [[nodiscard]] virtual Status GetNextNode(XPathNodeRef** node) noexcept = 0;
  [[nodiscard]] virtual Status GetSnapshotLength(uint32_t* count) noexcept = 0;
  [[nodiscard]] virtual Status GetSnapshotItem(XPathNodeRef** node, uint32_t index) noexcept = 0;
  // Null unless the evaluation failed.
  virtual const uni_char* GetErrorMessage() noexcept = 0;
  // Steps each Get may take before it answers 2 (0: no limit).
  virtual void SetStepBudget(uint64_t steps) noexcept;

  // Ends an evaluation (null allowed): one made by an expression is reset
  // and may be kept by it for the next run.
  static void Free(XPathEvaluation* evaluation) noexcept;

 protected:
  virtual void Dispose() noexcept { delete this; }
};
