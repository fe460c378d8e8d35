#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <vector>

// Text of a service or a user may hold the characters that reorder text for
// display. Embeddings and overrides (U+202A-U+202E) can turn a word round
// ("exe.png" shown for "gnp.exe"): they are never obeyed, but shown as a
// small mark each, as an editor shows them, and kept in the text (a copy
// holds them). Isolates (U+2066-U+2069) only set the direction of what they
// enclose; they act, but no further than the paragraph (the line) they stand
// in, which is laid out on its own.
//
// A paragraph of markup may be made of several lines joined into one (they
// wrap together). Each of those lines is laid out as an isolate of its own
// (first-strong isolation), so that it reads in its own direction and
// whatever it opens ends with it.
//
// Pure functions, usable from any thread.
namespace BidiIsolation {

// What is drawn in place of an embedding or an override: a dotted square.
inline constexpr char16_t controlMark = 0x2B1A;

// Whether the character opens or closes an embedding or an override.
bool isEmbeddingOrOverride(QChar c);

// One paragraph as it is laid out, and where its positions went: the marks
// that isolate joined lines are inserted, every other character keeps its
// place.
struct Paragraph
{
    QString text;
    // The position of the source text before which each inserted mark
    // stands, in order.
    std::vector<qsizetype> insertions;

    // A position (a cursor between characters) of the source and the same
    // place as laid out; a place on an inserted mark goes to the nearer
    // source position before it.
    qsizetype laidOutPosition(qsizetype sourcePosition) const;
    qsizetype sourcePosition(qsizetype laidOutPosition) const;
};

// The paragraph (a text without line breaks) as laid out: each embedding or
// override replaced by controlMark; and, when `lineStarts` gives where lines
// joined into it start (after the first), each of those lines isolated. The
// blank that joins two lines stands between their isolates.
Paragraph laidOut(QStringView paragraph, const QList<qsizetype> &lineStarts = {});

} // namespace BidiIsolation
