// ファイル → データを検査…: reads every file of the open collection and
// compares it with what its build stamp records, with a progress dialog, and
// says what it found.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "index/damage.h"

class QString;
class QWidget;

// What the check found, as the message shown: every file as built, the
// damaged files, or why nothing could be compared.
QString CollectionCheckMessage(bool compared, const std::vector<CollectionDamage>& damage,
                               const std::string& error);

// Runs the check of folder and shows its message.
void CheckCollection(QWidget* parent, const std::filesystem::path& folder);
