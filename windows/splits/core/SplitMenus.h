#pragma once
// The split analysis window's popup menu, in its order.

#include <vector>

#include "platform/ui/core/MenuRow.h"

const std::vector<TMenuRow>& SplitMenuRows();
// The trap speed window's popup rows, in their order.
const std::vector<TMenuRow>& TrapMenuRows();
