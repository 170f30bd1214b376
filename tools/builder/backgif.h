// "Back.gif", the background of the reading page's left cell: a small
// paper-coloured tile with a thin rule along its right edge, made here.
#pragma once

#include <string>

std::string BackGif();
