#include "plugin_object.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

namespace velt_test {

using namespace Steinberg;
using namespace Steinberg::Vst;

std::atomic<IComponentHandler*> g_component_handler{nullptr};

namespace {

VstProbe& probe() { return *velt_vst3_probe(); }

bool same(const TUID a, const TUID b) { return std::memcmp(a, b, sizeof(TUID)) == 0; }

void to_string128(const char* text, String128 out) {
  int i = 0;
  for (; text[i] != 0 && i < 127; ++i) out[i] = static_cast<char16>(static_cast<unsigned char>(text[i]));
  out[i] = 0;
}

std::int32_t arrangement_channels(SpeakerArrangement arr) { return std::popcount(static_cast<std::uint64_t>(arr)); }

SpeakerArrangement arrangement_of(std::int32_t channels) {
  return channels >= 64 ? ~SpeakerArrangement{0} : (SpeakerArrangement{1} << channels) - 1;
}

}  // namespace

PluginObject::PluginObject(Role role) : role_(role) {
  const VstProbe& p = probe();
  for (int i = 0; i < kMaxProbeBuses; ++i) {
    in_channels_[i] = p.input_channels[i];
    out_channels_[i] = p.output_channels[i];
  }
  for (int i = 0; i < p.param_count && i < kMaxProbeParams; ++i) {
    processor_values_[i] = p.params[i].default_normalized;
    controller_values_[i] = p.params[i].default_normalized;
  }
}

PluginObject::~PluginObject() {
  if (handler_ != nullptr) handler_->release();
  VstProbe& p = probe();
  if (role_ == Role::controller) {
    ++p.controller_released;
    p.step_controller_released = ++p.step_counter;
  } else {
    p.step_component_released = ++p.step_counter;
  }
}

tresult PLUGIN_API PluginObject::queryInterface(const TUID iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  void* answer = nullptr;
  if (same(iid, FUnknown_iid) || same(iid, IPluginBase_iid)) {
    answer = isComponent() ? static_cast<void*>(static_cast<IComponent*>(this))
                           : static_cast<void*>(static_cast<IEditController*>(this));
  } else if (isComponent() && same(iid, IComponent_iid)) {
    answer = static_cast<IComponent*>(this);
  } else if (isComponent() && same(iid, IAudioProcessor_iid)) {
    answer = static_cast<IAudioProcessor*>(this);
  } else if (isController() && same(iid, IEditController_iid)) {
    answer = static_cast<IEditController*>(this);
  } else if (isController() && same(iid, IUnitInfo_iid) && probe().controller_has_unit_info) {
    answer = static_cast<IUnitInfo*>(this);
  } else if (role_ != Role::single_object && same(iid, IConnectionPoint_iid)) {
    answer = static_cast<IConnectionPoint*>(this);
  }
  *obj = answer;
  if (answer == nullptr) return kNoInterface;
  addRef();
  return kResultOk;
}

uint32 PLUGIN_API PluginObject::addRef() { return static_cast<uint32>(++refs_); }

uint32 PLUGIN_API PluginObject::release() {
  const int32 left = --refs_;
  if (left == 0) delete this;
  return static_cast<uint32>(left);
}

tresult PLUGIN_API PluginObject::initialize(FUnknown*) {
  if (role_ == Role::controller) {
    ++probe().controller_initialize_calls;
    return probe().controller_initialize_fails ? kResultFalse : kResultOk;
  }
  ++probe().component_initialize_calls;
  return probe().component_initialize_fails ? kResultFalse : kResultOk;
}

tresult PLUGIN_API PluginObject::terminate() {
  VstProbe& p = probe();
  if (role_ == Role::controller) {
    ++p.controller_terminate_calls;
    p.step_controller_terminate = ++p.step_counter;
  } else {
    ++p.component_terminate_calls;
    p.step_component_terminate = ++p.step_counter;
  }
  if (isController() && handler_ != nullptr) {
    g_component_handler.store(nullptr);
    handler_->release();
    handler_ = nullptr;
  }
  return kResultOk;
}

// ---- IComponent ----

tresult PLUGIN_API PluginObject::getControllerClassId(TUID classId) {
  if (role_ != Role::component) return kResultFalse;
  const BundleDescription& bundle = bundle_description();
  for (int i = 0; i < bundle.class_count; ++i) {
    if (bundle.classes[i].role == Role::controller) {
      std::memcpy(classId, bundle.classes[i].cid, sizeof(TUID));
      return kResultOk;
    }
  }
  return kResultFalse;
}

tresult PLUGIN_API PluginObject::setIoMode(IoMode) { return kResultOk; }

int32 PLUGIN_API PluginObject::getBusCount(MediaType type, BusDirection dir) {
  if (!isComponent()) return 0;
  if (type == kEvent) return dir == kInput ? probe().event_inputs : 0;
  return dir == kInput ? probe().audio_inputs : probe().audio_outputs;
}

tresult PLUGIN_API PluginObject::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) {
  if (index < 0 || index >= getBusCount(type, dir) || index >= kMaxProbeBuses) return kInvalidArgument;
  bus.mediaType = type;
  bus.direction = dir;
  bus.channelCount = type == kEvent ? 16 : (dir == kInput ? in_channels_[index] : out_channels_[index]);
  to_string128(index == 0 ? "Main" : "Aux", bus.name);
  bus.busType = index == 0 ? kMain : kAux;
  bus.flags = index == 0 ? BusInfo::kDefaultActive : 0;
  return kResultOk;
}

