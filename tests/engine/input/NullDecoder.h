// Small pieces the input-layer tests share: a decoder that decodes nothing
// and the search of the main window's announcements.
#pragma once

#include "engine/input/MainCore.h"

#include <string>

class TNullDecoder : public IFeedDecoder {
 public:
  int32_t ProcessInput(std::string&) override { return -1; }
  size_t PendingLength(const std::string& Buffer) const override { return Buffer.size(); }
  void ReleaseBuffer(std::string&) override {}
  std::string StatsMessage() const override { return {}; }
  bool TrackDefinitionFilter() const override { return false; }
  void SetTrackDefinitionFilter(bool) override {}
};

// Whether an announcement begins with Prefix.
inline bool HasAnnouncement(const TfrmMain& Main, const std::string& Prefix) {
  for (const auto& A : Main.Announcements())
    if (A.rfind(Prefix, 0) == 0) return true;
  return false;
}
