/*
 * Holds the shared folder string, empty until some code assigns it.
 */
#include "common/DataFolder.h"

std::string DataFolder;