tresult PLUGIN_API PluginObject::getRoutingInfo(RoutingInfo&, RoutingInfo&) { return kNotImplemented; }

tresult PLUGIN_API PluginObject::activateBus(MediaType type, BusDirection dir, int32, TBool state) {
  if (state == 0) return kResultOk;
  if (type == kEvent) {
    ++probe().activated_event_inputs;
  } else if (dir == kInput) {
    ++probe().activated_audio_inputs;
  } else {
    ++probe().activated_audio_outputs;
  }
  return kResultOk;
}

tresult PLUGIN_API PluginObject::setActive(TBool state) {
  if (state != 0) {
    ++probe().set_active_true_calls;
    if (probe().throw_in == kThrowInActivate) throw std::bad_alloc();
    return probe().set_active_result;
  }
  ++probe().set_active_false_calls;
  return kResultOk;
}

tresult PluginObject::readValues(IBStream* state, double* values) {
  if (state == nullptr) return kInvalidArgument;
  for (int i = 0; i < probe().param_count && i < kMaxProbeParams; ++i) {
    double v = 0.0;
    int32 got = 0;
    if (state->read(&v, sizeof v, &got) != kResultOk || got != sizeof v) return kResultFalse;
    values[i] = v;
  }
  return kResultOk;
}

tresult PLUGIN_API PluginObject::setState(IBStream* state) {
  if (role_ == Role::controller) {
    ++probe().controller_set_state_calls;
    return probe().controller_set_state_result;
  }
  ++probe().component_set_state_calls;
  if (probe().throw_in == kThrowInState) throw 42;
  if (probe().component_set_state_result != kResultOk) return probe().component_set_state_result;
  if (probe().state_needs_setup && !set_up_) return kResultFalse;
  return readValues(state, processor_values_);
}

tresult PLUGIN_API PluginObject::getState(IBStream* state) {
  if (state == nullptr) return kInvalidArgument;
  if (role_ == Role::controller) {
    if (probe().controller_get_state_result != kResultOk) return probe().controller_get_state_result;
    return state->write(const_cast<char*>("CTL1"), 4, nullptr);
  }
  if (probe().component_get_state_result != kResultOk) return probe().component_get_state_result;
  const int32 bytes = probe().component_state_bytes;
  if (bytes == 0) return kResultOk;
  if (bytes > 0) {
    for (int32 i = 0; i < bytes; ++i) {
      char b = 0x5A;
      state->write(&b, 1, nullptr);
    }
    return kResultOk;
  }
  for (int i = 0; i < probe().param_count && i < kMaxProbeParams; ++i) {
    state->write(&processor_values_[i], sizeof(double), nullptr);
  }
  return kResultOk;
}

// ---- IAudioProcessor ----

tresult PLUGIN_API PluginObject::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                    SpeakerArrangement* outputs, int32 numOuts) {
  if (!probe().accepts_arrangements) return kResultFalse;
  for (int32 i = 0; i < numIns && i < kMaxProbeBuses && inputs != nullptr; ++i) {
    in_channels_[i] = arrangement_channels(inputs[i]);
  }
  for (int32 i = 0; i < numOuts && i < kMaxProbeBuses && outputs != nullptr; ++i) {
    out_channels_[i] = arrangement_channels(outputs[i]);
  }
  return kResultTrue;
}

tresult PLUGIN_API PluginObject::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) {
  if (dir == kInput && index == 0 && probe().arrangement_fails_input0) return kResultFalse;
  if (index < 0 || index >= getBusCount(kAudio, dir) || index >= kMaxProbeBuses) return kInvalidArgument;
  arr = arrangement_of(dir == kInput ? in_channels_[index] : out_channels_[index]);
  return kResultOk;
}

