/*
 * Builds a 16-bit Windows metafile in memory: each drawing call appends one record to m_records (a
 * 32-bit size in words, a 16-bit function code, then little-endian parameter words), and bytes()
 * wraps the records in the 9-word header and the end-of-file record. Each object-creating call
 * takes the lowest free entry of m_slots, and deleteObject frees it, so the handles returned match
 * the numbers a reader gives the objects. m_maxRecordWords follows the largest record for the
 * header. PlaceableHeader and AddPlaceableHeader put a 22-byte placeable header, ending in the XOR
 * of its ten other words, in front of a finished file.
 */
#include "scope/Metafile.h"

#include "app/AppSettings.h"
#include "core/FileReplace.h"

#include <QFile>

namespace
{
// Record functions of the 16-bit metafile format.
enum : quint16 {
    MetaEof = 0x0000,
    MetaSetBkMode = 0x0102,
    MetaSetMapMode = 0x0103,
    MetaSetTextAlign = 0x012E,
    MetaSelectObject = 0x012D,
    MetaDeleteObject = 0x01F0,
    MetaSetWindowOrg = 0x020B,
    MetaSetWindowExt = 0x020C,
    MetaSetTextColor = 0x0209,
    MetaLineTo = 0x0213,
    MetaMoveTo = 0x0214,
    MetaCreatePenIndirect = 0x02FA,
    MetaCreateFontIndirect = 0x02FB,
    MetaCreateBrushIndirect = 0x02FC,
    MetaPolyline = 0x0325,
    MetaRectangle = 0x041B,
    MetaTextOut = 0x0521,
};

constexpr quint16 MapAnisotropic = 8;
constexpr quint16 BkTransparent = 1;
constexpr quint16 BrushSolid = 0;
constexpr quint32 PlaceableKey = 0x9AC6CDD7;

// Little-endian: the low byte goes first, so 0x0213 is written as the bytes 13 02.
void putWord(QByteArray &out, quint16 w)
{
    out.append(char(w & 0xFF));
    out.append(char(w >> 8));
}

void putDword(QByteArray &out, quint32 d)
{
    putWord(out, quint16(d & 0xFFFF));
    putWord(out, quint16(d >> 16));
}

// Coordinates are signed 16-bit in the file.
quint16 coord(int v)
{
    // Out-of-range values are clamped, not wrapped: 40000 is written as 32767, and -1 becomes
    // 0xFFFF.
    return quint16(qint16(qBound(-32768, v, 32767)));
}

// COLORREF: red in the low byte.
quint32 colorRef(quint32 rgb)
{
    // Swaps red and blue: 0x123456 (R 12, G 34, B 56) becomes 0x563412.
    const quint32 r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return r | (g << 8) | (b << 16);
}
} // namespace

void MetafileWriter::record(quint16 function, const QVector<quint16> &words)
{
    QByteArray parameters;
    for (quint16 w : words)
        putWord(parameters, w);
    recordBytes(function, parameters);
}

void MetafileWriter::recordBytes(quint16 function, const QByteArray &parameters)
{
    // An odd byte count gets a zero byte so the record stays whole words. The size counts 3 words
    // for the size and function fields plus the parameters: 5 parameter bytes become 6, giving a
    // size of 6 words.
    QByteArray p = parameters;
    if (p.size() % 2)
        p.append('\0');
    const quint32 size = quint32(3 + p.size() / 2);
    putDword(m_records, size);
    putWord(m_records, function);
    m_records.append(p);
    m_maxRecordWords = qMax(m_maxRecordWords, size);
}

int MetafileWriter::allocateSlot()
{
    // Readers fill the object table like Windows does: lowest free slot first.
    for (int i = 0; i < m_slots.size(); ++i) {
        // A freed slot is reused before the table grows: with slots 0..2 created and 1 deleted,
        // the next create returns 1.
        if (!m_slots[i]) {
            m_slots[i] = true;
            return i;
        }
    }
    m_slots.append(true);
    return int(m_slots.size()) - 1;
}

void MetafileWriter::setWindow(int left, int top, int width, int height)
{
    record(MetaSetMapMode, {MapAnisotropic});
    // Point-like parameters are stored in reverse order: y before x, height before width.
    record(MetaSetWindowOrg, {coord(top), coord(left)});
    record(MetaSetWindowExt, {coord(height), coord(width)});
}

void MetafileWriter::setTransparentText()
{
    record(MetaSetBkMode, {BkTransparent});
    record(MetaSetTextAlign, {0}); // top-left, no current-position update
}

void MetafileWriter::setTextColour(quint32 rgb)
{
    const quint32 c = colorRef(rgb);
    record(MetaSetTextColor, {quint16(c & 0xFFFF), quint16(c >> 16)});
}

int MetafileWriter::createPen(PenStyle style, int width, quint32 rgb)
{
    const quint32 c = colorRef(rgb);
    // Pen parameters: the style, the width as the x of a point whose y is 0, then the colour as
    // two words.
    record(MetaCreatePenIndirect,
           {quint16(style), coord(width), 0, quint16(c & 0xFFFF), quint16(c >> 16)});
    return allocateSlot();
}

