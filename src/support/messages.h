// The words the reader and the tools put to the engine's typed failures.
// The engine gives reasons in English for logs and the tools; what a user
// reads is said here, once for every program.
#pragma once

// An index set or its document store does not open: the reader shows it in
// a message box, morvane-search and morvane-serve print it with the reason.
inline constexpr char kOpenFailureMessage[] = "データを開けませんでした。";