tresult PLUGIN_API PluginObject::canProcessSampleSize(int32 size) { return size == kSample32 ? kResultTrue : kResultFalse; }

uint32 PLUGIN_API PluginObject::getLatencySamples() { return probe().latency_samples; }

tresult PLUGIN_API PluginObject::setupProcessing(ProcessSetup& setup) {
  VstProbe& p = probe();
  ++p.setup_processing_calls;
  p.last_setup_mode = setup.processMode;
  p.last_setup_max_samples = setup.maxSamplesPerBlock;
  p.last_setup_rate = setup.sampleRate;
  if (p.setup_processing_result == kResultOk) set_up_ = true;
  return p.setup_processing_result;
}

tresult PLUGIN_API PluginObject::setProcessing(TBool state) {
  ++(state != 0 ? probe().set_processing_true_calls : probe().set_processing_false_calls);
  return kResultOk;
}

void PluginObject::recordProcess(const ProcessData& data) {
  VstProbe& p = probe();
  ++p.process_calls;
  p.last_process_mode = data.processMode;
  p.last_num_samples = data.numSamples;
  p.last_num_inputs = data.numInputs;
  p.last_num_outputs = data.numOutputs;
  p.last_aux_inputs_zero = true;
  for (int32 b = 0; b < kMaxProbeBuses; ++b) {
    p.last_input_channels[b] = b < data.numInputs && data.inputs ? data.inputs[b].numChannels : 0;
    p.last_input_silence[b] = b < data.numInputs && data.inputs ? data.inputs[b].silenceFlags : 0;
    p.last_output_channels[b] = b < data.numOutputs && data.outputs ? data.outputs[b].numChannels : 0;
    if (b == 0 || b >= data.numInputs || data.inputs == nullptr) continue;
    for (int32 c = 0; c < data.inputs[b].numChannels; ++c) {
      const float* samples = data.inputs[b].channelBuffers32[c];
      for (int32 s = 0; s < data.numSamples; ++s) {
        if (samples[s] != 0.0f) p.last_aux_inputs_zero = false;
      }
    }
  }
  p.last_has_context = data.processContext != nullptr;
  p.last_context_rate = data.processContext ? data.processContext->sampleRate : 0.0;
  p.last_project_time = data.processContext ? data.processContext->projectTimeSamples : -1;
  p.last_output_changes_null = data.outputParameterChanges == nullptr;

  p.last_changes_null = data.inputParameterChanges == nullptr;
  p.last_change_count = data.inputParameterChanges ? data.inputParameterChanges->getParameterCount() : 0;
  for (int32 i = 0; i < p.last_change_count; ++i) {
    IParamValueQueue* queue = data.inputParameterChanges->getParameterData(i);
    if (queue == nullptr) continue;
    ProbeChange change;
    change.id = queue->getParameterId();
    change.points = queue->getPointCount();
    int32 offset = 0;
    ParamValue value = 0.0;
    if (change.points > 0 && queue->getPoint(0, offset, value) == kResultOk) {
      change.first_value = value;
      change.first_offset = offset;
    }
    if (change.points > 0 && queue->getPoint(change.points - 1, offset, value) == kResultOk) {
      change.last_value = value;
      const int index = paramIndex(change.id);
      if (index >= 0) processor_values_[index] = value;
    }
    if (i < kMaxProbeChanges) p.last_changes[i] = change;
  }

  p.last_events_null = data.inputEvents == nullptr;
  p.last_event_count = data.inputEvents ? data.inputEvents->getEventCount() : 0;
  for (int32 i = 0; i < p.last_event_count && i < kMaxProbeEvents; ++i) {
    Event e{};
    if (data.inputEvents->getEvent(i, e) != kResultOk) continue;
    ProbeEvent& out = p.last_events[i];
    out.type = e.type;
    out.sample_offset = e.sampleOffset;
    if (e.type == Event::kNoteOnEvent) {
      out.channel = e.noteOn.channel;
      out.pitch = e.noteOn.pitch;
      out.velocity = e.noteOn.velocity;
      out.note_id = e.noteOn.noteId;
    } else if (e.type == Event::kNoteOffEvent) {
      out.channel = e.noteOff.channel;
      out.pitch = e.noteOff.pitch;
      out.velocity = e.noteOff.velocity;
      out.note_id = e.noteOff.noteId;
    }
  }
}

