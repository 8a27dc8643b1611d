#include "vst3/host_objects/parameter_changes.h"

#include "vst3/host_objects/param_value_queue.h"

namespace mosk::vst3host {

using namespace Steinberg;

const TUID& ParameterChanges::interface_iid() { return Vst::IParameterChanges_iid; }

ParameterChanges::ParameterChanges(std::int32_t pool_size) {
  if (pool_size <= 0) return;
  const auto size = static_cast<std::size_t>(pool_size);
  active_.reserve(size);
  pool_.reserve(size);
  for (std::size_t i = 0; i < size; ++i) pool_.push_back(new ParamValueQueue(0, 1));
}

ParameterChanges::~ParameterChanges() {
  if (!pool_.empty()) {
    for (ParamValueQueue* queue : pool_) queue->release();
  } else {
    for (ParamValueQueue* queue : active_) queue->release();
  }
}

int32 PLUGIN_API ParameterChanges::getParameterCount() { return static_cast<int32>(active_.size()); }

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index) {
  if (index < 0 || static_cast<std::size_t>(index) >= active_.size()) return nullptr;
  return active_[static_cast<std::size_t>(index)];
}

// Real-time: in pool mode: the active list's room and every queue were made at construction.
Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const Vst::ParamID& id, int32& index) {
  for (std::size_t i = 0; i < active_.size(); ++i) {
    if (active_[i]->getParameterId() == id) {
      index = static_cast<int32>(i);
      return active_[i];
    }
  }
  ParamValueQueue* queue = nullptr;
  if (pool_.empty()) {
    queue = new ParamValueQueue(id, 0);
  } else {
    if (active_.size() >= pool_.size()) {
      index = -1;
      return nullptr;
    }
    queue = pool_[active_.size()];
    queue->reset_RT(id);
  }
  active_.push_back(queue);
  index = static_cast<int32>(active_.size() - 1);
  return queue;
}

void ParameterChanges::clear() {
  if (pool_.empty()) {
    for (ParamValueQueue* queue : active_) queue->release();
  }
  active_.clear();
}

}  // namespace mosk::vst3host
