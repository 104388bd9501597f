#pragma once
// The supplier feed's client for the dispatcher benchmarks: the readers'
// state and time stamps, the timing and weather boxes checked, a fixed "now",
// and window events that go nowhere.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "feeds/supplier/AKSClientPort.h"

class TBenchSupplierClient : public IAKSClient {
 public:
  TAKSContext& Context() override { return aks; }
  TAKSChannelStamps& Stamps() override { return stamps; }
  TDateTime NowStamp() override { return 46000.5; }
  TAKSChannelBoxes ChannelBoxes() const override { return {true, true, false, false, false, false}; }
  void SetAKSStatus(const std::string&) override {}
  void LoginReplied(std::optional<double>, bool) override {}
  void RaiseNewMessage(const TRCMessage&) override {}
  void RaiseNewLap() override {}
  TAKSContext aks;
  TAKSChannelStamps stamps;
};

// A new private folder under the temporary folder, ending with "/".
inline std::string BenchTempFolder(const std::string& Prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (Prefix + "_XXXXXX")).string();
  return std::string(mkdtemp(pattern.data())) + "/";
}
