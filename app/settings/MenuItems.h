#pragma once
// The menu items moved to the platform layer; kept for includes of this path.
#include "platform/ui/core/MenuItems.h"
