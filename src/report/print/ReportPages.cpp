#include "report/print/ReportPages.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QVariant>
#include <QVector>
#include <cmath>

namespace ReportPages
{
namespace
{
// One element of the document's top level: a paragraph or heading, or a table.
struct Item
{
    QTextBlock block;
    QTextTable *table = nullptr;

    bool isHeading() const { return !table && block.blockFormat().headingLevel() > 0; }
    bool isEmpty() const { return !table && block.text().trimmed().isEmpty(); }
    bool hasImage() const
    {
        if (table)
            return false;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                return true;
        return false;
    }
};

// A stretch of items [first, last] that must share one page.
struct Unit
{
    int first = 0;
    int last = 0;
    int picture = -1;  // the item holding a picture, or -1
    bool whole = false; // all of the last item, not only its first line or row
};

class Pages
{
public:
    explicit Pages(QTextDocument &document)
        : m_document(document), m_layout(*document.documentLayout()), m_height(document.pageSize().height())
    {
        for (QTextFrame::iterator it = document.rootFrame()->begin(); !it.atEnd(); ++it) {
            if (auto *table = qobject_cast<QTextTable *>(it.currentFrame()))
                m_items.append(Item{QTextBlock(), table});
            else if (it.currentBlock().isValid())
                m_items.append(Item{it.currentBlock(), nullptr});
        }
        finishLayout();
    }

    void paginate()
    {
        const QVector<Unit> units = this->units();
        for (const Unit &unit : units)
            if (unit.picture >= 0)
                fitPicture(unit);
        // Each break moves only what follows it, so fixing the first split unit and
        // looking again ends after at most one break an item.
        QSet<int> unfixable;
        for (int guard = 0; guard <= m_items.size(); ++guard) {
            const Unit *split = nullptr;
            for (const Unit &unit : units)
                if (!unfixable.contains(unit.first) && isSplit(unit)) {
                    split = &unit;
                    break;
                }
            if (!split)
                return;
            const int target = breakTarget(split->first);
            if (target <= 0 || breaksBefore(target)) {
                unfixable.insert(split->first); // already starts a page: taller than one
                continue;
            }
            setBreakBefore(target, true);
        }
    }

private:
    QTextDocument &m_document;
    QAbstractTextDocumentLayout &m_layout;
    const qreal m_height;
    QVector<Item> m_items;

    // The layout works lazily, up to the block asked for; a change in the middle of
    // that leaves later positions stale, so each change is laid out to the end.
    void finishLayout() { (void)m_document.pageCount(); }

    int page(qreal y) const { return int(std::floor(y / m_height)); }
    bool isSplit(const Unit &unit) const
    {
        return page(top(unit.first)) != page(unit.whole ? bottom(unit.last) : firstPartBottom(unit.last));
    }

    // Where a block's lines start in the document: the layout's bounding rectangle
    // begins at its first line, which the layout may have pushed to the next page.
    qreal lineOrigin(const QTextBlock &block) const
    {
        return m_layout.blockBoundingRect(block).top() - block.layout()->boundingRect().top();
    }
    qreal firstLineTop(const QTextBlock &block) const
    {
        const QTextLayout *text = block.layout();
        return lineOrigin(block) + (text->lineCount() > 0 ? text->lineAt(0).y() : 0);
    }
    qreal firstLineBottom(const QTextBlock &block) const
    {
        const QTextLayout *text = block.layout();
        return text->lineCount() > 0 ? lineOrigin(block) + text->lineAt(0).rect().bottom() : firstLineTop(block);
    }
    qreal lastLineBottom(const QTextBlock &block) const
    {
        const QTextLayout *text = block.layout();
        return text->lineCount() > 0 ? lineOrigin(block) + text->lineAt(text->lineCount() - 1).rect().bottom()
                                     : firstLineTop(block);
    }
    QTextBlock cellBlock(const QTextTable *table, int row) const
    {
        return table->cellAt(row, 0).firstCursorPosition().block();
    }
    // The first body row of a table (after the repeated header rows), or its last row.
    int firstBodyRow(const QTextTable *table) const
    {
        return std::min(table->format().headerRowCount(), table->rows() - 1);
    }

