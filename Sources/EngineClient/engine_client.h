// The app's side of the engine, as one include for the programs, tests and benchmarks that drive it.
#pragma once

#include "engine_path.h"
#include "engine_process.h"
#include "shared_block.h"
