#pragma once
// Administrator rights for the updater's install: whether this process has
// them, whether the user may get them, and a start of a program with them.
//
// API note
// - IsElevated(): the effective user id is 0.
// - IsAdminGroupMember(): the user is in the "sudo" or "wheel" group.
// - RunElevated(path, params): starts the program through pkexec (which
//   asks the user) when pkexec exists; false when it does not or the start
//   failed. Params, when not empty, is passed as one argument.

#include <string>

bool IsElevated();
bool IsAdminGroupMember();
bool RunElevated(const std::string& Path, const std::string& Params);
