#include "vst3/host_objects/param_value_queue.h"

namespace mosk::vst3host {

using namespace Steinberg;

const TUID& ParamValueQueue::interface_iid() { return Vst::IParamValueQueue_iid; }

ParamValueQueue::ParamValueQueue(Vst::ParamID id, std::uint64_t max_points)
    : parameter_id_(id), max_points_(max_points) {
  if (max_points_ != 0) points_.reserve(max_points_);
}

Vst::ParamID PLUGIN_API ParamValueQueue::getParameterId() { return parameter_id_; }

int32 PLUGIN_API ParamValueQueue::getPointCount() { return static_cast<int32>(points_.size()); }

tresult PLUGIN_API ParamValueQueue::getPoint(int32 index, int32& sampleOffset, Vst::ParamValue& value) {
  if (index < 0 || static_cast<std::size_t>(index) >= points_.size()) return kResultFalse;
  sampleOffset = points_[static_cast<std::size_t>(index)].sample_offset;
  value = points_[static_cast<std::size_t>(index)].value;
  return kResultOk;
}

// Real-time: for a bounded queue, whose room was reserved at construction.
tresult PLUGIN_API ParamValueQueue::addPoint(int32 sampleOffset, Vst::ParamValue value, int32& index) {
  if (max_points_ != 0) {
    for (std::size_t i = 0; i < points_.size(); ++i) {
      if (points_[i].sample_offset == sampleOffset) {
        points_[i].value = value;
        index = static_cast<int32>(i);
        return kResultOk;
      }
    }
    if (points_.size() >= max_points_) {
      index = -1;
      return kResultFalse;
    }
  }
  points_.push_back(Point{sampleOffset, value});
  index = static_cast<int32>(points_.size() - 1);
  return kResultOk;
}

void ParamValueQueue::reset_RT(Vst::ParamID id) {
  parameter_id_ = id;
  points_.clear();
}

}  // namespace mosk::vst3host
