#pragma once
// Administrator rights for the updater's install: whether this process has
// them and whether the user may get them. No program is started elevated
// here: a copy started through pkexec would run with root's home, find
// neither the user's download nor settings, and its start says nothing of
// whether the install succeeded.
//
// API note
// - IsElevated(): the effective user id is 0.
// - IsAdminGroupMember(): the user is in the "sudo" or "wheel" group.

#include <string>

bool IsElevated();
bool IsAdminGroupMember();