tresult PLUGIN_API PluginObject::process(ProcessData& data) {
  recordProcess(data);
  const VstProbe& p = probe();
  if (p.throw_in == kThrowInProcess) throw std::runtime_error("process thrown");
  // Pass bus 0 through, channel by channel; silence where there is no input channel.
  if (data.numOutputs > 0 && data.outputs != nullptr) {
    const AudioBusBuffers& out = data.outputs[0];
    for (int32 c = 0; c < out.numChannels; ++c) {
      const bool has_in = data.numInputs > 0 && data.inputs != nullptr && c < data.inputs[0].numChannels;
      for (int32 s = 0; s < data.numSamples; ++s) {
        out.channelBuffers32[c][s] = has_in ? data.inputs[0].channelBuffers32[c][s] : 0.0f;
      }
    }
  }
  // Poisoned until the second setProcessing(true): the first comes with activation.
  if (p.nan_until_restart && p.set_processing_true_calls < 2 && data.numOutputs > 0 && data.outputs != nullptr) {
    const AudioBusBuffers& out = data.outputs[0];
    for (int32 c = 0; c < out.numChannels; ++c)
      for (int32 s = 0; s < data.numSamples; ++s) out.channelBuffers32[c][s] = std::numeric_limits<float>::quiet_NaN();
  }
  if (p.process_result != kResultOk) return p.process_result;
  if (p.fail_process_from_call > 0 && p.process_calls >= p.fail_process_from_call) return kResultFalse;
  return kResultOk;
}

uint32 PLUGIN_API PluginObject::getTailSamples() { return 0; }

// ---- IEditController ----

int PluginObject::paramIndex(ParamID id) const {
  const VstProbe& p = probe();
  for (int i = 0; i < p.param_count && i < kMaxProbeParams; ++i) {
    if (p.params[i].id == id) return i;
  }
  return -1;
}

tresult PLUGIN_API PluginObject::setComponentState(IBStream* state) {
  ++probe().set_component_state_calls;
  if (probe().set_component_state_result != kResultOk) return probe().set_component_state_result;
  return readValues(state, controller_values_);
}

int32 PLUGIN_API PluginObject::getParameterCount() { return probe().param_count; }

tresult PLUGIN_API PluginObject::getParameterInfo(int32 paramIndex, ParameterInfo& info) {
  const VstProbe& p = probe();
  if (paramIndex < 0 || paramIndex >= p.param_count || paramIndex >= kMaxProbeParams) return kInvalidArgument;
  const ProbeParam& param = p.params[paramIndex];
  info.id = param.id;
  to_string128(param.title, info.title);
  to_string128(param.title, info.shortTitle);
  to_string128(param.units, info.units);
  info.stepCount = param.step_count;
  info.defaultNormalizedValue = param.default_normalized;
  info.unitId = param.unit_id;
  info.flags = param.flags;
  return kResultOk;
}

tresult PLUGIN_API PluginObject::getParamStringByValue(ParamID id, ParamValue value, String128 string) {
  const int index = paramIndex(id);
  if (index < 0) return kResultFalse;
  if (probe().params[index].empty_display_text) {
    string[0] = 0;
    return kResultOk;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", normalizedParamToPlain(id, value));
  to_string128(text, string);
  return kResultOk;
}

tresult PLUGIN_API PluginObject::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) {
  VstProbe& p = probe();
  ++p.get_param_value_by_string_calls;
  const int index = paramIndex(id);
  if (index < 0 || string == nullptr) return kResultFalse;
  if (p.value_from_string >= 0.0) {
    valueNormalized = p.value_from_string;
    return kResultOk;
  }
  char text[130] = {};
  for (int i = 0; i < 129 && string[i] != 0; ++i) text[i] = static_cast<char>(string[i] < 128 ? string[i] : '?');
  char* end = nullptr;
  const double plain = std::strtod(text, &end);
  if (end == text) return kResultFalse;
  valueNormalized = plainParamToNormalized(id, plain);
  return kResultOk;
}

ParamValue PLUGIN_API PluginObject::normalizedParamToPlain(ParamID id, ParamValue value) {
  const int index = paramIndex(id);
  if (index < 0) return value;
  const ProbeParam& param = probe().params[index];
  return param.plain_min + value * (param.plain_max - param.plain_min);
}

ParamValue PLUGIN_API PluginObject::plainParamToNormalized(ParamID id, ParamValue plain) {
  const int index = paramIndex(id);
  if (index < 0) return plain;
  const ProbeParam& param = probe().params[index];
  const double span = param.plain_max - param.plain_min;
  return span == 0.0 ? 0.0 : (plain - param.plain_min) / span;
}

