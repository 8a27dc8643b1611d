// Live processing, audio-thread side. Real-time throughout: no allocation, no lock, no system call
// but the clock.
#include <algorithm>
#include <cstring>

#include "shim.h"
#include "au/au_impl.h"
#include "au/au_live.h"
#include "platform/thread_role.h"

namespace mosk {

// Real-time.
OSStatus au_live_input_callback(void* context, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32 bus,
                                UInt32 frames, AudioBufferList* data) {
  if (context == nullptr || data == nullptr) return kAudio_ParamError;
  const auto& impl = *static_cast<const AuAdapter::Impl*>(context);
  for (UInt32 i = 0; i < data->mNumberBuffers; ++i) {
    AudioBuffer& buffer = data->mBuffers[i];
    if (buffer.mData == nullptr) return kAudio_ParamError;
    buffer.mDataByteSize = frames * sizeof(float);
    auto* out = static_cast<float*>(buffer.mData);
    if (bus == 0 && impl.live_input != nullptr && impl.input_channels != 0) {
      const UInt32 n = std::min(impl.live_frames, frames);
      const float* in = impl.live_input[std::min<UInt32>(i, impl.input_channels - 1)];
      std::memcpy(out, in, n * sizeof(float));
      std::fill(out + n, out + frames, 0.0f);
    } else {
      std::fill(out, out + frames, 0.0f);
    }
  }
  return noErr;
}

// Real-time.
bool AuAdapter::live_process(const float* const* inputs, float* const* outputs, std::uint32_t frames,
                             const LiveMidiEvent* events, std::uint32_t event_count) {
  thread_role::expect_audio();
  Impl& impl = *impl_;
  if (!impl.prepared || impl.instance == nullptr) return false;
  for (std::uint32_t i = 0; i < event_count; ++i)
    MusicDeviceMIDIEvent(impl.instance, events[i].status, events[i].data1, events[i].data2, 0);
  impl.live_input = inputs;
  impl.live_frames = frames;

  AudioBufferList* list = impl.bufferList();
  list->mNumberBuffers = impl.output_channels;
  for (UInt32 i = 0; i < impl.output_channels; ++i)
    list->mBuffers[i] = AudioBuffer{1, frames * static_cast<UInt32>(sizeof(float)), outputs[i]};

  AudioTimeStamp stamp{};
  stamp.mSampleTime = static_cast<Float64>(impl.sample_time);
  stamp.mHostTime = velt_now_ns();
  stamp.mFlags = kAudioTimeStampSampleTimeValid | kAudioTimeStampHostTimeValid;
  AudioUnitRenderActionFlags flags = 0;
  const OSStatus status = AudioUnitRender(impl.instance, &flags, &stamp, 0, frames, list);
  if (status == noErr) {
    for (UInt32 i = 0; i < impl.output_channels; ++i)
      if (list->mBuffers[i].mData != outputs[i] && list->mBuffers[i].mData != nullptr)
        std::memcpy(outputs[i], list->mBuffers[i].mData, frames * sizeof(float));
  }
  impl.live_input = nullptr;
  impl.live_frames = 0;
  impl.sample_time += frames;
  return status == noErr;
}

// Real-time: the unit's reset clears its processing memory, as the Audio Unit contract has it.
void AuAdapter::live_reset() {
  thread_role::expect_audio();
  Impl& impl = *impl_;
  if (!impl.prepared || impl.instance == nullptr) return;
  AudioUnitReset(impl.instance, kAudioUnitScope_Global, 0);
}

}  // namespace mosk
