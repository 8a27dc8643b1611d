// Where velt-drive writes a result (render's sound, a saved state). A regular file, or one that does
// not exist yet, is written under a temporary name in its own folder (a symbolic link's target's) and
// renamed over it by commit(): the old file stays whole until the new one is, and stays when the work
// fails or is interrupted. "-" is standard output, and so is a path that names the file standard
// output is (/dev/stdout); it and anything else that is not a regular file (/dev/null, a FIFO, a
// terminal) are written directly: they have no folder to write beside, and a file renamed over them
// would replace the device or the pipe.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "unique_fd.h"

namespace velt::drive {

// Whether `path` is "-" or names the file our standard output is.
bool names_standard_output(const std::string& path);
// Whether `path` names something that exists and is neither a regular file nor a folder ("-" counts).
bool is_stream_target(const std::string& path);

class OutputTarget {
 public:
  // Fails with "cannot write PATH: reason" (a folder, a missing folder, no permission).
  static std::expected<OutputTarget, std::string> open(const std::string& path);
  OutputTarget(OutputTarget&& other) noexcept;
  OutputTarget& operator=(OutputTarget&&) = delete;
  ~OutputTarget();  // without commit: the temporary file goes, the old file stays

  int fd() const { return fd_.valid() ? fd_.get() : kStandardOutput; }
  const std::string& path() const { return path_; }
  // A pipe or a terminal: written in order, never sought back.
  bool seekable() const;

  std::expected<void, std::string> write(std::string_view bytes);
  // Closes the file and moves it into place.
  std::expected<void, std::string> commit();

 private:
  static constexpr int kStandardOutput = 1;
  OutputTarget() = default;
  std::string path_;
  std::string final_;      // the file the temporary one replaces: the path with its links followed
  std::string temporary_;  // empty when written directly
  UniqueFd fd_;            // none for standard output, which stays open
};

}  // namespace velt::drive
