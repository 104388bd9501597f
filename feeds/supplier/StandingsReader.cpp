// The standings of the session object.

#include "feeds/supplier/ReaderSupport.h"
#include "feeds/supplier/SessionReaders.h"

void ProcessStandings(TAKSContext& aks, const TJson* value) {
  aks::TModelLock lock(FeedBufferLock);
  (void)value;
  aks.AKSProcessingChannel = "standings";
}
