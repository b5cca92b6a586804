#pragma once
// The PDF form of a calculation record, laid out page by page for filing: A4
// portrait with 20 mm margins, a running header (program, case file) and the
// footer "第 N 页 共 M 页" on every page, the title block on the first. The
// record's document (common/record_document.h) is drawn block by block with
// QPainter on a QPdfWriter:
// columns sized to their content with QFontMetrics so that no number, name or
// unit is broken across lines, rows never split, a continued table repeats its
// header row, a heading never stands alone at a page's foot, and every chart or
// drawing is drawn whole as vectors inside the margins. Text stays text (the
// Chinese can be selected and searched) in the embedded UMing face.

#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "common/record_document.h"
#include "common/record_file.h"

namespace common {

// Writes the PDF whole or not at all (an earlier file at `path` stays as it was
// when writing fails); the reason when the file cannot be written. Needs a
// QGuiApplication (see ensureGuiForRecords).
Result<void> writeRecordPdf(const record::Document& document, const QString& path);

// Where the blocks of a record fall on the PDF's pages, to check its breaks: for
// each page the pieces on it in order, each a block of the document (its index in
// blocks; negative for the title and the title block), the rows of a table it
// holds there, its extent in millimetres from the page's top edge and how far
// right it reaches from the left edge.
struct PagePiece {
    int block = -1;
    int rows = 0;
    double top = 0, bottom = 0, right = 0;
};
std::vector<std::vector<PagePiece>> recordPages(const record::Document& document);

// The three forms of a record file, chosen by the name's suffix in any case.
std::optional<RecordFormat> recordFormat(const QString& path);

// The record as the file name asks for it: the PDF for ".pdf", the plain text for
// ".txt", the UTF-8 HTML page for anything else; written whole or not at all, or
// the reason.
Result<void> writeRecordFile(const record::Document& document, const QString& path);

}  // namespace common