    qreal top(int index) const
    {
        const Item &item = m_items[index];
        return item.table ? firstLineTop(cellBlock(item.table, 0)) : firstLineTop(item.block);
    }
    // Just inside the unit's end, so an end on a page's last dot counts as that page.
    qreal bottom(int index) const
    {
        const Item &item = m_items[index];
        return (item.table ? m_layout.frameBoundingRect(item.table).bottom() : lastLineBottom(item.block)) - 0.5;
    }
    // The end of an item's first line or first row.
    qreal firstPartBottom(int index) const
    {
        const Item &item = m_items[index];
        return (item.table ? firstLineBottom(cellBlock(item.table, firstBodyRow(item.table))) : firstLineBottom(item.block))
            - 0.5;
    }

    // The units: a heading with the first line or row of what follows it, a picture
    // with its title, settings and note, the signature heading with its table.
    QVector<Unit> units() const
    {
        QVector<Unit> units;
        const int count = int(m_items.size());
        int lastTable = -1;
        for (int i = 0; i < count; ++i)
            if (m_items[i].table)
                lastTable = i;
        for (int i = 0; i < count; ++i) {
            if (!m_items[i].isHeading())
                continue;
            int next = i + 1;
            while (next < count && m_items[next].isEmpty())
                ++next;
            if (next >= count || m_items[next].isHeading())
                continue; // a heading chain: the last one carries the others along
            if (m_items[next].hasImage()) {
                Unit unit{i, next, next, true};
                int end = next + 1;
                while (end < count && !m_items[end].isHeading() && !m_items[end].table && !m_items[end].hasImage())
                    unit.last = end++;
                units.append(unit);
            } else {
                units.append(Unit{i, next, -1, next == lastTable});
            }
        }
        return units;
    }
    // The item the break goes before: the unit's heading, or the first of the
    // headings (and a heading's lead paragraph) just before it, so no heading is
    // left behind on its own.
    int breakTarget(int first) const
    {
        int target = first;
        for (;;) {
            if (target >= 1 && (m_items[target - 1].isHeading() || m_items[target - 1].isEmpty()))
                --target;
            else if (target >= 2 && m_items[target - 2].isHeading() && !m_items[target - 1].table
                     && !m_items[target - 1].hasImage())
                target -= 2;
            else
                return target;
        }
    }
    bool breaksBefore(int index) const
    {
        return m_items[index].block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
    }
    void setBreakBefore(int index, bool on)
    {
        QTextBlockFormat format;
        format.setPageBreakPolicy(on ? QTextFormat::PageBreak_AlwaysBefore : QTextFormat::PageBreak_Auto);
        QTextCursor(m_items[index].block).mergeBlockFormat(format);
        finishLayout();
    }

    // Scales a picture down until it fits one page with its title, settings and note
    // and the headings that go with them, measured with them at the top of a page.
    void fitPicture(const Unit &unit)
    {
        const int start = breakTarget(unit.first);
        const bool broken = start == 0 || breaksBefore(start);
        if (!broken)
            setBreakBefore(start, true);
        const QTextBlock &block = m_items[unit.picture].block;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const qreal height = bottom(unit.last) - top(start);
            if (page(top(start)) == page(bottom(unit.last)))
                break;
            const qreal pictureHeight = lastLineBottom(block) - firstLineTop(block);
            // What the picture must give up, with a little room for rounding.
            const qreal factor = (pictureHeight - (height - m_height) - 0.02 * m_height) / pictureHeight;
            if (factor <= 0.05 || !scaleImages(block, factor))
                break;
        }
        if (!broken)
            setBreakBefore(start, false);
    }

    bool scaleImages(const QTextBlock &block, qreal factor)
    {
        bool scaled = false;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            const QImage image = m_document.resource(QTextDocument::ImageResource, format.name()).value<QImage>();
            qreal width = format.hasProperty(QTextFormat::ImageWidth) ? format.width() : image.width();
            qreal height = format.hasProperty(QTextFormat::ImageHeight) ? format.height()
                : image.width() > 0                                     ? width * image.height() / image.width()
                                                                        : 0;
            if (width <= 0 || height <= 0)
                continue;
            format.setWidth(width * factor);
            format.setHeight(height * factor);
            QTextCursor cursor(&m_document);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
            scaled = true;
        }
        finishLayout();
        return scaled;
    }
};
}

void Paginate(QTextDocument &document)
{
    Pages(document).paginate();
}
}
