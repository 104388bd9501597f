#pragma once
// What the main window shows the setup dialog of itself beyond the main
// settings: the folders and, while the feed input runs, its socket's pair
// ("Configuration" fills them in), and the colours and fonts the main
// window keeps on its widgets.

#include <cstdint>
#include <string>

struct TSetupFont {
  std::string Name;
  int32_t Size = 9;
  uint32_t Color = 0;  // 0x00BBGGRR
  bool operator==(const TSetupFont&) const = default;
};

struct TSetupDialogFields {
  std::string LogPath;       // edtLogPath
  std::string DatabasePath;  // edtDatabasePath
  bool FeedRunning = false;  // the address and port only while the feed input runs
  std::string Address;       // edtAddress
  std::string Port;          // edtPort
  // The main window's own looks (0x00BBGGRR).
  uint32_t FlashColor = 0x000000FF;
  uint32_t AnnouncementColor = 0x00FFFF00;
  uint32_t WindowColor = 0x00F0F0F0;
  TSetupFont ResultsFont;  // the results panel's
  TSetupFont LiveSectionsFont;
  uint32_t LiveSectionsColor = 0x00FFFFFF;
  TSetupFont AnnouncementsFont;
  bool SupplierWindow = false;  // the supplier-feed window exists ("DisplayAKS" shows it)
};
