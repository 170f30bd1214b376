// Ends the program through its normal exit (page folder removed, pane sizes
// written) when it is asked to stop with SIGINT or SIGTERM.
#pragma once

// Call once after the application object exists. Does nothing on systems
// without these signals.
void QuitOnTerminationSignals();
