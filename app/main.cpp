// Morvane3: planar mechanical linkages to drag, trace, run, save and load.
#include "app/Startup.h"

int main(int argc, char** argv) { return MorvaneMain(argc, argv); }
