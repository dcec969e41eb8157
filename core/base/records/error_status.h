// ErrorStatus: the one pending error of a security object, in the terms of a
// TLS alert (a level and a description), passed up a chain of listeners to
// the owner that acts on it. Objects are wired into trees: a structure
// forwards its parts, a link everything it owns; raising on a leaf reaches
// the root, and resetting a node resets everything below it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/containers/linked_item.h"
#include "core/base/records/byte_array.h"
#include "core/base/records/record_element.h"
#include "core/base/status/raise.h"

// Alert levels; 511 never goes on the wire and counts as fatal.
inline constexpr uint32_t ALERT_LEVEL_NONE = 0;
inline constexpr uint32_t ALERT_LEVEL_WARNING = 1;
inline constexpr uint32_t ALERT_LEVEL_FATAL = 2;
inline constexpr uint32_t ALERT_LEVEL_UNSPECIFIED = 511;

// Descriptions used by name here; the full list is AlertDescriptionTable.
inline constexpr uint32_t ALERT_CLOSE_NOTIFY = 0;
inline constexpr uint32_t ALERT_UNEXPECTED_MESSAGE = 10;
inline constexpr uint32_t ALERT_BAD_RECORD_MAC = 20;
inline constexpr uint32_t ALERT_DECRYPTION_FAILED = 21;
inline constexpr uint32_t ALERT_HANDSHAKE_FAILURE = 40;
inline constexpr uint32_t ALERT_BAD_CERTIFICATE = 42;
inline constexpr uint32_t ALERT_ILLEGAL_PARAMETER = 47;
inline constexpr uint32_t ALERT_DECODE_ERROR = 50;
inline constexpr uint32_t ALERT_INTERNAL_ERROR = 80;
inline constexpr uint32_t ALERT_OUT_OF_MEMORY = 336;
// The negotiated suite does not encrypt.
inline constexpr uint32_t ALERT_NO_ENCRYPTION = 346;
inline constexpr uint32_t ALERT_NO_DESCRIPTION = 511;

// Every valid description in order; codes above 255 are internal and send
// their low byte when sent at all.
struct AlertDescriptionTable {
  static constexpr size_t COUNT = 46;
  static const uint16_t CODES[COUNT];
};

// The error triple, also the content of an alert. Both numbers are 1-byte
// fields, so only their low bytes reach the wire.
struct ErrorFields {
  ErrorFields() : level(1, ALERT_LEVEL_NONE), description(1, ALERT_NO_DESCRIPTION) {}
  // No validation, nothing notified; a text that cannot be copied is dropped
  // (it only explains the error).
  void CopyFrom(const ErrorFields& other);
  void Set(uint32_t new_level, uint32_t new_description) {
    level.SetValue(new_level);
    description.SetValue(new_description);
  }
  uint32_t Level() const { return level.Value(); }
  uint32_t Description() const { return description.Value(); }

  RecordIntField level;
  RecordIntField description;
  ByteArray text;
};

// When info is given, a failing check records (511, 80) in it.
bool IsValidAlertLevel(uint32_t level, ErrorFields* info = nullptr);
bool IsValidAlertDescription(uint32_t description, ErrorFields* info = nullptr);

class ErrorStatus;

// Sits in the children list of the listener and stands for its owner there.
class ErrorListenerLink : public LinkedItem {
 public:
  explicit ErrorListenerLink(ErrorStatus* owner) noexcept : owner_(owner) {}
  ErrorStatus* Owner() const { return owner_; }
  ErrorStatus* Listener() const { return listener_; }

  void Detach() noexcept override;
  void MoveInto(ListHead* list) noexcept override { AppendTo(list); }
  void Signal(int32_t code) override;
  // Leaves the former listener's list for the new one's (none with null).
  void Attach(ErrorStatus* listener) noexcept;

 private:
  ErrorStatus* owner_;
  ErrorStatus* listener_ = nullptr;
};

class ErrorStatus {
 public:
  static constexpr int32_t SIGNAL_RESET = 4096;

  ErrorStatus() noexcept : link_(this) {}
  ErrorStatus(const ErrorStatus&) = delete;
  ErrorStatus& operator=(const ErrorStatus&) = delete;
  // Leaves the listener and leaves every child without one.
  virtual ~ErrorStatus();

  // From the listener side: SIGNAL_RESET resets, other codes do nothing.
  virtual void Signal(int32_t code);
  // Copies a raised error of from and notifies; nothing otherwise.
  virtual void TakeError(const ErrorStatus* from);
  // True keeps a notified error from the listener.
  virtual bool FilterError(const ErrorFields& fields);
  // Copies a pending error into out (when given) and answers true.
  virtual bool GetError(ErrorFields* out) const;
  // The validity test: true when no error is pending (a pending one is
  // copied into info); structures add their own checks.
  virtual bool HasNoError(ErrorFields* info);
  // Clean again, and every object below too. A child whose reset raises
  // ends the walk; the raise is dropped.
  virtual void Reset();

  // Invalid levels become 511, unlisted descriptions 80; nobody is told.
  void SetLevel(uint32_t level);
  void SetDescription(uint32_t description);
  void SetError(uint32_t level, uint32_t description);
  void NotifyError();
  void RaiseError(uint32_t level, uint32_t description);
  void RaiseErrorAndRecord(uint32_t level, uint32_t description, ErrorFields* info);
  // Out of memory becomes (511, 336), any other status (511, 80).
  void RaiseStatus(Status status);
  void RaiseFromInfo(const ErrorFields& info);
  // Reports to the listener from now on; an error raised here already
  // reaches it at once.
  void ForwardAndCheck(ErrorStatus* listener);
  static void ForwardBothAndCheck(ErrorStatus* listener, ErrorStatus* first, ErrorStatus* second);
  // STATUS_OK when clean, STATUS_NO_MEMORY for 336, STATUS_ERROR otherwise.
  Status ToStatus() const;

  // Runs the body inside a recovery frame and reports its failure (raised
  // or answered) here; answers the failure.
  template <class Body>
  Status Trapped(Body&& body) {
    Status status = RecoveryFrame::Run(body);
    if (status.IsError()) RaiseStatus(status);
    return status;
  }

  bool IsPending() const { return error_.Level() != ALERT_LEVEL_NONE; }
  bool IsRaised() const { return raised_; }
  const ErrorFields& Error() const { return error_; }
  ErrorFields& MutableError() { return error_; }
  ErrorStatus* Listener() const { return link_.Listener(); }

 private:
  friend class ErrorListenerLink;

  LinkedItemList children_;
  ErrorFields error_;
  ErrorListenerLink link_;
  bool raised_ = false;
};
