// Capturing and restoring a VST3 plug-in's state as the chunks "vst3-component" and "vst3-controller".
// Before it saves, a capture brings every parameter edit already made home to the processor: during a
// live session it waits for the audio thread; otherwise it commits the ring's pending edits with one
// offline block of a single silent frame (plug-ins built on some frameworks skip a call of 0 samples,
// parameter changes included). Main thread.
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "vst3/host_objects/memory_stream.h"
#include "vst3/host_objects/parameter_changes.h"
#include "vst3/live_processing.h"
#include "vst3/vst3_impl.h"
#include "platform/thread_role.h"

namespace mosk {

using namespace Steinberg;

namespace {

constexpr const char* kComponentChunk = "vst3-component";
constexpr const char* kControllerChunk = "vst3-controller";

Error state_failed(std::string message) { return make_error(ExitCode::PLUGIN_STATE_FAILED, std::move(message)); }

// Live session: the audio thread delivers the ring's edits; wait up to about 100 ms until it has
// delivered every edit pushed so far. Edits still in the ring afterwards stay for the audio thread.
void wait_for_audio_thread(const Vst3Adapter::Impl& impl) {
  const std::uint64_t target = impl.edit_ring.pushed();
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (impl.applied_edits.load(std::memory_order_acquire) >= target) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// One frame of silence on every audio bus of one direction, at the plug-in's channel counts.
struct SilentFrame {
  std::vector<float> samples;
  std::vector<Vst::Sample32*> pointers;
  std::vector<Vst::AudioBusBuffers> buses;

  SilentFrame(Vst3Adapter::Impl& impl, Vst::BusDirection direction) {
    const int32 count = std::max<int32>(0, impl.component->getBusCount(Vst::kAudio, direction));
    std::vector<std::uint32_t> channels(static_cast<std::size_t>(count));
    std::size_t total = 0;
    for (int32 bus = 0; bus < count; ++bus) total += channels[bus] = vst3live::bus_channels(impl, direction, bus);
    samples.assign(total, 0.0f);
    pointers.resize(total);
    for (std::size_t i = 0; i < total; ++i) pointers[i] = &samples[i];
    buses.resize(channels.size());
    std::size_t first = 0;
    for (std::size_t bus = 0; bus < channels.size(); ++bus) {
      buses[bus].numChannels = static_cast<int32>(channels[bus]);
      buses[bus].channelBuffers32 = pointers.data() + first;
      buses[bus].silenceFlags = direction == Vst::kInput ? ~std::uint64_t{0} : 0;
      first += channels[bus];
    }
  }
};

// No live session: the main thread is the ring's consumer. Hands the pending edits to the processor in
// one offline block of one silent frame, with the component activated around it.
std::optional<Error> commit_pending_edits(Vst3Adapter::Impl& impl) {
  std::vector<vst3host::ParamEditRing::Entry> pending;
  vst3host::ParamEditRing::Entry entry;
  while (impl.edit_ring.pop(entry)) pending.push_back(entry);
  if (pending.empty()) return std::nullopt;
  if (!impl.processor) return state_failed("Cannot commit pending VST3 parameter edits before state save.");

  const char* refused = "Plugin rejected pending VST3 parameter edits before state save.";
  IPtr<vst3host::ParameterChanges> input = owned(new vst3host::ParameterChanges(0));
  IPtr<vst3host::ParameterChanges> output = owned(new vst3host::ParameterChanges(0));
  for (const auto& edit : pending) {
    int32 queue_index = 0;
    if (Vst::IParamValueQueue* queue = input->addParameterData(edit.id, queue_index)) {
      int32 point_index = 0;
      queue->addPoint(0, edit.value, point_index);
    }
  }

  // The block holds one frame; some plug-ins refuse a maximum below 2.
  Vst::ProcessSetup setup{Vst::kOffline, Vst::kSample32, 2, 48000.0};
  if (impl.processor->setupProcessing(setup) != kResultOk) return state_failed(refused);
  if (impl.component->setActive(true) != kResultOk) return state_failed(refused);
  impl.processor->setProcessing(true);

  SilentFrame inputs(impl, Vst::kInput);
  SilentFrame outputs(impl, Vst::kOutput);
  Vst::ProcessData data{};
  data.processMode = Vst::kOffline;
  data.symbolicSampleSize = Vst::kSample32;
  data.numSamples = 1;
  data.numInputs = static_cast<int32>(inputs.buses.size());
  data.numOutputs = static_cast<int32>(outputs.buses.size());
  data.inputs = inputs.buses.empty() ? nullptr : inputs.buses.data();
  data.outputs = outputs.buses.empty() ? nullptr : outputs.buses.data();
  data.inputParameterChanges = input;
  data.outputParameterChanges = output;
  const tresult processed = impl.processor->process(data);

  impl.processor->setProcessing(false);
  impl.component->setActive(false);
  if (processed != kResultOk) return state_failed(refused);
  return std::nullopt;
}

// Edits set before a restore are older than the restored state: they are settled first, so that none
// lands on the processor afterwards. Live, the audio thread delivers them before the state goes in;
// otherwise they are dropped once the component took the state (the main thread is the ring's
// consumer then). A refused restore leaves them pending.
void drop_pending_edits(Vst3Adapter::Impl& impl) {
  vst3host::ParamEditRing::Entry entry;
  while (impl.edit_ring.pop(entry)) {
  }
  impl.pending_values.clear();
}

const StateChunk* find_chunk(const OpaqueState& state, const char* id) {
  for (const StateChunk& chunk : state.chunks) {
    if (chunk.id == id) return &chunk;
  }
  return nullptr;
}

IPtr<vst3host::MemoryStream> stream_over(const std::vector<std::uint8_t>& bytes) {
  return owned(new vst3host::MemoryStream(bytes));
}

bool accepted(tresult result) { return result == kResultOk || result == kNotImplemented; }

// Whether the component's present state is, byte for byte, `bytes`.
bool holds_state(const Vst3Adapter::Impl& impl, const std::vector<std::uint8_t>& bytes) {
  auto present = owned(new vst3host::MemoryStream());
  return impl.component->getState(present) == kResultOk && present->data() == bytes;
}

}  // namespace

std::expected<OpaqueState, Error> Vst3Adapter::capture_state() {
  thread_role::expect_main();
  Impl& m = *impl_;
  if (!m.component) return std::unexpected(state_failed("No VST3 component is loaded."));
  if (m.live_active) {
    wait_for_audio_thread(m);
  } else if (auto error = commit_pending_edits(m)) {
    return std::unexpected(std::move(*error));
  }

  OpaqueState state;
  auto component_stream = owned(new vst3host::MemoryStream());
  if (const tresult saved = m.component->getState(component_stream); saved != kResultOk) {
    return std::unexpected(state_failed(saved == kNotImplemented
                                            ? "The plug-in refused to save its state: its VST3 component does not "
                                              "implement saving."
                                            : "The plug-in refused to save its state: its VST3 component turned "
                                              "down the save request."));
  }
  state.chunks.push_back({kComponentChunk, component_stream->data()});

  if (m.controller) {
    auto controller_stream = owned(new vst3host::MemoryStream());
    if (m.controller->getState(controller_stream) == kResultOk) {
      state.chunks.push_back({kControllerChunk, controller_stream->data()});
    }
  }
  return state;
}

std::optional<Error> Vst3Adapter::restore_state(const OpaqueState& state) {
  thread_role::expect_main();
  Impl& m = *impl_;
  if (!m.component) return state_failed("No VST3 component is loaded.");
  const StateChunk* component_chunk = find_chunk(state, kComponentChunk);
  if (component_chunk == nullptr) return state_failed("State file has no VST3 component chunk.");
  // Some plug-ins cannot read back the state they save when it carries nothing (a framework that reads
  // on until an end mark that its empty state lacks). A component that holds those very bytes already
  // is restored all the same, and so is its controller, which refuses them for the same reason.
  if (m.live_active) wait_for_audio_thread(m);
  bool held_already = false;
  if (m.component->setState(stream_over(component_chunk->data)) != kResultOk) {
    held_already = holds_state(m, component_chunk->data);
    if (!held_already) return state_failed("Plugin rejected the VST3 component state data.");
  }
  if (!m.live_active) drop_pending_edits(m);
  if (m.controller) {
    if (!accepted(m.controller->setComponentState(stream_over(component_chunk->data))) && !held_already) {
      return state_failed("VST3 controller rejected the restored component state.");
    }
    const StateChunk* controller_chunk = find_chunk(state, kControllerChunk);
    if (controller_chunk != nullptr && !controller_chunk->data.empty() &&
        !accepted(m.controller->setState(stream_over(controller_chunk->data)))) {
      return state_failed("Plugin rejected the VST3 controller state data.");
    }
  }
  return std::nullopt;
}

}  // namespace mosk
