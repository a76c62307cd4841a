// The program's start: the application, the main form, then the hidden connection dialog, and the
// message loop until the main form closes.
#pragma once

#include <functional>

class TForm1;

/// Sends the settings Qt's own dialogs keep to a folder removed at the program's end, so that a run
/// leaves no settings file behind. Called before anything reads or writes settings.
void KeepNoSettings();

/// Runs Morvane3. OnCreated, if given, sees the main form after both forms exist and before it shows.
int MorvaneMain(int& argc, char** argv, const std::function<void(TForm1&)>& OnCreated = {});
