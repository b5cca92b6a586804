#pragma once
// The PDF form of a calculation record: the record's HTML laid out by Qt's rich
// text engine on A4 pages and written with Qt's PDF writer. Text stays text (the
// Chinese can be selected and searched); each inline <svg> chart or drawing is
// rendered to a picture first, since the rich text engine shows no SVG.

#include <QString>

#include <string>

namespace common {

// Writes the PDF whole or not at all (an earlier file at `path` stays as it was
// when writing fails); false with *error set when the file cannot be written.
bool writeRecordPdf(const QString& html, const QString& path, QString* error = nullptr);

// The record as the file name asks for it: a PDF for a name ending in ".pdf" (in
// any case), the UTF-8 HTML itself otherwise; written whole or not at all.
bool writeRecordFile(const std::string& html, const QString& path, QString* error = nullptr);

}  // namespace common
