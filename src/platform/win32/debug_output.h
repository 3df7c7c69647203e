// Whether anything receives the debugger output: a sink installed by a test, or standard error when
// ZUNO_DEBUG_LOG=1. Loggers ask first, so that lines nobody will see are not formatted at all.
#pragma once

bool IsDebugOutputWanted();
