/*
 * Defines the run-wide switches; the maps start out empty.
 */
#include "globals.h"

#include "version.h"

std::map<Flag, bool> flags;
std::map<std::string, std::vector<std::string>> options;
std::string cstFile;
const char* const lapsiftVersion = LAPSIFT_VERSION;
