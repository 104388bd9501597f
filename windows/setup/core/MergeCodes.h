#pragma once
// Before Merge Sessions writes: the session codes the merged file shares with
// the open session database. Rows are appended, never matched, so a shared
// code puts two sessions' rows under one code: the user is told, and asked,
// before anything is written.
//
//   const std::vector<std::string> Codes = SharedSessionCodes(Target, Source, LiveSession.SessionCode);
//   if (!Codes.empty() && !Ask(SharedSessionCodesText(File, Codes))) return;

#include <string>
#include <vector>

class DbDatabase;

// The codes (sorted, each once) of the sessions the Source file holds in its
// "SessionInfo", "Session" and "SessionLog" tables that the Target holds too
// in those tables, or that are LiveCode (the live session's, written or not
// yet). A table or column a file lacks holds no code.
std::vector<std::string> SharedSessionCodes(DbDatabase& Target, DbDatabase& Source, const std::string& LiveCode);

// The question Merge Sessions asks when the codes clash.
std::string SharedSessionCodesText(const std::string& File, const std::vector<std::string>& Codes);
