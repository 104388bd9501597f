#pragma once
// A recording client of the supplier dispatcher: the fixture's reader
// context, a clock the test steps, the boxes the test sets, and every port
// call written down in order.

#include <optional>
#include <string>
#include <vector>

#include "SupplierTest.h"
#include "feeds/supplier/AKSDispatch.h"

// Noon of the sessions the supplier tests time their messages by.
inline constexpr int64_t kNoon = 1768046400000;  // 2026-01-10 12:00:00 UTC

class TRecordingClient : public IAKSClient {
 public:
  explicit TRecordingClient(TAKSContext& aks) : aks_(aks) {}

  TAKSContext& Context() override { return aks_; }
  TAKSChannelStamps& Stamps() override { return stamps; }
  // Each reading of the clock advances it by Step (days).
  TDateTime NowStamp() override {
    const TDateTime t = now;
    now += step;
    return t;
  }
  TAKSChannelBoxes ChannelBoxes() const override { return boxes; }
  void SetAKSStatus(const std::string& Status) override { calls.push_back("status " + Status); }
  void LoginReplied(std::optional<double> rate, bool background) override {
    calls.push_back("login " + (rate ? std::to_string(*rate) : std::string("-")) + (background ? " bg" : ""));
  }
  void RaiseNewMessage(const TRCMessage& Message) override {
    calls.push_back("message " + Message.Text);
    messageTimes.push_back(Message.When);
    messages.push_back(Message);
  }
  void RaiseNewLap() override { calls.push_back("lap"); }

  TAKSChannelStamps stamps;
  TAKSChannelBoxes boxes{true, true, true, true, true, true};
  TDateTime now = 46000.5;
  TDateTime step = 0;
  std::vector<std::string> calls;
  std::vector<TDateTime> messageTimes;
  std::vector<TRCMessage> messages;

 private:
  TAKSContext& aks_;
};

class DispatchTest : public SupplierTest {
 protected:
  void Packet(const std::string& line, bool background = false) { ProcessPacket(client, line, background); }
  // The memo text as lines (without their CR LF).
  std::vector<std::string> MemoLines() const {
    std::vector<std::string> lines;
    std::string text = aks.AKSResult;
    size_t at = 0;
    while (at < text.size()) {
      const size_t end = text.find("\r\n", at);
      if (end == std::string::npos) {
        lines.push_back(text.substr(at));
        break;
      }
      lines.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }
  TRecordingClient client{aks};
};
