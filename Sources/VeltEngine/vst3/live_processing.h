// Live processing of a VST3 plug-in: the operations Vst3Adapter's live overrides forward to.
//
// Threads: live_process_RT runs on the real-time audio thread and touches only the live fields of the
// implementation object, the consumer side of its edit ring and applied_edits. Everything else runs on
// the main thread and never overlaps a running live_process_RT (live_prepare, live_stop, unloading).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <pluginterfaces/vst/vsttypes.h>

#include "adapter.h"
#include "error.h"
#include "vst3/vst3_adapter.h"

namespace mosk::vst3live {

// Main thread. Fixes the bus layout (stereo asked everywhere), sets up and activates the processor,
// makes the per-block changes and events and the buffers of the auxiliary buses.
LiveStartResult live_prepare(Vst3Adapter::Impl& impl, std::uint32_t sample_rate, std::uint32_t max_block);

// Real-time: one block with the captured audio on bus 0, the pending parameter edits at offset 0 and
// the note events at the block start. No allocation, no lock, no system call. True when the processor
// accepted the block.
bool live_process_RT(Vst3Adapter::Impl& impl, const float* const* inputs, float* const* outputs,
                     std::uint32_t frames, const LiveMidiEvent* events, std::uint32_t event_count);

// Real-time: restarts processing (setProcessing false, then true), which VST3 plug-ins take as the
// moment to clear their processing memory. Nothing when not live.
void live_reset_RT(Vst3Adapter::Impl& impl);

// Main thread. Ends processing and deactivates the component; nothing when not live.
void live_stop(Vst3Adapter::Impl& impl);

// Main thread. Latency in seconds; 0 when not live.
double live_latency(const Vst3Adapter::Impl& impl);

// Main thread. Whether the plug-in reported a latency change since the previous call.
bool live_latency_changed(Vst3Adapter::Impl& impl);
// The processor's getTailSamples in seconds; infinity for kInfiniteTail.
double live_tail(const Vst3Adapter::Impl& impl);

// Main thread. Sets the controller's value at once and queues the edit for the processor's next block.
std::optional<Error> live_set_parameter(Vst3Adapter::Impl& impl, const std::string& id, double normalized);

// Main thread. Sets the controller's value and queues it for the processor (kept among the pending
// values until the processor has it). Needs a controller.
void set_parameter(Vst3Adapter::Impl& impl, Steinberg::Vst::ParamID id, double normalized);

// Main thread. The value the processor will play for id: the one the host set last when the processor
// has not been handed it yet, else the controller's. Forgets the set values the processor has been handed.
double current_value(Vst3Adapter::Impl& impl, Steinberg::Vst::ParamID id);

// Main thread. The channel count of one audio bus: its arrangement when the processor tells it, else
// the bus description's count, else 0.
std::uint32_t bus_channels(Vst3Adapter::Impl& impl, Steinberg::Vst::BusDirection direction, Steinberg::int32 index);

// The unsigned decimal parameter id at the start of text: parsing stops at the first non-digit, no
// digits give 0, and a number beyond 32 bits keeps its low 32 bits.
Steinberg::Vst::ParamID parse_param_id(const std::string& text);

}  // namespace mosk::vst3live