int MetafileWriter::createSolidBrush(quint32 rgb)
{
    const quint32 c = colorRef(rgb);
    // Brush parameters: the style, the colour as two words, then a hatch word of 0.
    record(MetaCreateBrushIndirect, {BrushSolid, quint16(c & 0xFFFF), quint16(c >> 16), 0});
    return allocateSlot();
}

int MetafileWriter::createFont(const QString &face, int height, bool bold)
{
    QByteArray p;
    putWord(p, coord(height));
    putWord(p, 0);                    // width: from the face
    putWord(p, 0);                    // escapement
    putWord(p, 0);                    // orientation
    putWord(p, bold ? 700 : 400);     // weight
    p.append(char(0));                // italic
    p.append(char(0));                // underline
    p.append(char(0));                // strike-out
    p.append(char(0));                // ANSI character set
    p.append(char(0));                // default output precision
    p.append(char(0));                // default clip precision
    p.append(char(1));                // draft quality
    p.append(char(0x22));             // variable pitch, swiss family
    // The face name is cut to 31 bytes so that, with its terminating zero, it takes at most 32
    // bytes.
    QByteArray name = Profile::ToCodePage(face).left(31);
    name.append('\0');
    p.append(name);
    recordBytes(MetaCreateFontIndirect, p);
    return allocateSlot();
}

void MetafileWriter::selectObject(int handle)
{
    record(MetaSelectObject, {quint16(handle)});
}

void MetafileWriter::deleteObject(int handle)
{
    record(MetaDeleteObject, {quint16(handle)});
    // The delete record is always written, but only a handle inside the table frees its slot.
    if (handle >= 0 && handle < m_slots.size())
        m_slots[handle] = false;
}

void MetafileWriter::moveTo(int x, int y)
{
    record(MetaMoveTo, {coord(y), coord(x)});
}

void MetafileWriter::lineTo(int x, int y)
{
    record(MetaLineTo, {coord(y), coord(x)});
}

void MetafileWriter::line(int x1, int y1, int x2, int y2)
{
    moveTo(x1, y1);
    lineTo(x2, y2);
}

void MetafileWriter::polyline(const QVector<QPoint> &points)
{
    // The point count must fit in one word. A list of fewer than 2 points writes no record. The
    // points themselves go x before y, unlike the other records.
    const int count = int(qMin<qsizetype>(points.size(), 0x7FFF));
    if (count < 2)
        return;
    QVector<quint16> words;
    words.reserve(1 + 2 * count);
    words.append(quint16(count));
    for (int i = 0; i < count; ++i)
        words << coord(points[i].x()) << coord(points[i].y());
    record(MetaPolyline, words);
}

void MetafileWriter::rectangle(int left, int top, int right, int bottom)
{
    // Reverse order again: bottom, right, top, left.
    record(MetaRectangle, {coord(bottom), coord(right), coord(top), coord(left)});
}

void MetafileWriter::textOut(int x, int y, const QString &text)
{
    // Text is cut to 0x7FF0 bytes, and empty text writes nothing. The parameters are the length,
    // the string padded to an even size, then y and x.
    const QByteArray bytes = Profile::ToCodePage(text).left(0x7FF0);
    if (bytes.isEmpty())
        return;
    QByteArray p;
    putWord(p, quint16(bytes.size()));
    p.append(bytes);
    if (p.size() % 2)
        p.append('\0');
    putWord(p, coord(y));
    putWord(p, coord(x));
    recordBytes(MetaTextOut, p);
}

QByteArray MetafileWriter::bytes() const
{
    QByteArray out;
    // 9 header words, the records, and 3 words of the end-of-file record. m_records always has an
    // even size because recordBytes pads every record.
    const quint32 totalWords = quint32(9 + m_records.size() / 2 + 3);
    putWord(out, 1);      // metafile in a file, as Windows writes it
    putWord(out, 9);      // header size in words
    putWord(out, 0x0300); // version 3.0
    putDword(out, totalWords);
    // The object count is the size of the slot table, and never less than 1.
    putWord(out, quint16(qMax<qsizetype>(m_slots.size(), 1)));
    putDword(out, m_maxRecordWords);
    putWord(out, 0);      // no parameters
    out.append(m_records);
    putDword(out, 3);
    putWord(out, MetaEof);
    return out;
}

bool MetafileWriter::save(const QString &file) const
{
    return ReplaceFileContent(file, bytes());
}

QByteArray PlaceableHeader(const PlaceableBounds &bounds)
{
    QByteArray h;
    putDword(h, PlaceableKey);
    putWord(h, 0); // handle
    putWord(h, coord(bounds.left));
    putWord(h, coord(bounds.top));
    putWord(h, coord(bounds.right));
    putWord(h, coord(bounds.bottom));
    putWord(h, quint16(bounds.unitsPerInch));
    putDword(h, 0); // reserved
    quint16 checksum = 0;
    // h holds exactly ten whole words here, so h[i + 1] is always in range.
    for (int i = 0; i < h.size(); i += 2)
        checksum ^= quint16(quint8(h[i]) | (quint8(h[i + 1]) << 8));
    putWord(h, checksum);
    return h;
}

bool AddPlaceableHeader(const QString &file, const PlaceableBounds &bounds)
{
    // If the file cannot be read, false is returned and the file is left untouched.
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return false;
    in.close();
    return ReplaceFileContent(file, PlaceableHeader(bounds) + content);
}
