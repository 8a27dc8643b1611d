// Shared by the two halves of Audio Unit live processing.
#pragma once

#include <cstdint>
#include <optional>

#include "AudioUnitStandIn/AudioUnit.h"
#include "error.h"

namespace mosk {

// Sets the live stream format on input buses 0..input_buses-1 (only bus 0 must accept it) and on
// output bus 0, and the largest block.
std::optional<Error> configure_au_stream_layout(AudioUnit unit, std::uint32_t rate, std::uint32_t max_block,
                                                std::uint32_t input_buses);

// Real-time: the unit's input callback; context is the AuAdapter::Impl. Fills each buffer from the
// live input of the current live_process call (bus 0 only), silence elsewhere.
OSStatus au_live_input_callback(void* context, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* time_stamp,
                                UInt32 bus, UInt32 frames, AudioBufferList* data);

}  // namespace mosk
