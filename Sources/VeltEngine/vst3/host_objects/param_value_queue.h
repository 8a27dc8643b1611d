// ParamValueQueue: the points of one parameter in one process call. A queue made for a pool holds at
// most max_points points (room reserved up front, so filling it allocates nothing) and a new point at an
// offset already present replaces that point's value; an unbounded queue (max_points 0) appends always.
// Points stay in the order added. Filled by one thread at a time (the audio thread for live blocks).
#pragma once

#include <cstdint>
#include <vector>

#include <pluginterfaces/vst/ivstparameterchanges.h>

#include "vst3/host_objects/ref_counted.h"

namespace mosk::vst3host {

class ParamValueQueue final : public RefCounted<ParamValueQueue, Steinberg::Vst::IParamValueQueue> {
 public:
  static const Steinberg::TUID& interface_iid();

  struct Point {
    Steinberg::int32 sample_offset = 0;
    Steinberg::Vst::ParamValue value = 0.0;
  };

  // max_points 0 means unbounded; otherwise room for max_points points is reserved now.
  ParamValueQueue(Steinberg::Vst::ParamID id, std::uint64_t max_points);

  Steinberg::Vst::ParamID PLUGIN_API getParameterId() override;
  Steinberg::int32 PLUGIN_API getPointCount() override;
  Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                         Steinberg::Vst::ParamValue& value) override;
  Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                         Steinberg::int32& index) override;

  // Host side. Real-time: gives the queue a new parameter id and drops its points, keeping the storage.
  void reset_RT(Steinberg::Vst::ParamID id);
  std::uint64_t max_points() const { return max_points_; }

 private:
  friend class RefCounted<ParamValueQueue, Steinberg::Vst::IParamValueQueue>;
  ~ParamValueQueue() = default;

  Steinberg::Vst::ParamID parameter_id_;
  std::uint64_t max_points_;
  std::vector<Point> points_;
};

}  // namespace mosk::vst3host
