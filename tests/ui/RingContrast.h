#pragma once

#include "ui/FocusRing.h"
#include "ui/Palette.h"

#include <QImage>
#include <QRect>

// How the focus ring stands out at the middle of a control's left edge, in a
// picture of the window (at scale 1) where the control lies at `control`:
// the ring's colour against the control's own (a few pixels in) and against
// what lies around the ring (a few pixels out beyond it).
struct RingContrast
{
    QColor ring;
    QColor control;
    QColor around;
    qreal againstControl = 0;
    qreal againstAround = 0;

    static RingContrast at(const QImage &window, const QRect &control, int inside = 4)
    {
        const int y = control.center().y();
        RingContrast contrast;
        contrast.ring = window.pixelColor(control.left() - FocusRing::gap - FocusRing::thickness / 2 - 1, y);
        contrast.control = window.pixelColor(control.left() + inside, y);
        contrast.around = window.pixelColor(control.left() - FocusRing::reach - 2, y);
        contrast.againstControl = Palette::contrastRatio(contrast.ring, contrast.control);
        contrast.againstAround = Palette::contrastRatio(contrast.ring, contrast.around);
        return contrast;
    }
};
