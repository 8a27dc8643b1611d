// How an adapter's editor_attach reports a failure: the record with its error, and the hint every
// capability failure carries.
#pragma once

#include <optional>
#include <string>

#include "adapter.h"
#include "error.h"

namespace mosk {

inline constexpr const char kEditorAvailabilityHint[] = "Check editor.availability in `mosk info <plugin>`.";

inline EditorAttachResult editor_attach_failure(ExitCode code, std::string message, std::string hint = {},
                                                std::optional<ErrorScope> scope = std::nullopt) {
  EditorAttachResult result;
  result.error = make_error(code, std::move(message), std::move(hint), scope);
  return result;
}

// A plug-in lacks an embeddable editor: CAPABILITY_UNSUPPORTED with the availability hint.
inline EditorAttachResult editor_unsupported(std::string message) {
  return editor_attach_failure(ExitCode::CAPABILITY_UNSUPPORTED, std::move(message), kEditorAvailabilityHint,
                               ErrorScope::CAPABILITY);
}

}  // namespace mosk
