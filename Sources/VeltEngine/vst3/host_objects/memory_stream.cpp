#include "vst3/host_objects/memory_stream.h"

#include <cstring>
#include <new>
#include <stdexcept>

namespace mosk::vst3host {

using namespace Steinberg;

namespace {
// The largest stream this host holds. A plug-in that seeks far out and writes there would otherwise
// make the host reserve memory it does not have.
constexpr int64 kMaxStreamSize = int64{1} << 32;
}  // namespace

const TUID& MemoryStream::interface_iid() { return IBStream_iid; }

MemoryStream::MemoryStream(std::vector<std::uint8_t> bytes) : data_(std::move(bytes)) {}

tresult PLUGIN_API MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
  if (numBytesRead != nullptr) *numBytesRead = 0;
  if (buffer == nullptr || numBytes < 0) return kInvalidArgument;
  const auto size = static_cast<int64>(data_.size());
  const int64 available = position_ < size ? size - position_ : 0;
  const int32 n = static_cast<int32>(std::min<int64>(numBytes, available));
  if (n > 0) std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(n));
  position_ += n;
  if (numBytesRead != nullptr) *numBytesRead = n;
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten) {
  if (numBytesWritten != nullptr) *numBytesWritten = 0;
  if (buffer == nullptr || numBytes < 0) return kInvalidArgument;
  int64 end = 0;
  // A position so far out that the end cannot be counted cannot be written to either.
  if (__builtin_add_overflow(position_, static_cast<int64>(numBytes), &end)) return kInvalidArgument;
  if (end > kMaxStreamSize) return kOutOfMemory;
  if (static_cast<std::uint64_t>(end) > data_.size()) {
    // Nothing may throw back into the plug-in: a size the heap cannot hold is answered as such.
    try {
      data_.resize(static_cast<std::size_t>(end), 0);
    } catch (const std::bad_alloc&) {
      return kOutOfMemory;
    } catch (const std::length_error&) {
      return kOutOfMemory;
    }
  }
  if (numBytes > 0) std::memcpy(data_.data() + position_, buffer, static_cast<std::size_t>(numBytes));
  position_ = end;
  if (numBytesWritten != nullptr) *numBytesWritten = numBytes;
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek(int64 pos, int32 mode, int64* result) {
  int64 base = 0;
  switch (mode) {
    case kIBSeekSet: base = 0; break;
    case kIBSeekCur: base = position_; break;
    case kIBSeekEnd: base = static_cast<int64>(data_.size()); break;
    default: return kInvalidArgument;
  }
  int64 target = 0;
  if (__builtin_add_overflow(base, pos, &target) || target < 0) return kInvalidArgument;
  position_ = target;
  if (result != nullptr) *result = target;
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell(int64* pos) {
  if (pos == nullptr) return kInvalidArgument;
  *pos = position_;
  return kResultOk;
}

}  // namespace mosk::vst3host
