// A fixture around the host probe plug-in: keeps its module resident, clears its record, loads one of
// its plug-ins and hands the test the record and the host callbacks the plug-in received.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "clap_test_support.h"
#include "probe_records.h"

namespace clap_test {

class ProbeTest : public testing::Test {
 protected:
  void SetUp() override {
    auto record_of = module_.function<testclap::ProbeRecord*()>("velt_probe_record");
    ASSERT_NE(record_of, nullptr);
    record_ = record_of();
    *record_ = testclap::ProbeRecord{};
  }

  // Loads a probe plug-in; the record then holds the host record it was created with.
  mosk::ClapAdapter& load(const std::string& uid = "velt.test.probe") {
    adapter_ = loaded(test_plugin("host_probe.clap"), uid);
    if (!adapter_) throw std::runtime_error("probe did not load");
    return *adapter_;
  }

  const mosk::clap::clap_host* host() const { return record_->host; }

  template <class Table>
  const Table* hostExtension(const char* id) const {
    return static_cast<const Table*>(host()->get_extension(host(), id));
  }

  void* cookie() const { return module_.function<void*()>("velt_probe_cookie")(); }

  ResidentModule module_{test_plugin("host_probe.clap")};
  testclap::ProbeRecord* record_ = nullptr;
  std::unique_ptr<mosk::ClapAdapter> adapter_;
};

}  // namespace clap_test
