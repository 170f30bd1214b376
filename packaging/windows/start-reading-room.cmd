@echo off
rem Starts the reading room: morvane-serve on the collection folder beside
rem this file ("collection", made with morvane-build.exe collection), then
rem the default browser on it. Close this window to stop the server.
cd /d "%~dp0"
morvane-serve.exe --data collection --open
pause
