#pragma once
// The colours the pit-wall windows paint with, as the cell looks carry them.

#include "common/Colors.h"

inline constexpr TColor kRed = 255, kLime = 65280, kYellow = 65535, kBlue = 16711680, kFuchsia = 16711935,
                        kWhite = 16777215;
