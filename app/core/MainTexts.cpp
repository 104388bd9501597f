/*
 * Builds window texts from the values passed in and keeps no state. The main caption grows in a
 * fixed order: title and session, loading or restoring progress, connection state, feeds, then the
 * filters. The restoring text replaces what stands before it, while the later parts are added
 * around it.
 */
#include "app/core/MainTexts.h"

#include <algorithm>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeUnits.h"

std::string ComposeMainCaption(const TCaptionInputs& In) {
  std::string C = In.AppTitle + " (V" + In.VersionText + ") - " + In.Venue + " " + In.RunName + " (" + In.SessionCode +
                  (In.Metric ? ") METRIC" : ")");
  // LoadCount above 0 also guards the division below.
  if (In.AlertExists && In.AlertVisible && In.LoadCount > 0 &&
      In.AlertText.find("Loading Session") != std::string::npos)
    C += "  Loading Session " + FormatFixed(100.0 * In.LoadRecord / In.LoadCount, 0) + "%";
  else if (In.AlertExists && !In.AlertVisible && In.AlertLabel.rfind("Restoring Session", 0) == 0)
    C = In.AlertLabel;
  if (In.HasSocket && !In.SocketConnected && !In.SupplierConnected)
    C += "[" + In.SocketAddress + " NOT CONNECTED]";
  else if (In.HasSocket && In.SocketConnected && In.SocketAddress != In.DefaultHost)
    C += " * Connected to: " + In.SocketAddress;
  std::string Feeds;
  if (In.HasSocket && In.SocketConnected) Feeds += " RMON";
  if (In.SupplierConnected) Feeds += " AKS";
  if (!Feeds.empty()) {
    // Both feeds give " RMON AKS"; the trim drops the leading space so that only the inner one
    // becomes the plus of "RMON+AKS".
    Feeds = Trim(Feeds);
    std::replace(Feeds.begin(), Feeds.end(), ' ', '+');
    C += " (" + Feeds + ")";
  }
  if (!In.SessionFilter.empty()) C = "[ " + In.SessionFilter + " ONLY ] " + C;
  // The threshold is in time units: 70000 at a factor of 1 shows as 70.00s.
  if (In.TowFilter)
    C += " Tow Filter Enabled (" + FormatFixed(In.TowThreshold / 1000.0 / TimeFactorOrOne(In.TimeFactor), 2) + "s )";
  return C;
}

std::string ReplayMenuCaption(bool LogOpen, bool Playing, int64_t Position, int64_t Size) {
  if (!LogOpen || Size <= 0) return "Replay";
  // Halves round to the even number: 1 of 8 is 12.5 and shows 12%.
  return std::string(Playing ? "Replay [>] (" : "Replay [||] (") + std::to_string(Position) + "/" +
         std::to_string(Size) + " - " + std::to_string(RoundHalfEven(100.0 * Position / Size)) + "%)";
}

std::string AnnouncementLine(const std::string& Text, TDateTime When, int32_t TODOffsetHours) {
  // Date-times count days, so the offset in hours is divided by 24.
  if (When <= 1) return Text;
  return FormatDateTime("h:nn:ss", When - TODOffsetHours / 24.0) + " - " + Text;
}

std::string ClosingCaption(const std::string& Text, double Seconds) { return Text + FormatFixed(Seconds, 3); }

bool FeedWantedByCommandLine(const std::vector<std::string>& Arguments) {
  for (const std::string& A : Arguments)
    if (SameText(A, "-OFFLINE") || SameText(A, "-Ostra") || SameText(A, "-AKS")) return false;
  return true;
}

