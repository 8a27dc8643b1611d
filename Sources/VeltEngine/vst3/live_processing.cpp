// Live processing of a VST3 plug-in: preparing the bus layout and the processor, one block per call on
// the audio thread, stopping, latency, and parameter edits while the plug-in plays.
#include "vst3/live_processing.h"

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include "adapter_support/note_message.h"
#include "vst3/vst3_impl.h"

namespace mosk::vst3live {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Note events a block can carry without the audio thread allocating; more are dropped.
constexpr std::size_t kLiveEventCapacity = 256;

Error render_failed(const char* message) { return make_error(ExitCode::RENDER_FAILED, message); }

LiveStartResult failed_start(const char* message) {
  LiveStartResult result;
  result.error = render_failed(message);
  return result;
}

// The silence flags of a bus with n channels, all of them silent.
std::uint64_t all_silent(std::uint32_t channels) {
  return channels >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << channels) - 1;
}

// Makes the bus records of one direction over its channel tables.
void bus_buffers(const std::vector<std::uint32_t>& channels, bool input, std::vector<std::vector<Sample32*>>& tables,
                 std::vector<AudioBusBuffers>& buffers) {
  buffers.assign(channels.size(), AudioBusBuffers{});
  for (std::size_t bus = 0; bus < channels.size(); ++bus) {
    buffers[bus].numChannels = static_cast<int32>(channels[bus]);
    buffers[bus].channelBuffers32 = tables[bus].data();
    buffers[bus].silenceFlags = (input && bus >= 1) ? all_silent(channels[bus]) : 0;
  }
}

// Real-time: one MIDI channel message as a VST3 note event at the block start; false for any other
// status.
bool note_event_RT(const LiveMidiEvent& midi, Event& event) {
  NoteMessage note;
  if (!read_note_RT(midi, note)) return false;
  event = Event{};
  event.busIndex = 0;
  event.sampleOffset = 0;
  event.ppqPosition = 0;
  event.flags = 0;
  if (note.on) {
    event.type = Event::kNoteOnEvent;
    event.noteOn = NoteOnEvent{note.channel, note.key, 0.0f, static_cast<float>(note.velocity) / 127.0f, 0, -1};
  } else {
    // A note-off's own release velocity is not passed on.
    event.type = Event::kNoteOffEvent;
    event.noteOff = NoteOffEvent{note.channel, note.key, 0.0f, -1, 0.0f};
  }
  return true;
}

}  // namespace

std::uint32_t bus_channels(Vst3Adapter::Impl& impl, BusDirection direction, int32 index) {
  SpeakerArrangement arrangement = 0;
  if (impl.processor->getBusArrangement(direction, index, arrangement) == kResultOk) {
    return static_cast<std::uint32_t>(std::popcount(static_cast<std::uint64_t>(arrangement)));
  }
  BusInfo info{};
  if (impl.component->getBusInfo(kAudio, direction, index, info) == kResultOk && info.channelCount > 0) {
    return static_cast<std::uint32_t>(info.channelCount);
  }
  return 0;
}

