// Morvane3: planar mechanical linkages to drag, trace, run, save and load.
#include "app/BackgroundJob.h"
#include "app/Startup.h"

// A job cancelled as the window closed may still be on its way to its next check: the program ends without it.
int main(int argc, char** argv) { return TBackgroundJob::EndProgram(MorvaneMain(argc, argv)); }
