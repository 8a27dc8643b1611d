// The process activity held while audio is prepared. Linux has no idle-throttling to hold off, so
// beginning an activity always succeeds and the token carries nothing but its reason.
#pragma once

#include <optional>
#include <string>

namespace velt::platform {

class ActivityToken {
 public:
  explicit ActivityToken(std::string reason) : reason_(std::move(reason)) {}
  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

inline std::optional<ActivityToken> begin_activity(std::string reason) { return ActivityToken(std::move(reason)); }

}  // namespace velt::platform