ParamValue PLUGIN_API PluginObject::getParamNormalized(ParamID id) {
  const int index = paramIndex(id);
  if (index < 0) return 0.0;
  return probe().values_follow_processing ? processor_values_[index] : controller_values_[index];
}

tresult PLUGIN_API PluginObject::setParamNormalized(ParamID id, ParamValue value) {
  VstProbe& p = probe();
  ++p.set_param_normalized_calls;
  p.last_set_param_id = id;
  p.last_set_param_value = value;
  const int index = paramIndex(id);
  if (index < 0) return kResultFalse;
  if (p.values_follow_processing) return kResultOk;
  controller_values_[index] = value;
  return kResultOk;
}

tresult PLUGIN_API PluginObject::setComponentHandler(IComponentHandler* handler) {
  if (handler != nullptr) handler->addRef();
  if (handler_ != nullptr) handler_->release();
  handler_ = handler;
  g_component_handler.store(handler);
  return kResultOk;
}

IPlugView* PLUGIN_API PluginObject::createView(FIDString name) {
  const BundleDescription& bundle = bundle_description();
  return bundle.create_view != nullptr ? bundle.create_view(name) : nullptr;
}

// ---- IUnitInfo ----

int32 PLUGIN_API PluginObject::getUnitCount() { return probe().unit_count + 1; }

tresult PLUGIN_API PluginObject::getUnitInfo(int32 unitIndex, UnitInfo& info) {
  if (unitIndex < 0 || unitIndex > probe().unit_count) return kInvalidArgument;
  // Unit 0 is the root unit without programs; unit u (id u) uses program list 100 + u - 1.
  info.id = unitIndex;
  info.parentUnitId = unitIndex == 0 ? kNoParentUnitId : kRootUnitId;
  char name[32];
  std::snprintf(name, sizeof name, unitIndex == 0 ? "Root" : "Unit %d", unitIndex);
  to_string128(name, info.name);
  info.programListId = unitIndex == 0 ? kNoProgramListId : 100 + unitIndex - 1;
  return kResultOk;
}

int32 PLUGIN_API PluginObject::getProgramListCount() { return probe().program_list_count; }

tresult PLUGIN_API PluginObject::getProgramListInfo(int32 listIndex, ProgramListInfo& info) {
  const VstProbe& p = probe();
  if (listIndex < 0 || listIndex >= p.program_list_count || listIndex == p.unit_info_fails_list) return kResultFalse;
  info.id = 100 + listIndex;
  char name[32];
  std::snprintf(name, sizeof name, "List %d", listIndex);
  to_string128(name, info.name);
  info.programCount = listIndex == 1 && p.program_count_list1 >= 0 ? p.program_count_list1 : p.programs_per_list;
  return kResultOk;
}

tresult PLUGIN_API PluginObject::getProgramName(ProgramListID listId, int32 programIndex, String128 name) {
  if (programIndex < 0) return kResultFalse;
  const VstProbe& p = probe();
  if (listId == 100 && programIndex < 8 && p.program_names[programIndex][0] != 0) {
    to_string128(p.program_names[programIndex], name);
    return kResultOk;
  }
  char text[32];
  std::snprintf(text, sizeof text, "Program %d", static_cast<int>(programIndex));
  to_string128(text, name);
  return kResultOk;
}

tresult PLUGIN_API PluginObject::getProgramInfo(ProgramListID, int32, Vst::CString, String128) { return kResultFalse; }
tresult PLUGIN_API PluginObject::hasProgramPitchNames(ProgramListID, int32) { return kResultFalse; }
tresult PLUGIN_API PluginObject::getProgramPitchName(ProgramListID, int32, int16, String128) { return kResultFalse; }
UnitID PLUGIN_API PluginObject::getSelectedUnit() { return kRootUnitId; }
tresult PLUGIN_API PluginObject::selectUnit(UnitID) { return kResultOk; }
tresult PLUGIN_API PluginObject::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID&) { return kResultFalse; }
tresult PLUGIN_API PluginObject::setUnitProgramData(int32, int32, IBStream*) { return kResultFalse; }

// ---- IConnectionPoint ----

tresult PLUGIN_API PluginObject::connect(IConnectionPoint* other) {
  if (other == nullptr) return kInvalidArgument;
  ++probe().connect_calls;
  return kResultOk;
}

tresult PLUGIN_API PluginObject::disconnect(IConnectionPoint*) {
  ++probe().disconnect_calls;
  probe().step_disconnect = ++probe().step_counter;
  return kResultOk;
}

tresult PLUGIN_API PluginObject::notify(IMessage*) { return kResultOk; }

}  // namespace velt_test
