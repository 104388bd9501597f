#pragma once
// The race classes of the live model.

#include "model/ClassRecords.h"

extern ArrayOfLeaders ClassList;     // the race classes, in order of first sight
extern ArrayOfLeaders ClassLeaders;  // per class index, the class leader
