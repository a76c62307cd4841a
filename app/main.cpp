// Morvane3: planar mechanical linkages to drag, trace, run, save and load.
#include <cstdio>
#include <cstdlib>

#include "app/BackgroundJob.h"
#include "app/Startup.h"

int main(int argc, char** argv) {
    const int status = MorvaneMain(argc, argv);
    // A job cancelled as the window closed may still be on its way to its next check: the program ends now
    // rather than wait for it, or tear down what it runs beside.
    if (TBackgroundJob::ThreadsRunning() > 0) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
