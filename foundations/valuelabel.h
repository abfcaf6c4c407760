#pragma once

#include <QGlyphRun>
#include <QHash>
#include <QLabel>
#include <QRawFont>

namespace Gui {

// A label showing a value that changes while the program runs, such as the
// time now, which changes every second.
//
// It sizes itself to its text and grows to the right, never narrower than
// it was drawn, so changing digits do not make it jitter. It looks exactly
// like a plain label, but draws its text straight from the face's glyphs
// instead of laying the text out again at each paint: a metered call
// repaints two of these every second for hours.
class ValueLabel : public QLabel
{
    Q_OBJECT

public:
    ValueLabel(QWidget *parent, const char *name, const QString &text, QRect geometry, const QFont &font);

    // Shows a new value, widening the label if the text needs it.
    void setValue(const QString &text);

    // Whether the last paint drew the glyphs itself; text that needs shaping
    // (a script other than Latin, a character the face lacks, a ligature,
    // right to left) is drawn by the plain label instead.
    bool drewGlyphs() const { return m_drewGlyphs; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool drawsPlainly() const;
    void fillsItsBackground();
    bool prepareGlyphs();

    int m_designWidth;
    QString m_measuredShape; // the text's shape when the width was last measured
    QRawFont m_rawFont;
    struct Glyph
    {
        quint32 index = 0; // 0: the face has none
        qreal advance = 0;
    };
    QHash<char16_t, Glyph> m_glyphOf; // looked up once per character and font
    QString m_glyphText; // the text m_glyphs was made for
    QGlyphRun m_glyphs;
    bool m_glyphsValid = false;
    bool m_drewGlyphs = false;
};

} // namespace Gui
