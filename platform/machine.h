// The machine the program runs on: the local console model, keyboard, clock and
// speaker, the command line and the environment. Tests replace any of them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "platform/clock.h"
#include "platform/process_state.h"
#include "platform/speaker.h"

namespace platform {

// The screen and keyboard types are the console's (platform/console/text_screen.h
// and keyboard.h), included where they are used.

// The one machine (held in the process state); every field is set before the
// program's own code runs.
inline Machine& GetMachine() { return State().machine; }

inline TextScreen& Screen() { return *GetMachine().screen; }
inline Keyboard& Keys() { return *GetMachine().keyboard; }
inline Clock& SystemTime() { return *GetMachine().clock; }
inline Speaker& Beeper() { return *GetMachine().speaker; }

// DOS ParamCount and ParamStr: the words of the command line, ParamStr(1) the first.
int ParamCount();
common::Text ParamStr(int index);

// An environment variable as the process has it; empty when unset.
std::string GetEnv(const std::string& name);
std::optional<std::string> FindEnv(const std::string& name);
void SetEnv(const std::string& name, const std::string& value);

}  // namespace platform
