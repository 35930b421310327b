// Status: what a platform operation reports.
//
// Success, or failure with the reason worded by the system at the moment the
// operation failed ("No space left on device"), so that a message printed
// later names the cause of this failure and not of some other call.
#pragma once

#include <string>
#include <utility>

namespace platform {

class Status {
 public:
  // Success.
  Status() = default;
  // Failure for `reason`; an empty reason is replaced by a generic one.
  static Status Failure(std::string reason) {
    Status status;
    status.failed_ = true;
    status.reason_ = reason.empty() ? std::string("Input/output error") : std::move(reason);
    return status;
  }

  bool Ok() const { return !failed_; }
  explicit operator bool() const { return !failed_; }
  // Why the operation failed; empty on success.
  const std::string& Reason() const { return reason_; }

 private:
  bool failed_ = false;
  std::string reason_;
};

}  // namespace platform
