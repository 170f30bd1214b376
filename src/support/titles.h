// The program's fixed names: the application title (caption of every message
// box and the program's key in the settings store), the frame title and the
// settings store's organisation key.
#pragma once

inline constexpr char kAppTitle[] = "Vellora--Quorrel(Morvane)";
inline constexpr char kFrameTitle[] = "Vellora--Tarnwick(Morvane)";
inline constexpr char kSettingsOrganization[] = "Local AppWizard-Generated Applications";
