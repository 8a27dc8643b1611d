// What render tells the person: the chain before rendering, and afterwards a summary (levels, latency
// and its compensation, the tail and how it ended, periods, time) as lines of text or one JSON object.
#pragma once

#include <cstdio>

#include "chain_session.h"
#include "render_request.h"
#include "render_stream.h"

namespace velt::drive {

class RenderReport {
 public:
  // Text goes to `to` unless `json`, in which case only the summary is written there, as JSON.
  RenderReport(std::FILE* to, bool json) : to_(to), json_(json) {}

  void chain(const ChainSession& session, const RenderRequest& request) const;
  // One line about what was done before rendering ("set:", "state:", "preset:").
  void step(const char* label, const std::string& text) const;
  void warning(const std::string& text) const;
  void summary(const ChainSession& session, const RenderRequest& request, const StreamResult& result,
               std::uint64_t clipped) const;

 private:
  std::FILE* to_;
  bool json_;
};

}  // namespace velt::drive
