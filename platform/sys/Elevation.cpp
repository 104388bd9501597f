/*
 * Tells from the effective user id and the process's groups whether it runs as root or may ask for
 * root's rights.
 */
#include "platform/sys/Elevation.h"

#include <grp.h>
#include <unistd.h>

#include <vector>

bool IsElevated() { return ::geteuid() == 0; }

bool IsAdminGroupMember() {
  const int Count = ::getgroups(0, nullptr);
  if (Count < 0) return false;
  std::vector<gid_t> Groups(static_cast<size_t>(Count) + 1);
  const int Got = ::getgroups(Count, Groups.data());
  if (Got < 0) return false;
  Groups.resize(static_cast<size_t>(Got));
  // The list from getgroups need not include the effective group, so it is added separately.
  Groups.push_back(::getegid());
  for (const char* Name : {"sudo", "wheel"}) {
    const group* G = ::getgrnam(Name);
    if (!G) continue;
    for (gid_t Id : Groups)
      if (Id == G->gr_gid) return true;
  }
  return false;
}
