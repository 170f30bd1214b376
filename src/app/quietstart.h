// A quiet terminal: a normal start of the reader prints nothing unless
// something is wrong. Unless the command line asks for --verbose, Qt's debug
// and info messages, Qt WebEngine's warnings (its graphics context report)
// and a short list of notes every start prints (kStartNoise) are dropped,
// and Chromium logs only what ends a process; every other warning still
// shows. Settings the user made in the environment (QT_LOGGING_RULES,
// QTWEBENGINE_CHROMIUM_FLAGS) are kept and added to.
#pragma once

// Whether the command line holds "--verbose" (before Qt parses it).
bool WantsVerbose(int argc, char** argv);

// Sets the logging environment; call before the application object exists.
void PrepareLogging(bool verbose);
