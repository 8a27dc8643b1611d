// Live processing, main-thread side: stream formats, the input callback, initialize, the latency
// listener; and the latency questions the engine polls.

#include "au/au_impl.h"
#include "au/au_live.h"
#include "platform/thread_role.h"

namespace mosk {

namespace {

Error render_error(std::string message) { return make_error(ExitCode::RENDER_FAILED, std::move(message)); }

AudioStreamBasicDescription live_format(std::uint32_t rate) {
  AudioStreamBasicDescription f{};
  f.mSampleRate = static_cast<Float64>(rate);
  f.mFormatID = kAudioFormatLinearPCM;
  f.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
  f.mBytesPerPacket = 4;
  f.mFramesPerPacket = 1;
  f.mBytesPerFrame = 4;
  f.mChannelsPerFrame = 2;
  f.mBitsPerChannel = 32;
  return f;
}

// Any thread: the unit announced a new latency.
void latency_listener(void* impl, AudioUnit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement) {
  static_cast<AuAdapter::Impl*>(impl)->latency_changed.store(true);
}

UInt32 input_bus_count(AudioUnit unit) {
  UInt32 count = 0, size = sizeof(count);
  if (AudioUnitGetProperty(unit, kAudioUnitProperty_ElementCount, kAudioUnitScope_Input, 0, &count, &size) != noErr)
    return 0;
  return count;
}

}  // namespace

std::optional<Error> configure_au_stream_layout(AudioUnit unit, std::uint32_t rate, std::uint32_t max_block,
                                                std::uint32_t input_buses) {
  const AudioStreamBasicDescription format = live_format(rate);
  for (UInt32 bus = 0; bus < input_buses; ++bus) {
    const OSStatus s = AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, bus, &format,
                                            sizeof(format));
    if (s != noErr && bus == 0) return render_error(au::with_status("Failed to set the input stream format", s));
  }
  if (OSStatus s = AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &format,
                                        sizeof(format));
      s != noErr)
    return render_error(au::with_status("Failed to set the output stream format", s));
  const UInt32 frames = max_block;
  if (OSStatus s = AudioUnitSetProperty(unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0,
                                        &frames, sizeof(frames));
      s != noErr)
    return render_error(au::with_status("Failed to set kAudioUnitProperty_MaximumFramesPerSlice", s));
  return std::nullopt;
}

LiveStartResult AuAdapter::live_prepare(std::uint32_t sample_rate, std::uint32_t max_block) {
  thread_role::expect_main();
  LiveStartResult result;
  Impl& impl = *impl_;
  AudioUnit unit = impl.instance;
  if (unit == nullptr) {
    result.error = render_error("No plugin instance is loaded.");
    return result;
  }
  UInt32 inputs = input_bus_count(unit);
  if (inputs > 1) {
    const UInt32 one = 1;
    AudioUnitSetProperty(unit, kAudioUnitProperty_ElementCount, kAudioUnitScope_Input, 0, &one, sizeof(one));
    inputs = input_bus_count(unit);
  }
  if (auto error = configure_au_stream_layout(unit, sample_rate, max_block, inputs)) {
    result.error = std::move(*error);
    return result;
  }
  const AURenderCallbackStruct callback{&au_live_input_callback, &impl};
  for (UInt32 bus = 0; bus < inputs; ++bus) {
    const OSStatus s = AudioUnitSetProperty(unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, bus,
                                            &callback, sizeof(callback));
    if (s != noErr && bus == 0) {
      result.error = render_error(au::with_status("Failed to install the live input render callback", s));
      return result;
    }
  }
  if (OSStatus s = AudioUnitInitialize(unit); s != noErr) {
    result.error = render_error(au::with_status("AudioUnitInitialize failed for the live session", s));
    return result;
  }
  AudioUnitReset(unit, kAudioUnitScope_Global, 0);
  AudioStreamBasicDescription out{};
  UInt32 size = sizeof(out);
  const bool read = AudioUnitGetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &out, &size) == noErr;
  impl.output_channels = read && out.mChannelsPerFrame != 0 ? out.mChannelsPerFrame : 2;
  impl.input_channels = inputs != 0 ? 2 : 0;

  // An AudioBufferList with one buffer per output channel: 8 + 16 x channels bytes, zero-filled.
  impl.buffer_list_storage.assign(impl.output_channels + 1, AudioBuffer{});
  impl.sample_time = 0;
  AudioUnitAddPropertyListener(unit, kAudioUnitProperty_Latency, &latency_listener, &impl);
  impl.prepared = true;
  result.ok = true;
  result.input_channels = impl.input_channels;
  result.output_channels = impl.output_channels;
  return result;
}

void AuAdapter::live_stop() {
  thread_role::expect_main();
  Impl& impl = *impl_;
  if (!impl.prepared) return;
  AudioUnitRemovePropertyListenerWithUserData(impl.instance, kAudioUnitProperty_Latency, &latency_listener, &impl);
  AudioUnitUninitialize(impl.instance);
  impl.prepared = false;
}

double AuAdapter::live_latency() const {
  thread_role::expect_main();
  if (!impl_->prepared) return 0.0;
  Float64 seconds = 0;
  UInt32 size = sizeof(seconds);
  if (AudioUnitGetProperty(impl_->instance, kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &seconds, &size) != noErr)
    return 0.0;
  return seconds;
}

double AuAdapter::live_tail() const {
  thread_role::expect_main();
  if (!impl_->prepared) return 0.0;
  Float64 seconds = 0;
  UInt32 size = sizeof(seconds);
  if (AudioUnitGetProperty(impl_->instance, kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0, &seconds, &size) != noErr)
    return 0.0;
  return seconds;
}

bool AuAdapter::live_latency_changed() {
  thread_role::expect_main();
  return impl_->latency_changed.exchange(false);
}

}  // namespace mosk
