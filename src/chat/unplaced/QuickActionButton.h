#pragma once

#include "ui/PlainButton.h"

#include <functional>

class ElidedLabel;
class SymbolImage;

// A compact button: a symbol and a title on a faint rounded background, in
// the colours of the palette, light or dark.
class QuickActionButton : public PlainButton
{
    Q_OBJECT

public:
    QuickActionButton(const QString &title, const QString &systemImage, std::function<void()> action,
        QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString systemImage() const { return m_systemImage; }

protected:
    bool event(QEvent *event) override;

private:
    // Draws every part in the colours of the palette of the moment.
    void applyPalette();

    QString m_title;
    QString m_systemImage;
    SymbolImage *m_symbol;
    ElidedLabel *m_label;
};
