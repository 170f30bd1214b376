// The remembered place of the main frame: at exit the window geometry, the
// volume and page shown, the search options, the keyword and the reading
// view's text size go to the settings store (the splitter writes the pane
// sizes itself); at start they are read back and applied, each only when
// it still fits (a volume of the collection, a page within it).
#pragma once

#include <Qt>

class CMainFrame;
class CReaderSettings;

// Applies what settings hold to a frame that was just created, and shows
// it: at its remembered geometry, or maximized when there is none.
void RestorePlace(CMainFrame& frame, const CReaderSettings& settings);
// Shows the frame in state again after its window was made anew (the
// reading view's engine does that), when the window lost it.
void ReapplyWindowState(CMainFrame& frame, Qt::WindowStates state);
// Applies the remembered text size to the frame's reading view, when it
// has one (RestorePlace does this too).
void RestoreTextZoom(CMainFrame& frame, const CReaderSettings& settings);
// Writes the frame's place to settings.
void KeepPlace(const CMainFrame& frame, CReaderSettings& settings);
