#pragma once

class QTextDocument;

// Page breaks of the laid-out report, on top of the layout's own (which already moves
// a table row that does not fit whole to the next page):
// - a heading stays on the page of what follows it (a group's first parameter row,
//   a paragraph's first line);
// - a picture stays on one page with its title, settings and note; a picture that
//   with them is taller than a page is scaled down to fit;
// - the signature block (its heading and table) is never split.
// The document must have its page size and paint device set.
namespace ReportPages
{
void Paginate(QTextDocument &document);
}
