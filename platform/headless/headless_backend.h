// The headless PC: keys from a parsed key script, no display, and a virtual clock that a
// wait only advances (or, with `realTime`, the real clock with real waits).
#pragma once
#include <memory>
#include <vector>

#include "platform/pc/backend.h"
#include "platform/headless/key_script.h"

// ReadKeyByte first takes the snapshots the script asks for at this key wait; once the
// script is used up it ends the run with status 3.
std::unique_ptr<Backend> MakeHeadlessBackend(std::vector<ScriptStep> script, bool realTime);
