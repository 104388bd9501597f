// The record decoder (a TRMON) as the feed pump drives it. A template over
// the decoder's own members, so the pump needs nothing of the decoder beyond
// them: ProcessInput, PendingLength, ReleaseBuffer, StatsMessage, incount,
// Filter and SetFilter with the box of the "$T - Track Definition" filter,
// LastRunPacket.
#pragma once

#include "engine/input/MainCore.h"

template <class TDecoder, int TrackDefinitionBox = 16>
class TDecoderAdapter : public IFeedDecoder {
 public:
  explicit TDecoderAdapter(TDecoder& Decoder) : FDecoder(Decoder) {}

  int32_t ProcessInput(std::string& Buffer) override { return FDecoder.ProcessInput(Buffer); }
  size_t PendingLength(const std::string& Buffer) const override { return FDecoder.PendingLength(Buffer); }
  void ReleaseBuffer(std::string& Buffer) override { FDecoder.ReleaseBuffer(Buffer); }
  std::string StatsMessage() const override { return FDecoder.StatsMessage; }
  int32_t InCount() const override { return FDecoder.incount; }
  void ResetInCount() override { FDecoder.incount = 0; }
  bool TrackDefinitionFilter() const override { return FDecoder.Filter(TrackDefinitionBox); }
  void SetTrackDefinitionFilter(bool On) override { FDecoder.SetFilter(TrackDefinitionBox, On); }
  void ForgetLastRun() override { FDecoder.LastRunPacket.clear(); }

  TDecoder& Decoder() { return FDecoder; }

 private:
  TDecoder& FDecoder;
};
