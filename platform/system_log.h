// The door's log where Linux programs log: every set-up error, notice and session
// end goes to syslog (the journal on systemd machines) and, when VORLASK_LOG names a
// file, is appended there with the time and the process. Only the real program turns
// it on, so tests log nothing.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Turns the log on for the real program, with the file VORLASK_LOG names (empty:
// syslog alone). False with a message when the file cannot be opened for appending.
bool StartSystemLog(std::string_view log_file, std::string& error);
// Logs one line when the log is on; nothing otherwise.
void LogLine(std::string_view line);

}  // namespace platform
