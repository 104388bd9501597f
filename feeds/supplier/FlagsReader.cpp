// The flag records of the session object.

#include "feeds/supplier/ReaderSupport.h"
#include "feeds/supplier/SessionReaders.h"

void ProcessFlags(TAKSContext& aks, const TJson* value) {
  aks::TModelLock lock(FeedBufferLock);
  (void)value;
  aks.AKSProcessingChannel = "flags";
}
