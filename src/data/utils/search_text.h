#pragma once

#include <QString>

// A text as searches compare it: case folded and without accents or other combining marks, so
// that "grua" finds "Grúa 01" and "NUÑEZ" finds "Núñez". Both sides of a comparison go
// through it.
QString foldForSearch(const QString& text);