LiveStartResult live_prepare(Vst3Adapter::Impl& impl, std::uint32_t sample_rate, std::uint32_t max_block) {
  if (!impl.component || !impl.processor) {
    return failed_start("Plugin exposes no IAudioProcessor; nothing to process live.");
  }
  const int32 in_buses = std::max<int32>(0, impl.component->getBusCount(kAudio, kInput));
  const int32 out_buses = std::max<int32>(0, impl.component->getBusCount(kAudio, kOutput));
  if (out_buses < 1) return failed_start("Plugin exposes no output audio bus.");

  // Stereo everywhere; the plug-in may keep its own layout, which is read back below.
  std::vector<SpeakerArrangement> in_arrangements(static_cast<std::size_t>(in_buses), SpeakerArr::kStereo);
  std::vector<SpeakerArrangement> out_arrangements(static_cast<std::size_t>(out_buses), SpeakerArr::kStereo);
  impl.processor->setBusArrangements(in_buses > 0 ? in_arrangements.data() : nullptr, in_buses,
                                     out_arrangements.data(), out_buses);

  std::vector<std::uint32_t> in_channels(static_cast<std::size_t>(in_buses));
  std::vector<std::uint32_t> out_channels(static_cast<std::size_t>(out_buses));
  for (int32 i = 0; i < in_buses; ++i) in_channels[static_cast<std::size_t>(i)] = bus_channels(impl, kInput, i);
  for (int32 i = 0; i < out_buses; ++i) out_channels[static_cast<std::size_t>(i)] = bus_channels(impl, kOutput, i);
  if (out_channels[0] == 0) return failed_start("The main output bus reports zero channels.");

  ProcessSetup setup{};
  setup.processMode = kRealtime;
  setup.symbolicSampleSize = kSample32;
  setup.maxSamplesPerBlock = static_cast<int32>(max_block);
  setup.sampleRate = static_cast<SampleRate>(sample_rate);
  if (impl.processor->setupProcessing(setup) != kResultOk) {
    return failed_start("IAudioProcessor::setupProcessing() failed for the live session.");
  }

  for (int32 i = 0; i < in_buses; ++i) impl.component->activateBus(kAudio, kInput, i, true);
  for (int32 i = 0; i < out_buses; ++i) impl.component->activateBus(kAudio, kOutput, i, true);
  if (impl.component->getBusCount(kEvent, kInput) >= 1) impl.component->activateBus(kEvent, kInput, 0, true);

  if (impl.component->setActive(true) != kResultOk) {
    return failed_start("IComponent::setActive(true) failed for the live session.");
  }
  impl.processor->setProcessing(true);

  // The per-block changes and events survive live_stop and serve the next preparation.
  if (!impl.live_changes) impl.live_changes = owned(new vst3host::ParameterChanges(vst3host::ParameterChanges::kLivePoolSize));
  impl.live_changes->clear();
  // Plug-ins that report output values (meters) expect somewhere to write them; they are not read.
  if (!impl.live_output_changes) {
    impl.live_output_changes = owned(new vst3host::ParameterChanges(vst3host::ParameterChanges::kLivePoolSize));
  }
  impl.live_output_changes->clear();
  if (!impl.live_events) impl.live_events = owned(new vst3host::EventList);
  impl.live_events->clear_RT();
  impl.live_events->reserve(kLiveEventCapacity);

  impl.channels.build(in_channels, out_channels, max_block);
  bus_buffers(in_channels, true, impl.channels.inputs, impl.input_buffers);
  bus_buffers(out_channels, false, impl.channels.outputs, impl.output_buffers);

  impl.main_in_channels = in_channels.empty() ? 0 : in_channels[0];
  impl.main_out_channels = out_channels[0];
  impl.sample_position = 0;
  impl.sample_rate = static_cast<double>(sample_rate);
  impl.seen_latency_samples = impl.processor->getLatencySamples();
  impl.live_active = true;

  LiveStartResult result;
  result.ok = true;
  result.input_channels = impl.main_in_channels;
  result.output_channels = impl.main_out_channels;
  return result;
}

// Real-time: runs on the audio thread. No allocation (everything was made in live_prepare; the event
// list drops what exceeds its reserved room), no lock, no system call.
bool live_process_RT(Vst3Adapter::Impl& impl, const float* const* inputs, float* const* outputs,
                     std::uint32_t frames, const LiveMidiEvent* events, std::uint32_t event_count) {
  if (!impl.live_active || !impl.processor) return false;

  // Pending edits, all at offset 0: a later edit of one parameter overwrites the earlier value.
  vst3host::ParameterChanges& changes = *impl.live_changes;
  changes.clear();
  vst3host::ParamEditRing::Entry edit;
  for (std::uint64_t taken = 0; taken < vst3host::ParamEditRing::kCapacity && impl.edit_ring.pop(edit); ++taken) {
    int32 index = 0;
    if (IParamValueQueue* queue = changes.addParameterData(edit.id, index)) queue->addPoint(0, edit.value, index);
  }

  vst3host::EventList& note_events = *impl.live_events;
  note_events.clear_RT();
  for (std::uint32_t i = 0; i < event_count && events != nullptr; ++i) {
    Event event{};
    if (note_event_RT(events[i], event)) note_events.add_reserved_RT(event);
  }

  // The engine's channels on bus 0. The plug-in may have touched the records in the previous block, so
  // the silence flags are set again: auxiliary inputs silent, every output not.
  impl.channels.attach_main_RT(inputs, outputs);
  for (std::size_t bus = 1; bus < impl.input_buffers.size(); ++bus) {
    impl.input_buffers[bus].silenceFlags = all_silent(static_cast<std::uint32_t>(impl.channels.inputs[bus].size()));
  }
  for (AudioBusBuffers& bus : impl.output_buffers) bus.silenceFlags = 0;

  ProcessContext context{};
  context.sampleRate = impl.sample_rate;
  context.projectTimeSamples = impl.sample_position;

  ProcessData data{};
  data.processMode = kRealtime;
  data.symbolicSampleSize = kSample32;
  data.numSamples = static_cast<int32>(frames);
  data.numInputs = static_cast<int32>(impl.input_buffers.size());
  data.numOutputs = static_cast<int32>(impl.output_buffers.size());
  data.inputs = impl.input_buffers.empty() ? nullptr : impl.input_buffers.data();
  data.outputs = impl.output_buffers.data();
  data.inputParameterChanges = &changes;
  impl.live_output_changes->clear();
  data.outputParameterChanges = impl.live_output_changes.get();
  data.inputEvents = note_events.getEventCount() > 0 ? &note_events : nullptr;
  data.outputEvents = nullptr;
  data.processContext = &context;

  const tresult result = impl.processor->process(data);
  // Project time and the delivered edits move on whatever the plug-in answered.
  impl.sample_position += frames;
  impl.applied_edits.store(impl.edit_ring.popped(), std::memory_order_release);
  return result == kResultOk;
}

