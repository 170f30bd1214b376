// The texts of the peer benchmark, made from a collection source (JSON Lines,
// one page a line): the eight-fold replica source, and the page-text file the
// peers search (one page a line, its indexed runs joined in reading order).
#pragma once

#include <filesystem>
#include <string>

// Writes `copies` copies of the source one after another; copy k > 1 renames
// every category to "<name>・<k>", so each copy is a catalog branch of its own.
bool WriteReplicaSource(const std::filesystem::path& source, int copies,
                        const std::filesystem::path& out, std::string& error);

// Writes the page text of every page of the source, `copies` times over (the
// replica's pages are the same pages). Line i is recordIndex i.
bool WritePageText(const std::filesystem::path& source, int copies,
                   const std::filesystem::path& out, std::string& error);
