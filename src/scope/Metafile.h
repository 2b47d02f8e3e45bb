#pragma once

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QVector>
#include <QtGlobal>

// A small Windows metafile (WMF) writer: just the records the scope picture needs
// (pens, brushes, fonts, lines, polylines, rectangles, text), in the 16-bit
// record format every WMF reader understands. Coordinates are logical units,
// y growing downwards.
class MetafileWriter
{
public:
    enum class PenStyle : quint16 { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, Null = 5 };

    // Colours as 0xRRGGBB.
    static constexpr quint32 Black = 0x000000;
    static constexpr quint32 White = 0xFFFFFF;

    // Logical window of the picture (anisotropic mapping: the reader scales it to
    // whatever it shows the picture in). Writes the mapping records at once.
    void setWindow(int left, int top, int width, int height);
    void setTransparentText(); // text without a background box
    void setTextColour(quint32 rgb);

    // Each create returns the object's slot; the object stays until deleteObject.
    int createPen(PenStyle style, int width, quint32 rgb);
    int createSolidBrush(quint32 rgb);
    int createFont(const QString &face, int height, bool bold);
    void selectObject(int handle);
    void deleteObject(int handle);

    void moveTo(int x, int y);
    void lineTo(int x, int y);
    void line(int x1, int y1, int x2, int y2);
    // At most 0x7FFF points; longer lists are cut there.
    void polyline(const QVector<QPoint> &points);
    void rectangle(int left, int top, int right, int bottom);
    // Top-left text in the selected font (Windows-1252 bytes).
    void textOut(int x, int y, const QString &text);

    // The complete metafile: header, records, end-of-file record.
    QByteArray bytes() const;
    bool save(const QString &file) const;

    int objectSlots() const { return int(m_slots.size()); }

private:
    void record(quint16 function, const QVector<quint16> &words);
    void recordBytes(quint16 function, const QByteArray &parameters);
    int allocateSlot();

    QByteArray m_records;
    quint32 m_maxRecordWords = 3; // the end-of-file record
    QVector<bool> m_slots;        // true: slot in use
};

// The 22-byte header of placeable metafiles (bounding box in logical units).
struct PlaceableBounds
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int unitsPerInch = 1440;
};

QByteArray PlaceableHeader(const PlaceableBounds &bounds);
// Reads the file and writes it again with the header in front (22 bytes longer).
// False when the file cannot be read or written.
bool AddPlaceableHeader(const QString &file, const PlaceableBounds &bounds);