// Real-time: setProcessing may be called on the audio thread.
void live_reset_RT(Vst3Adapter::Impl& impl) {
  if (!impl.live_active || !impl.processor) return;
  impl.processor->setProcessing(false);
  impl.processor->setProcessing(true);
}

void live_stop(Vst3Adapter::Impl& impl) {
  if (!impl.live_active) return;
  impl.processor->setProcessing(false);
  impl.component->setActive(false);
  impl.live_active = false;
}

double live_latency(const Vst3Adapter::Impl& impl) {
  if (!impl.live_active || impl.sample_rate <= 0 || !impl.processor) return 0.0;
  return static_cast<double>(impl.processor->getLatencySamples()) / impl.sample_rate;
}

double live_tail(const Vst3Adapter::Impl& impl) {
  if (!impl.live_active || impl.sample_rate <= 0 || !impl.processor) return 0.0;
  const std::uint32_t samples = impl.processor->getTailSamples();
  if (samples == Steinberg::Vst::kInfiniteTail) return std::numeric_limits<double>::infinity();
  return static_cast<double>(samples) / impl.sample_rate;
}

bool live_latency_changed(Vst3Adapter::Impl& impl) {
  const bool announced = impl.handler && impl.handler->take_latency_changed();
  // Plug-ins may move their latency inside process() and announce it late, from a thread of their own
  // after tens of milliseconds, or never: a sample count other than the one last seen is a change too.
  if (!impl.live_active || !impl.processor) return announced;
  const std::uint32_t samples = impl.processor->getLatencySamples();
  const bool moved = samples != impl.seen_latency_samples;
  impl.seen_latency_samples = samples;
  return announced || moved;
}

std::optional<Error> live_set_parameter(Vst3Adapter::Impl& impl, const std::string& id, double normalized) {
  if (!impl.controller) return make_error(ExitCode::PLUGIN_STATE_FAILED, "No VST3 controller.");
  set_parameter(impl, parse_param_id(id), normalized);
  return std::nullopt;
}

void set_parameter(Vst3Adapter::Impl& impl, ParamID id, double normalized) {
  impl.controller->setParamNormalized(id, normalized);
  // The processor follows in its next block (live) or the next offline commit; a full ring drops the edit.
  if (impl.handler && impl.edit_ring.push(id, normalized)) {
    impl.pending_values.push_back({id, normalized, impl.edit_ring.pushed()});
  }
}

double current_value(Vst3Adapter::Impl& impl, ParamID id) {
  // Live, an edit is handed over once the audio thread's block with it has run; otherwise once the
  // main thread took it out of the ring for an offline commit.
  const std::uint64_t handed =
      impl.live_active ? impl.applied_edits.load(std::memory_order_acquire) : impl.edit_ring.popped();
  std::erase_if(impl.pending_values, [handed](const auto& pending) { return pending.position <= handed; });
  for (auto it = impl.pending_values.rbegin(); it != impl.pending_values.rend(); ++it) {
    if (it->id == id) return it->value;
  }
  return impl.controller->getParamNormalized(id);
}

ParamID parse_param_id(const std::string& text) {
  ParamID id = 0;
  for (const char ch : text) {
    if (ch < '0' || ch > '9') break;
    id = id * 10 + static_cast<ParamID>(ch - '0');
  }
  return id;
}

}  // namespace mosk::vst3live
