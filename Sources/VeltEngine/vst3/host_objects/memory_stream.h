// MemoryStream: the growable byte stream of every state transfer (component to controller at load,
// state capture and restore, preset files). The position may lie beyond the end; a write there fills
// the gap with zeros. Made for one transfer on the main thread.
#pragma once

#include <cstdint>
#include <vector>

#include <pluginterfaces/base/ibstream.h>

#include "vst3/host_objects/ref_counted.h"

namespace mosk::vst3host {

class MemoryStream final : public RefCounted<MemoryStream, Steinberg::IBStream> {
 public:
  static const Steinberg::TUID& interface_iid();

  MemoryStream() = default;
  explicit MemoryStream(std::vector<std::uint8_t> bytes);

  Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes,
                                     Steinberg::int32* numBytesRead) override;
  Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes,
                                      Steinberg::int32* numBytesWritten) override;
  Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode,
                                     Steinberg::int64* result) override;
  Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override;

  // Host side: the bytes written so far and the current position.
  const std::vector<std::uint8_t>& data() const { return data_; }
  Steinberg::int64 position() const { return position_; }

 private:
  friend class RefCounted<MemoryStream, Steinberg::IBStream>;
  ~MemoryStream() = default;

  std::vector<std::uint8_t> data_;
  Steinberg::int64 position_ = 0;
};

}  // namespace mosk::vst3host
