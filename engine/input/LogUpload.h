// The log upload as the session close and the "Upload Logfile" command use
// it: packs a replay log (and optionally one more file beside it) into a ZIP
// archive next to the log and sends it to the log server. The session close
// only knows this interface; the window layer supplies the FTP uploader.
#pragma once

#include <string>

class ILogUpload {
 public:
  virtual ~ILogUpload() = default;

  // LogPath: full path of the replay log to send; nothing happens when empty.
  // ExtraFile: empty, or a file name without folder, taken from the log's
  // folder and packed beside the log (the lap CSV the close just saved).
  // SessionClose: the session close's variant of the announcements; in that
  // variant a failed connection to the server throws. Runs on the main thread
  // and is called with no lock held (it waits for the server).
  virtual void UploadLogPackage(const std::string& LogPath, const std::string& ExtraFile, bool SessionClose) = 0;
};
