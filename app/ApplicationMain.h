// The program's run from main: the Qt application, the program's resources and message queue, numbers in the "C"
// locale whatever the user's locale, then the application object until its main sheet closes.
#pragma once

#include "app/App.h"

#include <functional>

// Returns the exit code: 0, or 1 when start-up failed (the reason has been shown). started runs once the Qt
// application exists, before the application object starts.
int RunApplication(int argc, char** argv, const AppEnvironment& environment,
                   const std::function<void()>& started = {});
