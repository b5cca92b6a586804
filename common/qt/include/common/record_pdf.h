#pragma once
// The PDF form of a calculation record: the record's HTML laid out by Qt's rich
// text engine on A4 pages and written with Qt's PDF writer. Text stays text (the
// Chinese can be selected and searched); each inline <svg> chart or drawing is
// rendered to a picture first, since the rich text engine shows no SVG.

#include <QString>

namespace common {

// Writes the PDF; false with *error set when the file cannot be written.
bool writeRecordPdf(const QString& html, const QString& path, QString* error = nullptr);

}  // namespace common
