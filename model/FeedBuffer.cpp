/*
 * Defines the globals shared by the feed and session model.
 */
#include "model/FeedBuffer.h"

std::string FeedBuffer;
std::recursive_mutex FeedBufferLock;
uint8_t WriteToDatabase = 1;
uint8_t JumpingFlag = 0;
