// The sample weekend of examples/: Monza 1967, twenty cars of all seven
// makes, a one-hour practice (session 0) and a 30-lap race (session 1), with
// retirements, lapped cars, off-track and invalid laps. The tool mksample
// (tools/mksample.cpp) writes it; tests can build it in memory.
// Deterministic: the same bytes every time, on every platform.
#pragma once

#include "cstbuilder.h"
#include "rpybuilder.h"

namespace sample1967 {

constexpr int raceLaps = 30;

rpyb::ReplayDesc replay();
// The matching carset: CarDir equals the replay's car directory.
cstb::CarsetDesc carset();

}  // namespace sample1967
