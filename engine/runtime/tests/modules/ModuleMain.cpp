// The entry-point source of a game library, as the tools generate it.
#include <orvane/ScriptModuleMain.hpp>
