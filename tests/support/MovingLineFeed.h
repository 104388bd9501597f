// A feed whose every crossing moves the start/finish line: the cars on a
// ring of timing lines T1 ... Tn with a section between each line and the
// next, then crossings of the cars in turn, each of the next line in turn
// named as the start/finish line ("SFT"), 100 ms apart. With green the
// session is green from the first crossing on, so the crossings count laps.
#pragma once

#include <cstdio>
#include <string>

inline std::string MovingLineFeed(int sections, int cars, int crossings, bool green = false) {
  std::string log = "$I,\"14:00:00\",\"24 May 26\"\r\n$B,1,\"Moving Line\"\r\n";
  log += "$T,\"Ring\",\"Ring\",3.0," + std::to_string(sections);
  for (int i = 0; i < sections; ++i) {
    char section[64];
    std::snprintf(section, sizeof section, ",\"S%03d\",\"T%d\",\"T%d\",1000", i + 1, i + 1, (i + 1) % sections + 1);
    log += section;
  }
  log += "\r\n$C,1,\"P\"\r\n";
  for (int c = 1; c <= cars; ++c)
    log += "$A,\"" + std::to_string(c) + "\",\"" + std::to_string(c) + "\"," + std::to_string(9000000 + c) +
           ",\"First\",\"Last" + std::to_string(c) + "\",\"Car\",1\r\n";
  if (green) log += "$F,9999,\"00:00:00\",\"14:00:00\",\"00:00:00\",\"Green \"\r\n";
  for (int r = 0; r < crossings; ++r) {
    const int ms = (r + 1) * 100, s = ms / 1000;
    char line[128];
    std::snprintf(line, sizeof line, "$L,\"%d\",\"T%d\",\"SFT\",\"05/24/2026\",\"%02d:%02d:%02d.%03d\"\r\n",
                  r % cars + 1, r % sections + 1, 14 + s / 3600, s / 60 % 60, s % 60, ms % 1000);
    log += line;
  }
  return log;
}
